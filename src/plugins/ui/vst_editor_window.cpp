/*
 * Wraps a plug-in's own editor in a tool window and keeps the toolbar in step with the plug-in and
 * its card. The constructor builds the toolbar, frame and timer, then Setup opens the editor
 * inside the frame, sizes the window and fills the controls and program list. A choice in the list
 * goes through ChooseProgram to the owner or the plug-in; changes from the host arrive with
 * suppress_ set, so they are not sent back. Menu commands act on the card. Closing tells the host
 * first, and the deferred destructor then closes the plug-in's editor.
 */
#include "plugins/ui/vst_editor_window.h"

#include <QtCore/QTimer>
#include <QtGui/QCloseEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>

#include "foundation/settings.h"
#include "platform/qt/qt_strings.h"
#include "platform/user_interface.h"
#include "plugins/card_hooks.h"
#include "plugins/dsp_plugin_x.h"
#include "plugins/menu_items.h"
#include "themes/ui/theme_gui_window.h"
#include "themes/value_controls.h"

namespace cards {
// Not owned here. The actions of a built menu hold a copy of this pointer, so the struct has to
// outlive any menu that can still be clicked.
VstPCKeyboard* RackPCKeyboard = nullptr;

namespace {
// The platform is checked before anything is built, because the constructor already hands the
// plug-in a window id, which is an X11 id only under xcb.
std::unique_ptr<VstEditorWindow> MakeEditor(TVSTPlugin& Host)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    return std::make_unique<TAForm_VSTPlugin>(Host);
}

// One value box of the toolbar. Parameter is both the id the card is asked about and the key
// RefreshControl looks up; Left is in pixels within the control body.
struct ToolbarControl {
    const char* Caption;
    int32_t Parameter;
    float Maximum;
    int32_t Left;
};
constexpr ToolbarControl kToolbarControls[] = {{"VOL", 0, 127, 8},  {"PAN", 1, 127, 58},   {"MUTE", 2, 1, 108},
                                               {"SOLO", 3, 1, 158}, {"BYPASS", 4, 1, 208}, {"GAIN", 10, 1502, 258}};
// The strip starts just below the buttons, which end at 2 + 18 = 20, and ends at 21 + 34 = 55,
// inside the toolbar's 57 pixels. Changing one of these means checking kToolbarHeight too.
constexpr int kControlsWidth = 312, kControlsHeight = 34, kControlsTop = 21;

// The check box and the menu item share this stored setting; it counts as on until something is
// written.
bool PlayKeyboardSetting() { return IniReadBool("SYNTH", "VSTPCKEYBOARD", true); }

constexpr const char* kRecoverMessage =
    "Previous Tolvane had bug when saving banks. It does'nt affect VST saved in project or Brenmoor VST "
    "plugins.\n\nThis command will recover .fxb banks you saved from your non-Brenmoor VST's using Tolvane. Use "
    "this command only for fxb saved with Tolvane 1.69 or previous versions.";
} // namespace

void InstallVstEditor() { Hooks().CreateVstEditor = MakeEditor; }
} // namespace cards

using plat::qt::ToQString;

// Setup comes last because it uses the frame, toolbar, program list and check box created above
// it. The window has no parent, so its lifetime is not tied to another widget.
TAForm_VSTPlugin::TAForm_VSTPlugin(TVSTPlugin& Host)
    : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint), host_(Host)
{
    setWindowTitle(QStringLiteral("VST Plugin"));
    resize(588, 341);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    setPalette(p);

    toolbar_ = new QWidget(this);
    toolbar_->setAutoFillBackground(true);
    QPalette tp = toolbar_->palette();
    tp.setColor(QPalette::Window, QColor(192, 192, 192));
    toolbar_->setPalette(tp);
    toolbar_->setGeometry(0, 0, width(), kToolbarHeight);

    menu_ = new QMenu(this);
    auto* menuButton = new QPushButton(QStringLiteral("MENU"), toolbar_);
    menuButton->setGeometry(2, 2, 42, 18);
    connect(menuButton, &QPushButton::clicked, this,
            [this, menuButton] { menu_->popup(menuButton->mapToGlobal(QPoint(0, menuButton->height()))); });
    auto* soundOff = new QPushButton(QStringLiteral("Sound Off"), toolbar_);
    soundOff->setToolTip(QStringLiteral("All sound off on the plugin"));
    soundOff->setGeometry(45, 2, 74, 18);
    connect(soundOff, &QPushButton::clicked, this, [this] { host_.AllSoundOff(0); });
    programs_ = new QComboBox(toolbar_);
    programs_->setToolTip(QStringLiteral("VST Program index for selected bank."));
    programs_->setPlaceholderText(QStringLiteral("Choose Program..."));
    programs_->setGeometry(121, 2, 174, 18);
    // This signal fires for code-made index changes as well as for the user's. StepProgram relies
    // on that, while the host-side methods mask it with suppress_.
    connect(programs_, &QComboBox::currentIndexChanged, this, [this](int i) { ChooseProgram(i); });
    auto* previous = new QPushButton(QStringLiteral("<"), toolbar_);
    previous->setGeometry(298, 2, 22, 18);
    connect(previous, &QPushButton::clicked, this, [this] { StepProgram(-1); });
    auto* next = new QPushButton(QStringLiteral(">"), toolbar_);
    next->setGeometry(322, 2, 22, 18);
    connect(next, &QPushButton::clicked, this, [this] { StepProgram(1); });
    // Routes the PC keyboard to the plug-in once the rack has one.
    playKeyboard_ = new QCheckBox(QStringLiteral("Play PC Keyboard"), toolbar_);
    playKeyboard_->setToolTip(
        QStringLiteral("Specifies to route PC Keyboard strokes as note on/off events to the plugin."));
    playKeyboard_->setGeometry(350, 2, 120, 18);
    playKeyboard_->hide();
    playKeyboard_->setEnabled(false);
    // Connected to clicked, which setChecked does not emit, so Setup and the menu can update the
    // box without writing the setting again.
    connect(playKeyboard_, &QCheckBox::clicked, this, [](bool on) { IniWriteBool("SYNTH", "VSTPCKEYBOARD", on); });
    // Rebuilt at each opening, so check marks, enabled states and the items shown follow the
    // card's state at that moment.
    connect(menu_, &QMenu::aboutToShow, this, [this] {
        menu_->clear();
        auto model = BuildToolsMenu();
        themes::FillQMenu(*menu_, model, *model);
    });
    rebuild_ = new QTimer(this);
    rebuild_->setInterval(200);
    // The third tick does the work, about 3 x 200 = 600 ms after the last RebuildProgramsLater,
    // and stops the timer so that the rebuild runs once.
    connect(rebuild_, &QTimer::timeout, this, [this] {
        if (++rebuildTicks_ < 3) return;
        rebuild_->stop();
        RebuildPrograms();
    });

    // The plug-in draws into this native child through its X11 window id.
    frame_ = new QWidget(this);
    // The plug-in needs a real window of its own to draw into; the second attribute keeps Qt from
    // turning the frame's ancestors into native windows as a side effect.
    frame_->setAttribute(Qt::WA_NativeWindow);
    frame_->setAttribute(Qt::WA_DontCreateNativeAncestors);
    frame_->resize(320, 240);
    Setup();
}

TAForm_VSTPlugin::~TAForm_VSTPlugin()
{
    // Cleared first so that signals or moves during teardown no longer reach the card or the
    // plug-in.
    ready_ = false;
    // The controls' callbacks hold the card pointer, so they go before the editor closes. The null
    // makes a RefreshControl that arrives during effEditClose return at once.
    delete controls_;
    controls_ = nullptr;
    // Sent while frame_ still exists: the base class deletes child widgets only after this body,
    // so the plug-in can detach from a live window.
    if (open_) host_.Dispatcher(effEditClose, 0, 0, nullptr, 0);
    host_.EditorOpen = false;
}

// Null when the plug-in has no owner or the owner is of another kind, so callers need a path
// without a card.
TDSPPLuginX* TAForm_VSTPlugin::Card() const { return dynamic_cast<TDSPPLuginX*>(host_.Owner); }

void TAForm_VSTPlugin::Setup()
{
    TDSPPLuginX* card = Card();
    // Mode 2 is the menu's "No"; modes 0 and 1 keep the flag given in the constructor. Changing a
    // flag may recreate the native window, so this precedes taking the id.
    if (card && card->StayOnTopMode == 2) setWindowFlag(Qt::WindowStaysOnTopHint, false);
    const auto id = frame_->winId();
    host_.Dispatcher(effEditOpen, 0, 0, reinterpret_cast<void*>(id), 0);
    open_ = true;
    // Negative sizes make SizeTo ask the plug-in for its rectangle, here once its editor is open.
    SizeTo(-1, -1);
    setWindowTitle(ToQString("VST: " + (card ? card->ProductString : host_.Name)));
    SetupControls();
    ProgramsChanged();
    // Set only after the list is filled, so opening the editor does not itself choose a program or
    // record a position.
    ready_ = true;
    playKeyboard_->setChecked(cards::PlayKeyboardSetting());
}

void TAForm_VSTPlugin::SetupControls()
{
    TDSPPLuginX* card = Card();
    controls_ = new TSPThemeGUIWindow(toolbar_);
    controls_->setGeometry(0, cards::kControlsTop, cards::kControlsWidth, cards::kControlsHeight);
    controls_->Body->Width = cards::kControlsWidth;
    controls_->Body->Height = cards::kControlsHeight;
    // Without a card the panel stays empty but exists, so controls_ is non-null from here until
    // the destructor.
    if (!card) return;
    controls_->OnGetValue = [card](TSPThemeGUIControl* c, float& v) { card->ControlGetValue(c, v); };
    controls_->OnSetValue = [card](TSPThemeGUIControl* c, float& v) { card->ControlSetValue(c, v); };
    // The card's caption wins; the table's is used only when the card leaves the text empty, so
    // parameter 10 then reads "GAIN".
    controls_->OnGetCaption = [card](TSPThemeGUIControl* c, std::string& t) {
        card->ControlGetCaption(c, t);
        if (!t.empty()) return;
        for (const auto& k : cards::kToolbarControls)
            if (k.Parameter == c->ParamIndex) t = k.Caption;
    };
    controls_->OnGetValueText = [card](TSPThemeGUIControl* c, std::string& t, float v) { card->GetValueText(c, t, v); };
    controls_->OnGetChoices = [card](TSPThemeGUIControl* c, TCtrlChoicesArray& ch, int32_t& n) {
        card->GetChoices(c, ch, n);
    };
    controls_->ConnectBody();
    for (const auto& k : cards::kToolbarControls)
        controls_->AddControl(ckValueBox, nullptr, k.Parameter, k.Left, 16, 0, 0, k.Caption, 0, k.Maximum, 1);
    controls_->ConnectBody();
    for (const auto& k : cards::kToolbarControls)
        RefreshControl(k.Parameter);
}

// Only the first show computes a position; later ones leave the window where the user moved it.
void TAForm_VSTPlugin::ShowWindow()
{
    if (!placed_) Place();
    show();
    raise();
}

// Passes the card's remembered corner, the window size and the screen sizes to PlaceEditorWindow,
// which yields the corner to use. The figures in cards::Screen apply only when Qt reports no
// screen. It runs after Setup, so width() and height() already fit the plug-in.
void TAForm_VSTPlugin::Place()
{
    placed_ = true;
    TDSPPLuginX* card = Card();
    cards::ScreenSize s = cards::Screen;
    if (const QScreen* at = screen()) {
        s.ScreenWidth = at->geometry().width();
        s.ScreenHeight = at->geometry().height();
        s.DesktopWidth = at->virtualGeometry().width();
        s.DesktopHeight = at->virtualGeometry().height();
    }
    int32_t left = 0, top = 0;
    cards::PlaceEditorWindow(card ? card->EditorLeft : -10000, card ? card->EditorTop : -10000, width(), height(), s,
                             left, top);
    move(left, top);
}

void TAForm_VSTPlugin::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    TDSPPLuginX* card = Card();
    // Only moves of a visible, fully set up window are remembered. The move made by Place before
    // the first show is therefore not stored as if the user had chosen it.
    if (!ready_ || !isVisible() || !card) return;
    card->EditorLeft = x();
    card->EditorTop = y();
}

// Sizes the frame to the editor and the window around it. If either value is negative, both come
// from the plug-in, and a null rectangle leaves all sizes as they were. An editor of 500 x 300 on
// a 1920 x 1080 desktop gives a window of 520 x 395, since 57 + 300 + 38 = 395.
void TAForm_VSTPlugin::SizeTo(int32_t Width, int32_t Height)
{
    if (Width < 0 || Height < 0) {
        ERect* rect = nullptr;
        host_.Dispatcher(effEditGetRect, 0, 0, &rect, 0);
        if (!rect) return;
        Width = rect->right - rect->left;
        Height = rect->bottom - rect->top;
    }
    Width = std::max(Width, 1);
    Height = std::max(Height, 1);
    frame_->resize(Width, Height);
    const QRect desk = screen() ? screen()->availableGeometry() : QRect(0, 0, 1920, 1080);
    // The floor of 378 keeps the toolbar's buttons in view for small editors, as the ">" button
    // ends at 322 + 22 = 344. An editor as wide as the desktop or wider gets the desktop's width
    // less 20.
    const int w = Width > 377 ? (Width < desk.width() ? Width + 20 : desk.width() - 20) : 378;
    const int h = Height > desk.height() ? desk.height() : kToolbarHeight + Height + 38;
    resize(w, h);
    // Called directly because resize may bring no event: the window may be hidden, or keep its
    // size while the frame changes. Editors 200 and 300 wide both give a 378 wide window.
    CentreFrame();
}

// Centres the frame in the area below the toolbar. In a 520 x 395 window a 500 x 300 frame lands
// at left 10 and top 57 + (338 - 300) / 2 = 76. A frame too large for a direction is pinned to the
// left or the toolbar's edge, so its top-left corner stays visible.
void TAForm_VSTPlugin::CentreFrame()
{
    toolbar_->setGeometry(0, 0, width(), kToolbarHeight);
    const int free = height() - kToolbarHeight;
    const int left = frame_->width() < width() ? (width() - frame_->width()) / 2 : 0;
    const int top = frame_->height() <= free ? kToolbarHeight + (free - frame_->height()) / 2 : kToolbarHeight;
    frame_->move(left, top);
}

void TAForm_VSTPlugin::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    CentreFrame();
}

// Deletion is deferred because this runs inside the window's own event handling, possibly from its
// own menu action; the destructor runs later from the event loop.
void TAForm_VSTPlugin::closeEvent(QCloseEvent* event)
{
    event->accept();
    host_.EditorClosed();
    deleteLater();
}

// Gives -1 when no program is selected.
int32_t TAForm_VSTPlugin::SelectedProgram() const { return programs_->currentIndex(); }

// Includes the index prefix added by ProgramsChanged: program 4 named "Piano" gives "4-Piano".
std::string TAForm_VSTPlugin::SelectedProgramText() const { return plat::qt::FromQString(programs_->currentText()); }

// Refills the list and reselects the current program, asking the owner for it if there is one and
// the plug-in otherwise. suppress_ spans the whole refill, since clearing and selecting both emit
// index changes that would otherwise be taken as the user's choice.
void TAForm_VSTPlugin::ProgramsChanged()
{
    suppress_ = true;
    programs_->clear();
    const int32_t n = host_.Effect ? host_.Effect->numPrograms : 0;
    for (int32_t i = 0; i < n; ++i) {
        std::string name;
        host_.GetProgramNameIndexed(i, name);
        programs_->addItem(ToQString(std::to_string(i) + "-" + name));
    }
    const int32_t current = host_.Owner ? host_.Owner->OwnerProgram() : host_.GetProgram();
    if (current >= 0 && current < n) programs_->setCurrentIndex(current);
    suppress_ = false;
}

// Shows a program that was chosen elsewhere without sending it on; an index outside the list is
// ignored.
void TAForm_VSTPlugin::SelectProgram(int32_t Program)
{
    if (Program < 0 || Program >= programs_->count()) return;
    suppress_ = true;
    programs_->setCurrentIndex(Program);
    suppress_ = false;
}

void TAForm_VSTPlugin::RefreshControl(int32_t Index)
{
    // Null until SetupControls has run and again during destruction, when a callback from the
    // plug-in may still ask for a repaint.
    if (!controls_) return;
    if (TSPThemeGUIControl* c = controls_->FindControl(Index)) c->Invalidate(false);
}

void TAForm_VSTPlugin::RebuildPrograms() { ProgramsChanged(); }

// A further call while one is pending restarts both the count and the timer, so a burst of changes
// ends in one rebuild.
void TAForm_VSTPlugin::RebuildProgramsLater()
{
    rebuildTicks_ = 0;
    rebuild_->start();
}

bool TAForm_VSTPlugin::RebuildPending() const { return rebuild_->isActive(); }

// Reached only from a menu item that exists when there is a card, so the card is used unchecked.
// The dialogs come before the lock, which is thus not held while the user decides.
void TAForm_VSTPlugin::RecoverBank()
{
    TDSPPLuginX* card = Card();
    ShowInfoMessage(cards::kRecoverMessage);
    plat::FileDialogOptions o;
    o.title = "Recover Bank";
    o.defaultExt = "fxb";
    o.filter = "Bank(*.fxb)|*.fxb";
    o.initialDir = card->GetPresetFolder();
    o.mustExist = true;
    std::string file;
    if (!plat::CurrentUserInterface().ChooseOpenFile(o, file)) return;
    bool loaded = false;
    {
        const cards::CommandLock lock(*card);
        // If the lock is not obtained the load is skipped and the song is not marked modified.
        loaded = lock && card->LoadBankFile(file, true);
    }
    if (loaded) card->MarkModified();
}

// Without a card the menu holds only Close. With one, the commands capture the raw card pointer,
// so a model must not be used after its card is gone.
std::shared_ptr<TMenuItemModel> TAForm_VSTPlugin::BuildToolsMenu()
{
    using cards::AddItem;
    using cards::AddSeparator;
    auto model = std::make_shared<TMenuItemModel>();
    TMenuItemModel& m = *model;
    TDSPPLuginX* card = Card();
    if (card) {
        // Each command marks the song modified only when it changed something.
        auto when = [card](bool changed) {
            if (changed) card->MarkModified();
        };
        AddItem(m, "Rename Preset", [this, card, when] {
            when(card->RenameProgram(card->CurrentProgram));
            RebuildProgramsLater();
        });
        AddItem(m, "Copy Preset", [this, card, when] {
            // A copy counts as a change only if the current program moved, so the index is noted
            // before the call.
            const int32_t before = card->CurrentProgram;
            card->CopyProgram(-1);
            RebuildPrograms();
            when(card->CurrentProgram != before);
            RebuildProgramsLater();
        });
        AddItem(m, "Clear Presets", [this, card, when] {
            when(card->ClearPresets());
            RebuildProgramsLater();
        });
        AddSeparator(m);
        AddItem(m, "Load Preset", [card, when] { when(card->OpenPresetDialog()); });
        AddItem(m, "Load Bank", [card, when] { when(card->OpenBankDialog()); });
        AddItem(m, "Save Preset", [card, when] { when(card->SavePresetDialog()); });
        AddItem(m, "Save Bank", [card, when] { when(card->SaveBankDialog()); });
        AddItem(m, "Load Default Bank", [card, when] {
            if (!ConfirmYesNo("Load default bank?")) return;
            const cards::CommandLock lock(*card);
            if (lock) when(card->LoadBankFile(card->GetFactoryBankPath(), false));
        });
        AddItem(m, "Recover Bank...", [this] { RecoverBank(); });
        AddSeparator(m);
        // Cards that process files get none of the controller, track, port and stay-on-top items.
        if (!card->FileProcessing) {
            const cards::CardHooks& hooks = cards::Hooks();
            // Items whose window or song command is not installed stay disabled.
            AddItem(m, "Controllers...", [card] { card->ShowControllerMap(); })->Enabled =
                bool(hooks.ShowControllerMap);
            TMenuItemModel& top = *AddItem(m, "Stay On Top");
            const char* modes[] = {"Default", "Yes", "No"};
            for (int32_t mode = 0; mode < 3; ++mode)
                AddItem(
                    top, modes[mode],
                    [card, mode] {
                        // Only stored here; Setup reads it when the next window is created, hence
                        // the message.
                        card->StayOnTopMode = mode;
                        ShowInfoMessage("Close and re-open the panel for this change to take effect.");
                    },
                    card->StayOnTopMode == mode, mode);
            AddItem(m, "Scale Parameter", [card, when] { when(card->ScaleParameter()); })->Enabled =
                bool(hooks.ScaleDialog);
            AddItem(m, "Write Controllers To Track", [card, when] {
                // The hook is tested again at click time, as Enabled reflects only the moment the
                // menu was built.
                if (cards::Hooks().WriteControllersToTrack) when(cards::Hooks().WriteControllersToTrack(*card));
            })->Enabled = bool(hooks.WriteControllersToTrack);
            AddItem(m, "Change Plugin Port", [card, when] {
                if (cards::Hooks().ChangePluginPort) when(cards::Hooks().ChangePluginPort(*card));
            })->Enabled = bool(hooks.ChangePluginPort);
            AddSeparator(m);
        }
        if (cards::VstPCKeyboard* keyboard = cards::RackPCKeyboard) {
            if (!card->FileProcessing) {
                AddItem(m, "Reset Keyboard Transpose", [keyboard] {
                    if (keyboard->ResetRootKey) keyboard->ResetRootKey();
                });
                AddItem(m, "PC Keyboard Map", [keyboard] {
                    if (keyboard->ShowKeyMap) keyboard->ShowKeyMap();
                });
                AddItem(
                    m, "Play Keyboard",
                    [this] {
                        // Toggles the stored setting rather than the box, then brings the box into
                        // line.
                        const bool on = !cards::PlayKeyboardSetting();
                        IniWriteBool("SYNTH", "VSTPCKEYBOARD", on);
                        playKeyboard_->setChecked(on);
                    },
                    cards::PlayKeyboardSetting());
            }
            card->FillKeyboardChannelMenu(*AddItem(m, "PC Keyboard Channel"));
        }
        // Close still works while a card does not answer.
        cards::GuardCardMenu(m, *card);
    }
    AddItem(m, "Close", [this] { close(); });
    return model;
}

// Ignores changes made by code, those during setup or teardown, and the -1 of an emptied list. An
// owner takes precedence over the plug-in, so it can handle the choice itself.
void TAForm_VSTPlugin::ChooseProgram(int Index)
{
    if (suppress_ || !ready_ || Index < 0) return;
    // Qt calls this from a signal, and an exception must not travel through its event loop.
    try {
        if (host_.Owner)
            host_.Owner->EditorProgramChosen(Index);
        else
            host_.SetProgram(Index);
    } catch (...) {
    }
}

// Wraps at both ends: with 8 programs, ">" at 7 goes to 0 and "<" at 0 goes to 7. With nothing
// selected (-1), ">" gives 0 and "<" gives 7. The index change itself triggers ChooseProgram.
void TAForm_VSTPlugin::StepProgram(int Delta)
{
    const int n = programs_->count();
    if (n == 0) return;
    int i = programs_->currentIndex() + Delta;
    if (i < 0) i = n - 1;
    if (i >= n) i = 0;
    programs_->setCurrentIndex(i);
}
