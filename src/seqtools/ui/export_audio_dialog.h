#pragma once

#include <memory>

#include "seqtools/export_audio_settings.h"
#include "widgets/ui/kit_form.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QSlider;
class QSpinBox;
class TSequencer;
class TTimeEdit;
class TQuickButtonX;

namespace tools {
class SongTimeLink;
}

// "Export To Audio File": the output file and format, what to render, tail, pre-play,
// normalising and what happens to the file afterwards. Fills the export options on Ok.
class TAForm_ExportToAudioFile : public TQuickForm {
    Q_OBJECT
public:
    TAForm_ExportToAudioFile(TSequencer& sequencer, ExportAudioOptions& options, QWidget* parent = nullptr);
    ~TAForm_ExportToAudioFile() override;

    // Reads the settings and the stored format, and shows them.
    void Open();

    QComboBox* cmbFormat = nullptr;
    QListWidget* lstDescription = nullptr;
    QLineEdit* edtFileName = nullptr;
    TQuickButtonX* btnBrowse = nullptr;
    QCheckBox* chkUseProjectFn = nullptr;
    QComboBox* cmbExportWhat = nullptr;
    QLineEdit* edtTail = nullptr;
    QLabel* lblTail = nullptr;
    QCheckBox* chkPrePlay = nullptr;
    QSlider* tbPrePlay = nullptr;
    QLabel* lblPrePlay = nullptr;
    QCheckBox* chkNormalize = nullptr;
    QCheckBox* chkAutoImport = nullptr;
    QCheckBox* chkAutoEdit = nullptr;
    QCheckBox* chkForceAllData = nullptr;
    QGroupBox* grpLoop = nullptr;
    TTimeEdit* teStart = nullptr;
    TTimeEdit* teEnd = nullptr;
    QGroupBox* grpSample = nullptr;
    QComboBox* cmbSpacing = nullptr;
    QComboBox* cmbSamplerBank = nullptr;
    QComboBox* cmbTranspose = nullptr;
    QSpinBox* spnKeyMin = nullptr;
    QSpinBox* spnKeyMax = nullptr;
    QCheckBox* chkSamplerDelete = nullptr;

private:
    tools::ExportDialogState ReadState() const;
    void ShowState(const tools::ExportDialogState& state);
    void SetFileName();
    void Refresh();
    void FormatChosen(int index);
    void Advanced();
    void Browse();
    void Accept();

    TSequencer& seq_;
    ExportAudioOptions& options_;
    std::unique_ptr<tools::SongTimeLink> link_;
    bool opening_ = false;
};

// Shows the dialog for the song; true, with the options filled, on Ok.
bool ExecuteExportAudioDialog(TSequencer& sequencer, ExportAudioOptions& options);

namespace tools {
// Lets the song's export command open the dialog.
void InstallExportAudioDialog();
} // namespace tools
