/*
 * Shows the program's own hint window in place of Qt's tooltips. A KrHint filters the events of
 * the whole application and hands each widget's tip to a KrHintWindow, which measures the text,
 * places itself near the cursor and paints into an image that paintEvent copies out. The newest
 * KrHint is the one that answers; switching hints off puts a blocker in front of it that swallows
 * the tooltip events.
 */
#include "app/ui/hint_window.h"

#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QHelpEvent>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QToolTip>

#include <utility>

#include "platform/qt/qt_canvas.h"
#include "plugins/dsp_plugin_x.h"

namespace {
KrHint* gCurrent = nullptr;
constexpr int kDarken = 64;

// Installed while hints are off; installed last, so it sees the requests before the hint.
class HintBlocker : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* Event) override { return Event->type() == QEvent::ToolTip; }
};
HintBlocker* gBlocker = nullptr;
} // namespace

void app::SetShowHints(bool Show)
{
    cards::ShowHints = Show;
    if (!qApp) return;
    // Deleting the blocker also uninstalls it. A repeated call with hints off therefore makes a
    // fresh one, which again stands ahead of filters installed since.
    delete std::exchange(gBlocker, nullptr);
    if (Show) return;
    gBlocker = new HintBlocker;
    gBlocker->setParent(qApp);
    qApp->installEventFilter(gBlocker);
    QToolTip::hideText();
    if (gCurrent && gCurrent->Window()) gCurrent->Window()->hide();
}

KrHint::KrHint(QObject* Owner) : QObject(Owner)
{
    gCurrent = this;
    if (qApp) qApp->installEventFilter(this);
}

KrHint::~KrHint()
{
    // A newer hint may have taken over; its registration must survive this one's end.
    if (gCurrent == this) gCurrent = nullptr;
    delete FWindow.data();
}

KrHint* KrHint::Current() { return gCurrent; }

void KrHint::SetShortPause(int32_t Ms) { Style.ShortPause = Ms; }
void KrHint::SetPause(int32_t Ms) { Style.Pause = Ms; }
void KrHint::SetHidePause(int32_t Ms) { Style.HidePause = Ms; }

KrHintWindow* KrHint::Window() const { return FWindow; }

bool KrHint::eventFilter(QObject* Watched, QEvent* Event)
{
    // An older KrHint stays installed but lets the event pass, so one tip never opens two windows.
    if (Event->type() != QEvent::ToolTip || gCurrent != this) return false;
    auto* widget = qobject_cast<QWidget*>(Watched);
    if (!widget) return false;
    const QString tip = widget->toolTip();
    // Returning false lets Qt offer the event to the parent widget, whose own tip may then bring
    // the window back.
    if (tip.isEmpty()) {
        if (FWindow) FWindow->hide();
        return false;
    }
    if (!FWindow) FWindow = new KrHintWindow(this);
    const auto* help = static_cast<QHelpEvent*>(Event);
    FWindow->ActivateHint(widget->rect(), tip.toStdString(), help->globalPos());
    return true;
}

KrHintWindow::KrHintWindow(KrHint* Settings)
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), FSettings(Settings)
{
    setObjectName(QStringLiteral("KrHintWindow"));
    // No display server lets every window copy the screen under it: the window is translucent.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    FHideTimer.setSingleShot(true);
    connect(&FHideTimer, &QTimer::timeout, this, &QWidget::hide);
}

void KrHintWindow::ActivateHint(const QRect& Rect, const std::string& Text, const QPoint& Cursor)
{
    FText = Text;
    const app::HintStyle& style = FSettings->Style;
    FLayoutWidth = app::HintLayoutWidth(Rect.width());
    {
        // The one-pixel image only gives the painter something to work on: DT_CALCRECT makes
        // DrawText size the rectangle instead of drawing.
        QImage probe(1, 1, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&probe);
        plat::qt::QtCanvas canvas(p);
        canvas.Font = style.Kind == KrWindow ? app::HintStyle{}.Font : style.Font;
        KRect r{0, 0, FLayoutWidth, 0};
        canvas.DrawText(Text, r, app::HintTextFlags(style) | DT_CALCRECT);
        FTextWidth = r.Width();
        FTextHeight = r.Height();
    }
    const TPoint size = app::HintWindowSize(style, FTextWidth, FTextHeight);
    QScreen* screen = QGuiApplication::screenAt(Cursor);
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect g = screen->geometry();
    // QRect's right and bottom are the last pixels inside, so one is added: a 1920 wide screen at
    // 0 has right() 1919 and is passed as 1920.
    const TPoint at = app::PlaceHint({Cursor.x(), Cursor.y()}, size, {g.left(), g.top(), g.right() + 1, g.bottom() + 1});
    setGeometry(at.X, at.Y, size.X, size.Y);
    // Must follow setGeometry, since the picture takes the window's new width and height.
    Repaint();
    show();
    raise();
    update();
    // Starting again restarts the countdown for a new tip; with zero or less no countdown is
    // started.
    if (style.HidePause > 0) FHideTimer.start(style.HidePause);
}

void KrHintWindow::Repaint()
{
    const app::HintStyle& style = FSettings->Style;
    // Not premultiplied, so the darkening below can change the colour components without touching
    // alpha.
    FPicture = QImage(width(), height(), QImage::Format_ARGB32);
    FPicture.fill(Qt::transparent);
    const KRect client{0, 0, width(), height()};
    {
        QPainter p(&FPicture);
        plat::qt::QtCanvas canvas(p);
        app::PaintHint(canvas, style, client, FText, FTextWidth, FTextHeight);
    }
    if (!app::HintDarkensOutsideBody(style)) return;
    // What lies beneath shows darkened: painted pixels lose 64 of each component, the rest
    // becomes a translucent black of the same strength.
    const KRect body = app::HintBodyRect(style, client);
    for (int y = 0; y < FPicture.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(FPicture.scanLine(y));
        for (int x = 0; x < FPicture.width(); ++x) {
            if (body.Contains(x, y)) continue;
            const QRgb c = line[x];
            if (qAlpha(c) == 0) {
                line[x] = qRgba(0, 0, 0, kDarken);
                continue;
            }
            // Components under 64 are kept, so none goes negative: 200 becomes 136, 40 stays 40.
            auto dark = [](int v) { return v < kDarken ? v : v - kDarken; };
            line[x] = qRgba(dark(qRed(c)), dark(qGreen(c)), dark(qBlue(c)), qAlpha(c));
        }
    }
}

void KrHintWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Source mode replaces the window's pixels, alpha included, instead of blending the picture
    // over them.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, FPicture);
}
