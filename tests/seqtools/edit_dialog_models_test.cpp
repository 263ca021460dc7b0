/*
 * Checks the functions behind the edit dialogs: amounts are accepted or refused and then stored in
 * a parameter block, meter and key entries are added, changed or deleted, and a note's values are
 * loaded and applied. The amount cases go through one table, with the check for OK coming before
 * anything is stored. The other tests load a set of values, change some of them and apply them to
 * a small song, then read back the song's own data.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scripted_user_interface.h"
#include "seqtools/edit_dialog_models.h"
#include "song/edit_tools.h"
#include "support/edit_song.h"

using namespace song_test;
using tools::AmountDialog;

TEST(EditDialogModels, AmountOkRulesAndWhatIsStored)
{
    // Here ok is whether the answer is accepted, run is what StoreAmounts returns, and stored is
    // the integer expected at that byte offset. For a refused answer, stored is the default, such
    // as 100 percent or a fixed length of 15. An amount of 0.4 counts as 0 for transposing. Minus
    // 20 percent is accepted and stored but does not run, while a velocity range of 0 to 0 does
    // run.
    const struct {
        const char* name;
        AmountDialog dialog;
        tools::AmountAnswer answer;
        bool ok, run;
        size_t offset;
        int32_t stored;
    } cases[] = {
        {"transpose 0", AmountDialog::Transpose, {.Amount = 0.4}, false, false, 36, 0},
        {"transpose 5", AmountDialog::Transpose, {.Amount = 5, .Limit = true}, true, true, 36, 5},
        {"shift -30", AmountDialog::TimeShift, {.Amount = -30}, true, true, 28, -30},
        {"shift 0", AmountDialog::TimeShift, {.Amount = 0}, false, false, 28, 0},
        {"percent abc", AmountDialog::LengthPercent, {.Text = "abc"}, false, false, 20, 100},
        {"percent -20", AmountDialog::LengthPercent, {.Text = "-20", .Durations = true}, true, false, 20, -20},
        {"percent 50", AmountDialog::LengthPercent, {.Text = "50"}, true, true, 20, 50},
        {"fixed 0", AmountDialog::LengthFixed, {.Text = "0"}, false, false, 12, 15},
        {"fixed 40", AmountDialog::LengthFixed, {.Text = "40"}, true, true, 12, 40},
        {"velocity 0/0", AmountDialog::ScaleVelocity, {.Start = 0, .End = 0}, true, true, 4, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        song::EditParams params{};
        TSequencer::DefaultEditParams(params);
        params[26] = 0;
        EXPECT_EQ(tools::AmountOk(c.dialog, c.answer), c.ok);
        // Refused answers are not passed on, so the parameters must still hold what
        // DefaultEditParams wrote.
        if (c.ok) {
            EXPECT_EQ(tools::StoreAmounts(c.dialog, c.answer, params), c.run);
        }
        EXPECT_EQ(song::EditParamInt(params, c.offset), c.stored);
        // A percentage below 1 keeps the old flags.
        if (c.dialog == AmountDialog::LengthPercent) {
            // Byte 25 is 1 by default. The -20 case is stored without running, so it must find
            // that 1 as well.
            EXPECT_EQ(params[25], c.run ? c.answer.Durations : 1);
        }
    }
    song::EditParams params{};
    TSequencer::DefaultEditParams(params);
    const tools::AmountAnswer loaded = tools::LoadAmounts(AmountDialog::ScaleVelocity, params);
    EXPECT_EQ(loaded.Start, 0);
    EXPECT_EQ(loaded.End, 100);
}

TEST(EditDialogModels, MeterKeyAtABarAddsOnlyWhatChanges)
{
    ToolSong s;
    TMeterKeys& keys = *s.song.seq.MeterKeys();
    SetMeterSegments(keys, {{1, 4}});
    // Bar 9 has no entry yet, so the choice takes its values from the one at bar 1.
    tools::MeterKeyChoice c = tools::LoadMeterKey(keys, 9);
    EXPECT_EQ(c.Bar, 9);
    EXPECT_EQ(c.Beats, 4);
    EXPECT_FALSE(tools::ApplyMeterKey(keys, c)); // the same values: the dialog stays open
    c.Beats = 3;
    ASSERT_TRUE(tools::ApplyMeterKey(keys, c));
    EXPECT_EQ(tools::MeterKeyLines(keys), (std::vector<std::string>{"1 - 4/4  C", "9 - 3/4  C"}));
    // Bar 12 lies after the new entry at bar 9 and so gets its 3 beats.
    EXPECT_EQ(tools::LoadMeterKey(keys, 12).Beats, 3);
    // The choice still names bar 9 and 3 beats. Just the key differs, so the count stays at 2.
    c.Key = 1;
    ASSERT_TRUE(tools::ApplyMeterKey(keys, c)); // the entry at the bar takes the new key
    EXPECT_EQ(keys.Count(), 2);
    EXPECT_EQ(keys.GetMeterKey(1)->Key, 1);

    tlv_test::ScriptedUserInterface ui;
    // One message is queued for two deletions: index 1 goes without a word, and the last remaining
    // entry is refused with the message.
    ui.ExpectMessage("Must have at least one Meter-Key ...", mrOk);
    EXPECT_TRUE(tools::DeleteMeterKey(keys, 1));
    EXPECT_FALSE(tools::DeleteMeterKey(keys, 0));
    EXPECT_EQ(keys.Count(), 1);
    EXPECT_TRUE(ui.AllAnswered());
}

TEST(EditDialogModels, TimebaseAndNoteValues)
{
    // An unchanged timebase leaves nothing to do, so OK is refused.
    EXPECT_FALSE(tools::TimebaseOk(120, 120));
    EXPECT_TRUE(tools::TimebaseOk(120, 96));

    ToolSong s;
    s.Add(s.clipB, {Note(0, 60, 100, 10, 9)});
    TEventRecord* note = FirstOfKind(*s.clipB, fnd::kKindNoteOn);
    ASSERT_NE(note, nullptr);
    tools::NoteValues v = tools::LoadNoteValues(*s.clipB, *note);
    // The dialog shows song time while the record holds time within the clip. The clip starts at
    // 480, so the note at 0 reads 480, and applying 960 puts it 480 ticks into the clip.
    EXPECT_EQ(v.Time, 480);
    EXPECT_EQ(v.Channel, 10);
    v.Time = 960;
    ASSERT_TRUE(tools::ApplyNoteValues(s.master, *s.clipB, *note, v));
    EXPECT_EQ(s.Events(), (std::vector<Seen>{N(960, 60, 100, 10, 9)}));
    // Applying goes through the undo manager, so the change has an entry with its caption.
    EXPECT_EQ(s.master.UndoManager().Items(0)->Caption, "Modify note");
    v.Time = 100; // before the clip: its start
    ASSERT_TRUE(tools::ApplyNoteValues(s.master, *s.clipB, *note, v));
    // Song time 100 would be -380 within the clip; it is held at 0.
    EXPECT_EQ(note->Time, 0);
}
