/*
 * Shows a song's SoundFont banks in a table and lets the user assign or clear the current one. The
 * bank list creates the window through its OnCreateWindow hook, where Open loads presets, column
 * widths and the chooser folder before the list gets it. Assign and Clear go to fonts_, and
 * FillGrid then reads the rows from it again. The window deletes itself when closed and tells the
 * list from its destructor, so fonts_ must outlive it.
 */
#include "seqtools/ui/soundfont_window.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QVBoxLayout>

#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "rack/midi_conversion.h"
#include "platform/qt/qt_strings.h"
#include "seqtools/song_dialog_rows.h"
#include "seqtools/ui/tool_button_row.h"
#include "song/soundfont_list.h"
#include "widgets/ui/quick_buttons.h"

using plat::qt::ToQString;
using namespace tools;

namespace {
constexpr int kColumns = 5;
// Controls the window shows without a function of their own.
constexpr const char* kDeadButtons[] = {"btnSave",       "btnDelete",      "btnDelAll",
                                        "btnSetDefault", "btnLoadDefault", "btnHelp"};
} // namespace

TAForm_SoundFonts::TAForm_SoundFonts(TSoundFonts& fonts, QWidget* parent) : TQuickForm(parent), fonts_(fonts)
{
    setWindowTitle("SoundFont Banks");
    // Closing deletes the object, so it has to be made with new, and a pointer to it is dead after
    // that.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    Grid = new QTableWidget(kSoundFontRows - 1, kColumns, this);
    Grid->setObjectName("Grid");
    // A single "&" shows as itself in a heading.
    Grid->setHorizontalHeaderLabels({"", "File Name", "Bank Name", "File Size", "File&Path"});
    Grid->verticalHeader()->hide();
    // The stored widths hold even below the header's own minimum.
    Grid->horizontalHeader()->setMinimumSectionSize(1);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Table row r is slot r. The numbers stay the same, so they are written once and FillGrid
    // starts at column 1.
    for (int r = 0; r < kSoundFontRows - 1; ++r)
        Grid->setItem(r, 0, new QTableWidgetItem(QString::number(r)));
    layout->addWidget(Grid);
    AddToolButtonRow(this, layout,
                     {
                         {"btnAssign", "Assign",
                          [this] {
                              // The chooser needs a slot, and false from ChooseAndLoad leaves the
                              // grid as it is.
                              if (CurrentSlot() >= 0 && fonts_.ChooseAndLoad(CurrentSlot())) FillGrid();
                          }},
                         {"btnClear", "Clear",
                          [this] {
                              if (CurrentSlot() >= 0) fonts_.RemoveBank(CurrentSlot());
                              FillGrid();
                          }},
                     });
    auto* presets = new QComboBox(this);
    presets->setObjectName("cmbPresets");
    presets->setEditable(true);
    presets->setEnabled(false);
    layout->addWidget(presets);
    AddToolButtonRow(this, layout,
                     {
                         {kDeadButtons[0], "Save", [] {}},
                         {kDeadButtons[1], "Delete", [] {}},
                         {kDeadButtons[2], "Del All", [] {}},
                         {kDeadButtons[3], "Set as default sound fonts", [] {}},
                         {kDeadButtons[4], "Load default sound fonts", [] {}},
                         {kDeadButtons[5], "&Help", [] {}},
                     });
    for (const char* name : kDeadButtons)
        if (auto* w = findChild<QWidget*>(name)) w->setEnabled(false);
    layout->addWidget(new QLabel("Available Memory", this));
    layout->addWidget(new QLabel("Memory Used", this));
    resize(560, 420);
}

// Told from here, the list hears of a deletion by any route, not just of closing.
TAForm_SoundFonts::~TAForm_SoundFonts() { fonts_.WindowClosed(); }

void TAForm_SoundFonts::Open()
{
    Presets.Load(fnd::ConfigPath("Config/envSoundfont.env"));
    const auto widths = ReadSoundFontColumns(SoundFontColumnFile());
    // The first width read belongs to table column 1; the slot number column keeps its default
    // width.
    for (int c = 0; c < 4; ++c)
        Grid->setColumnWidth(c + 1, widths[size_t(c)]);
    // Banks are chosen where the machine keeps its General MIDI SoundFont.
    if (fonts_.ChooserFolder.empty())
        if (const std::string found = rack::ConversionSoundFont(); !found.empty())
            fonts_.ChooserFolder = fnd::ExtractFilePath(found);
    FillGrid();
}

void TAForm_SoundFonts::FillGrid()
{
    for (int r = 0; r < kSoundFontRows - 1; ++r) {
        const auto cells = SoundFontRow(fonts_.GetBank(r));
        // setItem takes ownership and deletes the item it replaces, so refilling the grid doesn't
        // pile up items.
        for (int c = 0; c < 4; ++c)
            Grid->setItem(r, c + 1, new QTableWidgetItem(ToQString(cells[size_t(c)])));
    }
}

void TAForm_SoundFonts::ShowWindow()
{
    // show does nothing for a window already visible; the next two calls bring it forward in that
    // case.
    show();
    raise();
    activateWindow();
}

int32_t TAForm_SoundFonts::CurrentSlot() const { return Grid->currentRow(); }

void tools::InstallSoundFontWindow(TSoundFonts& fonts)
{
    fonts.OnCreateWindow = [](TSoundFonts& list) -> song::SongWindow* {
        // No parent and no smart pointer hold the window: closing it frees it. The constructor
        // leaves the bank columns empty, so Open has to run before the list gets the window.
        auto* window = new TAForm_SoundFonts(list);
        window->Open();
        return window;
    };
}
