#pragma once

// The thin widgets of the editor views: one that shows a view control and forwards its
// mouse input, and the piano-roll frame that lays out the parts and scroll bars of a
// notation view port.

#include <memory>

#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

#include "views/view_port.h"

class TZoomScrollBar;

namespace views {

class ControlWidget : public QWidget {
public:
    ControlWidget(TSequencerControl& control, QWidget* parent);
    ~ControlWidget() override;
    TSequencerControl& Control() const { return control_; }
    // One auto-scroll step, as the timer runs it.
    void AutoScrollTick();
    QTimer& AutoScrollTimer() { return autoScroll_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    MouseEvent Record(QMouseEvent* event) const;
    bool OnMarker(int32_t x) const;

    TSequencerControl& control_;
    TCustomBarView* barView_;
    QTimer autoScroll_;
    bool markerDrag_ = false;
    int32_t markerLeftAtPress_ = 0;
};

// The view port's scroll and zoom bars: each shows its model and moves or zooms the port;
// either may be null.
void BindScrollBars(TCustomViewPort& port, TZoomScrollBar* vert, TZoomScrollBar* horz);

class NotationViewWidget : public QWidget {
public:
    explicit NotationViewWidget(QWidget* parent = nullptr);
    ~NotationViewWidget() override;
    TNotationView& View() { return *view_; }
    // Test seam: the lane, to click and paint it.
    ControlWidget& LaneWidget() const { return *lane_; }
    ControlWidget& TimeBarWidget() const { return *timeBar_; }
    ControlWidget& ToolbarWidget() const { return *toolbar_; }
    TZoomScrollBar& VertBar() const { return *vert_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::unique_ptr<TNotationView> view_;
    ControlWidget* toolbar_;
    ControlWidget* infoBar_;
    ControlWidget* timeBar_;
    ControlWidget* legend_;
    ControlWidget* lane_;
    TZoomScrollBar* vert_;
    TZoomScrollBar* horz_;
};

} // namespace views
