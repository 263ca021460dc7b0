#pragma once

// Plays one sample of a loaded bank as an oscillator, following the sample's own loop mode.

#include <cstdint>

#include "sampler/sampler_control.h"

class TDSPSamplerSample : public TDSPSamplerControl {
public:
    TDSPSamplerSample() = default;

    int32_t LoopEnd = 0, LoopStart = 0;
    int32_t FrameCount = 0;
    double Position = 0.0;
    int8_t Direction = 1;

    // bank: a loaded bank's root MIDI bank number; program: the sample's index in it.
    void LoadSource(int32_t bank, int32_t program) override;
    void RenderBlock() override;
    void StartNote() override;
    void ApplyPendingSource() override;
};
