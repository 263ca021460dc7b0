/*
 * Checks the three distortion cards by working out their formula again in plain float code and
 * comparing value by value. SetAll writes raw parameter values by index, and the expected side
 * applies the scaling itself, by a fixed factor or through LevelToLin. Where a card filters,
 * separate TDSPMultiFilter objects run alongside with the same settings. The gate test divides
 * output by input to follow the gain over time.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "support/effect_card_driver.h"
#include "support/seeded_noise.h"
#include "dsp/multi_filter.h"
#include "foundation/conversions.h"

namespace {

using efx_test::CardDriver;

// Sets the parameters in list order; what is not listed keeps the default of the new card.
void SetAll(CardDriver& Card, std::initializer_list<std::pair<int32_t, float>> Values)
{
    for (auto [i, v] : Values)
        Card->SetParameter(i, v);
}

// A ramp over -1..1 on both channels.
std::vector<float> Ramp(size_t Frames)
{
    std::vector<float> v(2 * Frames);
    // i / 2 gives both channels of a frame the same value. Dividing by Frames - 1 makes the last
    // frame exactly 1, so Frames must be at least 2.
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = -1.0f + 2.0f * float(i / 2) / float(Frames - 1);
    return v;
}

TEST(DistortionCard, ClipsAgainstThresholdsAndResetValues)
{
    struct Case {
        float Gain, MaxT, MaxR, MinT, MinR, Dry, Wet;
    };
    const Case cases[] = {
        {128, 32, 64, -16, -32, 65, 65},  // the defaults
        {50, 10, -20, 30, 5, 0, 100},     // crossed thresholds: the lower test wins
        {512, 512, 0, -512, 0, 100, 200}, // nothing clips
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Gain);
        CardDriver card(efx::DistortionRizudUdivMain);
        SetAll(card, {{12, c.Gain}, {13, c.MaxT}, {14, c.MaxR}, {15, c.MinT}, {16, c.MinR}, {10, c.Dry}, {11, c.Wet}});
        const std::vector<float> in = Ramp(44 * 20);
        const std::vector<float> out = card.Run(in);
        for (size_t i = 0; i < out.size(); ++i) {
            float y = in[i] * c.Gain * 0.02f;
            // The order matters once the thresholds cross. In the second case the limits are 0.3
            // below and 0.1 above, so y = 0.2 meets both tests and must become 0.05, the lower
            // reset value. With the defaults an input of 0.5 gives 1.28, which is above 0.32 and
            // becomes 0.64, so the output is 0.65 x 0.64 + 0.65 x 0.5 = 0.741.
            if (y < c.MinT * 0.01f)
                y = c.MinR * 0.01f;
            else if (y > c.MaxT * 0.01f)
                y = c.MaxR * 0.01f;
            ASSERT_NEAR(out[i], c.Wet * 0.01f * y + c.Dry * 0.01f * in[i], 1e-5f) << i;
        }
    }
}

// Levels on the 60 dB scale, sign kept; below 0.000999 nothing.
TEST(Distortion2Card, LevelsAndDefaultHardClip)
{
    struct Case {
        float Level, Linear;
    };
    // Level 500 is halfway down the scale: 60 dB x (0.5 - 1) = -30 dB, a factor of 0.0316. Level
    // 0.5 is 0.0005 after scaling, below the cut, and gives 0.
    const Case cases[] = {{1000, 1.0f}, {-1000, -1.0f}, {0.5f, 0.0f}, {500, 0.031623f}, {1502, 32.09f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Level);
        CardDriver card(efx::Distortion2RizudUdivMain);
        SetAll(card, {{10, 0}, {11, c.Level}, {12, 100}});
        const std::vector<float> in(2 * 44, 0.5f);
        const std::vector<float> out = card.Run(in);
        // Gain 100 is far below 1: no clip, the wet level alone scales.
        EXPECT_NEAR(out[0] / (0.5f * LevelToLin(0.1f)), c.Linear, 1e-3f * std::max(1.0f, std::fabs(c.Linear)));
    }
    // A new card with its defaults has dry, wet and gain at 1. A sine peak of 1.5 is clipped to 1
    // and the dry 1.5 is added, 2.5 in all.
    CardDriver card(efx::Distortion2RizudUdivMain);
    const std::vector<float> in = efx_test::Sine(44 * 20, 440, 44100, 1.5f);
    const std::vector<float> out = card.Run(in);
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_NEAR(out[i], std::clamp(in[i], -1.0f, 1.0f) + in[i], 1e-5f) << i;
}

// Each filter runs only when switched on; the dry part always takes the unfiltered input.
TEST(Distortion2Card, FiltersBeforeAndAfterTheClipper)
{
    struct Case {
        bool Pre, Post;
    };
    for (const Case& c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        SCOPED_TRACE(c.Pre * 2 + c.Post);
        CardDriver card(efx::Distortion2RizudUdivMain);
        // The two filters get different types and cutoffs, so a card that swapped them would not
        // match.
        SetAll(card, {{10, 500}, {13, float(c.Pre)}, {14, 0}, {15, 800}, {22, float(c.Post)}, {23, 1}, {24, 2000}});
        // Noise up to 1.2 goes past the clip level. Without clipping between them the order of the
        // two filters would hardly show.
        const std::vector<float> in = efx_test::Noise(44 * 20, 11, 1.2f);
        const std::vector<float> out = card.Run(in);
        TDSPMultiFilter pre, post;
        for (auto [f, type, cutoff] : {std::tuple{&pre, 0.0f, 800.0f}, std::tuple{&post, 1.0f, 2000.0f}}) {
            f->SetInfo(card.Rate);
            f->SetFilterType(type);
            f->Filter().SetCutoff(cutoff);
            f->Filter().SetResonance(0.001f);
            f->Filter().SetBandwidth(0.001f);
        }
        const float dry = LevelToLin(0.5f);
        // Only the left channel is compared, because each reference filter carries the history of
        // a single channel.
        for (size_t i = 0; i < out.size() / 2; ++i) {
            float x = in[2 * i];
            if (c.Pre) pre.ProcessValue(x);
            x = std::clamp(x, -1.0f, 1.0f);
            if (c.Post) post.ProcessValue(x);
            ASSERT_NEAR(out[2 * i], x + dry * in[2 * i], 1e-5f) << i;
        }
    }
}

// Counts on from 10, so kHold is 14 and kGain 19. Inserting a name in the middle would shift all
// that follow away from the card's indices.
enum : int32_t { kLevel = 10, kFactor, kFunction, kInvert, kHold, kRelease, kAttack, kOn, kOff, kGain };

// Level 1.0: y = factor x f(x) x gain for every function; Invert negates.
TEST(CDistortionCard, FullLevelIsFactorTimesTheFunction)
{
    using F = float (*)(float);
    // The position in this array is the value of the function parameter, in the order in which
    // FunctionNames lists the names.
    const F functions[] = {[](float x) { return std::sin(x); }, [](float x) { return SinhF(x); },
                           [](float x) { return TanF(x); },     [](float x) { return std::atan(x); },
                           [](float x) { return -x; },          [](float x) { return x; }};
    for (int fn = 0; fn < 6; ++fn)
        for (float invert : {0.0f, 1.0f}) {
            SCOPED_TRACE(fn * 2 + invert);
            CardDriver card(efx::CDistortionRizudUdivMain);
            SetAll(
                card,
                {{kLevel, 1000}, {kFactor, 2}, {kFunction, float(fn)}, {kInvert, invert}, {kHold, 2048}, {kGain, 800}});
            // 440 stereo frames are 880 values, fewer than the hold of 2048, so the gate cannot
            // close and disturb the comparison.
            const std::vector<float> in = efx_test::Sine(44 * 10, 440, 44100, 0.7f);
            const std::vector<float> out = card.Run(in);
            const float gain = LevelToLin(0.8f) * (invert > 0 ? -1.0f : 1.0f);
            for (size_t i = 0; i < out.size(); ++i)
                ASSERT_NEAR(out[i], 2 * functions[fn](in[i]) * gain, 1e-5f) << i;
        }
}

// The gate closes after more than Hold quiet values, fades by 1/Release per value, and opens
// again only after more than 20 values above the off threshold, fading in by 1/Attack.
TEST(CDistortionCard, GateClosesAndOpensAtItsCounts)
{
    CardDriver card(efx::CDistortionRizudUdivMain);
    SetAll(card, {{kLevel, 1000},
                  {kFactor, 1},
                  {kFunction, 5},
                  {kHold, 100},
                  {kRelease, 50},
                  {kAttack, 10},
                  {kOn, 40},
                  {kOff, 20}});
    // Quiet (below both thresholds), then loud (above both).
    const size_t quiet = 44 * 20, loud = 44 * 10;
    std::vector<float> in(2 * (quiet + loud), 0.1f);
    std::fill(in.begin() + std::ptrdiff_t(2 * quiet), in.end(), 0.5f);
    const std::vector<float> out = card.Run(in);
    std::vector<float> g(out.size());
    // With function 5, factor 1 and full level the card only applies its gate, so output over
    // input is the gate's gain. The input is never 0. Indices count values, two per frame.
    for (size_t i = 0; i < out.size(); ++i)
        g[i] = out[i] / in[i];
    for (size_t i = 0; i < 100; ++i)
        ASSERT_FLOAT_EQ(g[i], 1.0f) << i;
    // Index 100 is the 101st quiet value and takes the first step down, to 0.98. Index 109 is the
    // tenth step, 0.8, and the fiftieth would fall on index 149.
    EXPECT_NEAR(g[100], 1 - 1 / 50.0f, 1e-6f) << "closing starts with the value after Hold quiet ones";
    EXPECT_NEAR(g[109], 1 - 10 / 50.0f, 1e-5f);
    EXPECT_EQ(g[160], 0.0f) << "closed";
    const size_t on = 2 * quiet;
    for (size_t i = on; i < on + 20; ++i)
        ASSERT_EQ(g[i], 0.0f) << i;
    // Twenty loud values leave the gate shut; the 21st takes the first step of 1/10 and the 26th
    // stands at 0.6. After ten steps the gain stays at 1.
    EXPECT_NEAR(g[on + 20], 0.1f, 1e-6f) << "opening after more than 20 loud values";
    EXPECT_NEAR(g[on + 25], 0.6f, 1e-5f);
    EXPECT_FLOAT_EQ(g[on + 40], 1.0f);
}

TEST(CDistortionCard, FunctionNames)
{
    struct Case {
        uint8_t Code; // 2: the number is the parameter index
        int32_t Number;
        float Value;
        const char* Text;
    };
    const Case cases[] = {{2, kFunction, 0, "Sin"},    {2, kFunction, 1, "SinH"},   {2, kFunction, 2, "Tan"},
                          {2, kFunction, 3, "Arctan"}, {2, kFunction, 4, "Invert"}, {2, kFunction, 5, "None"},
                          {9, kFunction, 1.5f, "1.50"}};
    for (const Case& c : cases) {
        CardDriver card(efx::CDistortionRizudUdivMain);
        // The marker shows up in the failure message if the card writes no text at all.
        std::string text = "unset";
        card->GetParameterDisplay(c.Code, c.Number, text, c.Value);
        EXPECT_EQ(text, c.Text) << int(c.Code) << ' ' << c.Value;
    }
}

} // namespace
