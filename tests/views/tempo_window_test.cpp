/*
 * Tests the tempo lane: gestures that draw, erase or ramp tempos, the loop selection, and the
 * agreement between lane, legend and tempo list. The TempoLane fixture adds a lane with fixed
 * zooms to ClipSong, so that ticks and BPM turn into pixels by plain arithmetic. Edits are read
 * back from the sequencer's tempo list, where Normalize has put the start tempo that the expected
 * lists count on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "../themes/support/recording_canvas.h"
#include "scripted_user_interface.h"
#include "song/tempo_list.h"
#include "support/roll_song.h"
#include "views/tempo_window.h"

namespace {

using views_test::ClipSong;
using Tempo = std::pair<int32_t, int32_t>; // tick, hundredths of a BPM
const std::vector<Tempo> kOnlyStart = {{0, 10000}};

// A tempo lane 1000 x 300 at ten ticks per pixel and two pixels per BPM: y = 255 - BPM.
struct TempoLane : ClipSong {
    TTempoWindow lane;
    TempoLane()
    {
        seq.TempoList().Normalize(); // 100 BPM at tick 0
        lane.SetSequencer(&seq);
        lane.SetBounds(1000, 300);
        lane.SetHorzZoom(0.1);
        lane.SetVertZoom(2);
        lane.SetVertPos(0);
    }
    // Ten ticks share a pixel, so tick 480 is x = 48 and a tick that is no multiple of ten would
    // lose its remainder. Higher tempos lie further up: 140 BPM is y = 115.
    static int32_t X(int32_t tick) { return tick / 10; }
    static int32_t Y(int32_t bpm) { return 255 - bpm; }
    void Gesture(int32_t fromTick, int32_t fromBpm, int32_t toTick, int32_t toBpm, uint8_t shift = 0,
                 uint8_t button = views::kLeft)
    {
        // The modifier goes with the press alone, so a Shift drag has to be recognised there and
        // kept until the release.
        lane.MouseDown({X(fromTick), Y(fromBpm), button, shift});
        lane.MouseMove({X(toTick), Y(toBpm), button, 0});
        lane.MouseUp({X(toTick), Y(toBpm), button, 0});
    }
    std::vector<Tempo> Tempos()
    {
        std::vector<Tempo> out;
        for (int32_t i = 0; i < seq.TempoList().Count(); ++i)
            out.emplace_back(seq.TempoList().Event(i)->Time, seq.TempoList().Event(i)->Data1);
        return out;
    }
    std::string LastCaption()
    {
        TUndoManager& u = master.UndoManager();
        return u.Current >= 0 ? u.Items(u.Current)->Caption : "";
    }
};

TEST(TempoLane, RampsStepByTheSongResolutionAndEndOnTheEndTempo)
{
    struct Case {
        int32_t quarters;
        double step;
    };
    // The step grows with the length of the ramp. With 120 ticks to the quarter, 2 quarters are
    // stepped by 15 ticks and 40 quarters by 120, which makes 40 steps of about 1 BPM from 100 to
    // 140.
    const Case cases[] = {{16, 39.96}, {24, 60}, {40, 120}, {70, 180}, {2, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quarters);
        EXPECT_DOUBLE_EQ(TTempoWindow::RampStep(c.quarters * 120, 120), c.step);
        if (c.quarters > 40) continue; // beyond the visible lane
        TempoLane l;
        l.lane.SetEditMode(3);
        const int32_t from = 480, to = 480 + c.quarters * 120;
        l.Gesture(from, 100, to, 140);
        const std::vector<Tempo> t = l.Tempos();
        ASSERT_GE(t.size(), 3u);
        EXPECT_EQ(t.front(), Tempo(0, 10000)); // the tempo at tick 0 stays
        EXPECT_EQ(t[1], Tempo(from, 10000));
        EXPECT_EQ(t.back(), Tempo(to, 14000)); // ends exactly on the end tempo and point
        // The last gap is left out, because the end event is pinned to the end point and need not
        // lie a full step after the one before. The tolerance of one tick is needed since events
        // sit on whole ticks while a step can be 39.96.
        for (size_t i = 2; i + 1 < t.size(); ++i) {
            EXPECT_NEAR(t[i].first - t[i - 1].first, c.step, 1.0);
            EXPECT_GT(t[i].second, t[i - 1].second);
            EXPECT_LT(t[i].second, 14000);
        }
        EXPECT_EQ(l.LastCaption(), "Draw Line Of Tempos");
    }
}

TEST(TempoLane, DrawReplacesTheTempoOfItsTickAndEraseAlwaysMakesAStep)
{
    struct Case {
        uint8_t mode;
        int32_t tick, bpm;
        std::vector<Tempo> after;
        const char* caption;
    };
    // The list starts with 100 BPM at tick 0 and 90 BPM at 960. Drawing at 960 replaces the 9000
    // there instead of adding a second event. Erasing adds an undo step even in the rows where no
    // tempo goes away.
    const Case cases[] = {
        {0, 960, 120, {{0, 10000}, {960, 12000}}, "Draw Tempos"},
        {1, 500, 120, {{0, 10000}, {960, 9000}}, "Erase Tempos"}, // nothing at that tick
        {1, 960, 120, {{0, 10000}}, "Erase Tempos"},
        {1, 0, 120, {{0, 10000}, {960, 9000}}, "Erase Tempos"}, // the tempo at tick 0 is kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        TempoLane l;
        l.seq.TempoList().Add(song_test::Ev(fnd::kKindTempo, 960, 9000));
        const std::vector<Tempo> before = l.Tempos();
        l.lane.SetEditMode(c.mode);
        l.Gesture(c.tick, c.bpm, c.tick, c.bpm);
        EXPECT_EQ(l.Tempos(), c.after);
        EXPECT_EQ(l.LastCaption(), c.caption);
        ASSERT_TRUE(l.master.UndoStep());
        EXPECT_EQ(l.Tempos(), before);
    }
}

TEST(TempoLane, ShiftDragSelectsALoopSnappedOnlyWithTheLeftButton)
{
    struct Case {
        uint8_t button;
        int32_t loopStart, loopEnd;
    };
    // The left button rounds 130 to 120 and 370 to 360, less one tick for the end; the right
    // button keeps 130 and 370 as they are.
    const Case cases[] = {{views::kLeft, 120, 359}, {views::kRight, 130, 370}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.button));
        TempoLane l;
        l.Gesture(130, 100, 370, 100, views::kShift, c.button);
        EXPECT_EQ(l.seq.LoopStart, c.loopStart);
        EXPECT_EQ(l.seq.LoopEnd, c.loopEnd);
        EXPECT_EQ(l.Tempos(), kOnlyStart);
    }
}

TEST(TempoLane, NoGestureChangesTheTemposWhileEditsAreRefused)
{
    TempoLane l;
    l.seq.Playing = true;
    l.seq.Recording = true;
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("Editing functions not available during recording", 1);
    l.Gesture(480, 140, 480, 140);
    EXPECT_EQ(l.Tempos(), kOnlyStart);
}

TEST(TempoLane, TheNewTempoMapTimesTheSong)
{
    TempoLane l;
    // The lane draws without a call to SetEditMode. Tick 480 is the end of the fourth quarter, so
    // the eight quarters up to 960 take 4 * 600 + 4 * 1000 = 6400 ms.
    l.Gesture(480, 60, 480, 60);
    // Four quarters at 100 BPM, then four at 60 BPM.
    const double expected = 4 * 60000.0 / 100 + 4 * 60000.0 / 60;
    EXPECT_NEAR(l.seq.TempoList().TicksToMilliseconds(960, &l.seq, false), expected, 1.0);
}

TEST(TempoLane, TheLegendsLabelLiesOnTheLineOfItsTempo)
{
    TempoLane l;
    l.seq.TempoList().Event(0)->Data1 = 12000;
    tlv_test::RecordingCanvas laneCanvas, legendCanvas;
    l.lane.Paint(laneCanvas);
    TTempoLegend legend;
    legend.SetSequencer(&l.seq);
    // Height, zoom and position must equal the lane's, or the same tempo would fall on different
    // rows.
    legend.SetBounds(40, 300);
    legend.SetVertZoom(2);
    legend.SetVertPos(0);
    legend.Paint(legendCanvas);

    // The start values -1 and -2 differ so that the test fails when neither the line nor the label
    // is found.
    int32_t lineY = -1;
    for (const auto& line : laneCanvas.lines)
        if (line.width == 2 && line.from.Y == line.to.Y && line.from.X == 0) lineY = line.from.Y;
    int32_t labelCentre = -2;
    for (const auto& t : legendCanvas.texts)
        if (t.text == "120") labelCentre = t.y + 6; // the recording canvas's text height is 12
    EXPECT_EQ(lineY, labelCentre);
}

TEST(TempoLane, ATempoDrawnOnALineReadsAsThatLinesTempo)
{
    TempoLane l;
    for (int32_t bpm : {40, 120, 200}) {
        SCOPED_TRACE(bpm);
        // Goes from tempo to pixel and back, so the two conversions must be exact inverses at
        // these tempos.
        const int32_t y = l.lane.YOfTempo(bpm * 100);
        EXPECT_EQ(l.lane.ValueAtY(y), bpm * 100);
    }
}

TEST(TempoLane, TheTempoViewDrawsTheSongsTemposWithoutAClip)
{
    ClipSong song;
    song.seq.TempoList().Normalize();
    TTempoView view;
    view.SetSequencer(&song.seq);
    // With -1 no clip is chosen; the lane still has to edit the song's own tempo list.
    view.SetClipNumber(-1);
    TTempoWindow& lane = *view.TempoLane();
    lane.SetBounds(1000, 300);
    lane.SetVertPos(0);
    EXPECT_EQ(lane.ControllerKind, views::kKindTempo);
    EXPECT_EQ(view.TempoLegend()->ControllerKind, views::kKindTempo);
    lane.SetEditMode(0);
    lane.MouseDown({48, lane.YOfTempo(14100), views::kLeft, 0});
    lane.MouseUp({48, lane.YOfTempo(14100), views::kLeft, 0});
    ASSERT_EQ(song.seq.TempoList().Count(), 2);
    EXPECT_EQ(song.seq.TempoList().Event(1)->Data1, 14100); // 200 hundredths a pixel at this zoom
}

} // namespace
