// The waveform of a document, drawn from the peak levels, from peaks read on the spot, or
// from interpolated samples, by zoom.
#include <algorithm>
#include <cmath>

#include "audiofiles/wave_document.h"
#include "audiofiles/wave_options.h"
#include "foundation/conversions.h"
#include "platform/canvas.h"

namespace {

// A scale below this asks DrawWave to fit full-scale samples to the height: half of it for mono, a
// quarter for each of two channels.
constexpr float kFitScale = -5000.0f;

// The rows one channel may use. Centre is the row of sample value 0, and Y clamps to Top and
// Bottom, so Top must not exceed Bottom.
struct Band {
    int32_t Centre = 0, Top = 0, Bottom = 0;
    bool Shown = false;
    int32_t Y(float scale, float v) const { return std::clamp(RoundD(double(scale) * v + Centre), Top, Bottom); }
};

} // namespace

// The end frame comes before the start frame in the parameters. Nothing is drawn when end is not
// past start, as each column loop stops at once.
void TWaveFile::DrawWave(TCanvas& canvas, const KRect& rect, int64_t end, int64_t start, float scale, int32_t offset,
                         const KRect& clip)
{
    if (!FStreamOpen || FileBusy() || FUpdateCount > 0 || FPeakUpdateCount > 0) return;
    const int64_t frames = FrameCount();
    if (end >= frames && frames != 0) end = frames;
    const int32_t w = rect.Width(), h = rect.Height();
    if (w < 1 || h < 1) return;
    // Frames per pixel, taken after end is cut to the file, so the remaining range still fills the
    // width: 96000 frames over 800 pixels give 120.
    const double q = double(end - start) / double(w);
    const TVardisWaveOptions& o = files::WaveOptions();
    const files::PeakLevel* level = nullptr;
    if (q > o.PeakStepCoarse)
        level = &FPeakLevels[files::kPeakCoarse];
    else if (q > o.PeakStepMedium)
        level = &FPeakLevels[files::kPeakMedium];
    else if (q > o.PeakStepFine)
        level = &FPeakLevels[files::kPeakFine];
    // An empty level is not replaced by a finer one; the code below then works from the file's
    // samples.
    if (level && level->Peaks1.empty()) level = nullptr;

    const int32_t ch = Channels() == 2 ? 2 : 1;
    Band band[2];
    const int32_t top = rect.Top + offset, bottom = rect.Bottom + offset;
    if (ch == 1) {
        if (scale < kFitScale) scale = float(h) * 0.5f;
        band[0] = {rect.Top + h / 2 + offset, top, bottom, true};
    } else {
        if (scale < kFitScale) scale = float(h) * 0.25f;
        // Built from h / 4 so that both centres lie evenly around it. With h = 103 the split is 50
        // rows down and the lower band takes the 3 spare rows.
        const int32_t split = top + 2 * (h / 4);
        band[0] = {top + h / 4, top, split, true};
        band[1] = {top + 3 * (h / 4), split, bottom, true};
        // A channel pushed out of the rectangle leaves the whole band to the other.
        if (split >= rect.Bottom) {
            band[0].Bottom = bottom;
            band[1].Shown = false;
        } else if (split <= rect.Top) {
            band[1].Top = top;
            band[0].Shown = false;
        }
    }

    // Both lines start at the centre, so a column whose two peaks lie on one side still reaches
    // the zero row.
    const auto stroke = [&](int32_t x, int c, float lo, float hi) {
        if (!band[c].Shown) return;
        canvas.MoveTo(x, band[c].Centre);
        canvas.LineTo(x, band[c].Y(scale, lo));
        canvas.MoveTo(x, band[c].Centre);
        canvas.LineTo(x, band[c].Y(scale, hi));
    };
    const auto visible = [&](int32_t x) { return x >= clip.Left && x < clip.Right; };
    const auto framePos = [&](int32_t x) { return double(start) + double(x - rect.Left) * q; };

    if (level) {
        const double s = level->Step;
        const int64_t last = level->Count - 1;
        const auto entry = [&](int64_t i) { return std::clamp<int64_t>(i, 0, last); };
        for (int32_t x = rect.Left; x < rect.Right && framePos(x) < double(end); ++x) {
            if (!visible(x)) continue;
            const int32_t k = x - rect.Left;
            const double ek = framePos(x) / s;
            int64_t from = RoundD(ek), to = from;
            // A later column covers the entries since the column before it, without sharing any.
            // With start 0, q = 330 and a step of 100, column 5 takes entries 14 to 16 and column
            // 6 takes 17 to 19. The first column has none before it and takes the nearest entry.
            if (k > 0) {
                from = RoundD((double(start) + (k - 1) * q) / s + 0.5);
                to = RoundD(ek - 0.5);
            }
            float m[4] = {0, 0, 0, 0};
            // Several entries are averaged, not searched for their extremes, so a lone spike looks
            // lower when zoomed out.
            if (to - from >= 1) {
                for (int64_t i = from; i <= to; ++i) {
                    const size_t e = size_t(entry(i)) * 2;
                    m[0] += level->Peaks1[e];
                    m[1] += level->Peaks1[e + 1];
                    m[2] += level->Peaks2[e];
                    m[3] += level->Peaks2[e + 1];
                }
                for (float& v : m)
                    v /= float(to - from + 1);
            } else {
                const size_t e = size_t(entry(from)) * 2;
                m[0] = level->Peaks1[e];
                m[1] = level->Peaks1[e + 1];
                m[2] = level->Peaks2[e];
                m[3] = level->Peaks2[e + 1];
            }
            for (int c = 0; c < ch; ++c)
                stroke(x, c, m[2 * c], m[2 * c + 1]);
        }
        return;
    }
    if (q > 1) {
        // Sized on first use and kept for later draws.
        if (FPeakReadBuffer.empty()) FPeakReadBuffer.resize(390144);
        for (int32_t x = rect.Left; x < rect.Right && framePos(x) < double(end); ++x) {
            if (!visible(x)) continue;
            float m[4];
            // q is above 1 here, so the truncated count is at least one frame.
            GetPeaks(int64_t(framePos(x)), int64_t(q), FPeakReadBuffer.data(), m[0], m[1], m[2], m[3]);
            for (int c = 0; c < ch; ++c)
                stroke(x, c, m[2 * c], m[2 * c + 1]);
        }
        return;
    }
    for (int c = 0; c < ch; ++c) {
        if (!band[c].Shown) continue;
        canvas.MoveTo(rect.Left, band[c].Centre);
        for (int32_t x = rect.Left; x < rect.Right && framePos(x) < double(end); ++x) {
            const double p = framePos(x);
            const int64_t i = int64_t(p);
            const double t = p - double(i);
            // The last frame has no successor and is blended with itself. Elsewhere p = 10.25
            // gives three quarters of frame 10 and one quarter of frame 11.
            const int64_t next = i + 1 < frames ? i + 1 : i;
            const float v = float(GetSample(i * ch + c) * (1 - t) + GetSample(next * ch + c) * t);
            const int32_t y = band[c].Y(scale, v);
            // Columns outside the clip still move the pen, so the first visible segment starts
            // from its true neighbour.
            if (visible(x))
                canvas.LineTo(x, y);
            else
                canvas.MoveTo(x, y);
        }
    }
}

void TWaveFile::SetDrawStyle(uint8_t style)
{
    // Setting the current value again costs no repaint.
    if (style == FDrawStyle) return;
    FDrawStyle = style;
    Repaint();
}

void TWaveFile::SetWaveWidth(uint8_t width)
{
    if (width == FWaveWidth) return;
    FWaveWidth = width;
    Repaint();
}
