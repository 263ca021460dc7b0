#pragma once

// "CPU Usage": every card's share of one block, refreshed by a timer at the stored period.

#include <QtCore/QTimer>
#include <QtWidgets/QLabel>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QWidget>

#include "rack/cpu_usage.h"

namespace rack {

class CpuUsageWindow : public QWidget {
    Q_OBJECT
public:
    // The period comes from the settings file and goes back to it when the window closes.
    CpuUsageWindow(TSynth& Rack, std::string SettingsFile, QWidget* parent = nullptr);
    ~CpuUsageWindow() override;

    void Start();
    // One timer tick.
    void Tick();
    QTableWidget* Grid() const { return grid_; }
    QTimer& Timer() { return timer_; }

private:
    TSynth& rack_;
    std::string settingsFile_;
    QTableWidget* grid_;
    QLabel *free_, *master_, *sampler_;
    QSpinBox* period_;
    QTimer timer_;
};

// The rack's one CPU usage window: one already open is freed, then a new one is made, started
// and shown, owned by Parent.
CpuUsageWindow& ShowCpuUsage(TSynth& Rack, QWidget* Parent);

} // namespace rack
