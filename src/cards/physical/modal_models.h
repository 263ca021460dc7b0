#pragma once

// Struck resonators: a bank of two-pole modes excited through an envelope and a one-pole
// low-pass, and the four-mode bar with its nine presets built on it.

#include <cstdint>
#include <memory>
#include <vector>

#include "dsp/stk_bases.h"
#include "dsp/stk_envelopes.h"
#include "dsp/stk_filters.h"
#include "dsp/wavetable_oscillators.h"

class TDSPSTK_Modal : public TDSPSTK_Instrmnt {
public:
    // Banks up to this size run their block step on local copies of the modes.
    static constexpr int32_t kMaxBlockModes = 16;

    ~TDSPSTK_Modal() override;

    void ResetState() override;
    void SetInfo(TDSPRateInfo& Record) override;
    void Process() override;
    // The base block step (Process once per sample) without a virtual call per sample.
    void ProcessBlock() override;

    void NoteOn(float Frequency, float Amplitude) override;
    void NoteOff(float Amplitude) override;
    void SetFrequency(float Frequency) override;

    // A negative ratio is a fixed frequency in Hz. A mode above the Nyquist frequency stores its
    // ratio halved until it fits, but this call's filter still gets the ratio as passed.
    void SetRatioAndRadius(int16_t Index, float Ratio, float Radius);
    void SetModeGain(int16_t Index, float Gain);
    void Strike(float Amplitude);
    void Damp(float Amount);

    TDSPSTK_Envelope Envelope;
    // Null in the base, which then excites with silence.
    std::unique_ptr<TSineOsc2> Excitation;
    // The modes refer to the record every new node refers to, not the model's.
    std::vector<TDSPSTK_BiQuad> ModeFilters;
    TDSPSTK_OnePole OnePole;
    TSineOsc2 Vibrato;
    uint16_t ModeCount = 0;
    float VibratoGain = 0.0f;
    float MasterGain = 1.0f;
    float DirectGain = 0.0f;
    float StickHardness = 0.5f;
    float StrikePosition = 0.561f;
    float BaseFrequency = 440.0f;
    std::vector<float> Ratios;
    std::vector<float> Radii;

protected:
    TDSPSTK_Modal(uint16_t Modes, std::unique_ptr<TSineOsc2> Source);

    void ModalSetup();
    void ClearModes();

private:
    float Step();
    // The resonance of mode i at ratio r (a fixed frequency when negative) and radius.
    void Resonate(int32_t Index, float Ratio, float Radius);
};

class TDSPSTK_ModalBar : public TDSPSTK_Modal {
public:
    static constexpr int32_t kModes = 4;
    static constexpr int32_t kPresetCount = 9;

    struct Preset {
        float Ratios[kModes];
        float Radii[kModes];
        float Gains[kModes];
        float Hardness;
        float Position;
        float DirectGain;
    };
    static const Preset kPresets[kPresetCount];

    TDSPSTK_ModalBar();

    void ResetState() override;
    void ControlChange(int32_t Number, float Value) override;

    void SetStickHardness(float Hardness);
    // Gains come from the position as passed; the stored position is held to 0..1.
    void SetStrikePosition(float Position);
    // Any number selects a row: the non-negative remainder of p / 9.
    void SetPreset(int16_t Number);
};
