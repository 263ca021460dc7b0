/*
 * These cases paint the arrangement onto canvases that record fills, lines, texts and pixels
 * instead of drawing them, then look the records up by place and colour. Expected positions come
 * from the same layout the painter reads, so a mismatch points at the painting and not at the tick
 * conversion. FlatTheme gives plain, known colours, which is how the cases tell clips, events,
 * lanes and labels apart. Where two states are compared, each paint gets its own canvas.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "../themes/support/recording_canvas.h"
#include "foundation/conversions.h"
#include "require_tools.h"
#include "song/audio_pattern.h"
#include "song/seq_waves.h"
#include "song/song_hooks.h"
#include "support/arrangement_song.h"
#include "test_files.h"

using namespace song_test;
using tlv_test::RecordingCanvas;

namespace {

// Keeps single pixels too.
struct PixelCanvas : RecordingCanvas {
    // Points in the order they were set, each with its colour; nothing is merged when a pixel is
    // set twice.
    std::vector<std::pair<TPoint, TColor>> pixels;
    void SetPixel(int32_t x, int32_t y, TColor colour) override { pixels.push_back({{x, y}, colour}); }
};

// Rectangle and colour must match exactly. Order is ignored, so a fill that was painted over later
// still counts.
bool HasFill(const RecordingCanvas& c, const KRect& r, TColor colour)
{
    return std::any_of(c.fills.begin(), c.fills.end(),
                       [&](const RecordingCanvas::Fill& f) { return f.rect == r && f.colour == colour; });
}

// Colour is the only filter, so it must be one that nothing else is drawn in. An empty result
// means no such line.
std::vector<RecordingCanvas::Line> LinesIn(const RecordingCanvas& c, TColor colour)
{
    std::vector<RecordingCanvas::Line> out;
    for (const auto& l : c.lines)
        if (l.colour == colour) out.push_back(l);
    return out;
}

} // namespace

TEST(ArrangementPaint, ClipsAndTheirEventsSitWhereTheTicksSay)
{
    ArrangementSong s;
    s.FlatTheme();
    for (int32_t zoom : {64, 256, 1024}) {
        s.layout.SetHorzZoom(zoom);
        s.layout.SetBounds({0, 0, 1200, 500});
        s.layout.UpdateLayout();
        PixelCanvas c;
        s.painter.Paint(c);
        const song::RowLayout& row = *s.layout.RowOf(s.tracks[0]);
        // The clip covers beats 4 to 12 and leaves one pixel of its row free above and below.
        const KRect clip{s.layout.TickToX(4 * s.tpqn), row.RowRect.Top + 1, s.layout.TickToX(12 * s.tpqn),
                         row.RowRect.Bottom - 1};
        // The fill stops at the lane's right edge.
        const KRect shown{clip.Left, clip.Top, std::min(clip.Right, row.LaneRect.Right), clip.Bottom};
        const bool oddTrack = s.tracks[0]->TrackNumber % 2 != 0;
        const TColor clipColour = oddTrack ? RGB(0, 0, 160) : RGB(0, 0, 200);
        EXPECT_TRUE(HasFill(c, shown, clipColour)) << "zoom " << zoom;

        // Notes: key 127 on the clip's first row, key -24 on its last.
        const auto events = LinesIn(c, RGB(255, 255, 0));
        // Checks the row and the starting x only. The line's length is left open, since it varies
        // with the zoom.
        auto horizontalAt = [&](int32_t y, int32_t x0) {
            return std::any_of(events.begin(), events.end(),
                               [&](const auto& l) { return l.from.Y == y && l.to.Y == y && l.from.X == x0; });
        };
        // The upper note begins with the clip itself, the lower one at beat 6. Zoom shifts their
        // x, while their rows stay put.
        EXPECT_TRUE(horizontalAt(clip.Top + 1, clip.Left)) << zoom;
        EXPECT_TRUE(horizontalAt(clip.Bottom, s.layout.TickToX(6 * s.tpqn))) << zoom;

        // Controller 127 spans the clip's height; a bend of 0 starts and ends in the middle.
        const song::RowLayout& row2 = *s.layout.RowOf(s.tracks[1]);
        const int32_t top = row2.RowRect.Top + 1, bottom = row2.RowRect.Bottom - 1;
        const int32_t ccX = s.layout.TickToX(9 * s.tpqn), bendX = s.layout.TickToX(10 * s.tpqn);
        EXPECT_TRUE(std::any_of(events.begin(), events.end(), [&](const auto& l) {
            return l.from == TPoint{ccX, bottom} && l.to == TPoint{ccX, top};
        })) << zoom;
        // The integer division rounds down: with a height of 21 the middle is 10 below the top.
        const int32_t mid = top + (bottom - top) / 2;
        // A bend of 0 would be a line from the middle to the middle, which has no length, so it
        // has to appear as a single pixel at that spot.
        EXPECT_NE(std::find(c.pixels.begin(), c.pixels.end(), std::pair{TPoint{bendX, mid}, RGB(255, 255, 0)}),
                  c.pixels.end())
            << zoom;
        EXPECT_FALSE(std::any_of(events.begin(), events.end(), [&](const auto& l) { return l.from.X == bendX; }))
            << "no line for a centred bend, zoom " << zoom;
    }
}

TEST(ArrangementPaint, HeadersShadesAndFaders)
{
    ArrangementSong s;
    s.FlatTheme();
    s.layout.SetBounds({0, 0, 1200, 500});
    RecordingCanvas c;
    s.painter.Paint(c);
    // The shade follows whether the track's number is odd, so the number is pinned down before the
    // colours are compared.
    ASSERT_EQ(s.tracks[2]->TrackNumber, 3);
    const song::RowLayout& third = *s.layout.RowOf(s.tracks[2]);
    const song::RowLayout& second = *s.layout.RowOf(s.tracks[1]);
    EXPECT_TRUE(HasFill(c, third.LaneRect, RGB(160, 160, 160))) << "odd track: alternate shade";
    EXPECT_TRUE(HasFill(c, second.LaneRect, RGB(200, 200, 200)));

    // Volume 127: the knob ends at the bar's right edge.
    const song::RowLayout& first = *s.layout.RowOf(s.tracks[0]);
    ASSERT_TRUE(song::Shown(first.VolumeRect));
    const KRect& bar = first.VolumeRect;
    // The knob is 4 px wide and must stay within the bar at full volume instead of running over
    // its end.
    EXPECT_TRUE(HasFill(c, {bar.Right - 4, bar.Top, bar.Right, bar.Bottom}, RGB(250, 0, 250)));
    EXPECT_TRUE(c.HasText("1: Lead"));
    EXPECT_TRUE(c.HasText("Strings"));
    EXPECT_TRUE(c.HasText("Selecting/dragging clips"));

    // Alternating off: both shades alike.
    s.theme.Set(&song::ThemeFields::AlternateTracks, uint8_t(0));
    // A fresh canvas, because the first one still holds the alternate shade from the earlier
    // paint.
    RecordingCanvas plain;
    s.painter.Paint(plain);
    EXPECT_TRUE(HasFill(plain, third.LaneRect, RGB(200, 200, 200)));
}

TEST(ArrangementPaint, RulerMarkersAndCursor)
{
    ArrangementSong s;
    s.FlatTheme();
    s.layout.SetBounds({0, 0, 1200, 500});
    RecordingCanvas c;
    s.painter.Paint(c);
    const auto labels = c.TextsIn(RGB(0, 0, 0));
    // At this zoom only every fourth bar has room for a number, so 1, 5 and 9 are labelled and the
    // bars between them are not.
    for (const char* n : {"1", "5", "9"})
        EXPECT_NE(std::find(labels.begin(), labels.end(), n), labels.end()) << n;
    for (const char* n : {"2", "3", "4", "6"})
        EXPECT_EQ(std::find(labels.begin(), labels.end(), n), labels.end()) << n;
    EXPECT_TRUE(c.HasText("Verse"));

    // Ruler ticks closer than 9 px are skipped: at 5 px a bar only every second one gets one.
    const int32_t perBar = 4 * s.tpqn;
    // Bar length over 5 px gives ticks per pixel, and a zoom unit is 0.02 of a tick per pixel.
    // With 480 ticks a beat, for example, that is 1920 / 5 = 384 ticks per pixel and a zoom of
    // 19200.
    s.layout.SetHorzZoom(RoundF(float(perBar) / 5.0f / 0.02f));
    s.layout.UpdateLayout();
    RecordingCanvas dense;
    s.painter.Paint(dense);
    // Held by value, as it is read again after the layout has been updated for the marker check.
    const KRect timeline = s.layout.Rows.front().LaneRect;
    std::vector<int32_t> tickXs;
    // Only vertical lines that end on the timeline's last row and begin at most three rows above
    // it count as ruler ticks; taller lines are something else.
    for (const auto& l : dense.lines)
        if (l.from.Y >= timeline.Bottom - 4 && l.to.Y == timeline.Bottom - 1 && l.from.X == l.to.X)
            tickXs.push_back(l.from.X);
    std::sort(tickXs.begin(), tickXs.end());
    // The same x may be drawn more than once, and a repeat would show up as a gap of 0.
    tickXs.erase(std::unique(tickXs.begin(), tickXs.end()), tickXs.end());
    // Without enough ticks the loop below would pass having checked nothing.
    ASSERT_GT(tickXs.size(), 10u);
    // Neighbours one pixel apart are let through as parts of one mark. Any wider gap has to be
    // more than 8 px; two bars at 5 px give 10.
    for (size_t i = 1; i < tickXs.size(); ++i)
        if (tickXs[i] - tickXs[i - 1] > 1) {
            EXPECT_GT(tickXs[i] - tickXs[i - 1], 8) << i;
        }

    // A marker left of the lanes keeps its label's visible part, without its line.
    s.layout.SetHorzZoom(50);
    // The marker stands at half a beat. A zoom of 50 is 50 * 0.02 = 1 tick per pixel, so scrolling
    // 3 ticks further puts it 3 px left of the lanes while its label still reaches in.
    s.layout.SetScrollTick(s.tpqn / 2 + 3);
    s.layout.UpdateLayout();
    RecordingCanvas scrolled;
    s.painter.Paint(scrolled);
    EXPECT_TRUE(scrolled.HasText("Intro"));
    const int32_t markerX = s.layout.TickToX(s.tpqn / 2);
    EXPECT_LT(markerX, timeline.Left);
    for (const auto& l : scrolled.lines)
        EXPECT_FALSE(l.from.X == markerX && l.to.X == markerX);

    // The play position outside the lanes draws no cursor.
    s.song.seq.PlayTick = 0;
    EXPECT_FALSE(s.painter.CursorDrawn);
    // Just past the right edge. DrawPlayCursor updates CursorDrawn and CursorRect by itself, with
    // no full paint needed.
    s.song.seq.PlayTick = s.layout.RightTick + 100;
    s.painter.DrawPlayCursor(scrolled);
    EXPECT_FALSE(s.painter.CursorDrawn);
    s.song.seq.PlayTick = s.layout.LeftTick + 100;
    s.painter.DrawPlayCursor(scrolled);
    EXPECT_TRUE(s.painter.CursorDrawn);
    EXPECT_EQ(s.painter.CursorRect.Left, s.layout.TickToX(s.song.seq.PlayTick));
}

TEST(ArrangementPaint, GradientsOffMeansFlatFills)
{
    ArrangementSong s;
    s.FlatTheme(); // every gradient switch stays on, the master switch is off
    s.layout.SetBounds({0, 0, 1200, 500});
    RecordingCanvas c;
    s.painter.Paint(c);
    EXPECT_TRUE(HasFill(c, s.layout.TrackArea, s.theme.Fields().GeneralTracksBackground));
    EXPECT_TRUE(HasFill(c, s.layout.Rows.front().LaneRect, RGB(100, 150, 100))) << "timeline row";

    // With gradients allowed the same areas are drawn line by line.
    s.theme.Set(&song::ThemeFields::GradientsOn, uint8_t(1));
    RecordingCanvas g;
    s.painter.Paint(g);
    EXPECT_FALSE(HasFill(g, s.layout.Rows.front().LaneRect, RGB(100, 150, 100)));
    EXPECT_FALSE(s.painter.InProgress());
}

// A recording's clip shows its waveform in the theme's audio colour, fitted to the clip, and
// its file's name; "Show Audio" off leaves the wave out.
TEST(ArrangementPaint, AnAudioClipDrawsItsWaveAndItsFilesName)
{
    TLV_NEED_TOOLS("sox");
    // Lets the song create audio patterns; the hook behind it is global and is cleared again at
    // the end.
    song::InstallAudioPatterns();
    tlv_test::TempDir dir;
    // One second of sound has to cover the same stretch of the clip whatever its sample rate, so
    // the checks are the same for all three.
    for (int rate : {44100, 48000, 96000}) {
        SCOPED_TRACE(rate);
        // A second of a loud tone, written by sox.
        const std::string wav = dir.File("take " + std::to_string(rate) + ".wav");
        // The arguments go as a list, so the blank in the file name needs no quoting.
        ASSERT_EQ(tlv_test::RunProgram({"sox", "-n", "-r", std::to_string(rate), "-b", "16", "-c", "1", wav, "synth",
                                        "1", "sine", "100", "vol", "0.9"}),
                  0);
        ArrangementSong s;
        s.FlatTheme();
        song::ThemeFields f = s.theme.Fields();
        const TColor audioColour = RGB(0, 250, 0);
        // A colour of its own, so that LinesIn returns the waveform and nothing else.
        f.ClipAudio = audioColour;
        s.theme.Assign(f);
        const int32_t id = s.song.seq.AudioPool()->AddFileByName(wav);
        ASSERT_GE(id, 0);
        TTrackClip& clip = *s.tracks[2]->AddClipAt(2 * s.tpqn, id);
        // The audio range is read only after this call, and the check that follows makes sure it
        // isn't empty.
        clip.Recalculate();
        ASSERT_GT(clip.AudioEnd, clip.AudioStart);
        s.layout.SetBounds({0, 0, 1200, 500});
        s.layout.UpdateLayout();
        const song::RowLayout& row = *s.layout.RowOf(s.tracks[2]);

        RecordingCanvas c;
        s.painter.Paint(c);
        const auto wave = LinesIn(c, audioColour);
        ASSERT_FALSE(wave.empty()) << "no waveform";
        const int32_t x0 = s.layout.TickToX(clip.AudioStart), x1 = s.layout.TickToX(clip.AudioEnd);
        const int32_t top = row.RowRect.Top + 1, bottom = row.RowRect.Bottom - 1;
        // The extremes start out reversed, so the first point already replaces them. Since y grows
        // downwards, high is the smallest y and low the largest.
        int32_t high = bottom, low = top, left = x1, right = x0;
        for (const auto& l : wave)
            for (const TPoint& p : {l.from, l.to}) {
                high = std::min(high, p.Y);
                low = std::max(low, p.Y);
                left = std::min(left, p.X);
                right = std::max(right, p.X);
            }
        EXPECT_GE(left, x0);
        // x1 is where the audio ends and no longer belongs to it, hence strictly less, while x0
        // itself may be drawn on.
        EXPECT_LT(right, x1);
        EXPECT_GT(right - left, (x1 - x0) * 9 / 10) << "the wave runs the clip's length";
        EXPECT_GE(high, top);
        EXPECT_LE(low, bottom);
        // At a volume of 0.9 the tone should take up about 90 percent of the height, and 70 leaves
        // room for rounding. In a clip 40 px high that means more than 28.
        EXPECT_GT(low - high, (bottom - top) * 7 / 10) << "a loud tone fills most of the clip's height";
        EXPECT_TRUE(c.HasText(clip.Pattern()->GetName()));
        EXPECT_EQ(clip.Pattern()->GetName(), "take " + std::to_string(rate) + ".wav");

        // f still carries the audio colour set above, so the wave's absence is due to this switch
        // and not to another colour.
        f.ShowAudio = 0;
        s.theme.Assign(f);
        RecordingCanvas hidden;
        s.painter.Paint(hidden);
        EXPECT_TRUE(LinesIn(hidden, audioColour).empty()) << "Show Audio is off";
    }
    song::Hooks().CreateAudioPattern = nullptr;
}
