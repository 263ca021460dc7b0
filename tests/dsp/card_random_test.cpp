// Render randomness belongs to each engine: fresh engines repeat, another seed differs.
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/card_random.h"
#include "dsp/lfo_shapes.h"
#include "dsp/noise_oscillators.h"
#include "dsp/reverb_x.h"
#include "dsp/shapers.h"
#include "dsp/waveguide_delays.h"
#include "render_scope.h"
#include "support/dsp_test_support.h"
#include "support/line_signals.h"
#include "support/node_builder.h"

namespace {

constexpr int kSamples = 2000;

// Renders a fresh engine; Seed 0 leaves the engine's own default seed.
using RenderFn = std::function<std::vector<float>(uint64_t Seed)>;

// An increment of 0.01 over 2000 ticks adds up to 20 units of phase, so an oscillator that draws
// only when its phase wraps still draws often enough for two seeds to show. A seed of 0 skips
// SetSeed altogether, which puts the constructor's own seeding under test.
template <class Osc> std::vector<float> TickOsc(uint64_t Seed)
{
    Osc osc;
    osc.Increment = 0.01f;
    if (Seed != 0) osc.SetSeed(Seed);
    std::vector<float> out(kSamples);
    for (float& y : out)
        osc.Tick(), y = osc.OutputValue;
    return out;
}

template <class Shaper> std::vector<float> ShapeSignal(uint64_t Seed)
{
    auto s = dsp_test::MakeBuffered<Shaper>(44100, 44);
    s->SetAmount(0.3f);
    if (Seed != 0) s->SetSeed(Seed);
    std::vector<float> out(kSamples);
    for (int i = 0; i < kSamples; ++i) {
        // The input flips sign on each sample, so both halves of the shaper's curve are used while
        // the magnitude stays at 0.8.
        s->InputValue = i % 2 == 0 ? 0.8f : -0.8f;
        s->Process();
        out[size_t(i)] = s->OutputValue;
    }
    return out;
}

template <class Line> std::vector<float> GatedLoop(uint64_t Seed)
{
    auto line = dsp_test::MakeBuffered<Line>(44100, -1);
    line->SetMaxDelay(TDSPDelay::kDefaultMaxDelay);
    line->SetDelay(0.5f);
    line->SetFeedback(0.9f);
    // A chance of 0.5 lets both outcomes of the gate come up often. Near 0 or 1 almost each draw
    // would decide alike, and two seeds could render the same output.
    line->SetProbability(0.5f);
    if (Seed != 0) line->SetSeed(Seed);
    return dsp_test::Render(*line, std::vector<float>(kSamples, 1.0f));
}

std::vector<float> NoiseShape(int8_t Shape, uint64_t Seed)
{
    // One generator serves the whole render, so each sample carries on from the draws before it.
    // The phase runs from 0 to 1999/2000 and never reaches 1.
    dsp::CardRandom random;
    if (Seed != 0) random.SetSeed(Seed);
    std::vector<float> out(kSamples);
    for (int i = 0; i < kSamples; ++i)
        out[size_t(i)] = WaveShapeValue(Shape, float(i) / kSamples, random);
    return out;
}

// Compares the room's comb and allpass lengths instead of audio. The seed goes in before SetInfo
// and SetType, so lengths drawn in either call already depend on it.
std::vector<float> RandomRoom(uint64_t Seed)
{
    dsp_test::EnsureSignalBlocks();
    TDSPRateInfo rate = MakeRateInfo(44100, 44);
    TDSPReverbX fx;
    if (Seed != 0) fx.SetSeed(Seed);
    fx.SetInfo(rate);
    fx.SetType(0);
    std::vector<float> lengths;
    for (int32_t n : fx.CombLengths)
        lengths.push_back(float(n));
    for (int32_t n : fx.AllpassLengths)
        lengths.push_back(float(n));
    return lengths;
}

TEST(CardRandom, FreshEnginesRepeatAndAnotherSeedDiffers)
{
    const struct {
        const char* Name;
        RenderFn Render;
    } cases[] = {
        {"white noise", TickOsc<TNoiseOsc1>},
        {"gaussian noise", TickOsc<TGaussianNoiseOsc1>},
        {"sample and hold", TickOsc<TNoiseOsc2>},
        {"wandering sine", TickOsc<TNoiseOsc4>},
        {"one-sided noise", TickOsc<TNoiseOsc5>},
        {"random shaper 1", ShapeSignal<TDSPRandomShaper1>},
        {"random shaper 2", ShapeSignal<TDSPRandomShaper2>},
        {"gated waveguide", GatedLoop<TDSPWaveGuideDelay2>},
        {"gated FM waveguide", GatedLoop<TDSPWaveGuideDelayFM2>},
        {"LFO noise shape", [](uint64_t s) { return NoiseShape(28, s); }},
        {"LFO mean-of-eight shape", [](uint64_t s) { return NoiseShape(29, s); }},
        {"random reverb room", RandomRoom},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The repeat with seed 0 would catch a generator shared between engines: the first render
        // would have moved it on. Passing kCardRandomSeed explicitly ties the default to that
        // constant. Equality is exact over the whole vector, while one differing element is enough
        // for seed 99.
        const std::vector<float> first = c.Render(0);
        EXPECT_EQ(c.Render(0), first);
        EXPECT_EQ(c.Render(dsp::kCardRandomSeed), first);
        EXPECT_NE(c.Render(99), first);
    }
}

TEST(CardRandom, DrawsAreUniformInTheUnitInterval)
{
    dsp::CardRandom r(7);
    int below[10] = {};
    constexpr int kDraws = 100000;
    for (int i = 0; i < kDraws; ++i) {
        const double d = r.Next();
        const float f = r.NextFloat();
        ASSERT_GE(d, 0.0);
        ASSERT_LT(d, 1.0);
        ASSERT_GE(f, 0.0f);
        ASSERT_LT(f, 1.0f);
        // The range checks above must come first, since a draw of 1.0 would index past the last
        // counter. A draw of 0.37 lands in counter 3. Only the double draws are counted; the float
        // draws in between just advance the same generator.
        ++below[int(d * 10)];
    }
    // The deviation is the square root of 100000 x 0.1 x 0.9, about 95, so 9525 to 10475 passes.
    // The seed is fixed, so the counts do not vary between runs.
    for (int n : below) // each tenth within five standard deviations of 10 000
        EXPECT_NEAR(n, kDraws / 10, 5 * 95);
}

TEST(CardRandom, ZeroSeedIsTheDefaultAndDrawingAllocatesNothing)
{
    dsp::CardRandom zero(0), fresh;
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(zero.Next(), fresh.Next());
    // Built before the guard, so that only allocations made while ticking are counted.
    TNoiseOsc1 osc;
    tlv_test::RenderScope guard;
    for (int i = 0; i < 1000; ++i)
        osc.Tick();
    EXPECT_EQ(guard.Allocations(), 0u);
}

TEST(CardRandom, IntegerDrawIsWhatTheFloatDrawScales)
{
    // Both generators start from the same seed and draw once per pass, so they stay in step. The
    // equality can be exact because a float holds any 24-bit integer, and scaling by a power of
    // two does not round it.
    dsp::CardRandom bits(5), floats(5);
    for (int i = 0; i < 10000; ++i) {
        const uint32_t d = bits.NextBits24();
        ASSERT_LT(d, 1u << 24);
        ASSERT_EQ(float(d) * 0x1p-24f, floats.NextFloat());
    }
}

// The integer threshold decides as the float compare does: around each threshold, at the ends
// of the draws, for chances a string sets (its own plus the 0.0001 its render adds), the chances
// next to them and next to each threshold's edge, and those below 0, above 1 and NaN.
TEST(CardRandom, DrawsBelowDecidesAsTheFloatCompare)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    std::vector<float> chances = {-0.0f, -1.0f, -inf, inf, nan, 0x1p-149f, 0x1p-24f, 0x1p-25f, 1.0f - 0x1p-24f, 2.0f};
    for (float set : {0.0f, 1e-30f, 1e-7f, 0.5f, 0.99f, 0.9999f, 1.0f})
        for (float c : {set, set + 0.0001f}) {
            // The chance itself and its neighbours, and the edge of its threshold and the edge's.
            const float edge = float(std::ceil(double(c) * 0x1p24) * 0x1p-24);
            // For c = 1e-30 the ceiling is 1 and the edge is 2^-24, the first draw value above 0,
            // so the edge can lie far from the chance itself.
            for (float x : {c, edge})
                chances.insert(chances.end(), {std::nextafter(x, -inf), x, std::nextafter(x, inf)});
        }
    constexpr int64_t kDraws = int64_t(1) << 24;
    for (float c : chances) {
        // Signed, so that a threshold of 0 makes t - 1 equal to -1, which the range check below
        // skips.
        const int64_t t = dsp::DrawsBelow(c);
        ASSERT_LE(t, kDraws) << c;
        for (int64_t d : {int64_t(0), t - 1, t, t + 1, kDraws - 1}) {
            if (d < 0 || d >= kDraws) continue;
            // With draw 0 and the last draw both tried, chances at or below 0 and NaN must give a
            // threshold of 0, and those of 1 or more must give exactly 2^24.
            EXPECT_EQ(d < t, float(d) * 0x1p-24f < c) << "chance " << c << " draw " << d;
        }
    }
    // The edges are where the decision turns, not only where both sides agree.
    EXPECT_EQ(dsp::DrawsBelow(0.5f), kDraws / 2);
    // The next float above 0.5 is one draw step higher, so draw 8388608, whose value is exactly
    // 0.5, now counts as below.
    EXPECT_EQ(dsp::DrawsBelow(std::nextafter(0.5f, 1.0f)), kDraws / 2 + 1);
    EXPECT_EQ(dsp::DrawsBelow(0x1p-149f), 1u);
    EXPECT_EQ(dsp::DrawsBelow(1.0f - 0x1p-24f), kDraws - 1);
}

} // namespace
