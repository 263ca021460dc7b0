#pragma once

#include <cstdint>
#include <string>

#include "song/midi_song_file.h"
#include "widgets/ui/kit_form.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QRadioButton;
class QSpinBox;

// "Convert Midi File": how the tracks of an imported MIDI file get their instruments.
class TfrmImportMidiFile : public TQuickForm {
    Q_OBJECT
public:
    explicit TfrmImportMidiFile(QWidget* parent = nullptr);

    // Reads the stored choices (section IMPORTMIDI).
    void Prepare();
    void SetDefaults();
    song::MidiConvertOptions Options() const;

    QRadioButton* Modes[3] = {};
    QGroupBox* OptionsGroup = nullptr;
    QLineEdit* BankEdit = nullptr;
    // Shown when the machine has no General MIDI SoundFont to offer.
    QLabel* NoSoundFont = nullptr;
    QSpinBox* DrumChannel = nullptr;
    QCheckBox *IncludeBlank = nullptr, *Connect = nullptr, *SearchPatches = nullptr, *NoClearSampler = nullptr,
              *ClearSynth = nullptr, *NoRecreate = nullptr, *RemoveSystemCC = nullptr;
    // The sampler's list of recently used sound banks; empty without a data folder.
    std::string RecentBanksFile;

private:
    void UpdateEnabled();
    void ChooseBank();
    void ChooseRecent(QWidget* button);
    void Accept();
    int32_t Mode() const;
    bool loading_ = false;
};

// "Export to MIDI": one track per channel, or the tracks as they are.
class TfrmExportMIDI : public TQuickForm {
    Q_OBJECT
public:
    explicit TfrmExportMIDI(QWidget* parent = nullptr);
    void Prepare();
    song::MidiExportMode Mode() const;
    QRadioButton* Types[2] = {};
};

// The modeless progress of an export to an audio file; it closes only after "Stop".
class TAForm_ExportProgress : public TQuickForm {
    Q_OBJECT
public:
    explicit TAForm_ExportProgress(QWidget* parent = nullptr);

    void SetFormat(const std::string& text);
    void UpdateProgress();

    void* Song = nullptr;
    float Fraction = 0;
    int32_t TimeDone = 0;
    int32_t TimeTaken = 0;
    int64_t BytesDone = 0;
    bool StopRequested = false;

    QLabel *TimeDoneLabel = nullptr, *TimeTakenLabel = nullptr, *BytesDoneLabel = nullptr, *FormatLabel = nullptr;
    QProgressBar* Bar = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
};

namespace tools {
// Fills the audio export's progress hooks with the progress window, shown while it renders.
void InstallExportProgressWindow();
// The progress window of the running export; null when none runs.
// Test seam: finds the running export's progress window.
TAForm_ExportProgress* ExportProgressWindow();
// Fills the song's MIDI file hooks with these dialogs.
void InstallMidiFileDialogs();
} // namespace tools
