/*
 * Checks the chorus, pitch shift and NRev cards at two levels: their parameter tables, and the
 * sound they render from noise or sines. Chorus3 is compared with a numpy model, and PitchShift by
 * measuring the pitch that comes out. Chorus2, PitchShift2 and NRev are compared with a left and a
 * right DSP unit given the same settings and run sample by sample. The last tests take those units
 * alone, against known delays and lengths and against libstk. Card audio is interleaved stereo, so
 * loops over it step by two.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/effect_card_driver.h"
#include "support/numpy_check.h"
#include "support/seeded_noise.h"
#include "dsp/pitch_bend.h"
#include "dsp/stk_effects.h"
#include "foundation/conversions.h"
#include "plugins/param_info.h"
#include "require_tools.h"
#include "test_files.h"

#ifdef TLV_HAVE_STK
#include <stk/NRev.h>
#endif

namespace {

using efx_test::CardDriver;
using efx_test::Noise;

// Values are stored in songs by index; a moved row would read old songs wrongly.
TEST(ChorusPitchNRevCards, ParameterTables)
{
    struct Case {
        efx_test::Factory Make;
        int32_t Index;
        const char* Name;
        int16_t Kind;
        float Min, Max, Default;
    };
    // Of the three speeds at 13 to 15 and the three amounts at 16 to 18, the first and last stand
    // here; a shift of the rows between them would move the last one.
    const Case cases[] = {
        {efx::Chorus3RizudUdivMain, 10, "Dry Out", 46, 0, 200, 65},
        {efx::Chorus3RizudUdivMain, 11, "Wet Out", 46, 0, 200, 65},
        {efx::Chorus3RizudUdivMain, 12, "BaseDelay", 21, 0, 999, 50},
        {efx::Chorus3RizudUdivMain, 13, "Mod1Spd", 59, 0, 212, 176},
        {efx::Chorus3RizudUdivMain, 15, "Mod3Spd", 59, 0, 212, 176},
        {efx::Chorus3RizudUdivMain, 16, "Mod1Amt", 60, -1000, 1000, 100},
        {efx::Chorus3RizudUdivMain, 18, "Mod3Amt", 60, -1000, 1000, 100},
        {efx::Chorus2RizudUdivMain, 10, "Mix", 59, 0, 127, 64},
        {efx::Chorus2RizudUdivMain, 11, "ModGain", 59, 0, 127, 5},
        {efx::Chorus2RizudUdivMain, 12, "ModFrq", 28, -128, 60, -72},
        {efx::PitchShiftRizudUdivMain, 10, "Dry Out", 46, 0, 200, 65},
        {efx::PitchShiftRizudUdivMain, 11, "Wet Out", 46, 0, 200, 65},
        {efx::PitchShiftRizudUdivMain, 12, "Coarse tune", 46, -3600, 3600, 0},
        {efx::PitchShiftRizudUdivMain, 13, "Fine Tune", 26, -100, 100, 0},
        {efx::PitchShiftRizudUdivMain, 14, "Frequency", 45, 7, 127, 10},
        {efx::PitchShift2RizudUdivMain, 10, "Mix", 59, 0, 127, 64},
        {efx::PitchShift2RizudUdivMain, 11, "Coarse", 29, -36, 36, 0},
        {efx::PitchShift2RizudUdivMain, 12, "Fine", 26, -100, 100, 0},
        {efx::NRevRizudUdivMain, 10, "Mix", 59, 0, 127, 64},
        {efx::NRevRizudUdivMain, 11, "RTime", 40, 5, 5124, 512},
    };
    for (const Case& c : cases) {
        CardDriver card(c.Make);
        SCOPED_TRACE(card->EffectName + " " + c.Name);
        const TParamInfo& p = card->ParamInfo(c.Index);
        EXPECT_EQ(p.Name, c.Name);
        EXPECT_EQ(p.Kind, c.Kind);
        EXPECT_EQ(p.Min, c.Min);
        EXPECT_EQ(p.Max, c.Max);
        EXPECT_NEAR(card->GetParameter(c.Index), c.Default, 1e-3f);
    }
}

// With no sweep the taps read fixed points: "BaseDelay" 0 is the whole 100 ms line back, 10 is
// one frame back; three taps sum into the wet part.
TEST(Chorus3Card, FixedTapsReadTheLineBack)
{
    for (float base : {0.0f, 10.0f}) {
        SCOPED_TRACE(base);
        CardDriver card(efx::Chorus3RizudUdivMain);
        for (int32_t i = 16; i <= 18; ++i)
            card->SetParameter(i, 0);
        card->SetParameter(12, base);
        card->SetParameter(10, 0);
        card->SetParameter(11, 100);
        const std::vector<float> in = Noise(44 * 300, 5);
        const std::vector<float> out = card.Run(in);
        // 100 ms of 44 frames each.
        const size_t back = base == 0 ? 4400 : 1;
        for (size_t i = 0; i < out.size(); ++i) {
            // Two floats make a frame, so one frame back is in[i - 2]. Until the line has filled
            // that far the taps read zeros.
            const float want = i >= 2 * back ? 3.0f * in[i - 2 * back] : 0.0f;
            ASSERT_NEAR(out[i], want, 1e-5f) << i;
        }
    }
}

// The card against a model of its taps written from the description alone: sweeps, tap
// motion once per millisecond, phases wrapping at 100, interpolated reads; negative amounts
// included, whose delays turn negative and still read inside the line.
TEST(Chorus3Card, MatchesAModelOfTheTaps)
{
    TLV_NEED(efx_test::HaveScipy(), "python3 with numpy");
    // Arguments are the input file, the card's output file, amounts, speeds and base. A tap's
    // delay in frames is (sin(phase) + 1) * amount / 10 + base / 10: amount 100 and base 50 swing
    // it between 5 and 25. A speed is an exponent in twelfths of an octave: 176 gives 6.875 *
    // 2^(51/12), about 130.8, and so a phase step of 0.0131 a millisecond. The exit code is 0 when
    // the largest error is below 5e-4.
    static const char* kModel = R"(
import sys, math, numpy as np
inp = np.fromfile(sys.argv[1], dtype=np.float32).reshape(-1, 2).astype(np.float64)
out = np.fromfile(sys.argv[2], dtype=np.float32).reshape(-1, 2)
# The card keeps its tap state in single precision.
f = np.float32
k12 = float(f(math.log(2) / 12))
amts = [f(a) * f(0.1) for a in sys.argv[3].split(',')]
spds = [f(6.875 * math.exp((float(s) - 128 + 3) * k12)) * f(0.0001) for s in sys.argv[4].split(',')]
base = f(sys.argv[5]) * f(0.1)
n, spms = 4400, 44
line = np.zeros((n, 2))
ph = [f(0.001)] * 3
rd = [f(0)] * 3
pos, cnt = 0, -1
want = np.zeros_like(inp)
def step():
    global cnt
    for t in range(3):
        d = (f(math.sin(ph[t])) + f(1)) * amts[t] + base
        r = f(pos) - d
        while r < 0: r += f(n)
        while r >= n: r -= f(n)
        rd[t] = r
        ph[t] = ph[t] + spds[t]
        if ph[t] > 100: ph[t] -= f(100)
    cnt = 0
for k in range(len(inp)):
    if k % spms == 0 and cnt == -1: step()
    if cnt >= spms: step()
    cnt += 1
    w = np.zeros(2)
    for t in range(3):
        i = int(rd[t]); fr = float(rd[t] - f(i)); i2 = 0 if i + 1 >= n else i + 1
        w += (1 - fr) * line[i] + fr * line[i2]
        rd[t] = rd[t] + f(1)
        if rd[t] >= n: rd[t] = f(0)
    line[pos] = inp[k]
    want[k] = inp[k] * 0.4 + w * 0.9
    pos = 0 if pos + 1 >= n else pos + 1
err = np.abs(want - out).max()
print('max error', err)
# A read position near the line's end holds about 1/2000 sample in single precision,
# so one rounding step of a sine moves a tap by that much.
sys.exit(0 if err < 5e-4 else 1)
)";
    struct Case {
        std::array<int32_t, 3> Amounts, Speeds;
        float Base;
    };
    auto list = [](const std::array<int32_t, 3>& V) {
        return std::to_string(V[0]) + "," + std::to_string(V[1]) + "," + std::to_string(V[2]);
    };
    // The second case mixes signs and takes the highest base; the third has delays from -200 to 0
    // frames, which put the read position ahead of the write position and make it wrap at the
    // line's end.
    for (const Case& c : {Case{{100, 100, 100}, {176, 176, 176}, 50}, Case{{-1000, 300, -37}, {212, 0, 150}, 999},
                          Case{{-1000, -1000, -1000}, {200, 190, 180}, 0}}) {
        SCOPED_TRACE(list(c.Amounts));
        CardDriver card(efx::Chorus3RizudUdivMain);
        // These two levels are written into the model as 0.4 and 0.9, so they must change together
        // with it.
        card->SetParameter(10, 40);
        card->SetParameter(11, 90);
        card->SetParameter(12, c.Base);
        for (int32_t t = 0; t < 3; ++t) {
            card->SetParameter(16 + t, float(c.Amounts[size_t(t)]));
            card->SetParameter(13 + t, float(c.Speeds[size_t(t)]));
        }
        // 17600 frames go round the 4400-frame line four times, so wrapped reads and writes are
        // covered.
        const std::vector<float> in = Noise(44 * 400, 9);
        const std::vector<float> out = card.Run(in);
        tlv_test::TempDir dir;
        efx_test::WriteFloats(dir.File("in.f32"), in);
        efx_test::WriteFloats(dir.File("out.f32"), out);
        std::string report;
        EXPECT_TRUE(efx_test::RunNumpy(
            kModel, {dir.File("in.f32"), dir.File("out.f32"), list(c.Amounts), list(c.Speeds), std::to_string(c.Base)},
            report))
            << report;
    }
}

// "Mix" 0 passes the input, also after a rate change (which resets the units themselves).
TEST(Chorus2Card, MixZeroPassesTheInput)
{
    CardDriver card(efx::Chorus2RizudUdivMain);
    card->SetParameter(10, 0);
    card->SetParameter(12, 40);
    for (int32_t rate : {44100, 48000}) {
        card.SetRate(rate);
        // The length is taken after SetRate, so that the input is a whole number of blocks at the
        // new rate. Equality is exact: at "Mix" 0 not even rounding may touch the input.
        const std::vector<float> in = Noise(size_t(card.Frames()) * 50, 4);
        EXPECT_EQ(card.Run(in), in) << rate;
    }
}

// The wet part follows the units run directly with the card's depth and frequency, kept
// across a change of rate.
TEST(Chorus2Card, UnitsKeepTheCardsSettingsAcrossARateChange)
{
    CardDriver card(efx::Chorus2RizudUdivMain);
    card->SetParameter(10, 127);
    card->SetParameter(12, 20);
    // The rate changes after the parameters are set, and they are not set again; the card itself
    // has to hand them back to its units.
    card.SetRate(48000);
    TDSPSTK_Chorus left, right;
    for (TDSPSTK_Chorus* u : {&left, &right}) {
        u->SetInfo(card.Rate);
        u->SetEffectMix(1.0f);
        // The card takes "ModFrq" as a note, the unit takes hertz. No depth is set on the units,
        // so the card's default "ModGain" must match the depth a unit starts with.
        u->SetModFrequency(NoteToHz(20));
    }
    const std::vector<float> in = Noise(48 * 300, 8);
    const std::vector<float> out = card.Run(in);
    for (size_t i = 0; i < out.size(); i += 2) {
        left.InputValue = in[i];
        right.InputValue = in[i + 1];
        left.Process();
        right.Process();
        ASSERT_FLOAT_EQ(out[i], left.OutputValue) << i;
        ASSERT_FLOAT_EQ(out[i + 1], right.OutputValue) << i;
    }
}

// The strongest frequency of a channel between Lo and Hi hertz, in 1 Hz steps.
double PeakHz(const std::vector<float>& X, double Lo, double Hi, int32_t Rate)
{
    double best = 0, at = Lo;
    // Each candidate is correlated with a cosine and a sine, so the tone's phase does not matter,
    // and powers are compared without a root. The comparison is strict: the lowest of equal peaks
    // wins, and silence returns Lo.
    for (double f = Lo; f <= Hi; f += 1.0) {
        double re = 0, im = 0;
        for (size_t i = 0; i < X.size(); ++i) {
            re += X[i] * std::cos(2 * M_PI * f * double(i) / Rate);
            im += X[i] * std::sin(2 * M_PI * f * double(i) / Rate);
        }
        if (re * re + im * im > best) {
            best = re * re + im * im;
            at = f;
        }
    }
    return at;
}

// The heads restart once per sweep cycle (15 Hz at the default "Frequency", 2940 frames), so
// the tone is measured inside one head's stretch: around its window phase 0.75, where the other
// head is silent.
TEST(PitchShiftCard, CoarseTuneShiftsTheTone)
{
    struct Case {
        float Coarse, InHz, Ratio;
    };
    // "Coarse tune" is in cents, so 1200 doubles the pitch and -3600 divides it by 8, 2400 Hz
    // becoming 300. The results, 600, 1600 and 300 Hz, must stay within the 50 to 2000 Hz searched
    // below.
    for (const Case& c : {Case{1200, 300, 2}, Case{3600, 200, 8}, Case{-3600, 2400, 0.125f}}) {
        SCOPED_TRACE(c.Coarse);
        CardDriver card(efx::PitchShiftRizudUdivMain);
        card->SetParameter(10, 0);
        card->SetParameter(11, 100);
        card->SetParameter(12, c.Coarse);
        const std::vector<float> out = efx_test::Channel(card.Run(efx_test::Sine(44 * 500, c.InHz, 44100, 0.5f)), 0);
        // 2205 is 0.75 of the 2940-frame cycle, and four cycles later the centre is frame 13965.
        // The 700 frames on either side fit within the 22000 rendered.
        const size_t centre = 2205 + 4 * 2940;
        std::vector<float> stretch(out.begin() + ptrdiff_t(centre - 700), out.begin() + ptrdiff_t(centre + 700));
        // A Hann window fades the cut edges, which would otherwise smear the peak over
        // neighbouring frequencies.
        for (size_t i = 0; i < stretch.size(); ++i)
            stretch[i] *= float(0.5 - 0.5 * std::cos(2 * M_PI * double(i) / double(stretch.size())));
        EXPECT_NEAR(PeakHz(stretch, 50, 2000, 44100), c.InHz * c.Ratio, c.InHz * c.Ratio * 0.01);
    }
}

// "Frequency" below 15 Hz is the shifter's floor: 7 and 14 sound alike, 30 does not.
TEST(PitchShiftCard, SweepFrequencyFloor)
{
    auto render = [](float Hz) {
        CardDriver card(efx::PitchShiftRizudUdivMain);
        card->SetParameter(12, 700);
        card->SetParameter(14, Hz);
        return card.Run(Noise(44 * 200, 2));
    };
    const std::vector<float> at7 = render(7);
    EXPECT_EQ(at7, render(14));
    EXPECT_EQ(at7, render(15));
    // Shows that the parameter does act, so the equal renders above come from the floor and not
    // from a setting without effect.
    EXPECT_NE(at7, render(30));
}

// The card's output is its two DSP objects run on the same input; a change applied between
// blocks is heard from the next block on. Change(Card, Units) sets the card's parameter when
// Card is given, else the same on the units.
template <class Unit, class Start, class Set>
void ExpectUnitsRunDirectly(efx_test::Factory Make, Start&& Defaults, Set&& Change)
{
    CardDriver card(Make);
    Unit left, right;
    for (Unit* u : {&left, &right}) {
        u->SetInfo(card.Rate);
        // Matches the cards' default "Mix" of 64 in a range of 127, which the test leaves alone.
        u->SetEffectMix(64.0f / 127.0f);
        Defaults(*u);
    }
    const std::vector<float> in = Noise(44 * 400, 6);
    std::vector<float> out(in.size());
    const size_t n = size_t(2 * card.Frames());
    for (size_t b = 0; b < in.size(); b += n) {
        // The card is rendered whole before the units run, so the change is made twice, at the
        // same place: before block 200 here, and below at i == n * 200, the first left sample of
        // that block, as n counts floats and not frames.
        if (b == n * 200) Change(&*card, left, right);
        card.Block(in.data() + b, out.data() + b);
    }
    for (size_t i = 0; i < out.size(); i += 2) {
        left.InputValue = in[i];
        right.InputValue = in[i + 1];
        if (i == n * 200) Change(nullptr, left, right);
        left.Process();
        right.Process();
        ASSERT_FLOAT_EQ(out[i], left.OutputValue) << i;
        ASSERT_FLOAT_EQ(out[i + 1], right.OutputValue) << i;
    }
}

TEST(PitchShift2Card, OutputIsTheShiftersRunDirectly)
{
    auto unshifted = [](TDSPSTK_PitShift& U) { U.SetShift(1.0f); };
    ExpectUnitsRunDirectly<TDSPSTK_PitShift>(efx::PitchShift2RizudUdivMain, unshifted,
                                             [](TDSPPLuginX* Card, auto& L, auto& R) {
                                                 // Coarse 0, fine 0 first (ratio 1, the lines pass the input
                                                 // unshifted), then -7.5.
                                                 if (Card) {
                                                     // Both parts are set before the next block, so only
                                                     // their sum is heard: -7 semitones and -50 cents
                                                     // make -7.5, a ratio of about 0.648.
                                                     Card->SetParameter(11, -7);
                                                     Card->SetParameter(12, -50);
                                                     return;
                                                 }
                                                 const auto ratio = float(std::exp2(-7.5 / 12.0));
                                                 L.SetShift(ratio);
                                                 R.SetShift(ratio);
                                             });
}

TEST(NRevCard, OutputIsTheReverberatorsRunDirectlyAndANewTimeIsHeardNextBlock)
{
    auto defaultTime = [](TDSPSTK_NRev& U) { U.SetT60(0.512f); };
    // "RTime" is in milliseconds and SetT60 takes seconds: the default 512 is 0.512 here, and 2000
    // below is 2.0.
    ExpectUnitsRunDirectly<TDSPSTK_NRev>(efx::NRevRizudUdivMain, defaultTime, [](TDSPPLuginX* Card, auto& L, auto& R) {
        if (Card) return Card->SetParameter(11, 2000);
        L.SetT60(2.0f);
        R.SetT60(2.0f);
    });
}

TEST(StkEffectEngines, ChorusAtRest)
{
    TDSPSTK_Chorus c;
    TDSPRateInfo rate = MakeRateInfo(44100, 44);
    c.SetInfo(rate);
    c.Process();
    EXPECT_NEAR(c.Lines[0].Delay, 31.815f, 1e-3f);
    EXPECT_NEAR(c.Lines[1].Delay, 22.5f, 1e-3f);
    c.SetEffectMix(0.0f);
    c.InputValue = 0.25f;
    c.Process();
    EXPECT_EQ(c.OutputValue, 0.25f);
    // 1e-40 is below the smallest normal float, about 1.2e-38. It must come out as 0 even though
    // mix 0 otherwise returns the input unchanged.
    c.InputValue = 1e-40f;
    c.Process();
    EXPECT_EQ(c.OutputValue, 0.0f) << "denormals flush";
}

TEST(StkEffectEngines, PitchShifterSweep)
{
    TDSPSTK_PitShift s;
    s.SetShift(1.0f);
    std::vector<float> in = Noise(1200, 1);
    for (size_t i = 0; i < in.size(); ++i) {
        s.InputValue = in[i];
        s.Process();
        // At ratio 1 the delays stand still, so the output is half the input and half the input of
        // 512 samples before, with silence until sample 512.
        const float delayed = i >= 512 ? in[i - 512] : 0.0f;
        ASSERT_NEAR(s.OutputValue, 0.5f * in[i] + 0.5f * delayed, 1e-6f) << i;
    }
    s.SetShift(0.5f);
    float last = s.Delays[0];
    // At ratio 0.5 the delay grows by 0.5 a sample, 1500 over the loop. The range from 12 to 1012
    // is only 1000 wide, so at least one wrap is passed, seen as a step of -999.5.
    for (int i = 0; i < 3000; ++i) {
        s.Process();
        const float d = s.Delays[0];
        ASSERT_TRUE(d >= 12.0f && d <= 1012.0f);
        ASSERT_NEAR(d - last, d < last ? 0.5f - 1000.0f : 0.5f, 1e-3f);
        last = d;
    }
}

TEST(StkEffectEngines, ReverberatorLineLengths)
{
    struct Case {
        int32_t Rate;
        std::array<int32_t, 6> Combs;
        std::array<int32_t, 8> AllPasses;
    };
    // The lengths are primes, which keeps the echoes of different lines from falling together, and
    // they grow with the rate: the first comb goes from 2467 to 2683, close to 48000 / 44100.
    const Case cases[] = {
        {44100, {2467, 2753, 3217, 3533, 3877, 4127}, {599, 197, 67, 101, 97, 73, 67, 53}},
        {48000, {2683, 2999, 3499, 3847, 4217, 4493}, {653, 211, 71, 113, 101, 83, 71, 59}},
    };
    for (const Case& c : cases) {
        TDSPRateInfo rate = MakeRateInfo(c.Rate, c.Rate / 1000);
        TDSPSTK_NRev r;
        r.SetInfo(rate);
        for (size_t i = 0; i < 6; ++i)
            EXPECT_EQ(r.Combs[i].Length - 1, c.Combs[i]) << c.Rate << " comb " << i;
        for (size_t i = 0; i < 8; ++i)
            EXPECT_EQ(r.AllPasses[i].Length - 1, c.AllPasses[i]) << c.Rate << " all-pass " << i;
    }
}

// Mix 0 is the input alone; otherwise the mean of both outputs follows the library's NRev.
TEST(StkEffectEngines, ReverberatorMatchesTheLibrary)
{
#ifndef TLV_HAVE_STK
    TLV_NEED(false, "libstk");
#else
    // The library's rate is global and NRev sizes its lines from it when built, so it must be set
    // before the first one is made.
    stk::Stk::setSampleRate(44100.0);
    TDSPRateInfo rate = MakeRateInfo(44100, 44);
    const std::vector<float> in = efx_test::Channel(Noise(20000, 3), 0);
    for (float mix : {0.0f, 0.3f, 1.0f}) {
        SCOPED_TRACE(mix);
        TDSPSTK_NRev ours;
        ours.SetInfo(rate);
        ours.SetT60(1.5f);
        ours.SetEffectMix(mix);
        // Both reverberators are built anew for each mix, so no tail of the previous run is left
        // in their lines.
        stk::NRev lib(1.5);
        lib.setEffectMix(mix);
        for (size_t i = 0; i < in.size(); ++i) {
            ours.InputValue = in[i];
            ours.Process();
            lib.tick(in[i]);
            // The library gives a stereo pair where the unit here gives one value, so the pair is
            // averaged.
            const double want = mix == 0 ? in[i] : (lib.lastOut(0) + lib.lastOut(1)) * 0.5;
            ASSERT_NEAR(ours.OutputValue, want, 1e-4) << i;
        }
    }
#endif
}

} // namespace
