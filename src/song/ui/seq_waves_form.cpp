/*
 * Builds the pool's window from Qt widgets and runs its commands on the pool it was given.
 * RefreshPool rebuilds the grid from the pool; choosing a row leads through SelectedEntry to
 * RefreshDetails, which fills or hides the details panel. No entry is cached: the grid's selection
 * is the only record of what is chosen, and its row number is turned into a pool index on each
 * use. Commands that change the pool first ask EditAllowed, and several then offer to purge unused
 * recordings before they act.
 */
#include "song/ui/seq_waves_form.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "audiofiles/wave_document.h"
#include "foundation/help_topics.h"
#include "platform/user_interface.h"
#include "song/clip_master.h"
#include "song/sequencer.h"
#include "song/song_hooks.h"

namespace {

const QColor kSelectedBack(0, 68, 204);
const QColor kFixedBack(204, 204, 204);

// The parent owns the button, so the returned pointer is only borrowed. The object name lets code
// find the widget with findChild.
QPushButton* AddButton(QLayout* layout, QWidget* parent, const char* name, const char* text)
{
    auto* b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(name);
    layout->addWidget(b);
    return b;
}

QLabel* AddLabel(QLayout* layout, QWidget* parent, const char* name, const char* text)
{
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->setObjectName(name);
    layout->addWidget(l);
    return l;
}

// Fixed cells are enabled but not selectable. SelectedEntry relies on this: the heading row and
// the number column never show up among the selected items.
QTableWidgetItem* Cell(const QString& text, bool fixed)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(fixed ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setBackground(fixed ? kFixedBack : QColor(Qt::white));
    item->setForeground(QColor(Qt::black));
    return item;
}

} // namespace

// The pool is held by reference and must outlive the window. All widgets have to exist before the
// closing RefreshPool, which touches the empty panel, the grid and the details.
TfrmSeqWaves::TfrmSeqWaves(TSeqWaves& pool, QWidget* parent) : QWidget(parent), FPool(pool)
{
    setObjectName("frmSeqWaves");
    setWindowTitle("Audio Files");
    auto* main = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    main->addLayout(bar);
    struct Command {
        const char* name;
        const char* text;
        // A member function pointer lets one loop connect every button; the lambda drops the
        // checked flag that clicked sends.
        void (TfrmSeqWaves::*click)();
    };
    const Command toolbar[] = {
        {"btnImport", "Import", &TfrmSeqWaves::ImportClick},
        {"btnNew", "New", &TfrmSeqWaves::NewClick},
        {"btnClearUnused", "Clear Unused", &TfrmSeqWaves::ClearUnusedClick},
        {"btnClearAll", "Clear All", &TfrmSeqWaves::ClearAllClick},
        {"btnSaveAll", "Save All", &TfrmSeqWaves::SaveAllClick},
        {"btnRemoveGarbage", "Remove Garbage", &TfrmSeqWaves::RemoveGarbageClick},
        {"btnHelp", "&Help", &TfrmSeqWaves::HelpClick},
    };
    // c is captured by value because the toolbar array is gone once the constructor returns, while
    // the connections live on.
    for (const Command& c : toolbar)
        connect(AddButton(bar, this, c.name, c.text), &QPushButton::clicked, this, [this, c] { (this->*c.click)(); });

    FEmpty = new QWidget(this);
    FEmpty->setObjectName("pnlEmpty");
    auto* empty = new QVBoxLayout(FEmpty);
    AddLabel(empty, FEmpty, "lblEmpty1", "No audio files are loaded in the current project.");
    AddLabel(empty, FEmpty, "lblEmpty2",
             "Import some audio files or record new files and use the audio as clips in the song.");
    AddLabel(empty, FEmpty, "lblEmpty3", "To record a new file, click \"NEW FILE\" on the toolbar above.");
    AddLabel(empty, FEmpty, "lblEmpty4",
             "To open files, click \"IMPORT\" on the toolbar above. You can import multiple files in one go.");
    main->addWidget(FEmpty);

    FGrid = new QTableWidget(this);
    FGrid->setObjectName("grdFiles");
    FGrid->setColumnCount(2);
    FGrid->horizontalHeader()->hide();
    FGrid->verticalHeader()->hide();
    FGrid->horizontalHeader()->setStretchLastSection(true);
    FGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QPalette palette = FGrid->palette();
    palette.setColor(QPalette::Highlight, kSelectedBack);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    FGrid->setPalette(palette);
    // Connected before FDetails is made, which works because the grid has no rows, and so no
    // selection to change, until RefreshPool fills it.
    connect(FGrid, &QTableWidget::itemSelectionChanged, this, [this] { RefreshDetails(); });
    main->addWidget(FGrid);

    FDetails = new QWidget(this);
    FDetails->setObjectName("pnlDetails");
    auto* details = new QHBoxLayout(FDetails);
    FFileName = new QLineEdit(FDetails);
    FFileName->setObjectName("edFileName");
    FFileName->setReadOnly(true);
    details->addWidget(FFileName);
    FRate = AddLabel(details, FDetails, "lblSampleRate", "");
    FChannels = AddLabel(details, FDetails, "lblChannels", "");
    FBits = AddLabel(details, FDetails, "lblBits", "");
    const Command detailCommands[] = {
        {"btnEdit", "Edit", &TfrmSeqWaves::EditClick},
        {"btnRemove", "Remove", &TfrmSeqWaves::RemoveClick},
        {"btnExport", "Export", &TfrmSeqWaves::ExportClick},
    };
    for (const Command& c : detailCommands)
        connect(AddButton(details, FDetails, c.name, c.text), &QPushButton::clicked, this,
                [this, c] { (this->*c.click)(); });
    main->addWidget(FDetails);
    RefreshPool();
}

// Row 0 holds the headings, as the grid's own headers are hidden, so pool entry i sits in row i +
// 1 and the grid has count + 1 rows. An empty pool leaves just the heading row and shows the hints
// instead of the grid.
void TfrmSeqWaves::RefreshPool()
{
    const int32_t count = FPool.Count();
    // Read before the row count changes, since shrinking the grid can move its current row.
    const int32_t keep = FGrid->currentRow();
    FEmpty->setVisible(count == 0);
    FGrid->setVisible(count > 0);
    // Keeps the selection signal from running RefreshDetails on a half-built grid; the call at the
    // end makes up for the blocked signals.
    const QSignalBlocker quiet(FGrid);
    FGrid->setRowCount(count + 1);
    FGrid->setItem(0, 0, Cell(QString(), true));
    FGrid->setItem(0, 1, Cell("Filename", true));
    for (int32_t i = 0; i < count; ++i) {
        FGrid->setItem(i + 1, 0, Cell(QString::number(i + 1), true));
        FGrid->setItem(i + 1, 1, Cell(QString::fromStdString(FPool.GetEntry(i)->FileName()), false));
    }
    // The choice is restored by row, not by entry: with row 2 of 3 chosen and one entry gone, row
    // 2 is selected again and shows whichever entry is second now. A row beyond the new count is
    // not reselected.
    if (keep >= 1 && keep <= count) FGrid->selectRow(keep);
    RefreshDetails();
}

TSeqWave* TfrmSeqWaves::SelectedEntry() const
{
    const QList<QTableWidgetItem*> items = FGrid->selectedItems();
    // Rows are one ahead of pool indexes because of the heading row: row 1 is entry 0.
    return items.isEmpty() ? nullptr : FPool.GetEntry(items.front()->row() - 1);
}

void TfrmSeqWaves::RefreshDetails()
{
    TSeqWave* e = SelectedEntry();
    FDetails->setVisible(e != nullptr);
    if (!e) return;
    const TWaveFormatEx& f = e->File->Info().WaveFormat;
    FFileName->setText(QString::fromStdString(e->FileName()));
    FRate->setText("Samplerate: " + QString::number(f.nSamplesPerSec));
    FChannels->setText("Channels: " + QString::number(f.nChannels));
    FBits->setText("Bits: " + QString::number(f.wBitsPerSample));
}

// A pool without a sequencer, or a sequencer without a master, has nothing that could be playing,
// so editing is allowed.
bool TfrmSeqWaves::EditAllowed() const
{
    song::ClipMaster* m = FPool.Sequencer() ? FPool.Sequencer()->Master() : nullptr;
    return !m || m->CheckStoppedEditAllowed();
}

// Asks only when there is garbage. The answer decides about the purge alone: callers carry on with
// their own command after a no.
void TfrmSeqWaves::GarbageQuestion()
{
    if (FPool.AnyGarbage(false) &&
        ConfirmYesNo("There are unused recordings still on the disk. Remove and delete now?"))
        FPool.PurgeGarbage(false, false);
}

void TfrmSeqWaves::ImportClick() { FPool.ImportDialog(); }

void TfrmSeqWaves::NewClick()
{
    if (EditAllowed()) FPool.NewWave();
}

void TfrmSeqWaves::ClearUnusedClick()
{
    if (!EditAllowed()) return;
    GarbageQuestion();
    FPool.ClearUnused(true);
}

void TfrmSeqWaves::ClearAllClick()
{
    // The order matters: the user is asked to confirm only once editing is known to be allowed.
    if (!EditAllowed() || !ConfirmYesNo("Clear all waves?")) return;
    GarbageQuestion();
    FPool.ClearAll(true);
}

void TfrmSeqWaves::SaveAllClick()
{
    if (EditAllowed()) FPool.SaveAll();
}

void TfrmSeqWaves::RemoveGarbageClick()
{
    if (!EditAllowed()) return;
    // Checked here rather than through GarbageQuestion, because this command must also answer when
    // there is nothing to remove.
    if (!FPool.AnyGarbage(false)) {
        ShowInfoMessage("No garbage unused files to remove.");
        return;
    }
    if (ConfirmYesNo("This command will remove and delete all the unused new and unused newly recorded files. "
                     "Continue?"))
        FPool.PurgeGarbage(false, false);
}

void TfrmSeqWaves::EditClick()
{
    if (TSeqWave* e = SelectedEntry()) e->File->ShowEditor();
}

// The entry is looked up after the garbage question, not before, so a purge that changes the pool
// can't leave a stale pointer here. With no row chosen nothing is removed, though the purge may
// have run.
void TfrmSeqWaves::RemoveClick()
{
    if (!EditAllowed()) return;
    GarbageQuestion();
    if (TSeqWave* e = SelectedEntry()) FPool.RemoveEntry(e, true);
}

void TfrmSeqWaves::ExportClick()
{
    if (!EditAllowed()) return;
    GarbageQuestion();
    // Looked up after the purge for the same reason as in RemoveClick.
    if (TSeqWave* e = SelectedEntry()) e->File->ExportToFormat(-1);
}

void TfrmSeqWaves::HelpClick() { ApplicationHelpCommand(kHelpCommandContents, 0); }

// Stores a factory in the song's hooks, so song code can open the window without depending on this
// class. Each call makes a new window without a parent, owned by the returned pointer.
void song::InstallPoolWindow()
{
    Hooks().CreatePoolWindow = [](TSeqWaves& pool) { return std::make_unique<TfrmSeqWaves>(pool); };
}
