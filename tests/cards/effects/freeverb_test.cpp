/*
 * Tests the reverb engine on its own and then the card that runs one engine per channel. The
 * engine tests drive TDSPFreeverb directly, either sample by sample with InputValue and Process or
 * in runs with RenderAhead followed by AddInput, and look at the stored delay lines as well as the
 * sound. The card tests set parameters by index on a fresh CardDriver and run interleaved stereo
 * through it. Their outputs are compared with one another, with a numpy model of the stages, or
 * between an early and a late stretch.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>

#include "dsp/freeverb.h"
#include "noise.h"
#include "require_tools.h"
#include "support/effect_card_driver.h"
#include "test_files.h"

namespace {

using efx_test::CardDriver;
// Indices of the card's parameters. The enum is unscoped so that its names convert to the int32_t
// that SetParameter takes; 14 has no name because no test here sets it.
enum : int32_t {
    kDry = 10,
    kWet = 11,
    kRoom = 12,
    kDamp = 13,
    kSpread = 15,
    kFeedback = 16,
    kFeedbackDamp = 17,
    kFilterOn = 18,
    kFilterType = 19,
    kCutoff = 20,
    kQ = 21
};

// Root mean square of the sound held in all the comb delay lines together. Every stored sample
// counts once, so longer combs weigh more, and the all-passes are left out.
double StoredRms(const TDSPFreeverb& E)
{
    double sum = 0;
    size_t n = 0;
    for (const TDSPComb& c : E.Combs)
        for (int32_t i = 0; i < c.Length; ++i, ++n)
            sum += double(c.Buffer[size_t(i)]) * c.Buffer[size_t(i)];
    return std::sqrt(sum / double(n));
}

// Freezing turns the feedback up to exactly 1 and the damping off, so with silent input each comb
// writes back just what it reads and the stored level has to stay put.
TEST(FreeverbEngine, FreezeKeepsTheStoredSoundSteady)
{
    TDSPFreeverb e;
    e.SetDamp(0.5f);
    e.SetRoomSize(0.6f);
    // Half a second of noise at 44100 Hz goes round the combs many times before the freeze, so
    // they are well filled.
    const std::vector<float> noise = tlv_test::UniformNoise(22050, 0.5f, 3);
    for (float x : noise) {
        e.InputValue = x;
        e.Process();
    }
    e.SetMode(1.0f);
    EXPECT_EQ(e.RoomSizeInEffect, 1.0f);
    EXPECT_EQ(e.DampingInEffect, 0.0f);
    const double before = StoredRms(e);
    // Without stored sound the ratio below would say nothing.
    ASSERT_GT(before, 0.01);
    // One second is at least twenty trips round each comb, so even a small loss or gain per trip
    // would add up past the 1 % allowed.
    for (int i = 0; i < 44100; ++i) {
        e.InputValue = 0.0f;
        e.Process();
    }
    EXPECT_NEAR(StoredRms(e) / before, 1.0, 0.01);
}

// The block path against the per-sample one, its scalar twin: the same samples and the same
// stored state to the bit, for runs that cross every stage's wrap, at each spread and in freeze,
// alone and as a stereo pair whose second engine is longer, in eight lanes and in generic ones.
TEST(FreeverbEngine, RenderingAheadGivesExactlyThePerSampleSamples)
{
    struct Case {
        int32_t spread, run;
        float mode;
    };
    const std::vector<float> noise = tlv_test::UniformNoise(6000, 0.5f, 7);
    // The run lengths go from a single sample to the longest allowed. With 37, which divides none
    // of the usual buffer lengths evenly, the wraps fall at changing places within the runs.
    for (const Case c :
         {Case{0, 1, 0}, Case{23, 44, 0}, Case{23, 96, 1}, Case{512, TDSPFreeverb::kMaxAhead, 0}, Case{7, 37, 0}}) {
        for (const bool pair : {false, true})
            for (const bool wide : {false, true}) {
                SCOPED_TRACE(testing::Message() << "spread " << c.spread << " run " << c.run << " mode " << c.mode
                                                << " pair " << pair << " wide " << wide);
                const int32_t engines = pair ? 2 : 1;
                TDSPFreeverb one[2], block[2];
                // Both engines are prepared even when only the first is used. The second is 23
                // longer, and the remainder keeps its spread within 0..kMaxSpread.
                for (int32_t e = 0; e < 2; ++e)
                    for (TDSPFreeverb* f : {&one[e], &block[e]}) {
                        f->SpreadOffset = e == 0 ? c.spread : (c.spread + 23) % (TDSPFreeverb::kMaxSpread + 1);
                        // Has to follow the new SpreadOffset, from which the lengths are taken.
                        f->SetBufferLengths();
                        f->SetDamp(0.3f);
                        f->SetRoomSize(0.9f);
                        f->WideLanes = wide;
                    }
                std::vector<float> out[2] = {std::vector<float>(size_t(c.run)), std::vector<float>(size_t(c.run))};
                // Only whole runs are played: with 37 samples that makes 162 runs, and the last 6
                // of the 6000 samples are left out.
                for (size_t start = 0; start + size_t(c.run) <= noise.size(); start += size_t(c.run)) {
                    // The mode changes at the middle run, for example run 68 of 136 with 44
                    // samples, so freeze starts with sound already in the delay lines.
                    if (start / size_t(c.run) == noise.size() / size_t(c.run) / 2)
                        for (int32_t e = 0; e < 2; ++e)
                            for (TDSPFreeverb* f : {&one[e], &block[e]})
                                f->SetMode(c.mode);
                    // A run can be rendered before its input exists because the engine's output
                    // comes from what the combs already hold; new input is heard only after a trip
                    // through a comb.
                    if (pair)
                        TDSPFreeverb::RenderAheadPair(block[0], out[0].data(), block[1], out[1].data(), c.run);
                    else
                        block[0].RenderAhead(out[0].data(), c.run);
                    for (int32_t e = 0; e < engines; ++e) {
                        // The input also goes through the engine's output, as the card's feedback does.
                        std::vector<float> in(size_t(c.run));
                        for (int32_t i = 0; i < c.run; ++i) {
                            in[size_t(i)] = noise[start + size_t(i)] + 0.25f * out[e][size_t(i)];
                            // The per-sample engine gets the very input that AddInput stores
                            // below, so both see the same feedback.
                            one[e].InputValue = in[size_t(i)];
                            one[e].Process();
                            ASSERT_EQ(out[e][size_t(i)], one[e].OutputValue)
                                << "engine " << e << " sample " << start + size_t(i);
                        }
                        // Completes the run that was rendered above, so it has to come after the
                        // rendering and with the same length.
                        block[e].AddInput(in.data(), c.run);
                    }
                }
                // The sound may agree for a while although the state has drifted, so the delay
                // lines, positions and filter memories are compared too. Without a pair the second
                // engine never ran and is skipped.
                for (int32_t e = 0; e < engines; ++e) {
                    for (size_t k = 0; k < one[e].Combs.size(); ++k) {
                        EXPECT_EQ(block[e].Combs[k].Buffer, one[e].Combs[k].Buffer) << "comb " << k;
                        EXPECT_EQ(block[e].Combs[k].Position, one[e].Combs[k].Position) << "comb " << k;
                        EXPECT_EQ(block[e].Combs[k].FilterStore, one[e].Combs[k].FilterStore) << "comb " << k;
                        EXPECT_EQ(block[e].Combs[k].OutputValue, one[e].Combs[k].OutputValue) << "comb " << k;
                    }
                    for (size_t k = 0; k < one[e].Allpasses.size(); ++k) {
                        EXPECT_EQ(block[e].Allpasses[k].Buffer, one[e].Allpasses[k].Buffer) << "all-pass " << k;
                        EXPECT_EQ(block[e].Allpasses[k].Position, one[e].Allpasses[k].Position) << "all-pass " << k;
                    }
                }
            }
    }
}

// The card against a short model of its combs and all-passes, one engine per channel with the
// right one longer by the spread.
TEST(FreeVerbCard, ImpulseResponseMatchesAModelOfItsStages)
{
    TLV_NEED_TOOLS(tlv_test::kSystemPython);
    std::string probe;
    TLV_NEED(tlv_test::RunProgram({tlv_test::kSystemPython, "-c", "import numpy"}, &probe) == 0,
             "numpy for the system Python");
    CardDriver card(efx::FreeverbRizudUdivMain);
    card->SetParameter(kDry, 0);
    card->SetParameter(kWet, 100);
    // 3000 frames pass the longest comb, 1617 + 23 samples, and reach the second echo of the
    // shortest one at 2 x 1116 = 2232.
    const std::vector<float> out = card.Run(efx_test::Impulse(3000));
    std::ostringstream text;
    for (float v : out) {
        char s[32];
        std::snprintf(s, sizeof s, "%.9g\n", v);
        text << s;
    }
    tlv_test::TempDir dir;
    // The output is interleaved, one number per line, and the script folds it back into two
    // columns. The defaults give it a feedback of 0.638 x 0.2999 + 0.7 = 0.891 and a damping of
    // 0.933 x 0.4 = 0.373.
    tlv_test::WriteFileText(dir.File("ir.txt"), text.str());
    // Room 638, damp 67, spread 23 (the defaults).
    const char* script = R"(
import sys, numpy as np
f = np.float32
got = np.loadtxt(sys.argv[1]).reshape(-1, 2)
room = min(f(f(0.638) * f(0.2999)) + f(0.7), f(1.0)); damp = f(f(1) - f(0.067)) * f(0.4)
def flush(v): return f(0) if abs(v) < 1.1754944e-38 else v
def engine(spread, n):
    combs = [[np.zeros(L + spread, f), 0, f(0)] for L in (1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617)]
    alls = [[np.zeros(L + spread, f), 0] for L in (556, 441, 341, 225)]
    out = []
    for i in range(n):
        x = f(1) if i == 0 else f(0)
        s = f(0)
        for c in combs:
            b, p, st = c
            o = flush(b[p]); st = flush(f(o * f(f(1) - damp)) + f(st * damp)); b[p] = f(st * room) + x
            c[1] = (p + 1) % len(b); c[2] = st; s = f(s + o)
        for a in alls:
            b, p = a
            v = flush(b[p]); o = f(v - s); b[p] = s; a[1] = (p + 1) % len(b); s = o
        out.append(s)
    return np.array(out)
for ch, spread in ((0, 0), (1, 23)):
    want = engine(spread, len(got))
    err = np.max(np.abs(got[:, ch] - want))
    if err > 1e-5: print('channel', ch, 'error', err); sys.exit(1)
)";
    std::string report;
    EXPECT_EQ(tlv_test::RunProgram({tlv_test::kSystemPython, "-c", script, dir.File("ir.txt")}, &report), 0) << report;
}

// Renders 300 ms of noise through a new card with the given settings over its defaults. The noise
// has a fixed seed, so two results differ only through their settings. Mono copies the left input
// to the right.
std::vector<float> Render(std::initializer_list<std::pair<int32_t, float>> Settings, int32_t Rate = 44100,
                          bool Mono = false)
{
    CardDriver card(efx::FreeverbRizudUdivMain, Rate);
    for (auto [index, value] : Settings)
        card->SetParameter(index, value);
    // Whole samples per millisecond, times two channels, times 300: 44 x 2 x 300 = 26400 values at
    // 44100 Hz, and 32 per millisecond at 32000 Hz.
    std::vector<float> in = tlv_test::UniformNoise(size_t(Rate / 1000) * 2 * 300, 0.5f, 11);
    if (Mono)
        for (size_t i = 0; i + 1 < in.size(); i += 2)
            in[i + 1] = in[i];
    return card.Run(in);
}

// Needs the mono input, since engines with different inputs would differ at any spread. The second
// half shows that a spread of 23 does separate the channels.
TEST(FreeVerbCard, SpreadZeroMakesBothEnginesAlike)
{
    const std::vector<float> out = Render({{kSpread, 0}}, 44100, true);
    EXPECT_EQ(efx_test::Channel(out, 0), efx_test::Channel(out, 1));
    const std::vector<float> spread = Render({{kSpread, 23}}, 44100, true);
    EXPECT_NE(efx_test::Channel(spread, 0), efx_test::Channel(spread, 1));
}

TEST(FreeVerbCard, FeedbackDampingZeroFeedsNothingBack)
{
    EXPECT_EQ(Render({{kFeedback, 1000}, {kFeedbackDamp, 0}}), Render({{kFeedback, 0}, {kFeedbackDamp, 0}}));
    // Shows that the feedback is heard once its damping is up; otherwise the equality above would
    // also hold for a parameter that does nothing.
    EXPECT_NE(Render({{kFeedback, 1000}, {kFeedbackDamp, 1000}}), Render({{kFeedback, 0}, {kFeedbackDamp, 1000}}));
}

// The low-pass cutoff acts at least at 20 x the samples per millisecond and at most at
// half the rate minus 50.
TEST(FreeVerbCard, LowPassCutoffIsClamped)
{
    struct Case {
        int32_t Rate;
        float A, B;
        bool Same;
    };
    // At 44100 Hz the lower limit is 20 x 44 = 880; at 32000 Hz it is 20 x 32 = 640 and the upper
    // one 16000 - 50 = 15950. The pairs that must differ lie within the limits and show that the
    // filter is at work.
    const Case cases[] = {
        {44100, 10, 880, true},      {44100, 500, 880, true},      {44100, 880, 1000, false},
        {32000, 16384, 15950, true}, {32000, 15000, 15950, false}, {32000, 10, 640, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Rate) + " " + std::to_string(c.A) + " " + std::to_string(c.B));
        auto run = [&](float cutoff) {
            return Render({{kFilterOn, 1}, {kFilterType, 0}, {kCutoff, cutoff}, {kQ, 1000}}, c.Rate);
        };
        EXPECT_EQ(run(c.A) == run(c.B), c.Same);
    }
}

// "Q" 1300 puts the input filter's poles on the unit circle: an impulse rings on for good,
// while any lower Q dies away with the room.
TEST(FreeVerbCard, FullQMakesTheInputFilterRing)
{
    // At 1250 a little damping is left, enough for the ringing to fade within the four seconds
    // rendered.
    for (auto [q, rings] : {std::pair{1300.0f, true}, std::pair{1250.0f, false}}) {
        SCOPED_TRACE(q);
        CardDriver card(efx::FreeverbRizudUdivMain);
        // Room 0 makes the reverb's own tail short, so what is still heard after seconds comes
        // from the filter.
        for (auto [index, value] : {std::pair{kDry, 0.0f},
                                    {kWet, 100.0f},
                                    {kRoom, 0.0f},
                                    {kFilterOn, 1.0f},
                                    {kFilterType, 0.0f},
                                    {kCutoff, 16000.0f},
                                    {kQ, q}})
            card->SetParameter(index, value);
        const std::vector<float> out = efx_test::Channel(card.Run(efx_test::Impulse(44 * 4000)), 0);
        auto rms = [&](size_t from, size_t to) {
            double sum = 0;
            for (size_t i = from; i < to; ++i)
                sum += double(out[i]) * out[i];
            return std::sqrt(sum / double(to - from));
        };
        // Compares the second half of the first second with the last half second. Steady ringing
        // keeps its level, and anything that dies away falls far below half.
        const double early = rms(44 * 500, 44 * 1000), late = rms(44 * 3500, 44 * 4000);
        // With silence in both windows the comparison would be false and the case that must not
        // ring would pass without a test.
        ASSERT_GT(early, 0.0);
        EXPECT_EQ(late > 0.5 * early, rings) << early << " " << late;
    }
}

} // namespace
