#pragma once

// Arithmetic of the wave display panel and its view port: areas, pixel <-> frame, the
// frame grid, the level labels, the scroll range and the zoom presets. No drawing here.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/geometry.h"

namespace files {

struct PanelAreas {
    KRect WaveArea;
    KRect LevelStrip;
    KRect PositionStrip;
    friend bool operator==(const PanelAreas&, const PanelAreas&) = default;
};

// width/height: the panel's size; client*: its client size; text*: the size of "1000.00"
// in the panel's font. With showPosition the level and position strips are reserved.
PanelAreas CalcAreas(int32_t width, int32_t height, int32_t clientWidth, int32_t clientHeight, int32_t borderWidth,
                     int32_t textWidth, int32_t textHeight, bool showPosition);

// Horizontal scale of a panel; both factors are 0 when no frame is in view.
struct PanelScale {
    int32_t FramesInView = 0;
    double PixelsPerFrame = 0.0;
    double FramesPerPixel = 0.0;
    friend bool operator==(const PanelScale&, const PanelScale&) = default;
};
PanelScale ScaleFor(int64_t frameCount, float horzZoom, int32_t waveAreaWidth);

// The x of a frame relative to the first frame shown (the wave area's left is not added).
int32_t FrameToX(double frame, int32_t position, const PanelScale& scale);
// The same, kept inside the wave area's left and right: where a selection edge is drawn.
int32_t SelectionEdgeX(int32_t frame, int32_t position, const PanelScale& scale, const KRect& waveArea);

// The frame under x (callers pass the mouse x plus the wave area's left); never past the
// frame count, which stands for one past the last frame.
int32_t PixelToSample(int32_t x, int32_t position, const PanelScale& scale, const KRect& waveArea, int64_t frameCount);

// One vertical grid line: its x and the frame number it carries.
struct GridLine {
    int32_t X = 0;
    double Value = 0.0;
    friend bool operator==(const GridLine&, const GridLine&) = default;
};
// Empty unless fewer grid cells than frames are in view.
std::vector<GridLine> GridLines(int32_t position, const PanelScale& scale, const KRect& waveArea, int32_t gridCells);
// A grid value as it is written: no decimals.
std::string GridLabel(double value);

// One label of the level scale: top y of its text, its amplitude and whether a level line
// runs through it.
struct LevelLabel {
    int32_t TextY = 0;
    double Value = 0.0;
    bool Line = false;
    int32_t LineY = 0;
    friend bool operator==(const LevelLabel&, const LevelLabel&) = default;
};
// Labels of one strip around zeroY, "0.00" first, then downwards, then upwards.
// textHeight: the height of "00.00"; scale: pixels per unit amplitude.
std::vector<LevelLabel> LevelLabels(int32_t stripTop, int32_t stripBottom, int32_t zeroY, int32_t textHeight,
                                    double scale);
std::string LevelText(double value);

// Horizontal scroll bar of the view port: the position is the first frame in view.
struct ScrollRange {
    int32_t Max = 0;
    int32_t LargeChange = 10;
    int32_t Position = 0;
    friend bool operator==(const ScrollRange&, const ScrollRange&) = default;
};
ScrollRange HorzScrollRange(int64_t frameCount, float zoom, int32_t oldPosition);

// The scroll position that shows target at the same relative place in the view as in
// the file.
int32_t LocateInView(double target, int64_t frameCount, int32_t min, int32_t max);

// Zoom presets of the zoom menu: tags 1..256 frames per pixel, then these commands.
enum ZoomTag : int32_t { ztZoomOutFull = -1, ztSelectionStart = -2, ztSelectionEnd = -3, ztPlayPosition = -4 };
struct ZoomItem {
    std::string Caption;
    int32_t Tag = 0;
    std::string Hint;
};
std::vector<ZoomItem> ZoomMenuItems();

// The zoom at which one pixel shows framesPerPixel frames; at least 1.
float ZoomForFramesPerPixel(int64_t frameCount, int32_t framesPerPixel, int32_t waveAreaWidth);
// The main view's zoom after a selection drag in the full view; at least 1.
float ZoomForSelection(int64_t frameCount, int32_t selStart, int32_t selEnd);

} // namespace files

namespace files {

// "0,000,000": at least seven digits in groups of three; negative counts show as 0.
std::string ThousandsText(int64_t number);

// True when the folder's file system has fewer than limit bytes free for the user, or when
// that cannot be read.
bool LowFreeSpace(const std::string& folder, uint64_t limit);
inline constexpr uint64_t kLowFreeSpaceBytes = 20000000;

// The animation of the recording display: a sine run whose speed changes now and then.
struct RecordAnimation {
    float Phase = 0.0f;
    float Rate = 0.2f;
    int32_t AnimationCount = 0;
    // One repaint: advances the state unless paused and answers the step between columns.
    // random gives values in 0..1.
    template <class Random> float Advance(bool paused, Random&& random)
    {
        if (paused) return 0.01f;
        ++AnimationCount;
        Phase = WrapPhase(Phase + Rate);
        if (random() < 0.1f) Rate = random();
        return random() * 0.2f;
    }
    static float WrapPhase(float p);
};

} // namespace files
