// The multi-project launcher offscreen: projects made, opened and handed over each get their own
// main window and song; closing one leaves the others; the lists follow the projects and the
// song history; engine notices reach every project.
#include "app/ui/launcher_window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>

#include "app/launcher_model.h"
#include "app/project_list.h"
#include "app/startup.h"
#include "app/ui/hint_window.h"
#include "app/ui/main_window.h"
#include "app/ui/studio_wiring.h"
#include "audiofiles/audio_files_history.h"
#include "foundation/application.h"
#include "foundation/dde_server.h"
#include "foundation/env_files.h"
#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/settings.h"
#include "main_window_fixture.h"
#include "modal_answerer.h"
#include "platform/dispatcher.h"
#include "playback/transport.h"
#include "scripted_user_interface.h"
#include "rack/synth.h"
#include "song/sequencer.h"
#include "soundengine/callback_lists.h"
#include "soundengine/sound_engine.h"
#include "soundengine/sound_engine_types.h"
#include "test_files.h"

namespace {

using tlv_test::ModalAnswerer;

// The fixture swaps three globals into multi-project mode: SingleProjectMode, MirelProjects and
// the application's MainForm. The destructor puts them back to the single-project state, so tests
// that run later in the same process don't see this launcher or its list.
struct Launcher : testing::Test, StudioHome {
    Launcher()
    {
        // Cleared before the list and the launcher are built, so both are constructed in
        // multi-project mode.
        SingleProjectMode = false;
        MirelProjects = new TMirelProjects;
        launcher = std::make_unique<TAForm_Tonekeep>(*MirelProjects);
        TheApplication->MainForm = launcher.get();
        launcher->show();
    }
    ~Launcher() override
    {
        // The launcher was constructed on a reference to the project list, so it has to be gone
        // before the list is deleted.
        launcher.reset();
        delete MirelProjects;
        MirelProjects = nullptr;
        SingleProjectMode = true;
        TheApplication->MainForm = nullptr;
    }
    TProjectList& list() { return *MirelProjects; }
    // The cast is unchecked: i must be a valid index, and it shifts down when an earlier project
    // is closed.
    TMirelProject& project(int i) { return *static_cast<TMirelProject*>(list().Items(i)); }
    TAForm_Main* window(int i) { return static_cast<TAForm_Main*>(project(i).MainForm()); }
    // Both lists are looked up by object name on each call, so they follow the launcher pointer
    // when a test replaces the launcher.
    QListWidget* projects() { return launcher->findChild<QListWidget*>("lbProjects"); }
    QListWidget* recent() { return launcher->findChild<QListWidget*>("lbRecent"); }
    void NewSong()
    {
        ModalAnswerer answer;
        // The answer is queued before the click because click() runs the button's slots before it
        // returns; a modal dialog opened there would otherwise wait with nobody to press OK.
        answer.Then([](QWidget* modal) { tlv_test::ClickChild(modal, "btnOk"); });
        launcher->findChild<QPushButton*>("btnNewSong")->click();
    }
    // A saved song with one instrument track.
    std::string SavedSong(const std::string& name)
    {
        NewSong();
        // The new project is the last entry: with two projects already open, Count() is now 3 and
        // i is 2.
        const int i = list().Count() - 1;
        window(i)->Action("Put_RX451")->trigger();
        const std::string file = home.File(name);
        EXPECT_TRUE(project(i).Sequencer()->WriteProjectFile(file, false));
        // A modified song makes closing ask about saving, as the Exit test below relies on.
        // Clearing the flag lets CloseProject go through without a prompt.
        project(i).Sequencer()->Modified = false;
        // The project is closed again, so the caller gets just the file and its project count is
        // what it was before the call.
        list().CloseProject(i);
        return file;
    }
    void DoubleClick(QListWidget* box, int row)
    {
        // The signal is emitted directly rather than through mouse events, so the box needs no
        // layout. The row must exist, since item() gives null for one out of range.
        emit box->itemDoubleClicked(box->item(row));
    }

    std::unique_ptr<TAForm_Tonekeep> launcher;
};

// Options > Tools lists the tools of the tools file, each a command of its own.
TEST_F(Launcher, ItsToolsMenuListsTheExternalTools)
{
    TEnvToolsFile file;
    for (const char* name : {"Editor", "Scope"}) {
        auto record = std::make_unique<TToolRecord>();
        record->SetName(name);
        record->SetCommandLine("true");
        file.Tools.push_back(std::move(record));
    }
    ASSERT_TRUE(file.Save());
    // The fixture's launcher was built before the tools file had these records, so a new one is
    // built to pick them up.
    launcher = std::make_unique<TAForm_Tonekeep>(*MirelProjects);
    QMenu* tools = launcher->findChild<QMenu*>("Tools1");
    ASSERT_NE(tools, nullptr);
    QStringList captions;
    for (QAction* a : tools->actions())
        captions << a->text();
    EXPECT_EQ(captions, QStringList({"Editor", "Scope"}));
}

TEST_F(Launcher, WithoutProjectsItShowsTheDateHidesExportAndSaysSo)
{
    EXPECT_TRUE(launcher->windowTitle().startsWith("Tolvane : ")) << launcher->windowTitle().toStdString();
    // A menu's own isVisible() tells whether it is popped up; its menuAction() tells whether the
    // entry shows in the menu above it, which is what counts here.
    EXPECT_FALSE(launcher->findChild<QMenu*>("Export1")->menuAction()->isVisible());
    EXPECT_FALSE(launcher->Action("Save1")->isEnabled());
    // An empty project list still gives one row, the placeholder line, so the row count of this
    // box is not always the number of projects.
    ASSERT_EQ(projects()->count(), 1);
    EXPECT_EQ(projects()->item(0)->text(), app::kNoProjectsLine);
    EXPECT_EQ(launcher->findChild<QLabel*>("Panel1")->text(), "Tolvane 3.01");
    EXPECT_EQ(launcher->Hint()->Style.Kind, KrFlat);
}

TEST_F(Launcher, HelpAboutGoesThroughTheApplicationsAboutBox)
{
    EXPECT_EQ(AboutBoxesShownBy(launcher->Action("About1")), 1);
}

// A project's window takes its MIDI input on its project's own engine client, so that another
// project's load, which holds only that project's client, leaves this one's live keys playing.
TEST_F(Launcher, EachProjectWindowTakesItsMidiInputOnItsProjectsOwnEngineClient)
{
    // The engine on a device that discards what it is sent, no sound server started for it.
    tlv_test::WriteFileText(home.File("alsa.conf"), "pcm.!default { type null }\npcm.null { type null }\n");
    // Both variables have to be set before the engine is attached, because that is when the sound
    // device is opened.
    tlv_test::ScopedEnv alsa("ALSA_CONFIG_PATH", home.File("alsa.conf")), noJack("JACK_NO_START_SERVER", "1");
    tlv_test::ScriptedUserInterface prompts;
    // Anything but 0 ends the test here, before the lambda below reads through
    // ApplicationEngineClient.Engine.
    ASSERT_EQ(AttachSoundEngine(&ApplicationEngineClient, nullptr), 0);
    NewSong();
    NewSong();
    ASSERT_EQ(list().Count(), 2);
    // Counts the entries in the shared engine's MIDI destinations whose Owner is this client's Id.
    // The projects share one engine, so the Id is what tells their inputs apart.
    const auto midiInputsOf = [](const TSoundEngineClient* client) {
        int n = 0;
        for (const TSPCallbackItem& item : ApplicationEngineClient.Engine->FMidiDestinations.Items())
            n += item.Owner == client->Id;
        return n;
    };
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const TSoundEngineClient* client = project(i).EngineClient();
        EXPECT_NE(client, &ApplicationEngineClient);
        EXPECT_EQ(project(i).Synth()->EngineClient, client);
        // The window's MIDI recorder and its live keys.
        EXPECT_EQ(midiInputsOf(client), 2);
    }
    // The two projects account for two inputs apiece under their own Ids; one counted here would
    // be a window registered on the application's client instead.
    EXPECT_EQ(midiInputsOf(&ApplicationEngineClient), 0);
    // The projects go while the engine is still attached, since their clients have entries in it.
    // The list shrinks from the front, so Items(0) is the next one until none is left.
    while (list().Count() > 0)
        list().FreeProject(list().Items(0));
    DetachSoundEngine(&ApplicationEngineClient);
    // The client is a global, so it is reset to its default state for the tests that follow.
    ApplicationEngineClient = {};
}

TEST_F(Launcher, NewAndOpenedProjectsHaveTheirOwnWindowsAndClosingOneLeavesTheOtherPlaying)
{
    const std::string file = SavedSong("opened.cmc");
    NewSong();
    NewSong();
    ASSERT_EQ(list().Count(), 2);
    // Changed() follows AddItem() to announce the new entry; the recent list must then show it
    // without a call to Refresh().
    list().History().AddItem(file);
    list().History().Changed();
    ASSERT_EQ(recent()->count(), 1);
    DoubleClick(recent(), 0);
    ASSERT_EQ(list().Count(), 3);
    // The one track is the instrument SavedSong added, so the file's content was loaded and not
    // just an empty project made.
    EXPECT_EQ(project(2).Sequencer()->Tracks().Count(), 1);
    // Compares each pair once: 0 with 1, 0 with 2, then 1 with 2.
    for (int i = 0; i < 3; ++i)
        for (int j = i + 1; j < 3; ++j) {
            EXPECT_NE(window(i), window(j));
            EXPECT_NE(project(i).Sequencer(), project(j).Sequencer());
        }
    ASSERT_EQ(projects()->count(), 3);
    EXPECT_EQ(projects()->item(2)->text(), "opened");
    EXPECT_TRUE(launcher->findChild<QMenu*>("Export1")->menuAction()->isVisible());

    project(2).Transport()->Play();
    ASSERT_TRUE(project(2).Sequencer()->Playing);
    // The sequencer is kept by pointer because closing project 0 moves the playing project from
    // index 2 to index 1.
    TSequencer* playing = project(2).Sequencer();
    // Close1 closes the active project, so a stopped one is made active before the command runs.
    list().SetActiveIndex(0);
    launcher->Action("Close1")->trigger();
    ASSERT_EQ(list().Count(), 2);
    EXPECT_TRUE(playing->Playing);
    EXPECT_EQ(projects()->count(), 2);

    // An engine notice through the launcher reaches every project's window.
    for (int i = 0; i < 2; ++i)
        window(i)->findChild<QLabel*>("lblMeterKey")->setText("stale");
    TSoundEngineMessage notice{};
    notice.Code = 1561;
    EXPECT_EQ(launcher->HandleEngineMessage(notice), 1);
    // The marker text was put in both windows beforehand; a label that still reads it belongs to a
    // window the notice did not reach.
    for (int i = 0; i < 2; ++i)
        EXPECT_NE(window(i)->findChild<QLabel*>("lblMeterKey")->text(), "stale") << i;
}

TEST_F(Launcher, ARecentLineOpensTheFileItShowsAfterAnEarlierEntryWasDeleted)
{
    const std::string first = SavedSong("first.cmc");
    const std::string second = SavedSong("second.cmc");
    list().History().xFiles = {first, second};
    // xFiles was assigned directly, with no Changed() to announce it, so the lists are refreshed
    // by hand.
    launcher->Refresh();
    ASSERT_EQ(recent()->count(), 2);
    EXPECT_EQ(recent()->item(1)->text(), "second");
    EXPECT_EQ(launcher->findChild<QMenu*>("Reopen1")->actions().size(), 2);
    // The file goes while the box still shows two rows. Without it the second song would be entry
    // 0 of the history, yet its row is still 1, so the click has to resolve to the file shown and
    // not to a position in a freshly filtered list.
    std::filesystem::remove(first);
    DoubleClick(recent(), 1);
    ASSERT_EQ(list().Count(), 1);
    EXPECT_EQ(project(0).Sequencer()->FileName, second);
    EXPECT_EQ(recent()->count(), 1) << "the deleted file is left out now";
}

TEST_F(Launcher, QuickBarOffEmptiesTheProjectListAndQuickSelectBringsItBack)
{
    NewSong();
    IniWriteBool("APP", "xTonekeepQuickBar", false);
    launcher->Refresh();
    // The project is still open; the setting empties the box completely, without the placeholder
    // line used when no project exists.
    EXPECT_EQ(projects()->count(), 0);
    EXPECT_FALSE(launcher->Action("QuickSelect1")->isChecked());
    // The command turns the setting back on and refills the list itself, with no Refresh() from
    // the test.
    launcher->Action("QuickSelect1")->trigger();
    EXPECT_EQ(projects()->count(), 1);
    EXPECT_TRUE(launcher->Action("QuickSelect1")->isChecked());
}

TEST_F(Launcher, AHandedOverSongOpensAsAProjectAndOtherCommandsDoNothing)
{
    const std::string file = SavedSong("handed.cmc");
    // The path names a real, loadable song, so the command word is the one reason for nothing to
    // open.
    launcher->DdeExecute("[close(\"" + file + "\")]");
    EXPECT_EQ(list().Count(), 0);
    launcher->DdeExecute(DdeOpenCommand(file));
    ASSERT_EQ(list().Count(), 1);
    EXPECT_EQ(project(0).Sequencer()->FileName, file);
    EXPECT_EQ(launcher->windowTitle().toStdString(), file);
    const std::string damaged = home.File("damaged.cmc");
    // The stream is a temporary, so the text is written and the file closed by the end of this
    // statement, before the launcher opens it.
    std::ofstream(damaged) << "not a song at all";
    ui.ExpectMessage("", mrOk);
    launcher->DdeExecute(DdeOpenCommand(damaged));
    EXPECT_EQ(list().Count(), 1) << "a damaged song makes no project";
    ui.ExpectMessage(home.File("missing.cmc") + " does not exist", mrOk, mtError);
    launcher->DdeExecute(DdeOpenCommand(home.File("missing.cmc")));
    EXPECT_EQ(list().Count(), 1);
}

} // namespace

namespace {

TEST_F(Launcher, ExitClosesEveryProjectFirstAndARefusalKeepsTheLauncher)
{
    NewSong();
    // An unmodified song would close without a question; the flag forces the prompt that Cancel
    // and No then answer.
    project(0).Sequencer()->Modified = true;
    ui.ExpectMessage("Save changes", mrCancel);
    // Cancel stops the whole exit: the project stays in the list and the launcher stays visible.
    launcher->Action("Exit1")->trigger();
    EXPECT_TRUE(launcher->isVisible());
    EXPECT_EQ(list().Count(), 1);
    ui.ExpectMessage("Save changes", mrNo);
    launcher->Action("Exit1")->trigger();
    EXPECT_FALSE(launcher->isVisible());
    EXPECT_EQ(list().Count(), 0);
}

} // namespace

namespace {

TEST_F(Launcher, AProjectWindowsOptionsAndSetupRunTheLaunchersCommands)
{
    NewSong();
    int options = 0, setup = 0;
    QObject::connect(launcher->Action("ApplicationOptions1"), &QAction::triggered, [&] { ++options; });
    // The setup command has different names on the two sides: AudioAndMidiSetup1 in the project
    // window has to run MediaServer1 of the launcher.
    QObject::connect(launcher->Action("MediaServer1"), &QAction::triggered, [&] { ++setup; });
    ModalAnswerer answer;
    answer.Then([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
    window(0)->Action("ApplicationOptions1")->trigger();
    // The counter hangs on the launcher's action, so it moves when the project window hands the
    // command over, not when it opens a dialog of its own.
    EXPECT_EQ(options, 1);
    EXPECT_EQ(answer.Answered(), 1) << "the options dialog opened once";
    window(0)->Action("AudioAndMidiSetup1")->trigger();
    EXPECT_EQ(setup, 1);
}

} // namespace
