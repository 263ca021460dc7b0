#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>

#include "support/effect_card_driver.h"
#include "support/seeded_noise.h"
#include "plugins/effect_bases.h"
#include "require_tools.h"
#include "test_files.h"

namespace {

using efx_test::CardDriver;
using efx_test::Factory;

enum : int32_t { kDry = 10, kWet = 11, kUnit = 12, kLength = 13, kFeedback = 14, kType = 15, kCutoff = 16 };

void Millis(CardDriver& Card, float Length, float Feedback)
{
    Card->SetParameter(kUnit, 0);
    Card->SetParameter(kLength, Length);
    Card->SetParameter(kFeedback, Feedback);
}

// Bounded impulse responses whose tails fall below -60 dB, for both filter types.
TEST(XVerbCards, ImpulseTailsDecay)
{
    for (Factory make : {efx::XVerbRizudUdivMain, efx::ModVerbRizudUdivMain})
        for (float type : {0.0f, 1.0f}) {
            CardDriver card(make);
            SCOPED_TRACE(card->EffectName + std::to_string(type));
            Millis(card, 60, 110);
            card->SetParameter(kType, type);
            card->SetParameter(kCutoff, type > 0 ? 200 : 2000);
            const std::vector<float> out = efx_test::Channel(card.Run(efx_test::Impulse(44100 * 4)), 0);
            float peak = 0, late = 0;
            for (size_t i = 1; i < out.size(); ++i) {
                ASSERT_TRUE(std::isfinite(out[i])) << i;
                peak = std::max(peak, std::fabs(out[i]));
                if (i > out.size() - 4410) late = std::max(late, std::fabs(out[i]));
            }
            EXPECT_GT(peak, 0.01f);
            EXPECT_LT(peak, 4.0f);
            EXPECT_LT(20 * std::log10(late / peak + 1e-30f), -60.0f);
        }
}

// Feedback 0 clears what is written at once: the output is the dry part alone.
TEST(XVerbCards, FeedbackZeroLeavesTheDryPart)
{
    for (Factory make : {efx::XVerbRizudUdivMain, efx::ModVerbRizudUdivMain}) {
        CardDriver card(make);
        SCOPED_TRACE(card->EffectName);
        Millis(card, 20, 0);
        const std::vector<float> in = efx_test::Noise(44 * 50, 5);
        const std::vector<float> out = card.Run(in);
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_FLOAT_EQ(out[i], 0.65f * in[i]) << i;
    }
}

// ModVerb without tap modulation is XVerb with the same tap fractions, and with cutoff
// modulation too.
TEST(XVerbCards, ModVerbWithoutTapModulationIsXVerb)
{
    for (float modAmount : {0.0f, 400.0f}) {
        SCOPED_TRACE(modAmount);
        std::vector<float> outs[2];
        for (int k = 0; k < 2; ++k) {
            CardDriver card(k == 0 ? efx::XVerbRizudUdivMain : efx::ModVerbRizudUdivMain);
            Millis(card, 80, 100);
            const int32_t firstFraction = k == 0 ? 18 : 20;
            for (int32_t t = 0; t < 4; ++t)
                card->SetParameter(firstFraction + t, float(150 + 200 * t));
            if (k == 1)
                for (int32_t t = 28; t < 32; ++t)
                    card->SetParameter(t, 0);
            card->SetParameter(k == 0 ? 22 : 18, modAmount);
            card->SetParameter(k == 0 ? 23 : 19, 180);
            outs[k] = card.Run(efx_test::Noise(44 * 200, 6));
        }
        // The cutoff modulators start at phases 0 and 0.001.
        for (size_t i = 0; i < outs[0].size(); ++i)
            ASSERT_NEAR(outs[0][i], outs[1][i], modAmount > 0 ? 2e-2f : 0.0f) << i;
    }
}

// Tap modulation moves a tap back by (sin(phase) + 1) x amount samples. With the modulator held
// (speed 0, phase 0.001) an amount of 5 samples is the unmodulated tap placed 5 samples earlier:
// at a 441-sample ring, fraction 0.200 (sample 88) with amount 5 sounds as fraction 0.188
// (sample 83), and fraction 0.001 (sample 0) wraps to fraction 0.989 (sample 436).
TEST(XVerbCards, ModVerbTapModulationMovesTheTapBack)
{
    struct Case {
        float Fraction, Amount, Equivalent;
    };
    for (const Case c : {Case{200, 500, 188}, Case{1, 500, 989}}) {
        SCOPED_TRACE(c.Fraction);
        std::vector<float> outs[2];
        for (int k = 0; k < 2; ++k) {
            CardDriver card(efx::ModVerbRizudUdivMain);
            Millis(card, 10, 100);
            for (int32_t t = 0; t < 4; ++t) {
                card->SetParameter(20 + t, float(300 + 150 * t));
                card->SetParameter(24 + t, 0);
                card->SetParameter(28 + t, 0);
            }
            card->SetParameter(20, k == 0 ? c.Fraction : c.Equivalent);
            card->SetParameter(28, k == 0 ? c.Amount : 0);
            outs[k] = card.Run(efx_test::Noise(44 * 300, 8));
        }
        ASSERT_EQ(outs[0], outs[1]);
    }
    // A moving modulator is not a fixed tap.
    std::vector<float> outs[2];
    for (int k = 0; k < 2; ++k) {
        CardDriver card(efx::ModVerbRizudUdivMain);
        Millis(card, 10, 100);
        card->SetParameter(24, k == 0 ? 0 : 212);
        card->SetParameter(28, 500);
        outs[k] = card.Run(efx_test::Noise(44 * 300, 8));
    }
    EXPECT_NE(outs[0], outs[1]);
}

// Ticks: 257 at 100 beats per minute (5 ms per tick) give 1285 ms; a tempo change resizes the
// ring at the next block.
TEST(XVerbCards, TickLengthFollowsTheTempoAtTheNextBlock)
{
    for (Factory make : {efx::XVerbRizudUdivMain, efx::ModVerbRizudUdivMain}) {
        CardDriver card(make);
        SCOPED_TRACE(card->EffectName);
        auto& store = dynamic_cast<TRizudUdivDelay&>(*card);
        card->MsPerTick = 5;
        card->TempoChanged();
        std::vector<float> block(size_t(2 * card.Frames()), 0.1f), out(block.size());
        card.Block(block.data(), out.data());
        EXPECT_EQ(store.DelaySize, 1285 * 44);
        card->MsPerTick = 2.5f;
        card->TempoChanged();
        EXPECT_EQ(store.DelaySize, 1285 * 44);
        card.Block(block.data(), out.data());
        EXPECT_EQ(store.DelaySize, 1285 * 22);
    }
}

// The cutoff modulator's rate: a 19 kHz sine through a one-millisecond ring whose low-pass
// corner swings around it comes out with an envelope of the modulator's period, measured by
// scipy (Hilbert envelope, autocorrelation peak).
TEST(XVerbCards, CutoffModulationRate)
{
    TLV_NEED_TOOLS(tlv_test::kSystemPython);
    std::string probe;
    TLV_NEED(tlv_test::RunProgram({tlv_test::kSystemPython, "-c", "import scipy.signal"}, &probe) == 0,
             "scipy for the system Python");
    const float speeds[] = {200, 212, 190};
    std::ostringstream text;
    for (float speed : speeds)
        for (Factory make : {efx::XVerbRizudUdivMain, efx::ModVerbRizudUdivMain}) {
            CardDriver card(make);
            const bool mod = card->EffectName == "ModVerb";
            Millis(card, 1, 20);
            card->SetParameter(kDry, 0);
            card->SetParameter(kWet, 100);
            card->SetParameter(mod ? 18 : 22, 1000);
            card->SetParameter(mod ? 19 : 23, speed);
            if (mod)
                for (int32_t t = 28; t < 32; ++t)
                    card->SetParameter(t, 0);
            const std::vector<float> out = efx_test::Channel(card.Run(efx_test::Sine(44 * 900, 19000, 44100, 0.5f)), 0);
            // Steps every 44 samples: rate in hertz = radians per step x steps per second / 2 pi.
            const double radians = 6.875 * std::exp2((speed - 125.0) / 12.0) * 0.0001;
            text << radians * 44100.0 / 44.0 / (2 * M_PI);
            for (float v : out) {
                char c[32];
                std::snprintf(c, sizeof c, " %.7g", v);
                text << c;
            }
            text << '\n';
        }
    tlv_test::TempDir dir;
    tlv_test::WriteFileText(dir.File("cases.txt"), text.str());
    const char* script = R"(
import sys, numpy as np, scipy.signal as s
bad = 0
for n, line in enumerate(open(sys.argv[1])):
    f = line.split(); rate = float(f[0])
    env = np.abs(s.hilbert(np.array([float(v) for v in f[1:]])))[2000:-2000]
    env = s.lfilter(*s.butter(2, 200 / 22050), env - env.mean())[2000:]
    ac = s.correlate(env, env, 'full', method='fft')[len(env) - 1:]
    lo = int(44100 / rate * 0.6)
    hi = int(44100 / rate * 1.4)
    got = 44100.0 / (lo + np.argmax(ac[lo:hi]))
    if abs(got - rate) > 0.03 * rate:
        print(n, 'rate', got, 'want', rate); bad = 1
sys.exit(bad)
)";
    std::string report;
    EXPECT_EQ(tlv_test::RunProgram({tlv_test::kSystemPython, "-c", script, dir.File("cases.txt")}, &report), 0)
        << report;
}

} // namespace
