#pragma once

#include <cstdint>

#include "widgets/ui/speed_button.h"

class QTimer;

// A flat speed button that keeps clicking while the left button holds it, from 400 ms on.
class TTimerButton : public TSpeedButton {
    Q_OBJECT
public:
    static constexpr uint32_t kRepeatDelayMs = 400;
    static constexpr int32_t kTimerIntervalMs = 4;

    explicit TTimerButton(QWidget* parent = nullptr);

    // The repeat timer's work (tests call it with a manual tick source).
    void TimerTick();
    bool TimerActive() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QTimer* timer_ = nullptr;
    uint32_t pressTime_ = 0;
};
