/*
 * Exercises the System Exclusive bank dialog, opened by banks.Edit to change the list or by
 * banks.SelectBank to pick a row. Each call blocks while a queued ModalAnswerer works the form, so
 * the lambdas run in the middle of the call and the checks after it see the final state. Edits act
 * on the song's own bank list, which is why OK has to record a single undo step and Cancel has to
 * put the old banks back. Messages and file choosers are scripted, and sent bytes are caught by a
 * SinkOutput.
 */
#include <string>
#include <vector>

#include <QtGui/QAction>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTableView>
#include <gtest/gtest.h>

#include "../song/support/project_song.h"
#include "modal_answerer.h"
#include "scripted_user_interface.h"
#include "seqtools/sysx_text.h"
#include "seqtools/ui/sysx_dialogs.h"
#include "song/dialog_launcher.h"
#include "song/sysx_banks.h"

using tlv_test::ClickChild;
using tlv_test::ModalAnswerer;
using Bytes = std::vector<uint8_t>;

namespace {

class SinkOutput : public song::SysExOutput {
public:
    int32_t PortCount() override { return 2; }
    // Copies the bytes, since the caller's buffer need not live beyond the call.
    int32_t SendLong(int32_t port, const uint8_t* bytes, uint32_t count) override
    {
        sent.push_back({port, Bytes(bytes, bytes + count)});
        return 0;
    }
    std::vector<std::pair<int32_t, Bytes>> sent;
};

struct SysXDialogs : ::testing::Test {
    song_test::DataFolderScope folders;
    song_test::ProjectSong song;
    TSysXBanks& banks = song.seq.SysXBanks();
    void SetUp() override { tools::InstallSysXDialogs(); }
    // The launcher is shared by the process, so the installed dialog is removed for tests that
    // follow.
    void TearDown() override { song::Launcher().ExecuteSysXBanksDialog = nullptr; }
    // Adds a bank directly, without the dialog and so without an undo step. The bank is handed to
    // the list and not deleted here; the returned pointer lets a test set further fields.
    TSysXBank* AddBank(int16_t id, const std::string& name, Bytes bytes)
    {
        auto* b = new TSysXBank;
        b->Id = id;
        b->Name = name;
        b->Bytes = std::move(bytes);
        banks.Add(b);
        banks.Sort();
        return b;
    }
    static TAForm_SysX* Form(QWidget* modal)
    {
        auto* form = qobject_cast<TAForm_SysX*>(modal);
        EXPECT_NE(form, nullptr);
        return form;
    }
    // Finds a menu entry by object name and triggers it without opening the menu. The assertion
    // leaves only this helper, so a missing entry fails the test but the calling lambda goes on.
    static void TriggerMenu(TAForm_SysX* form, const char* name)
    {
        auto* action = form->GridMenu->findChild<QAction*>(name);
        ASSERT_NE(action, nullptr) << name;
        action->trigger();
    }
};

} // namespace

TEST_F(SysXDialogs, NewBankAndEditedBytesAreOneUndoStep)
{
    ModalAnswerer answers;
    answers.Then([](QWidget* modal) {
        TAForm_SysX* form = Form(modal);
        EXPECT_EQ(form->windowTitle(), "System Exclusive Banks");
        // SetCurrentRow counts from 1 and the row number is the bank's Id: row 3 makes bank 3,
        // while the grid model counts from 0 and holds it at index 2.
        form->SetCurrentRow(3);
        ClickChild(form, "btnNewBank");
        {
            // The interface is scoped to one click, so its scripted message applies to this second
            // press alone.
            tlv_test::ScriptedUserInterface ui;
            ui.ExpectMessage("Bank already assigned for that row ...", mrOk);
            ClickChild(form, "btnNewBank");
        }
        {
            // A modal opened by an answer needs an answerer of its own.
            ModalAnswerer bytes;
            bytes.Then([](QWidget* modal) {
                EXPECT_EQ(modal->windowTitle(), "Edit SysX Bytes");
                auto* memo = modal->findChild<QPlainTextEdit*>("Memo");
                EXPECT_EQ(memo->toPlainText(), "");
                // This text is refused with the end-of-message text and must leave the editor open
                // for another try.
                memo->setPlainText("F0 43 10 f7");
                {
                    tlv_test::ScriptedUserInterface ui;
                    ui.ExpectMessage(tools::kSysXEndText, mrOk);
                    ClickChild(modal, "btnOk");
                }
                EXPECT_TRUE(modal->isVisible()) << "a refused text keeps the editor open";
                // A single digit is accepted as a whole byte: 1 is stored as 0x01, giving four
                // bytes in all.
                memo->setPlainText("F0 43 1 F7");
                ClickChild(modal, "btnOk");
            });
            ClickChild(form, "btnEditBytes");
            EXPECT_EQ(bytes.Answered(), 1);
        }
        const QModelIndex name = form->Grid->model()->index(2, 1);
        EXPECT_EQ(form->Grid->model()->data(name).toString(), "SysX3");
        // Column 2 shows the number of bytes, refreshed as soon as the editor closes.
        EXPECT_EQ(form->Grid->model()->data(name.siblingAtColumn(2)).toString(), "4");
        ClickChild(form, "btnOk");
    });
    ASSERT_TRUE(banks.Edit());
    EXPECT_EQ(answers.Answered(), 1);
    ASSERT_NE(banks.FindById(3), nullptr);
    EXPECT_EQ(banks.FindById(3)->Name, "SysX3");
    EXPECT_EQ(banks.FindById(3)->Port, 1);
    EXPECT_EQ(banks.FindById(3)->Bytes, (Bytes{0xF0, 0x43, 0x01, 0xF7}));
    EXPECT_TRUE(song.seq.Modified);
    // Creating the bank and filling it are two actions in the form but one step in the history, so
    // a single undo empties the list again.
    ASSERT_EQ(song.master.UndoManager().Count(), 1);
    EXPECT_EQ(song.master.UndoManager().Items(0)->Caption, "Edit SysX Banks");
    ASSERT_TRUE(song.seq.Undo());
    EXPECT_EQ(banks.Count(), 0);
}

TEST_F(SysXDialogs, OkWithoutAChangeLeavesNoStep)
{
    AddBank(1, "One", {0xF0, 1, 0xF7});
    ModalAnswerer answers;
    // OK alone must not add a step; otherwise merely looking at the banks would clutter the undo
    // history.
    answers.Then([](QWidget* modal) { ClickChild(modal, "btnOk"); });
    EXPECT_TRUE(banks.Edit());
    EXPECT_EQ(song.master.UndoManager().Count(), 0);
}

TEST_F(SysXDialogs, CancelAfterClearAllBringsEveryBankBackAndLeavesNoStep)
{
    AddBank(1, "One", {0xF0, 1, 0xF7});
    AddBank(7, "Seven", {0xF0, 7, 0xF7});
    ModalAnswerer answers;
    answers.Then([this](QWidget* modal) {
        TAForm_SysX* form = Form(modal);
        TriggerMenu(form, "mnuClearAll");
        // The list is already empty while the form is open, so Cancel must restore from a copy and
        // cannot just skip applying changes.
        EXPECT_EQ(banks.Count(), 0);
        ClickChild(form, "btnCancel");
    });
    EXPECT_FALSE(banks.Edit());
    ASSERT_EQ(banks.Count(), 2);
    EXPECT_EQ(banks.FindById(7)->Name, "Seven");
    EXPECT_EQ(banks.FindById(7)->Bytes, (Bytes{0xF0, 7, 0xF7}));
    EXPECT_EQ(song.master.UndoManager().Count(), 0);
    EXPECT_FALSE(song.seq.Modified);
}

TEST_F(SysXDialogs, LoadingSavingAndTheGridCellsOfABank)
{
    const std::string syx = folders.home.File("Roland Reset.syx");
    ASSERT_TRUE(tools::SaveSysXFile(syx, {0xF0, 0x41, 0x10, 0xF7}));
    AddBank(2, "Empty", {});
    AddBank(4, "Full", {0xF0, 0x7E, 0xF7});
    const std::string saved = folders.home.File("out.syx");
    ModalAnswerer answers;
    answers.Then([&](QWidget* modal) {
        TAForm_SysX* form = Form(modal);
        tlv_test::ScriptedUserInterface ui;
        // The three rows used here cover the cases: row 5 has no bank, row 2 has a bank without
        // bytes and row 4 has one with three bytes.
        form->SetCurrentRow(5);
        ui.ExpectMessage("Create that bank first.", mrOk);
        ClickChild(form, "btnLoadAdd");
        form->SetCurrentRow(2);
        ui.ExpectMessage("No bytes in that bank .", mrOk);
        ClickChild(form, "btnSaveBank");
        ui.ExpectOpenFile(true, syx);
        ClickChild(form, "btnLoadAdd");
        form->SetCurrentRow(4);
        // Loading into a filled bank appends: 3 bytes of its own plus 4 from the file give the 7
        // checked below, and the bank keeps its name.
        ui.ExpectOpenFile(true, syx);
        ClickChild(form, "btnLoadAdd");
        ui.ExpectSaveFile(true, saved);
        ClickChild(form, "btnSaveBank");
        // The auto flag toggles on a press in its column; the port is edited in place.
        QTableView* grid = form->Grid;
        // Model index 3 is row 4. Column 3 holds the auto flag and column 4 the port, whose spin
        // box is looked up after the press on its cell.
        emit grid->pressed(grid->model()->index(3, 3));
        emit grid->pressed(grid->model()->index(3, 4));
        auto* port = grid->findChild<QSpinBox*>("PortEdit");
        ASSERT_NE(port, nullptr);
        port->setValue(9);
        // A name typed into an empty row is dropped.
        grid->model()->setData(grid->model()->index(5, 1), "Nothing", Qt::EditRole);
        EXPECT_EQ(grid->model()->data(grid->model()->index(5, 1)).toString(), "");
        // The rename follows the save, which does not matter for the file: it holds the bare bytes
        // and no name.
        grid->model()->setData(grid->model()->index(3, 1), "Renamed", Qt::EditRole);
        ClickChild(form, "btnOk");
    });
    ASSERT_TRUE(banks.Edit());
    EXPECT_EQ(banks.FindById(2)->Name, "Roland Reset") << "Load Add on an empty bank takes the file's name";
    EXPECT_EQ(banks.FindById(2)->Bytes, (Bytes{0xF0, 0x41, 0x10, 0xF7}));
    const TSysXBank* full = banks.FindById(4);
    EXPECT_EQ(full->Name, "Renamed");
    EXPECT_EQ(full->Bytes, (Bytes{0xF0, 0x7E, 0xF7, 0xF0, 0x41, 0x10, 0xF7}));
    EXPECT_EQ(full->Flag, 1);
    EXPECT_EQ(full->Port, 9);
    EXPECT_EQ(tlv_test::ReadFileBytes(saved), full->Bytes);
    // Model index 5 is row 6, so typing a name there must not have created bank 6.
    EXPECT_EQ(banks.FindById(6), nullptr);
}

TEST_F(SysXDialogs, ASentBankReachesTheOutputUnchangedAndSelectGivesTheRow)
{
    // The message contains zero bytes, so it would arrive cut short if it were ever handled as a C
    // string.
    const Bytes bytes{0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7};
    AddBank(5, "XG On", bytes)->Port = 3;
    AddBank(6, "Empty", {});
    {
        // Without an output device nothing goes anywhere.
        ModalAnswerer none;
        none.Then([](QWidget* modal) {
            Form(modal)->SetCurrentRow(5);
            ClickChild(modal, "btnSendBank");
            ClickChild(modal, "btnCancel");
        });
        // Cancel gives -1, which can't be mistaken for a row, as rows start at 1.
        EXPECT_EQ(banks.SelectBank(), -1);
    }
    SinkOutput sink;
    // The output is borrowed, not owned. It is taken back before the assertions below, because a
    // failing ASSERT returns at once and would leave a pointer to a destroyed sink.
    song::SetSysExOutput(&sink);
    ModalAnswerer answers;
    answers.Then([](QWidget* modal) {
        TAForm_SysX* form = Form(modal);
        form->SetCurrentRow(5);
        ClickChild(form, "btnSendBank");
        ClickChild(form, "btnOk");
    });
    const int32_t chosen = banks.SelectBank();
    song::SetSysExOutput(nullptr);
    EXPECT_EQ(chosen, 5);
    ASSERT_EQ(sink.sent.size(), 1u);
    // The bank asks for port 3 but the sink has two, so the port wraps around: 3 % 2 = 1.
    EXPECT_EQ(sink.sent[0].first, 3 % 2);
    EXPECT_EQ(sink.sent[0].second, bytes);
    EXPECT_TRUE(song.seq.Modified);
}
