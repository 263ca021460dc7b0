#pragma once

// The sampler window's remaining commands as plain functions over the bank model: the
// instrument and preset clipboard, retune, zone moves, the global zone, sample replacement in
// zones, the direct sample property edits and the state of the command menu. Questions go
// through the user-interface service before the change; every change runs inside the caller's
// edit bracket.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sampler/clipboard.h"
#include "sampler/zone_commands.h"

class TSamplerBanks;

namespace smp {

// What the window has chosen; each pointer null when it has none.
struct SamplerSelection {
    TSamplerBank* Bank = nullptr;
    ZoneLevel Level = ZoneLevel::Instruments;
    TSBInstrument* Instrument = nullptr;
    TSBPreset* Preset = nullptr;
    bool HasCurrentItem() const { return Level == ZoneLevel::Presets ? Preset != nullptr : Instrument != nullptr; }
};

// The command menu's entries as the selection and the clipboard allow them.
struct CommandMenuState {
    bool BankCommands = false; // sorts, renumbering, normalising
    bool NewVisible = false, RenameVisible = false, DeleteVisible = false, RetuneVisible = false;
    bool CopyEnabled = false;
    bool PasteIntoVisible = false; // "Paste Replace" and "Paste Mix"
    bool PasteNewVisible = false;  // "Paste New" and "Paste Insert"
    std::string CopyCaption, NewCaption, DeleteCaption, RenameCaption, RetuneCaption;
};
CommandMenuState MenuState(const SamplerSelection& s);

inline constexpr const char* kNotForPresets = "This function is not for presets. Only for instruments.";
inline constexpr const char* kNoSoundfont = "No Soundfont active...";

// Adds the asked semitones to every zone's tune; a shift beyond 36 is confirmed first.
bool RetuneInstrument(TSBInstrument* instrument, const ModelEdit& edit);
// Moves every selected zone one place up (direction 1) or down (-1), in list order from the
// top; focus follows to its new place. False when nothing moved.
bool MoveZones(TSBInstrument* instrument, TSBPreset* preset, const std::vector<int32_t>& selected, int32_t direction,
               int32_t& focus, const ModelEditIf& edit);
// A zone named "Global" at position 0; a notice when there is one already.
bool PutGlobalZone(TSBInstrument* instrument, TSBPreset* preset, const ModelEdit& edit);
// The selected zones that play a sample play sample instead, with its loop points.
bool ChangeSample(TSBInstrument& instrument, const std::vector<int32_t>& selected, TSBSample& sample,
                  const ModelEdit& edit);

// An instrument per chosen sample, named after it, with one zone that plays it; true when one
// was made.
bool CreateInstrumentsForSamples(TSamplerBank& bank, const std::vector<int32_t>& sampleIndexes,
                                 const ModelEditIf& edit);

// The clipboard pasted into the current instrument or preset; replace first empties it.
bool PasteIntoCurrent(const SamplerSelection& s, bool replace, const ModelEdit& edit);
// The clipboard as a new instrument or preset at position (-1 or outside the list: appended),
// remembered as the bank's selection; its index, -1 when none was made.
int32_t PasteAsNew(const SamplerSelection& s, int32_t position, const ModelEdit& edit);

// ---- direct edits of a sample's header ----
inline constexpr size_t kMaxSampleName = 32;
// The trimmed name asked for; none when cancelled or blank (after the notice).
std::optional<std::string> AskSampleName(const std::string& current);
// The loop start a typed value becomes against the loop end, and the reverse.
int32_t CheckedLoopStart(int32_t start, int32_t end);
int32_t CheckedLoopEnd(int32_t start, int32_t end);
// The scale track bar's position as the sample's scale, and its label.
void SetSampleScale(TSBSample& sample, int32_t position);
std::string SampleScaleText(int32_t position);

// ---- bank-wide commands that ask first; true when the model changed ----
bool PurgeUnusedSamples(TSamplerBank& bank, const ModelEditIf& edit);
bool NormalizeVolumes(TSamplerBank& bank, const ModelEdit& edit);
bool RenumberPresets(TSamplerBank& bank, const ModelEdit& edit);
// Asks before looking at the bank; a notice without one.
bool PurgeUnusedInstruments(TSamplerBank* bank, const ModelEditIf& edit);
// Asks, then lets the banks ask to save; every bank goes only when both say yes.
bool ClearAllBanks(TSamplerBanks& banks, const ModelEdit& edit);

} // namespace smp
