/*
 * Declares both forms and the functions that run them modally; those functions return true on
 * mrOk.
 */
#pragma once

// The "Markers" window and the "Set Marker Data" dialog.

#include <cstdint>
#include <memory>
#include <string>

#include "seqtools/marker_editor.h"
#include "widgets/ui/kit_form.h"

class QLineEdit;
class QTableWidget;
class TSequencer;
class TTimeEdit;
namespace tools {
class SongTimeLink;
}

class TAForm_Marker : public TQuickForm {
    Q_OBJECT
public:
    TAForm_Marker(TSequencer& sequencer, int32_t time, const std::string& text, QWidget* parent = nullptr);
    ~TAForm_Marker() override;
    TTimeEdit* teTime = nullptr;
    QLineEdit* edtText = nullptr;

private:
    // Adapts the sequencer for teTime. The type is incomplete here, which is why the destructor is
    // defined in the .cpp.
    std::unique_ptr<tools::SongTimeLink> link_;
};

class TAForm_Markers : public TQuickForm {
    Q_OBJECT
public:
    TAForm_Markers(TMarkers& markers, TSequencer& sequencer, QWidget* parent = nullptr);
    void FillGrid();

    tools::MarkerEditor Editor;
    QTableWidget* Grid = nullptr;

private:
    // Row number as Editor counts it, or 0 when the grid has no current row.
    int32_t CurrentRow() const;
    void NewMarker();
    void EditMarker();
    TSequencer& seq_;
};

// Changes time and text only when it returns true.
bool ExecuteMarkerDialog(int32_t& time, std::string& text, TSequencer& sequencer);
bool ExecuteMarkersWindow(TMarkers& markers, TSequencer& sequencer);

namespace tools {
void InstallMarkersWindow();
}
