/*
 * Drives a step sequencer one Process call at a time and compares what it puts out with
 * hand-worked results. PlayEvents moves the hand-held transport, runs a call and turns the output
 * fields into a list of events; TwoSteps builds the usual two-step pattern on top of it. Other
 * tests skip the transport and read the step table, timing or pitch target straight after
 * Recalculate or Restart. In all of them the settings come first, and Restart or Recalculate
 * follows before anything is read.
 */
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include "support/transport_driver.h"
#include "synthengine/midi_step_sequencer.h"

namespace {

using synth_test::HandTransport;

// One output event: a note start (with its pitch), a legato start or a release.
struct Event {
    int32_t Call;
    char Kind; // 'n' note, 'l' legato note, 'o' off
    // Releases carry 0 here, as they have no pitch of their own, so that whole events can be
    // compared.
    int32_t Pitch;
    bool operator==(const Event&) const = default;
    friend std::ostream& operator<<(std::ostream& Out, const Event& E)
    {
        return Out << E.Kind << E.Pitch << "@" << E.Call;
    }
};

std::vector<Event> PlayEvents(TDSPMIDIStepSequencer& Seq, HandTransport& T, int32_t Calls, int32_t PowerOffAt = -1)
{
    std::vector<Event> events;
    for (int32_t k = 0; k < Calls; ++k) {
        // Power drops before the call with that number is processed; the default of -1 matches no
        // call.
        if (k == PowerOffAt) Seq.SetPower(false);
        T.At(k);
        Seq.Process();
        // The start is recorded ahead of the release, so a note that ends in its own call gives
        // 'n' and then 'o', as the -99 case expects.
        if (Seq.NoteStarted) events.push_back({k, Seq.LegatoOut == 0 ? 'l' : 'n', Seq.NoteOut});
        if (Seq.NoteOffOut == 0) events.push_back({k, 'o', 0});
    }
    return events;
}

// Two steps at one tick per call (30 calls a step): step 0 with the given length scale and
// pitch -1 (which plays), step 1 with scale 0 and the given pitch.
std::vector<Event> TwoSteps(int32_t Scale0, int32_t Pitch1, int32_t PowerOffAt = -1)
{
    HandTransport t;
    TDSPMIDIStepSequencer seq;
    seq.AttachTransport(&t.Record);
    seq.SetUnit(0);
    seq.SetStepLengthScale(0, Scale0);
    seq.SetStepPitch(0, -1);
    seq.SetStepPitch(1, Pitch1);
    seq.Restart();
    return PlayEvents(seq, t, 60, PowerOffAt);
}

TEST(MidiStepSequencer, LengthScalesGiveTheirNoteEvents)
{
    const struct {
        // Step 1 has scale 0 in each row. It opens for 22.5 of 30 ticks, so its release falls in
        // call 30 + 22 = 52.
        int32_t Scale, Pitch1;
        std::vector<Event> Events;
    } cases[] = {
        {0, 5, {{0, 'n', -1}, {22, 'o', 0}, {30, 'n', 5}, {52, 'o', 0}}},
        {-99, 5, {{0, 'n', -1}, {0, 'o', 0}, {30, 'n', 5}, {52, 'o', 0}}},
        {98, 5, {{0, 'n', -1}, {29, 'o', 0}, {30, 'n', 5}, {52, 'o', 0}}},
        {100, 5, {{0, 'n', -1}, {52, 'o', 0}}},              // tied: held, released by step 1
        {99, 5, {{0, 'n', -1}, {30, 'l', 5}, {52, 'o', 0}}}, // overlap into another pitch
        {99, -1, {{0, 'n', -1}, {52, 'o', 0}}},              // overlap into the same pitch
        {-100, 5, {{30, 'n', 5}, {52, 'o', 0}}},             // a rest
    };
    for (const auto& c : cases)
        EXPECT_EQ(TwoSteps(c.Scale, c.Pitch1), c.Events) << "scale " << c.Scale;
}

TEST(MidiStepSequencer, GateTimesOfLengthScales)
{
    const struct {
        // 98 to 100 and -100 all give the full 30 ticks, so the open time alone cannot tell
        // overlap, tie and rest apart. At -99 it stays just above zero: the note still sounds.
        int32_t Scale;
        float Open;
    } cases[] = {{0, 22.5f}, {-99, 0.001f}, {98, 30.0f}, {99, 30.0f}, {100, 30.0f}, {-100, 30.0f}, {-33, 15.0f}};
    for (const auto& c : cases) {
        TDSPMIDIStepSequencer seq;
        seq.SetStepLengthScale(0, c.Scale);
        seq.Recalculate();
        EXPECT_NEAR(seq.Timing[0].OpenTime, c.Open, 1e-4f) << c.Scale;
    }
}

TEST(MidiStepSequencer, RestLeavesNoLastNote)
{
    HandTransport t;
    TDSPMIDIStepSequencer seq;
    seq.AttachTransport(&t.Record);
    seq.SetStepLengthScale(0, kLengthScaleOff);
    seq.Restart();
    seq.Process();
    EXPECT_EQ(seq.LastNote, -1);
    EXPECT_TRUE(seq.CurrentOff);
    EXPECT_FALSE(seq.NoteStarted);
}

TEST(MidiStepSequencer, OverlapModeTwoMarksEveryOtherStep)
{
    TDSPMIDIStepSequencer seq;
    seq.SetSteps(8);
    seq.SetOverlapMode(2);
    seq.Recalculate();
    for (int32_t i = 0; i < 8; ++i) {
        // Steps pair up as 0 with 1, 2 with 3 and so on: the even one overlaps and the odd one
        // receives it.
        EXPECT_EQ(seq.StepTable[i].Overlap, i % 2 == 0) << i;
        EXPECT_EQ(seq.StepTable[i].OverlapIn, i % 2 == 1) << i;
    }
}

TEST(MidiStepSequencer, DiatonicModes)
{
    const struct {
        // Targets are semitones from the base note, and with key signature 0 they land on the C
        // major scale. Two scale steps above 50 reach 53, target 3. Off the scale at 61, pitch 0
        // stays put in mode 0 but moves up to 62 in mode 1.
        int32_t Mode, Pitch, BaseNote, Target;
    } cases[] = {{1, 0, 61, 1}, {0, 0, 61, 0}, {0, 1, 60, 2}, {2, 2, 61, 3}, {2, 1, 61, 1}, {7, 2, 50, 3}};
    for (const auto& c : cases) {
        TDSPMIDIStepSequencer seq;
        seq.SetDiatonic(true);
        seq.SetDiatonicMode(c.Mode);
        seq.SetKeySig(0);
        seq.SetBaseNote(c.BaseNote);
        seq.SetStepPitch(0, c.Pitch);
        seq.Restart();
        EXPECT_EQ(seq.PitchTarget, c.Target) << c.Mode << " " << c.Pitch;
    }
}

TEST(MidiStepSequencer, PowerOffMidNoteReleasesItAndStartsNothing)
{
    // Power goes off at call 10 with the note sounding. Its release still comes at 22, nothing
    // starts at 30, and the gate of step 1 still sends its release at 52.
    EXPECT_EQ(TwoSteps(0, 5, 10), (std::vector<Event>{{0, 'n', -1}, {22, 'o', 0}, {52, 'o', 0}}));
}

TEST(MidiStepSequencer, ArpOffsetStartsTheNotePatternAtItsRemainder)
{
    TDSPMIDIStepSequencer seq;
    seq.SetArpChord(1);
    seq.SetArpMode(3); // 0, 4, 7, 7
    seq.SetOctaveRange(0);
    seq.SetPitchSource(1);
    // The pattern has four notes, so offset 5 wraps to 5 % 4 = 1, whose pitch is 4.
    seq.SetArpOffset(5);
    seq.Restart();
    EXPECT_EQ(seq.NoteCount, 4);
    EXPECT_EQ(seq.NoteIndex, 1);
    EXPECT_EQ(seq.PitchTarget, 4);
}

TEST(MidiStepSequencer, BendAndControllersGlideToTheStepValues)
{
    HandTransport t;
    TDSPMIDIStepSequencer seq;
    seq.AttachTransport(&t.Record);
    seq.SetUnit(0);
    seq.SetGlide(0.5f); // 15 ticks
    seq.SetStepBend(1, 3000);
    seq.SetStepMod1(1, 500);
    seq.Restart();
    std::vector<int32_t> bends;
    for (int32_t k = 0; k < 50; ++k) {
        seq.Process();
        // Step 1 begins at call 30. From there the bend climbs 3000 / 15 = 200 a call, which makes
        // 1000 after five calls.
        if (k >= 30) bends.push_back(seq.BendOut);
    }
    EXPECT_EQ(bends[0], 0);
    EXPECT_EQ(bends[5], 1000);
    EXPECT_EQ(bends[15], 3000);
    EXPECT_FLOAT_EQ(seq.Mod1Out, 0.5f);
}

// Two bars at 120 bpm of alternating pitches 0 and 7: the notes start at the steps of the
// gate timeline and each is released in the call whose rounded tick reaches 23.
TEST(MidiStepSequencer, TwoBarsAtOneTwentyFollowTheSongPosition)
{
    HandTransport t(120.0);
    TDSPMIDIStepSequencer seq;
    seq.AttachTransport(&t.Record);
    seq.SetStepPitch(1, 7);
    t.At(0);
    seq.Restart();
    std::vector<Event> expected;
    for (const synth_test::Edge& e : synth_test::TwoBarGates()) {
        // A step lasts 125 calls, and a start may fall one call before the multiple. Adding 1
        // first puts call 124 in step 1, which has pitch 7.
        expected.push_back({e.On, 'n', ((e.On + 1) / 125) % 2 == 0 ? 0 : 7});
        // A negative Off marks a gate with no release to expect.
        if (e.Off >= 0) expected.push_back({e.Off - 1, 'o', 0});
    }
    EXPECT_EQ(PlayEvents(seq, t, 4000), expected);
}

} // namespace
