/*
 * Shows a fixed-size splash while the editor starts and removes it on request. The window is owned
 * by a file-local pointer and published through a global one, which is null whenever no splash is
 * up. Events are pumped by hand around showing and freeing, as the main event loop is not yet
 * running at start-up.
 */
#include "waveapp/ui/sylph_splash.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtWidgets/QLabel>

#include <memory>

#include "platform/qt/qt_canvas.h"
#include "widgets/ui/splash_give_way.h"

TAForm_SylphSplash* AForm_SylphSplash = nullptr;

namespace {
std::unique_ptr<TAForm_SylphSplash> gSplash;
} // namespace

TFadeLabelView::TFadeLabelView(QWidget* parent) : QWidget(parent)
{
    // update() only schedules a repaint, so the several property changes in the splash constructor
    // merge into one paintEvent.
    Label.OnInvalidate = [this] { update(); };
}

void TFadeLabelView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    plat::qt::QtCanvas canvas(painter);
    Label.Paint(canvas);
}

void TFadeLabelView::resizeEvent(QResizeEvent* event)
{
    Label.Width = width();
    Label.Height = height();
    QWidget::resizeEvent(event);
}

TAForm_SylphSplash::TAForm_SylphSplash(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("AForm_SylphSplash"));
    kit::GiveWayToDialogs(*this);
    setFixedSize(477, 44);
    FadeLabel1 = new TFadeLabelView(this);
    FadeLabel1->setGeometry(0, 0, 477, 44);
    TFadeLabel& fade = FadeLabel1->Label;
    fade.SetAmtRed(244);
    fade.SetAmtGreen(244);
    fade.SetAmtBlue(244);
    fade.SetAlignment(taCenter);
    fade.SetAlignVertical(vaCenter);
    fade.SetTextShadowColor(clBlack);
    fade.SetShadowAmt(0);
    fade.SetDirection(dNorth);
    fade.Font.Name = "Times New Roman";
    fade.Font.Size = 72; // 96 pixels on a 96 dpi screen
    fade.Font.Style = fsBold;
    Label1 = new QLabel(QStringLiteral("Ferrolyn - Audio File Editor"), this);
    Label1->setGeometry(65, 7, 347, 28);
    Label1->setAttribute(Qt::WA_TranslucentBackground);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(24);
    font.setBold(true);
    Label1->setFont(font);
    // Without a screen the window stays where it is. On a 1920x1080 screen at the origin the
    // centre is (959, 539), so the splash goes to (721, 517).
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - QPoint(width() / 2, height() / 2));
}

namespace wave {

void ShowEditorSplash()
{
    if (AForm_SylphSplash) return;
    QCoreApplication::processEvents();
    gSplash = std::make_unique<TAForm_SylphSplash>();
    AForm_SylphSplash = gSplash.get();
    QCoreApplication::processEvents();
    AForm_SylphSplash->show();
    // repaint() draws at once instead of waiting for a queued paint event.
    AForm_SylphSplash->repaint();
    QCoreApplication::processEvents();
}

void FreeEditorSplash()
{
    // Cleared before the window is destroyed, so nothing reaches a half-destroyed splash through
    // it.
    AForm_SylphSplash = nullptr;
    if (!gSplash) return;
    gSplash.reset();
    QCoreApplication::processEvents();
}

} // namespace wave
