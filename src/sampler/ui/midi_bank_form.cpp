/*
 * Shows a modal list of bank numbers and returns the picked one. SelectBankNumber keeps the form
 * on the stack, runs it and reads CurrentRow after OK, while the form still exists. The table
 * model stores no text: a cell asks MidiBankRowText, which looks its row up in the banks, so row
 * index and bank number are the same value. The banks are held by reference and must outlive the
 * form.
 */
#include "sampler/ui/midi_bank_form.h"

#include <algorithm>
#include <string>

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

#include "sampler/sampler_banks.h"
#include "sampler/ui/dialog_buttons.h"

namespace {

constexpr int32_t kRows = 0x4000;
constexpr int kColumnWidth = 200, kRowHeight = 18;

// Rows are made as they are drawn: 16384 of them cost nothing until seen.
class MidiBankRows : public QAbstractTableModel {
public:
    explicit MidiBankRows(const TSBGlobalMIDIBanks& banks, QObject* parent) : QAbstractTableModel(parent), banks_(banks)
    {
    }
    // A valid parent means a cell; cells of a flat table have no children, so they report 0.
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : kRows; }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 1; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid()) return {};
        return QString::fromStdString(smpui::MidiBankRowText(banks_, index.row()));
    }

private:
    const TSBGlobalMIDIBanks& banks_;
};

} // namespace

TfrmSBMidiBank::TfrmSBMidiBank(const TSBGlobalMIDIBanks& banks, QWidget* parent) : TQuickForm(parent)
{
    setObjectName("frmSBMidiBank");
    setWindowTitle("Select Midi Bank Number");
    auto* main = new QVBoxLayout(this);
    main->addWidget(new QLabel("Midi Banks", this));
    DrawGrid1 = new QTableView(this);
    DrawGrid1->setObjectName("DrawGrid1");
    // The grid owns the model and frees it. The model is set before the column width, because the
    // header has no column 0 to size until then.
    DrawGrid1->setModel(new MidiBankRows(banks, DrawGrid1));
    DrawGrid1->horizontalHeader()->hide();
    DrawGrid1->verticalHeader()->hide();
    DrawGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    DrawGrid1->verticalHeader()->setDefaultSectionSize(kRowHeight);
    DrawGrid1->setColumnWidth(0, kColumnWidth);
    DrawGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DrawGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DrawGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The first number no bank uses is offered: OK alone never replaces a loaded bank.
    const int32_t offered = std::clamp(banks.Banks.FirstFreeNumber(0), 0, kRows - 1);
    DrawGrid1->setCurrentIndex(DrawGrid1->model()->index(offered, 0));
    DrawGrid1->scrollTo(DrawGrid1->currentIndex());
    main->addWidget(DrawGrid1, 1);
    smpui::AddDialogButtons(*this, *main, "QuickButton1", "QuickButton2");
}

// With no current cell the index row is -1, which becomes bank number 0.
int32_t TfrmSBMidiBank::CurrentRow() const { return std::max(DrawGrid1->currentIndex().row(), 0); }

namespace smpui {

std::string MidiBankRowText(const TSBGlobalMIDIBanks& banks, int32_t row)
{
    // With "Piano" at number 5, row 5 reads "5 - Piano"; an unused row 6 reads "6 -".
    if (const TSBMidiBank* map = banks.FindByNumber(row)) return std::to_string(row) + " - " + map->GetName();
    return std::to_string(row) + " -";
}

int32_t SelectBankNumber(const TSBGlobalMIDIBanks& banks, QWidget* parent)
{
    TfrmSBMidiBank dialog(banks, parent);
    return dialog.ShowModal() == mrOk ? dialog.CurrentRow() : -1;
}

} // namespace smpui
