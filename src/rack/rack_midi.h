#pragma once

// Live MIDI into the rack's cards (the active card, the PC keyboard, cards by "Midi Channel"),
// the requests cards send back to the rack, and the recording of card automation and card
// events into the song's record clips. The TSynth operations are declared in synth.h.

#include <cstdint>

#include "rack/synth.h"

namespace rack {

// Card-to-rack requests the rack answers besides those the card base names.
enum CardRequestCode : int32_t {
    kRefreshParameters = 8009,
    kRepaintBars = 8010,
    kShowParameter = 8011,
};
// Rack-to-card: report this played event back for recording.
inline constexpr int32_t kReportPlayedEvent = 8049;

inline constexpr int32_t kMidiChannels = 16;
inline constexpr const char* kMidiChannelProperty = "Midi Channel";
// Requests from other threads wait here until the GUI thread runs them; more are dropped.
inline constexpr size_t kPendingCapacity = 1024;

// The 7-bit controller range; RPN and NRPN values go up to cards::kMaxRPNNumber.
inline constexpr int32_t kSevenBitMaximum = 127;

// The song value of a normalised parameter value for a controller of that maximum, 0..Maximum.
int32_t AutomationValue(float Value, int32_t Maximum);

} // namespace rack
