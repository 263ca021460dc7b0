/*
 * Drives the editor's main window inside the test process, by command strings, menu actions and
 * slider values, and checks documents, captions, the recent list, settings and files on disk. The
 * fixture points the global folders at a temporary home, starts the services and makes the window;
 * its destructor takes them down in turn. Message boxes and dialogs are answered by helpers that
 * have to be armed before the action runs, because the action waits for the answer. Some work is
 * queued and happens when a test pumps the dispatcher or processes Qt events. Engine replies come
 * from fake functions put into EditorEngineClient, steered by file-level variables.
 */
#include "waveapp/ui/wave_editor_main_form.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QMenu>

#include "audiofiles/file_hooks.h"
#include "audiofiles/peak_cache.h"
#include "audiofiles/ui/format_dialogs.h"
#include "audiofiles/wave_options.h"
#include "audiofiles/ui/wave_editor_form.h"
#include "audiofiles/ui/wave_options_dialogs.h"
#include "audiofiles/wave_document.h"
#include "audiofiles/wave_files_manager.h"
#include "modal_answerer.h"
#include "foundation/audio_folder.h"
#include "foundation/dde_server.h"
#include "foundation/folders.h"
#include "foundation/post_back.h"
#include "foundation/settings.h"
#include "modal_answerer.h"
#include "platform/dispatcher.h"
#include "restore_hooks.h"
#include "scripted_user_interface.h"
#include "test_files.h"
#include "support/tone_file.h"
#include "soundengine/callback_lists.h"
#include "soundengine/sound_engine_types.h"
#include "waveapp/editor_startup.h"
#include "widgets/ui/quick_controls.h"

namespace {

// The engine as the Setup menu sees it.
int32_t gDriver = 1, gOutLatency = 200, gInLatency = 50;
// Reports the three variables above, so a test changes the engine's state by assigning them and
// refreshing the menus. Every other request gets 0.
int32_t FakeEngine(TSoundEngineMessage* m)
{
    switch (m->Code) {
    case SE_GETDRIVERINDEX:
        return gDriver;
    case SE_GETOUTPUTLATENCY:
        return gOutLatency;
    case SE_GETINPUTLATENCY:
        return gInLatency;
    case SE_SETOUTPUTLATENCY:
        return 1; // refused
    default:
        return 0;
    }
}

// Looks at the menu's own items, not into submenus, and gives null when none is checked.
QAction* Checked(QMenu* menu)
{
    for (QAction* a : menu->actions())
        if (a->isChecked()) return a;
    return nullptr;
}

// A private data and audio temp folder, post-back running and the main window up.
struct MainFormTest : ::testing::Test {
    // Declared first because the path members below are built from it, and so destroyed last.
    tlv_test::FakeHome home;
    // These initialisers run before the constructor body, so they catch the folder globals before
    // they are redirected.
    std::string savedTemp = AudioTempFolder, savedData = DataFolder, savedConfig = ConfigFolder;
    std::string a = home.File("a.wav"), b = home.File("b.wav");

    MainFormTest()
    {
        // The folder names keep their final "/", since file names are appended to them directly,
        // as with settings.ini below.
        AudioTempFolder = home.File("temp/");
        DataFolder = home.File("data/");
        ConfigFolder = home.File("data/system/");
        for (const std::string& f : {AudioTempFolder, DataFolder, ConfigFolder})
            std::filesystem::create_directories(f);
        // The window comes last in this sequence, once the folders exist and the settings,
        // post-back and file server are up.
        OpenGlobalConfig(ConfigFolder + "settings.ini");
        InitPostBack();
        StartDdeFileServer(kWaveEditorDdeService);
        tlv_test::WriteToneFile(a);
        tlv_test::WriteToneFile(b);
        wave::InstallEditorWindows();
        wave::CreateMainForm();
    }
    ~MainFormTest() override
    {
        // The window goes first, while DataFolder still names the temporary home: freeing it
        // writes the placement and the recent list, which would otherwise land in the restored
        // folders.
        wave::FreeMainForm();
        FreeDdeFileServer();
        FinalizePostBack();
        // The dispatcher is one shared instance, so requests a test left queued must not reach the
        // window of the next test.
        plat::Dispatcher::Instance().Clear();
        CloseGlobalConfig();
        AudioTempFolder = savedTemp;
        DataFolder = savedData;
        ConfigFolder = savedConfig;
    }
    // Looks the window up on each call, so it stays right after a test has freed and remade it.
    // Between the two there is no window to refer to, and it must not be called.
    static TAForm_WaveEditor& Form() { return *wave::MainForm(); }
    // Hands the command straight to the window's handler, with no outside client. DdeFileServer is
    // dereferenced, so the fixture must have started it.
    static void Send(const std::string& command) { Form().HandleDdeCommand(*DdeFileServer, command); }

    static std::vector<std::string> Recent() { return Form().History().xFiles; }
};

// The Setup menu is off here too, which is why the tests that work with it open a document first.
// Reopen is hidden because the recent list of a fresh home is empty.
TEST_F(MainFormTest, WithoutADocumentTheDocumentMenusAreOff)
{
    EXPECT_EQ(Form().windowTitle(), QStringLiteral("Ferrolyn - Audio File Editor"));
    for (QMenu* m : {Form().mnuEdit, Form().mnuVolume, Form().mnuEffects, Form().mnuLoop, Form().mnuOptions,
                     Form().mnuWave, Form().mnuWindow, Form().mnuSetup})
        EXPECT_FALSE(m->menuAction()->isEnabled()) << m->title().toStdString();
    for (QAction* act : {Form().actSave, Form().actSaveAs, Form().actExport, Form().actClose, Form().actCloseAll})
        EXPECT_FALSE(act->isEnabled()) << act->text().toStdString();
    EXPECT_TRUE(Form().actOpen->isEnabled());
    EXPECT_FALSE(Form().mnuReopen->menuAction()->isVisible());
}

// Three stored values are tried: none, an existing folder and one that is gone. The first and last
// fall back to Music. The stored "songs/" is shown as "songs", because absolutePath gives no final
// slash.
TEST_F(MainFormTest, FileOpenStartsInTheLastFolderUsedElseTheMusicFolder)
{
    const std::string music = home.File("Music"), songs = home.File("songs");
    std::filesystem::create_directories(music);
    std::filesystem::create_directories(songs);
    QAction* open = nullptr;
    for (QAction* act : Form().mnuFile->actions())
        if (act->text() == QStringLiteral("&Open...")) open = act;
    ASSERT_TRUE(open);
    const struct {
        std::string stored, shown;
    } cases[] = {{"", music}, {songs + "/", songs}, {home.File("gone/"), music}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        IniWriteStr("PATHS", "WAVE", c.stored);
        std::string shown;
        // Armed before the trigger, which returns only after the dialog has closed.
        tlv_test::ModalAnswerer modals;
        modals.Then([&](QWidget* modal) {
            // With another kind of dialog the text stays empty and the comparison below fails.
            // Rejecting it keeps any document from opening between the cases.
            if (auto* dialog = qobject_cast<QFileDialog*>(modal)) shown = dialog->directory().absolutePath().toStdString();
            static_cast<QDialog*>(modal)->reject();
        });
        open->trigger();
        EXPECT_EQ(modals.Answered(), 1);
        EXPECT_EQ(shown, c.shown);
    }
}

TEST_F(MainFormTest, EveryNewDocumentWindowOpensInsideTheVisibleArea)
{
    // Files handed in one after another, as a file manager hands them: the cascade would walk
    // the later windows out of the area.
    for (int i = 0; i < 14; ++i) {
        const std::string file = home.File("take" + std::to_string(i) + ".wav");
        tlv_test::WriteToneFile(file);
        Send("[open(\"" + file + "\")]");
        // Lets Qt carry out pending layout and show events, so that the next window is placed
        // among windows with their real geometry.
        QApplication::processEvents();
    }
    // Without this count an area with no windows would pass the loop below without checking
    // anything.
    ASSERT_EQ(Form().DocumentCount(), 14);
    // Subwindow geometry is relative to the viewport, so it can be compared with the viewport's
    // own rectangle directly.
    const QRect room = Form().MdiArea()->viewport()->rect();
    ASSERT_FALSE(room.isEmpty());
    for (QMdiSubWindow* window : Form().MdiArea()->subWindowList())
        EXPECT_TRUE(room.contains(window->geometry()))
            << window->windowTitle().toStdString() << " at " << window->geometry().x() << "," << window->geometry().y()
            << " " << window->geometry().width() << "x" << window->geometry().height() << " outside " << room.width()
            << "x" << room.height();
}

TEST_F(MainFormTest, AboutIsOfferedOnlyWhenItsWindowIsInstalled)
{
    // Puts the global hook table back at the end of the test, whichever way the test leaves.
    const tlv_test::RestoreHooks restore{files::Hooks()};
    for (const bool installed : {false, true}) {
        SCOPED_TRACE(installed);
        // Cleared in both passes, since an earlier installation in the same process may have set
        // it.
        files::Hooks().ShowAbout = nullptr;
        if (installed) files::InstallWaveOptionsDialogs();
        // The About item is decided when the window is made, so each pass needs a new one. The
        // pass with the dialogs installed runs last and leaves the window that the second half
        // uses.
        wave::FreeMainForm();
        wave::CreateMainForm();
        EXPECT_EQ(Form().actAbout->isEnabled(), installed);
    }
    tlv_test::ModalAnswerer answers;
    answers.Then([](QWidget* modal) {
        EXPECT_EQ(modal->windowTitle(), QStringLiteral("About Ferrolyn..."));
        tlv_test::ClickChild(modal, "btnOk");
    });
    Form().actAbout->trigger();
    EXPECT_EQ(answers.Answered(), 1);
}

// The verb is case-sensitive, a missing file opens nothing, and a command cut off in the middle is
// ignored. Those three commands leave the count at 0 before the valid ones follow.
TEST_F(MainFormTest, CommandsOpenOnceAndOnlyWithTheirExactVerb)
{
    Send("[OPEN(\"" + a + "\")]");
    Send("[open(\"" + home.File("missing.wav") + "\")]");
    Send("[open(");
    EXPECT_EQ(Form().DocumentCount(), 0);
    Send("[play(\"" + a + "\")]"); // opens, plays nothing
    ASSERT_EQ(Form().DocumentCount(), 1);
    EXPECT_TRUE(Form().ActiveDocument()->IsIdle());
    EXPECT_EQ(Form().windowTitle().toStdString(), Form().ActiveDocument()->GetTitle());
    // rfind with position 0 can match only at the start, so this checks that the title begins with
    // the full path.
    EXPECT_EQ(Form().windowTitle().toStdString().rfind(a, 0), 0u);
    EXPECT_TRUE(Form().actSave->isEnabled());
    Send("[open(\"" + b + "\")]");
    // The newest file stands first.
    EXPECT_EQ(Recent(), (std::vector<std::string>{b, a}));
    // Already open: its window comes up, the recent list stays.
    Send("[open(\"" + a + "\")]");
    EXPECT_EQ(Form().DocumentCount(), 2);
    EXPECT_EQ(Form().ActiveDocument()->Filename(), a);
    EXPECT_EQ(Recent(), (std::vector<std::string>{b, a}));
    EXPECT_TRUE(Form().mnuReopen->menuAction()->isVisible());
    // The Wave menu has one item for each open document.
    EXPECT_EQ(Form().mnuWave->actions().size(), 2);
}

// Just b is modified, because it was opened last and is the active document. Cancel stops the
// whole run, so a stays open as well although it has nothing to save.
TEST_F(MainFormTest, CancelOnTheSaveQuestionKeepsTheDocumentAndStopsCloseAll)
{
    Send("[open(\"" + a + "\")]");
    Send("[open(\"" + b + "\")]");
    ASSERT_EQ(Form().DocumentCount(), 2);
    Form().ActiveDocument()->SetModified(true);
    {
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectMessage("Save changes to " + b + " ?", mrCancel, mtConfirmation, mbYesNoCancel);
        Form().CloseAllDocuments();
        EXPECT_TRUE(ui.AllAnswered());
    }
    EXPECT_EQ(Form().DocumentCount(), 2);
    {
        // A new script for the second run, so that AllAnswered speaks of this question alone.
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectMessage("Save changes to " + b + " ?", mrNo);
        Form().CloseAllDocuments(); // b without saving, then a, which is unchanged
        EXPECT_TRUE(ui.AllAnswered());
    }
    EXPECT_EQ(Form().DocumentCount(), 0);
    EXPECT_EQ(Form().windowTitle(), QStringLiteral("Ferrolyn - Audio File Editor"));
}

// The window's close asks every modified document once, in the order they were opened; Cancel
// keeps them all and the window; while one plays nothing is asked and nothing closes.
TEST_F(MainFormTest, ClosingTheWindowAsksEachModifiedDocumentOnceAndCancelKeepsThemAll)
{
    // The files manager is switched on while no window exists, and the window is then made with it
    // active. The end of the test takes them down the other way round.
    wave::FreeMainForm();
    SetWaveFilesManagerActive(true, &EditorEngineClient);
    wave::CreateMainForm();
    Send("[open(\"" + a + "\")]");
    TWaveFile* first = Form().ActiveDocument();
    Send("[open(\"" + b + "\")]");
    TWaveFile* second = Form().ActiveDocument();
    ASSERT_TRUE(first && second && first != second);
    first->SetModified(true);
    second->SetModified(true);
    {
        tlv_test::ScriptedUserInterface ui;
        // Closing the window puts the file name in quotes; closing a single document or all
        // documents asks the same question without them. The scripted text has to match the path
        // being tested.
        ui.ExpectMessage("Save changes to \"" + a + "\" ?", mrNo, mtConfirmation, mbYesNoCancel);
        ui.ExpectMessage("Save changes to \"" + b + "\" ?", mrCancel, mtConfirmation, mbYesNoCancel);
        EXPECT_FALSE(Form().close());
        EXPECT_TRUE(ui.AllAnswered());
        EXPECT_EQ(ui.Prompts().size(), 2u);
    }
    EXPECT_EQ(Form().DocumentCount(), 2);
    // The first document was answered with No, yet it is still open and modified: the answers are
    // gathered before anything is closed.
    EXPECT_TRUE(first->Modified() && second->Modified());
    {
        // Both documents are still modified here, so a single prompt shows that the playing check
        // comes before the save questions.
        second->SetPlaying(true);
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectMessage("Cannot close while playing .", mrOk);
        EXPECT_FALSE(Form().close());
        EXPECT_TRUE(ui.AllAnswered());
        EXPECT_EQ(ui.Prompts().size(), 1u);
        second->SetPlaying(false);
    }
    EXPECT_EQ(Form().DocumentCount(), 2);
    {
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectMessage("Save changes to \"" + a + "\" ?", mrNo);
        ui.ExpectMessage("Save changes to \"" + b + "\" ?", mrNo);
        EXPECT_TRUE(Form().close());
        EXPECT_TRUE(ui.AllAnswered());
        EXPECT_EQ(ui.Prompts().size(), 2u); // answered once: closing them asks no more
    }
    EXPECT_EQ(Form().DocumentCount(), 0);
    // The fixture's destructor frees the window once more, so FreeMainForm has to cope with there
    // being none.
    wave::FreeMainForm();
    SetWaveFilesManagerActive(false);
}

// Each Reopen item names its file in the status line and opens it.
TEST_F(MainFormTest, ReopenItemsShowTheirHintAndOpenTheirFile)
{
    Send("[open(\"" + a + "\")]");
    Send("[open(\"" + b + "\")]");
    // Closing the documents leaves the recent list as b, a, which makes a the second Reopen item.
    Form().CloseAllDocuments();
    ASSERT_EQ(Form().DocumentCount(), 0);
    const QList<QAction*> items = Form().mnuReopen->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_TRUE(Form().mnuReopen->menuAction()->isVisible());
    EXPECT_EQ(items[1]->text().toStdString(), a);
    // Sends the item's status tip to the window, as hovering over it would, without opening the
    // menu.
    items[1]->showStatusText(&Form());
    EXPECT_EQ(Form().pnlStatus->text(), QStringLiteral("Re-open a.wav"));
    items[1]->trigger();
    ASSERT_EQ(Form().DocumentCount(), 1);
    EXPECT_EQ(Form().ActiveDocument()->Filename(), a);
    // Opening a closed file moves it to the front: b, a becomes a, b. A file that is already open
    // leaves the order alone.
    EXPECT_EQ(Recent(), (std::vector<std::string>{a, b}));
}

// With false the call only queues the close and returns false, as nothing is closed yet. The
// document is still counted until the dispatcher is pumped.
TEST_F(MainFormTest, AClosingEditorWindowClosesThroughAQueuedRequest)
{
    Send("[open(\"" + a + "\")]");
    EXPECT_FALSE(Form().CloseActiveDocument(false));
    EXPECT_EQ(Form().DocumentCount(), 1);
    plat::Dispatcher::Instance().Pump();
    EXPECT_EQ(Form().DocumentCount(), 0);
}

TEST_F(MainFormTest, TheSetupMenuFollowsTheEngine)
{
    // A copy of the whole client, of which only the request function is replaced; it is put back
    // at the end because the client is global.
    const TSoundEngineClient saved = EditorEngineClient;
    EditorEngineClient.Request = FakeEngine;
    Send("[open(\"" + a + "\")]");
    // The values sit on the borders between items. Output 14 checks 10 ms and 15 checks 20 ms;
    // input 101 checks 100 ms, while 102 already checks 150 ms. So the choice is not simply the
    // nearest item. An input latency of 0 falls to the shortest one.
    const struct {
        int32_t driver, out, in;
        const char *outItem, *inItem;
    } cases[] = {{1, 14, 101, "Shortest - 10ms", "Shorter - 100ms"},
                 {1, 15, 102, "Ultra Short - 20ms", "Medium - 150ms"},
                 {0, 37, 14, "Very Short 2 - 30ms", "Shortest - 10ms"},
                 {1, 38, 0, "Very Short - 50ms", "Shortest - 10ms"}};
    for (const auto& c : cases) {
        gDriver = c.driver;
        gOutLatency = c.out;
        gInLatency = c.in;
        Form().RefreshMenus();
        // Checked may give null, and the lines below read through it.
        ASSERT_TRUE(Checked(Form().mnuOutputLatency) && Checked(Form().mnuInputLatency));
        EXPECT_EQ(Checked(Form().mnuOutputLatency)->text().toStdString(), c.outItem) << c.out;
        EXPECT_EQ(Checked(Form().mnuInputLatency)->text().toStdString(), c.inItem) << c.in;
        EXPECT_EQ(Checked(Form().mnuDriver)->data().toInt(), c.driver);
        EXPECT_TRUE(Form().mnuOutputLatency->menuAction()->isVisible());
    }
    // The fake answers 0 to the other requests, so no output format is known and 44100 is the item
    // checked.
    EXPECT_EQ(Checked(Form().mnuOutputQuality)->data().toInt(), 44100); // no output format
    // With driver 2 the quality and latency menus are hidden, for output and input alike.
    gDriver = 2;
    Form().RefreshMenus();
    EXPECT_EQ(Checked(Form().mnuDriver)->text(), QStringLiteral("JACK"));
    for (QMenu* m : {Form().mnuOutputQuality, Form().mnuOutputLatency, Form().mnuInputQuality, Form().mnuInputLatency})
        EXPECT_FALSE(m->menuAction()->isVisible()) << m->title().toStdString();
    {
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectMessage("Did not set output latency", mrOk);
        // The menu is hidden by now but its items can still be triggered. The fake refuses the new
        // latency by returning 1, which brings up the message.
        Form().mnuOutputLatency->actions().first()->trigger();
    }
    EditorEngineClient = saved;
}

TEST_F(MainFormTest, OpeningAnOpenFileFromTheDialogLeavesTheRecentList)
{
    // The second a finds the file open already, so there is one document and one recent entry.
    Form().OpenChosenFiles({a, a});
    EXPECT_EQ(Form().DocumentCount(), 1);
    EXPECT_EQ(Recent(), (std::vector<std::string>{a}));
    // Opening from the dialog also stores the folder of the file, with its final "/", for the next
    // File > Open.
    EXPECT_EQ(IniReadStr("PATHS", "WAVE", ""), home.File(""));
    Form().OpenChosenFiles({b});
    // Brings the open document to the front without moving it in the recent list, which stays b,
    // a.
    Form().OpenChosenFiles({a});
    EXPECT_EQ(Form().DocumentCount(), 2);
    EXPECT_EQ(Form().ActiveDocument()->Filename(), a);
    EXPECT_EQ(Recent(), (std::vector<std::string>{b, a}));
}

TEST_F(MainFormTest, ThePlacementAndTheRecentListOutliveTheWindow)
{
    Send("[open(\"" + a + "\")]");
    // Opening a document may have written the history already. With the file removed, what is read
    // below must have been written as the window was freed.
    std::filesystem::remove(wave::EditorHistoryFile());
    wave::FreeMainForm();
    const std::string placement = DataFolder + "Ferrolyn.ini";
    EXPECT_GT(IniFileReadInt(placement, "FERROLYNMAIN", "WIDTH", 0), 0);
    EXPECT_NE(tlv_test::ReadFileText(wave::EditorHistoryFile()).find(a), std::string::npos);
}

// What the fake below reports as missing: kMissingOutput, kMissingInput, or 0 when both devices
// are there.
int32_t gMissing = 0;
// Accepts sources and destinations even when a device is missing. Starting to play or record
// therefore gets under way, and the lack shows up through the missing-devices request.
int32_t EngineWithoutDevices(TSoundEngineMessage* m)
{
    switch (m->Code) {
    case SE_GETMISSINGDEVICES:
        return gMissing;
    case SE_ADDAUDIOSOURCE:
    case SE_ADDAUDIODESTINATION:
        return 1; // taken; whether a device serves it is the question above
    default:
        return 0;
    }
}

TEST_F(MainFormTest, WithoutSoundDevicesPlayAndRecordSaySoAndTheStatusLineToo)
{
    const TSoundEngineClient saved = EditorEngineClient;
    EditorEngineClient.Request = EngineWithoutDevices;
    // Set before the window is made, because the status line is expected to tell of it straight
    // after the start.
    gMissing = kMissingOutput;
    wave::FreeMainForm();
    SetWaveFilesManagerActive(true, &EditorEngineClient);
    {
        tlv_test::ScriptedUserInterface ui; // the start shows no box
        wave::CreateMainForm();
    }
    EXPECT_EQ(Form().pnlStatus->text(), "No sound output device: Ferrolyn runs without sound.");
    Send("[open(\"" + a + "\")]");
    TWaveFile* document = Form().ActiveDocument();
    ASSERT_NE(document, nullptr);
    {
        // The script has to stay alive through processEvents, since the message may come from an
        // event handled there and not from SetPlaying itself.
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectMessage("No sound output device could be opened, so nothing can be heard.", mrOk);
        document->SetPlaying(true);
        QApplication::processEvents();
    }
    // The document does not stay in the playing state after the message.
    EXPECT_FALSE(document->Playing());

    gMissing = kMissingInput; // the output came back; recording finds no input
    {
        tlv_test::ScriptedUserInterface ui;
        // The Record command asks "Wave Recording" first.
        tlv_test::ModalAnswerer answers;
        answers.Then([](QWidget* m) { tlv_test::ClickChild(m, "btnRecord"); });
        // Waits in the recording dialog until the answer above clicks its button, so the answerer
        // is set up first.
        document->SetRecording(true);
        EXPECT_EQ(answers.Answered(), 1);
        // Recording counts as started at this point. It is taken back while the events below are
        // handled, which is why the flag is read on both sides of them.
        EXPECT_TRUE(document->Recording());
        QApplication::processEvents();
    }
    EXPECT_FALSE(document->Recording());
    EXPECT_EQ(Form().pnlStatus->text(), "No sound input device: nothing can be recorded.");

    gMissing = 0;
    // Asks the engine again. With nothing missing the notice is removed from the status line, not
    // just replaced.
    Form().UpdateSetupItems();
    EXPECT_TRUE(Form().pnlStatus->text().isEmpty());
    wave::FreeMainForm();
    SetWaveFilesManagerActive(false);
    EditorEngineClient = saved;
}

// The take is in the record file until recording stops: no close of the document, of all
// documents or of the window may lose it.
TEST_F(MainFormTest, WhileADocumentRecordsNothingClosesIt)
{
    const TSoundEngineClient saved = EditorEngineClient;
    EditorEngineClient.Request = EngineWithoutDevices;
    // With no device missing, recording goes on after the events are processed, unlike in the test
    // above.
    gMissing = 0;
    wave::FreeMainForm();
    SetWaveFilesManagerActive(true, &EditorEngineClient);
    wave::CreateMainForm();
    Send("[open(\"" + a + "\")]");
    Send("[open(\"" + b + "\")]");
    TWaveFile* document = Form().ActiveDocument();
    ASSERT_NE(document, nullptr);
    {
        tlv_test::ModalAnswerer answers;
        answers.Then([](QWidget* m) { tlv_test::ClickChild(m, "btnRecord"); });
        document->SetRecording(true);
        QApplication::processEvents();
    }
    ASSERT_TRUE(document->Recording());
    // The menu items are off, so the close attempts below call the window's functions directly.
    EXPECT_FALSE(Form().actClose->isEnabled());
    EXPECT_FALSE(Form().actCloseAll->isEnabled());
    {
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectMessage("Cannot close while recording .", mrOk);
        // True asks for the close at once, and the return value tells that it was refused.
        EXPECT_FALSE(Form().CloseActiveDocument(true)); // the document window's close
        // Added after the first message was used up: each of the two attempts must bring its own.
        ui.ExpectMessage("Cannot close while recording .", mrOk);
        EXPECT_FALSE(Form().close());
        EXPECT_TRUE(ui.AllAnswered());
    }
    // The same object is still active, not a copy opened again.
    EXPECT_EQ(Form().ActiveDocument(), document);
    EXPECT_TRUE(document->Recording());

    // The close items come back once recording has stopped and its events have been handled.
    document->SetRecording(false);
    QApplication::processEvents();
    EXPECT_TRUE(Form().actClose->isEnabled());
    EXPECT_TRUE(Form().actCloseAll->isEnabled());
    wave::FreeMainForm();
    SetWaveFilesManagerActive(false);
    EditorEngineClient = saved;
}

// Both sliders work in hundredths: 80 becomes a level of 0.8 and 250 a speed of 2.5. Without the
// hold box, letting go of the speed slider returns it to 100.
TEST_F(MainFormTest, MasterVolumeAndSpeed)
{
    EXPECT_EQ(Form().tbMasterVolume->value(), 50);
    Form().tbMasterVolume->setValue(80);
    EXPECT_FLOAT_EQ(MasterOutputLevel.load(), 0.8f);
    EXPECT_EQ(IniReadInt("Ferrolyn", "MASTEROUTPUTAMP", 0), 80);
    Form().tbMasterSpeed->setValue(250);
    // setValue does not send this signal, so the release of the mouse is sent by hand.
    emit Form().tbMasterSpeed->sliderReleased();
    EXPECT_EQ(Form().tbMasterSpeed->value(), 100);
    EXPECT_FLOAT_EQ(MasterSpeed.load(), 1.0f);
    Form().cbxHoldSpeed->setChecked(true);
    Form().tbMasterSpeed->setValue(250);
    emit Form().tbMasterSpeed->sliderReleased();
    EXPECT_FLOAT_EQ(MasterSpeed.load(), 2.5f);
    // Clearing the box resets the speed at once, with no further slider release.
    Form().cbxHoldSpeed->setChecked(false);
    EXPECT_FLOAT_EQ(MasterSpeed.load(), 1.0f);
    // The level is shared by the whole process and would carry over into later tests. The speed is
    // back at 1 already.
    MasterOutputLevel = 1.0f;
}

} // namespace

namespace {

// Searches depth first and compares the whole caption, so "Normalize" does not find "Normalize
// Partial", and an "&" in a caption has to be given too. A submenu's own title is tried before its
// items. Gives null when nothing matches.
QAction* FindItem(QMenu* menu, const QString& text)
{
    for (QAction* a : menu->actions()) {
        if (a->text() == text) return a;
        if (a->menu())
            if (QAction* inner = FindItem(a->menu(), text)) return inner;
    }
    return nullptr;
}

// The menu as the user opens it: refilled for the active document.
QMenu* Opened(QMenu* menu)
{
    // Slots connected directly run before this returns, so the items can be read right away.
    // Refilling may replace them, so the tests look items up again after each opening.
    Q_EMIT menu->aboutToShow();
    return menu;
}

// Null when no window is current or when its widget is not an editor.
TfrmWaveEditor* ActiveEditor(TAForm_WaveEditor& form)
{
    QMdiSubWindow* w = form.MdiArea()->currentSubWindow();
    return w ? qobject_cast<TfrmWaveEditor*>(w->widget()) : nullptr;
}

// Adds one open document, a, and a clipboard file inside the temporary home. The base has made the
// window by the time this constructor runs, and frees it after this destructor has restored the
// clipboard path.
struct EditMenusTest : MainFormTest {
    std::string savedClipboard = ClipboardAudioFile;
    EditMenusTest()
    {
        ClipboardAudioFile = home.File("clip.wav");
        Send("[open(\"" + a + "\")]");
    }
    ~EditMenusTest() override { ClipboardAudioFile = savedClipboard; }
    // Follows the active document, so it refers to another one as soon as a command opens a new
    // document. It needs one to be open.
    static TWaveFile& Doc() { return *Form().ActiveDocument(); }
};

} // namespace

TEST_F(EditMenusTest, UndoCaptionsFollowTheLastEdit)
{
    ASSERT_NE(ActiveEditor(Form()), nullptr);
    QMenu* edit = Opened(Form().mnuEdit);
    ASSERT_NE(FindItem(edit, "Nothing to undo"), nullptr);
    EXPECT_FALSE(FindItem(edit, "Nothing to undo")->isEnabled());
    EXPECT_FALSE(FindItem(edit, "Redo")->isEnabled());
    EXPECT_EQ(FindItem(edit, "Nothing to undo")->shortcut(), QKeySequence("Ctrl+Z"));
    EXPECT_TRUE(ActiveEditor(Form())->btnFadeIn->isEnabled());
    Doc().SelectAll();
    // The fade is done when the click returns, so the captions can be read without pumping. The
    // undo further down is queued and needs the pump.
    ActiveEditor(Form())->btnFadeIn->click();
    edit = Opened(Form().mnuEdit);
    ASSERT_NE(FindItem(edit, "Undo Fade In"), nullptr);
    EXPECT_TRUE(FindItem(edit, "Undo Fade In")->isEnabled());
    EXPECT_FALSE(FindItem(edit, "Redo")->isEnabled());
    FindItem(edit, "Undo Fade In")->trigger();
    plat::Dispatcher::Instance().Pump();
    edit = Opened(Form().mnuEdit);
    // The fade was the sole edit, so undoing it empties the undo side and gives the Redo item its
    // name.
    EXPECT_FALSE(FindItem(edit, "Nothing to undo")->isEnabled());
    ASSERT_NE(FindItem(edit, "Redo Fade In"), nullptr);
    EXPECT_TRUE(FindItem(edit, "Redo Fade In")->isEnabled());
}

TEST_F(EditMenusTest, WhilePlayingTheEditItemsAreOff)
{
    // Sets the field itself, so the menus see a playing document without any engine taking part.
    Doc().FPlaying = true;
    for (QMenu* menu : {Opened(Form().mnuEdit), Opened(Form().mnuVolume), Opened(Form().mnuLoop)}) {
        for (QAction* item : menu->actions()) {
            // Separators and hidden items are left out, as their enabled state says nothing to the
            // user.
            if (!item->isSeparator() && item->isVisible()) {
                EXPECT_FALSE(item->isEnabled()) << item->text().toStdString();
            }
        }
    }
    // The options stay usable while playing and their checks follow the document.
    QMenu* options = Opened(Form().mnuOptions);
    ASSERT_NE(FindItem(options, "Loop Once"), nullptr);
    for (const char* caption : {"Loop Once", "Edit PCM Directly", "Solid", "Loop Start"}) {
        EXPECT_TRUE(FindItem(options, caption)->isEnabled()) << caption;
        EXPECT_FALSE(FindItem(options, caption)->isChecked()) << caption;
    }
    // The item was unchecked above, so one trigger switches the option on, and the reopened menu
    // must show the check.
    FindItem(options, "Loop Once")->trigger();
    EXPECT_EQ(Doc().LoopMode(), TWaveFile::kLoopOnce);
    EXPECT_TRUE(FindItem(Opened(Form().mnuOptions), "Loop Once")->isChecked());
    Doc().FPlaying = false;
    EXPECT_TRUE(FindItem(Opened(Form().mnuEdit), "Cut")->isEnabled());
}

TEST_F(EditMenusTest, EveryItemRunsOnASmallDocument)
{
    const auto cancel = [](QWidget* modal) { tlv_test::ClickChild(modal, "btnCancel"); };
    using UI = tlv_test::ScriptedUserInterface;
    // One row of the table: the menu as a pointer to member, so it is looked up in the current
    // window, the caption, and a function that arms the answers.
    struct Item {
        QMenu* TAForm_WaveEditor::*menu;
        const char* caption;
        // Sets up the answers; the number of dialogs the item opens.
        std::function<int(UI&, tlv_test::ModalAnswerer&)> expect;
    };
    const auto none = [](UI&, tlv_test::ModalAnswerer&) { return 0; };
    const auto dialog = [cancel](UI&, tlv_test::ModalAnswerer& m) {
        m.Then(cancel);
        return 1;
    };
    // Answers the text question with a refusal. It is asked through the scripted interface and so
    // does not count as a dialog.
    const auto ask = [](UI& ui, tlv_test::ModalAnswerer&) {
        ui.ExpectAskText("", false);
        return 0;
    };
    using F = TAForm_WaveEditor;
    // The rows run one after another on the same document, so their order matters. Copy stands
    // before Paste, which needs something to paste, and Copy Extract is last because it opens a
    // new document that Doc() would then refer to.
    const Item items[] = {
        {&F::mnuEdit, "Select All", none},
        {&F::mnuEdit, "Copy", none},
        {&F::mnuEdit, "Paste", dialog},
        {&F::mnuEdit, "Copy To File",
         [](UI& ui, auto&) {
             ui.ExpectSaveFile(false);
             return 0;
         }},
        {&F::mnuEdit, "Convert Format", none},
        {&F::mnuEdit, "Add noise", dialog},
        {&F::mnuEdit, "DC Adjust", none},
        {&F::mnuEdit, "Before", none},
        {&F::mnuEdit, "After", none},
        {&F::mnuEdit, "Reverse", none},
        {&F::mnuEdit, "Repeat", ask},
        {&F::mnuEdit, "Speed", ask},
        {&F::mnuEdit, "Trim", none},
        {&F::mnuVolume, "Fade", dialog},
        {&F::mnuVolume, "Invert", none},
        {&F::mnuVolume, "Normalize", none},
        {&F::mnuVolume, "Normalize Partial", ask},
        {&F::mnuVolume, "Quantize", dialog},
        {&F::mnuVolume, "Scale Amplitude", dialog},
        {&F::mnuVolume, "Silence", none},
        {&F::mnuLoop, "Save sample loop", none},
        {&F::mnuLoop, "Select sample loop", none},
        {&F::mnuLoop, "Clear sample loop", none},
        {&F::mnuLoop, "X-Fade Loop", ask},
        {&F::mnuEdit, "Crop To Selection", none},
        {&F::mnuEdit, "Undo All/Revert",
         [](UI& ui, auto&) {
             ui.ExpectMessage("Undo all/revert?", mrNo);
             return 0;
         }},
        {&F::mnuEdit, "Delete", none},
        {&F::mnuEdit, "Cut", none},
        {&F::mnuEdit, "Copy Extract", none},
    };
    for (const Item& item : items) {
        SCOPED_TRACE(item.caption);
        // Set again for each item, since the item before may have moved the selection or changed
        // the length.
        Doc().SetSelection(100, 400);
        UI ui;
        tlv_test::ModalAnswerer modals;
        // The answers are armed before the trigger. The returned number is compared below, so an
        // item that opens a dialog without being expected to fails as well.
        const int dialogs = item.expect(ui, modals);
        QAction* action = FindItem(Opened(Form().*item.menu), item.caption);
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->isEnabled());
        action->trigger();
        // Some items queue their work; it has to be done before the answers are checked and the
        // next item starts.
        plat::Dispatcher::Instance().Pump();
        EXPECT_TRUE(ui.AllAnswered());
        EXPECT_EQ(modals.Answered(), dialogs);
    }
    // Copy Extract opened the cut frames as a new, modified document.
    ASSERT_EQ(Form().DocumentCount(), 2);
    // Doc() is the extracted document from here on, not the one the loop worked on.
    EXPECT_TRUE(Doc().Modified());
    EXPECT_TRUE(Doc().IsNewFile());
}

// The Effects menu as the user works it: an effect loaded from it, applied to the selection
// through the effect dialog, then gone; reloadable afterwards.
TEST_F(EditMenusTest, TheEffectsMenuLoadsAndAppliesAnEffect)
{
    const std::string savedPresets = PresetsFolder, savedSynthConfig = SynthConfigFolder;
    PresetsFolder = home.File("data/Presets/");
    SynthConfigFolder = home.File("data/SynthConfig/");
    QMenu* effects = Opened(Form().mnuEffects);
    // Before the first effect is loaded these two items are absent, not just disabled.
    EXPECT_EQ(FindItem(effects, "Reload Last Effect"), nullptr);
    EXPECT_EQ(FindItem(effects, "Recent VST"), nullptr);
    ASSERT_NE(FindItem(effects, "Apply Effect..."), nullptr);
    EXPECT_FALSE(FindItem(effects, "Apply Effect...")->isEnabled());
    FindItem(effects, "EchoDelay")->trigger();
    // Loading creates the effect host on the document, and Apply Effect depends on it: disabled
    // above without a host, enabled below with one.
    ASSERT_NE(Doc().FEffectHost, nullptr);

    // Playing blocks loading and applying alike, although a host is there by now. The help item
    // stays usable.
    Doc().FPlaying = true;
    effects = Opened(Form().mnuEffects);
    for (const char* caption : {"EchoDelay", "Apply Effect...", "Reload Last Effect", "Load VST..."})
        EXPECT_FALSE(FindItem(effects, caption)->isEnabled()) << caption;
    EXPECT_TRUE(FindItem(effects, "Whats this?")->isEnabled());
    Doc().FPlaying = false;

    Doc().SetSelection(100, 700);
    {
        // The work copy is in 32-bit float already: no question before the dialog.
        tlv_test::ScriptedUserInterface ui;
        tlv_test::ModalAnswerer modals;
        // OK in the effect dialog applies the effect to the selection.
        modals.Then([](QWidget* modal) { tlv_test::ClickChild(modal, "btnOk"); });
        effects = Opened(Form().mnuEffects);
        ASSERT_TRUE(FindItem(effects, "Apply Effect...")->isEnabled());
        FindItem(effects, "Apply Effect...")->trigger();
        plat::Dispatcher::Instance().Pump();
        EXPECT_EQ(modals.Answered(), 1);
        EXPECT_TRUE(ui.AllAnswered());
    }
    // Applying uses the host up, which is why Apply Effect is disabled again below while Reload
    // Last Effect can bring the effect back.
    EXPECT_EQ(Doc().FEffectHost, nullptr);
    ASSERT_TRUE(Doc().Undo().CanUndo());
    EXPECT_NE(FindItem(Opened(Form().mnuEdit), "Undo Effects"), nullptr);
    effects = Opened(Form().mnuEffects);
    EXPECT_FALSE(FindItem(effects, "Apply Effect...")->isEnabled());
    FindItem(effects, "Reload Last Effect")->trigger();
    EXPECT_NE(Doc().FEffectHost, nullptr);
    // Freed while the preset folders still name the temporary home, before they are restored.
    Doc().FreeEffectHost();
    PresetsFolder = savedPresets;
    SynthConfigFolder = savedSynthConfig;
}

namespace {

// Reads the peaks the document holds in memory, not its samples, so it shows whether they follow
// an edit or come from an outdated cache. Without any peaks the result is 0.
float LoudestPeak(const TWaveFile& document)
{
    float loudest = 0;
    for (float v : document.Peaks(files::kPeakCoarse).Peaks1)
        loudest = std::max(loudest, std::abs(v));
    return loudest;
}

// The loudest sample of the file as it is on disk, read by libsndfile.
float LoudestOnDisk(const std::string& path)
{
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    // No real peak can be -1, so an unreadable file fails the comparisons below instead of passing
    // as silence.
    if (!f) return -1;
    // Room for all channels; the read below counts in frames, not in single samples.
    std::vector<float> samples(size_t(info.frames * info.channels));
    sf_readf_float(f, samples.data(), info.frames);
    sf_close(f);
    float loudest = 0;
    for (float v : samples)
        loudest = std::max(loudest, std::abs(v));
    return loudest;
}

} // namespace

// File > Close on a silenced document: Cancel keeps the document, its edit and the peak cache;
// No throws the edit away with the cache built for it, so the next open shows the file's own
// peaks; Yes stores the edit.
TEST_F(MainFormTest, CloseAsksToSaveAndNoDropsThePeakCacheOfTheEdit)
{
    // A document opened and closed before the one under test.
    Send("[open(\"" + b + "\")]");
    Form().actClose->trigger();
    ASSERT_EQ(Form().DocumentCount(), 0);
    // The tone file holds the constant sample 3000, which libsndfile reads as 3000 / 32768, about
    // 0.09. The check after it makes sure that the tone can be told from silence.
    const float tone = LoudestOnDisk(b);
    ASSERT_GT(tone, 0.05f);
    // Cancel and No leave the tone on disk; Yes writes the silence, so 0 is expected there. The
    // two differ in the document and its cache, which only Cancel keeps.
    const struct {
        TModalResult answer;
        bool staysOpen, cacheKept;
        float onDisk;
    } cases[] = {{mrCancel, true, true, tone}, {mrNo, false, false, tone}, {mrYes, false, false, 0.0f}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.answer));
        // A file of its own for each case, so no peak cache of an earlier case can be found for
        // it.
        const std::string file = home.File("close" + std::to_string(n++) + ".wav");
        tlv_test::WriteToneFile(file);
        Send("[open(\"" + file + "\")]");
        ASSERT_EQ(Form().DocumentCount(), 1);
        TWaveFile& document = *Form().ActiveDocument();
        const std::string cache = files::PeakCacheFile(file);
        // Opening the file has already written the cache, so its absence after No means it was
        // removed.
        ASSERT_TRUE(std::filesystem::exists(cache));
        document.SelectAll();
        QAction* silence = FindItem(Opened(Form().mnuVolume), "Silence");
        ASSERT_NE(silence, nullptr);
        silence->trigger();
        plat::Dispatcher::Instance().Pump();
        ASSERT_TRUE(document.Modified());
        ASSERT_EQ(LoudestPeak(document), 0.0f);
        {
            tlv_test::ScriptedUserInterface ui;
            ui.ExpectMessage("Save changes to " + file + " ?", c.answer, mtConfirmation, mbYesNoCancel);
            Form().actClose->trigger();
            EXPECT_TRUE(ui.AllAnswered());
        }
        EXPECT_EQ(Form().DocumentCount(), c.staysOpen ? 1 : 0);
        EXPECT_NEAR(LoudestOnDisk(file), c.onDisk, 1e-4f);
        // After Yes the cache is not looked at; the peaks of the reopened file are compared
        // instead.
        if (c.answer != mrYes) EXPECT_EQ(std::filesystem::exists(cache), c.cacheKept);
        if (c.staysOpen) {
            EXPECT_TRUE(document.Modified());
            EXPECT_EQ(LoudestPeak(document), 0.0f);
            tlv_test::ScriptedUserInterface ui;
            // Cancel left the document open, so it is closed a second time with No to let the file
            // be opened afresh below.
            ui.ExpectMessage("Save changes to " + file + " ?", mrNo);
            Form().actClose->trigger();
            EXPECT_TRUE(ui.AllAnswered());
            ASSERT_EQ(Form().DocumentCount(), 0);
        }
        // Opened again, the document shows the peaks of what is on disk.
        Send("[open(\"" + file + "\")]");
        ASSERT_EQ(Form().DocumentCount(), 1);
        // If the cache of the silenced edit had outlived No, this would read 0 instead of about
        // 0.09.
        EXPECT_NEAR(LoudestPeak(*Form().ActiveDocument()), c.onDisk, 1e-3f);
        Form().actClose->trigger();
        ASSERT_EQ(Form().DocumentCount(), 0);
    }
}

// File > New... edits a copy of the new-file format: Cancel makes nothing and keeps the
// format; OK stores it and makes a document in it, as File > New does from then on.
TEST_F(MainFormTest, NewWithAFormatStoresTheChosenFormatOnlyOnOk)
{
    // Also takes back the dialog hooks that the next line installs.
    const tlv_test::RestoreHooks restore{files::Hooks()};
    files::InstallAudioFormatDialogs();
    // The item is offered when the dialog is there as the window is made.
    wave::FreeMainForm();
    wave::CreateMainForm();
    // A copy of the format taken before any dialog, to compare with after Cancel and to put back
    // at the end.
    const TWaveFormatEx saved = files::WaveOptions().NewFormat;
    QAction* newWithFormat = FindItem(Form().mnuFile, "New...");
    ASSERT_NE(newWithFormat, nullptr);
    {
        tlv_test::ModalAnswerer modals;
        modals.Then([](QWidget* modal) {
            auto* d = qobject_cast<TAForm_GetFormatEx*>(modal);
            ASSERT_NE(d, nullptr);
            // A value is changed before Cancel, since an untouched dialog could not show whether
            // the edit reached the stored format.
            d->cbSamplerate->setCurrentText("96000");
            tlv_test::ClickChild(modal, "btnCancel");
        });
        newWithFormat->trigger();
        EXPECT_EQ(modals.Answered(), 1);
    }
    EXPECT_EQ(Form().DocumentCount(), 0);
    EXPECT_EQ(files::WaveOptions().NewFormat.nSamplesPerSec, saved.nSamplesPerSec);
    {
        tlv_test::ModalAnswerer modals;
        modals.Then([](QWidget* modal) {
            auto* d = qobject_cast<TAForm_GetFormatEx*>(modal);
            ASSERT_NE(d, nullptr);
            d->cbSamplerate->setCurrentText("96000");
            d->cbBitsize->setCurrentText("24");
            d->cbChannels->setCurrentText("Stereo");
            tlv_test::ClickChild(modal, "btnOk");
        });
        newWithFormat->trigger();
        EXPECT_EQ(modals.Answered(), 1);
    }
    ASSERT_EQ(Form().DocumentCount(), 1);
    // The document and the stored option must both have taken all three choices.
    for (const TWaveFormatEx& f : {Form().ActiveDocument()->Info().FileFormat, files::WaveOptions().NewFormat}) {
        EXPECT_EQ(f.nSamplesPerSec, 96000u);
        EXPECT_EQ(f.wBitsPerSample, 24);
        EXPECT_EQ(f.nChannels, 2);
    }
    EXPECT_TRUE(Form().ActiveDocument()->IsNewFile());
    // Plain New opens no dialog, so the 96000 Hz of the second document can come only from the
    // stored format.
    Form().actNew->trigger();
    ASSERT_EQ(Form().DocumentCount(), 2);
    EXPECT_EQ(Form().ActiveDocument()->Info().WaveFormat.nSamplesPerSec, 96000u);
    // The options outlive the window, so later tests would otherwise make their new documents at
    // 96000 Hz.
    files::WaveOptions().SetNewFormat(saved);
}
