// Opening a project around the read: the engine client held off, the song's folder, the
// rack and sampler reset, missing audio reported and frozen clips whose files are gone.
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/file_utils.h"

#include "scripted_user_interface.h"
#include "song/offline_tracks.h"
#include "song/seq_waves.h"
#include "soundengine/engine_client_calls.h"
#include "support/clip_song.h"
#include "support/project_song.h"
#include "test_files.h"

using namespace song_test;

namespace {

// An engine client that only counts how deep its callbacks are held off.
int32_t gHeldOff = 0;
int32_t CountingRequest(TSoundEngineMessage* m)
{
    if (m->Code == SE_DISABLECLIENT) ++gHeldOff;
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
};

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

TEST_F(ProjectOpen, SavingHoldsTheClientOffWhileTheSongIsWritten)
{
    WatchedSong song;
    song.seq.FileName = File("saved.cmc");
    ASSERT_TRUE(song.seq.SaveProject(false));
    EXPECT_EQ(song.rack.heldOffAtWrite, 1);
    EXPECT_EQ(gHeldOff, 0);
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
    song.seq.SamplerBanks().Banks = {{0, "/banks/gm.sf2"}};
    song.seq.ClearSong();
    EXPECT_EQ(song.rack.resets, 1);
    EXPECT_TRUE(song.seq.SamplerBanks().Banks.empty());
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
    ASSERT_TRUE(song.seq.LoadProject(path));
    TOfflineTracks& opened = *song.master.OfflineTracks();
    ASSERT_EQ(opened.Count(), 1);
    EXPECT_EQ(opened.GetTrack(0)->Id, kept);
    EXPECT_EQ(song.seq.Tracks().GetTrack(1)->OfflineTrack(), nullptr);
}
