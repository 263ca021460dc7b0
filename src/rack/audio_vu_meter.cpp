/*
 * Keeps one decaying peak and turns it into rectangles when painted. SetInPut raises or decays the
 * peak, and Segments reads it through Level. The values crossing threads are relaxed atomics,
 * while the size and orientation are plain fields that Recompute turns into the colour threshold.
 */
#include "rack/audio_vu_meter.h"

#include <cmath>

#include "foundation/conversions.h"

namespace {
constexpr int32_t kSegmentSize = 5;
constexpr int32_t kSegmentPitch = 10;
constexpr int32_t kMargin = 2;
} // namespace

void TAudioVUMeter::SetInPut(double Value)
{
    input_.store(Value, std::memory_order_relaxed);
    const double v = std::fabs(Value);
    double peak = peak_.load(std::memory_order_relaxed);
    if (v >= peak) {
        peak = v;
    } else if (peak > 0) {
        // The decay goes by calls, not by time: the peak halves after about 693 quieter inputs.
        // Below kFloor it becomes 0, which ends the decay.
        peak *= kDecay;
        if (peak < kFloor) peak = 0;
    }
    peak_.store(peak, std::memory_order_relaxed);
}

void TAudioVUMeter::SetInputType(TInputType Type)
{
    inputType_ = Type;
    Recompute();
}

void TAudioVUMeter::SetSampleRate(int32_t Rate)
{
    sampleRate_ = Rate;
    Recompute();
}

void TAudioVUMeter::SetOrientation(uint8_t Orientation)
{
    orientation_ = Orientation;
    Recompute();
}

void TAudioVUMeter::SetBounds(int32_t Width, int32_t Height)
{
    width_ = Width;
    height_ = Height;
    Recompute();
}

// The division comes first and drops its remainder: widths 100 and 102 both give 75.
void TAudioVUMeter::Recompute() { redThreshold_ = orientation_ == 0 ? width_ / 4 * 3 : height_ / 4; }

std::vector<TAudioVUMeter::Segment> TAudioVUMeter::Segments() const
{
    std::vector<Segment> out;
    const double level = Level();
    if (level <= 0) return out;
    if (orientation_ == 0) {
        const int32_t lit = RoundF(float(width_ * level * 0.01));
        // At width 100 and level 50, lit is 50 and segments start at 5, 15, 25, 35 and 45.
        for (int32_t x = kSegmentSize; x < lit; x += kSegmentPitch)
            out.push_back({KRect{x, kMargin, x + kSegmentSize, height_ - kMargin}, x < redThreshold_ ? clRed : clLime});
        return out;
    }
    // Y grows downwards, so the bar is built up from the bottom edge: height 100 at level 30 gives
    // top 70 and segments ending at 100, 90 and 80.
    const int32_t top = RoundF(float(height_ * (100.0 - level) * 0.01));
    for (int32_t bottom = height_; bottom > top && bottom > 0; bottom -= kSegmentPitch)
        out.push_back(
            {KRect{kMargin, bottom - kSegmentSize, width_ - kMargin, bottom}, bottom > redThreshold_ ? clRed : clLime});
    return out;
}

void TAudioVUMeter::Paint(TCanvas& Canvas) const
{
    // Black goes over the whole area first, which removes segments that are no longer lit.
    Clear(Canvas);
    for (const Segment& s : Segments()) {
        Canvas.Brush.Color = s.Color;
        Canvas.FillRect(s.Rect);
    }
}

void TAudioVUMeter::Clear(TCanvas& Canvas) const
{
    Canvas.Brush.Style = bsSolid;
    Canvas.Brush.Color = clBlack;
    Canvas.FillRect(KRect{0, 0, width_, height_});
}
