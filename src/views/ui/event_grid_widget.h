#pragma once

// The event list of a clip as a grid: one header row, one row per event, whole-row selection;
// double-click edits the row's event, Delete removes it. The rows below the header scroll with a
// vertical bar and the mouse wheel, so every event of a long clip can be reached.

#include <QtWidgets/QWidget>

class QScrollBar;

#include "views/event_grid.h"

namespace views {

class EventGridWidget : public QWidget {
public:
    explicit EventGridWidget(QWidget* parent = nullptr);
    ~EventGridWidget() override;
    TSeqEventGrid& Grid() { return grid_; }
    // The row under a client point; -1 below the rows.
    int32_t RowAt(int32_t y) const;
    // The first event row shown under the header; the scroll bar's value.
    int32_t FirstRow = 1;
    // How many event rows the grid shows whole at its height.
    int32_t VisibleRows() const;
    // Test seam: the bar a user drags.
    QScrollBar& VerticalBar() const { return *bar_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // The bar's range from the rows and the height; shown only when the rows do not fit.
    void UpdateBar();
    TSeqEventGrid grid_;
    QScrollBar* bar_ = nullptr;
};

} // namespace views
