/*
 * Checks how ticks, ranges and loops snap to bars, beats and note lengths, and how the snap menu's
 * tags become snap codes. The arithmetic runs on a small meter map that changes from 4/4 to 3/4,
 * while the selection and align commands run on a song with a track master. A shared fake dialog
 * answers the custom entries through globals, so a test sets those and installs the hook before it
 * runs a command. The launcher is global too, and tests that install the fake reset it afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "song/dialog_launcher.h"
#include "song/meter_keys.h"
#include "song/snap_commands.h"
#include "song/track_master.h"
#include "support/meter_segments.h"
#include "support/song_fixtures.h"
#include "support/song_setup.h"

using namespace song_test;

namespace {

// A meter map at the given resolution: 4/4, then 3/4 from bar 3.
struct Meter {
    // The two members point at each other: keys is built with the address of seq, so seq comes
    // first, and seq.map is then set to keys. A copied Meter would still point into the old one.
    TestSequencer seq;
    TMeterKeys keys{&seq};

    explicit Meter(int32_t tpqn)
    {
        seq.tpq = tpqn;
        seq.map = &keys;
        // At 120 ticks per quarter the bars start at 0, 480, 960 and 1320; at 96 they start at 0,
        // 384, 768 and 1056. The expected values below rest on these numbers.
        SetMeterSegments(keys, {{1, 4}, {3, 3}});
    }
};

} // namespace

TEST(SnapCodes, TicksSnapToTheirGrid)
{
    Meter m(120);
    // A positive code is a grid in ticks, and half a step rounds up: 180 on a grid of 120 gives
    // 240. Codes 1, 0 and -5 leave the tick alone. From -10 down the code names a note length: at
    // this resolution -12 is 120 ticks, -13 is 60 and -14 is 40, so 50 goes to 60 or to 40.
    const struct {
        int32_t tick, code, expected;
    } cases[] = {{130, 120, 120}, {180, 120, 240}, {77, 1, 77},   {77, 0, 77},     {77, -5, 77},
                 {70, -12, 120},  {50, -13, 60},   {50, -14, 40}, {-70, 120, -120}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tick << " code " << c.code);
        EXPECT_EQ(song::SnapTick(m.keys, 120, c.tick, c.code), c.expected);
    }
}

TEST(SnapCodes, BarAndBeatRoundingIn44And34AtBothResolutions)
{
    using Fn = int32_t (*)(TMeterKeys&, int32_t);
    // Nearest rounds a tie up: half of a 480 bar is 240, so 239 goes to 0 and 240 to 480. Next
    // moves on even from a line, 480 to 960. In the 3/4 bar from 960 to 1320 the middle is 1140,
    // so 1150 goes to 1320. Below 0, nearest and next mirror this, while FloorBar stops at 0.
    const struct {
        int32_t tpqn;
        const char* name;
        Fn fn;
        int32_t tick, expected;
    } cases[] = {
        {120, "NearestBar", song::NearestBar, 239, 0},
        {120, "NearestBar", song::NearestBar, 240, 480},
        {120, "NextBar", song::NextBar, 480, 960},
        {120, "FloorBar", song::FloorBar, 479, 0},
        {120, "FloorBar", song::FloorBar, -5, 0},
        {120, "NearestBeat", song::NearestBeat, 59, 0},
        {120, "NearestBeat", song::NearestBeat, 60, 120},
        {120, "NextBeat", song::NextBeat, 120, 240},
        {120, "NearestBar 3/4", song::NearestBar, 1150, 1320},
        {120, "NextBar 3/4", song::NextBar, 1000, 1320},
        {120, "NextBeat at the bar end", song::NextBeat, 1300, 1320},
        {120, "NearestBar below 0", song::NearestBar, -300, -480},
        {120, "NextBeat below 0", song::NextBeat, -70, -120},
        {96, "NearestBar", song::NearestBar, 192, 384},
        {96, "NextBar 3/4", song::NextBar, 800, 1056},
        {96, "NearestBeat", song::NearestBeat, 47, 0},
        {96, "NearestBeat below 0", song::NearestBeat, -50, -96},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.tick << " at " << c.tpqn);
        Meter m(c.tpqn);
        EXPECT_EQ(c.fn(m.keys, c.tick), c.expected);
    }
}

TEST(SnapCodes, WideningARangeThatSnapsToOnePoint)
{
    Meter m(120);
    // Both ends of these ranges snap to the same line, and the end is then pushed one step on so
    // that the range is not empty: 10 and 30 both go to bar 0, giving 0 to 480. The second row has
    // its ends reversed, yet both snap to 120 and it becomes 120 to 240.
    const struct {
        int32_t from, to, code, eFrom, eTo;
    } cases[] = {{10, 30, -1, 0, 480}, {130, 100, -2, 120, 240}, {10, 20, 120, 0, 120}, {10, 20, -12, 0, 120}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // SnapRange changes both ends in place, so it works on copies of the row's values.
        int32_t from = c.from, to = c.to;
        song::SnapRange(m.keys, 120, from, to, true, c.code);
        EXPECT_EQ(from, c.eFrom);
        EXPECT_EQ(to, c.eTo);
    }
}

TEST(SnapCodes, MenuCaptionsTagsAndChecksFollowTheFlags)
{
    TMenuItemModel menu;
    song::BuildSnapMenu(menu, 120, song::kSnapMenuBeats | song::kSnapMenuTicks, true, "Length", 60, nullptr);
    std::vector<std::string> captions;
    for (const auto& i : menu.Items)
        captions.push_back(i->Caption);
    EXPECT_EQ(captions, (std::vector<std::string>{"Nearest Bar",
                                                  "Nearest Beat",
                                                  "-",
                                                  "Whole",
                                                  "Half",
                                                  "Quarter",
                                                  "Eighth",
                                                  "Eight Triplet",
                                                  "Sixteenth",
                                                  "Sixteenth Triplet",
                                                  "Thirty Second",
                                                  "Thirty Second Triplet",
                                                  "-",
                                                  "32 Beats",
                                                  "16 Beats",
                                                  "8 Beats",
                                                  "8 Ticks",
                                                  "4 Ticks",
                                                  "2 Ticks",
                                                  "1 Tick",
                                                  "-",
                                                  "Custom Length..."}));
    EXPECT_EQ(menu.Items[6]->Tag, 3);
    EXPECT_TRUE(menu.Items[6]->Checked); // an eighth is 60 ticks
    // Beat and tick entries carry their length in ticks plus 50000: 32 beats of 120 ticks give
    // 53840, and one tick gives 50001.
    EXPECT_EQ(menu.Items[13]->Tag, 50000 + 32 * 120);
    EXPECT_EQ(menu.Items[19]->Tag, 50001);
    // The custom entry has a fixed tag of its own, which the decoder answers by opening a dialog.
    EXPECT_EQ(menu.Items.back()->Tag, -1003);

    TMenuItemModel plain;
    song::BuildSnapMenu(plain, 96, 0, false, "", -1, nullptr);
    // Without the extra groups there remain nine note lengths, a separator and the custom entry.
    // None is checked, since -1 is not the length of any of them.
    ASSERT_EQ(plain.Items.size(), 11u);
    EXPECT_EQ(plain.Items[0]->Caption, "Whole");
    EXPECT_EQ(plain.Items.back()->Caption, "Custom...");
    for (const auto& i : plain.Items)
        EXPECT_FALSE(i->Checked);
}

namespace {
// Answer has no captures, so tests steer it and read it through these globals.
int32_t gDialogAnswer = 0;
bool gDialogOk = false;
int32_t gDialogStart = 0;
// Records the value the dialog was opened with, and changes it just when the answer is OK, as a
// cancelled dialog would.
bool Answer(int32_t& value, int32_t)
{
    gDialogStart = value;
    if (gDialogOk) value = gDialogAnswer;
    return gDialogOk;
}
} // namespace

TEST(SnapCodes, TagsDecodePerHandlerAndACancelledCustomKeepsTheValue)
{
    song::Launcher().ExecuteSeqSnapDialog = &Answer;
    song::Launcher().ExecuteSnapDialog = &Answer;
    using H = song::SnapHandler;
    // The same tag means different things to different handlers: tag 2, a quarter, becomes 120
    // ticks for the selection but the code -12 for a clip edge, which is -10 minus the tag. Tag -2
    // opens the dialog for a drawn note length. A dialogStart of 0 means that no dialog opened,
    // and for a clip start it opens at one 4/4 bar, 4 * 120 = 480.
    const struct {
        H handler;
        int32_t tag;
        bool dialogOk;
        bool ok;
        int32_t value;
        int32_t dialogStart;
    } cases[] = {
        {H::Selection, 2, false, true, 120, 0},     {H::ClipEdge, 2, false, true, -12, 0},
        {H::DrawNoteLength, 5, false, true, 30, 0}, {H::Selection, -1, false, true, -1, 0},
        {H::DrawNoteLength, -2, true, true, 77, 5}, {H::ClipEdge, 50008, false, true, 8, 0},
        {H::Selection, -1003, false, false, 5, 5},  {H::Selection, -1003, true, true, 77, 5},
        {H::ClipStart, -1003, true, true, 77, 480},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.handler) << " tag " << c.tag);
        // The recorded start is reset for each row, or a row without a dialog would still show the
        // value of the row before.
        gDialogOk = c.dialogOk, gDialogAnswer = 77, gDialogStart = 0;
        int32_t value = 5;
        EXPECT_EQ(song::DecodeSnapTag(c.handler, c.tag, 120, 5, value), c.ok);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(gDialogStart, c.dialogStart);
    }
    // The hooks are emptied before the commands below, so the custom tag finds no dialog there:
    // the command returns false and the snap stays at 120.
    song::Launcher().ExecuteSeqSnapDialog = nullptr;
    song::Launcher().ExecuteSnapDialog = nullptr;

    SongSetup song;
    TTrackMaster master{song.seq};
    master.View.SelectionSnap = 120;
    EXPECT_FALSE(song::ApplySnapTag(master, H::Selection, -1003));
    EXPECT_EQ(master.View.SelectionSnap, 120);
    // For the selection, -2 is the nearest beat code, which is stored as it is and needs no
    // dialog.
    EXPECT_TRUE(song::ApplySnapTag(master, H::Selection, -2));
    EXPECT_EQ(master.View.SelectionSnap, -2);
    EXPECT_FALSE(song::ApplySnapTag(master, H::ClipStart, 2)); // no target clip
}

TEST(SnapCodes, AlignLoopToBarsAndBeats)
{
    Meter m(120);
    // The first number picks the grid: 0 for bars, 1 for beats, and 2 is refused with the range
    // unchanged. Nearest takes 100 to 0 and 700 to 480, otherwise the next bar is used, 480 and
    // 960. If both ends meet, as 100 and 200 do at 0, the end moves on to 480. For beats both rows
    // give the next beat, whatever the flags.
    const struct {
        int32_t what;
        bool startNearest, endNearest;
        int32_t start, end, eStart, eEnd;
        bool ok;
    } cases[] = {
        {0, false, false, 100, 700, 480, 960, true},   {0, true, true, 100, 700, 0, 480, true},
        {0, true, true, 300, 800, 480, 960, true},     {0, true, true, 100, 200, 0, 480, true},
        {1, false, false, 130, 1000, 240, 1080, true}, {1, true, true, 130, 1000, 240, 1080, true},
        {2, true, true, 130, 1000, 130, 1000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << " " << c.start << ".." << c.end);
        int32_t start = c.start, end = c.end;
        EXPECT_EQ(song::AlignLoopRange(m.keys, c.what, c.startNearest, c.endNearest, start, end), c.ok);
        EXPECT_EQ(start, c.eStart);
        EXPECT_EQ(end, c.eEnd);
    }
}

TEST(SnapCodes, SelectClipSelectsItAloneAndLoopsToIt)
{
    SongSetup song;
    TTrackMaster master{song.seq};
    TSequencerTrack* t = song.AddTrack();
    TTrackClip* clips[2];
    for (int i = 0; i < 2; ++i) {
        TPattern* p = master.Patterns().AddPattern(-1);
        clips[i] = t->AddClip();
        clips[i]->BeginUpdate();
        clips[i]->SetPattern(p);
        clips[i]->SetPosition(i == 0 ? 100 : 2000);
        clips[i]->SetDuration(500);
        clips[i]->EndUpdate();
        // Both clips start out selected, so that selecting one has to clear the other.
        clips[i]->SetSelected(true);
    }
    song::SelectClipLogical(master, clips[0]->Id);
    EXPECT_TRUE(clips[0]->Selected);
    EXPECT_FALSE(clips[1]->Selected);
    // The clip covers 100 to 600, and its loop goes to the nearest bars, 0 and 480.
    EXPECT_EQ(song.seq.LoopStart, 0);
    EXPECT_EQ(song.seq.LoopEnd, 480);

    song::SelectClip(master, clips[1]->Id, 0);
    EXPECT_FALSE(clips[0]->Selected);
    EXPECT_TRUE(clips[1]->Selected);
    // With snap code 0 the loop takes the exact edges of the clip, 2000 and 2000 + 500.
    EXPECT_EQ(song.seq.LoopStart, 2000);
    EXPECT_EQ(song.seq.LoopEnd, 2500);
    song::SelectClip(master, 123456, 0); // no such clip: nothing
    EXPECT_TRUE(clips[1]->Selected);
    // The master is destroyed before the song, so the clips are cleared while the master that
    // supplied their patterns still exists.
    song.seq.ClearSongData();
}

TEST(SnapCodes, AlignCommandsSnapTheLoopToTheChosenGridAndCancelKeepsIt)
{
    SongSetup song;
    TTrackMaster master{song.seq};
    song::Launcher().ExecuteSeqSnapDialog = &Answer;
    // The dialog's answer serves as the grid in ticks: 130 snaps to 120 and 1000 to 960. Each
    // command moves just the end or ends it is named for.
    gDialogAnswer = 120;
    const struct {
        bool (*command)(TTrackMaster&);
        bool ok;
        int32_t start, end;
    } cases[] = {{song::AlignStart, true, 120, 1000},
                 {song::AlignEnd, true, 130, 960},
                 {song::AlignStartAndEnd, true, 120, 960},
                 {song::AlignStartAndEnd, false, 130, 1000}};
    for (const auto& c : cases) {
        gDialogOk = c.ok;
        // The loop is set back for each row, since the command before it may have moved it.
        master.SetLoopRange(130, 1000);
        EXPECT_EQ(c.command(master), c.ok);
        EXPECT_EQ(song.seq.LoopStart, c.start);
        EXPECT_EQ(song.seq.LoopEnd, c.end);
    }
    song::Launcher().ExecuteSeqSnapDialog = nullptr;
}
