// The ring-modulation, formant and pipe stages of the oscillator's chain, each on one block of
// an oscillator, and a block with every stage on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "cards/pam/pam_osc.h"
#include "dsp/fft.h"
#include "foundation/signal_blocks.h"
#include "render_scope.h"
#include "synthengine/voices.h"

using namespace pam;

namespace {

// A block is 44 samples, slightly under a millisecond at 44100 Hz. The oscillator's seconds clock
// counts 44 x 1000 = 44000 samples instead, so a delay derived from it and a frequency measured at
// kRate differ by about 0.2 percent.
constexpr int32_t kRate = 44100, kMs = 44;
constexpr float kPi = std::numbers::pi_v<float>;

// The settings hold pointers to the rig's own amounts and source blocks, so a copied rig would
// still read the original's arrays.
struct Rig {
    TDSPRateInfo info = MakeRateInfo(kRate, kMs);
    TPAMOscSettings s;
    TDSPPAMOsc osc;
    std::array<float, kOscCount> amounts{};
    std::vector<float> src0 = std::vector<float>(kMs, 0.5f), src1 = std::vector<float>(kMs, 0.25f);
    // The routines get a buffer with spare samples behind the block, but only the first kMs are
    // filled and compared.
    std::vector<float> b = std::vector<float>(kMs + kBlockSpareSamples, 0.0f);

    Rig()
    {
        InitSignalBlocks();
        s.Enabled = 1;
        s.Source = kAudioIn;
        s.RMAmounts = amounts.data();
        s.SourceBlocks[0] = src0.data();
        s.SourceBlocks[1] = src1.data();
        s.SourceLastIndex[kRMSourceBase] = s.SourceLastIndex[kRMSourceBase + 1] = kMs - 1;
        // An offset of 1 with all amounts at zero makes the modulator 1, so the ring modulation
        // passes its input unchanged until a test sets an amount.
        s.RMDCOffset = 1.0f;
        s.RMAmp = s.RMAmpVoice = 1.0f;
        s.RMActive = s.RMEnabled = 1;
        osc.SetSettings(&s);
        osc.SetInfo(info);
        osc.BlockLevel = 1.0f;
    }
    // Brings buffers and the stage table in line with s. A test that selects a mode with its own
    // buffer or stage calls this after editing s and before running the stage.
    void Apply()
    {
        osc.ApplyResources();
        osc.SelectRoutines();
    }
    // Runs one stage alone on a constant block and returns a copy. Filter and delay state stays in
    // the oscillator, so repeated calls act as consecutive blocks.
    std::vector<float> Stage(void (TDSPPAMOsc::*S)(float*), float In)
    {
        std::fill(b.begin(), b.begin() + kMs, In);
        (osc.*S)(b.data());
        return {b.begin(), b.begin() + kMs};
    }
};

// ---- ring modulation ----

TEST(PAMOscRingMod, MixModesAndThresholds)
{
    struct Case {
        int32_t Mix, Mode;
        float A0, A1, D, Amp, Out;
    };
    // The sources are 0.5 and 0.25. "None" gives 1.2 x 1.05 = 1.26, and its amount of 0 shows that
    // the amount is not used. "Add" gives 1 + 2 x 0.25 = 1.5. Amounts of 0.005 and 0.004 would add
    // 0.0035 if they counted, far outside the tolerance. Mode 3 multiplies the two products: 0.2 x
    // 0.05 = 0.01.
    for (const Case c : {
             // "None": products in turn, without the RM amount.
             Case{0, 0, 0.4f, 0.2f, 1.0f, 0.0f, (1.0f + 0.5f * 0.4f) * (1.0f + 0.25f * 0.2f)},
             // "Add": one sum, times the amount.
             Case{1, 0, 0.4f, 0.2f, 1.0f, 2.0f, 1.0f + 2.0f * (0.5f * 0.4f + 0.25f * 0.2f)},
             // At the threshold: a zero sum leaves the offset alone.
             Case{1, 0, 0.005f, 0.004f, 1.0f, 1.0f, 1.0f},
             Case{1, 0, 0.005f, 0.004f, 0.0f, 1.0f, 0.0f},
             Case{3, 0, 0.4f, 0.2f, 0.0f, 1.0f, (0.5f * 0.4f) * (0.25f * 0.2f)},
         }) {
        Rig r;
        r.s.RMMixMode = c.Mix;
        r.s.RMMode = c.Mode;
        r.s.RMDCOffset = c.D;
        r.s.RMAmp = c.Amp;
        r.amounts[0] = c.A0;
        r.amounts[1] = c.A1;
        r.Apply();
        // The stage is called directly below, so this check is what ties it to its slot in the
        // chain.
        EXPECT_EQ(r.osc.Stages[kStageRM], &TDSPPAMOsc::StageRingMod);
        const std::vector<float> x = r.Stage(&TDSPPAMOsc::StageRingMod, 1.0f);
        for (float v : x)
            ASSERT_NEAR(v, c.Out, 1e-6f) << c.Mix << " " << c.A0 << " " << c.D;
    }
}

TEST(PAMOscRingMod, NoneWithVocodeActsAsAddAndClipMapsToItsLevel)
{
    auto vocode = [](int32_t Mix) {
        Rig r;
        r.s.RMMixMode = Mix;
        r.s.RMMode = 1;
        r.s.VocodeNumBands = 3;
        r.s.VocodeAmp = 1.0f;
        r.s.RMVocodeModSmooth = 0.5f;
        for (int32_t j = 0; j < 3; ++j) {
            r.s.VocodeBandGain[size_t(j)] = 1.0f;
            r.s.VocodeBandCoef[size_t(j)] = 0.05f * float(j + 1);
        }
        r.amounts[0] = 0.7f;
        r.Apply();
        std::vector<float> out;
        // Four blocks are joined because the bands carry state from block to block, so a
        // difference may show only after the first.
        for (int32_t k = 0; k < 4; ++k) {
            std::vector<float> x = r.Stage(&TDSPPAMOsc::StageRingMod, 0.3f);
            out.insert(out.end(), x.begin(), x.end());
        }
        return out;
    };
    const std::vector<float> none = vocode(0), add = vocode(1);
    EXPECT_EQ(none, add);
    // Two silent outputs would also be equal, so the last sample must carry signal.
    EXPECT_GT(std::fabs(add.back()), 1e-4f);

    Rig r;
    r.s.RMMixMode = 1;
    // The amounts are zero, so 0.7 reaches the clipper unchanged. Whatever passes the limit of 0.5
    // is replaced by 0.25 with the input's sign, not held at 0.5.
    r.s.RMClipMode = 1;
    r.s.RMClip = 0.5f;
    r.s.RMClipTo = 0.25f;
    r.Apply();
    EXPECT_FLOAT_EQ(r.Stage(&TDSPPAMOsc::StageRingMod, 0.7f)[0], 0.25f);
    EXPECT_FLOAT_EQ(r.Stage(&TDSPPAMOsc::StageRingMod, -0.7f)[0], -0.25f);
}

TEST(PAMOscRingMod, ConvolveOfOneByOneIsADelayOfSignalTimesEnvelope)
{
    // With one input sample and one response sample the convolution shrinks to a single product,
    // which can be followed by hand: the output is the previous input times the envelope at that
    // moment.
    Rig r;
    r.s.RMMixMode = 1;
    r.s.RMMode = 2;
    r.s.RMConvInLen = 1.0f / 44.0f;
    r.s.RMConvIRLen = 1.0f / 22.0f;
    r.s.RMVocodeModSmooth = 0.5f;
    r.amounts[0] = 1.0f;
    r.Apply();
    ASSERT_EQ(r.osc.Smear[0].size(), size_t(10 * kMs));
    // One-pole coefficient for a smoothing of 0.5: 0.5 x 44100 / 8 x 0.02 = 55.125 Hz, inside the
    // clamp of 10 to 5512.5 Hz, and times 2 pi / 44100 about 0.00785.
    const double F = std::clamp(0.5 * kRate / 8.0 * 0.02, 10.0, kRate / 8.0) * 6.28319 / kRate;
    double y = 0.0, prev = 0.0;
    // Fifteen blocks are 660 samples, so the ring position wraps once and the delay must hold
    // across the wrap.
    for (int32_t block = 0; block < 15; ++block) { // past the end of the 440-sample ring
        std::vector<float> in(kMs);
        for (int32_t i = 0; i < kMs; ++i)
            in[size_t(i)] = std::sin(0.3f * float(block * kMs + i));
        std::copy(in.begin(), in.end(), r.b.begin());
        r.osc.StageRingMod(r.b.data());
        for (int32_t i = 0; i < kMs; ++i) {
            // The comparison comes before prev is renewed, and that order makes the model one
            // sample late. The first output must therefore be 0.
            ASSERT_NEAR(r.b[size_t(i)], prev, 1e-5) << block << " " << i;
            y += (0.5 - y) * F; // the source is 0.5 throughout
            prev = double(in[size_t(i)]) * y;
        }
    }
}

TEST(PAMOscRingMod, LowPassAbsGivesAPositiveEnvelope)
{
    for (int16_t func : {int16_t(0), int16_t(1)}) {
        Rig r;
        std::fill(r.src0.begin(), r.src0.end(), -0.5f);
        r.s.RMMixMode = 1;
        r.s.RMFunc = func;
        // Without an offset and with an input of 1 the output is the modulator itself. Function 0
        // hands the source's -0.5 through, while function 1 smooths its absolute value and so
        // climbs from 0 towards +0.5.
        r.s.RMDCOffset = 0.0f;
        r.s.RMVocodeModSmooth = 1.0f;
        r.amounts[0] = 1.0f;
        r.Apply();
        std::vector<float> x;
        for (int32_t k = 0; k < 5; ++k)
            x = r.Stage(&TDSPPAMOsc::StageRingMod, 1.0f);
        if (func == 1)
            EXPECT_GT(*std::min_element(x.begin(), x.end()), 0.0f);
        else
            EXPECT_FLOAT_EQ(x[0], -0.5f);
    }
}

// ---- formants ----

struct FormantRig : Rig {
    // At 441 Hz each phase moves 441 x 255.999 / 44100, about 2.56 table entries per sample. The
    // pending reset makes the first block start from phase 0.
    FormantRig()
    {
        s.RMActive = 0;
        s.FormantsOn = 1;
        s.FormantFunc = 1;
        s.FormantCombine = 1;
        s.Formant1Tune = s.Formant2Tune = 1.0f;
        s.FormantPitch = 1.0f;
        s.FormantRange = 800.0f;
        // Ramps: a value tells the phase it was read at.
        for (int32_t i = 0; i < kWaveTablePoints; ++i)
            s.Formant1Table[size_t(i)] = s.Formant2Table[size_t(i)] = float(i) / 256.0f;
        osc.SetFrequency(441.0f);
        osc.FormantResetPending = 1;
        Apply();
    }
};

TEST(PAMOscFormant, PhasesRestartWhereTheInputFallsThroughZero)
{
    for (bool falls : {true, false}) {
        FormantRig r;
        std::fill(r.b.begin(), r.b.begin() + kMs, 0.5f);
        if (falls) std::fill(r.b.begin() + 20, r.b.begin() + kMs, -0.5f);
        r.osc.StageFormant(r.b.data());
        // U + W + A: after the restart both phases read entry 0 and A is 0.75.
        const float d = 441.0f * 255.999f / float(kRate);
        // A is (1 - previous input) / 2, so -0.5 gives 0.75. Without the fall the two ramps add 2
        // x 21 x 2.56 / 256 = 0.42 to A = 0.25, together 0.67.
        if (falls)
            EXPECT_FLOAT_EQ(r.b[21], 0.75f);
        else // 21 steps on, A = (1 - 0.5) / 2
            EXPECT_NEAR(r.b[21], 2.0f * 21.0f * d / 256.0f + 0.25f, 1e-4f);
    }
}

TEST(PAMOscFormant, PitchShareChoosesTheVoiceOrTheBaseFrequency)
{
    struct Case {
        float Pitch, Hz;
    };
    for (const Case c : {Case{1.0f, 441.0f}, Case{0.0f, 0.5f * 800.0f}}) {
        FormantRig r;
        // Both values are written after the constructor has applied the settings, and the stage is
        // expected to use them without another Apply.
        r.s.FormantPitch = c.Pitch;
        r.s.FormantBaseFrq = 0.5f;
        r.Stage(&TDSPPAMOsc::StageFormant, 0.5f); // never restarts
        // After 44 samples the phase is about 112.6 entries at 441 Hz and 102.2 at the base of 400
        // Hz. Both stay below 256, so no wrap hides the rate.
        EXPECT_NEAR(r.osc.FormantPhase[0], float(kMs) * c.Hz * 255.999f / float(kRate), 1e-3f) << c.Pitch;
    }
}

TEST(PAMOscFormant, CombineFuncAndFullInput)
{
    FormantRig r;
    // Combine 3 must return the input bit for bit, hence the exact comparison.
    r.s.FormantCombine = 3;
    std::vector<float> in(kMs);
    for (int32_t i = 0; i < kMs; ++i)
        in[size_t(i)] = std::sin(0.4f * float(i));
    std::copy(in.begin(), in.end(), r.b.begin());
    r.osc.StageFormant(r.b.data());
    EXPECT_TRUE(std::equal(in.begin(), in.end(), r.b.begin()));

    auto run = [&in](uint8_t Func, uint8_t Combine) {
        FormantRig f;
        f.s.FormantFunc = Func;
        f.s.FormantCombine = Combine;
        std::copy(in.begin(), in.end(), f.b.begin());
        // One sample before the one checked below: A = (1 - 1) / 2 = 0 at index 4, and each listed
        // combination multiplies by A there.
        f.b[3] = 1.0f;
        f.osc.StageFormant(f.b.data());
        return std::vector<float>(f.b.begin(), f.b.begin() + kMs);
    };
    // A function of 5 must behave exactly as 2.
    EXPECT_EQ(run(5, 1), run(2, 1));
    // An input of 1.0 gives A = 0 for the next sample.
    for (auto [func, combine] : {std::pair{0, 0}, std::pair{0, 1}, std::pair{0, 2}, std::pair{2, 0}, std::pair{2, 1}})
        EXPECT_EQ(run(uint8_t(func), uint8_t(combine))[4], 0.0f) << func << " " << combine;
}

// ---- pipe ----

struct PipeRig : Rig {
    // The pipe stands alone here: ring modulation is off, damping is 0 and the clip curve is
    // linear up to 10, so an impulse is shaped only by the delay, its interpolation and the loop
    // gain.
    PipeRig()
    {
        s.RMActive = 0;
        s.PipeEnabled = 1;
        s.PipeInputMode = 3; // "PreX": B x d x g
        s.PipeInputAmt = 1.0f;
        s.PipeF1 = 0.0f;
        s.PipeF2 = 1.0f;
        s.PipeFbkVol = 0.9f;
        s.PipeFbkDamp = 0.0f;
        s.PipeFbkDcy = 0.0f;
        SetClipCurve(s.PipeClipCurve, 1.0f, 0.0f, 10.0f); // no knee: transparent below 10
        osc.SetPitch(69.0f);
        osc.PipeResetPending = 1;
        Apply();
    }
    // Settles the smoothed period on silence, then an impulse.
    std::vector<float> Impulse(int32_t Blocks)
    {
        // The delay time glides to its target. An impulse sent during the glide would ring at a
        // moving pitch and miss the period the tests read afterwards, so 30 blocks, 1320 samples,
        // pass first.
        for (int32_t k = 0; k < 30; ++k)
            Stage(&TDSPPAMOsc::StagePipe, 0.0f);
        std::vector<float> out;
        for (int32_t k = 0; k < Blocks; ++k) {
            std::fill(b.begin(), b.begin() + kMs, 0.0f);
            // The impulse is sample 0 of the returned signal, so an index into the result is the
            // time since the impulse.
            if (k == 0) b[0] = 1.0f;
            osc.StagePipe(b.data());
            out.insert(out.end(), b.begin(), b.begin() + kMs);
        }
        return out;
    }
};

double Magnitude(const std::vector<float>& x, double Hz)
{
    // A single Fourier sum at a free frequency, not tied to multiples of the rate over the length.
    // Taking the length of the complex sum removes the phase.
    double re = 0.0, im = 0.0;
    for (size_t i = 0; i < x.size(); ++i) {
        re += x[i] * std::cos(2.0 * M_PI * Hz * double(i) / kRate);
        im -= x[i] * std::sin(2.0 * M_PI * Hz * double(i) / kRate);
    }
    return std::hypot(re, im);
}

// The delay is the period in samples of the oscillator's seconds clock (samples per ms x 1000);
// the loop adds the one sample by which the last output feeds the next input.
TEST(PAMOscPipe, AnImpulseRingsAtThePipePeriodAndDecaysByTheGain)
{
    PipeRig r;
    const std::vector<float> x = r.Impulse(100);
    // PipeSA is in seconds. For 440 Hz the delay is 44000 / 440 = 100 samples and the loop 101, so
    // the peak is expected near 44100 / 101 = 436.6 Hz, not at 440.
    const double delay = double(r.osc.PipeSA) * r.osc.SamplesPerSecond;
    EXPECT_NEAR(delay, r.osc.SamplesPerSecond / 440.0, 1e-3);
    const double period = delay + 1.0;
    double best = 0.0, at = 0.0;
    // The range holds the fundamental only, as the second harmonic lies near 873 Hz.
    for (double hz = 300.0; hz <= 600.0; hz += 0.5) {
        const double m = Magnitude(x, hz);
        if (m > best) best = m, at = hz;
    }
    EXPECT_NEAR(at, kRate / period, 1.0);
    // Each pass sums to the gain times the one before (linear interpolation keeps the sum).
    const float b = r.osc.PipeGain;
    // A gain near 0 or at 1 would make the ratios of successive passes meaningless, so the test
    // stops here in that case.
    ASSERT_GT(b, 0.1f);
    ASSERT_LT(b, 1.0f);
    // Sums one pass over a window one period wide, so neighbouring windows meet without overlap.
    // Pass 1 is centred near sample 100 and covers about 49 to 150, and pass 2 is centred near
    // 201.
    auto pass = [&](int32_t K) {
        const double centre = delay + period * (K - 1);
        const size_t from = size_t(centre - 0.5 * period), to = size_t(centre + 0.5 * period);
        double sum = 0.0;
        for (size_t i = from; i < to; ++i)
            sum += x[i];
        return sum;
    };
    EXPECT_NEAR(pass(1), 1.0, 1e-3);
    for (int32_t k = 2; k < 8; ++k)
        EXPECT_NEAR(pass(k) / pass(k - 1), b, 1e-3) << k;
    // The gain: volume times 10^(Z / 20), Z = damp - 60 x period / decay time.
    const double decay = 1.0 / (440.0 * std::exp2(-69.0 / 12.0));
    // With a decay time of about 0.1223 s and a period of 1/440 s, Z is about -1.115 dB, a factor
    // of 0.8795, and the gain becomes 0.9 x 0.8795 = 0.792.
    EXPECT_NEAR(b, 0.9 * std::pow(10.0, -60.0 * r.osc.PipeSA / decay / 20.0), 1e-4);
}

TEST(PAMOscPipe, SilenceStaysSilentAndPipeBReadsByMode)
{
    PipeRig r;
    // Exact zeros are required: the loop may not add an offset or feed itself from nothing.
    for (int32_t k = 0; k < 10; ++k)
        for (float v : r.Stage(&TDSPPAMOsc::StagePipe, 0.0f))
            ASSERT_EQ(v, 0.0f);

    std::vector<float> outs[2];
    // Mode 1 rounds the second delay to the nearest sample. Mode 2 takes the next whole sample
    // above and keeps the distance to it as a fraction: a tB of 33.3 gives 33 and 0 in mode 1, but
    // 34 and 0.7 in mode 2.
    for (int16_t mode : {int16_t(1), int16_t(2)}) {
        PipeRig p;
        p.s.PipeBMode = mode;
        p.s.PipeBFbk = 0.3f;
        outs[mode - 1] = p.Impulse(10);
        const float tB = p.osc.PipeSB * p.osc.SamplesPerSecond;
        if (mode == 1) {
            EXPECT_EQ(p.osc.PipeNB, int32_t(std::lround(tB)));
            EXPECT_EQ(p.osc.PipeFB, 0.0f);
        } else {
            EXPECT_EQ(p.osc.PipeNB, int32_t(std::floor(tB)) + 1);
            EXPECT_NEAR(p.osc.PipeFB, float(p.osc.PipeNB) - tB, 1e-4f);
        }
    }
    // The same impulse must sound different in the two modes, which shows that the choice reaches
    // the output and not just the stored numbers.
    EXPECT_NE(outs[0], outs[1]);
}

TEST(PAMOscStages, ABlockWithEveryStageOnDoesNotAllocate)
{
    TFFTSettings fft;
    TVORNFFTFilter::InitFFTSettings(fft);
    Rig r;
    r.s.Source = kXStatic;
    r.s.FFTFilter = &fft;
    r.s.FFTFilterEnabled = 1;
    r.s.FormantsOn = 1;
    r.s.PipeEnabled = 1;
    r.s.RMMode = 2;
    r.s.RMConvInLen = r.s.RMConvIRLen = 1.0f;
    r.amounts[0] = 0.5f;
    for (int32_t f = 0; f < 4; ++f) {
        r.s.FilterOn[size_t(f)] = 1;
        r.s.FilterCutoff[size_t(f)] = 3000.0f;
    }
    // The pipe's own filters are created only while the pipe is enabled as well.
    r.s.FilterOn[kPipeFlt1] = r.s.FilterOn[kPipeInFlt] = 1;
    r.s.FilterCutoff[kPipeFlt1] = r.s.FilterCutoff[kPipeInFlt] = 5000.0f;
    r.s.PipeBMode = 2;
    r.s.DistMode = 1;
    r.s.PitchShiftMode = 1;
    r.s.Func1Kind = 1;
    r.s.Func2Kind = 2;
    r.Apply();
    r.osc.SetPitch(60.0f);
    VoiceTriggerRecord t;
    t.PrevState = kVoiceFree;
    // Same order as a real note: prepare, start with the voice's previous state, then the hook.
    // All of it comes before the counted blocks.
    r.osc.Prepare();
    r.osc.StartNote(nullptr, t);
    r.osc.NoteStartHook();
    for (int32_t k = 0; k < 3; ++k)
        r.osc.ProcessInPlace(r.b.data());
    // An empty slot would leave a stage out of the allocation count, so every slot must hold a
    // routine.
    EXPECT_TRUE(std::all_of(r.osc.Stages.begin(), r.osc.Stages.end(), [](auto s) { return s != nullptr; }));
    tlv_test::RenderScope scope;
    for (int32_t k = 0; k < 20; ++k)
        r.osc.ProcessInPlace(r.b.data());
    EXPECT_EQ(scope.Allocations(), 0u);
    // The allocation count says nothing about the sound. This catches a feedback loop or filter
    // that has run off to infinity or NaN.
    for (int32_t i = 0; i < kMs; ++i)
        ASSERT_TRUE(std::isfinite(r.b[size_t(i)]));
}

} // namespace
