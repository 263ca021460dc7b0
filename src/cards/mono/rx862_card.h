#pragma once

// RX862: two wave-table oscillators per voice, crossfaded (not summed) at a mix position that
// the modulation envelope, the modulation LFO and controller 70 move, then the family's voice
// chain with a volume envelope of its own.

#include "cards/mono/mono_bases.h"

namespace mono {

inline constexpr int32_t kRX862ParamCount = 82;
inline constexpr int32_t kRX862FirstContinue = 74;

class TRX862 : public TMonoSynthVEBase {
public:
    TRX862();

    void Randomize(const TRandomizeSettings& Settings) override;
    void ParameterChanged(int32_t Index) override;
    void DefaultControllerMap() override;
    void UpgradeProgram(int32_t Program, int32_t Version) override;
    void Process() override;
    std::string GetWaveParameterDisplay(int32_t Index, int32_t Value) const override;
    void DeclareParameters() override;
    std::unique_ptr<TVORNVoice> CreateVoice(int16_t Index) override;

    float OscMixValue = 0.5f;
    float EnvToOscMix = 0.0f, LFOToOscMix = 0.0f;
    float Osc1PitchOffset = 0.0f, Osc2PitchOffset = 0.0f;
};

} // namespace mono
