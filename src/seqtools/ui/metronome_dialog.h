#pragma once

// The "Metronome" dialog.

#include "seqtools/metronome_settings.h"
#include "widgets/ui/kit_form.h"

class QLabel;
class QLineEdit;
class QSlider;

class TAForm_Metronome : public TQuickForm {
    Q_OBJECT
public:
    explicit TAForm_Metronome(TMetronome& metronome, QWidget* parent = nullptr);
    // Controls into the model's shown values.
    void ReadControls();
    tools::MetronomeDialogModel Model;

    QLineEdit* edtWaveFile = nullptr;
    QSlider* tbSpeed = nullptr;
    QSlider* tbVolume = nullptr;
    QLabel* lblSpeed = nullptr;
    QLabel* lblVolume = nullptr;

private:
    void ShowControls();
    void ChooseWave();
};

namespace tools {
// The launcher's metronome entry: Ok stores the controls and reloads the click sound.
bool RunMetronomeDialog(TMetronome& metronome);
void InstallMetronomeDialog();
} // namespace tools
