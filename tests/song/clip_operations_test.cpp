/*
 * Exercises the clip edits of a song (split, offset removal, linking, chopping, insertion,
 * merging) on a track of five notes. The tests record what the track sounds like, the byte image
 * of the song or the number of undo steps, run an operation and compare. Questions to the user are
 * answered in advance by a scripted interface that lives around the call, and dialogs by hooks
 * that a test sets and clears again. An undo rebuilds the song's objects, so clips are fetched
 * anew after it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/dispatcher.h"
#include "song/clip_merge.h"
#include "song/clip_operations.h"
#include "scripted_user_interface.h"
#include "support/heard_notes.h"
#include "support/project_song.h"

namespace {

using Notes = song_test::HeardNotes;
using song_test::Heard;

struct Song : song_test::ProjectSong {

    Song()
    {
        // The dispatcher is one instance for the whole process, so what an earlier test left in it
        // is dropped before the track is added.
        plat::Dispatcher::Instance().Clear();
        AddTrack("Keys", ttMidi, 0, {{0, 60}, {240, 62}, {480, 64}, {960, 65}, {1440, 67}});
    }

    // Looked up each time: an undo reads the tree again.
    TSequencerTrack& Track(int32_t i = 0) { return *seq.Tracks().GetTrack(i); }
    TTrackClip& Clip(int32_t i = 0, int32_t track = 0) { return *Track(track).Clips.GetClip(i); }

    std::vector<uint8_t> Image()
    {
        TMemoryStream m;
        master.SaveToStream(m);
        return m.Bytes();
    }
    void Select(TTrackClip& c)
    {
        song::ListUpdate u(*c.Track());
        c.SetSelected(true);
    }
    int32_t Steps() { return master.UndoManager().Count(); }
};

// One undo step that brings the song back byte for byte.
template <typename F> void ExpectOneUndoStep(Song& s, F&& operation)
{
    // Leaves the song as it was before the call, so a test that wants to look at the result runs
    // the operation a second time. A failed ASSERT here returns from this helper only, not from
    // the test.
    const std::vector<uint8_t> before = s.Image();
    const int32_t steps = s.Steps();
    ASSERT_TRUE(operation());
    ASSERT_EQ(s.Steps(), steps + 1);
    ASSERT_NE(s.Image(), before);
    ASSERT_TRUE(s.master.UndoStep());
    EXPECT_EQ(s.Image(), before);
}

TEST(ClipOperations, SplitCutsOnlyInsideTheClipAndSoundsTheSame)
{
    struct Case {
        int32_t duration, tick;
        bool splits;
        int32_t secondDuration;
    };
    // The clip starts at 0, so the tick is also the length of the first part: 1200 split at 500
    // gives 500 and 700. An open duration of -1 stays open in the second part. Either edge is
    // refused, as one part would be empty.
    const Case cases[] = {
        {-1, 0, false, 0},      // at Start
        {1200, 1200, false, 0}, // at End
        {-1, 500, true, -1},    // plays on to the pattern's end
        {1200, 500, true, 700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tick);
        Song s;
        s.Clip().SetDuration(c.duration);
        const Notes heard = Heard(s.Track());
        const int32_t steps = s.Steps();
        EXPECT_EQ(song::SplitClip(s.master, s.Clip(), c.tick), c.splits);
        EXPECT_EQ(Heard(s.Track()), heard);
        if (!c.splits) {
            EXPECT_EQ(s.Track().Clips.Count(), 1);
            EXPECT_EQ(s.Steps(), steps);
            continue;
        }
        ASSERT_EQ(s.Track().Clips.Count(), 2);
        const TTrackClip& second = s.Clip(1);
        EXPECT_EQ(s.Clip().Duration(), c.tick);
        EXPECT_EQ(second.Start, c.tick);
        EXPECT_EQ(second.Duration(), c.secondDuration);
        EXPECT_EQ(second.Pattern(), s.Clip().Pattern());
        EXPECT_EQ(s.Steps(), steps + 1);
        EXPECT_EQ(s.master.UndoManager().Items(s.Steps() - 1)->Kind, song::kUndoSplitClip);
    }
    Song s;
    ExpectOneUndoStep(s, [&] { return song::SplitClip(s.master, s.Clip(), 700); });
}

TEST(ClipOperations, NothingChangesWhileRecording)
{
    Song s;
    s.Select(s.Clip());
    s.Clip().SetStartOffset(240);
    s.seq.Playing = true;
    s.seq.Recording = true;
    const std::vector<uint8_t> before = s.Image();
    const int32_t steps = s.Steps();
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("not available during recording", mrOk).ExpectMessage("not available during recording", mrOk);
    EXPECT_FALSE(song::SplitClip(s.master, s.Clip(), 700));
    EXPECT_FALSE(song::RemoveOffsets(s.master));
    EXPECT_EQ(s.Image(), before);
    EXPECT_EQ(s.Steps(), steps);
    s.seq.Playing = false;
    s.seq.Recording = false;
}

TEST(ClipOperations, RemoveOffsetsKeepsTheFirstHeardEventAndTheSound)
{
    Song s;
    s.Clip().BeginUpdate();
    s.Clip().SetStartOffset(240); // the note at 240 is the first one heard
    s.Clip().SetDuration(960);
    s.Clip().EndUpdate();
    s.Select(s.Clip());
    const Notes heard = Heard(s.Track());
    ASSERT_EQ(heard.front(), (std::pair<int32_t, int32_t>{240, 62}));
    ExpectOneUndoStep(s, [&] { return song::RemoveOffsets(s.master); });
    ASSERT_TRUE(song::RemoveOffsets(s.master));
    EXPECT_EQ(Heard(s.Track()), heard);
    EXPECT_EQ(s.Clip().Position(), 240);
    EXPECT_EQ(s.Clip().StartOffset(), 0);
    // The open duration plays to the pattern's end, so the sound can only be the same if the note
    // at 1440, hidden by the old duration, has left the pattern too.
    EXPECT_EQ(s.Clip().Duration(), -1);
    EXPECT_EQ(s.Clip().Pattern()->Event(0)->Time, 0);

    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("No clips with offsets in selection.", mrOk);
    const int32_t steps = s.Steps();
    EXPECT_FALSE(song::RemoveOffsets(s.master));
    EXPECT_EQ(s.Steps(), steps);
}

TEST(ClipOperations, RemoveOffsetsCutsASharedPatternOnce)
{
    Song s;
    TTrackClip& first = s.Clip();
    TPattern& p = *first.Pattern();
    // Clips of the same pattern: a selected one further on, and an unselected one.
    auto place = [&](int32_t position, int32_t offset) -> TTrackClip& {
        TTrackClip& c = *s.Track().AddClip();
        song::ListUpdate u(c);
        c.SetPattern(&p);
        c.SetPosition(position);
        c.SetStartOffset(offset);
        return c;
    };
    TTrackClip& second = place(3840, 480);
    TTrackClip& unselected = place(7680, 0);
    // With offsets of 240 and 480 on one pattern, a cut for each clip would take out more than 240
    // ticks. The first event being key 62, once at 240, shows that only 240 went.
    first.SetStartOffset(240);
    s.Select(first);
    s.Select(second);
    ASSERT_TRUE(song::RemoveOffsets(s.master));
    // Cut by the first clip: its offset of 240 went; the second keeps its start and plays all.
    EXPECT_EQ(p.Event(0)->Time, 0);
    EXPECT_EQ(p.Event(0)->Data1, 62);
    EXPECT_EQ(second.Start, 3840 + 480);
    EXPECT_EQ(second.StartOffset(), 0);
    EXPECT_EQ(second.Pattern(), &p);
    // It is not moved, but it shares the shortened pattern and so begins with key 62 as well.
    EXPECT_EQ(unselected.Position(), 7680);
    EXPECT_EQ(unselected.Pattern(), &p);
}

TEST(ClipOperations, LinkingIsTwoStepsAndSharesThePattern)
{
    Song s;
    s.AddTrack("Pad", ttMidi, 1920, {{0, 48}});
    // The first call only remembers the target clip's id; the second one links the selected clips
    // to that id.
    s.master.TargetClip = &s.Clip();
    s.Clip().SetStartOffset(240);
    {
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectMessage("HINT: This is always a two step process.", mrOk);
        EXPECT_FALSE(song::LinkClips(s.master));
        EXPECT_EQ(s.master.LinkToClipId, s.Clip().Id);
    }
    song::LinkOptions chosen{false, true, false};
    // The hook captures locals of this test by reference, so it has to be cleared before they go
    // out of scope.
    song::ClipOperations().LinkDialog = [&](TTrackMaster&, TTrackClip& link, song::LinkOptions& o) {
        EXPECT_EQ(&link, &s.Clip());
        o = chosen;
        return true;
    };
    {
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectMessage("No clips selected for linking. Select one or more clips", mrOk);
        // The refusal keeps the remembered target: the next call, with a clip selected, links at
        // once.
        EXPECT_FALSE(song::LinkClips(s.master));
    }
    s.Select(s.Clip(0, 1));
    ExpectOneUndoStep(s, [&] { return song::LinkClips(s.master); });
    // With no remembered id the next call would be a first step again and link nothing.
    s.master.LinkToClipId = s.Clip().Id; // reading the undo image forgets it
    ASSERT_TRUE(song::LinkClips(s.master));
    TTrackClip& c = s.Clip(0, 1);
    EXPECT_EQ(c.Pattern(), s.Clip().Pattern());
    EXPECT_EQ(c.Start, 1920);
    // The linked clip still starts at 1920 on its own track and takes over the target's offset
    // along with the pattern.
    EXPECT_EQ(c.StartOffset(), 240);
    EXPECT_TRUE(c.IsLinked());

    {
        tlv_test::ScriptedUserInterface ui;
        // The answer No declines the adjusted times, not the unlinking: the call still succeeds.
        ui.ExpectMessage("Unlink with adjusted times?", mrNo);
        EXPECT_TRUE(song::UnlinkSelectedClips(s.master));
    }
    EXPECT_NE(c.Pattern(), s.Clip().Pattern());
    // The target is the pattern's only user again, so it no longer counts as linked.
    EXPECT_FALSE(s.Clip().IsLinked());
    const int32_t steps = s.Steps();
    EXPECT_FALSE(song::UnlinkSelectedClips(s.master));
    EXPECT_EQ(s.Steps(), steps);
    song::ClipOperations().LinkDialog = nullptr;
}

TEST(ClipOperations, AutoChopPlacesHalfStepPiecesEveryTwoSteps)
{
    Song s;
    song::ClipOperations().ChopDialog = [](TTrackMaster&, song::ChopOptions& o) {
        o.Step = 240, o.From = 0, o.To = 960;
        return true;
    };
    ASSERT_TRUE(song::AutoChop(s.master, s.Clip()));
    std::vector<std::pair<int32_t, int32_t>> pieces;
    for (int32_t i = 0; i < s.Track().Clips.Count(); ++i)
        pieces.push_back({s.Track().Clips.GetClip(i)->Start, s.Track().Clips.GetClip(i)->Duration()});
    // A piece lasts half a step (120) and the next starts two steps (480) later. The upper limit
    // is included: 960 still gets a piece.
    EXPECT_EQ(pieces, (std::vector<std::pair<int32_t, int32_t>>{{0, 120}, {480, 120}, {960, 120}}));
    song::ClipOperations().ChopDialog = nullptr;
    const int32_t steps = s.Steps();
    EXPECT_FALSE(song::AutoChop(s.master, s.Clip())) << "no dialog is a cancel";
    EXPECT_EQ(s.Steps(), steps);
}

TEST(ClipOperations, NewClipGoesOnTheCurrentTrackOnlyWhenStopped)
{
    {
        song_test::ProjectSong empty;
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectMessage("No track is active. Click on a track to make it active.", mrOk);
        EXPECT_FALSE(song::InsertNewClip(empty.master, 0));
    }
    Song s;
    // Playback alone is enough for a refusal here, without Recording.
    s.seq.Playing = true;
    {
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectMessage("Not while recording or playing", mrOk);
        EXPECT_FALSE(song::InsertNewClip(s.master, 3840));
    }
    s.seq.Playing = false;
    ExpectOneUndoStep(s, [&] { return song::InsertNewClip(s.master, 3840); });
    ASSERT_TRUE(song::InsertNewClip(s.master, 3840));
    ASSERT_EQ(s.Track().Clips.Count(), 2);
    const TTrackClip& made = s.Clip(1);
    EXPECT_EQ(made.Start, 3840);
    EXPECT_EQ(made.Pattern()->Count(), 0);
    EXPECT_EQ(made.Pattern()->Name, "");
}

TEST(ClipOperations, MergeKeepsTheSoundAndRemovesEmptyCandidates)
{
    Song s;
    s.Clip().SetDuration(1200); // hides the note at 1440
    // Event times count from the clip's start: 0 and 480 are heard at 1920 and 2400.
    TTrackClip* second = s.Track().AddClipAt(1920, -1);
    for (auto [time, key] : {std::pair{0, 67}, std::pair{480, 69}}) {
        TEventRecord* e = NewEventRecord();
        e->Kind = fnd::kKindNoteOn, e->Time = time, e->Data1 = key, e->Data2 = 100, e->Duration = 60;
        second->Pattern()->Add(e);
    }
    second->Pattern()->Sort();
    TTrackClip* empty = s.Track().AddClipAt(4800, -1); // a candidate without events
    for (TTrackClip* c : {&s.Clip(), second, empty})
        s.Select(*c);
    const Notes heard = Heard(s.Track());
    ExpectOneUndoStep(s, [&] { return song::MergeClips(s.master, true, false, true, nullptr); });
    ASSERT_TRUE(song::MergeClips(s.master, true, false, true, nullptr));
    // The empty clip is gone and the other two are one. The merged clip must not bring back the
    // note at 1440, which the shorter duration had hidden; equal sound covers that.
    ASSERT_EQ(s.Track().Clips.Count(), 1);
    EXPECT_EQ(Heard(s.Track()), heard);
}

} // namespace
