/*
 * Implements a push button that can also stay down as one of a group of siblings. Mouse events and
 * SetDown change down_, the lasting choice, and state_, the look to draw; paintEvent then draws
 * face, frame, glyph and caption from them. paintEvent also moves state_ into and out of
 * bsDisabled, so that part of the state is settled only when the button paints. Buttons of one
 * group find each other through their common parent.
 */
#include "widgets/ui/speed_button.h"

#include <algorithm>

#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>

#include "foundation/system_utils.h"
#include "platform/qt/qt_canvas.h"
#include "widgets/drawing.h"

namespace {

constexpr float kFlatHoverAmount = 1.02f;
constexpr float kTransparentHoverAmount = 1.2f;
constexpr float kGroupDownAmount = 0.8f;
constexpr TColor kGroupDownGrey = RGB(150, 150, 150);

} // namespace

TSpeedButton::TSpeedButton(QWidget* parent) : QWidget(parent), KitControl(static_cast<QWidget&>(*this))
{
    resize(23, 22);
    setAttribute(Qt::WA_OpaquePaintEvent, true);
}

void TSpeedButton::SetTransparent(bool on)
{
    transparent_ = on;
    // A transparent button leaves the parent showing where it draws nothing.
    setAttribute(Qt::WA_OpaquePaintEvent, !on);
    update();
}

void TSpeedButton::SetDown(bool down)
{
    // Only a button in a group can stay down; with group index 0 a request to go down becomes a
    // release.
    if (groupIndex_ == 0) down = false;
    if (down == down_) return;
    down_ = down;
    if (down) {
        // During a mouse press state_ is bsDown and stays so here; mouseReleaseEvent sets the
        // final look.
        if (state_ == bsUp) state_ = bsExclusive;
        ReleaseGroup();
    } else {
        state_ = bsUp;
    }
    update();
}

void TSpeedButton::SetGroupIndex(int32_t index)
{
    groupIndex_ = index;
    // Runs after the index is stored and lets go of a button that was down in its old group.
    if (index == 0) SetDown(false);
}

void TSpeedButton::SetGlyph(const TBitmap& glyph)
{
    glyph_ = glyph;
    glyph_.Transparent = true;
    update();
}

void TSpeedButton::SetNumGlyphs(int32_t count)
{
    // The upper limit is one image for each of the four looks. A count of 0 becomes 1, which keeps
    // the glyph width division valid.
    numGlyphs_ = std::clamp(count, 1, 4);
    update();
}

void TSpeedButton::ReleaseGroup()
{
    if (!parentWidget()) return;
    // Direct children only, so the same index under another parent is a separate group. The fields
    // are changed directly, without calling OnClick on the siblings.
    for (TSpeedButton* other : parentWidget()->findChildren<TSpeedButton*>(Qt::FindDirectChildrenOnly))
        if (other != this && other->groupIndex_ == groupIndex_ && other->down_) {
            other->down_ = false;
            other->state_ = bsUp;
            other->update();
        }
}

void TSpeedButton::Click()
{
    if (OnClick) OnClick(*this);
}

void TSpeedButton::MouseEnter()
{
    // The flag is kept for a disabled button too, so the hover look is right once it is enabled
    // again. repaint() draws at once, where update() would wait for the event loop.
    mouseInControl_ = true;
    if (isEnabled()) repaint();
}

void TSpeedButton::MouseLeave()
{
    mouseInControl_ = false;
    if (isEnabled()) repaint();
}

void TSpeedButton::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
    if (event->button() != Qt::LeftButton || !isEnabled()) return;
    // A button that is already down keeps its bsExclusive look while pressed.
    if (!down_) state_ = bsDown;
    dragging_ = true;
    update();
}

void TSpeedButton::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    // Only a release that follows an accepted press counts. paintEvent clears dragging_ when the
    // button is disabled, which cancels a press in progress.
    if (!dragging_ || event->button() != Qt::LeftButton) return;
    dragging_ = false;
    const bool inside = rect().contains(event->position().toPoint());
    if (groupIndex_ == 0) {
        state_ = bsUp;
    } else if (inside) {
        // In a group, a click on a raised button presses it and releases its siblings. A click on
        // the one that is down raises it only with allowAllUp_; otherwise it stays down, yet Click
        // still runs.
        if (!down_)
            SetDown(true);
        else if (allowAllUp_)
            SetDown(false);
        state_ = down_ ? bsExclusive : bsUp;
    } else {
        state_ = down_ ? bsExclusive : bsUp;
    }
    update();
    // Called after the state is settled, so the handler sees the new one. Releasing outside the
    // button cancels the click.
    if (inside) Click();
}

void TSpeedButton::changeEvent(QEvent* event)
{
    // Enabling and disabling arrive here as well; the update leads to paintEvent, which adjusts
    // state_.
    QWidget::changeEvent(event);
    update();
}

TBitmap TSpeedButton::ParentRendering() const
{
    TBitmap under(width(), height());
    QWidget* parent = parentWidget();
    if (!parent || width() <= 0 || height() <= 0) return under;
    // The image writes straight into the bitmap's pixels, 4 bytes each, so no copy back is needed.
    // It relies on the rows lying one after another from row 0 on.
    QImage image(reinterpret_cast<uchar*>(under.ScanLine(0)), width(), height(), qsizetype(width()) * 4,
                 QImage::Format_RGB32);
    image.fill(plat::qt::ToQColor(color_));
    // Renders the part of the parent under this button, moved to the image's origin. Without the
    // DrawChildren flag neither siblings nor this button are drawn, so paintEvent is not entered
    // again from here. The fill above shows where the parent paints nothing.
    parent->render(&image, QPoint(0, 0), QRegion(geometry()), QWidget::DrawWindowBackground);
    return under;
}

void TSpeedButton::DrawGlyphAndCaption(TCanvas& canvas, KRect r, int32_t shift)
{
    const int32_t count = std::max(numGlyphs_, 1);
    // The glyph is a strip of equally wide images: 32 pixels with 2 images gives 16 each.
    const int32_t gw = glyph_.Width() / count, gh = glyph_.Height();
    canvas.Font = font_;
    const int32_t tw = caption_.empty() ? 0 : canvas.TextWidth(caption_);
    const int32_t th = caption_.empty() ? 0 : canvas.TextHeight(caption_);
    const bool haveGlyph = gw > 0 && gh > 0;
    const int32_t space = haveGlyph && tw > 0 ? spacing_ : 0;
    const bool across = layout_ == blGlyphLeft || layout_ == blGlyphRight;
    const int32_t W = r.Width(), H = r.Height();
    const int32_t total = across ? gw + space + tw : gh + space + th;
    // A negative margin centres glyph, gap and text as one block. With blGlyphLeft, W 100, glyph
    // 16, spacing 4 and text 40, the total is 60 and the margin 20, so the glyph starts at 20 and
    // the text at 40.
    const int32_t margin = margin_ < 0 ? ((across ? W : H) - total) / 2 : margin_;
    // Centres both parts on both axes; the switch then replaces only the axis along which they are
    // lined up.
    int32_t gx = (W - gw) / 2, gy = (H - gh) / 2, tx = (W - tw) / 2, ty = (H - th) / 2;
    switch (layout_) {
    case blGlyphLeft:
        gx = margin, tx = gx + gw + space;
        break;
    case blGlyphRight:
        gx = W - margin - gw, tx = gx - space - tw;
        break;
    case blGlyphTop:
        gy = margin, ty = gy + gh + space;
        break;
    case blGlyphBottom:
        gy = H - margin - gh, ty = gy - space - th;
        break;
    }
    gx += r.Left + shift, gy += r.Top + shift, tx += r.Left + shift, ty += r.Top + shift;
    if (haveGlyph) {
        // Up, disabled, clicked, down; a missing image falls back to the first.
        const int32_t wanted = state_ == bsDisabled ? 1 : state_ == bsDown ? 2 : state_ == bsExclusive ? 3 : 0;
        // With 2 images a disabled button uses image 1, while the clicked and down looks go back
        // to image 0.
        const int32_t index = wanted < count ? wanted : 0;
        TBitmap image(gw, gh);
        for (int32_t y = 0; y < gh; ++y)
            std::copy_n(glyph_.ScanLine(y) + index * gw, gw, image.ScanLine(y));
        image.Transparent = true;
        // Darkened only when the strip has no disabled image of its own.
        if (state_ == bsDisabled && index == 0) DarkenBitmap(image);
        canvas.Draw(gx, gy, image);
    }
    if (tw > 0) {
        if (state_ == bsDisabled) canvas.Font.Color = clGrayText;
        KRect tr{tx, ty, tx + tw, ty + th};
        canvas.Brush.Style = bsClear;
        canvas.DrawText(caption_, tr, DT_LEFT | DT_SINGLELINE | DT_NOCLIP);
        canvas.Brush.Style = bsSolid;
    }
}

void TSpeedButton::paintEvent(QPaintEvent*)
{
    // A button enabled again returns to the down look if it is still its group's choice, otherwise
    // to the raised one.
    if (isEnabled() && state_ == bsDisabled) state_ = down_ && groupIndex_ != 0 ? bsExclusive : bsUp;
    if (!isEnabled()) {
        state_ = bsDisabled;
        dragging_ = false;
    }
    const int32_t w = width(), h = height();
    const bool pushed = state_ == bsDown || state_ == bsExclusive;
    const bool lit = mouseInControl_ && state_ != bsDisabled;
    // Taken before painting starts on this widget.
    const bool needUnder = (flat_ && (pushed || lit)) || (!flat_ && transparent_ && mouseInControl_);
    TBitmap under = needUnder ? ParentRendering() : TBitmap();

    QPainter painter(this);
    plat::qt::QtCanvas canvas(painter);
    KRect r{0, 0, w, h};
    if (flat_) {
        if (pushed || lit) {
            ScaleBitmapChannels(under, kFlatHoverAmount, kFlatHoverAmount, kFlatHoverAmount);
            canvas.Draw(0, 0, under);
            if (pushed)
                DrawFrame3DDC(canvas, r, clBtnShadow, clBtnHighlight, 1);
            else
                DrawFrame3DDC(canvas, r, clBtnHighlight, clBtnShadow, 1);
            if (!transparent_) {
                canvas.Brush = TBrush{clBtnFace, bsSolid};
                canvas.FillRect({1, 1, w - 1, h - 1});
            }
        } else if (!transparent_) {
            canvas.Brush = TBrush{color_, bsSolid};
            FillRectGdiPlus(canvas, r);
        }
        GrowRect(r, -1);
    } else if (!transparent_) {
        // Push-button face: two rings, sunken when pushed.
        if (pushed) {
            DrawFrame3DDC(canvas, r, cl3DDkShadow, clBtnHighlight, 1);
            DrawFrame3DDC(canvas, {1, 1, w - 1, h - 1}, clBtnShadow, cl3DLight, 1);
        } else {
            DrawFrame3DDC(canvas, r, clBtnHighlight, cl3DDkShadow, 1);
            DrawFrame3DDC(canvas, {1, 1, w - 1, h - 1}, cl3DLight, clBtnShadow, 1);
        }
        GrowRect(r, -2);
        canvas.Brush = TBrush{color_, bsSolid};
        canvas.FillRect(r);
    } else if (mouseInControl_) {
        ScaleBitmapChannels(under, kTransparentHoverAmount, kTransparentHoverAmount, kTransparentHoverAmount);
        DrawFrame3DCanvas(under.Canvas(), {0, 0, w, h}, clWhite, clBlack, 1);
        canvas.Draw(0, 0, under);
    } else {
        DrawFrame3DCanvas(canvas, {0, 0, w, h}, clWhite, clBlack, 1);
    }
    // A flat button under the mouse skips this fill and keeps the hover background drawn above.
    if (state_ == bsExclusive && !(flat_ && mouseInControl_)) {
        // Solid in place of the dithered face-and-highlight pattern.
        canvas.Brush = TBrush{clBtnHighlight, bsSolid};
        FillRectGdiPlus(canvas, r);
    }
    // Covers the whole button, frame included, so it has to come before the glyph and caption.
    if (down_ && groupIndex_ != 0 && isEnabled() && !flat_) {
        TBitmap work(w, h);
        work.Canvas().Brush = TBrush{kGroupDownGrey, bsSolid};
        FillRectGdiPlus(work.Canvas(), {0, 0, w, h});
        ScaleBitmapChannels(work, kGroupDownAmount, kGroupDownAmount, kGroupDownAmount);
        work.Canvas().Brush.Color = kGroupDownGrey;
        FillGradientStyle(work.Canvas(), {0, 0, w, h}, fdLNW, clWhite);
        canvas.Draw(0, 0, work);
    }
    // A pushed button moves its content one pixel right and down.
    DrawGlyphAndCaption(canvas, r, pushed ? 1 : 0);
}
