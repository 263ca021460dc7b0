/*
 * Renders songs of sine tones into frozen track files and checks the files, the clip items, and
 * that song, rack and floating-point state come back as they were. A test fills the song of a
 * Freeze, calls Run, and reads the result from request.Clips and from the files in OfflineFolder.
 * The later tests go through the freeze command and its hooks, and play the frozen file back
 * through a FrozenClipPlayer. That player, the hooks and gRequests are shared by the whole
 * program, so a test that sets them has to reset them before its locals die.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "../song/support/audio_folders_scope.h"
#include "audiofiles/audio_format.h"
#include "platform/atomic_file.h"
#include "playback/audio_export.h"
#include "playback/frozen_clip_player.h"
#include "playback/track_freezing.h"
#include "require_tools.h"
#include "scripted_user_interface.h"
#include "soundengine/sound_engine_types.h"
#include "support/export_song.h"

using namespace song_test;

namespace {

// Members are destroyed in reverse order, so the song goes first, while the audio folders and the
// temporary directory behind them still exist.
struct Freeze {
    tlv_test::TempDir dir;
    AudioFoldersScope folders{dir.File("audio")};
    ToneSong song;
    TSoloFilesData request;

    explicit Freeze(uint16_t bits = 16, uint32_t rate = 44100)
    {
        // 32 bits here means float samples, not 32-bit integers; the other widths are PCM.
        if (bits == 32)
            MakeFloatWaveFormat(2, rate, request.Format);
        else
            MakePCMWaveFormat(2, rate, bits, request.Format);
    }
    void Run() { RenderFrozenTracks(song.clock, request); }
    int64_t OfflineFiles() const
    {
        int64_t n = 0;
        for (auto& f : std::filesystem::directory_iterator(OfflineFolder))
            n += f.is_regular_file();
        return n;
    }
};

// The engine's requests as a client sends them.
std::vector<int32_t> gRequests;
// Request takes a plain function pointer, which cannot carry state, so the codes go to a global
// that each user must clear first.
int32_t RecordRequest(TSoundEngineMessage* m)
{
    gRequests.push_back(m->Code);
    return 0;
}

// Breaks every atomic save before it replaces its target.
struct BrokenDisk : plat::AtomicWriteWatch {
    // The earlier watch is kept and put back, so the breakage lasts just as long as this object's
    // scope.
    BrokenDisk() { previous = plat::SetAtomicWriteWatch(this); }
    ~BrokenDisk() override { plat::SetAtomicWriteWatch(previous); }
    // False stops the save after the temporary file is written and before it takes the target's
    // name.
    bool TemporaryWritten(const std::string&) override { return false; }
    void Finished(const std::string&, bool) override {}
    plat::AtomicWriteWatch* previous;
};

} // namespace

TEST(TrackFreezing, SilentTracksGiveNoFileAndNoItem)
{
    Freeze f;
    f.song.AddTrack(1);
    f.song.AddTrack(2);
    f.Run();
    EXPECT_TRUE(f.request.Clips.empty());
    EXPECT_EQ(f.OfflineFiles(), 0);
}

TEST(TrackFreezing, TheClipStartsAtTheFirstSoundAndEndsSixtyFourQuartersAfterTheLastClip)
{
    Freeze f;
    // Bar 5 of 4/4 at 120 ticks a quarter.
    constexpr int32_t kBar5 = 4 * 4 * 120;
    TSequencerTrack* t = f.song.AddTrack(1);
    f.song.Note(t, kBar5, 69, 240);
    f.song.rack.cards[0]->checkLock = true;
    f.Run();
    EXPECT_EQ(f.song.rack.cards[0]->eventsWithoutLock, 0);
    ASSERT_EQ(f.request.Clips.size(), 1u);
    const TOfflineClipItem& item = f.request.Clips[0];
    EXPECT_EQ(item.StartTick, kBar5);
    EXPECT_EQ(item.Gain, 1.0f);
    // The note ends at 1920 + 240 = 2160, and 64 quarters of 120 ticks bring the end to 9840; the
    // item may close one or two ticks later.
    const int32_t end = t->ContentEnd + song::kFreezeTailQuarters * 120;
    EXPECT_GE(item.EndTick, end + 1);
    EXPECT_LE(item.EndTick, end + 2);
    // Searching from position 0 and finding a match at 0 makes this a test for the beginning of
    // the name.
    EXPECT_EQ(item.FileName.rfind(OfflineFolder + "freeze_offline", 0), 0u) << item.FileName;
    // The silent tail is cut: the file holds the 240 ticks (1.2 s) of sound and no more.
    WaveData w;
    ASSERT_TRUE(ReadWave(item.FileName, w));
    // At 44100 the rack works in blocks of 44100 / 1000 = 44 frames, each standing for a
    // millisecond, so 1.2 s is 1200 blocks or 52800 frames. Six blocks of slack allow for where
    // the sound starts and stops.
    EXPECT_NEAR(double(w.Frames()), 1200 * 44, 44 * 6);
    // The render left the song, the loop and the rack as they were.
    EXPECT_TRUE(f.song.seq.LoopEnabled);
    EXPECT_EQ(f.song.rack.rate, 44100);
    EXPECT_FALSE(f.song.rack.masterBypass);
    EXPECT_TRUE(f.song.rack.conversion);
    EXPECT_EQ(f.song.rack.log.back(), "guard on");
}

TEST(TrackFreezing, TheRenderFlushesDenormalsAndTheCallersWordReturns)
{
    Freeze f;
    f.song.Note(f.song.AddTrack(1), 0, 69, 240);
    const uint32_t caller = plat::kMxcsrAllMasked;
    const plat::FpuStateGuard callerWord(caller);
    f.Run();
    ASSERT_EQ(f.request.Clips.size(), 1u);
    const uint32_t flush = plat::kMxcsrFlushToZero | plat::kMxcsrDenormalsAreZero;
    // The rack starts with all bits set and ANDs in the control word at each block, so a bit
    // survives only if every block ran with it. With no block at all this would pass too, which
    // the check for one clip above rules out.
    EXPECT_EQ(f.song.rack.renderWords & flush, flush);
    EXPECT_EQ(f.song.rack.cards[0]->eventWords & flush, flush);
    // The low six bits are the sticky exception flags, which ordinary arithmetic may raise, so
    // they are left out of the comparison.
    EXPECT_EQ(plat::ReadMxcsr() & ~0x3Fu, caller);
}

TEST(TrackFreezing, OneSoundingBlockGivesTheHeaderAndThatBlock)
{
    TLV_NEED_TOOLS("sndfile-info");
    Freeze f;
    // A burst voice falls silent after one block, so the data is 44 frames * 2 channels * 2 bytes
    // = 176 bytes after the header.
    f.song.rack.cards[0]->burst = true;
    f.song.Note(f.song.AddTrack(1), 240, 69, 120);
    f.Run();
    ASSERT_EQ(f.request.Clips.size(), 1u);
    const std::string file = f.request.Clips[0].FileName;
    EXPECT_EQ(std::filesystem::file_size(file), kWaveHeaderBytes + 44 * 2 * 2);
    std::string info;
    tlv_test::RunProgram({"sndfile-info", file}, &info);
    // The line break in the searched text keeps a count such as 440 from matching.
    EXPECT_NE(info.find("Frames      : 44\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Bit Width     : 16"), std::string::npos) << info;
}

TEST(TrackFreezing, AFileSystemErrorIsReportedAndTheEngineClientRunsAgain)
{
    Freeze f;
    TSoundEngineClient client{};
    client.Request = &RecordRequest;
    f.song.seq.EngineClient = &client;
    gRequests.clear();
    f.song.Note(f.song.AddTrack(1), 0, 69, 120);
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("Cannot write the frozen track file", mrOk);
    {
        // The inner scope mends the disk again before the results are checked.
        BrokenDisk disk;
        f.Run();
    }
    EXPECT_TRUE(f.request.Clips.empty());
    EXPECT_EQ(f.OfflineFiles(), 0);
    // The client is enabled again even though the write failed; otherwise an error would leave it
    // stopped.
    EXPECT_EQ(gRequests, (std::vector<int32_t>{SE_DISABLECLIENT, SE_ENABLECLIENT}));
    EXPECT_EQ(f.song.rack.rate, 44100);
    // The client is declared after the Freeze and dies before it, so the song must not keep the
    // pointer into its own teardown.
    f.song.seq.EngineClient = nullptr;
}

// At every rate: a track frozen at the song's rate plays its file frame for frame.
TEST(TrackFreezing, TheSongSoundsTheSameThroughTheFrozenTrackAsThroughTheCards)
{
    struct Case {
        uint16_t bits;
        uint32_t rate;
    };
    for (const Case c : {Case{32, 44100}, Case{16, 44100}, Case{32, 48000}, Case{16, 48000}, Case{32, 96000}}) {
        const uint16_t bits = c.bits;
        SCOPED_TRACE(std::to_string(bits) + " bits at " + std::to_string(c.rate));
        Freeze f(bits, c.rate);
        f.song.MakeTwoTracks();
        ExportAudioOptions live;
        live.Format.SetStyle(STYLE_PCM);
        MakeFloatWaveFormat(2, c.rate, live.Format.PCMFormat);
        live.StartTick = 0;
        live.EndTick = 1440;
        live.TailMs = 0;
        live.FileName = f.dir.File("live.wav");
        ASSERT_TRUE(ExportAudioWithOptions(f.song.clock, live));

        f.Run();
        ASSERT_EQ(f.request.Clips.size(), 1u);
        // The request names no tracks, so one file holds the mix of both. Every song track is tied
        // to this one frozen track, so the second export sounds the file instead of the cards.
        TOfflineTrack* frozen = f.song.master.OfflineTracks()->AddTrack();
        frozen->AddClip(f.request.Clips[0]);
        for (int32_t i = 0; i < f.song.seq.Tracks().Count(); ++i)
            f.song.seq.Tracks().GetTrack(i)->SetOfflineTrack(frozen);
        song::FrozenClipPlayer player;
        player.Prepare(*f.song.master.OfflineTracks());
        song::SetFrozenPlayer(&player);
        ExportAudioOptions played = live;
        played.FileName = f.dir.File("frozen.wav");
        // The result is kept until the global player is cleared, because a failing ASSERT returns
        // at once and would leave it pointing at a dead local.
        const bool ok = ExportAudioWithOptions(f.song.clock, played);
        song::SetFrozenPlayer(nullptr);
        ASSERT_TRUE(ok);

        WaveData a, b;
        ASSERT_TRUE(ReadWave(live.FileName, a));
        ASSERT_TRUE(ReadWave(played.FileName, b));
        ASSERT_EQ(a.samples.size(), b.samples.size());
        // A float file must match bit for bit. A 16-bit file may be off by half a step, 0.5 /
        // 32768, with a little room for float rounding.
        const float tolerance = bits == 32 ? 0.0f : 0.5f / 32768.0f + 1e-7f;
        float worst = 0;
        for (size_t i = 0; i < a.samples.size(); ++i)
            worst = std::max(worst, std::fabs(a.samples[i] - b.samples[i]));
        EXPECT_LE(worst, tolerance);
        // One voice peaks at 0.25, so more than 0.4 needs both tones at once, as between ticks
        // 1200 and 1320. It also rules out two silent renders that merely agree.
        EXPECT_GT(Peak(b.samples), 0.4f);
    }
}

TEST(TrackFreezing, TheFreezeCommandFreezesOnlyTheChosenTracksThatCanSound)
{
    Freeze f;
    f.song.MakeTwoTracks();
    TSequencerTracks& tracks = f.song.seq.Tracks();
    // The solo is on the track that is not frozen: if the render obeyed it, track 0 would be
    // silent.
    tracks.GetTrack(1)->Solo = 1;
    f.song.seq.SoloActive = true;
    TFreezeTracksChoice asked;
    // Neither a track index nor the -1 used further down, so a dialog hook that was not called
    // shows up.
    int32_t preselected = -2;
    song::FreezingHooks().FreezeDialog = [&](TSequencer&, int32_t current, TFreezeTracksChoice& choice) {
        preselected = current;
        choice = {{0}, 44100, true};
        return true;
    };
    // The program's player, told of the new frozen track by the command.
    song::FrozenClipPlayer player;
    song::SetFrozenPlayer(&player);
    song::FreezingHooks().FrozenTracksChanged = [&player](TOfflineTracks& t) { player.Prepare(t); };
    ASSERT_TRUE(song::FreezeTracks(f.song.clock, 0));
    // The hooks hold references to locals of this test, so they are emptied as soon as the command
    // is done.
    song::FreezingHooks() = {};
    EXPECT_EQ(preselected, 0);
    ASSERT_EQ(f.song.master.OfflineTracks()->Count(), 1);
    TOfflineTrack* frozen = f.song.master.OfflineTracks()->GetTrack(0);
    EXPECT_EQ(frozen->NewSinceSave, 1);
    ASSERT_EQ(frozen->Count(), 1);
    EXPECT_EQ(tracks.GetTrack(0)->OfflineTrack(), frozen);
    EXPECT_EQ(tracks.GetTrack(1)->OfflineTrack(), nullptr);
    // Only track 0's 440 Hz sounded in the render, though track 1 was the soloed one.
    WaveData w;
    ASSERT_TRUE(ReadWave(frozen->GetClip(0)->FileName(), w));
    // A peak of 0.25 is a single voice at full velocity; with track 1 mixed in it would pass 0.4.
    EXPECT_NEAR(Peak(w.samples), 0.25f, 0.01f);
    EXPECT_EQ(tracks.GetTrack(0)->Solo, 0);
    EXPECT_EQ(tracks.GetTrack(1)->Solo, 1);
    EXPECT_TRUE(f.song.seq.SoloActive);
    // The program's player has the new clip at hand: unsoloed, the song plays both tones
    // again, the first from the frozen file.
    f.song.seq.SoloActive = false;
    tracks.GetTrack(1)->Solo = 0;
    ExportAudioOptions o;
    o.Format.SetStyle(STYLE_PCM);
    MakeFloatWaveFormat(2, 44100, o.Format.PCMFormat);
    o.EndTick = 1440;
    o.TailMs = 0;
    o.FileName = f.dir.File("after.wav");
    ASSERT_TRUE(ExportAudioWithOptions(f.song.clock, o));
    song::SetFrozenPlayer(nullptr);
    player.Clear();
    WaveData after;
    ASSERT_TRUE(ReadWave(o.FileName, after));
    EXPECT_GT(Peak(after.samples), 0.4f);
    tracks.GetTrack(1)->Solo = 1;
    f.song.seq.SoloActive = true;

    struct Case {
        const char* name;
        std::vector<int32_t> tracks;
        const char* message;
    };
    const Case refusals[] = {
        {"already frozen", {0}, "All the tracks selected to be frozen were either empty, MIDI tracks or disabled."},
        {"a MIDI track", {2}, "All the tracks selected to be frozen were either empty, MIDI tracks or disabled."},
        {"an empty track", {3}, "All the tracks selected to be frozen were either empty, MIDI tracks or disabled."},
    };
    // This becomes track 2 and is given a note, so it can be refused only for its type. The track
    // added after it is number 3 and stays without a clip.
    TSequencerTrack* midi = f.song.AddTrack(1);
    midi->TrackType = ttMidi;
    f.song.Note(midi, 0, 60, 120);
    f.song.AddTrack(1);
    for (const Case& c : refusals) {
        SCOPED_TRACE(c.name);
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectMessage(c.message, mrOk);
        // This call takes the choice directly and asks no dialog, whose hook is empty by now.
        EXPECT_FALSE(song::FreezeChosenTracks(f.song.clock, {c.tracks, 44100, false}));
    }
    EXPECT_EQ(f.song.master.OfflineTracks()->Count(), 1);
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("Cannot freeze tracks during playback. Stop playback.", mrOk);
    f.song.seq.Playing = true;
    EXPECT_FALSE(song::FreezeTracks(f.song.clock, -1));
    f.song.seq.Playing = false;
}

// The program's player streams from the frozen files: unfreezing lets it go of them before
// they are freed and gives it what is left after; the song then plays its cards again.
TEST(TrackFreezing, UnfreezingLetsThePlayerGoOfTheFilesBeforeTheyAreFreed)
{
    Freeze f;
    f.song.MakeTwoTracks();
    song::FrozenClipPlayer player;
    song::SetFrozenPlayer(&player);
    // The track counts seen by each hook show the order: releasing must still see the one frozen
    // track, and the change after unfreezing must see none.
    std::vector<int32_t> countsReleased, countsChanged;
    song::FreezingHooks().FreezeDialog = [](TSequencer&, int32_t, TFreezeTracksChoice& choice) {
        choice = {{0}, 44100, true};
        return true;
    };
    song::FreezingHooks().FrozenTracksChanged = [&](TOfflineTracks& t) {
        countsChanged.push_back(t.Count());
        player.Prepare(t);
    };
    song::FreezingHooks().FrozenTracksReleasing = [&](TOfflineTracks& t) {
        countsReleased.push_back(t.Count());
        player.Release(t);
    };
    ASSERT_TRUE(song::FreezeTracks(f.song.clock, 0));
    {
        tlv_test::ScriptedUserInterface ui;
        // Unfreezing cannot be undone and goes on only after this question is answered with yes.
        ui.ExpectMessage("No Undo. Continue?", mrYes);
        f.song.master.UnfreezeAllTracks();
        EXPECT_TRUE(ui.AllAnswered());
    }
    EXPECT_EQ(countsReleased, std::vector<int32_t>{1});
    EXPECT_EQ(countsChanged, (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(f.song.seq.Tracks().GetTrack(0)->OfflineTrack(), nullptr);
    ExportAudioOptions o;
    o.Format.SetStyle(STYLE_PCM);
    MakeFloatWaveFormat(2, 44100, o.Format.PCMFormat);
    o.EndTick = 1440;
    o.TailMs = 0;
    o.FileName = f.dir.File("unfrozen.wav");
    const bool ok = ExportAudioWithOptions(f.song.clock, o);
    // The player and the hooks are detached before the ASSERT on the export, which could leave the
    // test early while they still refer to its locals.
    song::SetFrozenPlayer(nullptr);
    song::FreezingHooks() = {};
    player.Clear();
    ASSERT_TRUE(ok);
    WaveData w;
    ASSERT_TRUE(ReadWave(o.FileName, w));
    // Both tones are needed to pass 0.4, so track 0 sounds from its card again, although the
    // player was still installed during the export.
    EXPECT_GT(Peak(w.samples), 0.4f);
}
