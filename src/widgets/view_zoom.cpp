/*
 * Limits zoom factors and works out the rectangles of zoom bars and view port bars from plain
 * sizes, without touching a widget.
 */
#include "widgets/view_zoom.h"

#include <algorithm>
#include <cmath>

namespace kit {

namespace {
KRect Box(int32_t left, int32_t top, int32_t width, int32_t height)
{
    return {left, top, left + std::max(width, 0), top + std::max(height, 0)};
}
} // namespace

bool ZoomFactor::Set(float x)
{
    if (x == value_ || !std::isfinite(x)) return false;
    value_ = std::clamp(x, 1.0f, kMaxZoom);
    return true;
}

ZoomBarLayout ArrangeZoomBar(bool horizontal, int32_t w, int32_t h)
{
    // At w 200 and h 16 the bar spans 0 to 168 and the buttons start at 168 and 184.
    if (horizontal) return {Box(0, 0, w - 2 * h, h), Box(w - 2 * h, 0, h, h), Box(w - h, 0, h, h)};
    return {Box(0, 0, w, h - 2 * w), Box(0, h - 2 * w, w, w), Box(0, h - w, w, w)};
}

ViewPortLayout ArrangeViewPortBars(int32_t w, int32_t h, int32_t b, int32_t t)
{
    const KRect horz = Box(2 * b + 1, h - t - 4 * b - 1, w - 4 * b - 6, t);
    const KRect vert = Box(w - t - 4 * b, 2 * b + 1, t - 1, h - 4 * b - (horz.Bottom - horz.Top) - 8);
    return {horz, vert};
}

} // namespace kit
