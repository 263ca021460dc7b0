/*
 * Runs the sequencer's small dialogs through their launcher functions and checks the caller's
 * variables afterwards. The launcher cases queue a handler that finds widgets by name and clicks,
 * then make the call, which blocks until the handler has closed the dialog. Ok copies the edited
 * values out; on Cancel the structures and snap values stay as they were, while the text, number
 * and bank queries hand back their default. A last test opens the value dialog directly, without
 * the launcher, to try its modes.
 */
#include <filesystem>
#include <functional>
#include <string>

#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QSlider>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTableWidget>
#include <gtest/gtest.h>

#include "foundation/folders.h"
#include "foundation/limiter_criteria.h"
#include "modal_answerer.h"
#include "scripted_user_interface.h"
#include "seqtools/ui/launcher_entries.h"
#include "seqtools/ui/value_dialog.h"
#include "widgets/ui/audio_edit.h"
#include "song/dialog_launcher.h"
#include "test_files.h"

namespace fs = std::filesystem;
using tlv_test::ClickChild;
using tlv_test::ModalAnswerer;

namespace {

// The launcher filled, presets in a temporary data folder.
class Launcher : public ::testing::Test {
protected:
    // Launcher() gives a shared object that InstallDialogLauncher fills; the old contents and
    // folder are copied first so that TearDown can put them back.
    void SetUp() override
    {
        saved_ = song::Launcher();
        savedData_ = DataFolder;
        DataFolder = dir_.Path() + "/";
        tools::InstallDialogLauncher();
    }
    void TearDown() override
    {
        song::Launcher() = saved_;
        DataFolder = savedData_;
    }
    // Runs call while answer handles the dialog it opens.
    static bool Answered(const std::function<void(QWidget*)>& answer, const std::function<bool()>& call)
    {
        // The handler is queued before the call because the call returns only once its dialog is
        // closed. Exactly one answer is expected, so a launcher that opens no dialog fails here
        // even if its result is right.
        ModalAnswerer answers;
        answers.Then(answer);
        const bool result = call();
        EXPECT_EQ(answers.Answered(), 1);
        return result;
    }
    static void Cancel(QWidget* modal) { ClickChild(modal, "btnCancel"); }

    tlv_test::TempDir dir_;
    song::DialogLauncher saved_;
    std::string savedData_;
};

template <typename T> T* Child(QWidget* modal, const char* name)
{
    auto* w = modal->findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
}

} // namespace

TEST_F(Launcher, SnapDialogsGiveTheChosenValueOnOkOnly)
{
    const struct {
        const char* what;
        bool (*call)(int32_t&, int32_t);
        // tpqn is the number of ticks per quarter note; start is what the variable holds before
        // the call, so an untouched 7 can be told from a chosen value.
        int32_t tpqn, start;
        std::function<void(QWidget*)> answer;
        bool ok;
        int32_t value;
    } cases[] = {
        {"eighth", ExecuteSnapDialog, 120, 7,
         [](QWidget* m) {
             // Row 3 is an eighth: half a quarter of 120 ticks gives 60.
             Child<QListWidget>(m, "ListBox1")->setCurrentRow(3);
             ClickChild(m, "btnOk");
         },
         true, 60},
        {"cancelled", ExecuteSnapDialog, 120, 7,
         [](QWidget* m) {
             Child<QListWidget>(m, "ListBox1")->setCurrentRow(3);
             Cancel(m);
         },
         false, 7},
        {"half of 15", ExecuteResolutionDialog, 96, 15,
         [](QWidget* m) {
             EXPECT_EQ(m->windowTitle(), "Resolution");
             // 15 halves to 7.5, and the expected 8 shows that it is rounded up.
             ClickChild(m, "btnHalf");
             ClickChild(m, "btnOk");
         },
         true, 8},
        {"32nd triplet at 96", ExecuteSeqSnapDialog, 96, 7,
         [](QWidget* m) {
             EXPECT_EQ(m->windowTitle(), "Snap To...");
             // A 32nd at 96 ticks per quarter is 96 / 8 = 12 ticks, and its triplet two thirds of
             // that, 8.
             Child<QListWidget>(m, "ListBox1")->setCurrentRow(11);
             ClickChild(m, "btnOk");
         },
         true, 8},
        {"nearest beat", ExecuteSeqSnapDialog, 96, 7,
         [](QWidget* m) {
             // This entry is reported as the negative code -2 and not as a length in ticks.
             Child<QListWidget>(m, "ListBox1")->setCurrentRow(1);
             ClickChild(m, "btnOk");
         },
         true, -2},
        {"---", ExecuteSeqSnapDialog, 96, 7,
         [](QWidget* m) {
             // Ok accepts this row, but it carries no value, so the start value stays.
             Child<QListWidget>(m, "ListBox1")->setCurrentRow(2);
             ClickChild(m, "btnOk");
         },
         true, 7},
    };
    for (const auto& c : cases) {
        int32_t value = c.start;
        EXPECT_EQ(Answered(c.answer, [&] { return c.call(value, c.tpqn); }), c.ok) << c.what;
        EXPECT_EQ(value, c.value) << c.what;
    }
}

TEST_F(Launcher, QueriesGiveTheDefaultWhenCancelled)
{
    // Builds a handler that types the text, then sends Return to the edit to accept or Escape to
    // the dialog to cancel. Text and flag are captured by copy because the handler runs after this
    // lambda has returned.
    const auto type = [](const char* text, bool ok) {
        return [text, ok](QWidget* m) {
            Child<QLineEdit>(m, "Edit")->setText(text);
            if (ok)
                QTest::keyClick(Child<QLineEdit>(m, "Edit"), Qt::Key_Return);
            else
                QTest::keyClick(m, Qt::Key_Escape);
        };
    };
    std::string text = "before";
    EXPECT_TRUE(Answered(type("typed", true), [&] { return InputTextQuery("Name", "default", text); }));
    EXPECT_EQ(text, "typed");
    EXPECT_FALSE(Answered(type("typed", false), [&] { return InputTextQuery("Name", "default", text); }));
    EXPECT_EQ(text, "default");

    const struct {
        const char* typed;
        bool ok;
        bool result;
        int32_t value;
    } numbers[] = {{"12", true, true, 12}, {"x1", true, false, 3}, {"12", false, false, 3}};
    for (const auto& n : numbers) {
        // The 99 is neither typed nor default, so each row proves that the variable is written.
        // "x1" is accepted with Return yet is no number, so the query answers false with the
        // default 3.
        int32_t value = 99;
        EXPECT_EQ(Answered(type(n.typed, n.ok), [&] { return InputIntegerQuery("Port", "Port", 3, value); }), n.result)
            << n.typed;
        EXPECT_EQ(value, n.value) << n.typed;
    }
}

TEST_F(Launcher, QuantizeOkCopiesCancelKeepsEvenAfterAPresetSave)
{
    song::QuantizeBlock block{};
    block[0] = 60, block[2] = block[3] = block[4] = 100;
    const song::QuantizeBlock before = block;
    tlv_test::ScriptedUserInterface ui;
    // Meant for the first Save below, pressed with no preset name; AllAnswered later confirms that
    // the refusal came up.
    ui.ExpectMessage("Must have a name for the sequence ...", mrOk);
    EXPECT_FALSE(Answered(
        [](QWidget* m) {
            ClickChild(m, "btnSave"); // no name: refused
            Child<QSpinBox>(m, "edtQuantizeTo")->setValue(30);
            Child<QComboBox>(m, "cbPresets")->setEditText("Straight");
            ClickChild(m, "btnSave");
            EXPECT_EQ(Child<QComboBox>(m, "cbPresets")->count(), 1);
            Cancel(m);
        },
        [&] { return ExecuteQuantizeDialog(120, block); }));
    EXPECT_EQ(block, before);
    // The preset was in the box's list while the dialog was open, yet after Cancel no file of it
    // is on disk.
    EXPECT_FALSE(fs::exists(DataFolder + "SeqPresets/Quantize/Straight.pst"));
    EXPECT_TRUE(ui.AllAnswered());

    EXPECT_TRUE(Answered(
        [](QWidget* m) {
            Child<QSpinBox>(m, "edtQuantizeTo")->setValue(30);
            Child<QSlider>(m, "tbSwing")->setValue(55);
            EXPECT_EQ(Child<QWidget>(m, "tbSwingLabel")->property("text").toString(), "55%");
            Child<QCheckBox>(m, "cbLimit")->setChecked(true);
            ClickChild(m, "btnOk");
        },
        [&] { return ExecuteQuantizeDialog(120, block); }));
    EXPECT_EQ(block[0], 30);
    EXPECT_EQ(block[3], 55);
    EXPECT_EQ(block[10], 1);
}

TEST_F(Launcher, NoteTableAndChordsOkCopiesCancelKeeps)
{
    TLimiterNoteTable table{};
    EXPECT_FALSE(Answered(
        [](QWidget* m) {
            ClickChild(m, "btnAllNotes");
            Cancel(m);
        },
        [&] { return ExecuteNoteTableDialog(table); }));
    EXPECT_EQ(table, TLimiterNoteTable{});
    EXPECT_TRUE(Answered(
        [](QWidget* m) {
            // Ticked first to show that btnAllNotes also clears: this note goes off again while
            // notes 0 and 127 come on.
            Child<QCheckBox>(m, "Note-24")->setChecked(true);
            ClickChild(m, "btnAllNotes");
            ClickChild(m, "btnOk");
        },
        [&] { return ExecuteNoteTableDialog(table); }));
    // The table starts at note -24, so a note's place is note + 24: -24 is element 0 and 127 is
    // element 151.
    for (int note : {-24, -1, 0, 127})
        EXPECT_EQ(table[std::size_t(note + 24)], note >= 0 ? 1 : 0) << note;

    LimiterCriteria criteria;
    InitLimiterCriteria(2, criteria);
    int32_t count = criteria.ChordCount;
    TLimiterChords chords = criteria.Chords;
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("The sum of the percentage's of Total duration must be 100 ...", mrOk);
    EXPECT_FALSE(Answered(
        [](QWidget* m) {
            // A fifth chord lifts the total to 125, so Ok is refused; the handler then has to
            // cancel, or the call would not return.
            Child<QSpinBox>(m, "edtChordChanges")->setValue(5);
            ClickChild(m, "btnOk"); // 125 %: stays open
            EXPECT_TRUE(m->isVisible());
            Cancel(m);
        },
        [&] { return ExecuteChordDialog(count, chords); }));
    EXPECT_EQ(count, 4);
    EXPECT_TRUE(ui.AllAnswered());
    EXPECT_TRUE(Answered(
        [](QWidget* m) {
            Child<QSpinBox>(m, "edtChordChanges")->setValue(2);
            // Brings the two shares to a total of 100, which Ok demands.
            ClickChild(m, "btnEqualize");
            auto* grid = Child<QTableWidget>(m, "Grid");
            // Three columns come before the pitch classes, so C#, class 1, is column 4; Return on
            // the cell switches it on.
            grid->setCurrentCell(1, 3 + 1); // C# of the second chord
            QTest::keyClick(grid, Qt::Key_Return);
            ClickChild(m, "btnOk");
        },
        [&] { return ExecuteChordDialog(count, chords); }));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(int16_t(chords[0].Value) + int16_t(chords[1].Value), 100);
    EXPECT_EQ(chords[1].PitchClasses[1], 1);
}

TEST_F(Launcher, EventLimiterOkCopiesCancelKeeps)
{
    LimiterCriteria criteria;
    InitLimiterCriteria(4, criteria);
    // The written form stands in for a field by field comparison, so a change to any field that is
    // written shows up.
    const auto before = fnd::WriteLimiterCriteria(criteria);
    EXPECT_FALSE(Answered(
        [](QWidget* m) {
            EXPECT_EQ(m->windowTitle(), "Event Limiter - Transpose all NOTE events within these limits ...");
            EXPECT_FALSE(Child<QCheckBox>(m, "cbController")->isEnabled());
            EXPECT_FALSE(Child<QCheckBox>(m, "cbMCI")->isVisible());
            Child<QSpinBox>(m, "edtNoteKeyMin")->setValue(60);
            Child<QComboBox>(m, "cbPresets")->setEditText("Middle");
            ClickChild(m, "btnSave");
            Cancel(m);
        },
        [&] { return ExecuteEventLimiter(4, criteria, nullptr); }));
    EXPECT_EQ(fnd::WriteLimiterCriteria(criteria), before);

    InitLimiterCriteria(5, criteria); // as the cut command's caller does
    EXPECT_TRUE(Answered(
        [](QWidget* m) {
            EXPECT_TRUE(Child<QCheckBox>(m, "cbController")->isEnabled());
            Child<QSpinBox>(m, "edtNoteKeyMin")->setValue(60);
            Child<QSpinBox>(m, "edtNoteKeyMax")->setValue(60);
            // click() sends the clicked signal as a user's press does, which setChecked would not.
            Child<QCheckBox>(m, "cbUseNoteTable")->click();
            Child<QCheckBox>(m, "cbUseChords")->click(); // the two "use" boxes exclude each other
            EXPECT_FALSE(Child<QCheckBox>(m, "cbUseNoteTable")->isChecked());
            Child<QCheckBox>(m, "cbController")->click(); // its number range box follows
            EXPECT_FALSE(Child<QCheckBox>(m, "cbCtrlNum")->isChecked());
            ClickChild(m, "btnOk");
        },
        [&] { return ExecuteEventLimiter(5, criteria, nullptr); }));
    EXPECT_EQ(criteria.Tool, 5);
    EXPECT_EQ(criteria.NoteKeyLow, 60);
    EXPECT_EQ(criteria.NoteKeyHigh, 60);
    EXPECT_EQ(criteria.UseChords, 1);
    EXPECT_EQ(criteria.UseNoteTable, 0);
    EXPECT_EQ(criteria.IncludeControllers, 0);
    EXPECT_EQ(criteria.ControllerNumberFilter, 0);
}

TEST_F(Launcher, BankNumberGivesTheRoundedNumberOnOkAndTheDefaultOtherwise)
{
    const struct {
        const char* what;
        std::function<void(QWidget*)> answer;
        bool ok;
        int32_t result;
    } cases[] = {
        {"typed 300, Ok",
         [](QWidget* m) {
             EXPECT_EQ(m->windowTitle(), "Enter New Bank Number");
             auto* edit = Child<TAudioEdit>(m, "AudioEdit1");
             EXPECT_EQ(edit->GetIntValue(), 5);
             edit->SetValue(300.4);
             ClickChild(m, "btnOk");
         },
         true, 300},
        {"Enter in the dialog",
         [](QWidget* m) {
             Child<TAudioEdit>(m, "AudioEdit1")->SetValue(16383);
             QTest::keyClick(m, Qt::Key_Return);
         },
         true, 16383},
        {"cancelled",
         [](QWidget* m) {
             Child<TAudioEdit>(m, "AudioEdit1")->SetValue(300);
             Cancel(m);
         },
         false, 5},
    };
    for (const auto& c : cases) {
        // Neither the default nor an expected value, so the cancelled row shows that 5 is written
        // even without Ok.
        int32_t result = -7;
        EXPECT_EQ(Answered(c.answer, [&] { return ExecuteBankNumberDialog("Enter New Bank Number", 5, result); }),
                  c.ok)
            << c.what;
        EXPECT_EQ(result, c.result) << c.what;
    }
}

// In text mode Ok refuses an empty text and the dialog stays; the number modes accept at once.
TEST(ValueDialog, OkAcceptsPerMode)
{
    // Mode 1 is the text mode: blanks bring the message and "x" passes. Modes 2, 0 and 3 accept
    // even an empty text, and in mode 4 Ok does not accept, with no message expected.
    const struct {
        int32_t mode;
        const char* text;
        bool accepted;
        bool refusal;
    } cases[] = {{1, "  ", false, true}, {1, "x", true, false}, {2, "", true, false},
                 {0, "", true, false},   {3, "", true, false},  {4, "x", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        tlv_test::ScriptedUserInterface ui;
        if (c.refusal) ui.ExpectMessage("Not a valid string value here ...", mrOk);
        TAForm_GetValue form;
        form.ValueMode = c.mode;
        form.Edit1->setText(c.text);
        // open() returns at once, unlike exec(), so the click can follow in plain sequence; a
        // result of 0 means that Ok was not accepted.
        form.open();
        ClickChild(&form, "btnOk");
        EXPECT_EQ(form.result(), c.accepted ? int(mrOk) : 0);
        form.close();
    }
}
