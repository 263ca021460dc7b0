/*
 * Checks the gains that an amplitude and a panning LFO effect put on known inputs. Parameters are
 * set by index, a steady or sine input is rendered through a CardDriver, and the interleaved
 * stereo result is compared with the gain expected for each frame. The first tests switch the
 * modulation off or hold it against its limit, so the gains follow by arithmetic. The last hands
 * rendered samples to a Python script, which recovers depth, mean and rate from the envelope.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>

#include "support/effect_card_driver.h"
#include "foundation/conversions.h"
#include "require_tools.h"
#include "test_files.h"

namespace {

using efx_test::CardDriver;

// The same index means different things on the two cards: the base level is 12 on AmpMod, while
// the centre is 13 on PanMod, whose 12 is the amount.
void SetAll(CardDriver& Card, std::initializer_list<std::pair<int32_t, float>> Values)
{
    for (auto [i, v] : Values)
        Card->SetParameter(i, v);
}

TEST(AmpModCard, NoLfoAmplitudeScalesByTheBase)
{
    // The base is a percentage: 250 multiplies the input by 2.5 and 0 silences it.
    for (float base : {100.0f, 250.0f, 0.0f, 37.0f}) {
        SCOPED_TRACE(base);
        CardDriver card(efx::AmpModRizudUdivMain);
        SetAll(card, {{10, 0}, {12, base}});
        const std::vector<float> in = efx_test::Sine(44 * 30, 440, 44100, 0.5f);
        const std::vector<float> out = card.Run(in);
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_FLOAT_EQ(out[i], in[i] * base * 0.01f) << i;
    }
}

TEST(PanModCard, NoAmountHoldsTheCentre)
{
    for (float pos : {64.0f, 0.0f, 127.0f, 20.0f}) {
        SCOPED_TRACE(pos);
        CardDriver card(efx::PanModRizudUdivMain);
        SetAll(card, {{12, 0}, {13, pos}});
        const std::vector<float> in = efx_test::Sine(44 * 30, 440, 44100, 0.5f);
        const std::vector<float> out = card.Run(in);
        // The two gains sum to 1, but 64 is not an exact middle: 64 / 127 gives about 0.504 right
        // and 0.496 left.
        const float p = pos / 127.0f;
        for (size_t i = 0; i < out.size() / 2; ++i) {
            ASSERT_FLOAT_EQ(out[2 * i], in[2 * i] * (1 - p)) << i;
            ASSERT_FLOAT_EQ(out[2 * i + 1], in[2 * i + 1] * p) << i;
        }
    }
}

// The LFO steps once per millisecond: on a steady input the gains change only at frames that
// are whole milliseconds, whatever the block.
TEST(LfoModCards, GainsChangeOnlyAtMillisecondSteps)
{
    for (efx_test::Factory make : {efx::AmpModRizudUdivMain, efx::PanModRizudUdivMain}) {
        CardDriver card(make);
        // Index 11 is the rate on both cards. Note 40 is about 82 Hz, so the 40 ms rendered below
        // span roughly three cycles.
        card->SetParameter(11, 40);
        const std::vector<float> out = card.Run(std::vector<float>(2 * 44 * 40, 0.5f));
        int changes = 0;
        for (size_t i = 1; i < out.size() / 2; ++i)
            for (size_t c = 0; c < 2; ++c)
                if (out[2 * i + c] != out[2 * (i - 1) + c]) {
                    ASSERT_EQ(i % 44, 0u) << i;
                    ++changes;
                }
        // Without this a card with constant gains would pass. There are 39 millisecond boundaries
        // after the start, and each channel counts separately.
        EXPECT_GT(changes, 30);
    }
}

// "Pos" 127: the position never passes the right end, so the left is silent whenever centre
// plus LFO reaches it (half the time with a sine) and the right never exceeds its input.
TEST(PanModCard, PositionIsHeldAtTheRightEnd)
{
    CardDriver card(efx::PanModRizudUdivMain);
    // Rate note 0 is about 8.2 Hz, so one second does not hold whole cycles; the 0.03 tolerance
    // below leaves room for the partial one.
    SetAll(card, {{11, 0}, {12, 64}, {13, 127}});
    const std::vector<float> in(2 * 44100, 0.5f);
    const std::vector<float> out = card.Run(in);
    size_t silent = 0;
    for (size_t i = 0; i < out.size() / 2; ++i) {
        ASSERT_GE(out[2 * i], 0.0f) << i;
        ASSERT_LE(out[2 * i + 1], 0.5f) << i;
        if (out[2 * i] == 0.0f) {
            ++silent;
            ASSERT_EQ(out[2 * i + 1], 0.5f) << i;
        }
    }
    EXPECT_NEAR(double(silent) / double(in.size() / 2), 0.5, 0.03);
}

// Depth, centre and rate of the modulation from the Hilbert envelope of a 440 Hz sine,
// measured by scipy.
TEST(LfoModCards, DepthAndRateFromTheEnvelope)
{
    TLV_NEED_TOOLS(tlv_test::kSystemPython);
    std::string probe;
    TLV_NEED(tlv_test::RunProgram({tlv_test::kSystemPython, "-c", "import scipy.signal"}, &probe) == 0,
             "scipy for the system Python");
    // Depth is half the peak-to-peak gain and Mean its middle. Amount adds to the base rather than
    // scaling it: amount 30 on base 200 swings between 1.7 and 2.3.
    struct Case {
        bool Pan;
        float Amount, Freq, Centre;
        int Channel;
        double Depth, Mean;
    };
    // The swings stay clear of clipping and sign changes, which would distort the envelope: pan 64
    // ± 32 stays within 0 to 127, and amount 100 on base 100 just touches zero. Pan's left mean is
    // 1 - 64 / 127 = 63 / 127.
    const Case cases[] = {
        {false, 100, -14, 100, 0, 1.0, 1.0},
        {false, 50, 0, 100, 1, 0.5, 1.0},
        {false, 30, 12, 200, 0, 0.3, 2.0},
        {true, 32, 0, 64, 1, 32 / 127.0, 64 / 127.0},
        {true, 32, -14, 64, 0, 32 / 127.0, 63 / 127.0},
    };
    std::ostringstream text;
    for (const Case& c : cases) {
        CardDriver card(c.Pan ? efx::PanModRizudUdivMain : efx::AmpModRizudUdivMain);
        if (c.Pan)
            SetAll(card, {{11, c.Freq}, {12, c.Amount}, {13, c.Centre}});
        else
            SetAll(card, {{10, c.Amount}, {11, c.Freq}, {12, c.Centre}});
        const std::vector<float> in = efx_test::Sine(44100 * 4, 440, 44100, 0.5f);
        const std::vector<float> out = efx_test::Channel(card.Run(in), c.Channel);
        // The LFO steps every 44 samples at 44100 Hz, so runs 44100 / 44000 fast.
        text << c.Depth << ' ' << c.Mean << ' ' << NoteToHz(c.Freq) * 44100.0 / 44000.0;
        for (float v : out) {
            char s[32];
            // Dividing by the sine's amplitude makes the envelope equal the gain itself.
            std::snprintf(s, sizeof s, " %.7g", v / 0.5f);
            text << s;
        }
        text << '\n';
    }
    tlv_test::TempDir dir;
    tlv_test::WriteFileText(dir.File("cases.txt"), text.str());
    // Each input line holds depth, mean, rate, then the samples. A tenth of a second is cut from
    // both ends, where the Hilbert transform is distorted. The remaining 3.8 s give spectrum bins
    // about 0.26 Hz apart, hence the fixed 0.3 Hz in the rate tolerance.
    const char* script = R"(
import sys, numpy as np, scipy.signal as s
bad = 0
for n, line in enumerate(open(sys.argv[1])):
    f = line.split(); depth, mean, rate = float(f[0]), float(f[1]), float(f[2])
    env = np.abs(s.hilbert(np.array([float(v) for v in f[3:]])))[4410:-4410]
    got_depth = (env.max() - env.min()) / 2
    got_mean = (env.max() + env.min()) / 2
    spec = np.abs(np.fft.rfft((env - env.mean()) * np.hanning(len(env))))
    got_rate = np.argmax(spec) * 44100.0 / len(env)
    if abs(got_depth - depth) > 0.02 * max(depth, 0.1) + 0.005 or abs(got_mean - mean) > 0.02 * mean + 0.005 \
       or abs(got_rate - rate) > 0.03 * rate + 0.3:
        print(n, 'depth', got_depth, depth, 'mean', got_mean, mean, 'rate', got_rate, rate); bad = 1
sys.exit(bad)
)";
    std::string report;
    EXPECT_EQ(tlv_test::RunProgram({tlv_test::kSystemPython, "-c", script, dir.File("cases.txt")}, &report), 0)
        << report;
}

} // namespace
