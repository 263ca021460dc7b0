// The oscillator through its real routines: table build, kernels, modulation inputs and the
// filter, FFT-filter and distortion stages of its chain.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "cards/pam/pam_osc.h"
#include "dsp/fft.h"
#include "foundation/signal_blocks.h"
#include "render_scope.h"
#include "synthengine/voices.h"
#include "support/osc_rig.h"

using namespace pam;

namespace {

// kMs is used as a sample count, the length of one block: source blocks are sized with it, and
// their last index is kMs - 1.
constexpr int32_t kRate = pam_test::kRigRate, kMs = pam_test::kRigMs;

// The sine rises through zero once per period and peaks at one, so crossings measure pitch and the
// peaks in the distortion test follow from gain and clip alone.
struct Rig : pam_test::OscRig {
    explicit Rig(int16_t Source = kXStatic) : OscRig(Source) { s.XWave = 6; } // sine
    // Applies the settings as the card's marks would, then starts a note.
    void Start(float Note = 69.0f)
    {
        // Tests write to s first and call Start last. The pitch is set before the note starts, so
        // the first rendered block already runs at it.
        Apply();
        osc.SetPitch(Note);
        StartNote();
    }
};

// The count is whole, so the result moves in steps of one over the duration. Half a second of
// sound gives steps of 2 Hz, which the 3 and 4 Hz tolerances below allow for.
double RisingCrossingsPerSecond(const std::vector<float>& x)
{
    return double(pam_test::RisingCrossings(x)) * kRate / double(x.size());
}

// Energy of the first difference over the energy: large for bright signals.
double Brightness(const std::vector<float>& x)
{
    // A constant gives 0, uncorrelated noise about 2 and a signal that alternates in sign about 4,
    // whatever the level, since both sums scale alike.
    double d = 0.0, e = 0.0;
    for (size_t i = 1; i < x.size(); ++i) {
        d += double(x[i] - x[i - 1]) * double(x[i] - x[i - 1]);
        e += double(x[i]) * double(x[i]);
    }
    // Silence has no energy to divide by and gives 0 rather than NaN.
    return e > 0.0 ? d / e : 0.0;
}

TEST(PAMOscChain, XStaticSineGivesItsPitchAndLevel)
{
    for (float note : {57.0f, 69.0f, 88.0f}) {
        Rig r;
        r.Start(note);
        const std::vector<float> x = r.Render(500);
        // Twelve semitones double the frequency: 57 gives 440 x 2^-1 = 220 Hz and 88 about 1318.5
        // Hz.
        const double hz = 440.0 * std::exp2((note - 69.0) / 12.0);
        EXPECT_NEAR(RisingCrossingsPerSecond(x), hz, 3.0) << note;
        EXPECT_EQ(r.osc.Kernel.Length, 256);
        // A table build chooses the routine for its length, so a length of 256 must come with the
        // 256-point reader.
        EXPECT_EQ(r.osc.MainKernel, KernelFunction(PAMKernel::ReadTable256));
        const auto [lo, hi] = std::minmax_element(x.begin(), x.end());
        EXPECT_NEAR(*hi, 1.0f, 0.02f) << note;
        EXPECT_NEAR(*lo, -1.0f, 0.02f) << note;
    }
}

TEST(PAMOscChain, DetuneVoicesAddThroughTheMixKernels)
{
    Rig r;
    r.s.DetuneCount = 1;
    r.s.Detune1 = 12.0f;
    r.Start(57.0f);
    const std::vector<float> x = r.Render(20);
    // 220 Hz plus its octave, both from phase 0 of the same table.
    const float* t = r.osc.Kernel.Table;
    // Linear interpolation on a phase in cycles. Whole cycles are dropped, and the mask lets entry
    // 255 blend into entry 0: 1.25 cycles becomes y = 64 and reads t[64].
    auto read = [t](double Cycles) {
        const double y = (Cycles - std::floor(Cycles)) * 256.0;
        const int32_t i = int32_t(y);
        return double(t[i]) + (double(t[(i + 1) & 255]) - double(t[i])) * (y - double(i));
    };
    // Sample i is expected at i + 1 increments because the phase steps before the read. The two
    // voices add at full level, without scaling.
    for (size_t i = 0; i < x.size(); i += 7)
        ASSERT_NEAR(x[i], read(220.0 * double(i + 1) / kRate) + read(440.0 * double(i + 1) / kRate), 2e-3) << i;
}

// FM through the kernels: "*Abs" with a constant input m runs the table (1 + |m|) times faster.
TEST(PAMOscChain, FMAndSyncInputsMoveTheRead)
{
    struct Case {
        int32_t Function;
        float Amount, Ratio;
    };
    std::vector<float> src(kMs, 0.5f);
    std::array<float, kOscCount> amounts{};
    // The ratios follow from m = source x amount / 100. Amount 100 gives m = 0.5 and 1.5 times the
    // pitch, and -200 under function 3, which keeps the sign, gives m = -1. A Ratio of 0 marks the
    // case with no pitch to count.
    for (const Case c : {Case{2, 100.0f, 1.5f}, Case{3, -200.0f, 0.0f}, Case{2, 0.0f, 1.0f}}) {
        Rig r;
        r.s.FMEnabled = r.s.FMActive = 1;
        r.s.FMFunction = c.Function;
        r.s.FMAmp = 1.0f;
        amounts[0] = c.Amount;
        r.s.FMAmounts = amounts.data();
        r.s.SourceBlocks[0] = src.data();
        r.s.SourceLastIndex[0] = kMs - 1;
        r.Start(69.0f);
        const std::vector<float> x = r.Render(500);
        if (c.Ratio > 0.0f)
            EXPECT_NEAR(RisingCrossingsPerSecond(x), 440.0 * c.Ratio, 4.0) << c.Function << " " << c.Amount;
        else // 1 + m = 0: the read stands still
            EXPECT_LT(*std::max_element(x.begin(), x.end()) - *std::min_element(x.begin(), x.end()), 1e-5f);
    }

    // Sync: a source rising through the threshold at sample 20 restarts the read at the phase offset.
    Rig r;
    std::vector<float> sync(kMs, -1.0f);
    // The same source block serves each rendered block, so the source drops back at the block's
    // start and rises again at sample 20 every time.
    std::fill(sync.begin() + 20, sync.end(), 1.0f);
    amounts.fill(0.0f);
    amounts[0] = 0.1f;
    r.s.SynchEnabled = r.s.SyncActive = 1;
    r.s.SynchAmp = 1.0f;
    r.s.SyncAmounts = amounts.data();
    r.s.SourceBlocks[0] = sync.data();
    // Sync keeps its last indices in the same array as FM, from kSyncSourceBase on, while both
    // share SourceBlocks.
    r.s.SourceLastIndex[kSyncSourceBase] = kMs - 1;
    r.Start(69.0f);
    r.Render(3);
    EXPECT_EQ(r.osc.MainKernel, KernelFunction(PAMKernel::ReadSync));
    const std::vector<float> x = r.Render(1);
    const float* t = r.osc.Kernel.Table;
    // Table entries per sample. At 44100 Hz that is about 2.55, so 19 steps end near entry 48.5
    // and the reader below needs no wrap.
    const float c = 256.0f * 440.0f / float(kRate);
    auto read = [t](float Y) {
        const int32_t i = int32_t(Y);
        return t[i] + (t[i + 1] - t[i]) * (Y - float(i));
    };
    EXPECT_FLOAT_EQ(x[20], t[0]);
    for (int32_t k = 1; k < 20; ++k)
        EXPECT_NEAR(x[size_t(20 + k)], read(c * float(k)), 1e-4f) << k;
}

TEST(PAMOscChain, FilterStageLowersHighFrequencyEnergy)
{
    auto render = [](bool Filter) {
        Rig r(kWhite);
        // Both renders use seed 3 and so the same noise, which leaves the filter as the only
        // difference between them.
        TPAMRandom random(3);
        r.osc.Random = &random;
        r.s.FilterOn[kFlt2] = Filter;
        r.s.FilterCutoff[kFlt2] = 500.0f;
        r.s.FilterQ[kFlt2] = 0.1f;
        r.Start();
        return r.Render(200);
    };
    const double open = Brightness(render(false)), filtered = Brightness(render(true));
    EXPECT_GT(open, 1.5);
    EXPECT_LT(filtered, open * 0.05);
}

TEST(PAMOscChain, DistStageDrivesAndClipsInItsSlot)
{
    struct Case {
        int32_t Type, ClipMode;
        float Gain, DryWet, Clip, Peak;
    };
    // With a sine of peak 1, gain 2 gives 2 when fully wet and 1 when dry. Clip mode 0 ignores the
    // clip level, while mode 1 holds the doubled signal at 0.5.
    for (const Case c : {Case{0, 0, 2.0f, 1.0f, 1.0f, 2.0f}, Case{0, 0, 2.0f, 0.0f, 1.0f, 1.0f},
                         Case{0, 1, 2.0f, 1.0f, 0.5f, 0.5f}, Case{7, 0, 0.5f, 1.0f, 1.0f, 0.5f}}) {
        Rig r;
        r.s.DistMode = 1;
        r.s.DistType = c.Type;
        r.s.DistClipMode = c.ClipMode;
        r.s.DistGain = c.Gain;
        r.s.DistDryWet = c.DryWet;
        SetClipCurve(r.s.DistClipCurve, 0.0f, 0.0f, c.Clip);
        r.Start();
        const std::vector<float> x = r.Render(50);
        EXPECT_NEAR(*std::max_element(x.begin(), x.end()), c.Peak, 0.03f) << c.Type << " " << c.ClipMode;
    }
}

TEST(PAMOscChain, ABlockWithKernelsFiltersFFTAndDistDoesNotAllocate)
{
    TFFTSettings fft;
    TVORNFFTFilter::InitFFTSettings(fft);
    std::vector<float> src(kMs, 0.3f);
    std::array<float, kOscCount> amounts{};
    amounts[0] = 0.5f;
    // The second pass adds the sync input to the FM input, so both kinds of kernel run inside the
    // counted blocks.
    for (int32_t sync : {0, 1}) {
        Rig r;
        r.s.FFTFilter = &fft;
        r.s.FFTFilterEnabled = 1;
        for (int32_t f = 0; f < 4; ++f) {
            r.s.FilterOn[size_t(f)] = 1;
            r.s.FilterCutoff[size_t(f)] = 2000.0f;
        }
        r.s.DistMode = 1;
        r.s.DistClipMode = 1;
        r.s.FMEnabled = r.s.FMActive = 1;
        r.s.SynchEnabled = r.s.SyncActive = uint8_t(sync);
        r.s.FMAmp = r.s.SynchAmp = 1.0f;
        r.s.FMAmounts = r.s.SyncAmounts = amounts.data();
        r.s.SourceBlocks[0] = src.data();
        r.s.SourceLastIndex[0] = r.s.SourceLastIndex[kSyncSourceBase] = kMs - 1;
        r.s.DetuneCount = 2;
        r.s.HarmonicsMode = 0;
        r.s.PAMUpdateFrequency = 1;
        r.s.Source = kDynamic;
        r.Start();
        r.Render(3);
        // Counting starts after three blocks have served the first requests. The loop calls
        // ProcessInPlace on the rig's own block because Render returns a vector, whose allocation
        // would be counted.
        tlv_test::RenderScope scope;
        for (int32_t b = 0; b < 20; ++b)
            r.osc.ProcessInPlace(r.block.data());
        EXPECT_EQ(scope.Allocations(), 0u) << sync;
    }
}

} // namespace
