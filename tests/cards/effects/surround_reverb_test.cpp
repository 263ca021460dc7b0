/*
 * Checks the surround card and two delay-line reverb cards against small models written out in the
 * tests. Noise runs are compared with a recomputed filter or delay line, while impulse runs are
 * checked at the exact frames where echoes must return. Delay lengths are worked out at 44 frames
 * per millisecond, the block size at 44.1 kHz. Settings go in through SetAll before the first
 * block, except where a test changes one between blocks to see when it takes effect.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>

#include "support/effect_card_driver.h"
#include "support/seeded_noise.h"
#include "dsp/multi_filter.h"
#include "plugins/effect_bases.h"

namespace {

using efx_test::CardDriver;
using efx_test::Noise;

constexpr float kPassThroughType = 38;

void SetAll(CardDriver& Card, std::initializer_list<std::pair<int32_t, float>> Values)
{
    for (auto [i, v] : Values)
        Card->SetParameter(i, v);
}

TEST(SurroundCard, RightKeepsTheInputLeftIsTwiceFilteredMinusInput)
{
    struct Case {
        float Type, Cutoff;
    };
    const Case cases[] = {{0, 1000}, {3, 300}, {20, 5000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Type);
        CardDriver card(efx::SurroundRizudUdivMain);
        // 500 in parameter 14 corresponds to the model's resonance of 0.5, a scale of one
        // thousandth.
        SetAll(card, {{10, 0}, {11, 100}, {12, c.Type}, {13, c.Cutoff}, {14, 500}});
        const std::vector<float> in = Noise(44 * 50, 3);
        const std::vector<float> out = card.Run(in);
        TDSPMultiFilter filter;
        filter.SetInfo(card.Rate);
        filter.SetFilterType(c.Type);
        filter.Filter().SetCutoff(c.Cutoff);
        filter.Filter().SetResonance(0.5f);
        filter.Filter().SetBandwidth(0.001f);
        for (size_t i = 0; i < out.size() / 2; ++i) {
            float y = in[2 * i];
            filter.ProcessValue(y);
            // An input of 0.25 filtered to 0.1 gives 2 * 0.1 - 0.25 = -0.05 on the left, while the
            // right stays 0.25. If the filter passes everything, 2 * y - x is x again and both
            // sides agree.
            ASSERT_NEAR(out[2 * i], 2 * y - in[2 * i], 1e-5f) << i;
            ASSERT_NEAR(out[2 * i + 1], in[2 * i + 1], 1e-6f) << i;
        }
    }
}

// A filter passing everything leaves wet x input + dry x input on both sides; negative
// levels invert their part.
TEST(SurroundCard, PassThroughFilterMixesWetAndDry)
{
    // The summed gains are 1, -1, -1, -1.5 and 1.2.
    const std::pair<float, float> cases[] = {{65, 35}, {-100, 0}, {0, -100}, {-200, 50}, {150, -30}};
    for (auto [wet, dry] : cases) {
        SCOPED_TRACE(wet);
        CardDriver card(efx::SurroundRizudUdivMain);
        SetAll(card, {{10, dry}, {11, wet}, {12, kPassThroughType}});
        const std::vector<float> in = efx_test::Sine(44 * 20, 440, 44100, 0.5f);
        const std::vector<float> out = card.Run(in);
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_NEAR(out[i], (wet + dry) * 0.01f * in[i], 1e-6f) << i;
    }
}

namespace reverb {

enum : int32_t { kUnit = 10, kLength = 11, kFeedback = 12, kDry = 13, kWet = 14, kFilterOn = 15, kTaps = 20 };

// Gives access to the delay store's fields; the reference cast throws std::bad_cast if the card is
// not a TRizudUdivDelay.
TRizudUdivDelay& Store(CardDriver& Card) { return dynamic_cast<TRizudUdivDelay&>(*Card); }

// A plain line of Length ms without taps or filter.
void Plain(CardDriver& Card, float Length, float Feedback, float Dry, float Wet)
{
    SetAll(
        Card,
        {{kUnit, 0}, {kLength, Length}, {kFeedback, Feedback}, {kDry, Dry}, {kWet, Wet}, {kFilterOn, 0}, {kTaps, 0}});
}

// Without taps: each frame writes (0.5 x input + the old sample) x feedback.
TEST(ReverbCard, NoTapsIsAPlainRecirculatingLine)
{
    const float feedbacks[] = {64, 127, -127, 0, -40};
    for (float fb : feedbacks) {
        SCOPED_TRACE(fb);
        CardDriver card(efx::ReverbRizudUdivMain);
        Plain(card, 2, fb, 35, 65);
        const std::vector<float> in = Noise(44 * 40, 9);
        const std::vector<float> out = card.Run(in);
        // 2 ms at 44 frames each; a sample written at frame i is heard at frame i + 88.
        const size_t n = 88;
        std::vector<float> line(2 * n, 0.0f);
        const float g = fb / 127.0f;
        for (size_t i = 0; i < out.size() / 2; ++i)
            for (size_t c = 0; c < 2; ++c) {
                float& s = line[2 * (i % n) + c];
                // The old sample has to be heard before the slot is overwritten. Feedback is
                // applied on the write, so even the first echo carries it, and feedback 0 leaves
                // the dry part alone.
                ASSERT_NEAR(out[2 * i + c], 0.65f * s + 0.35f * in[2 * i + c], 1e-5f) << i;
                s = (0.5f * in[2 * i + c] + s) * g;
            }
    }
}

TEST(ReverbCard, FullNegativeFeedbackAlternatesSign)
{
    CardDriver card(efx::ReverbRizudUdivMain);
    Plain(card, 1, -127, 0, 100);
    const std::vector<float> out = efx_test::Channel(card.Run(efx_test::Impulse(44 * 6)), 0);
    // The line is 44 frames long and the gain is -1: the impulse is stored as 0.5 * 1 * -1 = -0.5
    // and heard at frame 44, then stored again as 0.5 and heard at frame 88.
    for (int k = 1; k <= 5; ++k)
        EXPECT_FLOAT_EQ(out[size_t(44 * k)], k % 2 ? -0.5f : 0.5f) << k;
}

// An offset of the line length plus d reads the same sample as d.
TEST(ReverbCard, TapOffsetBeyondTheLineWraps)
{
    // On a line of 44 frames, 49 is 44 + 5, 98 is 2 * 44 + 10 and 179 is 4 * 44 + 3.
    const std::pair<float, float> cases[] = {{5, 49}, {10, 98}, {3, 179}};
    for (auto [near, far] : cases) {
        SCOPED_TRACE(far);
        std::vector<float> outs[2];
        const float offsets[2] = {near, far};
        for (int k = 0; k < 2; ++k) {
            CardDriver card(efx::ReverbRizudUdivMain);
            Plain(card, 1, 100, 35, 65);
            SetAll(card, {{kTaps, 1}, {21, offsets[k]}});
            outs[k] = card.Run(Noise(44 * 30, 4));
        }
        EXPECT_EQ(outs[0], outs[1]);
    }
}

// Each tap adds 1/92 of the sample Pos frames back into the write.
TEST(ReverbCard, TapsFeedShortEchoesBack)
{
    CardDriver card(efx::ReverbRizudUdivMain);
    Plain(card, 10, 127, 0, 100);
    SetAll(card, {{kTaps, 2}, {21, 5}, {22, 10}});
    const std::vector<float> out = efx_test::Channel(card.Run(efx_test::Impulse(441 * 2)), 0);
    const float w = 0.01086956521739f;
    EXPECT_FLOAT_EQ(out[440], 0.5f);
    EXPECT_NEAR(out[445], 0.5f * w, 1e-7f);
    // Frame 10 writes two contributions: the tap 10 frames back finds the impulse's 0.5 and adds
    // 0.5 * w, and the tap 5 frames back finds the 0.5 * w written at frame 5 and adds 0.5 * w *
    // w. The line of 440 frames brings the sum out at frame 450.
    EXPECT_NEAR(out[450], 0.5f * w + 0.5f * w * w, 1e-7f);
}

// Returns the power-weighted mean bin of a plain Fourier sum, a measure of brightness. Bin 0 is
// left out and every fourth bin is taken to save time. Results compare only for equal Count, From
// + Count must lie within V, and a silent window gives 0 / 0, which fails a less-than check.
double Centroid(const std::vector<float>& V, size_t From, size_t Count)
{
    double num = 0, den = 0;
    for (size_t k = 1; k < Count / 2; k += 4) {
        std::complex<double> s = 0;
        for (size_t i = 0; i < Count; ++i)
            s += double(V[From + i]) * std::polar(1.0, -2 * M_PI * double(k * i) / double(Count));
        num += double(k) * std::norm(s);
        den += std::norm(s);
    }
    return num / den;
}

TEST(ReverbCard, LowPassInTheLoopDarkensEachPass)
{
    CardDriver card(efx::ReverbRizudUdivMain);
    Plain(card, 50, 127, 0, 100);
    SetAll(card, {{kFilterOn, 1}, {16, 2}, {17, 3000}});
    std::vector<float> in = Noise(2205 * 5, 5);
    // The noise fills the 2200-frame line once, with 5 frames over, and then stops, so later
    // windows hear recirculated sound alone.
    std::fill(in.begin() + 2 * 2205, in.end(), 0.0f);
    const std::vector<float> out = efx_test::Channel(card.Run(in), 0);
    double last = 1e9;
    for (size_t pass = 1; pass <= 3; ++pass) {
        // Windows start at frames 2200, 4400 and 6600, one line length apart, so each holds the
        // noise after one more trip through the loop filter.
        const double c = Centroid(out, pass * 2200, 1024);
        EXPECT_LT(c, last) << pass;
        last = c;
    }
}

TEST(ReverbCard, TickLengthResizesAtTheNextBlock)
{
    CardDriver card(efx::ReverbRizudUdivMain);
    // At tempo 120 with 120 ticks to the beat, a tick is 4.1667 ms; 100 ticks are 416.67 ms, times
    // 44 gives 18333 frames. Doubling the tempo gives 9166.67, rounded to 9167.
    card->MsPerTick = 60000.0f / 120.0f / 120.0f;
    SetAll(card, {{kUnit, 1}, {kLength, 100}});
    std::vector<float> block(size_t(2 * card.Frames()), 0.0f), out(block.size());
    card.Block(block.data(), out.data());
    EXPECT_EQ(Store(card).DelaySize, 18333);
    card->MsPerTick = 60000.0f / 240.0f / 120.0f;
    card->TempoChanged();
    EXPECT_EQ(Store(card).DelaySize, 18333) << "the store changes only when a block starts";
    card.Block(block.data(), out.data());
    EXPECT_EQ(Store(card).DelaySize, 9167);
    // A long tick length at a slow tempo stays within the largest length.
    card->MsPerTick = 60000.0f / 10.0f / 120.0f;
    // 2048 ticks of 50 ms would need 4505600 frames; the store must stop at 2048 ms, or 90112
    // frames.
    card->SetParameter(kLength, 2048);
    card.Block(block.data(), out.data());
    EXPECT_EQ(Store(card).DelaySize, 2048 * 44);
}

} // namespace reverb

namespace reverb2 {

enum : int32_t { kDry = 10, kWet = 11, kUnit = 12, kLength = 13, kFeedback = 14, kFilterOn = 15, kPos1 = 20 };
// The six read positions as parts of the line length, which the card has by default; the "Pos"
// parameters give them in thousandths.
constexpr float kFractions[] = {0.056f, 0.194f, 0.356f, 0.544f, 0.719f, 0.925f};

TEST(Reverb2Card, FeedbackZeroLeavesTheDryPartAlone)
{
    CardDriver card(efx::Reverb2RizudUdivMain);
    SetAll(card, {{kUnit, 0}, {kLength, 5}, {kFeedback, 0}});
    const std::vector<float> in = Noise(44 * 30, 2);
    const std::vector<float> out = card.Run(in);
    // The dry level is not set here, so 0.65 is the card's default. The comparison is exact: the
    // wet part must add nothing at all.
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], 0.65f * in[i]) << i;
}

// The frames at which an impulse written at frame At returns within one line length, with the
// read positions Reads (absolute) where the write position was Pos.
std::vector<size_t> Returns(size_t At, size_t Pos, const std::vector<size_t>& Reads, size_t N)
{
    // The slot is read at the write position itself one full line length later, which makes the
    // seventh return.
    std::vector<size_t> r{At + N};
    for (size_t p : Reads)
        r.push_back(At + (N + At - (p + At - Pos) % N) % N);
    // Each read moves on one frame at a time, so its return waits for the distance from its
    // position at frame At to the written slot. With N 4400, At 440 and p 246, Pos 440 gives 440 +
    // 194 = 634, while Pos 0 puts the read at 686, already past the slot, and gives 4594. Adding N
    // keeps the unsigned difference from going below zero.
    std::sort(r.begin(), r.end());
    return r;
}

// Lists the frames in From up to but not including To that are not exactly zero, in rising order,
// which is why Returns sorts its list.
std::vector<size_t> Heard(const std::vector<float>& Left, size_t From, size_t To)
{
    std::vector<size_t> r;
    for (size_t i = From; i < To; ++i)
        if (Left[i] != 0.0f) r.push_back(i);
    return r;
}

// Seven returns within one line length, each feedback x wet; a "Pos" change re-spreads all
// six reads over the line at that moment, which moves every return.
TEST(Reverb2Card, ImpulseReturnsSevenTimesAndPosMovesAllReads)
{
    // 440 is ten blocks of 44, so the impulse opens a block and the "Pos" change can be made right
    // before it.
    const size_t n = 4400, at = 440;
    std::vector<size_t> reads;
    for (float f : kFractions)
        reads.push_back(size_t(std::lround(float(n) * f)));
    for (bool move : {false, true}) {
        SCOPED_TRACE(move);
        CardDriver card(efx::Reverb2RizudUdivMain);
        SetAll(card, {{kUnit, 0}, {kLength, 100}, {kFeedback, 64}, {kFilterOn, 0}, {kDry, 0}, {kWet, 100}});
        std::vector<float> in(2 * (at + n + 44), 0.0f), out(in.size());
        in[2 * at] = in[2 * at + 1] = 1.0f;
        const size_t block = 2 * 44;
        for (size_t b = 0; b < in.size(); b += block) {
            // 56 is the value this read already has, so what shifts the returns is the
            // re-spreading, not a new fraction.
            if (move && b == 2 * at) card->SetParameter(kPos1, 56);
            card.Block(in.data() + b, out.data() + b);
        }
        const std::vector<float> left = efx_test::Channel(out, 0);
        // Unmoved, the reads keep their distance to the write position from frame 0.
        const std::vector<size_t> expect = Returns(at, move ? at : 0, reads, n);
        // Starts one frame after the impulse and ends just past the return at at + n. Equality of
        // the whole lists also rules out additional echoes.
        ASSERT_EQ(Heard(left, at + 1, at + n + 1), expect);
        for (size_t i : expect)
            EXPECT_FLOAT_EQ(left[i], 64.0f / 127.0f) << i;
    }
}

// On a one-millisecond line, 0.999 of 44 rounds to 44, one past the end: that read wraps to
// the start, where 0.001 of the line reads too.
TEST(Reverb2Card, ReadRoundedToTheLineLengthWrapsToItsStart)
{
    std::vector<float> outs[2];
    const float last[2] = {999, 1};
    for (int k = 0; k < 2; ++k) {
        CardDriver card(efx::Reverb2RizudUdivMain);
        // kPos1 + 5 is the sixth read; 0.001 * 44 = 0.044 rounds to 0, the slot that position 44
        // must wrap to.
        SetAll(card, {{kUnit, 0}, {kLength, 1}, {kFeedback, 100}, {kFilterOn, 0}, {kPos1 + 5, last[k]}});
        outs[k] = card.Run(Noise(44 * 20, 8));
    }
    EXPECT_EQ(outs[0], outs[1]);
}

} // namespace reverb2

} // namespace
