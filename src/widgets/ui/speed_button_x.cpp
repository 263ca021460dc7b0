/*
 * Draws a two-picture button and turns mouse events into its on state. The hover, press and on
 * flags are the shared state: handlers change a flag and repaint at once, and painting reads the
 * flags to choose the face, border and picture. A release that counts as a click runs OnClick and
 * then, if ClickTogglesOn is set, the toggle through SetButtonOn, where HoldOn decides whether an
 * on state lasts.
 */
#include "widgets/ui/speed_button_x.h"

#include <algorithm>

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>

#include "platform/qt/qt_canvas.h"
#include "widgets/ui/kit_paint.h"

TSpeedButtonX::TSpeedButtonX(QWidget* parent) : QWidget(parent), KitControl(static_cast<QWidget&>(*this))
{
    setAttribute(Qt::WA_Hover);
    resize(24, 24);
}

void TSpeedButtonX::SetPicture(TBitmap& slot, const TBitmap& picture)
{
    slot = picture;
    // Set after the assignment, so the stored picture is see-through whatever the flag of the one
    // passed in.
    slot.Transparent = true;
    RepaintNow();
}

void TSpeedButtonX::SetPictureOn(const TBitmap& picture) { SetPicture(pictureOn_, picture); }

void TSpeedButtonX::SetPictureOff(const TBitmap& picture) { SetPicture(pictureOff_, picture); }

void TSpeedButtonX::SetSpeed(int32_t speed) { speed_ = std::clamp(speed, 1, 512); }

void TSpeedButtonX::SetFramesPerSecond(int32_t fps) { framesPerSecond_ = std::clamp(fps, 1, 100); }

// Without HoldOn, turning on is undone within the call: the flag goes false, true and, in
// UpdateState, false again, and the one repaint draws the off picture.
void TSpeedButtonX::SetButtonOn(bool on)
{
    if (on == buttonOn_) return;
    const bool wasOn = buttonOn_;
    buttonOn_ = on;
    if (!wasOn || HoldOn) UpdateState();
}

void TSpeedButtonX::UpdateState()
{
    if (buttonOn_ && !HoldOn) buttonOn_ = false;
    RepaintNow();
}

// The toggle reads the state after OnClick has run, so a change made by the handler is what gets
// inverted. The handler must not delete the button.
void TSpeedButtonX::Click()
{
    if (OnClick) OnClick(*this);
    if (ClickTogglesOn) SetButtonOn(!buttonOn_);
}

void TSpeedButtonX::MouseEnter()
{
    hover_ = true;
    RepaintNow();
}

void TSpeedButtonX::MouseLeave()
{
    hover_ = false;
    RepaintNow();
}

void TSpeedButtonX::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    MouseEnter();
}

void TSpeedButtonX::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    MouseLeave();
}

void TSpeedButtonX::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
    pressed_ = true;
    RepaintNow();
}

void TSpeedButtonX::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    const bool click = kit::EndPress(pressed_, *this, *event);
    // Done before Click, so the screen is up to date while OnClick runs, however long it takes.
    RepaintNow();
    if (click) Click();
}

void TSpeedButtonX::BorderColours(TColor& topLeft, TColor& bottomRight) const
{
    const TColor base = ColorToRGB(color_);
    // The two are set together, so paintEvent tests topLeft alone.
    topLeft = bottomRight = clNone;
    if (hover_ && fadedBorder_) {
        topLeft = ScaleColor(base, 0.6f);
        bottomRight = ScaleColor(base, 1.4f);
    } else if (hover_) {
        // The soft edge: sunken while pressed, raised otherwise.
        topLeft = ColorToRGB(pressed_ ? clBtnShadow : clBtnHighlight);
        bottomRight = ColorToRGB(pressed_ ? clBtnHighlight : clBtnShadow);
    } else if (fadedBorder_) {
        topLeft = ScaleColor(base, 0.9f);
        bottomRight = ScaleColor(base, 0.7f);
    }
}

void TSpeedButtonX::paintEvent(QPaintEvent*)
{
    // A transparent face leaves what Qt composes underneath: the parent and earlier siblings.
    QPainter painter(this);
    plat::qt::QtCanvas canvas(painter);
    if (!transparent_) {
        canvas.Brush.Style = bsSolid;
        canvas.Brush.Color = ColorToRGB(hover_ ? colorHover_ : color_);
        FillGradientStyle(canvas, {0, 0, width(), height()}, gradientStyle_, ColorToRGB(gradientColor_));
    }
    TColor topLeft, bottomRight;
    BorderColours(topLeft, bottomRight);
    if (topLeft != clNone) DrawFrame3DDC(canvas, {0, 0, width(), height()}, topLeft, bottomRight, 1);
    const TBitmap& picture = buttonOn_ ? pictureOn_ : pictureOff_;
    // Centred: a picture 16 wide on a button 24 wide starts at 4, one 30 wide at -3, so it is cut
    // on both sides.
    if (picture.Width() > 0) canvas.Draw((width() - picture.Width()) / 2, (height() - picture.Height()) / 2, picture);
}
