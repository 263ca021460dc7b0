/*
 * Plays the two Velmora cards, with ten and twenty oscillators, offline and checks their levels,
 * pitch limits, program upgrades, command menu, tunings and wave names. Tests build a CardRig by
 * library name, change parameters directly or by calling a menu item's handler, and then read back
 * parameters, samples or the sounding voice's oscillators. Card.Layout turns an oscillator number
 * counted from 1 into a parameter index, while the voice's Oscillators and the card's
 * OscPitchOffsets count from 0, so oscillator 7 is element 6. A voice can be inspected only after
 * a note is on and at least one block is rendered.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cards/mono/velmora_cards.h"
#include "dsp/param_name_tables.h"
#include "foundation/conversions.h"
#include "support/card_rig.h"

namespace {

using mono::TVelmoraBase;
using mono_test::CardRig;
using mono_test::Energy;

constexpr const char* kVelmora = "SPVELMORA_VER1XYZ.DLL";
constexpr const char* kVelmora20 = "SPVELMORA20_VER1XYZ.DLL";

// Searches one menu level for an exact caption and returns the first match. The pointer belongs to
// Menu and dies with it. A miss records a failure and returns null without ending the test, so
// callers assert before they dereference.
TMenuItemModel* Find(TMenuItemModel& Menu, const std::string& Caption)
{
    for (auto& i : Menu.Items)
        if (i->Caption == Caption) return i.get();
    ADD_FAILURE() << Caption;
    return nullptr;
}

TEST(Velmora, FullAmplitudesSumEveryOscillator)
{
    for (const char* lib : {kVelmora, kVelmora20}) {
        CardRig<TVelmoraBase> rig(lib, 1);
        TVelmoraBase& card = *rig.Card;
        TMenuItemModel menu;
        card.FillCommandMenu(menu);
        TMenuItemModel* full = Find(menu, "Reset Osc Amplitudes - 1.0");
        ASSERT_TRUE(full);
        EXPECT_EQ(full->Tag, 1000);
        // The handler is given the item it hangs on; the value it must write to each level is the
        // 1000 just checked in Tag.
        full->OnClick(*full);
        const int32_t n = card.Layout.N;
        for (int32_t k = 1; k <= n; ++k)
            EXPECT_EQ(card.GetParameterInt(card.Layout.Amp(k)), 1000);
        rig.On(60);
        rig.Render(3);
        auto& v = rig.Sounding<TDSPMonoSynthVoiceXOsc>();
        // Same wave, tuning and start phase: the first block holds n times any other one.
        const float* sum = v.Oscillators[0]->OutputBlock;
        const float* one = v.Oscillators[size_t(n - 1)]->OutputBlock;
        float peak = 0;
        for (int32_t i = 0; i < card.Frames(); ++i) {
            // The tolerance grows with the signal: at a sum of 10 it is 0.001 + 0.05 = 0.051.
            EXPECT_NEAR(sum[i], float(n) * one[i], 1e-3f + 0.005f * std::fabs(sum[i])) << lib << " " << i;
            peak = std::max(peak, std::fabs(sum[i]));
        }
        // Two silent blocks would pass the comparison above, so the peak must also clear a floor:
        // 1.5 for ten oscillators, 3 for twenty.
        EXPECT_GT(peak, 0.5f * float(n) * 0.3f) << lib;
    }
}

TEST(Velmora, AllLevelsZeroIsSilentWhileVoicesRun)
{
    CardRig<TVelmoraBase> rig(kVelmora);
    for (int32_t k = 1; k <= 10; ++k)
        rig.Card->SetParameter(rig.Card->Layout.Amp(k), 0.0f);
    rig.On(60);
    EXPECT_EQ(Energy(rig.Render(20)), 0.0);
    // The card counts as sounding because a voice runs, even though every sample it puts out is
    // exactly zero.
    EXPECT_TRUE(rig.Card->OutputSounding);
}

// The limit of note 120 applies to each oscillator by itself: 100 + 60 stops at 120, while 100 +
// 12 = 112 and the untouched twentieth at 100 keep their own pitch.
TEST(Velmora, PitchesStopAtTheTopOneByOne)
{
    CardRig<TVelmoraBase> rig(kVelmora20);
    rig.Card->SetParameter(rig.Card->Layout.Coarse(1), 60.0f);
    rig.Card->SetParameter(rig.Card->Layout.Coarse(2), 12.0f);
    rig.On(100);
    rig.Render(2);
    auto& v = rig.Sounding<TDSPMonoSynthVoiceXOsc>();
    EXPECT_NEAR(v.Oscillators[0]->GetFrequency(), NoteToHz(120.0f), 1.0f);
    EXPECT_NEAR(v.Oscillators[1]->GetFrequency(), NoteToHz(112.0f), 1.0f);
    EXPECT_NEAR(v.Oscillators[19]->GetFrequency(), NoteToHz(100.0f), 1.0f);
}

TEST(Velmora, OlderProgramsDifferBetweenTheTwoCards)
{
    // A program of format 15: Velmora lacked the continue and legato group then, Velmora20
    // only the crossfade default; banks came with format 12.
    const struct {
        const char* Library;
        std::vector<int32_t> Reset, Kept;
    } cases[] = {
        {kVelmora, {111, 112, 113, 114, 115, 116, 117, 118}, {101, 110, 61}},
        {kVelmora20, {165}, {141, 160, 161, 162, 166, 167, 168}},
    };
    for (const auto& c : cases)
        mono_test::ExpectUpgrade(c.Library, 15, c.Reset, c.Kept);
    // Below 12 Velmora's banks go back too.
    CardRig<TVelmoraBase> rig(kVelmora);
    // Any bank other than the default 0 will do here; format 15 above left such parameters alone,
    // format 11 must clear this one.
    rig.Card->SetParameter(105, 3.0f);
    rig.Card->UpgradeProgram(rig.Card->CurrentProgram, 11);
    EXPECT_EQ(rig.Card->GetProgramParameter(rig.Card->CurrentProgram, 105), 0);
}

TEST(Velmora, CommandMenuIsBuiltAtEachOpening)
{
    CardRig<TVelmoraBase> rig(kVelmora);
    TMenuItemModel a, b;
    rig.Card->FillCommandMenu(a);
    rig.Card->SetParameter(63, 12.0f);
    rig.Card->FillCommandMenu(b);
    ASSERT_EQ(a.Items.size(), b.Items.size());
    std::vector<std::string> top;
    for (auto& i : a.Items)
        top.push_back(i->Caption);
    const std::vector<std::string> want = {"Reset Osc Amplitudes - 0.2",
                                           "Reset Osc Amplitudes - 0.5",
                                           "Reset Osc Amplitudes - 1.0",
                                           "-",
                                           "Reset Osc Tuning",
                                           "Classic Tuning",
                                           "Classic2 Tuning",
                                           "Alternative Tuning",
                                           "Random Fine Tuning - Fine",
                                           "Random Fine Tuning - Coarse",
                                           "Random Tuning - Fine",
                                           "Random Tuning - Coarse",
                                           "Logical Random Tuning",
                                           "-",
                                           "Reset Wave",
                                           "Instr1",
                                           "Instr2",
                                           "Perc",
                                           "FX"};
    EXPECT_EQ(top, want);
    const struct {
        const char* Caption;
        // List is the number WaveListItemName takes, and Last is the highest index tried in it,
        // inclusive.
        int32_t List, Last;
    } lists[] = {{"Reset Wave", 0, 119}, {"Instr1", 1, 120}, {"Instr2", 2, 119}, {"Perc", 3, 119}, {"FX", 4, 119}};
    for (const auto& l : lists) {
        TMenuItemModel* sub = Find(a, l.Caption);
        ASSERT_TRUE(sub);
        std::vector<int32_t> tags;
        for (auto& i : sub->Items) {
            tags.push_back(i->Tag);
            EXPECT_FALSE(i->Caption.empty());
            // A new column starts at tags 27, 54, 81 and 108; tag 0 is excluded by hand because 0
            // % 27 is 0 as well.
            EXPECT_EQ(i->Break, i->Tag > 0 && i->Tag % 27 == 0) << l.Caption << " " << i->Tag;
        }
        std::vector<int32_t> named;
        for (int32_t i = 0; i <= l.Last; ++i)
            if (!std::string(WaveListItemName(l.List, i)).empty()) named.push_back(i);
        // Entries without a name get no menu item, so an item's tag is its index in the list and
        // may differ from its position in the submenu.
        EXPECT_EQ(tags, named) << l.Caption;
    }
    EXPECT_EQ(Find(a, "Instr1")->Items.back()->Tag, 120);
    // A wave item sets every oscillator's bank and wave.
    TMenuItemModel* perc = Find(a, "Perc");
    // The loop above has already asserted that Perc exists. The third item's tag need not be 2, so
    // the waves are compared with the tag itself.
    TMenuItemModel& item = *perc->Items[2];
    item.OnClick(item);
    for (int32_t k = 1; k <= 10; ++k) {
        EXPECT_EQ(rig.Card->GetParameterInt(rig.Card->Layout.Bank(k)), 3);
        EXPECT_EQ(rig.Card->GetParameterInt(rig.Card->Layout.Wave(k)), item.Tag);
    }
}

TEST(Velmora, Tunings)
{
    CardRig<TVelmoraBase> rig(kVelmora20);
    TVelmoraBase& card = *rig.Card;
    auto tuning = [&](int32_t n) {
        return std::pair{card.GetParameterInt(card.Layout.Coarse(n)), card.GetParameterInt(card.Layout.Fine(n))};
    };
    card.ApplyTuning(mono::kTuningClassic2);
    EXPECT_EQ(tuning(10), (std::pair{36, 0}));
    EXPECT_EQ(tuning(20), (std::pair{36, -1}));
    card.ApplyTuning(mono::kTuningAlternative);
    EXPECT_EQ(tuning(1), (std::pair{0, 18}));
    EXPECT_EQ(tuning(13), (std::pair{7, 19}));
    card.SetRandomSeed(9);
    // Fifty rounds over twenty oscillators check 1000 random picks.
    for (int round = 0; round < 50; ++round) {
        card.ApplyTuning(mono::kTuningLogical);
        for (int32_t n = 1; n <= 20; ++n) {
            const auto [c, f] = tuning(n);
            // The commas on both sides make the search match whole numbers: a coarse value of 2
            // looks for ",2," and is not found inside 12 or 24.
            EXPECT_NE(std::string(",0,7,12,19,24,-5,-12,-17,-24,").find("," + std::to_string(c) + ","),
                      std::string::npos)
                << c;
            EXPECT_LE(std::abs(f), 25);
        }
    }
    card.ApplyTuning(mono::kTuningReset);
    EXPECT_EQ(tuning(7), (std::pair{0, 0}));
    // The offsets the card derives from coarse and fine must follow the reset too, not just the
    // parameters.
    EXPECT_NEAR(card.OscPitchOffsets[6], 0.0f, 1e-6f);
}

TEST(Velmora, WaveNamesFollowEachBank)
{
    CardRig<TVelmoraBase> rig(kVelmora);
    TVelmoraBase& card = *rig.Card;
    card.SetParameter(card.Layout.Bank(3), 2.0f);
    // The display is cut to 20 characters, so the expected name is cut the same way.
    EXPECT_EQ(card.GetWaveParameterDisplay(card.Layout.Wave(3), 4), std::string(WaveListItemName(2, 4)).substr(0, 20));
    // Oscillator 4 still has its default bank, so changing oscillator 3's bank must not alter its
    // names.
    EXPECT_EQ(card.GetWaveParameterDisplay(card.Layout.Wave(4), 6), "Sine");
    // Parameters that are not waves, such as levels and banks, get a fixed text instead of a name
    // from a list.
    EXPECT_EQ(card.GetWaveParameterDisplay(card.Layout.Amp(4), 6), "Undefined!");
    EXPECT_EQ(card.GetWaveParameterDisplay(card.Layout.Bank(4), 6), "Undefined!");
}

} // namespace
