/*
 * Edits a song's system exclusive banks in a table dialog, with a second dialog for one bank's
 * bytes as text. Outside the model, rows are numbered from 1, one more than the table row.
 * Buttons, menu and cell presses act through Editor, which the model also reads from, and Repaint
 * has the view fetch the cells again after a change. Byte edits write straight to the bank once
 * their text has passed CheckSysXText. Leaving the table dialog other than by Ok runs
 * Editor.Cancel.
 */
#include "seqtools/ui/sysx_dialogs.h"

#include <memory>

#include <QtCore/QAbstractTableModel>
#include <QtGui/QAction>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTableView>
#include <QtWidgets/QVBoxLayout>

#include "platform/qt/qt_strings.h"
#include "platform/user_interface.h"
#include "seqtools/sysx_text.h"
#include "seqtools/ui/dialog_parts.h"
#include "seqtools/ui/tool_button_row.h"
#include "song/dialog_launcher.h"

using plat::qt::ToQString;
using namespace tools;

namespace {

constexpr int32_t kBytesHelp = 1062;
constexpr int32_t kBanksHelp = 1080;
constexpr int kNameColumn = 1, kAutoColumn = 3, kPortColumn = 4, kColumns = 5;
// The check mark and cross the auto column shows.
const QString kAutoOn = QString(QChar(0x2713));
const QString kAutoOff = QString(QChar(0x2717));

// The grid reads the banks through the editor; table row r is bank r + 1.
class BankGridModel : public QAbstractTableModel {
public:
    explicit BankGridModel(SysXBankEditor& editor, QObject* parent) : QAbstractTableModel(parent), editor_(editor) {}
    int rowCount(const QModelIndex& = {}) const override { return kSysXRows - 1; }
    int columnCount(const QModelIndex& = {}) const override { return kColumns; }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        static const char* const kHeadings[kColumns] = {"", "Bank Name", "Size", "Auto", "Port"};
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section >= kColumns) return {};
        return QString(kHeadings[section]);
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // The edit role gets the same text, so renaming starts from the present name.
        if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
        const int32_t row = index.row() + 1;
        if (index.column() == 0) return row;
        // A row without a bank shows its number alone.
        const TSysXBank* bank = editor_.BankAt(row);
        if (!bank) return {};
        if (index.column() == kAutoColumn) return bank->Flag ? kAutoOn : kAutoOff;
        return ToQString(editor_.Cell(row, index.column()));
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // The name is the sole column edited through the model; auto and port are handled by
        // CellPressed.
        return index.column() == kNameColumn ? f | Qt::ItemIsEditable : f;
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (role != Qt::EditRole || index.column() != kNameColumn) return false;
        editor_.Rename(index.row() + 1, value.toString().toStdString());
        emit dataChanged(index, index);
        return true;
    }
    // Keeps the current cell and the in-place editor, as a repaint does.
    void Refresh() { emit dataChanged(index(0, 0), index(rowCount() - 1, kColumns - 1)); }

private:
    SysXBankEditor& editor_;
};

} // namespace

// ---- Edit SysX Bytes ----

TAForm_EditSysXBytes::TAForm_EditSysXBytes(const TSysXBank& bank, QWidget* parent)
    : TQuickForm(parent), shown_(SysXBytesToText(bank.Bytes))
{
    setWindowTitle("Edit SysX Bytes");
    auto* layout = new QVBoxLayout(this);
    Memo = new QPlainTextEdit(this);
    Memo->setObjectName("Memo");
    Memo->setPlainText(ToQString(shown_));
    layout->addWidget(Memo);
    AddDialogButtons(this, layout, kBytesHelp, [this] { Accept(); });
}

// Closes only on text that CheckSysXText accepts; a refusal is shown and the dialog stays open
// with the text in place. Text equal to what was shown first ends as Cancel, so the bytes aren't
// rewritten and the grid isn't repainted for no change.
void TAForm_EditSysXBytes::Accept()
{
    const std::string text = Memo->toPlainText().toStdString();
    const std::string refusal = CheckSysXText(text);
    if (!refusal.empty()) {
        ShowErrorMessage(refusal);
        return;
    }
    SetModalResult(text == shown_ ? mrCancel : mrOk);
}

bool ExecuteSysXBytesDialog(TSysXBank& bank)
{
    auto form = std::make_unique<TAForm_EditSysXBytes>(bank);
    if (form->ShowModal() != mrOk) return false;
    // Accept has checked this text before giving mrOk, so it is parsed without another check.
    bank.Bytes = ParseSysXText(form->Memo->toPlainText().toStdString());
    return true;
}

// ---- System Exclusive Banks ----

TAForm_SysX::TAForm_SysX(TSysXBanks& banks, QWidget* parent) : TQuickForm(parent), Editor(banks)
{
    setWindowTitle("System Exclusive Banks");
    auto* layout = new QVBoxLayout(this);
    auto* model = new BankGridModel(Editor, this);
    model_ = model;
    Grid = new QTableView(this);
    Grid->setObjectName("Grid");
    Grid->setModel(model);
    Grid->verticalHeader()->hide();
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
    // One press is enough for the auto and port columns, while renaming waits for a double click
    // or a key.
    connect(Grid, &QTableView::pressed, this,
            [this](const QModelIndex& index) { CellPressed(index.row() + 1, index.column()); });
    layout->addWidget(Grid);

    // Wraps an action so that the row is looked up at the click, not when the buttons are built.
    // Without a current cell the action gets 0.
    const auto row = [this](auto run) { return [this, run] { run(CurrentRow()); }; };
    const std::vector<ToolButton> buttons = {
        {"btnNewBank", "New Bank", row([this](int32_t r) {
             Editor.NewBank(r);
             Repaint();
         })},
        {"btnSendBank", "Send Bank", row([this](int32_t r) { Editor.Send(r); })},
        {"btnSendAll", "Send All", [this] { Editor.SendAll(); }},
        {"btnClearBank", "Clear Bank", row([this](int32_t r) {
             Editor.ClearBank(r);
             Repaint();
         })},
        {"btnEditBytes", "Edit Bytes", [this] { EditBytes(); }},
        {"btnLoadNew", "Load New", row([this](int32_t r) {
             Editor.Load(r, false);
             Repaint();
         })},
        {"btnLoadAdd", "Load Add", row([this](int32_t r) {
             Editor.Load(r, true);
             Repaint();
         })},
        {"btnSaveBank", "Save Bank ...", row([this](int32_t r) { Editor.Save(r); })},
    };
    AddToolButtonRow(this, layout, buttons);

    GridMenu = new QMenu(this);
    GridMenu->setObjectName("GridMenu");
    const std::vector<ToolButton> items = {
        {"mnuNew", "New", row([this](int32_t r) {
             Editor.NewBank(r);
             Repaint();
         })},
        {"mnuSendBank", "Send Bank", row([this](int32_t r) { Editor.Send(r); })},
        {"mnuSendAll", "Send All Banks", [this] { Editor.SendAll(); }},
        {"mnuClearBank", "Clear Bank", row([this](int32_t r) {
             Editor.ClearBank(r);
             Repaint();
         })},
        {"mnuClearAll", "Clear All",
         [this] {
             Editor.ClearAll();
             Repaint();
         }},
        {"mnuEditBytes", "Edit Bytes", [this] { EditBytes(); }},
    };
    AddMenuItems(GridMenu, items);
    Grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area the position arrives in viewport coordinates; mapping it from Grid itself
    // would shift the menu by the height of the header.
    connect(Grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { GridMenu->popup(Grid->viewport()->mapToGlobal(at)); });

    AddDialogButtons(this, layout, kBanksHelp, [this] { SetModalResult(mrOk); });
    // finished carries the result however the dialog ends, so one test covers the Cancel button,
    // Escape and the close box.
    connect(this, &QDialog::finished, this, [this](int result) {
        if (result != mrOk) Editor.Cancel();
    });
    resize(480, 400);
}

int32_t TAForm_SysX::CurrentRow() const
{
    const QModelIndex index = Grid->currentIndex();
    // Bank numbers start at 1, which leaves 0 free for no current cell: table row 0 gives 1.
    return index.isValid() ? index.row() + 1 : 0;
}

// Row 3 selects table row 2. Row 0 gives an invalid index, which clears the current cell, so
// CurrentRow then answers 0.
void TAForm_SysX::SetCurrentRow(int32_t row) { Grid->setCurrentIndex(model_->index(row - 1, kNameColumn)); }

// The cast relies on the constructor, which sets model_ to a BankGridModel.
void TAForm_SysX::Repaint() { static_cast<BankGridModel*>(model_)->Refresh(); }

void TAForm_SysX::CellPressed(int32_t row, int32_t column)
{
    // A row without a bank has no flag or port to change.
    if (!Editor.BankAt(row)) return;
    if (column == kAutoColumn) {
        Editor.ToggleAuto(row);
        Repaint();
    } else if (column == kPortColumn) {
        // Replaces any previous in-place editor.
        delete portEdit_;
        auto* port = new QSpinBox(Grid);
        portEdit_ = port;
        port->setObjectName("PortEdit");
        port->setRange(1, 16);
        port->setValue(Editor.BankAt(row)->Port);
        // Connected after setRange and setValue, so opening the editor doesn't write the port
        // back. row is captured, so the box keeps writing to its own bank when the current cell
        // moves.
        connect(port, &QSpinBox::valueChanged, this, [this, row](int value) { Editor.SetPort(row, value); });
        Grid->setIndexWidget(model_->index(row - 1, kPortColumn), port);
        port->setFocus();
    }
}

void TAForm_SysX::EditBytes()
{
    TSysXBank* bank = Editor.BankAt(CurrentRow());
    if (bank && ExecuteSysXBytesDialog(*bank)) Repaint();
}

bool ExecuteSysXBanksDialog(TSysXBanks& banks, TSequencer&, int32_t* selected)
{
    auto form = std::make_unique<TAForm_SysX>(banks);
    const bool ok = form->ShowModal() == mrOk;
    if (selected) {
        // The row is read while the form still exists. selected gets a bank number from 1, or -1
        // after Cancel, with no current cell, or on a row without a bank; Ok on such a row thus
        // returns true with -1. A caller that passes null just learns whether Ok was pressed.
        const int32_t row = form->CurrentRow();
        *selected = ok && row > 0 && form->Editor.BankAt(row) ? row : -1;
    }
    return ok;
}

// Gives the launcher the same function that the song hooks call directly.
void tools::InstallSysXDialogs() { song::Launcher().ExecuteSysXBanksDialog = ExecuteSysXBanksDialog; }
