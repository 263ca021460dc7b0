#pragma once

// What the edit tools' small dialogs decide without a window: the amount dialogs' Ok rules and
// their fields of the song edit parameters, the harmonizer's block and presets, the meter/key
// and timebase choices and the note values of one note.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "seqtools/tool_presets.h"
#include "song/sequencer.h"
#include "song/tool_settings.h"

class TMeterKeys;
class TTrackClip;
class TTrackMaster;
struct TEventRecord;

namespace tools {

// ---- amount dialogs ----

enum class AmountDialog { Transpose, TimeShift, LengthPercent, LengthFixed, ScaleVelocity };

// The controls of one amount dialog; each dialog uses its own fields.
struct AmountAnswer {
    double Amount = 0; // transpose, shift (number edits, rounded when read)
    std::string Text;  // length percentage, fixed length (text edits)
    double Start = 0;  // scale velocity
    double End = 0;    // scale velocity
    bool Limit = false;
    bool ToKey = false;      // transpose
    bool StartTimes = false; // length percentage
    bool Durations = false;  // length percentage
    bool Percentages = false;
    bool Random = false;
};

// The dialog of an edit operation's parameters; false for an operation without one.
bool AmountDialogOf(int32_t operation, AmountDialog& dialog);
AmountAnswer LoadAmounts(AmountDialog dialog, const song::EditParams& params);
// Whether Ok closes the dialog with Ok (the answer does something); else it closes as Cancel.
bool AmountOk(AmountDialog dialog, const AmountAnswer& answer);
// After an Ok close: the answer written back; the result is the launcher's (the length
// percentage stores its value always, but runs the tool and keeps its flags only from 1 on).
bool StoreAmounts(AmountDialog dialog, const AmountAnswer& answer, song::EditParams& params);

// ---- harmonizer ----

inline constexpr std::size_t kHarmonyBlockSize = 22;
inline constexpr std::size_t kHarmonyRecordSize = 99;
inline constexpr std::size_t kHarmonyBlockAt = 65;
using HarmonyBlock = std::array<uint8_t, kHarmonyBlockSize>;

void HarmonyToBlock(const song::HarmonizeParams& h, HarmonyBlock& block);
void HarmonyFromBlock(const HarmonyBlock& block, song::HarmonizeParams& h);

class HarmonyModel {
public:
    explicit HarmonyModel(const HarmonyBlock& block);

    std::array<uint8_t, kHarmonyRecordSize> Record{};
    std::string PresetText;
    THarmonyFile Presets;

    int32_t Count() const { return Record[kHarmonyBlockAt]; }
    bool Diatonic() const { return Record[kHarmonyBlockAt + 1] != 0; }
    bool Limited() const { return Record[kHarmonyBlockAt + 2] != 0; }
    int32_t Value(int32_t index) const { return Record[kHarmonyBlockAt + 3 + size_t(index)]; }
    // The controls into the record: count, seven values (rounded, 0..127) and the two flags.
    void Store(double count, const std::array<double, 7>& values, bool diatonic, bool limited);

    void LoadPresets();
    std::vector<std::string> Names() const;
    // Without a name: the box "Must have a name for the harmonizer preset ..." and nothing saved.
    bool SavePreset();
    // Removes the preset and its file at once.
    bool DeletePreset();
    bool SelectPreset(const std::string& name);
    // Writes every preset file and gives the block back.
    HarmonyBlock Ok();
};

// ---- meter/key and timebase ----

inline constexpr int32_t kMaxMeasure = 20000;
inline constexpr std::array<int32_t, 6> kBeatValues{1, 2, 4, 8, 16, 32};
inline constexpr std::array<int32_t, 12> kTimebases{48, 72, 96, 120, 144, 168, 192, 216, 240, 360, 384, 480};
extern const std::array<const char*, 15> kKeyNames; // index 0..14 = key -7..7

struct MeterKeyChoice {
    int32_t Bar = 1;
    int32_t Beats = 4;
    int32_t BeatValue = 4;
    int32_t Key = 0;
};

// The choice the dialog opens with at the bar: the governing entry's meter and key.
MeterKeyChoice LoadMeterKey(TMeterKeys& keys, int32_t bar);
// Ok: false (the dialog stays open) when the choice changes nothing.
bool ApplyMeterKey(TMeterKeys& keys, const MeterKeyChoice& choice);
// The list dialog's lines.
std::vector<std::string> MeterKeyLines(TMeterKeys& keys);
// False (with the box "Must have at least one Meter-Key ..." for the only entry) when nothing went.
bool DeleteMeterKey(TMeterKeys& keys, int32_t index);

// Ok with the current value closes as Cancel.
bool TimebaseOk(int32_t current, int32_t chosen);

// ---- note values ----

struct NoteValues {
    int32_t Time = 0; // absolute
    double Pitch = 0;
    double Velocity = 0;
    double Duration = 0;
    double Channel = 1; // 1-based
};
NoteValues LoadNoteValues(const TTrackClip& clip, const TEventRecord& event);
// Writes the values back as one undo step "Modify note"; false when the edit was refused.
bool ApplyNoteValues(TTrackMaster& master, TTrackClip& clip, TEventRecord& event, const NoteValues& values);

} // namespace tools
