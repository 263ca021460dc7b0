/*
 * Splits a zoomable view into two layers joined by callbacks: TZoomScrollBar reports what was done
 * to its slider and buttons, and TDataViewPort gives that a meaning for each axis. A zoom click
 * travels from the button through the bar's event to ZoomInHorz or its counterpart, on to the
 * zoom-changed hook and UpdateView, and last to the view's public event. Descendants join in by
 * overriding the virtual methods, other code by setting the std::function members.
 */
#pragma once

#include <cstdint>
#include <functional>

#include <QtWidgets/QWidget>

#include "platform/colour.h"
#include "widgets/view_zoom.h"

class QScrollBar;
class TTimerButton;

// A scroll bar with repeating zoom-in and zoom-out buttons at its end.
class TZoomScrollBar : public QWidget {
    Q_OBJECT
public:
    // The scroll codes passed to OnScroll.
    enum ScrollCode : int32_t {
        scLineUp,
        scLineDown,
        scPageUp,
        scPageDown,
        scPosition,
        scTrack,
        scTop,
        scBottom,
        scEndScroll
    };

    explicit TZoomScrollBar(QWidget* parent = nullptr);

    Qt::Orientation Kind() const { return kind_; }
    void SetKind(Qt::Orientation kind);
    // The last position given to SetPosition or read from the slider at a scroll event.
    int32_t Position() const { return position_; }
    void SetPosition(int32_t position);
    QScrollBar& ScrollBar() const { return *bar_; }
    TTimerButton& ZoomInButton() const { return *zoomIn_; }
    TTimerButton& ZoomOutButton() const { return *zoomOut_; }

    // The sender is the inner scroll bar here and the clicked button in the two zoom events, not
    // this widget.
    std::function<void(QWidget& sender, int32_t scrollCode, int32_t& position)> OnScroll;
    std::function<void(QWidget& sender)> OnZoomIn;
    std::function<void(QWidget& sender)> OnZoomOut;

    virtual void Arrange();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BarScroll(int32_t code);

    Qt::Orientation kind_ = Qt::Vertical;
    // Created as children of this widget, so Qt deletes them with it.
    QScrollBar* bar_ = nullptr;
    TTimerButton* zoomIn_ = nullptr;
    TTimerButton* zoomOut_ = nullptr;
    int32_t position_ = 0;
};

// The base of scrollable, zoomable data views: a framed area with a horizontal zoom bar at
// the bottom and a vertical one at the right. Descendants draw the data.
class TDataViewPort : public QWidget {
    Q_OBJECT
public:
    using BarFactory = std::function<TZoomScrollBar*(QWidget* parent)>;

    explicit TDataViewPort(QWidget* parent = nullptr);

    int32_t BorderWidth() const { return borderWidth_; }
    void SetBorderWidth(int32_t width);
    // A plain field: a new value shows only at the next ArrangeBars, unlike SetBorderWidth, which
    // arranges and repaints by itself.
    int32_t BarThickness = 18;
    float HorzZoom() const { return horzZoom_.Value(); }
    float VertZoom() const { return vertZoom_.Value(); }
    void SetZoom(float x);
    void SetVertZoom(float x);
    void ZoomInHorz();
    void ZoomOutHorz();
    void ZoomInVert();
    void ZoomOutVert();

    TZoomScrollBar& HorzBar() const { return *horzBar_; }
    TZoomScrollBar& VertBar() const { return *vertBar_; }

    std::function<void(TDataViewPort&sender)> OnHorzScroll, OnVertScroll;
    std::function<void(TDataViewPort&sender)> OnHorzZoomIn, OnHorzZoomOut, OnVertZoomIn, OnVertZoomOut;

    virtual void UpdateView() {}
    virtual void ArrangeBars();
    virtual void HorzScrolled() {}
    virtual void VertScrolled() {}
    // An override that does not call this one also drops the UpdateView call.
    virtual void HorzZoomChanged() { UpdateView(); }
    virtual void VertZoomChanged() { UpdateView(); }

protected:
    // Descendants may build other zoom-bar classes.
    TDataViewPort(QWidget* parent, BarFactory horzBarClass, BarFactory vertBarClass);
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreateBars(const BarFactory& horz, const BarFactory& vert);

    int32_t borderWidth_ = 0;
    // The starting factors are set without running the change hooks, so a descendant that depends
    // on them has to read HorzZoom() and VertZoom() itself.
    kit::ZoomFactor horzZoom_{1.0f};
    kit::ZoomFactor vertZoom_{12.0f};
    // Null only until CreateBars runs in the constructor; HorzBar() and VertBar() rely on that.
    TZoomScrollBar* horzBar_ = nullptr;
    TZoomScrollBar* vertBar_ = nullptr;
};
