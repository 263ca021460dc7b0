#pragma once

// What the Metronome dialog does to the song's metronome, without the widgets.

#include <string>

#include "song/metronome.h"

namespace tools {

// The settings the dialog edits; the click position stays with the metronome.
void CopyMetronomeSettings(const TMetronome& from, TMetronome& to);

class MetronomeDialogModel {
public:
    explicit MetronomeDialogModel(TMetronome& metronome);
    // The values the controls show.
    TMetronome Shown;
    bool SoundChanged = false;

    void PutDefaults();
    void SetWaveFile(const std::string& fileName);
    void ResetWave() { SetWaveFile({}); }
    // The shown values into the metronome and on to the rack, reloading the click sound
    // only when it changed.
    void Apply();
    // Ok: stored and handed over with a reload.
    void Ok();

private:
    void Store();
    TMetronome& metronome_;
};

// "1.00" for 100: a track bar's position in hundredths.
std::string HundredthsText(int position);

} // namespace tools
