/*
 * Tests the frame shared by the FFT cards, using a subclass that leaves the spectrum alone, so the
 * wet path must give back its input, delayed and scaled. The driver sets parameters and feeds
 * blocks, and the tests then read the output or cast the card back to PlainFrame to look inside.
 * The transform is also compared with numpy and with the library's own routines. Parameters must
 * be set before the block that is meant to use them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cards/effects/fft_effect_frame.h"
#include "dsp/fft.h"
#include "render_scope.h"
#include "require_tools.h"
#include "support/effect_card_driver.h"
#include "support/numpy_check.h"
#include "support/seeded_noise.h"

namespace {

using efx_test::CardDriver;

// The frame with the spectrum left as it is; keeps the first frame it transformed.
class PlainFrame : public TFX_FFTEffectBase {
public:
    // Runs once the frame has been transformed, so FrameRe still holds the transform's input and
    // the Spectrum arrays its result. Copying all three in one call keeps them a matching set.
    void ProcessSpectrum() override
    {
        // A filled Frame marks the capture as done, so later frames cannot replace it.
        if (!Capture || !Frame.empty()) return;
        // The arrays have a fixed size; just the first FrameSize() entries belong to the current
        // frame.
        const size_t n = size_t(FrameSize());
        Frame.assign(Left.FrameRe.begin(), Left.FrameRe.begin() + std::ptrdiff_t(n));
        Re.assign(Left.SpectrumRe.begin(), Left.SpectrumRe.begin() + std::ptrdiff_t(n));
        Im.assign(Left.SpectrumIm.begin(), Left.SpectrumIm.begin() + std::ptrdiff_t(n));
    }
    // Off unless a test asks: the copies allocate, which would upset the test that counts
    // allocations.
    bool Capture = false;
    std::vector<float> Frame, Re, Im;
};

// Only the handle leaves here. The tests' static_cast back to PlainFrame is valid because their
// cards are made by this function.
TDSPPLuginX** MakePlainFrame() { return (new PlainFrame)->GetHandle(); }

// The wet path's delay in sample frames, the same at every frame size: N 8 comes out as late as N
// 8192.
constexpr size_t kDelay = 8192;

TEST(FFTFrame, DryAndWetPathsAtEveryFrameSize)
{
    struct Case {
        float Dry, Wet;
        int32_t SizeValue, Osamp;
    };
    // SizeValue is a power of two, so 3 means 8 samples and 13 means 8192. Negative levels check
    // that the sign is kept.
    const Case cases[] = {
        {100, 0, 13, 2}, {-100, 0, 6, 2}, {0, 100, 3, 2},   {0, 100, 6, 2},  {0, 100, 10, 2},
        {0, 100, 13, 2}, {0, 100, 10, 1}, {0, 100, 10, 64}, {0, -100, 8, 2},
    };
    const std::vector<float> in = efx_test::Noise(22000, 11);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.SizeValue) + " osamp " + std::to_string(c.Osamp) + " wet " +
                     std::to_string(c.Wet));
        CardDriver card(MakePlainFrame);
        card->SetParameter(TFX_FFTEffectBase::kDryOut, c.Dry);
        card->SetParameter(TFX_FFTEffectBase::kWetOut, c.Wet);
        card->SetParameter(TFX_FFTEffectBase::kFFTSize, float(c.SizeValue));
        card->SetParameter(TFX_FFTEffectBase::kOsamp, float(c.Osamp));
        const std::vector<float> out = card.Run(in);
        auto& frame = static_cast<PlainFrame&>(*card);
        const int32_t n = 1 << c.SizeValue;
        // Read after Run, since the new size is taken when a block starts.
        EXPECT_EQ(frame.FrameSize(), n);
        EXPECT_EQ(frame.HopSize(), n / 2) << "any oversampling works as 2";
        if (c.Wet == 0) {
            // The dry path alone: undelayed and exact.
            for (size_t i = 0; i < out.size(); ++i)
                ASSERT_EQ(out[i], in[i] * (c.Dry * 0.01f)) << i;
            continue;
        }
        // The first frame's rising half has no predecessor to complete it.
        const size_t from = 2 * (kDelay + size_t(n / 2));
        // Guards against a loop that compares nothing. At N 8192 the comparison starts at 24576 of
        // 44000 interleaved values.
        ASSERT_LT(from, out.size());
        float worst = 0;
        // The delay is doubled because left and right alternate; an even offset also keeps each
        // channel compared with itself.
        for (size_t i = from; i < out.size(); ++i)
            worst = std::max(worst, std::fabs(out[i] - in[i - 2 * kDelay] * (c.Wet * 0.01f)));
        // Unlike the dry path, this one passes through two transforms, so rounding is allowed for.
        EXPECT_LT(worst, 1e-5f);
    }
}

// Our forward transform sums x[n] e^(+2 pi i nk/N), the conjugate of numpy's for real frames.
TEST(FFTFrame, ForwardTransformEqualsNumpy)
{
    TLV_NEED(efx_test::HaveScipy(), "python3 with numpy and scipy");
    tlv_test::TempDir dir;
    for (int32_t sizeValue : {4, 10, 13}) {
        SCOPED_TRACE(sizeValue);
        CardDriver card(MakePlainFrame);
        card->SetParameter(TFX_FFTEffectBase::kFFTSize, float(sizeValue));
        auto& frame = static_cast<PlainFrame&>(*card);
        // Must be set before Run, or the frames go by without being kept.
        frame.Capture = true;
        card.Run(efx_test::Noise(9000, 5));
        // Also fails if no frame was captured, before the script gets empty files.
        ASSERT_EQ(frame.Frame.size(), size_t(1) << sizeValue);
        efx_test::WriteFloats(dir.File("x.f32"), frame.Frame);
        efx_test::WriteFloats(dir.File("re.f32"), frame.Re);
        efx_test::WriteFloats(dir.File("im.f32"), frame.Im);
        // The error is taken relative to the largest bin, so bins close to zero cannot inflate it.
        const std::string script = R"(
import sys, numpy as np
d = sys.argv[1]
x = np.fromfile(d + '/x.f32', dtype=np.float32).astype(np.float64)
ours = np.fromfile(d + '/re.f32', dtype=np.float32) + 1j * np.fromfile(d + '/im.f32', dtype=np.float32)
ref = np.conj(np.fft.fft(x))
err = np.max(np.abs(ours - ref)) / np.max(np.abs(ref))
print('relative error', err)
sys.exit(0 if err < 2e-5 else 1)
)";
        std::string output;
        EXPECT_TRUE(efx_test::RunNumpy(script, {dir.Path()}, output)) << output;
    }
}

// The frame's transform walks its groups in memory order; its values are the library's rotated twiddles'.
// The frame runs the library's transform itself, and that stays within rounding of the
// rotated-twiddle transform the cards' sound was first made with.
TEST(FFTFrame, TransformIsTheLibrarysAndWithinRoundingOfTheRotatedTwiddles)
{
    for (int32_t sizeValue : {3, 7, 10, 13}) {
        SCOPED_TRACE(sizeValue);
        CardDriver card(MakePlainFrame);
        card->SetParameter(TFX_FFTEffectBase::kFFTSize, float(sizeValue));
        // 8192 stereo frames are 16384 values: at the largest size the first half serves as real
        // part and the second as imaginary part, with none to spare.
        const std::vector<float> noise = efx_test::Noise(8192, 12);
        std::vector<float> z(size_t(2 * card.Frames())), out(z.size());
        // FFT takes no size argument, so a silent block first makes the frame adopt the new size.
        card.Block(z.data(), out.data());
        auto& frame = static_cast<PlainFrame&>(*card);
        const int32_t n = 1 << sizeValue;
        for (float angle : {kFFTForwardAngle, kFFTInverseAngle}) {
            const size_t len = size_t(n);
            std::vector<float> re(len), im(len), wantRe(len), wantIm(len), rotRe(len), rotIm(len);
            frame.FFT(noise.data(), noise.data() + n, re.data(), im.data(), angle);
            FourierBits(n, sizeValue, noise.data(), noise.data() + n, wantRe.data(), wantIm.data(), angle);
            // Exact equality holds only while both run the same arithmetic in the same order; the
            // rotated twiddles below get a tolerance instead.
            EXPECT_EQ(re, wantRe);
            EXPECT_EQ(im, wantIm);
            FourierBitsByRecurrence(n, sizeValue, noise.data(), noise.data() + n, rotRe.data(), rotIm.data(), angle);
            // Float rounding grows with the stages: a bound of a few ulps of the spectrum's scale per stage.
            const float bound = 4e-7f * float(sizeValue) * std::sqrt(float(n));
            // The bound is about 3.4e-6 for N 8 and 4.7e-4 for N 8192.
            for (size_t k = 0; k < len; ++k) {
                ASSERT_NEAR(re[k], rotRe[k], bound) << k;
                ASSERT_NEAR(im[k], rotIm[k], bound) << k;
            }
        }
    }
}

TEST(FFTFrame, PostFilterTreatsOnlyTheWetPathAndQuietBlocksLeaveTheFlagClear)
{
    CardDriver card(MakePlainFrame);
    card->SetParameter(TFX_FFTEffectBase::kDryOut, 100);
    // With wet at 0, neither the filter nor the earlier noise still waiting in the delay can reach
    // the output or raise the flag.
    card->SetParameter(TFX_FFTEffectBase::kWetOut, 0);
    card->SetParameter(TFX_FFTEffectBase::kFilter, 1);
    card->SetParameter(TFX_FFTEffectBase::kCutoff, 200);
    const std::vector<float> in = efx_test::Noise(3000, 3);
    const std::vector<float> dry = card.Run(in);
    for (size_t i = 0; i < dry.size(); ++i)
        ASSERT_EQ(dry[i], in[i]) << i;

    // Every sample sits exactly at 0.00001, one of them negative: that level still counts as
    // quiet, whatever its sign. Raising a single sample to 0.00002 is enough to set the flag.
    std::vector<float> quiet(size_t(2 * card.Frames()), 0.00001f), out(quiet.size());
    quiet[5] = -0.00001f;
    card.Block(quiet.data(), out.data());
    EXPECT_FALSE(card->OutputSounding);
    quiet[5] = 0.00002f;
    card.Block(quiet.data(), out.data());
    EXPECT_TRUE(card->OutputSounding);
}

// A new size is taken at the next block, re-indexing the fixed arrays without allocating.
TEST(FFTFrame, SizeChangeAtABlockStartAllocatesNothing)
{
    CardDriver card(MakePlainFrame);
    const std::vector<float> in = efx_test::Noise(size_t(card.Frames()), 8);
    std::vector<float> out(in.size());
    // Played before counting starts, so that first-block work is not charged to a size change.
    card.Block(in.data(), out.data());
    auto& frame = static_cast<PlainFrame&>(*card);
    // Goes both up and down, including straight to the largest size.
    for (int32_t v : {3, 9, 13, 5}) {
        const int32_t before = frame.FrameSize();
        card->SetParameter(TFX_FFTEffectBase::kFFTSize, float(v));
        EXPECT_EQ(frame.FrameSize(), before) << "nothing changes before the block";
        // Opened after SetParameter, so only the blocks are counted, the one that takes the new
        // size among them.
        tlv_test::RenderScope scope;
        // 300 blocks of 44 samples are 13200, more than one whole frame at the largest size.
        for (int k = 0; k < 300; ++k)
            card.Block(in.data(), out.data());
        EXPECT_EQ(scope.Allocations(), 0u);
        EXPECT_EQ(frame.FrameSize(), 1 << v);
    }
}

} // namespace
