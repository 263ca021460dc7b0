/*
 * Opens the edit dialogs for real, fills them in from queued answers and checks both the returned
 * flag and the data left behind. Answered takes a list of answers and a call: the answers are used
 * in the order the dialogs open, and the call's result is handed back. An answer works on the
 * dialog's child widgets and ends by closing it. The fixture fills the launcher tables and points
 * the global data folder at a temporary one, so presets are written there. ScriptedUserInterface
 * deals with the message boxes, and AllAnswered confirms that the expected ones appeared.
 */
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QSpinBox>
#include <gtest/gtest.h>

#include "foundation/folders.h"
#include "modal_answerer.h"
#include "scripted_user_interface.h"
#include "seqtools/ui/edit_dialogs.h"
#include "seqtools/ui/launcher_entries.h"
#include "song/dialog_launcher.h"
#include "song/edit_dialogs.h"
#include "support/dialog_answers.h"
#include "support/edit_song.h"
#include "test_files.h"
#include "widgets/ui/audio_edit.h"
#include "widgets/ui/time_edit.h"

namespace fs = std::filesystem;
using namespace song_test;
using tlv_test::ClickChild;
using tlv_test::ModalAnswerer;
using namespace seqtools_test;

namespace {

// Both launcher tables filled, presets in a temporary data folder.
class EditDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = song::Launcher();
        savedEdit_ = song::EditDialogs();
        savedData_ = DataFolder;
        // The trailing slash is needed because paths are formed by plain concatenation, as in
        // DataFolder + "SeqPresets/Harmony/".
        DataFolder = dir_.Path() + "/";
        tools::InstallDialogLauncher();
        tools::InstallEditDialogs();
    }
    void TearDown() override
    {
        // Both tables and the folder are global, so they are put back for the tests that follow.
        song::Launcher() = saved_;
        song::EditDialogs() = savedEdit_;
        DataFolder = savedData_;
    }
    tlv_test::TempDir dir_;
    song::DialogLauncher saved_;
    song::EditDialogLauncher savedEdit_;
    std::string savedData_;
};

} // namespace

TEST_F(EditDialogs, AmountDialogsCloseWithOkOnlyWhenTheAnswerDoesSomething)
{
    // The inner lambda keeps the pointer and not the text, so the argument must live as long as
    // the answer. String literals do.
    const auto text = [](const char* t) {
        return [t](QWidget* m) {
            Child<QLineEdit>(m, "edtText")->setText(t);
            Ok(m);
        };
    };
    // Each row names an operation, the answer given to its dialog, the flag expected back and the
    // number then found at an offset in the parameters. The flag and the number are separate
    // matters: "-20" is stored although the dialog returns false, while "abc" leaves the default
    // of 100. Velocity 0/0 is accepted, so zero is not refused everywhere.
    const struct {
        const char* name;
        int32_t operation;
        ModalAnswerer::Answer answer;
        bool result;
        size_t offset;
        int32_t stored;
    } cases[] = {
        {"transpose 0", song::kEditTranspose,
         [](QWidget* m) {
             EXPECT_EQ(m->windowTitle(), "Transpose Notes");
             Child<QSpinBox>(m, "edtAmount")->setValue(0);
             Ok(m);
         },
         false, 36, 0},
        {"percent abc", song::kEditScaleLengths, text("abc"), false, 20, 100},
        {"percent -20", song::kEditScaleLengths, text("-20"), false, 20, -20},
        {"fixed 0", song::kEditFixedLengths, text("0"), false, 12, 15},
        {"velocity 0/0", song::kEditScaleVelocities,
         [](QWidget* m) {
             Child<QSpinBox>(m, "edtStart")->setValue(0);
             Child<QSpinBox>(m, "edtEnd")->setValue(0);
             Ok(m);
         },
         true, 4, 0},
        {"shift cancelled", song::kEditTimeshift,
         [](QWidget* m) {
             // The 40 must not reach the parameters, because Cancel follows; the stored value
             // stays 0.
             Child<QSpinBox>(m, "edtAmount")->setValue(40);
             Cancel(m);
         },
         false, 28, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        song::EditParams params{};
        // Fresh defaults for each row, so a value stored by one case cannot satisfy the next.
        TSequencer::DefaultEditParams(params);
        EXPECT_EQ(Answered({c.answer}, [&] { return song::EditDialogs().ToolParams(c.operation, params); }), c.result);
        EXPECT_EQ(song::EditParamInt(params, c.offset), c.stored);
    }
}

TEST_F(EditDialogs, TransposeWithLimitRunsOnlyAfterTheLimitersOk)
{
    ToolSong s;
    s.Add(s.clipA, {Note(0, 60)});
    const auto transpose = [](QWidget* m) {
        Child<QSpinBox>(m, "edtAmount")->setValue(5);
        Child<QCheckBox>(m, "chkLimit")->setChecked(true);
        Ok(m);
    };
    // Ticking the limit box makes a second dialog open, which takes the second answer. Cancelling
    // there gives up the whole transpose: the key stays 60 and no undo step is made.
    EXPECT_FALSE(Answered({transpose, Cancel}, [&] { return s.tools.Transpose(); }));
    EXPECT_EQ(std::get<2>(s.Events()[0]), 60);
    EXPECT_EQ(s.master.UndoManager().Count(), 0);
    EXPECT_TRUE(Answered({transpose, Ok}, [&] { return s.tools.Transpose(); }));
    // 60 + 5 = 65, recorded as a single undo step although two dialogs were involved.
    EXPECT_EQ(std::get<2>(s.Events()[0]), 65);
    EXPECT_EQ(s.master.UndoManager().Count(), 1);
}

TEST_F(EditDialogs, HarmonizerPresetsSaveOnOkDeleteAtOnceAndCancelKeepsTheSettings)
{
    tlv_test::ScriptedUserInterface ui;
    // One message is expected, for the name made of spaces; it counts as no name and adds no
    // preset.
    ui.ExpectMessage("Must have a name for the harmonizer preset ...", mrOk);
    const auto save = [](QWidget* m, const char* name) {
        Child<QComboBox>(m, "cbPresets")->setEditText(name);
        ClickChild(m, "btnSave");
    };
    song::HarmonizeParams h;
    ASSERT_TRUE(Answered({[&](QWidget* m) {
                             EXPECT_EQ(Child<QSpinBox>(m, "edtCount")->value(), 1);
                             EXPECT_EQ(Child<QSpinBox>(m, "edtValue2")->value(), 5);
                             save(m, "  ");
                             Child<QSpinBox>(m, "edtCount")->setValue(2);
                             save(m, "Thirds");
                             Child<QSpinBox>(m, "edtValue1")->setValue(4);
                             // Preset names are matched without regard to case, so this replaces
                             // "Thirds" and the list ends with two entries, not three.
                             save(m, "THIRDS");
                             save(m, "Other");
                             EXPECT_EQ(Child<QComboBox>(m, "cbPresets")->count(), 2);
                             Ok(m);
                         }},
                         [&] { return song::EditDialogs().Harmonizer(h); }));
    EXPECT_EQ(h.Voices, 2);
    // The widget counts from one: edtValue1 is Intervals[0].
    EXPECT_EQ(h.Intervals[0], 4);
    const std::string folder = DataFolder + "SeqPresets/Harmony/";
    // THIRDS replaced Thirds: two presets, one file each.
    std::vector<std::string> files;
    for (const auto& f : fs::directory_iterator(folder))
        files.push_back(f.path().filename().string());
    // A directory is listed in no particular order, so the names are sorted. Upper case O comes
    // before T.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"Other.pst", "THIRDS.pst"}));

    // A copy taken before the second dialog, in which the count is set to 7 and then cancelled.
    const song::HarmonizeParams before = h;
    EXPECT_FALSE(Answered({[&](QWidget* m) {
                              Child<QComboBox>(m, "cbPresets")->setEditText("Other");
                              ClickChild(m, "btnDelete");
                              EXPECT_FALSE(fs::exists(folder + "Other.pst")); // at once
                              Child<QSpinBox>(m, "edtCount")->setValue(7);
                              // A save waits for Ok, so Cancel must leave no Unsaved.pst, whereas
                              // the delete above has already removed its file.
                              save(m, "Unsaved");
                              Cancel(m);
                          }},
                          [&] { return song::EditDialogs().Harmonizer(h); }));
    EXPECT_EQ(h.Voices, before.Voices);
    EXPECT_EQ(h.Intervals, before.Intervals);
    EXPECT_FALSE(fs::exists(folder + "Unsaved.pst"));
    EXPECT_TRUE(ui.AllAnswered());
}

TEST_F(EditDialogs, MeterKeyAtBar9AndTheListKeepsItsLastEntry)
{
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("Must have at least one Meter-Key ...", mrOk);
    ToolSong s;
    // ToolSong comes with a change to 3/4 at bar 3. It is replaced by plain 4/4 from bar 1, so the
    // key at bar 9 is the only change.
    SetMeterSegments(*s.song.seq.MeterKeys(), {{1, 4}});
    const auto threeFour = [](QWidget* m) {
        EXPECT_EQ(Child<QSpinBox>(m, "edtMeasure")->value(), 9);
        Child<QSpinBox>(m, "edtBeats")->setValue(3);
        Ok(m);
    };
    ASSERT_TRUE(Answered({threeFour}, [&] { return tools::ExecuteMeterKeyDialog(s.song.seq, 9); }));
    EXPECT_EQ(tools::MeterKeyLines(*s.song.seq.MeterKeys()), (std::vector<std::string>{"1 - 4/4  C", "9 - 3/4  C"}));
    // The same values again: Ok keeps the dialog open, so only Cancel closes it.
    EXPECT_FALSE(Answered({[](QWidget* m) {
                              Ok(m);
                              EXPECT_TRUE(m->isVisible());
                              Cancel(m);
                          }},
                          [&] { return tools::ExecuteMeterKeyDialog(s.song.seq, 12); }));

    EXPECT_TRUE(Answered({[](QWidget* m) {
                             auto* list = Child<QListWidget>(m, "lbEntries");
                             EXPECT_EQ(list->count(), 2);
                             // The later key goes first. The remaining one cannot be deleted: the
                             // click raises the scripted message and the list keeps one entry.
                             list->setCurrentRow(1);
                             ClickChild(m, "btnDelete");
                             list->setCurrentRow(0);
                             ClickChild(m, "btnDelete");
                             EXPECT_EQ(list->count(), 1);
                             ClickChild(m, "btnClose");
                         }},
                         [&] { return tools::ExecuteMeterKeyListDialog(s.song.seq); }));
    EXPECT_TRUE(ui.AllAnswered());
}

TEST_F(EditDialogs, TimebaseAnswersOnlyANewValue)
{
    const auto choose = [](const char* v) {
        return [v](QWidget* m) {
            auto* box = Child<QComboBox>(m, "cbTimebase");
            // The box must open on the timebase passed in, which both calls give as 120.
            EXPECT_EQ(box->currentText(), "120");
            box->setCurrentText(v);
            Ok(m);
        };
    };
    int32_t result = 0;
    // Ok on the unchanged value returns false, so a caller can skip the conversion; 96 returns
    // true and fills in the result.
    EXPECT_FALSE(Answered({choose("120")}, [&] { return tools::ExecuteTimebaseDialog(120, result); }));
    EXPECT_TRUE(Answered({choose("96")}, [&] { return tools::ExecuteTimebaseDialog(120, result); }));
    EXPECT_EQ(result, 96);
}

TEST_F(EditDialogs, NoteValuesShowTheChannelFromOneAndStoreTheClipTime)
{
    ToolSong s;
    // The note sits at tick 0 of its clip, and the dialog shows it at song tick 480, since the
    // clip starts there.
    s.Add(s.clipB, {Note(0, 60, 100, 10, 9)});
    TEventRecord* note = FirstOfKind(*s.clipB, fnd::kKindNoteOn);
    ASSERT_NE(note, nullptr);
    ASSERT_TRUE(Answered({[](QWidget* m) {
                             // Channel 9 is shown as 10 and must come back as 9 after Ok.
                             EXPECT_EQ(Child<QSpinBox>(m, "edtChannel")->value(), 10);
                             auto* time = Child<TTimeEdit>(m, "edtTime");
                             EXPECT_EQ(time->BarEdit().Value(), 2); // tick 480 in 4/4
                             EXPECT_EQ(time->GetTicks(), 480);
                             time->BarEdit().SetValue(3);
                             Ok(m);
                         }},
                         [&] { return tools::ExecuteNoteValuesDialog(s.master, *s.clipB, *note); }));
    // Bar 3 starts at song tick 960; less the clip's start of 480, that stores 480 in the note.
    EXPECT_EQ(note->Time, 480);
    EXPECT_EQ(note->Channel, 9);
}

TEST_F(EditDialogs, GetTimeGivesThePositionInTicks)
{
    ToolSong s; // 3/4 from bar 3 (tick 960)
    int32_t ticks = -1;
    EXPECT_TRUE(Answered({[](QWidget* m) {
                             EXPECT_EQ(m->windowTitle(), "Get Time");
                             auto* time = Child<TTimeEdit>(m, "edtTime");
                             // Tick 1080 is 960 + 120, one beat into bar 3, so it reads as beat 2.
                             // Moving to beat 3 gives 960 + 240 = 1200.
                             EXPECT_EQ(time->BarEdit().Value(), 3);
                             EXPECT_EQ(time->BeatEdit().Value(), 2);
                             time->BeatEdit().SetValue(3);
                             Ok(m);
                         }},
                         [&] { return tools::ExecuteGetTimeDialog(s.song.seq, 1080, ticks); }));
    EXPECT_EQ(ticks, 1200);
    // Cancel must leave the caller's variable as the earlier Ok set it.
    EXPECT_FALSE(Answered({Cancel}, [&] { return tools::ExecuteGetTimeDialog(s.song.seq, 1080, ticks); }));
    EXPECT_EQ(ticks, 1200);
}
