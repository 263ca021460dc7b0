/*
 * Checks how a clip turns its position, start offset, duration and pattern into song times, and
 * how clips are unlinked, snapped, sorted, selected, played from a position and stored. Each test
 * builds its own ClipSong, fills a pattern held by its master and places clips over it, so that
 * several clips can share one pattern. The storage tests write to a stream or file, read into
 * another clip or track, and write again to compare the bytes. The last test sorts the root
 * folder's children by channel.
 */
#include <gtest/gtest.h>

#include "foundation/stream_helpers.h"
#include "scripted_user_interface.h"
#include "song/sequencer_track.h"
#include "song/track_clip.h"
#include "support/clip_song.h"
#include "support/damaged_input.h"
#include "support/song_fixtures.h"
#include "test_files.h"

using song_test::ClipSong;
using song_test::Ev;

namespace {

// The times a clip works out, gathered so that a table row can state them together. Position is
// the song tick where pattern tick 0 falls, and Start adds the offset: position 100 with offset 50
// starts at 150. patternLength alone is counted in the pattern's own ticks.
struct Extent {
    int32_t position, start, end, contentEnd, patternLength;
};

Extent ExtentOf(const TTrackClip& c) { return {c.Position(), c.Start, c.End, c.ContentEnd, c.PatternLength}; }

// Returns the clip's block as a byte vector of its own, so a test can compare it, cut it short or
// alter it without touching the clip.
std::vector<uint8_t> ChunkOf(const TTrackClip& c)
{
    TMemoryStream s;
    c.WriteChunk(s);
    return s.Bytes();
}

} // namespace

TEST(TrackClip, RecalculateTable)
{
    enum PatternKind { None, Empty, Notes, MissingId };
    struct Case {
        const char* name;
        PatternKind pattern;
        int32_t position, offset, duration;
        // The notes pattern is 200 + 40 + 1 = 241 ticks long, while the content ends where the
        // last event starts, at 200. With position 100 and offset -300 the start would be -200, so
        // the position moves up by 200 to 300: start 0, end 300 + 241 = 541, content end 500. The
        // empty pattern's 1920 is 16 quarters of 120 ticks.
        Extent want;
    };
    // The notes pattern: a note at 0 and one at 200 lasting 40 ticks.
    const Case cases[] = {
        {"no pattern", None, 0, 0, -1, {0, 0, 1, 1, 1}},
        {"empty MIDI pattern runs 16 quarters", Empty, 0, 0, -1, {0, 0, 1920, 1920, 1920}},
        {"duration 0 runs to the pattern end", Notes, 0, 0, 0, {0, 0, 241, 200, 241}},
        {"duration -1 alike", Notes, 0, 0, -1, {0, 0, 241, 200, 241}},
        {"duration cuts the content", Notes, 0, 0, 100, {0, 0, 100, 100, 241}},
        {"start before 0 moves right", Notes, 100, -300, -1, {300, 0, 541, 500, 241}},
        {"offset past the end keeps one tick", Notes, 0, 300, -1, {0, 300, 301, 200, 241}},
        {"unknown pattern id leaves the clip empty", MissingId, 50, 0, -1, {50, 50, 51, 51, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClipSong s;
        TPattern* p = nullptr;
        // p stays null for both None and MissingId; the two rows part below, where one of them is
        // given an id.
        if (c.pattern != None && c.pattern != MissingId) p = s.master.patterns.AddPattern(-1);
        if (c.pattern == Notes) {
            p->Add(Ev(144, 0, 60, 100, 10));
            p->Add(Ev(144, 200, 62, 100, 40));
        }
        TTrackClip* clip = s.ClipOn(p, c.position, c.offset, c.duration);
        if (c.pattern == MissingId) {
            // The clip keeps an id that no pattern answers to, and Pattern() gives null. Its times
            // are then those of a clip without a pattern: one tick long, from its position.
            clip->SetPatternId(123456);
            EXPECT_EQ(clip->PatternId, 123456);
            EXPECT_EQ(clip->Pattern(), nullptr);
        }
        const Extent e = ExtentOf(*clip);
        EXPECT_EQ(e.position, c.want.position);
        EXPECT_EQ(e.start, c.want.start);
        EXPECT_EQ(e.end, c.want.end);
        EXPECT_EQ(e.contentEnd, c.want.contentEnd);
        EXPECT_EQ(e.patternLength, c.want.patternLength);
        // Two rules for every row: a clip lasts at least one tick, and its content does not reach
        // past its end. ContentEnd may still lie before Start: with offset 300 the pattern is over
        // at 241, so End is held at 301 while ContentEnd stays at 200.
        EXPECT_GT(clip->End, clip->Start);
        EXPECT_LE(clip->ContentEnd, clip->End);
    }
}

// The question comes up only when the clip has both an offset and a duration limit; a duration of
// -1 is no limit. With just one of them the clip is unlinked without asking.
TEST(TrackClip, UnlinkAskAsksOnlyWithOffsetAndDuration)
{
    struct Case {
        int32_t offset, duration;
        bool asks;
    };
    for (const Case c : {Case{0, 100, false}, Case{20, -1, false}, Case{20, 100, true}}) {
        SCOPED_TRACE(testing::Message() << c.offset << " " << c.duration);
        ClipSong s;
        TPattern* p = s.master.patterns.AddPattern(-1);
        p->Add(Ev(144, 30, 60, 100, 10));
        TTrackClip* a = s.ClipOn(p, 0, c.offset, c.duration);
        // The second clip makes p a shared pattern, so that there is a link to break.
        s.ClipOn(p, 1000);
        tlv_test::ScriptedUserInterface ui;
        // No declines the adjusted times, not the unlinking itself, which is why the checks below
        // are the same for all three rows.
        if (c.asks) ui.ExpectMessage("Unlink with adjusted times?", mrNo);
        EXPECT_TRUE(a->UnlinkAsk());
        EXPECT_NE(a->Pattern(), p);
        EXPECT_EQ(p->Clips.Count(), 1);
        EXPECT_FALSE(a->IsLinked());
    }
}

// The clip shows 150 ticks from pattern tick 100, so the notes at 100 and 200 are inside and those
// at 0 and 400 are not. The two are copied 100 ticks earlier and the position goes from 1000 to
// 1100, so they still fall on song ticks 1100 and 1200.
TEST(TrackClip, UnlinkWithAdjustedTimesKeepsTheMaterialFromTheStart)
{
    ClipSong s;
    TPattern* p = s.master.patterns.AddPattern(-1);
    p->SetName("Riff");
    // The key follows from the time, 60 plus one for every 100 ticks, so a note can be recognised
    // after it has moved: the one at 100 has key 61.
    for (int32_t t : {0, 100, 200, 400})
        p->Add(Ev(144, t, 60 + t / 100, 100, 10));
    TTrackClip* a = s.ClipOn(p, 1000, 100, 150);
    s.ClipOn(p, 3000);
    ASSERT_TRUE(a->IsLinked());
    EXPECT_TRUE(a->UnlinkWith(true));
    TPattern* own = a->Pattern();
    ASSERT_NE(own, p);
    EXPECT_EQ(own->Name, "Riff");
    EXPECT_EQ(a->Start, 1100);
    EXPECT_EQ(a->Position(), 1100);
    EXPECT_EQ(a->StartOffset(), 0);
    // The new pattern holds just the wanted material, so the clip needs no limit and runs to the
    // pattern's end.
    EXPECT_EQ(a->Duration(), -1);
    std::vector<std::pair<int32_t, int32_t>> notes;
    for (int32_t i = 0; i < own->Count(); ++i)
        if (own->Event(i)->Kind == 144) notes.push_back({own->Event(i)->Time, own->Event(i)->Data1});
    EXPECT_EQ(notes, (std::vector<std::pair<int32_t, int32_t>>{{0, 61}, {100, 62}}));
    EXPECT_EQ(p->Count(), 4); // the old pattern keeps its events
}

// The start goes to the nearest grid line: 170 is 50 past 120 and falls back, 190 is 70 past and
// goes on to 240. Without an offset the position itself moves. With one, the position stays if the
// snapped start lies after it, and the offset becomes the difference, as 240 - 200 = 40.
TEST(TrackClip, SnapStartOnFixedGrids)
{
    struct Case {
        int32_t position, offset, grid;
        int32_t wantPosition, wantOffset;
    };
    const Case cases[] = {
        {130, 0, 120, 120, 0},   {170, 0, 120, 120, 0},
        {190, 0, 120, 240, 0},   {100, 50, 120, 100, 20}, // start 150 snaps to 120, after the position: a new offset
        {200, 10, 120, 200, 40},                          // start 210 snaps to 240
        {130, 20, 120, 120, 0}, // start 150 snaps to 120, before the position: the offset goes
        {130, 20, 1, 130, 20},  // no snap
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.position << "+" << c.offset << " grid " << c.grid);
        ClipSong s;
        TTrackClip* clip = s.ClipOn(s.master.patterns.AddPattern(-1), c.position, c.offset);
        clip->SnapStart(c.grid);
        EXPECT_EQ(clip->Position(), c.wantPosition);
        EXPECT_EQ(clip->StartOffset(), c.wantOffset);
    }
}

TEST(TrackClips, SelectionOverlapsCountAndSort)
{
    ClipSong s;
    TPattern* p = s.master.patterns.AddPattern(-1);
    p->Add(Ev(144, 0, 60, 100, 10));
    p->Add(Ev(144, 50, 60, 100, 10));
    // Clips starting at 300, 100, 0, 100 (the second 100 shorter).
    TTrackClip* c300 = s.ClipOn(p, 300);
    TTrackClip* c100 = s.ClipOn(p, 100);
    TTrackClip* c0 = s.ClipOn(p, 0);
    TTrackClip* c100short = s.ClipOn(p, 100, 0, 20);
    TTrackClips& clips = s.track->Clips;
    // Clips are ordered by start, and at equal starts the shorter comes first, although c100short
    // was added after c100.
    clips.Sort();
    ASSERT_EQ(clips.Count(), 4);
    EXPECT_EQ(clips.GetClip(0), c0);
    EXPECT_EQ(clips.GetClip(1), c100short);
    EXPECT_EQ(clips.GetClip(2), c100);
    EXPECT_EQ(clips.GetClip(3), c300);
    // Counts the clips starting at or before the tick, not just those at it: 0, 100 and 100 give
    // 3.
    EXPECT_EQ(clips.CountStartedAt(100), 3);
    EXPECT_EQ(clips.CountStartedAt(-1), 0);

    // The range leaves out its upper bound, but the tick at ContentEnd still belongs to the clip.
    // So [50, 60) overlaps and [51, 60) does not, even though the clip's End, after the last
    // note's 10 ticks, is later.
    struct Range {
        int32_t from, to;
        bool want;
    };
    // c0 spans Start 0 to ContentEnd 50.
    for (const Range r : {Range{50, 60, true}, Range{51, 60, false}, Range{0, 1, true}, Range{-10, 0, false},
                          Range{-10, 100, true}, Range{10, 20, true}}) {
        SCOPED_TRACE(testing::Message() << "[" << r.from << ", " << r.to << ")");
        EXPECT_EQ(TTrackClips::Overlaps(*c0, r.from, r.to), r.want);
    }

    // The clip at 300 stays unselected because the range stops before its upper bound.
    s.track->SelectClipsInRange(100, 300, 1, true);
    EXPECT_FALSE(c0->Selected);
    EXPECT_TRUE(c100->Selected);
    EXPECT_TRUE(c100short->Selected);
    EXPECT_FALSE(c300->Selected);
    // The clips' own Selected flags are set before this call; the track's summary flag is checked
    // after it.
    s.track->ProcessChanges();
    EXPECT_EQ(s.track->HasSelectedClip, 1);
    s.track->SelectAllClips(false);
    EXPECT_FALSE(clips.AnySelected());
    // The track's content lasts to the End of its last clip, not to that clip's ContentEnd.
    EXPECT_EQ(s.track->ContentEnd, c300->End);
}

TEST(TrackClips, TrackOperations)
{
    ClipSong s;
    TTrackClip* a = s.track->AddClipAt(240, -1);
    ASSERT_NE(a->Pattern(), nullptr);
    EXPECT_EQ(a->Start, 240);
    EXPECT_EQ(s.track->GetClipById(a->Id), a);
    EXPECT_FALSE(s.track->IsClipIdFree(a->Id));
    a->Pattern()->Add(Ev(144, 0, 60, 100, 10));
    a->Pattern()->Add(Ev(144, 100, 62, 100, 10));
    TTrackClip* b = s.track->AddClipAt(2000, -1);
    // Prepares playback from the middle of the song: a began at 240 and goes into PlayingClips,
    // while b at 2000 is still to come and is the one NextClipIndex points to.
    s.track->ResetAtPosition(290);
    ASSERT_EQ(s.track->PlayingClips.Count(), 1);
    EXPECT_EQ(s.track->PlayingClips.GetClip(0), a);
    EXPECT_EQ(s.track->NextClipIndex, 1);
    // Tick 290 lies 50 into the clip: the next event is the note at 100.
    EXPECT_EQ(a->Pattern()->Event(a->EventIndex)->Time, 100);
    s.master.selected.Add(b);
    // The id is read before the removal, so the checks after it need not touch b. RemoveClip must
    // also drop the clip from the master's selection, or a pointer to it would remain there.
    const int32_t bId = b->Id;
    s.track->RemoveClip(b);
    EXPECT_EQ(s.track->GetClipById(bId), nullptr);
    EXPECT_EQ(s.master.selected.Count(), 0);
    EXPECT_EQ(s.track->Clips.Count(), 1);
}

TEST(TrackClip, ChunksRoundTripByteExact)
{
    ClipSong s;
    TPattern* p = s.master.patterns.AddPattern(-1);
    p->Add(Ev(144, 0, 60, 100, 10));
    p->Add(Ev(144, 300, 60, 100, 30));
    TTrackClip* a = s.ClipOn(p, 480, 20, 200);
    a->SetSelected(true);
    s.ClipOn(p, 1000);
    const std::vector<uint8_t> clip = ChunkOf(*a);
    ASSERT_EQ(clip.size(), 39u);

    TTrackClip fresh(s.track);
    TMemoryStream in(clip);
    // ReadChunk returns the number of bytes it took. The clip finds p again through the stored
    // pattern id, as its track belongs to the same song.
    EXPECT_EQ(fresh.ReadChunk(in), 39);
    EXPECT_EQ(fresh.Pattern(), p);
    EXPECT_EQ(ChunkOf(fresh), clip);

    // Version 1 has no content end: it is recomputed.
    std::vector<uint8_t> v1(clip.begin(), clip.begin() + 35);
    // Byte 4 holds the version. The 35 bytes are the block without its last four, where the
    // content end stands.
    v1[4] = 1;
    TTrackClip old(s.track);
    TMemoryStream in1(v1);
    EXPECT_EQ(old.ReadChunk(in1), 35);
    EXPECT_EQ(old.ContentEnd, a->ContentEnd);

    // A whole track with its clips.
    TMemoryStream track;
    s.track->SaveToStream(track);
    TSequencerTrack* copy = s.song.AddTrack();
    // Writing left the stream at its end, so it has to go back to the start before it can be read.
    track.SetPosition(0);
    EXPECT_EQ(copy->LoadFromStream(track), track.Size());
    ASSERT_EQ(copy->Clips.Count(), 2);
    TMemoryStream again;
    copy->SaveToStream(again);
    EXPECT_EQ(again.Bytes(), track.Bytes());
    // The copied clip plays p itself: loading a track links to the song's patterns and does not
    // duplicate them.
    EXPECT_EQ(copy->Clips.GetClip(0)->Pattern(), p);
}

TEST(TrackClip, ClipFileScalesTimesToTheSongResolution)
{
    ClipSong s;
    s.seq().SetTicksPerQuarter(96);
    TPattern* p = s.master.patterns.AddPattern(-1);
    p->SetName("Groove");
    p->Add(Ev(144, 96, 60, 100, 48));
    TTrackClip* a = s.ClipOn(p, 0);
    tlv_test::TempDir dir;
    const std::string file = dir.File("groove.xclip");
    const int64_t written = a->SaveToFile(file);
    ASSERT_GT(written, 0);

    TMemoryStream first;
    // These bytes are taken while the song still runs at 96 ticks, for the comparison at the end.
    a->WriteClipFile(first);
    s.seq().SetTicksPerQuarter(120);
    TTrackClip* b = s.track->AddClip();
    EXPECT_EQ(b->LoadFromFile(file, 960), written);
    ASSERT_NE(b->Pattern(), nullptr);
    // A clip file brings its own pattern, so loading adds a new one even though p is still in the
    // song.
    EXPECT_NE(b->Pattern(), p);
    EXPECT_EQ(b->Pattern()->Name, "Groove");
    // Times grow by 120 / 96: the note at 96 moves to 120 and its duration of 48 becomes 60.
    EXPECT_EQ(b->Pattern()->Event(0)->Time, 120);
    EXPECT_EQ(b->Pattern()->Event(0)->Duration, 60);
    EXPECT_EQ(b->Position(), 960);

    // Read back at the same resolution the file is the same bytes.
    s.seq().SetTicksPerQuarter(96);
    TTrackClip* c = s.track->AddClip();
    EXPECT_EQ(c->LoadFromFile(file, 0), written);
    TMemoryStream second;
    c->WriteClipFile(second);
    EXPECT_EQ(song_test::WithoutPatternId(second.Bytes()), song_test::WithoutPatternId(first.Bytes()));
    // Only the pattern id tells the two files apart, since c received a new pattern of its own.
    EXPECT_NE(second.Bytes(), first.Bytes());
}

TEST(TrackClip, ClipFileWithoutResolutionIsRefused)
{
    ClipSong s;
    song_test::ByteWriter w;
    w.Tag("CLiP").I16(1).I32(0).U8(0);
    TMemoryStream in(w.b);
    TTrackClip* b = s.track->AddClip();
    // The refusal must leave no half-built pattern behind, so the count is taken before the read
    // and compared after it.
    const int32_t before = s.master.patterns.Count();
    EXPECT_THROW(b->ReadClipFile(in, 0), EReadError);
    EXPECT_EQ(s.master.patterns.Count(), before);
    EXPECT_EQ(b->Pattern(), nullptr);
}

TEST(TrackClip, DamagedChunksAreRefusedCleanly)
{
    ClipSong s;
    TPattern* p = s.master.patterns.AddPattern(-1);
    p->Add(Ev(144, 0, 60, 100, 10));
    s.ClipOn(p, 100, 10, 50);
    s.ClipOn(p, 500);
    TMemoryStream list;
    s.track->Clips.WriteChunk(list);
    TMemoryStream file;
    s.track->Clips.GetClip(0)->WriteClipFile(file);
    // Each reader starts from a new list or clip, so no partly filled object is carried into the
    // next read.
    song_test::ExpectDamagedReadsSafe({
        song_test::Refusable(list.Bytes(),
                             [&](TStream& in) {
                                 TTrackClips clips;
                                 clips.OwnsClips = true;
                                 return clips.ReadChunk(in, s.track);
                             }),
        song_test::Refusable(file.Bytes(),
                             [&](TStream& in) {
                                 TTrackClip clip(s.track);
                                 return clip.ReadClipFile(in, 0);
                             }),
    });

    // A cut clip block applies nothing.
    std::vector<uint8_t> cut = ChunkOf(*s.track->Clips.GetClip(0));
    cut.resize(20);
    TTrackClip clip(s.track);
    const int32_t id = clip.Id;
    TMemoryStream in(cut);
    EXPECT_THROW(clip.ReadChunk(in), EReadError);
    EXPECT_EQ(clip.Id, id);
    // A failed read also puts the stream back to where the block began.
    EXPECT_EQ(in.Position(), 0);
}

// Tracks on the same channel keep the order in which they were added, so ch1 stays ahead of ch1b.
TEST(TrackList, SortByChannelPutsFoldersFirstThenChannels)
{
    song_test::SongSetup song;
    TSequencerTrack* ch5 = song.AddTrack(ttMidi, 1, 5);
    auto* folder = new TTrackFolder(&song.seq.Tracks(), &song.seq);
    folder->SetParent(&song.seq.Root());
    TSequencerTrack* ch1 = song.AddTrack(ttMidi, 1, 1);
    TSequencerTrack* ch1b = song.AddTrack(ttMidi, 1, 1);
    TTrackList& children = song.seq.Root().Children;
    children.SortByChannel();
    ASSERT_EQ(children.Count(), 4);
    EXPECT_EQ(children.GetTrackObject(0), folder);
    EXPECT_EQ(children.GetTrackObject(1), ch1);
    EXPECT_EQ(children.GetTrackObject(2), ch1b);
    EXPECT_EQ(children.GetTrackObject(3), ch5);
}
