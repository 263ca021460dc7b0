#include "rack/sampler_rack_link.h"

#include <vector>

#include "foundation/conversions.h"
#include "rack/gui_rack_lock.h"
#include "rack/synth.h"
#include "sampler/zone_commands.h"

namespace rack {

namespace {

// Cards join and leave the rack on this thread only: the list holds still without the lock.
template <class F> void EachCard(TSynth& Rack, F&& Fn)
{
    for (int32_t i = 0; i < Rack.Cards.Count(); ++i)
        if (TDSPPLuginX* card = Rack.Cards.CardAt(i)) Fn(*card);
    if (Rack.SamplerRecord && Rack.SamplerRecord->Card()) Fn(*Rack.SamplerRecord->Card());
}

TSamplerBanksUser* BanksUser(TDSPPLuginX& Card) { return dynamic_cast<TSamplerBanksUser*>(&Card); }

} // namespace

void SamplerRackLink::NotifyBanksChanged()
{
    PrepareCardsForBanks();
    // A card that plays the banks and that a live block runs takes the notice at its next block:
    // no lock a block waits on is held for it, and a card that hangs loses it for no other.
    std::vector<TDSPPLuginX*> told;
    bool unposted = false;
    EachCard(rack_, [&](TDSPPLuginX& Card) {
        TSamplerBanksUser* user = BanksUser(Card);
        if (user && user->PostBanksChanged()) return;
        told.push_back(&Card);
        unposted = unposted || user;
    });
    const auto tell = [&] {
        for (TDSPPLuginX* card : told)
            card->Perform(TSampler::kBanksChangedCode, nullptr, 0, 0, 0);
    };
    // No other card acts on the code: while the players' cards take their notices at their
    // blocks, the others hear it without the lock.
    if (!unposted) {
        tell();
        return;
    }
    // No live block runs a card that plays the banks (an export's render, a card aside): it
    // hears the code within the rack's wait, as an export's blocks take the same lock.
    const GuiRackLock hold(rack_);
    if (hold) tell();
}

void SamplerRackLink::PrepareCardsForBanks()
{
    EachCard(rack_, [](TDSPPLuginX& Card) {
        if (TSamplerBanksUser* user = BanksUser(Card)) user->PrepareForBanks();
    });
}

void SamplerRackLink::NotifyCards(int32_t Code, float B, float C, float D)
{
    if (Code == smp::kZoneChangedCode) {
        // Each step of a zone control turned: posted to the cards that play the banks, which
        // take it at their next block, so no step holds the lock a block waits on.
        EachCard(rack_, [&](TDSPPLuginX& Card) {
            if (TSamplerBanksUser* user = BanksUser(Card)) user->ZoneChanged(RoundF(D), RoundF(C), RoundF(B));
        });
        return;
    }
    const GuiRackLock hold(rack_);
    if (hold) rack_.BroadcastPerform(Code, nullptr, B, C, D);
}

void SamplerRackLink::Lock() { TSynth::Lock(); }

void SamplerRackLink::Unlock() { TSynth::Unlock(); }

} // namespace rack
