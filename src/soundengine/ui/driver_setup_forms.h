/*
 * Declares three set-up dialogs, each working on a sound driver it is given by reference and does
 * not own. The ALSA hook picks one of the first two by the driver's SystemDefault(), while the
 * third serves the JACK driver and also holds a JACK client of its own. ShowPrepared builds a form
 * for one modal showing and drops it afterwards, so the driver must outlive the form and nothing
 * may keep a pointer to its controls.
 */
#pragma once

#include <atomic>
#include <memory>

#include "soundengine/jack_client.h"
#include "widgets/ui/kit_form.h"

// Forward declarations are enough for controls and drivers held as pointers or references.
// JackClient is a member by value, so its full header is included above.
class QTabWidget;
class TAlsaDevices;
class TAudioEdit;
class TQuickButtonX;
class TQuickCheckBox;
class TQuickComboBox;
class TQuickGroupBox;
class TQuickLabel;
class TQuickListBox;
class TQuickTrackBar;
class TSPASIODriver;
class TSPAlsaDriver;

// "Default Sound Driver Setup": rates and buffers of the system's default devices.
class TAForm_DefaultSoundSetup : public TQuickForm {
    Q_OBJECT
public:
    // The parent keeps its default because ShowPrepared constructs the form from the driver alone.
    explicit TAForm_DefaultSoundSetup(TSPAlsaDriver& Driver, QWidget* parent = nullptr);

    void LoadSettings();
    void UpdateFigures();
    void Button1Click();

    // The control pointers have no initializer, so none may be read before the constructor has
    // assigned it.
    TQuickComboBox* cmbxOutputRate;
    TQuickComboBox* cmbxInputRate;
    TQuickTrackBar* tbLatencyBuffers;
    TQuickTrackBar* tbInLatencyBuffers;
    TQuickTrackBar* tbBufCount;
    TQuickTrackBar* tbInBufCount;
    TQuickLabel* lblOutBufCount;
    TQuickLabel* lblInBufCount;
    TQuickComboBox* cmBufSize;
    TQuickComboBox* cmInBufSize;
    TQuickLabel* lblLatency;
    TQuickLabel* lblBufferDuration;
    TQuickLabel* lblBufferLength;
    TQuickLabel* lblBufferSize;
    TQuickLabel* lblInputLatency;
    TQuickLabel* lblInBufferDuration;
    TQuickLabel* lblInBufferSize;
    TQuickLabel* lblInBufferLength;
    TQuickButtonX* Button1;
    TQuickButtonX* Button2;
    TQuickButtonX* Button3;
    TQuickButtonX* btnDefaults;

private:
    void Changed();

    TSPAlsaDriver& FDriver;
    bool FLoading = false;
};

// "ALSA Setup": the devices of the ALSA driver, their buffers, timers and formats.
class TAForm_DirectSound : public TQuickForm {
    Q_OBJECT
public:
    static constexpr int32_t kHelpContext = 1297;

    explicit TAForm_DirectSound(TSPAlsaDriver& Driver, QWidget* parent = nullptr);

    void LoadSettings();
    void UpdateFigures();
    void Button3Click();

    QTabWidget* Pages;
    TQuickListBox* lbOutput;
    TQuickTrackBar* tbBufCount;
    TQuickTrackBar* tbBufSize;
    TQuickTrackBar* tbLatencyBuffers;
    TAudioEdit* aeTimerInterval;
    TAudioEdit* aeTimerResolution;
    TQuickComboBox* cbxOutputRate;
    TQuickComboBox* cbOutBits;
    TQuickCheckBox* cbxExclusive;
    TQuickLabel* lblLatency;
    TQuickLabel* lblBufferDuration;
    TQuickLabel* lblBufferLength;
    TQuickLabel* lblBufferSize;
    TQuickListBox* lbInput;
    TAudioEdit* aeInBufCount;
    TAudioEdit* aeInBufSize;
    TAudioEdit* aeInLatencyBuffers;
    TAudioEdit* aeInTimerInterval;
    TAudioEdit* aeInTimerResolution;
    TQuickComboBox* cbxInputRate;
    TQuickComboBox* cbInBitrate;
    TQuickComboBox* cbChannels;
    TQuickLabel* lblInputLatency;
    TQuickLabel* lblInBufferDuration;
    TQuickLabel* lblInBufferSize;
    TQuickLabel* lblInBufferLength;
    TQuickButtonX* Button1;
    TQuickButtonX* Button2;
    TQuickButtonX* Button3;

private:
    void Changed();

    TSPAlsaDriver& FDriver;
    bool FLoading = false;
};

// "JACK Setup": the server the JACK driver plays on, its ports and its rate.
class TAForm_ASIOSetup : public TQuickForm {
    Q_OBJECT
public:
    static constexpr int32_t kHelpContext = 4039;

    explicit TAForm_ASIOSetup(TSPASIODriver& Driver, QWidget* parent = nullptr);
    ~TAForm_ASIOSetup() override;

    // ShowPrepared calls this between construction and ShowModal when it finds a public Prepare()
    // that takes no arguments. Renaming it or making it private still compiles, and the call then
    // silently drops out.
    void Prepare();
    void Refresh();
    void cbxDriversChange();
    void Button4Click();
    void Button1Click();

    TQuickComboBox* cbxDrivers;
    TQuickGroupBox* grpInfo;
    TQuickLabel* lblName;
    TQuickLabel* lblVersion;
    TQuickLabel* lblInputChannels;
    TQuickLabel* lblOutputChannels;
    TQuickListBox* lbrates;
    TQuickListBox* lbIn;
    TQuickListBox* lbOut;
    TQuickLabel* lblOutputLatency;
    TQuickListBox* lbBuffers;
    TQuickButtonX* Button4;
    TQuickButtonX* Button1;
    TQuickButtonX* Button2;
    TQuickButtonX* Button3;

private:
    // Static with an untyped self so that it has the plain C shape JACK expects of an xrun
    // callback.
    static int CountXrun(void* self);

    TSPASIODriver& FDriver;
    // Our own view of the server: its ports, rate and the xruns since the window opened.
    engine::JackClient FInfo;
    // Atomic because JACK may deliver xrun notices on a thread other than the one that runs the
    // window.
    std::atomic<int32_t> FXruns{0};
};
