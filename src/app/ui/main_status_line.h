#pragma once

// The main window's transport bar and status displays: the transport buttons, the song's
// position, tempo, meter and key, the rate, the CPU load, the output levels, the master volume
// and the input lamps.

#include <QtCore/QObject>

#include "app/main_status.h"

class QLabel;
class QScrollBar;
class QSlider;
class QSpinBox;
class QDoubleSpinBox;
class QToolButton;
class QWidget;
class TAForm_Main;
class TTimeEdit;
namespace tools {
class SongTimeLink;
}

namespace app {

class StatusLine {
public:
    explicit StatusLine(TAForm_Main& Window) : W(Window) {}
    // The bar with its buttons and displays, on top of the window.
    void Build();
    // The master volume as the settings file keeps it, sent to the output.
    void ApplyStoredVolume();
    // The loop edits read and set the song's loop.
    void LinkLoopEdits(tools::SongTimeLink& Link);
    void ShowTempoPercent();
    void RepaintLoopEdits();

    void RefreshTransport();
    // The position slider's range: the audible song.
    void RefreshRange();
    void RefreshStatus();
    void RefreshPosition();
    // The level meter with the output's peaks since the last call.
    void UpdateLevels();
    // The status tick's displays: the missing output, the CPU load, the audio lamp; a held wind
    // button winds on, except while the song is being rebuilt.
    void Tick(bool Rebuilt);
    void LightMidiLamp();
    void PutOutMidiLamp();
    bool IsMeterKey(const QObject* Watched) const;

private:
    void SetMasterVolume(int Position);

    TAForm_Main& W;
    bool FMasterVolumeEvents = false;
    bool FFastForwardHeld = false;
    bool FRewindHeld = false;
    MidiLampLook FMidiLampLook;
    QToolButton* FRecord = nullptr;
    QToolButton* FPlay = nullptr;
    QToolButton* FPause = nullptr;
    QToolButton* FStop = nullptr;
    QToolButton* FLoop = nullptr;
    QToolButton* FAudioIn = nullptr;
    QToolButton* FClips = nullptr;
    QLabel* FMidiLamp = nullptr;
    QLabel* FAudioLamp = nullptr;
    QLabel* FPosition = nullptr;
    QLabel* FTime = nullptr;
    QLabel* FMeterKey = nullptr;
    QLabel* FRate = nullptr;
    // Shown while the engine plays on no device.
    QLabel* FNoOutput = nullptr;
    QLabel* FCpu = nullptr;
    QWidget* FLevels = nullptr;
    QScrollBar* FSongPos = nullptr;
    QSlider* FMasterVolume = nullptr;
    QLabel* FMasterVolumeText = nullptr;
    QDoubleSpinBox* FTempo = nullptr;
    QSpinBox* FTempoPercent = nullptr;
    TTimeEdit* FLoopStart = nullptr;
    TTimeEdit* FLoopEnd = nullptr;
};

} // namespace app
