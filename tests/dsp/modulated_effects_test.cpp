// The chorus and phaser engines on a stand-in LFO whose output the test sets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <tuple>
#include <vector>

#include "dsp/chorus.h"
#include "dsp/delay_lines.h"
#include "dsp/phaser.h"
#include "support/dsp_test_support.h"
#include "support/stereo_blocks.h"

namespace {

using dsp_test::RunBlocks;
using dsp_test::StereoSignal;
using dsp_test::WetOnly;

TDSPRateInfo Rate44 = MakeRateInfo(44100, 44);

struct HeldLfo {
    void SetInfo(TDSPRateInfo& Record) { Rate = &Record; }
    void Process() { OutputValue = Value; }
    float GetAmplitude() const { return Amplitude; }
    void ResetPhase() { ++Resets; }
    TDSPRateInfo* Rate = nullptr;
    float Value = 0.0f;
    float Amplitude = 0.0f;
    float OutputValue = 0.0f;
    int Resets = 0;
};

using Chorus = dsp::ChorusEngine<HeldLfo>;
using Phaser = dsp::PhaserEngine<HeldLfo>;

template <class T> void Prepare(T& Fx)
{
    dsp_test::EnsureSignalBlocks();
    Fx.SetInfo(Rate44);
    WetOnly(Fx);
}

size_t Peak(const std::vector<float>& X)
{
    size_t at = 0;
    for (size_t i = 1; i < X.size(); ++i)
        if (std::fabs(X[i]) > std::fabs(X[at])) at = i;
    return at;
}

// --- chorus ---

TEST(Chorus, LengthAndSizeClamps)
{
    struct Case {
        bool Sync;
        float Length, Size;
        int32_t Line;
        float Base;
    };
    const int32_t cap = 44 * dsp::ChorusCore::kCapacityMs;
    const Case cases[] = {
        {false, 5.0f, 2.0f, 220, 88.0f}, {false, 2000.0f, 0.0f, cap - 1, 0.0f},  {false, 10.0f, 50.0f, 440, 439.0f},
        {false, 0.0f, -4.0f, 2, 0.0f},   {true, 120.0f, 60.0f, 22000, 11000.0f},
    };
    for (const Case& c : cases) {
        Chorus fx;
        Prepare(fx);
        fx.SetTempoSync(c.Sync);
        fx.SetTempo(120.0f);
        fx.SetLengthLeft(c.Length);
        fx.SetSizeLeft(c.Size);
        EXPECT_EQ(fx.AllocatedLength, cap);
        EXPECT_EQ(fx.LineLengthLeft, c.Line) << c.Length;
        EXPECT_EQ(fx.BaseDelayLeft, c.Base) << c.Size;
    }
}

TEST(Chorus, HeldLfosGiveOneSteadyDelayAcrossBlockEdges)
{
    Chorus fx;
    Prepare(fx);
    fx.SetFeedbackLeft(0.0f);
    fx.SetFeedbackRight(0.0f);
    fx.SetCrossLeftToRight(0.0f);
    fx.SetCrossRightToLeft(0.0f);
    fx.SetLengthLeft(20.0f);
    fx.SetLengthRight(20.0f);
    fx.SetSizeLeft(1.0f);
    fx.SetSizeRight(3.0f);
    for (int j = 0; j < 4; ++j) {
        fx.Lfos[j].Amplitude = 2.0f;
        fx.Lfos[j].Value = 0.4f; // target 2.1 ms = 92.4 samples
    }
    EXPECT_EQ(fx.Lfos[0].Rate, &LFORateInfo);
    // Impulses on both sides of block edges: each must come out whole at the same delay.
    for (size_t at : {30u, 43u, 44u, 130u}) {
        StereoSignal s(44 * 12);
        s.L[at] = 1.0f;
        s.R[at] = 1.0f;
        fx.Clear();
        RunBlocks(fx, s);
        const float dl = 44.0f + 92.4f;
        const size_t li = at + size_t(dl);
        EXPECT_NEAR(s.L[li], 1.0f - (dl - std::floor(dl)), 1e-4f) << at;
        EXPECT_NEAR(s.L[li + 1], dl - std::floor(dl), 1e-4f) << at;
        EXPECT_NEAR(dsp_test::Energy(s.L, 0, s.L.size()), std::pow(0.6, 2) + std::pow(0.4, 2), 1e-4) << at;
        EXPECT_EQ(Peak(s.R), at + 132 + 92) << at;
    }
}

// An LFO may push a tap several line lengths away on either side; it reads the line where the
// wrapped point falls, so the impulse comes out at the delay modulo the line.
TEST(Chorus, TapsBeyondTheLineWrapIntoIt)
{
    struct Case {
        float TargetMs;
        size_t Delay;
    };
    // The line is 5 ms = 220 samples; a target of exactly the line reads a whole lap behind.
    const Case cases[] = {{2.0f, 88}, {12.0f, 88}, {-3.0f, 88}, {-13.0f, 88}, {5.0f, 220}, {-5.0f, 220}};
    for (const Case& c : cases) {
        Chorus fx;
        Prepare(fx);
        fx.SetFeedbackLeft(0.0f);
        fx.SetCrossLeftToRight(0.0f);
        fx.SetCrossRightToLeft(0.0f);
        fx.SetLengthLeft(5.0f);
        for (HeldLfo& l : fx.Lfos)
            l.Amplitude = c.TargetMs;
        StereoSignal s(44 * 10);
        s.L[30] = 1.0f;
        RunBlocks(fx, s);
        EXPECT_EQ(Peak(s.L), 30 + c.Delay) << c.TargetMs;
        EXPECT_FLOAT_EQ(s.L[30 + c.Delay], 1.0f) << c.TargetMs;
    }
}

TEST(Chorus, WetOnlyOutputHoldsNoDrySignal)
{
    Chorus fx;
    Prepare(fx);
    ASSERT_TRUE(fx.DryNegligible);
    StereoSignal s(44 * 2);
    s.L[5] = 1.0f;
    RunBlocks(fx, s);
    EXPECT_NEAR(s.L[5], 0.0f, 1e-6f);
}

TEST(Chorus, FeedbackBelowOneDecaysUnderMovingDelays)
{
    Chorus fx;
    Prepare(fx);
    fx.SetFeedbackLeft(0.9f);
    fx.SetFeedbackRight(-0.9f);
    fx.SetCrossLeftToRight(0.05f);
    fx.SetLengthLeft(30.0f);
    fx.SetSizeLeft(5.0f);
    const size_t n = 44100 * 3;
    StereoSignal s(n);
    for (size_t i = 0; i < 44; ++i)
        s.L[i] = s.R[i] = 0.5f;
    RunBlocks(fx, s, [&](size_t block) {
        for (int j = 0; j < 4; ++j) {
            fx.Lfos[j].Amplitude = 3.0f;
            fx.Lfos[j].Value = std::sin(0.01f * float(block) + j);
        }
        // Wild LFO values and length changes must keep every read inside the line.
        if (block == 50) fx.Lfos[1].Amplitude = 5000.0f;
        if (block == 51) fx.Lfos[1].Amplitude = -5000.0f;
        if (block == 60) fx.SetLengthLeft(1.0f);
        if (block == 70) fx.SetLengthLeft(30.0f);
    });
    EXPECT_LT(dsp_test::Energy(s.L, n - 4410, n), 1e-20);
    EXPECT_FALSE(dsp_test::AnySubnormalOrNan(s.L));
    EXPECT_FALSE(dsp_test::AnySubnormalOrNan(s.R));
    fx.Restart();
    EXPECT_EQ(fx.Lfos[3].Resets, 1);
}

// The tap loop written sample by sample with one scalar tap at a time, on its own lines; it
// renders a block from the targets the engine used for it.
struct ScalarChorus {
    std::vector<float> LineL, LineR;
    int32_t Wl = 0, Wr = 0;

    static float Tap(const float* Line, int32_t Length, float Behind)
    {
        const float r = dsp::WrapInto(Behind, static_cast<float>(Length));
        const int32_t i = static_cast<int32_t>(r);
        const int32_t next = i + 1 >= Length ? 0 : i + 1;
        const float frac = r - static_cast<float>(i);
        return Line[i] + (Line[next] - Line[i]) * frac;
    }

    void Render(const Chorus& Fx, float* Left, float* Right)
    {
        const int32_t n = Fx.Info->SamplesPerMs, lenL = Fx.LineLengthLeft, lenR = Fx.LineLengthRight;
        LineL.resize(size_t(Fx.AllocatedLength));
        LineR.resize(size_t(Fx.AllocatedLength));
        float d[4], step[4];
        for (int j = 0; j < 4; ++j) {
            d[j] = float(n) * Fx.PreviousTargets[j] + (j < 2 ? Fx.BaseDelayLeft : Fx.BaseDelayRight);
            step[j] = Fx.Targets[j] - Fx.PreviousTargets[j];
        }
        for (int32_t i = 0; i < n; ++i) {
            const float inL = Left[i] * Fx.InputLevel + DenormalTable[i];
            const float inR = Right[i] * Fx.InputLevel + DenormalTable[i];
            for (int j = 0; j < 4; ++j)
                d[j] += step[j];
            const float wetL =
                (Tap(LineL.data(), lenL, float(Wl) - d[0]) + Tap(LineL.data(), lenL, float(Wl) - d[1])) * 0.5f;
            const float wetR =
                (Tap(LineR.data(), lenR, float(Wr) - d[2]) + Tap(LineR.data(), lenR, float(Wr) - d[3])) * 0.5f;
            LineL[size_t(Wl)] = wetL * Fx.FeedbackLeft + inL;
            LineR[size_t(Wr)] = wetR * Fx.FeedbackRight + inR;
            if (Fx.DryNegligible) {
                Left[i] = wetL * Fx.WetLeft;
                Right[i] = wetR * Fx.WetRight;
            } else {
                Left[i] = wetL * Fx.WetLeft + Left[i] * Fx.DryLeft;
                Right[i] = wetR * Fx.WetRight + Right[i] * Fx.DryRight;
            }
            const float t = LineL[size_t(Wl)];
            LineL[size_t(Wl)] += LineR[size_t(Wr)] * Fx.CrossRightToLeft;
            LineR[size_t(Wr)] += t * Fx.CrossLeftToRight;
            if (++Wl >= lenL) Wl = 0;
            if (++Wr >= lenR) Wr = 0;
        }
    }
};

// Swinging LFOs carry the taps within the line and laps beyond it on both sides.
TEST(Chorus, FourTapsAtOnceEqualTheScalarTaps)
{
    struct Case {
        float Length, Size, Amplitude, Swing, Mix;
    };
    const Case cases[] = {{30, 10, 2, 8, 1.0f}, {5, 1, 0, 60, 0.5f}, {1, 0, -0.5f, 3, 0.7f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Length);
        Chorus fx;
        Prepare(fx);
        fx.SetMix(c.Mix);
        fx.SetFeedbackLeft(0.6f);
        fx.SetFeedbackRight(-0.5f);
        fx.SetCrossLeftToRight(0.3f);
        fx.SetLengthLeft(c.Length);
        fx.SetLengthRight(c.Length * 0.8f);
        fx.SetSizeLeft(c.Size);
        fx.SetSizeRight(c.Size * 1.2f);
        for (HeldLfo& l : fx.Lfos)
            l.Amplitude = c.Amplitude;
        ScalarChorus twin;
        const auto noise = dsp_test::UniformNoise(44 * 2000 * 2, 0.5f, 9);
        const size_t n = 44;
        for (size_t block = 0; block < 2000; ++block) {
            std::vector<float> l(noise.begin() + long(block * 2 * n), noise.begin() + long(block * 2 * n + n));
            std::vector<float> r(noise.begin() + long(block * 2 * n + n), noise.begin() + long(block * 2 * n + 2 * n));
            auto twinL = l, twinR = r;
            for (int j = 0; j < 4; ++j)
                fx.Lfos[j].Value = c.Swing * std::sin(0.013f * float(block) * float(j + 1));
            fx.ProcessStereo(l.data(), r.data());
            twin.Render(fx, twinL.data(), twinR.data());
            ASSERT_EQ(l, twinL) << "block " << block;
            ASSERT_EQ(r, twinR) << "block " << block;
        }
    }
}

// --- phaser ---

TEST(Phaser, StageCountsAndCoefficients)
{
    struct Case {
        int32_t Asked, Stored;
    };
    for (const Case& c : {Case{7, 6}, Case{1, 2}, Case{100, 64}, Case{0, 2}, Case{-5, 2}, Case{64, 64}}) {
        Phaser fx;
        fx.SetStagesLeft(c.Asked);
        EXPECT_EQ(fx.StagesLeft, c.Stored) << c.Asked;
    }
    EXPECT_EQ(dsp::PhaserCore::Coefficient(1.0f, 0.0f, 0.3f), 0.0f);
    EXPECT_EQ(dsp::PhaserCore::Coefficient(0.0f, 0.0f, 0.3f), 1.0f);
    // Full depth follows the curve: l = 0.5 gives (e - 1)/(e^2 - 1).
    EXPECT_NEAR(dsp::PhaserCore::Coefficient(0.0f, 1.0f, 0.5f), 1.0f - 1.0f / (std::exp(1.0f) + 1.0f), 1e-6f);
    EXPECT_EQ(dsp::PhaserCore::Coefficient(0.0f, 1.0f, NAN), 0.0f);
}

// Impulse at sample 0 of the second block, after one block that sets the coefficient.
StereoSignal PhaserImpulse(Phaser& Fx)
{
    StereoSignal s(44 * 30);
    s.L[44] = 1.0f;
    s.R[44] = 1.0f;
    RunBlocks(Fx, s);
    return s;
}

TEST(Phaser, ImpulseThroughStagesAndOffsets)
{
    struct Case {
        float Phase;
        int32_t StagesL, StagesR;
        float Offset;
        size_t DelayL, DelayR;
    };
    const Case cases[] = {
        // Coefficient 0: every stage is one sample; the offset lines add one more.
        {1.0f, 2, 4, 0.0f, 3, 5},
        {1.0f, 64, 2, 0.04f, 65, 3},
        {1.0f, 2, 2, 10.0f, 3, 442},
        {1.0f, 2, 2, -10.0f, 442, 3},
        // Coefficient 1: the stages pass the signal unchanged.
        {0.0f, 4, 8, 0.0f, 1, 1},
    };
    for (const Case& c : cases) {
        Phaser fx;
        Prepare(fx);
        fx.SetFeedbackLeft(0.0f);
        fx.SetFeedbackRight(0.0f);
        fx.SetCrossLeftToRight(0.0f);
        fx.SetCrossRightToLeft(0.0f);
        fx.SetPhaseLeft(c.Phase);
        fx.SetPhaseRight(c.Phase);
        fx.SetStagesLeft(c.StagesL);
        fx.SetStagesRight(c.StagesR);
        fx.SetStereoOffset(c.Offset);
        const StereoSignal s = PhaserImpulse(fx);
        EXPECT_EQ(Peak(s.L), 44 + c.DelayL) << c.StagesL << ' ' << c.Offset;
        EXPECT_EQ(Peak(s.R), 44 + c.DelayR) << c.StagesR << ' ' << c.Offset;
        EXPECT_NEAR(s.L[44 + c.DelayL], 1.0f, 1e-5f);
        EXPECT_NEAR(dsp_test::Energy(s.L, 0, s.L.size()), 1.0, 1e-6);
    }
}

TEST(Phaser, ClearZeroesEveryStageAndFeedbackDecays)
{
    Phaser fx;
    Prepare(fx);
    fx.SetStagesLeft(64);
    fx.SetStagesRight(64);
    fx.SetFeedbackLeft(0.95f);
    fx.SetFeedbackRight(-0.9f);
    fx.SetDepthLeft(1.0f);
    fx.SetStereoOffset(3.0f);
    const size_t n = 44100 * 2;
    StereoSignal s(n);
    for (size_t i = 0; i < 441; ++i)
        s.L[i] = s.R[i] = (i % 5) * 0.2f - 0.4f;
    RunBlocks(fx, s, [&](size_t block) {
        fx.LfoLeft.Amplitude = 0.5f;
        fx.LfoLeft.Value = std::sin(0.02f * float(block));
        if (block == 20) fx.SetStagesLeft(16);
        if (block == 30) fx.SetStereoOffset(-200.0f);
        if (block == 40) fx.SetStereoOffset(1.0f);
    });
    EXPECT_LT(dsp_test::Energy(s.L, n - 4410, n), dsp_test::Energy(s.L, 0, 4410) * 1e-10);
    EXPECT_FALSE(dsp_test::AnySubnormalOrNan(s.L));
    EXPECT_FALSE(dsp_test::AnySubnormalOrNan(s.R));

    StereoSignal noise(44 * 10);
    noise.L = dsp_test::UniformNoise(noise.L.size(), 1.0f, 4);
    noise.R = noise.L;
    RunBlocks(fx, noise);
    fx.SetStagesLeft(4);
    for (int i = 0; i < dsp::PhaserCore::kStateCount; ++i) {
        ASSERT_EQ(fx.StatesLeft[i], 0.0f) << i;
        ASSERT_EQ(fx.StatesRight[i], 0.0f) << i;
    }
    EXPECT_EQ(fx.FeedbackStateLeft, 0.0f);
}

// The sample-by-sample path the engine takes when the sides differ, on every block.
// The feedbacks reach the loop as set while its gain at its worst relative phase of the two chains
// stays at 0.99 or below; beyond it, where feedback and cross-feed would hold or grow the signal,
// they are pulled in to keep that gain between 0.99 and 0.995.
TEST(Phaser, TheLoopIsPulledInOnlyWhereItWouldHoldOrGrow)
{
    struct Case {
        float FeedbackL, FeedbackR, CrossLR, CrossRL, Worst; // Worst: the set loop's gain
    };
    const Case cases[] = {
        {0.475f, 0.475f, 0.225f, 0.225f, 0.582f},  // the card's defaults
        {-0.895f, 0.34f, -0.424f, 0.81f, 0.9745f}, // above one by the sum of the gains, yet settling
        {0.99f, -0.99f, 0.0f, 0.0f, 0.99f},        {1.0f, 1.0f, 0.0f, 0.0f, 1.0f},
        {-1.0f, 1.0f, 0.0f, 0.0f, 1.0f},           {0.6f, 0.6f, 1.0f, 1.0f, 1.2f},
        {1.0f, 1.0f, -1.0f, 1.0f, 1.4142f},        {1.0f, 1.0f, 1.0f, 1.0f, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.FeedbackL) + " " + std::to_string(c.CrossLR) + " " + std::to_string(c.CrossRL));
        Phaser fx;
        fx.SetFeedbackLeft(c.FeedbackL);
        fx.SetFeedbackRight(c.FeedbackR);
        fx.SetCrossLeftToRight(c.CrossLR);
        fx.SetCrossRightToLeft(c.CrossRL);
        EXPECT_NEAR(fx.WorstLoopGain(), c.Worst, 1e-3);
        float left, right;
        fx.LoopFeedback(left, right);
        if (c.Worst <= 0.99f) {
            EXPECT_EQ(left, c.FeedbackL);
            EXPECT_EQ(right, c.FeedbackR);
        } else {
            // Both by one factor, so the balance of the sides stays.
            EXPECT_FLOAT_EQ(left * c.FeedbackR, right * c.FeedbackL);
            fx.SetFeedbackLeft(left);
            fx.SetFeedbackRight(right);
            EXPECT_GT(fx.WorstLoopGain(), 0.99);
            EXPECT_LE(fx.WorstLoopGain(), 0.995 + 1e-6);
        }
    }
}

struct PerSamplePhaser : Phaser {
    void ProcessStereo(float* Left, float* Right) override
    {
        LfoLeft.Process();
        LfoRight.Process();
        RenderPerSample(Left, Right, LfoLeft.GetAmplitude() + 0.25f * LfoLeft.OutputValue,
                        LfoRight.GetAmplitude() + 0.25f * LfoRight.OutputValue);
    }
};

bool SameBits(float A, float B) { return std::memcmp(&A, &B, sizeof A) == 0; }

TEST(Phaser, BothSidesAtOnceGiveThePerSampleSamples)
{
    struct Case {
        int32_t Stages;
        float Depth, Phase, Feedback, Cross, Mix, Offset, Level;
        int Input;           // 0 noise, 1 near silence with subnormals, 2 silence after a burst
        int32_t StagesLater; // stage count from block 12 on, 0 to keep
    };
    const Case cases[] = {
        {2, 0.5f, 0.3f, 0.1f, 0.1f, 0.5f, 0.0f, 1.0f, 0, 0},
        {4, 1.0f, 0.0f, 0.9f, -0.4f, 1.0f, 0.0f, 1.0f, 0, 0},
        {8, 0.5f, 0.5f, -0.95f, 0.7f, 0.3f, 3.0f, 0.8f, 0, 10},
        {12, 0.0f, 1.0f, 0.5f, 1.0f, 0.5f, -2.0f, 1.0f, 0, 0},
        {14, 0.7f, 0.2f, 0.3f, -1.0f, 0.5f, 0.0f, 1.0f, 0, 6},
        {64, 0.9f, 0.1f, 0.99f, 0.2f, 1.0f, 0.0f, 1.0f, 0, 0},
        {6, 0.8f, 0.9f, 0.6f, 0.5f, 0.5f, 0.0f, 1.0f, 1, 0},
        {8, 1.0f, 1.0f, 0.0f, 0.3f, 1.0f, 0.0f, 1.0f, 2, 0},
        {16, 0.4f, 0.95f, -0.7f, -0.6f, 0.7f, 0.0f, 1e-3f, 2, 2},
        {8, 0.5f, 0.5f, 0.3f, 0.2f, 0.5f, 0.0f, 1e-12f, 0, 0}, // the stages' input about 2^-40
        {6, 0.8f, 0.9f, 0.05f, 0.5f, 0.5f, 0.0f, 1.0f, 1, 0},  // subnormals in the fused form
        {8, 0.5f, 0.5f, 0.1f, 0.0f, 0.5f, 0.0f, 1e-12f, 0, 0},
    };
    for (const Case& c : cases) {
        Phaser fast;
        PerSamplePhaser slow;
        for (Phaser* fx : {&fast, static_cast<Phaser*>(&slow)}) {
            Prepare(*fx);
            fx->SetMix(c.Mix);
            fx->SetInputAmount(c.Level);
            fx->SetStagesLeft(c.Stages);
            fx->SetStagesRight(c.Stages);
            fx->SetDepthLeft(c.Depth);
            fx->SetDepthRight(1.0f - c.Depth);
            fx->SetPhaseLeft(c.Phase);
            fx->SetPhaseRight(c.Phase * 0.5f);
            fx->SetFeedbackLeft(c.Feedback);
            fx->SetFeedbackRight(-c.Feedback * 0.8f);
            fx->SetCrossLeftToRight(c.Cross);
            fx->SetCrossRightToLeft(c.Cross * 0.5f);
            fx->SetStereoOffset(c.Offset);
            fx->LfoLeft.Amplitude = fx->LfoRight.Amplitude = 0.5f;
        }
        StereoSignal a(44 * 40);
        a.L = dsp_test::UniformNoise(a.L.size(), 1.0f, 11);
        a.R = dsp_test::UniformNoise(a.R.size(), 0.7f, 12);
        for (size_t i = 0; i < a.L.size(); ++i) {
            if (c.Input == 1) {
                a.L[i] *= 1e-37f; // subnormal after the input level
                a.R[i] = i % 3 == 0 ? 0.0f : a.R[i] * 1e-30f;
            } else if (c.Input == 2 && i >= 44 * 3) {
                a.L[i] = a.R[i] = 0.0f;
            }
        }
        StereoSignal b = a;
        auto between = [&](Phaser& fx) {
            return [&fx, &c](size_t block) {
                fx.LfoLeft.Value = std::sin(0.3f * float(block));
                fx.LfoRight.Value = std::cos(0.2f * float(block));
                if (block == 12 && c.StagesLater > 0) {
                    fx.SetStagesLeft(c.StagesLater);
                    fx.SetStagesRight(c.StagesLater);
                }
                if (block == 20) fx.SetFeedbackLeft(-c.Feedback);
            };
        };
        RunBlocks(fast, a, between(fast));
        RunBlocks(slow, b, between(slow));
        for (size_t i = 0; i < a.L.size(); ++i) {
            ASSERT_TRUE(SameBits(a.L[i], b.L[i])) << c.Stages << " left " << i << ' ' << a.L[i] << ' ' << b.L[i];
            ASSERT_TRUE(SameBits(a.R[i], b.R[i])) << c.Stages << " right " << i << ' ' << a.R[i] << ' ' << b.R[i];
        }
        for (int32_t s = 0; s < dsp::PhaserCore::kStateCount; ++s) {
            ASSERT_TRUE(SameBits(fast.StatesLeft[s], slow.StatesLeft[s])) << s;
            ASSERT_TRUE(SameBits(fast.StatesRight[s], slow.StatesRight[s])) << s;
        }
    }
}

// The stage form before each all-pass became one fused step on the pace-setting chain: two
// roundings per stage and separate feedback and cross sums. The reference for the bound below.
struct EarlierPhaser : Phaser {
    static float Chain(float In, float* States, int32_t Stages, float G)
    {
        for (int32_t s = 0; s < Stages; ++s) {
            const float u = States[s];
            const float v = G * u + In;
            In = std::fma(-G, v, u);
            States[s] = v;
        }
        return dsp::FlushSubnormal(In);
    }
    void ProcessStereo(float* Left, float* Right) override
    {
        LfoLeft.Process();
        LfoRight.Process();
        const int32_t n = BlockFrames();
        const float newL = Coefficient(PhaseLeft, DepthLeft, LfoLeft.GetAmplitude() + 0.25f * LfoLeft.OutputValue);
        const float newR = Coefficient(PhaseRight, DepthRight, LfoRight.GetAmplitude() + 0.25f * LfoRight.OutputValue);
        const float inv = 1.0f / static_cast<float>(n);
        const float stepL = (newL - PreviousLeft) * inv;
        const float stepR = (newR - PreviousRight) * inv;
        float gl = PreviousLeft;
        float gr = PreviousRight;
        float feedbackL, feedbackR;
        LoopFeedback(feedbackL, feedbackR);
        for (int32_t i = 0; i < n; ++i) {
            gl += stepL;
            gr += stepR;
            const float inL =
                Chain(Left[i] * InputLevel + FeedbackStateLeft + DenormalTable[i], StatesLeft, StagesLeft, gl);
            const float inR =
                Chain(Right[i] * InputLevel + FeedbackStateRight + DenormalTable[i], StatesRight, StagesRight, gr);
            const float l = inL + inR * CrossRightToLeft;
            const float r = inR + inL * CrossLeftToRight;
            FeedbackStateLeft = l * feedbackL;
            FeedbackStateRight = r * feedbackR;
            Left[i] = Offsets.PushLeft(l * WetLeft + Left[i] * DryLeft);
            Right[i] = Offsets.PushRight(r * WetRight + Right[i] * DryRight);
        }
        PreviousLeft = newL;
        PreviousRight = newR;
    }
};

// Both paths stay within -120 dB of full scale (of the peak, above it) of the earlier form over
// 10 s where the loop is damped enough for the fused form, and give its samples exactly at the feedback's range ends,
// where the loop rings for seconds and would let any rounding difference grow.
TEST(Phaser, FusedStagesStayWithin120DbOfTheEarlierForm)
{
    struct Case {
        int32_t Rate, Stages;
        float FeedbackL, FeedbackR, Cross, Later; // Later: both feedbacks from 5 s on
        bool FusedBefore, FusedAfter;
    };
    const Case cases[] = {
        {44100, 8, 1.0f, -1.0f, 0.0f, 1.0f, false, false},
        {48000, 8, -1.0f, 1.0f, 0.0f, -1.0f, false, false},
        {96000, 64, 1.0f, 1.0f, 0.0f, 1.0f, false, false},
        // At the bound on the loop's gain, from either side's cross-feed or feedback alone.
        {44100, 8, 0.3f, -0.3f, 1.0f, 0.3f, true, true},
        {48000, 16, 0.6f, -0.6f, 0.0f, 0.6f, true, true},
        {96000, 16, -0.48f, 0.48f, -0.25f, -0.48f, true, true},
        {96000, 2, 0.6f, 0.6f, 0.0f, 0.6f, true, true},
        {44100, 6, 0.475f, 0.475f, 0.225f, 0.475f, true, true}, // the card's defaults
        // Longer chains keep the earlier form, whose rounding differences would add up past it.
        {44100, 64, 0.0f, 0.0f, 0.0f, 0.0f, false, false},
        {48000, 18, 0.1f, 0.1f, 0.0f, 0.1f, false, false},
        // From the range end into the fused form, with the stages' state from the earlier one.
        {48000, 8, 1.0f, 1.0f, 0.0f, 0.1f, false, true},
    };
    for (const Case& c : cases) {
        TDSPRateInfo rate = MakeRateInfo(c.Rate, c.Rate / 1000);
        Phaser fast;
        PerSamplePhaser scalar;
        EarlierPhaser earlier;
        for (Phaser* fx : {&fast, static_cast<Phaser*>(&scalar), static_cast<Phaser*>(&earlier)}) {
            dsp_test::EnsureSignalBlocks();
            fx->SetInfo(rate);
            WetOnly(*fx);
            fx->SetMix(c.Rate == 48000 ? 1.0f : 0.5f); // the wet-only loop and the one with dry
            fx->SetStagesLeft(c.Stages);
            fx->SetStagesRight(c.Stages);
            fx->SetDepthLeft(0.7f);
            fx->SetDepthRight(0.9f);
            fx->SetPhaseLeft(0.4f);
            fx->SetPhaseRight(0.6f);
            fx->SetFeedbackLeft(c.FeedbackL);
            fx->SetFeedbackRight(c.FeedbackR);
            fx->SetCrossLeftToRight(c.Cross);
            fx->SetCrossRightToLeft(-c.Cross * 0.5f);
            fx->LfoLeft.Amplitude = fx->LfoRight.Amplitude = 0.5f;
        }
        StereoSignal ref(static_cast<size_t>(c.Rate) * 10);
        ref.L = dsp_test::UniformNoise(ref.L.size(), 0.5f, 21);
        ref.R = dsp_test::UniformNoise(ref.R.size(), 0.5f, 22);
        StereoSignal a = ref, b = ref;
        auto sweep = [&c](Phaser& fx) {
            return [&fx, &c](size_t block) {
                fx.LfoLeft.Value = 2.0f * std::sin(0.0126f * float(block));
                fx.LfoRight.Value = 2.0f * std::cos(0.0126f * float(block));
                if (block == 5000) {
                    fx.SetFeedbackLeft(c.Later);
                    fx.SetFeedbackRight(c.Later);
                }
            };
        };
        EXPECT_EQ(fast.FusedForm(), c.FusedBefore);
        RunBlocks(fast, a, sweep(fast));
        EXPECT_EQ(fast.FusedForm(), c.FusedAfter);
        RunBlocks(scalar, b, sweep(scalar));
        RunBlocks(earlier, ref, sweep(earlier));
        double worstFast = 0.0, worstScalar = 0.0, peak = 0.0;
        for (size_t i = 0; i < ref.L.size(); ++i) {
            for (auto [x, y, r] : {std::tuple{a.L[i], b.L[i], ref.L[i]}, std::tuple{a.R[i], b.R[i], ref.R[i]}}) {
                ASSERT_TRUE(std::isfinite(r)) << c.Rate << ' ' << i;
                worstFast = std::max(worstFast, std::fabs(double(x) - r));
                worstScalar = std::max(worstScalar, std::fabs(double(y) - r));
                peak = std::max(peak, std::fabs(double(r)));
            }
        }
        // Above full scale a float's own step is coarser than the bound: there it scales with the peak.
        const double bound = c.FusedBefore || c.FusedAfter ? 1e-6 * std::max(1.0, peak) : 0.0;
        EXPECT_LE(worstFast, bound) << c.Rate << ' ' << c.Stages << " peak " << peak;
        EXPECT_LE(worstScalar, bound) << c.Rate << ' ' << c.Stages << " peak " << peak;
        std::printf("%d Hz, %d stages: %.3g and %.3g from the earlier form, peak %.3g\n", c.Rate, c.Stages, worstFast,
                    worstScalar, peak);
    }
}

} // namespace
