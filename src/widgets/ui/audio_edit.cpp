/*
 * Joins a text field and two spin buttons into one value edit around an AudioEditModel. Key
 * presses, mouse presses and the repeat timer are passed to the model, which answers through
 * callbacks: OnShow writes its text into the field, OnChange goes on to the owner and RunTimer
 * starts or stops the repeats. Typed text goes to the model by TakeTextOver, on a change, before a
 * spin step and on leaving the field. The control keeps a fixed height, and Arrange places the
 * parts.
 */
#include "widgets/ui/audio_edit.h"

#include <array>

#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>

#include "platform/qt/qt_canvas.h"
#include "widgets/drawing.h"
#include "widgets/kit_look.h"
#include "widgets/ui/kit_paint.h"
#include "widgets/ui/quick_controls.h"
#include "widgets/ui/virtual_key.h"
#include "widgets/virtual_keys.h"

namespace kit {

namespace {
constexpr int32_t kUpTag = 553, kDownTag = 554;
// A field of 18 rows placed at row 1 leaves one row of the black background above and below it.
constexpr int32_t kFieldHeight = 18, kEditHeight = 20;
} // namespace

SpinButtonBox::SpinButtonBox(QWidget* parent, bool up, const AudioEditModel& model)
    : QWidget(parent), KitControl(static_cast<QWidget&>(*this)), up_(up), model_(model)
{
    Tag = up ? kUpTag : kDownTag;
    setObjectName(up ? "UpButton" : "DownButton");
}

void SpinButtonBox::mousePressEvent(QMouseEvent* event)
{
    // The base class is not called, so the event stays accepted and Qt sends the release here even
    // when the mouse has left the button.
    if (OnPress) OnPress(event->button());
}

void SpinButtonBox::mouseReleaseEvent(QMouseEvent*)
{
    if (OnRelease) OnRelease();
}

void SpinButtonBox::paintEvent(QPaintEvent*)
{
    kit::PaintThroughWorkImage(*this, [this](QPainter&, TCanvas& canvas) {
        const TKitLook& look = KitLook();
        const int32_t w = width(), h = height();
        const TColor face = ColorToRGB(look.SpinButtonColor);
        TColor light, dark;
        KitBorderColors(face, look.SpinBorderShade, look.SpinBorderLight, look.SpinBorderDark, light, dark);
        const bool held = Held();
        canvas.Brush.Style = bsSolid;
        canvas.Brush.Color = face;
        canvas.FillRect({0, 0, w, h});
        DrawFrame3DDC(canvas, {0, 0, w, h}, ColorToRGB(light), ColorToRGB(dark), 1);
        TColor fill = look.SpinArrowColor, outline = look.SpinArrowColor;
        std::array<TPoint, 3> p;
        if (up_) {
            // At 16 by 10 the base of the arrow runs from 4 to 11, and from 3 to 12 while held,
            // with the tip at 8, 2.
            p = held ? std::array<TPoint, 3>{TPoint{3, h - 3}, {w / 2, 2}, {w - 4, h - 3}}
                     : std::array<TPoint, 3>{TPoint{4, h - 3}, {w / 2, 2}, {w - 5, h - 3}};
            if (held) fill = look.Button.Color, outline = look.Button.Font.Color;
        } else {
            p = held ? std::array<TPoint, 3>{TPoint{2, 2}, {w - 3, 2}, {w / 2, h - 3}}
                     : std::array<TPoint, 3>{TPoint{4, 2}, {w - 5, 2}, {w / 2, h - 3}};
            if (held) fill = look.SpinButtonColor;
        }
        canvas.Brush.Color = ColorToRGB(fill);
        canvas.Pen.Color = ColorToRGB(outline);
        canvas.Polygon(p);
    });
}

} // namespace kit

TAudioEdit::TAudioEdit(QWidget* parent) : QWidget(parent), KitControl(static_cast<QWidget&>(*this))
{
    const TKitLook& look = KitLook();
    btnDownColor_ = look.Button.HoverColor;
    btnUpColor_ = look.Button.Color;

    field_ = new TQuickValueEdit(this);
    field_->setObjectName("ValueEdit");
    field_->setFrame(false);
    field_->installEventFilter(this);
    field_->OnKeySafeChange = [this](QWidget&) {
        // Text that the model writes into the field comes back here as a change and must not be
        // taken as typed.
        if (model_.SettingValue()) return;
        TakeTextOver(false);
    };
    field_->OnSetDefaults = [this](QWidget&) { Arrange(); };

    buttonPanel_ = new QWidget(this);
    up_ = new kit::SpinButtonBox(buttonPanel_, true, model_);
    down_ = new kit::SpinButtonBox(buttonPanel_, false, model_);
    for (kit::SpinButtonBox* b : {up_, down_}) {
        b->OnPress = [this, b](Qt::MouseButton button) {
            Press(b->Up(), button == Qt::RightButton || button == Qt::MiddleButton);
        };
        b->OnRelease = [this] { Release(); };
    }

    repeat_ = new QTimer(this);
    repeat_->setInterval(kRepeatIntervalMs);
    connect(repeat_, &QTimer::timeout, this, [this] { RepeatTick(); });
    model_.RunTimer = [this](bool on) {
        if (on)
            repeat_->start();
        else
            repeat_->stop();
    };
    model_.OnChange = [this] {
        if (OnChange) OnChange(*this);
    };
    model_.OnShow = [this] {
        const QString text = QString::fromStdString(model_.Text());
        // Setting equal text again would move the cursor while the user types.
        if (field_->text() != text) field_->setText(text);
    };

    resize(80, kit::kEditHeight);
    model_.OnShow();
    // A hidden widget gets its resize event only when shown, so the parts are placed here.
    Arrange();
    Register();
}

TAudioEdit::~TAudioEdit()
{
    Unregister();
    // These callbacks use the field and the timer, so they go before the parts are destroyed.
    model_.OnShow = nullptr;
    model_.OnChange = nullptr;
    model_.RunTimer = nullptr;
}

bool TAudioEdit::RepeatRunning() const { return repeat_->isActive(); }

void TAudioEdit::Arrange()
{
    if (arranging_) return;
    // The resize below can come back through resizeEvent; the flag stops that second pass.
    arranging_ = true;
    field_->setFixedHeight(kit::kFieldHeight);
    if (height() != kit::kEditHeight) resize(width(), kit::kEditHeight);
    const int32_t w = width(), h = height(), bw = btnPanelWidth_;
    // At width 80 with a panel width of 12 the field takes 63 from 1 and the panel 15 from 65,
    // with one black column between.
    field_->setGeometry(1, 1, std::max(0, w - bw - 5), kit::kFieldHeight);
    buttonPanel_->setGeometry(w - bw - 3, 0, bw + 3, h);
    up_->setGeometry(0, 0, bw + 3, h / 2);
    down_->setGeometry(0, h / 2, bw + 3, h - h / 2);
    arranging_ = false;
}

void TAudioEdit::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Arrange();
}

void TAudioEdit::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
}

void TAudioEdit::SetBtnPanelWidth(uint16_t w)
{
    if (w == btnPanelWidth_) return;
    btnPanelWidth_ = w;
    Arrange();
    update();
}

void TAudioEdit::SetEnabled(bool on)
{
    if (on == enabled_) return;
    enabled_ = on;
    field_->setEnabled(on);
    buttonPanel_->setEnabled(on);
}

void TAudioEdit::FocusEdit() { field_->setFocus(); }

// Refused text stays while the user is still typing, so that a half-written number is not wiped.
void TAudioEdit::TakeTextOver(bool leaving)
{
    // Leaving the field with text that is no number shows the value again.
    if (!model_.TakeText(field_->text().toStdString(), leaving) && leaving) model_.OnShow();
}

void TAudioEdit::Press(bool up, bool big)
{
    // Text typed since the last press is taken first, so the step starts from the number in the
    // field.
    if (typed_) {
        typed_ = false;
        TakeTextOver(false);
    }
    model_.SpinPress(up, big);
    (up ? up_ : down_)->update();
}

void TAudioEdit::Release()
{
    model_.SpinRelease();
    up_->update();
    down_->update();
}

bool TAudioEdit::FieldKey(QKeyEvent& event, bool down)
{
    const int32_t vk = vkFromKeyEvent(event);
    const Qt::KeyboardModifiers mods = event.modifiers();
    const bool ctrl = mods & Qt::ControlModifier;
    bool swallow = false;
    if (vk == VK_PRIOR || vk == VK_UP || vk == VK_NEXT || vk == VK_DOWN) {
        const bool up = vk == VK_PRIOR || vk == VK_UP;
        if (!down) {
            Release();
        } else if (!event.isAutoRepeat()) {
            // Ctrl with an arrow makes a big step, but not together with Shift or Alt; other
            // modifier bits, such as the keypad's, are masked out.
            const bool ctrlAlone =
                (mods & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier)) == Qt::ControlModifier;
            Press(up, vk == VK_PRIOR || vk == VK_NEXT || ctrlAlone);
        }
        swallow = true;
    } else if (down) {
        // A typed character: with Ctrl only copy and paste pass.
        char c = 0;
        const QString text = event.text();
        if (ctrl) {
            // 3 and 22 are the control characters of Ctrl+C and Ctrl+V; 1 stands for any other
            // key.
            c = event.key() == Qt::Key_C ? 3 : event.key() == Qt::Key_V ? 22 : 1;
        } else if (!text.isEmpty() && text[0] != QChar(0x7f)) {
            c = text[0].toLatin1();
        }
        if (c != 0) {
            typed_ = true;
            swallow = !kit::AudioEditKeyPasses(model_.Kind(), c, ctrl);
            if (!swallow && OnKeyPress) OnKeyPress(*this, c);
        }
    }
    // Called for swallowed keys as well, unlike OnKeyPress.
    if (down && OnKeyDown) OnKeyDown(*this, vk, mods);
    if (!down && OnKeyUp) OnKeyUp(*this, vk, mods);
    return swallow;
}

bool TAudioEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == field_) {
        switch (event->type()) {
        case QEvent::KeyPress:
            // True keeps the key from the field; the focus change below is only observed and goes
            // on to it.
            return FieldKey(static_cast<QKeyEvent&>(*event), true);
        case QEvent::KeyRelease:
            return FieldKey(static_cast<QKeyEvent&>(*event), false);
        case QEvent::FocusOut:
            TakeTextOver(true);
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
