#include "sampler/card_default_bank.h"

#include "sampler/multi_channel_synth.h"
#include "sampler/sampler.h"
#include "sampler/sampler_card_base.h"

namespace smp {

bool GiveDefaultBank(TDSPPLuginX& card)
{
    TSampler* sampler = nullptr;
    if (auto* one = dynamic_cast<TSCSamplerBase*>(&card))
        sampler = one->OwnBankMode ? nullptr : one->Sampler;
    else if (auto* multi = dynamic_cast<TMIDIMultiChannelSynth*>(&card))
        sampler = multi->Sampler;
    if (!sampler) return false;
    const bool hadBanks = sampler->Banks.Count() > 0;
    if (!sampler->LoadGMBankWhenEmpty()) return false;
    // The rack's cards heard of the new bank; this one is not in the rack's list yet.
    if (!hadBanks) card.Perform(TSampler::kBanksChangedCode, nullptr, 0, 0, 0);
    return true;
}

} // namespace smp
