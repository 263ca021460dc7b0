#include "rack/sampler_rack_link.h"

#include "rack/gui_rack_lock.h"
#include "rack/synth.h"

namespace rack {

namespace {

void Ready(TDSPPLuginX* Card)
{
    if (auto* user = dynamic_cast<TSamplerBanksUser*>(Card)) user->PrepareForBanks();
}

} // namespace

void SamplerRackLink::NotifyBanksChanged()
{
    // Cards join and leave the rack on this thread only: the list holds still without the lock.
    for (int32_t i = 0; i < rack_.Cards.Count(); ++i)
        Ready(rack_.Cards.CardAt(i));
    if (rack_.SamplerRecord) Ready(rack_.SamplerRecord->Card());
    NotifyCards(TSampler::kBanksChangedCode, 0, 0, 0);
}

void SamplerRackLink::NotifyCards(int32_t Code, float B, float C, float D)
{
    const GuiRackLock hold(rack_);
    if (hold) rack_.BroadcastPerform(Code, nullptr, B, C, D);
}

void SamplerRackLink::Lock() { TSynth::Lock(); }

void SamplerRackLink::Unlock() { TSynth::Unlock(); }

} // namespace rack
