/*
 * Declares the modal form that edits one tree node, plus the function that runs it with undo. The
 * form must be filled with Prepare after construction and before it is shown. Both panels exist
 * side by side, and track_ decides which one Prepare makes visible.
 */
#pragma once

// "Track Parameters": one node of the track tree, a track or a folder.

#include <cstdint>

#include "widgets/ui/kit_form.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSlider;
class QWidget;
class TSequencerTrack;
class TTrackFolder;
class TTrackObject;

class TfrmTrackOptions : public TQuickForm {
    Q_OBJECT
public:
    explicit TfrmTrackOptions(TTrackObject& node, QWidget* parent = nullptr);
    void Prepare();

    QWidget* pnlTrack = nullptr;
    QWidget* pnlFolder = nullptr;
    QLineEdit* edtName = nullptr;
    QLineEdit* edtTimeAdd = nullptr;
    QSlider* tbVelAdd = nullptr;
    QSlider* tbTune = nullptr;
    QSlider* tbVolume = nullptr;
    QSlider* tbPan = nullptr;
    QSlider* tbTrackAmp = nullptr;
    QLabel* lblGain = nullptr;
    QCheckBox* chkDrum = nullptr;
    QCheckBox* chkEnabled = nullptr;
    QComboBox* cmbPort = nullptr;
    QComboBox* cmbChannel = nullptr;
    QComboBox* cmbBank = nullptr;
    QComboBox* cmbPatch = nullptr;
    QComboBox* cmbBankSelect = nullptr;
    QComboBox* cmbInPort = nullptr;
    QComboBox* cmbInChannel = nullptr;
    QComboBox* cmbRecordSource = nullptr;
    QLabel* lblRecordSource = nullptr;
    QLineEdit* edtFolderName = nullptr;

private:
    void BuildTrackPanel();
    void Connect();
    void LoadPatches();
    void LoadBanks();
    void LoadRecordSource();
    void UpdateLabels();
    void Defaults();
    void Accept();
    bool Loading() const { return loading_ > 0; }
    TTrackObject& node_;
    // The same object as node_ when that is a track, null for a folder; the form owns neither.
    TSequencerTrack* track_ = nullptr;
    // A count, not a flag, because the Load methods run nested inside Prepare; handlers ignore
    // changes while it is above zero.
    int loading_ = 0;
    bool oneBasedPatches_ = false;
};

namespace tools {
// The settings of a tree node as the undoable step "Edit Track Settings", kept only on Ok.
bool RunTrackParamsDialog(TTrackObject& node);
void InstallTrackParamsDialog();
} // namespace tools
