/*
 * Draws a sample as line segments between values picked at an even step, with vertical markers at
 * the loop points. PaintWave settles the degenerate cases first, then derives a step through the
 * frames and a pixel width per step, and advances both together. ValueAt and Offset turn an index
 * into a height on the view.
 */
#include "sampler/wave_view.h"

#include <algorithm>
#include <cmath>

#include "platform/canvas.h"
#include "sampler/bank_model.h"
#include "widgets/colour_set.h"

namespace smp {

namespace {

constexpr double kFullScale = 32767;
constexpr double kMonoHeight = 40, kStereoHeight = 12;
constexpr int32_t kTextX = 10, kTextY = 5;

// The value at index, 0 past the data: a header may claim more than was read.
int32_t ValueAt(const TSBSample& s, int64_t index)
{
    return index >= 0 && size_t(index) < s.Wave.Data.size() ? s.Wave.Data[size_t(index)] : 0;
}

// Pixels from the centre line, full scale giving the whole height: 16384 at height 40 gives 20.
// Callers add it to y, which grows downwards, so positive values lie below the line.
int32_t Offset(int32_t value, double height) { return int32_t(std::lround(value * height / kFullScale)); }

void Line(TCanvas& c, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    c.MoveTo(x1, y1);
    c.LineTo(x2, y2);
}

} // namespace

WaveViewColors CurrentWaveColors()
{
    static const TMirelColors defaults;
    // GlobalColors may be null; a default-built set then stands in.
    const TMirelColors& c = GlobalColors ? *GlobalColors : defaults;
    return {c.WaveBackground, c.WaveForeground, c.WaveLoopPoints};
}

int32_t PaintWave(TCanvas& canvas, bool hasBank, const TSBSample* sample, int32_t width, int32_t height,
                  const WaveViewColors& colours)
{
    const int32_t w = std::max(0, width), h = std::max(0, height);
    canvas.Brush.Color = colours.Background;
    canvas.Brush.Style = bsSolid;
    if (!hasBank) {
        canvas.FillRect({0, 0, w, h});
        return w;
    }
    // Returns before any fill, so what the canvas held stays.
    if (!sample) return w;
    canvas.FillRect({0, 0, w, h});
    const int32_t channels = sample->Wave.Header.Channels == 0 ? 1 : sample->Wave.Header.Channels;
    if (channels > 2 || w == 0) return w;
    const bool stereo = channels == 2;
    const int64_t length = sample->Header.Length;
    const int64_t frames = stereo ? length / 2 : length;
    const int64_t first = 0;
    int64_t last = frames;
    // Long samples skip frames, short ones stretch: 100000 frames at width 500 give step 200 and
    // dx 1, while 50 frames at width 200 give step 1 and dx 4.
    const int64_t step = std::max<int64_t>(1, frames / w);
    // An empty sample still gets a range of one, which avoids dividing by zero below and lets the
    // loop run to place markers.
    if (frames == 0) last = 1;
    const double dx = last - first < w ? double(w) / double(last - first) : 1.0;

    canvas.Pen.Color = colours.Marker;
    canvas.Font.Color = colours.Marker;
    canvas.Brush.Style = bsClear;
    const int32_t centre = h / 2, quarter = h / 4;
    if (stereo) {
        Line(canvas, 0, quarter, w, quarter);
        Line(canvas, 0, 3 * quarter, w, 3 * quarter);
    } else {
        Line(canvas, 0, centre, w, centre);
    }
    canvas.TextOut(kTextX, kTextY, "0");
    canvas.Pen.Color = colours.Wave;

    // Loop points count frames; a is an index into the interleaved values.
    const int64_t loopStart = int64_t(sample->Header.LoopStart) * channels;
    const int64_t loopEnd = int64_t(sample->Header.LoopEnd) * channels;
    bool startDrawn = false, endDrawn = false;
    const auto marker = [&](int32_t x) {
        canvas.Pen.Color = colours.Marker;
        Line(canvas, x, 0, x, h);
        canvas.Pen.Color = colours.Wave;
    };
    const int64_t lastValue = length - 1;
    // Kept as a fraction and rounded per column, so rounding errors do not add up.
    double x = 0;
    // Only the columns drawn are visited: a long sample costs no more than its width.
    for (int64_t i = first; i <= last; i += step) {
        const auto X = int32_t(std::lround(x));
        const int32_t cw = std::max<int32_t>(1, int32_t(std::lround(dx)));
        int64_t a = 0;
        if (length > 0) {
            if (stereo) {
                // Clamped because i reaches last: with 4 stereo pairs, i = 4 gives 8, held to 7.
                // ra then becomes 6, and the right channel reads index 7.
                a = std::min(2 * i, lastValue);
                int64_t b = std::min(2 * i + 2 * step, lastValue);
                Line(canvas, X, quarter + Offset(ValueAt(*sample, a), kStereoHeight), X + cw,
                     quarter + Offset(ValueAt(*sample, b), kStereoHeight));
                // The right channel's value after a, or the last pair's when a is the last value.
                const int64_t ra = a + 1 >= length ? length - 2 : a;
                if (b + 1 >= length) b = length - 2;
                Line(canvas, X, 3 * quarter + Offset(ValueAt(*sample, ra + 1), kStereoHeight), X + cw,
                     3 * quarter + Offset(ValueAt(*sample, b + 1), kStereoHeight));
            } else {
                a = std::min(i, lastValue);
                const int64_t b = std::min(i + step, lastValue);
                Line(canvas, X, centre + Offset(ValueAt(*sample, a), kMonoHeight), X + cw,
                     centre + Offset(ValueAt(*sample, b), kMonoHeight));
            }
        } else {
            a = stereo ? 2 * i : i;
        }
        // a moves in jumps, so the marker goes at the first column at or past the loop point, and
        // the flag keeps later columns from repeating it. A point beyond the last index visited
        // gets no marker.
        if (!startDrawn && a >= loopStart) {
            marker(X);
            startDrawn = true;
        }
        if (!endDrawn && a >= loopEnd) {
            marker(X);
            endDrawn = true;
        }
        x += dx;
    }
    return w;
}

} // namespace smp
