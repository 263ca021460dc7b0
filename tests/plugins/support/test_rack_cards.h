#pragma once

// Cards on the card base for tests of wiring, block processing and MIDI: an instrument that
// plays a sine per held note, a gain effect, a host that records its callbacks and a song.

#include <array>
#include <string>
#include <vector>

#include "plugins/dsp_plugin_x.h"

namespace cards_test {

inline constexpr int32_t kVoicesParameter = cards::kFirstOwnParameter; // 1..16
inline constexpr int32_t kEffectGain = cards::kFirstOwnParameter;      // 0..2, default 1

// Every block: one sine of 1 kHz times velocity per held note.
class TestInstrument : public TDSPPLuginX {
public:
    TestInstrument();
    void DeclareParameters() override;
    void NoteOn(const TCardMidiEvent& Event) override;
    void NoteOff(const TCardMidiEvent& Event) override;
    void Process() override;
    bool ProcessBlock() override;

    struct Note {
        int16_t Key = -1;
        float Level = 0;
    };
    std::array<Note, 16> Notes{};
    int64_t Phase = 0;
    double Frequency = 1000.0;
    std::vector<int16_t> NoteOffs;
};

// Output = input 0 times the gain parameter.
class TestEffect : public TDSPPLuginX {
public:
    TestEffect();
    void DeclareParameters() override;
    void Process() override;
    bool ProcessBlock() override { return ProcessBlockUntilIdle(); }
};

struct HostCall {
    int32_t Opcode;
    float V1;
};
class RecordingHost : public cards::CardHost {
public:
    void HostCallback(TDSPPLuginX*, int32_t Opcode, float V1, float, float, void*) override
    {
        Calls.push_back({Opcode, V1});
    }
    int Count(int32_t Opcode) const;
    std::vector<HostCall> Calls;
};

// A playing song in 3/8 at 120 that counts the times it is marked modified.
class FakeSong : public cards::SongLink {
public:
    int32_t BeatsPerMeasure() const override { return 3; }
    int32_t BeatValue() const override { return 8; }
    double Tempo() const override { return 120; }
    double Tempo2() const override { return 120; }
    int32_t Key() const override { return 2; }
    bool Playing() const override { return true; }
    double Position() const override { return At; }
    void SetModified() override { ++Modified; }
    double At = 7.5;
    int Modified = 0;
};

} // namespace cards_test
