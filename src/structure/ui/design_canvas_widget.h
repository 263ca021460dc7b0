#pragma once

// The window part of the design canvas: a scrolled view of the 8192 x 8192 surface that
// paints the canvas model and its boxes and passes the mouse to the box under it or to the
// surface, as the boxes were windows of their own.

#include <QtCore/QPointer>
#include <QtWidgets/QAbstractScrollArea>
#include <QtWidgets/QMenu>

#include "structure/design_canvas.h"

namespace sct {

class DesignCanvasWidget : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit DesignCanvasWidget(QWidget* parent = nullptr);
    ~DesignCanvasWidget() override;

    TSPStructureEditor& Editor() { return FEditor; }
    // The popup menu shown last, while it is open.
    QMenu* PopupMenu() const { return FMenu; }
    // Scrolls so that the view starts at the canvas point.
    void ScrollTo(int32_t X, int32_t Y);

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void scrollContentsBy(int Dx, int Dy) override;

private:
    void UpdateScrollRanges();
    void ShowPopup(const std::shared_ptr<TMenuItemModel>& Menu);
    // The box that took the last press, while it still stands.
    TSignalProcessorControl* PressedBox() const;

    TSPStructureEditor FEditor;
    const TSPBAse* FPressedProcessor = nullptr;
    QPointer<QMenu> FMenu;
};

} // namespace sct
