#include "structure/ui/panel_window.h"

#include <QtGui/QCloseEvent>
#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QToolTip>
#include <QtWidgets/QVBoxLayout>

#include "platform/qt/qt_canvas.h"
#include "structure/design_card.h"
#include "structure/sp_list.h"
#include "structure/sp_master.h"
#include "themes/gui_control.h"
#include "themes/ui/theme_gui_window.h"

namespace sct {

namespace {

int32_t ButtonOf(Qt::MouseButton Button)
{
    return Button == Qt::RightButton ? mbRight : Button == Qt::MiddleButton ? mbMiddle : mbLeft;
}

uint32_t ShiftOf(const QMouseEvent& E)
{
    uint32_t s = 0;
    if (E.modifiers() & Qt::ShiftModifier) s |= ssShift;
    if (E.modifiers() & Qt::AltModifier) s |= ssAlt;
    if (E.modifiers() & Qt::ControlModifier) s |= ssCtrl;
    if (E.buttons() & Qt::LeftButton) s |= kLeftButtonHeld;
    return s;
}

Qt::CursorShape ShapeOf(spm::PanelCursor C)
{
    switch (C) {
    case spm::PanelCursor::SizeNWSE:
        return Qt::SizeFDiagCursor;
    case spm::PanelCursor::SizeNESW:
        return Qt::SizeBDiagCursor;
    case spm::PanelCursor::SizeWE:
        return Qt::SizeHorCursor;
    case spm::PanelCursor::SizeNS:
        return Qt::SizeVerCursor;
    case spm::PanelCursor::Hand:
        return Qt::PointingHandCursor;
    default:
        return Qt::ArrowCursor;
    }
}

} // namespace

PanelWidget::PanelWidget(TSPList& Level, QWidget* Parent) : QWidget(Parent)
{
    setObjectName("SPPanel");
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    FPanel = std::make_unique<TSPPanel>(Level, *this);
    Level.OnRepaintPanels = [this] { update(); };
    FPanel->FitToContents();
    setFixedSize(FPanel->Width, FPanel->Height);
}

PanelWidget::~PanelWidget()
{
    FPanel->Level().OnRepaintPanels = nullptr;
    delete FMenu;
}

TPoint PanelWidget::CursorPos() { return FCursor; }

void PanelWidget::SetCursorPos(TPoint At)
{
    FCursor = At;
    QCursor::setPos(At.X, At.Y);
}

void PanelWidget::ShowCursor(bool Visible) { setCursor(Visible ? Qt::ArrowCursor : Qt::BlankCursor); }

TPoint PanelWidget::ParentOrigin()
{
    const QPoint p = parentWidget() ? parentWidget()->mapToGlobal(QPoint(0, 0)) : mapToGlobal(QPoint(0, 0));
    return {p.x(), p.y()};
}

TPoint PanelWidget::PanelOrigin()
{
    const QPoint p = mapToGlobal(QPoint(0, 0));
    return {p.x(), p.y()};
}

void PanelWidget::SetCursor(spm::PanelCursor Shape) { setCursor(ShapeOf(Shape)); }

void PanelWidget::ShowMenu(TMenuItemModel& Menu, TPoint At)
{
    delete FMenu;
    FMenu = new QMenu(this);
    FMenu->setObjectName("pmPanel");
    // The model lives in the panel and is rebuilt only after this menu is gone.
    themes::FillQMenu(*FMenu, std::shared_ptr<TMenuItemModel>(&Menu, [](TMenuItemModel*) {}), Menu);
    FMenu->popup(QPoint(At.X, At.Y));
}

void PanelWidget::PanelChanged()
{
    if (FPanel->Width != width() || FPanel->Height != height()) {
        setFixedSize(FPanel->Width, FPanel->Height);
        if (window()) window()->adjustSize();
    }
    update();
}

void PanelWidget::SetHint(const std::string& Text) { setToolTip(QString::fromStdString(Text)); }

void PanelWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    plat::qt::QtCanvas canvas(painter);
    FPanel->Level().PaintControls(canvas, 0, true, 0);
}

void PanelWidget::mousePressEvent(QMouseEvent* E)
{
    FCursor = {int32_t(E->globalPosition().x()), int32_t(E->globalPosition().y())};
    FPanel->MouseDown(ButtonOf(E->button()), ShiftOf(*E), int32_t(E->position().x()), int32_t(E->position().y()));
}

void PanelWidget::mouseMoveEvent(QMouseEvent* E)
{
    FCursor = {int32_t(E->globalPosition().x()), int32_t(E->globalPosition().y())};
    FPanel->MouseMove(ShiftOf(*E), int32_t(E->position().x()), int32_t(E->position().y()));
}

void PanelWidget::mouseReleaseEvent(QMouseEvent* E)
{
    FCursor = {int32_t(E->globalPosition().x()), int32_t(E->globalPosition().y())};
    FPanel->MouseUp(ButtonOf(E->button()), ShiftOf(*E), int32_t(E->position().x()), int32_t(E->position().y()));
    update();
}

} // namespace sct

TAForm_SPPanelDlg::TAForm_SPPanelDlg(TSPList& Level, TSPMaster& Master, TRizudUdivDesignHost* Card)
    : QWidget(nullptr, Qt::Window), FLevel(Level), FCard(Card)
{
    setObjectName("AForm_SPPanelDlg");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromStdString(Card ? Card->ProductString : Master.FileName));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FPanelWidget = new sct::PanelWidget(Level, this);
    layout->addWidget(FPanelWidget);
    // A card's panel window plays the design.
    FPanelWidget->Panel().SetPlayMode(Card != nullptr);
    if (Card) {
        const auto& b = Card->PanelBounds;
        // A place that no screen shows any more is not taken.
        if (QGuiApplication::screenAt(QPoint(b[1], b[0]))) move(b[1], b[0]);
    }
    FReady = true;
}

TAForm_SPPanelDlg::~TAForm_SPPanelDlg()
{
    FReady = false;
    if (OnClosed) OnClosed();
}

void TAForm_SPPanelDlg::StoreBounds()
{
    if (!FReady || !FCard || !isVisible() || (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized))) return;
    const QRect g = geometry();
    FCard->PanelBounds = {g.y(), g.x(), g.width(), g.height()};
}

void TAForm_SPPanelDlg::closeEvent(QCloseEvent* Event)
{
    StoreBounds();
    QWidget::closeEvent(Event);
}

void TAForm_SPPanelDlg::moveEvent(QMoveEvent* Event)
{
    QWidget::moveEvent(Event);
    StoreBounds();
}

void TAForm_SPPanelDlg::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    StoreBounds();
}
