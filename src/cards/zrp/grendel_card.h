#pragma once

// Grendel: phase modulation with one carrier and three modulators on the two-oscillator base.
// Every voice runs one phase at oscillator 1's pitch; oscillator 1 is read at that phase plus
// the modulators' push and is the only one heard. Oscillator 2 only lends its wave, read raw
// at the voice phase, to the three modulators, which "FM Route" nests one of four ways; its
// pan sets the card's output pan.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "cards/zrp/two_osc_fm_base.h"

namespace zrp {

inline constexpr int32_t kGrendelParamCount = 1692;
inline constexpr int32_t kGrendelRoute = 104;
inline constexpr int32_t kGrendelDepth = 105;      // 105..107
inline constexpr int32_t kGrendelEnv1Amount = 108; // 108..110, then envelope 2's at 111..113
inline constexpr int32_t kGrendelScaleTune = 123;  // 123..126 both oscillators' scale tune and root key
inline constexpr int32_t kGrendelXFade = 711;
inline constexpr int32_t kGrendelWaveform = 29;  // 29, 30, each read in bank 712 + n
inline constexpr int32_t kGrendelWaveBank = 712; // 712, 713
inline constexpr int32_t kGrendelKeyToFM = 717;
inline constexpr int32_t kGrendelFMAmt = 718;
inline constexpr int32_t kGrendelVModX = 726;
inline constexpr int32_t kGrendelRoutes = 4; // 0..3 nest the modulators, 4 and above leave the carrier alone

class TGrendelVoice : public TTwoOscFMVoice {
public:
    // A note that is not legato starts the carrier at phase 0.
    void Trigger(VoiceTriggerRecord& Record) override;

    float Phase = 0.0f, Inc = 0.0f; // in cycles, cycles a sample
    std::array<GainRamp, 5> Ramp{}; // the three depths, then the left and right gains
};

class TGrendelCard : public TTwoOscFMCard {
public:
    TGrendelCard();

    int32_t DeclareInstrumentParameters() override;
    void ParameterChanged(int32_t Index) override;
    void UpgradeProgram(int32_t Program, int32_t Version) override;
    void ResetParameterGroup(int32_t G) override;
    void Randomize(const TRandomizeSettings& Settings) override;
    bool GetParameterDisplay(uint8_t KindCode, int32_t Number, std::string& Text, float X) override;
    std::unique_ptr<TVORNVoice> CreateVoice(int16_t) override { return std::make_unique<TGrendelVoice>(); }
    void Process() override;
    bool ProcessBlock() override;

    // The value text of the waveform parameters 29 and 30 in their oscillator's wave bank.
    std::string GetCustomParameterText(int32_t Index, float Value);

    void VoiceTick(TDSPSynthVoice& Voice) override;
    void VoiceOscillators(TDSPSynthVoice& Voice, float* L, float* R, int32_t S) override;

    // Card values of the modulator layer.
    uint8_t Route = 0;
    std::array<float, 3> Depth{}, EnvAmount1{}, EnvAmount2{};
    bool WaveformRefreshPending = false;
    // Sines are read inline in the stage; off, every read takes the oscillator's own (the twin
    // test compares).
    bool InlineSine = true;
    // Test seam: inline sines run eight lanes wide where the processor has them; off, four (the
    // twin test plays both).
    bool WideSines = __builtin_cpu_supports("avx2");
};

} // namespace zrp
