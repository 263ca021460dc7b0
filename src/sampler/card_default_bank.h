#pragma once

// The bank a new sampler card starts with when its sampler holds none: the General MIDI
// SoundFont found on the machine, so that the card plays without a dialog.

class TDSPPLuginX;

namespace smp {

// For a sampler card (one-channel or multi-channel) whose sampler has no bank: loads the
// SoundFont as root bank 0 and lets the card take its program from it. GUI thread; true when
// the card is a sampler card whose sampler now holds a bank.
bool GiveDefaultBank(TDSPPLuginX& card);

} // namespace smp
