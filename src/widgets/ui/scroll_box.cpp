/*
 * Paints a scroll area's viewport by hand: Color first, then the owner's OnPaint on the same
 * canvas. Scrolling, resizing and colour changes end in Redraw, which asks for the whole viewport
 * again.
 */
#include "widgets/ui/scroll_box.h"

#include <QtGui/QPainter>

#include "platform/qt/qt_canvas.h"

TXPScrollBox::TXPScrollBox(QWidget* parent) : QScrollArea(parent)
{
    // Qt does not erase the viewport before a paint, so paintEvent and OnPaint have to cover it
    // between them.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TXPScrollBox::SetColor(TColor c)
{
    color_ = c;
    Redraw();
}

void TXPScrollBox::SetGradientStyle(TFillDirection style)
{
    gradientStyle_ = style;
    Redraw();
}

void TXPScrollBox::Redraw() { viewport()->update(); }

void TXPScrollBox::FillBackground(TCanvas& canvas)
{
    canvas.Brush = TBrush{ColorToRGB(color_), bsSolid};
    canvas.FillRect({0, 0, viewport()->width(), viewport()->height()});
}

void TXPScrollBox::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    plat::qt::QtCanvas canvas(painter);
    if (!NoBackgroundFill) FillBackground(canvas);
    if (OnPaint) OnPaint(*this, canvas);
}

void TXPScrollBox::scrollContentsBy(int dx, int dy)
{
    // The base class moves the content first, so the listeners find the new position.
    QScrollArea::scrollContentsBy(dx, dy);
    if (dx != 0 && OnScrollH) OnScrollH(*this);
    if (dy != 0 && OnScrollV) OnScrollV(*this);
    Redraw();
}

void TXPScrollBox::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    Redraw();
}
