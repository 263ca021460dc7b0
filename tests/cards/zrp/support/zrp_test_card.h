#pragma once

// The test card of the family: the engine layer with the test placement (test_zrp_card.h).

#include "cards/zrp/zrp_synth.h"
#include "synthengine/voices.h"
#include "support/test_zrp_card.h"

namespace zrp_test {

class ZrpTestCard : public TRizudUdivZRPSynth<TDSPPLuginX> {
public:
    // MaxVoices -1 leaves the old maximum unset (the card then says so when it declares).
    explicit ZrpTestCard(int32_t OscEnvs = 1, int32_t MaxVoices = 32)
    {
        OldMaxVoices = MaxVoices;
        EffectName = "ZRP Test Card " + std::to_string(OscEnvs) + (MaxVoices < 0 ? " Unset" : "");
        Kind = cards::kKindInstrument;
        SetUniqueId('z', MaxVoices < 0 ? 'U' : 'T', 'c', char('0' + OscEnvs));
        zrp::RoleMap probe;
        SetParameterCount(PlaceTestCard(probe, OscEnvs));
        PlaceTestCard(Roles, OscEnvs);
        BuildZRPParamMap();
    }
    std::unique_ptr<TVORNVoice> CreateVoice(int16_t) override { return std::make_unique<TDSPSynthVoice>(); }
    void Process() override { std::fill(OutputBlock(0), OutputBlock(0) + 2 * Frames(), 0.0f); }
};

} // namespace zrp_test
