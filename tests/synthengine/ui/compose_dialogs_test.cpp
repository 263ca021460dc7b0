// The "Compose Settings..." dialogs driven offscreen as a user would: value labels, the order
// fixes, out-of-range records, "Ok", "Cancel", "Save" and "Open" with the card's record.
#include "synthengine/ui/compose_dialogs.h"

#include <gtest/gtest.h>

#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/settings.h"
#include "platform/path_lookup.h"
#include "modal_answerer.h"
#include "platform/ini_file.h"
#include "scripted_user_interface.h"
#include "support/layer_test_card.h"
#include "synthengine/compose_hooks.h"
#include "test_files.h"
#include "widgets/ui/quick_buttons.h"
#include "widgets/ui/quick_controls.h"

namespace {
using namespace synth;

// Gives the tests a config file in a temporary folder and the real dialogs behind the hooks, so
// what a dialog remembers does not reach the configuration in use before.
struct ComposeDialogs : testing::Test {
    tlv_test::TempDir dir;
    std::unique_ptr<plat::IniFile> savedConfig;
    void SetUp() override
    {
        // The old file is moved out and held here until TearDown puts it back.
        savedConfig = std::move(GlobalConfigFile);
        GlobalConfigFile = std::make_unique<plat::IniFile>(dir.File("config.ini"));
        InstallComposeDialogs();
    }
    void TearDown() override
    {
        // Cleared hooks keep later tests from opening these dialogs.
        ComposeDialogHooks() = {};
        GlobalConfigFile = std::move(savedConfig);
    }
};

TEST_F(ComposeDialogs, ValueLabelsAndClampedPositions)
{
    TfrmSeq64Compose form;
    form.PrepareDialog();
    // Bar looks a track bar up by group and label. An empty group stands for bars outside the
    // groups, and a bar that does not exist gives null.
    TQuickTrackBar* chance = form.Bar("Offset", "Chance");
    ASSERT_NE(chance, nullptr);
    chance->setValue(25);
    // Chance labels show the position divided by 100 with two decimals, so 25 reads 0.25; plain
    // bars show the position itself.
    EXPECT_EQ(form.ValueText(chance), "0.25 %");
    form.Bar("LenX", "Max")->setValue(650);
    EXPECT_EQ(form.ValueText(form.Bar("LenX", "Max")), "650");
    form.Bar("", "Max Riff Len")->setValue(9);
    EXPECT_EQ(form.ValueText(form.Bar("", "Max Riff Len")), "9");
    EXPECT_EQ(form.ValueText(form.Bar("Offset", "Alter Strength")), "0");
    EXPECT_EQ(form.ValueText(form.Bar("", "Norm.Ties%")), "0.00 %");

    // A stored Offset minimum of -200 shows as -128 and comes back so.
    form.Settings->min[0] = -200;
    form.SettingsToControls();
    form.UpdateValueLabels();
    EXPECT_EQ(form.Bar("Offset", "Min")->value(), -128);
    EXPECT_EQ(form.ValueText(form.Bar("Offset", "Min")), "-128");
    form.ControlsToSettings();
    EXPECT_EQ(form.Settings->min[0], -128);

    // An index outside its list keeps the selection.
    form.cmRiffType->setCurrentIndex(2);
    form.cmChord->setCurrentIndex(1);
    // One index above its list and one below zero. The selections made before are not 0, so a fall
    // back to the first entry would fail here too.
    form.Settings->riffType = 4;
    form.Settings->chord = -1;
    form.SettingsToControls();
    EXPECT_EQ(form.cmRiffType->currentIndex(), 2);
    EXPECT_EQ(form.cmChord->currentIndex(), 1);
    // The count is the first index past the end, the closest one that must be refused.
    form.Settings->chord = int16_t(form.cmChord->count());
    form.SettingsToControls();
    EXPECT_EQ(form.cmChord->currentIndex(), 1);

    TfrmRozuCompose rozu;
    rozu.PrepareDialog();
    EXPECT_NE(rozu.Bar("Len", "Join Chance"), nullptr);
    EXPECT_NE(rozu.Bar("Pitch", "Chord Chance"), nullptr);
    // The 64-step dialog has this bar and the Rozu dialog does not.
    EXPECT_EQ(rozu.Bar("", "Norm.Ties%"), nullptr);
    EXPECT_EQ(rozu.Bar("Pitch", "Min")->minimum(), -64);
    EXPECT_EQ(rozu.ValueText(rozu.Bar("Level", "Min")), "-24");
}

TEST_F(ComposeDialogs, TwoSequencerDialogLimitsItsMax)
{
    // The second value, 64, is one above the highest position of the Max bar.
    std::array<int32_t, 8> values{0, 64, 0, 50, 80, 10, 20, 3};
    tlv_test::ModalAnswerer answers;
    // The answer is queued first because SeqDialog does not return until the dialog closes; the
    // function runs while it is open.
    answers.Then([](QWidget* modal) {
        auto* form = static_cast<TfrmSeqCompose*>(modal);
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Compose Settings..."));
        EXPECT_EQ(form->tbMax->value(), 63);
        EXPECT_EQ(form->findChild<TQuickLabel*>("tbChordChanceValue")->Caption(), "0.50 %");
        form->QuickButton1->Click();
    });
    // The dialog writes back into the same array: 64 returns as 63, while values already in range
    // return unchanged.
    ASSERT_TRUE(ComposeDialogHooks().SeqDialog(values));
    EXPECT_EQ(values[1], 63);
    EXPECT_EQ(values[4], 80);
    EXPECT_EQ(values[7], 3);
}

TEST_F(ComposeDialogs, OkAndSaveExchangeMinAndMax)
{
    const std::string folder = dir.File("presets");
    fnd::ForceFolders(folder);
    tlv_test::ScriptedUserInterface ui;
    // The file name is queued before the click that asks for it; true stands for a confirmed
    // choice.
    ui.ExpectSaveFile(true, dir.File("saved.seq64"));
    TfrmSeq64Compose form;
    form.PrepareDialog();
    form.PresetFolder = folder;
    // Three pairs are set the wrong way round, with the minimum above the maximum.
    form.Bar("Amp", "Min")->setValue(900);
    form.Bar("Amp", "Max")->setValue(-300);
    form.Bar("", "Min No. Riffs")->setValue(9);
    // The trailing space belongs to the label being looked up.
    form.Bar("", "Max No. Riffs ")->setValue(2);
    form.Bar("", "Min Riff Len")->setValue(40);
    form.Bar("", "Max Riff Len")->setValue(8);
    // QuickButton4 is "Save". It writes the pairs in order but does not touch the bars.
    form.QuickButton4->Click();
    Seq64ComposeSettings saved{};
    ASSERT_TRUE(Seq64PresetRead(saved, dir.File("saved.seq64")));
    // Index 4 of the arrays is the Amp group, as index 0 is Offset.
    EXPECT_EQ(saved.min[4], -300);
    EXPECT_EQ(saved.max[4], 900);
    EXPECT_EQ(saved.minRiffs, 2);
    EXPECT_EQ(saved.maxRiffs, 9);
    EXPECT_EQ(saved.minRiffLen, 8);
    EXPECT_EQ(saved.maxRiffLen, 40);
    // The chosen file's folder is remembered with a closing slash.
    EXPECT_EQ(IniReadStr("SEQ64", "COMPOSEPRESETDIR", ""), dir.Path() + "/");
    // The controls still show what the user set.
    EXPECT_EQ(form.Bar("Amp", "Min")->value(), 900);

    // QuickButton1 is "Ok". The bars are still the wrong way round, so it has to order the pairs
    // itself before it writes the current preset.
    form.QuickButton1->Click();
    EXPECT_EQ(form.ModalResult(), mrOk);
    Seq64ComposeSettings current{};
    ASSERT_TRUE(Seq64PresetRead(current, folder + "/ACurrent.seq64"));
    EXPECT_EQ(current, saved);

    // Without a folder, "Ok" writes nothing into the working folder.
    TfrmRozuCompose rozu;
    rozu.PrepareDialog();
    rozu.Bar("Glide", "Min")->setValue(50);
    rozu.Bar("Glide", "Max")->setValue(-50);
    rozu.QuickButton1->Click();
    EXPECT_EQ(rozu.ModalResult(), mrOk);
    // In the Rozu record index 3 is the Glide group.
    EXPECT_EQ(rozu.Own.min[3], -50);
    EXPECT_EQ(rozu.Own.max[3], 50);
    // A bare name is relative, so a preset written without a folder would turn up in the working
    // folder.
    EXPECT_FALSE(plat::FileExists("ACurrent.rozu"));

    // A folder that cannot take the file: a message, and the dialog stays open.
    tlv_test::WriteFileBytes(dir.File("plain"), {1});
    ui.ExpectMessage("ACurrent.rozu", mrOk);
    TfrmRozuCompose blocked;
    blocked.PrepareDialog();
    // This path names a file, so nothing can be created below it.
    blocked.PresetFolder = dir.File("plain");
    blocked.QuickButton1->Click();
    EXPECT_EQ(blocked.ModalResult(), mrNone);
}

TEST_F(ComposeDialogs, CancelKeepsTheCardsRecordAndOkTakesTheCopy)
{
    synth_test::LayerTestCard card(true, 1, true);
    card.Initialize();
    const std::string oldPresets = PresetsFolder;
    // The preset folder is global. It points into the temporary folder for this test and is set
    // back at the end.
    PresetsFolder = dir.Path();
    const Seq64ComposeSettings before = card.Seq64Compose;
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectSaveFile(true, dir.File("kept.seq64"));
    tlv_test::ModalAnswerer answers;
    answers.Then([](QWidget* modal) {
        auto* form = static_cast<TfrmSeq64Compose*>(modal);
        // The change is saved to a file and then cancelled with QuickButton2. The file must exist
        // afterwards, yet the card's record must equal the copy taken before.
        form->Bar("", "Step Chance")->setValue(40);
        form->QuickButton4->Click();
        form->QuickButton2->Click();
    });
    EXPECT_FALSE(card.OpenSeq64ComposeSettings());
    EXPECT_EQ(card.Seq64Compose, before);
    EXPECT_TRUE(plat::FileExists(dir.File("kept.seq64")));

    answers.Then([](QWidget* modal) {
        auto* form = static_cast<TfrmRozuCompose*>(modal);
        form->Bar("Len", "Join Chance")->setValue(77);
        form->QuickButton1->Click();
    });
    ASSERT_TRUE(card.OpenRozuComposeSettings());
    EXPECT_EQ(card.RozuCompose.joinChance, 77);
    RozuComposeSettings current{};
    // The file name is appended directly, so the folder string has to end in a slash.
    ASSERT_TRUE(RozuPresetRead(current, card.GetSubPresetFolder("ComposeRozu") + "ACurrent.rozu"));
    EXPECT_EQ(current, card.RozuCompose);
    PresetsFolder = oldPresets;
}

TEST_F(ComposeDialogs, OpenOfAnUnknownVersionRefillsFromTheUnchangedRecord)
{
    // A default record apart from its step chance of 12, which tells the loaded preset from the
    // default of 100.
    auto bytes = RozuPresetBytes([] {
        RozuComposeSettings s;
        RozuComposeDefaults(s);
        s.stepChance = 12;
        return s;
    }());
    tlv_test::WriteFileBytes(dir.File("good.rozu"), bytes);
    // The first byte holds the version; changing it alone makes an otherwise good preset
    // unreadable.
    bytes[0] = 2;
    tlv_test::WriteFileBytes(dir.File("v2.rozu"), bytes);
    tlv_test::ScriptedUserInterface ui;
    // Three expectations in the order they are met: the refused file, the message naming it, then
    // the good file.
    ui.ExpectOpenFile(true, dir.File("v2.rozu"));
    ui.ExpectMessage("v2.rozu", mrOk);
    ui.ExpectOpenFile(true, dir.File("good.rozu"));
    TfrmRozuCompose form;
    form.PrepareDialog();
    // 55 stands in the bar alone and not yet in the record. The failed "Open" refills the bars
    // from the record, so 100 comes back.
    form.Bar("", "Step Chance")->setValue(55);
    form.QuickButton5->Click();
    EXPECT_EQ(form.Bar("", "Step Chance")->value(), 100);
    EXPECT_EQ(form.Own.stepChance, 100);
    // The second "Open" takes the good file, and both bar and label follow the loaded 12.
    form.QuickButton5->Click();
    EXPECT_EQ(form.Bar("", "Step Chance")->value(), 12);
    EXPECT_EQ(form.ValueText(form.Bar("", "Step Chance")), "0.12 %");
    EXPECT_EQ(IniReadStr("ROZU", "COMPOSEPRESETDIR", ""), dir.Path() + "/");

    // The same for a 64-step preset of version 3.
    auto seq = Seq64PresetBytes(Seq64ComposeSettings{});
    seq[0] = 3;
    tlv_test::WriteFileBytes(dir.File("v3.seq64"), seq);
    ui.ExpectOpenFile(true, dir.File("v3.seq64"));
    ui.ExpectMessage("v3.seq64", mrOk);
    TfrmSeq64Compose seqForm;
    seqForm.PrepareDialog();
    seqForm.Bar("Amp", "Vary")->setValue(90);
    seqForm.QuickButton5->Click();
    // 8 is what the record held before the bar was moved to 90.
    EXPECT_EQ(seqForm.Bar("Amp", "Vary")->value(), 8);
}

TEST_F(ComposeDialogs, ALongPresetFolderIsRememberedWhole)
{
    // Five names of 60 characters with their slashes add 305 characters to the path. That passes
    // 255 in total while each name stays short enough for common file systems.
    std::string folder = dir.Path();
    for (char c : {'a', 'b', 'c', 'd', 'e'})
        folder += "/" + std::string(60, c);
    fnd::ForceFolders(folder);
    ASSERT_GT(folder.size(), 255u);
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectSaveFile(true, folder + "/long.rozu");
    TfrmRozuCompose form;
    form.PrepareDialog();
    form.QuickButton4->Click();
    EXPECT_TRUE(plat::FileExists(folder + "/long.rozu"));
    EXPECT_EQ(GlobalConfigFile->ReadString("ROZU", "COMPOSEPRESETDIR", ""), folder + "/");
}

} // namespace
