#pragma once

// Banded waveguide: up to 17 modes, each a band-pass filter in a whole-sample delay loop,
// plucked or bowed through a friction table.

#include <array>
#include <cstdint>

#include "dsp/stk_bases.h"
#include "dsp/stk_bow_table.h"
#include "dsp/stk_delays.h"
#include "dsp/stk_envelopes.h"
#include "dsp/stk_filters.h"

class TDSPSTK_BandedWG : public TDSPSTK_Instrmnt {
public:
    static constexpr int32_t kMaxModes = 17;
    // Above this the first mode's loop would be too short for the higher presets.
    static constexpr float kMaxFrequency = 1568.0f;

    TDSPSTK_BandedWG();

    void ResetState() override;
    void SetInfo(TDSPRateInfo& Record) override;
    // One sample: the velocity input leaves out the integration constant and the bow input is
    // divided by the mode count at each sample.
    void Process() override;
    // The step the cards hear: the integration constant enters the velocity input, and the
    // reciprocal of the mode count is taken once per block.
    void ProcessBlock() override;

    void NoteOn(float Frequency, float Amplitude) override;
    void NoteOff(float Amplitude) override;
    // Retunes the modes in use (a high note lowers the mode count) without storing f.
    void SetFrequency(float Frequency) override;
    void ControlChange(int32_t Number, float Value) override;

    void SetPreset(int16_t Number);
    void UpdateGains();
    void Pluck(float Amplitude);
    void StartBowing(float Amplitude, float Rate);
    void StopBowing(float Rate);

    bool PluckMode = true;
    bool TrackVelocity = false;
    int16_t ModeCount = 4;
    int16_t PresetModes = 4;
    TDSPSTK_BowTabl BowTable;
    TDSPSTK_ADSR Envelope;
    std::array<TDSPSTK_BiQuad, kMaxModes> BandPasses;
    std::array<TDSPSTK_DElay, kMaxModes> Delays;
    float MaxVelocity = 0.0f;
    std::array<float, kMaxModes> Modes{};
    float Frequency = 0.0f;
    // 0 until the first setup ends, so a new model's first preset computes loop gains of 0.
    float BaseGain = 0.0f;
    std::array<float, kMaxModes> Gains{};
    float IntegrationConstant = 0.0f;
    float BowVelocity = 0.0f;
    float BowTarget = 0.0f;
    float BowPosition = 0.0f;

private:
    // The input to the modes for one sample; Scale divides the bow's share among the modes.
    template <bool kBlock> float Excite(float Scale);
    float RunModes(float Input);
};
