#include "widgets/ui/quick_buttons.h"

#include <QtCore/QPointer>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QLayout>

#include "platform/qt/qt_canvas.h"
#include "widgets/drawing.h"
#include "widgets/ui/kit_form.h"
#include "widgets/ui/virtual_key.h"
#include "widgets/virtual_keys.h"

namespace {

constexpr int32_t kDefaultWidth = 50;
constexpr int32_t kDefaultHeight = 26;
constexpr int32_t kAutoSizePad = 8;
constexpr int32_t kCaptionPad = 4;
constexpr int32_t kMeasureSize = 500;

// Width and height of the caption in this font, measured on a work bitmap.
std::pair<int32_t, int32_t> MeasureCaption(const std::string& caption, const FontSpec& font)
{
    TBitmap work(kMeasureSize, kMeasureSize);
    work.Canvas().Font = font;
    return {work.Canvas().TextWidth(caption), work.Canvas().TextHeight(caption)};
}

} // namespace

namespace kit {

QuickButtonBase::QuickButtonBase(QWidget* parent) : QWidget(parent), KitControl(static_cast<QWidget&>(*this))
{
    resize(kDefaultWidth, kDefaultHeight);
    setCursor(Qt::PointingHandCursor);
}

void QuickButtonBase::SetCaption(const std::string& caption)
{
    caption_ = caption;
    TextChanged();
    update();
}

void QuickButtonBase::SetFont(const FontSpec& font)
{
    font_ = font;
    FontChanged();
    update();
}

void QuickButtonBase::SetFontHover(const FontSpec& font)
{
    fontHover_ = font;
    FontChanged();
    update();
}

bool QuickButtonBase::Lit() const { return ((hovered_ && !pressed_) || flat_) && isEnabled(); }

void QuickButtonBase::Click()
{
    if (OnClick) OnClick(*this);
}

void QuickButtonBase::MouseEnter()
{
    hovered_ = true;
    update();
}

void QuickButtonBase::MouseLeave()
{
    hovered_ = false;
    update();
}

void QuickButtonBase::TakeLook(const TButtonLook& look, TOverrideForce force)
{
    borderReverse_ = false;
    borderWidth_ = look.BorderWidth;
    KitBorderColors(look.Color, look.BorderShade, look.BorderLight, look.BorderDark, borderTopLeft_,
                    borderBottomRight_);
    color_ = look.Color;
    if (force == ovMode1) {
        font_.Color = look.Font.Color;
    } else {
        if (force != ovModeHoverColor) {
            colorHover_ = look.HoverColor;
            fontHover_.Color = look.HoverFont.Color;
        }
        TakeLookFont(font_, look.Font);
        const TColor hoverColour = fontHover_.Color;
        TakeLookFont(fontHover_, look.HoverFont);
        fontHover_.Color = hoverColour;
    }
    shade_ = look.Shade;
    hoverShade_ = look.HoverShade;
    FontChanged();
}

KRect QuickButtonBase::CaptionRect(TCanvas&, const KRect& client) { return client; }

void QuickButtonBase::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    plat::qt::QtCanvas canvas(painter);
    const KRect client{0, 0, width(), height()};
    const bool lit = Lit();
    FillShadeRect(canvas, client, lit ? colorHover_ : color_, lit ? hoverShade_ : shade_);
    if (borderWidth_ > 0) {
        bool swap = pressed_ || flat_;
        if (borderReverse_) swap = !swap;
        DrawFrame3DDC(canvas, client, swap ? borderBottomRight_ : borderTopLeft_,
                      swap ? borderTopLeft_ : borderBottomRight_, borderWidth_);
    }
    if (caption_.empty()) return;
    canvas.Font = lit ? fontHover_ : font_;
    canvas.Brush.Style = bsClear;
    KRect r = CaptionRect(canvas, client);
    canvas.DrawText(caption_, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_EXPANDTABS | DT_NOCLIP);
    if (ShowsFocus()) {
        const int32_t tw = canvas.TextWidth(caption_), th = canvas.TextHeight(caption_);
        const int32_t cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2;
        canvas.Pen = TPen{clBlack, 1, psDot, pmCopy};
        canvas.Rectangle({cx - tw / 2 - 2, cy - th / 2, cx + tw / 2 + 2, cy + th / 2 + 1});
    }
}

void QuickButtonBase::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
    pressed_ = true;
    update();
}

void QuickButtonBase::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    const bool click = kit::EndPress(pressed_, *this, *event);
    update();
    if (click) Click();
}

void QuickButtonBase::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) update();
}

} // namespace kit

// ---- TQuickButton ----

TQuickButton::TQuickButton(QWidget* parent) : QuickButtonBase(parent)
{
    setFocusPolicy(Qt::NoFocus);
    ApplyDefaults();
    Register();
}

TQuickButton::~TQuickButton() { Unregister(); }

void TQuickButton::SetOverrideForce(TOverrideForce f)
{
    if (f == overrideForce_) return;
    overrideForce_ = f;
    if (ForceDefaults) {
        ApplyDefaults();
        update();
    }
}

void TQuickButton::SetQBTheme(TQBTheme t)
{
    if (t == theme_) return;
    theme_ = t;
    if (ForceDefaults) {
        ApplyDefaults();
        update();
    }
}

void TQuickButton::SetAutoSize(bool on)
{
    if (on == autoSize_) return;
    autoSize_ = on;
    AdjustSize();
    update();
}

void TQuickButton::ApplyDefaults() { TakeLook(KitLook().ButtonLook(theme_), overrideForce_); }

void TQuickButton::AdjustSize()
{
    if (!autoSize_) return;
    const auto normal = MeasureCaption(Caption(), Font());
    const auto hover = MeasureCaption(Caption(), FontHover());
    const auto& wider = hover.first >= normal.first ? hover : normal;
    resize(wider.first + 2 * BorderWidth() + kAutoSizePad, wider.second + 2 * BorderWidth() + kAutoSizePad);
}

void TQuickButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    QWidget::mouseDoubleClickEvent(event);
    if (OnDblClick)
        OnDblClick(*this);
    else
        Click();
}

TQuickToolButton::TQuickToolButton(QWidget* parent) : TQuickButton(parent) { SetQBTheme(qbtToolButton); }

TQuickToolBarButton::TQuickToolBarButton(QWidget* parent) : TQuickButton(parent)
{
    SetQBTheme(qbtButton2);
    SetAutoSize(true);
}

// ---- TQuickButtonX ----

TQuickButtonX::TQuickButtonX(QWidget* parent) : QuickButtonBase(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    SetFontHover(Font());
    ApplyDefaults();
    Register();
}

TQuickButtonX::~TQuickButtonX() { Unregister(); }

void TQuickButtonX::ApplyDefaults() { TakeLook(KitLook().Button, ovNone); }

void TQuickButtonX::Click()
{
    // The form may close or delete the button from inside the click.
    QPointer<TQuickButtonX> self(this);
    kit::PassModalResult(*this, modalResult_);
    if (self) QuickButtonBase::Click();
}

bool TQuickButtonX::DialogKey(int32_t vk, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) return false;
    // The form hands Return to its default button when the focus is on no button of its own.
    const bool act = (vk == VK_RETURN && (hasFocus() || default_)) || (vk == VK_ESCAPE && cancel_);
    if (!act || !CanFocus()) return false;
    Click();
    return true;
}

void TQuickButtonX::TextChanged()
{
    mnemonic_ = kit::ReplaceMnemonic(*this, mnemonic_, Caption(), [this] {
        if (CanFocus()) Click();
    });
}

void TQuickButtonX::keyPressEvent(QKeyEvent* event)
{
    if (DialogKey(vkFromKeyEvent(*event), event->modifiers()))
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

void TQuickButtonX::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update();
}

void TQuickButtonX::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

namespace kit {

TQuickButton* MakeQuickButton(QWidget* parent, const std::string& name, const std::string& caption, QLayout* layout)
{
    auto* b = new TQuickButton(parent);
    b->setObjectName(QString::fromStdString(name));
    b->SetCaption(caption);
    if (layout) layout->addWidget(b);
    return b;
}

TQuickButtonX* MakeQuickButtonX(QWidget* parent, const char* name, const char* caption, int32_t width)
{
    auto* b = new TQuickButtonX(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->SetCaption(caption);
    b->setFixedWidth(width);
    return b;
}

} // namespace kit
