/*
 * Tests the oscillator base class through a probe whose output is its own phase, so pitch
 * conversion, wrapping, sync and phase offsets can be read as plain numbers. A test sets the
 * probe's public fields, runs a setter, sample or block routine, and compares the result with
 * worked values or with a second probe. The phase starts near 0, climbs to 96 and from then on
 * cycles between 48 and 96. The sample routines depend on the global CurrentSampleIndex, which
 * must be set before each call and put back to 0 afterwards.
 */
#include <vector>

#include <gtest/gtest.h>

#include "dsp/oscillator_base.h"
#include "support/dsp_test_support.h"

namespace {

// Outputs its phase, so the routines' phase handling shows in the output.
class PhaseProbe : public TDSPBaseOscillator {
public:
    explicit PhaseProbe(TOscBlockSelection Blocks = TOscBlockSelection::Base)
    {
        dsp_test::EnsureSignalBlocks();
        BlockSelection = Blocks;
        SetBuffered(true);
        SetInfo(DefaultRateInfo);
    }
    void Process() override { OutputValue = Phase; }
};

TEST(OscillatorBase, UnconnectedInputsPlayNote48AtUnity)
{
    PhaseProbe osc;
    osc.ProcessInputBuffer();
    // Note 48 lies 21 semitones below note 69, so 440 * 2^(-21/12) gives 130.81 Hz.
    EXPECT_NEAR(osc.Frequency, 130.81f, 0.01f);
    EXPECT_EQ(osc.LastPitchInput, 48.0f);
    EXPECT_EQ(osc.OutputBlock[0], 0.001f); // start phase times amplitude 1
    EXPECT_FLOAT_EQ(osc.OutputBlock[1], 0.001f + osc.Increment);
}

TEST(OscillatorBase, PitchAndFrequencySetTheIncrement)
{
    PhaseProbe osc;
    osc.SetPitch(69.0f);
    EXPECT_NEAR(osc.Frequency, 440.0f, 1e-3f);
    // 440 Hz at 44100 samples per second is 440 / 44100 = 0.009977 cycles per sample.
    EXPECT_NEAR(osc.Increment, 0.009977f, 1e-6f);
    osc.PitchOffset = 12.0f;
    // 57 plus the offset of 12 sounds as note 69, while LastPitchInput keeps the 57 that was asked
    // for.
    osc.SetPitch(57.0f);
    EXPECT_NEAR(osc.Frequency, 440.0f, 1e-3f);
    EXPECT_EQ(osc.EffectiveNote, 69.0f);
    EXPECT_EQ(osc.LastPitchInput, 57.0f);

    // 50000 / 44100 would be 1.134 cycles per sample; the increment is held at 0.999.
    osc.SetFrequency(50000.0f);
    EXPECT_EQ(osc.Increment, 0.999f);
    osc.SetPitch(300.0f); // clamped note, still below one cycle per sample
    EXPECT_EQ(osc.Increment, 0.999f);

    osc.SetFrequency(1000.0f);
    // The -5 is a marker: asking for the same frequency again must leave it standing.
    osc.EffectiveNote = -5.0f;
    osc.SetFrequency(1000.0f);
    EXPECT_EQ(osc.EffectiveNote, -5.0f);
}

// A pitch asked again takes back what was computed for it; whatever changed the oscillator in
// between (a frequency set directly, an offset, the rate), each step ends as on a fresh one.
TEST(OscillatorBase, APitchAskedAgainEndsAsOnAFreshOscillator)
{
    // At twice the rate the same note needs half the increment, so an increment kept from the old
    // rate would show.
    TDSPRateInfo doubled = MakeRateInfo(2 * DefaultRateInfo.SampleRate, 2 * DefaultRateInfo.SamplesPerMs);
    const struct {
        const char* What;
        void (*Between)(PhaseProbe&, TDSPRateInfo&);
    } cases[] = {
        {"nothing", [](PhaseProbe&, TDSPRateInfo&) {}},
        {"a frequency set directly", [](PhaseProbe& o, TDSPRateInfo&) { o.SetFrequency(1234.0f); }},
        {"another offset", [](PhaseProbe& o, TDSPRateInfo&) { o.PitchOffset = 7.0f; }},
        {"another rate", [](PhaseProbe& o, TDSPRateInfo& r) { o.SetInfo(r); }},
        {"another note and back", [](PhaseProbe& o, TDSPRateInfo&) { o.SetPitch(30.0f); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        PhaseProbe osc;
        osc.SetPitch(69.0f);
        c.Between(osc, doubled);
        osc.SetPitch(69.0f);
        // The fresh probe gets its offset and rate before its single SetPitch, so nothing
        // remembered can enter its values.
        PhaseProbe fresh;
        fresh.PitchOffset = osc.PitchOffset;
        fresh.SetInfo(*osc.Info);
        fresh.SetPitch(69.0f);
        EXPECT_EQ(osc.Frequency, fresh.Frequency);
        EXPECT_EQ(osc.Increment, fresh.Increment);
        EXPECT_EQ(osc.EffectiveNote, fresh.EffectiveNote);
        EXPECT_EQ(osc.LastPitchInput, 69.0f);
    }
}

TEST(OscillatorBase, PhaseRunsToTheBoundAndContinuesFromWrap)
{
    PhaseProbe osc;
    osc.Increment = 0.5f;
    float highest = 0.0f;
    // From 0.001 in steps of 0.5, the first 190 ticks reach 95.001 without a wrap. After that the
    // phase is either near the top or back at 48 or above.
    for (int i = 0; i < 400; ++i) {
        osc.Tick();
        highest = std::max(highest, osc.Phase);
        ASSERT_GE(osc.Phase, i < 190 ? 0.0f : 48.0f);
    }
    EXPECT_LE(highest, 96.0f + 0.5f);
}

TEST(OscillatorBase, SyncGateResetsOnRisingEdgesOnly)
{
    PhaseProbe osc(TOscBlockSelection::All);
    ASSERT_NE(osc.SyncGateBlock, nullptr);
    // The gate rises at samples 1 and 4. Sample 2 is still high and must not reset the phase
    // again.
    const float gates[] = {0, 1, 1, 0, 1};
    for (int i = 0; i < 5; ++i) {
        osc.AmplitudeBlock[i] = 1.0f;
        osc.IncrementBlock[i] = 0.1f;
        osc.SyncGateBlock[i] = gates[i];
        // The block holds the absolute phase to land on, whereas SetSyncPhase takes an offset that
        // is added to 48.
        osc.SyncPhaseBlock[i] = 50.0f;
    }
    TDSPRateInfo five;
    BuildRateInfo(five, 44100, 5);
    osc.Info = &five;
    osc.Phase = 60.0f;
    osc.ProcessPMSyncBlocks();
    // Each output is the phase before that sample's step; a reset shows one sample later.
    const float expected[] = {60.0f, 60.1f, 50.0f, 50.1f, 50.2f};
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(osc.OutputBlock[i], expected[i]) << i;
    EXPECT_FLOAT_EQ(osc.Phase, 50.0f);
    // The local rate info is destroyed before the probe, so the pointer must not be left on it.
    osc.Info = &DefaultRateInfo;
}

TEST(OscillatorBase, ControlRateSyncAddsTheBasePhase)
{
    PhaseProbe osc;
    osc.SetSyncPhase(0.25f);
    osc.Phase = 70.0f;
    osc.SetSyncGate(1.0f);
    EXPECT_EQ(osc.Phase, 48.25f);
    osc.Phase = 70.0f;
    osc.SetSyncGate(1.0f); // still high: not re-armed
    EXPECT_EQ(osc.Phase, 70.0f);
}

TEST(OscillatorBase, TickWithPhaseOffsetMovesThePhaseLikeTick)
{
    PhaseProbe a, b;
    a.Increment = b.Increment = 0.3f;
    a.Tick();
    b.TickWithPhaseOffset(0.25f);
    EXPECT_EQ(a.Phase, b.Phase);
    EXPECT_FLOAT_EQ(b.OutputValue - a.OutputValue, 0.25f);
}

TEST(OscillatorBase, NoteStartResetsUnlessFreeRunning)
{
    PhaseProbe osc;
    osc.Phase = 5.0f;
    TVoiceNoteStart start;
    start.FreeRun = true;
    osc.NoteStart(start);
    EXPECT_EQ(osc.Phase, 5.0f);
    start.FreeRun = false;
    osc.NoteStart(start);
    EXPECT_EQ(osc.Phase, osc.StartPhase);
}

TEST(OscillatorBase, FastBlockRoutineMatchesItsSampleTwin)
{
    PhaseProbe block, sample;
    std::vector<float> pm(100), gate(100, 0.0f), syncPhase(100, 49.0f), pw(100, 0.3f);
    for (int i = 0; i < 100; ++i)
        pm[i] = 0.01f * float(i % 7);
    gate[20] = 1.0f;
    for (PhaseProbe* o : {&block, &sample}) {
        o->Inputs[2] = pm.data();
        o->Inputs[3] = gate.data();
        o->Inputs[4] = syncPhase.data();
        o->Inputs[5] = pw.data();
        o->BlockRoutine = {&TDSPBaseOscillator::PMSyncPWInputsBlock, o};
        o->SampleRoutine = {&TDSPBaseOscillator::PMSyncPWInputsSample, o};
    }
    block.BlockRoutine();
    for (int i = 0; i < block.Info->BlockLength; ++i) {
        // The sample routine takes its place in the input and output blocks from this global.
        CurrentSampleIndex = static_cast<int16_t>(i);
        sample.SampleRoutine();
    }
    CurrentSampleIndex = 0;
    for (int i = 0; i < block.Info->BlockLength; ++i)
        ASSERT_EQ(block.OutputBlock[i], sample.OutputBlock[i]) << i;
    EXPECT_EQ(block.PulseWidth, 0.3f);
}

} // namespace
