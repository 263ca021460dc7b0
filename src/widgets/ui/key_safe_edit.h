#pragma once

#include <functional>
#include <utility>

#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QLineEdit>

#include "widgets/key_safe_edit_state.h"
#include "widgets/ui/kit_control.h"
#include "widgets/ui/virtual_key.h"

// An input control that reports every change through OnChange and, through
// OnKeySafeChange, once typing has paused or at once for changes not typed key by key.
// Ticks come from kit::TickCount, so tests drive the pause with a manual tick source
// and call TimerTick in place of the timer.
template <class Base> class KeySafeControl : public Base {
public:
    template <class... Args> explicit KeySafeControl(Args&&... args) : Base(std::forward<Args>(args)...)
    {
        timer_ = new QTimer(this);
        timer_->setInterval(kit::KeySafeState::kTimerIntervalMs);
        QObject::connect(timer_, &QTimer::timeout, this, [this] { TimerTick(); });
        state_.Report = [this] { KeySafeChange(); };
        state_.RunTimer = [this](bool on) {
            if (on)
                timer_->start();
            else
                timer_->stop();
        };
    }
    ~KeySafeControl() override { state_.BeginDestroy(); }

    std::function<void(QWidget& sender)> OnChange;
    std::function<void(QWidget& sender)> OnKeySafeChange;

    // Reports the change at once.
    virtual void KeySafeChange()
    {
        if (!state_.BeginReport()) return;
        if (OnKeySafeChange) OnKeySafeChange(*this);
    }
    void TimerTick() { state_.TimerTick(); }
    // Test seam: whether the edit's repeat timer runs.
    bool TimerActive() const { return timer_->isActive(); }
    bool KeyPending() const { return state_.KeyPending(); }

protected:
    // The text or selection changed, by typing or by code.
    void HandleChange()
    {
        if (OnChange) OnChange(*this);
        state_.Changed();
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        state_.KeyDown(vkFromKeyEvent(*event), event->modifiers() & Qt::ControlModifier);
        Base::keyPressEvent(event);
    }
    void keyReleaseEvent(QKeyEvent* event) override
    {
        const bool enterWithoutChange = state_.KeyUp(vkFromKeyEvent(*event), event->modifiers() & Qt::ControlModifier);
        Base::keyReleaseEvent(event);
        if (enterWithoutChange) HandleChange();
    }

private:
    kit::KeySafeState state_;
    QTimer* timer_ = nullptr;
};

// A line edit with the key-safe change; the base of the kit's edits.
class TKeySafeEdit : public KeySafeControl<QLineEdit>, public KitControl {
public:
    explicit TKeySafeEdit(QWidget* parent = nullptr);
    ~TKeySafeEdit() override;

    // Fired by the kit's edits after they took the kit look and fitted their height.
    std::function<void(QWidget& sender)> OnSetDefaults;
};
