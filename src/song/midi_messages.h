#pragma once

// The bytes of the MIDI messages an event record stands for, shared by the MIDI file writer
// and the MIDI output.

#include <array>
#include <cstdint>

#include "foundation/midi_utils.h"

namespace song {

// The four controller messages of a parameter number and value (14 bits each).
std::array<uint32_t, 4> RpnMessages(uint8_t channel, int32_t number, int32_t value);
std::array<uint32_t, 4> NrpnMessages(uint8_t channel, int32_t number, int32_t value);
// A signed bend as (LSB, MSB), one conversion for every sender.
using ::PitchBendToBytes;

} // namespace song
