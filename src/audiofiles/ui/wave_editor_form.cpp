/*
 * Builds and runs the wave editor window and ties it to its document through a small handle.
 * InstallWaveEditorForms puts a factory into the hooks; the factory creates the window, sets its
 * document and mode, offers a child to the host and then calls SetupEditor. Document and window
 * can each go first: the handle deletes the window, and OnDestroyed tells the handle when the
 * window is already gone. Transport and edit clicks act on the document, after which RefreshState
 * brings caption, buttons and menus back in line with it. The command table, engine client and
 * window host are shared by all editor windows.
 */
#include "audiofiles/ui/wave_editor_form.h"
#include "audiofiles/ui/wave_editor_dialogs.h"

#include <QtCore/QEventLoop>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QCloseEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <iterator>
#include <utility>

#include <QtGui/QStatusTipEvent>

#include "audiofiles/export_command.h"
#include "audiofiles/file_hooks.h"
#include "audiofiles/wave_options.h"
#include "foundation/help_topics.h"
#include "foundation/settings.h"
#include "platform/user_interface.h"
#include "soundengine/engine_client_calls.h"
#include "widgets/ui/quick_controls.h"
#include "widgets/ui/quick_panel.h"
#include "widgets/ui/speed_button_x.h"

namespace files {

namespace {

// Menus and commands look these up when they are used, so a table or client set later also reaches
// windows already open. The record client and the Adopt call are taken once, when an editor is
// created.
DocumentCommands gCommands;
TSoundEngineClient* gClient = nullptr;
ChildWindowHost gHost;

constexpr const char* kSection = "Ferrolyn";
constexpr int32_t kHelpContext = 1284;

// The tag goes into the action's data, where TickByTag finds it. The latency and driver entries
// also send it to the engine when clicked.
struct TaggedItem {
    int32_t tag;
    const char* caption;
};

// Longest first, and row for row with kLatencyFrom: EditorLatencyItem finds a row there and
// returns the tag of the same row here. An entry added, removed or moved in one table needs the
// same change in the other.
constexpr TaggedItem kLatencyItems[] = {
    {4000, "Longest - 4sec (Least CPU intensive - Best for multi-track sequencing) "},
    {3000, "Very Long - 3sec"},
    {2000, "Longer - 2sec"},
    {1200, "Long - 1200ms"},
    {800, "Medium Long - 800ms"},
    {400, "Medium Short - 400ms"},
    {200, "Short - 200ms"},
    {100, "Shorter - 100ms"},
    {50, "Very Short - 50ms"},
    {30, "Very Short 2 - 30ms"},
    {20, "Ultra Short - 20ms"},
    {10, "Shortest - 10ms (Most CPU Intensive - Best for live playback)"},
};
constexpr TaggedItem kQualityItems[] = {
    {48000, "Highest - 48000hz  (CPU Expensive)"},
    {44100, "High - 44100hz"},
    {22050, "Medium - 22050hz"},
    {11025, "Low - 11025hz     (CPU Cheap)"},
};
// Lower bound of the reported latency that ticks each item, longest first.
constexpr int32_t kLatencyFrom[] = {3600, 2600, 1700, 1000, 600, 300, 150, 75, 38, 25, 15, 0};

constexpr const char* kLatencyRefused = "Did not set output latency. Use ALSA driver for this to work.";

// An action without data reads as 0, which is also the tag of the Default driver, so each item of
// a tagged menu needs its data set.
int32_t Tag(const QAction* action) { return action->data().toInt(); }

void TickByTag(QMenu& menu, int32_t tag)
{
    // setChecked does not raise triggered, so ticking an item here sends no latency or driver back
    // to the engine. A tag that matches no item clears all the ticks.
    for (QAction* a : menu.actions())
        a->setChecked(Tag(a) == tag);
}

// The handle the document keeps: it frees the window with the document.
class FormHandle : public IWaveEditor {
public:
    explicit FormHandle(TfrmWaveEditor* form) : form_(form)
    {
        // The window now holds a callback into this handle, so the handle must withdraw it before
        // it dies, as the destructor does.
        form->OnDestroyed = [this] { form_ = nullptr; };
    }
    ~FormHandle() override
    {
        // Null when the window went first; nothing is left to free then.
        if (!form_) return;
        // Withdrawn before the delete. With the callback still set, the window's destructor would
        // take the path for a window that closed by itself and delete this handle a second time.
        form_->OnDestroyed = nullptr;
        // Inside an MDI area the sub-window is deleted instead, and it takes the form along as its
        // child.
        QWidget* top = form_;
        if (qobject_cast<QMdiSubWindow*>(form_->parentWidget())) top = form_->parentWidget();
        delete top;
    }
    void Refresh() override
    {
        if (form_) form_->RefreshState();
    }
    void Show() override
    {
        if (!form_) return;
        QWidget* top = form_;
        if (auto* sub = qobject_cast<QMdiSubWindow*>(form_->parentWidget())) {
            top = sub;
            if (sub->mdiArea()) sub->mdiArea()->setActiveSubWindow(sub);
        }
        // Closing an editor in an MDI area may only minimize it, see closeEvent, so it has to be
        // restored before it is shown and raised.
        if (top->isMinimized()) top->showNormal();
        top->show();
        top->raise();
    }
    // A window that is already gone answers false, the same as one closed without a save.
    bool ShowModal() override { return form_ && form_->RunModal(); }

private:
    QPointer<TfrmWaveEditor> form_;
};

} // namespace

void SetDocumentCommands(DocumentCommands commands) { gCommands = std::move(commands); }
const DocumentCommands& CurrentDocumentCommands() { return gCommands; }
void SetEditorFormEngineClient(TSoundEngineClient* client) { gClient = client; }
TSoundEngineClient* EditorFormEngineClient() { return gClient; }
void SetChildWindowHost(ChildWindowHost host) { gHost = std::move(host); }

// Removes the entries from index keep onwards. It walks a copy of the list from the end, so a
// removal does not shift the entries still to come: with five entries and keep 2 it drops 4, 3 and
// 2. An action that belongs to some other object leaves the menu but is not deleted.
void TrimMenu(QMenu& menu, int keep)
{
    // Deleting an action deletes its sub-menu with it: the menu is the action's child.
    const QList<QAction*> actions = menu.actions();
    for (qsizetype i = actions.size() - 1; i >= keep; --i) {
        QAction* a = actions[i];
        menu.removeAction(a);
        // A sub-menu owns its own action.
        if (QMenu* sub = a->menu())
            delete sub;
        else if (a->parent() == &menu)
            delete a;
    }
}

// Replaces the contents of a menu except for entry 0, a placeholder that is added if the menu is
// empty and hidden again at the end. It has to stay first, because the trim keeps exactly one
// entry and a real command in that place would be hidden. An empty build leaves the menu with no
// visible entry.
void RefillMenu(QMenu& menu, const std::function<void(QMenu&)>& build)
{
    if (menu.actions().isEmpty()) menu.addAction(QStringLiteral("<...>"))->setEnabled(false);
    QAction* placeholder = menu.actions().first();
    // Shown during the refill so that the menu has a visible entry while the old ones are gone;
    // some menus are refilled just as they open.
    placeholder->setVisible(true);
    TrimMenu(menu, 1);
    if (build) build(menu);
    placeholder->setVisible(false);
}

// Maps a reported latency to a menu tag through the lower bounds. 1100 fails 3600, 2600 and 1700,
// passes 1000 and gives 1200; 40 passes 38 and gives 50. Values from 0 to 14 give 10, and a
// negative one gives -1, which no item carries.
int32_t EditorLatencyItem(int32_t reportedMs)
{
    for (size_t i = 0; i < std::size(kLatencyFrom); ++i)
        if (reportedMs >= kLatencyFrom[i]) return kLatencyItems[i].tag;
    return -1;
}

// A childMode other than zero turns requests for kEditorModeWindow into that mode; other modes
// pass unchanged. The value is copied into the factory and stays fixed until this function is
// called again.
void InstallWaveEditorForms(int32_t childMode)
{
    Hooks().CreateEditor = [childMode](TWaveFile& document, int32_t mode) -> std::unique_ptr<IWaveEditor> {
        if (mode == kEditorModeWindow && childMode != 0) mode = childMode;
        auto* form = new TfrmWaveEditor;
        // Document and Mode have to be in place before SetupEditor, which attaches the view to the
        // one and picks menus, buttons and volume key by the other.
        form->Document = &document;
        AttachRecordDialogs(document);
        // Its "Rec" records through the program's engine client.
        if (gClient && !document.Recording()) document.SetRecordClient(gClient);
        form->Mode = mode;
        // From here on the handle owns the window: if Adopt or SetupEditor throws, the handle is
        // unwound and deletes it.
        auto handle = std::make_unique<FormHandle>(form);
        if (mode == kEditorModeChild && gHost.Adopt) gHost.Adopt(*form);
        form->SetupEditor();
        return handle;
    };
}

} // namespace files

// The transport and edit buttons.
void TfrmWaveEditor::BuildToolBar()
{
    ToolBar1 = addToolBar(QStringLiteral("Tools"));
    ToolBar1->setMovable(false);
    using files::ToolPicture;
    // The actions capture this and look at Document when they run, because the buttons are built
    // in the constructor, before the factory has set it.
    btnPlay = AddButton(ToolPicture::Play, "Play", "Play", [this] { Transport(TWaveFile::kLoopNormal); });
    SpeedButtonX4 = AddPictureButton("SpeedButtonX4", ToolPicture::LoopOnce, "Play loop once",
                                     [this] { Transport(TWaveFile::kLoopOnce); });
    SpeedButtonX1 = AddPictureButton("SpeedButtonX1", ToolPicture::LoopForward, "Play loop forward",
                                     [this] { Transport(TWaveFile::kLoopLooped); });
    SpeedButtonX2 = AddPictureButton("SpeedButtonX2", ToolPicture::LoopPingPong, "Play loop ping-pong",
                                     [this] { Transport(TWaveFile::kLoopPingPong); });
    SpeedButtonX3 = AddPictureButton("SpeedButtonX3", ToolPicture::LoopBackwards, "Play loop backwards",
                                     [this] { Transport(TWaveFile::kLoopReverse); });
    btnStop = AddButton(ToolPicture::Stop, "Stop", "Stop", [this] { StopAll(); });
    btnPause = AddButton(ToolPicture::Pause, "Pause", "Pause", [this] {
        if (!Document) return;
        Document->TogglePause();
        RefreshState();
    });
    btnRecord = AddButton(ToolPicture::Record, "Record", "Record", [this] {
        if (!Document) return;
        Document->SetRecording(true);
        RefreshState();
    });
    SpeedButtonX5 = AddPictureButton("SpeedButtonX5", ToolPicture::RewindToStart, "Rewind to start and stop", [this] {
        if (!Document) return;
        Document->SetPlaying(false);
        Document->SetRecording(false);
        Document->SetPlayPosition(0);
        RefreshState();
    });
    PosTimer = new QTimer(this);
    // Ten ticks a second while a wind button is held; PositionTick decides how far each one goes.
    PosTimer->setInterval(100);
    connect(PosTimer, &QTimer::timeout, this, [this] { PositionTick(); });
    // Makes a button that acts while it is held. Pressing sets the document's flag through the
    // member pointer and starts the timer; releasing stops the timer and clears the flag. Both
    // wind buttons share the one timer, and PositionTick reads the flags to find the direction.
    // The empty action keeps AddButton from connecting a click as well.
    auto holdButton = [this](ToolPicture picture, const char* text, const char* hint, void (TWaveFile::*set)(bool)) {
        QToolButton* b = AddButton(picture, text, hint, {});
        connect(b, &QToolButton::pressed, this, [this, set] {
            if (!Document) return;
            (Document->*set)(true);
            PosTimer->start();
        });
        connect(b, &QToolButton::released, this, [this, set] {
            PosTimer->stop();
            if (Document) (Document->*set)(false);
        });
        return b;
    };
    btnRewind = holdButton(ToolPicture::Rewind, "Rewind", "Rewind", &TWaveFile::SetRewind);
    btnFF = holdButton(ToolPicture::FastForward, "Fast-forward", "Fast-forward", &TWaveFile::SetFastForward);
    ToolBar1->addSeparator();
    struct Command {
        QToolButton** button;
        ToolPicture picture;
        const char* text;
        const char* hint;
        const char* command;
    };
    // Each row points at a member of the window, which the loop below fills in. UpdateButtons
    // later enables the same twelve buttons by name.
    const Command commands[] = {
        {&btnCut, ToolPicture::Cut, "Cut", "Cut selection", "cut"},
        {&btnCopy, ToolPicture::Copy, "Copy", "Copy selection", "copy"},
        {&btnPaste, ToolPicture::Paste, "Paste", "Paste Insert", "paste"},
        {&btnCrop, ToolPicture::Crop, "Crop", "Crop to selection", "cropselection"},
        {&btnMarkLoop, ToolPicture::MarkLoop, "Loop", "Mark Loop", "markloop"},
        {&btnFadeIn, ToolPicture::FadeIn, "In", "Fade in", "fadein"},
        {&btnFadeOut, ToolPicture::FadeOut, "Out", "Fade out", "fadeout"},
        {&btnSelectAll, ToolPicture::SelectAll, "All", "Select All", "selectall"},
        {&btnlszerocrossback, ToolPicture::StartZeroBack, "S<0", "Find zero crossing from loop start going backwards",
         "lszerocrossback"},
        {&btnlszerocrossfwd, ToolPicture::StartZeroForward, "S0>", "Find zero crossing from loop start going forwards",
         "lszerocrossfwd"},
        {&btnlezerocrossback, ToolPicture::EndZeroBack, "E<0", "Find zero crossing from loop end going backwards",
         "lezerocrossback"},
        {&btnlezerocrossfwd, ToolPicture::EndZeroForward, "E0>", "Find zero crossing from loop end going forwards",
         "lezerocrossfwd"},
    };
    for (const Command& c : commands) {
        // The lambda copies the pointer and not the text. That holds because the command names are
        // string literals, which last as long as the program, while the table ends with this
        // method.
        const char* command = c.command;
        *c.button = AddButton(c.picture, c.text, c.hint, [this, command] { RunCommand(command); });
    }
    ToolBar1->addSeparator();
    btnMenu = AddButton(ToolPicture::Menu, "Menu", "Command menu", [this] {
        PopupMenu1Popup();
        PopupMenu1->popup(btnMenu->mapToGlobal(QPoint(0, 0)));
    });
    btnFullView = AddButton(ToolPicture::FullView, "Full", "Hide/Show full view", [this] {
        if (Container) Container->SetFullViewVisible(!Container->FullViewVisible());
    });
    btnInsertSelection =
        AddButton(ToolPicture::InsertClip, "Clip", "Insert selection as clip in the sequencer", [this] {
            if (Document) Document->RequestClip();
        });
    // SetupEditor shows it again in kEditorModeWindow.
    ShowButton(btnInsertSelection, false);
}

// The master panel under the tool bar and the status line at the bottom.
void TfrmWaveEditor::BuildPanels()
{
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QuickPanel1 = new TQuickPanel(central);
    QuickPanel1->setFixedHeight(27);
    auto* row = new QHBoxLayout(QuickPanel1);
    row->setContentsMargins(4, 2, 4, 2);
    auto label = [this](const char* caption) {
        auto* l = new TQuickLabel(QuickPanel1);
        l->SetCaption(caption);
        l->setFixedWidth(48);
        return l;
    };
    row->addWidget(label("Volume"));
    tbMasterVolume = new TQuickTrackBar(QuickPanel1);
    tbMasterVolume->setOrientation(Qt::Horizontal);
    tbMasterVolume->setRange(0, 100);
    tbMasterVolume->setToolTip(QStringLiteral("Master wave output volume"));
    row->addWidget(tbMasterVolume);
    row->addWidget(label("Speed"));
    tbMasterSpeed = new TQuickTrackBar(QuickPanel1);
    tbMasterSpeed->setOrientation(Qt::Horizontal);
    tbMasterSpeed->setRange(0, 400);
    // Set before valueChanged is connected, so building the panel does not run ApplyMasterSpeed.
    tbMasterSpeed->setValue(100);
    tbMasterSpeed->setToolTip(QStringLiteral("Master speed. Use to adjust speed of playback."));
    row->addWidget(tbMasterSpeed);
    cbxHoldSpeed = new TQuickCheckBox(QuickPanel1);
    cbxHoldSpeed->setText(QStringLiteral("Hold Speed"));
    cbxHoldSpeed->setVisible(false);
    row->addWidget(cbxHoldSpeed);
    // SetupEditor shows the panel from the saved setting in the two modes that have a main menu.
    QuickPanel1->setVisible(false);
    column->addWidget(QuickPanel1);
    setCentralWidget(central);
    connect(tbMasterVolume, &QSlider::valueChanged, this, [this] { ApplyMasterVolume(); });
    connect(tbMasterSpeed, &QSlider::valueChanged, this, [this] { ApplyMasterSpeed(); });
    connect(tbMasterSpeed, &QSlider::sliderReleased, this, [this] { SpeedReleased(); });
    // Clearing the tick returns to normal speed; the slider's valueChanged then runs
    // ApplyMasterSpeed.
    connect(cbxHoldSpeed, &QCheckBox::toggled, this, [this](bool on) {
        if (!on) tbMasterSpeed->setValue(100);
    });

    pnlStatus = new TQuickPanel(central);
    pnlStatus->setFixedHeight(20);
    auto* statusRow = new QHBoxLayout(pnlStatus);
    statusRow->setContentsMargins(4, 0, 4, 0);
    lblStatus = new TQuickLabel(pnlStatus);
    statusRow->addWidget(lblStatus);
    pnlStatus->setVisible(false);
    // The stretch is item 1, between the two panels, and SetupEditor swaps the item at that index
    // for the wave view. Anything inserted ahead of it would make SetupEditor take out the wrong
    // item.
    column->addStretch(1);
    column->addWidget(pnlStatus);
}

// Popup command menu; everything after N1XTX is the document's edit menu.
void TfrmWaveEditor::BuildPopupMenu()
{
    PopupMenu1 = new QMenu(this);
    QMenu* file = PopupMenu1->addMenu(QStringLiteral("&File"));
    file->addAction(QStringLiteral("&Save..."), this, [this] { SaveClick(false); });
    file->addAction(QStringLiteral("Export/Save As..."), this, [this] { SaveClick(true); });
    // Stays hidden: the popup carries the edit entries on its own top level, behind N1XTX, where
    // RebuildMenus puts them.
    PopupMenu1->addMenu(QStringLiteral("&Edit"))->menuAction()->setVisible(false);
    pmVolume = PopupMenu1->addMenu(QStringLiteral("Volume"));
    pmLoop = PopupMenu1->addMenu(QStringLiteral("Loop"));
    pmOptions = PopupMenu1->addMenu(QStringLiteral("Options"));
    // These become the entry 0 that RefillMenu keeps.
    for (QMenu* m : {pmVolume, pmLoop, pmOptions})
        m->addAction(QStringLiteral("<...>"))->setVisible(false);
    pmSetup = PopupMenu1->addMenu(QStringLiteral("Setup"));
    pmSetup->menuAction()->setToolTip(QStringLiteral("Configure Media Server"));
    BuildSetupMenu(*pmSetup, true, pmLatency, pmDriver, pmQuality);
    // The option holds the state, and the tick follows it. A click flips the option, and each
    // rebuild or opening of the popup sets the tick from it, which raises no triggered and so does
    // not flip it back.
    pmDragSelection = PopupMenu1->addAction(QStringLiteral("Drag Selection"), this, [] {
        files::WaveOptions().DragSelection = !files::WaveOptions().DragSelection;
    });
    pmDragSelection->setCheckable(true);
    pmInsertClip = PopupMenu1->addAction(QStringLiteral("Insert selection as clip"), this, [this] {
        if (Document) Document->RequestClip();
    });
    pmInsertClip->setToolTip(QStringLiteral("Inserts the selected portion of the wave as a clip."));
    pmInsertClip->setVisible(false);
    // Divides the fixed entries from the rebuilt ones. RebuildMenus trims what comes after it, so
    // a new fixed entry belongs in front.
    N1XTX = PopupMenu1->addSeparator();
    N1XTX->setObjectName(QStringLiteral("N1XTX"));
    connect(PopupMenu1, &QMenu::aboutToShow, this, [this] { PopupMenu1Popup(); });
}

// Main menu of the sampler and clip editors; set on the window by SetupEditor.
void TfrmWaveEditor::BuildMainMenu()
{
    // Created without a parent. SetupEditor gives it to the window in the modes that show a main
    // menu; if that never happened, the destructor deletes it.
    wmMenu1 = new QMenuBar;
    QMenu* wmFile = wmMenu1->addMenu(QStringLiteral("&File"));
    wmFile->addAction(QStringLiteral("&Save..."), QKeySequence(Qt::CTRL | Qt::Key_S), this,
                      [this] { SaveClick(false); });
    wmFile->addAction(QStringLiteral("Export/Save As..."), this, [this] { SaveClick(true); });
    wmEdit = wmMenu1->addMenu(QStringLiteral("&Edit"));
    wmVolume = wmMenu1->addMenu(QStringLiteral("Volume"));
    wmEffects = wmMenu1->addMenu(QStringLiteral("Effects"));
    wmLoop = wmMenu1->addMenu(QStringLiteral("Loop"));
    for (QMenu* m : {wmEdit, wmVolume, wmEffects, wmLoop})
        m->addAction(QStringLiteral("<...>"))->setVisible(false);
    // Effects are built when the menu opens, unlike Loop and Volume, which RebuildMenus fills on
    // each refresh.
    connect(wmEffects, &QMenu::aboutToShow, this, [this] { FillEffectsMenu(); });
    wmSetup = wmMenu1->addMenu(QStringLiteral("Setup"));
    wmSetup->menuAction()->setToolTip(QStringLiteral("Configure Media Server"));
    BuildSetupMenu(*wmSetup, false, wmLatency, wmDriver, wmQuality);
    connect(wmSetup, &QMenu::aboutToShow, this, [this] { SyncSetupItems(*wmLatency, *wmDriver, *wmQuality); });
    QMenu* wmView = wmMenu1->addMenu(QStringLiteral("View"));
    wmToolbar = wmView->addAction(QStringLiteral("Toolbar"), this, [this] {
        // isHidden gives the panel's own state, whereas isVisible is also false when the window
        // itself is not shown. The new state is saved, and SetupEditor reads it for the next
        // window.
        QuickPanel1->setVisible(QuickPanel1->isHidden());
        IniWriteBool(files::kSection, "XMASTERTOOLBAR", !QuickPanel1->isHidden());
    });
    wmOptions = wmMenu1->addMenu(QStringLiteral("Options"));
    wmOptions->addAction(QStringLiteral("<...>"))->setVisible(false);
    connect(wmOptions, &QMenu::aboutToShow, this, [this] {
        files::RefillMenu(*wmOptions, [this](QMenu& m) {
            if (Container) Container->FillOptionsMenu(m);
        });
    });
    QMenu* wmHelp = wmMenu1->addMenu(QStringLiteral("&Help"));
    wmHelp->addAction(QStringLiteral("&Contents"), this,
                      [] { ApplicationHelpCommand(kHelpCommandContext, files::kHelpContext); });
    // Decided once, while the window is built: a hook installed later does not enable the entry in
    // this window.
    wmHelp->addAction(QStringLiteral("&About..."), this, [] { files::WaveOptions().ShowAbout(); })
        ->setEnabled(bool(files::Hooks().ShowAbout));
}

TfrmWaveEditor::TfrmWaveEditor(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmWaveEditor"));
    setWindowTitle(QStringLiteral("Wave Editor"));
    // closeEvent chooses between ending the modal loop, minimizing and deleting, so Qt must not
    // delete the window on close by itself.
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(760, 420);

    BuildToolBar();
    BuildPanels();
    BuildPopupMenu();
    BuildMainMenu();
}

TfrmWaveEditor::~TfrmWaveEditor()
{
    PosTimer->stop();
    // No parent means that setMenuBar never took it over, so Qt would not delete it with the
    // window.
    if (!wmMenu1->parent()) delete wmMenu1;
    // The view goes first, before the document is told that its editor has closed.
    ReleaseView();
    if (Document && OnDestroyed) {
        // The handle goes with the window; the document no longer holds it.
        auto destroyed = std::move(OnDestroyed);
        // Clears the handle's pointer to this window. Without that, deleting the handle below
        // would find the pointer still set and delete the window again.
        destroyed();
        // Fetched before EditorClosed, because afterwards the document is no longer a way to reach
        // the handle.
        IWaveEditor* handle = Document->FEditor.get();
        Document->EditorClosed();
        delete handle;
    }
}

QToolButton* TfrmWaveEditor::AddButton(files::ToolPicture picture, const char* text, const char* hint,
                                       std::function<void()> action)
{
    auto* button = new QToolButton(ToolBar1);
    // The text names the button for screen readers; the picture is what shows.
    button->setText(QString::fromUtf8(text));
    button->setIcon(files::ToolIcon(picture));
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setToolTip(QString::fromUtf8(hint));
    button->setCheckable(false);
    if (action) connect(button, &QToolButton::clicked, this, [action = std::move(action)] { action(); });
    // A tool bar shows or hides its widgets through their actions.
    button->setProperty("toolAction", QVariant::fromValue<QObject*>(ToolBar1->addWidget(button)));
    return button;
}

TSpeedButtonX* TfrmWaveEditor::AddPictureButton(const char* name, files::ToolPicture picture, const char* hint,
                                                std::function<void()> action)
{
    constexpr int32_t kButtonSize = 24;
    auto* button = new TSpeedButtonX(ToolBar1);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(QString::fromUtf8(hint));
    button->setFixedSize(kButtonSize, kButtonSize);
    button->SetFadedBorder(false);
    const TBitmap face = files::ToolBitmap(picture, clBlack);
    // The same picture serves both states, so the face does not change when the button goes on or
    // off.
    button->SetPictureOff(face);
    button->SetPictureOn(face);
    if (action) button->OnClick = [action = std::move(action)](TSpeedButtonX&) { action(); };
    button->setProperty("toolAction", QVariant::fromValue<QObject*>(ToolBar1->addWidget(button)));
    return button;
}

// Fills the Setup menu of either the popup or the main menu; popup only picks the wording. The
// sub-menus are handed back through the references because each Setup menu has its own set, and
// SyncSetupItems needs them to place the ticks.
void TfrmWaveEditor::BuildSetupMenu(QMenu& setup, bool popup, QMenu*& latency, QMenu*& driver, QMenu*& quality)
{
    setup.addAction(popup ? QStringLiteral("Setup") : QStringLiteral("Setup..."), this,
                    [] { SEShowSetup(files::EditorFormEngineClient()); });
    latency = setup.addMenu(QStringLiteral("Latency"));
    for (const files::TaggedItem& item : files::kLatencyItems) {
        QAction* a = latency->addAction(QString::fromUtf8(item.caption));
        a->setCheckable(true);
        a->setData(item.tag);
        // A click flips the item's own tick whether or not the engine accepts the value. The ticks
        // are set again from what the engine reports when the menu next opens.
        connect(a, &QAction::triggered, this, [tag = item.tag] {
            if (!SESetOutputLatency(files::EditorFormEngineClient(), tag)) ShowInfoMessage(files::kLatencyRefused);
        });
    }
    driver = setup.addMenu(QStringLiteral("Driver"));
    const files::TaggedItem drivers[] = {
        {0, "Default"}, {1, popup ? "ALSA ( Sequencing )" : "ALSA"}, {2, popup ? "JACK ( Live Performance )" : "JACK"}};
    for (const files::TaggedItem& item : drivers) {
        QAction* a = driver->addAction(QString::fromUtf8(item.caption));
        a->setCheckable(true);
        a->setData(item.tag);
        connect(a, &QAction::triggered, this,
                [tag = item.tag] { SESetDriverIndex(files::EditorFormEngineClient(), tag); });
    }
    quality = setup.addMenu(QStringLiteral("Quality"));
    for (const files::TaggedItem& item : files::kQualityItems) {
        QAction* a = quality->addAction(QString::fromUtf8(item.caption));
        a->setCheckable(true);
        a->setData(item.tag);
    }
    quality->menuAction()->setVisible(false);
    setup.addAction(QStringLiteral("Whats this?"), this,
                    [] { ShowInfoMessage("Settings for the audio input and output devices"); });
}

// Asks the engine anew whenever a Setup menu opens, so the ticks also follow changes made from
// another window.
void TfrmWaveEditor::SyncSetupItems(QMenu& latency, QMenu& driver, QMenu& quality)
{
    TSoundEngineClient* client = files::EditorFormEngineClient();
    const int32_t driverIndex = SEGetDriverIndex(client);
    const int32_t ms = SEGetOutputLatency(client);
    files::TickByTag(latency, files::EditorLatencyItem(ms));
    // Without an output format the latency stands in for the rate, which ticks nothing.
    const TSPPortTable* out = client && client->Ports ? client->Ports->AudioOut : nullptr;
    files::TickByTag(quality, out && out->Format ? int32_t(out->Format->nSamplesPerSec) : ms);
    // Offered for a driver index below 2, so Default and ALSA have the latency list and JACK does
    // not.
    latency.menuAction()->setVisible(driverIndex < 2);
    files::TickByTag(driver, driverIndex);
}

// The second half of construction, run once with Document and Mode set. It creates the view and
// then turns on what the mode needs: the modal editor gets the hold box, the clip editor the
// insert command, and both get the main menu, the status line and a saved volume. A child window
// gets none of these.
void TfrmWaveEditor::SetupEditor()
{
    Container = new TWaveEditorWindow(centralWidget());
    Container->Attach(*this, *Document);
    if (auto* column = qobject_cast<QVBoxLayout*>(centralWidget()->layout())) {
        // Between the master panel and the status panel, taking the room.
        delete column->takeAt(1);
        column->insertWidget(1, Container, 1);
    }
    const char* volumeKey = nullptr;
    if (Mode == files::kEditorModeModal) {
        cbxHoldSpeed->setVisible(true);
        tbMasterSpeed->setValue(100);
        // Called directly because the slider may already stand at 100, and then setValue raises no
        // signal.
        ApplyMasterSpeed();
        volumeKey = "SAMPLEREDIT_AMP";
    } else if (Mode == files::kEditorModeWindow) {
        pmInsertClip->setVisible(true);
        ShowButton(btnInsertSelection, true);
        volumeKey = "CLIPEDIT_AMP";
    }
    if (volumeKey) {
        pnlStatus->setVisible(true);
        setMenuBar(wmMenu1);
        QuickPanel1->setVisible(IniReadBool(files::kSection, "XMASTERTOOLBAR", false));
        // The saved position is loaded with signals blocked and before VolumeLive is set, so
        // loading writes nothing back. Since the blocked change reached nobody, the volume is then
        // applied once by hand. With nothing saved the slider starts at 50, a volume of 0.5.
        if (!VolumeLive) {
            const QSignalBlocker quiet(tbMasterVolume);
            tbMasterVolume->setValue(IniReadInt(files::kSection, volumeKey, 50));
        }
        VolumeLive = true;
        ApplyMasterVolume();
    }
    // The keyboard starts on the transport: a space plays.
    btnPlay->setFocus();
    RefreshState();
}

// Brings the window in line with the document after a transport or edit action, or when the handle
// asks for it. Each step tests for what it needs, so this may run with no document set or after
// ReleaseView.
void TfrmWaveEditor::RefreshState()
{
    UpdateCaption();
    UpdateButtons();
    RebuildMenus();
}

void TfrmWaveEditor::UpdateCaption()
{
    if (!Document) return;
    const QString caption = QString::fromStdString(Document->GetTitle());
    if (windowTitle() != caption) setWindowTitle(caption);
}

void TfrmWaveEditor::UpdateButtons()
{
    const bool commands = bool(files::CurrentDocumentCommands().Execute);
    for (QToolButton* b : {btnCut, btnCopy, btnPaste, btnCrop, btnMarkLoop, btnFadeIn, btnFadeOut, btnSelectAll,
                           btnlszerocrossback, btnlszerocrossfwd, btnlezerocrossback, btnlezerocrossfwd})
        b->setEnabled(commands);
    if (!Document) return;
    // A button is checkable only while its state is on, so clicking one that is off does not light
    // it; the light comes from the document. setCheckable goes first because setChecked does
    // nothing on a button that is not checkable.
    auto on = [](QToolButton* b, bool value) {
        b->setCheckable(value);
        b->setChecked(value);
    };
    // Recording lights Play as well as Record.
    on(btnPlay, Document->Playing() || Document->Recording());
    on(btnRecord, Document->Recording());
    on(btnPause, Document->Paused());
}

void TfrmWaveEditor::RebuildMenus()
{
    // Keeps the separator and what stands before it: N1XTX is entry 8 as built, so nine entries
    // stay and the old edit entries behind them go.
    files::TrimMenu(*PopupMenu1, int(PopupMenu1->actions().indexOf(N1XTX)) + 1);
    pmDragSelection->setChecked(files::WaveOptions().DragSelection);
    // Once the view has been released, the popup is left with its fixed entries.
    if (!Document || !Container) return;
    Container->FillEditMenu(*PopupMenu1);
    // Without a main menu the popup's shortcuts work through the window.
    if (!menuWidget()) AddShortcuts(*PopupMenu1);
    files::RefillMenu(*wmEdit, [this](QMenu& m) { Container->FillEditMenu(m); });
    const files::DocumentCommands& commands = files::CurrentDocumentCommands();
    // The inner lambda holds a pointer to a builder in the shared table. That is enough because
    // RefillMenu runs it before returning. An empty builder adds nothing.
    auto fill = [this](const files::WaveMenuBuilder& build) {
        return [this, build = &build](QMenu& m) {
            if (*build) (*build)(*Document, m);
        };
    };
    for (QMenu* m : {wmLoop, pmLoop})
        files::RefillMenu(*m, fill(commands.LoopMenu));
    for (QMenu* m : {wmVolume, pmVolume})
        files::RefillMenu(*m, fill(commands.VolumeMenu));
}

// Goes down through the sub-menus and gives the window those actions that carry a shortcut.
// Repeated rebuilds do not pile up: an action deleted by TrimMenu drops out of the window's list,
// and addAction moves one that is already there instead of adding it twice.
void TfrmWaveEditor::AddShortcuts(QMenu& menu)
{
    for (QAction* a : menu.actions()) {
        if (QMenu* sub = a->menu())
            AddShortcuts(*sub);
        else if (!a->shortcut().isEmpty())
            addAction(a);
    }
}

void TfrmWaveEditor::FillEffectsMenu()
{
    const files::WaveMenuBuilder& build = files::CurrentDocumentCommands().EffectsMenu;
    files::RefillMenu(*wmEffects, [this, &build](QMenu& m) {
        if (Document && build) build(*Document, m);
    });
}

// Runs as the popup opens. The setup ticks and the options are brought up to date here because
// RefreshState leaves them alone; RebuildMenus does the rest.
void TfrmWaveEditor::PopupMenu1Popup()
{
    SyncSetupItems(*pmLatency, *pmDriver, *pmQuality);
    pmDragSelection->setChecked(files::WaveOptions().DragSelection);
    files::RefillMenu(*pmOptions, [this](QMenu& m) {
        if (Container) Container->FillOptionsMenu(m);
    });
    RebuildMenus();
}

// Turns the slider into a factor, 80 giving 0.8, and saves the raw position under the mode's own
// key. Until VolumeLive is set it does nothing, which keeps an unloaded slider from overwriting
// the saved value.
void TfrmWaveEditor::ApplyMasterVolume()
{
    if (!VolumeLive) return;
    const int position = tbMasterVolume->value();
    if (Document) Document->SetVolume(float(position) * 0.01f);
    if (Mode == files::kEditorModeModal) IniWriteInt(files::kSection, "SAMPLEREDIT_AMP", position);
    if (Mode == files::kEditorModeWindow) IniWriteInt(files::kSection, "CLIPEDIT_AMP", position);
}

void TfrmWaveEditor::ApplyMasterSpeed()
{
    const int position = tbMasterSpeed->value();
    // Percent to factor: 250 gives 2.5 and the top of the slider, 400, gives 4. Normal speed is
    // written as a literal so that it is exactly 1 without relying on rounding.
    MasterSpeed = position == 100 ? 1.0f : float(position) * 0.01f;
}

// Without the hold tick the slider springs back to 100 when it is let go. With the tick it stays
// where it is, except at 0, which also goes back to 100.
void TfrmWaveEditor::SpeedReleased()
{
    if (cbxHoldSpeed->isChecked() && tbMasterSpeed->value() > 0) return;
    tbMasterSpeed->setValue(100);
    ApplyMasterSpeed();
}

// Called on closing and again by the destructor; released_ lets only the first call through. The
// hold box is shown in the modal editor alone, so only that editor puts the speed back to 1.
// Container is already null while the view is being deleted, so code that runs meanwhile finds no
// view.
void TfrmWaveEditor::ReleaseView()
{
    if (released_) return;
    released_ = true;
    if (!cbxHoldSpeed->isHidden()) MasterSpeed = 1.0f;
    delete std::exchange(Container, nullptr);
}

// The loop mode is set before playing starts, so the play-back begins with the mode of the button
// that was clicked.
void TfrmWaveEditor::Transport(int loopMode)
{
    if (!Document) return;
    Document->SetLoopMode(uint8_t(loopMode));
    Document->SetPlaying(true);
    RefreshState();
}

void TfrmWaveEditor::StopAll()
{
    if (!Document) return;
    Document->SetPlaying(false);
    Document->SetRecording(false);
    RefreshState();
}

// Passes the name, such as cut or fadein, to the shared callback. The window does not know what a
// command changed, so it refreshes afterwards in any case.
void TfrmWaveEditor::RunCommand(const char* command)
{
    const files::DocumentCommands& commands = files::CurrentDocumentCommands();
    if (Document && commands.Execute) commands.Execute(*Document, command);
    RefreshState();
}

void TfrmWaveEditor::PositionTick()
{
    // While playing, the play-back itself runs faster.
    if (!Document || Document->Playing()) return;
    // Half the sample rate per tick: at 44100 each tick moves 22050, or 220500 for a second of
    // holding. The division is done in integers, so 11025 gives 5512.
    const double step = double(Document->Info().WaveFormat.nSamplesPerSec / 2);
    // Fast-forward wins if both flags are set.
    if (Document->FFastForward.load())
        Document->SetPlayPosition(Document->PlayPosition() + step);
    else if (Document->FRewind.load())
        Document->SetPlayPosition(Document->PlayPosition() - step);
}

void TfrmWaveEditor::SaveClick(bool exportMode)
{
    if (!Document) return;
    Document->ExportToFormat(exportMode ? files::kExportChooseAlways : files::kExportSaveMode);
    RefreshState();
}

void TfrmWaveEditor::HandleMessage(uint32_t message)
{
    if (message == files::kEditorMsgStop) StopAll();
    if (message == files::kEditorMsgStop || message == files::kEditorMsgRefresh) RefreshState();
}

// Decides whether the window may close and asks the user where needed. The clip editor refuses
// while the document is not idle; the modal editor does too, then offers to save and leaves the
// outcome in modalOk_. A child with a host passes the closing on to the host and answers false.
// Without a document the window may close.
bool TfrmWaveEditor::FormCloseQuery()
{
    if (!Document) return true;
    const bool busy = !Document->IsIdle();
    if (Mode == files::kEditorModeWindow) {
        if (!busy) return true;
        ShowInfoMessage("Stop playback first.");
        return false;
    }
    if (Mode == files::kEditorModeModal) {
        if (busy) {
            ShowInfoMessage("Stop playback first");
            return false;
        }
        // Cleared ahead of the early returns, so that closing an unchanged document or answering
        // No makes RunModal return false.
        modalOk_ = false;
        if (!Document->EverModified()) return true;
        const TModalResult answer =
            ShowMessageDialog("Save the changes back to the sampler sample?", mtConfirmation, mbYesNoCancel, 0);
        if (answer == mrYes) {
            // Switched off for this one export and back on at both ways out, the normal one and
            // the exception. The flag belongs to the document and would otherwise stay off after
            // the window is gone.
            Document->FAskOpenExported = false;
            bool saved = false;
            try {
                saved = Document->ExportToFormat(files::kExportSaveMode);
            } catch (...) {
                Document->FAskOpenExported = true;
                throw;
            }
            modalOk_ = saved;
            Document->FAskOpenExported = true;
            Document->SetEverModified(true);
            return true;
        }
        // No closes without saving; Cancel keeps the window open.
        return answer == mrNo;
    }
    // A child of the stand-alone editor closes with its document, after the save question.
    if (Mode == files::kEditorModeChild && files::gHost.CloseActiveDocument) {
        // The host may take this window down along with the document, so no member is used after
        // this call. The false answer keeps closeEvent from going on to its own clean-up.
        files::gHost.CloseActiveDocument();
        return false;
    }
    return true;
}

void TfrmWaveEditor::closeEvent(QCloseEvent* event)
{
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    // Accepted for now; the MDI case below takes it back with ignore.
    event->accept();
    if (Mode == files::kEditorModeModal) {
        // The modal loop ends; the document frees the window afterwards.
        if (modalLoop_) modalLoop_->quit();
        return;
    }
    // In an MDI area the window lives on minimized, with its view intact, and FormHandle::Show
    // restores it.
    if (qobject_cast<QMdiSubWindow*>(parentWidget())) {
        parentWidget()->showMinimized();
        event->ignore();
        return;
    }
    // The view is released at once, but the window only later, because it is still inside its own
    // event handler. Its destructor then finds the view gone and tells the document.
    ReleaseView();
    deleteLater();
}

// Copies status tips into the bottom line while that panel is visible. The event goes on to
// QMainWindow either way.
bool TfrmWaveEditor::event(QEvent* event)
{
    if (event->type() == QEvent::StatusTip && pnlStatus->isVisible())
        lblStatus->SetCaption(static_cast<QStatusTipEvent*>(event)->tip().toStdString());
    return QMainWindow::event(event);
}

// Works on the action that AddButton stored in the button's property. A button without one is left
// as it is.
void TfrmWaveEditor::ShowButton(QToolButton* button, bool visible)
{
    if (auto* action = qobject_cast<QAction*>(button->property("toolAction").value<QObject*>()))
        action->setVisible(visible);
}

// Test seam (see the header).
bool TfrmWaveEditor::ButtonShown(const QToolButton* button)
{
    auto* action = qobject_cast<QAction*>(button->property("toolAction").value<QObject*>());
    return action && action->isVisible();
}

// Shows the window and waits in a local event loop until closeEvent ends it. The result is true
// only if the user answered Yes to saving and the export reported success.
bool TfrmWaveEditor::RunModal()
{
    modalOk_ = false;
    // Set before show, because Qt does not apply a change of modality to a window that is already
    // visible.
    setWindowModality(Qt::ApplicationModal);
    show();
    QEventLoop loop;
    modalLoop_ = &loop;
    loop.exec();
    // The pointer refers to a local variable, so it is cleared as soon as the loop ends;
    // closeEvent tests it before calling quit.
    modalLoop_ = nullptr;
    hide();
    return modalOk_;
}
