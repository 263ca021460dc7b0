/*
 * Shows a level's panel in a Qt window and carries events between the two. PanelWidget turns mouse
 * events into calls on the TSPPanel it owns, and answers that panel's requests for cursor, menu,
 * hint and size. TAForm_SPPanelDlg puts a tool bar and menus around the widget and works on the
 * level, the master and, if there is one, the card. The level's preset signal refills the combos,
 * and the window's bounds are kept in the level's file fields. The level must outlive both, since
 * they hold references to it.
 */
#include "structure/ui/panel_window.h"

#include <QtGui/QCloseEvent>
#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolTip>
#include <QtWidgets/QVBoxLayout>

#include "foundation/help_topics.h"
#include "platform/qt/qt_canvas.h"
#include "plugins/ui/vst_editor_window.h"
#include "platform/user_interface.h"
#include "foundation/global_section.h"
#include "plugins/dsp_base_plugin.h"
#include "structure/custom_processor.h"
#include "structure/design_card.h"
#include "structure/sp_list.h"
#include "structure/sp_master.h"
#include "structure/ui/design_card_windows.h"
#include "structure/ui/design_window.h"
#include "themes/gui_control.h"
#include "themes/ui/theme_gui_window.h"

namespace sct {

namespace {

// Buttons other than right and middle, side buttons included, count as the left one.
int32_t ButtonOf(Qt::MouseButton Button)
{
    return Button == Qt::RightButton ? mbRight : Button == Qt::MiddleButton ? mbMiddle : mbLeft;
}

uint32_t ShiftOf(const QMouseEvent& E)
{
    uint32_t s = 0;
    if (E.modifiers() & Qt::ShiftModifier) s |= ssShift;
    if (E.modifiers() & Qt::AltModifier) s |= ssAlt;
    if (E.modifiers() & Qt::ControlModifier) s |= ssCtrl;
    // Qt's buttons() is the state after the event: a left press carries this flag, and the release
    // of that button no longer does.
    if (E.buttons() & Qt::LeftButton) s |= kLeftButtonHeld;
    return s;
}

Qt::CursorShape ShapeOf(spm::PanelCursor C)
{
    // Qt names the diagonals by slash: SizeFDiagCursor runs from top left to bottom right,
    // SizeBDiagCursor from top right to bottom left.
    switch (C) {
    case spm::PanelCursor::SizeNWSE:
        return Qt::SizeFDiagCursor;
    case spm::PanelCursor::SizeNESW:
        return Qt::SizeBDiagCursor;
    case spm::PanelCursor::SizeWE:
        return Qt::SizeHorCursor;
    case spm::PanelCursor::SizeNS:
        return Qt::SizeVerCursor;
    case spm::PanelCursor::Hand:
        return Qt::PointingHandCursor;
    default:
        return Qt::ArrowCursor;
    }
}

} // namespace

PanelWidget::PanelWidget(TSPList& Level, QWidget* Parent) : QWidget(Parent)
{
    setObjectName("SPPanel");
    // Without tracking, Qt sends moves only while a button is held, and the panel would not hear
    // of the mouse passing over it.
    setMouseTracking(true);
    // Tells Qt not to erase the background, so paintEvent has to cover the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // FPanel is set before CreatePanels runs, so a call back into PanelChanged would find it. The
    // size is read after the panels are made.
    FPanel = std::make_unique<TSPPanel>(Level, *this);
    FPanel->CreatePanels();
    setFixedSize(FPanel->Width, FPanel->Height);
}

PanelWidget::~PanelWidget()
{
    // The panel signs off from its level while this window can still answer it.
    FPanel.reset();
    delete FMenu;
}

// The screen position from the last mouse event or SetCursorPos, not a fresh query of the system.
TPoint PanelWidget::CursorPos() { return FCursor; }

void PanelWidget::SetCursorPos(TPoint At)
{
    // Recorded first, so CursorPos gives the new place at once, before a mouse event arrives from
    // the jump.
    FCursor = At;
    QCursor::setPos(At.X, At.Y);
}

// Showing the cursor again gives the arrow; a shape set earlier through SetCursor is not brought
// back.
void PanelWidget::ShowCursor(bool Visible) { setCursor(Visible ? Qt::ArrowCursor : Qt::BlankCursor); }

TPoint PanelWidget::ParentOrigin()
{
    const QPoint p = parentWidget() ? parentWidget()->mapToGlobal(QPoint(0, 0)) : mapToGlobal(QPoint(0, 0));
    return {p.x(), p.y()};
}

TPoint PanelWidget::PanelOrigin()
{
    const QPoint p = mapToGlobal(QPoint(0, 0));
    return {p.x(), p.y()};
}

void PanelWidget::SetCursor(spm::PanelCursor Shape) { setCursor(ShapeOf(Shape)); }

void PanelWidget::ShowMenu(TMenuItemModel& Menu, TPoint At)
{
    // popup returns while the menu is still open, so the menu is held in FMenu and deleted when
    // the next one is made or the widget goes.
    delete FMenu;
    FMenu = new QMenu(this);
    FMenu->setObjectName("pmPanel");
    // The model lives in the panel and is rebuilt only after this menu is gone.
    themes::FillQMenu(*FMenu, std::shared_ptr<TMenuItemModel>(&Menu, [](TMenuItemModel*) {}), Menu);
    FMenu->popup(QPoint(At.X, At.Y));
}

void PanelWidget::PanelChanged()
{
    // The widget has a fixed size, so the window is fitted again only when the panel's size really
    // changed. The repaint is asked for in either case.
    if (FPanel->Width != width() || FPanel->Height != height()) {
        setFixedSize(FPanel->Width, FPanel->Height);
        if (window()) window()->adjustSize();
    }
    update();
}

void PanelWidget::SetHint(const std::string& Text) { setToolTip(QString::fromStdString(Text)); }

void PanelWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    plat::qt::QtCanvas canvas(painter);
    FPanel->Level().PaintControls(canvas, 0, true, 0);
}

// Notes the screen position and gives X and Y in the widget's coordinates, with fractions cut off
// (12.7 becomes 12). The mouse handlers use the result without a null test, so MouseTarget must
// return a panel.
TSPPanel* PanelWidget::Target(QMouseEvent& E, int32_t& X, int32_t& Y)
{
    FCursor = {int32_t(E.globalPosition().x()), int32_t(E.globalPosition().y())};
    X = int32_t(E.position().x());
    Y = int32_t(E.position().y());
    return FPanel->MouseTarget(FGrabbed, FCursor, X, Y);
}

void PanelWidget::mousePressEvent(QMouseEvent* E)
{
    int32_t x = 0, y = 0;
    TSPPanel* p = Target(*E, x, y);
    // Grabbed before MouseDown, so that events arriving while it runs already go through the grab.
    // A press of a second button replaces the grab.
    FGrabbed = p;
    p->MouseDown(ButtonOf(E->button()), ShiftOf(*E), x, y);
}

void PanelWidget::mouseMoveEvent(QMouseEvent* E)
{
    int32_t x = 0, y = 0;
    // C++17 evaluates the call to Target before the arguments of MouseMove, so x and y are filled
    // by the time they are passed.
    Target(*E, x, y)->MouseMove(ShiftOf(*E), x, y);
}

bool RackKeyboardPresent() { return cards::RackPCKeyboard != nullptr; }

void ShowRackKeyMap()
{
    // Does nothing when there is no rack keyboard or it has no handler; ResetRackKeyboard follows
    // the same rule.
    if (cards::RackPCKeyboard && cards::RackPCKeyboard->ShowKeyMap) cards::RackPCKeyboard->ShowKeyMap();
}

void ResetRackKeyboard()
{
    if (cards::RackPCKeyboard && cards::RackPCKeyboard->ResetRootKey) cards::RackPCKeyboard->ResetRootKey();
}

void ShowDesignerHelp()
{
    // The designer's contents page of the help topics.
    constexpr int32_t kDesignerHelp = 1049;
    ShowHelpContext(kDesignerHelp);
}

void PanelWidget::mouseReleaseEvent(QMouseEvent* E)
{
    int32_t x = 0, y = 0;
    TSPPanel* p = Target(*E, x, y);
    // Cleared after Target, which still needs the grab to find the panel, and before MouseUp, so
    // whatever that call sets off no longer sees a grab. The release of any button ends it.
    FGrabbed = nullptr;
    p->MouseUp(ButtonOf(E->button()), ShiftOf(*E), x, y);
    update();
}

} // namespace sct

namespace {

QPushButton* ToolButton(QWidget* Parent, QBoxLayout& Row, const char* Name, const char* Text)
{
    auto* b = new QPushButton(QString::fromUtf8(Text), Parent);
    b->setObjectName(Name);
    Row.addWidget(b);
    return b;
}

// Menu owns the action and is the context of the connection, so both end with it. The action is
// returned for callers that make it checkable or hide it.
QAction* AddItem(QMenu* Menu, const char* Text, std::function<void()> Do)
{
    QAction* a = Menu->addAction(QString::fromUtf8(Text));
    QObject::connect(a, &QAction::triggered, Menu, [Do] { Do(); });
    return a;
}

} // namespace

// Closing deletes the window, so it must be created with new. Card may be null; FCardMode is then
// false whatever CardsOwnPanel says.
TAForm_SPPanelDlg::TAForm_SPPanelDlg(TSPList& Level, TSPMaster& Master, TRizudUdivDesignHost* Card,
                                     bool CardsOwnPanel)
    : QWidget(nullptr, Qt::Window), FLevel(Level), FMaster(Master), FCard(Card), FCardMode(Card && CardsOwnPanel)
{
    setObjectName("AForm_SPPanelDlg");
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QWidget(this);
    bar->setObjectName("QuickPanel1");
    auto* row = new QHBoxLayout(bar);
    QPushButton* menu = ToolButton(bar, *row, "btnMenu", "Menu");
    QPushButton* navigate = ToolButton(bar, *row, "btnNavigate", "Navigate");
    QPushButton* structure = ToolButton(bar, *row, "btnStructure", "Structure");
    FPresets = new QComboBox(bar);
    FPresets->setObjectName("cmbxPresets");
    FPresets->setPlaceholderText("Panel Preset...");
    FPresets->setToolTip("Panel Presets.");
    row->addWidget(FPresets);
    FPrograms = new QComboBox(bar);
    FPrograms->setObjectName("cmPatches");
    FPrograms->setPlaceholderText("Plugin Program...");
    FPrograms->setToolTip("Plugin Programs");
    row->addWidget(FPrograms);
    QPushButton* reset = ToolButton(bar, *row, "btnReset", "Reset");
    row->addStretch(1);
    layout->addWidget(bar);
    FPanelWidget = new sct::PanelWidget(Level, this);
    layout->addWidget(FPanelWidget);
    FForms = new QMenu(this);
    FForms->setObjectName("pmForms");
    FNavigate = new QMenu(this);
    FNavigate->setObjectName("pmNavigate");
    // Creates the check items that UpdateChecks sets further down, so it has to run before that
    // call.
    BuildMenu();

    connect(menu, &QPushButton::clicked, this, [this, menu] { FForms->popup(menu->mapToGlobal(QPoint(5, 5))); });
    // The menu is filled at each click, just before it opens, not once at set-up.
    connect(navigate, &QPushButton::clicked, this, [this, navigate] {
        sct::FillNavigateMenu(*FNavigate, FMaster);
        FNavigate->popup(navigate->mapToGlobal(QPoint(0, navigate->height())));
    });
    connect(structure, &QPushButton::clicked, this, [this] { ShowStructure(); });
    connect(reset, &QPushButton::clicked, this, [this] {
        FMaster.BeginUpdate();
        FMaster.Compile();
        FMaster.EndUpdate();
    });
    // Qt emits activated for a choice by the user, not for setCurrentIndex, so refilling the
    // combos applies no preset and changes no program.
    connect(FPresets, &QComboBox::activated, this, [this](int Index) {
        FLevel.ApplyPreset(Index);
        FPanelWidget->update();
    });
    connect(FPrograms, &QComboBox::activated, this, [this](int Index) {
        TDSPBasePlugin* owner = FCard;
        if (!owner) return;
        // The program changes inside the global section; the repaint is requested after leaving
        // it.
        LockGlobalSection();
        owner->SetProgram(Index);
        UnlockGlobalSection();
        FPanelWidget->update();
    });
    FPresetListener = FLevel.OnPresetsChanged.Add([this] { Refresh(); });

    // Set-up: a card's panel always plays; a level's follows its panel mode.
    if (FCardMode) {
        navigate->hide();
        structure->hide();
    }
    const bool root = &FLevel == &FMaster.Root();
    // The root shows the programs and any other level its presets. The hidden combo still matters:
    // the preset menu reads the current index of FPresets on the root too.
    FPresets->setVisible(!root);
    FPrograms->setVisible(root);
    RestorePlacement();
    setWindowTitle(QString::fromStdString("Modulith :- " + (FCardMode ? FCard->EffectName : FMaster.FileName)));
    FillPresetCombo();
    FillProgramCombo();
    UpdateChecks();
    SetUpDone = true;
    // Set last, so that the placement and sizing done during set-up are not written back by
    // StoreBounds.
    FReady = true;
}

TAForm_SPPanelDlg::~TAForm_SPPanelDlg()
{
    FReady = false;
    SetUpDone = false;
    // The listener captures this window and must not outlive it. OnClosed comes after, when the
    // level can no longer call in.
    FLevel.OnPresetsChanged.Remove(FPresetListener);
    if (OnClosed) OnClosed();
}

void TAForm_SPPanelDlg::BuildMenu()
{
    // Lambdas that capture this by reference refer to the level itself, not to the local name, so
    // they stay valid after BuildMenu returns for as long as the level lives.
    TSPList& level = FLevel;
    FDesignMode = AddItem(FForms, "Design Mode", [this] {
        FLevel.SetDesignMode(FLevel.FileFields.PanelPlayMode == 0);
        UpdateChecks();
    });
    FDesignMode->setCheckable(true);
    FDesignMode->setVisible(!FCardMode);
    FForms->addSeparator();
    QMenu* programs = FForms->addMenu("Plugin Programs");
    programs->setEnabled(&FLevel == &FMaster.Root());
    AddItem(programs, "Clear Plugin Programs", [this] {
        if (FCard) FCard->ClearPresets();
    });
    AddItem(programs, "Rename Plugin Program", [this] {
        if (FCard) FCard->RenameProgram(FCard->TRizududivFX::CurrentProgram);
    });
    AddItem(programs, "Set Current Plugin Programs As Default", [this] {
        // The preset submenu is enabled on every level, unlike this one, and its matching item
        // makes the same test for the root.
        if (&FLevel != &FMaster.Root()) return ShowInfoMessage("Not the master panel");
        FMaster.FireProgramsToPresets();
        FillPresetCombo();
    });
    programs->addSeparator();
    AddItem(programs, "Whats this?",
            [] { ShowInfoMessage("The plugin programs are the presets for the whole plugin."); });
    QMenu* presets = FForms->addMenu("Panel Presets");
    AddItem(presets, "Save Panel Preset", [this, &level] { level.SavePresetDialog(FPresets->currentIndex()); });
    AddItem(presets, "Save Panel Preset To Index", [&level] {
        std::string text = "0";
        if (!AskText("Save Preset", "Enter Index", text)) return;
        int32_t index = -1;
        try {
            size_t used = 0;
            index = std::stoi(text, &used);
            // The whole text must be a number: for "12abc" stoi reads 12 but uses 2 of 5
            // characters, so the index becomes -1 and the range test rejects it. Text such as
            // "abc" or a number too big for int throws and ends the same way.
            if (used != text.size()) index = -1;
        } catch (const std::exception&) {
            index = -1;
        }
        if (index < 0 || index > 127) return ShowInfoMessage("Index must be between 0 and 127.");
        level.SavePresetDialog(index);
    });
    AddItem(presets, "Re-save All Panel Presets", [&level] {
        if (ConfirmYesNo("Re-save all presets? (This will include new defaults for parameters added after presets "
                         "were made.)"))
            level.ResaveAllPresets();
    });
    AddItem(presets, "Delete Panel Preset", [this, &level] { level.DeletePreset(FPresets->currentIndex()); });
    AddItem(presets, "Clear Panel Presets", [&level] { level.ClearPresets(); });
    AddItem(presets, "Set Panel Presets To Plugin Programs", [this] {
        if (&FLevel != &FMaster.Root()) return ShowInfoMessage("Not the master panel");
        FMaster.FirePresetsToPrograms();
        FillProgramCombo();
    });
    presets->addSeparator();
    AddItem(presets, "Whats this?", [] {
        ShowInfoMessage("A panel preset is a preset or the whole panel. Every panel, like a synth, reverb or chorus "
                        "panel, can have its own built in presets. Access panel presets by right clicking the panel.");
    });
    FForms->addSeparator();
    FKeyboardPlays = AddItem(FForms, "PC Keyboard Plays Notes", [this] {
        PCKeyboardPlaysNotes = !PCKeyboardPlaysNotes;
        // Qt has already flipped the tick by itself; this sets it from the flag, so the two cannot
        // drift apart.
        UpdateChecks();
    });
    FKeyboardPlays->setCheckable(true);
    // Presence is tested once, while the menu is built; a rack keyboard that appears later does
    // not bring these two items into an open window.
    AddItem(FForms, "PC Keyboard Map", [] { sct::ShowRackKeyMap(); })->setVisible(sct::RackKeyboardPresent());
    AddItem(FForms, "Reset PC Keyboard", [] { sct::ResetRackKeyboard(); })->setVisible(sct::RackKeyboardPresent());
    AddItem(FForms, "Redraw Panel", [this] {
        FLevel.InvalidatePanel(true, true);
        FPanelWidget->update();
    });
    FForms->addSeparator();
    AddItem(FForms, "Help", [] { sct::ShowDesignerHelp(); });
}

void TAForm_SPPanelDlg::ShowStructure()
{
    // A level owned by a custom processor has its structure window there. Otherwise the card's
    // design window is brought forward, and without a card or such a window nothing happens.
    if (auto* custom = dynamic_cast<TCustomSignalProcessor*>(FLevel.OwnerModule)) {
        custom->ShowStructureWindow();
        return;
    }
    if (!FCard) return;
    // The root's panel is opened from its design window, which closes the panel with itself.
    if (TSPStructureDlgBase* design = sct::DesignWindowOf(*FCard)) {
        design->show();
        design->raise();
        design->activateWindow();
    }
}

void TAForm_SPPanelDlg::changeEvent(QEvent* Event)
{
    QWidget::changeEvent(Event);
    // Qt sends ActivationChange on gaining and on losing activation; isActiveWindow keeps the gain
    // only.
    if (Event->type() == QEvent::ActivationChange && isActiveWindow()) sct::SelectCardOf(FCard);
}

void TAForm_SPPanelDlg::UpdateChecks()
{
    const bool play = FLevel.FileFields.PanelPlayMode != 0;
    FDesignMode->setChecked(!play);
    FKeyboardPlays->setChecked(PCKeyboardPlaysNotes);
    // A card's panel plays whatever the level says: with FCardMode true and PanelPlayMode 0 the
    // panel is still put in play mode.
    FPanelWidget->Panel().SetPlayMode(FCardMode || play);
}

void TAForm_SPPanelDlg::FillPresetCombo()
{
    std::vector<std::string> names;
    FLevel.GetPresetNames(names);
    FPresets->clear();
    for (const std::string& n : names)
        FPresets->addItem(QString::fromStdString(n));
    // A CurrentPreset outside the list, -1 for example, selects nothing here.
    if (FLevel.CurrentPreset >= 0 && FLevel.CurrentPreset < FPresets->count())
        FPresets->setCurrentIndex(FLevel.CurrentPreset);
}

void TAForm_SPPanelDlg::FillProgramCombo()
{
    if (!FCard) return;
    FPrograms->clear();
    for (int32_t i = 0; i < FCard->ProgramCount; ++i)
        FPrograms->addItem(QString::fromStdString(std::to_string(i) + "-" + FCard->GetProgramName(i)));
    // The qualified name picks the CurrentProgram of that base class.
    const int32_t current = FCard->TRizududivFX::CurrentProgram;
    if (current >= 0 && current < FPrograms->count() && current != FPrograms->currentIndex())
        FPrograms->setCurrentIndex(current);
}

// Runs whenever the level's presets change. The programs are refilled as well, and without a card
// that step does nothing.
void TAForm_SPPanelDlg::Refresh()
{
    FillPresetCombo();
    update();
    FillProgramCombo();
}

void TAForm_SPPanelDlg::RestorePlacement()
{
    const sct::TStoredBounds& b = FLevel.FileFields.PanelWindow;
    // Stored as top, height, left, width, not in the order setGeometry takes them.
    int32_t top = b[0], height = b[1], left = b[2], width = b[3];
    const QRect desktop =
        QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->virtualGeometry() : QRect(0, 0, 800, 600);
    // A window that would open out of reach comes back to the edge.
    if (left + width < 0 || left > desktop.width()) left = 0;
    if (top + height < 0 || top > desktop.height()) top = 0;
    // Stored sizes of zero or less, as in a level without saved bounds, are raised to 1.
    setGeometry(left, top, std::max(width, 1), std::max(height, 1));
}

void TAForm_SPPanelDlg::StoreBounds()
{
    // Bounds count only for a finished, visible window in its normal state. Storing a minimized or
    // maximized one would lose the placement to come back to.
    if (!FReady || !isVisible() || (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized))) return;
    // geometry() leaves out the window frame, just as setGeometry does in RestorePlacement. With
    // pos() instead, the window could shift by the frame's thickness at each reopening.
    const QRect g = geometry();
    FLevel.SetPanelWindowHeight(g.height());
    FLevel.SetPanelWindowWidth(g.width());
    FLevel.SetPanelWindowTop(g.y());
    FLevel.SetPanelWindowLeft(g.x());
}

void TAForm_SPPanelDlg::closeEvent(QCloseEvent* Event)
{
    // Stored while the window is still visible; Qt hides it after this event, and StoreBounds
    // would then return early.
    StoreBounds();
    QWidget::closeEvent(Event);
}

void TAForm_SPPanelDlg::moveEvent(QMoveEvent* Event)
{
    QWidget::moveEvent(Event);
    StoreBounds();
}

void TAForm_SPPanelDlg::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    StoreBounds();
}
