#pragma once

// The sampler players in a rack on the generated sine bank of the process-wide sampler.

#include "../../sampler/sine_bank.h"
#include "rack_fixture.h"
#include "sampler/kestrel2_card.h"
#include "sampler/melodrum.h"
#include "sampler/sampler.h"
#include "sampler/sampler_card_base.h"
#include "sampler/sampler_osc_cards.h"

namespace rack_test {

// The process-wide sampler the cards take, with the generated sine bank, as the studio's start-up
// makes it.
struct SineSampler {
    SineSampler()
    {
        CreateGlobalSampler();
        tlv_test::AddSineBank(*GlobalSampler());
    }
    ~SineSampler() { FreeGlobalSampler(); }
};

// Each sampler player sounding the sine bank at once on a bare note, its pool built.
inline void OnTheSineBank(RackFixture& Rig, TDSPPLuginX& Card)
{
    Rig.Rack->UseSampler(GlobalSampler());
    constexpr int32_t kAttackAtOnce = -13160, kEnvelope1Attack = 20;
    if (auto* own = dynamic_cast<TSCSamplerBase*>(&Card)) {
        own->OwnBankMode = 0;
        own->NamesFromOwnBank = 0;
    }
    if (dynamic_cast<TKestrel2*>(&Card)) {
        Card.SetParameter(kEnvelope1Attack, kAttackAtOnce);
        Card.SetParameter(0, 127.0f);
        for (const int32_t player : {18, 19})
            Card.SetParameter(player, float(tlv_test::kSineBankNumber));
    } else if (dynamic_cast<TSCSamplerCard2Base*>(&Card)) {
        Card.SetParameter(smp::kOcBank, float(tlv_test::kSineBankNumber));
        Card.SetParameter(kEnvelope1Attack, kAttackAtOnce);
    } else if (Card.RunningName == "VORNSPMELODRUM_X5002.DLL") {
        Card.SetParameter(smp::ChannelParam(0, smp::ChannelOffset::Bank), float(tlv_test::kSineBankNumber));
        Card.SetParameter(smp::ChannelParam(0, smp::ChannelOffset::IsPerc), 0);
    }
    if (auto* pool = dynamic_cast<TRizudUdivSynthBase<TRizududivGFXSynth>*>(&Card)) pool->PreparePool();
}

} // namespace rack_test
