#pragma once

#include <array>
#include <cstdint>

#include "seqtools/chord_tables.h"
#include "widgets/ui/kit_form.h"

class QCheckBox;
class QComboBox;
class QSpinBox;
class QTableWidget;

// "Note Table": one box per note from -24 to 127, with named presets.
class TAForm_NoteTable : public TQuickForm {
    Q_OBJECT
public:
    explicit TAForm_NoteTable(const TLimiterNoteTable& table, QWidget* parent = nullptr);

    tools::NoteTableModel Model;
    std::array<QCheckBox*, LimiterCriteria::kNoteTableSize> Boxes{};
    QComboBox* cbPresets = nullptr;

    void LoadControls();
    void StoreControls();

private:
    void RefillPresets();
};

// "Chord Sequence": up to 32 chords sharing the loop range, with named presets.
class TAForm_ChordSequence : public TQuickForm {
    Q_OBJECT
public:
    explicit TAForm_ChordSequence(const tools::ChordBlock& block, QWidget* parent = nullptr);

    tools::ChordSequenceModel Model;
    QSpinBox* edtChordChanges = nullptr;
    QTableWidget* Grid = nullptr;
    QComboBox* cbPresets = nullptr;

    void LoadControls();
    // A click (or Enter) on a pitch-class cell.
    void ToggleCell(int row, int column);

protected:
    // Enter on a pitch-class cell toggles it, as a click does.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void RefillPresets();
    bool filling_ = false;
};
