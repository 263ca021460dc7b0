#pragma once

// "Record Audio To Sequencer Track Options...": asked before a recording into audio tracks.

#include <string>

#include "seqtools/record_options.h"
#include "widgets/ui/kit_form.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class TTrackMaster;

class TfrmRecordOptions : public TQuickForm {
    Q_OBJECT
public:
    explicit TfrmRecordOptions(bool hasSoundInput, QWidget* parent = nullptr);
    // Fills and presets the controls from the sources and the settings.
    void Prepare();

    QComboBox* cmbSource = nullptr;
    QComboBox* cmbChannels = nullptr;
    QComboBox* cmbBits = nullptr;
    QComboBox* cmbPrefixOption = nullptr;
    QCheckBox* chkNormalize = nullptr;
    QCheckBox* chkLatency = nullptr;
    QCheckBox* chkResetSource = nullptr;
    QLineEdit* edtPrefix = nullptr;
    QLineEdit* edtFolder = nullptr;

private:
    void Record();
    bool hasSoundInput_;
    TXRecordSources sources_;
};

namespace tools {
// The song asks for the options (and the record folder) before recording audio.
bool ExecuteRecordOptionsDialog(std::string& folder, bool hasSoundInput);
void InstallRecordOptionsDialog(TTrackMaster& master);
} // namespace tools
