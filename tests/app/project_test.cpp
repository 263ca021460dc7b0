// Projects and the project list, headless: the engines of a project are made, linked and
// freed in their order; new, open, import and failed opens leave the list consistent; saving
// keeps the song history; closing stops at the first refusal.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/keyboard_controller.h"
#include "app/project.h"
#include "app/project_list.h"
#include "audiofiles/audio_files_history.h"
#include "foundation/application.h"
#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/settings.h"
#include "platform/path_lookup.h"
#include "playback/play_clock.h"
#include "playback/transport.h"
#include "rack/sampler_rack_link.h"
#include "rack/synth.h"
#include "require_tools.h"
#include "sampler/sampler.h"
#include "sampler/sampler_hooks.h"
#include "scripted_user_interface.h"
#include "song/pattern.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/song_autosave.h"
#include "song/track_clip.h"
#include "soundengine/sound_engine_types.h"
#include "test_files.h"

namespace {

using CallLog = std::vector<std::string>;

// A main window that notes what the project asks of it.
class FakeWindow : public app::ProjectWindow {
public:
    // Both arguments are kept as references to the fixture's members. A test can therefore change
    // the ending flag after the window exists, and the window must be gone before the fixture is.
    FakeWindow(CallLog& log, const bool& ending) : log_(log), ending_(ending) {}
    ~FakeWindow() override { log_.push_back("~window"); }
    // The tests compare this number with the window's place in the list, to see that the places
    // are handed out again after a project closes.
    void SetProjectHandle(int32_t h) override { Handle = h; }
    void BringToFront() override { log_.push_back("front"); }
    void ShowWindow() override { log_.push_back("show"); }
    void StartUp() override { log_.push_back("startup"); }
    void OpenCommandLine() override { log_.push_back("commandline"); }
    int32_t HandleEngineMessage(TSoundEngineMessage& m) override
    {
        log_.push_back("engine " + std::to_string(m.Code));
        return 1;
    }
    void RefreshSong(bool, bool) override { log_.push_back("refresh"); }
    void* Form() override { return this; }
    bool SessionEnding() const override { return ending_; }
    int32_t Handle = -1;

private:
    CallLog& log_;
    const bool& ending_;
};

// The base constructor has finished when the name is logged, and the destructor logs before the
// base is torn down. The log thus gives the order in which the engines are completed and in which
// their destruction begins. The rack and the sampler below work alike.
struct LoggedSequencer : TSequencer {
    explicit LoggedSequencer(CallLog& l) : log(l) { log.push_back("sequencer"); }
    ~LoggedSequencer() override { log.push_back("~sequencer"); }
    CallLog& log;
};
struct LoggedSynth : TSynth {
    explicit LoggedSynth(CallLog& l) : log(l) { log.push_back("rack"); }
    ~LoggedSynth() override { log.push_back("~rack"); }
    CallLog& log;
};
struct LoggedSampler : TSampler {
    explicit LoggedSampler(CallLog& l) : log(l) { log.push_back("sampler"); }
    ~LoggedSampler() override { log.push_back("~sampler"); }
    CallLog& log;
};

// A temporary data folder, the project hooks logging, and a scripted user interface.
struct Projects : testing::Test {
    // The old folders were already saved by the member initializers, which run before this body.
    // The list is made last because it reads its history when constructed and its projects are
    // built through the hooks, so folders and hooks have to be in place by then.
    Projects()
    {
        DataFolder = home.Path() + "/data/";
        ConfigFolder = DataFolder;
        fnd::ForceFolders(DataFolder + "Config/");
        auto& h = app::Hooks();
        h.CreateMainWindow = [this](TMirelProject&, bool) { return std::make_unique<FakeWindow>(log, sessionEnding); };
        h.MakeSequencer = [this] { return std::make_unique<LoggedSequencer>(log); };
        h.MakeSynth = [this] { return std::make_unique<LoggedSynth>(log); };
        h.MakeSampler = [this] { return std::make_unique<LoggedSampler>(log); };
        list = std::make_unique<TMirelProjects>();
    }
    ~Projects() override
    {
        // The list goes first: its projects write to the log while they are destroyed, and it
        // saves the song history, which must not land in the real folders restored below.
        list.reset();
        // The hooks capture this fixture, so leaving them set would let a later test call into a
        // destroyed object.
        app::Hooks() = {};
        DataFolder = savedData;
        ConfigFolder = savedConfig;
    }
    // The cast is unchecked, so the index must name an existing song project. An index is only
    // good until a project closes, since the ones behind it move up.
    TMirelProject& Project(int32_t i) { return *static_cast<TMirelProject*>(list->Items(i)); }
    FakeWindow& Window(int32_t i) { return *static_cast<FakeWindow*>(Project(i).MainForm()); }
    // A song file written by a project of its own.
    std::string SongFile(const std::string& name)
    {
        // The project lives in a list of its own, which is gone when the function returns, so the
        // fixture's list neither counts it nor gets a history entry for it. The hooks are shared,
        // though, so its engines leave lines in the log.
        TMirelProjects other;
        EXPECT_TRUE(other.NewProject());
        const std::string path = home.File(name);
        EXPECT_TRUE(static_cast<TMirelProject*>(other.Items(0))->Sequencer()->WriteProjectFile(path, true));
        return path;
    }
    std::vector<std::string> History() { return list->History().xFiles; }

    tlv_test::FakeHome home;
    std::string savedData = DataFolder, savedConfig = ConfigFolder;
    CallLog log;
    bool sessionEnding = false;
    tlv_test::ScriptedUserInterface ui;
    std::unique_ptr<TMirelProjects> list;
};

TEST_F(Projects, AProjectMakesItsEnginesInOrderLinksThemAndFreesThemInReverse)
{
    ASSERT_TRUE(list->NewProject());
    // The window starts up only after all three engines exist, and the command line is handled
    // last, when the window has been shown.
    EXPECT_EQ(log, (CallLog{"sequencer", "rack", "sampler", "startup", "front", "show", "commandline"}));
    TMirelProject& p = Project(0);
    EXPECT_EQ(p.Synth()->Sequencer, p.Sequencer());
    EXPECT_EQ(p.Sequencer()->Rack(), p.Synth());
    EXPECT_EQ(p.Synth()->Sampler, p.Sampler());
    EXPECT_NE(p.Sampler()->Synth, nullptr);
    // The link the rack tests build: bank edits reach the cards through it.
    EXPECT_NE(dynamic_cast<rack::SamplerRackLink*>(p.Sampler()->Synth), nullptr);
    // The addresses are compared because the sequencer has to see the sampler's own banks: a copy
    // with the same content would miss later edits.
    EXPECT_EQ(&p.Sequencer()->SamplerBanks(), &p.Sampler()->Banks);
    EXPECT_EQ(&p.Clock()->Sequencer(), p.Sequencer());
    EXPECT_EQ(p.Projects(), list.get());
    EXPECT_EQ(Window(0).Handle, 0);
    EXPECT_EQ(list->ActiveIndex(), 0);

    log.clear();
    ASSERT_TRUE(list->CloseAll());
    // The window goes before the engines it shows. The engines then go in the order they were
    // made: sequencer, rack, sampler.
    EXPECT_EQ(log, (CallLog{"~window", "~sequencer", "~rack", "~sampler"}));
    EXPECT_EQ(list->Count(), 0);
    // An empty list has no active project, which is told by -1 and not by 0.
    EXPECT_EQ(list->ActiveIndex(), -1);
}

// The work a killed studio left is offered when the project shows; a session that ends closes
// the question with No, which is no answer: the work stays for the next start. A No the user
// gives lets it go.
TEST_F(Projects, LeftWorkDeclinedOnlyByTheSessionsEndWaitsForTheNextStart)
{
    ASSERT_TRUE(fnd::ForceFolders(song::AutosaveFolder()));
    // The child ends at once and is reaped below, so its process id belongs to no running process.
    // An autosave named after that id therefore looks like work left by a studio that died.
    const pid_t gone = fork();
    ASSERT_GE(gone, 0);
    // _exit skips the exit handlers and stream buffers copied from the parent, so the child cannot
    // print or clean up on behalf of the test program.
    if (gone == 0) _exit(0);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    const std::string slot = song::AutosaveFolder() + "Song " + std::to_string(gone) + "-1-1";
    tlv_test::WriteFileText(slot + ".cmc", "copy");
    tlv_test::WriteFileText(slot + ".txt", "Tolvane autosave\n\n");
    // The order matters. The first pass has to leave the work in place, or the second would have
    // nothing to ask about; the second then removes it.
    for (const bool ending : {true, false}) {
        SCOPED_TRACE(ending ? "the session ends" : "the user says No");
        sessionEnding = ending;
        // Both passes get the same answer, No. Only what the window says about the session ending
        // tells them apart.
        ui.ExpectMessage("Restore unsaved work from ", mrNo, mtConfirmation);
        ASSERT_TRUE(list->NewProject());
        EXPECT_TRUE(ui.AllAnswered());
        EXPECT_EQ(song::FindLeftAutosaves().size(), ending ? 1u : 0u);
        ASSERT_TRUE(list->CloseAll());
    }
}

TEST_F(Projects, SongFilesOpenByExtensionInAnyCaseAndDamagedOnesLeaveNoProject)
{
    const std::string song = SongFile("Song.cmc");
    const std::string upper = home.File("LOUD.CMC");
    tlv_test::WriteFileBytes(upper, tlv_test::ReadFileBytes(song));
    // Half of a valid song keeps a readable start, so this file fails later in loading than the
    // garbage one and with another message.
    std::vector<uint8_t> cut = tlv_test::ReadFileBytes(song);
    cut.resize(cut.size() / 2);
    const std::string truncated = home.File("Cut.cmc");
    tlv_test::WriteFileBytes(truncated, cut);
    const std::string garbage = home.File("Noise.cmc");
    tlv_test::WriteFileText(garbage, std::string(300, '\x5a'));

    ASSERT_TRUE(list->NewProject());
    const struct {
        std::string Name;
        bool Opens;
        std::string Message; // what the song says about the damage
    } cases[] = {
        {song, true, ""},
        {upper, true, ""},
        {truncated, false, "is damaged: the compressed data is longer than the file. Nothing was loaded."},
        {garbage, false, garbage + " is an invalid cm* file"},
        {home.File("None.cmc"), false, home.File("None.cmc") + " does not exist"},
    };
    // The untitled project made above is already in the list, so counting starts at 1 and reaches
    // 3 after the two songs that open.
    int32_t count = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        log.clear();
        if (!c.Message.empty()) ui.ExpectMessage(c.Message, mrOk);
        EXPECT_EQ(list->OpenFile(c.Name), c.Opens);
        count += c.Opens ? 1 : 0;
        ASSERT_EQ(list->Count(), count);
        // The handles are checked after the failures too, because a project that was made and
        // freed again must not leave a gap or a shifted number.
        for (int32_t i = 0; i < count; ++i)
            EXPECT_EQ(Window(i).Handle, i);
        if (c.Opens) {
            EXPECT_EQ(Project(count - 1).Filename(), c.Name);
            ASSERT_FALSE(History().empty());
            EXPECT_EQ(History().front(), c.Name);
        } else {
            // The failed project was made and freed again.
            ASSERT_FALSE(log.empty());
            // The failed project ran through its whole life: the sequencer is the first thing made
            // and the sampler the last thing freed.
            EXPECT_EQ(log.front(), "sequencer");
            EXPECT_EQ(log.back(), "~sampler");
        }
    }
    // Only the two songs that opened are remembered. The three failed names add nothing.
    EXPECT_EQ(History().size(), 2u);
}

TEST_F(Projects, SavingKeepsTheSongHistory)
{
    ASSERT_TRUE(list->NewProject());
    TMirelProject& p = Project(0);
    const std::string first = home.File("First.cmc"), second = home.File("Second.cmc");

    // A bank check that is cancelled saves nothing.
    p.Sampler()->Banks.NewBank(0, 0);
    // The new bank counts as changed, so saving the song asks about it first. Cancel stops the
    // whole save before a file name is asked for.
    ui.ExpectMessage("Save changes to sampler bank 0", mrCancel);
    EXPECT_FALSE(list->SaveProject(0));
    EXPECT_TRUE(History().empty());
    EXPECT_TRUE(p.Sequencer()->Untitled);
    // Without this the bank question would come up again in each save below, where no answer is
    // scripted for it.
    p.Sampler()->Banks.Clear();

    ui.ExpectSaveFile(true, first);
    EXPECT_TRUE(list->SaveProject(0)) << "untitled: asks for a name";
    EXPECT_EQ(History(), (std::vector<std::string>{first}));
    EXPECT_TRUE(plat::FileExists(first));

    // The history is emptied so that an entry added by the next save would be seen. The name is
    // the same, so a list still holding it would hide the difference.
    list->History().xFiles.clear();
    EXPECT_TRUE(list->SaveProject(0)) << "named: saved again";
    EXPECT_TRUE(History().empty()) << "an again-save leaves the history alone";

    ui.ExpectSaveFile(true, first);
    EXPECT_TRUE(list->SaveProjectAs(0));
    EXPECT_EQ(History(), (std::vector<std::string>{first})) << "Save As always adds";
    ui.ExpectSaveFile(true, second);
    EXPECT_TRUE(list->SaveProjectAs(0));
    // The newest name goes to the front, so the second file comes before the first.
    EXPECT_EQ(History(), (std::vector<std::string>{second, first}));
    ui.ExpectSaveFile(false);
    EXPECT_FALSE(list->SaveProjectAs(0));
    // An index outside the list is refused without a question: -1 is below it and 3 lies beyond
    // its single project.
    EXPECT_FALSE(list->SaveProject(-1));
    EXPECT_FALSE(list->SaveProjectAs(3));

    // The list saves the history when it goes, and the next one reads it.
    list.reset();
    // The global pointer refers to the list's own history, so it has to be cleared when the list
    // goes.
    EXPECT_EQ(SongHistory, nullptr);
    TMirelProjects again;
    ASSERT_EQ(SongHistory, &again.History());
    EXPECT_EQ(SongHistory->xFiles, (std::vector<std::string>{second, first}));
}

TEST_F(Projects, OtherFilesAndWaveProjectsNeverLeaveAProject)
{
    tlv_test::WriteFileText(home.File("bad.scd"), "not a design");
    tlv_test::WriteFileText(home.File("x.wav"), "RIFF");
    EXPECT_FALSE(list->OpenFile(home.File("x.wav")));
    EXPECT_FALSE(list->OpenFile(home.File("x.WAV")));
    // A file that is no design: the rack makes no card and the project goes.
    ui.ExpectMessage("Cannot read the design " + home.File("bad.scd"), mrOk);
    EXPECT_FALSE(list->OpenFile(home.File("bad.scd")));
    ui.ExpectMessage("Samplerbank \"missing.wbf\" cannot be found.", mrNo);
    EXPECT_FALSE(list->OpenFile(home.File("missing.wbf")));
    EXPECT_FALSE(list->NewWaveProject());
    EXPECT_FALSE(list->OpenWaveProjectDialog());
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(list->LocateWaveProject(), nullptr);

    ui.ExpectMessage("Invalid filename : Path is to long (max 255 chars)!", mrOk, mtError, mbOK);
    EXPECT_FALSE(list->OpenFile(home.File("notes.txt")));
    EXPECT_EQ(list->Count(), 0);

    // The wave project is built directly, because the list refuses to make one. It can always
    // close, but saving, playing and exporting all answer false, and without a window it still
    // returns 1 for an engine message.
    TWaveProject wave(list.get());
    EXPECT_TRUE(wave.CanClose());
    EXPECT_FALSE(wave.Save());
    EXPECT_FALSE(wave.SaveAs());
    EXPECT_EQ(wave.Filename(), "");
    EXPECT_FALSE(wave.Playing());
    EXPECT_FALSE(wave.CanExportAudio());
    EXPECT_EQ(wave.MainForm(), nullptr);
    TSoundEngineMessage m{nullptr, 1552, 0, 0, 0, nullptr};
    EXPECT_EQ(wave.HandleEngineMessage(m), 1);
}

TEST_F(Projects, ASamplerBankOpensIntoANewProjectAndShowsTheSamplerEditor)
{
    // The bank is produced by a script, so the test depends on the system's Python being there.
    TLV_NEED(tlv_test::HaveProgram(tlv_test::kSystemPython), "/usr/bin/python3");
    const std::string bank = home.File("Drums.WBF");
    ASSERT_EQ(tlv_test::RunProgram({tlv_test::kSystemPython, tlv_test::SourcePath("tools/make_sampler_bank.py"), bank,
                                    "--version", "1.70"}),
              0);
    int shown = 0;
    // The hook is global and captures a local counter by reference, which is why it is taken out
    // again right after the file is opened.
    smp::Hooks().ShowEditor = [&](TSampler&) { ++shown; };
    ASSERT_TRUE(list->OpenFile(bank));
    smp::Hooks().ShowEditor = nullptr;
    ASSERT_EQ(list->Count(), 1);
    TMirelProject& p = Project(0);
    ASSERT_EQ(p.Sampler()->Banks.Count(), 1);
    EXPECT_NE(p.Sampler()->Banks.BankByNumber(0), nullptr);
    EXPECT_EQ(shown, 1);
    EXPECT_NE(std::find(log.begin(), log.end(), "refresh"), log.end());
}

TEST_F(Projects, TheKeyboardRecordsWhatItPlaysOnTheCurrentTrackOnlyWhileTheSongRecords)
{
    ASSERT_TRUE(list->NewProject());
    TMirelProject& p = Project(0);
    TSequencer& seq = *p.Sequencer();
    auto* track = new TSequencerTrack(&seq.Tracks(), &seq);
    track->SetParent(&seq.Root());
    track->TrackType = ttMidi;
    track->MIDIChannel = 2;
    app::KeyboardController keys({&seq, p.TrackMaster(), p.Transport(), p.Synth(), p.Sampler()});
    // A key pressed while the song neither plays nor records must make no clip, not even an empty
    // one.
    keys.KeyDown('Z');
    keys.KeyUp('Z');
    EXPECT_EQ(track->Clips.Count(), 0) << "played, not recorded";

    seq.Playing = true;
    seq.Recording = true;
    // The tick is set by hand before each key event. The note starts at 480 and ends at 600, so it
    // is 120 ticks long.
    seq.PlayTick = 480;
    keys.KeyDown('Z');
    seq.PlayTick = 600;
    keys.KeyUp('Z');
    // The recording is ended before the clip is inspected, so the take is looked at in its
    // finished state.
    p.Transport()->StopRecording();
    seq.Playing = false;
    ASSERT_EQ(track->Clips.Count(), 1);
    const TTrackClip& clip = *track->Clips.GetClip(0);
    EXPECT_EQ(clip.Position(), 480);
    ASSERT_NE(clip.Pattern(), nullptr);
    const TEventRecord* on = nullptr;
    // The pattern may hold other events besides the note-on, so it is searched by kind and no
    // position is assumed.
    for (int32_t i = 0; i < clip.Pattern()->Count(); ++i)
        if (clip.Pattern()->Event(i)->Kind == fnd::kKindNoteOn) on = clip.Pattern()->Event(i);
    ASSERT_NE(on, nullptr);
    // Event times count from the start of the clip: the clip lies at 480 and the note at 0 inside
    // it, which is tick 480 of the song.
    EXPECT_EQ(on->Time, 0);
    EXPECT_EQ(on->Data1, 48);
    EXPECT_EQ(on->Data2, 100);
    // The channel comes from the track's MIDIChannel, set to 2 above, and not from the keyboard.
    EXPECT_EQ(on->Channel, 2);
}

TEST_F(Projects, TheOpenDialogOpensTheChosenSongAndRemembersItsFolder)
{
    OpenGlobalConfig(home.File("KVSCONFIG.INI"));
    const std::string song = SongFile("Dialog.cmc");
    ui.ExpectOpenFile(true, song);
    EXPECT_TRUE(list->OpenDialog());
    EXPECT_EQ(list->Count(), 1);
    // The stored folder ends with a slash and leaves out the file name.
    EXPECT_EQ(IniReadStr("PATHS", "PROJECTS", ""), home.Path() + "/");
    ui.ExpectOpenFile(false);
    EXPECT_FALSE(list->OpenDialog());
    EXPECT_EQ(list->Count(), 1);
    CloseGlobalConfig();
}

TEST_F(Projects, SaveAllStopsAtTheFirstProjectThatRefuses)
{
    ASSERT_TRUE(list->NewProject());
    ASSERT_TRUE(list->NewProject());
    // Only the first project has a changed bank. Its refusal must end the round, since the
    // untitled second project would otherwise ask for a file name that is not scripted yet.
    Project(0).Sampler()->Banks.NewBank(0, 0);
    ui.ExpectMessage("Save changes to sampler bank 0", mrCancel);
    EXPECT_FALSE(list->SaveAll()) << "the second is not asked for a name";
    Project(0).Sampler()->Banks.Clear();
    // The names are asked for in list order, so the first project takes A.cmc and the second
    // B.cmc.
    ui.ExpectSaveFile(true, home.File("A.cmc"));
    ui.ExpectSaveFile(true, home.File("B.cmc"));
    EXPECT_TRUE(list->SaveAll());
    EXPECT_EQ(Project(1).Filename(), home.File("B.cmc"));
}

TEST_F(Projects, TheProjectSideStartsWithOneProjectAndEndsSavingTheHistory)
{
    // StartProjects makes a list of its own and puts it into the global pointer, so the fixture's
    // list is removed first.
    list.reset();
    StartProjects();
    ASSERT_NE(MirelProjects, nullptr);
    EXPECT_EQ(MirelProjects->Count(), 1);
    EXPECT_EQ(AudioClipBufferLength, 1024);
    EXPECT_EQ(log.back(), "commandline") << "the single project opens the command line's file";
    TSoundEngineMessage m{nullptr, 1552, 0, 0, 0, nullptr};
    EXPECT_EQ(ProjectsEngineCallback(&m), 1);
    EXPECT_EQ(log.back(), "commandline") << "no application main form: nothing is passed on";
    {
        // The application's object only for its main-form field; the settings stay untouched.
        TMirelApplication application;
        // The main form only has to be non-null here, and the address of the message serves for
        // that. The engine message reaches the project's window through the list, not through this
        // pointer.
        application.MainForm = &m;
        TheApplication = &application;
        EXPECT_EQ(ProjectsEngineCallback(&m), 1);
        // The pointer is cleared before the local application object goes out of scope, or it
        // would dangle while StopProjects runs.
        TheApplication = nullptr;
    }
    EXPECT_EQ(log.back(), "engine 1552");
    MirelProjects->History().AddItem(home.File("Kept.cmc"));
    StopProjects();
    EXPECT_EQ(MirelProjects, nullptr);
    EXPECT_EQ(log.back(), "~sampler");
    TAudioFilesHistory saved;
    // The history is read from the file into a fresh object, so the check covers what was written
    // and not what was in memory.
    saved.LoadFromFile(TProjectList::SongHistoryFile());
    EXPECT_EQ(saved.xFiles, (std::vector<std::string>{home.File("Kept.cmc")}));
}

TEST_F(Projects, ABadDesignLeavesNoCard)
{
    ASSERT_TRUE(list->NewProject());
    TMirelProject& p = Project(0);
    tlv_test::WriteFileText(home.File("bad.scd"), "not a design");
    // The count is compared with the one before, not with 0, because a new project's rack may
    // already hold cards.
    const int32_t cards = p.Synth()->Cards.Count();
    ui.ExpectMessage("Cannot read the design " + home.File("bad.scd"), mrOk);
    EXPECT_FALSE(p.OpenDesign(home.File("bad.scd")));
    EXPECT_EQ(p.Synth()->Cards.Count(), cards);
}

TEST_F(Projects, EngineNoticesReachTheProjectAndItsWindow)
{
    ASSERT_TRUE(list->NewProject());
    ASSERT_TRUE(list->NewProject());
    log.clear();
    TSoundEngineMessage m{nullptr, 1552, 0, 0, 0, nullptr};
    EXPECT_EQ(Project(0).HandleEngineMessage(m), 1);
    EXPECT_EQ(log, (CallLog{"engine 1552"})) << "the project does nothing of its own";
    log.clear();
    m.Code = 1560;
    // The broadcast reaches both windows and returns 0, although each window answers 1. The
    // windows' answers are not passed on to the caller.
    EXPECT_EQ(list->BroadcastEngineMessage(m), 0);
    EXPECT_EQ(log, (CallLog{"engine 1560", "engine 1560"}));
}

TEST_F(Projects, ChangedKeepsTheActiveIndexInsideTheList)
{
    list->Changed();
    EXPECT_EQ(list->ActiveIndex(), -1);
    ASSERT_TRUE(list->NewProject());
    ASSERT_TRUE(list->NewProject());
    int changes = 0, activeChanges = 0;
    // The handlers are set after the two projects are made, so the counters see only the rounds
    // below.
    list->OnChange = [&](TProjectList*) { ++changes; };
    list->OnActiveChange = [&](TProjectList*) { ++activeChanges; };
    const struct {
        int32_t Set, Expected;
    } cases[] = {{5, 1}, {-1, 0}, {1, 1}, {0, 0}};
    for (const auto& c : cases) {
        list->SetActiveIndex(c.Set);
        list->Changed();
        EXPECT_EQ(list->ActiveIndex(), c.Expected) << c.Set;
    }
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(activeChanges, 4);
    const auto menu = list->BuildProjectsMenu();
    ASSERT_EQ(menu.size(), 2u);
    EXPECT_EQ(menu[1].Caption, "Untitled");
    EXPECT_EQ(menu[1].Hint, "Project - Bring To Front");
    // The tag is the project's index in the list, and the click acts on that project: it brings
    // the window to the front and then shows it.
    EXPECT_EQ(menu[1].Tag, 1);
    log.clear();
    menu[1].OnClick();
    EXPECT_EQ(log, (CallLog{"front", "show"}));
}

TEST_F(Projects, CloseAllStopsAtTheFirstProjectThatRefuses)
{
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(list->NewProject());
    // The pointer is kept because the project's index changes: it is 1 now and 0 once the first
    // project has closed.
    TSequencer* playing = Project(1).Sequencer();
    playing->Playing = true;
    ui.ExpectMessage("Not during playback ...", mrOk);
    EXPECT_FALSE(list->CloseAll());
    // Closing works from the front. The first project is gone, the playing one refused, and the
    // third was never reached, so two remain with their handles renumbered to 0 and 1.
    ASSERT_EQ(list->Count(), 2);
    EXPECT_EQ(Project(0).Sequencer(), playing);
    EXPECT_EQ(Window(0).Handle, 0);
    EXPECT_EQ(Window(1).Handle, 1);
    EXPECT_TRUE(list->AnyPlaying());
    playing->Playing = false;
    EXPECT_FALSE(list->CloseProject(-1));
    EXPECT_TRUE(list->CloseAll());
}

TEST_F(Projects, TheLaunchersMidiItemAsksForTheFileToImport)
{
    ui.ExpectOpenFile(false);
    EXPECT_FALSE(list->ImportMidiProject(""));
    EXPECT_EQ(list->Count(), 0);
    tlv_test::WriteFileText(home.File("broken.mid"), "MThd");
    ui.ExpectMessage("Unable to open " + home.File("broken.MID"), mrOk);
    EXPECT_FALSE(list->OpenFile(home.File("broken.MID")));
    EXPECT_EQ(list->Count(), 0);
}

TEST_F(Projects, ClosingAProjectFromItselfTakesItOutOfTheList)
{
    ASSERT_TRUE(list->NewProject());
    ASSERT_TRUE(list->NewProject());
    // The project is fetched within the call and no reference to it is kept, because index 0
    // belongs to the other project afterwards.
    Project(0).CloseProject();
    EXPECT_EQ(list->Count(), 1);
}

} // namespace

// A track whose bank select follows the instrument definition takes the method of the one
// assigned to its port and channel.
TEST(ProjectBankSelect, TheInstrumentAssignedToTheTracksPortAndChannelGivesTheMethod)
{
    tlv_test::TempDir dir;
    TCustomMirelApplication application;
    // The old pointer is kept so that it can be put back at the end. The project lives in the
    // inner block and is therefore destroyed while this application is still the current one.
    TCustomMirelApplication* saved = std::exchange(TheApplication, &application);
    ASSERT_TRUE(application.Instruments.LoadFromFile(dir.File("instruments.ins")));
    application.Instruments.AddInstrument("Synth");
    application.Instruments.AddInstrumentValue("Synth", "BankSelMethod", "2");
    // The map counts channels from 1 and the track counts them from 0, so channel 2 here is the
    // track's MIDIChannel 1.
    application.PortMap.Map(3, 2).InstrumentName = "Synth";
    {
        TCustomMirelProject project{nullptr};
        auto* t = new TSequencerTrack(&project.Sequencer()->Tracks(), project.Sequencer());
        t->SetParent(&project.Sequencer()->Root());
        t->TrackType = ttMidi;
        // Method 5 makes the track follow the instrument definition. With it, the result depends
        // only on the port and channel set in each case.
        t->BankSelectMethod = 5;
        struct Case {
            int16_t port, channel;
            uint8_t mode;
        };
        // Port 3, channel 2 has the definition (mode 2, controller 32 only); elsewhere the
        // global choice (none: mode 1) stands.
        for (const Case& c : {Case{3, 1, 2}, Case{3, 0, 1}, Case{4, 1, 1}}) {
            SCOPED_TRACE(c.port * 100 + c.channel);
            t->Port = c.port;
            t->MIDIChannel = c.channel;
            // The mode is derived from port and channel, so it is resolved again after both have
            // been set. Port 3 with channel 1 gives 2, and changing either one alone falls back to
            // 1.
            t->ResolveBankSelectMode();
            EXPECT_EQ(t->BankSelectMode, c.mode);
        }
    }
    TheApplication = saved;
}
