/*
 * Shows an instruments model as three tab pages and turns what the user does into calls on it. The
 * Build functions make the widgets and connect the handlers; the Fill and Show functions copy the
 * model's state back into the widgets. A handler changes the model first and then shows it again,
 * so the widgets hold no state of their own that matters. While widgets are filled their handlers
 * must stay quiet, by signal blockers or by the filling_ flag, or the fill would be taken for an
 * edit. Initialize must run before the form is shown, and Ok closes it only after a successful
 * save.
 */
#include "seqtools/ui/instruments_dialog.h"

#include <memory>

#include <QtGui/QPainter>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QVBoxLayout>

#include "platform/qt/qt_strings.h"
#include "platform/user_interface.h"
#include "seqtools/ui/button_heights.h"
#include "seqtools/ui/dialog_parts.h"
#include "seqtools/ui/tool_button_row.h"
#include "soundengine/sound_engine_types.h"

using plat::qt::FromQString;
using plat::qt::ToQString;

namespace {

constexpr int32_t kInstrumentsHelp = 1038;
// The position in this table is the value exchanged with the model: the combo's index goes to
// ChangeBankSelMethod and BankSelMethod comes back as an index. Reordering the entries would
// change the meaning of existing definitions.
constexpr const char* kBankSelMethods[] = {"DEFAULT ( Global Setting )", "BANK SELECT CC0", "BANK SELECT CC32",
                                           "PROGCHANGE 100..127"};
constexpr int kMapPenWidth = 3;
constexpr int kArrowSize = 5;
constexpr int kNameRowHeight = 18;
constexpr int kNumberColumnWidth = 60;

// Fills a combo box or list without firing its handlers, then selects the text.
void Fill(QComboBox* box, const tools::Strings& items, const std::string& selected)
{
    // Clearing the box and adding its first item both move the current index. Unblocked, that
    // would reach the change handlers and write a passing value into the model.
    const QSignalBlocker block(box);
    box->clear();
    for (const std::string& s : items)
        box->addItem(ToQString(s));
    // A text that is not among the items gives -1 from findText, which leaves the box with nothing
    // selected.
    box->setCurrentIndex(box->findText(ToQString(selected)));
}

void Fill(QListWidget* list, const tools::Strings& items, int32_t selected)
{
    const QSignalBlocker block(list);
    list->clear();
    for (const std::string& s : items)
        list->addItem(ToQString(s));
    // The blocker is still alive here, so currentRowChanged does not fire. Callers have to refresh
    // whatever depends on the row themselves, as ShowInstrument does by calling ShowPrograms.
    list->setCurrentRow(selected);
}

QComboBox* Combo(QWidget* parent, const char* name)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    return box;
}

QListWidget* List(QWidget* parent, const char* name)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(name);
    return list;
}

// The box between the port and instrument lists, painted by the form.
class MapBox : public QWidget {
public:
    // The form is the first parent, and the page's layout takes the widget over later. form_ stays
    // valid because the box remains inside the form's widget tree.
    explicit MapBox(TAForm_Instr* form) : QWidget(form), form_(form) { setObjectName("pbMap"); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPoint from, to;
        if (!form_->MapLine(from, to)) return;
        QPainter p(this);
        p.setPen(QPen(Qt::black, kMapPenWidth));
        p.drawLine(from, to);
        // MapLine clamps a row that is scrolled out of view to the top or bottom edge, so the head
        // is drawn only when both ends lie strictly inside. In a box 300 high, a row centred at
        // 420 becomes 300 and the line runs to the edge without an arrow.
        if (from.y() > 0 && from.y() < height() && to.y() > 0 && to.y() < height()) {
            p.drawLine(to, to + QPoint(-kArrowSize, -kArrowSize));
            p.drawLine(to, to + QPoint(-kArrowSize, kArrowSize));
        }
    }

private:
    TAForm_Instr* form_;
};

} // namespace

TAForm_Instr::TAForm_Instr(QWidget* parent) : TQuickForm(parent)
{
    setWindowTitle("Instruments");
    auto* layout = new QVBoxLayout(this);
    Pages = new QTabWidget(this);
    Pages->setObjectName("Pages");
    Pages->addTab(BuildMapPage(), "Ports/Instrument Map");
    Pages->addTab(BuildDefinitionsPage(), "Instrument Definitions");
    Pages->addTab(BuildNamesPage(), "Names");
    // Connected after the tabs are added, because adding the first tab already emits
    // currentChanged and the pages would be filled before the model is initialised.
    connect(Pages, &QTabWidget::currentChanged, this, [this](int page) {
        // Comes before the fills, so the page being opened is read from the model after the names
        // have been written back. It runs on every page change, whichever page is left.
        Model.Names.WriteBack();
        if (page == 0) FillMap();
        if (page == 1) FillDefinitions();
        if (page == 2) FillNames();
    });
    layout->addWidget(Pages);
    tools::AddDialogButtons(this, layout, kInstrumentsHelp, [this] {
        // A failed save leaves the modal result unset: the form stays open with the edits still in
        // the model, and the user can try again or cancel.
        if (Model.Save())
            SetModalResult(mrOk);
        else
            ShowErrorMessage("The instrument definitions could not be saved .");
    });
    tools::FixButtonHeights(this);
    resize(720, 560);
}

QWidget* TAForm_Instr::BuildMapPage()
{
    auto* page = new QWidget(this);
    auto* row = new QHBoxLayout(page);
    lstPorts = List(page, "lstPorts");
    // Several ports can be selected at once, and one click on an instrument then assigns it to all
    // of them.
    lstPorts->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstInstruments = List(page, "lstInstruments");
    pbMap = new MapBox(this);
    row->addWidget(lstPorts, 2);
    row->addWidget(pbMap, 1);
    row->addWidget(lstInstruments, 2);
    connect(lstPorts, &QListWidget::itemSelectionChanged, this, [this] {
        // When the selected ports share an instrument, its row becomes current so the line can
        // point at it. When they do not, the instrument list keeps its row, and MapLine asks the
        // same question and draws nothing.
        const std::string common = Model.CommonInstrument(SelectedPorts());
        if (!common.empty()) {
            const auto found = lstInstruments->findItems(ToQString(common), Qt::MatchExactly);
            const QSignalBlocker block(lstInstruments);
            if (!found.isEmpty()) lstInstruments->setCurrentItem(found.front());
        }
        pbMap->update();
    });
    // A click (the button's release) gives the selected ports the instrument.
    connect(lstInstruments, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        Model.AssignInstrument(SelectedPorts(), FromQString(item->text()));
        pbMap->update();
    });
    // Scrolling moves the rows on screen without changing any selection, and the line is computed
    // from screen positions, so it has to be repainted here too.
    for (QListWidget* l : {lstPorts, lstInstruments})
        connect(l->verticalScrollBar(), &QScrollBar::valueChanged, pbMap, [this] { pbMap->update(); });
    return page;
}

QWidget* TAForm_Instr::BuildDefinitionsPage()
{
    auto* page = new QWidget(this);
    auto* grid = new QGridLayout(page);
    cbInstrument = Combo(page, "cbInstrument");
    lstBanks = List(page, "lstBanks");
    cbPatchList = Combo(page, "cbPatchList");
    lstPrograms = List(page, "lstPrograms");
    cbNoteList = Combo(page, "cbNoteList");
    cbControl = Combo(page, "cbControl");
    cbRPN = Combo(page, "cbRPN");
    cbNRPN = Combo(page, "cbNRPN");
    cbBankSelMethod = Combo(page, "cbBankSelMethod");
    // These items are fixed and are added before the box's handler is connected below, so adding
    // them does not change the model's method.
    for (const char* m : kBankSelMethods)
        cbBankSelMethod->addItem(m);
    int row = 0;
    // Each call puts a caption and its widget on the next grid row. After the nine calls row is 9,
    // which is then the row span of the button column beside them.
    const auto add = [&](const char* caption, QWidget* w) {
        auto* label = new QLabel(caption, page);
        label->setBuddy(w);
        grid->addWidget(label, row, 0);
        grid->addWidget(w, row++, 1);
    };
    add("Instrument", cbInstrument);
    add("Banks", lstBanks);
    add("Patch List", cbPatchList);
    add("Programs", lstPrograms);
    add("Note List", cbNoteList);
    add("Controllers", cbControl);
    add("RPN", cbRPN);
    add("NRPN", cbNRPN);
    add("&Bank Select Method", cbBankSelMethod);
    auto* buttons = new QVBoxLayout;
    grid->addLayout(buttons, 0, 2, row, 1);
    // Wraps a model command as a button handler. The whole page is refilled afterwards because a
    // command may change the lists as well as the current instrument or bank.
    const auto run = [this](void (tools::InstrumentsModel::*command)()) {
        return [this, command] {
            (Model.*command)();
            FillDefinitions();
        };
    };
    const auto group = [page, buttons](const char* caption, const std::vector<tools::ToolButton>& row) {
        auto* box = new QGroupBox(caption, page);
        auto* inside = new QVBoxLayout(box);
        tools::AddToolButtonRow(box, inside, row);
        buttons->addWidget(box);
    };
    group("Instrument", {{"btnNewInstrument", "New", run(&tools::InstrumentsModel::NewInstrument)},
                         {"btnCopyInstrument", "Copy", run(&tools::InstrumentsModel::CopyInstrument)},
                         {"btnRenameInstrument", "Rename", run(&tools::InstrumentsModel::RenameInstrument)},
                         {"btnDeleteInstrument", "Delete", run(&tools::InstrumentsModel::DeleteInstrument)}});
    group("Bank", {{"btnNewBank", "New", run(&tools::InstrumentsModel::NewBank)},
                   {"btnDeleteBank", "Delete", run(&tools::InstrumentsModel::DeleteBank)},
                   {"btnCopyBank", "Copy", run(&tools::InstrumentsModel::CopyBank)},
                   {"btnRenumberBank", "Re-Number", run(&tools::InstrumentsModel::RenumberBank)}});
    group("Definition File", {{"btnImport", "Import",
                               [this] {
                                   Model.ImportWithDialog();
                                   FillDefinitions();
                               }},
                              {"btnExport", "Export", [this] { Model.ExportWithDialog(); }}});
    buttons->addStretch();

    // The handlers follow the chain instrument, bank, program: a choice is passed to the model
    // first, and then the widgets that depend on it are read again.
    connect(cbInstrument, &QComboBox::currentTextChanged, this, [this](const QString& name) {
        Model.SelectInstrument(FromQString(name));
        ShowInstrument();
    });
    connect(lstBanks, &QListWidget::currentRowChanged, this, [this](int row) {
        Model.ClickBank(row);
        ShowPrograms();
    });
    connect(cbPatchList, &QComboBox::currentTextChanged, this, [this](const QString& list) {
        // Refreshes through ShowInstrument and not just ShowPrograms, so that the bank rows are
        // read again as well.
        Model.ChangePatchList(FromQString(list));
        ShowInstrument();
    });
    connect(lstPrograms, &QListWidget::currentRowChanged, this, [this](int row) {
        Model.SelectProgram(row);
        // Only the note list box follows the program. Calling ShowPrograms would refill
        // lstPrograms while its own signal is being handled, and without the blocker the list just
        // read would be sent back as a change.
        const QSignalBlocker block(cbNoteList);
        cbNoteList->setCurrentIndex(cbNoteList->findText(ToQString(Model.NoteList())));
    });
    connect(cbNoteList, &QComboBox::currentTextChanged, this,
            [this](const QString& list) { Model.ChangeNoteList(FromQString(list)); });
    // The tags are 1 for controllers, 2 for RPN and 3 for NRPN, the same numbers ShowInstrument
    // passes to KeyList. SectionLists numbers these three 2 to 4, so the two must not be mixed.
    // Each handler copies its own tag when it is made.
    int tag = 1;
    for (QComboBox* box : {cbControl, cbRPN, cbNRPN})
        connect(box, &QComboBox::currentTextChanged, this,
                [this, t = tag++](const QString& list) { Model.ChangeKeyList(t, FromQString(list)); });
    connect(cbBankSelMethod, &QComboBox::currentIndexChanged, this,
            [this](int index) { Model.ChangeBankSelMethod(index); });
    return page;
}

QWidget* TAForm_Instr::BuildNamesPage()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    tabNames = new QTabBar(page);
    tabNames->setObjectName("tabNames");
    // The tabs are added in the order of the model's own table, since the tab index is handed
    // unchanged to ChangeTab.
    for (int32_t t = 0; t < tools::InstrumentNamesPage::kTabCount; ++t)
        tabNames->addTab(tools::InstrumentNamesPage::Tab(t).Caption);
    layout->addWidget(tabNames);
    auto* row = new QHBoxLayout;
    lstNameLists = List(page, "lstNameLists");
    // Column 0 shows the number and column 1 the name. Row 0 is used as a heading, so the table's
    // own headers are hidden.
    grdNames = new QTableWidget(0, 2, page);
    grdNames->setObjectName("grdNames");
    grdNames->horizontalHeader()->hide();
    grdNames->horizontalHeader()->setStretchLastSection(true);
    grdNames->verticalHeader()->hide();
    grdNames->verticalHeader()->setDefaultSectionSize(kNameRowHeight);
    grdNames->setColumnWidth(0, kNumberColumnWidth);
    grdNames->setWordWrap(false);
    grdNames->setContextMenuPolicy(Qt::CustomContextMenu);
    row->addWidget(lstNameLists, 1);
    row->addWidget(grdNames, 2);
    layout->addLayout(row);
    const auto run = [this](void (tools::InstrumentNamesPage::*command)()) {
        return [this, command] {
            (Model.Names.*command)();
            FillNames();
        };
    };
    tools::AddToolButtonRow(page, layout,
                            {{"btnNewList", "New", run(&tools::InstrumentNamesPage::NewList)},
                             {"btnDeleteList", "Delete", run(&tools::InstrumentNamesPage::DeleteList)},
                             {"btnRenameList", "Rename", run(&tools::InstrumentNamesPage::RenameList)},
                             {"btnCopyList", "Copy", run(&tools::InstrumentNamesPage::CopyList)},
                             {"btnFindNext", "Find Next Name", [this] {
                                  const int32_t r = Model.Names.FindNextName(grdNames->currentRow());
                                  // Row 0 is the heading, so a result of 0 or less means there is
                                  // no row to go to and the current cell stays.
                                  if (r > 0) grdNames->setCurrentCell(r, 1);
                              }}});
    connect(tabNames, &QTabBar::currentChanged, this, [this](int tab) {
        // FillNames sets the tab without a signal blocker, so the signal arrives here during a
        // fill. Without this test it would call ChangeTab and start FillNames again from within
        // itself.
        if (filling_) return;
        Model.Names.ChangeTab(tab);
        FillNames();
    });
    connect(lstNameLists, &QListWidget::currentRowChanged, this, [this](int row) {
        if (filling_) return;
        Model.Names.SelectList(row);
        ShowNameGrid();
    });
    connect(grdNames, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // Putting items into the table raises itemChanged just as typing does, hence the filling_
        // test. The column test keeps the number cells from being stored as names.
        if (!filling_ && item->column() == 1) Model.Names.SetName(item->row(), FromQString(item->text()));
    });
    connect(grdNames, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const int row = grdNames->rowAt(at.y());
        auto* menu = new QMenu(this);
        // popup returns at once, so the menu has to outlive this handler; it deletes itself when
        // it closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        QAction* clear = menu->addAction("Clear this name field");
        // rowAt gives -1 below the last row and 0 for the heading. Testing row > 0 first means the
        // model is not asked for the name of either.
        clear->setEnabled(row > 0 && !Model.Names.Name(row).empty());
        connect(clear, &QAction::triggered, this, [this, row] {
            // The cleared text goes through itemChanged, so the model receives the empty name by
            // the same path as a typed one.
            if (auto* item = grdNames->item(row, 1)) item->setText("");
        });
        menu->popup(grdNames->viewport()->mapToGlobal(at));
    });
    return page;
}

void TAForm_Instr::Initialize(const tools::Strings& outputDevices)
{
    // Must come first, since all the fills below read from the model.
    Model.Initialize(outputDevices);
    Fill(lstPorts, Model.PortRows(), 0);
    FillMap();
    FillDefinitions();
    FillNames();
    // On a new form page 0 is already current, so this emits no currentChanged. That is why the
    // three pages are filled explicitly above.
    Pages->setCurrentIndex(0);
}

std::vector<int32_t> TAForm_Instr::SelectedPorts() const
{
    std::vector<int32_t> rows;
    for (const QModelIndex& i : lstPorts->selectionModel()->selectedRows())
        rows.push_back(i.row());
    // The selection model does not promise list order. Sorting makes the first entry the topmost
    // selected port, which is where MapLine starts its line.
    std::sort(rows.begin(), rows.end());
    return rows;
}

bool TAForm_Instr::MapLine(QPoint& from, QPoint& to) const
{
    const std::vector<int32_t> rows = SelectedPorts();
    QListWidgetItem* instrument = lstInstruments->currentItem();
    if (rows.empty() || !instrument || Model.CommonInstrument(rows).empty()) return false;
    // The list and the map box have different parents and offsets, so both positions are taken in
    // form coordinates and subtracted. A row centred at 260 with the box's top at 60 gives y = 200
    // in the box, then clamped to its height.
    const auto centre = [this](QListWidget* list, QListWidgetItem* item) {
        const QRect r = list->visualItemRect(item);
        const int y = list->viewport()->mapTo(this, r.center()).y() - pbMap->mapTo(this, QPoint(0, 0)).y();
        return std::clamp(y, 0, pbMap->height());
    };
    // With several ports selected, a single line is drawn from the topmost one, from the box's
    // left edge to its right edge.
    from = QPoint(0, centre(lstPorts, lstPorts->item(rows.front())));
    to = QPoint(pbMap->width(), centre(lstInstruments, instrument));
    return true;
}

void TAForm_Instr::FillMap()
{
    // Before the first fill there is no current row and currentRow is -1, so the first instrument
    // is taken instead.
    const int32_t keep = std::max(lstInstruments->currentRow(), 0);
    Fill(lstInstruments, Model.Instruments(), keep);
    pbMap->update();
}

void TAForm_Instr::FillDefinitions()
{
    const std::string current = Model.Instrument();
    Fill(cbInstrument, Model.Instruments(), current);
    // The empty selections here are provisional: ShowInstrument, called last, sets each of these
    // boxes from the model.
    Fill(cbPatchList, Model.PatchListChoices(), "");
    Fill(cbNoteList, Model.NoteListChoices(), "");
    Fill(cbControl, Model.SectionLists(2), "");
    Fill(cbRPN, Model.SectionLists(3), "");
    Fill(cbNRPN, Model.SectionLists(4), "");
    ShowInstrument();
}

void TAForm_Instr::ShowInstrument()
{
    // Without the blockers each setCurrentIndex would run a handler that writes to the model. The
    // patch and note boxes are not listed because ShowPrograms blocks them itself.
    const QSignalBlocker b1(cbInstrument), b2(cbControl), b3(cbRPN), b4(cbNRPN), b5(cbBankSelMethod);
    cbInstrument->setCurrentIndex(cbInstrument->findText(ToQString(Model.Instrument())));
    cbControl->setCurrentIndex(cbControl->findText(ToQString(Model.KeyList(1))));
    cbRPN->setCurrentIndex(cbRPN->findText(ToQString(Model.KeyList(2))));
    cbNRPN->setCurrentIndex(cbNRPN->findText(ToQString(Model.KeyList(3))));
    cbBankSelMethod->setCurrentIndex(Model.BankSelMethod());
    Fill(lstBanks, Model.BankRows(), Model.BankRow());
    ShowPrograms();
}

void TAForm_Instr::ShowPrograms()
{
    const QSignalBlocker b1(cbPatchList), b2(cbNoteList);
    cbPatchList->setCurrentIndex(cbPatchList->findText(ToQString(Model.PatchList())));
    // Filling the list is silent, so SelectProgram is not called and the note list box has to be
    // set explicitly after it.
    Fill(lstPrograms, Model.Programs(), Model.Program());
    cbNoteList->setCurrentIndex(cbNoteList->findText(ToQString(Model.NoteList())));
}

void TAForm_Instr::FillNames()
{
    filling_ = true;
    tabNames->setCurrentIndex(Model.Names.CurrentTab());
    Fill(lstNameLists, Model.Names.Lists(), Model.Names.Selected());
    // Cleared before ShowNameGrid, which sets and clears the flag itself. It is a plain bool and
    // does not nest, so a call from inside a fill would end the protection early.
    filling_ = false;
    ShowNameGrid();
}

void TAForm_Instr::ShowNameGrid()
{
    filling_ = true;
    const tools::InstrumentNamesPage& page = Model.Names;
    // The row count includes the heading: with a count of 129, rows 1 to 128 hold names.
    grdNames->setRowCount(page.RowCount());
    auto* heading = new QTableWidgetItem(ToQString(page.Heading()));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    // Enabled alone drops the editable and selectable flags, so the heading cannot be typed over.
    // The number cells below get the same treatment.
    heading->setFlags(Qt::ItemIsEnabled);
    // The table takes ownership of each item and deletes the one it replaces, so repeated fills
    // need no clean-up.
    grdNames->setItem(0, 0, new QTableWidgetItem());
    grdNames->setItem(0, 1, heading);
    for (int32_t r = 1; r < page.RowCount(); ++r) {
        auto* number = new QTableWidgetItem(QString::number(page.NumberOfRow(r)));
        number->setFlags(Qt::ItemIsEnabled);
        grdNames->setItem(r, 0, number);
        grdNames->setItem(r, 1, new QTableWidgetItem(ToQString(page.Name(r))));
    }
    grdNames->scrollToItem(grdNames->item(page.TopRow(), 1), QAbstractItemView::PositionAtTop);
    filling_ = false;
}

namespace tools {

Strings MidiOutputDeviceNames(TSoundEngineClient* client)
{
    Strings names;
    // A null client, port block or output table ends in a null table, the loop does not run and
    // the list of names is empty.
    const TSPPortTable* table = client && client->Ports ? client->Ports->MidiOut : nullptr;
    // A name is stored with its length in element 0 and the text after it: 3, 'S', 'y', 'n'
    // becomes "Syn".
    for (int32_t i = 0; table && i < table->Count; ++i)
        names.emplace_back(reinterpret_cast<const char*>(table->Ports[i].Name + 1), table->Ports[i].Name[0]);
    return names;
}

bool ExecuteInstrumentsDialog(TSoundEngineClient* client)
{
    // The form and its model live only for this call, so edits that were not saved disappear with
    // them on Cancel.
    auto form = std::make_unique<TAForm_Instr>();
    form->Initialize(MidiOutputDeviceNames(client));
    return form->ShowModal() == mrOk;
}

} // namespace tools
