#pragma once

// Catches the short messages sent to the MIDI output ports, in order.

#include <cstdint>
#include <vector>

#include "playback/midi_output.h"

namespace song_test {

struct SentShort {
    int32_t port;
    uint8_t status, data1, data2;
    friend bool operator==(const SentShort&, const SentShort&) = default;
};

class ShortSink : public song::MidiOutput {
public:
    ShortSink() { song::SetMidiOutput(this); }
    ~ShortSink() override { song::SetMidiOutput(nullptr); }
    void SendShort(int32_t port, uint32_t m) override
    {
        sent.push_back({port, uint8_t(m), uint8_t(m >> 8), uint8_t(m >> 16)});
    }
    std::vector<SentShort> sent;
};

} // namespace song_test
