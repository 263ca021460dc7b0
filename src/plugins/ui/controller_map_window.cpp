/*
 * Shows and edits how incoming MIDI controllers map to a card's parameters, with a main window per
 * card and a modal editor for a single target. The widgets hold no mapping data: handlers pass
 * each change to a model, then redraw everything from it through UpdateView or ShowModel. Because
 * redrawing sets the same controls that report changes, UpdateDepth in the main window and
 * filling_ in the editor mark signals that did not come from the user. Open windows are kept in a
 * map keyed by card, and other code reaches them through the hooks installed at the end.
 */
#include "plugins/ui/controller_map_window.h"

#include <map>

#include <QtCore/QPointer>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSlider>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QVBoxLayout>

#include "foundation/help_topics.h"
#include "foundation/settings.h"
#include "platform/canvas.h"
#include "platform/qt/qt_strings.h"
#include "platform/user_interface.h"
#include "plugins/card_hooks.h"
#include "plugins/ui/parameter_dialogs.h"

using plat::qt::ToQString;

namespace {

constexpr const char* kMapSection = "CCMAPPINGSDLG";
constexpr const char* kEditorSection = "CCMAPPINGDLGEDIT";
// Default returned for a missing position key. It lies far outside ordinary screen coordinates,
// while small negative ones stay usable, as they occur with a monitor to the left of or above the
// main one.
constexpr int32_t kNoPlace = -10000;

using cards::NamedButton;

// The number of widths sets the number of columns: {48, 263, 73} makes three. The table starts
// without rows and is read-only, with one whole row selected at a time; SetCells fills it later.
QTableWidget* Grid(QWidget* Parent, const char* Name, std::initializer_list<int> Widths, const char* Hint)
{
    auto* g = new QTableWidget(0, int(Widths.size()), Parent);
    g->setObjectName(QString::fromLatin1(Name));
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setShowGrid(false);
    g->verticalHeader()->hide();
    g->verticalHeader()->setDefaultSectionSize(16);
    int c = 0;
    for (int w : Widths)
        g->setColumnWidth(c++, w);
    g->setToolTip(QString::fromUtf8(Hint));
    return g;
}

// Cell is called with row -1 for the column headings and with 0 to Rows - 1 for the contents.
// Existing items are reused and new ones pass to the table, which owns them.
void SetCells(QTableWidget& Grid, int32_t Rows, const std::function<std::string(int32_t, int32_t)>& Cell)
{
    // Changing the row count can move the current cell. Blocking the table's signals keeps
    // currentCellChanged handlers from seeing that as a new selection.
    QSignalBlocker block(&Grid);
    const int keep = Grid.currentRow();
    Grid.setRowCount(Rows);
    QStringList heads;
    for (int c = 0; c < Grid.columnCount(); ++c)
        heads << ToQString(Cell(-1, c));
    Grid.setHorizontalHeaderLabels(heads);
    for (int32_t r = 0; r < Rows; ++r)
        for (int c = 0; c < Grid.columnCount(); ++c) {
            QTableWidgetItem* item = Grid.item(r, c);
            if (!item) Grid.setItem(r, c, item = new QTableWidgetItem);
            item->setText(ToQString(Cell(r, c)));
        }
    // The earlier selection returns only if its row still exists: row 4 is restored in a table of
    // five rows, but not after a refill with three.
    if (keep >= 0 && keep < Rows) Grid.setCurrentCell(keep, 0);
}

// Moves made before the window has been placed, or while it is hidden, are not written, so they
// cannot overwrite the position the user chose.
void SavePlace(const QWidget& W, bool Positioned, const char* Section)
{
    if (!Positioned || !W.isVisible()) return;
    IniWriteInt(Section, "LEFT", W.x());
    IniWriteInt(Section, "TOP", W.y());
}

void PlaceSaved(QWidget& W, const char* Section)
{
    const int32_t top = IniReadInt(Section, "TOP", kNoPlace), left = IniReadInt(Section, "LEFT", kNoPlace);
    // Both coordinates must have been stored; with only one of them the window stays where the
    // system puts it.
    if (top != kNoPlace && left != kNoPlace) W.move(left, top);
}

// The curve graph: the model paints into a bitmap that is shown as it is.
class CurveGraph : public QWidget {
public:
    CurveGraph(cards::ControllerMapModel& Model, QWidget* Parent) : QWidget(Parent), model_(Model)
    {
        setObjectName(QStringLiteral("pbCurve"));
        setFixedSize(200, 112);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        TBitmap bmp(width(), height());
        model_.PaintCurve(bmp.Canvas(), width(), height());
        // The QImage borrows the bitmap's pixels without copying them, so bmp has to live until
        // drawImage returns. No line length is passed, so rows must follow each other from
        // ScanLine(0) at four bytes per pixel, 800 bytes for a width of 200.
        const QImage image(reinterpret_cast<const uchar*>(bmp.ScanLine(0)), bmp.Width(), bmp.Height(),
                           QImage::Format_RGB32);
        QPainter(this).drawImage(0, 0, image);
    }

private:
    // The model belongs to the dialog that creates this graph; the reference is read again at each
    // paint, so a repaint is enough to show a changed curve.
    cards::ControllerMapModel& model_;
};

std::map<const TDSPPLuginX*, QPointer<TParamMapInfoDlg>>& OpenWindows()
{
    // The card's address serves only as a key. A QPointer turns null when its window is destroyed,
    // so an entry left behind does not dangle.
    static std::map<const TDSPPLuginX*, QPointer<TParamMapInfoDlg>> windows;
    return windows;
}

} // namespace

// ---- target editor ----

TfrmMapController::TfrmMapController(cards::MapTargetEditorModel& EditorModel, QWidget* Parent)
    : QDialog(Parent), Model(EditorModel)
{
    setWindowTitle(QStringLiteral("Map Controller Target..."));
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
    cmbxType = new QComboBox(this);
    cmbxType->setObjectName(QStringLiteral("cmbxType"));
    cmbxType->addItems({"Controller", "RPN", "NRPN", "ChanAft", "KeyAft", "PitchWheel"});
    cmbxMapTo = new QComboBox(this);
    cmbxMapTo->setObjectName(QStringLiteral("cmbxMapTo"));
    cmbxMapTo->addItems({"Parameter", "Internal", "Alias", "Input Level"});
    cmbxNumber = new QComboBox(this);
    cmbxNumber->setObjectName(QStringLiteral("cmbxNumber"));
    dgParams = Grid(this, "dgParams", {48, 263, 73}, "");
    auto* ok = NamedButton(this, "btnOk", "&Ok");
    auto* cancel = NamedButton(this, "btnCancel", "&Cancel");
    auto* help = NamedButton(this, "btnHelp", "&Help");
    // ShowModel also changes this box, and filling_ tells those changes from the user's. The new
    // type has to be stored before UpdateNumbers, and ShowModel then redraws the number list from
    // the result.
    connect(cmbxType, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (filling_) return;
        Model.TypeIndex = i;
        Model.UpdateNumbers();
        ShowModel();
    });
    connect(cmbxMapTo, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (filling_) return;
        Model.SetMapTo(i);
        ShowModel();
    });
    connect(cmbxNumber, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!filling_) Model.SelectNumber(i);
    });
    // Row -1 means that the table lost its current cell. It is ignored, so the model keeps the
    // last row chosen.
    connect(dgParams, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
        if (!filling_ && row >= 0) Model.TargetRow = row;
    });
    // When Confirm returns false the dialog stays open, so the user can correct the entry or
    // cancel.
    connect(ok, &QPushButton::clicked, this, [this] {
        if (Model.Confirm()) accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [] { ApplicationHelpCommand(kHelpCommandContext, 4110); });
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("CONTROLLER TYPE:"), this), 0, 0);
    grid->addWidget(cmbxType, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("MAP CONTROLLER TO:"), this), 1, 0);
    grid->addWidget(cmbxMapTo, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("CONTROLLER NUMBER:"), this), 2, 0);
    grid->addWidget(cmbxNumber, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("PARAMETERS"), this), 3, 0, 1, 2);
    grid->addWidget(dgParams, 4, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    grid->addLayout(buttons, 5, 0, 1, 2);
    ShowModel();
    // The saved position is applied while positioned_ is still false, so moveEvent does not write
    // this move back to the settings.
    PlaceSaved(*this, kEditorSection);
    positioned_ = true;
}

void TfrmMapController::ShowModel()
{
    filling_ = true;
    cmbxType->setCurrentIndex(Model.TypeIndex);
    cmbxMapTo->setCurrentIndex(Model.MapTo);
    // The list is rebuilt only when its length changes. Its entries are the numbers from 0 upward,
    // so index and controller number are the same: a count of 128 gives 0 to 127.
    if (cmbxNumber->count() != Model.NumberCount) {
        cmbxNumber->clear();
        QStringList numbers;
        for (int32_t n = 0; n < Model.NumberCount; ++n)
            numbers << QString::number(n);
        cmbxNumber->addItems(numbers);
    }
    cmbxNumber->setCurrentIndex(Model.Number);
    dgParams->setVisible(Model.MapTo != cards::kTargetAlias);
    // SetCells restores the row that was current before it ran. Clearing it first means that a
    // model without a target row ends with nothing selected, not with the previous row.
    dgParams->setCurrentCell(-1, -1);
    SetCells(*dgParams, Model.TargetRows(), [this](int32_t r, int32_t c) { return Model.TargetCell(r, c); });
    if (Model.TargetRow >= 0) dgParams->setCurrentCell(Model.TargetRow, 0);
    filling_ = false;
}

void TfrmMapController::moveEvent(QMoveEvent* Event)
{
    QDialog::moveEvent(Event);
    SavePlace(*this, positioned_, kEditorSection);
}

// ---- map window ----

// The targets of the selected controller.
void TParamMapInfoDlg::BuildTargetsPanel()
{
    pnlTargets = new QWidget(this);
    lblNoTargets = new QLabel(QStringLiteral("No targets are defined for the selected controller type and number, "
                                             "click below to add a target for the controller."),
                              pnlTargets);
    lblNoTargets->setObjectName(QStringLiteral("lblNoTargets"));
    lblNoTargets->setWordWrap(true);
    btnEditCaption = NamedButton(pnlTargets, "btnEditCaption", "Edit Controller Label");
    dgTargets = Grid(pnlTargets, "dgTargets", {48, 266, 114},
                     "Shows what the controller on the left will affect. Double click to edit or create a new target.");
    auto* create = NamedButton(pnlTargets, "QuickButton11", "Create New Target");
    auto* what = NamedButton(pnlTargets, "QuickButton12", "What is a target?");
    auto* targets = new QVBoxLayout(pnlTargets);
    targets->addWidget(new QLabel(QStringLiteral("Target/s for controller"), pnlTargets));
    targets->addWidget(btnEditCaption);
    targets->addWidget(lblNoTargets);
    targets->addWidget(dgTargets);
    targets->addWidget(create);
    targets->addWidget(what);
    connect(btnEditCaption, &QPushButton::clicked, this, [this] {
        model_.EditLabel();
        UpdateView();
    });
    // A target row of -1 stands for no existing target, which makes EditTarget create one. The New
    // command in the top row makes the same call.
    connect(create, &QPushButton::clicked, this, [this] {
        model_.EditTarget(xGrid->currentRow(), -1);
        UpdateView();
    });
    connect(what, &QPushButton::clicked, this, [] {
        ShowInfoMessage("A target is something, normally a parameter, that can be assigned to any controller number, "
                        "and a controller may have several targets, each with its own curve. Several controllers "
                        "may also drive one parameter.");
    });
}

// The curve of the selected target.
void TParamMapInfoDlg::BuildCurvePanel()
{
    pnlCurve = new QWidget(this);
    pnlCurve->setObjectName(QStringLiteral("pnlCurve"));
    // Value is a reference to the label's member pointer, so one call creates both the slider and
    // the label that shows its position.
    const auto slider = [&](const char* Name, QLabel*& Value) {
        auto* s = new QSlider(Qt::Horizontal, pnlCurve);
        s->setObjectName(QString::fromLatin1(Name));
        // Slider positions are whole numbers from 0 to 4000. The model receives and returns these
        // positions, and CurvePositionText turns them into the text beside the slider.
        s->setRange(0, 4000);
        Value = new QLabel(QStringLiteral("0"), pnlCurve);
        return s;
    };
    tbMin = slider("tbMin", lblMin);
    tbMax = slider("tbMax", lblMax);
    tbCurveAmt = slider("tbCurveAmt", lblCurveAmt);
    tbCurveSpd = slider("tbCurveSpd", lblCurveSpd);
    cmbxCurve = new QComboBox(pnlCurve);
    cmbxCurve->setObjectName(QStringLiteral("cmbxCurve"));
    // The index in this box is passed to CurveChanged as it is, so the entries have to stay in the
    // order of CurveNames.
    for (const std::string& c : cards::CurveNames())
        cmbxCurve->addItem(ToQString(c));
    cmbxCurve->setMaxVisibleItems(10);
    pbCurve = new CurveGraph(model_, pnlCurve);
    auto* reset = NamedButton(pnlCurve, "QuickButton9", "Reset Curve");
    auto* curveHelp = NamedButton(pnlCurve, "QuickButton10", "?");
    cbxMapAsInteger = new QCheckBox(QStringLiteral("Map As Integer"), pnlCurve);
    cbxMapAsInteger->setObjectName(QStringLiteral("cbxMapAsInteger"));
    cbxMapAsInteger->setToolTip(
        QStringLiteral("Use for switch parameters where the controller number is directly set to the parameter."));
    auto* curve = new QGridLayout(pnlCurve);
    curve->addWidget(new QLabel(QStringLiteral("CURVE"), pnlCurve), 0, 0);
    // The four sliders take rows 1 to 4, the curve type row 5, the graph row 6 and the buttons row
    // 7. The last row is not incremented, because three widgets share it.
    int row = 1;
    for (auto [caption, s, v] :
         {std::tuple{"Min", tbMin, lblMin}, std::tuple{"Max", tbMax, lblMax},
          std::tuple{"Amt", tbCurveAmt, lblCurveAmt}, std::tuple{"Spd", tbCurveSpd, lblCurveSpd}}) {
        curve->addWidget(new QLabel(QString::fromLatin1(caption), pnlCurve), row, 0);
        curve->addWidget(s, row, 1);
        curve->addWidget(v, row++, 2);
    }
    curve->addWidget(new QLabel(QStringLiteral("Type"), pnlCurve), row, 0);
    curve->addWidget(cmbxCurve, row++, 1);
    curve->addWidget(pbCurve, row++, 0, 1, 3);
    curve->addWidget(reset, row, 0);
    curve->addWidget(curveHelp, row, 1);
    curve->addWidget(cbxMapAsInteger, row, 2);
    connect(curveHelp, &QPushButton::clicked, this, [] {
        ShowInfoMessage("When any controller arrives at the plugin, it is scaled to the range 0..1, and this range "
                        "is scaled linearly onto the target. A curve narrows the useful part of a controller's "
                        "range, and several controllers on one parameter may each have their own curve.\r\n\r\n"
                        "On the graph, X is the linear scaled value of the incoming controller, and Y shows what "
                        "the interpreted scaling will be.");
    });
    connect(reset, &QPushButton::clicked, this, [this] {
        model_.ResetCurve();
        UpdateView();
    });
    using Control = cards::ControllerMapModel::CurveControl;
    // The init capture gives each handler its own copy of the control's kind. These handlers do
    // not test UpdateDepth, so they also run when UpdateView moves a slider, and CurveChanged is
    // then called with UpdateDepth above zero.
    for (auto [s, c] : {std::pair{tbMin, Control::Min}, std::pair{tbMax, Control::Max},
                        std::pair{tbCurveAmt, Control::Amount}, std::pair{tbCurveSpd, Control::Speed}})
        connect(s, &QSlider::valueChanged, this, [this, c = c](int v) {
            model_.CurveChanged(c, v);
            UpdateView();
        });
    connect(cmbxCurve, &QComboBox::currentIndexChanged, this, [this](int i) {
        model_.CurveChanged(Control::Curve, i);
        UpdateView();
    });
    connect(cbxMapAsInteger, &QCheckBox::toggled, this, [this](bool on) {
        model_.MapAsIntegerClicked(on);
        UpdateView();
    });
}

// What the selected parameter and internal controller are.
void TParamMapInfoDlg::BuildInfoPanels()
{
    pnlParam = new QWidget(this);
    lblName = new QLabel(pnlParam);
    lblName->setObjectName(QStringLiteral("lblName"));
    lblShortName = new QLabel(pnlParam);
    lblAbout = new QLabel(pnlParam);
    lblAbout->setWordWrap(true);
    pnlInternalCC = new QWidget(this);
    lblInternalCC = new QLabel(pnlInternalCC);
    lblInternalCC->setObjectName(QStringLiteral("lblInternalCC"));
    // The parent is the dialog and not one of the panels, so UpdateView can show or hide this
    // button independently of them.
    btnDeleteTarget = NamedButton(this, "btnDeleteTarget", "Delete Target");

    auto* param = new QVBoxLayout(pnlParam);
    param->addWidget(new QLabel(QStringLiteral("ABOUT PARAMETER MAPPING:"), pnlParam));
    param->addWidget(lblName);
    param->addWidget(lblShortName);
    param->addWidget(lblAbout);
    auto* internal = new QVBoxLayout(pnlInternalCC);
    internal->addWidget(new QLabel(QStringLiteral("ABOUT INTERNAL CC:"), pnlInternalCC));
    internal->addWidget(lblInternalCC);
}

// The row of commands along the top, after the controller type.
QHBoxLayout* TParamMapInfoDlg::BuildCommandRow()
{
    struct Command {
        const char *name, *caption;
        std::function<void()> run;
    };
    const std::vector<Command> commands{
        {"QuickButton4", "Defaults", [this] { model_.Defaults(); }},
        {"QuickButton5", "Load", [this] { model_.Load(); }},
        {"QuickButton6", "Save", [this] { model_.Save(); }},
        {"QuickButton7", "Clear", [this] { model_.Clear(); }},
        {"QuickButton8", "Auto Map", [this] { model_.AutoMap(); }},
        {"btnClearCCmapping", "Delete", [this] { model_.DeleteController(); }},
        {"QuickButton2", "New", [this] { model_.EditTarget(xGrid->currentRow(), -1); }},
        {"QuickButton1", "Note!",
         [] {
             ShowInfoMessage("When mapping RPN and NRPN, try as much as possible to keep the RPN or NRPN numbers low. "
                             "Number your own controllers in order from 0, and use NRPN before RPN: NRPN is the "
                             "range that is free to assign.");
         }},
        {"btnHelp", "Help", [] { ApplicationHelpCommand(kHelpCommandContext, 4110); }},
        {"QuickButton3", "CC's", [] { ApplicationHelpCommand(kHelpCommandContext, 4111); }},
        {"QuickButton13", "MSB/LSB",
         [] {
             // The calculator is shared rather than owned by this window. Forget frees it when a
             // map window closes.
             auto& calc = cards::SharedCalculator();
             calc.show();
             calc.raise();
         }},
    };
    auto* top = new QHBoxLayout;
    // The type box has to exist before this function runs, so the constructor creates and fills it
    // first.
    top->addWidget(cmbxMIDIType);
    for (const Command& c : commands) {
        QPushButton* b = NamedButton(this, c.name, c.caption);
        // The command list is local to this function, so each connection keeps its own copy of
        // run. The view is refreshed after every command, including those that only show help.
        connect(b, &QPushButton::clicked, this, [this, run = c.run] {
            run();
            UpdateView();
        });
        top->addWidget(b);
    }
    return top;
}

TParamMapInfoDlg::TParamMapInfoDlg(TDSPPLuginX& Card, QWidget* Parent) : QDialog(Parent), model_(Card)
{
    setWindowTitle(QStringLiteral("Parameter Info"));
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
    // Qt deletes the window after it closes. ShowControllerMap therefore creates it with new and
    // no parent, and nothing else has to delete it.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(720, 458);
    cmbxMIDIType = new QComboBox(this);
    cmbxMIDIType->setObjectName(QStringLiteral("cmbxMIDIType"));
    for (const std::string& f : cards::MapFilterNames())
        cmbxMIDIType->addItem(ToQString(f));
    xGrid = Grid(this, "xGrid", {64, 177},
                 "Shows an incoming MIDI controller. The right hand side shows what the controller will map to.");
    BuildTargetsPanel();
    BuildCurvePanel();
    BuildInfoPanels();
    // The panels and the command row create widgets that the connections and layouts below use, so
    // they are built first.
    QHBoxLayout* top = BuildCommandRow();
    connect(btnDeleteTarget, &QPushButton::clicked, this, [this] {
        model_.DeleteTarget();
        UpdateView();
    });
    // Connected after the box was filled, since adding the first entry already changes the index.
    // Later changes made by UpdateView are recognised by UpdateDepth.
    connect(cmbxMIDIType, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (model_.UpdateDepth > 0) return;
        model_.SetFilter(cards::MapFilter(i));
        UpdateView();
    });
    connect(xGrid, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
        if (model_.UpdateDepth > 0) return;
        model_.SelectedRow = row;
        UpdateView();
    });
    connect(dgTargets, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
        if (model_.UpdateDepth > 0) return;
        model_.SelectedTargetRow = row;
        UpdateView();
    });
    // Both tables share this handler. With the target list hidden there is no target to edit, so
    // -1 is passed and a double click on the controller creates one.
    const auto edit = [this] {
        model_.EditTarget(xGrid->currentRow(), dgTargets->isVisible() ? dgTargets->currentRow() : -1);
        UpdateView();
    };
    connect(xGrid, &QTableWidget::cellDoubleClicked, this, edit);
    connect(dgTargets, &QTableWidget::cellDoubleClicked, this, edit);
    // The model calls back here when it needs the editor. The dialog lives on the stack for that
    // one call, exec blocks until it closes, and only acceptance returns true.
    model_.RunTargetEditor = [this](cards::MapTargetEditorModel& Editor) {
        TfrmMapController dialog(Editor, this);
        return dialog.exec() == QDialog::Accepted;
    };
    model_.SetOnTop = [this](bool OnTop) {
        // Changing a flag hides the window; it stays open all the same.
        const bool shown = isVisible();
        setWindowFlag(Qt::WindowStaysOnTopHint, OnTop);
        if (shown) show();
    };

    auto* right = new QVBoxLayout;
    right->addWidget(pnlTargets);
    // The button sits between the targets and the curve, and hidden widgets take no space here, so
    // the column closes up when UpdateView hides a panel.
    right->addWidget(btnDeleteTarget);
    right->addWidget(pnlCurve);
    right->addWidget(pnlParam);
    right->addWidget(pnlInternalCC);
    auto* body = new QHBoxLayout;
    body->addWidget(xGrid);
    body->addLayout(right);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(body);
}

TParamMapInfoDlg::~TParamMapInfoDlg() { Forget(); }

// The card forgets its window as it closes, so the next open makes a new one.
void TParamMapInfoDlg::Forget()
{
    auto& open = OpenWindows();
    const auto it = open.find(&model_.Card);
    // Forget runs on closing and again in the destructor. Deletion comes later than closing, so a
    // new window for the same card may be registered by then; comparing with this keeps the old
    // window from removing its entry.
    if (it != open.end() && it->second == this) open.erase(it);
    cards::FreeSharedCalculator();
}

void TParamMapInfoDlg::closeEvent(QCloseEvent* Event)
{
    QDialog::closeEvent(Event);
    // The entry goes at once instead of waiting for the deferred deletion, so a request to show
    // the map in between does not find the closing window.
    Forget();
}

void TParamMapInfoDlg::Init()
{
    cmbxCurve->setCurrentIndex(0);
    cmbxMIDIType->setCurrentIndex(0);
    // Set directly, because the box may already be at index 0 and would then send no signal.
    model_.SetFilter(cards::MapFilter::Standard);
    UpdateView();
    setWindowTitle(ToQString(model_.Card.ProductString + ":- Controller Map"));
    // Moves are saved from here on. ShowControllerMap has already applied the stored position
    // before calling Init.
    positioned_ = true;
}

void TParamMapInfoDlg::UpdateView()
{
    // The model first works out what should be visible and selected; the rest of this method only
    // copies that into the controls.
    model_.UpdateView();
    // Setting the controls from the target must not write back.
    ++model_.UpdateDepth;
    const auto& v = model_.View();
    cmbxMIDIType->setCurrentIndex(int(model_.Filter()));
    const int32_t rows = int32_t(model_.Rows().size());
    // The row is selected before the refill, since SetCells keeps whichever row is current in the
    // table. A selection past the end of the model's rows is left alone.
    if (xGrid->currentRow() != model_.SelectedRow && model_.SelectedRow < rows)
        xGrid->setCurrentCell(model_.SelectedRow, 0);
    SetCells(*xGrid, rows, [this](int32_t r, int32_t c) { return model_.ControllerCell(r, c); });
    btnEditCaption->setVisible(v.EditCaption);
    dgTargets->setVisible(v.Targets);
    lblNoTargets->setVisible(!v.Targets);
    SetCells(*dgTargets, model_.TargetCount(), [this](int32_t r, int32_t c) { return model_.TargetCell(r, c); });
    // Here the selection follows the refill, because the row must exist before it can become
    // current. An index of -1 or one past the last target leaves the table as SetCells left it.
    if (model_.SelectedTargetRow >= 0 && model_.SelectedTargetRow < model_.TargetCount())
        dgTargets->setCurrentCell(model_.SelectedTargetRow, 0);
    btnDeleteTarget->setVisible(v.DeleteTarget);
    pnlParam->setVisible(v.Param);
    pnlCurve->setVisible(v.Curve);
    pnlInternalCC->setVisible(v.InternalCC);
    cbxMapAsInteger->setVisible(v.MapAsInteger);
    cbxMapAsInteger->setChecked(v.MapAsIntegerChecked);
    lblName->setText(ToQString(v.Name));
    lblShortName->setText(ToQString(v.ShortName));
    lblAbout->setText(ToQString(v.About));
    lblInternalCC->setText(ToQString(v.InternalCCName));
    tbMin->setValue(v.Min);
    tbMax->setValue(v.Max);
    tbCurveAmt->setValue(v.Amount);
    tbCurveSpd->setValue(v.Speed);
    cmbxCurve->setCurrentIndex(v.CurveIndex);
    lblMin->setText(ToQString(cards::CurvePositionText(v.Min)));
    lblMax->setText(ToQString(cards::CurvePositionText(v.Max)));
    lblCurveAmt->setText(ToQString(cards::CurvePositionText(v.Amount)));
    lblCurveSpd->setText(ToQString(cards::CurvePositionText(v.Speed)));
    --model_.UpdateDepth;
    // This only schedules a repaint; the graph asks the model for the curve when paintEvent runs.
    pbCurve->update();
}

void TParamMapInfoDlg::moveEvent(QMoveEvent* Event)
{
    QDialog::moveEvent(Event);
    SavePlace(*this, positioned_, kMapSection);
}

namespace cards {

TParamMapInfoDlg* ControllerMapWindowOf(const TDSPPLuginX& Card)
{
    const auto it = OpenWindows().find(&Card);
    // Null means that the card has no registered window, or that the registered one has already
    // been destroyed.
    return it == OpenWindows().end() ? nullptr : it->second.data();
}

void InstallControllerMapWindow()
{
    // A card has at most one registered window, so a second request raises the existing one. A new
    // window is registered, placed and initialised before it is shown, which avoids a visible jump
    // and keeps the placement from being saved again.
    Hooks().ShowControllerMap = [](TDSPPLuginX& Card) {
        TParamMapInfoDlg* w = ControllerMapWindowOf(Card);
        if (!w) {
            w = new TParamMapInfoDlg(Card);
            OpenWindows()[&Card] = w;
            PlaceSaved(*w, kMapSection);
            w->Init();
        }
        w->show();
        w->raise();
    };
    Hooks().MapParameter = [](TDSPPLuginX& Card, int32_t Index, uint8_t PickKind) {
        // The window is opened or raised first, so the lookup that follows can find it.
        Hooks().ShowControllerMap(Card);
        if (TParamMapInfoDlg* w = ControllerMapWindowOf(Card))
            w->MapParameter(Index, PickKind == kPickController || PickKind == kPickRPN || PickKind == kPickNRPN
                                       ? int32_t(PickKind)
                                       : -1);
    };
}

} // namespace cards
