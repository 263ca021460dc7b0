/*
 * Compares the reverb card sample by sample with a model built from a TDSPMultiFilter and a
 * TDSPQVReverb1, then checks how an impulse dies away. The card runs first over the whole noise
 * buffer, and the model then replays the same input one channel at a time. Since filter and engine
 * carry state from sample to sample, the model must receive its settings and the mid-run type
 * change at the same frames as the card.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "support/effect_card_driver.h"
#include "support/seeded_noise.h"
#include "dsp/multi_filter.h"
#include "dsp/schroeder_reverb.h"

namespace {

using efx_test::CardDriver;

enum : int32_t { kDry = 10, kWet = 11, kSize = 12, kFeedback = 14, kAbsorb = 15, kFilterOn = 16, kType = 17 };

// Each channel: the pre-filter (when on) into its own engine, times wet, plus the input times
// dry; a type change made between blocks is heard from the next block on.
TEST(QVReverbCard, PreFilterIntoTheEngineMixedWithTheInput)
{
    struct Case {
        float Dry, Wet, Size, Feedback, Absorb, FilterOn, Type, NewType;
    };
    // In turn: filter on, filter off, dry part alone, wet part alone at full size with full
    // negative feedback, and a negative size with a type change from 0 to 20.
    const Case cases[] = {
        {35, 65, 12, 64, 2000, 1, 0, 0},   {35, 65, 12, 64, 2000, 0, 0, 0},    {100, 0, 12, 64, 2000, 1, 0, 0},
        {0, 100, 127, -127, 500, 1, 3, 3}, {20, 80, -60, 100, 8000, 1, 0, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Size * 1000 + c.NewType);
        CardDriver card(efx::QVReverbRizudUdivMain);
        for (auto [i, v] : {std::pair<int32_t, float>{kDry, c.Dry},
                            {kWet, c.Wet},
                            {kSize, c.Size},
                            {kFeedback, c.Feedback},
                            {kAbsorb, c.Absorb},
                            {kFilterOn, c.FilterOn},
                            {kType, c.Type},
                            {18, 1500.0f}})
            card->SetParameter(i, v);
        const std::vector<float> in = efx_test::Noise(44 * 40, 21);
        std::vector<float> out(in.size());
        // 88 floats are one block of 44 stereo frames at 44.1 kHz, so the change comes before
        // block 20 of 40, at frame 880.
        const size_t block = 88, change = 20 * block;
        for (size_t b = 0; b < in.size(); b += block) {
            if (b == change) card->SetParameter(kType, c.NewType);
            card.Block(in.data() + b, out.data() + b);
        }
        for (int ch = 0; ch < 2; ++ch) {
            TDSPMultiFilter filter;
            filter.SetInfo(card.Rate);
            filter.SetFilterType(c.Type);
            filter.Filter().SetCutoff(1500);
            filter.Filter().SetResonance(0.001f);
            filter.Filter().SetBandwidth(0.001f);
            TDSPQVReverb1 engine;
            engine.SetInfo(card.Rate);
            engine.SetDiffusion(c.Size / 127);
            engine.SetLoopFeedback(c.Feedback / 127);
            engine.SetCutoff(2000); // the default first, as the card has it
            engine.SetCutoff(c.Absorb);
            for (size_t i = 0; i < in.size() / 2; ++i) {
                // 2 * i counts floats as the block loop does, so 2 * 880 == 1760 hits the frame
                // where the card's type changed. The cutoff is set again after the new type.
                if (2 * i == change && c.NewType != c.Type) {
                    filter.SetFilterType(c.NewType);
                    filter.Filter().SetCutoff(1500);
                }
                const float x = in[2 * i + size_t(ch)];
                float y = x;
                if (c.FilterOn > 0) filter.ProcessValue(y);
                const float want = engine.Step(y) * c.Wet * 0.01f + x * c.Dry * 0.01f;
                ASSERT_NEAR(out[2 * i + size_t(ch)], want, 1e-5f) << ch << " " << i;
            }
        }
    }
}

// With its defaults an impulse's tail stays bounded and falls below -60 dB.
TEST(QVReverbCard, ImpulseTailDecays)
{
    CardDriver card(efx::QVReverbRizudUdivMain);
    const std::vector<float> out = efx_test::Channel(card.Run(efx_test::Impulse(44100 * 3)), 0);
    float peak = 0, late = 0;
    // Frame 0 is skipped because it holds the impulse's own dry part, which would hide the level
    // of the tail.
    for (size_t i = 1; i < out.size(); ++i) {
        peak = std::max(peak, std::fabs(out[i]));
        if (i > out.size() - 4410) late = std::max(late, std::fabs(out[i]));
    }
    EXPECT_LT(peak, 2.0f);
    EXPECT_GT(peak, 0.01f);
    // A tail that has reached exact zero gives minus infinity here and passes.
    EXPECT_LT(20 * std::log10(late / peak), -60.0f);
}

} // namespace
