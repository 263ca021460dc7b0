#pragma once

// The family's test card: a small one-oscillator placement (no second filter, LFO2/LFO3,
// second matrix or extended modulation) with the FX rack's roles behind it, and a plain sine
// (or a constant, for exact envelope checks) per voice. It is reachable by its library name
// only, so racks and tests create it like a built-in card.

#include <cstdint>
#include <memory>

#include "cards/zrp/zrp_family.h"
#include "cards/zrp/one_osc_base.h"
#include "cards/zrp/zrp_synth.h"

namespace zrp {

inline constexpr int32_t kTestFirstParam = 10;

// Places the test card's roles from kTestFirstParam on and sets its groups; returns the next
// free parameter index. The placement is a storage format of the test card's programs.
int32_t PlaceTestCardRoles(RoleMap& M, int32_t OscEnvs);

class TZRPTestVoice : public TZRPVoice<TDSPSynthVoice> {
public:
    double Phase = 0.0;
    double Increment = 0.0;
};

class TZRPTestCard : public TRizudUdivZRPSynth<TRizududivGFXSynth> {
public:
    TZRPTestCard();

    std::unique_ptr<TVORNVoice> CreateVoice(int16_t Index) override;
    void VoiceTick(TDSPSynthVoice& Voice) override;
    void VoiceOscillators(TDSPSynthVoice& Voice, float* L, float* R, int32_t S) override;
    void Process() override;
    bool ProcessBlock() override;

    // Test seam: the card is the tests' and benchmarks' one-oscillator reference.
    TZRPTestVoice* TestVoice(int32_t Index) const { return static_cast<TZRPTestVoice*>(Voice(Index)); }

    // The first FX role's parameter; the FX roles follow in role order.
    int32_t FirstFXParam = 0;
    // A constant 1 instead of the sine, so the output is the amplitude stage alone.
    bool ConstantOscillator = false;
};

// A card on the one-oscillator base: its engine roles behind the base's own parameters, then
// the FX rack's roles. Reachable through its factory only.
class TZRPOneOscTestCard : public TSCInstr1Osc<TRizududivGFXSynth> {
public:
    TZRPOneOscTestCard();
    bool ProcessBlock() override;
    int32_t FirstFXParam = 0;
};

// Test seam: the reference card made for the tests and benchmarks, never listed in the rack.
TDSPPLuginX** OneOscTestCardRizudUdivMain();

} // namespace zrp
