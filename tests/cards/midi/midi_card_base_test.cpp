/*
 * Tests what MIDI cards share, through the router card and a small card made for the purpose. The
 * router tests cover volume and pan sent as controllers and the age limit on queued events.
 * StepTableCard gives UpgradeStepTable a layout with known indices, so values can be written to
 * program 0, upgraded and read back. Expected controller values come from the card's effective
 * volume and pan by way of Level.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cards/midi/midi_card_base.h"
#include "cards/midi/midi_family.h"
#include "plugins/param_info.h"
#include "support/midi_card_rig.h"

namespace {

using mcard_test::CC;
using mcard_test::MidiRig;
using mcard_test::On;
using mcard_test::Out;

constexpr auto Router = mcard::MIDIRouterRizudUdivMain;
enum : int32_t { kUseVolume = 15, kUsePan = 16 };

// Scales 0..1 to a controller value, rounding halves up: 0.5 gives 63.5 and so 64. The clamp works
// on long, the type lround returns, before narrowing to 16 bits.
int16_t Level(float V) { return int16_t(std::clamp<long>(std::lround(V * 127.0f), 0, 127)); }

TEST(MidiCardBase, VolumeGoesOnChannelZeroBeforeAnyEvent)
{
    MidiRig card(Router);
    card.Set(kUseVolume, 1);
    // The whole log is compared, so switching the setting on must send exactly one event, without
    // waiting for a block.
    EXPECT_EQ(card.Log, (std::vector<Out>{{0, 176, 7, Level(card->EffectiveVolume), 0}}));
}

TEST(MidiCardBase, ExpressionResendsTheVolumeOnTheLastChannel)
{
    MidiRig card(Router);
    card.Set(kUseVolume, 1);
    const float before = card->EffectiveVolume;
    const std::vector<Out> out = card.Feed({CC(11, 32, 2)});
    EXPECT_LT(card->EffectiveVolume, before);
    // Channel 2 is that of the controller just received. The value is read after the feed, since
    // expression has lowered the effective volume by then.
    const Out volume{0, 176, 7, Level(card->EffectiveVolume), 2};
    EXPECT_NE(std::find(out.begin(), out.end(), volume), out.end()) << ::testing::PrintToString(out);
    // The expression controller itself still passes on.
    EXPECT_NE(std::find(out.begin(), out.end(), Out{0, 176, 11, 32, 2}), out.end());
}

TEST(MidiCardBase, PanIsSentOnlyWithUsePan)
{
    MidiRig card(Router);
    const auto pans = [](const std::vector<Out>& v) {
        return std::count_if(v.begin(), v.end(), [](const Out& o) { return o.Kind == 176 && o.Number == 10; });
    };
    // With Use Pan off a received pan controller is not passed on, yet it still moves the card's
    // pan and sets the channel used further down.
    EXPECT_EQ(pans(card.Feed({CC(10, 0, 1)})), 0);
    card.Log.clear();
    card.Set(kUsePan, 1);
    ASSERT_EQ(card.Log.size(), 1u);
    EXPECT_EQ(card.Log[0], (Out{0, 176, 10, Level(card->EffectivePan), 1}));
    // On again while on: nothing.
    card.Set(kUsePan, 1);
    EXPECT_EQ(card.Log.size(), 1u);
    // More than one pan event is allowed here; what matters is that the last one carries the
    // effective pan.
    EXPECT_GE(pans(card.Feed({CC(10, 127, 1)})), 1);
    EXPECT_EQ(card.Log.back(), (Out{0, 176, 10, Level(card->EffectivePan), 1}));
}

uint32_t gNow = 0;
// Takes no arguments, so the time it reports has to sit in a global that the test moves by hand.
uint32_t MovedClock() { return gNow; }

TEST(MidiCardBase, AQueueNeverDeliveredDropsItsEventsAfterTwentySeconds)
{
    struct Case {
        uint32_t Later;
        std::vector<Out> Expected;
    };
    // An event exactly 20000 ms old is still delivered and one of 20001 ms is dropped. Key 61
    // arrives at the later time, so it survives in both cases.
    const Case cases[] = {
        {20000, {{0, 144, 60, 100, 0}, {0, 144, 61, 100, 0}}},
        {20001, {{0, 144, 61, 100, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Later);
        MidiRig card(Router);
        gNow = 1000;
        card->Clock = &MovedClock;
        card.Block();
        card->ReceiveConnectedMidi(On(60, 100));
        gNow += c.Later;
        card->ReceiveConnectedMidi(On(61, 100));
        EXPECT_EQ(card.Block(), c.Expected);
    }
}

// A card with a step table: count at 10, targets 11..42 (-100..100), sources 43..74.
class StepTableCard : public TRizududivMidiBase {
public:
    enum : int32_t { kCount = 10, kTargets = 11, kSources = 43, kEnd = 75 };
    StepTableCard() { SetParameterCount(kEnd); }
    bool DeclareCardParameters() override
    {
        // Parameters already declared are left as they are.
        if (ParamInfos->Declared) return true;
        InitParamInfo(8, ParamInfo(kCount), "Steps", 0, 16, 0, 32, "");
        for (int32_t i = 0; i < 32; ++i) {
            InitParamInfo(8, ParamInfo(kTargets + i), "Gate", 0, 0, -100, 100, "");
            InitParamInfo(8, ParamInfo(kSources + i), "Tie", 0, 0, -127, 127, "");
        }
        return true;
    }
};
TDSPPLuginX** MakeStepTableCard() { return (new StepTableCard)->GetHandle(); }

TEST(MidiCardBase, UpgradeStepTableRewritesOlderPrograms)
{
    using C = StepTableCard;
    struct Case {
        const char* What;
        int32_t Version, Count;
        std::vector<std::pair<int32_t, int32_t>> Before, After; // index, value
    };
    const Case cases[] = {
        {"version 12 is left alone",
         12,
         3,
         {{C::kTargets, 50}, {C::kSources, 64}},
         {{C::kTargets, 50}, {C::kSources, 64}}},
        {"three steps: 64 ties the one before (the last), -64 its own",
         11,
         3,
         {{C::kTargets, 0},
          {C::kTargets + 1, 50},
          {C::kTargets + 2, -100},
          {C::kTargets + 3, 100},
          {C::kSources, 64},
          {C::kSources + 1, -64},
          {C::kSources + 2, 5}},
         {{C::kTargets, 0},
          {C::kTargets + 1, -100},
          {C::kTargets + 2, 100},
          {C::kTargets + 3, 98},
          {C::kSources, 0},
          {C::kSources + 1, 0},
          {C::kSources + 2, 5}}},
        {"a count of 0 works as 1",
         11,
         0,
         {{C::kTargets, 50}, {C::kSources, 64}},
         {{C::kTargets, 100}, {C::kSources, 0}}},
        {"steps past the count form their own cycle",
         11,
         30,
         {{C::kSources + 30, 64}, {C::kSources + 31, -64}, {C::kTargets, 20}},
         {{C::kTargets + 31, -100}, {C::kSources + 30, 0}, {C::kSources + 31, 0}, {C::kTargets, 20}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        MidiRig rig(MakeStepTableCard);
        auto& card = static_cast<StepTableCard&>(*rig);
        card.SetProgramParameter(0, C::kCount, float(c.Count));
        for (auto [i, v] : c.Before)
            card.SetProgramParameter(0, i, float(v));
        // The arguments after the version are indices: the count, the first target, the last
        // source and the first source.
        card.UpgradeStepTable(0, c.Version, C::kCount, C::kTargets, C::kSources + 31, C::kSources);
        for (auto [i, v] : c.After)
            EXPECT_EQ(card.GetProgramParameter(0, i), v) << "parameter " << i;
    }
}

TEST(MidiCardBase, UpgradeStepTableNeverWritesOutsideTheCard)
{
    MidiRig rig(MakeStepTableCard);
    auto& card = static_cast<StepTableCard&>(*rig);
    // A tie at step 0 gives the calls below something to rewrite.
    card.SetProgramParameter(0, StepTableCard::kSources, 64);
    // Targets running past the last parameter and a source range past it: ignored, no crash.
    card.UpgradeStepTable(0, 1, StepTableCard::kCount, 70, StepTableCard::kSources + 31, StepTableCard::kSources);
    card.UpgradeStepTable(0, 1, StepTableCard::kCount, StepTableCard::kTargets, 500, StepTableCard::kSources);
    card.UpgradeStepTable(0, 1, 999, StepTableCard::kTargets, StepTableCard::kSources + 31, StepTableCard::kSources);
    card.UpgradeStepTable(7, 1, StepTableCard::kCount, StepTableCard::kTargets, StepTableCard::kSources + 31,
                          StepTableCard::kSources);
    EXPECT_EQ(card.ParameterCount, StepTableCard::kEnd);
}

} // namespace
