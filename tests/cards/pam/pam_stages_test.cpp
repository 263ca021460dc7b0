// The filter, FFT-filter and distortion stages of the oscillator's chain.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "cards/pam/pam_osc.h"
#include "cards/pam/pam_stages.h"
#include "dsp/fft.h"
#include "dsp/filter_base.h"
#include "dsp/multi_filter.h"
#include "dsp/rate_info.h"
#include "pam_reference_cases.h"
#include "render_scope.h"

using namespace pam;

namespace {

// One millisecond at 44100 Hz is 44.1 samples, so blocks hold 44, rounded down.
constexpr int32_t kRate = 44100, kMs = 44;

std::unique_ptr<TDSPMultiFilter> MakeFilter(TDSPRateInfo& Info)
{
    auto f = std::make_unique<TDSPMultiFilter>();
    f->FollowSharedInfo();
    f->SetFilterType(1.0f);
    f->SetInfo(Info);
    return f;
}

// Both ends are included: sample 0 is From and sample N - 1 is To, with N - 1 equal steps between
// them. N must be at least 2, because N = 1 would divide zero by zero.
std::vector<float> Ramp(int32_t N, float From, float To)
{
    std::vector<float> x(static_cast<size_t>(N));
    for (int32_t i = 0; i < N; ++i)
        x[size_t(i)] = From + (To - From) * float(i) / float(N - 1);
    return x;
}

} // namespace

// The expected cutoffs follow base * (1 + 0.8 * (env * amount + mod + track1 + track2)). The third
// case gives 1000 * (1 + 0.8 * (0.5 + 0.25)) = 1600, and the last gives 2000 * (1 + 0.8 * (-0.5 +
// 1)) = 2400, its envelope being cancelled by an amount of 0.
TEST(PamStages, FilterCutoffAddsEnvelopeModulationAndTracking)
{
    TDSPRateInfo info = MakeRateInfo(kRate, kMs);
    struct Case {
        float env, amount, mod, base, track1, track2, cutoff;
    } cases[] = {
        {0.0f, 1.0f, 0.0f, 1000.0f, 0.0f, 0.0f, 1000.0f},  {1.0f, 1.0f, 0.0f, 1000.0f, 0.0f, 0.0f, 1800.0f},
        {1.0f, 0.5f, 0.25f, 1000.0f, 0.0f, 0.0f, 1600.0f}, {0.0f, 1.0f, 0.0f, 1000.0f, 0.5f, -0.25f, 1200.0f},
        {0.5f, 0.0f, -0.5f, 2000.0f, 0.0f, 1.0f, 2400.0f},
    };
    for (const Case& c : cases) {
        // A fresh filter for each case keeps the cutoff and the ringing of the previous case out
        // of this one.
        auto f = MakeFilter(info);
        TFilterStageInput in;
        in.Envelope = c.env;
        in.FilterEnvAmount = c.amount;
        in.CutoffMod = c.mod;
        in.BaseCutoff = c.base;
        in.Track1 = c.track1;
        in.Track2 = c.track2;
        in.Q = 0.3f;
        in.QMod = 0.2f;
        in.Bandwidth = 0.6f;
        in.BandwidthMod = -0.1f;
        // StageFilter is given no length, so the buffer has room beyond the 44 samples of a block.
        std::vector<float> b(kMs + 48, 0.0f);
        b[0] = 1.0f;
        StageFilter(f.get(), in, b.data());
        EXPECT_FLOAT_EQ(f->Filter().Cutoff(), c.cutoff);
        // Resonance is the sum Q + QMod = 0.3 + 0.2, and bandwidth likewise 0.6 - 0.1, so both
        // come to 0.5.
        EXPECT_FLOAT_EQ(f->Filter().Resonance(), 0.5f);
        EXPECT_FLOAT_EQ(f->Filter().Bandwidth(), 0.5f);
        // Whatever lock the stage takes while it sets several values at once has to be given back,
        // so the count ends at zero.
        EXPECT_EQ(f->Filter().UpdateLock, 0);
        EXPECT_NE(b[1], 0.0f); // the impulse went through the filter
    }
    // Without a filter the block stays.
    std::vector<float> b = Ramp(kMs, -1.0f, 1.0f);
    const std::vector<float> before = b;
    StageFilter(nullptr, TFilterStageInput{}, b.data());
    EXPECT_EQ(b, before);
}

TEST(PamStages, FFTStageWritesItsModulationInputs)
{
    TVORNFFTFilter fft;
    fft.Settings->Enabled = true;
    fft.Settings->Size = 256;
    fft.SetChanged(true);
    TFFTStageInput in;
    in.FFTFilterEnabled = 1;
    in.Envelope = 0.7f; // state 16 without envelope data: not used
    in.CutoffMod = 0.1f;
    in.CutoffTrack = 0.05f;
    in.BandwidthMod = 0.2f;
    in.BandwidthTrack = 0.3f;
    in.BaseMod = 0.4f;
    in.Base2Mod = 0.5f;
    in.SmoothMod = 0.6f;
    for (int b = 0; b < 5; ++b)
        in.BandMod[b] = 0.01f * float(b + 1);
    std::vector<float> block(kMs, 0.5f);
    StageFFTFilter(&fft, in, block.data(), kMs);
    // A reference, not a copy: the checks after the later calls read the values those calls left
    // behind.
    const TFFTSettings& s = *fft.Settings;
    // Modulation and tracking are added: 0.1 + 0.05 for the cutoff, 0.2 + 0.3 for the bandwidth.
    // The other inputs arrive unchanged.
    EXPECT_FLOAT_EQ(s.CutoffMod, 0.15f);
    EXPECT_FLOAT_EQ(s.BandwidthMod, 0.5f);
    EXPECT_FLOAT_EQ(s.LowLimitMod, 0.4f);
    EXPECT_FLOAT_EQ(s.HighLimitMod, 0.5f);
    EXPECT_FLOAT_EQ(s.SlopeMod, 0.6f);
    EXPECT_FLOAT_EQ(s.BandGainMods[4], 0.05f);
    EXPECT_NE(block[0], 0.5f); // the frame delay holds the block back
    in.EnvelopeHasData = true;
    StageFFTFilter(&fft, in, block.data(), kMs);
    // With envelope data present the envelope joins the sum: 0.1 + 0.05 + 0.7 = 0.85.
    EXPECT_FLOAT_EQ(s.CutoffMod, 0.85f);
    // Switched off, or without a filter: the block stays and nothing is written.
    in.FFTFilterEnabled = 0;
    // A value this far from 0.85 would show up at once if a stage that is switched off still wrote
    // its inputs.
    in.CutoffMod = 9.0f;
    std::fill(block.begin(), block.end(), 0.5f);
    StageFFTFilter(&fft, in, block.data(), kMs);
    StageFFTFilter(nullptr, in, block.data(), kMs);
    EXPECT_FLOAT_EQ(s.CutoffMod, 0.85f);
    EXPECT_EQ(block, std::vector<float>(kMs, 0.5f));
}

TEST(PamStages, DistortionEdgeCases)
{
    TPAMClipCurve curve;
    // The second argument is the centre and the third the clip level, as the "Hard" cases below
    // show.
    SetClipCurve(curve, 0.0f, 0.0f, 1.0f);
    const std::vector<float> x = Ramp(kMs, -3.0f, 3.0f);
    // Dry/wet 0 (also below 0) returns the input, whatever the curve.
    for (int32_t type : {0, 1, 2, 3, 4, 7}) {
        for (float wet : {0.0f, -0.5f}) {
            TDistInput in;
            in.DistGain = 0.7f;
            in.DistDryWet = wet;
            // The routines work in place, so each run starts from its own copy and x stays the
            // reference.
            std::vector<float> b = x;
            SelectDistRoutine(type)(in, curve, &NoClip, b.data(), kMs);
            EXPECT_EQ(b, x) << type;
        }
    }
    // Any type outside 1..4 is "Gain+Clip".
    for (int32_t type : {0, 5, 7, -1})
        EXPECT_EQ(SelectDistRoutine(type), &DistGainClip) << type;
    EXPECT_EQ(SelectDistRoutine(3), &Dist3);
    // "Dist1" with no drive clips at plus or minus 1.
    {
        // The defaults must leave the effect audible: at dry/wet 0 the input would come back and
        // -3 would stay -3.
        TDistInput in;
        std::vector<float> b = {-3.0f, -1.5f, -0.5f, 0.25f, 1.0f, 1.5f, 3.0f};
        Dist1(in, curve, &NoClip, b.data(), int32_t(b.size()));
        EXPECT_EQ(b, (std::vector<float>{-1.0f, -1.0f, -0.5f, 0.25f, 1.0f, 1.0f, 1.0f}));
    }
    // "Dist4" with no drive is practically transparent.
    {
        TDistInput in;
        // The ramp stops at 0.9, short of the level of 1, so clipping has no part in the result.
        std::vector<float> b = Ramp(kMs, -0.9f, 0.9f);
        Dist4(in, curve, &NoClip, b.data(), kMs);
        for (int32_t i = 0; i < kMs; ++i)
            EXPECT_NEAR(b[size_t(i)], -0.9f + 1.8f * float(i) / float(kMs - 1), 1e-6f);
    }
    // "Hard" turns a sample above the clip level into its sign times the centre.
    struct Clip {
        float centre;
        std::vector<float> out;
    } clips[] = {{0.0f, {0.0f, -0.5f, 0.1f, 0.5f, 0.0f}}, {0.25f, {-0.25f, -0.5f, 0.1f, 0.5f, 0.25f}}};
    for (const Clip& c : clips) {
        TPAMClipCurve hard;
        SetClipCurve(hard, 0.0f, c.centre, 0.5f);
        // The level is 0.5 and a sample exactly on it passes. With centre 0.25, -0.6 becomes -0.25
        // and 2.0 becomes 0.25; with centre 0 the first result may be minus zero, which compares
        // equal to zero.
        std::vector<float> b = {-0.6f, -0.5f, 0.1f, 0.5f, 2.0f};
        TDistInput in;
        in.DistGain = 1.0f; // "Gain+Clip" at gain 1 passes the block on unchanged
        SelectDistRoutine(0)(in, hard, SelectPostClip(2), b.data(), int32_t(b.size()));
        EXPECT_EQ(b, c.out) << c.centre;
    }
    // "Soft" follows the clip curve.
    {
        TPAMClipCurve soft;
        SetClipCurve(soft, 0.5f, 0.0f, 1.0f);
        std::vector<float> b = {0.25f, 0.8f, 4.0f, -4.0f};
        // The expected block comes from applying the curve sample by sample, so the block routine
        // must agree with it exactly.
        std::vector<float> want = b;
        for (float& v : want)
            v = soft.Apply(v);
        SelectPostClip(1)(soft, b.data(), int32_t(b.size()));
        EXPECT_EQ(b, want);
        // An input far above the level, here 4, settles on the level itself.
        EXPECT_FLOAT_EQ(b[2], 1.0f);
        EXPECT_EQ(SelectPostClip(0), &NoClip);
        EXPECT_EQ(SelectPostClip(3), &NoClip);
    }
}

TEST(PamStages, DistortionCurvesMatchTheFloat64Model)
{
    PAM_NEED_NUMPY();
    TPAMClipCurve curve;
    SetClipCurve(curve, 0.0f, 0.0f, 1.0f);
    pam_test::ReferenceCases cases;
    // The ramp runs past 1 on both sides, so the curves are compared beyond full scale too.
    const std::vector<float> x = Ramp(200, -1.2f, 1.2f);
    struct Case {
        int32_t type;
        float gain, fine, track, mod, env, inpvol, wet, wetMod;
    } list[] = {
        {0, 1.5f, 0.1f, 0.0f, 0.0f, 0.2f, 0.0f, 0.6f, 0.0f},    {1, 0.3f, 0.0f, 0.1f, 0.0f, 0.0f, 0.2f, 1.0f, 0.0f},
        {1, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, -0.3f, 0.8f, 0.5f},   {2, 0.2f, 0.05f, 0.0f, 0.1f, 0.0f, 0.0f, 0.9f, 0.0f},
        {2, 0.5f, 0.0f, 0.0f, 0.0f, 0.1f, 0.1f, 0.7f, 0.0f},    {3, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f},
        {3, 0.3f, 0.0f, 0.05f, 0.0f, 0.0f, -0.2f, 0.5f, 0.0f},  {4, 0.2f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f},
        {4, 0.05f, 0.01f, 0.0f, 0.02f, 0.0f, 0.3f, 0.4f, 0.0f},
    };
    int index = 0;
    for (const Case& c : list) {
        TDistInput in;
        in.DistGain = c.gain;
        in.DistGainFine = c.fine;
        in.DistTrack = c.track;
        in.GainMod = c.mod;
        in.Envelope = c.env;
        in.DistInpVol = c.inpvol;
        in.DistDryWet = c.wet;
        in.DryWetMod = c.wetMod;
        std::vector<float> b = x;
        SelectDistRoutine(c.type)(in, curve, &NoClip, b.data(), int32_t(b.size()));
        // The model receives the combined drive C and W, not the gain, fine, track, modulation and
        // envelope values they are derived from.
        const TDistDrive d = DistDriveOf(in);
        cases.Begin("dist" + std::to_string(index++));
        cases.Key("type", c.type).Key("c", d.C).Key("w", d.W).Key("inpvol", c.inpvol);
        // The quantiser's steps may fall either side in float32 and float64.
        cases.Key("tol", c.type == 4 ? 0.05 : 1e-4);
        cases.Block("in", x.data(), x.size()).Block("out", b.data(), b.size());
        cases.End();
    }
    std::string report;
    EXPECT_TRUE(cases.Check("dist", report)) << report;
}

TEST(PamStages, NoStageAllocates)
{
    TDSPRateInfo info = MakeRateInfo(kRate, kMs);
    auto f = MakeFilter(info);
    TVORNFFTFilter fft;
    fft.Settings->Enabled = true;
    fft.SetChanged(true);
    TPAMClipCurve curve;
    SetClipCurve(curve, 0.3f, 0.1f, 0.8f);
    std::vector<float> b = Ramp(kMs + 48, -2.0f, 2.0f);
    // Counting begins here, after the filters, the curve and the buffer have been built, since
    // those may allocate.
    tlv_test::RenderScope scope;
    TFilterStageInput fin;
    fin.BaseCutoff = 500.0f;
    StageFilter(f.get(), fin, b.data());
    TFFTStageInput ffin;
    ffin.FFTFilterEnabled = 1;
    // Thirty blocks are 1320 samples, which gives work done only once in several blocks a chance
    // to run while allocations are counted.
    for (int i = 0; i < 30; ++i)
        StageFFTFilter(&fft, ffin, b.data(), kMs);
    TDistInput din;
    din.DistGain = 0.4f;
    // The fifteen pairs of routine and clip share one buffer, each working on the result of the
    // one before. Only allocations matter here, not the sound.
    for (int32_t type = 0; type <= 4; ++type)
        for (int32_t clip = 0; clip <= 2; ++clip)
            SelectDistRoutine(type)(din, curve, SelectPostClip(clip), b.data(), kMs);
    EXPECT_EQ(scope.Allocations(), 0u);
}
