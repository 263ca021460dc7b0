// Opening a project around the read: the engine client held off, the song's folder, the
// rack and sampler reset, missing audio reported and frozen clips whose files are gone.
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/file_utils.h"

#include "platform/path_lookup.h"
#include "require_tools.h"
#include "scripted_user_interface.h"
#include "song/audio_pattern.h"
#include "song/offline_tracks.h"
#include "song/seq_waves.h"
#include "soundengine/engine_client_calls.h"
#include "support/audio_folders_scope.h"
#include "support/clip_song.h"
#include "support/project_song.h"
#include "test_files.h"

using namespace song_test;

namespace {

// An engine client that only counts how deep its callbacks are held off, and how often.
int32_t gHeldOff = 0;
int32_t gHolds = 0;
int32_t CountingRequest(TSoundEngineMessage* m)
{
    if (m->Code == SE_DISABLECLIENT) ++gHeldOff, ++gHolds;
    if (m->Code == SE_ENABLECLIENT) --gHeldOff;
    return 0;
}

// Notes how deep the client was held off when the rack section was read and written, and
// counts the resets.
class WatchedRack : public SectionRack {
public:
    void ReadRackSection(TStream& s) override
    {
        SectionRack::ReadRackSection(s);
        heldOffAtRead = gHeldOff;
    }
    void WriteRackSection(TStream& s) override
    {
        SectionRack::WriteRackSection(s);
        heldOffAtWrite = gHeldOff;
    }
    void ResetRack() override { ++resets; }
    int32_t heldOffAtRead = -1, heldOffAtWrite = -1, resets = 0;
};

struct WatchedSong {
    WatchedRack rack;
    TSequencer seq{&rack};
    TTrackMaster master{seq};
    TSoundEngineClient client{1, nullptr, nullptr, &CountingRequest, nullptr};
    WatchedSong()
    {
        gHeldOff = 0;
        seq.EngineClient = &client;
    }
};

// Opening by name moves the process into the song's folder; every test leaves from where it
// started, or from the temporary folder when that is gone.
struct WorkingFolderScope {
    std::filesystem::path start;
    WorkingFolderScope()
    {
        std::error_code ec;
        start = std::filesystem::current_path(ec);
        if (ec) start = std::filesystem::temp_directory_path();
    }
    ~WorkingFolderScope()
    {
        std::error_code ec;
        std::filesystem::current_path(start, ec);
    }
};

struct ProjectOpen : ::testing::Test {
    WorkingFolderScope working;
    DataFolderScope folders;
    std::string File(const std::string& name) { return folders.home.File(name); }
    std::string Saved(ProjectSong& song, const std::string& name)
    {
        const std::string path = File(name);
        EXPECT_TRUE(song.seq.WriteProjectFile(path, true));
        return path;
    }
    // The saved project rewritten by an independent script (see project_craft.py).
    std::string Crafted(const std::string& saved, const std::string& name, std::vector<std::string> edits)
    {
        const std::string path = File(name);
        std::vector<std::string> argv = {tlv_test::kSystemPython, tlv_test::SourcePath("tests/song/project_craft.py"),
                                         saved, path};
        argv.insert(argv.end(), edits.begin(), edits.end());
        std::string out;
        EXPECT_EQ(tlv_test::RunProgram(argv, &out), 0) << out;
        return path;
    }
};

constexpr const char* kMissingAudioText = "Some Audio Files that the project used are missing";
constexpr const char* kPurgeText = "There are unused audio files";

} // namespace

TEST_F(ProjectOpen, NoBlockPlaysFromTheRackSectionUntilEveryTrackIsResolved)
{
    ProjectSong source;
    source.Fill();
    const std::string path = Saved(source, "held.cmc");

    WatchedSong song;
    int32_t heldOffAtLoaded = -1;
    song.seq.OnLoaded = [&](TSequencer*) { heldOffAtLoaded = gHeldOff; };
    ASSERT_TRUE(song.seq.LoadProject(path));
    EXPECT_EQ(song.rack.heldOffAtRead, 1);
    // AfterLoad resolves the tracks to the new rack's cards; the loaded event is its end.
    EXPECT_EQ(heldOffAtLoaded, 1);
    EXPECT_EQ(gHeldOff, 0);

    // So does the open dialog, and a template.
    song.rack.heldOffAtRead = heldOffAtLoaded = -1;
    {
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectOpenFile(true, path);
        ASSERT_TRUE(song.seq.OpenProjectDialog());
    }
    EXPECT_EQ(song.rack.heldOffAtRead, 1);
    EXPECT_EQ(heldOffAtLoaded, 1);
    EXPECT_EQ(gHeldOff, 0);

    ASSERT_TRUE(fnd::ForceFolders(DataFolder + "Templates"));
    std::filesystem::copy_file(path, DataFolder + "Templates/Band.cmc");
    song.seq.OnNewProjectDialog = [](TSequencer&, std::string& name) {
        name = "Band.cmc";
        return true;
    };
    song.rack.heldOffAtRead = heldOffAtLoaded = -1;
    ASSERT_TRUE(song.seq.NewSong(true));
    EXPECT_EQ(song.rack.heldOffAtRead, 1);
    EXPECT_EQ(heldOffAtLoaded, 1);
    EXPECT_EQ(gHeldOff, 0);
}

// The song plays and records on while it is written: nothing holds the engine client off, and
// the file holds the song as it stood.
TEST_F(ProjectOpen, SavingWhilePlayingAndRecordingLeavesTheClientRunning)
{
    ProjectSong song;
    song.Fill();
    TSoundEngineClient client{1, nullptr, nullptr, &CountingRequest, nullptr};
    gHeldOff = gHolds = 0;
    song.seq.EngineClient = &client;
    song.seq.FileName = File("playing.cmc");
    song.seq.Playing = true;
    song.seq.Recording = true;
    const std::string before = song.Fingerprint();
    ASSERT_TRUE(song.seq.SaveProject(false));
    EXPECT_EQ(gHolds, 0);
    EXPECT_TRUE(song.seq.Playing && song.seq.Recording);

    ProjectSong reread;
    ASSERT_TRUE(reread.seq.LoadProject(File("playing.cmc")));
    EXPECT_EQ(reread.Fingerprint(), before);
}

TEST_F(ProjectOpen, OpeningByNameWorksInTheSongsFolder)
{
    ProjectSong source;
    ASSERT_TRUE(fnd::ForceFolders(File("songs/live")));
    const std::string path = Saved(source, "songs/live/set.cmc");
    WatchedSong song;
    ASSERT_TRUE(song.seq.LoadProject(path));
    EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::current_path(), File("songs/live")));
}

TEST_F(ProjectOpen, ANewOrLoadedSongResetsTheRackAndTheSamplerByDefault)
{
    WatchedSong song;
    song_test::SectionList(song.seq).Banks = {{0, "/banks/gm.sf2"}};
    song.seq.ClearSong();
    EXPECT_EQ(song.rack.resets, 1);
    EXPECT_TRUE(song_test::SectionList(song.seq).Banks.empty());
    song.seq.ClearForLoad();
    EXPECT_EQ(song.rack.resets, 2);
}

TEST_F(ProjectOpen, MissingAudioFilesAreReportedOnceAndTheSongStillOpens)
{
    ProjectSong source;
    source.AddTrack("Keys", ttMidi, 0, {{0, 60}});
    const std::string wav = File("take.wav");
    WriteSilentWav(wav, 44100, 441);
    ASSERT_GE(source.seq.AudioPool()->AddFileByName(wav), 1);
    const std::string path = Saved(source, "audio.cmc");
    std::filesystem::remove(wav);

    WatchedSong song;
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("Could not find file", mrNo)
        .ExpectMessage("Some Audio Files that the project used are missing", mrOk, mtInformation);
    ASSERT_TRUE(song.seq.LoadProject(path));
    EXPECT_TRUE(ui.AllAnswered());
    EXPECT_EQ(song.seq.AudioPool()->MissingFiles, std::vector<std::string>{wav});
    EXPECT_EQ(song.seq.Tracks().Count(), 1);

    // With every file in place nothing is said.
    ProjectSong whole;
    whole.AddTrack("Keys", ttMidi, 0, {{0, 60}});
    const std::string clean = Saved(whole, "clean.cmc");
    WatchedSong other;
    tlv_test::ScriptedUserInterface quiet;
    ASSERT_TRUE(other.seq.LoadProject(clean));
    EXPECT_TRUE(quiet.Prompts().empty());
}

// The user told to put a missing file back and re-open: a save in between keeps the pool
// entry and its clip's id, so the re-opened song plays the clip again.
TEST_F(ProjectOpen, AMissingAudioFileKeepsItsClipThroughASaveAndPlaysWhenItIsBack)
{
    const std::string wav = File("take.wav"), aside = File("aside.wav");
    WriteSilentWav(wav, 44100, 4410);
    ProjectSong source;
    const int32_t id = source.seq.AudioPool()->AddFileByName(wav);
    ASSERT_GE(id, 1);
    auto* track = source.AddTrack("Vocal", ttSynth, 0, {});
    auto* audio = dynamic_cast<TAudioPattern*>(source.master.Patterns().AddAudioPattern());
    ASSERT_NE(audio, nullptr);
    audio->SetWaveId(id);
    TTrackClip* clip = track->AddClip();
    clip->BeginUpdate();
    clip->SetPattern(audio);
    clip->SetPosition(960);
    clip->SetDuration(-1);
    clip->EndUpdate();
    const std::string path = Saved(source, "audio.cmc");
    const auto audioClip = [](ProjectSong& song) -> TAudioPattern* {
        TPatternList& patterns = song.master.Patterns();
        for (int32_t i = 0; i < patterns.Count(); ++i)
            if (auto* a = dynamic_cast<TAudioPattern*>(patterns.GetPattern(i))) return a;
        return nullptr;
    };

    std::filesystem::rename(wav, aside);
    {
        ProjectSong song;
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectMessage("Could not find file", mrNo).ExpectMessage("Some Audio Files", mrOk);
        ASSERT_TRUE(song.seq.ReadProjectFile(path));
        song.seq.AfterLoad();
        TAudioPattern* missing = audioClip(song);
        ASSERT_NE(missing, nullptr);
        EXPECT_EQ(missing->GetWave(), nullptr) << "nothing plays a missing file";
        EXPECT_EQ(missing->WaveId, id);
        ASSERT_NE(song.seq.AudioPool()->FindById(id), nullptr);
        EXPECT_TRUE(song.seq.AudioPool()->FindById(id)->Missing);
        song.seq.Modified = true;
        ASSERT_TRUE(song.seq.SaveProject(false));
    }
    std::filesystem::rename(aside, wav);
    ProjectSong song;
    tlv_test::ScriptedUserInterface quiet;
    ASSERT_TRUE(song.seq.ReadProjectFile(path));
    song.seq.AfterLoad();
    EXPECT_TRUE(quiet.Prompts().empty());
    TAudioPattern* back = audioClip(song);
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back->GetWave(), nullptr);
    EXPECT_EQ(back->GetWave()->FileName(), wav);
    EXPECT_EQ(back->LengthMs, 100u);
}

TEST_F(ProjectOpen, FrozenClipsWhoseFilesAreGoneAreDroppedRightAfterTheRead)
{
    ProjectSong source;
    TOfflineTracks& frozen = *source.master.OfflineTracks();
    const auto freeze = [&](const std::string& name) {
        WriteSilentWav(File(name), 44100, 441);
        TOfflineTrack* t = frozen.AddTrack();
        t->AddClip({File(name), 0, 480, 0.5f});
        source.AddTrack(name, ttSynth, 0, {{0, 60}})->SetOfflineTrackId(t->Id);
        return t->Id;
    };
    const int32_t kept = freeze("kept.wav");
    freeze("gone.wav");
    const std::string path = Saved(source, "frozen.cmc");
    std::filesystem::remove(File("gone.wav"));

    WatchedSong song;
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("Some Audio Files that the project used are missing", mrOk);
    ASSERT_TRUE(song.seq.LoadProject(path));
    TOfflineTracks& opened = *song.master.OfflineTracks();
    ASSERT_EQ(opened.Count(), 1);
    EXPECT_EQ(opened.GetTrack(0)->Id, kept);
    EXPECT_EQ(song.seq.Tracks().GetTrack(1)->OfflineTrack(), nullptr);
}

namespace {

// Names and flags read from a project never authorise a deletion: pool entries marked as
// recorded in their session (one outside the project, one in the record folder) and frozen
// clips naming a text file and an unused WAV stay on disk through open, new song, the open
// dialog and a purge, and nothing asks to delete them.
TEST_F(ProjectOpen, NamesReadFromAProjectNeverDeleteFiles)
{
    TLV_NEED(plat::FileExists(tlv_test::kSystemPython), "python3");
    const AudioFoldersScope audio(File("audio"));
    fnd::ForceFolders(File("mine"));
    const std::string user = File("mine/user.wav"), noteWav = File("mine/note.wav"), note = File("mine/note.txt");
    const std::string take = AudioTempFolder + "take.wav", idle = OfflineFolder + "idle.wav";
    const auto writeAll = [&] {
        for (const std::string& f : {user, noteWav, take, idle})
            WriteSilentWav(f, 44100, 441);
        tlv_test::WriteFileText(note, "not audio");
    };
    writeAll();
    std::string saved;
    {
        ProjectSong source;
        source.seq.AudioPool()->AddFileByName(user);
        source.seq.AudioPool()->AddFileByName(take);
        TOfflineTracks& frozen = *source.master.OfflineTracks();
        for (const std::string& f : {idle, noteWav}) {
            TOfflineTrack* t = frozen.AddTrack();
            t->AddClip({f, 0, 480, 1.0f});
            if (f == noteWav) source.AddTrack("Keys", ttSynth, 0, {{0, 60}})->SetOfflineTrackId(t->Id);
        }
        saved = Saved(source, "plain.cmc");
    }
    writeAll(); // whatever the in-memory song may have done with its own files
    const std::string path = Crafted(saved, "crafted.cmc", {"rename", noteWav, note, "new", user, "new", take});
    const auto allThere = [&](const char* after) {
        for (const std::string& f : {user, take, idle, note})
            EXPECT_TRUE(plat::FileExists(f)) << f << " after " << after;
        EXPECT_TRUE(plat::FileExists(noteWav)) << after;
    };

    WatchedSong song;
    {
        tlv_test::ScriptedUserInterface ui;
        // The text file is dropped and reported.
        ui.ExpectMessage("Format not recognised", mrOk);
        ui.ExpectMessage(kMissingAudioText, mrOk);
        ASSERT_TRUE(song.seq.LoadProject(path));
        EXPECT_EQ(song.seq.AudioPool()->Count(), 2);
        EXPECT_EQ(song.master.OfflineTracks()->Count(), 0);
    }
    allThere("open");
    {
        tlv_test::ScriptedUserInterface ui;
        EXPECT_FALSE(song.seq.AudioPool()->AnyGarbage(true));
        song.seq.AudioPool()->PurgeGarbage(true, true);
        song.master.PurgeOfflineTracks();
        song.seq.ClearSong();
    }
    allThere("purge and new song");
    {
        tlv_test::ScriptedUserInterface ui;
        for (int twice = 0; twice < 2; ++twice) {
            ui.ExpectOpenFile(true, path);
            ui.ExpectMessage("Format not recognised", mrOk);
            ui.ExpectMessage(kMissingAudioText, mrOk);
            EXPECT_TRUE(song.seq.OpenProjectDialog());
        }
    }
    allThere("open dialog");
}

// What this run recorded or froze in the program's own folders, and no longer uses, goes
// with a new song only after the user answers yes; the frozen list asks on its own.
TEST_F(ProjectOpen, ThisRunsUnusedTakesAndFrozenFilesGoOnlyAfterYes)
{
    const AudioFoldersScope audio(File("audio"));
    const std::string take = AudioTempFolder + "take.wav", frozenFile = OfflineFolder + "frozen.wav";
    WatchedSong song;
    for (const TModalResult answer : {mrNo, mrYes}) {
        SCOPED_TRACE(answer == mrYes ? "yes" : "no");
        WriteSilentWav(take, 44100, 441);
        WriteSilentWav(frozenFile, 44100, 441);
        const int32_t id = song.seq.AudioPool()->AddFileByName(take);
        ASSERT_GE(id, 0);
        song.seq.AudioPool()->FindById(id)->Recorded = 1;
        song.master.OfflineTracks()->AddTrack()->AddClip({frozenFile, 0, 480, 1.0f});
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectMessage(kPurgeText, answer);
        ui.ExpectMessage(kPurgeText, answer);
        song.seq.ClearSong();
        EXPECT_EQ(plat::FileExists(take), answer == mrNo);
        EXPECT_EQ(plat::FileExists(frozenFile), answer == mrNo);
    }
}

// A pool entry naming a file at the root is looked for below the song's and the user's
// audio folders only, never from the root of the file system.
TEST_F(ProjectOpen, AnEntryAtTheRootIsSearchedOnlyInTheSongsAndAudioFolders)
{
    TLV_NEED(plat::FileExists(tlv_test::kSystemPython), "python3");
    const AudioFoldersScope audio(File("audio"));
    fnd::ForceFolders(File("song/sub"));
    const std::string placeholder = File("song/sub/x.wav");
    WriteSilentWav(placeholder, 44100, 441);
    std::string saved;
    {
        ProjectSong source;
        source.seq.AudioPool()->AddFileByName(placeholder);
        saved = Saved(source, "song/plain.cmc");
    }
    std::filesystem::remove(placeholder);
    const std::string path = Crafted(saved, "song/root.cmc", {"rename", placeholder, "/x.wav"});
    WatchedSong song;
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("Could not find file /x.wav", mrNo);
    ui.ExpectMessage(kMissingAudioText, mrOk);
    ASSERT_TRUE(song.seq.LoadProject(path));
    // The clip's own search: by name, as a clip file names its audio.
    ui.ExpectMessage("did not exist in any of the program folders", mrNo);
    EXPECT_EQ(song.seq.AudioPool()->AddFileByName("/x.wav"), -1);
    bool searched = false;
    for (const std::string& line : ui.StepLog()) {
        if (line.rfind("progress 50 ", 0) != 0) continue;
        searched = true;
        const std::string folder = line.substr(12);
        EXPECT_TRUE(fnd::IsInsideFolder(folder + "x", File("song")) || fnd::IsInsideFolder(folder + "x", AudioFolder))
            << folder;
    }
    EXPECT_TRUE(searched);
}

} // namespace
