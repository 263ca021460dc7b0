/*
 * Turns frame counts, zoom and panel sizes into pixel positions, grid lines, level labels, scroll
 * ranges and zoom factors. ScaleFor comes first: the PanelScale it returns is what the frame and
 * pixel conversions and the grid work from. Nothing is remembered between calls, so a new size,
 * zoom or frame count needs a new scale. Frame numbers and pixels leave as 32-bit values, and
 * results too large for that stop at the limits instead of wrapping.
 */
#include "audiofiles/wave_view_math.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include <sys/statvfs.h>

#include "foundation/conversions.h"

namespace files {

namespace {

// Clamps before rounding, so the conversion cannot overflow: 3e9 gives 2147483647.
int32_t ClampedRound(double x)
{
    // Only NaN differs from itself, and it would pass through the clamp unchanged.
    if (!(x == x)) return 0;
    const double lo = std::numeric_limits<int32_t>::min();
    const double hi = std::numeric_limits<int32_t>::max();
    return RoundD(std::clamp(x, lo, hi));
}

// Written numbers round halves away from zero.
std::string FixedText(double value, int decimals)
{
    const double scale = decimals == 0 ? 1.0 : std::pow(10.0, decimals);
    // Rounded here because printf usually takes an exact half to the even digit: 2.5 without
    // decimals would print as 2, but here gives 3.
    const double r = std::round(value * scale) / scale;
    char buf[64];
    // A negative zero also equals 0.0 and is replaced, so -0.001 shows as 0.00 and not as -0.00.
    std::snprintf(buf, sizeof buf, "%.*f", decimals, r == 0.0 ? 0.0 : r);
    return buf;
}

} // namespace

// With a 400 by 200 panel, border 2 and text 40 by 12, the wave area runs from 2 to 348 across and
// 2 to 170 down, the level strip starts at 354 and the position strip at 174. Without showPosition
// the level strip would run from 402 to 394, so it has no width.
PanelAreas CalcAreas(int32_t width, int32_t height, int32_t clientWidth, int32_t clientHeight, int32_t borderWidth,
                     int32_t textWidth, int32_t textHeight, bool showPosition)
{
    const int32_t bw = borderWidth;
    PanelAreas a;
    a.WaveArea = Rect(bw, bw, width - 2 * bw, height - 2 * bw);
    if (showPosition) {
        a.WaveArea.Right -= textWidth + 8;
        a.WaveArea.Bottom -= textHeight + 14;
    }
    a.LevelStrip = Rect(a.WaveArea.Right + 2 * bw + 2, a.WaveArea.Top, width - 2 * bw - 2, a.WaveArea.Bottom);
    a.PositionStrip = Rect(a.WaveArea.Left, a.WaveArea.Bottom + 4, clientWidth - 2 * bw, clientHeight - 2 * bw);
    return a;
}

PanelScale ScaleFor(int64_t frameCount, float horzZoom, int32_t waveAreaWidth)
{
    PanelScale s;
    // NaN fails the first comparison, so it needs its own test; both cases count as zoom 1.
    const float zoom = horzZoom < 1.0f || !(horzZoom == horzZoom) ? 1.0f : horzZoom;
    // A million frames at zoom 4 put 250000 in view; on 500 pixels that is 0.002 pixels per frame
    // and 500 frames per pixel.
    s.FramesInView = ClampedRound(double(frameCount) / double(zoom));
    // Leaves both factors at 0, which also avoids dividing by zero below.
    if (s.FramesInView <= 0) {
        s.FramesInView = std::max(s.FramesInView, 0);
        return s;
    }
    s.PixelsPerFrame = double(waveAreaWidth) / s.FramesInView;
    s.FramesPerPixel = double(s.FramesInView) / waveAreaWidth;
    if (waveAreaWidth <= 0) s.FramesPerPixel = 0.0; // a collapsed panel shows nothing
    return s;
}

int32_t FrameToX(double frame, int32_t position, const PanelScale& scale)
{
    // Not limited to the view: frames before the position give a negative x.
    return ClampedRound((frame - position) * scale.PixelsPerFrame);
}

int32_t SelectionEdgeX(int32_t frame, int32_t position, const PanelScale& scale, const KRect& waveArea)
{
    // The upper bound is kept at or above Left, because std::clamp is undefined when its bounds
    // are reversed.
    return std::clamp(FrameToX(frame, position, scale), waveArea.Left, std::max(waveArea.Left, waveArea.Right));
}

int32_t PixelToSample(int32_t x, int32_t position, const PanelScale& scale, const KRect& waveArea, int64_t frameCount)
{
    if (x < 0) x = 0;
    if (x >= waveArea.Right) x = waveArea.Right;
    const int32_t width = waveArea.Width();
    const int64_t offset = width > 0 ? ClampedRound(double(scale.FramesInView) * x / width) : 0;
    // Added in 64 bits, since position plus offset can exceed 32 bits. With 250000 frames on 500
    // pixels, x 100 at position 1000 gives frame 51000.
    const int64_t frame = int64_t(position) + offset;
    return int32_t(std::clamp<int64_t>(frame, std::numeric_limits<int32_t>::min(),
                                       std::min<int64_t>(frameCount, std::numeric_limits<int32_t>::max())));
}

std::vector<GridLine> GridLines(int32_t position, const PanelScale& scale, const KRect& waveArea, int32_t gridCells)
{
    std::vector<GridLine> lines;
    if (gridCells <= 0 || gridCells >= scale.FramesInView || scale.PixelsPerFrame <= 0.0) return lines;
    const double step = double(scale.FramesInView) / gridCells;
    const double stepPx = step * scale.PixelsPerFrame;
    const double shift = position * scale.PixelsPerFrame;
    // Counts the whole steps scrolled past, so lines stay on multiples of the step. At position
    // 1520 with 100 frames per step and 0.5 pixels per frame, k is 15: the first line lies 10
    // pixels left of the area and carries 1500.
    const double k = std::trunc(shift / stepPx);
    double x = waveArea.Left + k * stepPx - shift;
    double value = position + (x - waveArea.Left) * scale.FramesPerPixel;
    while (x < waveArea.Right) {
        // Only the stored x is rounded; the running x keeps its fraction, so errors do not add up
        // across the panel.
        lines.push_back({ClampedRound(x), value});
        value += step;
        x += stepPx;
    }
    return lines;
}

std::string GridLabel(double value) { return FixedText(value, 0); }

std::vector<LevelLabel> LevelLabels(int32_t stripTop, int32_t stripBottom, int32_t zeroY, int32_t textHeight,
                                    double scale)
{
    std::vector<LevelLabel> labels;
    const int32_t h = textHeight;
    const int32_t d = h + 12;
    // Amplitude per pixel. Y grows downwards, so labels below zeroY are negative: at 50 pixels per
    // unit, 24 pixels down is -0.48.
    const double a = scale > 0.0 ? 1.0 / scale : 0.0;
    labels.push_back({zeroY - h / 2, 0.0, false, zeroY});
    int i = 0;
    for (int32_t y = zeroY + d; y < stripBottom; y += d, ++i) {
        // Stops once the text's lower edge would reach the strip's end.
        if (y - h / 2 + h >= stripBottom) break;
        labels.push_back({y - h / 2, -(y - zeroY) * a, i % 2 == 1, y});
    }
    i = 0;
    for (int32_t y = zeroY - d; stripTop < y; y -= d, ++i) {
        // Stops a full text height earlier than the text itself needs, keeping that room free at
        // the top.
        if (y - h / 2 - h <= stripTop) break;
        labels.push_back({y - h / 2, (zeroY - y) * a, i % 2 == 1, y});
    }
    return labels;
}

std::string LevelText(double value) { return FixedText(value, 2); }

ScrollRange HorzScrollRange(int64_t frameCount, float zoom, int32_t oldPosition)
{
    ScrollRange r;
    const float z = zoom < 1.0f || !(zoom == zoom) ? 1.0f : zoom;
    // The last position that still fills the view: a million frames at zoom 4 give 750000, and
    // zoom 1 gives 0.
    r.Max = std::max(0, ClampedRound(double(frameCount) - double(ClampedRound(double(frameCount) / double(z)))));
    r.LargeChange = std::clamp(ClampedRound(r.Max * 0.001), 10, 32000);
    r.Position = std::min(r.Max, oldPosition);
    return r;
}

int32_t LocateInView(double target, int64_t frameCount, int32_t min, int32_t max)
{
    const double d = frameCount > 0 ? target / double(frameCount) : 0.0;
    // Frame 250000 of a million, with a range of 0 to 750000, gives 187500: the target then sits a
    // quarter into the view of 250000.
    const double e = std::clamp(min + double(max - min) * d, double(min), double(std::max(min, max)));
    return ClampedRound(e);
}

std::vector<ZoomItem> ZoomMenuItems()
{
    std::vector<ZoomItem> items;
    // Preset tags are positive, the separator is 0 and the commands are negative, so the sign
    // tells them apart.
    for (int32_t n = 1; n <= 256; n *= 2)
        items.push_back({"Zoom " + std::to_string(n) + " Sample", n, "Sets horizontal zoom to preset value"});
    items.push_back({"-", 0, ""});
    items.push_back({"Zoom Out Full", ztZoomOutFull, "Zooms lowest"});
    items.push_back({"Locate Selection Start", ztSelectionStart, ""});
    items.push_back({"Locate Selection End", ztSelectionEnd, ""});
    items.push_back({"Locate Play Position", ztPlayPosition, ""});
    return items;
}

float ZoomForFramesPerPixel(int64_t frameCount, int32_t framesPerPixel, int32_t waveAreaWidth)
{
    const double pixels = double(framesPerPixel) * waveAreaWidth;
    if (pixels <= 0.0) return 1.0f;
    return std::max(1.0f, float(double(frameCount) / pixels));
}

float ZoomForSelection(int64_t frameCount, int32_t selStart, int32_t selEnd)
{
    const int64_t length = int64_t(selEnd) - selStart;
    const double zoom = length != 0 ? double(frameCount) / double(length) : 0.0;
    // The 0.98 leaves a small margin: 10000 of a million frames give zoom 98, which shows about
    // 10204. An empty or reversed selection gives 1.
    return std::max(1.0f, float(zoom * 0.98));
}

} // namespace files

namespace files {

std::string ThousandsText(int64_t number)
{
    std::string digits = std::to_string(std::max<int64_t>(number, 0));
    if (digits.size() < 7) digits.insert(0, 7 - digits.size(), '0');
    std::string text;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits left are a multiple of three: 1234 is padded to 0001234
        // and becomes 0,001,234.
        if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
        text += digits[i];
    }
    return text;
}

bool LowFreeSpace(const std::string& folder, uint64_t limit)
{
    struct statvfs st {};
    if (statvfs(folder.c_str(), &st) != 0) return true;
    // f_bavail counts the blocks open to ordinary users in units of f_frsize; both are widened
    // before multiplying.
    return uint64_t(st.f_bavail) * uint64_t(st.f_frsize) < limit;
}

float RecordAnimation::WrapPhase(float p)
{
    constexpr float kTwoPi = 6.28318530718f;
    // One subtraction is enough, because Advance adds at most 1 to a phase already below a full
    // turn.
    if (p >= kTwoPi) p -= kTwoPi;
    return p;
}

} // namespace files
