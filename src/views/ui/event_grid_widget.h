#pragma once

// The event list of a clip as a grid: one header row, one row per event, whole-row selection;
// double-click edits the row's event, Delete removes it.

#include <QtWidgets/QWidget>

#include "views/event_grid.h"

namespace views {

class EventGridWidget : public QWidget {
public:
    explicit EventGridWidget(QWidget* parent = nullptr);
    ~EventGridWidget() override;
    TSeqEventGrid& Grid() { return grid_; }
    // The row under a client point; -1 below the rows.
    int32_t RowAt(int32_t y) const;
    int32_t FirstRow = 1;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    TSeqEventGrid grid_;
};

} // namespace views
