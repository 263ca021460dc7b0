/*
 * Merges clips of a MIDI track and reads the result back as pairs of song time and key. One test
 * plays a take through the transport, where stopping the recording joins it with a clip it
 * overlaps; the other calls MergeClips on selected clips. Undo counts taken just before and after
 * the operation show that it adds a single step.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "../song/support/project_song.h"
#include "platform/dispatcher.h"
#include "playback/play_clock.h"
#include "playback/transport.h"
#include "scripted_user_interface.h"
#include "song/clip_merge.h"

namespace {

using song_test::ProjectSong;

// The song times and keys of a clip's note-ons in its visible part.
std::vector<std::pair<int32_t, int32_t>> Notes(const TTrackClip& clip)
{
    // Event times count from the clip's start, so the position is added: a note at 0 in a clip at
    // 1920 is listed at 1920.
    std::vector<std::pair<int32_t, int32_t>> notes;
    const TPattern& p = *clip.Pattern();
    for (int32_t i = 0; i < p.Count(); ++i)
        if (const TEventRecord* e = p.Event(i); e->Kind == fnd::kKindNoteOn)
            notes.push_back({clip.Position() + e->Time, e->Data1});
    return notes;
}

struct RecordingSong : ProjectSong {
    RecordingSong()
    {
        // The dispatcher is shared by the whole process, so anything an earlier song left in it is
        // dropped first.
        plat::Dispatcher::Instance().Clear();
        seq.MeterKeys()->EnsureFirstBar();
        seq.TempoList().Normalize();
        seq.RebuildTempoMap();
    }
    // Records one note at the tick into the armed track.
    void RecordNote(TSequencerTrack& track, int32_t tick, int32_t key)
    {
        track.RecordArm = 1;
        transport.Locate(false, tick);
        ASSERT_TRUE(transport.StartRecording());
        TEventRecord e;
        e.Kind = fnd::kKindNoteOn, e.Time = tick, e.Data1 = key, e.Data2 = 90;
        transport.RecordEvent(&track, e);
        seq.PlayTick = tick + 60;
        // A note-on with Data2 at zero is the release, so the note lasts 60 ticks. No clock runs
        // here, which is why PlayTick is moved by hand before the release and the stop.
        e.Time = tick + 60, e.Data2 = 0;
        transport.RecordEvent(&track, e);
        EXPECT_TRUE(transport.Stop());
    }
    // The transport is built from the clock, so the clock must stay declared before it.
    song::PlayClock clock{seq};
    song::Transport transport{seq, clock, master};
};

TEST(ClipMerge, ATakeMergesWithTheClipsItOverlapsInOneUndoStep)
{
    struct Case {
        int32_t at;
        int32_t clips;
        std::vector<std::pair<int32_t, int32_t>> first;
    };
    const Case cases[] = {
        {240, 1, {{0, 60}, {240, 72}, {480, 64}}}, // inside the clip
        {9600, 2, {{0, 60}, {480, 64}}},           // far behind it: a clip of its own
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        RecordingSong s;
        TSequencerTrack* t = s.AddTrack("Keys", ttMidi, 0, {{0, 60}, {480, 64}});
        // Counted after the track is built, so that its own undo steps stay out of the comparison.
        const int32_t steps = s.master.UndoManager().Count();
        s.RecordNote(*t, c.at, 72);
        ASSERT_EQ(t->Clips.Count(), c.clips);
        EXPECT_EQ(Notes(*t->Clips.GetClip(0)), c.first);
        EXPECT_EQ(t->Clips.GetClip(0)->Position(), 0);
        EXPECT_EQ(s.master.UndoManager().Count(), steps + 1) << "the take and its merge are one step";
        for (int32_t i = 0; i < t->Clips.Count(); ++i)
            EXPECT_FALSE(t->Clips.GetClip(i)->MergeMark);
    }
}

TEST(ClipMerge, SelectedClipsMergeIntoTheFirstAndOnlyTheirVisibleEventsCount)
{
    RecordingSong s;
    TSequencerTrack* t = s.AddTrack("Keys", ttMidi, 0, {{0, 60}, {480, 64}});
    TTrackClip* second = t->AddClipAt(1920, -1);
    for (auto [time, key] : {std::pair{0, 67}, std::pair{960, 69}}) {
        TEventRecord* e = NewEventRecord();
        e->Kind = fnd::kKindNoteOn, e->Time = time, e->Data1 = key, e->Data2 = 100, e->Duration = 60;
        second->Pattern()->Add(e);
    }
    second->Pattern()->Sort();
    // The clip now shows 1920 to 2400. Notes walks the whole pattern, so the hidden note would
    // appear as {2880, 69} if the merge took it along.
    second->SetDuration(480); // hides the note at 960 of its pattern
    TTrackClip* unselected = t->AddClipAt(4800, -1);
    t->Clips.GetClip(0)->Selected = true;
    second->Selected = true;
    const int32_t steps = s.master.UndoManager().Count();

    EXPECT_TRUE(song::MergeClips(s.master, true, false, true, nullptr));
    ASSERT_EQ(t->Clips.Count(), 2);
    EXPECT_EQ(Notes(*t->Clips.GetClip(0)), (std::vector<std::pair<int32_t, int32_t>>{{0, 60}, {480, 64}, {1920, 67}}));
    // The same object must survive, moved from index 2 to 1 as the second clip is gone.
    EXPECT_EQ(t->Clips.GetClip(1), unselected);
    EXPECT_EQ(s.master.UndoManager().Count(), steps + 1);

    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("No clips selected for merging. Select two or more clips per track where clips must be merged",
                     mrOk);
    // With nothing selected the merge reports the scripted message, returns false and leaves both
    // clips.
    t->Clips.SetAllSelected(false);
    EXPECT_FALSE(song::MergeClips(s.master, true, false, true, nullptr));
    EXPECT_EQ(t->Clips.Count(), 2);
}

} // namespace
