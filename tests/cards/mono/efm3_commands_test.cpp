/*
 * Runs the edit commands of a TEFM3 card and checks what they do to its parameters. A command is
 * reached either by clicking its menu item or by passing its tag to RunEditCommand, and the test
 * then reads the parameters back; no test here renders audio. The index sets below name groups of
 * parameters that the commands are measured against. Tests that run random commands call
 * SetRandomSeed first, so that their draws repeat from run to run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "cards/mono/efm_cards.h"
#include "support/card_rig.h"

namespace {

using mono::TEFM3;
using mono_test::CardRig;

// Both ends are included: Range(66, 124) holds 59 indices. A First above Last gives an empty set.
std::set<int32_t> Range(int32_t First, int32_t Last)
{
    std::set<int32_t> s;
    for (int32_t i = First; i <= Last; ++i)
        s.insert(i);
    return s;
}

// An index that occurs in several sets is kept once. Join({kLevels, kTunes, {75}}) has 12 + 6 + 1
// = 19 entries, and that size is what the change count below is measured against.
std::set<int32_t> Join(std::initializer_list<std::set<int32_t>> Sets)
{
    std::set<int32_t> s;
    for (const auto& x : Sets)
        s.insert(x.begin(), x.end());
    return s;
}

// Three runs of four, 7 apart. They are the matrix entries that lead into the three modulators;
// the four entries into the carrier, 69 to 72, are not among them, so a command held to this set
// must leave those alone.
const std::set<int32_t> kLevels = {76, 77, 78, 79, 83, 84, 85, 86, 90, 91, 92, 93};
const std::set<int32_t> kTunes = {73, 74, 80, 81, 87, 88};
const std::set<int32_t> kTimes = {97, 99, 101, 107, 109, 111, 117, 119, 121};
const std::set<int32_t> kSustains = {100, 110, 120};

TEST(EFM3Commands, MenuItemsAndTags)
{
    CardRig<TEFM3> rig("SPEFM3_VER1XYZ.DLL");
    TMenuItemModel menu;
    rig.Card->FillEditMenu(menu);
    std::vector<std::pair<std::string, int32_t>> items;
    // The tag of a separator is replaced by -1, so the comparison does not depend on what a
    // separator happens to carry.
    for (const auto& i : menu.Items)
        items.emplace_back(i->Caption, i->Caption == "-" ? -1 : i->Tag);
    const std::vector<std::pair<std::string, int32_t>> want = {{"Reset Modulators", 0},
                                                               {"Reset Modulator Envelopes", 1},
                                                               {"Reset Algorithm Levels", 2},
                                                               {"-", -1},
                                                               {"Randomize Algorithm Levels - Coarse", 3},
                                                               {"Randomize Algorithm Levels - Fine", 4},
                                                               {"Alter Algorithm Levels", 5},
                                                               {"-", -1},
                                                               {"Randomize Modulators - Fine", 6},
                                                               {"Full Modulator Randomize - 1", 7},
                                                               {"Full Modulator Randomize - 2", 8},
                                                               {"Randomize Envelopes", 9},
                                                               {"Full Randomize - More Logical", 10},
                                                               {"Randomize Tuning - Logical", 11}};
    EXPECT_EQ(items, want);
    for (const auto& i : menu.Items)
        EXPECT_EQ(bool(i->OnClick), i->Caption != "-") << i->Caption;
    // A click runs the item's command on the card.
    rig.Card->SetParameter(76, 300.0f);
    // Position and tag agree here only because no separator comes before the third item;
    // "Randomize Algorithm Levels - Coarse" already has tag 3 at position 4.
    menu.Items[2]->OnClick(*menu.Items[2]);
    EXPECT_EQ(rig.Card->GetParameterInt(76), 0);
}

// Every command runs on a card of its own, so no case sees the changes of an earlier one. Two
// things are checked: nothing outside the group moves, and the group itself is either back at its
// defaults or mostly redrawn.
TEST(EFM3Commands, EachChangesOnlyItsGroup)
{
    const struct {
        int32_t Tag;
        std::set<int32_t> Group;
        // True: the whole group must equal a new card. False: the group must take new values.
        bool Reset;
    } cases[] = {
        {0, Range(66, 124), true}, // the carrier's tuning, level and routes too
        {1, Range(95, 124), true},
        {2, kLevels, true},
        {3, kLevels, false},
        {4, kLevels, false},
        {5, kLevels, false},
        {6, Join({kLevels, kTunes, {75}}), false},
        {7, Join({kLevels, kTunes, {75}, kTimes}), false},
        {8, Join({kLevels, kTunes, {75}, kTimes, kSustains}), false},
        {9, Join({kTimes, kSustains}), false},
        {10, Join({kLevels, kTunes, {75}, kTimes, kSustains}), false},
        {11, kTunes, false},
    };
    // Never edited, this card supplies the default values that the resets are compared with.
    CardRig<TEFM3> fresh("SPEFM3_VER1XYZ.DLL");
    for (const auto& c : cases) {
        CardRig<TEFM3> rig("SPEFM3_VER1XYZ.DLL");
        TEFM3& card = *rig.Card;
        // Away from every default, so that a reset shows.
        for (int32_t i = 10; i < card.ParameterCount; ++i)
            if (i != 14) card.SetParameterNormalized(i, 0.37f);
        // Read back after the settings above, so the comparison uses the values as the card stores
        // them and not the 0.37 that was asked for.
        std::vector<float> before;
        for (int32_t i = 0; i < card.ParameterCount; ++i)
            before.push_back(card.GetParameter(i));
        card.SetRandomSeed(uint64_t(c.Tag) + 11);
        card.RunEditCommand(c.Tag);
        std::set<int32_t> changed;
        for (int32_t i = 0; i < card.ParameterCount; ++i)
            if (card.GetParameter(i) != before[size_t(i)]) changed.insert(i);
        for (int32_t i : changed)
            EXPECT_TRUE(c.Group.count(i)) << "command " << c.Tag << " changed " << i;
        if (c.Reset) {
            // Goes through the group and not through the changed set, so a parameter that the
            // reset left out is caught too.
            for (int32_t i : c.Group)
                EXPECT_EQ(card.GetParameter(i), fresh.Card->GetParameter(i)) << "command " << c.Tag << " " << i;
        } else {
            // Nearly every parameter of the group gets a new value (a draw may repeat one).
            EXPECT_GE(changed.size() + 2, c.Group.size()) << "command " << c.Tag;
        }
    }
}

// Starting with all levels at one end of their range puts the alterations right against a limit,
// where a step outward has to be stopped. Both ends are tried.
TEST(EFM3Commands, AlteredLevelsStayInRange)
{
    CardRig<TEFM3> rig("SPEFM3_VER1XYZ.DLL");
    TEFM3& card = *rig.Card;
    card.SetRandomSeed(5);
    for (float start : {0.0f, 1.0f}) {
        for (int32_t i : kLevels)
            card.SetParameterNormalized(i, start);
        std::set<float> seen;
        for (int round = 0; round < 20; ++round) {
            card.RunEditCommand(mono::kCmdAlterLevels);
            for (int32_t i : kLevels) {
                EXPECT_GE(card.GetParameter(i), -1000.0f);
                EXPECT_LE(card.GetParameter(i), 1000.0f);
                seen.insert(card.GetParameter(i));
            }
        }
        // There are 240 readings, 20 rounds of 12 levels. More than 20 different values show that
        // the levels really wander and do not stick at the limit.
        EXPECT_GT(seen.size(), 20u);
    }
}

// 3000 rounds of three coarse tunings give 9000 draws, enough to check both the set of values and
// their weights. The fine tunings only have to stay within 20 either way.
TEST(EFM3Commands, LogicalTuningDrawsFromTheIntervalTable)
{
    CardRig<TEFM3> rig("SPEFM3_VER1XYZ.DLL");
    TEFM3& card = *rig.Card;
    card.SetRandomSeed(77);
    std::map<int32_t, int32_t> counts;
    for (int round = 0; round < 3000; ++round) {
        card.RunEditCommand(mono::kCmdRandomizeTuningLogical);
        for (int32_t i : {73, 80, 87})
            ++counts[card.GetParameterInt(i)];
        for (int32_t i : {74, 81, 88})
            EXPECT_LE(std::abs(card.GetParameterInt(i)), 20);
    }
    std::set<int32_t> values;
    for (auto [v, n] : counts)
        values.insert(v);
    EXPECT_EQ(values, (std::set<int32_t>{-36, -24, -17, -12, -5, 0, 7, 12, 19, 24, 36}));
    // Nine inner values of full weight and two ends of half weight add up to 10 shares. An inner
    // value is then expected 900 times and an end 450 times; the limits below allow 315 to 585.
    const double inner = 9000.0 / 10.0; // each inner entry about 1/10 of the draws
    for (int32_t end : {-36, 36}) {
        EXPECT_GT(counts[end], 0.35 * inner) << end;
        EXPECT_LT(counts[end], 0.65 * inner) << end;
    }
}

// Equality checks two things at once over 27000 readings: some draw reaches the lowest time value,
// and none goes below it.
TEST(EFM3Commands, ShortTimeDrawsStopAtZeroMilliseconds)
{
    CardRig<TEFM3> rig("SPEFM3_VER1XYZ.DLL");
    TEFM3& card = *rig.Card;
    card.SetRandomSeed(3);
    // Starts high so that the readings bring it down.
    int32_t lowest = 12000;
    for (int round = 0; round < 3000; ++round) {
        card.RunEditCommand(mono::kCmdRandomizeEnvelopes);
        for (int32_t i : kTimes)
            lowest = std::min(lowest, card.GetParameterInt(i));
    }
    EXPECT_EQ(lowest, -13160);
}

} // namespace
