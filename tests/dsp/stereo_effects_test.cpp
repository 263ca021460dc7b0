// The stereo effect frame and the effects without LFOs: reverb, delay, distortion and the
// morphing filter bank.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

#include "dsp/distortion.h"
#include "dsp/reverb_x.h"
#include "dsp/stereo_delay.h"
#include "dsp/x_filter.h"
#include "foundation/system_utils.h"
#include "support/dsp_test_support.h"
#include "support/stereo_blocks.h"

namespace {

using dsp_test::RunBlocks;
using dsp_test::StereoSignal;
using dsp_test::WetOnly;

// Blocks of 44 frames at 44100, so one block is 1 ms and block numbers in the tests read as
// milliseconds. It is not const because SetInfo is called with a non-const reference, and the
// tests share it.
TDSPRateInfo Rate44 = MakeRateInfo(44100, 44);

// Has to come before any length is set or block is run, since both depend on the rate. A caller
// that passes its own rate declares it before the effect, so that it outlives the effect.
template <class T> void Prepare(T& Fx, TDSPRateInfo& Rate = Rate44)
{
    dsp_test::EnsureSignalBlocks();
    Fx.SetInfo(Rate);
}

// --- frame ---

TEST(StereoEffect, MixingFactorsFollowTheRule)
{
    struct Case {
        float Pan, Mix, Wet, Dry;
        bool InvL;
        float WetL, WetR, DryLR;
        bool Negligible;
    };
    // The wet factors are 2 * pan * mix * wet on the left and 2 * (1 - pan) * mix * wet on the
    // right, so pan 1 is fully left. In the third row mix * wet is 0.25, which gives 0.125,
    // negated by the inversion, and 0.375. The dry factor is (1 - mix) * dry: 0.00005 in the last
    // row counts as negligible.
    const Case cases[] = {
        {0.5f, 1.0f, 1.0f, 1.0f, false, 1.0f, 1.0f, 0.0f, true},
        {0.5f, 0.0f, 1.0f, 0.7f, false, 0.0f, 0.0f, 0.7f, false},
        {0.25f, 0.5f, 0.5f, 1.0f, true, -0.125f, 0.375f, 0.5f, false},
        {1.0f, 0.99995f, 2.0f, 1.0f, false, 3.9998f, 0.0f, 0.00005f, true},
    };
    for (const Case& c : cases) {
        TDSPStereoEffect fx;
        fx.SetPan(c.Pan);
        fx.SetMix(c.Mix);
        fx.SetWetGain(c.Wet);
        fx.SetDryGain(c.Dry);
        fx.SetInvertLeft(c.InvL);
        // The setters change only the inputs of the rule, so the factors are worked out here
        // before they are read.
        fx.Recalculate();
        EXPECT_NEAR(fx.WetLeft, c.WetL, 1e-4f) << c.Pan << ' ' << c.Mix;
        EXPECT_NEAR(fx.WetRight, c.WetR, 1e-4f) << c.Pan << ' ' << c.Mix;
        EXPECT_NEAR(fx.DryLeft, c.DryLR, 1e-6f);
        EXPECT_EQ(fx.DryRight, fx.DryLeft);
        EXPECT_EQ(fx.DryNegligible, c.Negligible) << c.Pan << ' ' << c.Mix;
    }
}

TEST(StereoEffect, SettersClampAndInputLevelHasTwoFactors)
{
    TDSPStereoEffect fx;
    fx.SetWetGain(100.0f);
    fx.SetDryGain(-100.0f);
    fx.SetPan(-1.0f);
    fx.SetMix(3.0f);
    EXPECT_EQ(fx.WetGain, 32.0f);
    EXPECT_EQ(fx.DryGain, -32.0f);
    EXPECT_EQ(fx.Pan, 0.0f);
    EXPECT_EQ(fx.Mix, 1.0f);
    fx.SetVolume(0.5f);
    fx.SetVolumeFactor(0.25f);
    // The input level is the product of the two, 0.5 * 0.25 = 0.125. Below, the other pair of
    // setters replaces both factors and gives 0.25 * 2 = 0.5.
    EXPECT_EQ(fx.InputLevel, 0.125f);
    // The same two levels under the engines' own names.
    fx.SetInputAmount(0.25f);
    EXPECT_EQ(fx.InputAmount, 0.25f);
    fx.SetMasterInputAmount(2.0f);
    EXPECT_EQ(fx.MasterInputAmount, 2.0f);
    EXPECT_EQ(fx.InputLevel, 0.5f);
}

TEST(StereoEffect, TempoUnits)
{
    TDSPStereoEffect fx;
    EXPECT_EQ(fx.Tempo, 120.0f);
    // A new effect starts with a unit of 5 ms, which is not what its tempo of 120 would give. The
    // unit is 500 / tempo, about 4.17 ms at 120, and takes that value only once SetTempo has been
    // called. A setter that returned early on an equal value would leave it at 5.
    EXPECT_EQ(fx.TempoUnitMs, 5.0f);
    // The first tempo applies even when it equals the stored 120.
    fx.SetTempo(120.0f);
    EXPECT_NEAR(fx.TempoUnitMs, 500.0f / 120.0f, 1e-5f);
    fx.SetTempo(0.0f);
    // Tempo 0 must not divide by zero; the unit then stands at this small value.
    EXPECT_EQ(fx.TempoUnitMs, 0.0001f);
    fx.SetTempo(60.0f);
    EXPECT_NEAR(fx.TempoUnitMs, 1000.0f / 120.0f, 1e-5f);
}

TEST(StereoEffect, EnablingWithTheHeldValueKeepsTheEcho)
{
    for (bool flip : {false, true}) {
        TVORNDelay fx;
        Prepare(fx);
        WetOnly(fx);
        fx.SetTempoSync(false);
        fx.SetLengthLeft(2);
        fx.SetFeedbackLeft(1.0f);
        StereoSignal s(44 * 4);
        s.L[0] = 1.0f;
        RunBlocks(fx, s, [&](size_t block) {
            // Block 1 covers samples 44 to 87, so the switch falls while the impulse is still in
            // the line and before its echo is due at 88.
            if (block != 1) return;
            // Without the flip this sets the value already held, which must not clear anything.
            // With it, the effect goes off and on again.
            fx.SetEnabled(!flip);
            fx.SetEnabled(true);
        });
        // 2 ms = 88 samples; a switch off and on clears the line before the echo comes.
        EXPECT_NEAR(s.L[88], flip ? 0.0f : 1.0f, 1e-6f) << flip;
    }
}

TEST(StereoEffect, InterleavedBlocksMatchSplitBlocks)
{
    TVORNDelay a, b;
    b.SetSplitBuffers(true);
    for (TVORNDelay* fx : {&a, &b}) {
        Prepare(*fx);
        // The two sides get different lengths so that swapped channels in the interleaved path
        // could not go unnoticed.
        fx->SetTempoSync(false);
        fx->SetLengthLeft(1);
        fx->SetLengthRight(3);
        fx->SetMix(0.5f);
    }
    const std::vector<float> noise = dsp_test::UniformNoise(44 * 2 * 10, 1.0f, 3);
    StereoSignal s(44 * 10);
    for (size_t i = 0; i < s.L.size(); ++i) {
        s.L[i] = noise[2 * i];
        s.R[i] = noise[2 * i + 1];
    }
    RunBlocks(a, s);
    std::vector<float> out(noise.size());
    // A block of 44 frames takes 88 floats, left and right in turn.
    for (size_t pos = 0; pos < noise.size(); pos += 88)
        b.ProcessInterleaved(noise.data() + pos, out.data() + pos);
    for (size_t i = 0; i < s.L.size(); ++i) {
        ASSERT_EQ(out[2 * i], s.L[i]) << i;
        ASSERT_EQ(out[2 * i + 1], s.R[i]) << i;
    }
    // Without split buffers the block passes unchanged instead of touching missing memory.
    std::vector<float> passed(88);
    a.ProcessInterleaved(noise.data(), passed.data());
    EXPECT_EQ(std::vector<float>(noise.begin(), noise.begin() + 88), passed);
}

// --- reverb ---

TEST(ReverbX, LengthsOfTheSecondTypeAndRoomZeroAsSixtyFour)
{
    TDSPReverbX fx;
    Prepare(fx);
    // Room size 0 is taken as 64, where the factor is 1, so the lengths below stand unscaled.
    fx.SetRoomSize(0.0f);
    EXPECT_EQ(fx.RoomSize, 64.0f);
    EXPECT_EQ(fx.RoomFactor, 1.0f);
    fx.SetType(2);
    // The second half repeats the first with 23 samples added, except that its first entry stays
    // the same: 1188 becomes 1211, but 1116 stays 1116. The all-pass lengths follow the same
    // pattern in two halves of four.
    const int32_t combs[16] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617,
                               1116, 1211, 1300, 1379, 1445, 1514, 1580, 1640};
    const int32_t passes[8] = {225, 341, 441, 556, 225, 364, 464, 579};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(fx.CombLengths[i], combs[i]) << i;
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(fx.AllpassLengths[i], passes[i]) << i;
}

TEST(ReverbX, ClampsAndShortestLines)
{
    // At 1000 Hz and room size 1 the scaled lengths would fall below what a line can work with, so
    // every comb has to land on the minimum.
    TDSPRateInfo slow = MakeRateInfo(1000, 1);
    TDSPReverbX fx;
    Prepare(fx, slow);
    fx.SetRoomSize(1.0f);
    fx.SetType(6);
    for (int32_t len : fx.CombLengths)
        EXPECT_EQ(len, TDSPReverbX::kMinLength);
    fx.SetInitialDelay(0.0f);
    EXPECT_EQ(fx.InitialDelayLength, 2);
    // Counts and type numbers above the range take the highest valid value, which keeps them
    // inside the fixed tables of lengths.
    fx.SetAllpassCount(9);
    fx.SetCombCount(9);
    fx.SetType(9);
    fx.SetInitialDelayFeedback(2.0f);
    EXPECT_EQ(fx.AllpassCount, 4);
    EXPECT_EQ(fx.CombCount, 8);
    EXPECT_EQ(fx.ReverbType, 6);
    EXPECT_EQ(fx.InitialDelayFeedback, 0.985f);
}

TEST(ReverbX, RandomTypeLengthsRepeatAndStayInRange)
{
    TDSPReverbX a, b;
    Prepare(a);
    Prepare(b);
    for (TDSPReverbX* fx : {&a, &b}) {
        // Seeded inside the loop: with one seed before it, the second effect would draw the
        // numbers that follow the first one's, and the lengths would differ.
        fnd::RandSeed(77);
        fx->SetType(0);
    }
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(a.CombLengths[i], b.CombLengths[i]);
        EXPECT_GE(a.CombLengths[i], 800);
        // The draws go up to 2199, and 23 is the spread added to the second half.
        EXPECT_LE(a.CombLengths[i], 2199 + 23);
    }
}

TEST(ReverbX, OverloadPassesOnlyTheDrySignal)
{
    TDSPReverbX fx;
    Prepare(fx);
    fx.SetType(2);
    fx.SetMix(0.25f);
    // The effect reads the counter through the pointer while it runs, so this variable must live
    // until the last block is done.
    const int32_t overloaded = 381;
    fx.OverloadCounter = &overloaded;
    StereoSignal s(44);
    const std::vector<float> in = dsp_test::UniformNoise(44, 1.0f, 5);
    s.L = in;
    s.R = in;
    RunBlocks(fx, s);
    // The match is exact, so the wet path may not add even a tiny remainder. With mix 0.25 the dry
    // factor is what is left of the signal.
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_EQ(s.L[i], in[i] * fx.DryLeft);
}

TEST(ReverbX, EveryRoomTypeDecaysToSilenceAcrossParameterChanges)
{
    for (int type = 0; type <= 6; ++type) {
        TDSPReverbX fx;
        Prepare(fx);
        WetOnly(fx);
        fx.SetType(type);
        fx.SetRoomSize(64.0f);
        fx.SetTime(20.0f);
        fx.SetDamping(100.0f);
        fx.SetInitialDelay(40.0f);
        fx.SetInitialDelayFeedback(0.5f);
        const size_t n = 44100 * 4;
        StereoSignal s(n);
        // The burst starts at block 20, after the last parameter change at block 13, so the
        // changes run over silent lines and only their effect on the lengths and positions can
        // disturb the sound.
        const size_t start = 44 * 20;
        for (size_t i = start; i < start + 441; ++i)
            s.L[i] = s.R[i] = (i % 7) / 7.0f - 0.5f;
        // Lengths and counts move between blocks before the sound comes; the lines never grow
        // or shrink.
        RunBlocks(fx, s, [&](size_t block) {
            // Moves to a neighbouring type and back one block later, so that the lengths change
            // twice in quick succession. Type 6 goes round to 0.
            if (block == 3) fx.SetType((type + 1) % 7);
            if (block == 4) fx.SetType(type);
            if (block == 5) fx.SetRoomSize(100.0f);
            if (block == 7) fx.SetCombCount(5);
            if (block == 9) fx.SetAllpassCount(2);
            if (block == 11) fx.SetRoomSize(64.0f);
            if (block == 13) fx.SetInitialDelay(10.0f);
        });
        // The first second on the left must hold real energy, since a dead reverb would otherwise
        // pass for one that decays. The last tenth of a second, both sides together, has to be 100
        // dB below it.
        const double early = dsp_test::Energy(s.L, 0, 44100);
        const double late = dsp_test::Energy(s.L, n - 4410, n) + dsp_test::Energy(s.R, n - 4410, n);
        EXPECT_GT(early, 1e-3) << type;
        EXPECT_LT(late, early * 1e-10) << type;
        EXPECT_FALSE(dsp_test::AnySubnormalOrNan(s.L)) << type;
        EXPECT_FALSE(dsp_test::AnySubnormalOrNan(s.R)) << type;
    }
}

// --- delay ---

TEST(StereoDelay, LineLengths)
{
    struct Case {
        bool Sync;
        float Tempo; // 0: never set
        int32_t Length;
        int32_t Samples;
    };
    // The room in each line, which a length must stay under: the longest line is one sample
    // shorter than the buffer.
    const int32_t capacity = 44 * TVORNDelay::kCapacityMs;
    // Without sync the length is in ms: 250 * 44 = 11000 samples. With sync it counts tempo units:
    // 120 units of 500 / 120 ms are 500 ms, or 22000 samples. With no tempo ever set the unit is 5
    // ms, so 100 units give the same 22000. Zero and negative lengths become one sample.
    const Case cases[] = {
        {false, 0, 0, 1},
        {false, 0, -3, 1},
        {false, 0, 5000, capacity - 1},
        {false, 0, 250, 11000},
        {true, 120, 120, 22000},
        {true, 120, 60, 11000},
        {true, 0, 100, 22000},
        {true, 120, 1200, capacity - 1},
    };
    for (const Case& c : cases) {
        TVORNDelay fx;
        Prepare(fx);
        EXPECT_TRUE(fx.TempoSync);
        fx.SetTempoSync(c.Sync);
        if (c.Tempo > 0) fx.SetTempo(c.Tempo);
        // SetTempoSync(true) on the default has nothing to change, so the 5 ms unit holds.
        fx.SetLengthLeft(c.Length);
        EXPECT_EQ(fx.LineLengthLeft, c.Samples) << c.Sync << ' ' << c.Length;
    }
}

TEST(StereoDelay, EchoesCarryTheFeedbackGainAndCrossFeed)
{
    struct Case {
        float Feedback, Cross;
        float FirstL, SecondL, FirstR;
    };
    // The feedback gain is already on the first echo, so 0.5 gives 0.5 and then 0.25, and 0 gives
    // no echo at all. With the cross feed at 1 the right side gets the left echo in full, at the
    // same moment, though its own input is silent.
    const Case cases[] = {
        {0.5f, 0.0f, 0.5f, 0.25f, 0.0f},
        {0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {0.5f, 1.0f, 0.5f, 0.25f, 0.5f},
    };
    for (const Case& c : cases) {
        TVORNDelay fx;
        Prepare(fx);
        WetOnly(fx);
        fx.SetTempoSync(false);
        fx.SetLengthLeft(10);
        fx.SetLengthRight(10);
        fx.SetFeedbackLeft(c.Feedback);
        fx.SetFeedbackRight(c.Feedback);
        fx.SetCrossLeftToRight(c.Cross);
        StereoSignal s(44 * 30);
        s.L[3] = 1.0f;
        RunBlocks(fx, s);
        // 10 ms are 440 samples, so the impulse at 3 comes back at 443 and 883. The sample just
        // before the first echo is checked too, to catch a line that is one short.
        EXPECT_NEAR(s.L[3 + 440], c.FirstL, 1e-6f) << c.Feedback << ' ' << c.Cross;
        EXPECT_NEAR(s.L[3 + 880], c.SecondL, 1e-6f) << c.Feedback << ' ' << c.Cross;
        EXPECT_NEAR(s.R[3 + 440], c.FirstR, 1e-6f) << c.Feedback << ' ' << c.Cross;
        EXPECT_NEAR(s.L[3 + 439], 0.0f, 1e-6f);
    }
}

TEST(StereoDelay, FeedbackBelowOneDecaysWithoutDenormals)
{
    TVORNDelay fx;
    Prepare(fx);
    WetOnly(fx);
    fx.SetTempoSync(false);
    fx.SetLengthLeft(7);
    fx.SetLengthRight(13);
    fx.SetFeedbackLeft(0.9f);
    fx.SetFeedbackRight(-0.8f);
    fx.SetCrossRightToLeft(0.05f);
    fx.FilterLeft.SetFilterType(1.0f);
    fx.SetFilterLeftEnabled(true);
    const size_t n = 44100 * 3;
    StereoSignal s(n);
    s.L[0] = s.R[0] = 1.0f;
    // The left length jumps far up, down to one millisecond and then to 5 ms while sound is in the
    // lines, so old entries come back into reach and drop out again.
    RunBlocks(fx, s, [&](size_t block) {
        if (block == 100) fx.SetLengthLeft(3000);
        if (block == 200) fx.SetLengthLeft(1);
        if (block == 300) fx.SetLengthLeft(5);
    });
    // From block 300 the left loop goes round every 5 ms, about 520 times before this window
    // opens, and 0.9 to that power is near 2e-24. Values that small pass through the subnormal
    // range of a float unless something stops them, which is what the two checks below look for.
    EXPECT_LT(dsp_test::Energy(s.L, n - 4410, n), 1e-20);
    EXPECT_FALSE(dsp_test::AnySubnormalOrNan(s.L));
    EXPECT_FALSE(dsp_test::AnySubnormalOrNan(s.R));
}

// --- distortion ---

TEST(Distortion, CurvesAtTheirEdges)
{
    struct Case {
        uint8_t Curve;
        float Drive, X, Y, Tol;
    };
    // A tolerance of 0 asks for an exact result. Curve 1 clips at -1 and 1, curve 8 at drive 0
    // doubles and then clips, and curve 14 is not symmetric: 1 gives 1.2 but -1 gives 0.6. Curve
    // 200 lies outside the numbered curves and must still give a bounded result.
    const Case cases[] = {
        {1, 0.0f, 0.5f, 0.5f, 0.0f},           {1, 0.0f, -0.999f, -0.999f, 0.0f}, {1, 0.0f, 2.0f, 1.0f, 0.0f},
        {1, 0.0f, -3.0f, -1.0f, 0.0f},         {5, 0.0f, 0.7f, 0.7f, 1e-5f},      {5, 0.0f, -0.3f, -0.3f, 1e-5f},
        {4, 0.5f, 0.3f, 0.25f, 1e-5f},         {8, 0.0f, -2.0f, -1.0f, 0.0f},     {8, 0.0f, 0.4f, 0.8f, 0.0f},
        {9, 0.0f, 2.0f, 1.0f, 0.0f},           {12, 0.0f, -0.3f, -0.3f, 0.0f},    {13, 0.5f, 0.2f, 0.05f, 1e-7f},
        {13, 0.5f, 0.8f, 1.28f, 1e-6f},        {14, 0.5f, 1.0f, 1.2f, 1e-6f},     {14, 0.5f, -1.0f, 0.6f, 1e-6f},
        {16, 1.0f, 0.5f, 0.0f, 0.0f},          {0, 0.0f, 0.0f, 0.0f, 0.0f},       {200, 1.0f, 50.0f, 0.99991f, 1e-5f},
        {200, 1.0f, -50.0f, -0.99991f, 1e-5f},
    };
    TVORNDistortion fx;
    for (const Case& c : cases) {
        float y = 0.0f;
        fx.ShapeBlock(1, &c.X, &y, c.Curve, c.Drive);
        EXPECT_NEAR(y, c.Y, c.Tol) << int(c.Curve) << " at " << c.X;
    }
    // The setter does not keep 0: the lowest curve it stores is 1.
    fx.SetCurveLeft(0);
    EXPECT_EQ(fx.CurveLeft, 1);
}

TEST(Distortion, EveryCurveStaysFiniteOverDriveAndInput)
{
    std::vector<float> x;
    for (float v = -40.0f; v <= 40.0f; v += 0.37f)
        x.push_back(v);
    std::vector<float> y(x.size());
    // Goes on past 17, the highest curve the block test uses, and down to 0, so the numbers next
    // to the range are run as well.
    for (int curve = 0; curve <= 18; ++curve)
        for (float d : {0.0f, 0.1f, 0.5f, 0.9f, 1.0f}) {
            dsp::ShapeCurve(int32_t(x.size()), x.data(), y.data(), uint8_t(curve), d);
            EXPECT_FALSE(dsp_test::AnySubnormalOrNan(y)) << curve << ' ' << d;
        }
}

// The arc-tangent curve runs a polynomial instead of the library's atanf: at every drive and over
// inputs past a full-scale signal at the highest drive gain, both widths (a whole buffer, and
// one sample at a time) stay within -120 dB of full scale of the library path it replaced, keep
// the sign and zero, and pass NaN and infinities as that path did.
TEST(Distortion, ArcTangentCurveStaysWithin120DbOfTheLibraryPath)
{
    std::vector<float> x;
    for (float v = -4.0f; v <= 4.0f; v += 0.000731f)
        x.push_back(v);
    for (float v : {0.0f, -0.0f, 1e-30f, -1e-30f, 1.0f, -1.0f, 3.3f, -3.3f})
        x.push_back(v);
    double worst = 0.0;
    std::vector<float> wide(x.size()), narrow(x.size());
    // The step 1 / 64 is exact in binary, so the loop does reach a drive of 1.
    for (float d = 0.0f; d <= 1.0f; d += 1.0f / 64.0f) {
        const dsp::CurveSetup setup = dsp::MakeCurveSetup(5, d);
        dsp::ShapeCurve(int32_t(x.size()), x.data(), wide.data(), setup);
        for (size_t i = 0; i < x.size(); ++i)
            dsp::ShapeCurve(1, &x[i], &narrow[i], setup);
        for (size_t i = 0; i < x.size(); ++i) {
            // The reference takes its two factors from the setup: W scales the input and R the
            // result.
            const float old = std::atan(setup.W * x[i]) * setup.R;
            worst = std::max({worst, std::fabs(double(wide[i]) - old), std::fabs(double(narrow[i]) - old)});
            // Compared by sign bit because -0 equals 0 in a normal comparison. For the same reason
            // the wide and narrow results are compared by their bits.
            ASSERT_EQ(std::signbit(wide[i]), std::signbit(old)) << d << ' ' << x[i];
            ASSERT_EQ(std::bit_cast<uint32_t>(wide[i]), std::bit_cast<uint32_t>(narrow[i])) << d << ' ' << x[i];
        }
    }
    EXPECT_LE(worst, 1e-6);
    const float odd[] = {NAN, INFINITY, -INFINITY, 0.0f, -0.0f};
    float y[5];
    const dsp::CurveSetup setup = dsp::MakeCurveSetup(5, 0.5f);
    dsp::ShapeCurve(5, odd, y, setup);
    EXPECT_TRUE(std::isnan(y[0]));
    // The arc tangent of infinity is pi / 2, so the curve ends at pi / 2 * R on either side.
    EXPECT_FLOAT_EQ(y[1], std::atan(INFINITY) * setup.R);
    EXPECT_FLOAT_EQ(y[2], -std::atan(INFINITY) * setup.R);
    EXPECT_EQ(std::bit_cast<uint32_t>(y[4]), std::bit_cast<uint32_t>(-0.0f));
}

TEST(Distortion, ClipModes)
{
    // The input gain is 5 to the power (drive * 127 - 32) / 127, about 0.667 at drive 0. Dividing
    // the input by it below puts exactly -0.8 in front of the curve and the clipper.
    const float gain = std::pow(5.0f, -32.0f / 127.0f); // drive 0
    struct Case {
        uint8_t Mode;
        float Out;
    };
    // The value -0.8 is past the threshold 0.5 on the negative side. Mode 0 leaves it alone, modes
    // 1 and 2 put it at the positive clip level, and modes 3 and 4 keep its sign.
    for (const Case& c : {Case{0, -0.8f}, Case{1, 0.5f}, Case{2, 0.5f}, Case{3, -0.5f}, Case{4, -0.5f}}) {
        TVORNDistortion fx;
        Prepare(fx);
        WetOnly(fx);
        // Without this the silent right side would be blended into the left one and change the
        // level.
        fx.SetSurround(0.0f);
        fx.SetDriveLeft(0.0f);
        fx.SetClipThreshold(0.5f);
        fx.SetClipLevel(0.5f);
        fx.SetClipMode(c.Mode);
        StereoSignal s(44);
        for (float& v : s.L)
            v = -0.8f / gain;
        RunBlocks(fx, s);
        EXPECT_NEAR(s.L[10], c.Out, 1e-5f) << int(c.Mode);
    }
}

TEST(Distortion, SilentTrackingAndSurround)
{
    TVORNDistortion fx;
    Prepare(fx);
    WetOnly(fx);
    // On silence the tracked level is 0, and both scaling by its inverse and undoing that scaling
    // could divide by zero. A NaN would fail the comparison with 0 below.
    fx.SetTrackMode(TVORNDistortion::kTrackRestore);
    fx.SetTrackAmount(1.0f);
    StereoSignal s(44 * 5);
    RunBlocks(fx, s);
    for (size_t i = 0; i < s.L.size(); ++i)
        ASSERT_EQ(s.L[i], 0.0f);

    TVORNDistortion swap;
    Prepare(swap);
    WetOnly(swap);
    // Full surround exchanges the sides: the left gets the silent right and the right gets the
    // driven 0.3. The drives are made equal so that both sides run with the same gain.
    swap.SetSurround(1.0f);
    swap.SetDriveRight(swap.DriveLeft);
    StereoSignal t(44);
    for (size_t i = 0; i < t.L.size(); ++i)
        t.L[i] = 0.3f;
    RunBlocks(swap, t);
    EXPECT_NEAR(t.L[5], 0.0f, 1e-6f);
    EXPECT_GT(t.R[5], 0.1f);
}

// The engine block as it was computed sample by sample, every constant worked out afresh
// (no filters, no clipping: those loops are shared as they are).
void DistortionReference(const TVORNDistortion& Fx, float* L, float* R, int32_t N, float& TrackL, float& TrackR)
{
    const float* z = DenormalTable;
    float gl = std::pow(5.0f, (Fx.DriveLeft * 127.0f - 32.0f) / 127.0f);
    float gr = std::pow(5.0f, (Fx.DriveRight * 127.0f - 32.0f) / 127.0f);
    if (Fx.Negate) {
        gl = -gl;
        gr = -gr;
    }
    // Negation and input level go into the gain, ahead of the curve. With a curve that is not
    // symmetric this gives another result than flipping the output, and the dry signal is not
    // touched by either.
    gl *= Fx.InputLevel;
    gr *= Fx.InputLevel;
    std::vector<float> wl(static_cast<size_t>(N)), wr(static_cast<size_t>(N));
    float sumL = 0.0f, sumR = 0.0f;
    for (int32_t i = 0; i < N; ++i) {
        wl[i] = (L[i] + z[i]) * gl;
        wr[i] = (R[i] + z[i]) * gr;
        // The follower measures the input before the gain, so drive and input level do not change
        // the tracked level.
        sumL += std::fabs(L[i] + z[i]);
        sumR += std::fabs(R[i] + z[i]);
    }
    float gainL = 1.0f, gainR = 1.0f;
    const uint8_t mode = Fx.TrackMode;
    if (mode != TVORNDistortion::kTrackNone) {
        // Half of the new mean and half of the old value, so an earlier level halves with each
        // block.
        TrackL = (sumL * Fx.InvSamplesPerMs + TrackL) * 0.5f;
        TrackR = (sumR * Fx.InvSamplesPerMs + TrackR) * 0.5f;
        // Blends a gain of 1 with the inverse of the level: level 0.25 and amount 0.6 give 0.4 + 4
        // * 0.6 = 2.8. At 0.001 or below the inverse counts as 0, so silence leaves only 0.4.
        gainL = (1.0f - Fx.TrackAmount) + (TrackL > 0.001f ? 1.0f / TrackL : 0.0f) * Fx.TrackAmount;
        gainR = (1.0f - Fx.TrackAmount) + (TrackR > 0.001f ? 1.0f / TrackR : 0.0f) * Fx.TrackAmount;
    }
    const bool scaled = mode == TVORNDistortion::kTrackNormalise || mode == TVORNDistortion::kTrackRestore;
    // In this mode the tracked gain moves the drive of the curve, and the signal itself is not
    // scaled.
    const float driveL = mode == TVORNDistortion::kTrackDrive ? Fx.DriveLeft * gainL : Fx.DriveLeft;
    const float driveR = mode == TVORNDistortion::kTrackDrive ? Fx.DriveRight * gainR : Fx.DriveRight;
    for (int32_t i = 0; i < N; ++i) {
        if (scaled) {
            wl[i] *= gainL;
            wr[i] *= gainR;
        }
        dsp::ShapeCurve(1, &wl[i], &wl[i], Fx.CurveLeft, driveL);
        dsp::ShapeCurve(1, &wr[i], &wr[i], Fx.CurveRight, driveR);
        if (mode == TVORNDistortion::kTrackRestore) {
            // Undoes the scaling after the curve. The gain is 0 when the amount is 1 and the input
            // is silent, and the test keeps that case from dividing by zero.
            wl[i] *= gainL == 0.0f ? 0.0f : 1.0f / gainL;
            wr[i] *= gainR == 0.0f ? 0.0f : 1.0f / gainR;
        }
        // Both outputs are formed from wl and wr before either is stored, and the dry part still
        // reads the untouched L[i] and R[i]. Writing into wl first would feed a changed left side
        // into the right one.
        const float l = wl[i] + (wr[i] - wl[i]) * Fx.Surround;
        const float r = wr[i] + (wl[i] - wr[i]) * Fx.Surround;
        L[i] = l * Fx.WetLeft + L[i] * Fx.DryLeft;
        R[i] = r * Fx.WetRight + R[i] * Fx.DryRight;
    }
}

TEST(Distortion, BlockLoopsGiveThePerSampleSamples)
{
    struct Case {
        uint8_t Curve;
        float Drive, Mix, Surround, Level;
        bool Negate;
        uint8_t Track;
        int32_t Rate; // 22050 gives blocks that are not a multiple of four frames
    };
    const Case cases[] = {
        {5, 0.6f, 0.5f, 0.4f, 1.0f, false, TVORNDistortion::kTrackNone, 44100},
        {5, 0.0f, 1.0f, 0.0f, 0.7f, true, TVORNDistortion::kTrackNone, 22050},
        {1, 0.3f, 0.5f, 1.0f, 1.0f, false, TVORNDistortion::kTrackNormalise, 44100},
        {2, 0.9f, 0.8f, 0.2f, 1.0f, false, TVORNDistortion::kTrackDrive, 22050},
        {7, 0.5f, 0.5f, 0.4f, 2.0f, true, TVORNDistortion::kTrackRestore, 44100},
        {12, 0.4f, 0.3f, 0.6f, 1.0f, false, TVORNDistortion::kTrackDrive, 44100},
        {15, 0.8f, 0.5f, 0.4f, 1.0f, false, TVORNDistortion::kTrackNone, 22050},
        {17, 1.0f, 0.9f, 0.1f, 1.0f, true, TVORNDistortion::kTrackNone, 44100},
    };
    for (const Case& c : cases) {
        TDSPRateInfo rate = MakeRateInfo(c.Rate, 44);
        TVORNDistortion fx;
        Prepare(fx, rate);
        fx.SetMix(c.Mix);
        fx.SetSurround(c.Surround);
        fx.SetInputAmount(c.Level);
        fx.SetNegate(c.Negate);
        fx.SetTrackMode(c.Track);
        fx.SetTrackAmount(0.6f);
        fx.SetCurveLeft(c.Curve);
        // The right side runs the next curve, and 17 goes round to 1, so a mix-up of the two
        // sides' settings shows.
        fx.SetCurveRight(uint8_t(c.Curve % 17 + 1));
        fx.SetDriveLeft(c.Drive);
        fx.SetDriveRight(1.0f - c.Drive);
        const int32_t n = fx.BlockFrames();
        StereoSignal s(size_t(n) * 30);
        s.L = dsp_test::UniformNoise(s.L.size(), 1.5f, 21);
        s.R = dsp_test::UniformNoise(s.R.size(), 0.5f, 22);
        // Copied before the run, because RunBlocks overwrites its signal.
        StereoSignal expected = s;
        float trackL = 0.0f, trackR = 0.0f;
        // Called for both passes with the same block numbers, so the effect and the reference see
        // each change at the same place.
        auto between = [&](size_t block) {
            if (block == 10) fx.SetDriveLeft(c.Drive * 0.5f);
            if (block == 15) fx.SetCurveRight(c.Curve);
            // Negative zero equals 0 in a comparison but has other bits. In the last row the right
            // drive starts at 1 - 1 = 0, so this sets a value that compares equal to the one held.
            if (block == 20) fx.SetDriveRight(-0.0f);
        };
        RunBlocks(fx, s, between);
        // Puts back the three settings that the first pass changed, so the reference starts from
        // the same state. The follower needs no reset, since the reference keeps its own.
        fx.SetDriveLeft(c.Drive);
        fx.SetDriveRight(1.0f - c.Drive);
        fx.SetCurveRight(uint8_t(c.Curve % 17 + 1));
        for (size_t pos = 0, block = 0; pos < expected.L.size(); pos += size_t(n), ++block) {
            between(block);
            DistortionReference(fx, expected.L.data() + pos, expected.R.data() + pos, n, trackL, trackR);
        }
        for (size_t i = 0; i < s.L.size(); ++i) {
            // Compared by bits, so the block loops must keep the reference's order of operations:
            // a sum grouped in another way can round differently.
            ASSERT_EQ(std::bit_cast<uint32_t>(s.L[i]), std::bit_cast<uint32_t>(expected.L[i]))
                << int(c.Curve) << " left " << i;
            ASSERT_EQ(std::bit_cast<uint32_t>(s.R[i]), std::bit_cast<uint32_t>(expected.R[i]))
                << int(c.Curve) << " right " << i;
        }
    }
}

// --- morphing filter bank ---

TEST(XFilter, FourEqualSegmentsPeakAtTheirCentres)
{
    TVORNXFilter fx;
    Prepare(fx);
    // The count is held at 4, the number of slots on each side.
    fx.SetFilterCount(6);
    EXPECT_EQ(fx.FilterCount, 4);
    // Four segments of 90 ms at 44 samples per ms make 15840 samples.
    EXPECT_EQ(fx.CycleSamples[0], 4 * 90 * 44);
    for (int i = 0; i < 4; ++i) {
        const TVORNXFilter::TSlot& s = fx.Slots[0][i];
        EXPECT_FLOAT_EQ(s.Weight, 0.25f);
        // A centre lies half a segment past the segment's start: 0.125, 0.375, 0.625 and 0.875.
        EXPECT_FLOAT_EQ(s.Centre, 0.125f + 0.25f * i);
        // After the cycle moved to the slot's centre its window stands at the top.
        float at = s.Phase + s.Centre;
        if (at > 1.0f) at -= 1.0f;
        EXPECT_NEAR(at, 0.5f, 1e-6f);
        for (int mode : {1, 2}) {
            EXPECT_FLOAT_EQ(TVORNXFilter::WindowGain(0.5f, s.Weight, mode), 1.0f);
            EXPECT_FLOAT_EQ(TVORNXFilter::WindowGain(0.0f, s.Weight, mode), 0.0f);
        }
    }
    // The eased window rises faster than the plain one.
    EXPECT_GT(TVORNXFilter::WindowGain(0.1f, 0.25f, 1), TVORNXFilter::WindowGain(0.1f, 0.25f, 2));
}

TEST(XFilter, ShortCyclesAndOffsets)
{
    TVORNXFilter fx;
    Prepare(fx);
    for (int i = 0; i < 4; ++i)
        for (int side = 0; side < 2; ++side)
            fx.SetSegmentLength(side, i, 0);
    // With all segments at 0 the cycle would be empty, so it is held at one sample. The phase
    // step, its inverse, is then 1 instead of infinite.
    EXPECT_EQ(fx.CycleSamples[0], 1);
    EXPECT_EQ(fx.PhaseStep[1], 1.0f);
    StereoSignal s(44 * 40);
    s.L = dsp_test::UniformNoise(s.L.size(), 0.5f, 2);
    RunBlocks(fx, s, [&](size_t block) {
        // Only the left side gets a segment of 30 ms. It is the second one, so it still counts
        // when the filter count drops to 2, and the left cycle ends at 30 * 44 = 1320 samples.
        if (block == 10) fx.SetSegmentLength(0, 1, 30);
        if (block == 12) fx.SetFilterCount(2);
        if (block == 14) fx.SetStereoOffset(20.0f);
        if (block == 16) fx.SetFadeMode(2);
        // Goes from 20 to a fraction of a millisecond while the filters run: 0.04 ms is less than
        // two samples at this rate.
        if (block == 18) fx.SetStereoOffset(0.04f);
    });
    EXPECT_EQ(fx.CycleSamples[0], 30 * 44);
    EXPECT_FALSE(dsp_test::AnySubnormalOrNan(s.L));
    EXPECT_FALSE(dsp_test::AnySubnormalOrNan(s.R));
}

TEST(XFilter, SumModeIsThePlainSumOfTheFilters)
{
    TVORNXFilter fx;
    Prepare(fx);
    WetOnly(fx);
    fx.SetFadeMode(TVORNXFilter::kFadeSum);
    // One filter with default settings stands for all four slots, which have the same defaults and
    // the same input, hence the factor 4 below.
    TDSPMultiFilter reference;
    reference.FollowSharedInfo();
    reference.SetInfo(Rate44);
    const std::vector<float> in = dsp_test::UniformNoise(44 * 20, 0.5f, 9);
    StereoSignal s(in.size());
    s.L = in;
    RunBlocks(fx, s);
    // Stops one short because output i + 1 is compared with input i.
    for (size_t i = 0; i + 1 < in.size(); ++i) {
        reference.InputValue = in[i];
        reference.Process();
        // The offset line puts one sample of delay on both channels.
        ASSERT_NEAR(s.L[i + 1], 4.0f * reference.OutputValue, 1e-5f) << i;
    }
}

} // namespace
