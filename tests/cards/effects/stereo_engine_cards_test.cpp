#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "foundation/system_utils.h"
#include "noise.h"
#include "support/effect_card_driver.h"

namespace {

using efx_test::CardDriver;

// Mix 0 leaves only the dry part: the dry gain's level reads 1000 as unity, 0 as silence and
// negative values as inverted.
TEST(EngineCards, DryLevelScale)
{
    struct Card {
        efx_test::Factory Make;
        int32_t Mix, Dry;
        size_t Latency; // frames; the phaser's stereo-offset line is at least one sample
    };
    const Card cards[] = {{efx::ReverbXRizudUdivMain, 18, 31, 0},
                          {efx::ChorusXRizudUdivMain, 12, 37, 0},
                          {efx::PhaserXRizudUdivMain, 12, 33, 1}};
    const std::pair<float, float> levels[] = {{1000, 1.0f}, {0, 0.0f}, {-1000, -1.0f}};
    const std::vector<float> in = efx_test::Sine(44 * 50, 440, 44100, 0.5f);
    for (const Card& c : cards)
        for (auto [level, gain] : levels) {
            SCOPED_TRACE(level);
            CardDriver card(c.Make);
            card->SetParameter(c.Mix, 0);
            card->SetParameter(c.Dry, level);
            const std::vector<float> out = card.Run(in);
            for (size_t i = 2 * c.Latency; i < out.size(); ++i)
                ASSERT_NEAR(out[i], gain * in[i - 2 * c.Latency], 1e-5f) << i;
        }
}

// The right channel of the chorus's wet signal with the given settings, in order.
std::vector<float> ChorusRight(std::initializer_list<std::pair<int32_t, float>> Settings)
{
    CardDriver card(efx::ChorusXRizudUdivMain);
    card->SetParameter(12, 200);
    for (auto [index, value] : Settings)
        card->SetParameter(index, value);
    return efx_test::Channel(card.Run(tlv_test::UniformNoise(44 * 2 * 400, 0.5f, 5)), 1);
}

TEST(EngineCards, ChannelLinkDrivesTheRightSideFromTheLeft)
{
    enum : int32_t { kLenL = 16, kLenR = 17, kMode = 36 };
    const std::vector<float> own300 = ChorusRight({{kLenL, 300}, {kLenR, 300}});
    const std::vector<float> own100 = ChorusRight({{kLenL, 300}, {kLenR, 100}});
    ASSERT_NE(own300, own100);
    struct Case {
        const char* What;
        std::initializer_list<std::pair<int32_t, float>> Settings;
        const std::vector<float>& Expect;
    };
    const Case cases[] = {
        {"left length moves the right", {{kMode, 1}, {kLenL, 300}}, own300},
        {"right length reads the left", {{kMode, 1}, {kLenL, 300}, {kLenR, 500}}, own300},
        {"unlinking restores the right", {{kMode, 1}, {kLenL, 300}, {kMode, 0}}, own100},
        {"modes 2..7 do not link", {{kMode, 2}, {kLenL, 300}}, own100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChorusRight(c.Settings), c.Expect) << c.What;
}

// Rack path: the silent count of each block after the input stops.
struct Tail {
    int32_t Last = -1; // the last block with output
    std::vector<int32_t> Idle;
};
Tail RunTail(efx_test::Factory Make, std::initializer_list<std::pair<int32_t, float>> Settings)
{
    fnd::RandSeed(3);
    CardDriver card(Make);
    efx_test::Source source(*card, card.Rate);
    for (auto [index, value] : Settings)
        card->SetParameter(index, value);
    const std::vector<float> noise = tlv_test::UniformNoise(size_t(2 * card.Frames()), 0.5f, 9);
    Tail t;
    for (int32_t b = 0; b < 6000; ++b) {
        source.Block = b < 20 ? noise.data() : nullptr;
        source.ProcessBlock();
        card->ProcessBlock();
        const float* out = card->OutputBlock(0);
        if (std::any_of(out, out + 2 * card.Frames(), [](float v) { return v != 0.0f; })) t.Last = b;
        t.Idle.push_back(card->IdleBlocks);
    }
    return t;
}

// Once the engine's output stays below the level, the card clears its output and stops the
// engine after about 188 blocks (the silent count grows by two per block up to 375).
TEST(EngineCards, QuietTailEndsTheEngine)
{
    const Tail t = RunTail(efx::ChorusXRizudUdivMain, {});
    ASSERT_GT(t.Last, 20) << "the delayed signal sounds past the input";
    ASSERT_LT(t.Last, 6000 - 400) << "and ends";
    for (int32_t k = 1; k <= 187; ++k)
        ASSERT_EQ(t.Idle[size_t(t.Last + k)], 2 * k + 1) << k;
    EXPECT_GE(t.Idle[size_t(t.Last + 188)], 375);
}

// A large room's first echo comes well after the input ended; the tail still sounds.
TEST(EngineCards, LargeRoomTailOutlastsTheGapBeforeItsFirstEcho)
{
    const Tail t = RunTail(efx::ReverbXRizudUdivMain, {{15, 1270}, {10, 1270}});
    EXPECT_GT(t.Last, 300);
}

TEST(EngineCards, ParameterDisplay)
{
    struct Case {
        efx_test::Factory Make;
        uint8_t Code; // 2: the number is the parameter index
        int32_t Number;
        float Value;
        const char* Text;
    };
    const Case cases[] = {
        {efx::ChorusXRizudUdivMain, 2, 36, 0, "LeftRight"}, {efx::ChorusXRizudUdivMain, 2, 36, 1, "Left"},
        {efx::ChorusXRizudUdivMain, 2, 36, 3, ""},          {efx::PhaserXRizudUdivMain, 2, 32, 1, "Left"},
        {efx::ReverbXRizudUdivMain, 2, 14, 2, "Medium1"},   {efx::ReverbXRizudUdivMain, 2, 14, 6, "Small"},
        {efx::ReverbXRizudUdivMain, 2, 14, 7, ""},          {efx::ReverbXRizudUdivMain, 2, 33, 8, "8"},
        {efx::ReverbXRizudUdivMain, 2, 33, 9, ""},          {efx::ReverbXRizudUdivMain, 2, 34, 4, "4"},
        {efx::ReverbXRizudUdivMain, 2, 34, 5, ""},          {efx::ReverbXRizudUdivMain, 9, 14, 0, "---"},
        {efx::ChorusXRizudUdivMain, 2, 16, 100, "100"},
    };
    for (const Case& c : cases) {
        CardDriver card(c.Make);
        std::string text = "unset";
        card->GetParameterDisplay(c.Code, c.Number, text, c.Value);
        EXPECT_EQ(text, c.Text) << card->EffectName << ' ' << c.Number << ' ' << c.Value;
    }
}

} // namespace
