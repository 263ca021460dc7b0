/*
 * Tests the clip editor's toolbar: the controller type and text it hands to its lanes, the
 * precision prompt, the list of controller names, the clip menu and the key record menu. Choices
 * are written to the global settings, so the tests compare the toolbar, the attached lane and the
 * stored value. Within a test the table rows run on one toolbar, and a row starts from what the
 * row before it left.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/folders.h"
#include "foundation/instrument_definitions.h"
#include "foundation/settings.h"
#include "scripted_user_interface.h"
#include "support/roll_song.h"
#include "test_files.h"
#include "views/controller_window.h"
#include "views/notation_toolbar.h"

namespace {

using views_test::ClipSong;

constexpr const char* kDefinitions = ".Controller Names\n\n[Tone Controls]\n7=Level\n74=Brightness\n\n"
                                     ".Instrument Definitions\n\n[Tone Module]\nControl=Tone Controls\n\n";

// A settings file of its own, a MIDI track with named controllers and a toolbar with one lane.
class ClipEditorToolbar : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The settings must be open before the toolbar is built, because a new toolbar takes its
        // last type and numbers from them.
        OpenGlobalConfig(dir.File("settings.ini"));
        const std::string path = dir.File("tone.ins");
        tlv_test::WriteFileText(path, kDefinitions);
        ASSERT_TRUE(definitions.LoadFromFile(path));
        song.track->TrackType = ttMidi;
        bar = std::make_unique<TNotationToolBar>();
        // The names are set before the clip is chosen, so that the list can be filled from them.
        // "Tone Module" leads through its Control entry to the two names in [Tone Controls].
        bar->Names = {&definitions, "Tone Module", nullptr};
        bar->Lanes[0] = &lane;
        lane.SetSequencer(&song.seq);
        bar->SetSequencer(&song.seq);
        bar->SetClipId(song.clip->Id);
    }
    void TearDown() override { CloseGlobalConfig(); }

    // Members are destroyed in reverse order, so the toolbar goes before the lane, song and
    // definitions it points to, and the directory goes last.
    tlv_test::TempDir dir;
    TInstrFile definitions;
    ClipSong song;
    TControllerWindow lane;
    std::unique_ptr<TNotationToolBar> bar;
};

TEST_F(ClipEditorToolbar, TheTypeAndTextGiveTheLanesTheirControllerAndAreRemembered)
{
    struct Case {
        int32_t type;
        const char* text;
        int32_t number;
        const char* key;
    };
    // The number at the start of the text counts, held to the range of the type: 300 becomes 127
    // for type 0, and 16384 becomes 16383 for type 4. Types 7 and 1 give 0 here despite the 12 and
    // 99 typed.
    const Case cases[] = {
        {0, "74=Brightness", 74, "CTRLIDX"}, {0, "300", 127, "CTRLIDX"},    {0, "-5=Odd", 0, "CTRLIDX"},
        {4, "16383", 16383, "RPNIDX"},       {4, "16384", 16383, "RPNIDX"}, {7, "12=Whatever", 0, "NOTEIDX"},
        {1, "99", 0, "PITCHBENDIDX"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        bar->SetControllerType(c.type);
        bar->SetControllerText(c.text);
        EXPECT_EQ(bar->Number(), c.number);
        // The default of -1 is no row's number, so a missing entry cannot pass.
        EXPECT_EQ(IniReadInt("CLIPEDITORCC", c.key, -1), c.number);
        EXPECT_EQ(IniReadInt("CLIPEDITORCC", "CTRLTYPEIDX", -1), c.type);
        EXPECT_EQ(lane.ControllerKind, views::kControllerTypes[c.type].Code);
        EXPECT_EQ(lane.ControllerNumber, c.number);
    }
    // A new toolbar starts where the last one left.
    TNotationToolBar again;
    // Type 1 was chosen last, yet the numbers of types 0 and 4 come back too, since they are
    // stored under keys of their own.
    EXPECT_EQ(again.TypeIndex, 1);
    EXPECT_EQ(again.Numbers[0], 0);
    EXPECT_EQ(again.Numbers[4], 16383);
}

TEST_F(ClipEditorToolbar, PrecisionIsHeldToItsRangeAndUnreadableTextKeepsIt)
{
    struct Case {
        const char* text;
        int32_t precision;
    };
    // The limits are 1 and 1024. Unlike the controller text, the whole entry must be a number:
    // "3x" is refused and leaves the 12 of the row before, while blanks around 12 do no harm.
    const Case cases[] = {{"8", 8}, {"2000", 1024}, {"abc", 1024}, {"0", 1}, {" 12 ", 12}, {"3x", 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectAskText("Enter new precision value", true, c.text);
        bar->EditPrecision();
        EXPECT_EQ(bar->Precision, c.precision);
        EXPECT_EQ(IniReadInt("SEQ", "CTRLPRECISION", -1), c.precision);
        EXPECT_EQ(lane.Precision, c.precision);
    }
}

TEST_F(ClipEditorToolbar, TheListIsRefilledOnlyWhenTheTracksOutputChanges)
{
    ASSERT_EQ(bar->ControllerList, (std::vector<std::string>{"7=Level", "74=Brightness"}));
    const int32_t fills = bar->RefillCount;
    TSequencerTrack* second = new TSequencerTrack(&song.seq.Tracks(), &song.seq);
    second->SetParent(&song.seq.Root());
    second->TrackType = ttMidi;
    // Port, channel, bank, patch and plugin are copied, so both tracks lead to the same output and
    // the list can stay as it is.
    second->Port = song.track->Port;
    second->MIDIChannel = song.track->MIDIChannel;
    second->Bank = song.track->Bank;
    second->Patch = song.track->Patch;
    TTrackClip* other = second->AddClip();
    other->SetPattern(song.master.Patterns().AddPattern(-1));
    if (other->Id == 0) other->SetId(NewClipId(song.seq.Root()));
    second->Plugin = song.track->Plugin;

    bar->SetClipId(other->Id);
    EXPECT_EQ(bar->RefillCount, fills);
    second->MIDIChannel = 5;
    // Choosing the first clip and then the other one again makes the toolbar compare the outputs
    // anew, now with channel 5 on one side.
    bar->SetClipId(song.clip->Id);
    bar->SetClipId(other->Id);
    EXPECT_GT(bar->RefillCount, fills);
}

TEST_F(ClipEditorToolbar, TheClipMenuListsTracksWithTheirClipsAndChoosesOne)
{
    song.list().Name = "Verse";
    auto menu = bar->BuildClipMenu();
    ASSERT_EQ(menu->Items.size(), 1u);
    const TMenuItemModel& track = *menu->Items[0];
    EXPECT_TRUE(track.Checked);
    ASSERT_EQ(track.Items.size(), 1u);
    EXPECT_EQ(track.Items[0]->Caption, "Verse");
    EXPECT_TRUE(track.Items[0]->Checked);
    EXPECT_EQ(bar->WindowCaption().rfind("Clip Editor: Verse [ TRACK- ", 0), 0u);
}

TEST_F(ClipEditorToolbar, TheKeyRecordMenuSwitchesStepEntryAndItsButton)
{
    struct Case {
        const char* item;
        bool enabled, autoStep, drawLength;
        int32_t percent;
    };
    // Each click changes one setting and the others carry over: the last row turns key record off
    // while auto advance, draw length and 75 percent stay.
    const Case cases[] = {
        {"Key Record Enabled", true, false, false, 100},
        {"Key Record Auto Advance", true, true, false, 100},
        {"Use The Current Draw Length", true, true, true, 100},
        {"Make Length 75% Of Used Length", true, true, true, 75},
        {"Key Record Enabled", false, true, true, 75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        // The menu has to outlive the click, since chosen points into it.
        auto menu = bar->BuildKeyRecordMenu();
        const TMenuItemModel* chosen = nullptr;
        for (const auto& item : menu->Items)
            if (item->Caption == c.item) chosen = item.get();
        ASSERT_NE(chosen, nullptr);
        chosen->OnClick(*chosen);
        const song::StepRecordSettings saved = song::LoadStepRecordSettings();
        EXPECT_EQ(saved.Enabled, c.enabled);
        EXPECT_EQ(saved.AutoStep, c.autoStep);
        EXPECT_EQ(saved.UseDrawLength, c.drawLength);
        EXPECT_EQ(saved.AdjustLength, c.percent);
        EXPECT_EQ(bar->Buttons[3].Flat, c.enabled);
        EXPECT_EQ(bar->KeyRecordHover, c.enabled ? RGB(245, 30, 0) : RGB(0, 120, 215));
    }
    auto menu = bar->BuildKeyRecordMenu();
    for (const auto& item : menu->Items)
        if (item->Caption == "Make Length 75% Of Used Length") {
            EXPECT_TRUE(item->Checked);
        }
}

} // namespace
