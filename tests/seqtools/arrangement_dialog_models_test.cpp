/*
 * Checks the data side of the arrangement dialogs: what fields they open with, how typed text
 * becomes a choice, and what is remembered in the settings. A typical test loads a field struct,
 * changes it as a user would, stores it, then looks at both the returned choice and a fresh load.
 * The settings file is global state, so a test that loads or stores first creates a SettingsScope,
 * whose new file makes the first load show the defaults. Tables of cases cover the pure rules,
 * such as labels, check boxes, paste spacing and track numbers.
 */
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "foundation/settings.h"
#include "seqtools/arrangement_dialog_models.h"
#include "test_files.h"

namespace {

// The settings file in a temporary folder for the test's lifetime.
struct SettingsScope {
    // As a member, the folder exists before the constructor body opens the file in it, and goes
    // away only after the destructor body has closed the settings.
    tlv_test::TempDir dir;
    SettingsScope() { OpenGlobalConfig(dir.File("settings.ini")); }
    ~SettingsScope() { CloseGlobalConfig(); }
};

TEST(ArrangementDialogModels, MidiDelayLengthsAndStoredLevels)
{
    SettingsScope settings;
    // The default is three sixteenths: at 120 ticks per quarter a sixteenth is 30 ticks, so 3 x 30
    // = 90. BeatFactorLength counts the same unit, and 16 of them give 480.
    EXPECT_EQ(tools::DefaultDelayLength(120), 90);
    EXPECT_EQ(tools::LoadMidiDelay(120).Length, 90);
    EXPECT_EQ(tools::LoadMidiDelay(120).MaxEvents, 8);
    for (const auto& [n, length] : {std::pair{3, 90}, std::pair{16, 480}, std::pair{1, 30}})
        EXPECT_EQ(tools::BeatFactorLength(n, 120), length) << n;

    tools::MidiDelayFields f = tools::LoadMidiDelay(120);
    // Text that is no number is stored as 0 rather than refused, while "40" is converted as typed.
    f.StartLevel = "abc";
    f.EndLevel = "40";
    f.OctaveMode = 4;
    const song::MidiDelayChoice c = tools::StoreMidiDelay(f);
    EXPECT_EQ(c.StartLevel, 0);
    EXPECT_EQ(c.EndLevel, 40);
    EXPECT_EQ(c.Repeats, 8);
    // The fallback of -1 tells a stored 0 from a key that was never written.
    EXPECT_EQ(IniReadInt(tools::kMidiDelaySection, "STARTLEVEL", -1), 0);
    // A second load shows the stored values, with the bad text now "0". DefaultMidiDelay ignores
    // the settings and still answers "100".
    const tools::MidiDelayFields again = tools::LoadMidiDelay(120);
    EXPECT_EQ(again.StartLevel, "0");
    EXPECT_EQ(again.OctaveMode, 4);
    EXPECT_EQ(tools::DefaultMidiDelay(120).StartLevel, "100");
}

TEST(ArrangementDialogModels, EventKindsLabelsAndRememberedInsert)
{
    struct Case {
        int32_t kind;
        const char* value;
        const char* velocity;
        bool valueShown, durationShown;
    };
    // Of these kinds only 144 shows a duration. For 208 and 224 the value field is hidden too,
    // though its label is still filled in.
    const Case cases[] = {{144, "Key", "Velocity", true, true},   {160, "Key", "Value", true, false},
                          {192, "Bank", "Program", true, false},  {208, "Value", "Amount", false, false},
                          {224, "Value", "Amount", false, false}, {176, "Number", "Value", true, false},
                          {20, "Number", "Value", true, false},   {21, "Number", "Value", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const tools::EventLabels l = tools::EventLabelsOf(c.kind);
        EXPECT_STREQ(l.Value, c.value);
        EXPECT_STREQ(l.Velocity, c.velocity);
        EXPECT_EQ(l.ValueShown, c.valueShown);
        EXPECT_EQ(l.DurationShown, c.durationShown);
        // Here a kind only has to be in the list; the exact place is pinned below for 208, and 240
        // shows that an unlisted kind gives -1.
        EXPECT_GE(tools::EventKindIndex(c.kind), 0);
    }
    EXPECT_EQ(tools::EventKindIndex(208), 5);
    EXPECT_EQ(tools::EventKindIndex(240), -1);

    SettingsScope settings;
    EXPECT_EQ(tools::LoadInsertEvent().KindIndex, 0);
    // The kind is given as a list index, so 5 must come back as 208, the reverse of
    // EventKindIndex. The text "x" turns into 0 and "64" into 64.
    tools::EventFields f{5, "x", "64", "0"};
    song::EventChoice c;
    tools::StoreEvent(true, f, c);
    EXPECT_EQ(c.Kind, 208);
    EXPECT_EQ(c.Data1, 0);
    EXPECT_EQ(c.Data2, 64);
    // The settings keep the list index, not the event kind: 5 and not 208. Reordering the list
    // would change the meaning of stored settings.
    EXPECT_EQ(IniReadInt(tools::kEventSection, "KIND", -1), 5);
    EXPECT_EQ(tools::LoadInsertEvent().KindIndex, 5);
    // Edit mode writes nothing.
    tools::StoreEvent(false, {0, "1", "2", "3"}, c);
    EXPECT_EQ(tools::LoadInsertEvent().KindIndex, 5);
}

TEST(ArrangementDialogModels, RangeBoxRules)
{
    using tools::RangeBox;
    using tools::RangeDialog;
    struct Case {
        const char* name;
        RangeDialog dialog;
        tools::RangeBoxes before; // the clicked box already in its new state
        RangeBox clicked;
        tools::RangeBoxes after;
    };
    // The five flags are Events, ClipSections, Limited, EmptySpace and Other. Switching EmptySpace
    // on forces Events on and clears ClipSections and Limited; switching ClipSections or Limited
    // on, or Events off, clears EmptySpace. Clicking Other in the delete dialog clears EmptySpace
    // when Limited is on, and in cut/copy it changes nothing.
    const Case cases[] = {
        {"empty space on",
         RangeDialog::Delete,
         {false, true, true, true, false},
         RangeBox::EmptySpace,
         {true, false, false, true, false}},
        {"clip sections on",
         RangeDialog::CutCopy,
         {true, true, false, true, false},
         RangeBox::ClipSections,
         {true, true, false, false, false}},
        {"limiter on",
         RangeDialog::CutCopy,
         {true, false, true, true, false},
         RangeBox::Limited,
         {true, false, true, false, false}},
        {"events off",
         RangeDialog::Delete,
         {false, false, false, true, true},
         RangeBox::Events,
         {false, false, false, false, true}},
        {"delete's extra box tests the limiter",
         RangeDialog::Delete,
         {true, false, true, true, true},
         RangeBox::Other,
         {true, false, true, false, true}},
        {"cut/copy's extra box has no rule",
         RangeDialog::CutCopy,
         {true, false, true, true, true},
         RangeBox::Other,
         {true, false, true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tools::RangeBoxes b = c.before;
        tools::RangeBoxClicked(c.dialog, c.clicked, b);
        EXPECT_EQ(b.Events, c.after.Events);
        EXPECT_EQ(b.ClipSections, c.after.ClipSections);
        EXPECT_EQ(b.Limited, c.after.Limited);
        EXPECT_EQ(b.EmptySpace, c.after.EmptySpace);
        // The extra box is visible exactly when EmptySpace ends up on, so its visibility has to be
        // worked out after the click rules have run.
        EXPECT_EQ(tools::OtherBoxShown(b), c.after.EmptySpace);
    }
    SettingsScope settings;
    // The two dialogs start differently: delete opens with three boxes on, cut/copy with none.
    const tools::RangeBoxes del = tools::LoadRangeBoxes(RangeDialog::Delete);
    EXPECT_TRUE(del.Events && del.ClipSections && del.EmptySpace && !del.Limited && !del.Other);
    const tools::RangeBoxes copy = tools::LoadRangeBoxes(RangeDialog::CutCopy);
    EXPECT_FALSE(copy.Events || copy.ClipSections || copy.EmptySpace || copy.Limited || copy.Other);
    // The dialogs store under separate sections. ClipSections is stored as off for cut/copy, yet
    // delete still loads it as on.
    tools::StoreRangeBoxes(RangeDialog::CutCopy, {true, false, true, false, false});
    EXPECT_TRUE(IniReadBool("SEQCOPYDLG", "LIMITED", false));
    EXPECT_TRUE(tools::LoadRangeBoxes(RangeDialog::CutCopy).Events);
    EXPECT_TRUE(tools::LoadRangeBoxes(RangeDialog::Delete).ClipSections);
}

TEST(ArrangementDialogModels, PasteChecksAndSpacing)
{
    struct Case {
        const char* name;
        std::string repetitions;
        int32_t type;
        int32_t snap, fixed;
        bool logical, toNext;
        const char* message;
        int32_t spacingType, spacing;
    };
    // Repetitions are checked first, and spacing matters only from two repetitions on, so "1"
    // passes with a snap of 0. Type 0 takes its spacing from Snap and type 1 from Fixed. Logical
    // overrides the type: the last row has type 1 but gives spacing type 5, and its zero values
    // raise no message.
    const Case cases[] = {
        {"abc", "abc", 0, 480, 0, false, false, "Specify a valid number of repetitions", 0, 480},
        {"zero", "0", 0, 480, 0, false, false, "Specify a valid number of repetitions", 0, 480},
        {"one needs no spacing", "1", 0, 0, 0, false, false, "", 0, 0},
        {"snap 0", "2", 0, 0, 0, false, false, "Specify a valid paste snap. Must be 1 or greater.", 0, 0},
        {"fixed 0", "2", 1, 0, 0, false, false, "Specify a valid spacing value. Must be 1 or greater.", 1, 0},
        {"fixed", "3", 1, 0, 960, false, false, "", 1, 960},
        {"nearest bar", "2", 2, 0, 0, false, false, "", 2, 0},
        {"logical", "2", 0, 0, 0, true, false, "", 4, 0},
        {"logical to next bar", "2", 1, 0, 0, true, true, "", 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tools::PasteFields f;
        f.Repetitions = c.repetitions;
        f.Type = c.type;
        f.Snap = c.snap;
        f.Fixed = c.fixed;
        f.Logical = c.logical;
        f.LogicalToNext = c.toNext;
        EXPECT_EQ(tools::PasteCheck(f), c.message);
        EXPECT_EQ(tools::PasteSpacingType(f), c.spacingType);
        EXPECT_EQ(tools::PasteSpacingValue(f), c.spacing);
        const tools::PasteVisibility v = tools::PasteVisible(f);
        EXPECT_EQ(v.LogicalToNext, c.logical);
        // atoi gives 0 for "abc", so invalid text hides the spacing group just as a single
        // repetition does.
        EXPECT_EQ(v.SpacingGroup, !c.logical && std::atoi(c.repetitions.c_str()) > 1);
    }
    EXPECT_EQ(tools::PasteOriginalText(960, 120), "Original: 960 ticks @ 120 TPQN");
    struct Track {
        int32_t clipTrack, current, count, expected;
    };
    // A clip track of 2 among 4 wins over the current track. With 0, or with 4 among 4, the
    // current track is used instead, held between 1 and the count: 9 becomes 4 and -2 becomes 1.
    for (const Track& t : {Track{2, 1, 4, 2}, Track{4, 3, 4, 3}, Track{0, 9, 4, 4}, Track{0, -2, 4, 1}})
        EXPECT_EQ(tools::PasteStartTrack(t.clipTrack, t.current, t.count), t.expected);

    SettingsScope settings;
    // With nothing stored, the snap is four quarters, 4 x 120 = 480, and the fixed spacing is the
    // second argument.
    const tools::PasteFields d = tools::LoadPaste(120, 700);
    EXPECT_EQ(d.Snap, 480);
    EXPECT_EQ(d.Fixed, 700);
    EXPECT_TRUE(d.Logical);
    tools::PasteFields f = d;
    f.Repetitions = "3";
    f.Logical = false;
    // Type 1 counts only because Logical was switched off; the spacing is then the 700 still held
    // in Fixed.
    f.Type = 1;
    song::PasteDialogChoice choice;
    tools::StorePaste(f, choice);
    EXPECT_EQ(choice.Repetitions, 3);
    EXPECT_EQ(choice.Repeat, song::RepeatType::FixedSpacing);
    EXPECT_EQ(choice.Spacing, 700);
    // The argument is now 100, but the stored 700 wins: it serves only as a default for a missing
    // setting.
    const tools::PasteFields again = tools::LoadPaste(120, 100);
    EXPECT_EQ(again.Repetitions, "3");
    EXPECT_FALSE(again.Logical);
    EXPECT_EQ(again.Fixed, 700);
}

TEST(ArrangementDialogModels, AlignAndLinkSettingsAreRemembered)
{
    SettingsScope settings;
    song::AlignChoice a = tools::LoadAlign();
    EXPECT_EQ(a.What, 0);
    EXPECT_TRUE(a.StartToNearest && a.EndToNearest);
    // Both changed values differ from their defaults, so a store that wrote nothing could not
    // pass.
    a.EndToNearest = false;
    a.What = 1;
    tools::StoreAlign(a);
    EXPECT_FALSE(tools::LoadAlign().EndToNearest);
    EXPECT_EQ(tools::LoadAlign().What, 1);

    song::LinkOptions o = tools::LoadLinkOptions();
    EXPECT_TRUE(o.DuplicateOffsets && o.DuplicateDurations && o.IgnoreLinked);
    o.IgnoreLinked = false;
    tools::StoreLinkOptions(o);
    EXPECT_FALSE(tools::LoadLinkOptions().IgnoreLinked);
}

TEST(ArrangementDialogModels, WaveSectionSettingsAreRemembered)
{
    SettingsScope settings;
    tools::InsertAudioClipFields f = tools::LoadInsertAudioClip();
    EXPECT_EQ(f.Snap, "1");
    EXPECT_TRUE(f.Advance);
    f.Advance = false;
    // The invalid snap is stored as 0 and loads again as "0", not as the default "1".
    f.Snap = "x";
    song::InsertAudioClipChoice c;
    tools::StoreInsertAudioClip(f, c);
    EXPECT_FALSE(c.Advance);
    EXPECT_EQ(c.Snap, 0);
    EXPECT_FALSE(tools::LoadInsertAudioClip().Advance);
    EXPECT_EQ(tools::LoadInsertAudioClip().Snap, "0");
    // The track is held between 1 and the count: with three tracks 0 becomes 1, 2 stays and 9
    // becomes 3.
    for (const auto& [current, count, expected] : {std::tuple{0, 3, 1}, std::tuple{2, 3, 2}, std::tuple{9, 3, 3}})
        EXPECT_EQ(tools::InsertAudioClipTrack(current, count), expected);
}

TEST(ArrangementDialogModels, NewClipIsMidiUnlessTheAudioBoxIsChecked)
{
    // A row pairs a name with an audio id, and the last argument below is a row index, so index 1
    // gives id 9. The result is -1, meaning a MIDI clip, when the box is off, no row is selected
    // or the list is empty.
    const std::vector<tools::PoolRow> rows{{"kick.wav", 7}, {"Untitled", 9}};
    EXPECT_EQ(tools::NewClipAudioId(rows, false, 1), -1);
    EXPECT_EQ(tools::NewClipAudioId(rows, true, 1), 9);
    EXPECT_EQ(tools::NewClipAudioId(rows, true, -1), -1);
    EXPECT_EQ(tools::NewClipAudioId({}, true, 0), -1);
    EXPECT_TRUE(tools::PoolRows(nullptr).empty());
}

} // namespace
