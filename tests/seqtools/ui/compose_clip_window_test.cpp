/*
 * Drives the compose window as a user would, through clicks, typed text and menu items, and checks
 * the parts, clips, files and settings behind it. The fixture supplies a temporary data folder, a
 * settings file and a song, and Make builds a visible window on that song. Several tests depend on
 * what happens when a window is destroyed, because that is when state reaches the disk for the
 * next window. The windows are locals of the test bodies, so they go while the settings file is
 * still open and the song still exists.
 */
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QtTest/QTest>
#include <QtWidgets/QListWidget>
#include <gtest/gtest.h>

#include "../song/support/project_song.h"
#include "foundation/application.h"
#include "foundation/settings.h"
#include "modal_answerer.h"
#include "platform/ini_file.h"
#include "restore_hooks.h"
#include "scripted_user_interface.h"
#include "seqtools/ui/compose_clip_window.h"
#include "song/song_hooks.h"
#include "support/edit_song.h"
#include "test_files.h"
#include "views/arrangement_commands.h"
#include "widgets/tick_source.h"
#include "widgets/ui/audio_edit.h"
#include "widgets/ui/popup_chooser.h"
#include "widgets/ui/quick_controls.h"

using tlv_test::ClickChild;

namespace {

// A missing widget is reported by its name, which a bare null pointer would not tell.
template <typename T> T* Child(QWidget* root, const char* name)
{
    T* w = root->findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// A data folder, a settings file and a song; windows made here go before the song.
struct ComposeWindow : ::testing::Test {
    // Members are destroyed in reverse order, so the song goes before the folder that holds its
    // files.
    song_test::DataFolderScope folders;
    song_test::ToolSong song;
    kit::ManualTickSource clock;

    void SetUp() override { OpenGlobalConfig(folders.home.File("settings.ini")); }
    void TearDown() override { CloseGlobalConfig(); }

    std::string Folder() const { return DataFolder + "SeqPresets/compose/"; }
    // Reads the file from disk again on each call, so a test sees what has been written and not
    // what is held in memory.
    std::string Settings() const { return tlv_test::ReadFileText(folders.home.File("settings.ini")); }
    std::unique_ptr<TfrmComposeClip> Make()
    {
        auto w = std::make_unique<TfrmComposeClip>(song.master);
        w->show();
        return w;
    }
    // Types a value into an edit as a user does, and lets the typing pause run out.
    void Type(TfrmComposeClip& w, const char* name, const char* text)
    {
        TAudioEdit* edit = Child<TAudioEdit>(&w, name);
        edit->Field().clear();
        QTest::keyClicks(&edit->Field(), text);
        // The clock is moved by hand and the timer called directly, so the typed value is taken up
        // without a real wait.
        clock.Advance(1000);
        edit->Field().TimerTick();
    }
    void SelectRows(TfrmComposeClip& w, std::initializer_list<int> rows)
    {
        QListWidget* list = w.PartList();
        list->clearSelection();
        for (int r : rows) {
            QRect rect = list->visualItemRect(list->item(r));
            // A control-click toggles one row and leaves the others, where a plain click would
            // replace the selection. Naming a row twice would therefore deselect it again.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, rect.center());
        }
    }
    // Searches one menu level and not the submenus. The pointer belongs to the menu, so the menu
    // must outlive its use; a missing caption fails the test and gives null.
    static TMenuItemModel* Find(TMenuItemModel& menu, const std::string& caption)
    {
        for (auto& item : menu.Items)
            if (item->Caption == caption) return item.get();
        ADD_FAILURE() << caption;
        return nullptr;
    }
};

} // namespace

TEST_F(ComposeWindow, CountReachesEverySelectedPartAndLeavesTheirOtherFields)
{
    auto w = Make();
    ASSERT_EQ(w->Parts().Count(), 1);
    ClickChild(w.get(), "btnAdd");
    ClickChild(w.get(), "btnAdd");
    ClickChild(w.get(), "btnAdd");
    ASSERT_EQ(w->Parts().Count(), 4);
    // Distinct root keys, 40 to 43, would show it if the edit copied whole parts instead of the
    // step count alone. They are set behind the window's back, hence the Refresh.
    for (int i = 0; i < 4; ++i)
        w->Parts().GetPart(i)->RootKey = int8_t(40 + i);
    w->Refresh();
    SelectRows(*w, {0, 1, 3});
    Type(*w, "edtCount", "8");
    // Row 2 was not clicked and keeps the default of 16 steps.
    const int counts[] = {8, 8, 16, 8};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(w->Parts().GetPart(i)->StepCount, counts[i]);
        EXPECT_EQ(w->Parts().GetPart(i)->RootKey, 40 + i);
    }
    // Row 3 is numbered from one in the text, and its key 43 is 3 * 12 + 7, shown as G 3.
    EXPECT_EQ(w->PartList()->item(3)->text().toStdString(), "PART4: G 3, 8 step");

    // A chooser on a controller page reaches its own slot.
    SelectRows(*w, {2});
    // The widget name counts from one and the array from zero, so cmbCCKind3 sets Controllers[2]
    // and must leave slot 0 alone.
    Child<TQuickPopupCombo>(w.get(), "cmbCCKind3")->ApplyChoice(4);
    EXPECT_EQ(w->Parts().GetPart(2)->Controllers[2].Kind, 4);
    EXPECT_EQ(w->Parts().GetPart(2)->Controllers[0].Kind, 0);
}

TEST_F(ComposeWindow, PartButtonsKeepTheListWholeAndTheFocusOnItsPart)
{
    auto w = Make();
    // The last remaining part cannot be deleted; the click leaves the count at one.
    ClickChild(w.get(), "btnDelete");
    EXPECT_EQ(w->Parts().Count(), 1);

    ClickChild(w.get(), "btnAdd");
    // Five steps mark this part, so it can be told from its neighbour with 16 while the buttons
    // move it.
    w->Parts().GetPart(1)->SetStepCount(5);
    w->PartList()->setCurrentRow(1);
    // The part is already last, so moving it down changes neither its place nor the focus.
    ClickChild(w.get(), "btnDown");
    EXPECT_EQ(w->FocusedPart(), 1);
    EXPECT_EQ(w->Parts().GetPart(1)->StepCount, 5);
    ClickChild(w.get(), "btnUp");
    EXPECT_EQ(w->FocusedPart(), 0);
    EXPECT_EQ(w->Parts().GetPart(0)->StepCount, 5);
    ClickChild(w.get(), "btnDuplicate");
    ASSERT_EQ(w->Parts().Count(), 3);
    // The copy goes directly after its source, at index 1, and pushes the 16-step part to index 2.
    EXPECT_EQ(w->Parts().GetPart(1)->StepCount, 5);
    EXPECT_EQ(w->Parts().GetPart(2)->StepCount, 16);
    ClickChild(w.get(), "btnDelete");
    EXPECT_EQ(w->Parts().Count(), 2);
}

TEST_F(ComposeWindow, KeySigReachesTheSettingsOnlyWhenTheWindowGoesOrTheGlobalsAreReset)
{
    auto w = Make();
    Child<TQuickPopupCombo>(w.get(), "cmbKeySig")->ApplyChoice(10);
    EXPECT_EQ(w->Parts().KeySig, 10);
    // Choosing a key changes the parts at once but leaves the file alone. The reset below writes
    // straight away.
    EXPECT_EQ(Settings().find("GKEYSIG"), std::string::npos);
    auto menu = w->BuildMainMenu();
    Find(*menu, "Reset Globals")->OnClick(*Find(*menu, "Reset Globals"));
    EXPECT_EQ(w->Parts().KeySig, 0);
    EXPECT_NE(Settings().find("GKEYSIG=0"), std::string::npos);

    Child<TQuickPopupCombo>(w.get(), "cmbKeySig")->ApplyChoice(3);
    EXPECT_NE(Settings().find("GKEYSIG=0"), std::string::npos);
    // Destroying the window writes the key. It has to happen here, before TearDown closes the
    // settings.
    w.reset();
    EXPECT_NE(Settings().find("GKEYSIG=3"), std::string::npos);
}

TEST_F(ComposeWindow, CaptionNamesTheClipAndTrack)
{
    auto w = Make();
    EXPECT_EQ(w->windowTitle().toStdString(), "Compose Clip - No Clip Selected For Composing");
    song.clipB->Pattern()->Name = "Lead";
    w->SetClip(song.clipB);
    w->Refresh();
    std::string track;
    // The track's name is asked for and not spelled out, so the test holds whatever name the track
    // has.
    song.b->GetName(track);
    EXPECT_EQ(w->windowTitle().toStdString(), "Compose Clip - Lead [ TRACK#2:" + track + " ]");
}

TEST_F(ComposeWindow, ComposingFromTheMenuIsOneUndoStepAndEnablesThePreviousGroove)
{
    auto w = Make();
    w->SetClip(song.clipA);
    auto menu = w->BuildComposeMenu();
    EXPECT_FALSE(Find(*menu, "Compose with previous groove")->Enabled);
    EXPECT_FALSE(Find(*menu, "Compose with groove preset")->Enabled);
    TMenuItemModel* fresh = Find(*menu, "Compose with new groove");
    fresh->OnClick(*fresh);
    // 32 events is two for each of the 16 steps of the single default part.
    EXPECT_EQ(song.clipA->Pattern()->Count(), 32);
    EXPECT_EQ(song.master.UndoManager().Count(), 1);

    TComposeGroove groove;
    groove.SetCount(2);
    ASSERT_TRUE(groove.SaveToFile(Folder() + "two.cgv"));
    // The menu is built anew because the first one was made before there was a groove or a preset
    // file. Items found in the old menu must not be used after this.
    menu = w->BuildComposeMenu();
    EXPECT_TRUE(Find(*menu, "Compose with previous groove")->Enabled);
    TMenuItemModel* presets = Find(*menu, "Compose with groove preset");
    ASSERT_TRUE(presets->Enabled);
    ASSERT_EQ(presets->Items.size(), 1u);
    // The caption is the file name without its extension.
    EXPECT_EQ(presets->Items[0]->Caption, "two");
}

TEST_F(ComposeWindow, PartsAndTheLastGrooveLastFromOneWindowToTheNext)
{
    {
        auto w = Make();
        w->SetClip(song.clipA);
        ClickChild(w.get(), "btnAdd");
        w->Parts().GetPart(1)->SetStepCount(3);
        ASSERT_TRUE(w->ComposeCommand(""));
    }
    // The inner block has ended, so the first window is gone and its state must be on disk.
    EXPECT_TRUE(std::filesystem::exists(Folder() + "CurrentState.fx1"));
    EXPECT_TRUE(std::filesystem::exists(Folder() + "lastgroove.tmp"));
    auto w = Make();
    ASSERT_EQ(w->Parts().Count(), 2);
    EXPECT_EQ(w->Parts().GetPart(1)->StepCount, 3);
    // The groove has one entry per step over both parts: 16 + 3 = 19.
    EXPECT_EQ(w->Parts().LastGroove().Count(), 19);
}

TEST_F(ComposeWindow, TheArrangementsCommandsOpenOneWindowThatGoesWithItsMaster)
{
    // Declared before the install, so it holds the earlier hooks and, destroyed last, outlives the
    // commands object.
    tlv_test::RestoreHooks keep(song::Hooks());
    tools::InstallComposeClipWindow();
    song::ArrangementCommands commands(song.master);
    song.master.TargetClip = song.clipA;
    commands.ExecuteCommand(song::kCmdSelectInComposer);
    TfrmComposeClip* w = tools::ComposeClipWindowOf(song.master);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(commands.ComposerVisible());
    EXPECT_EQ(w->Clip(), song.clipA);
    commands.ExecuteCommand(song::kCmdComposeNewGroove);
    EXPECT_EQ(song.clipA->Pattern()->Count(), 32);
    song.master.TargetClip = song.clipB;
    commands.ExecuteCommand(song::kCmdSelectInComposer);
    // A second select reuses the master's window and just changes its clip.
    EXPECT_EQ(tools::ComposeClipWindowOf(song.master), w);
    EXPECT_EQ(w->Clip(), song.clipB);
    // This window is not owned by the test, so it is released here while the song still exists.
    // The pointer w must not be used afterwards.
    song::Hooks().ReleaseComposer(song.master);
    EXPECT_EQ(tools::ComposeClipWindowOf(song.master), nullptr);
}

TEST_F(ComposeWindow, ResetsAskFirstAndAnEmptyPresetLeavesOnePart)
{
    auto w = Make();
    ClickChild(w.get(), "btnAdd");
    w->Parts().GetPart(1)->SetStepCount(3);
    // A repeat of 4 separates the two resets: Reset Each Part keeps it, while Set Defaults puts it
    // back to 1 and drops the added part.
    w->Parts().SetRepeat(4);
    auto menu = w->BuildMainMenu();
    TMenuItemModel* resetEach = Find(*menu, "Reset Each Part");
    TMenuItemModel* defaults = Find(*menu, "Set Defaults");
    {
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectMessage("Reset Each Part?", mrNo);
        resetEach->OnClick(*resetEach);
        EXPECT_EQ(w->Parts().GetPart(1)->StepCount, 3);
        ui.ExpectMessage("Reset Each Part?", mrYes);
        resetEach->OnClick(*resetEach);
        EXPECT_EQ(w->Parts().GetPart(1)->StepCount, 16);
        EXPECT_EQ(w->Parts().Repeat, 4);
        ui.ExpectMessage("Set Defaults?", mrYes);
        defaults->OnClick(*defaults);
    }
    EXPECT_EQ(w->Parts().Count(), 1);
    EXPECT_EQ(w->Parts().Repeat, 1);
    EXPECT_EQ(w->PartList()->count(), 1);

    TComposeParts none("");
    ASSERT_TRUE(none.SaveToFile(Folder() + "none.ccm"));
    // Built after the preset is saved, so that the new file appears in it.
    auto presets = w->BuildPresetsMenu();
    TMenuItemModel* item = Find(*presets, "none");
    item->OnClick(*item);
    EXPECT_EQ(w->Parts().Count(), 1);
    EXPECT_EQ(w->PartList()->count(), 1);
}

TEST_F(ComposeWindow, AClipThatGoesIsNoLongerComposed)
{
    auto w = Make();
    w->SetClip(song.clipB);
    song.b->RemoveClip(song.clipB);
    // The fixture's own pointer is cleared too, since the clip has been removed from its track.
    song.clipB = nullptr;
    EXPECT_EQ(w->Clip(), nullptr);
    tlv_test::ScriptedUserInterface ui;
    // With no clip, composing reports the message and returns false instead of touching a pattern.
    ui.ExpectMessage("The clip is not assigned.", mrOk);
    EXPECT_FALSE(w->ComposeCommand(""));
    EXPECT_EQ(w->windowTitle().toStdString(), "Compose Clip - No Clip Selected For Composing");
}
