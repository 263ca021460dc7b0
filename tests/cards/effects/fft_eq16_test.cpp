/*
 * Checks the sixteen-band equaliser card first on bare numbers, then by ear. The exact test fills
 * the channels' spectra with random values, calls ProcessSpectrum directly and compares every bin.
 * The other two render audio through the driver, write it to a temporary directory and let a
 * Python script measure it. Those scripts print what they measured and report through their exit
 * status.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "cards/effects/fft_effect_frame.h"
#include "require_tools.h"
#include "support/effect_card_driver.h"
#include "support/numpy_check.h"
#include "support/seeded_noise.h"

namespace {

using efx_test::CardDriver;

// kBand1 opens a run of sixteen indices, 21 to 36, so a loop reaches band n by adding n.
enum : int32_t { kBand1 = 21, kAllowMod = 37, kBands = 38, kModAmt1 = 39, kModFrq1 = 55 };

// Settings reach the frame only when a block starts, so one silent stereo block is run before the
// frame is inspected. The cast throws if the card is no FFT effect, and the reference lasts only
// as long as the card does.
TFX_FFTEffectBase& Primed(CardDriver& Card)
{
    std::vector<float> z(size_t(2 * Card.Frames())), out(z.size());
    Card.Block(z.data(), out.data());
    return dynamic_cast<TFX_FFTEffectBase&>(*Card);
}

// Band n's amount is n x 0.1; Band(i) names the band that shapes bin i of the positive half.
TEST(SixteenBandEQ, BinsGoToTheirBandsAtEveryFrameSize)
{
    struct Case {
        const char* Name;
        int32_t SizeValue, Bands;
        std::function<int32_t(int32_t)> Band;
    };
    // Bands are h / Bands bins wide, rounded down but at least one. N 16 has 8 positive bins, so 3
    // bands get 2 bins each, and the left-over bins 6 and 7 fall to index 3, a fourth band beyond
    // the count.
    const Case cases[] = {
        {"N 8, more bands than bins: one bin each", 3, 8, [](int32_t i) { return i; }},
        {"N 16 with 16 bands", 4, 16, [](int32_t i) { return i; }},
        {"N 16 with 3 bands", 4, 3, [](int32_t i) { return i / 2; }},
        {"N 8192 with 16 bands of 256", 13, 16, [](int32_t i) { return i / 256; }},
        {"N 8192 with 3 bands: the last bin takes Band4", 13, 3, [](int32_t i) { return i / 1365; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        CardDriver card(efx::SixteenBandEQRizudUdivMain);
        card->SetParameter(TFX_FFTEffectBase::kFFTSize, float(c.SizeValue));
        card->SetParameter(kBands, float(c.Bands));
        for (int32_t n = 0; n < 16; ++n)
            card->SetParameter(kBand1 + n, float(10 * (n + 1)));
        TFX_FFTEffectBase& f = Primed(card);
        const int32_t size = f.FrameSize(), h = size / 2;
        ASSERT_EQ(size, 1 << c.SizeValue);
        std::mt19937 gen(2);
        std::uniform_real_distribution<float> d(-1.0f, 1.0f);
        // The negative half is filled too, otherwise finding zeros there would prove nothing.
        for (TFFTChannel* ch : {&f.Left, &f.Right})
            for (TFFTArray* a : {&ch->SpectrumRe, &ch->SpectrumIm})
                for (float& v : *a)
                    v = d(gen);
        // A copy, because ProcessSpectrum overwrites the array in place.
        const TFFTArray before = f.Right.SpectrumIm;
        f.ProcessSpectrum();
        for (int32_t i = 0; i < size; ++i) {
            // Multiplied in float in this order because the comparison is exact. With N 16 and 3
            // bands, bin 7 is in band index 3, so its factor is 40 x 0.01.
            const float expect = i < h ? before[size_t(i)] * (float(10 * (c.Band(i) + 1)) * 0.01f) : 0.0f;
            ASSERT_EQ(f.Right.SpectrumIm[size_t(i)], expect) << "bin " << i;
        }
    }
}

// Each band's gain, measured on noise as the bin-averaged power ratio of output to input, is
// its amount at half amplitude (only the positive half of the spectrum is heard).
TEST(SixteenBandEQ, BandGainsOnNoiseMatchTheirAmounts)
{
    TLV_NEED(efx_test::HaveScipy(), "python3 with numpy and scipy");
    CardDriver card(efx::SixteenBandEQRizudUdivMain);
    card->SetParameter(kBands, 4);
    // In percent; the script repeats them as factors 0.5 to 4.0, so both lists must change
    // together.
    const float amounts[4] = {50, 100, 200, 400};
    for (int32_t n = 0; n < 4; ++n)
        card->SetParameter(kBand1 + n, amounts[n]);
    const std::vector<float> in = efx_test::Noise(44100 * 3, 21);
    const std::vector<float> out = card.Run(in);
    tlv_test::TempDir dir;
    efx_test::WriteFloats(dir.File("in.f32"), efx_test::Channel(in, 0));
    efx_test::WriteFloats(dir.File("out.f32"), efx_test::Channel(out, 1));
    // Output leads with 8192 samples of delay. Dropping 12288 from it and 4096 from the input
    // lines the two up and skips the first half frame. A tenth of each band is left out at both
    // edges, where neighbouring gains mix: band 0 is judged from about 551 to 4961 Hz.
    const std::string script = R"(
import sys, numpy as np
from scipy.signal import welch
d = sys.argv[1]
x = np.fromfile(d + '/in.f32', dtype=np.float32).astype(np.float64)
y = np.fromfile(d + '/out.f32', dtype=np.float32).astype(np.float64)
skip = 8192 + 4096
y = y[skip:]
x = x[skip - 8192 : skip - 8192 + len(y)]
f, px = welch(x, fs=44100, nperseg=2048)
_, py = welch(y, fs=44100, nperseg=2048)
ok = True
for band, amount in enumerate([0.5, 1.0, 2.0, 4.0]):
    lo, hi = band * 44100 / 8, (band + 1) * 44100 / 8
    width = hi - lo
    sel = (f > lo + 0.1 * width) & (f < hi - 0.1 * width)
    gain = np.sqrt(np.mean(py[sel]) / np.mean(px[sel]))
    db = 20 * np.log10(gain / (0.5 * amount))
    print(band, gain, db)
    ok = ok and abs(db) < 0.5
sys.exit(0 if ok else 1)
)";
    std::string output;
    EXPECT_TRUE(efx_test::RunNumpy(script, {dir.Path()}, output)) << output;
}

// The modulators advance once per block; a band's gain then swings at speed x blocks per
// second / 4 hertz. Measured as the envelope of a tone in the band.
TEST(SixteenBandEQ, BandModulatorMovesTheGainAtItsRate)
{
    TLV_NEED(efx_test::HaveScipy(), "python3 with numpy and scipy");
    struct Case {
        int32_t ModFrq;
    };
    // Twelve steps apart, so the second modulator runs at half the speed of the first.
    const Case cases[] = {{176}, {164}};
    tlv_test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ModFrq);
        CardDriver card(efx::SixteenBandEQRizudUdivMain);
        // Frames of 256 samples hop by 128, short enough for the envelope to follow the
        // modulation.
        card->SetParameter(TFX_FFTEffectBase::kFFTSize, 8);
        card->SetParameter(kBands, 1);
        card->SetParameter(kAllowMod, 1);
        card->SetParameter(kModAmt1, 100);
        card->SetParameter(kModFrq1, float(c.ModFrq));
        // The centre of bin 10, about 1723 Hz: ten whole cycles a frame.
        const float hz = 10.0f * 44100.0f / 256.0f;
        const std::vector<float> out = card.Run(efx_test::Sine(44100 * 4, hz, 44100, 0.5f));
        efx_test::WriteFloats(dir.File("out.f32"), efx_test::Channel(out, 0));
        const double speed = 6.875 * std::exp2((c.ModFrq - 101) / 12.0) * 0.0001;
        // For 176 the speed is about 0.0523 a block; with 44-sample blocks that makes about 13.1
        // Hz.
        const double rate = speed * (44100.0 / card.Frames()) / 4.0;
        // The mean is removed so that the steady level cannot win the peak search. Padding to 16
        // times the length narrows the bin spacing from about 0.28 to 0.017 Hz, fine enough for
        // the 3% tolerance.
        const std::string script = R"(
import sys, numpy as np
from scipy.signal import hilbert
y = np.fromfile(sys.argv[1], dtype=np.float32).astype(np.float64)[16384:]
env = np.abs(hilbert(y))
env -= env.mean()
spec = np.abs(np.fft.rfft(env * np.hanning(len(env)), 16 * len(env)))
f = np.fft.rfftfreq(16 * len(env), 1 / 44100)
sel = (f > 1) & (f < 200)
peak = f[sel][np.argmax(spec[sel])]
want = float(sys.argv[2])
print('envelope', peak, 'expected', want)
sys.exit(0 if abs(peak / want - 1) < 0.03 else 1)
)";
        std::string output;
        EXPECT_TRUE(efx_test::RunNumpy(script, {dir.File("out.f32"), std::to_string(rate)}, output)) << output;
    }
}

} // namespace
