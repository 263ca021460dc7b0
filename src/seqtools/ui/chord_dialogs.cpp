/*
 * Builds two dialogs, one of check boxes for single notes and one with a grid of chords, both
 * backed by a Model member. Handlers change the model and LoadControls then redraws the widgets
 * from it. The note dialog moves its ticks into the model only when StoreControls runs, so saving
 * and OK call that first. The chord dialog passes each edit on at once and uses filling_ to ignore
 * the signals its own redraw causes. Both constructors load the presets and fill the controls
 * last, when the widgets exist.
 */
#include "seqtools/ui/chord_dialogs.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QVBoxLayout>

#include "foundation/music_theory.h"
#include "platform/qt/qt_strings.h"
#include "seqtools/ui/dialog_parts.h"
#include "widgets/ui/quick_buttons.h"

namespace {

constexpr int32_t kHelpNoteTable = 1071;
constexpr int32_t kHelpChords = 1060;
constexpr int kNotesPerRow = 12;
constexpr int kFirstPitchColumn = 3;
constexpr const char* kPitchNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

// After a deletion the entry before the deleted one (or the first) is chosen.
void SelectAfterDelete(QComboBox* box, int deleted)
{
    box->setEditText(QString());
    if (box->count() > 0) {
        box->setCurrentIndex(-1);
        box->setCurrentIndex(std::max(deleted - 1, 0));
    }
}

} // namespace

// ---- note table ----

TAForm_NoteTable::TAForm_NoteTable(const TLimiterNoteTable& table, QWidget* parent) : TQuickForm(parent), Model(table)
{
    setWindowTitle("Note Table");
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    for (int i = 0; i < int(Boxes.size()); ++i) {
        const int note = tools::kLowestNote + i;
        std::string name;
        NoteName(note, name);
        auto* box = new QCheckBox(plat::qt::ToQString(name), this);
        box->setObjectName(QString("Note%1").arg(note));
        box->setProperty("tag", note);
        Boxes[std::size_t(i)] = box;
        // Each row holds twelve notes, one octave: counting from -24, box 24 is note 0 and lands
        // in row 2, column 0.
        grid->addWidget(box, i / kNotesPerRow, i % kNotesPerRow);
    }
    layout->addLayout(grid);
    auto* row = new QHBoxLayout;
    auto* all = kit::MakeQuickButtonX(this, "btnAllNotes", "All Notes", 75);
    all->OnClick = [this](kit::QuickButtonBase&) {
        StoreControls();
        Model.AllNotes();
        LoadControls();
    };
    auto* none = kit::MakeQuickButtonX(this, "btnNoNotes", "No Notes", 75);
    none->OnClick = [this](kit::QuickButtonBase&) {
        Model.NoNotes();
        LoadControls();
    };
    row->addWidget(all);
    row->addWidget(none);
    row->addStretch();
    cbPresets = tools::MakePresetCombo(this, "cbPresets");
    row->addWidget(cbPresets, 1);
    auto* save = kit::MakeQuickButtonX(this, "btnSave", "+", 25);
    save->OnClick = [this](kit::QuickButtonBase&) {
        // The ticks and the typed name live only in the widgets until now, so they must reach the
        // model before it saves.
        StoreControls();
        if (Model.SavePreset()) RefillPresets();
    };
    auto* del = kit::MakeQuickButtonX(this, "btnDelete", "-", 25);
    del->OnClick = [this](kit::QuickButtonBase&) {
        // The row is read before the refill, which rebuilds the entries and can move the current
        // index.
        const int index = cbPresets->currentIndex();
        Model.PresetText = tools::ComboText(cbPresets);
        if (!Model.DeletePreset()) return;
        RefillPresets();
        SelectAfterDelete(cbPresets, index);
    };
    row->addWidget(save);
    row->addWidget(del);
    layout->addLayout(row);
    connect(cbPresets, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Index -1 means no entry is chosen. Skipping it also makes the detour through -1 in
        // SelectAfterDelete harmless.
        if (index >= 0 && Model.SelectPreset(plat::qt::FromQString(cbPresets->itemText(index)))) LoadControls();
    });
    tools::AddDialogButtons(this, layout, kHelpNoteTable, [this] {
        StoreControls();
        Model.Ok();
        SetModalResult(mrOk);
    });
    Model.LoadPresets();
    RefillPresets();
    LoadControls();
}

void TAForm_NoteTable::RefillPresets() { tools::FillPresetCombo(cbPresets, tools::SortedNames(Model.Presets)); }

void TAForm_NoteTable::LoadControls()
{
    for (std::size_t i = 0; i < Boxes.size(); ++i)
        Boxes[i]->setChecked(Model.Table[i] != 0);
}

// Takes over the typed preset name as well as the ticks. Table values come back as plain 0 or 1,
// so an entry of 5 is shown as ticked and stored as 1.
void TAForm_NoteTable::StoreControls()
{
    Model.PresetText = tools::ComboText(cbPresets);
    for (std::size_t i = 0; i < Boxes.size(); ++i)
        Model.Table[i] = Boxes[i]->isChecked() ? 1 : 0;
}

// ---- chord sequence ----

TAForm_ChordSequence::TAForm_ChordSequence(const tools::ChordBlock& block, QWidget* parent)
    : TQuickForm(parent), Model(block)
{
    setWindowTitle("Chord Sequence");
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel("Chord Changes", this));
    edtChordChanges = new QSpinBox(this);
    edtChordChanges->setObjectName("edtChordChanges");
    edtChordChanges->setRange(-1000, 1000); // out-of-range values are brought back by the handler
    connect(edtChordChanges, &QSpinBox::valueChanged, this, [this](int v) {
        // LoadControls sets this spin box too. Without the guard its setValue would call back into
        // the model and start a second redraw inside the first.
        if (filling_) return;
        Model.SetChordChanges(v);
        LoadControls();
    });
    top->addWidget(edtChordChanges);
    top->addWidget(new QLabel("NOTE : The percentages have to add up to 100", this));
    layout->addLayout(top);

    Grid = new QTableWidget(this);
    Grid->setObjectName("Grid");
    // Three leading columns plus one for each of the twelve pitch names. This has to agree with
    // kFirstPitchColumn and the header list.
    Grid->setColumnCount(15);
    QStringList headers = {"", "Description", "% of Selection"};
    for (const char* p : kPitchNames)
        headers << p;
    Grid->setHorizontalHeaderLabels(headers);
    QFont bold = Grid->horizontalHeader()->font();
    bold.setBold(true);
    Grid->horizontalHeader()->setFont(bold);
    Grid->verticalHeader()->setDefaultSectionSize(18);
    Grid->horizontalHeader()->setDefaultSectionSize(32);
    connect(Grid, &QTableWidget::cellChanged, this, [this](int row, int column) {
        // Filling the grid with setItem also raises cellChanged, and those texts came from the
        // model in the first place.
        if (filling_) return;
        const std::string text = plat::qt::FromQString(Grid->item(row, column)->text());
        // Only the name and the share can be typed; the flags set in LoadControls keep the other
        // columns from being edited. The grid is not redrawn here, so the cell keeps the text as
        // typed until the next LoadControls.
        if (column == 1) Model.SetChordName(row, text);
        if (column == 2) Model.SetShareText(row, text);
    });
    connect(Grid, &QTableWidget::cellClicked, this, [this](int row, int column) { ToggleCell(row, column); });
    Grid->installEventFilter(this);
    layout->addWidget(Grid, 1);

    auto* buttons = new QHBoxLayout;
    auto* def = kit::MakeQuickButtonX(this, "btnDefault", "Set &Default Sequence", 140);
    def->OnClick = [this](kit::QuickButtonBase&) {
        Model.SetDefaultSequence();
        LoadControls();
    };
    auto* eq = kit::MakeQuickButtonX(this, "btnEqualize", "&Equalize Percentages", 140);
    eq->OnClick = [this](kit::QuickButtonBase&) {
        Model.Equalize();
        LoadControls();
    };
    buttons->addWidget(def);
    buttons->addWidget(eq);
    cbPresets = tools::MakePresetCombo(this, "cbPresets");
    buttons->addWidget(cbPresets, 1);
    auto* save = kit::MakeQuickButtonX(this, "btnSave", "Save", 50);
    save->OnClick = [this](kit::QuickButtonBase&) {
        Model.PresetText = tools::ComboText(cbPresets);
        if (Model.SavePreset()) RefillPresets();
        LoadControls();
    };
    auto* del = kit::MakeQuickButtonX(this, "btnDelete", "Delete", 50);
    del->OnClick = [this](kit::QuickButtonBase&) {
        const int index = cbPresets->currentIndex();
        Model.PresetText = tools::ComboText(cbPresets);
        if (!Model.DeletePreset()) return;
        RefillPresets();
        LoadControls();
        // Comes after the refill and redraw, because choosing the neighbour runs the combo
        // handler, which loads that preset into the grid.
        SelectAfterDelete(cbPresets, index);
    };
    buttons->addWidget(save);
    buttons->addWidget(del);
    layout->addLayout(buttons);
    connect(cbPresets, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0 && Model.SelectPreset(plat::qt::FromQString(cbPresets->itemText(index)))) LoadControls();
    });
    tools::AddDialogButtons(
        this, layout, kHelpChords,
        [this] {
            Model.PresetText = tools::ComboText(cbPresets);
            // The model can refuse, and then no OK result is set. The note dialog has no such
            // check.
            if (Model.Ok()) SetModalResult(mrOk);
        },
        "Ok", "Cancel", "Help");
    Model.LoadPresets();
    RefillPresets();
    LoadControls();
}

void TAForm_ChordSequence::RefillPresets() { tools::FillPresetCombo(cbPresets, tools::SortedNames(Model.Presets)); }

// Rebuilds the whole grid from Model.Working. The table owns the items given to setItem and
// deletes the ones they replace, so no pointer to a cell item may be kept across this call.
// filling_ stays set until the last cell is in place.
void TAForm_ChordSequence::LoadControls()
{
    filling_ = true;
    edtChordChanges->setValue(Model.Working.Count);
    Grid->setRowCount(Model.Working.Count);
    for (int r = 0; r < Model.Working.Count; ++r) {
        const TLimiterChord& chord = Model.Working.Chords[std::size_t(r)];
        auto* number = new QTableWidgetItem(QString::number(r + 1));
        number->setFlags(Qt::ItemIsEnabled);
        Grid->setItem(r, 0, number);
        Grid->setItem(r, 1, new QTableWidgetItem(plat::qt::ToQString(chord.Name())));
        Grid->setItem(r, 2, new QTableWidgetItem(QString::number(int16_t(chord.Value))));
        for (int p = 0; p < 12; ++p) {
            const bool on = chord.PitchClasses[std::size_t(p)] != 0;
            auto* cell = new QTableWidgetItem(on ? QString(QChar(0x2714)) : QString(QChar(0x2716)));
            // Selectable so that the keyboard can reach the cell for Enter, but not editable, so
            // the mark changes only through ToggleCell.
            cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            cell->setForeground(on ? palette().windowText() : palette().button());
            Grid->setItem(r, kFirstPitchColumn + p, cell);
        }
    }
    filling_ = false;
}

bool TAForm_ChordSequence::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Grid && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Covers the main and the keypad Enter key. With no current cell the column is -1 and the
        // test fails; in the first three columns the key goes on to the normal handling. Returning
        // true keeps a handled key from the table.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && Grid->currentColumn() >= kFirstPitchColumn) {
            ToggleCell(Grid->currentRow(), Grid->currentColumn());
            return true;
        }
    }
    return TQuickForm::eventFilter(watched, event);
}

// Clicks arrive from the whole grid, so the leading columns are turned away here. Column 7 gives
// pitch class 7 - 3 = 4, the column headed E.
void TAForm_ChordSequence::ToggleCell(int row, int column)
{
    if (column < kFirstPitchColumn) return;
    Model.TogglePitchClass(row, column - kFirstPitchColumn);
    LoadControls();
}
