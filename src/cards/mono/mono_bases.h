#pragma once

// The card bases of the mono-synth family, stacked on the voice pool: TMonoSynthBase (gain,
// tuning, legato, glide, voices, scaling), TMonoSynthModBase (modulation envelope and LFO,
// filter, distortion, the voice render) and TMonoSynthVEBase (a volume envelope of its own).
// They declare no effect-rack parameters and create no effect panels.

#include <cstdint>
#include <string>

#include "cards/mono/mono_render.h"
#include "cards/mono/mono_voices.h"
#include "synthengine/voice_pool.h"

namespace mono {

// One declared parameter of the family.
struct ParamRow {
    int16_t Index;
    const char* Name;
    const char* Hint;
    int16_t Kind;
    int32_t Min, Max;
    float Default; // milliseconds for kind 72
    int32_t ControlKind;
    const char* Label;
};

inline constexpr int16_t kTimeKind = 72;
inline constexpr int32_t kFirstModParam = 20;
inline constexpr int32_t kFirstModCardParam = 54;
inline constexpr int32_t kFirstVECardParam = 61;
inline constexpr int32_t kPortamentoTimeCC = 5, kPortamentoFineCC = 37, kPortamentoCC = 65;

// Declares Rows on Card (names, hints, kinds, ranges, defaults, control kinds and labels).
void DeclareRows(TDSPBasePlugin& Card, const ParamRow* Rows, size_t Count);

} // namespace mono

class TMonoSynthBase : public TRizudUdivSynthBase<> {
public:
    TMonoSynthBase();

    void ParameterChanged(int32_t Index) override;
    void ApplyModulation(int32_t Controller);
    void DeclareParameters() override;
    void DefaultControllerMap() override;
    void ControllerChanged(int32_t Channel, int32_t Controller) override;
    bool ProcessBlock() override;

    void UpdateGlideTime();
    // The controller-derived values the modulation update reads this block.
    mono::ControllerInputs Inputs() const;

    // Fields and operations shared by the family's render.
    mono::MonoSynthRender Render;

protected:
    // Every voice of the pool as the family's voice.
    template <class F> void ForEachMonoVoice(F&& Fn)
    {
        ForEachVoice([&](TVORNVoice& v) { Fn(static_cast<TDSPMonoSynthVoice&>(v)); });
    }
};

class TMonoSynthModBase : public TMonoSynthBase {
public:
    TMonoSynthModBase();

    void ParameterChanged(int32_t Index) override;
    void DeclareParameters() override;
    void DefaultControllerMap() override;
    bool GetParameterDisplay(uint8_t KindCode, int32_t Number, std::string& Text, float X) override;

    virtual void UpdateVoiceModulation(TDSPMonoSynthVoice& Voice) { Render.UpdateVoiceModulation(Voice, Inputs()); }
    // One voice block into the card's stereo output; the card counts the voice off when it ends.
    void CopyVoiceToOutput(TDSPMonoSynthVoice& Voice, float* Block, float* Output);
    void MixVoiceToOutput(TDSPMonoSynthVoice& Voice, float* Block, float* Output);

private:
    void VoiceEnded(bool Ended);
};

class TMonoSynthVEBase : public TMonoSynthModBase {
public:
    TMonoSynthVEBase();

    void ParameterChanged(int32_t Index) override;
    void DeclareParameters() override;
    bool GetParameterDisplay(uint8_t KindCode, int32_t Number, std::string& Text, float X) override;
};
