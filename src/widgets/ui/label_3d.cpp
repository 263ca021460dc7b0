/*
 * Draws a text label with relief, rotation, border and ellipsis, and lets it act as a link.
 * Setters that affect the text's extent call AdjustBounds, which resizes an auto-sized label.
 * paintEvent lays down background and border, then DrawLabelText works out the flags and colours
 * and calls DrawTextAt once for each offset copy and last for the face. Mouse events lead to
 * Click, MouseEnter and MouseLeave, which do the link's work before they run the listeners.
 */
#include "widgets/ui/label_3d.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QFontMetrics>
#include <QtGui/QMouseEvent>
#include <QtCore/QRegularExpression>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>

#include "platform/qt/qt_canvas.h"
#include "platform/qt/qt_strings.h"
#include "platform/user_interface.h"
#include "widgets/ui/kit_control.h"

namespace {

constexpr TColor kFrameGrey = RGB(128, 128, 128);

// Top and left edges in the first colour, right and bottom in the second.
void DrawTwoColourFrame(TCanvas& c, const KRect& r, TColor first, TColor second)
{
    // The edges lie on the given coordinates, so callers pass width and height less one: a label
    // 100 by 20 has its far corner at (99, 19).
    c.Pen.Color = first;
    c.MoveTo(r.Left, r.Top);
    c.LineTo(r.Right, r.Top);
    c.MoveTo(r.Left, r.Top);
    c.LineTo(r.Left, r.Bottom);
    c.Pen.Color = second;
    c.MoveTo(r.Right, r.Bottom);
    c.LineTo(r.Right, r.Top);
    c.MoveTo(r.Right, r.Bottom);
    c.LineTo(r.Left, r.Bottom);
}

KRect Offset(KRect r, int32_t d) { return {r.Left + d, r.Top + d, r.Right + d, r.Bottom + d}; }

} // namespace

TLabel3D::TLabel3D(QWidget* parent) : QWidget(parent)
{
    font_.Name = "Arial";
    AdjustBounds();
}

void TLabel3D::SetCaption(const std::string& caption)
{
    caption_ = caption;
    AdjustBounds();
    update();
}

void TLabel3D::SetFont(const FontSpec& font)
{
    font_ = font;
    AdjustBounds();
    update();
}

void TLabel3D::SetTransparent(bool on)
{
    transparent_ = on;
    // The opaque promise holds only while paintEvent fills the background; a transparent label
    // needs Qt to draw what is behind it first.
    setAttribute(Qt::WA_OpaquePaintEvent, !on);
    update();
}

void TLabel3D::SetAlignment(TAlignment a)
{
    alignment_ = a;
    update();
}

void TLabel3D::SetAutoSize(bool on)
{
    autoSize_ = on;
    AdjustBounds();
    update();
}

void TLabel3D::SetEscapement(int32_t degrees)
{
    if (degrees == escapement_) return;
    escapement_ = NormalizeEscapement(degrees);
    AdjustBounds();
    update();
}

void TLabel3D::SetEllipsesStyle(TEllipsesStyle s)
{
    if (s == ellipsesStyle_) return;
    // An auto-sized label is as wide as its text, so nothing would ever be shortened. Going back
    // to esNone does not turn auto-size on again.
    if (s != esNone) autoSize_ = false;
    ellipsesStyle_ = s;
    update();
}

void TLabel3D::AdjustBounds()
{
    // Wrapped text has no single natural width, so the label keeps the size it was given.
    if (!autoSize_ || wordWrap_) return;
    const QFontMetrics fm(plat::qt::ToQFont(font_));
    QString text = plat::qt::ToQString(caption_);
    // Drops each "&" that no other "&" follows, so the marks do not count towards the width: "Save
    // && &Exit" is measured as "Save & Exit".
    if (showAccelChar_) text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    const int32_t cx = fm.horizontalAdvance(text), cy = fm.height();
    if (escapement_ != 0) {
        // Turned text needs the box around the rotated line, not the line's own width and height.
        const TRotatedPlacement p = PlaceRotatedText(escapement_, cx, cy);
        resize(p.Width, p.Height);
    } else {
        resize(cx, cy);
    }
}

void TLabel3D::Click()
{
    std::string url;
    if (LabelLinkUrl(labelStyle_, address_, url)) {
        QApplication::setOverrideCursor(Qt::BusyCursor);
        // Lets the busy cursor show; user input stays queued, so a second click cannot start Click
        // again from here.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        plat::CurrentUserInterface().OpenUrl(url); // a failure to open is not reported
        QApplication::restoreOverrideCursor();
    }
    if (OnClick) OnClick(*this);
}

void TLabel3D::MouseEnter()
{
    if (IsLink()) {
        // MouseLeave puts this colour back, so the two must alternate: a second enter without a
        // leave would save the hover colour as the normal one.
        savedFontColor_ = font_.Color;
        font_.Style |= fsUnderline;
        setCursor(Qt::PointingHandCursor);
        font_.Color = HoverColor;
        repaint();
    }
    if (OnMouseEnter) OnMouseEnter(*this);
}

void TLabel3D::MouseLeave()
{
    if (IsLink()) {
        unsetCursor();
        font_.Style &= uint8_t(~fsUnderline);
        font_.Color = savedFontColor_;
        repaint();
    }
    if (OnMouseExit) OnMouseExit(*this);
}

void TLabel3D::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    MouseEnter();
}

void TLabel3D::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    MouseLeave();
}

void TLabel3D::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The text colour depends on isEnabled().
    if (event->type() == QEvent::EnabledChange) update();
}

void TLabel3D::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    if (kit::IsClickRelease(*this, *event)) Click();
}

void TLabel3D::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    plat::qt::QtCanvas canvas(painter);
    const int32_t w = width(), h = height();
    if (!transparent_) {
        canvas.Brush = TBrush{color_, bsSolid};
        canvas.FillRect({0, 0, w, h});
    }
    // Keeps the border rectangle and the text from filling over the background.
    canvas.Brush.Style = bsClear;
    if (border_ && pen_.Width > 0) {
        canvas.Pen = pen_;
        for (int32_t i = 0; i < pen_.Width; ++i) {
            if (borderType_ == btDefault)
                canvas.Rectangle({0, 0, w, h});
            else if (borderType_ == btRecessed)
                DrawTwoColourFrame(canvas, {0, 0, w - 1, h - 1}, kFrameGrey, clWhite);
            else
                DrawTwoColourFrame(canvas, {0, 0, w - 1, h - 1}, clWhite, kFrameGrey);
        }
    }
    uint32_t flags = DT_EXPANDTABS | (wordWrap_ ? DT_WORDBREAK : 0u);
    flags |= kit::AlignmentFlag(alignment_);
    DrawLabelText(painter, canvas, {0, 0, w, h}, flags);
}

void TLabel3D::DrawLabelText(QPainter& painter, TCanvas& canvas, KRect r, uint32_t flags)
{
    if (!showAccelChar_) flags |= DT_NOPREFIX;
    if (ellipsesStyle_ == esEnd) flags |= DT_END_ELLIPSIS;
    if (escapement_ == 0) {
        // DT_VCENTER and DT_BOTTOM work on single-line text only. Rotated text gets neither, as
        // DrawTextAt places it itself.
        if (layout_ == tlCenter) flags |= DT_SINGLELINE | DT_VCENTER;
        if (layout_ == tlBottom) flags |= DT_SINGLELINE | DT_BOTTOM;
    }
    std::string text = caption_;
    if (ellipsesStyle_ == esPath) {
        const QFontMetrics fm(plat::qt::ToQFont(font_));
        // Shortened in the middle once, before any drawing, so the relief copies and the face show
        // the same string.
        text = plat::qt::FromQString(fm.elidedText(plat::qt::ToQString(text), Qt::ElideMiddle, r.Width()));
    }
    if (textStyle_ != tsNone) {
        const bool shadowFirst = textStyle_ == tsRaised || textStyle_ == tsLightRaised || textStyle_ == tsShadow;
        // The copy lies below and to the right, in the shadow colour for raised styles and the
        // highlight colour for the others. With tsShadow and a shift of 3 it is 3 pixels off both
        // ways, otherwise 1.
        DrawTextAt(painter, canvas, Offset(r, textStyle_ == tsShadow ? shift_ : 1), flags,
                   shadowFirst ? ShadowColor : HighlightColor, text);
        // These two styles add a second copy up and to the left: tsLightRaised has shadow at +1
        // and highlight at -1, tsHeavyRecessed the reverse.
        if (textStyle_ == tsLightRaised) DrawTextAt(painter, canvas, Offset(r, -1), flags, HighlightColor, text);
        if (textStyle_ == tsHeavyRecessed) DrawTextAt(painter, canvas, Offset(r, -1), flags, ShadowColor, text);
    }
    // Drawn last so the face covers the copies and just their edges show.
    DrawTextAt(painter, canvas, r, flags, isEnabled() ? font_.Color : clGrayText, text);
}

void TLabel3D::DrawTextAt(QPainter& painter, TCanvas& canvas, KRect r, uint32_t flags, TColor colour,
                          const std::string& text)
{
    if (escapement_ == 0) {
        canvas.Font = font_;
        canvas.Font.Color = colour;
        canvas.DrawText(text, r, flags);
        return;
    }
    const QFont font = plat::qt::ToQFont(font_);
    const QFontMetrics fm(font);
    const QString q = plat::qt::ToQString(text);
    const TRotatedPlacement p = PlaceRotatedText(escapement_, fm.horizontalAdvance(q), fm.height());
    r.Left += p.Dx;
    r.Top += p.Dy;
    // The flags do not reach rotated text, so alignment is worked out here. In a label 200 wide,
    // text 80 wide moves by 60 when centred and by 120 when right-aligned; an auto-sized label has
    // no room to share out.
    if (!autoSize_ && alignment_ == taCenter) r.Left += (width() - p.Width) / 2;
    if (!autoSize_ && alignment_ == taRightJustify) r.Left += width() - p.Width;
    // The same painter serves the next copy, and without save and restore the shifts and turns
    // would add up.
    painter.save();
    painter.setFont(font);
    painter.setPen(plat::qt::ToQColor(colour));
    painter.translate(r.Left, r.Top);
    painter.rotate(-escapement_); // escapement turns counter-clockwise
    // Qt places text by its baseline; going down by the ascent puts the top of the line at the
    // origin.
    painter.drawText(0, fm.ascent(), q);
    painter.restore();
}
