/*
 * Tests the header part of the arrangement view by pressing, moving and releasing the mouse on
 * rectangles taken from the layout and then reading the tracks behind them. HeaderSong joins a
 * song fixture, its layout and an ArrangementMouse, so a simulated click goes from pixel to row to
 * track field. The menu tests skip the mouse: they build the menu model directly, call an item's
 * OnClick and check the track and the sequencer's Modified flag. Record source providers and the
 * dialog launcher are shared, so the tests that change them tidy up at their end.
 */
#include <gtest/gtest.h>

#include "platform/dispatcher.h"
#include "scripted_user_interface.h"
#include "song/dialog_launcher.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "soundengine/recorders.h"
#include "support/arrangement_song.h"
#include "views/arrangement_header.h"
#include "views/arrangement_mouse.h"

namespace {

using song::MouseButton;

struct Point {
    int32_t X, Y;
};
Point Mid(const KRect& r) { return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}; }

struct HeaderSong : song_test::ArrangementSong {
    song::ArrangementMouse mouse{master, layout};
    int32_t menus = 0;

    HeaderSong()
    {
        plat::Dispatcher::Instance().Clear();
        layout.SetBounds({0, 0, 1000, 600});
        mouse.ShowMenu = [this](const TMenuItemModel&) { ++menus; };
    }
    // Dereferences the lookup, so the track must have a row in the current layout.
    const song::RowLayout& Row(int32_t track) { return *layout.RowOf(tracks[track]); }
    // Press and release may lie on different points. Without move there is no MouseMove in
    // between, which is how the fader test tells a plain click from a drag.
    void Click(Point press, Point release, bool move = false)
    {
        mouse.MouseDown({MouseButton::Left, 0, press.X, press.Y});
        if (move) mouse.MouseMove({MouseButton::Left, 0, release.X, release.Y});
        mouse.MouseUp({MouseButton::Left, 0, release.X, release.Y});
    }
};

TEST(ArrangementHeader, FaderValuesFollowTheBarOnlyOnceMoved)
{
    // Arguments are the bar's left edge, its width, the pointer's x and the largest value. x = 90
    // lies left of 100 and gives 0; x = 200 lies past the end at 150 and gives 127.
    EXPECT_EQ(song::FaderValue(100, 50, 90, 127), 0);
    EXPECT_EQ(song::FaderValue(100, 50, 200, 127), 127);
    EXPECT_EQ(song::FaderValue(100, 0, 200, 127), 0) << "a bar of no width";
    // (125 - 100) / 50 is half the bar, and half of 1250 is 625.
    EXPECT_EQ(song::FaderValue(100, 50, 125, 1250), 625);

    HeaderSong s;
    const KRect bar = s.Row(1).VolumeRect;
    ASSERT_TRUE(song::Shown(bar));
    // The middle of the bar stands for about 64, so a press that set the volume at once would
    // change this 90.
    s.tracks[1]->Volume = 90;
    s.Click(Mid(bar), Mid(bar));
    EXPECT_EQ(s.tracks[1]->Volume, 90) << "a click without moving";
    // The drags end 30 pixels outside the bar and still count, because the press was on it.
    s.Click(Mid(bar), {bar.Left - 30, Mid(bar).Y}, true);
    EXPECT_EQ(s.tracks[1]->Volume, 0);
    s.Click(Mid(bar), {bar.Right + 30, Mid(bar).Y}, true);
    EXPECT_EQ(s.tracks[1]->Volume, 127);
}

TEST(ArrangementHeader, ClicksCountOnlyWhereTheyWerePressed)
{
    HeaderSong s;
    const song::RowLayout& row = s.Row(1);
    s.Click(Mid(row.MuteRect), Mid(row.SoloRect));
    EXPECT_EQ(s.tracks[1]->Mute, 0);
    EXPECT_EQ(s.tracks[1]->Solo, 0);
    s.Click(Mid(row.MuteRect), Mid(row.MuteRect));
    EXPECT_EQ(s.tracks[1]->Mute, 1);
}

TEST(ArrangementHeader, TracksOfOneFrozenTrackMuteAndSoloTogether)
{
    HeaderSong s;
    // Tracks 0 and 2 share an id; track 1 is the control that must not follow them.
    s.tracks[0]->OfflineTrackId = 7;
    s.tracks[2]->OfflineTrackId = 7;
    // The second click of the mute pass unmutes again, so the solo pass starts with nothing muted.
    for (const bool solo : {false, true}) {
        SCOPED_TRACE(solo);
        const KRect button = solo ? s.Row(0).SoloRect : s.Row(0).MuteRect;
        const auto state = [&](int32_t t) { return solo ? s.tracks[t]->Solo : s.tracks[t]->Mute; };
        s.Click(Mid(button), Mid(button));
        EXPECT_EQ(state(0), 1);
        EXPECT_EQ(state(2), 1);
        EXPECT_EQ(state(1), 0);
        s.Click(Mid(button), Mid(button));
        EXPECT_EQ(state(0), 0);
        EXPECT_EQ(state(2), 0);
    }
}

TEST(ArrangementHeader, SelectorTakesOnlyClipsInTheLoop)
{
    HeaderSong s;
    s.master.SetLoopRange(20 * s.tpqn, 30 * s.tpqn); // the clips lie before it
    s.Click(Mid(s.Row(0).SelectRect), Mid(s.Row(0).SelectRect));
    EXPECT_FALSE(s.noteClip->Selected);
    EXPECT_EQ(s.tracks[0]->HasSelectedClip, 0);
    // The same click works once the range covers the clip, so the first result came from the range
    // and not from a missed button.
    s.master.SetLoopRange(0, 16 * s.tpqn);
    s.Click(Mid(s.Row(0).SelectRect), Mid(s.Row(0).SelectRect));
    EXPECT_TRUE(s.noteClip->Selected);
}

TEST(ArrangementHeader, ChannelMenusChangeOnlyWhatDiffers)
{
    HeaderSong s;
    // Channels count from 0 and match the item index, so channel 3 ticks Items[3].
    s.tracks[1]->MIDIChannel = 3;
    auto menu = song::OutChannelMenu(s.master, *s.tracks[1]);
    ASSERT_EQ(menu->Items.size(), 16u);
    EXPECT_TRUE(menu->Items[3]->Checked);
    s.song.seq.Modified = false;
    menu->Items[3]->OnClick(*menu->Items[3]);
    EXPECT_FALSE(s.song.seq.Modified) << "the ticked channel again";
    menu->Items[9]->OnClick(*menu->Items[9]);
    EXPECT_TRUE(s.song.seq.Modified);
    EXPECT_EQ(s.tracks[1]->MIDIChannel, 9);

    auto in = song::InChannelMenu(s.master, *s.tracks[1]);
    // One entry for any channel comes ahead of the 16 channels.
    ASSERT_EQ(in->Items.size(), 17u);
    EXPECT_EQ(in->Items[0]->Caption, "* (Any MIDI Input Channel)");
    TMenuItemModel stranger;
    stranger.Tag = 99; // no such track
    stranger.Hint = "5";
    song::InChannelClick(s.master, stranger);
    EXPECT_EQ(s.tracks[1]->InChannel, 0);
}

TEST(ArrangementHeader, RecordSourceOnAMidiTrackSaysWhy)
{
    HeaderSong s;
    // HeaderClick fills this pointer when there is a menu to show; here the user gets a message
    // and it stays null.
    std::unique_ptr<TMenuItemModel> menu;
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage(song::kRecordSourceMessage, mrOk);
    song::HeaderClick(s.master, *s.tracks[0], song::kHeaderRecordSource, menu);
    EXPECT_FALSE(menu);
}

TEST(ArrangementHeader, RecordSourceOnAnAudioChannelTrackOffersTheEnginesSources)
{
    HeaderSong s;
    s.song.rack.Add(7, "Audio Channel")->channelStrip = true;
    TSequencerTrack& track = *s.song.AddTrack(ttSynth, 7);
    ASSERT_TRUE(track.IsAudioChannelTrack());
    // Sources from other providers would add items and upset the count of 3 below.
    ClearRecordSourceProviders();
    AddRecordSourceProvider(
        [](TXRecordSources* list, void*) {
            list->push_back({0, "In 1+2", 0, 1});
            list->push_back({1, "In 3", 1, 1});
        },
        nullptr);
    RebuildRecordSources();
    // InputSource counts from 1, with 0 for the default, and so equals the menu index: 2 ticks the
    // item for "In 3".
    track.InputSource = 2;
    std::unique_ptr<TMenuItemModel> menu;
    song::HeaderClick(s.master, track, song::kHeaderRecordSource, menu);
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->Items.size(), 3u);
    EXPECT_EQ(menu->Items[0]->Caption, "Default Audio Record Source");
    EXPECT_EQ(menu->Items[1]->Caption, "In 1+2");
    EXPECT_TRUE(menu->Items[2]->Checked) << "the track's source";
    s.song.seq.Modified = false;
    menu->Items[1]->OnClick(*menu->Items[1]);
    EXPECT_EQ(track.InputSource, 1);
    EXPECT_TRUE(s.song.seq.Modified);
    menu->Items[0]->OnClick(*menu->Items[0]);
    EXPECT_EQ(track.InputSource, 0) << "back to the default source";
    ClearRecordSourceProviders();
    RebuildRecordSources();
}

TEST(ArrangementHeader, AClickOnTheNameOpensTheTrackOrFoldersSettings)
{
    HeaderSong s;
    // Static, so the lambda can write to it without a capture. It outlives the test and is
    // therefore reset before use.
    static TTrackObject* opened;
    opened = nullptr;
    auto& launcher = song::Launcher().ExecuteTrackParamsDialog;
    const auto saved = launcher;
    launcher = [](TTrackObject& node) {
        opened = &node;
        return true;
    };
    for (TTrackObject* object : {static_cast<TTrackObject*>(s.tracks[1]), static_cast<TTrackObject*>(s.folder)}) {
        // Cleared for each object, so a click that opens nothing shows up as null and not as the
        // object before.
        opened = nullptr;
        const song::RowLayout& row = *s.layout.RowOf(object);
        s.Click(Mid(row.NameRect), Mid(row.NameRect));
        EXPECT_EQ(opened, object) << object->Name;
    }
    launcher = saved;
}

TEST(ArrangementHeader, HoverHintsOfTheControls)
{
    HeaderSong s;
    const song::RowLayout& row = s.Row(1);
    const std::pair<KRect, const char*> cases[] = {
        {row.MuteRect, "Mute"},
        {row.SoloRect, "Solo"},
        {row.VolumeRect, "Volume level for the tracks output channel"},
    };
    for (const auto& [rect, hint] : cases) {
        s.mouse.MouseMove({MouseButton::None, 0, Mid(rect).X, Mid(rect).Y});
        EXPECT_EQ(s.mouse.Hint(), hint);
        EXPECT_EQ(s.mouse.Cursor(), song::CursorKind::Hand);
    }
}

TEST(ArrangementHeader, OutputMenuTicksTheCurrentPortAndSetsTheChosenOne)
{
    HeaderSong s;
    // Ports count from 0 in item order as well: index 2 ticks Items[2], and clicking Items[5] sets
    // 5.
    s.tracks[1]->TrackType = ttMidi;
    s.tracks[1]->SetOutputIndex(2);
    auto menu = song::OutputMenu(s.master, *s.tracks[1]);
    ASSERT_GE(menu->Items.size(), 16u);
    EXPECT_TRUE(menu->Items[2]->Checked);
    s.song.seq.Modified = false;
    menu->Items[5]->OnClick(*menu->Items[5]);
    EXPECT_EQ(s.tracks[1]->GetOutputIndex(), 5);
    EXPECT_TRUE(s.song.seq.Modified);
}

} // namespace
