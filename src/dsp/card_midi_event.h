#pragma once

#include <cstdint>

// A MIDI event as cards and design modules pass it: the status without channel (or 20 RPN,
// 21 NRPN, 22 parameter changed), the number or key, the value and the channel.
struct TCardMidiEvent {
    int16_t Kind = 0;
    int16_t Number = 0;
    int16_t Value = 0;
    int16_t Channel = 0;
};
static_assert(sizeof(TCardMidiEvent) == 8);
