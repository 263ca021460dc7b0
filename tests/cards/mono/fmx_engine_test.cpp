/*
 * Drives the FM engines directly, without a card or a voice around them. A test gives an engine
 * its rate information, mode, pitches and levels, lets RenderBlocks or ProcessInPlace run it, and
 * compares the output or the engine's fields with values worked out here. Pitches are only noted
 * by the setters and turned into phase increments while a block renders, so a test renders before
 * it reads an increment. Phases count 65536 to the cycle.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "cards/mono/fmx_engine.h"
#include "render_scope.h"
#include "support/mono_checks.h"

namespace {

using mono_test::kRate;
using mono_test::Rate;
using mono_test::RenderBlocks;

constexpr double kTwoPi = 6.283185307179586;
constexpr float kCarrier = 69.0f; // 440 Hz
constexpr float kOperator = 52.0f;

// Note 69 gives 6.875 * 2^(72 / 12) = 6.875 * 64 = 440 Hz.
double NoteHz(double Note) { return 6.875 * std::pow(2.0, (Note + 3.0) / 12.0); }
// Phase units per sample. A frequency equal to the sample rate would advance one whole cycle of
// 65536.
double Increment(double Note) { return 65536.0 * NoteHz(Note) / kRate; }

// An engine playing the carrier with every operator set up to modulate it.
template <class Engine> void Prepare(Engine& E, TDSPRateInfo& Info, int32_t Mode, float Depth)
{
    E.SetInfo(Info);
    E.SetMode(Mode);
    E.SetPitch(kCarrier);
    E.SetOperator1Pitch(kOperator);
    E.SetOperator2Pitch(kOperator + 7);
    E.SetOperator3Pitch(kOperator + 12);
    E.OutputLevel = 0.5f;
    for (int k = 0; k < 3; ++k)
        E.OpLevel[k] = 0.7f;
    E.Depth = Depth;
    // Comes last, so that the first block starts from zero phases and operator depths with all
    // settings in place.
    E.Reset();
}

template <class Engine> void ExpectPlainSineOrConstant(TDSPRateInfo& Info, int32_t Mode, bool Constant)
{
    SCOPED_TRACE("mode " + std::to_string(Mode));
    auto e = std::make_unique<Engine>();
    Prepare(*e, Info, Mode, 0.0f);
    // The routes are opened on purpose: with the depth at 0 they must still let nothing through.
    // Only TDSPFMX takes this branch, so the other engines need no Matrix for the template to
    // compile.
    if constexpr (std::is_same_v<Engine, TDSPFMX>) std::fill(std::begin(e->Matrix), std::end(e->Matrix), 0.3f);
    // Frequency-modulation routines advance the phase before they read it.
    const bool matrix = std::is_same_v<Engine, TDSPFMX>;
    // With 1.0, sample 0 is expected one increment into the cycle and not at its start. Modes 10
    // and 11 count here only for the matrix engine.
    const double first = Mode == 4 || Mode == 5 || (matrix && (Mode == 10 || Mode == 11)) ? 1.0 : 0.0;
    const auto out = RenderBlocks(*e, 100);
    for (size_t n = 0; n < out.size(); ++n) {
        const double phase = (double(n) + first) * Increment(kCarrier) / 65536.0;
        // For a constant mode any level will do, as long as it holds: every sample is compared
        // with the first.
        const double want = Constant ? out[0] : 0.5 * std::sin(kTwoPi * phase);
        ASSERT_NEAR(out[n], want, 2e-3) << "sample " << n;
    }
}

// Modes 2 and 3 multiply the carrier away and leave a constant in all three engines; 8 and 9 do so
// only in the matrix engine. The smaller engines are expected to give a plain sine in modes 6 to
// 11.
TEST(FmxEngine, DepthZeroGivesThePlainCarrier)
{
    Rate rate;
    for (int32_t mode = 0; mode < 12; ++mode) {
        ExpectPlainSineOrConstant<TDSPFMX>(rate.Info, mode, mode == 2 || mode == 3 || mode == 8 || mode == 9);
        ExpectPlainSineOrConstant<TDSPFMX1>(rate.Info, mode, mode == 2 || mode == 3);
        ExpectPlainSineOrConstant<TDSPFMX2>(rate.Info, mode, mode == 2 || mode == 3);
    }
}

// One operator, phase modulation, index beta: the sidebands follow the Bessel functions.
TEST(FmxEngine, PhaseModulationMatchesBesselSidebands)
{
    MONO_NEED_SCIPY();
    Rate rate;
    const double beta = 1.5;
    for (int32_t mode : {0, 1}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        TDSPFMX e;
        e.SetInfo(rate.Info);
        e.SetMode(mode);
        e.SetPitch(kCarrier);
        e.SetOperator1Pitch(kOperator);
        e.OutputLevel = 0.8f;
        e.Depth = 1.0f;
        // Fixed phase modulation scales the depth by 0.02: beta = 2 pi 0.02 level.
        const float level = float(beta / (kTwoPi * 0.02));
        // About 1.5 / (6.2832 * 0.02) = 11.94, far above the levels a card would set, since the
        // engine itself does not limit them here.
        e.OpLevel[0] = level;
        if (mode == 1) {
            // Multiplicative: the level times the envelope, held at full.
            e.OpEnvToLevel[0] = 1.0f;
            e.OperatorEnvelope[0].SetFull();
        }
        const auto out = RenderBlocks(e, 1000);
        std::string report;
        EXPECT_TRUE(mono_test::SpectrumCheck(out,
                                             {"pm", std::to_string(kRate), std::to_string(NoteHz(kCarrier)),
                                              std::to_string(NoteHz(kOperator)), std::to_string(beta), "0.8", "441"},
                                             report))
            << report;
    }
}

// The mode is kept as given and not pulled back to 11, yet the output must equal mode 0 sample for
// sample, without tolerance.
TEST(FmxEngine, ModesAboveElevenRenderAsPhaseModulation)
{
    Rate rate;
    auto pair = [&](auto& A, auto& B) {
        Prepare(A, rate.Info, 0, 0.5f);
        Prepare(B, rate.Info, 12, 0.5f);
        EXPECT_EQ(B.Mode, 12);
        EXPECT_EQ(RenderBlocks(A, 20), RenderBlocks(B, 20));
    };
    TDSPFMX a, b;
    pair(a, b);
    TDSPFMX1 a1, b1;
    pair(a1, b1);
}

// The limits 0 and 120 apply when the increments are worked out, while the fields keep the pitch
// that was asked for. Hence 130 sounds as 120 and -10 as 0, but both read back unchanged.
TEST(FmxEngine, PitchesAreLimitedButCachedUnlimited)
{
    Rate rate;
    TDSPFMX e;
    e.SetInfo(rate.Info);
    e.SetPitch(130.0f);
    e.SetOperator1Pitch(130.0f);
    e.SetOperator2Pitch(-10.0f);
    RenderBlocks(e, 1);
    EXPECT_EQ(e.CarrierPitch, 130.0f);
    EXPECT_EQ(e.CachedOpPitch[0], 130.0f);
    EXPECT_EQ(e.CachedOpPitch[1], -10.0f);
    EXPECT_NEAR(e.CarrierIncrement, Increment(120), 1e-2);
    EXPECT_NEAR(e.OpIncrement[0], Increment(120), 1e-2);
    EXPECT_NEAR(e.OpIncrement[1], Increment(0), 1e-4);
}

// All pitches share one recompute. A carrier pitch written past its setter has no effect until
// some setter asks for the recompute, and then it is picked up along with the operator's.
TEST(FmxEngine, AnOperatorPitchAloneRecomputesTheCarrier)
{
    Rate rate;
    TDSPFMX e;
    e.SetInfo(rate.Info);
    e.SetPitch(60.0f);
    RenderBlocks(e, 1);
    const float before = e.CarrierIncrement;
    e.CarrierPitch = 72.0f; // written without the dirty flag
    RenderBlocks(e, 1);
    EXPECT_EQ(e.CarrierIncrement, before);
    e.SetOperator2Pitch(40.0f);
    RenderBlocks(e, 1);
    EXPECT_NEAR(e.CarrierIncrement, Increment(72), 1e-2);
}

TEST(FmxEngine, FirstBlockAfterResetRampsDepthFromZero)
{
    Rate rate;
    TDSPFMX e;
    Prepare(e, rate.Info, 0, 1.0f);
    e.OutputLevel = 1.0f;
    e.OpLevel[1] = e.OpLevel[2] = 0.0f;
    e.OpLevel[0] = float(1.5 / (kTwoPi * 0.02));
    RenderBlocks(e, 10);
    // The settled depth after ten blocks, used below as the value that the ramp has to reach by
    // the end of its first block.
    const float full = e.OpDepth[0];
    EXPECT_GT(full, 0.0f);
    e.Reset();
    EXPECT_EQ(e.OpDepth[0], 0.0f);
    const auto out = RenderBlocks(e, 1);
    EXPECT_EQ(e.OpDepth[0], full);
    double early = 0, late = 0;
    for (int n = 0; n < mono_test::kBlock; ++n) {
        // After Reset the carrier starts at phase 0, so the plain sine can be worked out from n
        // alone. Early samples must lie close to it, because the depth is still near 0, and later
        // ones must part from it.
        const double plain = std::sin(kTwoPi * n * Increment(kCarrier) / 65536.0);
        (n < 5 ? early : late) = std::max(n < 5 ? early : late, std::fabs(out[size_t(n)] - plain));
    }
    EXPECT_LT(early, 0.02);
    EXPECT_GT(late, 0.2);
}

// The engines have run for 23 and 3 blocks, so their phases differ until the copy. Afterwards four
// blocks must match exactly, which fails if any part of the running state is left behind.
TEST(FmxEngine, CopyPhasesContinuesWithoutAStep)
{
    Rate rate;
    TDSPFMX a, b;
    Prepare(a, rate.Info, 0, 0.8f);
    Prepare(b, rate.Info, 0, 0.8f);
    RenderBlocks(a, 23);
    RenderBlocks(b, 3);
    b.CopyPhases(a);
    EXPECT_EQ(RenderBlocks(b, 4), RenderBlocks(a, 4));
}

// The phase has to be wrapped in one go: from about 1e12, taking off 65536 at a time would need
// some 15 million steps for a single sample. The result must still land in 0 to 65536, the upper
// end excluded.
TEST(FmxEngine, HugeDepthStaysFiniteAndEnds)
{
    Rate rate;
    for (int32_t mode : {2, 8, 10}) {
        TDSPFMX e;
        Prepare(e, rate.Info, mode, 1e12f);
        std::fill(std::begin(e.Matrix), std::end(e.Matrix), 1.0f);
        for (float v : RenderBlocks(e, 10))
            ASSERT_TRUE(std::isfinite(v));
        EXPECT_GE(e.CarrierPhase, 0.0f);
        EXPECT_LT(e.CarrierPhase, 65536.0f);
    }
}

TEST(FmxEngine, RenderAllocatesNothing)
{
    Rate rate;
    TDSPFMX e;
    TDSPFMX2 e2;
    Prepare(e, rate.Info, 6, 0.5f);
    Prepare(e2, rate.Info, 4, 0.5f);
    // Opened after the engines are set up, so only the blocks are counted. A new operator pitch in
    // each round brings the increment recompute into the measured part.
    tlv_test::RenderScope scope;
    for (int b = 0; b < 10; ++b) {
        e.SetOperator1Pitch(40.0f + float(b));
        e.ProcessInPlace(e.OutputBlock);
        e2.SetOperator1Pitch(40.0f + float(b));
        e2.ProcessInPlace(e2.OutputBlock);
    }
    EXPECT_EQ(scope.Allocations(), 0u);
}

} // namespace
