// The pool card end to end: MIDI through the card queue, chords rendered block by block,
// a stolen voice without a click, silence after the release; and the glide controllers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "support/pool_test_card.h"

namespace {
using synth_test::PoolTestCard;

TCardMidiEvent CC(int16_t n, int16_t v) { return {176, n, v, 0}; }

struct Card : PoolTestCard {
    explicit Card(int32_t Voices)
    {
        Initialize();
        Build(Voices);
    }
    // Renders a block; returns the largest sample and the largest step between samples.
    std::pair<float, float> Block(float& Last)
    {
        ProcessBlock();
        const float* out = OutputBlock(0);
        float peak = 0, step = 0;
        for (int32_t i = 0; i < Frames(); ++i) {
            peak = std::max(peak, std::fabs(out[2 * i]));
            step = std::max(step, std::fabs(out[2 * i] - Last));
            Last = out[2 * i];
        }
        return {peak, step};
    }
};

TEST(PoolCard, ChordsThroughTheQueueThenSilence)
{
    Card card(8);
    float last = 0;
    for (int chord = 0; chord < 3; ++chord) {
        for (int16_t k = 0; k < 8; ++k)
            card.ReceiveConnectedMidi({144, int16_t(48 + 3 * k + chord), 100, 0});
        float peak = 0;
        for (int b = 0; b < 20; ++b)
            peak = std::max(peak, card.Block(last).first);
        EXPECT_GT(peak, 0.05f);
        for (int32_t i = 0; i < 8; ++i)
            EXPECT_EQ(card.Voice(i)->State, kVoiceHeld);
        for (int16_t k = 0; k < 8; ++k)
            card.ReceiveConnectedMidi({128, int16_t(48 + 3 * k + chord), 0, 0});
        card.Block(last);
        for (int32_t i = 0; i < 8; ++i)
            EXPECT_EQ(card.Voice(i)->State, kVoiceReleased);
    }
    for (int b = 0; b < 40; ++b)
        card.Block(last); // release 20 ms
    EXPECT_EQ(card.SoundingCount, 0);
    EXPECT_EQ(card.Block(last).first, 0.0f);
}

TEST(PoolCard, StolenVoiceRestartsWithoutAClick)
{
    Card card(1);
    float last = 0;
    card.ReceiveMidi({144, 36, 127, 0});
    float natural = 0;
    for (int b = 0; b < 60; ++b)
        natural = std::max(natural, card.Block(last).second);
    card.ReceiveMidi({144, 38, 127, 0}); // takes the only voice while it sounds
    float stolen = 0;
    for (int b = 0; b < 10; ++b)
        stolen = std::max(stolen, card.Block(last).second);
    EXPECT_EQ(card.Voice(0)->Key, 38);
    EXPECT_LT(stolen, 3 * natural + 1e-3f);
}

TEST(Glide, PortamentoControllers)
{
    Card card(4);
    card.GlideTime = 100;
    card.GlideScale1 = 0.5f;
    card.RecomputeGlide();
    EXPECT_FLOAT_EQ(card.GlideRate, 0.01f);
    EXPECT_FLOAT_EQ(card.GlideRate1, 0.02f);
    EXPECT_FLOAT_EQ(card.GlideRate2, 0.0f); // its scale is 0: no rate, not an infinite one

    card.ReceiveMidi(CC(5, 64)); // switch off: no effect
    EXPECT_FLOAT_EQ(card.EffectiveGlideTime, 100);
    card.ReceiveMidi(CC(5, 0));
    card.ReceiveMidi(CC(65, 127));
    EXPECT_FLOAT_EQ(card.EffectiveGlideTime, 0);
    EXPECT_FLOAT_EQ(card.GlideRate, 0);
    EXPECT_FLOAT_EQ(card.GlideRate1, 0);
    card.ReceiveMidi(CC(5, 127));
    EXPECT_NEAR(card.EffectiveGlideTime, 100, 1e-3f);
    card.ReceiveMidi(CC(5, 64));
    EXPECT_NEAR(card.EffectiveGlideTime, 100 * 64.0f / 127, 1e-3f);
    card.ReceiveMidi(CC(65, 0));
    EXPECT_FLOAT_EQ(card.EffectiveGlideTime, 100);

    card.GlideTime = 0;
    card.RecomputeGlide();
    EXPECT_FLOAT_EQ(card.GlideRate, 0);
}

} // namespace
