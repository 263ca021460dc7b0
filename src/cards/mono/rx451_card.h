#pragma once

// RX451: one wave-table oscillator per voice through the family's voice chain. Its volume
// envelope has a fixed shape with an attack and a release that follows the modulation envelope.

#include "cards/mono/mono_bases.h"

namespace mono {

inline constexpr int32_t kRX451ParamCount = 69;
inline constexpr int32_t kRX451Wave = 57, kRX451Bank = 59;

class TRX451 : public TMonoSynthModBase {
public:
    TRX451();

    void ParameterChanged(int32_t Index) override;
    void UpgradeProgram(int32_t Program, int32_t Version) override;
    // The modulation envelope and the oscillator, with the families' alternative waves.
    void Randomize(const TRandomizeSettings& Settings) override;
    void Process() override;
    void DeclareParameters() override;
    std::unique_ptr<TVORNVoice> CreateVoice(int16_t Index) override;
    // The text of the wave selector: names of the selected bank's list.
    std::string GetWaveParameterDisplay(int32_t Index, int32_t Value) const override;

    float Osc1PitchOffset = 0.0f;
};

} // namespace mono
