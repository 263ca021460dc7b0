#include "themes/ui/theme_gui_window.h"

#include <QtGui/QCursor>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolTip>

#include "platform/qt/qt_canvas.h"
#include "platform/qt/qt_strings.h"
#include "themes/value_controls.h"
#include "widgets/ui/menu_model_qt.h"
#include "widgets/ui/popup_chooser.h"
#include "widgets/ui/quick_controls.h"

namespace themes {

void FillQMenu(QMenu& menu, const std::shared_ptr<TMenuItemModel>& model, const TMenuItemModel& items)
{
    ::FillQMenu(menu, model, items);
}

} // namespace themes

namespace themes {

int32_t MouseButtonOf(Qt::MouseButton button)
{
    switch (button) {
    case Qt::RightButton:
        return mbRight;
    case Qt::MiddleButton:
        return mbMiddle;
    default:
        return mbLeft;
    }
}

uint32_t ShiftStateOf(const QMouseEvent& event)
{
    const Qt::KeyboardModifiers m = event.modifiers();
    return (m & Qt::ShiftModifier ? ssShift : 0u) | (m & Qt::AltModifier ? ssAlt : 0u) |
           (m & Qt::ControlModifier ? ssCtrl : 0u);
}

} // namespace themes

namespace {
using themes::MouseButtonOf;
using themes::ShiftStateOf;
int32_t ButtonOf(Qt::MouseButton button) { return MouseButtonOf(button); }
uint32_t ShiftOf(const QMouseEvent& event) { return ShiftStateOf(event); }
} // namespace

TSPThemeGUIWindow::TSPThemeGUIWindow(QWidget* owner) : QWidget(owner)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);
    setMouseTracking(true);
    Body = std::make_unique<TSPThemeGUIBody>(nullptr, "");
    Body->ShowCaption = false;
    Body->FrameOnly = false;
    Body->ThemeIndex = 0;
    Body->StyleIndex = 0;
    Body->Changed();
}

TSPThemeGUIWindow::~TSPThemeGUIWindow()
{
    destroying_ = true;
    Body->Active = false;
    Body.reset();
}

void TSPThemeGUIWindow::ConnectBody()
{
    Body->OnGetWindowHandle = [this](TSPThemeGUIControl* sender, themes::GUIHost*& handle) {
        GetBodyWindowHandle(sender, handle);
    };
    Body->OnInvalidate = [this](TSPThemeGUIControl* sender) { BodyInvalidate(sender); };
    Body->Active = true;
}

void TSPThemeGUIWindow::GetBodyWindowHandle(TSPThemeGUIControl*, themes::GUIHost*& handle)
{
    handle = destroying_ ? nullptr : this;
}

void TSPThemeGUIWindow::BodyInvalidate(TSPThemeGUIControl*)
{
    // The repaint comes from the event loop; it is never spun here.
    if (!destroying_) update();
}

TSPThemeGUIControl* TSPThemeGUIWindow::FindControl(int32_t paramIndex) { return Body->FindControl(paramIndex); }

TSPThemeGUIControl* TSPThemeGUIWindow::AddControl(int32_t kind, TSPThemeGUIPanel* parent, int32_t paramIndex,
                                                  int32_t left, int32_t top, int32_t styleIndex, uint32_t flags,
                                                  const std::string&, float minimum, float maximum, float step)
{
    if (kind == -1) return nullptr;
    TSPThemeGUIControl* c = themes::CreateKindControl(kind, parent ? parent : Body.get());
    if (!c) return nullptr;
    c->SetStep(step / (maximum - minimum));
    c->Top = top;
    c->Left = left;
    c->OnGetCaption = OnGetCaption;
    c->OnGetValue = OnGetValue;
    c->OnSetValue = OnSetValue;
    c->OnGetChoices = OnGetChoices;
    c->ThemeIndex = 0;
    c->StyleIndex = styleIndex;
    c->ParamIndex = paramIndex;
    c->OnGetValueText = OnGetValueText;
    if (flags & 4) c->TextAlign = 2;
    if (flags & 2) c->TextAlign = 0;
    if (flags & 32) c->TextLayout = 1;
    if (flags & 128) c->ShowValue = false;
    c->Changed();
    return c;
}

void TSPThemeGUIWindow::PaintRect(const KRect& rect)
{
    if (!destroying_) update(QRect(rect.Left, rect.Top, rect.Width(), rect.Height()));
}

void TSPThemeGUIWindow::PopupMenu(std::shared_ptr<TMenuItemModel> menu, TPoint at)
{
    if (destroying_ || !menu) return;
    auto* popup = new QMenu(this);
    popup->setObjectName(QStringLiteral("PopupMenu"));
    popup->setAttribute(Qt::WA_DeleteOnClose);
    themes::FillQMenu(*popup, menu, *menu);
    popup->popup(mapToGlobal(QPoint(at.X, at.Y)));
}

bool TSPThemeGUIWindow::ChooseFromList(const std::vector<std::string>& items, int32_t& selected, TPoint at)
{
    TAForm_QuickPopup dialog(this);
    for (const std::string& text : items)
        dialog.lbItems->addItem(QString::fromStdString(text));
    dialog.lbItems->setCurrentRow(selected >= 0 && selected < int32_t(items.size()) ? selected : 0);
    // Placed at the control, then moved up and left until it fits on the screen.
    QPoint pos = mapToGlobal(QPoint(at.X, at.Y));
    dialog.resize(dialog.width(), 286);
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        while (pos.y() + dialog.height() > area.bottom() + 1 && pos.y() > area.top())
            pos.ry() -= 4;
        while (pos.x() + dialog.width() > area.right() + 1 && pos.x() > area.left())
            pos.rx() -= 4;
    }
    dialog.move(pos);
    if (dialog.ShowModal() != mrOk) return false;
    selected = dialog.lbItems->currentRow();
    return selected >= 0;
}

void TSPThemeGUIWindow::ShowCursor(bool visible)
{
    if (visible)
        unsetCursor();
    else
        setCursor(Qt::BlankCursor);
}

void TSPThemeGUIWindow::SetCursorShape(themes::CursorShape shape)
{
    if (shape == themes::CursorShape::Hand)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

void TSPThemeGUIWindow::SetCursorPos(TPoint at) { QCursor::setPos(mapToGlobal(QPoint(at.X, at.Y))); }

std::string TSPThemeGUIWindow::Hint() const { return toolTip().toStdString(); }

void TSPThemeGUIWindow::SetHint(const std::string& text) { setToolTip(QString::fromStdString(text)); }

void TSPThemeGUIWindow::CancelHint() { QToolTip::hideText(); }

void TSPThemeGUIWindow::paintEvent(QPaintEvent*)
{
    if (destroying_) return;
    QPainter painter(this);
    plat::qt::QtCanvas canvas(painter);
    Body->PaintTo(canvas);
}

void TSPThemeGUIWindow::mousePressEvent(QMouseEvent* event)
{
    bool handled = false;
    const QPoint p = event->position().toPoint();
    Body->MouseDown(ButtonOf(event->button()), ShiftOf(*event), p.x(), p.y(), handled);
    if (handled) return;
    CapturedControl = nullptr;
    if (OnMouseDown) OnMouseDown(ButtonOf(event->button()), ShiftOf(*event), p.x(), p.y());
    QWidget::mousePressEvent(event);
}

void TSPThemeGUIWindow::mouseMoveEvent(QMouseEvent* event)
{
    bool handled = false;
    const QPoint p = event->position().toPoint();
    Body->MouseMove(ShiftOf(*event), p.x(), p.y(), handled);
    if (handled) return;
    if (OnMouseMove) OnMouseMove(-1, ShiftOf(*event), p.x(), p.y());
    QWidget::mouseMoveEvent(event);
}

void TSPThemeGUIWindow::mouseReleaseEvent(QMouseEvent* event)
{
    bool handled = false;
    const QPoint p = event->position().toPoint();
    Body->MouseUp(ButtonOf(event->button()), ShiftOf(*event), p.x(), p.y(), handled);
    if (handled) return;
    if (OnMouseUp) OnMouseUp(ButtonOf(event->button()), ShiftOf(*event), p.x(), p.y());
    QWidget::mouseReleaseEvent(event);
}
