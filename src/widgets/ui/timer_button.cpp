/*
 * Adds a repeat to the speed button: a left press notes the time and starts a timer, and each tick
 * past the delay calls OnClick until a release stops it.
 */
#include "widgets/ui/timer_button.h"

#include <QtCore/QTimer>
#include <QtGui/QMouseEvent>

#include "widgets/tick_source.h"

TTimerButton::TTimerButton(QWidget* parent) : TSpeedButton(parent)
{
    timer_ = new QTimer(this);
    timer_->setTimerType(Qt::PreciseTimer);
    timer_->setInterval(kTimerIntervalMs);
    connect(timer_, &QTimer::timeout, this, [this] { TimerTick(); });
    SetFlat(true);
    SetColor(clBtnFace);
}

bool TTimerButton::TimerActive() const { return timer_->isActive(); }

void TTimerButton::TimerTick()
{
    // Strictly more than the delay: a tick at 400 ms does nothing, one at 401 clicks, and so do
    // those after it.
    if (kit::TickCount() - pressTime_ > kRepeatDelayMs && OnClick) OnClick(*this);
}

void TTimerButton::mousePressEvent(QMouseEvent* event)
{
    TSpeedButton::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) {
        pressTime_ = kit::TickCount();
        timer_->start();
    }
}

void TTimerButton::mouseReleaseEvent(QMouseEvent* event)
{
    TSpeedButton::mouseReleaseEvent(event);
    // Release of any mouse button ends the repeat.
    timer_->stop();
}
