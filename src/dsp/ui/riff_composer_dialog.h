#pragma once

// The "Compose Riff" dialog: the riff composer's settings on kit controls, with named
// presets and the last confirmed settings restored at the next opening.

#include <cstdint>
#include <string>
#include <vector>

#include "dsp/riff_composer.h"
#include "widgets/ui/kit_form.h"

class TQuickButton;
class TQuickButtonX;
class TQuickCheckBox;
class TQuickComboBox;
class TQuickLabel;
class TQuickTrackBar;

class TfrmMPERiff : public TQuickForm {
    Q_OBJECT
public:
    explicit TfrmMPERiff(QWidget* parent = nullptr);
    ~TfrmMPERiff() override;

    void Prepare();
    void RefreshPresetList();
    void ResetControls();
    void UpdateLabels();
    void BeginControlUpdate() { ++controlUpdate_; }
    void EndControlUpdate() { --controlUpdate_; }
    bool IsUpdatingControls() const { return controlUpdate_ > 0; }
    void LoadPreset(const std::string& name);
    void SavePreset(const std::string& name);
    int32_t BeatLength() const;

    // The controls as composer settings, and back.
    dsp::RiffSettings Settings() const;
    void SetSettings(const dsp::RiffSettings& settings);

    TQuickTrackBar *tbBeats, *tbbeatLength, *tbLengthRnd, *tbTieChance, *tbOffChance, *tbBeatVary;
    TQuickTrackBar *tbAttack, *tbAttackRnd, *tbAttackCurve, *tbAttackCurveRnd;
    TQuickTrackBar *tbDecay, *tbDecayRnd, *tbDecayCurve, *tbDecayCurveRnd;
    TQuickTrackBar *tbPeakCurve, *tbPeakCurveRnd;
    TQuickTrackBar *tbBaseLevel, *tbBaseLevelRnd, *tbStartLevel, *tbStartLevelRnd, *tbEndLevel, *tbEndLevelRnd;
    TQuickTrackBar *tbEmphasizeAmt, *tbEmphasizeRnd;
    TQuickComboBox *cmbxFixed, *cmbxRange, *cmbxEmphasize, *cmbxEmphasizeOffset, *cmbxPresets;
    TQuickCheckBox *cbxSigned, *cbxSynchTempo, *cbxLoop;
    TQuickButton *QuickButton1, *QuickButton2, *QuickButton3;
    TQuickButtonX *QuickButtonX1, *QuickButtonX2;

private:
    struct ValueLabel {
        TQuickTrackBar* bar;
        TQuickLabel* label;
        enum Kind { Position, Time, Share } kind;
    };

    // A change of any control: the labels follow unless the dialog is setting them.
    void ControlChanged();
    void cmbxFixedChange();
    void cmbxPresetsChange();
    void QuickButton1Click();
    void QuickButton2Click();
    void QuickButtonX1Click();
    void QuickButtonX2Click();

    std::vector<ValueLabel> labels_;
    int32_t controlUpdate_ = 0;
};

namespace dsp {

// Lets TMPEnvelopeData::ComposeRiff ask through this dialog.
void InstallRiffComposerDialog();

} // namespace dsp
