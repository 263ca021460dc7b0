/*
 * Feeds two separate stereo signals to the convolution card and three vocoder cards and checks
 * what comes out. Run2 is the common path: it cuts both signals into blocks, passes them through
 * Process and returns the joined output, which the tests hold against closed formulas, a numpy
 * script, reference equaliser sections or a second run. Cards carry state from block to block, so
 * runs that are compared with each other start from newly made cards, with parameters set before
 * the first block. Gains are in percent, which is why expectations multiply them by 0.01.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "dsp/equalisers.h"
#include "dsp/rate_info.h"
#include "require_tools.h"
#include "support/effect_card_driver.h"
#include "support/numpy_check.h"
#include "support/seeded_noise.h"

namespace {

using efx_test::CardDriver;

// The meaning of an index past kGain depends on the card: 13 is the sum length on the convolution
// card, while the EQVocoder test sends its section frequency of 2500 to the same index.
enum : int32_t { kDry = 10, kWet = 11, kGain = 12, kIRLen = 13 };

// Both inputs set apart, whole blocks through the card's Process.
std::vector<float> Run2(CardDriver& Card, const std::vector<float>& First, const std::vector<float>& Second)
{
    // Samples are interleaved left and right, so a block holds twice as many floats as frames.
    const size_t n = size_t(2 * Card.Frames());
    // Integer division drops a partial last block: with 44 frames to a block, n is 88 and 1000
    // floats give 11 blocks, or 968 floats. Callers therefore loop over the size of the result,
    // not of the input. Second must be at least as long as the result.
    std::vector<float> out(First.size() / n * n);
    for (size_t b = 0; b + n <= out.size(); b += n) {
        std::copy_n(First.data() + b, n, Card->InputBlock(0));
        std::copy_n(Second.data() + b, n, Card->InputBlock(1));
        Card->Process();
        std::copy_n(Card->OutputBlock(0), n, out.data() + b);
    }
    return out;
}

TEST(TwoInputCards, InputsAreNamed)
{
    struct Case {
        efx_test::Factory Make;
        const char *First, *FirstHint, *Second, *SecondHint;
    };
    const Case cases[] = {
        {efx::FFTVocoderRizudUdivMain, "M", "Input signal for modulator", "C", "Input signal for carrier"},
        {efx::SixteenBandVocoderRizudUdivMain, "Modulator", "Input signal for modulator", "Carrier",
         "Input signal for carrier"},
        {efx::EQVocoderRizudUdivMain, "Modulator", "Input signal for modulator", "Carrier", "Input signal for carrier"},
        {efx::ConvolutionRizudUdivMain, "In", "Input signal", "IR", "Impulse response input"},
    };
    for (const Case& c : cases) {
        CardDriver card(c.Make);
        SCOPED_TRACE(card->EffectName);
        // A wrong count ends the test here, before the indexing below could run past the end of
        // the list.
        ASSERT_EQ(card->AudioInputCount, 2);
        ASSERT_EQ(card->AudioInputs.size(), 2u);
        EXPECT_EQ(card->AudioInputs[0].InputChannel->Caption, c.First);
        EXPECT_EQ(card->AudioInputs[0].InputChannel->Description, c.FirstHint);
        EXPECT_EQ(card->AudioInputs[1].InputChannel->Caption, c.Second);
        EXPECT_EQ(card->AudioInputs[1].InputChannel->Description, c.SecondHint);
        EXPECT_EQ(card->AudioOutputCount, 1);
    }
}

// Each output sample is the input sample times the sum of the impulse-response input's
// previous IRLen samples, times the gain; checked against numpy for tabled lengths.
TEST(Convolution, OutputIsTheInputTimesTheRunningImpulseSum)
{
    TLV_NEED(efx_test::HaveScipy(), "python3 with numpy and scipy");
    struct Case {
        int32_t Length;
        float Gain;
    };
    // With length 4, output frame f is x[f] times h[f-4] + h[f-3] + h[f-2] + h[f-1], so the
    // impulse sample of the same frame is not yet in the sum. Length 1 leaves just the previous
    // sample, and -250 inverts the signal and scales it by 2.5.
    const Case cases[] = {{1, 100}, {4, 100}, {37, -250}, {256, 30}};
    const std::vector<float> x = efx_test::Noise(3000, 1);
    const std::vector<float> h = efx_test::Noise(3000, 2);
    tlv_test::TempDir dir;
    efx_test::WriteFloats(dir.File("x.f32"), x);
    efx_test::WriteFloats(dir.File("h.f32"), h);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Length);
        CardDriver card(efx::ConvolutionRizudUdivMain);
        card->SetParameter(kIRLen, float(c.Length));
        card->SetParameter(kGain, c.Gain);
        const std::vector<float> y = Run2(card, x, h);
        efx_test::WriteFloats(dir.File("y.f32"), y);
        // The script cuts its arrays to len(y) because Run2 may have dropped a tail. The error is
        // relative to the largest expected magnitude, with a floor of 1, so small expectations are
        // held to an absolute 1e-4.
        const std::string script = R"(
import sys, numpy as np
d, n, g = sys.argv[1], int(sys.argv[2]), float(sys.argv[3]) * 0.01
x = np.fromfile(d + '/x.f32', dtype=np.float32).astype(np.float64).reshape(-1, 2)
h = np.fromfile(d + '/h.f32', dtype=np.float32).astype(np.float64).reshape(-1, 2)
y = np.fromfile(d + '/y.f32', dtype=np.float32).astype(np.float64).reshape(-1, 2)
# the sum of h over the n samples before each one: a moving sum, delayed by one
ones = np.ones(n)
err = 0
for c in range(2):
    s = np.convolve(h[:, c], ones)[: len(h)]
    s = np.concatenate(([0.0], s[:-1]))
    want = x[: len(y), c] * s[: len(y)] * g
    err = max(err, np.max(np.abs(y[:, c] - want)) / max(1.0, np.max(np.abs(want))))
print('error', err)
sys.exit(0 if err < 1e-4 else 1)
)";
        std::string output;
        EXPECT_TRUE(efx_test::RunNumpy(script, {dir.Path(), std::to_string(c.Length), std::to_string(c.Gain)}, output))
            << output;
    }
}

TEST(Convolution, ConstantImpulseInputScalesByItsLength)
{
    for (int32_t n : {1, 7, 256}) {
        CardDriver card(efx::ConvolutionRizudUdivMain);
        card->SetParameter(kIRLen, float(n));
        card->SetParameter(kGain, 50);
        const std::vector<float> x = efx_test::Noise(1000, 4);
        const std::vector<float> y = Run2(card, x, std::vector<float>(x.size(), 0.25f));
        // Frame 300 lies beyond the longest length, 256, so the sum is full for all three lengths.
        // For 256 the output is 256 * 0.25 * 0.5 = 32 times the input, and the tolerance grows
        // with n as the output does.
        for (size_t i = 2 * 300; i < y.size(); ++i)
            ASSERT_NEAR(y[i], float(n) * 0.25f * x[i] * 0.5f, 1e-5f * float(n)) << n << " " << i;
    }
}

// An infinity in the impulse-response input spoils only the samples whose sum holds it.
TEST(Convolution, AnInfiniteImpulseSampleLeavesTheOutputWhenItLeavesTheSum)
{
    CardDriver card(efx::ConvolutionRizudUdivMain);
    card->SetParameter(kIRLen, 4);
    card->SetParameter(kGain, 100);
    const std::vector<float> x(2 * 200, 0.5f);
    std::vector<float> h(x.size(), 0.25f);
    h[2 * 10] = INFINITY;      // left, inside the first block
    h[2 * 60 + 1] = -INFINITY; // right, in a later one
    const std::vector<float> y = Run2(card, x, h);
    // Frames 0 to 3 are left out because the four-sample sum is still filling. After that an
    // unaffected channel gives 0.5 * (4 * 0.25) = 0.5.
    for (size_t f = 4; f < y.size() / 2; ++f) {
        SCOPED_TRACE(f);
        // The sum lags by one frame, so the sample at frame 10 is held by frames 11 to 14. A
        // running sum that added infinity and later subtracted it would become NaN and stay so;
        // finite output from frame 15 on rules that out.
        const bool leftHeld = f >= 11 && f <= 14, rightHeld = f >= 61 && f <= 64;
        EXPECT_EQ(std::isfinite(y[2 * f]), !leftHeld);
        EXPECT_EQ(std::isfinite(y[2 * f + 1]), !rightHeld);
        if (!leftHeld) {
            EXPECT_FLOAT_EQ(y[2 * f], 0.5f * 4 * 0.25f);
        }
        if (!rightHeld) {
            EXPECT_FLOAT_EQ(y[2 * f + 1], 0.5f * 4 * 0.25f);
        }
    }
}

// The sections of Vocoder16 sit at 6 dB in every band, a plain gain of 2 each.
TEST(Vocoder16, OutputIsTheProductOfBothInputsTimesFourAndTheGain)
{
    CardDriver card(efx::SixteenBandVocoderRizudUdivMain);
    card->SetParameter(kGain, 150);
    const std::vector<float> m = efx_test::Noise(2000, 5), c = efx_test::Noise(2000, 6);
    const std::vector<float> y = Run2(card, m, c);
    // The factor is 2 * 2 * 1.5 = 6, applied sample by sample with no influence from earlier
    // samples.
    for (size_t i = 0; i < y.size(); ++i)
        ASSERT_FLOAT_EQ(y[i], 2.0f * m[i] * (2.0f * c[i]) * (150 * 0.01f)) << i;
}

// Section 1 of each chain, the carrier's equalised signal rectified; built beside the card
// from the same sections.
TEST(EQVocoder, RectifiedCarrierTimesModulatorThroughTheFirstSections)
{
    CardDriver card(efx::EQVocoderRizudUdivMain);
    // Index 13 is the frequency, 16 the width in thousandths, 19, 22 and 25 the low, mid and high
    // gains in percent, and 12 the output gain. The references below do not mirror 14 and 20, so a
    // match also requires that these two leave the output unchanged.
    const std::pair<int32_t, float> settings[] = {{13, 2500}, {16, 300}, {19, 500}, {22, -300},
                                                  {25, 200},  {14, 90},  {20, 900}, {12, 80}};
    for (auto [index, value] : settings)
        card->SetParameter(index, value);
    const std::vector<float> m = efx_test::Noise(2000, 7), c = efx_test::Noise(2000, 8);
    const std::vector<float> y = Run2(card, m, c);
    // Elements 0 and 1 take the modulator's left and right, 2 and 3 the carrier's. Channels cannot
    // share a section, because its output depends on the samples it has already seen.
    TDSP3BandEQ ref[4];
    for (TDSP3BandEQ& s : ref) {
        s.FollowSharedInfo();
        s.SetInfo(card.Rate);
        s.SetFrequency(2500);
        s.SetWidth(300 * 0.001f);
        s.SetLowGain(500 * 0.01f);
        s.SetMidGain(-300 * 0.01f);
        s.SetHighGain(200 * 0.01f);
    }
    auto run = [](TDSP3BandEQ& s, float x) {
        s.InputValue = x;
        s.Process();
        return s.OutputValue;
    };
    for (size_t i = 0; i < y.size(); ++i) {
        const size_t ch = i & 1;
        // Both calls advance a filter, so a section must get its channel's samples once and in
        // order. Which call runs first does not matter, as they work on different sections.
        const float want = std::fabs(run(ref[2 + ch], c[i])) * run(ref[ch], m[i]) * (80 * 0.01f);
        ASSERT_FLOAT_EQ(y[i], want) << i;
    }
    // The carrier's sign is not heard.
    CardDriver flipped(efx::EQVocoderRizudUdivMain);
    for (auto [index, value] : settings)
        flipped->SetParameter(index, value);
    std::vector<float> negative = c;
    for (float& v : negative)
        v = -v;
    // Exact equality can be asked for because negating the input of a linear filter changes just
    // the sign of its values, and the rectifier removes that.
    EXPECT_EQ(Run2(flipped, m, negative), y);
}

TEST(TwoInputCards, SilentCarrierIsSilentAndDryWetAreNotHeard)
{
    const efx_test::Factory cards[] = {efx::SixteenBandVocoderRizudUdivMain, efx::EQVocoderRizudUdivMain,
                                       efx::ConvolutionRizudUdivMain, efx::FFTVocoderRizudUdivMain};
    const std::vector<float> m = efx_test::Noise(12000, 9), c = efx_test::Noise(12000, 10);
    for (efx_test::Factory make : cards) {
        CardDriver plain(make);
        SCOPED_TRACE(plain->EffectName);
        const std::vector<float> y = Run2(plain, m, c);
        CardDriver moved(make);
        moved->SetParameter(kDry, 150);
        moved->SetParameter(kWet, -120);
        // Both cards start without history and get the same input, so an exact match means that
        // indices 10 and 11 do not reach the output.
        EXPECT_EQ(Run2(moved, m, c), y);
        if (make == efx::FFTVocoderRizudUdivMain) continue; // untreated bins pass the modulator
        CardDriver silent(make);
        // Minus zero compares equal to 0.0f, so a negative sample times a silent second input
        // still passes.
        for (float v : Run2(silent, m, std::vector<float>(c.size(), 0.0f)))
            ASSERT_EQ(v, 0.0f);
    }
}

} // namespace
