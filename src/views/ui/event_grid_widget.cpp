/*
 * Shows a TSeqEventGrid as a scrolling Qt widget and passes mouse and keyboard actions on to it.
 * Row 0 is the fixed header and events start at row 1, so FirstRow, the scroll bar and RowAt all
 * count from there. A change in the grid arrives through OnInvalidate, which refits the bar and
 * repaints; a move of the bar sets FirstRow and repaints.
 */
#include "views/ui/event_grid_widget.h"

#include <algorithm>

#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QScrollBar>

#include "platform/qt/qt_canvas.h"

using namespace views;

EventGridWidget::EventGridWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName("EventGrid");
    // Qt does not clear the background of an opaque widget, so paintEvent has to fill the whole
    // area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    bar_ = new QScrollBar(Qt::Vertical, this);
    bar_->setObjectName("EventGridScrollBar");
    // The bar takes no focus, so the Delete key keeps reaching the grid after the bar was used.
    bar_->setFocusPolicy(Qt::NoFocus);
    connect(bar_, &QScrollBar::valueChanged, this, [this](int value) {
        FirstRow = value;
        update();
    });
    grid_.OnInvalidate = [this] {
        UpdateBar();
        update();
    };
    UpdateBar();
}

int32_t EventGridWidget::VisibleRows() const { return std::max(1, height() / kEventGridRowHeight - 1); }

void EventGridWidget::UpdateBar()
{
    // RowCount includes the header. With 21 rows and 10 visible, the last start is 11, which shows
    // events 11 to 20.
    const int32_t last = std::max(1, grid_.RowCount() - VisibleRows());
    // Without the blocker, setRange could move the bar's value and overwrite FirstRow through
    // valueChanged before it is clamped below.
    const QSignalBlocker block(bar_);
    bar_->setRange(1, last);
    bar_->setPageStep(VisibleRows());
    bar_->setSingleStep(1);
    FirstRow = std::clamp(FirstRow, 1, last);
    bar_->setValue(FirstRow);
    const int32_t w = bar_->sizeHint().width();
    bar_->setGeometry(width() - w, kEventGridRowHeight, w, std::max(0, height() - kEventGridRowHeight));
    bar_->setVisible(last > 1);
}

void EventGridWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    UpdateBar();
}

void EventGridWidget::wheelEvent(QWheelEvent* event)
{
    // Three rows a notch, as lists scroll.
    const int32_t notches = event->angleDelta().y() / 120;
    // Going through the bar clamps the value to its range and updates FirstRow by valueChanged.
    // Turning the wheel up gives positive notches and so lower rows.
    if (notches != 0) bar_->setValue(bar_->value() - 3 * notches);
    event->accept();
}

// The grid member is destroyed after this body, so the callback is cleared first and cannot reach
// a half-destroyed widget.
EventGridWidget::~EventGridWidget() { grid_.OnInvalidate = nullptr; }

int32_t EventGridWidget::RowAt(int32_t y) const
{
    const int32_t visible = y / kEventGridRowHeight;
    if (visible == 0) return 0;
    // With FirstRow 5, the second strip below the header is row 5 + 2 - 1 = 6.
    const int32_t row = FirstRow + visible - 1;
    return row < grid_.RowCount() ? row : -1;
}

void EventGridWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    plat::qt::QtCanvas canvas(painter);
    auto paintRow = [&](int32_t row, int32_t top) {
        int32_t left = 0;
        for (int32_t c = 0; c < kEventGridColumns; ++c) {
            const int32_t w = kEventGridWidths[size_t(c)];
            grid_.PaintCell(canvas, KRect{left, top, left + w, top + kEventGridRowHeight}, row, c);
            left += w;
        }
    };
    paintRow(0, 0);
    int32_t top = kEventGridRowHeight;
    // The test on top also lets a partly visible last row be painted.
    for (int32_t row = FirstRow; row < grid_.RowCount() && top < height(); ++row, top += kEventGridRowHeight)
        paintRow(row, top);
}

void EventGridWidget::mousePressEvent(QMouseEvent* event)
{
    const int32_t row = RowAt(int32_t(event->position().y()));
    if (row >= 1) {
        grid_.CurrentRow = row;
        update();
    }
}

void EventGridWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The press selects first, so a double click on an event row edits that row.
    mousePressEvent(event);
    if (grid_.CurrentRow >= 1) grid_.EditCurrentEvent();
}

void EventGridWidget::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete) {
        grid_.DeleteCurrentEvent();
        return;
    }
    QWidget::keyPressEvent(event);
}
