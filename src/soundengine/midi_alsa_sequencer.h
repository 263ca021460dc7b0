#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "soundengine/midi_devices.h"

namespace engine {

// A port of another sequencer client.
struct SequencerPort {
    int32_t Client;
    int32_t Port;
    std::string Name;
    bool Readable; // others may subscribe to read from it
    bool Writable; // others may subscribe to write to it
};

// The few sequencer calls the MIDI backend makes; the ALSA one below, or a fake in tests.
class SequencerApi {
public:
    virtual ~SequencerApi() = default;
    virtual std::vector<SequencerPort> Ports() = 0;
    // Our own port to read into (Input) or to write from; its number, or a negative error.
    virtual int32_t CreatePort(const std::string& Name, bool Input) = 0;
    virtual void DeletePort(int32_t OwnPort) = 0;
    virtual int32_t ConnectFrom(int32_t OwnPort, int32_t Client, int32_t Port) = 0;
    virtual int32_t ConnectTo(int32_t OwnPort, int32_t Client, int32_t Port) = 0;
    // Sends one whole message from our port at once; 0 or a negative error.
    virtual int32_t Output(int32_t OwnPort, const uint8_t* Bytes, uint32_t Count) = 0;
    // Waits up to TimeoutMs for one received message: its byte count (0 when none came) and
    // the own port it arrived at; a negative error.
    virtual int32_t Read(int32_t& OwnPort, uint8_t* Bytes, uint32_t Capacity, int32_t TimeoutMs) = 0;
    // Any thread: makes a waiting Read return at once.
    virtual void Wake() = 0;
};

// The ALSA sequencer; nullptr when /dev/snd/seq is missing or cannot be opened.
std::unique_ptr<SequencerApi> OpenAlsaSequencer();
// MIDI devices over a sequencer: its own thread sends the queued output and reads input.
std::unique_ptr<MidiBackend> MakeSequencerBackend(std::unique_ptr<SequencerApi> Api);
// Both in one; nullptr without a sequencer.
std::unique_ptr<MidiBackend> OpenAlsaSequencerBackend();

} // namespace engine
