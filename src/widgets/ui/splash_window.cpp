/*
 * Builds the start-up window and holds the one shared instance of it. ShowSplashWindow creates,
 * shows and paints it by pumping events itself, so it does not depend on a running event loop;
 * FreeSplashWindow closes and deletes it. gSplash owns the window, while AForm_MirelSplash is the
 * plain pointer for other code to read.
 */
#include "widgets/ui/splash_window.h"

#include <memory>

#include <QtCore/QCoreApplication>
#include <QtGui/QCloseEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QVBoxLayout>

#include "widgets/ui/anim_controls.h"
#include "widgets/ui/label_3d.h"
#include "widgets/ui/quick_panel.h"
#include "widgets/ui/splash_give_way.h"

namespace {

constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 110;
constexpr int32_t kRaise = 8;
constexpr int32_t kTitleSize = 28;
constexpr int32_t kClosingFrameRate = 4000;

std::unique_ptr<TAForm_MirelSplash> gSplash;

} // namespace

TAForm_MirelSplash* AForm_MirelSplash = nullptr;

TAForm_MirelSplash::TAForm_MirelSplash(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    kit::GiveWayToDialogs(*this);
    setObjectName(QStringLiteral("AForm_MirelSplash"));
    resize(kWidth, kHeight);
    QuickPanel1 = new TQuickPanel(this);
    QuickPanel1->setObjectName(QStringLiteral("QuickPanel1"));
    lbl1 = new TLabel3D(QuickPanel1);
    lbl1->setObjectName(QStringLiteral("lbl1"));
    lbl1->SetTransparent(true);
    FontSpec font = lbl1->Font();
    font.Size = kTitleSize;
    font.Style = fsBold;
    font.Color = clWhite;
    lbl1->SetFont(font);
    lbl1->SetCaption("TOLVANE");
    SquaresAnim1 = new TSquaresAnim(QuickPanel1);
    SquaresAnim1->setObjectName(QStringLiteral("SquaresAnim1"));
    SquaresAnim1->setFixedHeight(16);

    auto* panelLayout = new QVBoxLayout(QuickPanel1);
    panelLayout->addWidget(lbl1, 1, Qt::AlignCenter);
    panelLayout->addWidget(SquaresAnim1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(QuickPanel1);
    FormCreate();
}

void TAForm_MirelSplash::FormCreate()
{
    const QRect screen = QApplication::primaryScreen()->geometry();
    // One window height plus kRaise above the centred position: on a screen 1080 high, 485 - 118 =
    // 367, so the bottom edge is at 477, 8 pixels above where a centred window would start.
    const int32_t top = (screen.height() - height()) / 2 - (height() + kRaise);
    const int32_t left = (screen.width() - width()) / 2;
    move(left, top);
}

void TAForm_MirelSplash::closeEvent(QCloseEvent* event)
{
    SquaresAnim1->SetFrameRate(kClosingFrameRate);
    QWidget::closeEvent(event);
}

void ShowSplashWindow()
{
    if (AForm_MirelSplash) return;
    gSplash = std::make_unique<TAForm_MirelSplash>();
    // Set before events are processed, so a nested call made from one of them returns at the check
    // above.
    AForm_MirelSplash = gSplash.get();
    QCoreApplication::processEvents();
    AForm_MirelSplash->show();
    QCoreApplication::processEvents();
    AForm_MirelSplash->update();
    // repaint draws at once, where update only queues a paint.
    AForm_MirelSplash->repaint();
    QCoreApplication::processEvents();
}

void FreeSplashWindow()
{
    // Cleared first, so code run by the close finds no splash.
    AForm_MirelSplash = nullptr;
    if (!gSplash) return;
    // close runs closeEvent; reset then deletes the window and its children, which has to happen
    // while the QApplication still exists.
    gSplash->close();
    gSplash.reset();
}
