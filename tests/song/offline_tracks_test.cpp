/*
 * Fills the song's list of frozen tracks with clips that point to silent wave files, then checks
 * storing, reading, playing ranges and clean-up. OffLOf writes a list to bytes and
 * TOfflineTracks::Read brings it back, which also stands for reopening a project. Sequencer tracks
 * refer to a frozen track by its id, so the ids must survive that trip. Deleting a track may
 * remove its files too, but only those the list owns.
 */
#include <gtest/gtest.h>

#include "audiofiles/wave_document.h"
#include "platform/path_lookup.h"
#include "song/offline_tracks.h"
#include "song/sequencer_track.h"
#include "support/audio_folders_scope.h"
#include "support/clip_song.h"
#include "support/damaged_input.h"
#include "test_files.h"

using song_test::ClipSong;
using song_test::WriteSilentWav;

namespace {

// Writing is not free of side effects: it clears NewSinceSave on the tracks, so a test must set
// that mark before calling this.
std::vector<uint8_t> OffLOf(TOfflineTracks& list)
{
    TMemoryStream m;
    list.Write(m);
    return m.Bytes();
}

// Makes one real file per name and lays the clips end to end, 480 ticks each: the first covers 0
// to 480, the second 480 to 960. The files have to exist because RemoveMissing drops clips whose
// file is gone.
TOfflineTrack* Frozen(TOfflineTracks& list, const tlv_test::TempDir& dir, const std::vector<std::string>& names)
{
    TOfflineTrack* t = list.AddTrack();
    int32_t tick = 0;
    for (const std::string& n : names) {
        WriteSilentWav(dir.File(n), 44100, 441);
        t->AddClip({dir.File(n), tick, tick + 480, 0.5f});
        tick += 480;
    }
    return t;
}

} // namespace

TEST(OfflineTracks, ChunkRoundTripsByteExactAndClearsTheNewMark)
{
    ClipSong s;
    tlv_test::TempDir dir;
    TOfflineTrack* a = Frozen(s.master.frozen, dir, {"freeze_offline1.wav", "freeze_offline2.wav"});
    a->NewSinceSave = 1;
    Frozen(s.master.frozen, dir, {"freeze_offline3.wav"});
    const std::vector<uint8_t> first = OffLOf(s.master.frozen);
    EXPECT_EQ(a->NewSinceSave, 0);

    TOfflineTracks copy;
    TMemoryStream in(first);
    // Read returns the number of bytes it used, so this also proves that nothing of the chunk was
    // left over.
    EXPECT_EQ(copy.Read(in), int64_t(first.size()));
    ASSERT_EQ(copy.Count(), 2);
    EXPECT_EQ(copy.GetTrack(0)->Id, a->Id);
    EXPECT_FLOAT_EQ(copy.GetTrack(0)->GetClip(1)->Gain, 0.5f);
    // Writing the copy again compares every stored field at once, including those not checked one
    // by one above.
    EXPECT_EQ(OffLOf(copy), first);
}

TEST(OfflineTracks, MissingFilesAreDroppedAndAnEmptiedTrackGoes)
{
    ClipSong s;
    tlv_test::TempDir dir;
    // Ids are kept here, not pointers, because the list is cleared and read again below, which
    // replaces its track objects.
    const int32_t keepId = Frozen(s.master.frozen, dir, {"k1.wav", "gone1.wav"})->Id;
    TOfflineTrack* lost = Frozen(s.master.frozen, dir, {"gone2.wav"});
    const int32_t lostId = lost->Id;
    const std::vector<uint8_t> stored = OffLOf(s.master.frozen);
    std::remove(dir.File("gone1.wav").c_str());
    std::remove(dir.File("gone2.wav").c_str());
    s.master.frozen.Clear();
    TMemoryStream in(stored);
    s.master.frozen.Read(in);
    TSequencerTrack* frozenTrack = s.song.AddTrack(ttSynth);
    // Linked before RemoveMissing so there is a reference to undo. The check below also shows that
    // Read alone keeps a track whose file is gone.
    frozenTrack->SetOfflineTrackId(lostId);
    ASSERT_NE(frozenTrack->OfflineTrack(), nullptr);

    s.master.frozen.RemoveMissing();
    ASSERT_EQ(s.master.frozen.Count(), 1);
    EXPECT_EQ(s.master.frozen.GetTrack(0)->Id, keepId);
    EXPECT_EQ(s.master.frozen.GetTrack(0)->Count(), 1);
    // The track that named the lost one plays its clips again.
    EXPECT_EQ(frozenTrack->OfflineTrack(), nullptr);
    // An id that no longer names a track is not stored; the field becomes -1, the value for no
    // frozen track.
    frozenTrack->SetOfflineTrackId(lostId);
    EXPECT_EQ(frozenTrack->OfflineTrackId, -1);
}

TEST(OfflineTracks, ClipPlaysOnlyInsideItsRangeAndNeverWithEndTickZero)
{
    struct Case {
        int32_t start, end, tick;
        bool plays;
    };
    // The start tick belongs to the clip and the end tick does not: 0 to 480 plays at 0 but not at
    // 480. The second case lies inside its range, -5 between -10 and 0, and still stays silent
    // because its end is 0.
    const Case cases[] = {
        {0, 0, 0, false}, {-10, 0, -5, false}, {0, 480, 0, true}, {0, 480, 480, false}, {100, 480, 99, false}};
    TOfflineClip clip(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << ".." << c.end << " at " << c.tick);
        clip.StartTick = c.start;
        clip.EndTick = c.end;
        EXPECT_EQ(clip.PlaysAt(c.tick), c.plays);
    }
}

TEST(OfflineTracks, DeleteTrackDeletesExactlyItsOwnFiles)
{
    ClipSong s;
    tlv_test::TempDir dir;
    // Makes the temporary folder the audio folder for this test. Files outside the frozen-track
    // folder are not deleted, so the deletions below depend on it.
    const song_test::AudioFoldersScope audio(dir.Path(), dir.Path(), dir.Path());
    TOfflineTrack* a = Frozen(s.master.frozen, dir, {"a1.wav", "a2.wav"});
    Frozen(s.master.frozen, dir, {"b1.wav"});
    WriteSilentWav(dir.File("bystander.wav"), 44100, 10);
    s.master.frozen.PrepareAll(48000);
    // The step is the file's rate divided by the output rate, here 0.91875 source frames per
    // output frame.
    EXPECT_DOUBLE_EQ(a->GetClip(0)->RateStep, 44100.0 / 48000.0);
    s.master.frozen.DeleteTrack(a->Id);
    EXPECT_EQ(s.master.frozen.Count(), 1);
    for (const char* gone : {"a1.wav", "a2.wav"})
        EXPECT_FALSE(plat::FileExists(dir.File(gone))) << gone;
    for (const char* kept : {"b1.wav", "bystander.wav"})
        EXPECT_TRUE(plat::FileExists(dir.File(kept))) << kept;
    // The bystander is in the same folder, but no clip names it, so it must outlast even this
    // call.
    s.master.frozen.DeleteAll();
    EXPECT_FALSE(plat::FileExists(dir.File("b1.wav")));
    EXPECT_TRUE(plat::FileExists(dir.File("bystander.wav")));
}

// A list read from a file, or a file outside the frozen-track folder, never authorises a
// deletion; only this run's frozen files in that folder go.
TEST(OfflineTracks, OnlyThisRunsFilesInTheFrozenFolderAreDeleted)
{
    struct Case {
        const char* name;
        bool readFromFile, inFrozenFolder, deleted;
    };
    const Case cases[] = {
        {"made now, in the folder", false, true, true},
        {"made now, outside", false, false, false},
        {"read from a file, in the folder", true, true, false},
        {"read from a file, outside", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClipSong s;
        tlv_test::TempDir dir;
        const song_test::AudioFoldersScope audio(dir.File("audio"));
        tlv_test::TempDir outside;
        const tlv_test::TempDir& home = c.inFrozenFolder ? dir : outside;
        const std::string place = c.inFrozenFolder ? "audio/offline/f.wav" : "f.wav";
        WriteSilentWav(home.File(place), 44100, 441);
        TOfflineTrack* t = s.master.frozen.AddTrack();
        t->AddClip({home.File(place), 0, 480, 1.0f});
        int32_t id = t->Id;
        // Goes through bytes and back, as a loaded project would. The file on disk is the same as
        // before; only the list's claim to it is lost.
        if (c.readFromFile) {
            const std::vector<uint8_t> stored = OffLOf(s.master.frozen);
            s.master.frozen.Clear();
            TMemoryStream in(stored);
            s.master.frozen.Read(in);
            id = s.master.frozen.GetTrack(0)->Id;
        }
        EXPECT_EQ(s.master.frozen.GetTrack(0)->OwnsFiles(), c.deleted);
        s.master.frozen.DeleteTrack(id);
        // The track leaves the list in all four cases; ownership decides only whether its file
        // goes with it.
        EXPECT_EQ(s.master.frozen.Count(), 0);
        EXPECT_EQ(plat::FileExists(home.File(place)), !c.deleted);
    }
}

TEST(OfflineTracks, DamagedChunkIsRefusedCleanly)
{
    ClipSong s;
    tlv_test::TempDir dir;
    Frozen(s.master.frozen, dir, {"d1.wav", "d2.wav"});
    Frozen(s.master.frozen, dir, {"d3.wav"});
    song_test::ExpectDamagedReadsSafe({song_test::Refusable(OffLOf(s.master.frozen), [](TStream& in) {
        // Each read starts with a new list, so nothing left by one damaged chunk can influence the
        // next. The source has a track with two clips and a track with one, so damage can fall on
        // either a track or a clip.
        TOfflineTracks list;
        return list.Read(in);
    })});
}
