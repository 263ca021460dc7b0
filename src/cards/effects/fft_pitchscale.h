#pragma once

// A one-channel phase-vocoder pitch scaler: Hann-windowed frames, each bin's true frequency
// from its phase advance, magnitudes and frequencies moved to bins scaled by the pitch factor,
// re-synthesis with accumulated phases and overlap-add. All arrays are members.
// A frame is real, so it is transformed as half as many complex points, and the per-bin phase
// work runs four bins at a time on polynomial arc tangents and sines (within a few 1e-7 rad of
// the library's).

#include <array>
#include <cstdint>

#include "dsp/dsp_control.h"

class TDSP_FFT_Pitchscale : public TDSPControl {
public:
    static constexpr int32_t kMaxFrame = 8192;

    TDSP_FFT_Pitchscale();

    void SetFrameSize(int32_t N);
    void SetOversampling(int32_t N);
    void SetPitch(float Factor);
    void SetInfo(TDSPRateInfo& Record) override;
    // One engine block from the own input block into the own output block.
    void ProcessBlock() override;
    // In place over the work buffer: Sign -1 forward (e^-i), +1 inverse; neither scales.
    virtual void FFT(int32_t Sign);

    int32_t Latency() const { return InputLatency; }

private:
    void ProcessFrame();
    void HalfTransform(float Angle);
    void RealForward();
    void RealInverse();

    float BinSpacing = 0, InvBinSpacing = 0, ExpectedAdvance = 0, Log2N = 0, InvN = 0;
    int32_t Oversampling = 0, InputLatency = 0, Hop = 0, FrameN = 0, TwoN = 0, HalfN = 0;
    float OutputScale = 0, InvOversampling = 0, Pitch = 0, InvPitch = 0;
    int32_t Position = -1;
    int32_t Cleared = -1;
    std::array<float, kMaxFrame + 4> InputQueue{}, OutputQueue{};
    // Aligned, so the half-size transforms take the library's aligned plan.
    alignas(64) std::array<float, kMaxFrame + 4> WorkRe{}, WorkIm{};
    alignas(64) std::array<float, kMaxFrame + 4> Scratch{}, ScratchIm{};
    // Per bin, with room for the last group of four bins to run past N/2.
    std::array<float, kMaxFrame / 2 + 4> LastPhase{}, PhaseSum{};
    // cos and sin of 2 pi k / N for k up to N/2: the half-size transform's split factors.
    std::array<float, kMaxFrame / 2 + 1> SplitCos{}, SplitSin{};
    std::array<float, 2 * kMaxFrame + 1> Accumulator{};
    std::array<float, kMaxFrame> Window{};
    std::array<float, kMaxFrame + 4> AnalysisFreq{}, AnalysisMag{}, SynthesisFreq{}, SynthesisMag{};
};
