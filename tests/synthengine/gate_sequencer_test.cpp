/*
 * Checks the gate sequencer at two levels: the step tables it derives from its settings, and the
 * gate, pitch and gain it puts out call by call. Tests of the first kind call Recalculate or
 * Restart, or the list builders, and read the tables. The others attach a hand-driven transport,
 * restart the sequencer and step it with Process, directly or through the helpers. One call to
 * Process fills one millisecond of output. Setters come before Restart, so that the run begins
 * with the finished tables.
 */
#include <vector>

#include <gtest/gtest.h>

#include "support/transport_driver.h"
#include "synthengine/gate_sequencer.h"

namespace {

using synth_test::Edge;
using synth_test::GateEdges;
using synth_test::HandTransport;
using synth_test::StepStarts;

// The outputs pass the gate and pitch through unscaled.
void Plain(TDSPSequencer& Seq)
{
    Seq.SetGateEnvBase(1.0f);
    Seq.SetPitchEnvBase(1.0f);
    Seq.SetLevelEnvBase(1.0f);
}

// Two steps share 60 ticks and swing divides them: 0.7 gives 60 * 0.7 = 42 and 18. The open share
// shifts as well, from 0.75 of both steps without swing to 37.8 / 42 = 0.9 of the long one and
// 10.8 / 18 = 0.6 of the short one.
TEST(GateSequencer, SwingAndGateLengthShapeStepTimes)
{
    const struct {
        float Swing;
        float Open0, Length0, Open1, Length1;
    } cases[] = {{0.5f, 22.5f, 30.0f, 22.5f, 30.0f}, {0.7f, 37.8f, 42.0f, 10.8f, 18.0f}};
    for (const auto& c : cases) {
        TDSPSequencer seq;
        seq.SetSwing(c.Swing);
        seq.Recalculate();
        EXPECT_NEAR(seq.Timing[0].OpenTime, c.Open0, 1e-4f) << c.Swing;
        EXPECT_NEAR(seq.Timing[0].Length, c.Length0, 1e-4f);
        EXPECT_NEAR(seq.Timing[1].OpenTime, c.Open1, 1e-4f);
        EXPECT_NEAR(seq.Timing[1].Length, c.Length1, 1e-4f);
    }
}

TEST(GateSequencer, SwungPairEndsSixtyTicksAfterItBegan)
{
    // Declared before the sequencer and so destroyed after it, because the sequencer is given the
    // address of the transport's record.
    HandTransport t;
    TDSPSequencer seq;
    seq.AttachTransport(&t.Record);
    seq.SetSwing(0.7f);
    seq.SetUseTicks(false); // one tick per call
    seq.Restart();
    // The start at 0 is not reported. The long step ends at 42 and the short one at 60, then the
    // pair repeats at 102 and 120. The 121 calls are needed to see call 120.
    EXPECT_EQ(StepStarts(seq, t, 121), (std::vector<int32_t>{42, 60, 102, 120}));
}

TEST(GateSequencer, MillisecondModeCountsCallsWhateverTheTempo)
{
    HandTransport t(77.0);
    TDSPSequencer seq;
    seq.AttachTransport(&t.Record);
    Plain(seq);
    seq.SetUseTicks(false);
    seq.Restart();
    // The gate is open for 22.5 calls of each 30. It closes on the first whole call after that, at
    // 23, and in the second step at 30 + 22.5, so at 53.
    EXPECT_EQ(GateEdges(seq, t, 60), (std::vector<Edge>{{0, 23}, {30, 53}}));
}

// A value of 64 ties onto the step before it, and -64 in between does not break the tie. An
// ordinary value such as 10 does, and -64 with no tie after it leaves the step as it was.
TEST(GateSequencer, TieKeepsTheGateOpenAcrossOffSteps)
{
    const struct {
        std::vector<int32_t> Values;
        bool TieFollows0;
    } cases[] = {{{20, 64}, true}, {{20, -64, 64}, true}, {{20, 10, 64}, false}, {{20, -64}, false}};
    for (const auto& c : cases) {
        TDSPSequencer seq;
        seq.SetSteps(int32_t(c.Values.size()));
        for (size_t i = 0; i < c.Values.size(); ++i)
            seq.SetStepValue(int32_t(i), c.Values[i]);
        seq.SetGateOffLevel(0.1f);
        seq.Recalculate();
        EXPECT_EQ(seq.StepTable[0].TieFollows, c.TieFollows0) << c.Values.size();
        // A tied step stays open for its full 30 ticks and has its off level raised to 1, so that
        // no gap is heard before the next step.
        EXPECT_EQ(seq.Timing[0].OpenTime, c.TieFollows0 ? 30.0f : 22.5f);
        EXPECT_EQ(seq.StepTable[0].GateOff, c.TieFollows0 ? 1.0f : 0.1f);
    }
}

// The lists hold octave offsets in playing order. Mode 2 with range 3 gives 0 1 2 3 2 1 and leaves
// out the closing 0, so a repeat does not play the lowest octave twice. Only the returned number
// of entries is compared.
TEST(GateSequencer, OctaveModes)
{
    const struct {
        int32_t Mode, Range;
        std::vector<int16_t> List;
    } cases[] = {
        {0, 2, {0, 1, 2}},
        {1, 2, {0, -1, -2}},
        {2, 3, {0, 1, 2, 3, 2, 1}},
        {3, 3, {3, 2, 1, 0, 1, 2}},
        {4, 2, {0, 1, 2, 1, 0, 1, 2}},
        {6, 2, {0, 1, 2, 1, 0, 2, 1, 0}},
        {7, 2, {2, 1, 0, 1, 2, 0, 1, 2}},
        {8, 2, {0, 1, 2, 0, 1, 2, 1, 2, 2, 3}},
        {9, 1, {1, 0, 1, 0, 0, 1}},
        {10, 3, {-1}},
        {11, 2, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        int16_t list[synth::kMaxOctaves];
        const int32_t n = synth::BuildOctaveList(c.Mode, c.Range, list, synth::kMaxOctaves);
        EXPECT_EQ(std::vector<int16_t>(list, list + n), c.List) << "mode " << c.Mode;
    }
}

TEST(GateSequencer, NotePatternsOnTheMajorChord)
{
    const struct {
        int32_t Mode;
        std::vector<int16_t> Notes;
    } cases[] = {
        {1, {0, 4, 7}},
        {2, {0, 0, 4, 4, 7, 7}},
        {3, {0, 4, 7, 7}},
        {5, {0, 4, 7, 4}},
        {9, {7, 4, 0}},
        {16, {7, 4, 0, 7, 4, 0, 4, 7, 0, 4}},
        {24, {0, 0, 4, 7}},
        {17, {0, 4, 7, 12, 7, 4, 0, 4}},
        {18, {0, 4, 7, 12, 0, 4, 7, 4}},
    };
    for (const auto& c : cases) {
        int16_t list[synth::kMaxNotes];
        // The 99 is a count that these modes must replace with the length of their own pattern.
        // The calls below the loop show the cases where the incoming count is kept.
        const int32_t n = synth::BuildNoteList(1, c.Mode, list, 99);
        EXPECT_EQ(std::vector<int16_t>(list, list + n), c.Notes) << "mode " << c.Mode;
    }
    int16_t list[synth::kMaxNotes];
    EXPECT_EQ(synth::BuildNoteList(1, 21, list, 5), 5); // random mode: zeros, count kept
    EXPECT_EQ(synth::BuildNoteList(0, 1, list, 5), 5);  // no chord
}

TEST(GateSequencer, ArpeggioPlaysTheChordPattern)
{
    HandTransport t;
    TDSPSequencer seq;
    seq.AttachTransport(&t.Record);
    Plain(seq);
    seq.SetUseTicks(false);
    seq.SetOctaveRange(0);
    seq.SetArpChord(1);
    seq.SetArpMode(24);
    seq.PitchSource = 1;
    // Without glide the pitch is at its target on the first call of a step, which is exactly where
    // the loop samples it.
    seq.SetGlide(0.0f);
    seq.Restart();
    std::vector<float> pitches;
    for (int32_t k = 0; k < 150; ++k) {
        seq.Process();
        // Steps last 30 calls, so 150 calls give five samples. The fifth shows the four-note
        // pattern starting again.
        if (k % 30 == 0) pitches.push_back(seq.PitchOut);
    }
    EXPECT_EQ(pitches, (std::vector<float>{0, 0, 4, 7, 0}));
}

// A key signature of -8 leaves the choice to the song key, and any other value here overrides it.
// D major, as key 2 or as two sharps, contains C sharp and keeps pitch 1. C major does not, so the
// note moves up to 2.
TEST(GateSequencer, DiatonicForcingFollowsKeySignatureOrSongKey)
{
    const struct {
        int32_t KeySig, Key, Pitch;
    } cases[] = {{-8, 2, 1}, {-8, 0, 2}, {0, 2, 2}, {2, 0, 1}};
    for (const auto& c : cases) {
        TDSPSequencer seq;
        seq.SetDiatonic(true);
        seq.SetKeySig(c.KeySig);
        seq.SetKey(c.Key);
        seq.SetStepValue(0, 1); // C sharp above the base note C
        seq.Restart();
        EXPECT_EQ(seq.PitchTarget, c.Pitch) << c.KeySig << " " << c.Key;
    }
}

TEST(GateSequencer, PowerOffSettlesAtTheOpenGateWithinAMillisecond)
{
    TDSPSequencer seq;
    seq.SetGateOnLevel(0.5f);
    seq.GateAmount = 1.0f;
    seq.Restart();
    seq.SetPower(0);
    seq.Process();
    // The first block may still be moving towards the open level, so only the second one is
    // checked for being flat.
    seq.Process();
    for (int32_t i = 0; i < DefaultRateInfo.SamplesPerMs; ++i)
        ASSERT_FLOAT_EQ(seq.OutputBlock[i], 0.5f) << i;
    EXPECT_EQ(seq.GateOut, 0.5f);
}

// An idle sequencer's gain block: the level falls from where it was to 0 and the gate moves
// to the open level within the block. Each idle block must hold exactly these values, also
// when the block before was idle too and the idle work is cut short.
TEST(GateSequencer, IdleBlocksHoldTheRampedGain)
{
    const struct {
        float GateOn, GateAmount, LevelAmount, LevelBefore, GateBefore;
        float NextGateOn; // changed after the second idle block
    } cases[] = {{1.0f, 0.0f, 1.0f, 0.7f, 0.2f, 1.0f},  {0.5f, 1.0f, 0.5f, 0.0f, 0.5f, 0.5f},
                 {0.3f, 0.6f, -2.0f, 1.2f, 0.9f, 0.8f}, {0.37f, -0.45f, 3.0f, 0.0f, 0.1f, 0.37f},
                 {0.0f, 0.0f, 0.0f, 0.4f, 1.0f, 0.6f},  {1.0f, 0.8f, 1.0f, 0.7f, 0.2f, 1.0f},
                 {1.0f, -4.0f, 0.5f, 0.0f, 1.0f, 0.9f}};
    const int32_t spm = DefaultRateInfo.SamplesPerMs;
    for (const auto& c : cases) {
        TDSPSequencer seq;
        seq.Restart();
        seq.SetPower(0);
        seq.SetGateOnLevel(c.GateOn);
        seq.GateAmount = c.GateAmount;
        seq.LevelAmount = c.LevelAmount;
        seq.LevelPrev = c.LevelBefore;
        seq.GatePrev = c.GateBefore;
        for (int block = 0; block < 4; ++block) {
            // The new level arrives after two idle blocks, when a shortcut may already be in use.
            // The shortcut has to notice the change and ramp again.
            if (block == 2) seq.SetGateOnLevel(c.NextGateOn);
            // Read before Process, which moves these values on to the end of the block.
            const float levelPrev = seq.LevelPrev, gatePrev = seq.GatePrev, target = seq.GateOnLevel;
            seq.Process();
            for (int32_t i = 0; i < spm; ++i) {
                const float d = float(i) / float(spm);
                const float level = ((1.0f - d) * levelPrev) * c.LevelAmount + 1.0f;
                const float gate = (1.0f - d) * gatePrev + d * target;
                // The comparison is exact, so the grouping of these terms counts: another order
                // can round differently. In the third case sample 0 has level 1.2 * -2 + 1 = -1.4
                // and gate 0.9, which gives -1.4 * (1 - 0.1 * 0.6) = -1.316.
                const float expected = level * (1.0f - (1.0f - gate) * c.GateAmount);
                ASSERT_EQ(seq.OutputBlock[i], expected) << c.GateOn << " block " << block << " sample " << i;
            }
            // The ramp stops one step short of its target, as d never reaches 1, but GateOut
            // reports the target itself.
            EXPECT_EQ(seq.GateOut, target);
        }
    }
}

TEST(GateSequencer, TwoBarsAtOneTwentyFollowTheSongPosition)
{
    HandTransport t(120.0);
    TDSPSequencer seq;
    seq.AttachTransport(&t.Record);
    Plain(seq);
    seq.SetStepValue(0, 12);
    seq.SetStepValue(1, 7);
    // The song position is set before the restart, so the sequencer starts from the beginning of
    // the bar. Two bars of four beats at 120 last 4 seconds, hence 4000 calls.
    t.At(0);
    seq.Restart();
    EXPECT_EQ(GateEdges(seq, t, 4000), synth_test::TwoBarGates());
}

} // namespace

// The four step envelope setters accept their values, but the gate edges must be the same with and
// without them.
TEST(GateSequencer, StepEnvelopeValuesAreTakenAndChangeNothing)
{
    auto edges = [](bool withStepEnvelope) {
        HandTransport t;
        TDSPSequencer seq;
        seq.AttachTransport(&t.Record);
        Plain(seq);
        seq.SetUseTicks(false);
        if (withStepEnvelope) {
            seq.SetStepAttack(0.9f);
            seq.SetStepDecay(-3.0f);
            seq.SetStepEnvCurve(17.0f);
            seq.SetStepEnvMode(2.0f);
        }
        seq.Restart();
        return GateEdges(seq, t, 90);
    };
    EXPECT_EQ(edges(true), edges(false));
    // Two empty lists would also be equal, so this makes sure that there were edges to compare.
    EXPECT_FALSE(edges(false).empty());
}
