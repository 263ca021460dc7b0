#pragma once

// The arithmetic of the snap dialogs and what the quantize dialog does with its presets.

#include <array>
#include <cstdint>
#include <string>

#include "seqtools/tool_presets.h"
#include "song/dialog_launcher.h"

namespace tools {

// The nine note values both snap lists offer, from "Whole" to "32nd Triplet".
inline constexpr int32_t kNoteValueCount = 9;
const char* NoteValueName(int32_t index);
// The ticks of a note value at ticks per quarter note tpqn; 0 for an index outside the list.
int32_t NoteValueTicks(int32_t index, int32_t tpqn);

// The spin edit's range.
inline constexpr int32_t kMinSnap = 1, kMaxSnap = 32767;
// "2x", "4x", "0.5", "0.25" by their tags 200, 400, 50, 25: halves round to even, and the
// result stays within the spin edit's range.
int32_t ScaleSnap(int32_t value, int32_t tagPercent);

// The list of the arrangement's snap dialog: "Nearest Bar", "Nearest Beat", "---", then the
// nine note values.
inline constexpr int32_t kSeqSnapEntries = 3 + kNoteValueCount;
const char* SeqSnapEntryName(int32_t row);
inline constexpr int32_t kSnapNearestBar = -1, kSnapNearestBeat = -2;
// What choosing a row leaves as the dialog's answer: the note value's ticks, the nearest
// bar's and beat's snap codes, or value unchanged for "---".
int32_t SeqSnapChoice(int32_t row, int32_t tpqn, int32_t value);

// The 30 bytes of the sequencer's quantize settings the dialog edits (bytes 66..95 of a
// quantize preset record).
using QuantizeBlock = song::QuantizeBlock;

// Offsets of the fields of a quantize preset record.
inline constexpr int kQuantizeResolution = 66; // 16-bit ticks
inline constexpr int kQuantizeStrength = 68;
inline constexpr int kQuantizeSwing = 69;
inline constexpr int kQuantizeSensitivity = 70;
inline constexpr int kQuantizeOffset = 72; // 16-bit signed ticks
inline constexpr int kQuantizeStartTimes = 74;
inline constexpr int kQuantizeDurations = 75;
inline constexpr int kQuantizeLimit = 76;

class QuantizeModel {
public:
    QuantizeModel(int32_t tpqn, const QuantizeBlock& block);

    int32_t Tpqn;
    // The 128-byte preset record the controls stand for; the name is the combo box's text.
    std::array<uint8_t, 128> Record{};
    std::string PresetText;
    TQuantizeFile Presets;

    int16_t Resolution() const;
    void SetResolution(int32_t ticks);
    int16_t Offset() const;
    void SetOffset(int32_t ticks);
    uint8_t Strength() const { return Record[kQuantizeStrength]; }
    uint8_t Swing() const { return Record[kQuantizeSwing]; }
    uint8_t Sensitivity() const { return Record[kQuantizeSensitivity]; }
    void SetStrength(int32_t v);
    void SetSwing(int32_t v);
    void SetSensitivity(int32_t v);
    static std::string PercentLabel(int32_t position) { return std::to_string(position) + "%"; }
    bool StartTimes() const { return Record[kQuantizeStartTimes] != 0; }
    bool Durations() const { return Record[kQuantizeDurations] != 0; }
    bool Limit() const { return Record[kQuantizeLimit] != 0; }
    void SetFlags(bool startTimes, bool durations, bool limit);
    // The resolution button's starting value.
    int32_t ResolutionButtonValue() const { return Tpqn / 4; }

    void LoadPresets();
    // Without a name: the box "Must have a name for the sequence ..." and nothing saved.
    bool SavePreset();
    bool DeletePreset();
    bool SelectPreset(const std::string& name);
    // Writes every preset file and gives the block back.
    QuantizeBlock Ok();
};

} // namespace tools
