#pragma once

#include "soundengine/jack_midi_backend.h"
#include "soundengine/midi_devices.h"

namespace tlv_test {

// The engine's MIDI backends without the ALSA sequencer: only what the test's JACK server has.
inline engine::MidiBackendList JackMidiOnly()
{
    engine::MidiBackendList list;
    if (auto jack = engine::OpenJackMidiBackend()) list.push_back(std::move(jack));
    return list;
}

} // namespace tlv_test
