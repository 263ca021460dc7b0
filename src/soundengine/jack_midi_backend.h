#pragma once

#include <memory>

#include "soundengine/midi_devices.h"

namespace engine {

// The name the MIDI side of the engine has among the JACK clients.
inline constexpr char kJackMidiClientName[] = "tolvane-midi";

// The MIDI ports of the other JACK clients as MIDI devices; nullptr when no server is
// reachable. Output is written in the process callback, input read there.
std::unique_ptr<MidiBackend> OpenJackMidiBackend();

} // namespace engine
