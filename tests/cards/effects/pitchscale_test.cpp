#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cards/effects/fft_pitchscale.h"
#include "require_tools.h"
#include "support/effect_card_driver.h"
#include "support/numpy_check.h"

namespace {

using efx_test::CardDriver;

constexpr int32_t kTune = 10;
constexpr size_t kLatency = 48; // frame 64 less a hop of 16

// The frame is 64 samples (689 Hz a bin at 44.1 kHz): tones a few bins up scale cleanly. A
// 440 Hz tone sits below the second bin; doubled, its strongest sound above 20 Hz is 880 Hz.
TEST(Pitchscale, TuneScalesTheFrequencyOfATone)
{
    TLV_NEED(efx_test::HaveScipy(), "python3 with numpy and scipy");
    struct Case {
        float Hz, Tune, Expected;
    };
    const float bin4 = 4.0f * 44100.0f / 64.0f;
    const Case cases[] = {{bin4, 200, 2 * bin4}, {bin4, 50, 0.5f * bin4}, {440, 200, 880}};
    tlv_test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Hz) + " tune " + std::to_string(c.Tune));
        CardDriver card(efx::PitchscaleRizudUdivMain);
        card->SetParameter(kTune, c.Tune);
        const std::vector<float> out = card.Run(efx_test::Sine(44100 * 2, c.Hz, 44100, 0.5f));
        efx_test::WriteFloats(dir.File("out.f32"), efx_test::Channel(out, 1));
        const std::string script = R"(
import sys, numpy as np
from scipy.fft import rfft, rfftfreq
y = np.fromfile(sys.argv[1], dtype=np.float32).astype(np.float64)[4096:]
y -= y.mean()
spec = np.abs(rfft(y * np.hanning(len(y)), 8 * len(y)))
f = rfftfreq(8 * len(y), 1 / 44100)
sel = f > 20
peak = f[sel][np.argmax(spec[sel])]
want = float(sys.argv[2])
print('peak', peak, 'expected', want)
sys.exit(0 if abs(peak / want - 1) < 0.005 else 1)
)";
        std::string output;
        EXPECT_TRUE(efx_test::RunNumpy(script, {dir.File("out.f32"), std::to_string(c.Expected)}, output)) << output;
    }
}

// Factor 1 gives every bin its own frequency and restores each frame's phases, so a tone
// whose periods fill the frame comes back as it went in, one latency late.
TEST(Pitchscale, UnityTuneReproducesTheInputAfterTheLatency)
{
    CardDriver card(efx::PitchscaleRizudUdivMain);
    card->SetParameter(kTune, 100);
    const float hz = 4.0f * 44100.0f / 64.0f;
    const std::vector<float> in = efx_test::Sine(20000, hz, 44100, 0.5f);
    const std::vector<float> out = card.Run(in);
    double err = 0, ref = 0;
    for (size_t i = 2 * 256; i < out.size(); ++i) {
        const double e = double(out[i]) - double(in[i - 2 * kLatency]);
        err += e * e;
        ref += double(in[i]) * in[i];
    }
    EXPECT_LT(10.0 * std::log10(err / ref), -60.0);
}

// The card's frames against the same algorithm in double precision (numpy), over half a second
// of two tones a few bins apart (left channel), at each rate and at factors that use the
// neighbour rule (2), leave bins empty (0.5) and land between bins (1.5): the strongest tone at
// the model's pitch within 1 cent and at its level within 0.1 dB, and the whole output within
// the case's limit of the model's. The float phases drift slowly from the double ones, the more
// the more frames and the higher the bins, so the limits sit some 7 dB above what the float
// form gives (-52 dB at 96 kHz, -95 dB at factor 1): a wrong bin or phase gives about 0 dB.
TEST(Pitchscale, FramesFollowADoublePrecisionModel)
{
    TLV_NEED(efx_test::HaveScipy(), "python3 with numpy and scipy");
    struct Case {
        int32_t Rate;
        float Tune;
        const char* LimitDb;
    };
    const Case cases[] = {
        {44100, 200, "-55"}, {44100, 50, "-80"}, {48000, 150, "-60"}, {96000, 200, "-45"}, {48000, 100, "-88"}};
    tlv_test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Rate) + " Hz, tune " + std::to_string(c.Tune));
        CardDriver card(efx::PitchscaleRizudUdivMain, c.Rate);
        card->SetParameter(kTune, c.Tune);
        const float bin = float(c.Rate) / 64.0f;
        std::vector<float> in = efx_test::Sine(size_t(c.Rate) / 2, 3.3f * bin, c.Rate, 0.4f);
        const std::vector<float> second = efx_test::Sine(in.size() / 2, 7.6f * bin, c.Rate, 0.2f);
        for (size_t i = 0; i < in.size(); ++i)
            in[i] += second[i];
        const std::vector<float> out = card.Run(in);
        efx_test::WriteFloats(dir.File("in.f32"), efx_test::Channel(in, 0));
        efx_test::WriteFloats(dir.File("out.f32"), efx_test::Channel(out, 0));
        std::string output;
        EXPECT_EQ(tlv_test::RunProgram({tlv_test::kSystemPython,
                                        tlv_test::SourcePath("tests/cards/effects/support/pitchscale_model.py"),
                                        dir.File("in.f32"), dir.File("out.f32"), std::to_string(c.Rate),
                                        std::to_string(c.Tune * 0.01f), c.LimitDb, "tone"},
                                       &output),
                  0)
            << output;
    }
}

TEST(Pitchscale, ReportsOutputEvenForSilence)
{
    TDSP_FFT_Pitchscale scaler;
    EXPECT_EQ(scaler.Latency(), int32_t(kLatency));
    CardDriver card(efx::PitchscaleRizudUdivMain);
    std::vector<float> z(size_t(2 * card.Frames())), out(z.size(), 1.0f);
    card.Block(z.data(), out.data());
    EXPECT_TRUE(card->OutputSounding);
    for (float v : out)
        ASSERT_EQ(v, 0.0f);
}

} // namespace
