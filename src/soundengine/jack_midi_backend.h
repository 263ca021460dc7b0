#pragma once

#include <cstdint>
#include <cstddef>
#include <memory>

#include "soundengine/midi_devices.h"

namespace engine {

// The MIDI ports of the other JACK clients as MIDI devices; nullptr when no server is
// reachable. The engine's own MIDI ports sit on its one JACK client beside the audio ports;
// each cycle reads the input and writes the output before the audio renders.
std::unique_ptr<MidiBackend> OpenJackMidiBackend();

// One received JACK MIDI event as the input sink takes it: the packed short message and the
// server frame it was sent at (the cycle's first frame plus the event's offset). False for
// what is no short message (system exclusive is not received).
struct JackMidiInput {
    uint32_t Message = 0;
    int64_t Frame = 0;
};
bool ConvertJackMidiEvent(const uint8_t* Bytes, std::size_t Size, uint32_t Offset, uint32_t CycleStart,
                          JackMidiInput& Input);

} // namespace engine
