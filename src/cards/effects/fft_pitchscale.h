#pragma once

// A one-channel phase-vocoder pitch scaler: Hann-windowed frames, each bin's true frequency
// from its phase advance, magnitudes and frequencies moved to bins scaled by the pitch factor,
// re-synthesis with accumulated phases and overlap-add. All arrays are members.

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

    float BinSpacing = 0, InvBinSpacing = 0, ExpectedAdvance = 0, Log2N = 0, InvN = 0;
    int32_t Oversampling = 0, InputLatency = 0, Hop = 0, FrameN = 0, TwoN = 0, HalfN = 0;
    float OutputScale = 0, InvOversampling = 0, Pitch = 0, InvPitch = 0;
    int32_t Position = -1;
    int32_t Cleared = -1;
    std::array<float, kMaxFrame + 1> InputQueue{}, OutputQueue{};
    std::array<float, kMaxFrame + 1> WorkRe{}, WorkIm{}, Scratch{}, ScratchIm{};
    std::array<float, kMaxFrame / 2 + 1> LastPhase{}, PhaseSum{};
    std::array<float, 2 * kMaxFrame + 1> Accumulator{};
    std::array<float, kMaxFrame> Window{};
    std::array<float, kMaxFrame + 1> AnalysisFreq{}, AnalysisMag{}, SynthesisFreq{}, SynthesisMag{};
};
