/*
 * Shows an on-screen MIDI keyboard with strips, an XY pad, menus and a picture of the keys. Input
 * from the mouse, the PC keyboard and the menus goes to controller_, which sends the messages and
 * holds the pitch, strip and pad state; Refresh and the paint methods turn that state back into
 * captions and pictures. Choices are kept in the KEYBOARD and KBDX settings, and a changed strip
 * assignment takes effect through LoadStripSettings. ShowKeyboardWindow keeps one shared window,
 * which frees itself when closed.
 */
#include "app/ui/keyboard_window.h"

#include <cmath>

#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QVBoxLayout>

#include "app/ui/keyboard_settings_dialog.h"
#include "foundation/help_topics.h"
#include "foundation/settings.h"
#include "platform/qt/qt_canvas.h"
#include "plugins/dsp_plugin_x.h"
#include "widgets/colour_set.h"
#include "widgets/keyboard_destination.h"
#include "widgets/ui/pc_key_map_form.h"
#include "widgets/ui/quick_buttons.h"
#include "widgets/ui/quick_controls.h"
#include "widgets/ui/virtual_key.h"
#include "widgets/virtual_keys.h"

namespace app {

namespace {

constexpr int kHelpContext = 1044;
// The window made by ShowKeyboardWindow, or null. A window that a caller constructs directly is
// not recorded here, and closeEvent uses that difference to decide who frees it.
TAForm_Keyboard* gKeyboard = nullptr;

// A control painted by the window; mouse events go to the window's handler when one is set.
class PaintedBox : public QWidget {
public:
    using Painter = std::function<void(TCanvas&, int32_t, int32_t)>;
    using Mouse = std::function<void(QEvent::Type, Qt::MouseButton, int32_t, int32_t)>;
    PaintedBox(QWidget* parent, const char* name, Painter paint, Mouse mouse = {})
        : QWidget(parent), paint_(std::move(paint)), mouse_(std::move(mouse))
    {
        setObjectName(QString::fromLatin1(name));
        // Qt does not erase the background of an opaque widget, so the painter callback must cover
        // the whole area; PaintPicture and PaintPad both start with a full fill.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        plat::qt::QtCanvas canvas(painter);
        paint_(canvas, width(), height());
    }
    void mousePressEvent(QMouseEvent* e) override { Forward(QEvent::MouseButtonPress, e); }
    void mouseMoveEvent(QMouseEvent* e) override { Forward(QEvent::MouseMove, e); }
    void mouseReleaseEvent(QMouseEvent* e) override { Forward(QEvent::MouseButtonRelease, e); }

private:
    // On a move event button() is NoButton, so a handler that follows drags has to remember the
    // press itself. With no handler set the event is still accepted and goes no further than this
    // box.
    void Forward(QEvent::Type type, QMouseEvent* e)
    {
        if (mouse_) mouse_(type, e->button(), e->pos().x(), e->pos().y());
    }
    Painter paint_;
    Mouse mouse_;
};

TQuickLabel* Label(QWidget* parent, const char* name, int x, int y, int w)
{
    auto* label = new TQuickLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->SetShowAccelChar(false);
    label->setGeometry(x, y, w, 16);
    return label;
}

TQuickTrackBar* Strip(QWidget* parent, const char* name, int x, int y, int minimum, int maximum)
{
    auto* strip = new TQuickTrackBar(parent);
    strip->setObjectName(QString::fromLatin1(name));
    strip->setOrientation(Qt::Horizontal);
    strip->setRange(minimum, maximum);
    strip->setGeometry(x, y, 150, 20);
    // Key strokes reach the keyboard, never the strip.
    strip->setFocusPolicy(Qt::NoFocus);
    return strip;
}

} // namespace

class KeyboardPicture : public PaintedBox {
public:
    using PaintedBox::PaintedBox;
};
class XYPad : public PaintedBox {
public:
    using PaintedBox::PaintedBox;
};

} // namespace app

using namespace app;

// Builds the controls first, then the connections and menus, and loads the settings last, because
// loading ends in Refresh, which touches the labels, the menus and the picture.
TAForm_Keyboard::TAForm_Keyboard(KeyboardTarget Target, QWidget* parent) : TQuickForm(parent), controller_(Target)
{
    setObjectName(QStringLiteral("AForm_Keyboard"));
    setWindowTitle(QStringLiteral("Virtual MIDI Keyboard"));
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
    // The window itself takes the focus, and the strips, painted boxes and menu bar refuse it, so
    // that key strokes arrive in keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    MainMenu = new QMenuBar(this);
    MainMenu->setFocusPolicy(Qt::NoFocus);
    layout->setMenuBar(MainMenu);
    auto* client = new QWidget(this);
    // The two panels are placed by hand and fill this width exactly: 508 for the main one and 146
    // for the pad.
    client->setFixedSize(654, 148);
    layout->addWidget(client);

    // The main panel: strips above, the keyboard picture along its bottom.
    auto* main = new QWidget(client);
    main->setGeometry(0, 0, 508, 148);
    // The controller names are the longest captions: their column is sized for them.
    lblUTilCC = Label(main, "lblUTilCC", 4, 4, 120);
    lblUtil2CC = Label(main, "lblUtil2CC", 4, 28, 120);
    lblT = Label(main, "lblT", 4, 56, 110);
    lblB = Label(main, "lblB", 120, 56, 110);
    lblDest = Label(main, "lblDest", 250, 56, 250);
    tbModCC = Strip(main, "tbModCC", 150, 2, 0, 127);
    tbUtil2CC = Strip(main, "tbUtil2CC", 150, 26, 0, 127);
    tbPitchBend = Strip(main, "tbPitchBend", 304, 2, -8192, 8191);
    tbVel = Strip(main, "tbVel", 304, 26, 0, 127);
    tbChanAft = Strip(main, "tbChanAft", 304, 50, 0, 127);
    // No signal is connected yet, so this value does not reach controller_; the stored velocity
    // replaces it further down.
    tbVel->setValue(100);
    // The tag selects the assignment that the popup changes: 0 and 1 for the two strips, 2 for X
    // and 3 for Y. It must match the row order of kKeys in ChooseController; the object names do
    // not follow that order.
    const auto button = [this](QWidget* parentWidget, const char* name, const char* caption, int tag, int x, int y) {
        TQuickButton* b = kit::MakeQuickButton(parentWidget, name, caption);
        b->setGeometry(x, y, 22, 18);
        b->OnClick = [this, tag, b](auto&) { ShowControllerMenu(tag, b); };
        return b;
    };
    button(main, "QuickButton2", "...", 0, 126, 2);
    button(main, "QuickButton1", "...", 1, 126, 26);
    p_ = new KeyboardPicture(main, "p", [this](TCanvas& c, int32_t w, int32_t h) { PaintPicture(c, w, h); });
    p_->setGeometry(0, 84, 508, 64);

    // The right panel: the pad and its axes.
    auto* right = new QWidget(client);
    right->setGeometry(508, 0, 146, 148);
    pbXY_ = new XYPad(
        right, "pbXY", [this](TCanvas& c, int32_t w, int32_t h) { PaintPad(c, w, h); },
        [this](QEvent::Type t, Qt::MouseButton b, int32_t x, int32_t y) {
            PadMouse(t, b, x, y, pbXY_->width(), pbXY_->height());
        });
    pbXY_->setGeometry(20, 4, 105, 103);
    lblXYX = Label(right, "lblXYX", 4, 110, 110);
    lblXYY = Label(right, "lblXYY", 4, 128, 110);
    button(right, "QuickButton3", "X", 2, 118, 110);
    button(right, "QuickButton4", "Y", 3, 118, 128);

    connect(tbModCC, &QSlider::valueChanged, this, [this](int v) { controller_.SendStrip(controller_.Util, v); });
    connect(tbUtil2CC, &QSlider::valueChanged, this, [this](int v) { controller_.SendStrip(controller_.Util2, v); });
    connect(tbPitchBend, &QSlider::valueChanged, this, [this](int v) { controller_.SendPitchBend(v); });
    connect(tbChanAft, &QSlider::valueChanged, this, [this](int v) { controller_.SendChannelAftertouch(v); });
    connect(tbVel, &QSlider::valueChanged, this, [this](int v) { controller_.Velocity = v; });
    // The pitch bend strip gets its mouse handling from eventFilter in place of the slider's own.
    tbPitchBend->installEventFilter(this);

    pmCC = new QMenu(this);
    pmCC->setObjectName(QStringLiteral("pmCC"));
    // The list stops at 119 because MIDI reserves controller numbers 120 to 127 for channel mode
    // messages. A controller without a name shows its number twice, as in "3-3".
    for (int32_t n = 0; n < 120; ++n) {
        const std::string name = ControllerCaption(n);
        QAction* item = pmCC->addAction(
            QString::fromStdString(std::to_string(n) + "-" + (name.empty() ? std::to_string(n) : name)));
        item->setData(n);
        connect(item, &QAction::triggered, this, [this, n] { ChooseController(n); });
    }
    // Must come before LoadStripSettings, whose Refresh uses channelMenu_ and AutoItem.
    BuildMenus();

    if (AutoItem) AutoItem->setChecked(IniReadBool("KEYBOARD", "OUTPUTAUTO", true));
    {
        const QSignalBlocker quiet(tbVel);
        tbVel->setValue(IniReadInt("KEYBOARD", "VELOCITY", 100));
    }
    // Signals were blocked, so the velocity is copied by hand. Reading it from the strip rather
    // than the settings applies the strip's range: a stored 200 arrives as 127.
    controller_.Velocity = tbVel->value();
    {
        // Without the blocker, restoring a value other than 0 would send a channel aftertouch
        // message just because the window opened.
        const QSignalBlocker quiet(tbChanAft);
        tbChanAft->setValue(IniReadInt("KEYBOARD", "CHANAFT", 0));
    }
    LoadStripSettings();
    // The listener is a single slot, so setting it here replaces the one that was there. It
    // captures this window and must be cleared before the window is gone.
    KeyboardDestinationChanged() = [this] { Refresh(); };
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

TAForm_Keyboard::~TAForm_Keyboard()
{
    // One keyboard window at a time: the destination listener is this window's.
    KeyboardDestinationChanged() = nullptr;
    if (gKeyboard == this) gKeyboard = nullptr;
}

void TAForm_Keyboard::BuildMenus()
{
    QMenu* edit = MainMenu->addMenu(QStringLiteral("&Edit"));
    // Menu items hand a virtual-key code straight to ControlKey, without making a key event.
    const auto key = [this, edit](const char* caption, int32_t code) {
        connect(edit->addAction(QString::fromLatin1(caption)), &QAction::triggered, this,
                [this, code] { ControlKey(code); });
    };
    key("Octave &Up                Up Arrow Key", VK_UP);
    key("Octave &Down           Left Arrow Key", VK_DOWN);
    key("&Transpose Up           Right Arrow Key", VK_RIGHT);
    key("T&ranspose Down      Left Arrow Key", VK_LEFT);
    // Hiding is not closing: closeEvent does not run, so the velocity and aftertouch are not
    // stored and the window survives with its state, ready for the next ShowKeyboardWindow.
    connect(edit->addAction(QStringLiteral("Close")), &QAction::triggered, this, [this] { hide(); });

    channelMenu_ = MainMenu->addMenu(QStringLiteral("&Channel"));
    for (int32_t tag = 1; tag <= 16; ++tag) {
        QAction* item = channelMenu_->addAction(QString::number(tag));
        item->setCheckable(true);
        item->setData(tag);
        connect(item, &QAction::triggered, this, [this, tag] {
            // Channels are shown as 1 to 16 but stored as 0 to 15, so item 10 stores 9. The click
            // has toggled only this item's check mark; Refresh then leaves exactly the chosen
            // channel checked, even when it was checked before.
            IniWriteInt("KEYBOARD", "CHANNEL", tag - 1);
            Refresh();
        });
    }

    QMenu* controllers = MainMenu->addMenu(QStringLiteral("Controllers"));
    connect(controllers->addAction(QStringLiteral("Options")), &QAction::triggered, this, [this] {
        TfrmKeyboardSettings dialog(this);
        // The dialog writes only to the settings, so the controller has to reload them before the
        // new assignments count.
        if (dialog.ShowModal() == mrOk) LoadStripSettings();
    });
    connect(controllers->addAction(QStringLiteral("All Controllers Off")), &QAction::triggered, this,
            [this] { controller_.SendMessage(kKindController, 121, 0); });
    connect(controllers->addAction(QStringLiteral("All Sound Off")), &QAction::triggered, this,
            [this] { controller_.SendMessage(kKindController, 120, 0); });
    // Sends 120 first to silence the sound, then 121 to reset the controllers.
    connect(controllers->addAction(QStringLiteral("All Off")), &QAction::triggered, this, [this] {
        controller_.SendMessage(kKindController, 120, 0);
        controller_.SendMessage(kKindController, 121, 0);
    });

    outputMenu_ = MainMenu->addMenu(QStringLiteral("Output"));
    const struct {
        const char* Caption;
        int32_t Tag;
        bool Visible;
    } outputs[] = {{"Active track", kDestActiveTrack, true},
                   {"Sampler Samples", kDestSamplerSamples, false},
                   {"Sampler Instruments", kDestSamplerInstruments, false},
                   {"Sampler", kDestSampler, true},
                   {"Synth", kDestSynth, true}};
    for (const auto& o : outputs) {
        QAction* item = outputMenu_->addAction(QString::fromLatin1(o.Caption));
        item->setData(o.Tag);
        item->setVisible(o.Visible);
        // Copied because the lambda outlives the local outputs array that o refers to.
        const int32_t tag = o.Tag;
        connect(item, &QAction::triggered, this, [this, tag] {
            IniWriteInt("KEYBOARD", "OUTPUT", tag);
            KeyboardDestination() = tag;
            Refresh();
        });
    }
    outputMenu_->addSeparator();
    AutoItem = outputMenu_->addAction(QStringLiteral("Auto"));
    AutoItem->setCheckable(true);
    // Listens to triggered, not toggled: Refresh calls setChecked, which would emit toggled and
    // store the setting again.
    connect(AutoItem, &QAction::triggered, this, [this] {
        // The item has toggled already: store what it shows now.
        IniWriteBool("KEYBOARD", "OUTPUTAUTO", AutoItem->isChecked());
        Refresh();
    });

    QMenu* help = MainMenu->addMenu(QStringLiteral("&Help"));
    connect(help->addAction(QStringLiteral("Using the &Keyboard tool")), &QAction::triggered, this,
            [] { ApplicationHelpCommand(kHelpCommandContext, kHelpContext); });
    connect(help->addAction(QStringLiteral("PC Keyboard Map")), &QAction::triggered, this, [] { ShowPCKeyMap(); });
}

// Brings all captions and check marks in line with the current state. The channel and the Auto
// mark are read from the settings each time, while strip, pad, octave and transpose texts come
// from controller_ as it stands; changed KBDX values need LoadStripSettings first.
void TAForm_Keyboard::Refresh()
{
    const int32_t channel = IniReadInt("KEYBOARD", "CHANNEL", 0);
    // Also publishes the channel outside this window, so a stored channel takes effect as soon as
    // the window is built.
    cards::PCKeyboardChannel = channel;
    for (QAction* item : channelMenu_->actions())
        item->setChecked(item->data().toInt() == channel + 1);
    lblDest->SetCaption(KeyboardController::DestinationText());
    lblUTilCC->SetCaption(KeyboardController::StripText(controller_.Util));
    lblUtil2CC->SetCaption(KeyboardController::StripText(controller_.Util2));
    lblXYX->SetCaption(KeyboardController::PadText("X", controller_.X));
    lblXYY->SetCaption(KeyboardController::PadText("Y", controller_.Y));
    lblT->SetCaption(controller_.TransposeText());
    lblB->SetCaption(controller_.OctaveText());
    AutoItem->setChecked(IniReadBool("KEYBOARD", "OUTPUTAUTO", true));
    p_->update();
}

void TAForm_Keyboard::LoadStripSettings()
{
    controller_.LoadStripSettings();
    Refresh();
}

void TAForm_Keyboard::ShowControllerMenu(int32_t Tag, QWidget* Button)
{
    // One menu serves four buttons, and popup returns before anything is chosen, so the source is
    // remembered for ChooseController.
    menuSource_ = Tag;
    pmCC->popup(Button->mapToGlobal(QPoint(0, Button->height())));
}

// Choosing from the menu always makes the assignment a plain controller, since type 0 is written
// along with the number. With the X button (tag 2) and controller 74, XCCTYPE becomes 0 and
// XCCNUMB becomes 74. The second strip's keys have no group in the settings dialog.
void TAForm_Keyboard::ChooseController(int32_t Number)
{
    static constexpr const char* kKeys[4][2] = {
        {"UTILCCTYPE", "UTILCCNUMB"}, {"UTIL2CCTYPE", "UTIL2CCNUMB"}, {"XCCTYPE", "XCCNUMB"}, {"YCCTYPE", "YCCNUMB"}};
    const auto& keys = kKeys[std::clamp(menuSource_, 0, 3)];
    IniWriteInt("KBDX", keys[0], 0);
    IniWriteInt("KBDX", keys[1], Number);
    LoadStripSettings();
}

void TAForm_Keyboard::ControlKey(int32_t Code)
{
    controller_.Pitch.ApplyControlKey(PCKeyMap(), Code);
    Refresh();
}

// When KeyDown returns false, the transpose and octave texts and the picture are renewed; this
// skips the full Refresh and its settings reads. Accepting every key without calling the base
// class also keeps Escape and the like from acting on the form.
void TAForm_Keyboard::keyPressEvent(QKeyEvent* event)
{
    const int32_t code = vkFromKeyEvent(*event);
    if (!controller_.KeyDown(code)) {
        lblT->SetCaption(controller_.TransposeText());
        lblB->SetCaption(controller_.OctaveText());
        p_->update();
    }
    // Every key of the window is the keyboard's.
    event->accept();
}

void TAForm_Keyboard::keyReleaseEvent(QKeyEvent* event)
{
    // Holding a key makes the system send repeated release and press pairs. The auto-repeat test
    // comes first, so those releases never reach KeyUp and a held note is not ended early.
    if (!event->isAutoRepeat() && controller_.KeyUp(vkFromKeyEvent(*event))) {
        event->accept();
        return;
    }
    TQuickForm::keyReleaseEvent(event);
}

// Makes the strip behave like a pitch wheel: it jumps to the mouse, follows a left-button drag and
// springs back to 0 on release. Returning true hides these events from the slider.
bool TAForm_Keyboard::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == tbPitchBend && (event->type() == QEvent::MouseButtonPress ||
                                   event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseMove)) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (event->type() == QEvent::MouseButtonRelease) {
            tbPitchBend->setValue(0);
        } else if (event->type() == QEvent::MouseButtonPress || (mouse->buttons() & Qt::LeftButton)) {
            const double x = mouse->position().x();
            // Maps the strip's width to the 14-bit bend range. At width 150, x = 0 gives -8192, x
            // = 150 gives 8191 and x = 75 gives -0.5, rounded to -1. A drag past either end is
            // held to the range by the slider.
            tbPitchBend->setValue(int(std::lround(x / double(tbPitchBend->width()) * 16383.0 - 8192.0)));
        }
        return true;
    }
    return TQuickForm::eventFilter(watched, event);
}

// The order matters: the strip values are stored first, and OnKeyboardClosed runs while
// KeyboardWindow still returns this window.
void TAForm_Keyboard::closeEvent(QCloseEvent* event)
{
    IniWriteInt("KEYBOARD", "VELOCITY", tbVel->value());
    IniWriteInt("KEYBOARD", "CHANAFT", tbChanAft->value());
    if (OnKeyboardClosed) OnKeyboardClosed();
    TQuickForm::closeEvent(event);
    // The open window frees itself; one a caller made stays the caller's.
    if (gKeyboard == this) {
        // Cleared at once, because deleteLater frees the window only after control returns to the
        // event loop; a ShowKeyboardWindow call in between must make a new window instead of
        // reviving this one.
        gKeyboard = nullptr;
        KeyboardDestinationChanged() = nullptr;
        deleteLater();
    }
}

void TAForm_Keyboard::PaintForm(TCanvas& canvas)
{
    canvas.Brush = {clBlack, bsSolid};
    canvas.FillRect({0, 0, width(), height()});
}

// Draws every semitone as a column of equal width, not with real piano proportions. At the normal
// size of 508 by 64 a column is 508 / 34 = 14 pixels wide.
void TAForm_Keyboard::PaintPicture(TCanvas& Canvas, int32_t Width, int32_t Height)
{
    const TColor background = GlobalColors ? GlobalColors->IvoryPianoKeys : clWhite;
    const TColor ebony = GlobalColors ? GlobalColors->EbonyPianoKeys : clBlack;
    Canvas.Brush = {background, bsSolid};
    Canvas.FillRect({0, 0, Width, Height});
    const int32_t w = Width / 34;
    Canvas.Brush = {ebony, bsSolid};
    for (int32_t i = 0; i < kKeyMapNotes; ++i) {
        const int32_t left = i * w;
        // C and F have no black key to their left, so their border with the white key before them
        // needs a line of its own.
        if (i % 12 == 0 || i % 12 == 5) Canvas.FillRect({left, 0, left + 1, Height});
        if (IsBlackKey(i) && i <= 34) {
            // For a black key the line down its middle separates the white keys on both sides, and
            // the body covers the upper three quarters. Key 1 fills x 14 to 28 down to y 48, with
            // the line at x 21.
            Canvas.FillRect({left + w / 2, 0, left + w / 2 + 1, Height});
            Canvas.FillRect({left, 0, left + w, Height - Height / 4});
        }
    }
    Canvas.Font = {"Small Fonts", 5, 0, ebony};
    Canvas.Brush.Style = bsClear;
    // Labels the C of each of three octaves; the second one lands at x = 12 * 14 + 1 = 169 and y =
    // 64 - 10 = 54.
    for (int32_t c = 0; c < 3; ++c)
        Canvas.TextOut(c * 12 * w + 1, Height - Height / 6, controller_.CLabel(c));
}

void TAForm_Keyboard::PaintPad(TCanvas& Canvas, int32_t Width, int32_t Height)
{
    Canvas.Brush = {clWhite, bsSolid};
    Canvas.FillRect({0, 0, Width, Height});
    Canvas.Brush = {clBlack, bsSolid};
    const auto x = int32_t(std::lround(double(Width) * controller_.XPosition));
    // Screen y grows downwards while the pad's value grows upwards, hence the flip: on a pad 103
    // high, a YPosition of 0.25 puts the line at y 77.
    const auto y = int32_t(std::lround((1.0 - controller_.YPosition) * double(Height)));
    Canvas.FillRect({x, 0, x + 1, Height});
    Canvas.FillRect({0, y, Width, y + 1});
}

// An xyButton_ of 0 means a left-button drag is under way and 2 means none. A press only starts
// the drag; the position changes with the first move, and releasing any button ends it.
void TAForm_Keyboard::PadMouse(QEvent::Type Type, Qt::MouseButton Button, int32_t X, int32_t Y, int32_t Width,
                               int32_t Height)
{
    if (Type == QEvent::MouseButtonPress) {
        if (Button == Qt::LeftButton && xyButton_ == 2) xyButton_ = 0;
    } else if (Type == QEvent::MouseButtonRelease) {
        xyButton_ = 2;
    } else if (Type == QEvent::MouseMove && xyButton_ == 0 && Width > 0 && Height > 0) {
        // Scales to fractions with 1 at the top: on the 105 by 103 pad, X = 21 and Y = 0 give 0.2
        // and 1.0. During a drag Qt also reports points outside the pad, and their fractions are
        // passed on unclamped.
        controller_.SetPadPosition(float(X) / float(Width), 1.0f - float(Y) / float(Height));
    }
    pbXY_->update();
}

// Test seam: the on-screen keyboard once made, for the window tests.
TAForm_Keyboard* KeyboardWindow() { return gKeyboard; }

// Target counts only when a window is made; one that already exists, hidden or not, keeps the
// target it was built with. The returned window frees itself on close, so callers must not delete
// it or keep the pointer beyond that.
TAForm_Keyboard* ShowKeyboardWindow(const KeyboardTarget& Target)
{
    if (!gKeyboard) gKeyboard = new TAForm_Keyboard(Target);
    gKeyboard->show();
    gKeyboard->raise();
    gKeyboard->activateWindow();
    return gKeyboard;
}
