/*
 * Plays mouse gestures on a controller lane and compares the clip's events, the undo list and the
 * loop with tables of expected values. Gestures use song ticks while the clip's list counts from
 * the clip's start, so a drawn event also tests that conversion. Further tests paint the lane and
 * the two legends on a recording canvas, which keeps lines, fills and texts for comparison.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <tuple>
#include <vector>

#include "../themes/support/recording_canvas.h"
#include "scripted_user_interface.h"
#include "support/roll_song.h"
#include "views/controller_window.h"
#include "views/notation_legend.h"
#include "widgets/colour_set.h"

namespace {

using views_test::ClipSong;

// One event as the lane edits it: time in pattern ticks, kind, data 1, data 2, duration, channel.
using Ev = std::tuple<int32_t, int32_t, int32_t, int32_t, int32_t, int32_t>;

// With the clip away from tick 0 a mix-up of song and pattern ticks shows: a press at song tick
// 600 has to store an event at 120.
constexpr int32_t kClipAt = 480;
// Drawn events take the track's channel. The events put in beforehand have channel 0, so the
// tables can tell a new event from a kept one.
constexpr int16_t kChannel = 3;

// A 1000 x 200 lane of the fixture clip placed at tick 480: one pixel per tick, value 127 at
// y 0 down to 0 at y 127 (the wide kinds scale by 128).
struct Lane : ClipSong {
    TControllerWindow lane;
    explicit Lane(int32_t kind, int32_t number)
    {
        clip->BeginUpdate();
        clip->SetPosition(kClipAt);
        clip->EndUpdate();
        track->MIDIChannel = kChannel;
        lane.SetSequencer(&seq);
        lane.SetClipId(clip->Id);
        lane.SetBounds(1000, 200);
        lane.SetVertPos(0);
        lane.SetControllerKind(kind);
        lane.SetControllerNumber(number);
    }
    int32_t Y(double value) const { return int32_t(lane.YOfValue(value)); }
    void Down(int32_t tick, int32_t y, uint8_t shift = 0, uint8_t button = views::kLeft)
    {
        lane.MouseDown({tick, y, button, shift});
    }
    // Neither moves nor releases carry a shift state, so the press settles what a drag does.
    void Move(int32_t tick, int32_t y, uint8_t button = views::kLeft) { lane.MouseMove({tick, y, button, 0}); }
    void Up(int32_t tick, int32_t y, uint8_t button = views::kLeft) { lane.MouseUp({tick, y, button, 0}); }
    std::vector<Ev> Events()
    {
        std::vector<Ev> out;
        for (int32_t i = 0; i < list().Count(); ++i) {
            const TEventRecord& e = *list().Event(i);
            // Note-offs are left out because RebuildNoteOffs derives them from the notes; the
            // tables would otherwise have to list them too.
            if (e.Kind != fnd::kKindNoteOff) out.emplace_back(e.Time, e.Kind, e.Data1, e.Data2, e.Duration, e.Channel);
        }
        return out;
    }
    // The list as WriteEvents stores it, in its own order and without the filter of Events(),
    // which makes a stricter check of undo.
    std::vector<uint8_t> Bytes()
    {
        TMemoryStream m;
        list().WriteEvents(m);
        return {m.Memory(), m.Memory() + m.Size()};
    }
};

struct Case {
    const char* name;
    int32_t kind, number;
    // 0 draws, 1 erases and 3 draws a straight line, as the captions below show.
    uint8_t mode;
    // The value step of a line: with 4, a rise of 100 takes 25 steps and so 26 events.
    int32_t precision;
    std::vector<Ev> before; // song ticks relative to the clip
    std::function<void(Lane&)> gesture;
    std::vector<Ev> after;
    const char* caption;
};

// The events of a line rising from value 0: Ramp(100, 26, 10, 4, 176, 7) gives ticks 100 to 350
// and values 0 to 100.
std::vector<Ev> Ramp(int32_t from, int32_t count, int32_t tickStep, int32_t valueStep, int32_t kind, int32_t d1)
{
    std::vector<Ev> out;
    for (int32_t k = 0; k < count; ++k)
        out.emplace_back(from + k * tickStep, kind, d1, k * valueStep, 0, kChannel);
    return out;
}

TEST(ControllerLane, GesturesEditTheClipAsOneUndoStepEach)
{
    const int32_t at = kClipAt;
    const std::vector<Case> cases = {
        {"draw on an empty CC 7 place",
         176,
         7,
         0,
         4,
         {},
         [&](Lane& l) {
             l.Down(at + 120, l.Y(100));
             l.Up(at + 120, l.Y(100));
         },
         {{120, 176, 7, 100, 0, kChannel}},
         "Draw Controller Events"},
        {"same tick and controller replaced, another controller kept",
         176,
         7,
         0,
         4,
         {{120, 176, 7, 5, 0, 0}, {120, 176, 10, 6, 0, 0}},
         [&](Lane& l) {
             // The new event replaces the one with number 7 at this tick although their channels
             // differ, 0 against 3.
             l.Down(at + 120, l.Y(64));
             l.Up(at + 120, l.Y(64));
         },
         {{120, 176, 10, 6, 0, 0}, {120, 176, 7, 64, 0, kChannel}},
         "Draw Controller Events"},
        {"freehand leaves one event per move position",
         176,
         1,
         0,
         4,
         {{150, 176, 1, 9, 0, 0}},
         [&](Lane& l) {
             // The press stores the event at 100 and the ten loop positions one each, 11 in all.
             // The old event at 150 with value 9 gives way to a new one.
             l.Down(at + 100, l.Y(50));
             for (int32_t t = 110; t <= 200; t += 10) {
                 l.Move(at + t, l.Y(50));
                 l.Move(at + t, l.Y(50)); // a second move within the tick replaces
             }
             l.Up(at + 200, l.Y(50));
         },
         [] {
             std::vector<Ev> v;
             for (int32_t t = 100; t <= 200; t += 10)
                 v.emplace_back(t, 176, 1, 50, 0, kChannel);
             return v;
         }(),
         "Draw Controller Events"},
        {"line 0 to 100 over 250 ticks with precision 4",
         176,
         7,
         3,
         4,
         {},
         [&](Lane& l) {
             l.Down(at + 100, l.Y(0));
             l.Move(at + 350, l.Y(100));
             l.Up(at + 350, l.Y(100));
         },
         Ramp(100, 26, 10, 4, 176, 7),
         "Draw Controller Lines"},
        {"bend line from the centre to the top steps per 128",
         224,
         0,
         3,
         1,
         {},
         [&](Lane& l) {
             // y 64 is the centre, stored as 0, and y 0 the top. One pixel is worth 128 here, so
             // 64 steps over 640 ticks give 65 events from 0 to 8192.
             l.Down(at, 64);
             l.Move(at + 640, 0);
             l.Up(at + 640, 0);
         },
         Ramp(0, 65, 10, 128, 224, 0),
         "Draw Controller Lines"},
        {"velocity line changes only note-ons in [start, end)",
         144,
         0,
         3,
         4,
         {{0, 144, 60, 10, 50, 0}, {100, 144, 62, 10, 60, 0}, {200, 144, 64, 10, 70, 0}, {300, 144, 65, 10, 80, 0}},
         [&](Lane& l) {
             // The line gives 127 * 100 / 300 = 42.3 and 127 * 200 / 300 = 84.7, rounded to 42 and
             // 85. The note at 300 sits on the open end and keeps its 10.
             l.Down(at, l.Y(0));
             l.Move(at + 300, l.Y(127));
             l.Up(at + 300, l.Y(127));
         },
         {{0, 144, 60, 0, 50, 0}, {100, 144, 62, 42, 60, 0}, {200, 144, 64, 85, 70, 0}, {300, 144, 65, 10, 80, 0}},
         "Draw Velocity Line"},
        {"erase removes the lane's events in the range",
         176,
         7,
         1,
         4,
         {{100, 176, 7, 1, 0, 0}, {150, 176, 7, 2, 0, 0}, {150, 176, 8, 3, 0, 0}, {250, 176, 7, 4, 0, 0}},
         [&](Lane& l) {
             l.Down(at + 100, l.Y(10));
             l.Move(at + 200, l.Y(10));
             l.Up(at + 200, l.Y(10));
         },
         {{150, 176, 8, 3, 0, 0}, {250, 176, 7, 4, 0, 0}},
         "Erase Controllers"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lane l(c.kind, c.number);
        for (const auto& [t, k, d1, d2, dur, ch] : c.before)
            l.list().Add(song_test::Ev(uint8_t(k), t, d1, d2, dur, int16_t(ch)));
        l.list().RebuildNoteOffs();
        l.lane.SetEditMode(c.mode);
        l.lane.Precision = c.precision;
        const std::vector<uint8_t> before = l.Bytes();
        TUndoManager& undo = l.master.UndoManager();
        const int32_t steps = undo.Current;

        c.gesture(l);

        // The list orders events of one tick by its own rule.
        std::vector<Ev> got = l.Events(), want = c.after;
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
        // A fatal check, as the next line looks up the item at Current, which is -1 while the undo
        // list is empty.
        ASSERT_EQ(undo.Current, steps + 1);
        EXPECT_EQ(undo.Items(undo.Current)->Caption, c.caption);
        EXPECT_FALSE(l.lane.Editing);
        // One undo has to take back the whole drag, however many events it wrote or removed.
        ASSERT_TRUE(l.master.UndoStep());
        EXPECT_EQ(l.Bytes(), before);
    }
}

TEST(ControllerLane, ShiftDragSelectsALoopSnappedOnlyWithTheLeftButton)
{
    struct Case {
        uint8_t button;
        int32_t from, to;
        int32_t loopStart, loopEnd;
    };
    // Beats of 120 ticks in the fixture song.
    const Case cases[] = {{views::kLeft, 130, 370, 120, 359}, {views::kRight, 130, 370, 130, 370}};
    // The left button rounds 130 to 120 and 370 to 360 and ends a tick earlier, at 359; the right
    // one keeps both. These are song ticks, not counted from the clip at 480.
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.button));
        Lane l(176, 7);
        const std::vector<Ev> before = l.Events();
        l.Down(c.from, 10, views::kShift, c.button);
        l.Move(c.to, 10, c.button);
        l.Up(c.to, 10, c.button);
        EXPECT_EQ(l.seq.LoopStart, c.loopStart);
        EXPECT_EQ(l.seq.LoopEnd, c.loopEnd);
        EXPECT_EQ(l.Events(), before);
    }
}

TEST(ControllerLane, NoGestureChangesTheClipWhileEditsAreRefused)
{
    Lane l(176, 7);
    l.seq.Playing = true;
    l.seq.Recording = true;
    tlv_test::ScriptedUserInterface ui;
    // One refusal is scripted for press, move and release together, and neither an event nor an
    // undo step may come of them.
    ui.ExpectMessage("Editing functions not available during recording", 1);
    l.Down(kClipAt + 10, l.Y(90));
    l.Move(kClipAt + 60, l.Y(90));
    l.Up(kClipAt + 60, l.Y(90));
    EXPECT_TRUE(l.Events().empty());
    EXPECT_EQ(l.master.UndoManager().Current, -1);
}

TEST(ControllerLane, ValueAxisAndLegendFollowTheKind)
{
    struct Case {
        int32_t kind;
        int32_t min, max;
        const char* top;
        const char* bottom;
    };
    const Case cases[] = {{176, 0, 127, "127", "0"},
                          {224, 0, 16383, "8191", "-8192"},
                          {21, 0, 16383, "16383", "0"},
                          {81, 100, 25500, "", ""},
                          {99, 100, 25500, "?", "?"}}; // an unknown kind keeps the last range
    // One lane serves all cases in turn, since the last one expects the range that kind 81 left
    // behind. Bend runs from 0 to 16383 on this axis but is labelled -8192 to 8191.
    Lane l(176, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        l.lane.SetControllerKind(c.kind);
        EXPECT_EQ(l.lane.ValueMin, c.min);
        EXPECT_EQ(l.lane.ValueMax, c.max);
        EXPECT_EQ(l.lane.ValueAtY(0), c.max);
        EXPECT_EQ(l.lane.ValueAtY(10000), c.min);
        EXPECT_STREQ(views::LegendLabels(c.kind)[0], c.top);
        EXPECT_STREQ(views::LegendLabels(c.kind)[4], c.bottom);
    }
}

TEST(ControllerLane, BarsRiseFromTheBaselineAndBendFromItsCentre)
{
    struct Case {
        int32_t kind, number;
        std::vector<Ev> events;
        std::vector<std::pair<TPoint, TPoint>> bars;
        std::vector<KRect> squares;
    };
    // A value of 0 has no height, so it shows as a square of 4 pixels round its point: tick 200 on
    // the baseline at 128 gives 198 to 202 and 126 to 130. Bars are compared in drawing order, and
    // for bends the downward bar at 60 comes before the upward one at 50.
    const Case cases[] = {
        {176,
         7,
         {{100, 176, 7, 64, 0, 0}, {100, 176, 7, 20, 0, 0}, {200, 176, 7, 0, 0, 0}, {300, 176, 8, 90, 0, 0}},
         {{{100, 128}, {100, 64}}}, // the shorter bar of the same column adds nothing
         {{198, 126, 202, 130}}},
        {224,
         0,
         {{50, 224, 0, 8192, 0, 0}, {60, 224, 0, -8192, 0, 0}, {70, 224, 0, 0, 0, 0}},
         {{{60, 64}, {60, 128}}, {{50, 64}, {50, 0}}},
         {{68, 62, 72, 66}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Lane l(c.kind, c.number);
        // With the clip at 0 and one pixel per tick, event ticks are x positions.
        l.clip->BeginUpdate();
        l.clip->SetPosition(0);
        l.clip->EndUpdate();
        for (const auto& [t, k, d1, d2, dur, ch] : c.events)
            l.list().Add(song_test::Ev(uint8_t(k), t, d1, d2, dur, int16_t(ch)));
        tlv_test::RecordingCanvas canvas;
        l.lane.Paint(canvas);
        std::vector<std::pair<TPoint, TPoint>> bars;
        for (const auto& line : canvas.lines)
            bars.emplace_back(line.from, line.to);
        EXPECT_EQ(bars, c.bars);
        for (const KRect& square : c.squares) {
            bool found = false;
            for (const auto& f : canvas.fills)
                found |= f.rect == square;
            EXPECT_TRUE(found);
        }
    }
}

} // namespace

namespace {

// The theme's clip-editor colours as the colour set keeps them, for one test.
struct ThemeColours {
    // The colour set is a global that painting reads, so this guard has to be declared before the
    // views and outlive them.
    ThemeColours() { CreateGlobalColors(); }
    ~ThemeColours() { FreeGlobalColors(); }
};

// The columns of one shaded fill: how many colours the vertical lines of the area take.
size_t ShadeColours(const tlv_test::RecordingCanvas& c, int32_t right)
{
    // Counts the distinct colours of vertical lines left of the given x. A gradient is drawn as
    // such lines, so more than one colour means shading.
    std::vector<TColor> seen;
    for (const auto& l : c.lines)
        if (l.from.X == l.to.X && l.from.X < right && std::find(seen.begin(), seen.end(), l.colour) == seen.end())
            seen.push_back(l.colour);
    return seen.size();
}

} // namespace

// Both legends of the clip editor draw with the theme's legend colours, its "Legend Gradient"
// across their rows and its "Ebony Gradient" across the black keys.
TEST(ControllerLane, TheLegendsTakeTheThemesColoursAndGradients)
{
    ThemeColours scope;
    const TColor ivory = RGB(200, 220, 240), ebony = RGB(60, 20, 30), text = RGB(0, 90, 0);
    GlobalColors->IvoryPianoKeys = ivory;
    GlobalColors->EbonyPianoKeys = ebony;
    // Entry 9 is the legend's text colour, 7 the shade across its rows and 11 the shade of the
    // black keys; a shade of 0 gives a plain fill.
    GlobalColors->ViewColors[9] = text;
    struct Case {
        int32_t legendShade, ebonyShade;
    };
    for (const Case c : {Case{0, 0}, Case{40, 0}, Case{0, 60}}) {
        SCOPED_TRACE(testing::Message() << c.legendShade << " " << c.ebonyShade);
        GlobalColors->ViewColors[7] = TColor(c.legendShade);
        GlobalColors->ViewColors[11] = TColor(c.ebonyShade);

        Lane l(176, 7);
        TControllerLegend legend;
        legend.SetSequencer(&l.seq);
        legend.SetBounds(100, 200);
        legend.SetControllerKind(176);
        tlv_test::RecordingCanvas values;
        legend.Paint(values);
        EXPECT_FALSE(values.TextsIn(text).empty()) << "the labels in the legend's text colour";
        const bool solid = std::any_of(values.fills.begin(), values.fills.end(), [&](const auto& f) {
            return f.colour == ivory && f.rect == KRect{0, 0, 100, 200};
        });
        EXPECT_EQ(solid, c.legendShade == 0);
        EXPECT_EQ(ShadeColours(values, 99) > 1, c.legendShade != 0) << "shaded across its width";

        TNotationLegend keys;
        keys.SetSequencer(&l.seq);
        keys.SetClipId(l.clip->Id);
        keys.SetBounds(100, 400);
        keys.SetVertZoom(20);
        tlv_test::RecordingCanvas piano;
        keys.Paint(piano);
        // The black keys end at 75, three quarters of the width of 100.
        const bool solidEbony = std::any_of(piano.fills.begin(), piano.fills.end(),
                                            [&](const auto& f) { return f.colour == ebony && f.rect.Right == 75; });
        EXPECT_EQ(solidEbony, c.ebonyShade == 0);
        // Both gradients cross this area, so either shade alone gives several colours.
        EXPECT_EQ(ShadeColours(piano, 75) > 1, c.legendShade != 0 || c.ebonyShade != 0);
    }
}
