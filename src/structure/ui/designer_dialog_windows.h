#pragma once

// The designer's dialog windows over their models: module properties (one window kept for
// the whole run), port properties, design information, design settings, the free sample rate
// and a card's about box.

#include <string>

#include "structure/designer_dialogs.h"
#include "widgets/ui/kit_form.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QRadioButton;
class QWidget;

namespace sct {

// Fills the designer's dialog table with these windows.
void InstallDesignerDialogs();

class TAForm_SPProperties : public KitForm {
    Q_OBJECT
public:
    TAForm_SPProperties();
    // The window of the whole run, made at the first use.
    static TAForm_SPProperties& Instance();
    // Shows the model modally; on OK the model holds what was typed.
    bool Edit(ProcessorProperties& Model);
    void ShowSection(PropertySection Section);

private:
    void Load(const ProcessorProperties& M);
    void Store(ProcessorProperties& M) const;
    void OkClick();

    ProcessorProperties FModel;
    QWidget* FText;
    QLineEdit *FName, *FCaption;
    QPlainTextEdit* FDescription;
    QWidget* FToolBar;
    // Controller section.
    QWidget* FController;
    QLabel *FValueLabel, *FMinLabel, *FMaxLabel, *FIncrementLabel, *FVUMethodLabel;
    QLineEdit *FValue, *FMin, *FMax, *FIncrement, *FControlOrder, *FMidiNumber;
    QCheckBox *FHorizontal, *FSlider, *FValueEdit, *FShowCaption, *FShowValue, *FFastUpdate, *FInPresets;
    QComboBox *FMidiType, *FDataType, *FVUMethod;
    QGroupBox* FMidiGroup;
    // The other sections.
    QWidget* FPicture;
    QComboBox* FDrawStyle;
    QCheckBox* FPictureTransparent;
    QWidget* FVoiced;
    QLineEdit *FMinKey, *FMaxKey;
    QCheckBox *FUseVelocity, *FNoteOn, *FNoteOff, *FOnForOff;
    QWidget* FMidiController;
    QLineEdit *FControllerNumber, *FControllerMin, *FControllerMax;
    QWidget* FTempo;
    QCheckBox* FIncludeTempo;
    QWidget* FOneNumber;
    QLabel* FNumberLabel;
    QLineEdit* FNumber;
    QWidget* FDelay;
    QLineEdit* FInitialValue;
    QCheckBox* FResetForNoteOn;
    QComboBox* FUndenormalize;
    QWidget* FNoise;
    QLineEdit *FRandomSeed, *FNoiseAverage;
    QCheckBox* FPureRandom;
    QWidget* FAA;
    QLineEdit *FNyquist, *FCutoff;
    QWidget* FReduction;
    QLineEdit* FVoiceTimeout;
    QWidget* FCustom;
    QCheckBox *FInParentPanel, *FIconTransparent;
    QWidget* FEnvGen;
    QLineEdit *FOnSections, *FReleaseSections;
    QWidget* FDelayLength;
    QLineEdit* FMaxDelay;
    QComboBox* FTimeUnit;
    QCheckBox *FInterpolate, *FLoop;
    QWidget* FEnvelope;
    QCheckBox* FLogarithmic;
    QWidget* FRamp;
    QLineEdit *FRampCount, *FTableLength, *FOversample;
    QCheckBox *FBandlimited, *FBlend;
    QWidget* FRelay;
    QLineEdit* FSectionCount;
    QCheckBox* FSync;
};

class TAForm_SPIOProperties : public KitForm {
    Q_OBJECT
public:
    explicit TAForm_SPIOProperties(PortProperties& Model);

private:
    void OkClick();
    PortProperties& FModel;
    QLineEdit *FName, *FLabel, *FType;
    QPlainTextEdit* FDescription;
};

class TAForm_SCDesignInfo : public KitForm {
    Q_OBJECT
public:
    explicit TAForm_SCDesignInfo(DesignInfo& Model);

private:
    void OkClick();
    DesignInfo& FModel;
    QLineEdit *FDesigner, *FEmail, *FWebsite, *FCaption, *FVSTId;
    QPlainTextEdit* FInfo;
};

class TAForm_SCDSettings : public KitForm {
    Q_OBJECT
public:
    explicit TAForm_SCDSettings(DesignSettings& Model);

private:
    void Show(const DesignSettings& M);
    DesignSettings& FModel;
    QRadioButton* FFeedback[2];
    QRadioButton* FUndenormalization[2];
};

class TfrmCustomSamplerate : public KitForm {
    Q_OBJECT
public:
    explicit TfrmCustomSamplerate(CustomSampleRate& Model);

private:
    // Each rate button works on the typed text and shows the model's answer.
    void Step(void (CustomSampleRate::*Change)());
    CustomSampleRate& FModel;
    QLineEdit* FRate;
    QListWidget* FRates;
};

// "About ...": "Ok" (the default button), Escape or a click anywhere on it closes it.
class TAForm_AboutCard : public KitForm {
    Q_OBJECT
public:
    TAForm_AboutCard(const std::string& Name, const std::string& Author, const std::string& Version,
                     const std::string& About);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
};

// The about box of a card, modal.
void ShowCardAbout(const std::string& Name, const std::string& Author, const std::string& Version,
                   const std::string& About);

} // namespace sct
