/*
 * Keeps the targets that each MIDI controller drives and turns incoming events into changes on
 * Owner. CC, RPN and NRPN entries sit in arrays indexed by number, while key pressure, channel
 * pressure and pitch bend have one entry each; Place and GetController hide that difference.
 * Adding, moving or removing a mapping ends in Changed, which rebuilds the Used lists and float
 * factors and tells Owner, unless an update is open. ApplyEvent depends on those factors and Write
 * on those lists. Read parses into a staged map and takes it over only after the whole body has
 * parsed.
 */
#include "plugins/param_ctrl_map.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundation/file_utils.h"
#include "foundation/settings.h"
#include "foundation/stream_helpers.h"
#include "platform/user_interface.h"
#include "plugins/dsp_base_plugin.h"

using fnd::ExtractFilePath;
using fnd::TrimBlanks;

namespace cards {

// Shapes x in 0..1 with an exponent derived from the curve number; an unknown number is linear.
// Curves 2 to 4 are plain powers. Curves 5 to 7 use exponents 2 to 4 for an S shape, so curve 5
// takes 0.25 to 0.125 and 0.75 to 0.875. Curves 8 to 10 do the reverse, steep at the ends and flat
// in the middle: curve 8 takes 0.25 to 0.375 and 0.75 to 0.625. In both groups the halves meet at
// 0.5.
float CtrlCurve(uint8_t Curve, float x)
{
    const float o = 2 * x, m = 2 * x - 1;
    const bool low = x < 0.5f;
    auto p = [](float v, int n) { return n == 2 ? v * v : n == 3 ? v * v * v : v * v * v * v; };
    switch (Curve) {
    case 2:
    case 3:
    case 4:
        return p(x, Curve);
    case 5:
    case 6:
    case 7: {
        const int n = Curve - 3;
        return low ? p(o, n) / 2 : (1 - p(1 - m, n)) / 2 + 0.5f;
    }
    case 8:
    case 9:
    case 10: {
        const int n = Curve - 6;
        return low ? (1 - p(1 - o, n)) / 2 : p(m, n) / 2 + 0.5f;
    }
    default:
        return x;
    }
}
} // namespace cards

namespace {
constexpr char kTag[] = "PcMp";
// Written in place of the curve number when the curve settings are the default; the four 16-bit
// values then do not follow. This makes 255 unavailable as a curve number.
constexpr uint8_t kDefaultCurveMark = 255;
// Step of the stored range, amount and speed integers: 4000 means 1.0 and 1000 means 0.25.
constexpr float kRangeUnit = 0.00025f;
constexpr int32_t kNumberedGrowth = 10;
constexpr int32_t kFreeGrowth = 12;
constexpr int32_t kCCNumbers = 128;
// Smallest stored mapping record: number, kind, target, automatic, subtarget, curve mark.
constexpr int64_t kMinRecordBytes = 15;

// Exclusive bound, so CC accepts 0 to 127. Place checks against it before growing an array.
int32_t NumberLimit(int32_t kind) { return kind == cards::kKindCC ? kCCNumbers : cards::kMaxRPNNumber + 1; }

// ReadRecord must read the same fields in the same order and widths. With the default curve a
// record takes 16 bytes (4+1+4+1+1+4+1); another curve adds 8, and the subtarget kind adds 4 for
// Extra. A layout change needs a new kCtrlMapVersion and a branch in ReadRecord, or maps already
// stored would be misread.
void WriteRecord(TStream& s, int32_t number, const TParamCtrl& c)
{
    WriteInt32(s, number);
    WriteByte(s, c.TargetKind);
    WriteInt32(s, c.Target);
    WriteByte(s, c.Automatic);
    WriteByte(s, c.MapAsInteger);
    WriteInt32(s, c.SubTarget);
    if (c.TargetKind == cards::kTargetSubTarget) WriteInt32(s, c.Extra);
    if (c.DefaultCurve()) {
        WriteByte(s, kDefaultCurveMark);
        return;
    }
    WriteByte(s, c.Curve);
    WriteInt16(s, c.RangeMin);
    WriteInt16(s, c.RangeMax);
    WriteInt16(s, c.CurveAmount);
    WriteInt16(s, c.CurveSpeed);
}

// A stored mapping together with its controller number, which in memory is the index of the entry
// in its array.
struct Record {
    int32_t Number;
    TParamCtrl Ctrl;
};

Record ReadRecord(TStream& s, int16_t version)
{
    Record r;
    r.Number = ReadInt32(s);
    r.Ctrl.TargetKind = ReadByte(s);
    r.Ctrl.Target = ReadInt32(s);
    r.Ctrl.Automatic = ReadByte(s);
    // Records before version 2 lack this byte, which is why the smallest record is 15 bytes and
    // not 16.
    r.Ctrl.MapAsInteger = version >= 2 ? ReadByte(s) : 0;
    r.Ctrl.SubTarget = ReadInt32(s);
    if (r.Ctrl.TargetKind == cards::kTargetSubTarget) r.Ctrl.Extra = ReadInt32(s);
    const uint8_t curve = ReadByte(s);
    if (curve != kDefaultCurveMark) {
        r.Ctrl.Curve = curve;
        r.Ctrl.RangeMin = ReadInt16(s);
        r.Ctrl.RangeMax = ReadInt16(s);
        r.Ctrl.CurveAmount = ReadInt16(s);
        r.Ctrl.CurveSpeed = ReadInt16(s);
    }
    return r;
}

// The record's settings without the keys AddMapping set.
void StoreRest(TParamCtrl& into, const TParamCtrl& from)
{
    // MinF, MaxF, SpeedF and AmountF are left out because Rebuild derives them from these
    // integers.
    into.SubTarget = from.SubTarget;
    into.Extra = from.Extra;
    into.RangeMin = from.RangeMin;
    into.RangeMax = from.RangeMax;
    into.Curve = from.Curve;
    into.CurveAmount = from.CurveAmount;
    into.CurveSpeed = from.CurveSpeed;
    into.Automatic = from.Automatic;
    into.MapAsInteger = from.MapAsInteger;
}

std::string CutLabel(const std::string& text)
{
    return text.size() > cards::kControllerLabelLength ? text.substr(0, cards::kControllerLabelLength) : text;
}
} // namespace

void TParamCtrl::ComputeFloats()
{
    MinF = RangeMin * kRangeUnit;
    MaxF = RangeMax * kRangeUnit;
    SpeedF = CurveSpeed * kRangeUnit;
    AmountF = CurveAmount * kRangeUnit;
}

// Works from the floats ComputeFloats left, so edited integers take effect only after a rebuild.
// RangeMin 1000 and RangeMax 3000 with a linear curve take 0.5 to 0.25 + 0.5 * 0.5 = 0.5. A
// minimum above the maximum reverses the direction.
float TParamCtrl::Map(float x) const
{
    float y = MinF + (MaxF - MinF) * cards::CtrlCurve(Curve, x);
    // Adds a ripple across the input range: a CurveSpeed of 4000 gives 48 sine periods while x
    // goes from 0 to 1, and 250 gives 3. The sum can leave 0..1, hence the clamp.
    if (AmountF != 0) y += AmountF * std::sin(float(2 * std::numbers::pi * 48) * SpeedF * x);
    return std::clamp(y, 0.0f, 1.0f);
}

TParamCtrlMap::TParamCtrlMap(TDSPBasePlugin* owner) : Owner(owner) {}

TCCMappings* TParamCtrlMap::Numbered(int32_t Kind)
{
    return Kind == cards::kKindCC     ? &CCs
           : Kind == cards::kKindRPN  ? &RPNs
           : Kind == cards::kKindNRPN ? &NRPNs
                                      : nullptr;
}
// The lookup itself modifies nothing, so the cast only saves a second copy of the kind table.
const TCCMappings* TParamCtrlMap::Numbered(int32_t Kind) const
{
    return const_cast<TParamCtrlMap*>(this)->Numbered(Kind);
}

// Returns the address of the owning pointer rather than the entry, so that callers can create,
// reset or move it. A nullptr result means the kind is not a single one; a null pointer at the
// address means that the entry is empty.
std::unique_ptr<TCCMapping>* TParamCtrlMap::Single(int32_t Kind)
{
    return Kind == cards::kKindKeyPressure       ? &KeyPressure
           : Kind == cards::kKindChannelPressure ? &ChannelPressure
           : Kind == cards::kKindPitchBend       ? &PitchBend
                                                 : nullptr;
}
const std::unique_ptr<TCCMapping>* TParamCtrlMap::Single(int32_t Kind) const
{
    return const_cast<TParamCtrlMap*>(this)->Single(Kind);
}

// Finds the slot for a controller, ignoring Number for the single kinds. With Grow the array is
// extended in steps of ten until the number fits: from 10 slots, number 25 leads to 30. Growing
// can reallocate, so slot addresses taken earlier from the same array must be fetched again; the
// entries themselves stay where they are on the heap.
std::unique_ptr<TCCMapping>* TParamCtrlMap::Place(int32_t Kind, int32_t Number, bool Grow)
{
    if (auto* single = Single(Kind)) return single;
    TCCMappings* list = Numbered(Kind);
    if (!list || Number < 0 || Number >= NumberLimit(Kind)) return nullptr;
    if (size_t(Number) >= list->size()) {
        if (!Grow) return nullptr;
        size_t n = list->size();
        while (n <= size_t(Number))
            n += kNumberedGrowth;
        list->resize(n);
    }
    return &(*list)[size_t(Number)];
}

void TParamCtrlMap::Clear()
{
    CCs.clear();
    RPNs.clear();
    NRPNs.clear();
    KeyPressure.reset();
    ChannelPressure.reset();
    PitchBend.reset();
    UsedCCs.clear();
    UsedRPNs.clear();
    UsedNRPNs.clear();
    Changed();
}

void TParamCtrlMap::Changed()
{
    if (UpdateCount == 0) Rebuild(true);
}

// Counts down nested updates and rebuilds when the outermost one ends, so a batch of edits costs
// one rebuild and one notice to Owner. A surplus call at zero does nothing.
void TParamCtrlMap::EndUpdate()
{
    if (UpdateCount > 0 && --UpdateCount == 0) Rebuild(true);
}

// Refreshes everything derived from the entries. The Used lists hold pairs of number and target
// index in ascending order: two active targets on number 7 give (7,0) and (7,1). Erasing a target
// or moving an entry makes such pairs stale, so any edit of that sort has to lead here.
void TParamCtrlMap::Rebuild(bool Notify)
{
    if (UpdateCount != 0) return;
    auto fill = [](TCCMappings& list, TUsedCCIndexArray& used) {
        used.clear();
        for (size_t n = 0; n < list.size(); ++n) {
            if (!list[n]) continue;
            auto& targets = list[n]->Targets;
            for (size_t i = 0; i < targets.size(); ++i)
                if (targets[i].Active()) {
                    targets[i].ComputeFloats();
                    used.push_back({int32_t(n), int32_t(i)});
                }
        }
    };
    fill(CCs, UsedCCs);
    fill(RPNs, UsedRPNs);
    fill(NRPNs, UsedNRPNs);
    // The single kinds need only their floats; Write goes through their Targets directly, without
    // an index list.
    for (auto* single : {&KeyPressure, &ChannelPressure, &PitchBend})
        if (*single)
            for (auto& t : (*single)->Targets)
                if (t.Active()) t.ComputeFloats();
    if (Notify && Owner) {
        Owner->ControllerMapChanged();
        Owner->MarkModifiedAndRefreshTracks();
    }
}

// Accepts the numbered kinds only and compares SubTarget as well, so one controller can drive
// several subtargets of the same Target. An exact repeat returns the mapping already there. The
// returned pointer holds only until Targets next changes in size.
TParamCtrl* TParamCtrlMap::AddSubMapping(int32_t Kind, uint8_t TargetKind, int32_t Number, int32_t Target,
                                         int32_t SubTarget)
{
    if (!Numbered(Kind)) return nullptr;
    auto* place = Place(Kind, Number, true);
    if (!place) return nullptr;
    if (!*place) *place = std::make_unique<TCCMapping>();
    auto& targets = (*place)->Targets;
    auto it = std::find_if(targets.begin(), targets.end(), [&](const TParamCtrl& c) {
        return c.TargetKind == TargetKind && c.Target == Target && c.SubTarget == SubTarget;
    });
    if (it == targets.end()) {
        targets.emplace_back();
        it = targets.end() - 1;
    }
    it->TargetKind = TargetKind;
    it->Target = Target;
    it->SubTarget = SubTarget;
    Changed();
    return &*it;
}

// A repeated kind and target returns the existing mapping with its other settings kept, whatever
// its SubTarget. Changed runs before the caller receives the pointer, so a range set through it
// reaches the floats only at the next rebuild; Read covers this by rebuilding after all records
// are stored.
TParamCtrl* TParamCtrlMap::AddMapping(int32_t Kind, uint8_t TargetKind, int32_t Number, int32_t Target)
{
    auto* place = Place(Kind, Number, true);
    if (!place) return nullptr;
    if (!*place) *place = std::make_unique<TCCMapping>();
    auto& targets = (*place)->Targets;
    auto it = std::find_if(targets.begin(), targets.end(),
                           [&](const TParamCtrl& c) { return c.TargetKind == TargetKind && c.Target == Target; });
    if (it == targets.end()) {
        targets.emplace_back();
        it = targets.end() - 1;
    }
    it->TargetKind = TargetKind;
    it->Target = Target;
    Changed();
    return &*it;
}

// Never creates or grows anything, so nullptr covers an unknown kind, a number outside the array
// and an empty slot alike. Ignoring Number for single kinds matters for channel pressure, whose
// events carry the pressure there.
TCCMapping* TParamCtrlMap::GetController(int32_t Kind, int32_t Number) const
{
    if (auto* single = Single(Kind)) return single->get();
    const TCCMappings* list = Numbered(Kind);
    if (!list || Number < 0 || size_t(Number) >= list->size()) return nullptr;
    return (*list)[size_t(Number)].get();
}

TParamCtrl* TParamCtrlMap::GetMapping(int32_t Kind, int32_t Number, int32_t Index) const
{
    TCCMapping* entry = GetController(Kind, Number);
    if (!entry || Index < 0 || size_t(Index) >= entry->Targets.size()) return nullptr;
    return &entry->Targets[size_t(Index)];
}

void TParamCtrlMap::ClearController(int32_t Kind, int32_t Number)
{
    auto* place = Place(Kind, Number, false);
    if (!place || !*place) return;
    // Empties the slot but keeps it in the array, so higher numbers keep their index.
    place->reset();
    Changed();
}

void TParamCtrlMap::DeleteMapping(int32_t Kind, int32_t Number, int32_t Index)
{
    TCCMapping* entry = GetController(Kind, Number);
    if (!entry || Index < 0 || size_t(Index) >= entry->Targets.size()) return;
    // Later targets move down one index. The entry and its label survive the loss of the last
    // target, and ApplyEvent then treats the controller as unmapped.
    entry->Targets.erase(entry->Targets.begin() + Index);
    Changed();
}

// Moves the whole entry, label included, and leaves the source slot empty. A move onto itself is
// refused before any prompt, and an occupied destination is replaced only after confirmation. If
// the new number is out of range, the result is false and the source is untouched.
bool TParamCtrlMap::MoveController(int32_t Kind, int32_t Number, int32_t NewKind, int32_t NewNumber)
{
    auto* from = Place(Kind, Number, false);
    if (!from || !*from || (Kind == NewKind && Number == NewNumber)) return false;
    if (GetController(NewKind, NewNumber) &&
        !ConfirmYesNo("Moving mapping to already allocated mapping index, overwrite?"))
        return false;
    auto* to = Place(NewKind, NewNumber, true);
    if (!to) return false;
    // Growing the destination array may have moved the source's place.
    from = Place(Kind, Number, false);
    *to = std::move(*from);
    Changed();
    return true;
}

// Finds an empty slot, growing a full array by up to 12: a full CC array of 120 slots becomes 128
// and yields 120. A single kind gives 0 when empty and -1 when taken. Nothing is reserved, so a
// second call returns the same number until a mapping is added there.
int32_t TParamCtrlMap::FirstFreeNumber(int32_t Kind)
{
    if (auto* single = Single(Kind)) return *single ? -1 : 0;
    TCCMappings* list = Numbered(Kind);
    if (!list) return -1;
    const size_t limit = Kind == cards::kKindCC ? kCCNumbers : cards::kMaxFreeNumberSpace;
    for (size_t i = 0; i < list->size() && i < limit; ++i)
        if (!(*list)[i]) return int32_t(i);
    if (list->size() >= limit) return -1;
    const size_t old = list->size();
    list->resize(std::min(old + kFreeGrowth, limit));
    return int32_t(old);
}

int32_t TParamCtrlMap::MapToFree(int32_t Kind, uint8_t TargetKind, int32_t Target)
{
    TCCMappings& list = *Numbered(Kind);
    size_t n = 0;
    // Ends at the first empty slot or one past the end. In the second case AddMapping grows the
    // array, so a full array of 10 yields number 10.
    while (n < list.size() && list[n])
        ++n;
    if (n > size_t(cards::kMaxRPNNumber)) return -1;
    TParamCtrl* c = AddMapping(Kind, TargetKind, int32_t(n), Target);
    c->Automatic = 1;
    return int32_t(n);
}

// Call it with no update open, because the numbered mappings are found through the Used lists.
// Inactive targets of those kinds are therefore not stored, while the single kinds write all their
// Targets. Returns the number of bytes written.
int64_t TParamCtrlMap::Write(TStream& Stream) const
{
    const int64_t start = Stream.Position();
    WriteTag(Stream, kTag);
    WriteInt16(Stream, cards::kCtrlMapVersion);
    auto writeUsed = [&](const TCCMappings& list, const TUsedCCIndexArray& used) {
        WriteInt32(Stream, int32_t(used.size()));
        for (const auto& u : used)
            WriteRecord(Stream, u.Number, list[size_t(u.Number)]->Targets[size_t(u.Index)]);
    };
    writeUsed(CCs, UsedCCs);
    writeUsed(RPNs, UsedRPNs);
    writeUsed(NRPNs, UsedNRPNs);
    const std::pair<int32_t, const std::unique_ptr<TCCMapping>*> singles[] = {
        {cards::kKindChannelPressure, &ChannelPressure},
        {cards::kKindKeyPressure, &KeyPressure},
        {cards::kKindPitchBend, &PitchBend}};
    for (const auto& [kind, entry] : singles) {
        // A zero byte stands for a missing entry, which works only while no kind constant of these
        // three is zero.
        if (!*entry) {
            WriteByte(Stream, 0);
            continue;
        }
        WriteByte(Stream, uint8_t(kind));
        WriteInt32(Stream, int32_t((*entry)->Targets.size()));
        for (const auto& c : (*entry)->Targets)
            WriteRecord(Stream, 0, c);
    }
    // Labels come after all mappings because ParseBody attaches them to entries that must exist by
    // then. The counting pass and the writing pass need the same blank test, or the count would
    // not match the labels that follow.
    for (const TCCMappings* list : {&CCs, &RPNs, &NRPNs}) {
        int32_t n = 0;
        for (const auto& e : *list)
            n += e && !TrimBlanks(e->Label).empty();
        WriteInt32(Stream, n);
        for (size_t i = 0; i < list->size(); ++i)
            if ((*list)[i] && !TrimBlanks((*list)[i]->Label).empty()) {
                WriteInt16(Stream, int16_t(i));
                WriteTrimmedStr16(Stream, (*list)[i]->Label);
            }
    }
    for (const auto& [kind, entry] : singles) {
        if (!*entry || TrimBlanks((*entry)->Label).empty()) {
            WriteByte(Stream, 0);
            continue;
        }
        WriteByte(Stream, uint8_t(kind));
        WriteTrimmedStr16(Stream, (*entry)->Label);
    }
    return Stream.Position() - start;
}

void TParamCtrlMap::ParseBody(TStream& s, int16_t version)
{
    for (int32_t kind : {cards::kKindCC, cards::kKindRPN, cards::kKindNRPN}) {
        const int32_t n = ReadCount(s, kMinRecordBytes, "controller map: count beyond the data");
        for (int32_t i = 0; i < n; ++i) {
            const Record r = ReadRecord(s, version);
            // A number no controller has is dropped rather than growing the array to it.
            if (TParamCtrl* c = AddMapping(kind, r.Ctrl.TargetKind, r.Number, r.Ctrl.Target)) StoreRest(*c, r.Ctrl);
        }
    }
    for (int i = 0; i < 3; ++i) {
        const uint8_t kind = ReadByte(s);
        if (kind == 0) continue;
        const int32_t n = ReadCount(s, kMinRecordBytes, "controller map: count beyond the data");
        for (int32_t j = 0; j < n; ++j) {
            // The record is read in full even if AddMapping refuses the kind, which keeps the
            // stream aligned for the next one. Its number is not used; single kinds pass 0.
            const Record r = ReadRecord(s, version);
            if (TParamCtrl* c = AddMapping(kind, r.Ctrl.TargetKind, 0, r.Ctrl.Target)) StoreRest(*c, r.Ctrl);
        }
    }
    for (int32_t kind : {cards::kKindCC, cards::kKindRPN, cards::kKindNRPN}) {
        // A label takes at least four bytes, two of them for the number.
        const int32_t n = ReadCount(s, 4, "controller map: count beyond the data");
        for (int32_t i = 0; i < n; ++i) {
            const int16_t number = ReadInt16(s);
            const std::string label = ReadStr16(s);
            if (TCCMapping* e = GetController(kind, number)) e->Label = CutLabel(label);
        }
    }
    for (int i = 0; i < 3; ++i) {
        const uint8_t kind = ReadByte(s);
        if (kind == 0) continue;
        const std::string label = ReadStr16(s);
        if (TCCMapping* e = GetController(kind, 0)) e->Label = CutLabel(label);
    }
}

// Returns the bytes consumed, or 0 when the tag is not found. The staged map has no owner, so
// parsing notifies nobody, and an exception leaves this map as it was and the stream back at its
// start.
int64_t TParamCtrlMap::Read(TStream& Stream)
{
    const int64_t start = Stream.Position();
    if (!ReadTagIf(Stream, kTag)) return 0;
    TParamCtrlMap staged(nullptr);
    // Stays open on purpose of the transfer: TakeFrom moves only the entries, and the EndUpdate on
    // this map builds the Used lists and floats from them.
    staged.BeginUpdate();
    try {
        const int16_t version = ReadInt16(Stream);
        staged.ParseBody(Stream, version);
    } catch (...) {
        Stream.SetPosition(start);
        throw;
    }
    BeginUpdate();
    TakeFrom(staged);
    EndUpdate();
    return Stream.Position() - start;
}

void TParamCtrlMap::TakeFrom(TParamCtrlMap& o)
{
    CCs = std::move(o.CCs);
    RPNs = std::move(o.RPNs);
    NRPNs = std::move(o.NRPNs);
    KeyPressure = std::move(o.KeyPressure);
    ChannelPressure = std::move(o.ChannelPressure);
    PitchBend = std::move(o.PitchBend);
    Changed();
}

bool TParamCtrlMap::LoadFromFile(const std::string& Path)
{
    try {
        TMemoryStream s;
        s.LoadFromFile(Path);
        // Without the tag Read gives 0, so the result is false and the current map stays. Only
        // stream errors are reported here; other exceptions pass to the caller.
        return Read(s) > 0;
    } catch (const EStreamError& e) {
        ShowErrorMessage("Could not read the controller map " + Path + ": " + e.what());
        return false;
    }
}

bool TParamCtrlMap::SaveToFile(const std::string& Path) const
{
    TMemoryStream s;
    Write(s);
    if (s.SaveToFile(Path)) return true;
    ShowErrorMessage("Could not write the controller map " + Path + ".");
    return false;
}

namespace {
constexpr char kMapSection[] = "CCMAPS";
constexpr char kMapFolderKey[] = "CURRENTDIR";

plat::FileDialogOptions MapDialogOptions(const std::string& title)
{
    plat::FileDialogOptions o;
    o.title = title;
    o.defaultExt = "ccm";
    o.filter = "CC Maps(*.ccm)|*.ccm";
    o.initialDir = IniReadStr(kMapSection, kMapFolderKey, "");
    return o;
}
} // namespace

bool TParamCtrlMap::ChooseMapFile(bool ForSaving, std::string& File)
{
    auto o = MapDialogOptions(ForSaving ? "Save Controller Map..." : "Load Controller Map...");
    o.overwritePrompt = ForSaving;
    o.mustExist = !ForSaving;
    auto& ui = plat::CurrentUserInterface();
    if (!(ForSaving ? ui.ChooseSaveFile(o, File) : ui.ChooseOpenFile(o, File))) return false;
    // Reached only once a file was chosen, so a cancelled dialog keeps the remembered folder.
    IniWriteStr(kMapSection, kMapFolderKey, ExtractFilePath(File));
    return true;
}

bool TParamCtrlMap::LoadDialog()
{
    std::string file;
    return ChooseMapFile(false, file) && LoadFromFile(file);
}

bool TParamCtrlMap::SaveDialog()
{
    std::string file;
    return ChooseMapFile(true, file) && SaveToFile(file);
}

// The entry's own label wins; otherwise the first target alone names it, even if there are more. A
// parameter falls back from its name to its control label and then to a fixed word, as does an
// index outside the attached parameters.
std::string TParamCtrlMap::DescribeTarget(const TCCMapping& Entry) const
{
    std::string text = TrimBlanks(Entry.Label);
    if (text.empty() && !Entry.Targets.empty()) {
        const TParamCtrl& c = Entry.Targets.front();
        switch (c.TargetKind) {
        case cards::kTargetParameter:
            if (Owner && c.Target >= 0 && c.Target < Owner->AttachedInfoCount) {
                const TParamInfo& info = Owner->ParamInfo(c.Target);
                text = !info.Name.empty() ? info.Name : !info.ControlLabel.empty() ? info.ControlLabel : "Reserved";
            } else {
                text = "Reserved";
            }
            break;
        case cards::kTargetController:
            ControllerName(c.Target, text);
            if (text.empty()) text = "CC " + std::to_string(c.Target);
            break;
        case cards::kTargetAlias:
            text = "Alias";
            break;
        case cards::kTargetSubTarget:
            if (Owner) text = Owner->GetInputName(c.Target, c.SubTarget);
            break;
        }
    }
    return text.empty() ? "NoTarget???" : text;
}

// Numbered kinds produce the number, an equals sign and the description, such as 7=Alias; a single
// kind gives the bare description. Empty slots are skipped, so a line's position is not the
// controller number.
void TParamCtrlMap::ListControllers(int32_t Kind, std::vector<std::string>& Strings) const
{
    if (const auto* single = Single(Kind)) {
        if (*single) Strings.push_back(DescribeTarget(**single));
        return;
    }
    if (const TCCMappings* list = Numbered(Kind))
        for (size_t i = 0; i < list->size(); ++i)
            if ((*list)[i]) Strings.push_back(std::to_string(i) + "=" + DescribeTarget(*(*list)[i]));
}

// Scales by the width of the event's data. RPN and NRPN values have 14 bits, so 16383 gives 1.
// Pitch bend is signed: -8191 gives 0, 0 gives 0.5 and 8191 gives 1, while -8192 falls just below
// 0 and is caught by the clamp in Map.
float TParamCtrlMap::EventInput(const TCardMidiEvent& e)
{
    switch (e.Kind) {
    case cards::kKindRPN:
    case cards::kKindNRPN:
        return e.Value / 16383.0f;
    case cards::kKindChannelPressure:
        return e.Number / 127.0f;
    case cards::kKindPitchBend:
        return (e.Value / 8191.0f + 1) / 2;
    default:
        return e.Value / 127.0f;
    }
}

// Hands the event to HandleProgramController only if the controller has no targets at all. An
// entry whose targets are all inactive still counts as mapped, and the event then has no effect.
void TParamCtrlMap::ApplyEvent(const TCardMidiEvent& Event)
{
    const TCCMapping* entry = GetController(Event.Kind, Event.Number);
    if (!entry || entry->Targets.empty()) {
        if (Owner) Owner->HandleProgramController(Event);
        return;
    }
    const float x = EventInput(Event);
    for (const TParamCtrl& c : entry->Targets) {
        if (!c.Active()) continue;
        const float y = c.Map(x);
        if (c.TargetKind != cards::kTargetParameter) {
            Owner->ApplyControllerTarget(c, y, Event);
            continue;
        }
        if (c.Target >= Owner->ParameterCount) continue;
        // Integer mode passes on the raw event value, so range, curve and ripple play no part. A
        // value outside Min..Max is dropped rather than clamped: for a parameter from 0 to 4, a 5
        // changes nothing.
        if (c.MapAsInteger) {
            const TParamInfo& info = Owner->ParamInfo(c.Target);
            if (Event.Value >= info.Min && Event.Value <= info.Max) Owner->SetParameter(c.Target, Event.Value);
        } else {
            Owner->SetParameterNormalized(c.Target, y);
        }
    }
}
