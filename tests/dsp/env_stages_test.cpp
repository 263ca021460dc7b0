/*
 * Runs TEnvStages tick by tick through two stage layouts and checks stage, position, output and
 * the audio ramp. Setters come first, then Update, then Trigger; Tick then moves the envelope on
 * by a millisecond and, given a block, shapes it. Position is the level before the curve table and
 * Output the level after it, hence the tolerance of 1/4096 on outputs. StartFrom and JumpTo enter
 * the sequence part way, for notes that continue an earlier voice.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/env_stages.h"
#include "foundation/signal_blocks.h"
#include "render_scope.h"

namespace {

// Lengths count ticks. With the defaults the attack ends at tick 10 and the decay at tick 30,
// where the sustain begins.
struct Lengths {
    int Delay = 0, Attack = 10, Hold = 0, Decay = 20, Release = 30;
};

// The mono-synth layout: delay, attack, hold, decay, sustain, release and one unused stage.
void MonoLayout(TEnvStages& E, const TDSPRateInfo& Info, Lengths L, float Level, int Curve = 0)
{
    E.SetRateInfo(Info);
    dsp::SetupMonoSynthStages(E);
    E.Stage(0).SetLength(L.Delay);
    E.Stage(1).SetLength(L.Attack);
    E.Stage(2).SetLength(L.Hold);
    E.Stage(3).SetLength(L.Decay);
    // Stage 4, the sustain, gets no length: a hold of length 0 lasts until the release.
    E.Stage(5).SetLength(L.Release);
    E.SetLevel(Level);
    E.SetCurve(Curve);
    // Update has to follow the setters, because stage activity, routines and the curve table are
    // read from what it prepares. Stop then leaves the envelope idle until a test triggers it.
    E.Update();
    E.Stop();
}

const TDSPRateInfo kRate44 = MakeRateInfo(44100, 44);

int TicksUntilStopped(TEnvStages& E, int Limit)
{
    int n = 0;
    // The limit ends the loop for an envelope that never stops, such as one in its sustain; the
    // return value is then Limit.
    while (E.State != TEnvStages::kStopped && n < Limit) {
        E.Tick(nullptr);
        ++n;
    }
    return n;
}

TEST(EnvStages, CurveTables)
{
    TEnvStages e;
    e.SetCurve(0);
    e.Update();
    for (float p = 0.0f; p < 0.999f; p += 0.01f)
        EXPECT_NEAR(e.CurveAt(p), p, 1.0f / 4096.0f) << p;
    e.SetCurve(1);
    e.Update();
    InitSignalBlocks();
    // Curve 1 is exponential over three decades: 10^-3 at 0 and 10^-1.5, about 0.032, half way.
    EXPECT_NEAR(e.CurveAt(0.0f), 0.001f, 1e-6f);
    EXPECT_NEAR(e.CurveAt(0.5f), std::pow(10.0f, -1.5f), 1e-4f);
    e.SetCurve(3);
    e.Update();
    // 0.0625 is 0.5 to the fourth power.
    EXPECT_NEAR(e.CurveAt(0.5f), 0.0625f, 1e-6f);
    e.SetCurve(9);
    e.Update();
    const float* nine = e.CurveTable;
    e.SetCurve(20);
    e.Update();
    // Comparing pointers shows that index 20 falls back to the very table of index 9.
    EXPECT_EQ(e.CurveTable, nine);
}

TEST(EnvStages, InactiveStepAndEndlessHold)
{
    TEnvStages e;
    MonoLayout(e, kRate44, {0, 5, 0, 5, 10}, 0.5f);
    EXPECT_FALSE(e.Stage(0).Active); // step of length 0
    EXPECT_FALSE(e.Stage(6).Active);
    EXPECT_TRUE(e.Stage(4).Active); // hold of length 0
    e.Trigger();
    // The delay has length 0 and is skipped, so the note starts in stage 1. After 5 + 5 ticks it
    // reaches the sustain and stays there for the rest of the 1000.
    EXPECT_EQ(e.CurrentStage, 1);
    for (int i = 0; i < 1000; ++i)
        e.Tick(nullptr);
    EXPECT_EQ(e.CurrentStage, 4);
    EXPECT_EQ(e.State, TEnvStages::kRunning);
    EXPECT_FLOAT_EQ(e.Position, 0.5f);
    EXPECT_NEAR(e.Output, 0.5f, 1.0f / 4096.0f);
}

TEST(EnvStages, ReleaseCases)
{
    {
        TEnvStages e;
        MonoLayout(e, kRate44, {}, 0.5f);
        e.Trigger();
        e.Tick(nullptr);
        // With nothing left to fade, the release stops at once instead of running its 30 ticks.
        e.Position = 0.0f; // position exactly 0
        e.Release();
        EXPECT_EQ(e.State, TEnvStages::kStopped);
    }
    {
        TEnvStages e;
        MonoLayout(e, kRate44, {}, 0.5f);
        // Without a release stage there is nowhere to go, so Release from the sustain stops the
        // envelope directly.
        e.Stage(5).SetEnabled(false);
        e.Update();
        e.Trigger();
        for (int i = 0; i < 50; ++i)
            e.Tick(nullptr);
        e.Release();
        EXPECT_EQ(e.State, TEnvStages::kStopped);
    }
    {
        TEnvStages e;
        MonoLayout(e, kRate44, {0, 10, 0, 20, 100}, 0.5f);
        e.Trigger();
        for (int i = 0; i < 50; ++i)
            e.Tick(nullptr);
        ASSERT_FLOAT_EQ(e.Position, 0.5f);
        e.Release();
        EXPECT_EQ(e.State, TEnvStages::kReleasing);
        // The fall is linear from the level held at the release: after 40 of 100 ticks the
        // position is 0.5 * 0.6 = 0.3. Tick 99 is still releasing and tick 100 stops at exactly 0.
        for (int i = 1; i < 100; ++i) {
            e.Tick(nullptr);
            ASSERT_NEAR(e.Position, 0.5f * (1.0f - float(i) / 100.0f), 1e-5f) << i;
        }
        EXPECT_EQ(e.State, TEnvStages::kReleasing);
        e.Tick(nullptr);
        EXPECT_EQ(e.State, TEnvStages::kStopped);
        EXPECT_EQ(e.Position, 0.0f);
    }
}

TEST(EnvStages, FastRelease)
{
    TEnvStages e;
    MonoLayout(e, kRate44, {0, 10, 0, 20, 100}, 0.9f);
    e.Trigger();
    for (int i = 0; i < 40; ++i)
        e.Tick(nullptr);
    ASSERT_NEAR(e.Output, 0.9f, 1e-3f);
    e.FastRelease();
    // A fall of 1/40 a tick empties 0.9 in 36 ticks, with one more for an output a hair above it.
    // The release stage's own 100 ticks play no part.
    const int ticks = TicksUntilStopped(e, 100);
    EXPECT_GE(ticks, 36);
    EXPECT_LE(ticks, 37);
    EXPECT_EQ(e.Output, 0.0f);
    e.FastRelease(); // stopped: nothing happens
    e.Tick(nullptr);
    EXPECT_EQ(e.State, TEnvStages::kStopped);
    EXPECT_EQ(e.Routine, dsp::TEnvRoutine::Silent);
}

TEST(EnvStages, JumpTo)
{
    TEnvStages e;
    MonoLayout(e, kRate44, {10, 20, 5, 30, 50}, 0.4f);
    e.Trigger();
    // Jumps count from the note's start, so they may also go back. The attack begins at 10, the
    // hold at 30, the decay at 35 and the sustain at 65.
    e.JumpTo(100); // beyond the sustain start
    EXPECT_EQ(e.CurrentStage, 4);
    e.JumpTo(15);
    EXPECT_EQ(e.CurrentStage, 1);
    EXPECT_EQ(e.Stage(1).Counter, 5);
    // Five of 20 attack ticks leave 0.75 to go, and the ease-out gives 1 - 0.5625 = 0.4375.
    EXPECT_FLOAT_EQ(e.Position, 1.0f - 0.75f * 0.75f);
    e.JumpTo(50); // 15 ticks into the decay
    EXPECT_EQ(e.CurrentStage, 3);
    EXPECT_FLOAT_EQ(e.Position, 1.0f - 0.5f * 0.6f);
    e.JumpTo(3);
    EXPECT_EQ(e.CurrentStage, 0);
    EXPECT_EQ(e.Output, 0.0f);
}

TEST(EnvStages, TakeOverFadeLengths)
{
    struct Case {
        Lengths L;
        int Secondary;
    };
    // The fade spans delay plus attack, 10 + 30 = 40 ticks, but no fewer than 6: an attack of 3
    // alone would be too short.
    for (const Case& c : {Case{{10, 30, 0, 20, 50}, 40}, Case{{0, 3, 0, 20, 50}, 6}}) {
        TEnvStages prev;
        MonoLayout(prev, kRate44, {0, 10, 0, 20, 100}, 0.5f);
        prev.Trigger();
        for (int i = 0; i < 40; ++i)
            prev.Tick(nullptr);
        prev.Release();
        prev.Tick(nullptr);
        ASSERT_EQ(prev.State, TEnvStages::kReleasing);

        TEnvStages e;
        MonoLayout(e, kRate44, c.L, 0.5f);
        TVoiceNoteStart rec;
        rec.TimeFactor = 0.0f;
        rec.LevelFactor = 0.5f;
        e.StartFrom(&prev, 40, rec); // a released voice is taken over
        ASSERT_TRUE(e.TakeOverPending);
        // A pending takeover has to survive Stop, Trigger and Update, since ApplyTakeOver comes
        // after them.
        e.Stop();
        e.Trigger();
        e.Update();
        e.Trigger();
        e.ApplyTakeOver();
        EXPECT_EQ(e.LegatoCountdown, 0) << c.Secondary;
        EXPECT_EQ(e.SecondaryCountdown, c.Secondary);
        // One release tick took prev from 0.5 to 0.495, and LevelFactor halves that to 0.2475.
        // Output still begins at the old voice's output, so the handover has no step.
        EXPECT_FLOAT_EQ(e.SecondaryStartPosition, prev.Position * 0.5f);
        EXPECT_EQ(e.Output, prev.Output);
        int ticks = 0;
        while (e.SecondaryCountdown > 0) {
            e.Tick(nullptr);
            ++ticks;
        }
        EXPECT_EQ(ticks, c.Secondary);
    }
}

TEST(EnvStages, LegatoJumpStartsAnEightTickFade)
{
    TEnvStages prev;
    MonoLayout(prev, kRate44, {0, 10, 0, 20, 100}, 0.5f);
    prev.Trigger();
    TEnvStages e;
    MonoLayout(e, kRate44, {0, 10, 0, 20, 100}, 0.5f);
    // The earlier voice is still held, so this is a jump and not a takeover: 20 ticks in is past
    // the 10 of the attack and 10 into the decay.
    e.StartFrom(&prev, 20, TVoiceNoteStart{});
    EXPECT_EQ(e.LegatoCountdown, 8);
    EXPECT_EQ(e.CurrentStage, 3);
    EXPECT_EQ(e.Stage(3).Counter, 10);
}

TEST(EnvStages, RampModeIsAStraightLineAcrossBlocks)
{
    // 22 samples a block leave two past the last group of four.
    for (const TDSPRateInfo& rate : {MakeRateInfo(44100, 44), MakeRateInfo(48000, 48), MakeRateInfo(22050, 22)}) {
        const int n = rate.SamplesPerMs;
        TEnvStages e;
        MonoLayout(e, rate, {0, 12, 0, 15, 20}, 0.3f);
        e.Trigger();
        // Attack and decay ramp; the sustain after tick 27 leaves the block to the gain.
        constexpr int kTicks = 27;
        std::vector<float> all;
        // Seeding with the output after Trigger makes outputs[t] the level before tick t and
        // outputs[t + 1] the level after it.
        std::vector<float> outputs{e.Output};
        std::vector<float> block(static_cast<size_t>(n));
        for (int t = 0; t < kTicks; ++t) {
            // A block of ones turns into the envelope itself when multiplied.
            std::fill(block.begin(), block.end(), 1.0f);
            {
                tlv_test::RenderScope scope;
                e.Tick(block.data());
                ASSERT_EQ(scope.Allocations(), 0u);
            }
            // The ramp is already in the samples, so the gain must stay 1 or the level would be
            // applied twice.
            EXPECT_EQ(e.Gain, 1.0f);
            all.insert(all.end(), block.begin(), block.end());
            outputs.push_back(e.Output);
        }
        for (size_t t = 0; t < size_t(kTicks); ++t) {
            // Entering the decay sets its start value 1, a table step above the attack's end.
            const float tol = t == 11 ? 1.0f / 4096.0f : 2e-6f;
            // Each block runs from the output before the tick towards the output after it.
            const float step = (outputs[t + 1] - outputs[t]) / float(n);
            for (int j = 0; j < n; ++j)
                ASSERT_NEAR(all[t * size_t(n) + size_t(j)], outputs[t] + float(j) * step, tol) << t << " " << j;
            // The next block starts one step further on: no jump at the edge.
            if (t + 1 < size_t(kTicks) && t != 11) {
                const float edge = all[(t + 1) * size_t(n)] - all[(t + 1) * size_t(n) - 1];
                EXPECT_NEAR(edge, step, 2e-6f) << t;
            }
        }
        // The attack follows the ease-out from its own formula (linear curve table).
        for (int k = 1; k < 12; ++k) {
            // Half way, at k = 6, u is 0.5 and the output 0.75.
            const float u = 1.0f - float(k) / 12.0f;
            EXPECT_NEAR(outputs[size_t(k)], 1.0f - u * u, 1.0f / 4096.0f) << k;
        }
    }
}

TEST(EnvStages, SamplerLayoutRunsAndJumps)
{
    TEnvStages e;
    e.SetRateInfo(kRate44);
    dsp::SetupSamplerStages(e, false);
    // Stages 0 and 2 have length 0 and are passed over. The others start at 0, 10, 20, 25, 35 and
    // 45, and the endless hold, stage 8, at 50, which 60 ticks reach.
    const int lengths[] = {0, 10, 0, 10, 5, 10, 10, 5, 0, 20};
    for (int i = 0; i < 10; ++i)
        e.Stage(i).SetLength(lengths[i]);
    e.SetLevel(0.4f);
    e.SetCurve(0);
    e.Update();
    EXPECT_FALSE(e.Stage(10).Active);
    EXPECT_EQ(e.Stage(1).EffectiveLength, 10);
    e.Trigger();
    std::vector<int> visited;
    for (int t = 0; t < 60; ++t) {
        if (visited.empty() || visited.back() != e.CurrentStage) visited.push_back(e.CurrentStage);
        e.Tick(nullptr);
    }
    EXPECT_EQ(visited, (std::vector<int>{1, 3, 4, 5, 6, 7, 8}));
    EXPECT_FLOAT_EQ(e.Position, 0.4f);
    // Per-index positions of a legato jump: 5 ticks into the rise to 1, into the second
    // decay, and onto the step after it.
    struct Jump {
        int Ms, Stage;
        float Position;
    };
    // At 30 the rise from 0.4 to 1 is half done, giving 0.7; at 40 the decay back is half done,
    // again 0.7; at 47 the level is back at 0.4.
    for (const Jump& j : {Jump{30, 5, 0.4f + 0.5f * 0.6f}, Jump{40, 6, 1.0f - 0.5f * 0.6f}, Jump{47, 7, 0.4f}}) {
        e.JumpTo(j.Ms);
        EXPECT_EQ(e.CurrentStage, j.Stage) << j.Ms;
        EXPECT_FLOAT_EQ(e.Position, j.Position) << j.Ms;
        EXPECT_NEAR(e.Output, j.Position, 1.0f / 4096.0f) << j.Ms;
    }
    e.JumpTo(500);
    EXPECT_EQ(e.CurrentStage, 8);
    e.Release();
    EXPECT_EQ(e.State, TEnvStages::kReleasing);
    EXPECT_EQ(e.CurrentStage, 9);

    TEnvStages linear;
    dsp::SetupSamplerStages(linear, true);
    linear.Stage(1).SetLength(2);
    linear.Update();
    EXPECT_EQ(linear.Stage(1).Routine, dsp::TStageRoutine::LinearRamp);
    EXPECT_EQ(linear.Stage(1).EffectiveLength, 4); // the attack's minimum
}

TEST(EnvStages, StereoAndLongModeTicks)
{
    TEnvStages e;
    MonoLayout(e, kRate44, {0, 4, 0, 4, 4}, 0.5f);
    e.Trigger();
    std::vector<float> l(44, 1.0f), r(44, 2.0f);
    {
        tlv_test::RenderScope scope;
        e.TickStereo(l.data(), r.data());
        EXPECT_EQ(scope.Allocations(), 0u);
    }
    // Both channels get the same ramp, so the 2 to 1 ratio of the inputs remains.
    for (size_t j = 0; j < 44; ++j)
        EXPECT_FLOAT_EQ(r[j], 2.0f * l[j]);
    EXPECT_LT(l[43], 1.0f);

    TEnvStages longMode;
    // Long mode is set before MonoLayout because the Update in there picks the stage routines.
    longMode.SetLongMode(true);
    MonoLayout(longMode, kRate44, {0, 4, 0, 4, 4}, 0.5f);
    EXPECT_EQ(longMode.Stage(1).Routine, dsp::TStageRoutine::EaseTick);
    longMode.Trigger();
    longMode.Tick(nullptr);
    // No block is passed here; the level is handed over through Gain, for the caller to apply.
    EXPECT_EQ(longMode.Gain, longMode.Output);

    TEnvStages longStage;
    MonoLayout(longStage, kRate44, {0, 2001, 0, 4, 4}, 0.5f);
    // The routine is chosen per stage: the attack of 2001 ticks steps once a tick, while the short
    // decay keeps its ramp.
    EXPECT_EQ(longStage.Stage(1).Routine, dsp::TStageRoutine::EaseTick);
    EXPECT_EQ(longStage.Stage(3).Routine, dsp::TStageRoutine::LinearRamp);
}

} // namespace
