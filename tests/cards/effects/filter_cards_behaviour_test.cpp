// How the filter, shaper, equaliser, multiplexer and resonant cards behave at their edges: the
// AnalogFilter against a float32 numpy transcription of its integration, silence rules,
// clamps, and what the cards keep or clear between blocks.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "support/effect_card_driver.h"
#include "support/seeded_noise.h"
#include "support/wet_run.h"
#include "dsp/shapers.h"
#include "plugins/effect_bases.h"
#include "require_tools.h"
#include "test_files.h"

namespace {

using efx_test::CardDriver;
using efx_test::Factory;
using efx_test::Wet;

bool AllZero(const std::vector<float>& V)
{
    return std::all_of(V.begin(), V.end(), [](float v) { return v == 0.0f; });
}

// The card's step transcribed from its description, every value float32. Reads "params" then
// the input on the first two lines, writes what it computes on the third.
constexpr const char* kAnalogScript = R"(
import sys, numpy as np
f = np.float32
lines = open(sys.argv[1]).read().split('\n')
p = [f(v) for v in lines[0].split()]
x = np.array(lines[1].split(), dtype=np.float32)
want = np.array(lines[2].split(), dtype=np.float32)
cut, q, bt, bamt, asym, sep, t1, t2, t3, clip = p
c = cut / f(256); Q = q / f(2048); B = bamt / f(8); A = asym / f(64); S = sep / f(64)
T1 = t1 * f(0.01); h = f(1) / (t2 * f(0.01)); T3 = t3; cl = clip * f(0.001)
k = f(12) * c
R = np.power(k, f(1.2)) * Q * f(0.1)
Rmin = np.power(k, f(1.2)) * f(0.1) * f(0.00048828125)
w = k / f(8) / f(44100) * f(44100)
def rk(inp, y, drive):
    k1 = (w * (inp - y) + drive) * f(0.001)
    k2 = (w * (inp - (y + f(0.5) * k1)) + drive) * f(0.001)
    k3 = (w * (inp - (y + f(0.5) * k2)) + drive) * f(0.001)
    k4 = (w * (inp - (y + k3)) + drive) * f(0.001)
    return y + (k1 + f(2) * k2 + f(2) * k3 + k4) * h
s1 = s2 = s3 = s4 = f(0); d = f(12); level = f(0); out = []
for b in range(len(x) // 44):
    blk = x[b * 44:(b + 1) * 44]
    total = f(0)
    for v in blk: total = total + (abs(v) + abs(v)) * f(0.5)
    level = (level + total) / f(44)
    assert level >= f(0.00001)
    L = min(level, f(1))
    gain = max(R * (L * f(0.99) + f(0.01)), Rmin)
    for v in blk:
        if d != bt / f(12): d = d + (f(0.0005) if d < bt / f(12) else f(-0.0005))
        g = min(max(v, -cl), cl)
        fb = gain * s4 / (A * np.exp(-s4 * T1 * S) + f(1))
        s1 = rk(g, s1, -fb)
        s2 = rk(s1, s2, f(0))
        e = s4 * f(-0.1) * d
        e2 = e * e
        pp = (e2 * e2 * e + s2) * T3 * B
        s3 = rk(s2, s3, pp)
        s4 = rk(s3, s4, f(0))
        out.append(s4)
err = np.abs(np.array(out[:len(want)], dtype=np.float64) - want).max()
if err > 1e-4: print('max error', err); sys.exit(1)
)";

TEST(AnalogFilterCard, MatchesTheTranscribedIntegration)
{
    TLV_NEED_TOOLS(tlv_test::kSystemPython);
    std::string probe;
    TLV_NEED(tlv_test::RunProgram({tlv_test::kSystemPython, "-c", "import numpy"}, &probe) == 0,
             "numpy for the system Python");
    // Cutoff, Q, bounce frequency and amount, asymmetry amount and separation, Tone1..3, clip.
    const std::vector<std::vector<float>> settings = {
        {4096, 1, 48, 19, 1, 1, 300, 600, 1000, 990},
        {2048, 3000, 60, 40, 64, 32, 100, 600, 500, 500},
        {1024, 4096, 127, 127, 127, 127, 600, 900, 2000, 2000},
    };
    for (const auto& p : settings) {
        // Noise with the same value on both channels: the channels share the bounce value.
        std::vector<float> in = efx_test::Noise(2024, 11, 0.6f);
        for (size_t i = 0; i < in.size(); i += 2)
            in[i + 1] = in[i];
        const std::vector<float> out = efx_test::Channel(Wet(efx::AnalogFilterRizudUdivMain, in,
                                                             [&](TDSPPLuginX& c) {
                                                                 for (size_t k = 0; k < p.size(); ++k)
                                                                     c.SetParameter(int32_t(12 + k), p[k]);
                                                             }),
                                                         0);
        std::ostringstream text;
        char buf[32];
        for (float v : p)
            text << v << ' ';
        text << '\n';
        for (float v : efx_test::Channel(in, 0)) {
            std::snprintf(buf, sizeof buf, "%.9g ", v);
            text << buf;
        }
        text << '\n';
        for (size_t i = 0; i < 2000; ++i) {
            std::snprintf(buf, sizeof buf, "%.9g ", out[i]);
            text << buf;
        }
        tlv_test::TempDir dir;
        tlv_test::WriteFileText(dir.File("case.txt"), text.str());
        std::string report;
        EXPECT_EQ(tlv_test::RunProgram({tlv_test::kSystemPython, "-c", kAnalogScript, dir.File("case.txt")}, &report),
                  0)
            << report;
    }
}

// Loud input with the resonance high rings on by itself, yet stays bounded; falling silent
// clears the output once and the filter starts again from rest.
// Driven by a 100 Hz sine (a period of 441 samples), a filter that settles repeats itself
// every period; with the resonance high the card rings at its own pitch instead, and stays
// bounded. Falling silent then clears the output once and restarts the filter from rest.
TEST(AnalogFilterCard, SelfOscillatesBoundedAndSilenceClearsOnce)
{
    // How far the last ten periods of the left channel stray from the period before each.
    auto run = [](CardDriver& Card, float Q, float& Peak) {
        Card->SetParameter(10, 0);
        Card->SetParameter(11, 100);
        Card->SetParameter(12, 2048);
        Card->SetParameter(13, Q);
        const std::vector<float> out = efx_test::Channel(Card.Run(efx_test::Sine(44 * 2000, 100, 44100, 1.0f)), 0);
        double stray = 0, energy = 0;
        Peak = 0;
        for (size_t i = 0; i < out.size(); ++i) {
            if (!std::isfinite(out[i])) return 1e9;
            Peak = std::max(Peak, std::fabs(out[i]));
            if (i >= out.size() - 4410) {
                stray += std::pow(double(out[i]) - out[i - 441], 2);
                energy += double(out[i]) * out[i];
            }
        }
        return stray / energy;
    };
    float peak = 0;
    CardDriver settled(efx::AnalogFilterRizudUdivMain);
    EXPECT_LT(run(settled, 1, peak), 1e-6);
    CardDriver card(efx::AnalogFilterRizudUdivMain);
    EXPECT_GT(run(card, 4096, peak), 1e-2);
    EXPECT_GT(peak, 0.5f);
    EXPECT_LT(peak, 50.0f);

    const size_t n = size_t(2 * card.Frames());
    std::vector<float> out(n, 7.0f);
    std::vector<float> silence(n, 0.0f);
    // The running level falls below the floor within a few blocks; then the output is
    // cleared once and left alone after that.
    int32_t cleared = -1;
    for (int32_t b = 0; b < 20 && cleared < 0; ++b) {
        card.Block(silence.data(), out.data());
        if (AllZero(out)) cleared = b;
    }
    ASSERT_GE(cleared, 0);
    std::fill(card->OutputBlock(0), card->OutputBlock(0) + n, 3.0f);
    card->ProducedSignal = true;
    card->Process();
    EXPECT_EQ(card->OutputBlock(0)[0], 3.0f);

    // From rest again: the same as a new card for the same input.
    const std::vector<float> in = efx_test::Noise(44 * 20, 5, 0.3f);
    CardDriver fresh(efx::AnalogFilterRizudUdivMain);
    fresh->SetParameter(10, 0);
    fresh->SetParameter(11, 100);
    fresh->SetParameter(12, 2048);
    fresh->SetParameter(13, 4096);
    const std::vector<float> a = card.Run(in);
    // The bounce value moved on while the first card played; only its starting state is reset.
    const std::vector<float> b = fresh.Run(in);
    EXPECT_NEAR(a[0], b[0], 1e-6f);
}

// The MultiShaper's wet output is the shaper applied directly, at the amount's ends too.
TEST(MultiShaperCard, EqualsTheShaperAppliedDirectly)
{
    const std::vector<float> in = efx_test::Sine(44 * 40, 330, 44100, 0.9f);
    for (int32_t type : {1, 3, 7, 12, 20})
        for (float shape : {0.0f, 300.0f, 1024.0f}) {
            SCOPED_TRACE(std::to_string(type) + " " + std::to_string(shape));
            const std::vector<float> out = Wet(efx::MultiShaperRizudUdivMain, in, [&](TDSPPLuginX& c) {
                c.SetParameter(12, float(type));
                c.SetParameter(13, shape);
            });
            TDSPRateInfo rate = MakeRateInfo(44100, 44);
            TDSPMultiShaper1 shaper;
            shaper.SetInfo(rate);
            shaper.SetType(float(type));
            shaper.SetAmount(shape / 1024.0f);
            for (size_t i = 0; i < out.size(); i += 2) {
                float x = in[i];
                shaper.ProcessValue(x);
                ASSERT_EQ(out[i], x) << i;
            }
        }
}

// Wet 0 and dry 100 pass the input through unchanged.
TEST(MultiCards, DryOnlyPassesTheInput)
{
    const std::vector<float> in = efx_test::Noise(44 * 10, 3, 0.5f);
    for (Factory make : {efx::MultiFilterRizudUdivMain, efx::MultiShaperRizudUdivMain}) {
        CardDriver card(make);
        card->SetParameter(10, 100);
        card->SetParameter(11, 0);
        EXPECT_EQ(card.Run(in), in);
    }
}

// A type change while audio runs keeps cutoff and Q: the card then sounds as one set up with
// the new type from the start, and the new filter sounds at once (the clipped resonant types
// keep their coefficients with their history).
TEST(MultiCards, FilterTypeChangeKeepsCutoffAndQ)
{
    for (const int32_t rate : {44100, 48000, 96000})
        for (const float type : {20.0f, 29.0f, 30.0f}) {
            SCOPED_TRACE(std::to_string(rate) + " type " + std::to_string(type));
            CardDriver changed(efx::MultiFilterRizudUdivMain, rate);
            const std::vector<float> in = efx_test::Impulse(size_t(changed.Frames()) * 40);
            changed->SetParameter(10, 0); // wet only
            changed->SetParameter(13, 700);
            changed->SetParameter(14, 400);
            changed.Run(efx_test::Noise(size_t(changed.Frames()), 1));
            changed->SetParameter(12, type);
            changed->AllSoundOff(0);
            CardDriver direct(efx::MultiFilterRizudUdivMain, rate);
            direct->SetParameter(10, 0);
            direct->SetParameter(12, type);
            direct->SetParameter(13, 700);
            direct->SetParameter(14, 400);
            const std::vector<float> heard = changed.Run(in);
            EXPECT_EQ(heard, direct.Run(in));
            EXPECT_FALSE(AllZero(heard));
        }
}

// "Q" 1000 would divide by zero; it sounds as "Q" 999.
TEST(EqualiserCards, ThreeBandQ1000SoundsAsQ999)
{
    const std::vector<float> in = efx_test::Noise(44 * 200, 9, 0.5f);
    auto run = [&](float Q) {
        return Wet(efx::ThreeBandEQRizudUdivMain, in, [&](TDSPPLuginX& c) {
            c.SetParameter(13, 600);
            c.SetParameter(16, Q);
        });
    };
    const std::vector<float> a = run(1000), b = run(999);
    EXPECT_EQ(a, b);
    EXPECT_TRUE(std::all_of(a.begin(), a.end(), [](float v) { return std::isfinite(v); }));
}

// A 5BandEQ band set to 0 while it rings falls silent at once.
TEST(EqualiserCards, ZeroedBandIsSilentAtOnce)
{
    CardDriver card(efx::FiveBandEQRizudUdivMain);
    for (int32_t k = 12; k <= 16; ++k)
        card->SetParameter(k, k == 14 ? 512 : 0);
    card->SetParameter(10, 0);
    card.Run(efx_test::Sine(44 * 50, 1000, 44100, 0.5f));
    card->SetParameter(14, 0);
    EXPECT_TRUE(AllZero(card.Run(std::vector<float>(2 * 44 * 10, 0.0f))));
}

// The MultiPlexer passes the sum of its sources; a block of zeros reports no output.
TEST(MultiPlexerCard, OutputIsTheSumAndZerosReportNothing)
{
    CardDriver card(efx::MultiplexerRizudUdivMain);
    efx_test::Source a(*card, card.Rate), b(*card, card.Rate);
    // Told apart by their port numbers when they disconnect.
    a.PortNumber = 1;
    b.PortNumber = 2;
    const std::vector<float> x = efx_test::Noise(44, 1), y = efx_test::Noise(44, 2);
    a.Block = x.data();
    b.Block = y.data();
    a.ProcessBlock();
    b.ProcessBlock();
    // Before the card's own output gain.
    ASSERT_TRUE(card->PullInputs());
    card->Process();
    const float* out = card->OutputBlock(0);
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_FLOAT_EQ(out[i], x[i] + y[i]) << i;
    EXPECT_TRUE(card->ProcessBlock());

    const std::vector<float> zeros(x.size(), 0.0f);
    a.Block = b.Block = zeros.data();
    a.ProcessBlock();
    b.ProcessBlock();
    EXPECT_FALSE(card->ProcessBlock());
    a.Block = b.Block = nullptr;
    a.ProcessBlock();
    b.ProcessBlock();
    EXPECT_FALSE(card->ProcessBlock());
}

// At their strongest settings the resonant cards stay within their clamps over ten seconds
// of loud noise.
TEST(RezFilterCards, StayWithinTheirClampsAtFullResonance)
{
    struct Case {
        Factory Make;
        std::vector<std::pair<int32_t, float>> Settings;
        float Clamp;
    };
    const Case cases[] = {
        {efx::RezFilter1RizudUdivMain, {{12, 300}, {13, 1024}, {14, 1300}, {15, 360}}, 100},
        {efx::RezFilter2RizudUdivMain, {{12, 38}, {13, 400}, {14, 691}, {15, 4096}, {17, 205}}, 100},
        {efx::RezFilter3RizudUdivMain, {{12, 32767}, {13, 0}, {14, 32767}, {15, 0}}, 500},
    };
    const std::vector<float> in = efx_test::Noise(44100 * 10, 4, 1.0f);
    for (const Case& c : cases) {
        CardDriver card(c.Make);
        SCOPED_TRACE(card->EffectName);
        for (auto [index, value] : c.Settings)
            card->SetParameter(index, value);
        const float wet = static_cast<TRizududivFX&>(*card).WetLevel;
        const float dry = static_cast<TRizududivFX&>(*card).DryLevel;
        const std::vector<float> out = card.Run(in);
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_LE(std::fabs(out[i]), c.Clamp * wet + std::fabs(in[i]) * dry + 1e-3f) << i;
    }
}

// RezFilter is stable all over its ranges: at every corner of its four coefficients quiet
// noise stays quiet instead of ringing up to the clamp.
TEST(RezFilterCards, RezFilterStaysStableAtEveryCornerOfItsRanges)
{
    const std::vector<float> in = efx_test::Noise(44 * 1000, 4, 0.001f);
    for (int32_t corner = 0; corner < 16; ++corner) {
        SCOPED_TRACE(corner);
        const std::vector<float> out = Wet(efx::RezFilter1RizudUdivMain, in, [&](TDSPPLuginX& Card) {
            for (int32_t k = 0; k < 4; ++k) {
                const TParamInfo& info = Card.ParamInfo(12 + k);
                Card.SetParameter(12 + k, (corner >> k & 1) ? info.Max : info.Min);
            }
        });
        float peak = 0;
        for (const float v : out)
            peak = std::max(peak, std::fabs(v));
        EXPECT_LT(peak, 0.1f);
    }
}

// Every filter and phaser card at each end of each of its parameters' ranges, the others at their
// defaults, at the program's rates: quiet noise and a full-scale sine, then silence, stay finite and
// bounded and ring out instead of building up or holding their swing.
class FilterCardsAtRate : public testing::TestWithParam<int32_t> {};

TEST_P(FilterCardsAtRate, RingOutAtEveryEndOfTheirRanges)
{
    const int32_t rate = GetParam();
    const Factory filters[] = {
        efx::RezFilter1RizudUdivMain,  efx::RezFilter2RizudUdivMain,   efx::RezFilter3RizudUdivMain,
        efx::BWFilterRizudUdivMain,    efx::AnalogFilterRizudUdivMain, efx::MultiFilterRizudUdivMain,
        efx::ThreeBandEQRizudUdivMain, efx::FiveBandEQRizudUdivMain,   efx::SixteenBandEQRizudUdivMain,
        efx::EQVocoderRizudUdivMain,   efx::UniversalFFTRizudUdivMain, efx::PhaserXRizudUdivMain,
        efx::PhaserRizudUdivMain};
    // Far above any resonance's gain on a full-scale input, far below where floats run out.
    constexpr float kBound = 1000.0f;
    for (const Factory make : filters) {
        CardDriver probe(make, rate);
        SCOPED_TRACE(std::string(probe->EffectName) + " at " + std::to_string(rate));
        const size_t frames = size_t(rate / 1000);
        const std::vector<float> inputs[] = {efx_test::Noise(frames * 200, 3, 0.1f),
                                             efx_test::Sine(frames * 200, 997.0f, rate, 1.0f)};
        for (std::vector<float> in : inputs) {
            in.resize(in.size() + 2 * frames * 3000, 0.0f);
            for (int32_t index = cards::kFrameworkParameterCount; index < probe->ParameterCount; ++index) {
                const TParamInfo& info = probe->ParamInfo(index);
                for (const float end : {info.Min, info.Max}) {
                    SCOPED_TRACE(std::to_string(index) + " at " + std::to_string(end));
                    CardDriver card(make, rate);
                    card->SetParameter(index, end);
                    const std::vector<float> out = card.Run(in);
                    for (size_t i = 0; i < out.size(); ++i)
                        ASSERT_TRUE(std::isfinite(out[i]) && std::fabs(out[i]) < kBound) << i << ' ' << out[i];
                    // How far half a second swings (a whole wave of the lowest bands), leaving out a steady
                    // offset.
                    auto swing = [&](size_t From) {
                        const auto [lo, hi] = std::minmax_element(out.begin() + ptrdiff_t(From),
                                                                  out.begin() + ptrdiff_t(From + 2 * frames * 500));
                        return *hi - *lo;
                    };
                    const float early = swing(2 * frames * 200), tail = swing(out.size() - 2 * frames * 500);
                    EXPECT_LT(tail, std::max(1e-3f, 0.25f * early)) << early;
                }
            }
        }
    }
}

// One rate a test, so that the three run side by side.
INSTANTIATE_TEST_SUITE_P(Rates, FilterCardsAtRate, testing::Values(44100, 48000, 96000));

// RezFilter at its defaults: y = x + (s3 + s2) 0.09 - (s4 - s3) 0.17146, so an impulse gives
// 1, 0, 0.09, 0.09 - 0.17146 ... before the wet level.
TEST(RezFilterCards, DefaultsGiveTheTwoTapFormula)
{
    const std::vector<float> out =
        efx_test::Channel(Wet(efx::RezFilter1RizudUdivMain, efx_test::Impulse(44), [](TDSPPLuginX&) {}), 0);
    const float c3 = 900.0f / 10000.0f, c4 = 310.0f / 1808.0f;
    std::vector<float> s(4, 0.0f);
    for (size_t i = 0; i < 44; ++i) {
        const float x = i == 0 ? 1.0f : 0.0f;
        const float y = x + (s[2] + s[1]) * c3 - (s[3] - s[2]) * c4;
        s = {y, s[0], s[1], s[2]};
        ASSERT_NEAR(out[i], y, 1e-6f) << i;
    }
}

// After a block without input signal the scream filter starts from zero history; RezFilter
// keeps its history.
TEST(RezFilterCards, ScreamFilterForgetsThroughSilence)
{
    auto impulseAfter = [](Factory Make, bool Silence) {
        CardDriver card(Make);
        card.Run(efx_test::Noise(44 * 5, 8, 0.5f));
        if (Silence) {
            card->ProducedSignal = false;
            card->Process();
        }
        return card.Run(efx_test::Impulse(44));
    };
    CardDriver fresh(efx::RezFilter3RizudUdivMain);
    EXPECT_EQ(impulseAfter(efx::RezFilter3RizudUdivMain, true), fresh.Run(efx_test::Impulse(44)));
    CardDriver fresh1(efx::RezFilter1RizudUdivMain);
    EXPECT_NE(impulseAfter(efx::RezFilter1RizudUdivMain, true), fresh1.Run(efx_test::Impulse(44)));
}

TEST(RezFilterCards, HaveNoEditor)
{
    for (Factory make : {efx::RezFilter1RizudUdivMain, efx::RezFilter2RizudUdivMain, efx::RezFilter3RizudUdivMain}) {
        CardDriver card(make);
        EXPECT_FALSE(card->HasEditorFlag);
    }
}

} // namespace
