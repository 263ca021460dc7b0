#pragma once

// The "System Exclusive Banks" dialog and the "Edit SysX Bytes" dialog.

#include <cstdint>
#include <string>

#include <QtCore/QPointer>

#include "seqtools/sysx_bank_editor.h"
#include "widgets/ui/kit_form.h"

class QAbstractTableModel;
class QMenu;
class QPlainTextEdit;
class QSpinBox;
class QTableView;
class TSequencer;

class TAForm_EditSysXBytes : public TQuickForm {
    Q_OBJECT
public:
    explicit TAForm_EditSysXBytes(const TSysXBank& bank, QWidget* parent = nullptr);
    QPlainTextEdit* Memo = nullptr;

private:
    void Accept();
    std::string shown_;
};

class TAForm_SysX : public TQuickForm {
    Q_OBJECT
public:
    explicit TAForm_SysX(TSysXBanks& banks, QWidget* parent = nullptr);
    // The current grid row: a bank number, 0 for none.
    int32_t CurrentRow() const;
    // Test seam: picks a bank row as a click would.
    void SetCurrentRow(int32_t row);
    void Repaint();

    tools::SysXBankEditor Editor;
    QTableView* Grid = nullptr;
    QMenu* GridMenu = nullptr;

private:
    void CellPressed(int32_t row, int32_t column);
    void EditBytes();
    QAbstractTableModel* model_ = nullptr;
    QPointer<QSpinBox> portEdit_;
};

bool ExecuteSysXBytesDialog(TSysXBank& bank);
bool ExecuteSysXBanksDialog(TSysXBanks& banks, TSequencer& sequencer, int32_t* selected);

namespace tools {
void InstallSysXDialogs();
}
