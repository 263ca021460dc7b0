/*
 * Shows a TSPStructureEditor in a Qt scroll area: it paints the surface and the boxes, keeps the
 * editor's scroll offset equal to the scroll bars and turns Qt mouse events into editor and box
 * calls. The editor asks for repaints and popup menus through two callbacks. Mouse points and box
 * bounds share the viewport's coordinates, and a box receives points relative to its own corner. A
 * press on a box binds the mouse to it until a release, so a drag goes on outside its bounds.
 */
#include "structure/ui/design_canvas_widget.h"

#include <QtGui/QCursor>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolTip>

#include "platform/qt/qt_canvas.h"
#include "themes/ui/theme_gui_window.h"

namespace sct {

namespace {

MouseButton ButtonOf(Qt::MouseButton B)
{
    switch (B) {
    case Qt::RightButton:
        return kButtonRight;
    case Qt::MiddleButton:
        return kButtonMiddle;
    // Extra mouse buttons count as the left one too.
    default:
        return kButtonLeft;
    }
}

TPoint ViewPoint(const QMouseEvent* E) { return {int32_t(E->position().x()), int32_t(E->position().y())}; }

} // namespace

DesignCanvasWidget::DesignCanvasWidget(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::TabFocus);
    // Without tracking Qt sends moves only while a button is down, and the hints would not follow
    // the pointer.
    viewport()->setMouseTracking(true);
    // Qt does not erase the background with this attribute, so CanvasPaint has to cover the whole
    // viewport.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    FEditor.OnInvalidate = [this] { viewport()->update(); };
    FEditor.OnPopup = [this](const std::shared_ptr<TMenuItemModel>& Menu) { ShowPopup(Menu); };
    UpdateScrollRanges();
}

DesignCanvasWidget::~DesignCanvasWidget()
{
    // FEditor is destroyed after this body, so its callbacks into the widget are cut first.
    FEditor.OnInvalidate = nullptr;
    FEditor.OnPopup = nullptr;
    delete FMenu.data();
}

void DesignCanvasWidget::ScrollTo(int32_t X, int32_t Y)
{
    // The bars clamp the values, so the editor takes what they report: on the 8192 surface in a
    // view 800 wide, X = 8000 becomes 7392.
    horizontalScrollBar()->setValue(X);
    verticalScrollBar()->setValue(Y);
    FEditor.ScrollX = horizontalScrollBar()->value();
    FEditor.ScrollY = verticalScrollBar()->value();
    viewport()->update();
}

void DesignCanvasWidget::UpdateScrollRanges()
{
    const QSize view = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, kCanvasExtent - view.width()));
    verticalScrollBar()->setRange(0, std::max(0, kCanvasExtent - view.height()));
    horizontalScrollBar()->setPageStep(view.width());
    verticalScrollBar()->setPageStep(view.height());
    horizontalScrollBar()->setTracking(true);
    verticalScrollBar()->setTracking(true);
}

void DesignCanvasWidget::resizeEvent(QResizeEvent* Event)
{
    QAbstractScrollArea::resizeEvent(Event);
    UpdateScrollRanges();
}

void DesignCanvasWidget::scrollContentsBy(int, int)
{
    FEditor.ScrollX = horizontalScrollBar()->value();
    FEditor.ScrollY = verticalScrollBar()->value();
    viewport()->update();
}

void DesignCanvasWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    plat::qt::QtCanvas canvas(painter);
    FEditor.LayoutBoxes(canvas);
    FEditor.CanvasPaint(canvas, viewport()->width(), viewport()->height());
    const DesignerLook look = FEditor.LookSource();
    for (const auto& box : FEditor.Boxes()) {
        const KRect r = box->BoundsRect();
        // Boxes wholly outside the view are skipped; one that just touches the edge is still
        // drawn.
        if (r.Right < 0 || r.Bottom < 0 || r.Left > viewport()->width() || r.Top > viewport()->height()) continue;
        // Each box draws from its own 0,0 and is clipped to its size. Without save and restore the
        // shifts and clips would add up from box to box.
        painter.save();
        painter.translate(r.Left, r.Top);
        painter.setClipRect(0, 0, r.Width(), r.Height());
        plat::qt::QtCanvas boxCanvas(painter);
        box->DrawBox(boxCanvas, look);
        painter.restore();
    }
}

TSignalProcessorControl* DesignCanvasWidget::PressedBox() const
{
    // The press is remembered by processor, not by box, so the search still works if the editor
    // has rebuilt its boxes meanwhile. The pointer is only compared, so it may outlast its
    // processor.
    if (!FPressedProcessor) return nullptr;
    for (const auto& box : FEditor.Boxes())
        if (&box->Processor() == FPressedProcessor) return box.get();
    return nullptr;
}

void DesignCanvasWidget::mousePressEvent(QMouseEvent* Event)
{
    const TPoint p = ViewPoint(Event);
    if (TSignalProcessorControl* box = FEditor.BoxAt(p.X, p.Y)) {
        FPressedProcessor = &box->Processor();
        box->MouseDown(ButtonOf(Event->button()), p.X - box->Left(), p.Y - box->Top());
        return;
    }
    FPressedProcessor = nullptr;
    FEditor.MouseDown(ButtonOf(Event->button()), p.X, p.Y);
}

void DesignCanvasWidget::mouseMoveEvent(QMouseEvent* Event)
{
    const TPoint p = ViewPoint(Event);
    const bool left = Event->buttons() & Qt::LeftButton;
    const bool right = Event->buttons() & Qt::RightButton;
    const bool any = Event->buttons() != Qt::NoButton;
    std::string hint;
    // During a drag the pressed box gets the moves wherever the pointer is, so its coordinates can
    // be negative. If that box is gone, the surface gets them.
    if (TSignalProcessorControl* pressed = any ? PressedBox() : nullptr) {
        pressed->MouseMove(left, right, p.X - pressed->Left(), p.Y - pressed->Top());
        return;
    }
    if (TSignalProcessorControl* box = any ? nullptr : FEditor.BoxAt(p.X, p.Y)) {
        box->MouseMove(false, false, p.X - box->Left(), p.Y - box->Top());
        hint = box->Hint;
    } else {
        FEditor.MouseMove(any, p.X, p.Y);
        if (FEditor.ShowHint) hint = FEditor.Hint;
    }
    const QString text = QString::fromStdString(hint);
    if (viewport()->toolTip() != text) {
        viewport()->setToolTip(text);
        // Hints of the surface appear at once; those of a box wait for Qt's usual tooltip delay.
        if (!text.isEmpty() && !FEditor.BoxAt(p.X, p.Y)) QToolTip::showText(Event->globalPosition().toPoint(), text);
    }
}

void DesignCanvasWidget::mouseReleaseEvent(QMouseEvent* Event)
{
    const TPoint p = ViewPoint(Event);
    if (TSignalProcessorControl* box = PressedBox()) {
        box->MouseUp(ButtonOf(Event->button()), p.X - box->Left(), p.Y - box->Top());
        // The first release ends the binding, even if another button is still down.
        FPressedProcessor = nullptr;
        return;
    }
    FPressedProcessor = nullptr;
    FEditor.MouseUp(p.X, p.Y);
}

void DesignCanvasWidget::mouseDoubleClickEvent(QMouseEvent* Event)
{
    // Qt sends this event in place of the second press, so the box gets no MouseDown for it, and
    // the release that follows goes to the surface.
    const TPoint p = ViewPoint(Event);
    if (TSignalProcessorControl* box = FEditor.BoxAt(p.X, p.Y)) box->DoubleClick();
}

void DesignCanvasWidget::ShowPopup(const std::shared_ptr<TMenuItemModel>& Menu)
{
    // At most one popup stands at a time. A closed menu deletes itself, which sets FMenu to null,
    // and deleting null does nothing.
    delete FMenu.data();
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setToolTipsVisible(true);
    themes::FillQMenu(*menu, Menu, *Menu);
    FMenu = menu;
    menu->popup(QCursor::pos());
}

} // namespace sct
