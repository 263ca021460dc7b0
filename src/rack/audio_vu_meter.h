#pragma once

// A level bar that holds a decaying peak of the magnitudes fed to it and draws it as a row of
// lit segments. Fed per sample from the stream window's capture (audio thread); painted by its
// owner on the GUI thread.

#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/canvas.h"

class TAudioVUMeter {
public:
    enum TInputType : uint8_t { itInteger, itFloat };
    static constexpr double kFullScale = 32767.0;
    static constexpr double kDecay = 0.999;
    static constexpr double kFloor = 0.000001;

    // Audio thread: the latest sample; allocates nothing.
    void SetInPut(double Value);
    double InPut() const { return input_.load(std::memory_order_relaxed); }
    double Peak() const { return peak_.load(std::memory_order_relaxed); }

    void SetInputType(TInputType Type);
    TInputType InputType() const { return inputType_; }
    void SetSampleRate(int32_t Rate);
    int32_t SampleRate() const { return sampleRate_; }
    // Kept for its callers: the meter's orientation, beside its other settings.
    void SetOrientation(uint8_t Orientation);
    uint8_t Orientation() const { return orientation_; }
    void SetBounds(int32_t Width, int32_t Height);
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    // Stored as the owner sets them; the decay is per input and painting is the owner's call.
    int32_t DecayTime = 100;
    int32_t UpdateInterval = 250;

    // The level the bar shows, in percent of full scale.
    double Level() const { return Peak() * 100.0 / kFullScale; }
    struct Segment {
        KRect Rect;
        TColor Color;
    };
    // GUI thread: the lit segments for the current peak.
    std::vector<Segment> Segments() const;
    void Paint(TCanvas& Canvas) const;
    void Clear(TCanvas& Canvas) const;
    int32_t RedThreshold() const { return redThreshold_; }

private:
    void Recompute();

    std::atomic<double> input_{0};
    std::atomic<double> peak_{0};
    TInputType inputType_ = itFloat;
    int32_t sampleRate_ = 44100;
    uint8_t orientation_ = 0;
    int32_t width_ = 100, height_ = 12;
    int32_t redThreshold_ = 75;
};
