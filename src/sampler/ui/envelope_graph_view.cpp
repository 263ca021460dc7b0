/*
 * Gives the envelope picture a widget: each change in Graph schedules a repaint through update(),
 * and painting fits it to the current widget size.
 */
#include "sampler/ui/envelope_graph_view.h"

#include <QPainter>

#include "platform/qt/qt_canvas.h"

namespace {
constexpr int kMinimumHeight = 80;
}

TSamplerEnvelopeView::TSamplerEnvelopeView(QWidget* parent) : QWidget(parent)
{
    setMinimumHeight(kMinimumHeight);
    Graph.Changed = [this] { update(); };
}

void TSamplerEnvelopeView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    plat::qt::QtCanvas canvas(painter);
    Graph.Paint(canvas, width(), height());
}
