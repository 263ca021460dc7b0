/*
 * Puts raw MIDI, voice and song state into a test level and checks the values that source modules
 * make from it, then their property limits and stream layouts. StateDesign hands its public S to
 * the modules as their state; tests change S or send notes first and then call NonCriticalUpdate,
 * after which a module shows the new value. Sources with one value are read through OwnBlock,
 * those that follow notes through the engine of a voice.
 */
#include <gtest/gtest.h>

#include "spmodules/design_state.h"
#include "spmodules/midi_sources.h"
#include "spmodules/voice_modules.h"
#include "support/test_design.h"

namespace {

// A level whose master values the test sets.
class StateDesign : public spm_test::TestDesign {
public:
    // Hands out the member itself, so later writes to S need no further call to the level.
    const spm::DesignState* State() override { return &S; }
    template <class T> T& Source(int16_t Voices = 1)
    {
        T& m = Add<T>();
        m.Notify(this, 13, 0, 0, 0);
        m.SetVoiceCount(Voices);
        return m;
    }
    spm::DesignState S;
};

TEST(MidiSources, ControllerFamilyMapsItsRawValueOntoTheRange)
{
    struct Case {
        const char* What;
        int32_t Type;
        float Min, Max;
        float Raw;
        float Expected;
    };
    // Bend maps (raw + 8192) / 16383 onto the range, so for -2 to 2 the centre lands at 2 / 16383
    // instead of 0. A controller divides by 127, an RPN value by 16383.
    const Case cases[] = {
        {"controller 64 of 0..1", kMidiControllerType, 0.0f, 1.0f, 64.0f, 64.0f / 127.0f},
        {"bend low", kPitchBendType, -2.0f, 2.0f, -8192.0f, -2.0f},
        {"bend centre", kPitchBendType, -2.0f, 2.0f, 0.0f, 2.0f / 16383.0f},
        {"bend high", kPitchBendType, -2.0f, 2.0f, 8191.0f, 2.0f},
        {"rpn", kMidiRPNType, 0.0f, 16383.0f, 1000.0f, 1000.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        StateDesign d;
        // The table is held by pointer and must be allocated before the write to entry 3 below.
        d.S.RPNValues = std::make_unique<std::array<int16_t, spm::kParameterNumberCount>>();
        TSPMidiControllerBase* m = nullptr;
        if (c.Type == kMidiControllerType) m = &d.Source<TSPMidiController>();
        if (c.Type == kPitchBendType) m = &d.Source<TSPPitchBend>();
        if (c.Type == kMidiRPNType) m = &d.Source<TSPMidiRPN>();
        m->Minimum = c.Min;
        m->Maximum = c.Max;
        m->ControllerNumber = 3;
        d.S.Controllers[3] = int8_t(c.Raw);
        (*d.S.RPNValues)[3] = int16_t(c.Raw);
        d.S.PitchBend = c.Raw;
        m->NonCriticalUpdate();
        EXPECT_NEAR(m->Value, c.Expected, 1e-5f);
        EXPECT_NEAR(m->OwnBlock(0)[0], c.Expected, 1e-5f) << "the own block carries the value";
    }
}

TEST(MidiSources, PropertiesKeepAUsableRangeAndAValidNumber)
{
    struct Case {
        float Min, Max;
        int32_t Number;
        bool Rpn;
        float ExpectedMax;
        int32_t ExpectedNumber;
    };
    // A maximum at or below the minimum becomes minimum + 1, so 5 and 3 give 6; a gap as small as
    // 0.0005 is widened to 0.01. Numbers out of range become 0: 200 for a controller, 16384 for an
    // RPN, where 16383 is still valid.
    const Case cases[] = {{5.0f, 5.0f, 10, false, 6.0f, 10},      {5.0f, 5.0005f, 10, false, 5.01f, 10},
                          {5.0f, 3.0f, 200, false, 6.0f, 0},      {0.0f, 1.0f, 16384, true, 1.0f, 0},
                          {0.0f, 1.0f, 16383, true, 1.0f, 16383}, {0.0f, 1.0f, -1, false, 1.0f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Number);
        StateDesign d;
        TSPMidiControllerBase& m =
            c.Rpn ? static_cast<TSPMidiControllerBase&>(d.Source<TSPMidiRPN>()) : d.Source<TSPMidiController>();
        m.Minimum = c.Min;
        m.Maximum = c.Max;
        m.ControllerNumber = c.Number;
        m.Notify(&d, 14, 0, 0, 0);
        EXPECT_FLOAT_EQ(m.Maximum, c.ExpectedMax);
        EXPECT_EQ(m.ControllerNumber, c.ExpectedNumber);
        // The fields are set directly, so the text is compared where the notification had to
        // change the maximum.
        if (c.ExpectedMax != c.Max) {
            EXPECT_FLOAT_EQ(std::strtof(m.MaximumText.c_str(), nullptr), c.ExpectedMax) << "the text follows";
        }
    }
}

TEST(MidiSources, VoicedSourcesFollowTheirKeyRangeAndResponses)
{
    StateDesign d;
    auto& pitch = d.Source<TSPNotePitch>(2);
    pitch.MinimumKey = 60;
    pitch.MaximumKey = 72;
    auto& velocity = d.Source<TSPNoteVelocity>(2);
    auto& gate = d.Source<TSPGate>(2);
    TSPVoices& voices = d.Voices();
    voices.SetPolyphony(2);
    voices.SetActiveVoices(2);

    voices.NoteOn({0x90, 59, 64, 0});
    for (TSPBAse* m : {static_cast<TSPBAse*>(&pitch), static_cast<TSPBAse*>(&velocity), static_cast<TSPBAse*>(&gate)})
        m->NonCriticalUpdate();
    EXPECT_EQ(pitch.Engines[0]->OutputValue, 0.0f) << "note 59 lies below the key range";
    EXPECT_FLOAT_EQ(velocity.Engines[0]->OutputValue, 64.0f / 127.0f);
    EXPECT_FLOAT_EQ(gate.Engines[0]->OutputValue, 64.0f / 127.0f);

    // The release clears the gate, but velocity keeps 64 / 127 until its note-off response is
    // switched on; with UseOnForOff off it then takes the release velocity, 10 / 127.
    voices.NoteOff({0x80, 59, 10, 0});
    velocity.NonCriticalUpdate();
    gate.NonCriticalUpdate();
    EXPECT_FLOAT_EQ(velocity.Engines[0]->OutputValue, 64.0f / 127.0f) << "note-off response is off";
    EXPECT_EQ(gate.Engines[0]->OutputValue, 0.0f);

    velocity.RespondToNoteOff = true;
    velocity.UseOnForOff = false;
    velocity.NonCriticalUpdate();
    EXPECT_FLOAT_EQ(velocity.Engines[0]->OutputValue, 10.0f / 127.0f);

    gate.UseVelocity = false;
    // Velocity 30 would give 30 / 127; with UseVelocity off the gate of a held note is 1.
    voices.NoteOn({0x90, 64, 30, 0});
    pitch.NonCriticalUpdate();
    gate.NonCriticalUpdate();
    // Which voice gets the note is left open, so it is looked up by note; the engine index equals
    // the voice index. The loop relies on the NoteOn above having found a voice.
    size_t held = 0;
    while (voices.Voices[held]->Note != 64)
        ++held;
    EXPECT_EQ(pitch.Engines[held]->OutputValue, 64.0f);
    EXPECT_EQ(gate.Engines[held]->OutputValue, 1.0f);
}

TEST(MidiSources, SongSourcesHandOnTheMastersValues)
{
    StateDesign d;
    // 50 percent of 120 gives 60, and the full 120 comes back once IncludeTempoPercent is off.
    d.S.Tempo = 120.0f;
    d.S.TempoPercent = 50.0f;
    d.S.BeatValue = 8.0f;
    auto& tempo = d.Source<TSPTempo>();
    auto& beat = d.Source<TSPBeatValue>();
    auto& rate = d.Source<TSPSampleRate>();
    for (TSPBAse* m : {static_cast<TSPBAse*>(&tempo), static_cast<TSPBAse*>(&beat), static_cast<TSPBAse*>(&rate)})
        m->NonCriticalUpdate();
    EXPECT_FLOAT_EQ(tempo.OwnBlock(0)[0], 60.0f);
    EXPECT_FLOAT_EQ(beat.OwnBlock(0)[0], 8.0f);
    EXPECT_FLOAT_EQ(rate.OwnBlock(0)[0], 44100.0f);
    tempo.IncludeTempoPercent = false;
    tempo.NonCriticalUpdate();
    EXPECT_FLOAT_EQ(tempo.OwnBlock(0)[0], 120.0f);
}

TEST(VoiceReduction, TimeoutIsKeptInRangeAndAnUnconnectedModuleIsNotAttached)
{
    struct Case {
        int32_t Set, Expected;
    };
    // The timeout is held between 1 and 10000. With nothing connected, attaching fails and no
    // voices are counted.
    for (const Case c : {Case{0, 1}, Case{20000, 10000}, Case{10, 10}}) {
        SCOPED_TRACE(c.Set);
        StateDesign d;
        auto& vr = d.Source<TSPVoiceReduction>(4);
        vr.VoiceTimeout = c.Set;
        vr.Notify(&d, 14, 0, 0, 0);
        EXPECT_EQ(vr.VoiceTimeout, c.Expected);
        EXPECT_FALSE(vr.AttachVoices());
        EXPECT_EQ(vr.CheckVoices(), 0u);
    }
}

} // namespace

#include "foundation/stream_helpers.h"
#include "foundation/streams.h"

namespace {

// Four modules are written back to back into one stream, so a reader that takes a byte too many or
// too few upsets the next one; the position check covers the last.
TEST(MidiSources, FileDataReadsBackAndOlderLayoutsAreHonoured)
{
    TSPNoteVelocity v;
    v.MinimumKey = 30;
    v.MaximumKey = 90;
    v.RespondToNoteOff = true;
    v.UseOnForOff = false;
    TSPMidiController c;
    c.ControllerNumber = 7;
    c.SetMinimumText("-1.5");
    c.SetMaximumText("3");
    TSPTempo t;
    t.IncludeTempoPercent = false;
    TSPVoiceReduction r;
    r.VoiceTimeout = 250;
    TMemoryStream s;
    for (TSPBAse* m : std::initializer_list<TSPBAse*>{&v, &c, &t, &r})
        m->WriteDataToStream(s);
    s.SetPosition(0);
    TSPNoteVelocity v2;
    TSPMidiController c2;
    TSPTempo t2;
    TSPVoiceReduction r2;
    for (TSPBAse* m : std::initializer_list<TSPBAse*>{&v2, &c2, &t2, &r2})
        m->ReadDataFromStream(s, "3.01");
    EXPECT_EQ(s.Position(), s.Size());
    EXPECT_EQ(v2.MinimumKey, 30);
    EXPECT_EQ(v2.MaximumKey, 90);
    EXPECT_TRUE(v2.RespondToNoteOff);
    EXPECT_FALSE(v2.UseOnForOff);
    EXPECT_TRUE(v2.RespondToNoteOn);
    EXPECT_EQ(c2.ControllerNumber, 7);
    EXPECT_FLOAT_EQ(c2.Minimum, -1.5f);
    EXPECT_FLOAT_EQ(c2.Maximum, 3.0f);
    EXPECT_EQ(c2.MaximumText, "3");
    EXPECT_FALSE(t2.IncludeTempoPercent);
    EXPECT_EQ(r2.VoiceTimeout, 250);

    // Before 1.72 the limits are floats; before 1.63 nothing is read.
    TMemoryStream old;
    // Number, minimum and maximum stand as plain numbers here; the text "2.5" is made from the
    // float.
    WriteInt32(old, 9);
    WriteFloat(old, 2.5f);
    WriteFloat(old, 4.0f);
    old.SetPosition(0);
    TSPMidiController c3;
    c3.ReadDataFromStream(old, "1.71");
    EXPECT_EQ(c3.ControllerNumber, 9);
    EXPECT_FLOAT_EQ(c3.Minimum, 2.5f);
    EXPECT_EQ(c3.MinimumText, "2.5");
    // The same bytes under an earlier version: the position stays 0 and the controller number is
    // 0, not 9.
    old.SetPosition(0);
    TSPMidiController c4;
    c4.ReadDataFromStream(old, "1.56");
    EXPECT_EQ(old.Position(), 0);
    EXPECT_EQ(c4.ControllerNumber, 0);
}

} // namespace
