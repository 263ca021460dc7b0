/*
 * Moves values between the dialogs' plain answer structs and the song data: a load fills the
 * struct, a check decides whether Ok counts, and a store rounds or clamps the answer and writes it
 * back. For the amount dialogs the path is AmountDialogOf, LoadAmounts, AmountOk, StoreAmounts.
 * The harmonizer keeps its settings in one byte record that the controls, the presets and the
 * returned block share. The meter/key and note functions change the live song objects directly,
 * inside an update or an undo step.
 */
#include "seqtools/edit_dialog_models.h"

#include <algorithm>
#include <cmath>

#include "foundation/conversions.h"
#include "foundation/event_record.h"
#include "foundation/file_utils.h"
#include "foundation/music_theory.h"
#include "foundation/text_conversions.h"
#include "platform/user_interface.h"
#include "seqtools/preset_records.h"
#include "song/edit_tools.h"
#include "song/meter_keys.h"
#include "song/pattern.h"
#include "song/track_clip.h"
#include "song/track_master.h"

namespace tools {

namespace {

namespace ep = song::edit_param;
constexpr int16_t kUndoOneClip = 68;
// Interval bytes sit at block offsets 3 to 9, after the voice count and two flags. The block's
// other twelve bytes are left alone by the converters below.
constexpr std::size_t kHarmonyValues = 7;

// Number edits are read rounded to the nearest integer.
int32_t Rounded(double v) { return RoundF(float(v)); }

// Rounding comes before clamping, so 127.6 becomes 128 and then 127, and the result fits in one
// record byte.
int32_t RoundedByte(double v) { return std::clamp(Rounded(v), 0, 127); }

} // namespace

const std::array<const char*, 15> kKeyNames{
    "7 Flats (C-Flat)", "6 Flats (G-Flat)",  "5 Flats (D-Flat)", "4 Flats (A-Flat)",
    "3 Flats (E-Flat)", "2 Flats (B-Flat)",  "1 Flat (F)",       "C",
    "1 Sharp (G)",      "2 Sharps(D)",       "3 Sharps(A)",      "4 Sharps(E)",
    "5 Sharps(B)",      "6 Sharps(F-Sharp)", "7 Sharps(C-Sharp)"};

// ---- amount dialogs ----

bool AmountDialogOf(int32_t operation, AmountDialog& dialog)
{
    constexpr struct {
        int32_t operation;
        AmountDialog dialog;
    } kDialogs[] = {{song::kEditTranspose, AmountDialog::Transpose},
                    {song::kEditTimeshift, AmountDialog::TimeShift},
                    {song::kEditScaleLengths, AmountDialog::LengthPercent},
                    {song::kEditFixedLengths, AmountDialog::LengthFixed},
                    {song::kEditScaleVelocities, AmountDialog::ScaleVelocity}};
    for (const auto& d : kDialogs)
        if (d.operation == operation) {
            dialog = d.dialog;
            return true;
        }
    // No match leaves the caller's dialog as it was, so it must not be read after false.
    return false;
}

// Fields that the dialog has no control for keep their AmountAnswer defaults, and a non-zero flag
// byte reads as true.
AmountAnswer LoadAmounts(AmountDialog dialog, const song::EditParams& p)
{
    AmountAnswer a;
    switch (dialog) {
    case AmountDialog::Transpose:
        a.Amount = song::EditParamInt(p, ep::kTransposeSteps);
        a.Limit = p[ep::kTransposeLimit] != 0;
        a.ToKey = p[ep::kTransposeInKey] != 0;
        break;
    case AmountDialog::TimeShift:
        a.Amount = song::EditParamInt(p, ep::kShiftTicks);
        a.Limit = p[ep::kShiftLimit] != 0;
        break;
    case AmountDialog::LengthPercent:
        a.Text = std::to_string(song::EditParamInt(p, ep::kScalePercent));
        a.Limit = p[ep::kScaleLimit] != 0;
        a.Durations = p[ep::kScaleLengths] != 0;
        a.StartTimes = p[ep::kScalePositions] != 0;
        break;
    case AmountDialog::LengthFixed:
        a.Text = std::to_string(song::EditParamInt(p, ep::kFixedLength));
        a.Limit = p[ep::kFixedLimit] != 0;
        break;
    case AmountDialog::ScaleVelocity:
        a.Start = song::EditParamInt(p, ep::kVelocityA);
        a.End = song::EditParamInt(p, ep::kVelocityB);
        a.Limit = p[ep::kVelocityLimit] != 0;
        a.Percentages = p[ep::kVelocityPercent] != 0;
        a.Random = p[ep::kVelocityRandom] != 0;
        break;
    }
    return a;
}

bool AmountOk(AmountDialog dialog, const AmountAnswer& a)
{
    switch (dialog) {
    case AmountDialog::Transpose:
    case AmountDialog::TimeShift:
        return Rounded(a.Amount) != 0;
    case AmountDialog::LengthPercent:
        // Only zero is refused here. A percentage of -5 passes, and StoreAmounts then writes it
        // but returns false.
        return SafeStrToInt(a.Text) != 0;
    case AmountDialog::LengthFixed:
        return SafeStrToInt(a.Text) > 0;
    case AmountDialog::ScaleVelocity:
        return true;
    }
    return false;
}

bool StoreAmounts(AmountDialog dialog, const AmountAnswer& a, song::EditParams& p)
{
    switch (dialog) {
    case AmountDialog::Transpose:
        song::SetEditParamInt(p, ep::kTransposeSteps, Rounded(a.Amount));
        p[ep::kTransposeLimit] = a.Limit, p[ep::kTransposeInKey] = a.ToKey;
        return true;
    case AmountDialog::TimeShift:
        song::SetEditParamInt(p, ep::kShiftTicks, Rounded(a.Amount));
        p[ep::kShiftLimit] = a.Limit;
        return true;
    case AmountDialog::LengthPercent: {
        const int32_t percent = SafeStrToInt(a.Text);
        song::SetEditParamInt(p, ep::kScalePercent, percent);
        // Leaves before the flags are written, so they keep the values of the last run.
        if (percent < 1) return false;
        p[ep::kScaleLimit] = a.Limit, p[ep::kScaleLengths] = a.Durations, p[ep::kScalePositions] = a.StartTimes;
        return true;
    }
    case AmountDialog::LengthFixed:
        song::SetEditParamInt(p, ep::kFixedLength, SafeStrToInt(a.Text));
        p[ep::kFixedLimit] = a.Limit;
        return true;
    case AmountDialog::ScaleVelocity:
        song::SetEditParamInt(p, ep::kVelocityA, Rounded(a.Start));
        song::SetEditParamInt(p, ep::kVelocityB, Rounded(a.End));
        p[ep::kVelocityLimit] = a.Limit, p[ep::kVelocityPercent] = a.Percentages, p[ep::kVelocityRandom] = a.Random;
        return true;
    }
    return false;
}

// ---- harmonizer ----

void HarmonyToBlock(const song::HarmonizeParams& h, HarmonyBlock& block)
{
    // The casts keep the bit pattern: an interval of -5 is held as byte 251, and
    // HarmonyFromBlock's int8_t cast turns it back into -5.
    block[0] = uint8_t(h.Voices), block[1] = h.SnapToKey, block[2] = h.UseLimiter;
    for (std::size_t i = 0; i < kHarmonyValues; ++i)
        block[3 + i] = uint8_t(h.Intervals[i]);
}

void HarmonyFromBlock(const HarmonyBlock& block, song::HarmonizeParams& h)
{
    h.Voices = int8_t(block[0]), h.SnapToKey = block[1] != 0, h.UseLimiter = block[2] != 0;
    for (std::size_t i = 0; i < kHarmonyValues; ++i)
        h.Intervals[i] = int8_t(block[3 + i]);
}

// The block fills bytes 65 to 86 of the 99-byte record; the rest starts as zero.
HarmonyModel::HarmonyModel(const HarmonyBlock& block)
{
    std::copy(block.begin(), block.end(), Record.begin() + kHarmonyBlockAt);
}

// PresetText must be set before the call, because its trimmed form goes into the record with the
// control values. Block bytes past the seven values keep what the constructor or a chosen preset
// put there.
void HarmonyModel::Store(double count, const std::array<double, 7>& values, bool diatonic, bool limited)
{
    SetFieldName(Record.data(), fnd::TrimBlanks(PresetText));
    Record[kHarmonyBlockAt] = uint8_t(RoundedByte(count));
    Record[kHarmonyBlockAt + 1] = diatonic, Record[kHarmonyBlockAt + 2] = limited;
    for (std::size_t i = 0; i < kHarmonyValues; ++i)
        Record[kHarmonyBlockAt + 3 + i] = uint8_t(RoundedByte(values[i]));
}

void HarmonyModel::LoadPresets()
{
    Presets.Clear();
    Presets.Load();
}

// The names are a sorted copy, so a position in it is no index into Presets.Records; presets are
// picked by name.
std::vector<std::string> HarmonyModel::Names() const
{
    std::vector<std::string> names;
    for (std::size_t i = 0; i < Presets.Records.size(); ++i)
        names.push_back(Presets.NameOf(i));
    std::sort(names.begin(), names.end());
    return names;
}

// Saves Record as it stands, so Store has to run first or the preset gets older control values.
bool HarmonyModel::SavePreset()
{
    const std::string name = fnd::TrimBlanks(PresetText);
    if (name.empty()) {
        ShowErrorMessage("Must have a name for the harmonizer preset ...");
        return false;
    }
    PutPresetRecord(Presets, Record, name);
    return true;
}

// Record is not touched, so the deleted preset's values stay in the controls and Ok can still
// return them.
bool HarmonyModel::DeletePreset()
{
    if (!Presets.Delete(fnd::TrimBlanks(PresetText))) return false;
    PresetText.clear();
    return true;
}

bool HarmonyModel::SelectPreset(const std::string& name) { return TakePresetRecord(Presets, name, Record, PresetText); }

// The block comes from Record, not from the controls, so the last control values need a Store
// before this.
HarmonyBlock HarmonyModel::Ok()
{
    Presets.Save();
    HarmonyBlock block;
    std::copy_n(Record.begin() + kHarmonyBlockAt, block.size(), block.begin());
    return block;
}

// ---- meter/key and timebase ----

namespace {
// The last entry starting at or before the bar; null when none does.
TMeterKeyEntry* Governing(TMeterKeys& keys, int32_t bar)
{
    TMeterKeyEntry* found = nullptr;
    // There is no early exit: the last match in list order wins, which is right only while the
    // entries are sorted by bar. With entries at bars 1, 5 and 9, bar 7 gives the one at 5.
    for (int32_t i = 0; i < keys.Count(); ++i)
        if (keys.GetMeterKey(i)->Bar <= bar) found = keys.GetMeterKey(i);
    return found;
}
} // namespace

MeterKeyChoice LoadMeterKey(TMeterKeys& keys, int32_t bar)
{
    MeterKeyChoice c;
    c.Bar = std::clamp(bar, 1, kMaxMeasure);
    // Without a governing entry the choice keeps its defaults, 4/4 and key 0.
    if (const TMeterKeyEntry* e = Governing(keys, bar)) {
        c.Beats = e->Numerator;
        c.BeatValue = e->Denominator;
        c.Key = e->Key;
    }
    return c;
}

bool ApplyMeterKey(TMeterKeys& keys, const MeterKeyChoice& c)
{
    const auto same = [&](const TMeterKeyEntry& e) {
        return e.Numerator == c.Beats && e.Denominator == c.BeatValue && e.Key == c.Key;
    };
    song::ListUpdate update(keys);
    for (int32_t i = 0; i < keys.Count(); ++i) {
        TMeterKeyEntry* e = keys.GetMeterKey(i);
        // An entry on exactly this bar is edited in place, so no second one is added for the same
        // bar.
        if (e->Bar != c.Bar) continue;
        e->Numerator = int8_t(c.Beats), e->Denominator = int8_t(c.BeatValue), e->Key = int8_t(c.Key);
        // The fields were written directly on the entry, so the list has to be told of the change.
        keys.Changed();
        return true;
    }
    const TMeterKeyEntry* governing = Governing(keys, c.Bar);
    // A new entry equal to the one in force would be redundant: with 4/4 and key 0 from bar 1, the
    // same choice at bar 9 adds nothing.
    if (governing && same(*governing)) return false;
    auto* e = new TMeterKeyEntry;
    e->Bar = c.Bar, e->Numerator = int8_t(c.Beats), e->Denominator = int8_t(c.BeatValue), e->Key = int8_t(c.Key);
    keys.AddMeterKey(e);
    // Governing relies on bar order, so the new entry is sorted in before the next lookup.
    keys.Sort();
    return true;
}

// Line i describes entry i, so a row picked in the list can go to DeleteMeterKey as its index.
std::vector<std::string> MeterKeyLines(TMeterKeys& keys)
{
    std::vector<std::string> lines;
    for (int32_t i = 0; i < keys.Count(); ++i) {
        const TMeterKeyEntry* e = keys.GetMeterKey(i);
        std::string key;
        KeySignatureText(e->Key, key);
        lines.push_back(std::to_string(e->Bar) + " - " + std::to_string(e->Numerator) + "/" +
                        std::to_string(e->Denominator) + "  " + key);
    }
    return lines;
}

bool DeleteMeterKey(TMeterKeys& keys, int32_t index)
{
    if (index < 0 || index >= keys.Count()) return false;
    if (keys.Count() == 1) {
        ShowInfoMessage("Must have at least one Meter-Key ...");
        return false;
    }
    // The pointer is fetched before its slot goes, since the entry is freed separately after
    // leaving the list.
    TMeterKeyEntry* e = keys.GetMeterKey(index);
    keys.Delete(index);
    FreeMeterKey(e);
    return true;
}

bool TimebaseOk(int32_t current, int32_t chosen) { return chosen != current; }

// ---- note values ----

NoteValues LoadNoteValues(const TTrackClip& clip, const TEventRecord& event)
{
    // Event times count from the clip's start and channels from 0: in a clip at 480, an event at
    // 120 on channel 0 loads as time 600, channel 1.
    return {clip.Position() + event.Time, double(event.Data1), double(event.Data2), double(event.Duration),
            double(event.Channel + 1)};
}

// The event is changed in place, so it must be the pattern's own event and not a copy. A refused
// BeginEdit returns before an undo step is opened or a field is written.
bool ApplyNoteValues(TTrackMaster& master, TTrackClip& clip, TEventRecord& event, const NoteValues& v)
{
    if (!master.BeginEdit()) return false;
    auto step = master.BeginClipUndo("Modify note", kUndoOneClip, &clip);
    {
        // A position before the clip's start would move every event of the pattern.
        event.Time = std::max(0, v.Time - clip.Position());
        event.Data1 = std::clamp(Rounded(v.Pitch), -24, 127);
        event.Data2 = RoundedByte(v.Velocity);
        // A note keeps at least one tick: 0.4 rounds to 0 and is raised to 1.
        event.Duration = std::max(Rounded(v.Duration), 1);
        // Clamped while still 1-based, then shifted: 17 becomes 16 and is stored as 15.
        event.Channel = int16_t(std::clamp(Rounded(v.Channel), 1, 16) - 1);
        if (TPattern* p = clip.Pattern()) {
            // Scoped to this block, so the list update is over before EndEdit runs.
            song::ListUpdate update(*p);
            p->NotesChanged();
        }
    }
    master.EndEdit();
    master.EndClipUndo(std::move(step), &clip);
    return true;
}

} // namespace tools
