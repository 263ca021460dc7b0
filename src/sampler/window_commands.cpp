/*
 * Carries out the sampler window's commands on zones, instruments, presets and banks, and works
 * out which menu entries apply. A typical command checks its arguments, asks its questions, then
 * passes a lambda to Run or RunIf with the caller's edit wrapper, which keeps open questions
 * outside the edit. The lambdas capture locals by reference and results are read right after, so
 * the wrapper must run them before it returns. Copy and paste share one clipboard.
 */
#include "sampler/window_commands.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <numeric>

#include "foundation/file_utils.h"
#include "platform/user_interface.h"
#include "sampler/sampler_banks.h"

namespace smp {

namespace {

// The one clipboard, built on first use. Outside this namespace it is seen as const through
// Clipboard(), so changes go through the functions below that set or clear it.
SamplerClipboard& TheClipboard()
{
    static SamplerClipboard clipboard;
    return clipboard;
}

constexpr int32_t kLargeRetune = 36;
constexpr int32_t kScaleMin = 1000, kScaleMax = 32768;
constexpr double kScaleFull = 32768;

std::vector<int32_t> AllIndexes(int32_t count)
{
    std::vector<int32_t> all(size_t(std::max(0, count)));
    std::iota(all.begin(), all.end(), 0);
    return all;
}

// Works on a sorted copy without duplicates, because MoveZone shifts positions and a row listed
// twice would move twice. Direction 1 moves towards the front, so it starts at the top: for rows 2
// and 3, 2 goes to 1 before 3 goes to 2.
template <class Owner> bool MoveIn(Owner& owner, const std::vector<int32_t>& selected, int32_t direction)
{
    std::vector<int32_t> order = selected;
    std::sort(order.begin(), order.end());
    order.erase(std::unique(order.begin(), order.end()), order.end());
    // Down from the bottom: otherwise a zone moved down is met again and moves twice.
    if (direction < 0) std::reverse(order.begin(), order.end());
    bool moved = false;
    // MoveZone stands first in the expression so that it still runs for the remaining rows after
    // one has moved; with moved in front, || would skip it.
    for (int32_t p : order)
        moved = owner.MoveZone(p, direction) || moved;
    return moved;
}

template <class Owner> void AddGlobalZone(Owner& owner)
{
    auto* z = owner.AddZone();
    z->SetGlobal(true);
    z->SetName("Global");
    owner.GlobalZoneFirst();
}

} // namespace

// ---- clipboard ----

const SamplerClipboard& Clipboard() { return TheClipboard(); }

// Sets one pointer and nulls the other, so at most one kind is held; the paste commands rely on
// this when they test Instrument alone.
void CopyToClipboard(TSBInstrument* instrument) { TheClipboard() = {instrument, nullptr}; }

void CopyToClipboard(TSBPreset* preset) { TheClipboard() = {nullptr, preset}; }

void ClearClipboard() { TheClipboard() = {}; }

// Compares addresses without reading item. The null test matters: with an instrument held, Preset
// is null, and a null item would match it and empty the clipboard.
void ForgetClipboardItem(const void* item)
{
    SamplerClipboard& c = TheClipboard();
    if (item && (item == c.Instrument || item == c.Preset)) c = {};
}

// ---- menu state ----

CommandMenuState MenuState(const SamplerSelection& s)
{
    CommandMenuState m;
    const bool bank = s.Bank != nullptr;
    const bool item = bank && s.HasCurrentItem();
    const SamplerClipboard& clip = Clipboard();
    m.BankCommands = bank;
    m.NewVisible = bank;
    m.RenameVisible = m.DeleteVisible = item;
    m.RetuneVisible = bank && s.Level == ZoneLevel::Instruments && s.Instrument;
    m.CopyEnabled = item;
    // A preset cannot be pasted among instruments.
    const bool pastable = !clip.Empty() && !(clip.Preset && s.Level == ZoneLevel::Instruments);
    m.PasteIntoVisible = pastable && item;
    m.PasteNewVisible = pastable && bank;
    const std::string l = s.Level == ZoneLevel::Presets ? "Preset" : "Instrument";
    m.CopyCaption = "Copy " + l;
    m.NewCaption = "New " + l;
    m.DeleteCaption = "Delete " + l;
    m.RenameCaption = "Rename " + l;
    m.RetuneCaption = "Retune " + l;
    return m;
}

// ---- instrument and zone commands ----

bool RetuneInstrument(TSBInstrument* instrument, const ModelEdit& edit)
{
    if (!instrument) {
        ShowInfoMessage(kNotForPresets);
        return false;
    }
    int32_t n = 0;
    // 0 counts as nothing to do, like a cancelled prompt. Values beyond 36 either way need a
    // second question: 36 passes straight through, 37 asks.
    if (!AskNumber("Retune by", "Amount in semi-tones (-36..36)", "0", n) || n == 0) return false;
    if (std::abs(n) > kLargeRetune &&
        ShowMessageDialog(std::to_string(n) +
                              " is a lot of semi-tones to retune this instrument by, it may not sound proper after "
                              "tuning. \r\nContinue anyway?",
                          mtConfirmation, mbYesNo) == mrNo)
        return false;
    Run(edit, [&] { TuneBy(*instrument, AllIndexes(instrument->Count()), n); });
    return true;
}

bool MoveZones(TSBInstrument* instrument, TSBPreset* preset, const std::vector<int32_t>& selected, int32_t direction,
               int32_t& focus, const ModelEditIf& edit)
{
    if ((!instrument && !preset) || selected.empty()) return false;
    const int32_t count = preset ? preset->Count() : instrument->Count();
    return RunIf(edit, [&] {
        const bool moved = preset ? MoveIn(*preset, selected, direction) : MoveIn(*instrument, selected, direction);
        // Focus follows the moved zones: with 5 zones, direction -1 takes focus 3 to 4, and focus
        // 4 stays because 5 is outside the range.
        if (moved && focus - direction >= 0 && focus - direction < count) focus -= direction;
        return moved;
    });
}

bool PutGlobalZone(TSBInstrument* instrument, TSBPreset* preset, const ModelEdit& edit)
{
    if (!instrument && !preset) return false;
    if (preset ? preset->HasGlobalZone() : instrument->HasGlobalZone()) {
        ShowInfoMessage("A global zone already exists...");
        return false;
    }
    Run(edit, [&] {
        if (preset)
            AddGlobalZone(*preset);
        else
            AddGlobalZone(*instrument);
    });
    return true;
}

bool ChangeSample(TSBInstrument& instrument, const std::vector<int32_t>& selected, TSBSample& sample,
                  const ModelEdit& edit)
{
    Run(edit, [&] {
        for (int32_t i : selected) {
            TSBInstrumentZone* z = instrument.Get(i);
            if (!z || !z->Sample()) continue; // a global zone plays no sample
            z->SetSample(&sample);
            // The zone keeps loop points of its own; left alone, they would still describe the
            // previous sample.
            z->Params.LoopStart = int32_t(sample.Header.LoopStart);
            z->Params.LoopEnd = int32_t(sample.Header.LoopEnd);
        }
    });
    return true;
}

bool CreateInstrumentsForSamples(TSamplerBank& bank, const std::vector<int32_t>& sampleIndexes, const ModelEditIf& edit)
{
    return RunIf(edit, [&] { return bank.Instruments.CreateForSamples(sampleIndexes); });
}

// ---- clipboard commands ----

bool PasteIntoCurrent(const SamplerSelection& s, bool replace, const ModelEdit& edit)
{
    const SamplerClipboard clip = Clipboard();
    if (!s.Bank || !s.HasCurrentItem() || clip.Empty()) return false;
    bool done = false;
    Run(edit, [&] {
        // At preset level an instrument is added to the current preset, and a preset is copied
        // into it. At instrument level a clipboard preset changes nothing and the answer is false;
        // MenuState hides that case.
        if (s.Level == ZoneLevel::Presets)
            done = clip.Instrument ? s.Preset->AddInstrument(clip.Instrument, replace)
                                   : s.Preset->CopyFrom(clip.Preset, replace);
        else if (clip.Instrument)
            done = s.Instrument->CopyFrom(clip.Instrument, replace);
    });
    return done;
}

int32_t PasteAsNew(const SamplerSelection& s, int32_t position, const ModelEdit& edit)
{
    const SamplerClipboard clip = Clipboard();
    if (!s.Bank || clip.Empty()) return -1;
    int32_t made = -1;
    Run(edit, [&] {
        TSamplerBank& bank = *s.Bank;
        if (s.Level == ZoneLevel::Presets) {
            TSBPreset* p = clip.Instrument ? bank.Presets.InsertFrom(clip.Instrument, position)
                                           : bank.Presets.InsertFrom(clip.Preset, position);
            // The index is looked up after the insert rather than taken from position, and the new
            // item becomes the bank's selection. made stays -1 when nothing was inserted.
            if (p) made = bank.SelectedPreset = bank.Presets.IndexOf(p);
        } else if (clip.Instrument) {
            if (TSBInstrument* i = bank.Instruments.InsertCopy(clip.Instrument, position))
                made = bank.SelectedInstrument = bank.Instruments.IndexOf(i);
        }
    });
    return made;
}

// ---- sample header edits ----

std::optional<std::string> AskSampleName(const std::string& current)
{
    std::string text = current;
    if (!AskText("Sample Name", "Enter sample name", text)) return std::nullopt;
    text = fnd::TrimBlanks(text);
    if (text.empty()) {
        ShowInfoMessage("Name cannot be blank");
        return std::nullopt;
    }
    return text;
}

// Keeps the start below a positive end: 100 with end 50 becomes 49. With an end of 0 or less there
// is no room below it, so the answer is 0 unless start is already lower than end.
int32_t CheckedLoopStart(int32_t start, int32_t end)
{
    if (start < end) return start;
    return end <= 0 ? 0 : end - 1;
}

// The counterpart that moves the end instead: start 100 with end 50 gives 101.
int32_t CheckedLoopEnd(int32_t start, int32_t end) { return end <= start ? start + 1 : end; }

// The header holds the reciprocal of the position. Clamping to 1000..32768 keeps the divisor above
// zero.
void SetSampleScale(TSBSample& sample, int32_t position)
{
    sample.Header.Scale = float(1.0 / double(std::clamp(position, kScaleMin, kScaleMax)));
}

std::string SampleScaleText(int32_t position)
{
    char text[32];
    // The factor shown is the header's scale times 32768: position 16384 reads 2.00, 32768 reads
    // 1.00.
    std::snprintf(text, sizeof text, "Scale - %.2f", kScaleFull / double(std::clamp(position, kScaleMin, kScaleMax)));
    return text;
}

// ---- bank-wide commands ----

bool PurgeUnusedSamples(TSamplerBank& bank, const ModelEditIf& edit)
{
    if (!ConfirmYesNo("Clear all unused samples?")) return false;
    return RunIf(edit, [&] { return bank.PurgeUnusedSamples(); });
}

bool NormalizeVolumes(TSamplerBank& bank, const ModelEdit& edit)
{
    if (!ConfirmYesNo("Normalize the volume levels?")) return false;
    Run(edit, [&] { bank.PrepareForSoundFont(); });
    return true;
}

bool RenumberPresets(TSamplerBank& bank, const ModelEdit& edit)
{
    if (!ConfirmYesNo("Renumber the bank and program numbers of all presets?")) return false;
    // Asked before the edit: the audio thread must not wait on an open question.
    const bool sort = ConfirmYesNo("Re-sort by bank and program after?");
    Run(edit, [&] { bank.Presets.Renumber(sort); });
    return true;
}

bool PurgeUnusedInstruments(TSamplerBank* bank, const ModelEditIf& edit)
{
    if (!ConfirmYesNo("Purge unused instruments?")) return false;
    if (!bank) {
        ShowInfoMessage(kNoSoundfont);
        return false;
    }
    return RunIf(edit, [&] { return bank->RemoveUnusedInstruments(); });
}

bool ClearAllBanks(TSamplerBanks& banks, const ModelEdit& edit)
{
    // The tests run left to right: nothing is asked without banks, and QuerySaveBanks is reached
    // after a Yes. If it answers false, the edit does not start.
    if (banks.Count() == 0 || !ConfirmYesNo("Clear All Banks?") || !banks.QuerySaveBanks()) return false;
    Run(edit, [&] {
        banks.Clear();
        banks.Rebuild();
    });
    return true;
}

} // namespace smp
