/*
 * Checks which spectrum bins two cards multiply, clear or leave alone, by writing noise straight
 * into their channels and comparing exact results. Most tests follow one path: set parameters, run
 * a silent block through Primed, overwrite the channels with Fill, copy them into Spectra, call
 * ProcessSpectrum, then compare bin by bin. The order matters, since the block fixes the frame
 * size and the copy must precede the in-place change. One table of cases serves both cards, with a
 * carrier product added for the vocoder. Two further tests send audio through the whole card with
 * Run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "cards/effects/fft_effect_frame.h"
#include "support/effect_card_driver.h"
#include "support/seeded_noise.h"

namespace {

using efx_test::CardDriver;
using Range = std::pair<int32_t, int32_t>;

// Parameter indices as SetParameter takes them. Both cards under test use the same numbers, so the
// constants and the case table can be shared.
enum : int32_t {
    kFrq = 21,
    kFrqModAmt = 22,
    kAmt = 24,
    kAmtModAmt = 25,
    kSwap = 27,
    kMode = 28,
    kWidth = 29,
    kZero = 30
};

// Runs one silent block so the frame size and the views are taken.
TFX_FFTEffectBase& Primed(CardDriver& Card)
{
    // Two floats per frame. Parameters must be set before this call, because the frame size is
    // taken during the block. The returned reference points into Card and is valid only as long as
    // Card lives; a card of another type makes the cast throw.
    std::vector<float> z(size_t(2 * Card.Frames())), out(z.size());
    Card.Block(z.data(), out.data());
    return dynamic_cast<TFX_FFTEffectBase&>(*Card);
}

// Draws the real array first and then the imaginary one, so the values depend on the order of the
// Fill calls as well as on the seed. A silent fill draws nothing and leaves Gen where it was.
void Fill(TFFTChannel& C, std::mt19937& Gen, bool Silent = false)
{
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    for (TFFTArray* a : {&C.SpectrumRe, &C.SpectrumIm})
        for (float& v : *a)
            v = Silent ? 0.0f : d(Gen);
}

// A copy of both channels, in the order left real, left imaginary, right real, right imaginary.
// ProcessSpectrum overwrites its input, so the expected values have to come from a copy taken
// before it.
struct Spectra {
    std::vector<float> Values[4];
    explicit Spectra(const TFX_FFTEffectBase& F)
    {
        const TFFTArray* a[4] = {&F.Left.SpectrumRe, &F.Left.SpectrumIm, &F.Right.SpectrumRe, &F.Right.SpectrumIm};
        for (int k = 0; k < 4; ++k)
            Values[k].assign(a[k]->begin(), a[k]->end());
    }
};

bool In(const std::vector<Range>& Ranges, int32_t I)
{
    for (const Range& r : Ranges)
        if (I >= r.first && I <= r.second) return true;
    return false;
}

struct SelectionCase {
    const char* Name;
    // Mode 1 treats the bins below a, 2 those from a up, 3 those from a to b with both ends, and 4
    // those below a and from b up. Width counts only in modes 3 and 4. Mode 0 is random, and at
    // Frq 1000 it treats no bin.
    int32_t SizeValue, Mode, Frq, Width, Amt;
    bool Zero;
    // Both ends of a range are included. In "band zero clears its top bin", a = round(32 * 0.25) =
    // 8 and b = 8 + 8 = 16, so bins 8 to 16 are listed as treated, yet 16 is also listed as
    // cleared and must come out 0.
    std::vector<Range> Treated, Cleared; // cleared wins where both hold
};

// N = 64 (H = 32) unless said: "Frq" f gives a = round(32 f / 1000), "Width" w gives
// b = round(32 w / 1000) + a, at most 31.
const SelectionCase kSelectionCases[] = {
    {"low", 6, 1, 500, 100, 50, false, {{0, 15}}, {}},
    {"low zero", 6, 1, 500, 100, 50, true, {{0, 15}}, {{16, 31}}},
    {"low everything", 6, 1, 1000, 100, 50, false, {{0, 31}}, {}},
    {"low smallest at 8192", 13, 1, 1, 100, 50, false, {{0, 3}}, {}},
    {"high", 6, 2, 250, 100, 50, false, {{8, 31}}, {}},
    {"high zero", 6, 2, 250, 100, 50, true, {{8, 31}}, {{0, 7}}},
    {"band", 6, 3, 250, 250, 50, false, {{8, 16}}, {}},
    {"band zero clears its top bin", 6, 3, 250, 250, 50, true, {{8, 16}}, {{0, 7}, {16, 31}}},
    {"band to the top", 6, 3, 250, 1000, 50, false, {{8, 31}}, {}},
    {"reject", 6, 4, 250, 250, 50, false, {{0, 7}, {16, 31}}, {}},
    {"reject zero", 6, 4, 250, 250, 50, true, {{0, 7}, {16, 31}}, {{8, 16}}},
    {"amount 0", 6, 1, 500, 100, 0, false, {{0, 15}}, {}},
    {"random never above 1", 6, 0, 1000, 100, 50, false, {}, {}},
    {"random never above 1, zero", 6, 0, 1000, 100, 50, true, {}, {{0, 31}}},
};

void ExpectSelection(const SelectionCase& c, const Spectra& Before, const Spectra& After, int32_t N,
                     const Spectra* Carrier)
{
    // The amount is a percentage: 50 gives a gain of 0.5, 100 leaves a bin as it is, and 200
    // doubles it.
    const float g = float(c.Amt) * 0.01f;
    for (int32_t i = 0; i < N; ++i)
        for (int k = 0; k < 4; ++k) {
            const float before = Before.Values[k][size_t(i)];
            float expect = before;
            // The upper half of the frame must be zero in every case, whatever the mode and even
            // without Zero. The cleared ranges are tested before the treated ones so that they win
            // where both hold.
            if (i >= N / 2 || In(c.Cleared, i))
                expect = 0.0f;
            else if (In(c.Treated, i))
                expect = (Carrier ? before * Carrier->Values[k][size_t(i)] : before) * g;
            // The comparison is exact, so the expected product is rounded in a fixed order: input
            // times carrier first, then the gain. A mismatch leaves this helper only, and the
            // caller goes on with its next case.
            ASSERT_EQ(After.Values[k][size_t(i)], expect) << "bin " << i << " part " << k;
        }
}

TEST(UniversalFFT, ModesTreatClearOrKeepTheTabledBins)
{
    for (const SelectionCase& c : kSelectionCases) {
        SCOPED_TRACE(c.Name);
        CardDriver card(efx::UniversalFFTRizudUdivMain);
        const std::pair<int32_t, float> settings[] = {{TFX_FFTEffectBase::kFFTSize, float(c.SizeValue)},
                                                      {kMode, float(c.Mode)},
                                                      {kFrq, float(c.Frq)},
                                                      {kWidth, float(c.Width)},
                                                      {kAmt, float(c.Amt)},
                                                      {kZero, c.Zero ? 1.0f : 0.0f}};
        for (auto [index, value] : settings)
            card->SetParameter(index, value);
        TFX_FFTEffectBase& f = Primed(card);
        std::mt19937 gen(3);
        Fill(f.Left, gen);
        Fill(f.Right, gen);
        const Spectra before(f);
        f.ProcessSpectrum();
        ExpectSelection(c, before, Spectra(f), f.FrameSize(), nullptr);
    }
}

TEST(FFTVocoder, TreatedBinsAreTheProductsPartByPart)
{
    for (const SelectionCase& c : kSelectionCases) {
        SCOPED_TRACE(c.Name);
        CardDriver card(efx::FFTVocoderRizudUdivMain);
        card->SetParameter(TFX_FFTEffectBase::kFFTSize, float(c.SizeValue));
        card->SetParameter(kMode, float(c.Mode));
        card->SetParameter(kFrq, float(c.Frq));
        card->SetParameter(kWidth, float(c.Width));
        card->SetParameter(kAmt, float(c.Amt));
        card->SetParameter(kZero, c.Zero ? 1.0f : 0.0f);
        auto& f = dynamic_cast<TFX_FFTEffect2In&>(Primed(card));
        std::mt19937 gen(4);
        Fill(f.Left, gen);
        Fill(f.Right, gen);
        Fill(f.CarrierLeft, gen);
        Fill(f.CarrierRight, gen);
        const Spectra before(f);
        Spectra carrier(f);
        const TFFTArray* a[4] = {&f.CarrierLeft.SpectrumRe, &f.CarrierLeft.SpectrumIm, &f.CarrierRight.SpectrumRe,
                                 &f.CarrierRight.SpectrumIm};
        // The Spectra constructor copies the main input, so all four parts are replaced here by
        // the carrier's, in the same order, to let index k mean the same part in both.
        for (int k = 0; k < 4; ++k)
            carrier.Values[k].assign(a[k]->begin(), a[k]->end());
        f.ProcessSpectrum();
        ExpectSelection(c, before, Spectra(f), f.FrameSize(), &carrier);
    }
}

TEST(FFTVocoder, SilentCarrierClearsTreatedBinsAndPassesTheOthers)
{
    CardDriver card(efx::FFTVocoderRizudUdivMain);
    card->SetParameter(TFX_FFTEffectBase::kFFTSize, 6);
    card->SetParameter(kMode, 1);
    card->SetParameter(kFrq, 500);
    auto& f = dynamic_cast<TFX_FFTEffect2In&>(Primed(card));
    std::mt19937 gen(5);
    Fill(f.Left, gen);
    Fill(f.Right, gen);
    Fill(f.CarrierLeft, gen, true);
    Fill(f.CarrierRight, gen, true);
    const Spectra before(f);
    f.ProcessSpectrum();
    const Spectra after(f);
    // Frq 500 puts the edge at bin 16. Below it the product with a zero carrier is 0 whatever the
    // amount; from 16 up the bins pass unchanged because Zero was not switched on.
    for (int k = 0; k < 4; ++k)
        for (size_t i = 0; i < 32; ++i)
            ASSERT_EQ(after.Values[k][i], i < 16 ? 0.0f : before.Values[k][i]) << i;
}

// With swap each real result comes from the imaginary input and the other way round.
TEST(UniversalFFT, SwapTakesTheOtherPartOfEachBin)
{
    CardDriver card(efx::UniversalFFTRizudUdivMain);
    card->SetParameter(TFX_FFTEffectBase::kFFTSize, 6);
    card->SetParameter(kMode, 1);
    card->SetParameter(kFrq, 1000);
    // A gain of 2 is exact in floating point, which permits EXPECT_EQ, and it also tells a treated
    // bin from one that merely passed.
    card->SetParameter(kAmt, 200);
    card->SetParameter(kSwap, 1);
    TFX_FFTEffectBase& f = Primed(card);
    std::mt19937 gen(6);
    Fill(f.Left, gen);
    Fill(f.Right, gen);
    const Spectra before(f);
    f.ProcessSpectrum();
    const Spectra after(f);
    for (size_t i = 0; i < 32; ++i) {
        EXPECT_EQ(after.Values[0][i], before.Values[1][i] * 2.0f);
        EXPECT_EQ(after.Values[1][i], before.Values[0][i] * 2.0f);
        EXPECT_EQ(after.Values[2][i], before.Values[3][i] * 2.0f);
        EXPECT_EQ(after.Values[3][i], before.Values[2][i] * 2.0f);
    }
}

// Only the positive half of the spectrum is heard: a tone through bins all treated by 1
// comes out at half its amplitude, 8192 samples late.
TEST(UniversalFFT, TreatedBinsAreHeardAtHalfAmplitude)
{
    CardDriver card(efx::UniversalFFTRizudUdivMain);
    card->SetParameter(kMode, 1);
    card->SetParameter(kFrq, 1000);
    card->SetParameter(kAmt, 100);
    // A whole number of periods in every frame, so no frame leaks into the cleared bins.
    const float hz = 186.0f * 44100.0f / 8192.0f;
    const std::vector<float> in = efx_test::Sine(30000, hz, 44100, 0.5f);
    const std::vector<float> out = card.Run(in);
    float worst = 0;
    // The index counts floats, two per frame, so the delay of 8192 samples is 2 * 8192 entries.
    // The comparison starts 4096 samples after the delay has passed, which keeps the onset of the
    // tone out of it.
    for (size_t i = 2 * (8192 + 4096); i < out.size(); ++i)
        worst = std::max(worst, std::fabs(out[i] - 0.5f * in[i - 2 * 8192]));
    EXPECT_LT(worst, 1e-4f);
}

// The amount modulator can push the gain below zero; the gain stops at 0 instead.
TEST(UniversalFFT, AmountModulationNeverTurnsTheGainNegative)
{
    CardDriver card(efx::UniversalFFTRizudUdivMain);
    card->SetParameter(kMode, 1);
    card->SetParameter(kFrq, 1000);
    card->SetParameter(kAmt, 10);
    card->SetParameter(kAmtModAmt, 1000);
    TFX_FFTEffectBase& f = Primed(card);
    int negativeHalves = 0;
    for (int block = 0; block < 400; ++block) {
        std::vector<float> z(size_t(2 * card.Frames())), out(z.size());
        card.Block(z.data(), out.data());
        // Written after the block, so nothing the block left in this array matters. With ones as
        // input, bin 1 holds the gain itself after ProcessSpectrum.
        f.Left.SpectrumRe.fill(1.0f);
        f.ProcessSpectrum();
        ASSERT_GE(f.Left.SpectrumRe[1], 0.0f);
        if (f.Left.SpectrumRe[1] == 0.0f) ++negativeHalves;
    }
    // Without a gain that reached 0 at least once, the check against negative values could pass
    // merely because the modulation never went low enough.
    EXPECT_GT(negativeHalves, 0);
}

TEST(UniversalFFT, RandomModeRepeatsFromTheSameSeed)
{
    const std::vector<float> in = efx_test::Noise(20000, 9);
    std::vector<float> outs[2];
    for (auto& out : outs) {
        CardDriver card(efx::UniversalFFTRizudUdivMain);
        card->SetParameter(TFX_FFTEffectBase::kFFTSize, 9);
        card->SetParameter(kMode, 0);
        card->SetParameter(kFrqModAmt, 300);
        out = card.Run(in);
    }
    // Each run builds a new card, so equal output means the random choices start from the same
    // state every time. The energy check below rules out two runs that agree only because both are
    // silent.
    EXPECT_EQ(outs[0], outs[1]);
    double energy = 0;
    for (float v : outs[0])
        energy += double(v) * v;
    EXPECT_GT(energy, 1.0);
}

} // namespace
