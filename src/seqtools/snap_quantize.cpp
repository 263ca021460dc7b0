/*
 * Turns rows of the snap lists into ticks and edits a quantize preset record in memory.
 * QuantizeModel copies the sequencer's block into the record, the setters write single fields at
 * their offsets, and Ok copies the block out again. Presets are separate full copies of the
 * record: SavePreset changes only the list, and Ok has the list written to disk.
 */
#include "seqtools/snap_quantize.h"

#include <algorithm>

#include "foundation/conversions.h"
#include "foundation/file_utils.h"
#include "foundation/stream_helpers.h"
#include "platform/user_interface.h"

namespace tools {
namespace {

constexpr const char* kNoteValues[kNoteValueCount] = {
    "Whole", "Half", "Quarter", "Eighth", "EighthTriplet", "Sixteenth", "Sixteenth Triplet", "32nd", "32nd Triplet"};
// Parts of a whole note (four quarters), except the first three, which are multiples.
constexpr int32_t kDivisors[kNoteValueCount] = {0, 0, 0, 8, 12, 16, 24, 32, 48};
constexpr int32_t kQuarters[3] = {4, 2, 1};
constexpr std::size_t kBlockAt = 66;

// Clamping before the narrowing keeps 0 from being stored, as it becomes 1, and turns 300 into
// 100.
uint8_t Percent(int32_t v) { return uint8_t(std::clamp(v, 1, 100)); }

} // namespace

const char* NoteValueName(int32_t index) { return index >= 0 && index < kNoteValueCount ? kNoteValues[index] : ""; }

int32_t NoteValueTicks(int32_t index, int32_t tpqn)
{
    if (index < 0 || index >= kNoteValueCount) return 0;
    // At 480 ticks per quarter, index 1 gives 2 * 480 = 960. The zero divisors of these first
    // three rows are never reached.
    if (index < 3) return kQuarters[index] * tpqn;
    // Multiplying first keeps precision: at 480, index 4 gives 1920 / 12 = 160. A remainder is
    // dropped, so at 100 index 8 gives 400 / 48 = 8.
    return 4 * tpqn / kDivisors[index];
}

int32_t ScaleSnap(int32_t value, int32_t tagPercent)
{
    // 3 at 50 percent is 1.5 and becomes 2, 5 at 50 is 2.5 and also becomes 2; 1 at 25 rounds to 0
    // and is raised to 1.
    const int32_t r = RoundF(float(double(value) * tagPercent / 100.0));
    return std::clamp(r, kMinSnap, kMaxSnap);
}

const char* SeqSnapEntryName(int32_t row)
{
    constexpr const char* kFirst[3] = {"Nearest Bar", "Nearest Beat", "---"};
    if (row >= 0 && row < 3) return kFirst[row];
    // Row 3 is note value 0. A negative row stays negative here and gives an empty name.
    return NoteValueName(row - 3);
}

int32_t SeqSnapChoice(int32_t row, int32_t tpqn, int32_t value)
{
    if (row == 0) return kSnapNearestBar;
    if (row == 1) return kSnapNearestBeat;
    // Row 5 is note value 2, a quarter, and gives tpqn itself.
    if (row >= 3 && row < kSeqSnapEntries) return NoteValueTicks(row - 3, tpqn);
    return value;
}

// ---- quantize ----

QuantizeModel::QuantizeModel(int32_t tpqn, const QuantizeBlock& block) : Tpqn(tpqn)
{
    // Fills bytes 66 to 95; the rest of the record, the name included, stays zero until a preset
    // is selected or Ok sets the name.
    std::copy(block.begin(), block.end(), Record.begin() + kBlockAt);
}

int16_t QuantizeModel::Resolution() const { return int16_t(LoadLE16(&Record[kQuantizeResolution])); }

void QuantizeModel::SetResolution(int32_t ticks) { StoreLE16(&Record[kQuantizeResolution], uint16_t(int16_t(ticks))); }

int16_t QuantizeModel::Offset() const { return int16_t(LoadLE16(&Record[kQuantizeOffset])); }

// A negative offset is kept in two's complement: -10 is stored as FFF6 hex, and the cast in Offset
// turns it back into -10.
void QuantizeModel::SetOffset(int32_t ticks) { StoreLE16(&Record[kQuantizeOffset], uint16_t(int16_t(ticks))); }

void QuantizeModel::SetStrength(int32_t v) { Record[kQuantizeStrength] = Percent(v); }
void QuantizeModel::SetSwing(int32_t v) { Record[kQuantizeSwing] = Percent(v); }
void QuantizeModel::SetSensitivity(int32_t v) { Record[kQuantizeSensitivity] = Percent(v); }

void QuantizeModel::SetFlags(bool startTimes, bool durations, bool limit)
{
    Record[kQuantizeStartTimes] = startTimes, Record[kQuantizeDurations] = durations, Record[kQuantizeLimit] = limit;
}

void QuantizeModel::LoadPresets()
{
    // Presets saved to the list but not yet written to disk are dropped here.
    Presets.Clear();
    Presets.Load();
}

bool QuantizeModel::SavePreset()
{
    const std::string name = fnd::TrimBlanks(PresetText);
    if (name.empty()) {
        ShowErrorMessage("Must have a name for the sequence ...");
        return false;
    }
    PresetRecord record;
    record.Bytes.assign(Record.begin(), Record.end());
    // Only the copy gets the name; the record being edited is not renamed.
    SetFieldName(record.Bytes.data(), name);
    const int32_t at = Presets.Find(name);
    // A preset found under this name is replaced in its place in the list, a new one goes to the
    // end.
    if (at >= 0)
        Presets.Records[std::size_t(at)] = std::move(record);
    else
        Presets.Records.push_back(std::move(record));
    return true;
}

bool QuantizeModel::DeletePreset()
{
    // If nothing was deleted the text stays as typed.
    if (!Presets.Delete(fnd::TrimBlanks(PresetText))) return false;
    PresetText.clear();
    return true;
}

bool QuantizeModel::SelectPreset(const std::string& name)
{
    const int32_t at = Presets.Find(name);
    if (at < 0) return false;
    const auto& bytes = Presets.Records[std::size_t(at)].Bytes;
    // Overwrites the edited record, so the preset must hold no more than its 128 bytes. The text
    // then takes the stored name, not the argument.
    std::copy(bytes.begin(), bytes.end(), Record.begin());
    PresetText = Presets.NameOf(std::size_t(at));
    return true;
}

QuantizeBlock QuantizeModel::Ok()
{
    // Edits not stored with SavePreset reach the returned block but not the preset files.
    Presets.Save();
    SetFieldName(Record.data(), fnd::TrimBlanks(PresetText));
    QuantizeBlock block;
    std::copy_n(Record.begin() + kBlockAt, block.size(), block.begin());
    return block;
}

} // namespace tools
