/*
 * Floats a built-in card's drawn body in a top-level tool window. The window wraps a toolbar and a
 * scroll area around a panel, which paints the card's body through a QtCanvas and offers it each
 * mouse event before Qt's own handling. Setup attaches the panel, sizes the window and only then
 * raises ready_, which lets moveEvent save positions to the card. Closing runs through closeEvent:
 * it raises closing_, takes the window out of the card's owning pointer and leaves the deletion to
 * the event loop. The panel holds a plain pointer to the card and the window a reference, so the
 * card must outlive both.
 */
#include "plugins/ui/dsp_editor_window.h"

#include <QtCore/QPointer>
#include <QtGui/QCloseEvent>
#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolTip>

#include "foundation/help_topics.h"
#include "foundation/settings.h"
#include "platform/qt/qt_canvas.h"
#include "platform/qt/qt_strings.h"
#include "platform/user_interface.h"
#include "plugins/card_hooks.h"
#include "plugins/menu_items.h"
#include "plugins/ui/card_window_parts.h"
#include "plugins/ui/vst_editor_window.h"
#include "themes/ui/theme_gui_window.h"
#include "widgets/ui/popup_chooser.h"
#include "widgets/ui/quick_controls.h"

using plat::qt::ToQString;

namespace cards {
namespace {
// Counted from constructor to destructor, so a closed window still waiting for its deleteLater is
// included.
std::atomic<int32_t> openEditors{0};

// Widest body that still gets the narrowest window.
constexpr int kNarrowBody = 377;
constexpr int kNarrowWindow = 378;

// The setting is shared by the editor windows while each keeps its own playKeyboard_ copy, so it
// is read again whenever a tools menu opens.
bool PlayKeyboardSetting() { return IniReadBool("SYNTH", "PARAMSPCKEYBOARD", true); }

std::unique_ptr<EditorWindow> MakeEditorWindow(TDSPPLuginX& Card, const std::string& Caption)
{
    // The placement the card does next reads the screen the window opens on.
    if (const QScreen* s = QGuiApplication::primaryScreen()) {
        // Two 1920-wide screens side by side give ScreenWidth 1920 but DesktopWidth 3840. Without
        // a primary screen the old values stay, and Setup falls back on them.
        Screen.ScreenWidth = s->geometry().width();
        Screen.ScreenHeight = s->geometry().height();
        Screen.DesktopWidth = s->virtualGeometry().width();
        Screen.DesktopHeight = s->virtualGeometry().height();
    }
    return std::make_unique<TDSPEditorWindow>(Card, Caption);
}
} // namespace

EditorWindowHooks& EditorHooks()
{
    // Built on the first call. Activated stays empty until a program fills it, which is why
    // changeEvent tests it before calling.
    static EditorWindowHooks hooks;
    return hooks;
}

void InstallEditorWindows() { Hooks().CreateEditorWindow = MakeEditorWindow; }

int32_t OpenEditorWindows() { return openEditors.load(); }

void CloseEditorWindows()
{
    // Taken first: freeing a window frees its menus, which are top-level widgets too.
    std::vector<QPointer<TDSPEditorWindow>> editors;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* editor = qobject_cast<TDSPEditorWindow*>(w)) editors.emplace_back(editor);
    // close() must come before the delete: closeEvent releases the window from the card's
    // unique_ptr, which would otherwise free it a second time. The deleteLater posted there is
    // dropped by Qt once the object is gone. QPointer turns null if closing one window takes
    // another with it.
    for (const QPointer<TDSPEditorWindow>& editor : editors)
        // Gone when this returns: the rack frees the cards next.
        if (editor && editor->close()) delete editor.data();
}
} // namespace cards

// ---- the panel ----

namespace {
int32_t ButtonOf(Qt::MouseButton Button) { return themes::MouseButtonOf(Button); }
uint32_t ShiftOf(const QMouseEvent& Event) { return themes::ShiftStateOf(Event); }
} // namespace

TDSPEditorPanel::TDSPEditorPanel(QWidget* Parent) : QWidget(Parent)
{
    // Qt no longer clears the background before a paint, so what the body leaves undrawn keeps its
    // old pixels.
    setAttribute(Qt::WA_OpaquePaintEvent);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    setPalette(p);
    // Moves arrive without a pressed button too, so the body can follow a hovering mouse.
    setMouseTracking(true);
}

TDSPEditorPanel::~TDSPEditorPanel()
{
    // Raised first, so that PaintRect, PopupMenu and paintEvent do nothing from here on. The body
    // belongs to the card and can outlive the panel, so the callbacks that captured this are cut
    // below. Body() reads through card_, so the card must still exist.
    destroying_ = true;
    if (TSPThemeGUIBody* body = Body()) {
        body->Active = false;
        body->OnGetWindowHandle = nullptr;
        body->OnInvalidate = nullptr;
        body->HintControl = nullptr;
    }
    if (CapturedControl) CapturedControl = nullptr;
}

void TDSPEditorPanel::Attach(TDSPPLuginX& Card)
{
    // The size is set even for a card without a body; such a panel stays blank. The callbacks go
    // in before Invalidate(true), because that first repaint request reaches update() through
    // OnInvalidate.
    card_ = &Card;
    resize(Card.EditorWidth, Card.EditorHeight);
    TSPThemeGUIBody* body = Body();
    if (!body) return;
    body->OnGetWindowHandle = [this](TSPThemeGUIControl*, themes::GUIHost*& host) {
        host = destroying_ ? nullptr : this;
    };
    // The repaint comes from the event loop; it is never spun here.
    body->OnInvalidate = [this](TSPThemeGUIControl*) {
        if (!destroying_) update();
    };
    body->HintControl = this;
    body->Active = true;
    body->Invalidate(true);
}

void TDSPEditorPanel::PaintRect(const KRect& Rect)
{
    if (!destroying_) update(QRect(Rect.Left, Rect.Top, Rect.Width(), Rect.Height()));
}

// Does not block: popup() returns at once and the menu frees itself when it closes. The guard is
// applied to the model before FillQMenu turns that model into Qt actions.
void TDSPEditorPanel::PopupMenu(std::shared_ptr<TMenuItemModel> Menu, TPoint At)
{
    if (destroying_ || !Menu) return;
    auto* popup = new QMenu(this);
    popup->setObjectName(QStringLiteral("PopupMenu"));
    popup->setAttribute(Qt::WA_DeleteOnClose);
    // A card that hangs in its render is named, and the chosen item changes nothing.
    if (card_) cards::GuardCardMenu(*Menu, *card_);
    themes::FillQMenu(*popup, Menu, *Menu);
    popup->popup(mapToGlobal(QPoint(At.X, At.Y)));
}

// Runs modally. A Selected outside the list starts on row 0, and cancelling leaves it untouched.
// With an empty list, Ok stores -1 in Selected and returns false.
bool TDSPEditorPanel::ChooseFromList(const std::vector<std::string>& Items, int32_t& Selected, TPoint At)
{
    TAForm_QuickPopup dialog(this);
    for (const std::string& text : Items)
        dialog.lbItems->addItem(ToQString(text));
    dialog.lbItems->setCurrentRow(Selected >= 0 && Selected < int32_t(Items.size()) ? Selected : 0);
    dialog.move(mapToGlobal(QPoint(At.X, At.Y)));
    if (dialog.ShowModal() != mrOk) return false;
    Selected = dialog.lbItems->currentRow();
    return Selected >= 0;
}

// Shares the one widget cursor with SetCursorShape, so the last call wins; showing the cursor
// again brings back the inherited shape, not an earlier hand.
void TDSPEditorPanel::ShowCursor(bool Visible)
{
    if (Visible)
        unsetCursor();
    else
        setCursor(Qt::BlankCursor);
}

void TDSPEditorPanel::SetCursorShape(themes::CursorShape Shape)
{
    if (Shape == themes::CursorShape::Hand)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

void TDSPEditorPanel::SetCursorPos(TPoint At) { QCursor::setPos(mapToGlobal(QPoint(At.X, At.Y))); }

std::string TDSPEditorPanel::Hint() const { return plat::qt::FromQString(toolTip()); }

void TDSPEditorPanel::SetHint(const std::string& Text) { setToolTip(ToQString(Text)); }

void TDSPEditorPanel::CancelHint() { QToolTip::hideText(); }

void TDSPEditorPanel::paintEvent(QPaintEvent*)
{
    TSPThemeGUIBody* body = Body();
    if (destroying_ || !body) return;
    // The whole body is drawn each time; Qt clips the painter to the area that update() queued.
    QPainter painter(this);
    plat::qt::QtCanvas canvas(painter);
    body->PaintTo(canvas);
}

void TDSPEditorPanel::mousePressEvent(QMouseEvent* Event)
{
    bool handled = false;
    // Panel coordinates are also body coordinates, however far the scroll area has moved.
    // Fractions are rounded, so 10.6 becomes 11.
    const QPoint p = Event->position().toPoint();
    if (TSPThemeGUIBody* body = Body())
        body->MouseDown(ButtonOf(Event->button()), ShiftOf(*Event), p.x(), p.y(), handled);
    // A handled press stops here. Otherwise no control may keep the capture, and QWidget ignores
    // the event so that it travels on to the parent.
    if (handled) return;
    CapturedControl = nullptr;
    QWidget::mousePressEvent(Event);
}

void TDSPEditorPanel::mouseMoveEvent(QMouseEvent* Event)
{
    bool handled = false;
    const QPoint p = Event->position().toPoint();
    if (TSPThemeGUIBody* body = Body()) body->MouseMove(ShiftOf(*Event), p.x(), p.y(), handled);
    if (!handled) QWidget::mouseMoveEvent(Event);
}

void TDSPEditorPanel::mouseReleaseEvent(QMouseEvent* Event)
{
    bool handled = false;
    const QPoint p = Event->position().toPoint();
    if (TSPThemeGUIBody* body = Body())
        body->MouseUp(ButtonOf(Event->button()), ShiftOf(*Event), p.x(), p.y(), handled);
    if (!handled) QWidget::mouseReleaseEvent(Event);
}

// ---- the window ----

TDSPEditorWindow::TDSPEditorWindow(TDSPPLuginX& Card, const std::string& Caption)
    : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint), card_(Card)
{
    ++cards::openEditors;
    setWindowTitle(ToQString(Caption));
    setObjectName(QStringLiteral("DSPEditorWindow"));

    toolbar_ = new QWidget(this);
    toolbar_->setObjectName(QStringLiteral("pnlToolbar"));
    tools_ = new QMenu(this);
    tools_->setObjectName(QStringLiteral("pmTools"));
    // The two numbers are left edge and width: 48 + 20 leaves a gap of 2 before 70, and the last
    // button ends at 158, just before the program box at 162. The menu button has no action here
    // because its popup needs menuButton_, which is set only afterwards; it must stay first for
    // front() to find it.
    const cards::ToolButton buttons[] = {
        {"btnMenu", "Menu", "", 2, 44, {}},
        {"QuickButton2", "<", "", 48, 20, [this] { StepProgram(-1); }},
        {"QuickButton3", ">", "", 70, 20, [this] { StepProgram(1); }},
        {"QuickButton1", "?", "Select a random preset off disk", 94, 20, [this] { StepPresetFile(0); }},
        {"QuickButton4", "-", "Select prev preset off disk", 116, 20, [this] { StepPresetFile(-1); }},
        {"QuickButton5", "+", "Select next preet off disk", 138, 20, [this] { StepPresetFile(1); }},
    };
    menuButton_ = cards::AddToolButtons(*toolbar_, buttons, 3).front();
    connect(menuButton_, &QPushButton::clicked, this,
            [this] { tools_->popup(menuButton_->mapToGlobal(QPoint(0, menuButton_->height()))); });
    programs_ = cards::AddProgramBox(*toolbar_);
    programs_->setGeometry(162, 3, 200, 20);
    // A pick in the list and the setCurrentIndex call in StepProgram both reach the card by this
    // one route.
    connect(programs_, &QComboBox::currentIndexChanged, this, [this](int i) { ChooseProgram(i); });
    // Rebuilt at every opening, so ticks and available hooks are current. playKeyboard_ is read
    // before BuildToolsMenu, which uses it for the tick, and toolsModel_ keeps the model alive
    // while the menu is in use.
    connect(tools_, &QMenu::aboutToShow, this, [this] {
        playKeyboard_ = cards::PlayKeyboardSetting();
        tools_->clear();
        toolsModel_ = BuildToolsMenu();
        themes::FillQMenu(*tools_, toolsModel_, *toolsModel_);
    });

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("sbEditor"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Made without a parent because setWidget takes ownership; the panel is destroyed with the
    // window's children.
    panel_ = new TDSPEditorPanel(nullptr);
    scroll_->setWidget(panel_);
    Setup();
}

TDSPEditorWindow::~TDSPEditorWindow()
{
    closing_ = true;
    ready_ = false;
    --cards::openEditors;
}

void TDSPEditorWindow::Setup()
{
    setWhatsThis(QString::number(card_.HelpContext));
    panel_->Attach(card_);
    const int pw = card_.EditorWidth, ph = card_.EditorHeight;
    QRect screen(0, 0, cards::Screen.ScreenWidth, cards::Screen.ScreenHeight);
    if (const QScreen* s = QGuiApplication::primaryScreen()) screen = s->geometry();
    // A body of 377 gets a window of 378, and one of 600 gets 612. On a 1920 screen a body of 1910
    // would need 1922, so it gets 1880 and scrolls.
    const int w =
        pw <= cards::kNarrowBody ? cards::kNarrowWindow : (pw + 12 < screen.width() ? pw + 12 : screen.width() - 40);
    // A body 400 high gives 26 + 400 + 30 = 456. One higher than a 1080 screen gives 1060.
    const int h = ph > screen.height() ? screen.height() - 20 : kToolbarHeight + ph + 30;
    resize(w, h);
    toolbar_->setGeometry(0, 0, w, kToolbarHeight);
    scroll_->setGeometry(0, kToolbarHeight, w, h - kToolbarHeight);
    playKeyboard_ = cards::PlayKeyboardSetting();
    FillPrograms();
    const std::string& name = card_.EffectName;
    const std::string& product = card_.ProductString;
    // Replaces the caption given to the constructor. Name "Delay" with product "Echo" gives
    // "Native : (Delay) - Echo"; an equal or empty product gives "Native : Delay".
    setWindowTitle(
        ToQString(name != product && !product.empty() ? "Native : (" + name + ") - " + product : "Native : " + name));
    ready_ = true;
}

void TDSPEditorWindow::SetPosition(int32_t Left, int32_t Top) { move(Left, Top); }

// Changing a window flag makes Qt hide a visible window, so Show has to follow.
void TDSPEditorWindow::SetStayOnTop(bool On) { setWindowFlag(Qt::WindowStaysOnTopHint, On); }

void TDSPEditorWindow::Show()
{
    show();
    raise();
    activateWindow();
}

void TDSPEditorWindow::RefreshView()
{
    if (!closing_) panel_->update();
}

void TDSPEditorWindow::RefreshProgramList()
{
    if (!closing_) FillPrograms();
}

void TDSPEditorWindow::FillPrograms() { cards::FillProgramBox(*programs_, card_); }

void TDSPEditorWindow::ChooseProgram(int Index)
{
    // Refused, the list shows the program the card kept.
    if (!closing_ && !cards::ChooseProgram(card_, Index)) FillPrograms();
}

void TDSPEditorWindow::StepProgram(int Delta)
{
    // With 8 programs, "<" on index 0 gives -1 and wraps to 7, and ">" on 7 gives 8 and wraps to
    // 0. The card changes through the box's signal, so with a single program nothing is sent.
    const int n = programs_->count();
    if (closing_ || n == 0) return;
    int i = programs_->currentIndex() + Delta;
    if (i < 0) i = n - 1;
    if (i >= n) i = 0;
    programs_->setCurrentIndex(i);
}

void TDSPEditorWindow::StepPresetFile(int Direction)
{
    if (closing_) return;
    // A named local, so the lock lasts until StepPresetFile returns. If it is not obtained, the
    // click is dropped.
    const cards::CommandLock lock(card_);
    if (lock) card_.StepPresetFile(Direction);
}

std::shared_ptr<TMenuItemModel> TDSPEditorWindow::BuildToolsMenu()
{
    using cards::AddItem;
    using cards::AddSeparator;
    auto model = std::make_shared<TMenuItemModel>();
    TMenuItemModel& m = *model;
    // The actions run long after this method returns. They capture the card object itself through
    // this reference, not the local name.
    TDSPPLuginX& card = card_;
    const bool rackItems = !card.FileProcessing;
    const cards::CardHooks& hooks = cards::Hooks();
    cards::VstPCKeyboard* keyboard = cards::RackPCKeyboard;
    auto modified = [&card](bool changed) {
        if (changed) card.MarkModified();
    };
    // After a copy the list shows the new names, the current program still chosen.
    cards::AddPresetItems(
        m, card, [this] { FillPrograms(); }, "Copy Preset To Index", true);
    AddSeparator(m);
    if (keyboard) {
        AddItem(
            m, "Play PC keyboard",
            [this] {
                // Flips the member and saves it; the tick follows when the menu is next built.
                playKeyboard_ = !playKeyboard_;
                IniWriteBool("SYNTH", "PARAMSPCKEYBOARD", playKeyboard_);
            },
            playKeyboard_);
        if (rackItems) {
            AddItem(m, "Show PC Keyboard Map", [keyboard] {
                if (keyboard->ShowKeyMap) keyboard->ShowKeyMap();
            });
            AddItem(m, "Reset PC keyboard Transpose To C4", [keyboard] {
                if (keyboard->ResetRootKey) keyboard->ResetRootKey();
            });
        }
        AddSeparator(m);
    }
    // A hook is tested while the menu is built and called untested on the click, so it must stay
    // set while the menu is open.
    if (rackItems) {
        if (hooks.ScaleDialog) AddItem(m, "Scale Parameter", [&card, modified] { modified(card.ScaleParameter()); });
        if (hooks.WriteControllersToTrack)
            AddItem(m, "Write Controllers To Track", [&card] { cards::Hooks().WriteControllersToTrack(card); })->Hint =
                cards::kWriteControllersHint;
        if (hooks.ChangePluginPort)
            AddItem(m, "Change Plugin Port", [&card] { cards::Hooks().ChangePluginPort(card); })->Hint =
                "Select your own port number for the plugin ...";
    }
    AddItem(m, "Reload Default Sub Preset Banks", [&card] {
        if (!ConfirmYesNo("Reload default sub presets? It will erase any you made in this bank. If you want to keep "
                          "them, save the bank/s first."))
            return;
        card.LoadAllSubPresetBanks();
        card.MarkModified();
    });
    // Help and Close still work while a card does not answer.
    cards::GuardCardMenu(m, card);
    AddItem(m, "Help...", [&card] { ApplicationHelpCommand(kHelpCommandContext, card.HelpContext); });
    AddItem(m, "Close", [this] { close(); });
    return model;
}

void TDSPEditorWindow::moveEvent(QMoveEvent* Event)
{
    QWidget::moveEvent(Event);
    // Moves made while setting up, hidden or closing are not the user's and are not saved. x() and
    // y() include the frame, as move() in SetPosition does, so a saved place restores exactly.
    if (!ready_ || closing_ || !isVisible()) return;
    card_.EditorLeft = x();
    card_.EditorTop = y();
}

void TDSPEditorWindow::changeEvent(QEvent* Event)
{
    QWidget::changeEvent(Event);
    // Qt sends this event on gaining and on losing activation; only the gain is passed on.
    if (Event->type() != QEvent::ActivationChange || closing_ || !isActiveWindow()) return;
    if (const auto& activated = cards::EditorHooks().Activated) activated(card_);
}

void TDSPEditorWindow::closeEvent(QCloseEvent* Event)
{
    Event->accept();
    if (closing_) return;
    // Set before the card is told, so a second close during NotifyEditorClosed is merely accepted.
    closing_ = true;
    // The card forgets the window first; the event loop frees it after this handler.
    if (card_.Editor.get() == this) {
        (void)card_.Editor.release();
        card_.NotifyEditorClosed(0);
        // The close may come from the Close item of tools_, a child of this window, whose action
        // is still running.
        deleteLater();
    }
}
