#pragma once

// Commands of the Universal card that act on one whole oscillator or one modulation matrix:
// the .mosc oscillator preset (file, dialogs, clipboard file and the folder menu), the level
// commands and six-oscillator algorithms of the FM, RM and Synch matrices, and the PAM peak
// randomizers and resets.

#include <cstdint>
#include <functional>
#include <string>

#include "cards/pam/pam_state.h"

class TStream;
struct TMenuItemModel;

namespace pam {

inline constexpr int32_t kOscPresetValueCount = 759;
inline constexpr int32_t kAlgorithmCount = 32;

// ---- oscillator presets ----

// "mosc/" in the card's data folder (created), and the clipboard file in it.
std::string OscPresetFolder(const TPAMSynth& Card);
std::string OscClipboardFile(const TPAMSynth& Card);

int64_t WriteOscPreset(TPAMState& State, int32_t Osc, TStream& S);
// 0 when the tag is not there. A damaged preset throws EReadError and changes nothing.
int64_t ReadOscPreset(TPAMState& State, int32_t Osc, TStream& S);
// Atomic: a failed save leaves an existing file as it was. False when it could not be written.
bool SaveOscPresetFile(TPAMState& State, int32_t Osc, const std::string& FileName);
// A missing file loads nothing (the oscillators are applied again all the same); a damaged
// one is reported and changes nothing.
void LoadOscPresetFile(TPAMState& State, int32_t Osc, const std::string& FileName);
bool LoadOscPresetDialog(TPAMState& State, int32_t Osc);
bool SaveOscPresetDialog(TPAMState& State, int32_t Osc);
// 0 load (dialog), 1 save (dialog), 2 copy to the clipboard file, 3 paste from it.
void OscPresetCommand(TPAMState& State, int32_t Command, int32_t Osc);

// The oscillator's "Cmd" popup: "Presets", "-", "Load", "Save", "Copy", "Paste".
void FillOscPresetMenu(TPAMState& State, TMenuItemModel& Menu, int32_t Osc);
// The .mosc files of Folder and its sub-folders (empty ones left out), sorted by name without
// regard to case; choosing an item calls Open with its path.
void FillOscPresetFolderMenu(TMenuItemModel& Menu, const std::string& Folder,
                             const std::function<void(const std::string& Path)>& Open);

// ---- matrices (0 FM, 1 RM, 2 Synch) ----

// The parameter of carrier C and modulator M (both 1..8).
int32_t MatrixParam(int32_t Matrix, int32_t Carrier, int32_t Modulator);
// 0 reset, 1 randomize, 2 alter, 3 the tip.
void MatrixCommand(TPAMSynth& Card, int32_t Matrix, int32_t Command);
// Algorithm 1..32 of six oscillators.
void ApplyAlgorithm(TPAMSynth& Card, int32_t Matrix, int32_t Algorithm);
void FillMatrixMenu(TPAMSynth& Card, TMenuItemModel& Menu, int32_t Matrix);

// ---- PAM peaks of one oscillator ----

// Commands 1..20 of the "Compose" popup and the panel buttons.
void RandomizePeaks(TPAMSynth& Card, int32_t Osc, int32_t Command);
// 21 all, 22 Wave, 23 Frq, 24 Amp, 25 Phase, 26 DC, 27 Len, 28 Mod.
void ResetPeaks(TPAMSynth& Card, int32_t Osc, int32_t Command);
void SetPeakWaves(TPAMSynth& Card, int32_t Osc, int32_t Wave);
void FillComposeMenu(TPAMSynth& Card, TMenuItemModel& Menu, int32_t Osc);
void FillPeakResetMenu(TPAMSynth& Card, TMenuItemModel& Menu, int32_t Osc);

} // namespace pam
