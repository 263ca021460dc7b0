// The arrangement as a musician works it with the mouse: clips dragged to another time and track,
// copied with CTRL, their ends and starts dragged, ranges selected in the lanes and on the
// timeline, the song located with a click, a track dragged onto another; each edit taken back by
// Edit > Undo and made again by Redo, and what was made kept through a save and a reopen.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include "app/project.h"
#include "app/ui/main_window.h"
#include "foundation/streams.h"
#include "require_tools.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/sequencer_tracks.h"
#include "song/track_clip.h"
#include "song/track_master.h"
#include "ui/journey/export_steps.h"
#include "ui/journey/journey_rig.h"
#include "ui/journey/menu_sweep.h"
#include "ui/journey/song_steps.h"
#include "views/arrangement.h"
#include "views/arrangement_layout.h"
#include "views/ui/sequencer_window.h"

namespace {

// The arrangement of the song in the studio, and the points a user aims at in it.
struct Lanes {
    // Held by reference: the song must outlive its Lanes.
    TSequencer& Song;
    TAForm_Sequencer* Window = nullptr;

    // The row lookup is called for the window it stores in Window; the row itself is not kept. The
    // song needs a track 0 by then, so Lanes is built after the import.
    explicit Lanes(TSequencer& song) : Song(song) { journey::ArrangementRow(Window, *Track(0)); }
    // Asked of the window at each call and not stored, so the points computed from it follow a
    // zoom or a changed track order.
    const song::ArrangementLayout& Layout() const { return Window->Arrangement()->Layout(); }
    TSequencerTrack* Track(int32_t i) const { return Song.Tracks().GetTrack(i); }
    int32_t X(int32_t tick) const { return Layout().TickToX(tick); }
    // The middle height of the track's lane, or -1, which is above the window's top edge, when the
    // track has no row.
    int32_t LaneY(int32_t track) const
    {
        // The lookup wants a window to fill in; here only the row it returns matters.
        TAForm_Sequencer* w = nullptr;
        const song::RowLayout* r = journey::ArrangementRow(w, *Track(track));
        return r ? (r->LaneRect.Top + r->LaneRect.Bottom) / 2 : -1;
    }
    // The master's lane: the timeline.
    int32_t TimelineY() const
    {
        // The master's row comes first.
        const song::RowLayout& r = Layout().Rows.front();
        return (r.LaneRect.Top + r.LaneRect.Bottom) / 2;
    }
    QPoint On(int32_t track, int32_t tick) const { return {X(tick), LaneY(track)}; }
    // In ticks and for four quarters to the bar: 480 ticks a quarter make a bar of 1920. Zooming
    // does not change it, unlike a width in pixels.
    int32_t Bar() const { return 4 * Song.TicksPerQuarter(); }
};

// A press, moves and a release with the modifiers held, the program painting between the moves
// as it does while a user's hand moves.
void DragWith(QWidget* widget, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers)
{
    QTest::mouseMove(widget, from);
    QTest::mousePress(widget, Qt::LeftButton, modifiers, from);
    const int steps = 6;
    // Counting from 1 to 6 makes the last move land exactly on the target, where the release
    // follows. A drag of 300 pixels passes 50, 100, 150, 200, 250 and 300.
    for (int i = 1; i <= steps; ++i) {
        const QPoint p = from + (to - from) * i / steps;
        // Built by hand because QTest::mouseMove takes no modifiers. In a move event no button is
        // the cause, so the button is NoButton while the held left one stands in the buttons.
        QMouseEvent move(QEvent::MouseMove, p, widget->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, modifiers);
        QApplication::sendEvent(widget, &move);
        journey::Pump(15);
    }
    QTest::mouseRelease(widget, Qt::LeftButton, modifiers, to);
    journey::Pump(20);
}

// Where every clip of the song is: (track, position, start offset, duration, selected) in order.
struct ClipPlace {
    // End is a tick on the song's time line and not a length: the snare's clip at 1920 that ends
    // at 2113 is kept as 1920 and 2113.
    int32_t Track, Position, Offset, End;
    bool Selected;
    bool operator==(const ClipPlace&) const = default;
};

// The order is by track first and then by the clip's index in its track. The checks below pick
// clips by their place in this list, so a clip that changes track also shifts the places of
// others.
std::vector<ClipPlace> Places(TSequencer& song)
{
    std::vector<ClipPlace> all;
    for (int32_t i = 0; i < song.Tracks().Count(); ++i)
        for (int32_t c = 0; c < song.Tracks().GetTrack(i)->Clips.Count(); ++c) {
            const TTrackClip* clip = song.Tracks().GetTrack(i)->Clips.GetClip(c);
            all.push_back({i, clip->Position(), clip->StartOffset(), clip->GetEnd(), clip->Selected});
        }
    return all;
}

// Works on its own copy, so the caller's list keeps its selection. It serves comparisons across a
// save and a reopen, where only the clips' places count.
std::vector<ClipPlace> Unselected(std::vector<ClipPlace> places)
{
    for (ClipPlace& p : places)
        p.Selected = false;
    return places;
}

// Each name is followed by a space, the last one too, so an expected text ends in a space: "Drums
// Piano Bass ".
std::string TrackNames(TSequencer& song)
{
    std::string names;
    for (int32_t i = 0; i < song.Tracks().Count(); ++i) {
        std::string name;
        song.Tracks().GetTrack(i)->GetName(name);
        names += name + " ";
    }
    return names;
}

// For failure messages: the imported piano clip reads "[track 0 at 0 offset 0 to 769] ".
std::string Describe(const std::vector<ClipPlace>& places)
{
    std::string text;
    for (const ClipPlace& p : places)
        text += "[track " + std::to_string(p.Track) + " at " + std::to_string(p.Position) + " offset " +
                std::to_string(p.Offset) + " to " + std::to_string(p.End) + (p.Selected ? " selected" : "") + "] ";
    return text;
}

// The song as saved with no clip selected: selecting is no edit an undo takes back.
std::vector<uint8_t> SongBytesUnselected(TTrackMaster& master, TSequencer& song)
{
    // Remembers just the clips whose flag is cleared, so that the song leaves this function with
    // the selection it came with. The pointers are used again after the bytes are taken, so no
    // clip may be removed in between.
    std::vector<TTrackClip*> selected;
    for (int32_t i = 0; i < song.Tracks().Count(); ++i)
        for (int32_t c = 0; c < song.Tracks().GetTrack(i)->Clips.Count(); ++c)
            if (TTrackClip* clip = song.Tracks().GetTrack(i)->Clips.GetClip(c); clip->Selected) {
                selected.push_back(clip);
                clip->Selected = false;
            }
    std::vector<uint8_t> bytes = journey::SongBytes(master);
    for (TTrackClip* clip : selected)
        clip->Selected = true;
    return bytes;
}

// A point of the track's header that no control covers, where a press takes the track.
QPoint BareHeader(const song::RowLayout& row)
{
    // A control missing from this list would count as bare header, and a press there would work
    // the control instead of dragging the track.
    const KRect* controls[] = {&row.NameRect,         &row.SelectRect,      &row.MuteRect,      &row.SoloRect,
                               &row.RecordRect,       &row.VolumeRect,      &row.PanRect,       &row.AmpRect,
                               &row.EditorButtonRect, &row.OutChannelRect,  &row.InChannelRect, &row.InPortRect,
                               &row.PortRect,         &row.RecordSourceRect};
    // Tries every second pixel, row by row from the top left, and keeps off the header's border.
    // The first bare point wins, so the same layout gives the same point each time.
    for (int32_t y = row.HeaderRect.Top + 2; y < row.HeaderRect.Bottom - 1; y += 2)
        for (int32_t x = row.HeaderRect.Left + 2; x < row.HeaderRect.Right - 1; x += 2) {
            bool covered = false;
            // Controls that are not shown block nothing. A shown one blocks a pixel more on each
            // side: one from 10 to 50 rules out x from 9 to 51.
            for (const KRect* r : controls)
                covered = covered || (song::Shown(*r) && x >= r->Left - 1 && x <= r->Right + 1 && y >= r->Top - 1 &&
                                      y <= r->Bottom + 1);
            if (!covered) return {x, y};
        }
    // Marks the test as failed but does not stop it, so a point must still be returned.
    ADD_FAILURE() << "the track's header has no bare place";
    return {row.HeaderRect.Left + 2, row.HeaderRect.Top + 2};
}

// One mouse edit of the table: the drag, and what the clips must be after it.
struct MouseEdit {
    const char* Name;
    // Where the dragged clip is clicked first.
    std::function<QPoint(Lanes&)> Take;
    // Drag and Check run one after the other inside the undo round, so Check sees the song with
    // the edit made and not yet taken back.
    std::function<void(Lanes&)> Drag;
    std::function<void(TSequencer&)> Check;
};

// Runs the studio with the three-part song imported: Body gets its main window, the song and
// its lanes.
int RunOnImportedSong(journey::Home& Home, journey::Answers& Ui,
                      const std::function<void(TAForm_Main*, TSequencer&, Lanes&)>& Body)
{
    return journey::RunStudio(Ui, [&] {
        TAForm_Main* main = journey::StudioMain();
        // A failed ASSERT leaves only this lambda: Body is then not run, and the studio's run
        // still comes to its end and returns its code.
        ASSERT_TRUE(journey::ImportThreePartSong(main, Home, Ui));
        TSequencer& seq = *main->Project().Sequencer();
        Lanes lanes(seq);
        Body(main, seq, lanes);
    });
}

// Five edits run as a chain, each starting from the clips the one before left, so the expected
// places of a later edit depend on all earlier ones. A first run of the studio makes and saves
// them; a second one opens the file and compares it with what the first run noted.
TEST(JourneyArrangementMouse, EveryDragOfClipsEdgesAndTracksIsTakenBackWholeAndMadeAgain)
{
    TLV_NEED_TOOLS("/usr/bin/python3");
    journey::Home home;
    home.AsAfterFirstStart();
    const std::string songFile = home.File("studio/Projects/dragged.cmc");
    // Declared outside the studio's run, since the second run compares the reopened song with them
    // after the first song is gone.
    std::vector<ClipPlace> made;
    std::string names;
    journey::Answers ui;
    const int rc = RunOnImportedSong(home, ui, [&](TAForm_Main* main, TSequencer& seq, Lanes& lanes) {
        const int32_t bar = lanes.Bar();
        // The song as imported: piano from 0, bass from 0, the snare in the second bar.
        ASSERT_EQ(Places(seq),
                  (std::vector<ClipPlace>{{0, 0, 0, 769, false}, {1, 0, 0, 1729, false}, {2, 1920, 0, 2113, false}}))
            << Describe(Places(seq));
        {
            JOURNEY_STEP("zoom in with the toolbar's button until a bar is wide");
            const KRect& in = lanes.Layout().HorzZoomInButton;
            // The width is measured again before each click, and 40 clicks are the limit, so a
            // button that does nothing fails the check below instead of looping forever.
            for (int i = 0; i < 40 && lanes.X(bar) - lanes.X(0) < 300; ++i)
                journey::Click(lanes.Window, {(in.Left + in.Right) / 2, (in.Top + in.Bottom) / 2});
            ASSERT_GE(lanes.X(bar) - lanes.X(0), 300) << "the zoom button did not zoom in";
        }
        {
            JOURNEY_STEP("Adjust Clip Offsets Mode from the arrangement's menu");
            // Three bars in is past the end of the last clip, so the click opens the menu over an
            // empty part of the lane.
            journey::Click(lanes.Window, lanes.On(2, 3 * bar), Qt::RightButton);
            ASSERT_TRUE(journey::ChoosePopup("Adjust Clip Offsets Mode"));
            // The edge drags below count on this mode: the one at the start expects the clip's
            // offset to change and its position to stay.
            ASSERT_TRUE(main->Project().TrackMaster()->View.ClipEdgeAdjust);
        }
        // Taken only after the zoom, as the drags below use it as their distance in pixels. It is
        // at least 300, so a beat is at least 75 pixels wide.
        const int barWidth = lanes.X(bar) - lanes.X(0);
        // Finds the row anew at each call, because the last edit changes the order of the tracks.
        // The number is the track's present index, not a fixed instrument.
        const auto header = [&](int32_t track) {
            TAForm_Sequencer* w = nullptr;
            const song::RowLayout* row = journey::ArrangementRow(w, *lanes.Track(track));
            return row ? BareHeader(*row) : QPoint();
        };
        // The order matters. The first edit empties the piano's track, which puts the snare's clip
        // at index 2 of the list and its copy at index 3 for the edits that follow.
        const MouseEdit edits[] = {
            {"the piano's clip one bar later onto the bass track", [](Lanes& l) { return l.On(0, 384); },
             [&](Lanes& l) { DragWith(l.Window, l.On(0, 384), l.On(1, 384) + QPoint(barWidth, 0), Qt::NoModifier); },
             [&](TSequencer& s) {
                 // With the piano's track empty, index 0 is the bass's own clip and index 1 the
                 // one dropped behind it. With a bar of 1920 it now lies from 1920 to 2689.
                 EXPECT_EQ(s.Tracks().GetTrack(0)->Clips.Count(), 0) << "the clip stayed on the piano's track";
                 EXPECT_EQ(Places(s)[1], (ClipPlace{1, bar, 0, bar + 769, true})) << Describe(Places(s));
             }},
            {"the snare's clip copied two bars later with CTRL", [](Lanes& l) { return l.On(2, 1990); },
             [&](Lanes& l) {
                 // Tick 1990 is inside the clip, away from its edges, so the drag takes the whole
                 // clip. Two bars of 1920 later the copy lies from 5760 to 5953.
                 DragWith(l.Window, l.On(2, 1990), l.On(2, 1990) + QPoint(2 * barWidth, 0), Qt::ControlModifier);
             },
             [&](TSequencer& s) {
                 const std::vector<ClipPlace> p = Places(s);
                 // Stops the check here when the copy is missing, before index 3 is read past the
                 // end of the list.
                 ASSERT_EQ(p.size(), 4u) << Describe(p);
                 EXPECT_EQ(p[2], (ClipPlace{2, 1920, 0, 2113, false})) << "the source stays, no longer selected";
                 EXPECT_EQ(p[3], (ClipPlace{2, 1920 + 2 * bar, 0, 2113 + 2 * bar, true})) << Describe(p);
             }},
            {"the snare's clip a bar longer by its end", [](Lanes& l) { return l.On(2, 1990); },
             [&](Lanes& l) {
                 // Two pixels inside the clip's end, to grab the edge and not the empty lane
                 // behind it. A bar further the end would be at about 2113 + 1920 = 4033, and the
                 // nearest bar line is 3840, hence the two bars expected.
                 const QPoint end(l.X(2113) - 2, l.LaneY(2));
                 DragWith(l.Window, end, end + QPoint(barWidth, 0), Qt::NoModifier);
             },
             [&](TSequencer& s) {
                 // Onto the bar nearest the pointer.
                 EXPECT_EQ(Places(s)[2], (ClipPlace{2, 1920, 0, 2 * bar, false})) << Describe(Places(s));
             }},
            {"the snare's clip started a beat later by its start", [](Lanes& l) { return l.On(2, 1990); },
             [&](Lanes& l) {
                 // One pixel inside the clip, for the same reason as at its end.
                 const QPoint start(l.X(1920) + 1, l.LaneY(2));
                 // A quarter of the bar is one beat, 480 ticks. The position stays 1920, the
                 // offset goes from 0 to 480 and the end from 3840 to 4320, so end less position
                 // less offset is 1920 before and after.
                 DragWith(l.Window, start, start + QPoint(barWidth / 4, 0), Qt::NoModifier);
             },
             [&](TSequencer& s) {
                 // The clip skips its first beat and plays as long as before.
                 EXPECT_EQ(Places(s)[2], (ClipPlace{2, 1920, bar / 4, 2 * bar + bar / 4, false}))
                     << Describe(Places(s));
             }},
            {"the drums' track dragged onto the piano's", [&](Lanes&) { return header(2); },
             [&](Lanes& l) { DragWith(l.Window, header(2), header(0), Qt::NoModifier); },
             [&](TSequencer& s) {
                 // The order was piano, bass, drums. Dropped on index 0, the drums take that place
                 // and the other two move down by one.
                 EXPECT_EQ(TrackNames(s), "Drums Piano Bass ")
                     << "the dragged track goes where the one it was dropped on was";
             }},
        };
        // The round takes the whole saved song as its state to compare, so a change that an undo
        // leaves behind shows up even where no check of the table looks.
        journey::UndoRound<std::vector<uint8_t>> round = journey::EditMenuUndo(main);
        // The press of an edge drag deselects every clip, as a click does: no step of the song's.
        round.Snap = [&] { return SongBytesUnselected(*main->Project().TrackMaster(), seq); };
        for (const MouseEdit& e : edits) {
            // Puts the edit's name into every failure message of this pass, as all edits share the
            // same lines.
            SCOPED_TRACE(e.Name);
            // The clip is taken first by a click, as a user does: selecting it moves the loop to it
            // (the song's automatic selection), which is no step of the drag's.
            journey::Click(lanes.Window, e.Take(lanes));
            EXPECT_TRUE(round.Run([&] {
                e.Drag(lanes);
                e.Check(seq);
                return true;
            })) << "the drag left no step to take back";
            // Made again, for the next edit to start from.
            ASSERT_TRUE(round.Choose("Redo"));
        }
        // Noted after the last Redo, so it holds the result of all five edits. The selection is
        // left out of the comparison with the file.
        made = Unselected(Places(seq));
        names = TrackNames(seq);
        JOURNEY_STEP("save the song");
        // The answer is set before the menu is chosen, because the file dialog asks for it while
        // the command runs.
        ui.ExpectSaveFile(true, songFile);
        ASSERT_TRUE(journey::ChooseMenu(main, "File/Save As ..."));
        journey::Pump();
    });
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(ui.AllAnswered());

    JOURNEY_STEP("the song reopened from File > Reopen");
    // A new script with no answers in it: this run only opens and looks, and expects no question.
    journey::Answers again;
    const int reopened = journey::RunStudio(again, [&] {
        TAForm_Main* main = journey::StudioMain();
        // Given as a list because the song's path has slashes of its own, which in the one-string
        // form part the menu levels.
        ASSERT_TRUE(journey::ChooseMenu(main, QStringList{"File", "Reopen", QString::fromStdString(songFile)}));
        journey::Pump();
        TSequencer& seq = *main->Project().Sequencer();
        EXPECT_EQ(Unselected(Places(seq)), made) << Describe(Places(seq));
        EXPECT_EQ(TrackNames(seq), names);
    });
    EXPECT_EQ(reopened, 0);
}

// The steps share one song and build on each other: the click is compared with the loop the
// timeline drag left. Nothing is saved, so the run ends with the question about the changes.
TEST(JourneyArrangementMouse, RangesDraggedInTheLanesAndOnTheTimelineSetTheLoopAndAClickLocatesTheSong)
{
    TLV_NEED_TOOLS("/usr/bin/python3");
    journey::Home home;
    home.AsAfterFirstStart();
    journey::Answers ui;
    const int rc = RunOnImportedSong(home, ui, [&](TAForm_Main* main, TSequencer& seq, Lanes& lanes) {
        const int32_t beat = seq.TicksPerQuarter(), bar = lanes.Bar();
        {
            JOURNEY_STEP("a range dragged over the lanes of the piano and the drums, where no clip is");
            // Both ends are on empty lane, since the piano's clip ends at 769 and the snare's at
            // 2113; a press on a clip would drag that clip. The bass's clip ends at 1729, before
            // the range that starts at the second bar, and stays unselected.
            DragWith(lanes.Window, lanes.On(0, 1000), lanes.On(2, 2500), Qt::NoModifier);
            // To the nearest bars; the clips that start in it are selected.
            EXPECT_EQ((std::pair<int32_t, int32_t>(seq.LoopStart, seq.LoopEnd)), std::pair(bar, 2 * bar));
            EXPECT_EQ(Places(seq),
                      (std::vector<ClipPlace>{{0, 0, 0, 769, false}, {1, 0, 0, 1729, false}, {2, 1920, 0, 2113, true}}))
                << Describe(Places(seq));
        }
        {
            JOURNEY_STEP("a range dragged on the timeline");
            // The snare's clip starts at 1920, exactly where this range ends, and is expected
            // unselected: a range does not take in a clip that starts at its end.
            DragWith(lanes.Window, {lanes.X(0) + 1, lanes.TimelineY()}, {lanes.X(bar), lanes.TimelineY()},
                     Qt::NoModifier);
            // Over every track.
            EXPECT_EQ((std::pair<int32_t, int32_t>(seq.LoopStart, seq.LoopEnd)), std::pair(0, bar));
            EXPECT_EQ(Places(seq),
                      (std::vector<ClipPlace>{{0, 0, 0, 769, true}, {1, 0, 0, 1729, true}, {2, 1920, 0, 2113, false}}))
                << Describe(Places(seq));
        }
        {
            JOURNEY_STEP("a click in a lane where no clip is");
            journey::Click(lanes.Window, lanes.On(0, 1500));
            journey::Pump(50);
            // The ticks one pixel covers at this zoom. A click cannot aim finer than that, so this
            // is the allowed difference.
            const int32_t tickAPixel = lanes.Layout().XToTick(lanes.X(1500) + 1) - 1500;
            EXPECT_NEAR(seq.PlayTick, 1500, tickAPixel) << "the click did not locate the song under the pointer";
            // Kept for the comparison after the second click, which has to leave the loop as it
            // is.
            const auto loop = std::pair<int32_t, int32_t>(seq.LoopStart, seq.LoopEnd);
            journey::Click(lanes.Window, lanes.On(2, 3 * bar), Qt::RightButton);
            ASSERT_TRUE(journey::ChoosePopup("Snap Position To Beats"));
            journey::Click(lanes.Window, lanes.On(0, 1500));
            journey::Pump(50);
            // With 480 ticks a beat, 1500 is 3.125 beats, so the nearest beat is the third, at
            // 1440.
            EXPECT_EQ(seq.PlayTick, 3 * beat) << "not on the nearest beat";
            EXPECT_EQ((std::pair<int32_t, int32_t>(seq.LoopStart, seq.LoopEnd)), loop) << "a click without a move changed the loop";
        }
        {
            JOURNEY_STEP("the bass's header: its volume dragged down, its pan to the left, its mute clicked");
            TAForm_Sequencer* w = nullptr;
            const song::RowLayout* row = journey::ArrangementRow(w, *lanes.Track(1));
            ASSERT_TRUE(row && song::Shown(row->VolumeRect) && song::Shown(row->PanRect) && song::Shown(row->MuteRect));
            TSequencerTrack& bass = *lanes.Track(1);
            // The starting values must differ from the ones checked at the end, or the drags and
            // the click could do nothing and still pass.
            ASSERT_TRUE(bass.Volume > 2 && bass.Pan > 2 && !bass.Mute);
            const auto middle = [](const KRect& r) { return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2); };
            // Only x changes: the pointer stays at the bar's middle height and lets go one pixel
            // inside its left end.
            DragWith(lanes.Window, middle(row->VolumeRect), {row->VolumeRect.Left + 1, middle(row->VolumeRect).y()},
                     Qt::NoModifier);
            DragWith(lanes.Window, middle(row->PanRect), {row->PanRect.Left + 1, middle(row->PanRect).y()},
                     Qt::NoModifier);
            journey::Click(lanes.Window, middle(row->MuteRect));
            // To the bars' left ends, where the pointer let go.
            EXPECT_LE(bass.Volume, 2);
            EXPECT_LE(bass.Pan, 2);
            EXPECT_TRUE(bass.Mute);
            EXPECT_TRUE(seq.Modified) << "the mix is a change of the song";
        }
        // The changed mix makes the studio ask when it ends, and No lets the changes go.
        ui.ExpectMessage("Save changes to project", mrNo);
    });
    EXPECT_EQ(rc, 0);
}

namespace {

// What a track's header sets, as the song keeps it.
struct Mix {
    int16_t Volume, Pan;
    bool Mute, Solo;
    bool operator==(const Mix&) const = default;
};

// The comparisons with 0 turn the track's flags into plain true or false, so two mixes are equal
// whatever nonzero value a flag holds.
Mix MixOf(const TSequencerTrack& t) { return {t.Volume, t.Pan, t.Mute != 0, t.Solo != 0}; }

} // namespace

// Saves the song first and changes nothing but the mix after it, then quits with Yes and reads the
// mix back in a second run. Both the question at the exit and the values in the file are put to
// the test.
TEST(JourneyArrangementMouse, AMixSetInTheTrackHeadersIsAChangeTheQuitKeeps)
{
    TLV_NEED_TOOLS("/usr/bin/python3");
    journey::Home home;
    home.AsAfterFirstStart();
    const std::string songFile = home.File("studio/Projects/mixed.cmc");
    // Filled in the first run and compared in the second, so they live outside both.
    Mix bass{}, drums{};
    {
        journey::Answers ui;
        const int rc = journey::RunStudio(ui, [&] {
            TAForm_Main* main = journey::StudioMain();
            ASSERT_TRUE(journey::ImportThreePartSong(main, home, ui));
            TSequencer& seq = *main->Project().Sequencer();
            ui.ExpectSaveFile(true, songFile);
            ASSERT_TRUE(journey::ChooseMenu(main, "File/Save As ..."));
            journey::Pump();
            // The starting point of the test: with the song unchanged here, the question at the
            // exit can come only from the mix set below.
            ASSERT_FALSE(seq.Modified);
            Lanes lanes(seq);
            const auto middle = [](const KRect& r) { return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2); };
            // Index 1 is the bass and index 2 the drums, and each pass looks up its own row.
            for (int32_t i : {1, 2}) {
                TAForm_Sequencer* w = nullptr;
                const song::RowLayout* row = journey::ArrangementRow(w, *lanes.Track(i));
                ASSERT_TRUE(row);
                if (i == 1) {
                    JOURNEY_STEP("the bass's volume and pan dragged to the left");
                    // Lets go at a quarter of the bar's width, so the value to be found in the
                    // file lies between the bar's ends.
                    DragWith(lanes.Window, middle(row->VolumeRect),
                             {row->VolumeRect.Left + row->VolumeRect.Width() / 4, middle(row->VolumeRect).y()},
                             Qt::NoModifier);
                    DragWith(lanes.Window, middle(row->PanRect),
                             {row->PanRect.Left + row->PanRect.Width() / 4, middle(row->PanRect).y()}, Qt::NoModifier);
                } else {
                    JOURNEY_STEP("the drums muted and soloed");
                    journey::Click(lanes.Window, middle(row->MuteRect));
                    journey::Click(lanes.Window, middle(row->SoloRect));
                }
            }
            bass = MixOf(*lanes.Track(1));
            drums = MixOf(*lanes.Track(2));
            // Makes sure the mouse did change the mix; otherwise the comparison after the
            // reopening could pass on values nobody set.
            ASSERT_LT(bass.Volume, 100);
            ASSERT_LT(bass.Pan, 64);
            ASSERT_TRUE(drums.Mute && drums.Solo);
            JOURNEY_STEP("File > Exit, the change saved");
            // Set before the exit is chosen. If the studio quits without asking, this answer stays
            // unused and the AllAnswered check after the run fails.
            ui.ExpectMessage("Save changes to project", mrYes);
            ASSERT_TRUE(journey::ChooseMenu(main, "File/Exit"));
        });
        EXPECT_EQ(rc, 0);
        EXPECT_TRUE(ui.AllAnswered()) << "the quit did not ask to save the mix";
    }
    journey::Answers ui;
    const int rc = journey::RunStudio(ui, [&] {
        TAForm_Main* main = journey::StudioMain();
        ASSERT_TRUE(journey::ChooseMenu(main, QStringList{"File", "Reopen", QString::fromStdString(songFile)}));
        journey::Pump();
        TSequencer& seq = *main->Project().Sequencer();
        // Compares all four values at once, so a mute or solo that the file switched on for the
        // bass fails too.
        EXPECT_EQ(MixOf(*seq.Tracks().GetTrack(1)), bass) << "the file lost the bass's mix";
        EXPECT_EQ(MixOf(*seq.Tracks().GetTrack(2)), drums) << "the file lost the drums' mix";
    });
    EXPECT_EQ(rc, 0);
}

} // namespace
