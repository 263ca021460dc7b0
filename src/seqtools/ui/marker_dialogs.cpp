/*
 * Two modal forms work on song markers: one edits the time and text of a single marker, the other
 * lists the markers in a grid and opens the first to add or change one. Grid edits go through
 * Editor, and FillGrid rebuilds the grid from it after a change. Leaving the list with a result
 * other than mrOk makes Editor cancel. InstallMarkersWindow hands the list window to the launcher,
 * which opens it through a function pointer.
 */
#include "seqtools/ui/marker_dialogs.h"

#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QVBoxLayout>

#include "platform/qt/qt_strings.h"
#include "seqtools/song_time_link.h"
#include "seqtools/ui/dialog_parts.h"
#include "seqtools/ui/tool_button_row.h"
#include "song/dialog_launcher.h"
#include "song/sequencer.h"
#include "widgets/ui/time_edit.h"

using plat::qt::ToQString;
using namespace tools;

namespace {
constexpr int32_t kMarkerHelp = 1066;
constexpr int32_t kMarkersHelp = 1067;
constexpr int kMaxText = 255;
constexpr int kColumns = 4;
} // namespace

// ---- Set Marker Data ----

TAForm_Marker::TAForm_Marker(TSequencer& sequencer, int32_t time, const std::string& text, QWidget* parent)
    : TQuickForm(parent), link_(std::make_unique<SongTimeLink>(sequencer))
{
    setWindowTitle("Set Marker Data");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Marker Time ...", this));
    teTime = new TTimeEdit(this);
    teTime->setObjectName("teTime");
    teTime->SetTimeEditType(tetNormal);
    // teTime gets a bare pointer while link_ keeps ownership, so the link has to stay alive for as
    // long as the edit is used.
    teTime->SetSequencer(link_.get());
    kit::TimePosition p;
    link_->TicksToBarBeat(time, p);
    teTime->SetTimePosition(p);
    layout->addWidget(teTime);
    layout->addWidget(new QLabel("Marker Text...", this));
    edtText = new QLineEdit(ToQString(text), this);
    edtText->setObjectName("edtText");
    edtText->setMaxLength(kMaxText);
    layout->addWidget(edtText);
    AddDialogButtons(this, layout, kMarkerHelp, [this] {
        // Text that MarkerTextAccepted turns down sets no modal result, so the form stays open for
        // another try.
        if (MarkerTextAccepted(edtText->text().toStdString())) SetModalResult(mrOk);
    });
}

// Defaulted here because the header only declares SongTimeLink, and unique_ptr needs the full type
// to delete it.
TAForm_Marker::~TAForm_Marker() = default;

// The references carry the start values in and the result out. They are written after mrOk only,
// so cancelling leaves the caller's values as they were.
bool ExecuteMarkerDialog(int32_t& time, std::string& text, TSequencer& sequencer)
{
    auto form = std::make_unique<TAForm_Marker>(sequencer, time, text);
    if (form->ShowModal() != mrOk) return false;
    time = form->teTime->GetTicks();
    text = form->edtText->text().toStdString().substr(0, kMaxText);
    return true;
}

// ---- Markers ----

TAForm_Markers::TAForm_Markers(TMarkers& markers, TSequencer& sequencer, QWidget* parent)
    : TQuickForm(parent), Editor(markers, sequencer), seq_(sequencer)
{
    setWindowTitle("Markers");
    auto* layout = new QVBoxLayout(this);
    Grid = new QTableWidget(this);
    Grid->setObjectName("Grid");
    Grid->setColumnCount(kColumns);
    Grid->setHorizontalHeaderLabels({"", "SMPTE", "Bar:Beat:Tick", "Song Marker"});
    Grid->verticalHeader()->hide();
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(Grid);
    AddToolButtonRow(this, layout,
                     {
                         {"btnNew", "New", [this] { NewMarker(); }},
                         {"btnEdit", "Edit", [this] { EditMarker(); }},
                         {"btnRemove", "Remove",
                          [this] {
                              if (Editor.Remove(CurrentRow())) FillGrid();
                          }},
                     });
    // Closing without a change counts as mrCancel, so ExecuteMarkersWindow returns true only if
    // something was modified.
    AddDialogButtons(this, layout, kMarkersHelp, [this] { SetModalResult(Editor.Modified() ? mrOk : mrCancel); });
    connect(this, &QDialog::finished, this, [this](int result) {
        if (result != mrOk) Editor.Cancel();
    });
    FillGrid();
}

// Turns a grid row into an Editor row, where 0 is the heading: the first grid line, 0, gives 1.
// With no current row Qt reports -1 and the result is 0.
int32_t TAForm_Markers::CurrentRow() const
{
    // Grid rows hold markers only; the heading is the header.
    return Grid->currentRow() >= 0 ? Grid->currentRow() + 1 : 0;
}

void TAForm_Markers::FillGrid()
{
    // RowCount includes the heading, so three markers give 4 and rows becomes 3.
    const int32_t rows = Editor.RowCount() - 1;
    Grid->setRowCount(rows);
    for (int32_t r = 1; r <= rows; ++r) {
        const auto cells = Editor.Row(r);
        // setItem takes ownership and deletes the item it replaces, so refilling leaks nothing.
        Grid->setItem(r - 1, 0, new QTableWidgetItem(QString::number(r)));
        for (int c = 0; c < 3; ++c)
            Grid->setItem(r - 1, c + 1, new QTableWidgetItem(ToQString(cells[size_t(c)])));
    }
}

void TAForm_Markers::NewMarker()
{
    int32_t time = seq_.PlayTick;
    std::string text;
    if (!ExecuteMarkerDialog(time, text, seq_)) return;
    Editor.Add(time, text);
    FillGrid();
}

void TAForm_Markers::EditMarker()
{
    const int32_t row = CurrentRow();
    TMarkerRecord* m = Editor.MarkerAt(row);
    if (!m) return;
    // The dialog works on copies; the marker itself changes through Editor.Change, which finds it
    // by row and not through m.
    int32_t time = m->Time;
    std::string text = m->Name;
    if (!ExecuteMarkerDialog(time, text, seq_)) return;
    Editor.Change(row, time, text);
    FillGrid();
}

bool ExecuteMarkersWindow(TMarkers& markers, TSequencer& sequencer)
{
    auto form = std::make_unique<TAForm_Markers>(markers, sequencer);
    return form->ShowModal() == mrOk;
}

void tools::InstallMarkersWindow() { song::Launcher().ExecuteMarkersWindow = ExecuteMarkersWindow; }
