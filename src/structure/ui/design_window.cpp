/*
 * Shows one design level on a canvas under a toolbar of voices, presets and menus, and passes
 * commands to the level, its master or the canvas editor. The constructor builds the widgets once;
 * BindLevel then ties them to a level, and runs again after New, Open or Save. LetGoOfDesign has
 * to run before the master replaces the design, since the window and its canvas point into it.
 * FReady keeps the geometry set while binding from being stored back as if the user had chosen it.
 * A root window also closes its nested windows and the panel window.
 */
#include "structure/ui/design_window.h"

#include <QtGui/QCloseEvent>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include "foundation/application.h"
#include "plugins/ui/dsp_editor_window.h"
#include "structure/design_card.h"
#include "structure/designer_dialogs.h"
#include "structure/module_palette.h"
#include "structure/sp_list.h"
#include "structure/sp_master.h"
#include "structure/ui/design_canvas_widget.h"
#include "structure/ui/panel_window.h"
#include "widgets/ui/edit_messages.h"

namespace {

QPushButton* Button(QWidget* Parent, const char* Name, const char* Text)
{
    auto* b = new QPushButton(QString::fromUtf8(Text), Parent);
    b->setObjectName(Name);
    return b;
}

} // namespace

// FRoot is settled here, by comparing addresses with the master's root level, and never changes.
// New and Open bind the window to a root level again, so it stays true for them.
TSPStructureDlgBase::TSPStructureDlgBase(TSPMaster& Master, TSPList& Level, TRizudUdivDesignHost* Card,
                                         const std::string& ProcessorCaption)
    : QWidget(nullptr, Qt::Window), FMaster(Master), FLevel(&Level), FCard(Card), FRoot(&Level == &Master.Root()),
      FProcessorCaption(ProcessorCaption)
{
    setObjectName("SPStructureDlgBase");
    // Closing schedules the deletion, so code that keeps a window for later holds a QPointer, as
    // FNested and PanelWindow do.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QWidget(this);
    bar->setObjectName("pnlToolbar");
    auto* row = new QHBoxLayout(bar);
    row->addWidget(new QLabel("Voices", bar));
    FVoices = new QComboBox(bar);
    FVoices->setObjectName("cmbxVoices");
    row->addWidget(FVoices);
    QPushButton* navigate = Button(bar, "btnNavigate", "Navigate");
    QPushButton* reset = Button(bar, "btnReset", "Reset");
    QPushButton* menu = Button(bar, "btnMenu", "Menu");
    QPushButton* panel = Button(bar, "btnPanel", "Panel");
    for (QPushButton* b : {navigate, reset, menu, panel})
        row->addWidget(b);
    FPresets = new QComboBox(bar);
    FPresets->setObjectName("cmbxPresets");
    FPresets->setPlaceholderText("Choose Preset...");
    row->addWidget(FPresets);
    row->addStretch(1);
    column->addWidget(bar);
    FCanvas = new sct::DesignCanvasWidget(this);
    column->addWidget(FCanvas, 1);
    WireCanvas();

    FMenu = new QMenu(this);
    FMenu->setObjectName("pmMenu");
    FNavigate = new QMenu(this);
    FNavigate->setObjectName("pmNavigate");
    BuildMenu();

    // The menu opens with its corner at the button's lower left: for a button 24 pixels high that
    // is the point (0, 24) within the button.
    connect(menu, &QPushButton::clicked, this,
            [this, menu] { FMenu->popup(menu->mapToGlobal(QPoint(0, menu->height()))); });
    // Filled at each click, so windows opened, closed or retitled since the last one are listed as
    // they are now.
    connect(navigate, &QPushButton::clicked, this, [this, navigate] {
        sct::FillNavigateMenu(*FNavigate, FMaster);
        FNavigate->popup(navigate->mapToGlobal(QPoint(0, navigate->height())));
    });
    connect(reset, &QPushButton::clicked, this, [this] {
        FMaster.BeginUpdate();
        FMaster.Compile();
        FMaster.EndUpdate();
    });
    // The handlers read FLevel when they run, not when they are connected, so after New or Open
    // they act on the new root level.
    connect(panel, &QPushButton::clicked, this, [this] { FLevel->ShowPanelDialog(); });
    // activated comes only from the user's choice. Refilling the box or setting its index in code
    // does not come back here as a change of voices or preset.
    connect(FVoices, &QComboBox::activated, this, [this](int Index) { FLevel->VoicesComboChange(Index); });
    connect(FPresets, &QComboBox::activated, this, [this](int Index) {
        FLevel->ApplyPreset(Index);
        RepaintEditor();
    });
    // Has to come last: it fills both boxes and binds the canvas editor, which must exist by then.
    BindLevel();
}

// The level has to outlive the window: the destructor takes back the callbacks that captured this
// window, and the level would otherwise call into a deleted object.
TSPStructureDlgBase::~TSPStructureDlgBase()
{
    FReady = false;
    FLevel->OnPresetsChanged.Remove(FPresetListener);
    FLevel->OnRepaintPanels = nullptr;
    FLevel->OnVoicesChanged = nullptr;
    // Deleting a window directly sends no close event, so the closing done in closeEvent is
    // repeated here. The null checks pass over windows already gone.
    if (FRoot) {
        for (auto& n : FNested)
            if (n) n->close();
        if (PanelWindow) PanelWindow->close();
    }
    // Told last, when the level no longer calls into this window.
    if (OnClosed) OnClosed();
}

// Gives the canvas editor its dialogs. Each hook answers false when the dialog does, and then
// nothing is repainted.
void TSPStructureDlgBase::WireCanvas()
{
    TSPStructureEditor& e = FCanvas->Editor();
    e.EditProcessor = [this](TSPBAse& Module) {
        if (!ShowProcessorProperties(Module)) return false;
        // An open panel shows the control as the dialog left it.
        FLevel->InvalidatePanel(true, true);
        return true;
    };
    e.EditPort = [this](TSPBAse& Module, bool Input, int16_t Index) {
        if (!ShowPortProperties(Input ? Module.Input(Index) : Module.Output(Index))) return false;
        RepaintEditor();
        return true;
    };
    e.LibraryFolder = &sct::ModuleLibraryFolder;
}

void TSPStructureDlgBase::BuildMenu()
{
    auto add = [](QMenu* m, const char* Name, const char* Text) {
        QAction* a = m->addAction(QString::fromUtf8(Text));
        a->setObjectName(Name);
        return a;
    };
    // The preset actions work on the box's current index, which is -1 when no preset is chosen;
    // the level gets that value as it is.
    connect(add(FMenu, "miSavePreset", "Save preset"), &QAction::triggered, this, [this] {
        FLevel->SavePresetDialog(FPresets->currentIndex());
        FillPresetList();
    });
    QMenu* presets = FMenu->addMenu("Presets");
    connect(add(presets, "miDeletePreset", "Delete Preset"), &QAction::triggered, this, [this] {
        FLevel->DeletePreset(FPresets->currentIndex());
        FillPresetList();
    });
    connect(add(presets, "miClearPresets", "Clear Presets"), &QAction::triggered, this, [this] {
        FLevel->ClearPresets();
        FillPresetList();
    });
    QMenu* file = FMenu->addMenu("File");
    QAction* newPlugin = add(file, "miNewPlugin", "New Plugin");
    QAction* openPlugin = add(file, "miOpenPlugin", "Open Plugin");
    // Binding the same level again renews the title, which in a root window carries the file name.
    connect(add(file, "miSavePlugin", "Save Plugin / Export To VST"), &QAction::triggered, this, [this] {
        FMaster.SaveDesignAs();
        BindLevel();
    });
    connect(openPlugin, &QAction::triggered, this, [this] {
        LetGoOfDesign();
        // Cancelled or failed, the open leaves a new design in place of the old one.
        FMaster.OpenDesign();
        FLevel = &FMaster.Root();
        BindLevel();
    });
    connect(newPlugin, &QAction::triggered, this, [this] {
        // Asked before anything is let go: a refusal leaves the window and its design as they
        // were.
        if (!FMaster.QuerySaveChanges()) return;
        LetGoOfDesign();
        FMaster.NewDesign();
        FLevel = &FMaster.Root();
        BindLevel();
    });
    QMenu* edit = FMenu->addMenu("Edit");
    connect(add(edit, "miCut", "Cut"), &QAction::triggered, this, [this] { EditCut(); });
    connect(add(edit, "miCopy", "Copy"), &QAction::triggered, this, [this] { FCanvas->Editor().CopyClick(); });
    connect(add(edit, "miPaste", "Paste"), &QAction::triggered, this, [this] {
        FCanvas->Editor().PasteClick();
        RepaintEditor();
    });
    // Acts on the wire selected in the canvas, while EditDelete, which answers the main window's
    // message, deletes through the level.
    connect(add(edit, "miDelete", "Delete"), &QAction::triggered, this, [this] {
        FCanvas->Editor().DeleteSelectedWire();
        RepaintEditor();
    });
    QAction* info = add(FMenu, "miEditPluginInfo", "Plugin Info");
    connect(info, &QAction::triggered, this, [this] { ShowDesignInfo(FMaster.Root()); });
    connect(add(FMenu, "miParametersList", "Parameters List"), &QAction::triggered, this,
            [this] { FMaster.Root().EditControlOrders(); });
    FMenu->addSeparator();
    connect(add(FMenu, "miHelp", "Help"), &QAction::triggered, this, [] { sct::ShowDesignerHelp(); });
    QAction* keyMap = add(FMenu, "miPCKeyboardMap", "PC Keyboard Map");
    connect(keyMap, &QAction::triggered, this, [] { sct::ShowRackKeyMap(); });
    QAction* resetKeys = add(FMenu, "miResetPCKeyboard", "Reset PC Keyboard");
    connect(resetKeys, &QAction::triggered, this, [] { sct::ResetRackKeyboard(); });
    // Looked up once, as the menu is built; a window already open keeps the answer it got.
    keyMap->setVisible(sct::RackKeyboardPresent());
    resetKeys->setVisible(sct::RackKeyboardPresent());
    connect(add(FMenu, "miSettings", "Settings"), &QAction::triggered, this, [this] {
        if (ShowDesignSettings(FMaster)) FMaster.Recompile();
    });
    // New and Open point FLevel at the root level, which would turn a nested window into a second
    // view of the root, so only a root window offers them.
    if (!FRoot) {
        info->setVisible(false);
        newPlugin->setVisible(false);
        openPlugin->setVisible(false);
    }
}

// Ties the window to FLevel: callbacks first, then the lists and boxes, then the stored place. Can
// run again on the same level.
void TSPStructureDlgBase::BindLevel()
{
    // setGeometry and setWindowState below cause move, resize and state events; while FReady is
    // false StoreWindowBounds ignores them, so the stored bounds are not overwritten halfway.
    FReady = false;
    // After a save the level is the same one, and without this its presets would be listed twice
    // over for every change.
    FLevel->OnPresetsChanged.Remove(FPresetListener);
    FPresetListener = FLevel->OnPresetsChanged.Add([this] { FillPresetList(); });
    // The panels change the level too (a control deleted there): boxes follow at once.
    FLevel->OnRepaintPanels = [this] {
        FCanvas->Editor().CreateMissingBoxes();
        RepaintEditor();
    };
    FCanvas->Editor().Bind(FLevel, &FMaster);
    // A nested level's first line names its parent's voice count, which changes with it.
    if (!FRoot) FLevel->OnVoicesChanged = [this] { FillVoicesList(); };
    FillVoicesList();
    FillPresetList();
    FCanvas->Editor().Rebuild();
    // The bounds are kept as top, height, left, width, while setGeometry takes x, y, width,
    // height. Stored 10, 400, 20, 600 gives a window at x 20, y 10, 600 wide and 400 high.
    const sct::TStoredBounds& b = FLevel->FileFields.DesignWindow;
    setGeometry(b[2], b[0], b[3], b[1]);
    if (FLevel->FileFields.DesignWindowState == 1) setWindowState(Qt::WindowMinimized);
    if (FLevel->FileFields.DesignWindowState == 2) setWindowState(Qt::WindowMaximized);
    setWindowTitle(
        QString::fromStdString(FRoot ? "Modulith :- " + FMaster.FileName : "Design structure : " + FProcessorCaption));
    FReady = true;
}

void TSPStructureDlgBase::LetGoOfDesign()
{
    // The panel window shows the root level, which goes with the design: it closes now, not
    // when its deferred deletion comes. Nested windows close with their custom processors.
    if (PanelWindow) {
        PanelWindow->close();
        delete PanelWindow.data();
    }
    // With no level bound, the canvas has nothing of the old design to draw or edit while the
    // master replaces it.
    FCanvas->Editor().Bind(nullptr, &FMaster);
}

void TSPStructureDlgBase::FillPresetList()
{
    const int remembered = FLevel->CurrentPreset;
    std::vector<std::string> names;
    FLevel->GetPresetNames(names);
    FPresets->clear();
    for (const std::string& n : names)
        FPresets->addItem(QString::fromStdString(n));
    // An index outside the list is not applied: with three presets only 0 to 2 are set.
    if (remembered >= 0 && remembered < FPresets->count()) FPresets->setCurrentIndex(remembered);
}

void TSPStructureDlgBase::RepaintEditor()
{
    FCanvas->Editor().RepaintBoxes();
    FCanvas->viewport()->update();
}

// Edit messages arrive as one event type and are told apart by their Message. An unknown one is
// consumed too, with its Answer left as the sender set it.
bool TSPStructureDlgBase::event(QEvent* Event)
{
    if (Event->type() != kit::EditMessageEvent::Type()) return QWidget::event(Event);
    auto& message = *static_cast<kit::EditMessageEvent*>(Event);
    switch (message.Message) {
    case kit::kCutMessage:
        message.Answer = EditCut();
        break;
    case kit::kCopyMessage:
        message.Answer = EditCopy();
        break;
    case kit::kPasteMessage:
        message.Answer = EditPaste();
        break;
    case kit::kDeleteMessage:
        message.Answer = EditDelete();
        break;
    default:
        break;
    }
    return true;
}

bool TSPStructureDlgBase::EditCut()
{
    FLevel->CutSelection();
    RepaintEditor();
    // True says that this window took the command, not that anything was selected.
    return true;
}

bool TSPStructureDlgBase::EditCopy()
{
    FLevel->CopySelection();
    RepaintEditor();
    return true;
}

bool TSPStructureDlgBase::EditPaste()
{
    FLevel->Paste();
    // Pasting changes which modules the level has, so the canvas is rebuilt from it before the
    // repaint; EditDelete does the same.
    FCanvas->Editor().Rebuild();
    RepaintEditor();
    return true;
}

bool TSPStructureDlgBase::EditDelete()
{
    FLevel->DeleteSelected();
    FCanvas->Editor().Rebuild();
    RepaintEditor();
    return true;
}

// A nested window closed on its own leaves a null entry behind, which the closing loops skip.
void TSPStructureDlgBase::AddNested(TSPStructureDlgBase* Window) { FNested.emplace_back(Window); }

void TSPStructureDlgBase::StoreWindowBounds()
{
    // Events that come while binding, or while the window is hidden, say nothing about where the
    // user put it.
    if (!FReady || !isVisible()) return;
    const Qt::WindowStates s = windowState();
    // A minimized or maximized window keeps its last normal bounds in the level, so it can be
    // restored to them later.
    if (!(s & (Qt::WindowMinimized | Qt::WindowMaximized))) {
        const QRect g = geometry();
        FLevel->SetDesignWindowHeight(g.height());
        FLevel->SetDesignWindowWidth(g.width());
        FLevel->SetDesignWindowTop(g.y());
        FLevel->SetDesignWindowLeft(g.x());
    }
    // Stored as 1 for minimized, 2 for maximized, 0 for normal, the values BindLevel reads. A
    // window that is both counts as minimized.
    FLevel->SetDesignWindowState(s & Qt::WindowMinimized ? 1 : s & Qt::WindowMaximized ? 2 : 0);
}

void TSPStructureDlgBase::closeEvent(QCloseEvent* Event)
{
    if (FRoot) {
        for (auto& n : FNested)
            if (n) n->close();
        if (PanelWindow) PanelWindow->close();
    }
    QWidget::closeEvent(Event);
}

void TSPStructureDlgBase::moveEvent(QMoveEvent* Event)
{
    QWidget::moveEvent(Event);
    StoreWindowBounds();
}

void TSPStructureDlgBase::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    StoreWindowBounds();
}

void TSPStructureDlgBase::changeEvent(QEvent* Event)
{
    QWidget::changeEvent(Event);
    if (Event->type() == QEvent::WindowStateChange) StoreWindowBounds();
    // This event comes on losing the activation as well; only the window that gained it selects
    // its card.
    if (Event->type() == QEvent::ActivationChange && isActiveWindow()) sct::SelectCardOf(FCard);
}

void TSPStructureDlgBase::FillVoicesList()
{
    std::vector<std::string> items;
    FLevel->FillVoiceItems(FRoot, items);
    FVoices->clear();
    for (const std::string& i : items)
        FVoices->addItem(QString::fromStdString(i));
    // A root level's lines start at one voice, so 4 voices is index 3. A nested level has its
    // parent's line at index 0, which moves 4 voices of its own to index 4.
    if (FRoot)
        FVoices->setCurrentIndex(FLevel->GetVoiceCount() - 1);
    else
        FVoices->setCurrentIndex(FLevel->UsesParentVoices() ? 0 : FLevel->GetVoiceCount());
}

namespace sct {

TSPStructureDlgBase* ActiveDesignWindow() { return qobject_cast<TSPStructureDlgBase*>(QApplication::activeWindow()); }

void FillNavigateMenu(QMenu& Menu, TSPMaster& Master)
{
    Menu.clear();
    // Nested windows are found here too, as design windows are made without a parent.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* d = qobject_cast<TSPStructureDlgBase*>(w);
        if (!d || &d->Master() != &Master) continue;
        QAction* a = Menu.addAction(d->windowTitle());
        // With the window as context the connection ends when it is deleted, so an action left in
        // the menu cannot reach a window that is gone.
        QObject::connect(a, &QAction::triggered, d, [d] {
            d->show();
            d->raise();
            d->activateWindow();
        });
    }
}

void ApplyKeepOnTop(QWidget& Window)
{
    // Without an application object there is no setting to ask, and the window stays on top.
    ApplyStayOnTop(Window, !TheApplication || TheApplication->Settings.KeepSCDOnTop);
}

void ApplyStayOnTop(QWidget& Window, bool OnTop)
{
    // Leaves a window alone whose flag is already right, which spares it being hidden and shown
    // again.
    if (Window.windowFlags().testFlag(Qt::WindowStaysOnTopHint) == OnTop) return;
    // Changing a flag makes the window anew, hidden: it comes back where it was.
    const bool shown = Window.isVisible();
    const QRect place = Window.geometry();
    Window.setWindowFlag(Qt::WindowStaysOnTopHint, OnTop);
    Window.setGeometry(place);
    if (shown) Window.show();
}

void SelectCardOf(TRizudUdivDesignHost* Card)
{
    if (!Card) return;
    if (const auto& activated = cards::EditorHooks().Activated) activated(*Card);
}

} // namespace sct
