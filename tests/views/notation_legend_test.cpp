/*
 * Checks the key legend beside the notes: which labels it paints at which height, how it shows an
 * instrument's note names, and what a click plays. Expected heights come from the legend's own
 * TopKey and KeyHeight, so they follow zoom and scroll position. Sounds are read back from the
 * fixture's card.
 */
#include <gtest/gtest.h>

#include <string>

#include "../themes/support/recording_canvas.h"
#include "foundation/instrument_definitions.h"
#include "support/roll_song.h"
#include "test_files.h"
#include "views/notation_legend.h"

namespace {

using views_test::ClipSong;

constexpr int32_t kWidth = 100;
// The recording canvas's text height; labels sit half of it above their line.
constexpr int32_t kTextHeight = 12;

// A key legend 100 x 1000 over the fixture clip, key 127 at the top.
struct Legend : ClipSong {
    TNotationLegend legend;
    explicit Legend(double keyHeight = 10, int32_t vertPos = 0)
    {
        legend.SetSequencer(&seq);
        legend.SetClipId(clip->Id);
        legend.SetBounds(kWidth, 1000);
        legend.SetVertZoom(keyHeight);
        legend.SetVertPos(vertPos);
    }
    // Higher keys lie higher: with key 127 on top and 10 pixels a row, key 60 starts at 67 * 10 =
    // 670.
    int32_t RowTop(int32_t key) const { return int32_t((legend.TopKey - key) * legend.KeyHeight); }
    tlv_test::RecordingCanvas Paint()
    {
        tlv_test::RecordingCanvas c;
        legend.Paint(c);
        return c;
    }
};

bool HasBlackKeys(const tlv_test::RecordingCanvas& c)
{
    for (const auto& f : c.fills)
        if (f.colour == RGB(0, 0, 0) && f.rect.Left == 0 && f.rect.Right == kWidth - kWidth / 4) return true;
    return false;
}

int32_t TextY(const tlv_test::RecordingCanvas& c, const std::string& text)
{
    for (const auto& t : c.texts)
        if (t.text == text) return t.y;
    // Stands for a label that was not painted; it matches no row tested here.
    return -1000;
}

TEST(KeyLegend, BlackKeysNeedRoomButOctaveLabelsAlwaysShow)
{
    struct Case {
        double keyHeight;
        bool blackKeys;
    };
    for (const Case& c : {Case{4, false}, Case{10, true}}) {
        SCOPED_TRACE(c.keyHeight);
        Legend l(c.keyHeight);
        const auto canvas = l.Paint();
        EXPECT_EQ(HasBlackKeys(canvas), c.blackKeys);
        // Key 59 is the B under C5: the label sits on the line above its row.
        EXPECT_EQ(TextY(canvas, "C5"), l.RowTop(59) - kTextHeight / 2);
    }
}

TEST(KeyLegend, TheBottomRowsReachKeyMinus24WithTheirLabels)
{
    // 1000 pixels hold 100 rows of 10, so this position shows the last hundred, down to key -24.
    // C0 and C-1 are labelled above keys -1 and -13, twelve rows apart.
    Legend l(10, views::kKeyRows - 100); // scrolled to the bottom
    EXPECT_EQ(l.legend.BottomKey, views::kLowestKey);
    const auto canvas = l.Paint();
    EXPECT_EQ(TextY(canvas, "C0"), l.RowTop(-1) - kTextHeight / 2);
    EXPECT_EQ(TextY(canvas, "C-1"), l.RowTop(-13) - kTextHeight / 2);
}

TEST(KeyLegend, AMidiTrackShowsItsInstrumentsNoteNames)
{
    tlv_test::TempDir dir;
    const std::string path = dir.File("kit.ins");
    // Key 37 gets no name here, and its row still shows the number with nothing after the sign.
    tlv_test::WriteFileText(path, ".Note Names\n\n[Kit Notes]\n36=Kick\n38=Snare\n\n"
                                  ".Instrument Definitions\n\n[Drum Module]\nKey[*,*]=Kit Notes\n\n");
    TInstrFile definitions;
    ASSERT_TRUE(definitions.LoadFromFile(path));
    Legend l(10, views::kKeyRows - 100);
    l.track->TrackType = ttMidi;
    // The legend gets a pointer to the definitions, so they are declared first and outlive it.
    // Names are painted at the top of their row, not centred on its line as octave labels are.
    l.legend.Names = {&definitions, "Drum Module", nullptr};
    ASSERT_EQ(l.legend.ModeOfRows(), views::LegendMode::NoteNames);
    const auto canvas = l.Paint();
    struct Case {
        int32_t key;
        const char* text;
    };
    for (const Case& c : {Case{36, "36=Kick"}, Case{37, "37="}, Case{38, "38=Snare"}, Case{-24, "-24="}}) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(TextY(canvas, c.text), l.RowTop(c.key));
    }
    EXPECT_FALSE(canvas.HasText("C5"));
}

TEST(KeyLegend, AClickPlaysItsKeyUntilReleaseWhereverTheMouseWent)
{
    Legend l;
    const int32_t y60 = l.RowTop(60) + 5, y50 = l.RowTop(50) + 5;
    // A move before the press must stay silent, and the release has to end key 60, not key 50
    // under the mouse, or 60 would go on sounding.
    l.legend.MouseMove({10, y60, views::kLeft, 0});
    l.legend.MouseDown({10, y60, views::kLeft, 0});
    l.legend.MouseMove({10, y50, views::kLeft, 0});
    l.legend.MouseUp({10, y50, views::kLeft, 0});
    const auto& ev = l.card->events;
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[0].Kind, 0x90);
    EXPECT_EQ(ev[0].Number, 60);
    EXPECT_EQ(ev[0].Value, 100);
    EXPECT_EQ(ev[1].Number, 60);
    // MIDI ends a note either with 0x80 or with 0x90 at velocity 0, and both pass.
    EXPECT_TRUE(ev[1].Kind == 0x80 || (ev[1].Kind == 0x90 && ev[1].Value == 0));
    EXPECT_EQ(l.legend.LegendKey, views::kNoLegendKey);
}

TEST(KeyLegend, KeySixtyIsHighlightedWithoutANoteWindow)
{
    Legend l;
    const auto canvas = l.Paint();
    bool found = false;
    // The highlight starts at x 76, just right of where black keys end, and one pixel below the
    // row's top: 670 + 1 = 671.
    for (const auto& f : canvas.fills)
        found |= f.colour == RGB(240, 240, 0) && f.rect.Top == l.RowTop(60) + 1 && f.rect.Left == 76;
    EXPECT_TRUE(found);
}

} // namespace
