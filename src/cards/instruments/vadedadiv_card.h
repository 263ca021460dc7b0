#pragma once

// VadeDadiv: the one-oscillator voice of the family with a threshold distortion between its two
// filters (a sample above the maximum or below the minimum is replaced by a set value) and a
// key scaling of the oscillator's pitch around note 60.

#include <array>
#include <cstdint>
#include <memory>

#include "cards/zrp/one_osc_base.h"

namespace inst {

inline constexpr int32_t kVadeDadivParamCount = 685;
inline constexpr int32_t kVadeDistortion = 85; // on/off, then Min, MinRst, Max, MaxRst
inline constexpr int32_t kVadeScaleTune = 97;
inline constexpr int32_t kVadeRootKey = 98;

class TVadeDadivVoice : public zrp::TZRPVoice<TDSPSynthVoice1> {
public:
    float PanL = 0.5f, PanR = 0.5f;
    // A controller's new pitch and pitch-LFO offset, which the oscillator takes at PendingFrame
    // of the sub-block (0: none).
    float PendingPitch = 0.0f, PendingLfo = 0.0f;
    int32_t PendingFrame = 0;
};

// Replaces every sample above Max by AboveMax and, otherwise, every sample below Min by BelowMin.
void ThresholdClip(float* X, int32_t S, float Min, float BelowMin, float Max, float AboveMax);

// The card class of this family (the light family has an unrelated card of the same name).
class TZRPSynth1 : public TSCInstr1Osc<TRizududivGFXSynth> {
public:
    using Base = TSCInstr1Osc<TRizududivGFXSynth>;

    TZRPSynth1();

    void PrepareEditor() override;
    void DeclareParameters() override;
    int32_t DeclareInstrumentParameters() override;
    void ParameterChanged(int32_t Index) override;
    void UpgradeProgram(int32_t Program, int32_t Version) override;
    std::unique_ptr<TVORNVoice> CreateVoice(int16_t) override { return std::make_unique<TVadeDadivVoice>(); }
    void Process() override;
    bool ProcessBlock() override;
    void ReceiveMidi(const TCardMidiEvent& Event) override;
    void VoiceTick(TDSPSynthVoice& Voice) override;
    void VoiceOscillators(TDSPSynthVoice& Voice, float* L, float* R, int32_t S) override;
    void ProcessVoiceFilters(TDSPSynthVoice& V, float* L, float* R, int32_t S) override;

    bool DistortionOn = true;
    float MinThreshold = -1.0f, BelowMin = -1.0f, MaxThreshold = 1.0f, AboveMax = 1.0f;
    float KeyScale = 1.0f, KeyRoot = 60.0f;

private:
    // The pitch bend and wheel depths as they were before the block's first controller inside
    // it, at Frame of the render (0: none this block).
    struct ControllerSplit {
        int32_t Frame = 0;
        float Bend = 0.0f;
        std::array<float, 2> Depth{};
    } Split;
    void SetOscPitch(TDSPOscillator& Osc, float Pitch, float Lfo) const;
};

} // namespace inst
