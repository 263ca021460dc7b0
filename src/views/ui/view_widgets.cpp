/*
 * Connects the view models to Qt. ControlWidget turns Qt paint, resize and mouse events into calls
 * on one TSequencerControl and routes the control's invalidate and cursor callbacks back to
 * itself. BindScrollBars links a port's scroll models with the bars in both directions, and
 * NotationViewWidget owns a TNotationView, wraps its parts in widgets and lays them out. Controls
 * are held by reference, so a widget must be destroyed before the control it shows.
 */
#include "views/ui/view_widgets.h"

#include <QtGui/QCursor>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QScrollBar>

#include "platform/qt/qt_canvas.h"
#include "widgets/tick_source.h"
#include "widgets/ui/data_view_port.h"

namespace views {

namespace {
Qt::CursorShape ShapeOf(Cursor c)
{
    switch (c) {
    case Cursor::SizeWE:
        return Qt::SizeHorCursor;
    case Cursor::SizeNS:
        return Qt::SizeVerCursor;
    case Cursor::Forbidden:
        return Qt::ForbiddenCursor;
    default:
        return Qt::ArrowCursor;
    }
}
constexpr int32_t kMarkerWidth = 4;
} // namespace

ControlWidget::ControlWidget(TSequencerControl& control, QWidget* parent)
    : QWidget(parent), control_(control), barView_(dynamic_cast<TCustomBarView*>(&control))
{
    // Qt does not clear the background first, so Paint has to cover the whole area or old pixels
    // stay on screen.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, moves arrive only while a button is held, and the control could not update
    // its cursor or hint on hover.
    setMouseTracking(true);
    control_.OnInvalidate = [this] { update(); };
    control_.OnCursor = [this](Cursor c) { setCursor(ShapeOf(c)); };
    setToolTip(QString::fromStdString(control_.Hint));
    autoScroll_.setInterval(5);
    autoScroll_.setTimerType(Qt::PreciseTimer);
    connect(&autoScroll_, &QTimer::timeout, this, [this] { AutoScrollTick(); });
    if (auto* roll = dynamic_cast<TNotationWindow*>(&control))
        roll->OnStartAutoScroll = [this] { autoScroll_.start(); };
}

ControlWidget::~ControlWidget()
{
    // These callbacks capture this widget, so a control that lives on must not keep them.
    control_.OnInvalidate = nullptr;
    control_.OnCursor = nullptr;
    if (auto* roll = dynamic_cast<TNotationWindow*>(&control_)) roll->OnStartAutoScroll = nullptr;
}

void ControlWidget::AutoScrollTick()
{
    auto* roll = dynamic_cast<TNotationWindow*>(&control_);
    // The timer fires while the mouse rests and no event brings a position, so the cursor is read
    // from the screen. It can lie outside the widget, giving negative or oversized coordinates.
    const QPoint p = mapFromGlobal(QCursor::pos());
    if (!roll || !roll->AutoScrollStep(p.x(), p.y(), kit::TickCount())) autoScroll_.stop();
}

MouseEvent ControlWidget::Record(QMouseEvent* event) const
{
    MouseEvent e;
    const QPoint p = event->position().toPoint();
    e.X = p.x();
    e.Y = p.y();
    // A move event reports NoButton, so the held buttons are used instead, masked to left (1),
    // right (2) and middle (4). No button, or a mix such as left and right (3), matches no case
    // and is recorded as kLeft.
    switch (event->button() == Qt::NoButton ? Qt::MouseButton(int(event->buttons()) & 7) : event->button()) {
    case Qt::RightButton:
        e.Button = kRight;
        break;
    case Qt::MiddleButton:
        e.Button = kMiddle;
        break;
    default:
        e.Button = kLeft;
        break;
    }
    const Qt::KeyboardModifiers m = event->modifiers();
    e.Shift = uint8_t((m & Qt::ShiftModifier ? kShift : 0) | (m & Qt::ControlModifier ? kCtrl : 0) |
                      (m & Qt::AltModifier ? kAlt : 0));
    return e;
}

bool ControlWidget::OnMarker(int32_t x) const
{
    // The hit range is half open: with MarkerLeft at 50, x from 50 to 53 hits and 54 does not.
    return barView_ && barView_->HasMarker() && barView_->MarkerVisible && x >= barView_->MarkerLeft &&
           x < barView_->MarkerLeft + kMarkerWidth;
}

void ControlWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    plat::qt::QtCanvas canvas(painter);
    control_.Paint(canvas);
    // Drawn after the control so that the marker lies on top of its content.
    if (barView_ && barView_->HasMarker() && barView_->MarkerVisible) {
        canvas.Pen = TPen{clBlack, 1};
        canvas.Brush = TBrush{clWhite};
        canvas.Rectangle(KRect{barView_->MarkerLeft, 0, barView_->MarkerLeft + kMarkerWidth, height()});
    }
}

void ControlWidget::resizeEvent(QResizeEvent*) { control_.SetBounds(width(), height()); }

void ControlWidget::mousePressEvent(QMouseEvent* event)
{
    const MouseEvent e = Record(event);
    if (e.Button == kLeft && OnMarker(e.X)) {
        markerDrag_ = true;
        // Drag offsets are measured from where the marker stood at the press, even if it moves
        // meanwhile. With the marker at 50, a press at 52 passes 2 and a move to 60 passes 10.
        markerLeftAtPress_ = barView_->MarkerLeft;
        barView_->MarkerMouseDown(e.X - markerLeftAtPress_);
        return;
    }
    control_.MouseDown(e);
}

void ControlWidget::mouseMoveEvent(QMouseEvent* event)
{
    const MouseEvent e = Record(event);
    if (markerDrag_) {
        barView_->MarkerMouseMove(e.X - markerLeftAtPress_);
        return;
    }
    control_.MouseMove(e);
    setToolTip(QString::fromStdString(control_.Hint));
}

void ControlWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (markerDrag_) {
        markerDrag_ = false;
        barView_->MarkerMouseUp();
        return;
    }
    control_.MouseUp(Record(event));
}

// ---- the piano-roll frame ----

void BindScrollBars(TCustomViewPort& port, TZoomScrollBar* vert, TZoomScrollBar* horz)
{
    const auto sync = [&port, vert, horz] {
        for (auto [bar, model] : {std::pair{vert, &port.VertBar}, std::pair{horz, &port.HorzBar}}) {
            if (!bar) continue;
            QScrollBar& sb = bar->ScrollBar();
            // Changing the range can make QScrollBar adjust its value and signal it; blocked here,
            // a refresh from the model does not come back as a user scroll.
            const QSignalBlocker block(&sb);
            // The range goes before the position, because QScrollBar clamps its value to the
            // current range: a position of 200 would be cut to 100 under an old maximum of 100.
            sb.setRange(model->Min, model->Max);
            sb.setPageStep(model->LargeChange);
            sb.setSingleStep(model->SmallChange);
            bar->SetPosition(model->Position);
            bar->setVisible(model->Visible);
        }
    };
    if (vert) {
        vert->SetKind(Qt::Vertical);
        vert->OnScroll = [&port](QWidget&, int32_t, int32_t& pos) { port.VertScrollTo(pos); };
        vert->OnZoomIn = [&port](QWidget&) { port.VertZoomButton(true); };
        vert->OnZoomOut = [&port](QWidget&) { port.VertZoomButton(false); };
    }
    if (horz) {
        horz->SetKind(Qt::Horizontal);
        horz->OnScroll = [&port](QWidget&, int32_t, int32_t& pos) { port.HorzScrollTo(pos); };
        horz->OnZoomIn = [&port](QWidget&) { port.HorzZoomButton(true); };
        horz->OnZoomOut = [&port](QWidget&) { port.HorzZoomButton(false); };
    }
    // The lambda holds the port by reference and the bars by raw pointer, so clear this callback
    // before the bars go away. A second binding replaces the first.
    port.OnScrollBarsChanged = sync;
    sync();
}

NotationViewWidget::NotationViewWidget(QWidget* parent) : QWidget(parent), view_(std::make_unique<TNotationView>())
{
    setObjectName(QStringLiteral("NotationView"));
    toolbar_ = new ControlWidget(*view_->Toolbar(), this);
    infoBar_ = new ControlWidget(*view_->InfoBarPart(), this);
    timeBar_ = new ControlWidget(*view_->TimeBar(), this);
    legend_ = new ControlWidget(*view_->LegendPart(), this);
    lane_ = new ControlWidget(*view_->Lane(), this);
    toolbar_->setObjectName(QStringLiteral("Toolbar"));
    infoBar_->setObjectName(QStringLiteral("InfoBar"));
    timeBar_->setObjectName(QStringLiteral("TimeBar"));
    legend_->setObjectName(QStringLiteral("Legend"));
    lane_->setObjectName(QStringLiteral("Lane"));
    vert_ = new TZoomScrollBar(this);
    vert_->SetKind(Qt::Vertical);
    horz_ = new TZoomScrollBar(this);
    horz_->SetKind(Qt::Horizontal);
    BindScrollBars(*view_, vert_, horz_);
    resize(600, 400);
}

NotationViewWidget::~NotationViewWidget()
{
    // Members are destroyed before the QWidget base deletes its children, so without the explicit
    // deletes below the part widgets would outlive view_ and touch dead controls in their
    // destructors.
    view_->OnScrollBarsChanged = nullptr;
    // The widgets go before the models they show.
    for (QWidget* w : {static_cast<QWidget*>(toolbar_), static_cast<QWidget*>(infoBar_),
                       static_cast<QWidget*>(timeBar_), static_cast<QWidget*>(legend_), static_cast<QWidget*>(lane_)})
        delete w;
}

void NotationViewWidget::resizeEvent(QResizeEvent*)
{
    const int32_t bar = view_->ScrollBarSize, w = width(), h = height();
    // A hidden horizontal bar gives its strip to the lane. At 600 by 400 with a bar size of 18,
    // the lane is 482 wide and 330 high, or 312 high when the bar is visible.
    const int32_t right = w - bar, bottom = view_->HorzBar.Visible ? h - bar : h;
    toolbar_->setGeometry(0, 0, right, 28);
    infoBar_->setGeometry(0, 28, 100, 42);
    timeBar_->setGeometry(100, 28, std::max(right - 100, 0), 42);
    legend_->setGeometry(0, 70, 100, std::max(bottom - 70, 0));
    lane_->setGeometry(100, 70, std::max(right - 100, 0), std::max(bottom - 70, 0));
    vert_->setGeometry(right, 70, bar, std::max(bottom - 70, 0));
    horz_->setGeometry(100, bottom, std::max(right - 100, 0), bar);
}

} // namespace views
