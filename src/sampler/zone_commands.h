#pragma once

// The sampler window's commands on instruments, presets and zones as plain functions over
// the bank model. Questions go through the user-interface service; every model change runs
// inside the caller's edit bracket (the window's lock order), never while a question is open.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sampler/sampler_bank.h"
#include "sampler/zone_bindings.h"

class TSampler;

namespace smp {

// The code the cards receive after a zone edit, with the control's tag, the instrument or preset
// index and the bank index.
inline constexpr int32_t kZoneChangedCode = 8021;

enum class ZoneLevel : int32_t { Instruments = 0, Presets = 1 };

// Runs a model change inside the window's edit bracket; a plain call where none is needed.
using ModelEdit = std::function<void(const std::function<void()>& change)>;
// The change inside edit, or a plain call without one.
void Run(const ModelEdit& edit, const std::function<void()>& change);
// The same for a change that may find nothing to do: the window refreshes only after one that
// answers true.
using ModelEditIf = std::function<bool(const std::function<bool()>& change)>;
bool RunIf(const ModelEditIf& edit, const std::function<bool()>& change);
// The text of an input box as a number (0 for text that is none); false when cancelled.
bool AskNumber(const std::string& caption, const std::string& prompt, const std::string& initial, int32_t& value);

// The zones a change of the editor reaches: every zone when the only selected entry is the
// focused global zone, else the selected ones, in list order.
std::vector<int32_t> ZoneChangeTargets(int32_t zoneCount, const std::vector<int32_t>& selected, int32_t focused,
                                       bool focusedIsGlobal);

// The editor's write path: the control's value into every target zone of the instrument or the
// preset (one of them is set), the bank marked modified and the preset's caches rebuilt or the
// presets told the instrument changed. Tags 261 and 262 set the preset's MIDI bank or program;
// then refreshBank runs once, after all zones. The name edit renames the targets.
struct ZoneChange {
    TSamplerBank* Bank = nullptr;
    TSBInstrument* Instrument = nullptr;
    TSBPreset* Preset = nullptr;
    std::vector<int32_t> Targets;
};
void ApplyZoneControl(const ZoneChange& change, const ZoneBinding& b, double position, const std::string& text,
                      const std::function<void()>& refreshBank);
// One step of the editor's control while the song may play: ApplyZoneControl with the bank's
// caches rebuilt and a play copy published (beforeRefresh first: the window's bracket), then the
// rack's cards told (index: the instrument or preset, bankIndex: the bank's entry). New notes
// play the edit; no step holds the lock a block waits on.
void TurnZoneControl(TSampler& sampler, const ZoneChange& change, const ZoneBinding& b, double position,
                     const std::string& text, int32_t index, int32_t bankIndex,
                     const std::function<void()>& beforeRefresh);

// ---- zone commands on the selected zones (indexes into the zone list), in list order ----

// KeyLow = k, k += increment, KeyHigh = the next start minus one (plus one for a negative
// increment); byte arithmetic. Each range is stored low to high so no zone gets an empty one.
void NumberSequence(TSBInstrument& instrument, const std::vector<int32_t>& selected, int32_t start, int32_t increment);
void TuneSequence(TSBInstrument& instrument, const std::vector<int32_t>& selected, int32_t start, int32_t increment);
void TuneBy(TSBInstrument& instrument, const std::vector<int32_t>& selected, int32_t semitones);
// Volume x percent / 100, kept within 0..1 for a SoundFont bank, 0..2 otherwise.
void ScaleVolumes(TSBInstrument& instrument, const std::vector<int32_t>& selected, int32_t percent, bool soundFont);
void AdjustFinetune(TSBInstrument& instrument, const std::vector<int32_t>& selected, int32_t cents);
// The whole block back to the defaults of the zone's kind; name, global flag and the sample
// or instrument it plays stay.
void SetDefaults(TSBInstrument& instrument, const std::vector<int32_t>& selected, bool soundFont);
void SetDefaults(TSBPreset& preset, const std::vector<int32_t>& selected);
// The selection is taken before the first change, so removing or copying one zone never shifts
// which zones it means. False when nothing changed.
bool RemoveZones(TSBInstrument& instrument, const std::vector<int32_t>& selected);
bool RemoveZones(TSBPreset& preset, const std::vector<int32_t>& selected);
bool DuplicateZones(TSBInstrument& instrument, const std::vector<int32_t>& selected);
bool DuplicateZones(TSBPreset& preset, const std::vector<int32_t>& selected);
// A zone per chosen sample (named after it), or per chosen instrument (named after it).
bool AddSampleZones(TSBInstrument& instrument, const std::vector<int32_t>& sampleIndexes);
bool AddInstrumentZones(TSBPreset& preset, const std::vector<int32_t>& instrumentIndexes);

// ---- the same with their questions; true when the model changed ----
bool AskNumberZonesSequentially(TSBInstrument& instrument, const std::vector<int32_t>& selected, const ModelEdit& edit);
bool AskTuneZonesSequentially(TSBInstrument& instrument, const std::vector<int32_t>& selected, const ModelEdit& edit);
bool AskTuneZones(TSBInstrument& instrument, const std::vector<int32_t>& selected, const ModelEdit& edit);
bool AskScaleZoneVolumes(TSBInstrument& instrument, const std::vector<int32_t>& selected, bool soundFont,
                         const ModelEdit& edit);
bool AskAdjustZoneFinetune(TSBInstrument& instrument, const std::vector<int32_t>& selected, const ModelEdit& edit);

// A new instrument or preset named by the user: its list index, -1 when none was made.
int32_t NewInstrumentOrPreset(TSamplerBank& bank, ZoneLevel level, const ModelEdit& edit);
// Asks first; an instrument goes with every preset zone that plays it.
bool DeleteInstrumentOrPreset(TSamplerBank& bank, ZoneLevel level, int32_t index, const ModelEdit& edit);
bool RenameInstrumentOrPreset(TSamplerBank& bank, ZoneLevel level, int32_t index, const ModelEdit& edit);

// The longest name an instrument, preset or zone gets from the window.
inline constexpr size_t kMaxBankItemName = 48;

} // namespace smp
