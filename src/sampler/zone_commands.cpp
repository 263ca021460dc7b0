/*
 * Turns the zone editor's actions into changes of the bank model. Selections arrive as list
 * indexes; most commands resolve them to zone pointers through SelectedZones before the first
 * change, while copying works by index from the back. The Ask functions read and check their input
 * first and only then hand the change to Run, so the edit bracket is not held while a box is open.
 * A moved control takes another path: TurnZoneControl lets ApplyZoneControl write the targets and
 * bring the caches up to date, then publishes the banks and tells the cards.
 */
#include "sampler/zone_commands.h"

#include <algorithm>
#include <cmath>

#include "foundation/text_conversions.h"
#include "platform/user_interface.h"
#include "sampler/sampler.h"

namespace smp {

namespace {

constexpr int32_t kMaxKey = 127;
constexpr int32_t kCentsPerSemitone = 100;

// Drops indexes for which Get finds nothing, and keeps the order and repeats of the selection.
// decltype takes the pointer type from Get, so instrument and preset zones share this code.
template <class Owner> auto SelectedZones(Owner& o, const std::vector<int32_t>& selected)
{
    std::vector<decltype(o.Get(0))> zones;
    for (int32_t i : selected)
        if (auto* z = o.Get(i)) zones.push_back(z);
    return zones;
}

// Works on a sorted copy without repeats: a selection of 2, 0, 2 copies zone 2 and then zone 0,
// once each.
template <class Owner> bool DuplicateIn(Owner& o, const std::vector<int32_t>& selected)
{
    std::vector<int32_t> order = selected;
    std::sort(order.begin(), order.end());
    order.erase(std::unique(order.begin(), order.end()), order.end());
    // In the loop the call stands left of ||, so a copy already made does not short-circuit the
    // remaining ones.
    bool made = false;
    // From the back, so each copy leaves the indexes before it as they were.
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        made = o.DuplicateZone(*it) || made;
    return made;
}

} // namespace

// On cancel, value keeps what the caller put there.
bool AskNumber(const std::string& caption, const std::string& prompt, const std::string& initial, int32_t& value)
{
    std::string text = initial;
    if (!AskText(caption, prompt, text)) return false;
    value = SafeStrToInt(text);
    return true;
}

// An empty std::function throws when called, hence the test. The callers' lambdas capture locals
// by reference and some results are read right after Run, so edit must have run change by the time
// it returns.
void Run(const ModelEdit& edit, const std::function<void()>& change)
{
    if (edit)
        edit(change);
    else
        change();
}

bool RunIf(const ModelEditIf& edit, const std::function<bool()>& change) { return edit ? edit(change) : change(); }

std::vector<int32_t> ZoneChangeTargets(int32_t zoneCount, const std::vector<int32_t>& selected, int32_t focused,
                                       bool focusedIsGlobal)
{
    std::vector<int32_t> targets;
    // With five zones, the global zone focused and one entry selected, the targets are 0 to 4, the
    // global zone included.
    if (selected.size() == 1 && focused >= 0 && focused < zoneCount && focusedIsGlobal) {
        for (int32_t i = 0; i < zoneCount; ++i)
            targets.push_back(i);
        return targets;
    }
    // Indexes outside the list are dropped, so a selection older than the list does no harm here.
    for (int32_t i : selected)
        if (i >= 0 && i < zoneCount) targets.push_back(i);
    std::sort(targets.begin(), targets.end());
    return targets;
}

void ApplyZoneControl(const ZoneChange& change, const ZoneBinding& b, double position, const std::string& text,
                      const std::function<void()>& refreshBank)
{
    // A change needs a bank and one owner; if both owners were set, the preset would win.
    if (!change.Bank || (!change.Instrument && !change.Preset)) return;
    const bool preset = change.Preset != nullptr;
    bool refresh = false;
    for (int32_t i : change.Targets) {
        TSBZone* zone = preset ? static_cast<TSBZone*>(change.Preset->Get(i)) : change.Instrument->Get(i);
        if (!zone) continue;
        // Bank and program belong to the preset, not to a zone, so each target sets the same value
        // again, and an empty target list sets nothing.
        if (b.Tag == kTagPresetBank || b.Tag == kTagPresetProgram) {
            if (!preset) continue;
            // Rounded and held to the binding's Min and Max before the narrowing to 16 bits, so a
            // position out of range cannot wrap.
            const auto value = int16_t(std::clamp(std::nearbyint(position), double(b.Min), double(b.Max)));
            if (b.Tag == kTagPresetBank)
                change.Preset->SetBank(value);
            else
                change.Preset->SetProgram(value);
            // Only noted here, so the refresh runs once after the loop, however many targets there
            // are.
            refresh = true;
        } else if (b.Tag == kTagZoneName) {
            zone->SetName(text.substr(0, kMaxBankItemName));
        } else {
            StoreZoneControl(b, zone->Params, position, preset);
        }
        change.Bank->SetModified(true);
    }
    // The preset's own caches are rebuilt before refreshBank, which works on the bank as a whole.
    // An instrument edit is instead passed on through the bank.
    if (preset) {
        change.Preset->Rebuild();
        if (refresh && refreshBank) refreshBank();
    } else {
        change.Bank->InstrumentChanged(change.Instrument);
    }
}

// The lambda runs only when a preset's bank or program was set, because those change how the
// preset is found. Its order matters: beforeRefresh opens the caller's bracket, then the bank's
// caches, then the global map built over the banks, then the published copy.
void TurnZoneControl(TSampler& sampler, const ZoneChange& change, const ZoneBinding& b, double position,
                     const std::string& text, int32_t index, int32_t bankIndex,
                     const std::function<void()>& beforeRefresh)
{
    ApplyZoneControl(change, b, position, text, [&] {
        if (beforeRefresh) beforeRefresh();
        change.Bank->Refresh();
        sampler.Banks.RebuildGlobalMap();
        sampler.PublishBanks();
    });
    // Reached for any control, so plain parameter edits are published too; the cards are told
    // last, when the new copy is already out.
    sampler.PublishBanks();
    if (sampler.Synth) sampler.Synth->NotifyCards(kZoneChangedCode, float(b.Tag), float(index), float(bankIndex));
}

// Start 60 with increment 12 gives 60..71, then 72..83. With increment -12 the first zone gets
// 49..60 and the next 37..48.
void NumberSequence(TSBInstrument& instrument, const std::vector<int32_t>& selected, int32_t start, int32_t increment)
{
    auto k = uint8_t(start);
    for (auto* z : SelectedZones(instrument, selected)) {
        const uint8_t low = k;
        // k moves on before high is computed, since high is the neighbour of the next zone's
        // start. For a negative increment low holds the upper key, which is why min and max sort
        // the pair.
        k = uint8_t(k + increment);
        const auto high = uint8_t(increment > 0 ? k - 1 : k + 1);
        z->Params.KeyLow = std::min(low, high);
        z->Params.KeyHigh = std::max(low, high);
    }
}

// The running value is a byte read back as signed when stored, so a start of -1 is held as 255 and
// stored as -1. Start 60 with increment 1 tunes the zones 60, 61, 62.
void TuneSequence(TSBInstrument& instrument, const std::vector<int32_t>& selected, int32_t start, int32_t increment)
{
    auto t = uint8_t(start);
    for (auto* z : SelectedZones(instrument, selected)) {
        z->Params.Tune = int8_t(t);
        t = uint8_t(t + increment);
    }
}

void TuneBy(TSBInstrument& instrument, const std::vector<int32_t>& selected, int32_t semitones)
{
    // The sum is formed in 32 bits and clamped before the cast: 120 plus 20 stores 127, where a
    // bare cast would wrap to -116.
    for (auto* z : SelectedZones(instrument, selected))
        z->Params.Tune = int8_t(std::clamp(int32_t(z->Params.Tune) + semitones, -128, 127));
}

// A volume of 1.0 scaled by 150 becomes 1.5, or stays at 1.0 for a SoundFont bank.
void ScaleVolumes(TSBInstrument& instrument, const std::vector<int32_t>& selected, int32_t percent, bool soundFont)
{
    const float limit = soundFont ? 1.0f : 2.0f;
    for (auto* z : SelectedZones(instrument, selected))
        z->Params.Volume = std::clamp(z->Params.Volume * float(percent) / 100.0f, 0.0f, limit);
}

// FineTune is stored in semitones but adjusted in cents: 0.25 plus 50 cents is 75 cents, stored as
// 0.75. The limit of 100 cents keeps the field within -1..1.
void AdjustFinetune(TSBInstrument& instrument, const std::vector<int32_t>& selected, int32_t cents)
{
    for (auto* z : SelectedZones(instrument, selected)) {
        const float c = std::clamp(z->Params.FineTune * kCentsPerSemitone + float(cents), -100.0f, 100.0f);
        z->Params.FineTune = c / kCentsPerSemitone;
    }
}

void SetDefaults(TSBInstrument& instrument, const std::vector<int32_t>& selected, bool soundFont)
{
    for (auto* z : SelectedZones(instrument, selected)) {
        // SampleId lies inside the block that is overwritten, so it is saved and put back;
        // otherwise the zone would lose what it plays.
        const int32_t id = z->Params.SampleId;
        z->Params = soundFont ? SoundFontZoneDefaults : InstrumentZoneDefaults;
        z->Params.SampleId = id;
    }
}

// The preset defaults are mostly not-set markers rather than neutral numbers, so a reset zone
// stops shifting its instrument's values.
void SetDefaults(TSBPreset& preset, const std::vector<int32_t>& selected)
{
    for (auto* z : SelectedZones(preset, selected)) {
        const int32_t id = z->Params.SampleId;
        z->Params = PresetZoneDefaults;
        z->Params.SampleId = id;
    }
}

bool RemoveZones(TSBInstrument& instrument, const std::vector<int32_t>& selected)
{
    const auto zones = SelectedZones(instrument, selected);
    for (auto* z : zones)
        instrument.RemoveZone(z);
    // Presets are told once, after the last removal, and not at all when no index matched a zone.
    if (!zones.empty()) instrument.Bank.InstrumentChanged(&instrument);
    return !zones.empty();
}

bool RemoveZones(TSBPreset& preset, const std::vector<int32_t>& selected)
{
    const auto zones = SelectedZones(preset, selected);
    for (auto* z : zones)
        preset.DeleteZone(z);
    return !zones.empty();
}

bool DuplicateZones(TSBInstrument& instrument, const std::vector<int32_t>& selected)
{
    return DuplicateIn(instrument, selected);
}

bool DuplicateZones(TSBPreset& preset, const std::vector<int32_t>& selected) { return DuplicateIn(preset, selected); }

// Indexes without a sample are passed over; the result is true once at least one zone was added.
bool AddSampleZones(TSBInstrument& instrument, const std::vector<int32_t>& sampleIndexes)
{
    bool added = false;
    for (int32_t i : sampleIndexes)
        if (TSBSample* s = instrument.Bank.Samples.Get(i)) {
            instrument.AddZoneForSample(s);
            added = true;
        }
    return added;
}

bool AddInstrumentZones(TSBPreset& preset, const std::vector<int32_t>& instrumentIndexes)
{
    bool added = false;
    for (int32_t i : instrumentIndexes)
        if (TSBInstrument* instrument = preset.Bank.Instruments.Get(i)) {
            // The zone is created only after the instrument was found, so an index without one
            // leaves no empty zone behind.
            TSBPresetZone* z = preset.AddZone();
            z->SetInstrument(instrument);
            z->SetName(instrument->Name);
            added = true;
        }
    return added;
}

bool AskNumberZonesSequentially(TSBInstrument& instrument, const std::vector<int32_t>& selected, const ModelEdit& edit)
{
    int32_t start = 0, increment = 0;
    if (!AskNumber("Start Pitch/Key", "60 = C5", "60", start)) return false;
    // Checked before the second question, so a start outside the keyboard ends the command at
    // once.
    if (start < 0 || start > kMaxKey) {
        ShowInfoMessage("Valid range is 0 .. 127");
        return false;
    }
    if (!AskNumber("Increment", "Default=1", "1", increment)) return false;
    // Text that is no number also arrives as 0 and ends here; with 0 the zones would all get the
    // same range.
    if (increment == 0) {
        ShowInfoMessage("Increment invalid");
        return false;
    }
    Run(edit, [&] { NumberSequence(instrument, selected, start, increment); });
    return true;
}

bool AskTuneZonesSequentially(TSBInstrument& instrument, const std::vector<int32_t>& selected, const ModelEdit& edit)
{
    int32_t start = 0, increment = 0;
    if (!AskNumber("Start Pitch", "60 = C5", "60", start)) return false;
    if (!AskNumber("Increment", "Default=1", "1", increment)) return false;
    if (increment == 0) {
        ShowInfoMessage("Increment invalid . Must be non-zero");
        return false;
    }
    Run(edit, [&] { TuneSequence(instrument, selected, start, increment); });
    return true;
}

bool AskTuneZones(TSBInstrument& instrument, const std::vector<int32_t>& selected, const ModelEdit& edit)
{
    int32_t n = 0;
    // An amount of 0 is treated like a cancel, so the edit bracket is not entered for a change
    // without effect.
    if (!AskNumber("Tune Selected Zones", "Enter amount in semi-tones", "0", n) || n == 0) return false;
    Run(edit, [&] { TuneBy(instrument, selected, n); });
    return true;
}

bool AskScaleZoneVolumes(TSBInstrument& instrument, const std::vector<int32_t>& selected, bool soundFont,
                         const ModelEdit& edit)
{
    int32_t p = 0;
    // 100 percent would change nothing, and zero or less is refused; both end like a cancel.
    if (!AskNumber("Scale Volume", "Enter percentage greater than 0", "100", p) || p <= 0 || p == 100) return false;
    Run(edit, [&] { ScaleVolumes(instrument, selected, p, soundFont); });
    return true;
}

bool AskAdjustZoneFinetune(TSBInstrument& instrument, const std::vector<int32_t>& selected, const ModelEdit& edit)
{
    int32_t n = 0;
    if (!AskNumber("Adjust Finetune", "Enter amount in cents(1/100th of semi-tone)", "0", n) || n == 0) return false;
    Run(edit, [&] { AdjustFinetune(instrument, selected, n); });
    return true;
}

int32_t NewInstrumentOrPreset(TSamplerBank& bank, ZoneLevel level, const ModelEdit& edit)
{
    const bool instruments = level == ZoneLevel::Instruments;
    // Checked before asking for a name, so the user does not type one in vain.
    if (!instruments && bank.Instruments.Count() == 0) {
        ShowInfoMessage("Create instruments before presets!");
        return -1;
    }
    const std::string fallback = instruments ? "InstrX" : "PresetX";
    std::string name = fallback;
    if (!AskText(instruments ? "New instrument" : "New preset",
                 instruments ? "Enter name for new instrument ..." : "Enter name for new preset...", name))
        return -1;
    // An emptied box falls back to the stock name; only a cancel stops the creation.
    if (name.empty()) name = fallback;
    name = name.substr(0, kMaxBankItemName);
    // Stays -1 until the change has run; the index is looked up inside the bracket, straight after
    // the entry was added.
    int32_t index = -1;
    Run(edit, [&] {
        if (instruments) {
            TSBInstrument* i = bank.Instruments.AddInstrument();
            i->SetName(name);
            index = bank.Instruments.IndexOf(i);
        } else {
            TSBPreset* p = bank.Presets.AddPreset();
            p->SetName(name);
            index = bank.Presets.IndexOf(p);
        }
    });
    return index;
}

bool DeleteInstrumentOrPreset(TSamplerBank& bank, ZoneLevel level, int32_t index, const ModelEdit& edit)
{
    bool deleted = false;
    if (level == ZoneLevel::Instruments) {
        TSBInstrument* i = bank.Instruments.Get(index);
        // A missing entry returns before the question appears. The same holds for presets below.
        if (!i || !ConfirmYesNo("Delete instrument?")) return false;
        Run(edit, [&] { deleted = bank.Instruments.DeleteInstrument(i); });
    } else {
        TSBPreset* p = bank.Presets.Get(index);
        if (!p || !ConfirmYesNo("Delete preset?")) return false;
        Run(edit, [&] { deleted = bank.Presets.DeletePreset(p); });
    }
    return deleted;
}

bool RenameInstrumentOrPreset(TSamplerBank& bank, ZoneLevel level, int32_t index, const ModelEdit& edit)
{
    const bool instruments = level == ZoneLevel::Instruments;
    TSBInstrument* i = instruments ? bank.Instruments.Get(index) : nullptr;
    TSBPreset* p = instruments ? nullptr : bank.Presets.Get(index);
    // From here on exactly one of the two pointers is set, which the code below uses to tell the
    // levels apart.
    if (!i && !p) return false;
    std::string name = i ? i->Name : p->Name;
    // The box opens with the present name. Unlike for a new entry, an empty answer counts as a
    // cancel and the old name stays.
    if (!AskText("Rename", instruments ? "Enter new name for instrument ..." : "Enter new name for preset...", name) ||
        name.empty())
        return false;
    Run(edit, [&] {
        if (i)
            i->SetName(name);
        else
            p->SetName(name);
    });
    return true;
}

} // namespace smp
