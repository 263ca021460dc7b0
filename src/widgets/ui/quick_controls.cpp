#include "widgets/ui/quick_controls.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>

#include "platform/qt/qt_canvas.h"
#include "platform/qt/qt_strings.h"
#include "widgets/drawing.h"
#include "widgets/kit_look.h"
#include "widgets/ui/kit_form.h"
#include "widgets/ui/kit_paint.h"
#include "widgets/ui/quick_panel.h"

namespace {

constexpr TColor kDisabledShadowColor = RGB(187, 187, 187);
constexpr TColor kDisabledTextColor = RGB(51, 51, 51);

// The colour a control that takes its parent's colour shows.
TColor KitColorOf(const QWidget* widget)
{
    if (!widget) return clBtnFace;
    if (auto* form = dynamic_cast<const KitForm*>(widget)) return form->Color();
    if (auto* panel = dynamic_cast<const TQuickPanel*>(widget)) return panel->Color();
    if (auto* box = dynamic_cast<const TQuickGroupBox*>(widget)) return box->Color();
    if (auto* group = dynamic_cast<const TQuickRadioGroup*>(widget)) return group->Color();
    const QColor c = widget->palette().color(QPalette::Window);
    return plat::qt::FromQColor(c);
}

FontSpec ParentFontOr(const QWidget& widget, const FontSpec& own)
{
    const QWidget* parent = widget.parentWidget();
    return parent ? kit::KitFontOf(*parent) : own;
}

// Font and background of the input controls (edits, lists, combos, memos).
void SetInputLook(QWidget& widget, TColor color, const FontSpec& font)
{
    kit::ApplyKitFont(widget, font);
    QPalette p = widget.palette();
    const QColor c = plat::qt::ToQColor(color);
    p.setColor(QPalette::Base, c);
    p.setColor(QPalette::Button, c);
    widget.setPalette(p);
}

FontSpec InputFont()
{
    FontSpec font;
    kit::TakeLookFont(font, KitLook().InputFont);
    return font;
}

// Inherit the parent's font and colours again.
void FollowParent(QWidget& widget)
{
    widget.setFont(QFont());
    widget.setPalette(QPalette());
    widget.setAttribute(Qt::WA_SetFont, false);
    widget.setAttribute(Qt::WA_SetPalette, false);
}

} // namespace

// ---- TQuickLabel ----

TQuickLabel::TQuickLabel(QWidget* parent) : QWidget(parent), KitControl(static_cast<QWidget&>(*this))
{
    setFocusPolicy(Qt::NoFocus);
    ApplyDefaults();
    Register();
}

TQuickLabel::~TQuickLabel() { Unregister(); }

void TQuickLabel::SetColor(TColor c)
{
    parentColor_ = false;
    color_ = c;
    update();
}

void TQuickLabel::SetFont(const FontSpec& font)
{
    parentFont_ = false;
    font_ = font;
    update();
    updateGeometry();
}

QSize TQuickLabel::sizeHint() const
{
    if (wordWrap_) return QWidget::sizeHint();
    QImage scratch(1, 1, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&scratch);
    plat::qt::QtCanvas canvas(painter);
    canvas.Font = DrawnFont();
    std::string measured = caption_;
    if (measured.empty() || (showAccelChar_ && measured == "&")) measured += " ";
    KRect r{0, 0, 0, 0};
    canvas.DrawText(measured, r, DT_EXPANDTABS | DT_CALCRECT | (showAccelChar_ ? 0u : uint32_t(DT_NOPREFIX)));
    return {r.Width(), r.Height()};
}

QSize TQuickLabel::minimumSizeHint() const { return wordWrap_ ? QWidget::minimumSizeHint() : sizeHint(); }

void TQuickLabel::ApplyDefaults()
{
    parentColor_ = true;
    parentFont_ = true;
    transparent_ = true;
    update();
}

FontSpec TQuickLabel::DrawnFont() const { return parentFont_ ? ParentFontOr(*this, font_) : font_; }

TColor TQuickLabel::TextColor() const
{
    if (useOverrideFontColor_) return overrideFontColor_;
    if (ForceDefaults) return DrawnFont().Color;
    const QWidget* parent = parentWidget();
    return parent ? kit::KitFontOf(*parent).Color : clBlack;
}

void TQuickLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    plat::qt::QtCanvas canvas(painter);
    const int32_t w = width(), h = height();
    if (!transparent_) {
        canvas.Brush = TBrush{ColorToRGB(parentColor_ ? KitColorOf(parentWidget()) : color_), bsSolid};
        canvas.FillRect({0, 0, w, h});
    }
    uint32_t flags = DT_EXPANDTABS | kit::AlignmentFlag(alignment_);
    if (wordWrap_) flags |= DT_WORDBREAK;
    if (!showAccelChar_) flags |= DT_NOPREFIX;
    canvas.Font = DrawnFont();
    KRect r{0, 0, w, h};
    if (layout_ != tlTop) {
        std::string measured = caption_;
        if (measured.empty() || (showAccelChar_ && measured == "&")) measured += " ";
        KRect calc = r;
        canvas.DrawText(measured, calc, flags | DT_CALCRECT);
        const int32_t dy = layout_ == tlBottom ? h - calc.Bottom : (h - calc.Bottom) / 2;
        r.Top += dy;
        r.Bottom += dy;
    }
    canvas.Brush.Style = bsClear;
    if (isEnabled()) {
        canvas.Font.Color = ColorToRGB(TextColor());
        canvas.DrawText(caption_, r, flags);
    } else {
        KRect shadow{r.Left + 1, r.Top + 1, r.Right + 1, r.Bottom + 1};
        canvas.Font.Color = kDisabledShadowColor;
        canvas.DrawText(caption_, shadow, flags);
        canvas.Font.Color = kDisabledTextColor;
        canvas.DrawText(caption_, r, flags);
    }
}

// ---- TQuickCheckBox ----

TQuickCheckBox::TQuickCheckBox(QWidget* parent) : QCheckBox(parent), KitControl(static_cast<QWidget&>(*this))
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_OpaquePaintEvent);
    ApplyDefaults();
    Register();
}

TQuickCheckBox::~TQuickCheckBox() { Unregister(); }

void TQuickCheckBox::SetIndeterminate(bool on)
{
    if (indeterminate_ == on) return;
    indeterminate_ = on;
    update();
}

void TQuickCheckBox::ApplyDefaults() { FollowParent(*this); }

TColor TQuickCheckBox::BoxColor() const
{
    const TKitLook& look = KitLook();
    if (!isEnabled()) return look.CheckBoxDisabledColor;
    if (indeterminate_) return look.CheckBoxIndeterminateColor;
    return isChecked() ? look.CheckBoxCheckedColor : look.CheckBoxUncheckedColor;
}

bool TQuickCheckBox::hitButton(const QPoint& pos) const { return rect().contains(pos); }

void TQuickCheckBox::paintEvent(QPaintEvent*)
{
    kit::PaintThroughWorkImage(*this, [this](QPainter& painter, TCanvas& canvas) {
        PaintParentBackgroundDC(*this, painter);
        const TKitLook& look = KitLook();
        const int32_t w = width(), h = height();
        const TColor box = ColorToRGB(BoxColor());
        TColor light, dark;
        KitBorderColors(box, look.CheckBoxBorderShade, look.CheckBoxBorderLight, look.CheckBoxBorderDark, light, dark);

        constexpr int32_t kCaptionGap = 2;
        constexpr float kDisabledCaptionFactor = 0.8f;
        canvas.Font = ParentFontOr(*this, FontSpec{});
        const TColor fontColor = ColorToRGB(canvas.Font.Color);
        canvas.Font.Color = isEnabled() ? fontColor : ScaleColor(fontColor, kDisabledCaptionFactor);
        KRect caption{h + kCaptionGap, 0, w + h + kCaptionGap, h};
        canvas.Brush.Style = bsClear;
        canvas.DrawText(plat::qt::FromQString(text()), caption, DT_SINGLELINE | DT_VCENTER);
        canvas.Brush.Style = bsSolid;

        KRect square{1, 1, h - 1, h - 1};
        canvas.Brush = TBrush{box, bsSolid};
        canvas.FillRect(square);
        DrawFrame3DDC(canvas, square, ColorToRGB(light), ColorToRGB(dark), look.CheckBoxBorderWidth);
        if (!isChecked() || !isEnabled()) return;
        constexpr int32_t kTickInset = 3;
        const KRect t{square.Left + kTickInset, square.Top + kTickInset, square.Right - kTickInset,
                      square.Bottom - kTickInset};
        canvas.Pen = TPen{ColorToRGB(look.CheckMarkColor), 2, psSolid, pmCopy};
        canvas.MoveTo(t.Left, (t.Top + t.Bottom) / 2);
        canvas.LineTo((t.Left + t.Right) / 2 - 2, t.Bottom - 1);
        canvas.LineTo(t.Right - 2, t.Top);
    });
}

// ---- TQuickRadioButton ----

TQuickRadioButton::TQuickRadioButton(QWidget* parent) : QRadioButton(parent), KitControl(static_cast<QWidget&>(*this))
{
    setCursor(Qt::PointingHandCursor);
    ApplyDefaults();
    Register();
}

TQuickRadioButton::~TQuickRadioButton() { Unregister(); }
void TQuickRadioButton::ApplyDefaults() { FollowParent(*this); }

// ---- TQuickListBox ----

TQuickListBox::TQuickListBox(QWidget* parent) : QListWidget(parent), KitControl(static_cast<QWidget&>(*this))
{
    setCursor(Qt::PointingHandCursor);
    ApplyDefaults();
    Register();
}

TQuickListBox::~TQuickListBox() { Unregister(); }

void TQuickListBox::SetColor(TColor c)
{
    color_ = c;
    SetInputLook(*this, c, kit::KitFontOf(*this));
}

void TQuickListBox::ApplyDefaults()
{
    color_ = KitLook().InputColor;
    SetInputLook(*this, color_, InputFont());
    setFrameShape(QFrame::NoFrame);
}

// ---- TQuickComboBox ----

TQuickComboBox::TQuickComboBox(QWidget* parent) : QComboBox(parent), KitControl(static_cast<QWidget&>(*this))
{
    setCursor(Qt::PointingHandCursor);
    ApplyDefaults();
    Register();
}

TQuickComboBox::~TQuickComboBox() { Unregister(); }

void TQuickComboBox::SetColor(TColor c)
{
    color_ = c;
    SetInputLook(*this, c, kit::KitFontOf(*this));
}

void TQuickComboBox::SetIndeterminate(bool on)
{
    if (indeterminate_ == on) return;
    indeterminate_ = on;
    SetColor(on ? kIndeterminateColor : KitLook().InputColor);
    update();
}

void TQuickComboBox::ApplyDefaults()
{
    color_ = KitLook().InputColor;
    SetInputLook(*this, color_, InputFont());
}

TKeySafeCombo::TKeySafeCombo(QWidget* parent) : KeySafeControl<TQuickComboBox>(parent)
{
    connect(this, &QComboBox::currentTextChanged, this, [this] { HandleChange(); });
}

// ---- TQuickEdit ----

TQuickEdit::TQuickEdit(QWidget* parent) : TKeySafeEdit(parent)
{
    // A one-pixel border of our own: the platform's frame needs more height than the edit has.
    setFrame(false);
    setContentsMargins(1, 1, 1, 1);
    setTextMargins(2, 0, 0, 0);
    ApplyDefaults();
}

TQuickEdit::~TQuickEdit() = default;

void TQuickEdit::SetColor(TColor c)
{
    color_ = c;
    SetInputLook(*this, c, font_);
    update();
}

void TQuickEdit::SetFont(const FontSpec& font)
{
    font_ = font;
    SetInputLook(*this, color_, font);
    FitHeight();
}

void TQuickEdit::ApplyEditLook(TColor color, const FontSpec& font, int32_t shade)
{
    shade_ = shade;
    color_ = color;
    FontSpec f = font_;
    kit::TakeLookFont(f, font);
    font_ = f;
    SetInputLook(*this, color_, font_);
    FitHeight();
    if (OnSetDefaults) OnSetDefaults(*this);
    update();
}

void TQuickEdit::ApplyDefaults()
{
    const TKitLook& look = KitLook();
    ApplyEditLook(look.InputColor, look.InputFont, look.InputShade);
}

void TQuickEdit::FitHeight()
{
    constexpr int32_t kSampleSide = 200;
    // Any canvas's default font: the height does not follow the edit's own font.
    TBitmap sample(kSampleSide, kSampleSide);
    setFixedHeight(sample.Canvas().TextHeight("!%^&*()QWERTYFGklgjsbsjjQqz") + 2);
    if (OnSetDefaults) OnSetDefaults(*this);
}

void TQuickEdit::focusOutEvent(QFocusEvent* event)
{
    TKeySafeEdit::focusOutEvent(event);
    update();
}

void TQuickEdit::paintEvent(QPaintEvent* event)
{
    const int32_t w = width(), h = height();
    if (hasFocus()) {
        TKeySafeEdit::paintEvent(event);
    } else {
        QPainter painter(this);
        plat::qt::QtCanvas canvas(painter);
        FillShadeRect(canvas, {1, 1, w, h - 1}, ColorToRGB(color_), shade_);
        const std::string content = plat::qt::FromQString(displayText());
        if (!content.empty()) {
            constexpr int32_t kTextInset = 3;
            canvas.Font = font_;
            canvas.Brush.Style = bsClear;
            const int32_t th = canvas.TextHeight(content);
            KRect r{1 + kTextInset, (h - th) / 2, std::max(1 + kTextInset + 1, w - 1), 0};
            r.Bottom = r.Top + th;
            canvas.DrawText(content, r, DT_SINGLELINE | DT_EXPANDTABS | DT_NOPREFIX);
        }
    }
    QPainter painter(this);
    painter.setPen(plat::qt::ToQColor(clWindowFrame));
    painter.drawRect(0, 0, w - 1, h - 1);
}

TQuickValueEdit::TQuickValueEdit(QWidget* parent) : TQuickEdit(parent) { ApplyDefaults(); }

void TQuickValueEdit::ApplyDefaults()
{
    const TKitLook& look = KitLook();
    ApplyEditLook(look.ValueEditColor, look.ValueEditFont, look.ValueEditShade);
}

// ---- TQuickMemo ----

TQuickMemo::TQuickMemo(QWidget* parent) : QPlainTextEdit(parent), KitControl(static_cast<QWidget&>(*this))
{
    ApplyDefaults();
    Register();
}

TQuickMemo::~TQuickMemo() { Unregister(); }

void TQuickMemo::SetColor(TColor c)
{
    color_ = c;
    SetInputLook(*this, c, kit::KitFontOf(*this));
}

void TQuickMemo::ApplyDefaults()
{
    color_ = KitLook().InputColor;
    SetInputLook(*this, color_, InputFont());
    setFrameShape(QFrame::Box);
    setLineWidth(1);
}

// ---- TQuickTrackBar ----

TQuickTrackBar::TQuickTrackBar(QWidget* parent) : TXPTrackbar(parent), KitControl(static_cast<QWidget&>(*this))
{
    constexpr int32_t kWidth = 100, kHeight = 16;
    resize(kWidth, kHeight);
    ApplyDefaults();
    Register();
}

TQuickTrackBar::~TQuickTrackBar() { Unregister(); }

void TQuickTrackBar::SetIndeterminate(bool on)
{
    if (indeterminate_ == on) return;
    indeterminate_ = on;
    SetColor(on ? clWhite : KitLook().TrackColor);
}

void TQuickTrackBar::SetThumbLength(int32_t length)
{
    thumbLength_ = length;
    update();
}

void TQuickTrackBar::SetForceDefaults(bool on)
{
    ForceDefaults = on;
    update();
}

void TQuickTrackBar::ApplyDefaults()
{
    const TKitLook& look = KitLook();
    SetBorderWidth(look.TrackBorderWidth);
    SetColor(look.TrackColor);
    ShadePercent = look.TrackSurfaceShade;
    SetThumbColor(look.ThumbColor);
    SetThumbBorderLight(look.ThumbBorderLight);
    SetThumbBorderDark(look.ThumbBorderDark);
    TColor light, dark;
    KitBorderColors(look.TrackColor, look.TrackBorderShade, look.TrackBorderLight, look.TrackBorderDark, light, dark);
    SetBorderLight(light);
    SetBorderDark(dark);
    SetThumbGradientStyle(fdNone);
    SetSurfaceGradientStyle(fdNone);
}
