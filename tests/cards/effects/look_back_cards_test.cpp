#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "support/effect_card_driver.h"
#include "support/seeded_noise.h"
#include "plugins/param_info.h"
#include "render_scope.h"
#include "require_tools.h"
#include "test_files.h"

namespace {

using efx_test::CardDriver;
using efx_test::Factory;

constexpr float kMsPerTick120 = 60000.0f / 120.0f / 120.0f;

void Set(CardDriver& Card, std::initializer_list<std::pair<int32_t, float>> Values)
{
    for (auto [i, v] : Values)
        Card->SetParameter(i, v);
}

// Frames of one channel's impulse response whose magnitude is above Floor.
std::vector<size_t> Taps(const std::vector<float>& Out, int C, float Floor = 1e-4f)
{
    std::vector<size_t> at;
    for (size_t i = 0; 2 * i + size_t(C) < Out.size(); ++i)
        if (std::fabs(Out[2 * i + size_t(C)]) > Floor) at.push_back(i);
    return at;
}

// Stored by index in songs; a moved row reads old songs wrongly.
TEST(LookBackCards, ParametersByIndex)
{
    struct Case {
        Factory Make;
        int32_t Index;
        const char* Name;
        int32_t Kind, Min, Max, Default;
        const char* Hint;
    };
    const Case cases[] = {
        {efx::FlangerRizudUdivMain, 12, "Min Delay", 40, 1, 256, 5,
         "This is the offset from the delay position that is used as the base position for modulation ."},
        {efx::FlangerRizudUdivMain, 15, "Freq", 28, -128, 60, -14, "Frequency of flange modulator"},
        {efx::FlangerRizudUdivMain, 18, "Position", 8, 1, 256, 256,
         "When auto is off , the value of position is used to flange . Use it with controllers"},
        {efx::Flanger2RizudUdivMain, 14, "Regeneration", 59, 0, 127, 0, "Mixes the output back into the input"},
        {efx::Flanger2RizudUdivMain, 17, "LFO Amp", 59, 0, 1000, 50, "Amplitude of the LFO waveform at synthesis"},
        {efx::Flanger2RizudUdivMain, 22, "Invert Dry", 11, 0, 1, 0, "Inverts the dry signal at output"},
        {efx::Flanger3RizudUdivMain, 13, "Length", 8, 1, 4096, 2048,
         "Length of the delay line . Meaning is variable depending on length unit selection"},
        {efx::Flanger3RizudUdivMain, 17, "LFO Amp", 8, 0, 127, 10, "Amount to amplify LFO position by"},
        {efx::ShiftRizudUdivMain, 10, "Wet Out", 46, 0, 200, 65, "Amount of processed signal to mix into the output"},
        {efx::ShiftRizudUdivMain, 12, "Shift", 30, 0, 127, 64, "Shift time"},
        {efx::ShiftRizudUdivMain, 13, "Amt", 59, 1, 100, 100, "To get really small phase shifts"},
        {efx::ChorusRizudUdivMain, 15, "Min Delay", 8, 1, 512, 60,
         "This is the offset from the delay position that is used as the base position for modulation ."},
        {efx::ChorusRizudUdivMain, 22, "ShiftBy", 8, -1024, 1024, -12,
         "Shift Min Delay Offset For Right Channel Effect ."},
        {efx::ChorusRizudUdivMain, 25, "Voice4", 8, -1024, 1024, -101, "Offset from modulation position for Voice 4"},
        {efx::EchoDelayRizudUdivMain, 10, "Dry Out", 60, -200, 200, 35,
         "Amount of input signal to mix into the output"},
        {efx::EchoDelayRizudUdivMain, 15, "Scale3", 46, 10, 1000, 400, "Length factor for delay3"},
        {efx::EchoDelayRizudUdivMain, 18, "Fbk3", 60, -127, 127, 64, "Feedback amount"},
        {efx::PhaserRizudUdivMain, 15, "Mode", 18, 1, 2, 2,
         "When the phaser mode is manual, you can use the controllers to modulate the phase position. Gives it more "
         "synchronicity with tempo."},
        {efx::PhaserRizudUdivMain, 23, "Pos4", 8, 1, 1024, 88, "Offset from phase position for extra phase 4"},
        {efx::PhaserRizudUdivMain, 24, "Filter On/Off", 11, 0, 1, 0, "Turns the filter on or off"},
    };
    for (const Case& c : cases) {
        CardDriver card(c.Make);
        SCOPED_TRACE(card->EffectName + " " + std::to_string(c.Index));
        const TParamInfo& p = card->ParamInfo(c.Index);
        EXPECT_EQ(p.Name, c.Name);
        EXPECT_EQ(p.Kind, c.Kind);
        EXPECT_EQ(p.Min, c.Min);
        EXPECT_EQ(p.Max, c.Max);
        EXPECT_EQ(p.Hint, std::string(c.Hint).substr(0, cards::kParamHintLength));
        EXPECT_NEAR(card->GetParameter(c.Index), c.Default, 1e-3f);
    }
}

// "Min Delay" counts whole milliseconds (44 samples each at 44.1 kHz); "Amount" 0 holds the read
// at exactly that look-back, and "Shift" reads the right channel that many samples later.
TEST(Flanger2, AmountZeroReadsAtTheBaseDelayAndShiftsTheRight)
{
    struct Case {
        float MinDelay, Shift, AddInverse;
    };
    // With both offsets 0 the mirrored read coincides with the first and changes nothing.
    for (const Case& c : {Case{6, 0, 0}, Case{1, 20, 0}, Case{150, 1024, 0}, Case{6, 30, 1}}) {
        SCOPED_TRACE(c.MinDelay);
        CardDriver card(efx::Flanger2RizudUdivMain);
        Set(card, {{10, 0}, {11, 100}, {12, c.MinDelay}, {13, 0}, {18, 0}, {19, c.Shift}, {20, c.AddInverse}});
        const std::vector<float> out = card.Run(efx_test::Impulse(44 * 200));
        const size_t base = size_t(c.MinDelay) * 44;
        EXPECT_EQ(Taps(out, 0), std::vector<size_t>{base});
        EXPECT_FLOAT_EQ(out[2 * base], 1.0f);
        EXPECT_EQ(Taps(out, 1), std::vector<size_t>{base - size_t(c.Shift)});
    }
}

// With feedback 0 the output alone comes back: each repeat is the last times wet x regeneration.
TEST(Flanger2, RegenerationRepeatsAtTheLookBack)
{
    CardDriver card(efx::Flanger2RizudUdivMain);
    Set(card, {{10, 0}, {11, 80}, {13, 0}, {14, 127}, {18, 0}, {12, 2}});
    const std::vector<float> out = efx_test::Channel(card.Run(efx_test::Impulse(44 * 20)), 0);
    for (int k = 1; k <= 4; ++k)
        EXPECT_NEAR(out[size_t(88 * k)], std::pow(0.8f, float(k)), 1e-5f) << k;
}

TEST(Flanger2, InvertDryWithNoWetNegatesTheInput)
{
    CardDriver card(efx::Flanger2RizudUdivMain);
    Set(card, {{10, 100}, {11, 0}, {22, 1}});
    const std::vector<float> in = efx_test::Noise(44 * 50, 3);
    const std::vector<float> out = card.Run(in);
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_FLOAT_EQ(out[i], -in[i]) << i;
}

// With "Auto" off the look-back glides from 0 toward "Position" by 0.01 sample per
// millisecond, so an impulse comes back almost whole at the base delay.
TEST(Flanger, ManualPositionGlidesFromTheBaseDelay)
{
    CardDriver card(efx::FlangerRizudUdivMain);
    Set(card, {{10, 0}, {11, 100}, {13, 0}, {17, 0}, {18, 1}, {12, 5}});
    const std::vector<float> out = efx_test::Channel(card.Run(efx_test::Impulse(44 * 20)), 0);
    const auto peak = size_t(std::max_element(out.begin(), out.end()) - out.begin());
    EXPECT_EQ(peak, 220u);
    EXPECT_NEAR(out[220], 0.95f, 0.02f); // 5 ms of glide: 0.05 sample later
    EXPECT_NEAR(out[220] + out[221], 1.0f, 5e-3f);
}

// "LFO Amp" 0: both taps sit at the minimum delay, in ms or in ticks at 120 BPM.
TEST(Flanger3, AmpZeroDelaysByTheMinimumDelay)
{
    struct Case {
        float Unit, MinDelay;
        size_t Delay;
    };
    for (const Case& c : {Case{0, 5, 220}, Case{0, 1, 44}, Case{1, 2, 367}, Case{1, 12, 2200}}) {
        SCOPED_TRACE(c.MinDelay);
        CardDriver card(efx::Flanger3RizudUdivMain);
        card->MsPerTick = kMsPerTick120;
        Set(card, {{10, 0}, {11, 100}, {12, c.Unit}, {13, 100}, {15, 0}, {17, 0}, {14, c.MinDelay}});
        const std::vector<float> out = card.Run(efx_test::Impulse(c.Delay + 500));
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ(Taps(out, ch), std::vector<size_t>{c.Delay});
        EXPECT_FLOAT_EQ(out[2 * c.Delay], 1.0f);
    }
}

TEST(Shift, DelaysOneChannelByTheSetTimeAndNeverTheOther)
{
    struct Case {
        float Shift, Amount;
        size_t Left, Right;
    };
    const Case cases[] = {
        {64, 100, 0, 0}, {0, 100, 64 * 44, 0}, {127, 100, 0, 63 * 44}, {0, 1, 28, 0}, {70, 50, 0, 132}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Shift);
        CardDriver card(efx::ShiftRizudUdivMain);
        Set(card, {{10, 100}, {11, 0}, {12, c.Shift}, {13, c.Amount}});
        const std::vector<float> in = efx_test::Noise(44 * 100, 5);
        const std::vector<float> out = card.Run(in);
        for (size_t i = 0; i < out.size() / 2; ++i) {
            ASSERT_EQ(out[2 * i], i >= c.Left ? in[2 * (i - c.Left)] : 0.0f) << i;
            ASSERT_EQ(out[2 * i + 1], i >= c.Right ? in[2 * (i - c.Right) + 1] : 0.0f) << i;
        }
    }
}

// The six voices read at the base point plus their offsets (samples at 44.1 kHz), the right
// channel's points ShiftBy further; the LFO moves the base point by at most 2 x Amount.
TEST(Chorus, VoicesReadAtTheirOffsetsAroundTheBasePoint)
{
    CardDriver card(efx::ChorusRizudUdivMain);
    Set(card, {{10, 0}, {11, 100}, {12, 0}, {13, 100}, {14, 0}, {15, 20}, {17, -128}, {18, 1}});
    const std::vector<float> out = card.Run(efx_test::Impulse(44 * 60));
    const std::vector<size_t> left = Taps(out, 0);
    ASSERT_EQ(left.size(), 6u);
    const size_t base = left.front();
    EXPECT_GE(base, 20u * 44);
    EXPECT_LE(base, 20u * 44 + 2);
    const std::vector<size_t> want = {base, base + 54, base + 79, base + 101, base + 254, base + 321};
    EXPECT_EQ(left, want);
    std::vector<size_t> right = Taps(out, 1);
    for (size_t& r : right)
        r -= 12;
    EXPECT_EQ(right, want);
    for (size_t i : left)
        EXPECT_NEAR(out[2 * i], 1.0f / 6.0f, 1e-6f);
}

TEST(Chorus, WithoutInputKeepDataReplaysTheLine)
{
    for (float keep : {0.0f, 1.0f}) {
        CardDriver card(efx::ChorusRizudUdivMain);
        Set(card, {{10, 0},
                   {11, 100},
                   {12, 0},
                   {13, 10},
                   {14, 127},
                   {21, keep},
                   {23, 0},
                   {24, 0},
                   {25, 0},
                   {26, 0},
                   {27, 0},
                   {22, 0}});
        const std::vector<float> noise = efx_test::Noise(44 * 10, 9);
        card.Run(noise);
        std::vector<float> silent(2 * 44 * 30, 0.0f), out(silent.size());
        for (size_t b = 0; b < silent.size(); b += 88) {
            std::copy_n(silent.data() + b, 88, card->InputBlock(0));
            card->ProducedSignal = false;
            card->Process();
            std::copy_n(card->OutputBlock(0), 88, out.data() + b);
        }
        double energy = 0;
        for (size_t i = 2 * 440; i < out.size(); ++i)
            energy += double(out[i]) * out[i];
        if (keep == 0)
            EXPECT_EQ(energy, 0.0);
        else
            EXPECT_GT(energy, 1.0);
    }
}

// Manual mode: the distance is "Min" made even; "Invert" turns the copy over; "Repeat Phaser"
// adds the first taps at the distance plus their even offsets.
TEST(Phaser, ManualTapsAtTheEvenDistance)
{
    struct Case {
        float Min, Invert, Repeat;
        std::vector<size_t> Taps;
    };
    const Case cases[] = {
        {63, 1, 0, {64}},
        {64, 0, 0, {64}},
        {2, 1, 0, {2}},
        {63, 0, 2, {64, 64 + 168, 64 + 332}},
        {10, 0, 4, {10, 10 + 98, 10 + 168, 10 + 332, 10 + 664}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Min);
        CardDriver card(efx::PhaserRizudUdivMain);
        Set(card, {{10, 0}, {11, 100}, {15, 1}, {16, c.Min}, {18, c.Invert}, {19, c.Repeat}, {20, 167}, {23, 97}});
        const std::vector<float> out = card.Run(efx_test::Impulse(44 * 30));
        std::vector<size_t> want = c.Taps;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(Taps(out, 0), want);
        for (size_t i : want)
            EXPECT_FLOAT_EQ(out[2 * i], c.Invert > 0 ? -1.0f : 1.0f);
    }
}

TEST(Phaser, BlockWithoutSignalIsSilent)
{
    CardDriver card(efx::PhaserRizudUdivMain);
    card.Run(efx_test::Noise(44 * 10, 1));
    card->ProducedSignal = false;
    card->Process();
    for (int32_t i = 0; i < 2 * card.Frames(); ++i)
        ASSERT_EQ(card->OutputBlock(0)[i], 0.0f);
}

TEST(EchoDelay, EqualInputsGiveDifferentChannels)
{
    CardDriver card(efx::EchoDelayRizudUdivMain);
    Set(card, {{12, 0}, {13, 5}});
    std::vector<float> in = efx_test::Noise(44 * 100, 4);
    for (size_t i = 0; i < in.size(); i += 2)
        in[i + 1] = in[i];
    const std::vector<float> out = card.Run(in);
    bool differ = false;
    for (size_t i = 0; i < out.size() / 2; ++i)
        differ |= out[2 * i] != out[2 * i + 1];
    EXPECT_TRUE(differ);
}

// Lines 2 and 3 are "Scale2" and "Scale3" hundredths of line 1: line 3 first sounds at n1 + n3,
// the first echo off line 1's multiples; with both scales 100 every echo is a multiple of n1.
TEST(EchoDelay, LinesAreScaledCopiesOfTheFirst)
{
    struct Case {
        float Scale2, Scale3;
        size_t FirstOffMultiple;
    };
    for (const Case& c : {Case{300, 150, 88 + 132}, Case{300, 250, 88 + 220}, Case{100, 100, 0}}) {
        SCOPED_TRACE(c.Scale3);
        CardDriver card(efx::EchoDelayRizudUdivMain);
        Set(card, {{10, 0}, {12, 0}, {13, 2}, {14, c.Scale2}, {15, c.Scale3}, {16, 127}, {17, 127}, {18, 127}});
        const std::vector<size_t> taps = Taps(card.Run(efx_test::Impulse(44 * 30)), 0);
        ASSERT_FALSE(taps.empty());
        EXPECT_EQ(taps.front(), 88u);
        const auto off = std::find_if(taps.begin(), taps.end(), [](size_t i) { return i % 88 != 0; });
        EXPECT_EQ(off == taps.end() ? 0 : *off, c.FirstOffMultiple);
    }
}

TEST(EchoDelay, FeedbacksZeroLeaveTheDryPart)
{
    CardDriver card(efx::EchoDelayRizudUdivMain);
    Set(card, {{10, -50}, {12, 0}, {13, 2}, {16, 0}, {17, 0}, {18, 0}});
    const std::vector<float> in = efx_test::Noise(44 * 30, 2);
    const std::vector<float> out = card.Run(in);
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_FLOAT_EQ(out[i], -0.5f * in[i]) << i;
}

// The echo written straight from its description, frame by frame, with the card's line limit.
struct EchoModel {
    std::array<std::array<std::vector<float>, 3>, 2> lines;
    std::array<size_t, 3> at{};
    float wet = 0, dry = 0;
    std::array<float, 3> feedback{};
    int clamped = 0;

    void Resize(std::array<size_t, 3> Lengths)
    {
        for (size_t k = 0; k < 3; ++k) {
            if (at[k] >= Lengths[k]) at[k] = 0;
            for (auto& channel : lines)
                if (channel[k].size() != Lengths[k]) channel[k].assign(Lengths[k], 0.0f);
        }
    }
    float Limit(float V)
    {
        const float l = std::clamp(V, -88.0f, 88.0f);
        clamped += l != V;
        return l;
    }
    void Frame(const float* In, float* Out)
    {
        for (size_t c = 0; c < 2; ++c) {
            float& A = lines[c][0][at[0]];
            float& B = lines[c][1][at[1]];
            float& C = lines[c][2][at[2]];
            const float x = In[c];
            Out[c] = (A + B + C) * wet;
            B = A - B;
            C = c == 0 ? -0.5f * (B + C + A) : 0.5f * (B + C - A);
            B = c == 0 ? 0.5f * (B + C) : 0.5f * (B - C);
            A = c == 0 ? C + x + 0.25f * A : C - x + 0.25f * A;
            Out[c] += x * dry;
            A = Limit(A * feedback[0]);
            B = Limit(B * feedback[1]);
            C = Limit(-C * feedback[2]);
        }
        for (size_t k = 0; k < 3; ++k)
            if (++at[k] == lines[0][k].size()) at[k] = 0;
    }
};

// The card equals the model sample for sample, filter off: lines shorter than a block, lines
// ending inside one, feedbacks that reach the limit, and new lengths halfway through.
TEST(EchoDelay, MatchesTheFrameByFrameEcho)
{
    struct Case {
        float ms, scale2, scale3, fb1, fb2, fb3, wet, dry;
        float laterMs, laterScale2; // applied halfway
        bool reachesLimit;
    };
    const Case cases[] = {
        {1, 10, 15, 64, 64, 64, 65, 35, 1, 10, false},       // 44, 4 and 7 samples
        {2, 300, 250, 127, 127, 127, 100, -50, 3, 170, true}, // 88, 264, 220, then 132, 224
        {5, 100, 100, -127, 90, -30, -200, 200, 2, 33, false},
        {1, 1000, 10, 127, -127, 127, 65, 35, 1, 1000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ms << " ms, scales " << c.scale2 << " " << c.scale3);
        CardDriver card(efx::EchoDelayRizudUdivMain);
        Set(card, {{10, c.dry}, {11, c.wet}, {12, 0}, {13, c.ms}, {14, c.scale2}, {15, c.scale3}, {16, c.fb1},
                   {17, c.fb2}, {18, c.fb3}});
        EchoModel m;
        // Levels as the card reads its parameters back.
        m.wet = card->GetParameter(11) * 0.01f;
        m.dry = card->GetParameter(10) * 0.01f;
        m.feedback = {card->GetParameter(16) / 127.0f, card->GetParameter(17) / 127.0f,
                      card->GetParameter(18) / 127.0f};
        auto lengths = [](float Ms, float Scale2, float Scale3) {
            const float n1 = Ms * 44.0f;
            return std::array<size_t, 3>{size_t(n1), size_t(std::lround(n1 * Scale2 * 0.01f)),
                                         size_t(std::lround(n1 * Scale3 * 0.01f))};
        };
        m.Resize(lengths(c.ms, c.scale2, c.scale3));
        const size_t frames = size_t(card.Frames()), blocks = 200;
        const std::vector<float> in = efx_test::Noise(frames * blocks, 9);
        std::vector<float> out(in.size()), expected(in.size());
        for (size_t b = 0; b < blocks; ++b) {
            if (b == blocks / 2) {
                Set(card, {{13, c.laterMs}, {14, c.laterScale2}});
                m.Resize(lengths(c.laterMs, c.laterScale2, c.scale3));
            }
            card.Block(in.data() + 2 * frames * b, out.data() + 2 * frames * b);
            for (size_t i = frames * b; i < frames * (b + 1); ++i)
                m.Frame(in.data() + 2 * i, expected.data() + 2 * i);
        }
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ(out[i], expected[i]) << "sample " << i;
        EXPECT_EQ(m.clamped > 0, c.reachesLimit);
    }
}

// Against scipy's lfilter: Flanger2 with "Amount" 0 is a feedback comb at the base delay, and
// EchoDelay with feedbacks 2 and 3 at 0 a comb of line 1's length.
TEST(LookBackCards, ImpulseResponsesMatchScipyLfilter)
{
    TLV_NEED_TOOLS(tlv_test::kSystemPython);
    std::string probe;
    TLV_NEED(tlv_test::RunProgram({tlv_test::kSystemPython, "-c", "import scipy.signal"}, &probe) == 0,
             "scipy for the system Python");
    std::ostringstream text;
    auto add = [&text](const std::vector<float>& Out, int C, float B0, float BN, float AN, int N) {
        text << B0 << ' ' << BN << ' ' << AN << ' ' << N;
        for (size_t i = 0; 2 * i < Out.size(); ++i) {
            char s[32];
            std::snprintf(s, sizeof s, " %.9g", Out[2 * i + size_t(C)]);
            text << s;
        }
        text << '\n';
    };
    for (float fb : {64.0f, -127.0f, 100.0f}) {
        CardDriver card(efx::Flanger2RizudUdivMain);
        Set(card, {{10, 35}, {11, 65}, {13, fb}, {18, 0}, {12, 3}});
        const float g = fb / 127.0f;
        add(card.Run(efx_test::Impulse(44 * 40)), 0, 0.35f, 0.65f - 0.35f * g, -g, 132);
    }
    for (float fb : {127.0f, -64.0f, 30.0f}) {
        CardDriver card(efx::EchoDelayRizudUdivMain);
        Set(card, {{10, 35}, {11, 65}, {12, 0}, {13, 2}, {16, fb}, {17, 0}, {18, 0}});
        const float g = fb / 127.0f;
        // v = g x - 0.75 g v[n-N]; y = dry x + wet v[n-N].
        const std::vector<float> out = card.Run(efx_test::Impulse(44 * 40));
        add(out, 0, 0.35f, 0.35f * 0.75f * g + 0.65f * g, 0.75f * g, 88);
        // The right channel: v = g (-x + 0.25 v[n-N]).
        add(out, 1, 0.35f, -0.35f * 0.25f * g - 0.65f * g, -0.25f * g, 88);
    }
    tlv_test::TempDir dir;
    tlv_test::WriteFileText(dir.File("cases.txt"), text.str());
    const char* script = R"(
import sys, numpy as np, scipy.signal as s
bad = 0
for line in open(sys.argv[1]):
    f = line.split(); b0, bn, an, n = float(f[0]), float(f[1]), float(f[2]), int(f[3])
    got = np.array([float(v) for v in f[4:]])
    x = np.zeros(len(got)); x[0] = 1
    b = np.zeros(n + 1); b[0] = b0; b[n] = bn
    a = np.zeros(n + 1); a[0] = 1; a[n] = an
    want = s.lfilter(b, a, x)
    err = np.max(np.abs(got - want))
    if err > 1e-5: print(line[:40], 'error', err); bad = 1
sys.exit(bad)
)";
    std::string report;
    EXPECT_EQ(tlv_test::RunProgram({tlv_test::kSystemPython, "-c", script, dir.File("cases.txt")}, &report), 0)
        << report;
}

// With the LFO on, the look-back measured from a sine's instantaneous phase (scipy's hilbert)
// sweeps over 2 x "Amount" samples at NoteToHz("Freq") hertz.
TEST(LookBackCards, LfoSweepFollowsRateAndDepth)
{
    TLV_NEED_TOOLS(tlv_test::kSystemPython);
    std::string probe;
    TLV_NEED(tlv_test::RunProgram({tlv_test::kSystemPython, "-c", "import scipy.signal"}, &probe) == 0,
             "scipy for the system Python");
    struct Case {
        Factory Make;
        std::vector<std::pair<int32_t, float>> Settings;
        float Depth, Hz;
    };
    // Note -24 is 2.04 Hz, -12 4.09 Hz.
    const Case cases[] = {
        {efx::FlangerRizudUdivMain, {{10, 0}, {11, 100}, {13, 0}, {12, 2}, {15, -24}, {16, 50}}, 100, 2.0436f},
        {efx::FlangerRizudUdivMain, {{10, 0}, {11, 100}, {13, 0}, {12, 1}, {15, -12}, {16, 20}}, 40, 4.0871f},
        {efx::Flanger2RizudUdivMain,
         {{10, 0}, {11, 100}, {13, 0}, {12, 2}, {16, -24}, {17, 100}, {18, 50}},
         100,
         2.0436f},
    };
    const size_t frames = 44100 * 4;
    const std::vector<float> in = efx_test::Sine(frames, 300.0f, 44100, 0.5f);
    std::ostringstream text;
    for (const Case& c : cases) {
        CardDriver card(c.Make);
        for (auto [i, v] : c.Settings)
            card->SetParameter(i, v);
        const std::vector<float> out = efx_test::Channel(card.Run(in), 0);
        text << c.Depth << ' ' << c.Hz;
        for (float v : out)
            text << ' ' << v;
        text << '\n';
    }
    tlv_test::TempDir dir;
    tlv_test::WriteFileText(dir.File("sweeps.txt"), text.str());
    const char* script = R"(
import sys, numpy as np, scipy.signal as s
bad = 0
for line in open(sys.argv[1]):
    f = line.split(); depth, hz = float(f[0]), float(f[1])
    y = np.array([float(v) for v in f[2:]]); n = np.arange(len(y))
    x = 0.5 * np.sin(2 * np.pi * 300 * n / 44100)
    lag = (np.unwrap(np.angle(s.hilbert(x))) - np.unwrap(np.angle(s.hilbert(y)))) * 44100 / (2 * np.pi * 300)
    lag = lag[8820:-8820]
    swing = lag.max() - lag.min()
    spec = np.abs(np.fft.rfft(lag - lag.mean(), 1 << 22))
    rate = np.argmax(spec) * 44100 / (1 << 22)
    if abs(swing - depth) > 0.05 * depth or abs(rate - hz) > 0.05 * hz:
        print('depth', depth, 'swing', swing, 'hz', hz, 'rate', rate); bad = 1
sys.exit(bad)
)";
    std::string report;
    EXPECT_EQ(tlv_test::RunProgram({tlv_test::kSystemPython, "-c", script, dir.File("sweeps.txt")}, &report), 0)
        << report;
}

// 10 s of seeded noise at the highest feedbacks: every card stays bounded.
TEST(LookBackCards, BoundedAtMaximumFeedback)
{
    struct Case {
        Factory Make;
        std::vector<std::pair<int32_t, float>> Settings;
        float Bound;
    };
    const Case cases[] = {
        {efx::FlangerRizudUdivMain, {{13, 127}}, 200},
        {efx::Flanger2RizudUdivMain, {{13, 127}, {14, 127}}, 200},
        {efx::Flanger3RizudUdivMain, {{15, 127}, {12, 0}, {13, 50}}, 200},
        {efx::ShiftRizudUdivMain, {{12, 0}}, 10},
        {efx::ChorusRizudUdivMain, {{14, 127}, {12, 0}, {13, 100}}, 200},
        {efx::EchoDelayRizudUdivMain, {{16, 127}, {17, 127}, {18, 127}, {12, 0}, {13, 20}}, 200},
        {efx::PhaserRizudUdivMain, {{14, 127}, {19, 4}}, 20},
        {efx::MultiDelayRizudUdivMain,
         {{17, 127}, {18, 127}, {19, 127}, {20, 127}, {12, 0}, {36, 1000}, {40, 1000}},
         300},
    };
    const std::vector<float> in = efx_test::Noise(44100 * 10, 11);
    for (const Case& c : cases) {
        CardDriver card(c.Make);
        SCOPED_TRACE(card->EffectName);
        for (auto [i, v] : c.Settings)
            card->SetParameter(i, v);
        const std::vector<float> out = card.Run(in);
        float peak = 0;
        for (float v : out) {
            ASSERT_TRUE(std::isfinite(v));
            peak = std::max(peak, std::fabs(v));
        }
        EXPECT_LT(peak, c.Bound);
    }
}

// MultiDelay: lines 1 to 4 at "Length1".."Length4" (13-16), feedbacks 17-20, pans 21-24, pan LFO
// depth 25-28 and rate 29-32; "DlyXToY" adds line Y's cell into line X.
enum : int32_t { kMdUnit = 12, kMdLength = 13, kMdFeedback = 17, kMdPan = 21, kMdModAmt = 25, kMdModFrq = 29 };
constexpr int32_t kDly2To1 = 36;

// Only the lines given sound: the others get feedback 0, which clears what they take in.
void Lines(CardDriver& Card, std::initializer_list<std::tuple<int, float, float, float>> LengthFeedbackPan)
{
    Set(Card, {{10, 0}, {11, 100}, {kMdUnit, 0}});
    for (int k = 0; k < 4; ++k)
        Card->SetParameter(kMdFeedback + k, 0);
    for (auto [k, length, feedback, pan] : LengthFeedbackPan)
        Set(Card, {{kMdLength + k, length}, {kMdFeedback + k, feedback}, {kMdPan + k, pan}});
}

TEST(MultiDelay, SelfFeedbackRepeatsAtTheLineLength)
{
    CardDriver card(efx::MultiDelayRizudUdivMain);
    Lines(card, {{0, 10, 127, 0}});
    const std::vector<float> out = card.Run(efx_test::Impulse(44 * 50));
    EXPECT_EQ(Taps(out, 0), (std::vector<size_t>{440, 880, 1320, 1760}));
    for (size_t i : {440u, 880u, 1320u, 1760u})
        EXPECT_FLOAT_EQ(out[2 * i], 1.0f);
    EXPECT_TRUE(Taps(out, 1).empty());
}

TEST(MultiDelay, PanZeroIsLeftAndFullPanIsRight)
{
    for (float pan : {0.0f, 127.0f}) {
        CardDriver card(efx::MultiDelayRizudUdivMain);
        Lines(card, {{0, 2, 64, pan}});
        const std::vector<float> out = card.Run(efx_test::Impulse(44 * 10));
        EXPECT_EQ(Taps(out, pan > 0 ? 0 : 1).size(), 0u);
        EXPECT_EQ(Taps(out, pan > 0 ? 1 : 0).front(), 88u);
    }
}

// Line 1 (left only) feeds line 2 (right only) by "Dly2To1": line 2's second repeat carries
// line 1's first pass.
TEST(MultiDelay, RoutingFeedsOneLineIntoAnother)
{
    struct Case {
        float Amount;
        float Right220, Right660;
    };
    const float f2 = 64.0f / 127.0f;
    const Case cases[] = {{0, f2, f2 * f2 * f2}, {500, 1.5f * f2, (1.5f * f2 * f2 + 0.5f) * f2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Amount);
        CardDriver card(efx::MultiDelayRizudUdivMain);
        Lines(card, {{0, 10, 127, 0}, {1, 5, 64, 127}});
        card->SetParameter(kDly2To1, c.Amount);
        const std::vector<float> out = card.Run(efx_test::Impulse(44 * 20));
        EXPECT_NEAR(out[2 * 220 + 1], c.Right220, 1e-6f);
        EXPECT_NEAR(out[2 * 660 + 1], c.Right660, 1e-6f);
        EXPECT_FLOAT_EQ(out[2 * 440], 1.0f);
    }
}

// In ticks at 100 BPM (5 ms per tick) the default 90 is 450 ms.
TEST(MultiDelay, TickLengthsFollowTheTempo)
{
    CardDriver card(efx::MultiDelayRizudUdivMain);
    Lines(card, {{0, 90, 64, 0}});
    card->MsPerTick = 5;
    card->SetParameter(kMdUnit, 1);
    const std::vector<float> out = card.Run(efx_test::Impulse(44 * 500));
    EXPECT_EQ(Taps(out, 0).front(), 450u * 44);
}

// A pan LFO moves the left/right split of each repeat while the two gains still sum to 1.
TEST(MultiDelay, PanLfoMovesTheEchoBetweenTheSides)
{
    CardDriver card(efx::MultiDelayRizudUdivMain);
    Lines(card, {{0, 1, 127, 64}});
    Set(card, {{kMdModAmt, 1000}, {kMdModFrq, 212}});
    const std::vector<float> out = card.Run(efx_test::Impulse(44 * 40));
    float lo = 1, hi = 0;
    for (size_t i = 44; i < out.size() / 2; i += 44) {
        EXPECT_NEAR(out[2 * i] + out[2 * i + 1], 1.0f, 1e-6f) << i;
        lo = std::min(lo, out[2 * i]);
        hi = std::max(hi, out[2 * i]);
    }
    EXPECT_GT(hi - lo, 0.5f);
}

// A new "Length2" empties line 2 alone; line 1 rings on, and the change allocates nothing on
// the rendering side.
TEST(MultiDelay, LengthChangeEmptiesOnlyThatLine)
{
    CardDriver card(efx::MultiDelayRizudUdivMain);
    Lines(card, {{0, 3, 127, 0}, {1, 2, 127, 127}});
    card.Run(efx_test::Impulse(44 * 20));
    card->SetParameter(kMdLength + 1, 4);
    const std::vector<float> silent(2 * 44 * 20, 0.0f);
    std::vector<float> out(silent.size());
    {
        tlv_test::RenderScope scope;
        for (size_t b = 0; b < silent.size(); b += 88)
            card.Block(silent.data() + b, out.data() + b);
        EXPECT_EQ(scope.Allocations(), 0u);
    }
    EXPECT_FALSE(Taps(out, 0).empty());
    EXPECT_TRUE(Taps(out, 1).empty());
}

} // namespace

// The auto sweep starts falling from counter 1 (distance 2), turns to rising at the lower bound
// after about 100 frames, overshoots the upper bound by 100 / (samples per ms) of the span, and
// turns back at the upper bound once the counter reaches the period. Read off a ramp input:
// with only the wet copy, frame t holds the input of frame t - d.
TEST(Phaser, AutoSweepTurnsAtTheBoundsOfMinAndMax)
{
    constexpr float kStep = 1e-4f;
    CardDriver card(efx::PhaserRizudUdivMain);
    Set(card, {{10, 0}, {11, 100}, {12, 0}, {13, 1}, {15, 2}, {16, 100}, {17, 10}, {18, 0}, {19, 0}});
    const size_t frames = 44 * 220;
    std::vector<float> in(2 * frames);
    for (size_t t = 0; t < frames; ++t)
        in[2 * t] = in[2 * t + 1] = float(t + 1) * kStep;
    const std::vector<float> out = card.Run(in);
    std::vector<int64_t> d(frames);
    for (size_t t = 0; t < frames; ++t)
        d[t] = int64_t(t + 1) - std::lround(out[2 * t] / kStep);
    // Turning points: where the distance jumps.
    std::vector<size_t> turns;
    for (size_t t = 1; t < frames; ++t)
        if (std::abs(d[t] - d[t - 1]) > 2) turns.push_back(t);
    ASSERT_EQ(turns.size(), 3u);
    for (size_t t = 2; t < turns[0]; ++t)
        ASSERT_EQ(d[t], 2) << t;
    EXPECT_NEAR(double(turns[0]), 100.0, 2.0);
    EXPECT_EQ(d[turns[0]], 10);
    // Rising: even, never falling, over 100 x period frames.
    for (size_t t = turns[0]; t < turns[1]; ++t) {
        ASSERT_EQ(d[t] % 2, 0) << t;
        if (t > turns[0]) {
            ASSERT_GE(d[t], d[t - 1]) << t;
        }
    }
    EXPECT_NEAR(double(turns[1] - turns[0]), 4400.0, 5.0);
    EXPECT_NEAR(double(d[turns[1] - 1]), 10 + 90 * 100 / 44.0, 3.0);
    // Falling from the upper bound, made even downwards, held at 2 below 1, rising again.
    EXPECT_EQ(d[turns[1]], 100);
    for (size_t t = turns[1] + 1; t < turns[2]; ++t) {
        ASSERT_EQ(d[t] % 2, 0) << t;
        ASSERT_LE(d[t], d[t - 1]) << t;
        ASSERT_GE(d[t], 2) << t;
    }
    EXPECT_NEAR(double(turns[2] - turns[1]), 4400.0, 5.0);
    EXPECT_EQ(d[turns[2] - 1], 2);
    EXPECT_EQ(d[turns[2]], 10);
}

// Scale2 10 of a 1 ms line at 8 kHz asks 0.8 frames: line 2 rounds to one frame, the same line
// as 12.5; 19 rounds to two frames, as 25 does.
TEST(EchoDelay, ScaledLinesRoundToWholeFramesOfAtLeastOne)
{
    auto render = [](float Scale2) {
        CardDriver card(efx::EchoDelayRizudUdivMain, 8000);
        Set(card, {{10, 0}, {12, 0}, {13, 1}, {14, Scale2}, {15, 300}, {16, 100}, {17, 127}, {18, 100}});
        return card.Run(efx_test::Noise(8 * 50, 7));
    };
    struct Case {
        float Scale2, SameAs;
    };
    for (const Case& c : {Case{10, 12.5f}, Case{6, 12.5f}, Case{18, 12.5f}, Case{19, 25}})
        EXPECT_EQ(render(c.Scale2), render(c.SameAs)) << c.Scale2;
    EXPECT_NE(render(12.5f), render(25));
}

// New rate information (the engine moved to 48 kHz): lengths set in milliseconds are taken again
// at the new rate, from the next block on.
TEST(LookBackCards, RateChangeRecomputesTheLengths)
{
    struct Case {
        const char* Name;
        Factory Make;
        std::vector<std::pair<int32_t, float>> Settings;
        int Channel;
        size_t At48k;
    };
    const Case cases[] = {
        {"Flanger3",
         efx::Flanger3RizudUdivMain,
         {{10, 0}, {11, 100}, {12, 0}, {13, 100}, {15, 0}, {17, 0}, {14, 5}},
         0,
         5 * 48},
        {"Shift", efx::ShiftRizudUdivMain, {{10, 100}, {11, 0}, {12, 0}, {13, 100}}, 0, 64 * 48},
        {"EchoDelay", efx::EchoDelayRizudUdivMain, {{10, 0}, {12, 0}, {13, 2}, {16, 127}, {17, 0}, {18, 0}}, 0, 2 * 48},
        {"MultiDelay",
         efx::MultiDelayRizudUdivMain,
         {{10, 0},
          {11, 100},
          {kMdUnit, 0},
          {kMdLength, 10},
          {kMdFeedback, 127},
          {kMdFeedback + 1, 0},
          {kMdFeedback + 2, 0},
          {kMdFeedback + 3, 0},
          {kMdPan, 0}},
         0,
         10 * 48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        CardDriver card(c.Make);
        for (auto [i, v] : c.Settings)
            card->SetParameter(i, v);
        card.Run(efx_test::Noise(44 * 20, 3));
        card.Run(std::vector<float>(2 * 44 * 200, 0.0f)); // the lines empty
        card.SetRate(48000);
        const std::vector<size_t> taps = Taps(card.Run(efx_test::Impulse(c.At48k + 48 * 20)), c.Channel);
        ASSERT_FALSE(taps.empty());
        EXPECT_EQ(taps.front(), c.At48k);
    }
}
