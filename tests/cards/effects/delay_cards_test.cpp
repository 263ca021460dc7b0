/*
 * Plays impulses, sines, noise and silence through the delay cards and compares the output with
 * values worked out by hand, by scipy or by a second filter object. CardDriver owns the card and
 * runs it in stereo blocks, 44 frames each at 44100 Hz. The store tests also read and set the
 * TRizudUdivDelay fields behind the card: a new length takes hold when a block starts, and one
 * past the set-aside store needs the dispatcher pumped between two blocks. The timeout test feeds
 * the card from a Source instead, block by block.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>

#include "support/effect_card_driver.h"
#include "support/seeded_noise.h"
#include "dsp/multi_filter.h"
#include "platform/dispatcher.h"
#include "plugins/effect_bases.h"
#include "themes/button_controls.h"
#include "post_back_test.h"
#include "render_scope.h"
#include "require_tools.h"
#include "test_files.h"

namespace {

using efx_test::CardDriver;
// Parameter indices as the cards number them. Dry and wet are percentages, unit 0 counts the
// length in milliseconds and unit 1 in ticks, and feedback is divided by 127.
enum : int32_t { kDry = 10, kWet = 11, kUnit = 12, kLength = 13, kFeedback = 14 };

// The cast to a reference throws std::bad_cast for a card that does not use this store, so such a
// card fails its test at once. The result lives no longer than the driver.
TRizudUdivDelay& Store(CardDriver& Card) { return dynamic_cast<TRizudUdivDelay&>(*Card); }

void Configure(CardDriver& Card, float Dry, float Wet, float Unit, float Length, float Feedback)
{
    Card->SetParameter(kDry, Dry);
    Card->SetParameter(kWet, Wet);
    Card->SetParameter(kUnit, Unit);
    Card->SetParameter(kLength, Length);
    Card->SetParameter(kFeedback, Feedback);
}

TEST(DelayCard, FeedbackZeroGivesDryPlusOneDelayedCopy)
{
    struct Case {
        float Unit, Length;
        size_t Delay;
    };
    // 120 BPM: 60000 / 120 / 120 ms per tick.
    const Case cases[] = {{0, 90, 90 * 44}, {0, 1, 44}, {1, 90, 16500}, {1, 12, 2200}};
    // Worked for the last case: 12 ticks x 4.1667 ms = 50 ms, and 50 x 44 = 2200 frames. Each case
    // gets a new card, so no echo is left over from the one before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Length);
        CardDriver card(efx::DelayRizudUdivMain);
        card->MsPerTick = 60000.0f / 120.0f / 120.0f;
        Configure(card, 50, 100, c.Unit, c.Length, 0);
        // The 2000 extra frames look for echoes that zero feedback must not make. With the
        // 44-frame delay they cover the places of 45 further repeats.
        const std::vector<float> out = card.Run(efx_test::Impulse(c.Delay + 2000));
        for (size_t i = 0; i < out.size() / 2; ++i) {
            const float expect = i == 0 ? 0.5f : i == c.Delay ? 1.0f : 0.0f;
            ASSERT_FLOAT_EQ(out[2 * i], expect) << i;
            ASSERT_FLOAT_EQ(out[2 * i + 1], expect) << i;
        }
    }
}

// The card's impulse response against scipy's lfilter of y[n] = dry x[n] + wet v[n-d],
// v[n] = x[n] + fb v[n-d].
TEST(DelayCard, ImpulseResponseMatchesScipyLfilter)
{
    TLV_NEED_TOOLS(tlv_test::kSystemPython);
    std::string probe;
    TLV_NEED(tlv_test::RunProgram({tlv_test::kSystemPython, "-c", "import scipy.signal"}, &probe) == 0,
             "scipy for the system Python");
    struct Case {
        float Feedback, Length;
    };
    // Both signs and both ends of the feedback range. 127 / 127 is exactly 1, so that case repeats
    // without decay and any error in the loop would stay visible to the end.
    const Case cases[] = {{64, 3}, {-127, 2}, {127, 5}, {-40, 1}};
    std::ostringstream text;
    for (const Case& c : cases) {
        CardDriver card(efx::DelayRizudUdivMain);
        Configure(card, 35, 65, 0, c.Length, c.Feedback);
        const std::vector<float> out = efx_test::Channel(card.Run(efx_test::Impulse(44 * 40)), 0);
        // One line per case: feedback, delay in samples, dry, wet, then the left channel. The
        // coefficients go out with the stream's six digits, such as 0.503937 for 64 / 127, which
        // is ample for the script's 1e-5 limit.
        text << c.Feedback / 127.0f << ' ' << int(c.Length * 44) << ' ' << 0.35f << ' ' << 0.65f;
        for (float v : out) {
            char s[32];
            // Nine significant digits bring a 32-bit float back unchanged, so the samples lose
            // nothing on their way through the text file.
            std::snprintf(s, sizeof s, " %.9g", v);
            text << s;
        }
        text << '\n';
    }
    tlv_test::TempDir dir;
    tlv_test::WriteFileText(dir.File("cases.txt"), text.str());
    // Putting v into y gives one fraction: (dry + (wet - dry fb) z^-d) / (1 - fb z^-d). That is
    // where b[d] and a[d] come from; for the first case b[d] = 0.65 - 0.35 x 0.503937 = 0.473622.
    // The script's exit code is 1 as soon as one line is off, and what it prints ends up in the
    // failure message.
    const char* script = R"(
import sys, numpy as np, scipy.signal as s
bad = 0
for line in open(sys.argv[1]):
    f = line.split(); fb, d, dry, wet = float(f[0]), int(f[1]), float(f[2]), float(f[3])
    got = np.array([float(v) for v in f[4:]])
    x = np.zeros(len(got)); x[0] = 1
    b = np.zeros(d + 1); b[0] = dry; b[d] = wet - dry * fb
    a = np.zeros(d + 1); a[0] = 1; a[d] = -fb
    want = s.lfilter(b, a, x)
    err = np.max(np.abs(got - want))
    if err > 1e-5: print('fb', fb, 'd', d, 'error', err); bad = 1
sys.exit(bad)
)";
    std::string report;
    EXPECT_EQ(tlv_test::RunProgram({tlv_test::kSystemPython, "-c", script, dir.File("cases.txt")}, &report), 0)
        << report;
}

TEST(DelayCard, FullNegativeFeedbackInvertsEachRepeat)
{
    CardDriver card(efx::DelayRizudUdivMain);
    Configure(card, 0, 100, 0, 1, -127);
    const std::vector<float> out = efx_test::Channel(card.Run(efx_test::Impulse(44 * 5)), 0);
    // The first echo has passed the line once and not yet the feedback, so it is +1 at frame 44.
    // Each further pass multiplies by -1: -1 at 88, +1 at 132, -1 at 176.
    for (int k = 1; k <= 4; ++k)
        EXPECT_FLOAT_EQ(out[size_t(44 * k)], k % 2 ? 1.0f : -1.0f) << k;
}

TEST(UniversalDelay, FeedbackZeroLeavesOnlyTheDrySignal)
{
    CardDriver card(efx::UniversalDelayRizudUdivMain);
    // Wet is 65 and still nothing of it may be heard: this card multiplies the input by the
    // feedback before it enters the line, unlike the Delay card, which gives one echo at feedback
    // 0. The 20 ms run goes well past the 2 ms delay.
    Configure(card, 35, 65, 0, 2, 0);
    const std::vector<float> in = efx_test::Sine(44 * 20, 440, 44100, 0.5f);
    const std::vector<float> out = card.Run(in);
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_FLOAT_EQ(out[i], 0.35f * in[i]) << i;
}

TEST(FourTapDelay, DefaultsReadOneLineLengthAgo)
{
    CardDriver card(efx::FourTapDelayRizudUdivMain);
    card->MsPerTick = 60000.0f / 120.0f / 120.0f;
    // Loads the defaults first, so that only dry, wet and feedback differ from them below. The
    // line length expected from them, 16500 samples, is 90 ticks at 120 BPM.
    card->ApplyAllParameters(false);
    card->SetParameter(kDry, 0);
    card->SetParameter(kWet, 100);
    card->SetParameter(kFeedback, 0);
    const std::vector<float> out = efx_test::Channel(card.Run(efx_test::Impulse(16500 + 440)), 0);
    EXPECT_EQ(Store(card).DelaySize, 16500);
    // With the defaults all four taps read the same place, so their gains add up to one peak of
    // 361 / 127 = 2.843. A tap with another position would split it in two.
    const float gains = (121 + 101 + 76 + 63) / 127.0f;
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_NEAR(out[i], i == 16500 ? gains : 0.0f, 1e-6f) << i;
}

// The input passes the feedback factor and the loop filter before its first repeat.
TEST(UniversalDelay, FirstRepeatIsTheFilteredInput)
{
    CardDriver card(efx::UniversalDelayRizudUdivMain);
    // Wet 100 and feedback 127 both give a factor of 1, so the loop filter alone shapes the first
    // repeat.
    Configure(card, 0, 100, 0, 1, 127);
    card->SetParameter(15, 1);
    card->SetParameter(16, 0);
    card->SetParameter(17, 2000);
    const std::vector<float> out = efx_test::Channel(card.Run(efx_test::Impulse(88)), 0);
    // A second filter with the card's settings supplies the expected values. 0.001 stands for the
    // resonance and bandwidth that the test leaves at the card's defaults.
    TDSPMultiFilter filter;
    filter.SetInfo(card.Rate);
    filter.SetFilterType(0);
    filter.Filter().SetCutoff(2000);
    filter.Filter().SetResonance(0.001f);
    filter.Filter().SetBandwidth(0.001f);
    bool filtered = false;
    // Stops after 44 frames because the second repeat, filtered twice, starts at frame 88.
    // ProcessValue changes v in place.
    for (size_t k = 0; k < 44; ++k) {
        float v = k == 0 ? 1.0f : 0.0f;
        filter.ProcessValue(v);
        ASSERT_NEAR(out[44 + k], v, 1e-6f) << k;
        EXPECT_EQ(out[k], 0.0f);
        // Needed because a filter that passes everything would match a card that does not filter
        // at all. Any non-zero value after the impulse itself shows that the comparison means
        // something.
        filtered = filtered || (k > 0 && v != 0.0f);
    }
    EXPECT_TRUE(filtered) << "the filter of type 0 shapes the impulse";
}

// Returns the first popup button with this caption among the direct children of the panels; deeper
// nesting is not searched. The card keeps ownership, and a missing button gives nullptr, which
// callers must check.
TSPThemeGUIPopupButton* FindButton(TDSPPLuginX& Card, const std::string& Caption)
{
    for (TSPThemeGUIPanel* panel : Card.Panels)
        for (int32_t i = 0; i < panel->Children.Count(); ++i)
            if (auto* b = dynamic_cast<TSPThemeGUIPopupButton*>(panel->Children[i]); b && b->Caption == Caption)
                return b;
    return nullptr;
}

// The user picks "4" from the Beat button's menu: four sixteenths as ticks.
TEST(UniversalDelay, BeatMenuSetsTicks)
{
    CardDriver card(efx::UniversalDelayRizudUdivMain);
    // Starts from milliseconds and another length, so the click has to change both parameters to
    // pass.
    card->SetParameter(kUnit, 0);
    card->SetParameter(kLength, 1000);
    TSPThemeGUIPopupButton* beat = FindButton(*card, "Beat");
    ASSERT_NE(beat, nullptr);
    TMenuItemModel menu;
    beat->OnFillMenu(beat, menu, true);
    ASSERT_EQ(menu.Items.size(), 24u);
    // Item 3 is the fourth entry. A beat has 120 ticks, so a sixteenth has 30 and four of them
    // make the 120 expected below. The reference points into menu, which must outlive the click.
    const TMenuItemModel& four = *menu.Items[3];
    ASSERT_EQ(four.Caption, "4");
    four.OnClick(four);
    EXPECT_EQ(card->GetParameterInt(kUnit), 1);
    EXPECT_EQ(card->GetParameterInt(kLength), 120);
}

// "Beat" is made before the Delay panel has its place and still ends up at 8, 83 inside it.
TEST(UniversalDelay, BeatButtonStandsOnTheDelayPanel)
{
    CardDriver card(efx::UniversalDelayRizudUdivMain);
    TSPThemeGUIPopupButton* beat = FindButton(*card, "Beat");
    ASSERT_NE(beat, nullptr);
    ASSERT_NE(beat->Parent, nullptr);
    EXPECT_EQ(beat->AbsLeft, beat->Parent->AbsLeft + 8);
    EXPECT_EQ(beat->AbsTop, beat->Parent->AbsTop + 83);
    // If the panel were still at the top edge, the offsets above would also hold for a button that
    // never followed it.
    EXPECT_GT(beat->Parent->AbsTop, 0);
}

// The store's own rules, driven through the Delay card's length.
TEST(DelayStore, ResizeRules)
{
    CardDriver card(efx::DelayRizudUdivMain);
    TRizudUdivDelay& s = Store(card);
    // 100 ms x 44 = 4400 samples. The steps below build on each other: each one starts from the
    // size and write position the last one left.
    Configure(card, 0, 100, 0, 100, 0);
    std::vector<float> block(size_t(2 * card.Frames()), 0.25f), out(block.size());
    card.Block(block.data(), out.data());
    ASSERT_EQ(s.DelaySize, 4400);

    // The same length again: no resize.
    s.DelayBuffersChanged = false;
    card->SetParameter(kLength, 100);
    card.Block(block.data(), out.data());
    EXPECT_FALSE(s.DelayBuffersChanged);

    // Below one millisecond: raised to the samples per millisecond.
    s.DelayRequestedSize = 3;
    s.DelayReallocPending = true;
    // The request is set by hand because the length parameter starts at 1 ms and cannot ask for 3
    // samples. Calling the resize directly, not through a block, keeps the write position from
    // moving on.
    s.AllocateDelayBuffers();
    EXPECT_EQ(s.DelaySize, 44);
    EXPECT_EQ(s.DelayPosition, 0) << "88 written frames wrap a 44-sample line back to 0";

    // Growing keeps the old samples and adds silence.
    for (float& v : s.DelayLeft)
        v = 0.5f;
    s.DelayPosition = 10;
    card->SetParameter(kLength, 3);
    s.AllocateDelayBuffers();
    ASSERT_EQ(s.DelaySize, 132);
    EXPECT_EQ(s.DelayPosition, 10);
    // Index 43 is the last old sample, 44 the first added one and 131 the last.
    EXPECT_EQ(s.DelayLeft[43], 0.5f);
    EXPECT_EQ(s.DelayLeft[44], 0.0f);
    EXPECT_EQ(s.DelayLeft[131], 0.0f);

    // Shrinking past the write position resets it.
    s.DelayPosition = 100;
    // Position 100 fits a line of 132 samples but lies outside one of 88. The expected result is 0
    // and not 100 - 88 = 12, so this is a reset and no wrap.
    card->SetParameter(kLength, 2);
    s.AllocateDelayBuffers();
    EXPECT_EQ(s.DelaySize, 88);
    EXPECT_EQ(s.DelayPosition, 0);
}

TEST(DelayStore, TickLengthFollowsTheTempoAtTheNextBlock)
{
    CardDriver card(efx::DelayRizudUdivMain);
    TRizudUdivDelay& s = Store(card);
    card->MsPerTick = 60000.0f / 120.0f / 120.0f;
    Configure(card, 0, 100, 1, 120, 0);
    std::vector<float> block(size_t(2 * card.Frames()), 0.0f), out(block.size());
    card.Block(block.data(), out.data());
    EXPECT_EQ(s.DelaySize, 22000);
    // Half the tempo doubles the tick: 120 ticks grow from 500 ms, 22000 samples, to 1000 ms,
    // 44000 samples.
    card->MsPerTick = 60000.0f / 60.0f / 120.0f;
    card->TempoChanged();
    EXPECT_EQ(s.DelaySize, 22000) << "the store changes only when a block starts";
    card.Block(block.data(), out.data());
    EXPECT_EQ(s.DelaySize, 44000);
}

TEST(DelayStore, NoLengthOrTempoAsksBeyondTheLargestLength)
{
    CardDriver card(efx::DelayRizudUdivMain);
    // At 1 BPM a tick lasts 500 ms, so 4096 ticks would ask for 2048 seconds. The block has to
    // stay within 4096 ms, 180224 samples.
    card->MsPerTick = 60000.0f / 1.0f / 120.0f;
    Configure(card, 0, 100, 1, 4096, 0);
    std::vector<float> block(size_t(2 * card.Frames()), 0.0f), out(block.size());
    card.Block(block.data(), out.data());
    EXPECT_EQ(Store(card).DelaySize, 4096 * 44);
}

// The larger stores are built by requests the tests pump.
using DelayStoreGrowth = tlv_test::PostBackTest;

// Lengths in ticks past the store set aside for a new card: the window thread builds a larger
// one and the next block takes it, so every such length sounds at its own time instead of all at
// the set-aside end. The delay that has no store yet plays on at the end of the one it has.
TEST_F(DelayStoreGrowth, ATickLengthPastTheSetAsideStoreSoundsAtItsOwnTime)
{
    struct Case {
        efx_test::Factory Make;
        int32_t Rate;
        float Ticks;
    };
    const Case cases[] = {{efx::DelayRizudUdivMain, 44100, 1500},
                          {efx::DelayRizudUdivMain, 44100, 2000},
                          {efx::DelayRizudUdivMain, 96000, 2000},
                          {efx::UniversalDelayRizudUdivMain, 48000, 1200},
                          {efx::FourTapDelayRizudUdivMain, 44100, 1200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Rate) + " Hz, " + std::to_string(int(c.Ticks)) + " ticks");
        CardDriver card(c.Make, c.Rate);
        TRizudUdivDelay& s = Store(card);
        card->MsPerTick = 60000.0f / 120.0f / 120.0f;
        Configure(card, 0, 100, 1, c.Ticks, 0);
        // Rounded to the nearest sample: 2000 ticks are 8333.33 ms, which at 44 samples each makes
        // 366666.67 and so 366667.
        const int32_t want = int32_t(std::llround(double(c.Ticks) * card->MsPerTick * card.Frames()));
        std::vector<float> block(size_t(2 * card.Frames()), 0.0f), out(block.size());
        card.Block(block.data(), out.data());
        EXPECT_EQ(s.DelaySize, 4096 * card.Frames()) << "the store set aside, until the larger one is built";
        // Runs the waiting build request on this thread. It stands outside the RenderScope below
        // because building allocates and the block must not.
        plat::Dispatcher::Instance().Pump();
        {
            tlv_test::RenderScope scope;
            card.Block(block.data(), out.data());
            EXPECT_EQ(scope.Allocations(), 0u) << "the block only swaps the built store in";
        }
        ASSERT_EQ(s.DelaySize, want);
        // Only the Delay card gives a plain single echo at feedback 0. UniversalDelay is silent
        // then, and the four taps have lengths of their own.
        if (c.Make != efx::DelayRizudUdivMain) continue;
        const std::vector<float> echo = card.Run(efx_test::Impulse(size_t(want) + 100));
        for (size_t i = 0; i < echo.size() / 2; ++i)
            ASSERT_FLOAT_EQ(echo[2 * i], i == size_t(want) ? 1.0f : 0.0f) << i;
    }
}

// Every card whose length runs in ticks, past the 4096 ms set aside for a new card (983 ticks at
// 120 BPM): once the window thread has built the larger store, the delay store holds the whole
// length, and the cards with lines of their own sound different at two such lengths.
TEST_F(DelayStoreGrowth, EveryLengthInTicksPastTheSetAsideStoreIsHeld)
{
    constexpr int32_t kUnitIndex = 12, kLengthIndex = 13;
    const struct {
        const char* Name;
        efx_test::Factory Make;
        int32_t Lengths; // consecutive length parameters from 13
        bool OwnLines;   // not the base's store: heard, not read
    } cases[] = {
        {"Delay", efx::DelayRizudUdivMain, 1, false},
        {"UniversalDelay", efx::UniversalDelayRizudUdivMain, 1, false},
        {"4TapDelay", efx::FourTapDelayRizudUdivMain, 1, false},
        {"Reverb2", efx::Reverb2RizudUdivMain, 1, false},
        {"XVerb", efx::XVerbRizudUdivMain, 1, false},
        {"ModVerb", efx::ModVerbRizudUdivMain, 1, false},
        {"Phaser", efx::PhaserRizudUdivMain, 1, false},
        {"Flanger3", efx::Flanger3RizudUdivMain, 1, false},
        {"Chorus", efx::ChorusRizudUdivMain, 1, false},
        {"EchoDelay", efx::EchoDelayRizudUdivMain, 1, true},
        {"MultiDelay", efx::MultiDelayRizudUdivMain, 4, true},
    };
    // Nine seconds, so that even the longest delay, 2000 ticks or 8.33 s, comes back before the
    // input ends.
    const std::vector<float> in = efx_test::Noise(44100 * 9, 5, 0.25f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto play = [&](float Ticks) {
            CardDriver card(c.Make);
            card->MsPerTick = 60000.0f / 120.0f / 120.0f;
            card->SetParameter(kUnitIndex, 1);
            for (int32_t k = 0; k < c.Lengths; ++k)
                card->SetParameter(kLengthIndex + k, Ticks);
            std::vector<float> block(size_t(2 * card.Frames()), 0.0f), out(block.size());
            card.Block(block.data(), out.data());
            plat::Dispatcher::Instance().Pump();
            if (c.OwnLines) return card.Run(in);
            card.Block(block.data(), out.data());
            const int32_t want = int32_t(std::llround(double(Ticks) * card->MsPerTick * card.Frames()));
            EXPECT_EQ(Store(card).DelaySize, want);
            return std::vector<float>{};
        };
        // Both lengths lie past 983 ticks. Lines held at the set-aside end would sound the same
        // for both; for cards on the shared store play has already checked the size and returns
        // nothing to compare.
        const std::vector<float> shorter = play(1500), longer = play(2000);
        if (c.OwnLines) EXPECT_TRUE(shorter != longer);
    }
}

TEST(EffectTimeout, SilentInputStopsProcessingAfterTheTimeout)
{
    CardDriver card(efx::DelayRizudUdivMain);
    efx_test::Source source(*card, card.Rate);
    // Feedback 127 on a 1 ms line keeps the tail ringing at full level, so silence can only come
    // from the timeout and not from decay.
    Configure(card, 0, 100, 0, 1, 127);
    card->SetParameter(0, 127);
    auto step = [&](float level) {
        source.Level = level;
        source.ProcessBlock();
        card->ProcessBlock();
        return card->OutputBlock(0)[0];
    };
    step(0.5f);
    int32_t processed = 0;
    // The line is exactly one block long, so the first sample of a block tells whether the tail
    // still sounds. The loop runs a few blocks past the timeout to catch a tail that goes on too
    // long.
    for (int32_t k = 1; k < card->Timeout + 5; ++k)
        if (step(0.0f) != 0.0f) ++processed;
    EXPECT_EQ(processed, card->Timeout - 1) << "the tail sounds until the timeout";
    EXPECT_EQ(step(0.0f), 0.0f);
    // Dry is 0 and the line delays by a whole block, so what is heard here is the old tail the
    // line still holds.
    EXPECT_NE(step(0.5f), 0.0f) << "signal processes again at once";

    // After opcode 8033 a silent block is cleared, a block with signal is processed.
    card->Perform(8033, nullptr, 0, 0, 0);
    EXPECT_EQ(step(0.0f), 0.0f);
    // Given again so that the block with signal meets the same state as the silent one did.
    card->Perform(8033, nullptr, 0, 0, 0);
    EXPECT_NE(step(0.5f), 0.0f);

    // Bypass copies the input and lights the activity flag.
    card->SetParameter(cards::kBypassParameter, 1);
    // With dry at 0 and a delay of one block, the input level can come straight through only by
    // the bypass copy.
    EXPECT_EQ(step(0.25f), 0.25f);
    EXPECT_TRUE(card->OutputSounding);
}

} // namespace
