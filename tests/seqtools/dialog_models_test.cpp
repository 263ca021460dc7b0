/*
 * Runs the models behind the limiter, note table, chord, snap and quantize dialogs without a
 * window, and checks their values, captions, messages and preset files. The fixture points the
 * global DataFolder at a temporary folder, so a test's preset counts start from zero. Two helpers
 * build the usual input: default criteria for a tool number, and a chord block with given shares.
 * Where a message box is expected, a ScriptedUserInterface is created first with its answers
 * queued, and AllAnswered then shows that the prompts really came.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/folders.h"
#include "foundation/stream_helpers.h"
#include "scripted_user_interface.h"
#include "seqtools/chord_tables.h"
#include "seqtools/limiter_model.h"
#include "seqtools/snap_quantize.h"
#include "test_files.h"

namespace fs = std::filesystem;
using namespace tools;

namespace {

// Presets go to a temporary data folder.
class DialogModels : public ::testing::Test {
protected:
    // The slash matters, because paths are made by plain joining, as in DataFolder +
    // "SeqPresets/Chords/".
    void SetUp() override
    {
        saved_ = DataFolder;
        DataFolder = dir_.Path() + "/";
    }
    // DataFolder is shared by the whole process, so without this the following tests would keep
    // using this test's folder.
    void TearDown() override { DataFolder = saved_; }

    // A folder that does not exist counts as 0, because directory_iterator would throw on it.
    // Subfolders are counted as one entry and not entered.
    static std::size_t FileCount(const std::string& folder)
    {
        if (!fs::exists(folder)) return 0;
        return std::size_t(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
    }

    tlv_test::TempDir dir_;
    std::string saved_;
};

// InitLimiterCriteria fills the struct according to the tool number, so the same number should go
// to Open.
LimiterCriteria Defaults(int32_t tool)
{
    LimiterCriteria c;
    InitLimiterCriteria(tool, c);
    return c;
}

// Entries past the given shares keep their default chords. Shares are signed numbers kept in an
// unsigned field: -40 is stored as 65496 and must be read back through int16_t. The list has to
// fit the Chords array, as no bound is checked here.
ChordBlock Shares(std::vector<int> shares)
{
    ChordBlock b = DefaultChordBlock();
    b.Count = int32_t(shares.size());
    for (std::size_t i = 0; i < shares.size(); ++i)
        b.Chords[i].Value = uint16_t(int16_t(shares[i]));
    return b;
}

} // namespace

// ---- event limiter ----

TEST_F(DialogModels, EnableRulesFollowTheToolOfEachOpening)
{
    // One model is opened four times on purpose: the captions and enable flags must be worked out
    // again by Open and not carried over from the tool before.
    LimiterModel m;
    m.Open(4, Defaults(4));
    EXPECT_EQ(m.Caption(), "Event Limiter - Transpose all NOTE events within these limits ...");
    EXPECT_FALSE(m.OtherGroupsEnabled);
    EXPECT_EQ(m.Controls.IncludeControllers, 0);
    m.AllEvents(); // stays notes only
    EXPECT_EQ(m.Controls.IncludeControllers, 0);
    EXPECT_EQ(m.Controls.IncludeNotes, 1);

    m.Open(5, Defaults(5));
    EXPECT_EQ(m.Caption(), "Event Limiter - Cut all events within these limits ...");
    EXPECT_TRUE(m.OtherGroupsEnabled);
    EXPECT_EQ(m.Controls.IncludeControllers, 1);
    EXPECT_EQ(m.Controls.IncludeKeyAftertouch, 1);
    EXPECT_FALSE(m.RandomizeToKeyEnabled);

    m.Open(0, Defaults(0));
    EXPECT_TRUE(m.RandomizeToKeyEnabled);
    EXPECT_EQ(m.Controls.RandomizeToKey, 1);
    // A tool number without a text of its own still gets the common prefix.
    m.Open(12, Defaults(12));
    EXPECT_EQ(m.Caption(), "Event Limiter - ");
}

TEST_F(DialogModels, LimiterBoxesAndButtons)
{
    LimiterModel m;
    m.Open(2, Defaults(2));
    // The note table and the chords exclude each other: ticking one box clears the other, in both
    // directions.
    m.ClickUseNoteTable(true);
    EXPECT_EQ(m.Controls.UseNoteTable, 1);
    m.ClickUseChords(true);
    EXPECT_EQ(m.Controls.UseChords, 1);
    EXPECT_EQ(m.Controls.UseNoteTable, 0);
    m.ClickUseNoteTable(true);
    EXPECT_EQ(m.Controls.UseChords, 0);

    // Leaving out programs clears the bank filter too, but the patch filter stays at 1.
    m.SetInclude(EventGroup::Programs, false);
    EXPECT_EQ(m.Controls.IncludePrograms, 0);
    EXPECT_EQ(m.Controls.BankFilter, 0);
    EXPECT_EQ(m.Controls.PatchFilter, 1);

    // NoEvents also unticks the note table, which was on since the last click, and sets limits
    // such as TickHigh to 999.
    m.NoEvents();
    EXPECT_EQ(m.Controls.IncludeNotes, 0);
    EXPECT_EQ(m.Controls.UseNoteTable, 0);
    EXPECT_EQ(m.Controls.NoteKeyLow, 0);
    EXPECT_EQ(m.Controls.TickHigh, 999);
    EXPECT_EQ(m.Controls.DurationLow, 0);
    // AllEvents turns groups and the duration filter back on but does not restore the note table
    // box that NoEvents cleared.
    m.AllEvents();
    EXPECT_EQ(m.Controls.IncludeMarkers, 1);
    EXPECT_EQ(m.Controls.DurationFilter, 1);
    EXPECT_EQ(m.Controls.UseNoteTable, 0);
}

TEST_F(DialogModels, LimiterPresetsPerToolAndOk)
{
    LimiterModel m;
    m.Open(10, Defaults(10));
    // Names are trimmed before use, so this one and "TIGHT" below are the same preset. The later
    // spelling and its key of 50 win, and a name of blanks is refused.
    m.PresetText = "  Tight ";
    m.Controls.NoteKeyLow = 40;
    ASSERT_TRUE(m.SavePreset());
    m.Controls.NoteKeyLow = 50;
    m.PresetText = "TIGHT";
    ASSERT_TRUE(m.SavePreset()); // replaces, case-insensitively
    m.PresetText = " ";
    EXPECT_FALSE(m.SavePreset());
    EXPECT_EQ(m.PresetNames, std::vector<std::string>{"TIGHT"});
    m.Ok();

    LimiterCriteria caller = Defaults(4);
    // A mark in a field the dialog does not edit: it must arrive unchanged in Result.
    caller.Spare2880[0] = 77;
    const LimiterCriteria before = caller;
    m.Open(4, caller);
    EXPECT_TRUE(m.PresetNames.empty()); // tool 10's presets are not offered to tool 4
    m.PresetText = "tight";
    ASSERT_TRUE(m.SavePreset());
    m.Controls.VelocityLow = 9; // a cancelled dialog gives nothing back
    // The model works on its own copy. Both sides are written out in the same form, so the
    // comparison covers whatever WriteLimiterCriteria stores.
    EXPECT_EQ(fnd::WriteLimiterCriteria(caller), fnd::WriteLimiterCriteria(before));
    m.Ok();
    EXPECT_EQ(m.Result.Tool, 4);
    EXPECT_EQ(m.Result.PresetName(), "tight");
    EXPECT_EQ(m.Result.VelocityLow, 9);
    EXPECT_EQ(m.Result.Spare2880[0], 77);
    EXPECT_EQ(FileCount(DataFolder + "SeqPresets/EventFilter/"), 2u);

    // Selecting ignores case while deleting does not. The 50 comes from the second save, and the
    // file count drops on deletion without a call to Ok.
    m.Open(10, Defaults(10));
    ASSERT_TRUE(m.SelectPreset("tight"));
    EXPECT_EQ(m.Controls.NoteKeyLow, 50);
    m.PresetText = "tight"; // deletion wants the exact name
    EXPECT_FALSE(m.DeletePreset());
    m.PresetText = "TIGHT";
    EXPECT_TRUE(m.DeletePreset());
    EXPECT_EQ(FileCount(DataFolder + "SeqPresets/EventFilter/"), 1u);
}

// ---- note table and chords ----

TEST_F(DialogModels, EqualizeBringsSharesTo100)
{
    // The first case totals 95, so 5 is missing: the first share gains 2 and the others 1 each.
    // Four zeros end with the whole 100 on the first chord, and a total of 110 from 50 and 60 ends
    // at 34 and 66.
    const struct {
        std::vector<int> in, out;
    } cases[] = {
        {{25, 25, 25, 20}, {27, 26, 26, 21}}, {{0, 0, 0, 0}, {100, 0, 0, 0}}, {{100}, {100}}, {{50, 60}, {34, 66}}};
    for (const auto& c : cases) {
        ChordBlock b = Shares(c.in);
        EqualizeShares(b);
        std::vector<int> got;
        for (std::size_t i = 0; i < c.in.size(); ++i)
            got.push_back(int16_t(b.Chords[i].Value));
        EXPECT_EQ(got, c.out);
    }
    // Shares that a plain walk would never move: it ends with a total of 100.
    for (std::vector<int> stuck : {std::vector<int>{25, 25, 25}, {50}, {150}, {20, 20, 20, 20}, {-40, 300}}) {
        // These start at totals of 75, 50, 150, 80 and 260. Just the final sum is checked, not how
        // it is split.
        ChordBlock b = Shares(stuck);
        EqualizeShares(b);
        int total = 0;
        for (std::size_t i = 0; i < stuck.size(); ++i)
            total += int16_t(b.Chords[i].Value);
        EXPECT_EQ(total, 100) << stuck.size();
    }
}

TEST_F(DialogModels, ChordSequenceOkChecksSharesAndNotes)
{
    ChordSequenceModel m(DefaultChordBlock());
    EXPECT_EQ(m.OkError(), "");
    // The default block passes with four chords; a fifth one brings the total away from 100, so Ok
    // shows the message and refuses.
    m.SetChordChanges(5);
    EXPECT_EQ(m.Working.Count, 5);
    {
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectMessage("The sum of the percentage's of Total duration must be 100 ...", mrOk);
        EXPECT_FALSE(m.Ok());
        EXPECT_TRUE(ui.AllAnswered());
    }
    // The number of chords is held within 1 to 32.
    m.SetChordChanges(0);
    EXPECT_EQ(m.Working.Count, 1);
    m.SetChordChanges(40);
    EXPECT_EQ(m.Working.Count, 32);

    // With two chords the shares are 40 and, as "60x" is dropped, still 25. Typing 60 brings the
    // total to 100, so the next check, for empty chords, is reached.
    m.SetChordChanges(2);
    m.SetShareText(0, " 40 ");
    m.SetShareText(1, "60x"); // not a number: ignored
    EXPECT_EQ(m.Working.Chords[1].Value, 25);
    m.SetShareText(1, "60");
    m.SetChordName(1, "Odd");
    // The chord starts with pitch classes 0, 4 and 7, so toggling these three leaves it empty. The
    // message counts chords from 1, hence chord 2 for index 1. One note is enough to pass again.
    m.TogglePitchClass(1, 0), m.TogglePitchClass(1, 4), m.TogglePitchClass(1, 7);
    EXPECT_EQ(m.OkError(), "You must at least select one note for chord 2 \"Odd\"");
    m.TogglePitchClass(1, 7);
    EXPECT_EQ(m.OkError(), "");
}

TEST_F(DialogModels, ChordPresetsKeepWhatIsBeingEdited)
{
    ChordSequenceModel m(Shares({50, 50}));
    m.LoadPresets();
    m.PresetText = "Halves";
    ASSERT_TRUE(m.SavePreset());
    // This replaces the edited block by the default four chords; the preset saved above keeps its
    // two.
    m.SetDefaultSequence();
    EXPECT_EQ(m.Working.Count, 4);
    EXPECT_TRUE(m.Ok());

    // A second model loads the presets afresh, which shows that they were stored outside the first
    // one.
    ChordSequenceModel other(DefaultChordBlock());
    other.LoadPresets();
    other.PresetText = "New name"; // typing a name leaves the chords alone
    EXPECT_FALSE(other.SelectPreset("New name"));
    EXPECT_EQ(other.Working.Count, 4);
    ASSERT_TRUE(other.SelectPreset("HALVES"));
    EXPECT_EQ(other.Working.Count, 2);
    EXPECT_EQ(other.Working.Chords[0].Value, 50);
    other.PresetText = "halves";
    EXPECT_FALSE(other.DeletePreset()); // chord names are compared with case
    // The blanks are trimmed before the comparison with case, so this matches where "halves" did
    // not.
    other.PresetText = " Halves ";
    EXPECT_TRUE(other.DeletePreset());
    EXPECT_EQ(FileCount(DataFolder + "SeqPresets/Chords/"), 0u);
}

TEST_F(DialogModels, NoteTableButtonsAndPresets)
{
    TLimiterNoteTable table{};
    NoteTableModel m(table);
    // AllNotes covers 0 to 127 and clears the notes below 0, even -24, which was ticked just
    // before.
    m.SetChecked(-24, true);
    m.AllNotes();
    for (int n : {-24, -1})
        EXPECT_FALSE(m.Checked(n)) << n;
    for (int n : {0, 60, 127})
        EXPECT_TRUE(m.Checked(n)) << n;
    m.PresetText = "All";
    ASSERT_TRUE(m.SavePreset());
    m.NoNotes();
    EXPECT_FALSE(m.Checked(60));
    m.Ok();
    // The preset holds the table as it was when saved, so clearing the notes afterwards does not
    // touch it.
    ASSERT_TRUE(m.SelectPreset("ALL"));
    EXPECT_TRUE(m.Checked(60));

    tlv_test::ScriptedUserInterface ui;
    // Answers are used in this order: No keeps the file, Yes on the second try removes it.
    ui.ExpectMessage("Delete preset?", mrNo).ExpectMessage("Delete preset?", mrYes);
    m.PresetText = "all";
    EXPECT_FALSE(m.DeletePreset());
    EXPECT_EQ(FileCount(DataFolder + "SeqPresets/NoteTable/"), 1u);
    EXPECT_TRUE(m.DeletePreset()); // note-table names are compared without case
    EXPECT_EQ(FileCount(DataFolder + "SeqPresets/NoteTable/"), 0u);
    EXPECT_TRUE(ui.AllAnswered());
}

// ---- snap and quantize ----

TEST(SnapDialogs, NoteValuesAndFactors)
{
    // Ticks scale with the resolution: the first note value is four quarters, 480 at 120 ticks per
    // quarter and 384 at 96. List entry i + 3 is note value i, since three special entries come
    // first.
    const struct {
        int32_t tpqn;
        std::vector<int32_t> ticks;
    } tables[] = {{120, {480, 240, 120, 60, 40, 30, 20, 15, 10}}, {96, {384, 192, 96, 48, 32, 24, 16, 12, 8}}};
    for (const auto& t : tables)
        for (int32_t i = 0; i < kNoteValueCount; ++i) {
            EXPECT_EQ(NoteValueTicks(i, t.tpqn), t.ticks[std::size_t(i)]) << t.tpqn << " " << NoteValueName(i);
            EXPECT_EQ(SeqSnapChoice(i + 3, t.tpqn, 77), t.ticks[std::size_t(i)]);
        }
    // Entries 0 and 1 give the marks -1 and -2, and entry 2 hands back the third argument, here
    // 77.
    EXPECT_EQ(SeqSnapChoice(0, 120, 77), -1);
    EXPECT_EQ(SeqSnapChoice(1, 120, 77), -2);
    EXPECT_EQ(SeqSnapChoice(2, 120, 77), 77);
    EXPECT_STREQ(SeqSnapEntryName(2), "---");
    EXPECT_STREQ(SeqSnapEntryName(11), "32nd Triplet");

    // The tag is a percentage. Exact halves go to the even number: 7.5 becomes 8, but 2.5 becomes
    // 2 and 6.5 becomes 6. The result stays within 1 and 32767, so 0.25 gives 1 and 120000 gives
    // 32767.
    const struct {
        int32_t value, tag, result;
    } factors[] = {{15, 50, 8},     {10, 25, 2}, {13, 50, 6},        {120, 200, 240},
                   {120, 400, 480}, {1, 25, 1},  {30000, 400, 32767}};
    for (const auto& f : factors)
        EXPECT_EQ(ScaleSnap(f.value, f.tag), f.result) << f.value << " x " << f.tag;
}

TEST_F(DialogModels, QuantizePresetsAndCancel)
{
    QuantizeBlock block{};
    block[0] = 60, block[2] = 100, block[3] = 100, block[4] = 100, block[29] = 9;
    const QuantizeBlock before = block;
    QuantizeModel m(120, block);
    EXPECT_EQ(m.Resolution(), 60);
    EXPECT_EQ(m.ResolutionButtonValue(), 30);
    m.LoadPresets();
    {
        // A name of blanks brings the message and adds no record.
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectMessage("Must have a name for the sequence ...", mrOk);
        m.PresetText = "  ";
        EXPECT_FALSE(m.SavePreset());
        EXPECT_TRUE(m.Presets.Records.empty());
        EXPECT_TRUE(ui.AllAnswered());
    }
    m.SetResolution(30);
    m.SetStrength(0); // the track bar's range is 1..100
    EXPECT_EQ(m.Strength(), 1);
    m.PresetText = "Sixteenths";
    ASSERT_TRUE(m.SavePreset());
    // Cancel: the caller's block is what it was, and no preset reached a file.
    EXPECT_EQ(block, before);
    EXPECT_EQ(FileCount(DataFolder + "SeqPresets/Quantize/"), 0u);

    // Ok returns the edited block, and the preset saved above reaches its file here. The
    // resolution sits in the first two bytes, low byte first.
    const QuantizeBlock out = m.Ok();
    EXPECT_EQ(LoadLE16(&out[0]), 30);
    EXPECT_EQ(out[29], 9); // bytes the dialog does not edit pass through
    EXPECT_EQ(FileCount(DataFolder + "SeqPresets/Quantize/"), 1u);
    EXPECT_EQ(QuantizeModel::PercentLabel(75), "75%");
}
