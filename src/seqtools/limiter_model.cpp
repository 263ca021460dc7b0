/*
 * Holds the state of a dialog that limits a tool to certain events, together with its named
 * presets. Open copies the caller's record into Result and Controls, and later edits go to
 * Controls until Ok stores them back into Result. Presets live in LimitFile as byte images: saving
 * and deleting change only the copy in memory, and Ok writes the file. The tool number decides
 * which presets are listed and which groups of flags may be on.
 */
#include "seqtools/limiter_model.h"

#include <algorithm>

#include "foundation/file_utils.h"
#include "seqtools/chord_tables.h"

namespace tools {
namespace {

// The position is the tool number, which NotesOnlyTool also lists and StoreControls writes into
// records, so entries cannot be reordered. Tool 12 has an empty title.
constexpr const char* kTitles[] = {"Randomize",
                                   "Simple Pitch Randomize",
                                   "Search for events within these limits ...",
                                   "Replace events within these limits ...",
                                   "Transpose all NOTE events within these limits ...",
                                   "Cut all events within these limits ...",
                                   "Copy",
                                   "FX1",
                                   "Note Lengths And Start Times By Percentage",
                                   "Note Lengths Fixed",
                                   "Quantize",
                                   "TimeShift",
                                   "",
                                   "Scale Velocity",
                                   "Thin Data",
                                   "Rhythm Quantize",
                                   "Interpolate Replace",
                                   "Harmonize",
                                   "Random Sequence",
                                   "Add Controllers For Notes",
                                   "Force To Key"};

// The flags of the groups the notes-only tools switch off: the other events and the song-wide
// kinds.
std::vector<uint8_t*> OtherGroupFlags(LimiterCriteria& c)
{
    // The pointers refer into c, so callers switch the flags of that very record, and the list is
    // valid only as long as c is.
    std::vector<uint8_t*> flags = NonNoteEventFlags(c);
    flags.insert(flags.end(), {&c.IncludeTempo, &c.IncludeMeterKey, &c.IncludeMarkers});
    return flags;
}

std::vector<uint8_t*> NoteFlags(LimiterCriteria& c)
{
    return {&c.IncludeNotes, &c.NoteKeyFilter, &c.VelocityFilter, &c.DurationFilter};
}

// Fields of the record that no control shows.
void KeepReserved(const LimiterCriteria& from, LimiterCriteria& to)
{
    // StoreControls replaces the whole record, so these values are carried over from the one being
    // overwritten. Otherwise they would come from whatever record was last loaded into Controls.
    to.Spare74 = from.Spare74, to.Spare113 = from.Spare113, to.Spare119 = from.Spare119;
    to.Spare131 = from.Spare131, to.Spare149 = from.Spare149, to.Spare313 = from.Spare313;
    to.Spare2880 = from.Spare2880;
}

} // namespace

// An unknown or negative number gives an empty title instead of reading outside the table.
std::string ToolTitle(int32_t tool) { return tool >= 0 && tool < int32_t(std::size(kTitles)) ? kTitles[tool] : ""; }

bool NotesOnlyTool(int32_t tool)
{
    // Positions in kTitles: 4 is the transpose tool, 20 is "Force To Key".
    constexpr int32_t kNotesOnly[] = {4, 8, 9, 13, 17, 18, 19, 20};
    return std::find(std::begin(kNotesOnly), std::end(kNotesOnly), tool) != std::end(kNotesOnly);
}

void LimiterModel::Open(int32_t tool, const LimiterCriteria& record)
{
    Tool = tool;
    Result = record;
    // The controls must be loaded before Prepare, whose enable rules then adjust them. Result
    // keeps the record as it was passed in.
    LoadControls(Result);
    Prepare();
}

void LimiterModel::LoadControls(const LimiterCriteria& record) { Controls = record; }

void LimiterModel::StoreControls(LimiterCriteria& record) const
{
    // Builds the record in a copy, because KeepReserved still needs the old contents of record.
    LimiterCriteria out = Controls;
    KeepReserved(record, out);
    out.Tool = uint8_t(Tool);
    out.SetPresetName(fnd::TrimBlanks(PresetText));
    record = out;
}

void LimiterModel::ListPresets() { PresetNames = SortedNames(LimitFile, Tool); }

void LimiterModel::Prepare()
{
    // The file is read anew at each opening, so preset changes that were not confirmed with Ok are
    // dropped.
    LimitFile.Clear();
    LimitFile.Load();
    ListPresets();
    PresetText.clear();
    ApplyEnableRules();
}

void LimiterModel::ApplyEnableRules()
{
    // The flag is derived from the tool and not taken from the record: a record opened with 0
    // under tool 0 ends up with 1, and under any other tool it ends up with 0.
    Controls.RandomizeToKey = 0;
    RandomizeToKeyEnabled = false;
    if (Tool == 0) Controls.RandomizeToKey = 1, RandomizeToKeyEnabled = true;
    OtherGroupsEnabled = !NotesOnlyTool(Tool);
    // Clears the flags as well as disabling the groups, so a notes-only tool does not carry over
    // flags that the user can no longer see to switch off.
    if (!OtherGroupsEnabled)
        for (uint8_t* f : OtherGroupFlags(Controls))
            *f = 0;
}

void LimiterModel::AllEvents()
{
    // The two "use" boxes stay as they are: a used, empty note table would keep every note out.
    for (uint8_t* f : NoteFlags(Controls))
        *f = 1;
    for (uint8_t* f : OtherGroupFlags(Controls))
        *f = 1;
    // Has to come last: the loop above has just switched on groups that a notes-only tool must
    // keep off.
    ApplyEnableRules();
}

void LimiterModel::NoEvents()
{
    LimiterCriteria& c = Controls;
    for (uint8_t* f : NoteFlags(c))
        *f = 0;
    for (uint8_t* f : OtherGroupFlags(c))
        *f = 0;
    c.RandomizeToKey = c.UseNoteTable = c.UseChords = 0;
    // Besides clearing the flags, the limits go back to fixed wide ranges, so a group switched on
    // later is not narrowed by old values. Bend, for instance, covers -8192 to 8191.
    c.NoteKeyLow = 0, c.NoteKeyHigh = 127, c.VelocityLow = 0, c.VelocityHigh = 127;
    c.DurationLow = 0, c.DurationHigh = 16383;
    c.AftertouchKeyLow = 0, c.AftertouchKeyHigh = 127, c.PressureLow = 0, c.PressureHigh = 127;
    c.ControllerNumberLow = 0, c.ControllerNumberHigh = 127, c.ControllerValueLow = 0, c.ControllerValueHigh = 127;
    c.BankLow = 0, c.BankHigh = 16383, c.PatchLow = 0, c.PatchHigh = 127;
    c.ChannelAmountLow = 0, c.ChannelAmountHigh = 127;
    c.RPNNumberLow = 0, c.RPNNumberHigh = 16383, c.RPNValueLow = 0, c.RPNValueHigh = 16383;
    c.NRPNNumberLow = 0, c.NRPNNumberHigh = 16383, c.NRPNValueLow = 0, c.NRPNValueHigh = 16383;
    c.BendLow = -8192, c.BendHigh = 8191;
    c.RangeALow = 1, c.RangeAHigh = 16, c.RangeBLow = 1, c.RangeBHigh = 99;
    c.TickLow = 0, c.TickHigh = 999;
}

void LimiterModel::SetInclude(EventGroup group, bool on)
{
    LimiterCriteria& c = Controls;
    // The order must match EventGroup, whose value is the index. Each group's box also moves its
    // first range filter; for notes that is the key filter, while velocity and duration keep their
    // setting.
    const struct {
        uint8_t *include, *range;
    } boxes[] = {{&c.IncludeNotes, &c.NoteKeyFilter},
                 {&c.IncludeKeyAftertouch, &c.AftertouchKeyFilter},
                 {&c.IncludeControllers, &c.ControllerNumberFilter},
                 {&c.IncludePrograms, &c.BankFilter},
                 {&c.IncludeChannelAftertouch, &c.ChannelAmountFilter},
                 {&c.IncludeRPN, &c.RPNNumberFilter},
                 {&c.IncludeNRPN, &c.NRPNNumberFilter},
                 {&c.IncludePitchBend, &c.BendFilter}};
    const auto& b = boxes[std::size_t(group)];
    *b.include = *b.range = on ? 1 : 0;
}

void LimiterModel::ClickUseNoteTable(bool on)
{
    Controls.UseNoteTable = on ? 1 : 0;
    // The note table and the chords exclude each other. The other one is cleared even when this
    // box is switched off, so both can be off but not both on.
    Controls.UseChords = 0;
}

void LimiterModel::ClickUseChords(bool on)
{
    Controls.UseChords = on ? 1 : 0;
    Controls.UseNoteTable = 0;
}

bool LimiterModel::SavePreset()
{
    if (fnd::TrimBlanks(PresetText).empty()) return false;
    const int32_t at = LimitFile.Find(fnd::TrimBlanks(PresetText), Tool);
    LimiterCriteria record{};
    // An existing preset is read first so that StoreControls can keep its reserved fields. A new
    // preset starts from zeros.
    if (at >= 0) fnd::ReadLimiterCriteria(LimitFile.Records[std::size_t(at)].Bytes, record);
    StoreControls(record);
    const fnd::LimiterImage image = fnd::WriteLimiterCriteria(record);
    PresetRecord stored;
    stored.Bytes.assign(image.begin(), image.end());
    if (at >= 0)
        LimitFile.Records[std::size_t(at)] = std::move(stored);
    else
        LimitFile.Records.push_back(std::move(stored));
    ListPresets();
    return true;
}

bool LimiterModel::DeletePreset()
{
    const std::string name = fnd::TrimBlanks(PresetText);
    if (name.empty()) return false;
    // The position has to be found before ListPresets rebuilds the names. Deleting index 3 then
    // selects 2, and for index 0 the maximum keeps it at 0.
    const auto old = std::find(PresetNames.begin(), PresetNames.end(), name);
    const std::ptrdiff_t index = old - PresetNames.begin();
    if (!LimitFile.Delete(Tool, name)) return false;
    ListPresets();
    // Stays empty when the last preset of the tool is gone; otherwise SelectPreset fills in the
    // neighbour's name.
    PresetText.clear();
    // The entry before the deleted one (or the first) is selected and loaded.
    if (!PresetNames.empty()) SelectPreset(PresetNames[std::size_t(std::max<std::ptrdiff_t>(index - 1, 0))]);
    return true;
}

bool LimiterModel::SelectPreset(const std::string& name)
{
    const int32_t at = LimitFile.Find(name, Tool);
    if (at < 0) return false;
    // Reads into a local record, so an unknown name or an unreadable preset leaves the controls
    // and the name text unchanged.
    LimiterCriteria record;
    if (!fnd::ReadLimiterCriteria(LimitFile.Records[std::size_t(at)].Bytes, record)) return false;
    LoadControls(record);
    PresetText = record.PresetName();
    return true;
}

void LimiterModel::Ok()
{
    LimitFile.Save();
    // Result gets the controls, the tool and the trimmed preset name, and keeps its own reserved
    // fields.
    StoreControls(Result);
}

} // namespace tools
