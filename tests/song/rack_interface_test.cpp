/*
 * Checks the rack guards, the snap menu and the card list against a small song and a rack that
 * holds whatever cards a test adds. The guards read the sequencer's state flags first and the rack
 * second, and a refusal by state shows a message that the scripted interface records. Snap choices
 * arrive as menu tags and end up in SnapTicks, either worked out from the resolution or taken from
 * the dialog callback.
 */
#include <gtest/gtest.h>

#include "scripted_user_interface.h"
#include "support/song_setup.h"

using namespace song_test;

TEST(RackInterface, GuardsRefuseWithTheirTexts)
{
    using Guard = bool (*)(TSequencer&);
    struct Case {
        Guard guard;
        bool playing, recording, sync;
        const char* text; // nullptr: allowed
    };
    const char* kSyncRec = "That command is not available during sync or recording ...";
    const char* kStopped = "That command is not available during playback, sync or recording ...";
    const Case cases[] = {
        {CheckNotSyncOrRecording, false, false, true, "Not during sync or recording ..."},
        {CheckNotSyncOrRecording, true, false, false, nullptr},
        {CheckEditAllowed, false, true, false, kSyncRec},
        {CheckEditAllowed, true, false, false, nullptr},
        {CheckStoppedEditAllowed, true, false, false, kStopped},
        {CheckStoppedEditAllowed, false, false, false, nullptr},
        {CheckNotRecording, false, true, false, "NOT WHILE RECORDING ."},
        {CheckNotRecording, false, false, true, nullptr},
        {CheckCanReplaceSong, true, false, false, "Not during playback ..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "allowed");
        tlv_test::ScriptedUserInterface ui;
        // The message is announced before the guard runs, because the guard shows it during the
        // call; an allowed case announces none.
        if (c.text) ui.ExpectMessage(c.text, 1, mtInformation, mbOK);
        SongSetup song;
        song.seq.Playing = c.playing;
        song.seq.Recording = c.recording;
        song.seq.SyncRunning = c.sync;
        EXPECT_EQ(c.guard(song.seq), c.text == nullptr);
        if (c.text) {
            EXPECT_EQ(ui.Prompts().at(0).text, c.text);
        }
    }
}

TEST(RackInterface, EditGuardsAskTheRackAfterTheState)
{
    tlv_test::ScriptedUserInterface ui;
    SongSetup song;
    // With the state flags untouched, the refusal comes from the card alone. It is silent, as the
    // empty prompt list shows, and CheckNotRecording does not ask the card.
    song.rack.Add(1)->allowEdit = false;
    EXPECT_FALSE(CheckEditAllowed(song.seq));
    EXPECT_FALSE(CheckStoppedEditAllowed(song.seq));
    EXPECT_TRUE(CheckNotRecording(song.seq));
    EXPECT_TRUE(ui.Prompts().empty());
}

TEST(RackInterface, SnapTagsAtOneHundredTwentyTicks)
{
    struct Case {
        int32_t tag, snap;
    };
    // Tags 0 to 8 are note lengths derived from 120 ticks per quarter: tag 0 is four quarters,
    // 480, and tag 4 a third of one, 40. From 50000 on, the tag carries the ticks itself, so 50096
    // gives 96. Tag 9 belongs to neither group and gives 0.
    for (const Case& c : {Case{0, 480}, Case{1, 240}, Case{2, 120}, Case{3, 60}, Case{4, 40}, Case{5, 30}, Case{6, 20},
                          Case{7, 15}, Case{8, 10}, Case{50096, 96}, Case{50000, 0}, Case{9, 0}}) {
        SCOPED_TRACE(c.tag);
        EXPECT_EQ(song::SnapForTag(c.tag, 120), c.snap);
    }
    SongSetup song;
    SnapMenuClick(song.seq, 4);
    EXPECT_EQ(song.seq.SnapTicks, 40);
    song.seq.OnAskSnap = [](TSequencer*, int32_t& snap) {
        snap = 77;
        return true;
    };
    // Tag 12 goes to the dialog callback, and its 77 is stored as it stands, with no rounding to a
    // note length.
    SnapMenuClick(song.seq, 12);
    EXPECT_EQ(song.seq.SnapTicks, 77);
}

TEST(RackInterface, CardListAndNames)
{
    FakeRack rack;
    EXPECT_EQ(rack.CardName(1), "No Rizududivs");
    rack.Add(1, "Bass");
    rack.Add(3, "", "Polyfon");
    std::vector<std::string> list{"stale"};
    rack.ListCards(list);
    // ListCards replaces what the vector held, so "stale" is gone, and it skips the empty slot 2.
    // A card without a name is listed by its kind followed by "unNamed".
    EXPECT_EQ(list, (std::vector<std::string>{"1-Bass", "3-Polyfon : unNamed"}));
    EXPECT_EQ(rack.CardName(1), "1-Bass");
    EXPECT_EQ(rack.CardName(9), "Not Specified");
    EXPECT_TRUE(rack.ContainsCard(rack.cards[1].get()));
    // The base class has no cards: it still empties the caller's list, and its card name is an
    // empty string.
    TCustomSynthMaster none;
    none.ListCards(list);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(none.CardName(1), "");
}

TEST(RackInterface, ShowSnapMenuPopsTheMenuOrAsksTheDialog)
{
    struct Case {
        bool asMenu;
        int32_t answer; // -1 cancels the dialog
        bool result;
        int32_t snap;
        int32_t popups;
    };
    // The song starts at a snap of 30, so 30 in the last column means unchanged. An answer of 0 is
    // refused even though the dialog was accepted.
    for (const Case& c : {Case{true, 55, true, 30, 1}, Case{false, 55, true, 55, 0}, Case{false, -1, false, 30, 0},
                          Case{false, 0, false, 30, 0}}) {
        SCOPED_TRACE(testing::Message() << c.asMenu << " " << c.answer);
        SongSetup song;
        // The -1 in offered survives only if the dialog callback is not called, which is what the
        // menu case expects.
        int32_t popups = 0, offered = -1;
        song.seq.OnShowSnapMenu = [&](TSequencer*, int32_t x, int32_t y) {
            EXPECT_EQ(std::pair(x, y), std::pair(12, 34));
            ++popups;
        };
        song.seq.OnAskSnap = [&](TSequencer*, int32_t& snap) {
            offered = snap;
            snap = c.answer;
            return c.answer >= 0;
        };
        EXPECT_EQ(ShowSnapMenu(song.seq, c.asMenu, 12, 34), c.result);
        EXPECT_EQ(song.seq.SnapTicks, c.snap);
        EXPECT_EQ(popups, c.popups);
        EXPECT_EQ(offered, c.asMenu ? -1 : 30);
    }
}
