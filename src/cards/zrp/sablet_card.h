#pragma once

// Sablet: the two-oscillator base with each oscillator read at a warped phase. Every voice
// keeps one phase per oscillator; before each read the phase passes three chained sine
// stages t := |sin(2 pi t) d| t (or without the absolute value), whose depths follow the two
// amplitude envelopes, the LFOs and the card's amounts. The phase runs up to "MaxPhase" and
// is wrapped back by "PhaseDiff", the pitch raised so the note stays in tune.

#include <array>
#include <cstdint>
#include <memory>

#include "cards/zrp/dc_blocker.h"
#include "cards/zrp/two_osc_fm_base.h"

namespace zrp {

inline constexpr int32_t kSabletParamCount = 1665;
inline constexpr int32_t kSabletWarpAmt = 106;  // amount of oscillator o, stage j at 104 + 2j + o (o = 0, 1)
inline constexpr int32_t kSabletEnv1 = 112;     // oscillator 1: envelope 1 at 112.., envelope 2 at 115..
inline constexpr int32_t kSabletEnv2Osc2 = 118; // oscillator 2: envelope 1 at 118.., envelope 2 at 121..
inline constexpr int32_t kSabletLfo = 124;      // LFO k of oscillator o at 124 + 2k + o
inline constexpr int32_t kSabletAbs = 130;      // 130, 131 the stages' flags, 132, 133 the LFOs'
inline constexpr int32_t kSabletMaxPhase = 134;
inline constexpr int32_t kSabletPhaseDiff = 135;
inline constexpr int32_t kSabletScaleTune = 143; // 143..146 both oscillators' scale tune and root key
inline constexpr int32_t kSabletXFade = 734;
inline constexpr int32_t kSabletKeyToFM = 735;
inline constexpr int32_t kSabletFMAmt = 736;
inline constexpr int32_t kSabletVModX = 744;

class TSabletVoice : public TTwoOscFMVoice {
public:
    std::array<float, 2> Phase{}, Inc{}; // in cycles, cycles a sample
    std::array<std::array<float, 3>, 2> Warp{};
    std::array<GainRamp, 4> Gain{}; // left and right of oscillator 1, then of oscillator 2
};

class TSabletCard : public TTwoOscFMCard {
public:
    TSabletCard();

    int32_t DeclareInstrumentParameters() override;
    void ParameterChanged(int32_t Index) override;
    void UpgradeProgram(int32_t Program, int32_t Version) override;
    void ResetParameterGroup(int32_t G) override;
    void Randomize(const TRandomizeSettings& Settings) override;
    std::unique_ptr<TVORNVoice> CreateVoice(int16_t) override { return std::make_unique<TSabletVoice>(); }
    void StartVoice(int16_t Index) override;
    void Process() override;
    bool ProcessBlock() override;

    void VoiceTick(TDSPSynthVoice& Voice) override;
    void VoiceOscillators(TDSPSynthVoice& Voice, float* L, float* R, int32_t S) override;

    // Card values of the warp layer, [oscillator][stage or LFO].
    std::array<std::array<float, 3>, 2> WarpAmount{}, EnvWeight1{}, EnvWeight2{}, LfoWeight{};
    // A warped phase reads the waveform lopsided: the mix carries DC.
    zrp::TStereoDCBlocker DCBlocker;
    std::array<bool, 2> StageAbs{true, true}, LfoAbs{true, true};
    float MaxPhase = 1.0f, PhaseDiff = 1.0f;
    // Sines are read inline in the stage; off, every read takes the oscillator's own (the twin
    // test compares).
    bool InlineSine = true;
    // Test seam: inline sines run eight lanes wide where the processor has them; off, four (the
    // twin test plays both).
    bool WideSines = __builtin_cpu_supports("avx2");
};

} // namespace zrp
