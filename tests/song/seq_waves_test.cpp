/*
 * Fills a song's wave pool with silent files from temporary folders and checks how entries are
 * added, stored, found again, removed and purged. Entries are known by an id that audio patterns
 * refer to, so the tests follow that id through writing, reading, removal and undo. Whether the
 * file on disk goes along with its entry depends on flags such as new or recorded, and several
 * tests therefore look at the disk as well as the pool.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "audiofiles/peak_cache.h"
#include "audiofiles/wave_document.h"
#include "foundation/stream_helpers.h"
#include "platform/path_lookup.h"
#include "scripted_user_interface.h"
#include "song/seq_waves.h"
#include "support/audio_folders_scope.h"
#include "support/clip_song.h"
#include "support/damaged_input.h"
#include "support/song_fixtures.h"
#include "test_files.h"

using song_test::ClipSong;
using song_test::WriteSilentWav;

namespace {

std::vector<std::string> NamesOf(const TSeqWaves& pool)
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < pool.Count(); ++i)
        names.push_back(pool.GetEntry(i)->FileNameOnly());
    return names;
}

std::vector<uint8_t> SqWvOf(TSeqWaves& pool)
{
    TMemoryStream m;
    pool.Write(m);
    return m.Bytes();
}

} // namespace

TEST(SeqWaves, OneEntryPerFileSortedByName)
{
    ClipSong s;
    tlv_test::TempDir dir;
    WriteSilentWav(dir.File("b.wav"), 44100, 100);
    WriteSilentWav(dir.File("a.wav"), 44100, 100);
    const int32_t b = s.pool().AddFileByName(dir.File("b.wav"));
    const int32_t a = s.pool().AddFileByName(dir.File("a.wav"));
    // Blanks around the name are dropped, so the same file gives the same id and no second entry.
    EXPECT_EQ(s.pool().AddFileByName("  " + dir.File("b.wav") + " "), b);
    // The lookup ignores upper and lower case: B.WAV finds the entry of b.wav.
    EXPECT_EQ(s.pool().FindIdByFileName(dir.File("B.WAV")), b);
    {
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectMessage("missing.wav", mrNo);
        // Answering No to the message about the missing file gives -1, and the list of names below
        // shows that no entry was added.
        EXPECT_EQ(s.pool().AddFileByName(dir.File("missing.wav")), -1);
    }
    EXPECT_EQ(NamesOf(s.pool()), (std::vector<std::string>{"a.wav", "b.wav"}));

    const std::vector<uint8_t> first = SqWvOf(s.pool());
    TMemoryStream in(first);
    // The parts skipped take 4 + 2 + 4 + 4 + 2 = 16 bytes, so the first entry's id comes next. It
    // is the id of a.wav, which was added second, because entries are written in name order.
    in.SetPosition(16); // tag, version, count and the first entry's tag and version
    EXPECT_EQ(ReadInt32(in), a);

    ClipSong other;
    TMemoryStream again(first);
    EXPECT_EQ(other.pool().Read(again), int64_t(first.size()));
    EXPECT_EQ(SqWvOf(other.pool()), first);
    // Ids survive the round trip, so patterns saved with them still find their file.
    EXPECT_EQ(other.pool().FindById(b)->FileName(), dir.File("b.wav"));
}

TEST(SeqWaves, FileMovedIntoASubFolderIsFoundAgain)
{
    ClipSong s;
    tlv_test::TempDir dir;
    WriteSilentWav(dir.File("Loop.wav"), 44100, 100);
    const int32_t id = s.pool().AddFileByName(dir.File("Loop.wav"));
    const std::vector<uint8_t> stored = SqWvOf(s.pool());

    ClipSong later;
    tlv_test::WriteFileText(dir.File("song.cmc"), "song");
    // The stored path still points to Loop.wav beside this song file, where nothing is left. The
    // file now lies two folders further down.
    later.seq().FileName = dir.File("song.cmc");
    std::filesystem::create_directories(dir.File("takes/old"));
    // Moved, and its name's case changed on the way.
    std::filesystem::rename(dir.File("Loop.wav"), dir.File("takes/old/LOOP.WAV"));
    TMemoryStream in(stored);
    later.pool().Read(in);
    ASSERT_EQ(later.pool().Count(), 1);
    // The entry keeps its id but takes the path as found, with the spelling the file has on disk.
    EXPECT_EQ(later.pool().FindById(id)->FileName(), dir.File("takes/old/LOOP.WAV"));
}

// Put back later, the file repairs the song: the entry stays, flagged and closed, and is
// written back as it was read.
TEST(SeqWaves, EntryWhoseFileIsNowhereStaysFlaggedAndIsWrittenBack)
{
    ClipSong s;
    song_test::ByteWriter w;
    // Builds a pool chunk by hand: version 1 with one entry, and in it an entry of version 2 with
    // the id 77 and a path that does not exist.
    w.Tag("SqWv").I16(1).I32(1).Tag("WAVE").I16(2).I32(77).U8(1).Str("/nowhere/gone.wav");
    TMemoryStream in(w.b);
    EXPECT_EQ(s.pool().Read(in), int64_t(w.b.size()));
    ASSERT_EQ(s.pool().Count(), 1);
    const TSeqWave* entry = s.pool().FindById(77);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->Missing);
    EXPECT_EQ(entry->FileNameOnly(), "gone.wav");
    EXPECT_EQ(s.pool().MissingFiles, std::vector<std::string>{"/nowhere/gone.wav"});
    TMemoryStream out;
    s.pool().Write(out);
    EXPECT_EQ(out.Bytes(), w.b);
    // A clip on it keeps its id and plays nothing.
    TTrackClip* clip = s.ClipOn(s.master.patterns.AddPattern(77), 0);
    // The lookup finds no usable wave but must not clear the id, since the id is what links the
    // clip to the file should it turn up again.
    clip->AudioPattern()->ResolveWave();
    EXPECT_EQ(clip->AudioPattern()->WaveId, 77);
    EXPECT_EQ(clip->AudioPattern()->GetWave(), nullptr);
}

TEST(SeqWaves, RemovingAnEntryDetachesItsClipsAndUndoBringsItBack)
{
    ClipSong s;
    tlv_test::TempDir dir;
    WriteSilentWav(dir.File("kept.wav"), 44100, 4410);
    const int32_t id = s.pool().AddFileByName(dir.File("kept.wav"));
    TTrackClip* clip = s.ClipOn(s.master.patterns.AddPattern(id), 0);
    ASSERT_EQ(clip->AudioPattern()->WaveId, id);

    // The second argument asks for an undo step, and exactly one is recorded. The file stays on
    // disk, because undo has to open it again.
    s.pool().RemoveIds({id}, true);
    EXPECT_EQ(s.pool().FindById(id), nullptr);
    EXPECT_EQ(clip->AudioPattern()->WaveId, -1);
    ASSERT_EQ(s.master.steps.size(), 1u);
    EXPECT_EQ(s.master.steps[0].caption, "Clear Wave/s");
    EXPECT_EQ(s.master.steps[0].kind, 58);
    EXPECT_TRUE(plat::FileExists(dir.File("kept.wav")));

    // Undo: the pool takes the listed files back under their ids, then the master its image.
    TMemoryStream& before = *s.master.steps[0].before;
    // The stream holds the list of files first and after it a pattern id and a wave id.
    // ApplyIdList must run before the two reads, as it leaves the stream at the end of the list.
    before.SetPosition(0);
    s.pool().ApplyIdList(false, before);
    ASSERT_NE(s.pool().FindById(id), nullptr);
    const int32_t patternId = ReadInt32(before);
    const int32_t waveId = ReadInt32(before);
    EXPECT_EQ(patternId, clip->Pattern()->Id);
    // Set only after the pool has the entry back, so the pattern gets its wave again and not just
    // the number.
    clip->AudioPattern()->SetWaveId(waveId);
    EXPECT_EQ(clip->AudioPattern()->WaveId, id);
    EXPECT_NE(clip->AudioPattern()->GetWave(), nullptr);
}

TEST(SeqWaves, RemovingANewFileLeavesNoUndo)
{
    ClipSong s;
    tlv_test::TempDir dir;
    WriteSilentWav(dir.File("fresh.wav"), 44100, 100);
    const int32_t id = s.pool().AddFileByName(dir.File("fresh.wav"));
    // This flag turns the same RemoveIds call around: the file is deleted from disk, and as
    // nothing could be brought back, no undo step is kept.
    s.pool().FindById(id)->File->SetIsNewFile(true);
    s.pool().RemoveIds({id}, true);
    EXPECT_EQ(s.pool().Count(), 0);
    EXPECT_TRUE(s.master.steps.empty());
    EXPECT_FALSE(plat::FileExists(dir.File("fresh.wav")));
}

TEST(SeqWaves, PurgeAsksOnceAndNoDeletesNothing)
{
    ClipSong s;
    tlv_test::TempDir dir;
    const song_test::AudioFoldersScope audio(dir.Path(), dir.Path());
    for (const char* n : {"r1.wav", "r2.wav", "used.wav", "plain.wav"})
        WriteSilentWav(dir.File(n), 44100, 100);
    // Sends the peak cache into the temporary folder. It has to be set before PeakCacheFile works
    // out the paths below, or the test would write to the user's real cache.
    const tlv_test::ScopedEnv cache("XDG_CACHE_HOME", dir.File("cache"));
    const std::string r1Peaks = files::PeakCacheFile(dir.File("r1.wav")), otherPeaks = files::PeakCacheFile(dir.File("other.wav"));
    std::filesystem::create_directories(std::filesystem::path(r1Peaks).parent_path());
    tlv_test::WriteFileText(r1Peaks, "peaks");
    tlv_test::WriteFileText(otherPeaks, "peaks");
    const auto add = [&](const char* n, bool recorded) {
        const int32_t id = s.pool().AddFileByName(dir.File(n));
        s.pool().FindById(id)->Recorded = recorded;
        return id;
    };
    // Garbage is a recorded file that no clip uses. That fits r1 and r2; used.wav is recorded but
    // has a clip, and plain.wav has no clip but was not recorded.
    add("r1.wav", true);
    add("r2.wav", true);
    const int32_t used = add("used.wav", true);
    add("plain.wav", false);
    s.ClipOn(s.master.patterns.AddPattern(used), 0);
    ASSERT_TRUE(s.pool().AnyGarbage(false));
    {
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectMessage("There are unused audio files", mrNo);
        s.pool().PurgeGarbage(true, false);
    }
    // After No, the entries, the audio files and the peaks are all still there.
    EXPECT_EQ(s.pool().Count(), 4);
    for (const char* n : {"r1.wav", "r2.wav"})
        EXPECT_TRUE(plat::FileExists(dir.File(n))) << n;
    EXPECT_TRUE(plat::FileExists(r1Peaks));
    {
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectMessage("There are unused audio files", mrYes);
        s.pool().PurgeGarbage(true, false);
    }
    EXPECT_EQ(NamesOf(s.pool()), (std::vector<std::string>{"plain.wav", "used.wav"}));
    for (const char* n : {"r1.wav", "r2.wav"})
        EXPECT_FALSE(plat::FileExists(dir.File(n))) << n;
    EXPECT_FALSE(plat::FileExists(r1Peaks)) << "a purged file's peaks go with it";
    for (const char* n : {"used.wav", "plain.wav"})
        EXPECT_TRUE(plat::FileExists(dir.File(n))) << n;
    // No pool entry belongs to these peaks, so the purge has to leave them alone even though they
    // are in the same cache.
    EXPECT_TRUE(plat::FileExists(otherPeaks));
}

TEST(SeqWaves, DamagedReadersAreRefusedCleanly)
{
    ClipSong s;
    tlv_test::TempDir dir;
    WriteSilentWav(dir.File("x.wav"), 44100, 10);
    WriteSilentWav(dir.File("y.wav"), 44100, 10);
    s.pool().AddFileByName(dir.File("x.wav"));
    s.pool().AddFileByName(dir.File("y.wav"));
    TMemoryStream ids;
    s.pool().WriteIdList(ids);
    song_test::ExpectDamagedReadsSafe({
        song_test::Refusable(SqWvOf(s.pool()),
                             [&](TStream& in) {
                                 // Each read gets a new pool, so entries from an earlier damaged
                                 // read cannot affect the next one.
                                 TSeqWaves pool(&s.seq());
                                 return pool.Read(in);
                             }),
        song_test::Refusable(ids.Bytes(),
                             [](TStream& in) {
                                 TSeqWaveInfoArray info;
                                 TSeqWaves::ReadIdList(in, info);
                                 // The id list reader is judged by how far it moved the stream,
                                 // where the pool's Read returns the number of bytes itself.
                                 return in.Position();
                             }),
    });
}
