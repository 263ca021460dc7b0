#pragma once

// The bytes of the MIDI messages an event record stands for, shared by the MIDI file writer
// and the MIDI output.

#include <array>
#include <cstdint>

namespace song {

// The four controller messages of a parameter number and value (14 bits each).
std::array<uint32_t, 4> RpnMessages(uint8_t channel, int32_t number, int32_t value);
std::array<uint32_t, 4> NrpnMessages(uint8_t channel, int32_t number, int32_t value);
// A signed bend -8192..8191 as (LSB, MSB).
void PitchBendToBytes(int32_t bend, uint8_t& lsb, uint8_t& msb);

} // namespace song
