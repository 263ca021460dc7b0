#pragma once

#include "widgets/ui/kit_form.h"

class QLabel;
class TAudioEdit;
class TQuickButtonX;
class TQuickCheckBox;
class TQuickComboBox;
class TQuickGroupBox;
class TQuickLabel;
class TQuickListBox;
class TQuickTrackBar;
class TSPMidiDriver;
class TSPSoundEngine;

// "Media Server": the audio driver kind and the ways into every other sound setting.
class TAForm_SoundSetup : public TQuickForm {
    Q_OBJECT
public:
    static constexpr int32_t kHelpContext = 1309;

    explicit TAForm_SoundSetup(TSPSoundEngine& Engine, QWidget* parent = nullptr);

    // Before showing: the driver box on the engine's kind.
    void Prepare();
    bool CheckDriverActive();

    void rgAudioDriverClick();
    void SetupClick();
    void Button1Click();
    void btnOtherClick();
    void btnOkClick();
    void QuickButtonX1Click();

    TQuickGroupBox* GroupBox1;
    TQuickComboBox* cbxAudioDriver;
    TQuickButtonX* Button1;
    TQuickLabel* QuickLabel1;
    // Shown only when no sound system has a device.
    TQuickLabel* lblNoDevice;
    TQuickGroupBox* GroupBox2;
    TQuickLabel* Label4;
    TQuickLabel* Label5;
    TQuickButtonX* Button2;
    TQuickButtonX* Button3;
    TQuickButtonX* Button4;
    TQuickButtonX* Button5;
    TQuickButtonX* QuickButtonX1;

private:
    void ShowDriverKind();

    TSPSoundEngine& FEngine;
};

// "Media Server Options": timers, data conversion and what is enabled.
class TAForm_EngineOptions : public TQuickForm {
    Q_OBJECT
public:
    static constexpr int32_t kHelpContext = 1354;

    explicit TAForm_EngineOptions(TSPSoundEngine& Engine, QWidget* parent = nullptr);

    void Button1Click();
    void tbDitherDepthChange();

    TQuickGroupBox* grpTimers;
    TAudioEdit* aeTimerInterval;
    TAudioEdit* aeTimerResolution;
    TQuickGroupBox* grpData;
    TQuickCheckBox* cbxQuantizeData;
    TQuickCheckBox* cbxDitherData;
    TQuickTrackBar* tbDitherDepth;
    TQuickLabel* lblDitherDepth;
    TQuickGroupBox* grpEnable;
    TQuickCheckBox* cbxAudioEnabled;
    TQuickCheckBox* cbxMidiEnabled;
    TQuickCheckBox* cbxOPenInputFirst;
    TQuickCheckBox* CheckBox2;
    TQuickCheckBox* cbxShowSetupAfterCrash;
    TQuickButtonX* Button1;
    TQuickButtonX* Button2;
    TQuickButtonX* Button3;

private:
    TSPSoundEngine& FEngine;
};

// "Midi Setup": which MIDI inputs and outputs the engine opens.
class TAForm_MidiSetup : public TQuickForm {
    Q_OBJECT
public:
    static constexpr int32_t kHelpContext = 1300;

    explicit TAForm_MidiSetup(TSPMidiDriver& Driver, QWidget* parent = nullptr);

    void btnOkClick();

    TQuickListBox* MidiInLB;
    TQuickListBox* MidiOutLB;
    TQuickLabel* Label3;
    TQuickButtonX* btnOk;
    TQuickButtonX* Button2;
    TQuickButtonX* Button3;

private:
    TSPMidiDriver& FDriver;
};

namespace engine {

// Puts the set-up windows behind the engine's and the drivers' ShowSetup.
void InstallSetupDialogs();

} // namespace engine
