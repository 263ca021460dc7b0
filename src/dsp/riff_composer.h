#pragma once

// The riff composer: a row of attack-peak-decay beats written into a multi-point envelope,
// with random lengths, ties, rests, accents and level spreads. Settings are the positions of
// the composer dialog's controls; they are kept as ".epc" presets (INI section "MPE").

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dsp/mp_envelope_data.h"

namespace dsp {

// Track-bar positions (hundredths where the composer reads a share), list indexes and flags.
struct RiffSettings {
    int32_t Beats = 16;
    int32_t BeatLength = 30;
    int32_t LengthRnd = 0;
    int32_t TieChance = 0;
    int32_t OffChance = 0;
    int32_t Attack = 20, AttackRnd = 0;
    int32_t AttackCurve = 50, AttackCurveRnd = 0;
    int32_t Decay = 20, DecayRnd = 0;
    int32_t DecayCurve = 50, DecayCurveRnd = 0;
    int32_t PeakCurve = 50, PeakCurveRnd = 0;
    int32_t Range = 0; // list index: output range - 1
    bool Signed = false;
    bool Loop = true;
    bool SynchTempo = true;
    int32_t BeatVary = 0;
    int32_t BaseLevel = 0, BaseLevelRnd = 0;
    int32_t StartLevel = 100, StartLevelRnd = 0;
    int32_t EndLevel = 100, EndLevelRnd = 0;
    int32_t EmphasizeAmt = 0, EmphasizeRnd = 0;
    int32_t Emphasize = 0;       // list index: accent period - 1
    int32_t EmphasizeOffset = 0; // list index: first accented beat

    friend bool operator==(const RiffSettings&, const RiffSettings&) = default;
};

// List lengths of the dialog.
inline constexpr int32_t kRiffRanges = 32;
inline constexpr int32_t kRiffEmphasisPeriods = 16;
inline constexpr int32_t kRiffEmphasisOffsets = 17;

// Every value brought into its control's range, as a preset read from a file may hold others.
RiffSettings ClampRiffSettings(RiffSettings settings);

struct RiffResult {
    std::vector<TMPEBreakPoint> Points;
    bool Signed = false;
    int32_t Range = 1;
    bool SyncToTempo = true;
};

// Draws 0 <= r < 1.
using UniformSource = std::function<double()>;

// The points and envelope fields of one riff; draws are taken in a fixed order, so a
// scripted source gives a known riff.
RiffResult ComposeRiffPoints(const RiffSettings& settings, const UniformSource& random);

// ---- presets ----

inline constexpr const char* kRiffCurrentSettings = "Current Settings";

// DataFolder + "presets/data/mpenvcompose/".
std::string RiffPresetFolder();
// The preset file of a name, kept inside the preset folder; empty for a blank name.
std::string RiffPresetFile(const std::string& name);
// Names of the presets in listing order, "Current Settings" left out.
std::vector<std::string> ListRiffPresets();
// Reads the keys the file holds over the given settings; false when the file does not exist.
bool LoadRiffPreset(const std::string& name, RiffSettings& settings);
// False for a blank name or a failed write.
bool SaveRiffPreset(const std::string& name, const RiffSettings& settings);
// Deletes the preset's file when it exists.
void DeleteRiffPreset(const std::string& name);

} // namespace dsp
