/*
 * Checks note entry by steps into a song that is not playing, then a few song helpers for meter
 * text, selection and loop. The recorder works on the fixture's own sequencer, track master and
 * tools, so a call is judged by the events left in the clips, by PlayTick and by the undo list.
 * Recording needs Settings.Enabled on and Playing off; with AutoStep on, a recorded note also
 * moves PlayTick, which places the next one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../song/support/tool_song.h"
#include "playback/step_recording.h"

using namespace song_test;

namespace {

struct StepSong : ToolSong {
    song::StepRecorder recorder{song.seq, master, tools};

    StepSong()
    {
        recorder.Settings.Enabled = true;
        song.seq.SnapTicks = 30;
    }
};

} // namespace

TEST(StepRecording, NotesFollowTheGridLengthAndStepOn)
{
    // A note lasts its share of the 30-tick grid less one tick: 30 * 50 / 100 - 1 = 14. AutoStep
    // moves by the whole step whatever the length, so two notes end at 480 + 2 * 30 = 540. Key 200
    // is held to 127; velocity 0 records nothing and leaves PlayTick alone.
    const struct {
        int32_t adjust;
        bool autoStep;
        int32_t velocity, key;
        std::vector<Seen> expected;
        int32_t playTick;
    } cases[] = {
        {100, true, 90, 60, {N(480, 60, 90, 29), N(510, 60, 90, 29)}, 540},
        {50, true, 90, 60, {N(480, 60, 90, 14), N(510, 60, 90, 14)}, 540},
        {100, false, 90, 200, {N(480, 127, 90, 29), N(480, 127, 90, 29)}, 480},
        {100, true, 0, 60, {}, 480},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.adjust << " " << c.velocity << " " << c.key);
        StepSong s;
        s.recorder.Settings.AdjustLength = c.adjust;
        s.recorder.Settings.AutoStep = c.autoStep;
        s.song.seq.PlayTick = 480;
        s.recorder.StepRecordKey(s.clipB, c.key, c.velocity);
        s.recorder.StepRecordKey(s.clipB, c.key, c.velocity);
        std::vector<Seen> expected = c.expected;
        for (auto& e : expected)
            std::get<5>(e) = 1; // track B's channel
        EXPECT_EQ(s.Events(), expected);
        EXPECT_EQ(s.song.seq.PlayTick, c.playTick);
        EXPECT_EQ(s.master.UndoManager().Count(), int32_t(c.expected.size()));
        for (int32_t i = 0; i < s.master.UndoManager().Count(); ++i)
            EXPECT_EQ(s.master.UndoManager().Items(i)->Caption, "Key Record");
    }
}

TEST(StepRecording, NothingIsRecordedWhileOffOrPlaying)
{
    StepSong s;
    s.recorder.Settings.Enabled = false;
    EXPECT_FALSE(s.recorder.StepRecordKey(s.clipB, 60, 100));
    s.recorder.Settings.Enabled = true;
    s.song.seq.Playing = true;
    EXPECT_FALSE(s.recorder.StepRecordKey(s.clipB, 60, 100));
    s.song.seq.Playing = false;
    EXPECT_TRUE(s.Events().empty());
    EXPECT_TRUE(s.recorder.StepRecordKey(s.clipB, 61, 100));
    EXPECT_EQ(song::LastStepRecorded().Key, 61);
    EXPECT_EQ(song::LastStepRecorded().Tick, 480);
}

TEST(StepRecording, TheComputerKeyboardStepRecordsIntoTheTrackEditorsClip)
{
    StepSong s;
    const int32_t id = s.clipA->Id;
    s.tools.OnActiveTrackEditor = [id](int32_t& clipId) {
        clipId = id;
        return true;
    };
    // The recorded note takes this velocity, not the 100 passed to KeyboardNoteOn.
    s.master.DrawNoteVelocity = 77;
    s.recorder.KeyboardNoteOn(200, 100);
    s.recorder.KeyboardNoteOff(200);
    EXPECT_EQ(s.Events(), (std::vector<Seen>{N(0, 127, 77, 29)}));
}

TEST(StepRecording, StepLengthIsWholeGridSteps)
{
    StepSong s;
    const struct {
        // Lengths go to the nearest multiple of 30 but not below one step: 44 / 30 = 1.47 gives
        // 30, 46 / 30 = 1.53 gives 60, and 14 is raised to 30.
        int32_t in, out;
    } cases[] = {{0, 30}, {-5, 30}, {29, 30}, {14, 30}, {44, 30}, {46, 60}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(s.recorder.StepLength(c.in), c.out);
    }
}

TEST(SongUtilities, MeterKeyTextNumbersAndSelections)
{
    ToolSong s;
    TMeterKeys& keys = *s.song.seq.MeterKeys();
    // Two 4/4 bars at 120 ticks a quarter fill ticks 0 to 959, so tick 1000 is already in the 3/4
    // segment from bar 3.
    SetMeterSegments(keys, {{1, 4}, {3, 3}}, 6);
    EXPECT_EQ(song::MeterKeyText(s.song.seq, 100), "4/4 - F-Sharp");
    EXPECT_EQ(song::MeterKeyText(s.song.seq, 1000), "3/4 - F-Sharp");
    EXPECT_EQ(song::NumberText(0), "0");
    EXPECT_EQ(song::NumberText(16383), "16383");
    EXPECT_EQ(song::NumberText(16384), "16384");
    EXPECT_EQ(song::NumberText(-3), "-3");

    s.Add(s.clipB, {Note(100, 60, 100, 50), Note(200, 60)});
    s.clipB->Pattern()->Event(0)->Selected = 1;
    song::RefreshClipSelection(*s.clipB, true);
    EXPECT_TRUE(s.clipB->HasSelectedEvents);
    s.master.SetLoopRange(600, 700);
    song::ExtendLoopToSelection(s.master, *s.clipB);
    // The selected note starts at 480 + 100 = 580, ahead of the loop's 600, so the start moves out
    // to it while the end stays.
    EXPECT_EQ(s.song.seq.LoopStart, 580);
    EXPECT_EQ(s.song.seq.LoopEnd, 700);
    EXPECT_FALSE(s.clipA->Selected);

    song::SelectAll(s.master);
    EXPECT_TRUE(s.clipA->Selected && s.clipB->Selected);
    EXPECT_EQ(s.song.seq.LoopStart, 0);
    song::SelectOnlyClip(s.master, *s.clipB);
    EXPECT_FALSE(s.clipA->Selected);
    EXPECT_FALSE(s.clipB->HasSelectedEvents);
    EXPECT_FALSE(s.clipB->Pattern()->HasSelection());

    song::SetBankSelectMethod(s.song.seq, 2);
    EXPECT_EQ(s.song.seq.SongBankSelect, 2);
}
