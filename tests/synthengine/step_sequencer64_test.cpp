/*
 * Steps a 64-step sequencer one Process call at a time and compares its gate, pitch and step
 * starts with values worked out by hand. The transport is moved by the test, so time advances only
 * with the calls. Most playback tests attach it, write the settings and step table, and then call
 * Restart before the first Process. The length and curve tests need no playback and look at
 * derived timing or a plain function instead.
 */
#include <vector>

#include <gtest/gtest.h>

#include "support/transport_driver.h"
#include "synthengine/step_sequencer64.h"

namespace {

using synth_test::GateEdges;
using synth_test::HandTransport;
using synth_test::StepStarts;

// With all three bases at 1 an open gate reads exactly 1.0, which lets the tests compare it
// without a tolerance.
void Plain(TDSPSequencer64& Seq)
{
    Seq.SetGateEnvBase(1.0f);
    Seq.SetPitchEnvBase(1.0f);
    Seq.SetLevelEnvBase(1.0f);
}

// One tick per call and no glide, on a hand-driven transport.
void CountCalls(TDSPSequencer64& Seq, HandTransport& T)
{
    // The sequencer is given a pointer into T, so T must outlive its use. The tests declare the
    // transport first, which destroys it last.
    Seq.AttachTransport(&T.Record);
    Plain(Seq);
    Seq.SetUnit(0);
    Seq.SetGlide(0.0f);
}

TEST(StepSequencer64, LengthCodesScaleTheGateTime)
{
    // A step lasts 30 ticks and code 4 opens it for 22.5. Other small codes scale that: code 1
    // gives 22.5 / 4 = 5.625, and code 8 would give 45 but is capped at 30. Code 0 marks the step
    // off and leaves its value unscaled at 10.
    const struct {
        int32_t Code;
        float Open;
        int32_t Value; // raw 10 under ValueMod 2
        bool Off;
    } cases[] = {{4, 22.5f, 20, false}, {1, 5.625f, 20, false}, {8, 30.0f, 20, false},
                 {0, 30.0f, 10, true},  {9, 0.001f, 20, false}, {504, 22.5f, 20, false}};
    for (const auto& c : cases) {
        TDSPSequencer64 seq;
        seq.SetStepLengthCode(0, c.Code);
        seq.SetStepValue(0, 10);
        seq.ValueMod = 2.0f;
        // ValueMod is written directly as a field, so the derived table has to be brought up to
        // date before it is read.
        seq.Recalculate();
        EXPECT_NEAR(seq.Timing[0].OpenTime, c.Open, 1e-4f) << c.Code;
        EXPECT_EQ(seq.StepTable[0].Value, c.Value) << c.Code;
        EXPECT_EQ(seq.StepTable[0].Off, c.Off) << c.Code;
    }
}

TEST(StepSequencer64, OffStepTakesTheOffStepGate)
{
    TDSPSequencer64 seq;
    Plain(seq);
    seq.OffStepGate = 0.25f;
    seq.SetStepLengthCode(0, 0);
    seq.Restart();
    seq.Process();
    EXPECT_EQ(seq.GateOut, 0.25f);
    EXPECT_TRUE(seq.CurrentOff);
    EXPECT_FALSE(seq.Active);
}

TEST(StepSequencer64, StepShapeCurves)
{
    // Curve 0.5 returns X unchanged, while 0 and 1 give a constant 0 and 1 even at the ends. The
    // curves 0.25 and 0.75 mirror each other: at X = 0.5 their results add up to 1.
    const struct {
        float X, C, Y;
    } cases[] = {{0.3f, 0.5f, 0.3f},  {0.8f, 0.5f, 0.8f}, {0.3f, 0.0f, 0.0f},        {0.9f, 0.0f, 0.0f},
                 {0.1f, 1.0f, 1.0f},  {0.0f, 1.0f, 1.0f}, {0.5f, 0.25f, 0.2578125f}, {0.5f, 0.75f, 0.7421875f},
                 {1.0f, 0.25f, 1.0f}, {0.0f, 0.75f, 0.0f}};
    for (const auto& c : cases)
        EXPECT_NEAR(StepShape(c.X, c.C), c.Y, 1e-6f) << c.X << " " << c.C;
}

// Step 0 ties into step 1 (value 10 then 20); the pitch goes through the step envelope.
std::vector<float> TiedPitches(int32_t XMode, std::vector<float>* Gates)
{
    HandTransport t;
    TDSPSequencer64 seq;
    CountCalls(seq, t);
    seq.SetXMode(XMode);
    // At full depth the pitch is the step value times the envelope, which makes the envelope
    // readable from PitchOut.
    seq.SetStepEnvToPitch(1.0f);
    seq.SetStepLengthCode(0, kLengthCodeTie);
    seq.SetStepValue(0, 10);
    seq.SetStepValue(1, 20);
    seq.Restart();
    std::vector<float> pitches;
    for (int32_t k = 0; k < 60; ++k) {
        seq.Process();
        pitches.push_back(seq.PitchOut);
        Gates->push_back(seq.GateOut);
    }
    return pitches;
}

TEST(StepSequencer64, TieHoldsTheEnvelopeAndLegacyModeKeepsTheTiedPitch)
{
    std::vector<float> gates;
    const std::vector<float> normal = TiedPitches(0, &gates);
    // Step 0: open all 30 ticks, its envelope rises over 15 ticks and then holds.
    for (int32_t k = 0; k < 30; ++k)
        EXPECT_EQ(gates[size_t(k)], 1.0f) << k;
    // Tick 5 of a 15-tick rise gives a third of the value 10.
    EXPECT_NEAR(normal[5], 10.0f * 5.0f / 15.0f, 1e-4f);
    EXPECT_EQ(normal[20], 10.0f);
    EXPECT_EQ(normal[29], 10.0f);
    // Step 1 (rise 11.25 ticks of its 22.5): held at 1 through the rise, then falling.
    EXPECT_EQ(normal[30], 20.0f);
    EXPECT_EQ(normal[40], 20.0f);
    // Call 45 is tick 15 of step 1, 3.75 ticks into a fall of 11.25, so a third is gone and about
    // 13.33 remains.
    EXPECT_NEAR(normal[45], 20.0f * (1.0f - (15.0f - 11.25f) / 11.25f), 1e-3f);
    EXPECT_EQ(gates[30], 1.0f);

    gates.clear();
    const std::vector<float> legacy = TiedPitches(1, &gates);
    // In mode 1 the tied step keeps the first pitch, 10, and its own value 20 never appears; the
    // gate is closed throughout.
    for (int32_t k = 30; k < 60; ++k) {
        EXPECT_EQ(legacy[size_t(k)], 10.0f) << k;
        EXPECT_EQ(gates[size_t(k)], 0.0f) << k;
    }
}

TEST(StepSequencer64, EnvelopeSpanOfTheGlideTimeWithoutGlideSilencesTheStep)
{
    HandTransport t;
    TDSPSequencer64 seq;
    CountCalls(seq, t);
    seq.SetStepEnvLengthMode(4);
    seq.SetStepEnvToPitch(1.0f);
    seq.SetStepValue(0, 12);
    seq.SetStepValue(1, 12);
    seq.Restart();
    // With glide at 0 the rise and fall shrink to 0.001 tick. Calls are one tick apart, so none
    // lands inside the envelope and the pitch stays at 0.
    EXPECT_EQ(seq.StepTable[0].EnvRise, 0.001f);
    EXPECT_EQ(seq.StepTable[0].EnvFall, 0.001f);
    for (int32_t k = 0; k < 60; ++k) {
        seq.Process();
        ASSERT_EQ(seq.PitchOut, 0.0f) << k;
    }
}

TEST(StepSequencer64, TimeUnitsMultiplyTheTickRate)
{
    const struct {
        int32_t Unit, Calls;
        // Starts are call numbers. Unit 1 needs 30 / 0.25 = 120 calls a step and unit 2 half as
        // many. Unit 9 runs 16 times faster, 7.5 calls a step, so the starts round up to 8, 15, 23
        // and 30.
        std::vector<int32_t> Starts;
    } cases[] = {{0, 120, {30, 60, 90, 120}}, {1, 120, {120}}, {2, 120, {60, 120}}, {9, 30, {8, 15, 23, 30}}};
    for (const auto& c : cases) {
        HandTransport t(125.0, false); // stopped: 0.25 ticks a millisecond
        TDSPSequencer64 seq;
        seq.AttachTransport(&t.Record);
        seq.SetUnit(c.Unit);
        seq.Restart();
        EXPECT_EQ(StepStarts(seq, t, c.Calls), c.Starts) << c.Unit;
    }
    EXPECT_EQ(synth::UnitFactor(17), 4096.0f);
    // An index past the last unit falls back to a factor of 1.
    EXPECT_EQ(synth::UnitFactor(18), 1.0f);
}

TEST(StepSequencer64, PowerOffFreezesAndPowerOnResumes)
{
    HandTransport t;
    TDSPSequencer64 seq;
    seq.AttachTransport(&t.Record);
    seq.SetUnit(0);
    seq.Restart();
    for (int32_t k = 0; k < 10; ++k)
        seq.Process();
    seq.SetPower(0);
    for (int32_t k = 0; k < 50; ++k)
        seq.Process();
    EXPECT_EQ(seq.Clock.Ticks, 10);
    EXPECT_EQ(seq.CurrentStep, 0);
    seq.SetPower(1);
    // Ten of the 30 ticks had passed before the power went off, so the next step starts after 20
    // more calls. Ticks counted during the pause would bring it forward.
    EXPECT_EQ(StepStarts(seq, t, 25), std::vector<int32_t>{20});
}

TEST(StepSequencer64, TwoBarsAtOneTwentyFollowTheSongPosition)
{
    HandTransport t(120.0);
    TDSPSequencer64 seq;
    seq.AttachTransport(&t.Record);
    Plain(seq);
    t.At(0);
    seq.Restart();
    // One call is one millisecond, so 4000 calls cover eight beats of 500 ms, the two bars at 120.
    EXPECT_EQ(GateEdges(seq, t, 4000), synth_test::TwoBarGates());
}

} // namespace
