#pragma once

// Zoom factors and bar geometry of the data view port and its zoom scroll bars.

#include <cstdint>

#include "platform/geometry.h"

namespace kit {

inline constexpr float kMaxZoom = 1e6f;

// A view's zoom factor: at least 1, at most kMaxZoom, never set to a non-finite value.
class ZoomFactor {
public:
    explicit ZoomFactor(float value) : value_(value) {}
    float Value() const { return value_; }
    // False when nothing changed (the same value, or not a number); the view is then not told.
    bool Set(float x);
    // 5 percent more or less.
    bool ZoomInPercent() { return Set(value_ + value_ * 0.05f); }
    bool ZoomOutPercent() { return Set(value_ - value_ * 0.05f); }
    bool ZoomInStep() { return Set(value_ + 1); }
    bool ZoomOutStep() { return Set(value_ - 1); }

private:
    float value_;
};

struct ZoomBarLayout {
    KRect ScrollBar, ZoomIn, ZoomOut;
};
// The zoom buttons at the end of a bar of this size, square on its thickness.
ZoomBarLayout ArrangeZoomBar(bool horizontal, int32_t width, int32_t height);

struct ViewPortLayout {
    KRect HorzBar, VertBar;
};
// The bars inside a view port's frame of BorderWidth; sizes of a tiny view stop at 0.
ViewPortLayout ArrangeViewPortBars(int32_t width, int32_t height, int32_t borderWidth, int32_t barThickness);

} // namespace kit
