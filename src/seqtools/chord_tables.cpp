/*
 * Edits a chord sequence or a note table in memory and converts both to and from fixed-size preset
 * records. Each model holds its working data, the preset name being typed and a preset list;
 * saving and selecting copy between the working data and the list's records, and Ok calls the
 * list's Save. The chord functions walk only the first Count entries, so Count has to stay within
 * 1 to 32 before they run. Ok hands nothing back: the caller reads the result from Working or
 * Table.
 */
#include "seqtools/chord_tables.h"

#include <algorithm>

#include "foundation/file_utils.h"
#include "foundation/stream_helpers.h"
#include "foundation/text_conversions.h"
#include "platform/user_interface.h"

namespace tools {
namespace {

constexpr int32_t kMaxChords = 32;
constexpr std::size_t kChordRecordSize = 2632;
constexpr std::size_t kCountAt = 68;
constexpr std::size_t kChordSize = 80;
constexpr std::size_t kNoteTableRecordSize = 217;
constexpr int32_t kFull = 100;
constexpr int kEqualizeBound = 100000;

// The field is unsigned but the share is signed: a stored 65531 counts as -5 in the total.
int16_t Share(const TLimiterChord& c) { return int16_t(c.Value); }

int32_t Total(const ChordBlock& b)
{
    int32_t sum = 0;
    for (int32_t k = 0; k < b.Count; ++k)
        sum += Share(b.Chords[std::size_t(k)]);
    return sum;
}

bool ValidChord(const ChordBlock& b, int32_t chord) { return chord >= 0 && chord < b.Count; }

} // namespace

ChordBlock DefaultChordBlock()
{
    ChordBlock b;
    InitDefaultChords(b.Count, b.Chords);
    return b;
}

std::vector<uint8_t> ChordRecordBytes(const std::string& name, const ChordBlock& block)
{
    // Going through the criteria writer leaves the layout of the chord entries in one place. The
    // copied block is 2564 bytes in both records: 2880 - 316 and 2632 - 68.
    LimiterCriteria c;
    c.ChordCount = block.Count;
    c.Chords = block.Chords;
    const fnd::LimiterImage image = fnd::WriteLimiterCriteria(c);
    std::vector<uint8_t> bytes(kChordRecordSize, 0);
    // The criteria record holds the same block at 316; the chord record at 68.
    std::copy(image.begin() + 316, image.begin() + 2880, bytes.begin() + kCountAt);
    SetFieldName(bytes.data(), name);
    return bytes;
}

// The record must hold at least 2632 bytes, since the copy runs to that offset. Whatever count it
// carries, the block leaves here with 1 to 32 chords.
ChordBlock ChordBlockOf(const std::vector<uint8_t>& record)
{
    fnd::LimiterImage image{};
    std::copy(record.begin() + kCountAt, record.begin() + std::ptrdiff_t(kChordRecordSize), image.begin() + 316);
    LimiterCriteria c;
    fnd::ReadLimiterCriteria(image, c);
    ChordBlock b;
    b.Count = std::clamp(c.ChordCount, 1, kMaxChords);
    b.Chords = c.Chords;
    return b;
}

// Changes one chord per step and recomputes the total each time, stopping as soon as it is 100; a
// block that already sums to 100 is left alone, zero shares included. For example 25, 25, 25
// climbs by ones to 34, 33, 33. If the bound is reached the shares stay as the last step left
// them, and OkError still tests the sum.
void EqualizeShares(ChordBlock& b)
{
    b.Count = std::clamp(b.Count, 1, kMaxChords);
    int steps = 0;
    for (int32_t k = 0; steps < kEqualizeBound; k = (k + 1) % b.Count, ++steps) {
        const int32_t total = Total(b);
        if (total == kFull) return;
        TLimiterChord& chord = b.Chords[std::size_t(k)];
        const int32_t old = Share(chord);
        // A zero share counts as one, so it can grow: 0, 0 becomes 100, 0 in a single step.
        int32_t share = old == 0 ? 1 : old;
        if (total < kFull) {
            const int32_t d = kFull - total;
            // A share no larger than the shortfall is replaced by the shortfall, not increased by
            // it; a larger one grows by one.
            share = share <= d ? d : std::min(share + 1, kFull);
            if (share == old) share = std::min(share + 1, kFull);
        } else {
            const int32_t e = total - kFull;
            // With 60, 60 the excess is 20, so the first share drops to 20 and the total to 80.
            // The walk then adds ones in turn and ends at 30, 70.
            share = share > e ? e : std::max(share - 1, 1);
        }
        chord.Value = uint16_t(int16_t(share));
    }
}

std::vector<std::string> SortedNames(const PresetList& list, int32_t tool)
{
    std::vector<std::string> names;
    // The first byte is compared only for a tool of zero or more; the default of -1 takes every
    // record.
    for (std::size_t i = 0; i < list.Records.size(); ++i)
        if (tool < 0 || list.Records[i].Bytes[0] == tool) names.push_back(list.NameOf(i));
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return fnd::LowerCase(a) < fnd::LowerCase(b); });
    return names;
}

// ---- chord sequence ----

ChordSequenceModel::ChordSequenceModel(const ChordBlock& block) : Working(block)
{
    Working.Count = std::clamp(Working.Count, 1, kMaxChords);
}

void ChordSequenceModel::LoadPresets()
{
    Presets.Clear();
    Presets.Load();
}

// Only the count changes, so entries beyond a lowered count keep their data and return when it is
// raised again.
void ChordSequenceModel::SetChordChanges(int32_t value) { Working.Count = std::clamp(value, 1, kMaxChords); }

void ChordSequenceModel::SetChordName(int32_t chord, const std::string& name)
{
    if (ValidChord(Working, chord)) Working.Chords[std::size_t(chord)].SetName(name.substr(0, 64));
}

void ChordSequenceModel::SetShareText(int32_t chord, const std::string& text)
{
    const std::string t = fnd::TrimBlanks(text);
    if (!ValidChord(Working, chord) || t.empty() || !IsIntegerText(t)) return;
    // The sum is not tested here, because it may be off while the user is still editing several
    // shares; OkError tests it.
    Working.Chords[std::size_t(chord)].Value = uint16_t(int16_t(SafeStrToInt(t)));
}

void ChordSequenceModel::TogglePitchClass(int32_t chord, int32_t pitchClass)
{
    if (!ValidChord(Working, chord) || pitchClass < 0 || pitchClass >= 12) return;
    uint8_t& flag = Working.Chords[std::size_t(chord)].PitchClasses[std::size_t(pitchClass)];
    flag = flag != 0 ? 0 : 1;
}

std::string ChordSequenceModel::OkError() const
{
    // The sum is tested first, then the chords in order, so one message appears at a time. Chords
    // past Count are not looked at, and the message numbers them from 1.
    if (Total(Working) != kFull) return "The sum of the percentage's of Total duration must be 100 ...";
    for (int32_t k = 0; k < Working.Count; ++k) {
        const TLimiterChord& c = Working.Chords[std::size_t(k)];
        if (std::none_of(c.PitchClasses.begin(), c.PitchClasses.end(), [](uint8_t f) { return f != 0; }))
            return "You must at least select one note for chord " + std::to_string(k + 1) + " \"" + c.Name() + "\"";
    }
    return {};
}

bool ChordSequenceModel::Ok()
{
    const std::string error = OkError();
    if (!error.empty()) {
        ShowErrorMessage(error);
        return false;
    }
    Presets.Save();
    return true;
}

bool ChordSequenceModel::SavePreset()
{
    const std::string name = fnd::TrimBlanks(PresetText);
    if (name.empty()) return false;
    // An existing name is overwritten at its place in the list, a new one goes to the end. The
    // list is saved in Ok.
    const int32_t at = Presets.Find(name);
    PresetRecord record;
    record.Bytes = ChordRecordBytes(PresetText, Working);
    if (at >= 0)
        Presets.Records[std::size_t(at)] = std::move(record);
    else
        Presets.Records.push_back(std::move(record));
    return true;
}

bool ChordSequenceModel::DeletePreset()
{
    const std::string name = fnd::TrimBlanks(PresetText);
    if (name.empty() || !Presets.Delete(name)) return false;
    PresetText.clear();
    return true;
}

bool ChordSequenceModel::SelectPreset(const std::string& name)
{
    const int32_t at = Presets.Find(name);
    if (at < 0) return false;
    // Replaces the whole working block, unsaved edits included; an unknown name has already
    // returned with nothing changed.
    Working = ChordBlockOf(Presets.Records[std::size_t(at)].Bytes);
    PresetText = Presets.NameOf(std::size_t(at));
    return true;
}

// ---- note table ----

void NoteTableModel::LoadPresets()
{
    Presets.Clear();
    Presets.Load();
}

bool NoteTableModel::Checked(int32_t note) const
{
    // Note -24 is entry 0 and note 127 entry 151; a note outside the table reads as unchecked, and
    // SetChecked ignores it.
    const int32_t i = note - kLowestNote;
    return i >= 0 && i < int32_t(Table.size()) && Table[std::size_t(i)] != 0;
}

void NoteTableModel::SetChecked(int32_t note, bool on)
{
    const int32_t i = note - kLowestNote;
    if (i >= 0 && i < int32_t(Table.size())) Table[std::size_t(i)] = on ? 1 : 0;
}

void NoteTableModel::AllNotes()
{
    // Checks 0 to 127 and clears the 24 entries below zero.
    for (int32_t n = kLowestNote; n <= 127; ++n)
        SetChecked(n, n >= 0);
}

bool NoteTableModel::SavePreset()
{
    const std::string name = fnd::TrimBlanks(PresetText);
    if (name.empty()) return false;
    PresetRecord record;
    record.Bytes.assign(kNoteTableRecordSize, 0);
    SetFieldName(record.Bytes.data(), name);
    // The table follows at byte 65, one byte per note: 65 + 152 gives the record's 217 bytes.
    std::copy(Table.begin(), Table.end(), record.Bytes.begin() + 65);
    const int32_t at = Presets.Find(name);
    if (at >= 0)
        Presets.Records[std::size_t(at)] = std::move(record);
    else
        Presets.Records.push_back(std::move(record));
    return true;
}

bool NoteTableModel::DeletePreset()
{
    const std::string name = fnd::TrimBlanks(PresetText);
    // A blank name returns before the question is asked, and a No leaves both list and text as
    // they were.
    if (name.empty() || !ConfirmYesNo("Delete preset?")) return false;
    if (!Presets.Delete(name)) return false;
    PresetText.clear();
    return true;
}

bool NoteTableModel::SelectPreset(const std::string& name)
{
    const int32_t at = Presets.Find(name);
    if (at < 0) return false;
    const auto& bytes = Presets.Records[std::size_t(at)].Bytes;
    std::copy_n(bytes.begin() + 65, Table.size(), Table.begin());
    PresetText = Presets.NameOf(std::size_t(at));
    return true;
}

// Unlike the chord sequence there is no check, so a table with no notes is accepted.
void NoteTableModel::Ok() { Presets.Save(); }

} // namespace tools
