#pragma once

// How a project's sampler reaches its rack: the sampler window's bank edits and zone notices
// go to every card through it.

#include <cstdint>

#include "sampler/sampler.h"

class TSynth;

namespace rack {

class SamplerRackLink : public TSamplerRack {
public:
    explicit SamplerRackLink(TSynth& Rack) : rack_(Rack) {}
    // Window thread. The cards that play the banks ready their players for the edit first, with
    // no lock a block waits on; each that a live block runs takes the notice at its next block.
    // Where none runs one, every card hears the code within the rack's wait, as before.
    void NotifyBanksChanged() override;
    void PrepareCardsForBanks() override;
    // Within the rack's wait, so a card that hangs never freezes the sampler window; a zone
    // notice goes to the cards without the lock.
    void NotifyCards(int32_t Code, float B, float C, float D) override;
    void Lock() override;
    void Unlock() override;

private:
    TSynth& rack_;
};

} // namespace rack
