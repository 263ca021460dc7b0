#include "rack/sampler_rack_link.h"

#include "foundation/conversions.h"
#include "rack/gui_rack_lock.h"
#include "rack/synth.h"
#include "sampler/zone_commands.h"

namespace rack {

namespace {

void Ready(TDSPPLuginX* Card)
{
    if (auto* user = dynamic_cast<TSamplerBanksUser*>(Card)) user->PrepareForBanks();
}

} // namespace

void SamplerRackLink::NotifyBanksChanged()
{
    PrepareCardsForBanks();
    NotifyCards(TSampler::kBanksChangedCode, 0, 0, 0);
}

void SamplerRackLink::PrepareCardsForBanks()
{
    // Cards join and leave the rack on this thread only: the list holds still without the lock.
    for (int32_t i = 0; i < rack_.Cards.Count(); ++i)
        Ready(rack_.Cards.CardAt(i));
    if (rack_.SamplerRecord) Ready(rack_.SamplerRecord->Card());
}

void SamplerRackLink::NotifyCards(int32_t Code, float B, float C, float D)
{
    if (Code == smp::kZoneChangedCode) {
        // Each step of a zone control turned: posted to the cards that play the banks, which
        // take it at their next block, so no step holds the lock a block waits on.
        const auto post = [&](TDSPPLuginX* Card) {
            if (auto* user = dynamic_cast<TSamplerBanksUser*>(Card)) user->ZoneChanged(RoundF(D), RoundF(C), RoundF(B));
        };
        for (int32_t i = 0; i < rack_.Cards.Count(); ++i)
            post(rack_.Cards.CardAt(i));
        if (rack_.SamplerRecord) post(rack_.SamplerRecord->Card());
        return;
    }
    const GuiRackLock hold(rack_);
    if (hold) rack_.BroadcastPerform(Code, nullptr, B, C, D);
}

void SamplerRackLink::Lock() { TSynth::Lock(); }

void SamplerRackLink::Unlock() { TSynth::Unlock(); }

} // namespace rack
