/*
 * Lays out and wires a framed view with two zoom bars. A bar turns its slider's actions and button
 * clicks into OnScroll, OnZoomIn and OnZoomOut; CreateBars ties these to the view, which runs its
 * own operation and then its public event. Constructors must create the children before any
 * layout, because Arrange and ArrangeBars use them unchecked. Positions come from the kit's layout
 * functions, and a resize runs the layout again.
 */
#include "widgets/ui/data_view_port.h"

#include <QtGui/QPainter>
#include <QtWidgets/QScrollBar>

#include "platform/qt/qt_canvas.h"
#include "widgets/drawing.h"
#include "widgets/ui/kit_paint.h"
#include "widgets/ui/res_images.h"
#include "widgets/ui/timer_button.h"

namespace {

// QRect takes a width and a height, not a right and bottom edge: a rectangle with Left 10 and a
// width of 18 gets a right() of 27.
QRect ToQ(const KRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }

TTimerButton* ZoomButton(QWidget* parent, const char* resource, const char* hint)
{
    auto* b = new TTimerButton(parent);
    b->setObjectName(resource);
    TBitmap glyph;
    kit::LoadResourceBitmap(resource, glyph);
    b->SetGlyph(glyph);
    b->setToolTip(hint);
    return b;
}

} // namespace

// ---- TZoomScrollBar ----

TZoomScrollBar::TZoomScrollBar(QWidget* parent) : QWidget(parent)
{
    bar_ = new QScrollBar(Qt::Vertical, this);
    bar_->setPageStep(10);
    zoomIn_ = ZoomButton(this, "ZOOM_IN", "Zoom In");
    zoomOut_ = ZoomButton(this, "ZOOM_OUT", "Zoom Out");
    zoomIn_->OnClick = [this](TSpeedButton& b) {
        if (OnZoomIn) OnZoomIn(b);
    };
    zoomOut_->OnClick = [this](TSpeedButton& b) {
        if (OnZoomOut) OnZoomOut(b);
    };
    // setValue does not emit actionTriggered, so SetPosition moves the bar without raising
    // OnScroll.
    connect(bar_, &QAbstractSlider::actionTriggered, this, [this](int action) {
        switch (action) {
        // Sub and Add map to up and down whatever the orientation: on a horizontal bar scLineUp
        // means one step towards the minimum.
        case QAbstractSlider::SliderSingleStepSub:
            BarScroll(scLineUp);
            break;
        case QAbstractSlider::SliderSingleStepAdd:
            BarScroll(scLineDown);
            break;
        case QAbstractSlider::SliderPageStepSub:
            BarScroll(scPageUp);
            break;
        case QAbstractSlider::SliderPageStepAdd:
            BarScroll(scPageDown);
            break;
        case QAbstractSlider::SliderToMinimum:
            BarScroll(scTop);
            break;
        case QAbstractSlider::SliderToMaximum:
            BarScroll(scBottom);
            break;
        case QAbstractSlider::SliderMove:
            BarScroll(scTrack);
            break;
        default:
            break;
        }
    });
    // Letting go of the slider is not a slider action, so the end of a drag has to come from this
    // signal.
    connect(bar_, &QAbstractSlider::sliderReleased, this, [this] { BarScroll(scEndScroll); });
    resize(100, 100);
    // A widget that is not yet shown gets its resizeEvent later, so the children are placed here
    // directly.
    Arrange();
}

void TZoomScrollBar::SetKind(Qt::Orientation kind)
{
    if (kind == kind_) return;
    kind_ = kind;
    bar_->setOrientation(kind);
    Arrange();
}

void TZoomScrollBar::SetPosition(int32_t position)
{
    position_ = position;
    bar_->setValue(position);
}

void TZoomScrollBar::BarScroll(int32_t code)
{
    // While actionTriggered is being handled, Qt has moved sliderPosition() but not yet value();
    // after a single step from 20, value() would still give 20 where this gives 21.
    position_ = bar_->sliderPosition();
    int32_t position = position_;
    if (OnScroll) OnScroll(*bar_, code, position);
}

void TZoomScrollBar::Arrange()
{
    const kit::ZoomBarLayout l = kit::ArrangeZoomBar(kind_ == Qt::Horizontal, width(), height());
    bar_->setGeometry(ToQ(l.ScrollBar));
    zoomIn_->setGeometry(ToQ(l.ZoomIn));
    zoomOut_->setGeometry(ToQ(l.ZoomOut));
    update();
}

void TZoomScrollBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Arrange();
}

void TZoomScrollBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), plat::qt::ToQColor(ColorToRGB(clBtnFace)));
}

// ---- TDataViewPort ----

TDataViewPort::TDataViewPort(QWidget* parent)
    : TDataViewPort(
          parent, [](QWidget* p) { return new TZoomScrollBar(p); }, [](QWidget* p) { return new TZoomScrollBar(p); })
{
}

TDataViewPort::TDataViewPort(QWidget* parent, BarFactory horzBarClass, BarFactory vertBarClass) : QWidget(parent)
{
    CreateBars(horzBarClass, vertBarClass);
    resize(200, 100);
    // Dereferences both bars, so CreateBars has to come first. Called from this constructor, the
    // virtual call reaches TDataViewPort's own ArrangeBars, not a descendant's override.
    ArrangeBars();
}

void TDataViewPort::CreateBars(const BarFactory& horz, const BarFactory& vert)
{
    using Hook = void (TDataViewPort::*)();
    using Event = std::function<void(TDataViewPort&)> TDataViewPort::*;
    // Each bar action runs the view's own operation, then the matching event.
    auto wire = [this](TZoomScrollBar* bar, const char* name, Qt::Orientation kind, Hook scrolled, Event onScroll,
                       Hook zoomIn, Event onZoomIn, Hook zoomOut, Event onZoomOut) {
        bar->setObjectName(name);
        // A TZoomScrollBar starts out vertical, so this turns and rearranges the horizontal bar,
        // while SetKind returns early for a bar that already has the wanted kind.
        bar->SetKind(kind);
        // A hook that names a virtual method, such as HorzScrolled, dispatches to the descendant's
        // override. The event follows even when a zoom operation changed nothing.
        auto run = [this](Hook hook, Event event) {
            (this->*hook)();
            if (this->*event) (this->*event)(*this);
        };
        // Captured by copy, because run and the parameters are gone once wire returns.
        bar->OnScroll = [=](QWidget&, int32_t, int32_t&) { run(scrolled, onScroll); };
        bar->OnZoomIn = [=](QWidget&) { run(zoomIn, onZoomIn); };
        bar->OnZoomOut = [=](QWidget&) { run(zoomOut, onZoomOut); };
        return bar;
    };
    // wire uses the factory's result at once, so a factory must not return null.
    horzBar_ = wire(horz(this), "HorzBar", Qt::Horizontal, &TDataViewPort::HorzScrolled, &TDataViewPort::OnHorzScroll,
                    &TDataViewPort::ZoomInHorz, &TDataViewPort::OnHorzZoomIn, &TDataViewPort::ZoomOutHorz,
                    &TDataViewPort::OnHorzZoomOut);
    vertBar_ = wire(vert(this), "VertBar", Qt::Vertical, &TDataViewPort::VertScrolled, &TDataViewPort::OnVertScroll,
                    &TDataViewPort::ZoomInVert, &TDataViewPort::OnVertZoomIn, &TDataViewPort::ZoomOutVert,
                    &TDataViewPort::OnVertZoomOut);
}

void TDataViewPort::SetBorderWidth(int32_t width)
{
    // A negative width counts as none: -3 is stored as 0.
    borderWidth_ = std::max(width, 0);
    ArrangeBars();
    update();
}

void TDataViewPort::SetZoom(float x)
{
    // HorzZoomChanged, and by default UpdateView through it, runs only when the zoom factor
    // answers true.
    if (horzZoom_.Set(x)) HorzZoomChanged();
}

void TDataViewPort::SetVertZoom(float x)
{
    if (vertZoom_.Set(x)) VertZoomChanged();
}

void TDataViewPort::ZoomInHorz()
{
    // Horizontal zoom uses the percent operations and vertical zoom the step ones; in and out of
    // one axis stay on the same kind.
    if (horzZoom_.ZoomInPercent()) HorzZoomChanged();
}

void TDataViewPort::ZoomOutHorz()
{
    if (horzZoom_.ZoomOutPercent()) HorzZoomChanged();
}

void TDataViewPort::ZoomInVert()
{
    if (vertZoom_.ZoomInStep()) VertZoomChanged();
}

void TDataViewPort::ZoomOutVert()
{
    if (vertZoom_.ZoomOutStep()) VertZoomChanged();
}

void TDataViewPort::ArrangeBars()
{
    const kit::ViewPortLayout l = kit::ArrangeViewPortBars(width(), height(), borderWidth_, BarThickness);
    horzBar_->setGeometry(ToQ(l.HorzBar));
    // setGeometry brings a resizeEvent only when the size changes, and a delayed one while the bar
    // is hidden, so the bar's parts are arranged explicitly.
    horzBar_->Arrange();
    vertBar_->setGeometry(ToQ(l.VertBar));
    vertBar_->Arrange();
    // repaint() draws at once, where update() would wait for the event loop.
    vertBar_->ScrollBar().repaint();
}

void TDataViewPort::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    ArrangeBars();
}

void TDataViewPort::paintEvent(QPaintEvent*)
{
    kit::PaintThroughWorkImage(*this, [this](QPainter&, TCanvas& canvas) {
        canvas.Brush.Style = bsSolid;
        canvas.Brush.Color = ColorToRGB(clBtnFace);
        // The fill covers the whole area, so it has to come before the bevel, which it would
        // otherwise wipe out.
        canvas.FillRect({0, 0, width(), height()});
        DrawBevelRect(canvas, {1, 1, width() - 1, height() - 1}, clBlack, clWhite, clGray, borderWidth_);
    });
}
