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
