/*
 * Shows the two panel dialogs modally and puts the functions that run them into the designer's
 * table. The preset dialog keeps the answer in its widgets, and the function that opened it reads
 * them after "Ok". The parameter dialog works on a ControlOrderList of its own: the selection goes
 * from the list widget to the model, the model moves the lines, and the widget is filled again
 * from the model.
 */
#include "structure/ui/panel_dialogs.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include "foundation/file_utils.h"
#include "platform/user_interface.h"
#include "structure/designer_hooks.h"
#include "structure/sp_list.h"
#include "structure/ui/panel_window.h"

namespace {

QPushButton* AddButton(QBoxLayout& Row, const char* Text, const char* Name, const char* Hint = nullptr)
{
    // Made without a parent: the row already belongs to the dialog's layout, so addWidget hands
    // the button to the dialog, which deletes it.
    auto* b = new QPushButton(QString::fromUtf8(Text));
    b->setObjectName(Name);
    if (Hint) b->setToolTip(QString::fromUtf8(Hint));
    Row.addWidget(b);
    return b;
}

} // namespace

// Presets is kept by reference and must outlive the dialog. FillIndexList comes last because it
// needs all the widgets made above it.
TfrmSavePanelPreset::TfrmSavePanelPreset(const sct::TSPXPresets& Presets, const std::string& Name, int32_t Index)
    : FPresets(Presets), FIndex(Index)
{
    setWindowTitle(QStringLiteral("Save Panel Preset..."));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Preset Name")));
    FName = new QLineEdit(QString::fromStdString(Name));
    FName->setObjectName("edtPresetName");
    layout->addWidget(FName);
    FSaveNew = new QCheckBox(QStringLiteral("Save As New Preset"));
    FSaveNew->setObjectName("cbxSaveNew");
    layout->addWidget(FSaveNew);
    FToIndexLabel = new QLabel(QStringLiteral("To Index"));
    FToIndexLabel->setObjectName("lblToIndex");
    layout->addWidget(FToIndexLabel);
    FToIndex = new QComboBox;
    FToIndex->setObjectName("cmToIndex");
    layout->addWidget(FToIndex);
    auto* bar = new QHBoxLayout;
    layout->addLayout(bar);
    connect(AddButton(*bar, "&Ok", "btnOk"), &QPushButton::clicked, this, [this] {
        // Blanks alone do not count as a name and leave the dialog open. Trimming serves this test
        // only: " Lead " passes and PresetName returns it with its blanks.
        if (fnd::TrimBlanks(PresetName()).empty()) {
            ShowInfoMessage("Must enter a preset name!");
            return;
        }
        SetModalResult(mrOk);
    });
    connect(AddButton(*bar, "&Cancel", "btnCancel"), &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    connect(FSaveNew, &QCheckBox::toggled, this, [this] { UpdateLayout(); });
    connect(FToIndex, &QComboBox::currentIndexChanged, this, [this] { UpdateLayout(); });
    FillIndexList();
}

void TfrmSavePanelPreset::FillIndexList()
{
    // Clearing, adding and selecting emit signals that lead to UpdateLayout. The counter holds
    // those calls off until the list is complete, and one call at the end does the work.
    ++FFilling;
    FToIndex->clear();
    for (int32_t i = 0; i < FPresets.Count(); ++i)
        FToIndex->addItem(QString::fromStdString(FPresets.Get(i).Name));
    if (FIndex >= 0 && FIndex < FToIndex->count()) FToIndex->setCurrentIndex(FIndex);
    // Index -1 asks for a new preset, and an empty list has none to overwrite. With an empty list
    // ChosenIndex stays -1, even if the user unticks the box.
    FSaveNew->setChecked(FIndex == -1 || FToIndex->count() == 0);
    if (FToIndex->count() > 0 && FToIndex->currentIndex() < 0) FToIndex->setCurrentIndex(0);
    --FFilling;
    UpdateLayout();
}

void TfrmSavePanelPreset::UpdateLayout()
{
    if (FFilling > 0) return;
    const bool show = !FSaveNew->isChecked() && FToIndex->count() > 0;
    FToIndex->setVisible(show);
    FToIndexLabel->setVisible(show);
}

std::string TfrmSavePanelPreset::PresetName() const { return FName->text().toStdString(); }
bool TfrmSavePanelPreset::SaveAsNew() const { return FSaveNew->isChecked(); }
int32_t TfrmSavePanelPreset::ChosenIndex() const { return FToIndex->currentIndex(); }

TfrmControlOrders::TfrmControlOrders(TSPList& Level) : FModel(Level)
{
    setWindowTitle(QStringLiteral("Plugin Parameters List"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("This is the list of the parameters for the plugin")));
    FList = new QListWidget;
    FList->setObjectName("lb1");
    FList->setSelectionMode(QAbstractItemView::MultiSelection);
    layout->addWidget(FList);
    auto* moves = new QHBoxLayout;
    layout->addLayout(moves);
    const char* up = "Move selected panel control up in the list .";
    const char* down = "Move selected control down .";
    struct Row {
        const char *Text, *Name, *Hint;
        int32_t D;
    } const rows[] = {{"Move Up", "btnMoveUp", up, -1},
                      {"Move Down", "btnMoveDown", down, 1},
                      {"Move Up+", "btnMoveUpPlus", up, -10},
                      {"Move Down+", "btnMoveDownPlus", down, 10}};
    for (const Row& r : rows) {
        // Copied so that each button's lambda keeps its own step after the loop ends; "Move Up+"
        // calls Move(-10).
        const int32_t d = r.D;
        connect(AddButton(*moves, r.Text, r.Name, r.Hint), &QPushButton::clicked, this, [this, d] { Move(d); });
    }
    auto* bar = new QHBoxLayout;
    layout->addLayout(bar);
    connect(AddButton(*bar, "To Midi Numbers", "btnToMidi",
                      "Assign order of panel controls to their respective midi numbers ."),
            &QPushButton::clicked, this, [this] { FModel.ToMidiNumbers(); });
    connect(AddButton(*bar, "&Ok", "btnOk"), &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
    connect(AddButton(*bar, "&Cancel", "btnCancel"), &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    connect(AddButton(*bar, "&Help", "btnHelp"), &QPushButton::clicked, this, [] { sct::ShowDesignerHelp(); });
    FillList();
}

// Rebuilds the widget from the model, so a selection not yet copied to the model is lost. Selected
// needs an entry for each line.
void TfrmControlOrders::FillList()
{
    const std::vector<std::string> lines = FModel.Lines();
    FList->clear();
    for (const std::string& l : lines)
        FList->addItem(QString::fromStdString(l));
    for (int i = 0; i < FList->count(); ++i)
        FList->item(i)->setSelected(FModel.Selected[size_t(i)]);
    // NoUpdate moves the current row without touching the selection just restored; the plain
    // setCurrentRow could select that row too.
    if (FModel.CurrentLine() >= 0) FList->setCurrentRow(FModel.CurrentLine(), QItemSelectionModel::NoUpdate);
}

void TfrmControlOrders::Move(int32_t D)
{
    // The user's clicks are known to the widget alone until now, so they go to the model before it
    // moves anything.
    for (int i = 0; i < FList->count(); ++i)
        FModel.Selected[size_t(i)] = FList->item(i)->isSelected();
    FModel.Move(D);
    FillList();
}

namespace sct {

void InstallPanelDialogs()
{
    DesignerDialogs& h = DesignerHooks();
    // On Cancel, Name, Index and AsNew keep the caller's values. After "Ok", Index is filled even
    // when AsNew is true, and it is -1 when the level has no presets.
    h.SavePreset = [](TSPList& Level, std::string& Name, int32_t& Index, bool& AsNew) {
        TfrmSavePanelPreset dialog(Level.Presets(), Name, Index);
        if (dialog.ShowModal() != mrOk) return false;
        Name = dialog.PresetName();
        AsNew = dialog.SaveAsNew();
        Index = dialog.ChosenIndex();
        return true;
    };
    h.EditControlOrders = [](TSPList& Level) { return TfrmControlOrders(Level).ShowModal() == mrOk; };
}

} // namespace sct
