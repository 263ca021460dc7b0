/*
 * Turns mouse, keyboard and mnemonic input into Click, and draws the button from its hover,
 * pressed and focus state. The input handlers change a flag and ask for a repaint; paintEvent then
 * builds the whole button in a bitmap, background first and picture or caption over it, and copies
 * that to the widget. Mouse release, DialogKey and the caption's shortcut all end in Click.
 * OnClick may delete the button, so nothing here touches the button once Click has returned.
 */
#include "widgets/ui/xp_speed_button.h"

#include <QtCore/QPointer>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>

#include "platform/qt/qt_canvas.h"
#include "widgets/kit_look.h"
#include "widgets/ui/kit_form.h"
#include "widgets/ui/virtual_key.h"
#include "widgets/virtual_keys.h"

namespace {

constexpr int32_t kDefaultSize = 25;
constexpr float kPressedFactor = 0.8f;
constexpr float kHoverFactor = 1.2f;
constexpr int32_t kHoverFontGrowth = 2;
constexpr int32_t kCaptionPad = 2;

} // namespace

TXPSpeedButton::TXPSpeedButton(QWidget* parent) : QWidget(parent), KitControl(static_cast<QWidget&>(*this))
{
    resize(kDefaultSize, kDefaultSize);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // paintEvent covers the whole widget with its bitmap, so Qt need not erase the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TXPSpeedButton::SetPicture(const TBitmap& picture)
{
    picture_ = picture;
    update();
}

void TXPSpeedButton::SetFont(const FontSpec& font)
{
    font_ = font;
    update();
}

void TXPSpeedButton::SetCaption(const std::string& caption)
{
    caption_ = caption;
    // The old shortcut goes in and the result is kept, so the next caption can replace it in turn.
    // The action tests CanFocus when the key is pressed, not when the caption is set.
    mnemonic_ = kit::ReplaceMnemonic(*this, mnemonic_, caption, [this] {
        if (CanFocus()) Click();
    });
    update();
}

TColor TXPSpeedButton::FaceColor() const
{
    // Pressed wins over hover. With fading on, the face is color_ scaled by 0.8 when pressed and
    // 1.2 when hovered; with it off, one of the three fixed colours is used.
    if (pressed_) return fadeColorProp_ ? ScaleColor(color_, kPressedFactor) : colorMouseDown_;
    if (hover_) return fadeColorProp_ ? ScaleColor(color_, kHoverFactor) : colorMouseOver_;
    return fadeColorProp_ ? ScaleColor(color_, 1.0f) : colorMouseOut_;
}

void TXPSpeedButton::Click()
{
    // Guarded: the form may delete the button from inside the click.
    QPointer<TXPSpeedButton> self(this);
    kit::PassModalResult(*this, modalResult_);
    if (self && OnClick) OnClick(*this);
}

void TXPSpeedButton::MouseEnter()
{
    hover_ = true;
    // repaint draws at once, while the setters' update waits for the event loop.
    repaint();
}

void TXPSpeedButton::MouseLeave()
{
    hover_ = false;
    repaint();
}

bool TXPSpeedButton::DialogKey(int32_t vk, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) return false;
    // Enter works for a default button or the focused one, Escape for a cancel button with or
    // without focus. True tells the caller that the key was used up.
    const bool act = (vk == VK_RETURN && (default_ || hasFocus())) || (vk == VK_ESCAPE && cancel_);
    if (!act || !CanFocus()) return false;
    Click();
    return true;
}

void TXPSpeedButton::keyPressEvent(QKeyEvent* event)
{
    if (DialogKey(vkFromKeyEvent(*event), event->modifiers()))
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

void TXPSpeedButton::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
    pressed_ = true;
    update();
}

void TXPSpeedButton::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    const bool click = kit::EndPress(pressed_, *this, *event);
    update();
    // Click comes last because it may delete the button; the update for the released look has to
    // be asked for before it.
    if (click) Click();
}

void TXPSpeedButton::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    update();
}

void TXPSpeedButton::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update();
}

void TXPSpeedButton::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

void TXPSpeedButton::PaintBackground(TCanvas& canvas, int32_t w, int32_t h)
{
    const TColor face = FaceColor();
    canvas.Brush = TBrush{face, bsSolid};
    if (PlainDrawing)
        canvas.FillRect({0, 0, w, h});
    else
        FillGradientStyle(canvas, {0, 0, w, h}, gradientStyle_, clWhite);
    // An inset of 1 leaves the corners open: at w 25 the top line runs from x 1 to 23, and with a
    // solid border from 0 to 24.
    const int32_t a = borderSolid_ ? 0 : 1;
    canvas.Pen.Color = ColorToRGB(borderLight_);
    canvas.MoveTo(a, 0);
    canvas.LineTo(w - a - 1, 0);
    // While pressed, the right and bottom edges take the plain face colour instead of the dark
    // one.
    canvas.Pen.Color = ColorToRGB(pressed_ ? face : borderDark_);
    canvas.MoveTo(w - 1, a);
    canvas.LineTo(w - 1, h - a - 1);
    canvas.MoveTo(w - a - 1, h - 1);
    canvas.LineTo(a, h - 1);
    canvas.Pen.Color = ColorToRGB(borderLight_);
    canvas.MoveTo(0, h - a - 1);
    canvas.LineTo(0, a);
}

void TXPSpeedButton::PaintPicture(TCanvas& canvas, int32_t w, int32_t h)
{
    // A count below 1 is read as 1, which also avoids a division by zero. A vertical strip of 25
    // by 75 with 3 images gives frames of 25 by 25, and the pressed one starts at row 50.
    const int32_t count = std::max(numImages_, 1);
    const int32_t fw = imagesVert_ ? picture_.Width() : picture_.Width() / count;
    const int32_t fh = imagesVert_ ? picture_.Height() / count : picture_.Height();
    if (fw <= 0 || fh <= 0) return;
    constexpr int32_t kStateImages = 3;
    // The state picks the image only in a strip of exactly three; with another count the first
    // image is shown.
    const int32_t index = numImages_ == kStateImages ? (pressed_ ? 2 : hover_ ? 1 : 0) : 0;
    const int32_t ox = imagesVert_ ? 0 : index * fw, oy = imagesVert_ ? index * fh : 0;
    TBitmap image(fw, fh);
    for (int32_t y = 0; y < fh; ++y)
        std::copy_n(picture_.ScanLine(oy + y) + ox, fw, image.ScanLine(y));
    image.Transparent = pictureTransparent_;
    if (!isEnabled()) DarkenBitmap(image);
    canvas.Draw(w / 2 - fw / 2, h / 2 - fh / 2, image);
}

void TXPSpeedButton::DrawCaption(TCanvas& canvas, int32_t w, int32_t h)
{
    const int32_t textHeight = canvas.TextHeight("W");
    const int32_t textWidth = canvas.TextWidth(caption_);
    KRect r;
    r.Top = (0 + h - textHeight) / 2;
    r.Bottom = r.Top + textHeight;
    // Halves are rounded down: w 25 and a text 15 wide give 12 - 7 - 2 = 3 on the left and 12 + 7
    // + 2 = 21 on the right.
    r.Left = w / 2 - textWidth / 2 - kCaptionPad;
    r.Right = w / 2 + textWidth / 2 + kCaptionPad;
    canvas.DrawText(caption_, r, DT_CENTER | DT_SINGLELINE | DT_VCENTER | DT_NOCLIP);
    if (hasFocus()) {
        const TPen pen = canvas.Pen;
        canvas.Pen = TPen{ColorToRGB(clBlack), 1, psDot, pmCopy};
        // The clear brush makes Rectangle draw the dotted outline without filling over the
        // caption.
        canvas.Brush.Style = bsClear;
        canvas.Rectangle(r);
        canvas.Brush.Style = bsSolid;
        canvas.Pen = pen;
    }
}

void TXPSpeedButton::paintEvent(QPaintEvent*)
{
    const int32_t w = width(), h = height();
    if (w <= 0 || h <= 0) return;
    TBitmap work(w, h);
    TCanvas& canvas = work.Canvas();
    PaintBackground(canvas, w, h);
    if (picture_.Width() > 0 && picture_.Height() > 0) {
        PaintPicture(canvas, w, h);
    } else {
        canvas.Font = font_;
        if (fontResize_ && hover_) canvas.Font.Size += kHoverFontGrowth;
        canvas.Brush.Style = bsClear;
        DrawCaption(canvas, w, h);
        canvas.Brush.Style = bsSolid;
    }
    QPainter painter(this);
    plat::qt::QtCanvas(painter).Draw(0, 0, work);
}
