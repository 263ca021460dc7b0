/*
 * Windows of the kit: a dialog base that keeps a modal result, a colour and a font, the forms
 * built on it, and helpers that block other windows, pass on a button's result and renew
 * accelerators. A result that closes a form goes through done(), whether it comes from
 * SetModalResult or from QDialog's own closing paths. Painting runs from paintEvent to the virtual
 * PaintForm, where a form changes its background. Blocking is counted, per form in ShowBusy and
 * HideBusy and program-wide in DisableAppWindows, so each start needs its matching end.
 */
#include "widgets/ui/kit_form.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QShortcut>
#include <QtWidgets/QApplication>

#include "platform/qt/qt_canvas.h"
#include "platform/qt/qt_strings.h"
#include "widgets/kit_look.h"
#include "widgets/ui/virtual_key.h"
#include "widgets/ui/window_input_block.h"
#include "widgets/virtual_keys.h"

// ---- KitForm ----

KitForm::KitForm(QWidget* parent) : QDialog(parent)
{
    // The paint code draws every pixel; nothing erases first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    SetFont(font_);
}

KitForm::~KitForm() = default;

TModalResult KitForm::ShowModal()
{
    // Clears the result of an earlier run. exec() then returns the value that done() is given.
    modalResult_ = mrNone;
    return exec();
}

void KitForm::SetModalResult(TModalResult result)
{
    modalResult_ = result;
    if (result != mrNone) done(result);
}

void KitForm::done(int result)
{
    // accept() and the close box arrive here without passing SetModalResult, so the value is
    // stored again to keep ModalResult() equal to what exec() returns.
    modalResult_ = result;
    QDialog::done(result);
}

void KitForm::reject() { done(mrCancel); }

void KitForm::SetColor(TColor color)
{
    color_ = color;
    update();
}

void KitForm::SetFont(const FontSpec& font)
{
    font_ = font;
    setFont(plat::qt::ToQFont(font));
    // A QFont carries no colour, so the font's colour travels in the palette.
    QPalette p = palette();
    p.setColor(QPalette::WindowText, plat::qt::ToQColor(font.Color));
    setPalette(p);
}

void KitForm::keyPressEvent(QKeyEvent* event)
{
    const int32_t vk = vkFromKeyEvent(*event);
    if (vk == VK_RETURN || vk == VK_ESCAPE) {
        // The search includes nested children and stops at the first control that acts, so one key
        // press triggers at most one of them.
        for (QWidget* child : findChildren<QWidget*>()) {
            // KitControl is no QObject, so qobject_cast could not find it.
            auto* kit = dynamic_cast<KitControl*>(child);
            if (kit && kit->DialogKey(vk, event->modifiers())) {
                event->accept();
                return;
            }
        }
        // Escape closes nothing by itself; Enter may still press a default push button.
        if (vk == VK_ESCAPE) {
            // Ends here because QDialog's own handler would call reject() on Escape.
            event->accept();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

void KitForm::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    plat::qt::QtCanvas canvas(painter);
    PaintForm(canvas);
}

void KitForm::PaintForm(TCanvas& canvas)
{
    canvas.Brush = TBrush{color_, bsSolid};
    // Must cover the whole client area: with opaque painting promised to Qt, a pixel left out
    // would keep stale content.
    canvas.FillRect({0, 0, width(), height()});
}

// ---- TQuickForm ----

TQuickForm::TQuickForm(QWidget* parent) : KitForm(parent), KitControl(static_cast<QWidget&>(*this))
{
    ApplyDefaultLook();
    Register();
}

TQuickForm::~TQuickForm() { Unregister(); }

void TQuickForm::ApplyDefaultLook()
{
    const TKitLook& look = KitLook();
    SetColor(look.PanelColor);
    FontSpec font = Font();
    kit::TakeLookFont(font, look.PanelFont);
    SetFont(font);
}

bool TQuickForm::event(QEvent* event)
{
    // Subclasses build their design in their constructors, after ours: the look goes on
    // again before the first show so design colours of the form never show.
    if (event->type() == QEvent::Polish && ForceDefaults) ApplyDefaultLook();
    return KitForm::event(event);
}

void TQuickForm::resizeEvent(QResizeEvent* event)
{
    KitForm::resizeEvent(event);
    update();
}

void TQuickForm::SetOthersDisabled(bool disable)
{
    // The block lasts as long as the object held here, so it also ends when the form is destroyed.
    if (disable)
        disabledWindows_ = std::make_unique<kit::WindowInputBlock>(this);
    else
        disabledWindows_.reset();
}

void TQuickForm::ShowBusy()
{
    // Two nested calls take the count 0, 1, 2 and the two HideBusy calls take it back 1, 0: the
    // form shows at the first step and hides at the last.
    if (busyCount_++ != 0) return;
    SetOthersDisabled(true);
    show();
    update();
    // Lets the form appear and paint now, as the caller may work on without returning to the event
    // loop.
    QCoreApplication::processEvents();
}

void TQuickForm::HideBusy()
{
    if (busyCount_ == 0) return;
    if (--busyCount_ != 0) return;
    SetOthersDisabled(false);
    hide();
    QCoreApplication::processEvents();
}

// ---- TQVForm ----

TQVForm::TQVForm(QWidget* parent) : KitForm(parent) {}

void TQVForm::NotifyOwner()
{
    // Calling an empty std::function would throw.
    if (OnNotifyOwner) OnNotifyOwner(this);
}

int32_t TQVForm::HandleEngineMessage(const TSoundEngineMessage*) { return 1; }

// ---- TXPForm ----

TXPForm::TXPForm(QWidget* parent) : KitForm(parent) {}

void TXPForm::SetGradientStyle(TFillDirection style)
{
    gradientStyle_ = style;
    update();
}

void TXPForm::PaintForm(TCanvas& canvas)
{
    if (PlainDrawing || gradientStyle_ == fdNone) {
        KitForm::PaintForm(canvas);
        return;
    }
    TBitmap work(width(), height());
    // The gradient's start colour is passed through the work canvas's brush, its end colour as an
    // argument.
    work.Canvas().Brush.Color = Color();
    FillGradientStyle(work.Canvas(), {0, 0, width(), height()}, gradientStyle_, clWhite);
    canvas.Draw(0, 0, work);
}

// ---- DisableAppWindows ----

namespace {

struct AppWindowsState {
    int32_t count = 0;
    std::unique_ptr<kit::WindowInputBlock> windows;
    // Turns null by itself if that window is destroyed while the block lasts.
    QPointer<QWidget> active;
};

AppWindowsState& AppWindows()
{
    static AppWindowsState state;
    return state;
}

} // namespace

void DisableAppWindows(uint8_t mode, bool restoreActive)
{
    AppWindowsState& s = AppWindows();
    if (mode == 1) {
        if (s.count == 0) {
            // Noted before the block is set up, and at the outermost call alone, so nested calls
            // keep the first window.
            s.active = QApplication::activeWindow();
            s.windows = std::make_unique<kit::WindowInputBlock>(nullptr);
        }
        ++s.count;
    } else if (mode == 0) {
        // An unmatched release must not push the count below zero, or the next disable would be lost.
        if (s.count == 0) return;
        if (--s.count != 0) return;
        // The block goes first, so the window takes input again when it is activated. The
        // restoreActive of this last call decides; those of inner calls have no effect.
        s.windows.reset();
        if (restoreActive && s.active) s.active->activateWindow();
        s.active = nullptr;
    }
}

namespace kit {

void PassModalResult(QWidget& button, TModalResult result)
{
    QWidget* w = button.window();
    // Tested before QDialog because a KitForm is one too; it also takes mrNone, which is stored
    // without closing.
    if (auto* form = dynamic_cast<KitForm*>(w))
        form->SetModalResult(result);
    else if (auto* dialog = qobject_cast<QDialog*>(w); dialog && result != mrNone)
        dialog->done(result);
}

QShortcut* ReplaceMnemonic(QWidget& button, QShortcut* old, const std::string& caption, std::function<void()> onKey)
{
    // The caller must drop its old pointer for the returned one. Two live shortcuts with the same
    // key in one window would be ambiguous to Qt, and neither would send activated.
    delete old;
    const QKeySequence key = QKeySequence::mnemonic(plat::qt::ToQString(caption));
    if (key.isEmpty()) return nullptr;
    auto* shortcut = new QShortcut(key, &button);
    shortcut->setContext(Qt::WindowShortcut);
    // With the button as context object, the connection ends when the button is destroyed.
    QObject::connect(shortcut, &QShortcut::activated, &button, std::move(onKey));
    return shortcut;
}

} // namespace kit
