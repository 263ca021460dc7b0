#include "structure/design_presets.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/application.h"
#include "foundation/conversions.h"
#include "foundation/file_utils.h"
#include "foundation/stream_helpers.h"
#include "platform/user_interface.h"
#include "spmodules/gui_control.h"
#include "spmodules/switch_modules.h"
#include "structure/designer_hooks.h"
#include "structure/sp_list.h"
#include "structure/sp_master.h"

namespace {

int32_t gPresetSaved = sct::kNoPresetIndex;
int32_t gPresetLoaded = sct::kNoPresetIndex;

// Sets an index for the length of one save or load, exceptions included.
class IndexScope {
public:
    IndexScope(int32_t& Index, int32_t Value) : FIndex(Index) { FIndex = Value; }
    ~IndexScope() { FIndex = sct::kNoPresetIndex; }
    IndexScope(const IndexScope&) = delete;
    IndexScope& operator=(const IndexScope&) = delete;

private:
    int32_t& FIndex;
};

int64_t BytesLeft(TStream& S) { return S.Remaining(); }

void WriteName(TStream& S, const std::string& Name)
{
    WriteInt32(S, int32_t(Name.size()));
    S.WriteBuffer(Name.data(), int64_t(Name.size()));
}

// An int32 length and its characters; the length is bounded by what the stream holds.
bool ReadName(TStream& S, std::string& Name)
{
    if (BytesLeft(S) < 4) return false;
    const int32_t Length = ReadInt32(S);
    if (Length < 0 || Length > BytesLeft(S)) return false;
    Name.resize(size_t(Length));
    S.ReadBuffer(Name.data(), Length);
    return true;
}

struct PresetRecord {
    int32_t Id = 0;
    int64_t Offset = 0;
    int32_t Length = 0;
};

// The records up to the end mark, leaving the stream after it; false for a short or damaged
// block, so nothing is applied from it.
bool ScanRecords(TStream& S, std::vector<PresetRecord>& Records)
{
    for (;;) {
        if (BytesLeft(S) < 4) return false;
        const int32_t Id = ReadInt32(S);
        if (Id == sct::kPresetEndMark) return true;
        if (BytesLeft(S) < 4) return false;
        const int32_t Length = ReadInt32(S);
        if (Length < 0 || Length > BytesLeft(S)) return false;
        Records.push_back({Id, S.Position(), Length});
        S.Seek(Length, soCurrent);
    }
}

// A stored preset's head and records, leaving the stream after its end mark; false for a damaged
// block, which nothing is read from.
bool ScanPreset(TStream& S, int16_t& Version, std::vector<PresetRecord>& Records)
{
    std::string Name;
    if (!ReadTagIf(S, "PcCk") || BytesLeft(S) < 2) return false;
    Version = ReadInt16(S);
    return ReadName(S, Name) && ScanRecords(S, Records);
}

// The position a switch takes from its record's value, as the control stores it: a value in
// range units before the block's version 2, a normalised one since.
int32_t StoredPosition(const TSPSwitchBase& Switch, float Stored, int16_t Version)
{
    const float Low = Switch.Minimum, High = Switch.Maximum;
    float Normalized = Stored;
    if (Version < sct::kPresetBlockVersion) Normalized = High == Low ? 0.0f : (Stored - Low) * (1.0f / (High - Low));
    if (std::isnan(Normalized)) Normalized = 0.0f;
    return RoundF(Low + (High - Low) * std::clamp(Normalized, 0.0f, 1.0f));
}

// Whether applying the preset moves a switch that routes at compile time, read from its bytes
// alone: nothing is loaded into the design. A damaged preset moves nothing, as it loads nothing.
bool MovesASwitch(TSPList& Level, sct::TSPXPreset& Preset)
{
    Preset.Seek(0, soBeginning);
    int16_t Version = 0;
    std::vector<PresetRecord> Records;
    bool Moves = false;
    if (ScanPreset(Preset, Version, Records)) {
        for (const PresetRecord& r : Records) {
            const auto* Switch = dynamic_cast<const TSPSwitchBase*>(Level.FindProcessor(r.Id));
            if (!Switch || !Switch->RoutesAtCompile() || r.Length < 4) continue;
            const uint32_t Bits = LoadLE32(Preset.Memory() + r.Offset);
            float Stored;
            std::memcpy(&Stored, &Bits, sizeof Stored);
            if (StoredPosition(*Switch, Stored, Version) != Switch->Position()) {
                Moves = true;
                break;
            }
        }
    }
    Preset.Seek(0, soBeginning);
    return Moves;
}

std::string PresetName(const std::string& Name)
{
    const std::string Trimmed = fnd::TrimBlanks(Name);
    return Trimmed.empty() ? "Untitled" : Trimmed;
}

} // namespace

namespace sct {

int32_t PresetBeingSaved() { return gPresetSaved; }
int32_t PresetBeingLoaded() { return gPresetLoaded; }

TSPXPreset& TSPXPresets::Add()
{
    FItems.push_back(std::make_unique<TSPXPreset>());
    return *FItems.back();
}

void TSPXPresets::Delete(int32_t Index)
{
    if (!Valid(Index)) return;
    FItems.erase(FItems.begin() + Index);
    Changed();
}

void TSPXPresets::WriteToStream(TStream& S) const
{
    WriteTag(S, "SpPs");
    WriteInt16(S, kPresetListVersion);
    WriteInt32(S, Count());
    for (const auto& p : FItems) {
        WriteName(S, p->Name);
        WriteInt32(S, int32_t(p->Size()));
        S.WriteBuffer(p->Memory(), p->Size());
    }
}

bool TSPXPresets::ReadFromStream(TStream& S)
{
    const int64_t Start = S.Position();
    if (!ReadTagIf(S, "SpPs")) return true;
    std::vector<std::unique_ptr<TSPXPreset>> Read;
    const auto Fail = [&] {
        S.Seek(Start, soBeginning);
        return false;
    };
    if (BytesLeft(S) < 6) return Fail();
    ReadInt16(S);
    const int32_t Count = ReadInt32(S);
    // Every preset takes at least its two counts.
    if (Count < 0 || Count > BytesLeft(S) / 8) return Fail();
    for (int32_t i = 0; i < Count; ++i) {
        auto p = std::make_unique<TSPXPreset>();
        if (!ReadName(S, p->Name) || BytesLeft(S) < 4) return Fail();
        const int32_t Bytes = ReadInt32(S);
        if (Bytes < 0 || Bytes > BytesLeft(S)) return Fail();
        if (Bytes > 0) p->CopyFrom(S, Bytes);
        p->Seek(0, soBeginning);
        Read.push_back(std::move(p));
    }
    for (auto& p : Read)
        FItems.push_back(std::move(p));
    return true;
}

} // namespace sct

// ---- the level's presets ----

int32_t TSPList::CurrentProgram()
{
    sct::HostCard* Host = Root().FMaster ? Root().FMaster->Host() : nullptr;
    return Host ? Host->CurrentProgram() : 0;
}

int64_t TSPList::WritePreset(TStream& S, int32_t Index, bool WithoutName)
{
    const int64_t Start = S.Position();
    WriteTag(S, "PcCk");
    WriteInt16(S, sct::kPresetBlockVersion);
    if (!WithoutName) {
        std::string Name = "Untitled";
        if (FPresets.Valid(Index))
            Name = fnd::TrimBlanks(FPresets.Get(Index).Name);
        else if (FPresets.Valid(gPresetSaved))
            Name = fnd::TrimBlanks(FPresets.Get(gPresetSaved).Name);
        WriteName(S, Name);
    }
    WritePresetValues(S, Index);
    WriteInt32(S, sct::kPresetEndMark);
    return S.Position() - Start;
}

void TSPList::WritePresetValues(TStream& S, int32_t Program)
{
    for (auto& p : FProcessors) {
        if (p->IsPanelControl()) {
            WriteInt32(S, p->ProcessorID);
            const int64_t LengthAt = S.Position();
            WriteInt32(S, 0);
            p->WritePresetData(S, int16_t(Program));
            const int64_t End = S.Position();
            S.Seek(LengthAt, soBeginning);
            WriteInt32(S, int32_t(End - LengthAt - 4));
            S.Seek(End, soBeginning);
        } else if (auto* Owner = dynamic_cast<sct::NestedOwner*>(p.get()); Owner && Owner->InParentPanel()) {
            Owner->NestedLevel().WritePresetValues(S, Program);
        }
    }
}

int64_t TSPList::ReadPreset(TStream& S, int32_t Index, bool WithoutName)
{
    const int64_t Start = S.Position();
    const auto Fail = [&] {
        S.Seek(Start, soBeginning);
        return int64_t(0);
    };
    if (!ReadTagIf(S, "PcCk") || BytesLeft(S) < 2) return Fail();
    const int16_t Version = ReadInt16(S);
    std::string Name;
    if (!WithoutName && !ReadName(S, Name)) return Fail();
    if (!ReadPresetValues(S, Index, Version)) return Fail();
    if (!WithoutName && FPresets.Valid(gPresetLoaded)) FPresets.Get(gPresetLoaded).Name = Name;
    return S.Position() - Start;
}

bool TSPList::ReadPresetValues(TStream& S, int32_t Program, int16_t Version)
{
    std::vector<PresetRecord> Records;
    if (!ScanRecords(S, Records)) return false;
    const int64_t End = S.Position();
    TSPMaster* M = Root().FMaster;
    if (M) M->BeginLoad();
    for (const PresetRecord& r : Records) {
        TSPBAse* p = FindProcessor(r.Id);
        if (!p || r.Length < 1) continue;
        // The processor sees its own record only, so it can neither over-read nor stray.
        S.Seek(r.Offset, soBeginning);
        TMemoryStream Data;
        Data.CopyFrom(S, r.Length);
        Data.Seek(0, soBeginning);
        try {
            if (Version >= sct::kPresetBlockVersion)
                p->ReadPresetData(Data, int16_t(Program));
            else if (auto* Control = dynamic_cast<TSPGuiControl*>(p))
                Control->ReadOldPresetData(Data, int16_t(Program));
        } catch (const EReadError&) {
        }
    }
    S.Seek(End, soBeginning);
    if (M) {
        M->EndLoad();
        M->CompileIfPending();
    }
    return true;
}

bool TSPList::ApplyPreset(int32_t Index)
{
    TSPMaster* M = Root().FMaster;
    const bool Valid = FPresets.Valid(Index);
    // A switch the preset moves reroutes the design: a copy of it as it is now plays through the
    // compile, so the card is heard with the old preset until the new one is ready.
    const bool Moves = Valid && MovesASwitch(*this, FPresets.Get(Index));
    if (M && Moves && M->LoadBesideStandIn([this, Index] { LoadPresetStream(Index); })) {
        CurrentPreset = Index;
        PresetsChanged();
        return true;
    }
    // Where blocks run elsewhere the card fades out and they leave the design alone, so the notes
    // end and the values change with no lock held: a window thread descheduled meanwhile costs the
    // rack no block.
    if (M && Valid && M->HoldForRebuild()) {
        // Whatever happens below, the card's blocks get the design back.
        struct Release {
            TSPMaster& Master;
            ~Release() { Master.ReleaseHold(); }
        } release{*M};
        M->AllNotesOff(true);
        const int32_t Pending = M->PendingCompiles;
        M->BeginLoad();
        LoadPresetStream(Index);
        M->EndLoad();
        CurrentPreset = Index;
        // A switch set where it already was asks for a compile that would route nothing anew.
        if (!Moves && Pending == 0) M->PendingCompiles = 0;
        // Values alone leave the compiled design as it is; a switch they moved reroutes it.
        if (M->PendingCompiles > 0) {
            if (M->BeginRebuild()) {
                M->FinishRebuild();
            } else {
                M->ReleaseHold();
                M->Recompile();
            }
        }
        M->ReleaseHold();
        PresetsChanged();
        return true;
    }
    // The notes end under the card's lock: the voices they reset are the ones its block plays.
    if (M) {
        M->BeginUpdate();
        M->AllNotesOff(true);
    }
    if (Valid) {
        // The values only: the compile they ask for runs once, below.
        if (M) M->BeginLoad();
        LoadPresetStream(Index);
        if (M) M->EndLoad();
        CurrentPreset = Index;
        if (M) M->Compile();
        PresetsChanged();
    }
    if (M) M->EndUpdate();
    return Valid;
}

std::vector<std::string> TSPList::PresetsToPrograms(const std::function<bool(int32_t)>& MakeCurrent)
{
    std::vector<std::string> Names;
    for (int32_t i = 0; i < FPresets.Count() && MakeCurrent(i); ++i) {
        std::string Name = sct::TrimSpaces(FPresets.Get(i).Name);
        if (Name.empty()) continue;
        ApplyPreset(i);
        Names.resize(size_t(i) + 1);
        Names[size_t(i)] = std::move(Name);
    }
    return Names;
}

void TSPList::LoadPresetStream(int32_t Index)
{
    if (!FPresets.Valid(Index)) return;
    sct::TSPXPreset& Preset = FPresets.Get(Index);
    Preset.Seek(0, soBeginning);
    IndexScope Loading(gPresetLoaded, Index);
    ReadPreset(Preset, -1, false);
}

bool TSPList::SavePresetDialog(int32_t Index)
{
    std::string Name = FPresets.Valid(Index) ? PresetName(FPresets.Get(Index).Name) : "Untitled";
    if (!FPresets.Valid(Index)) Index = -1;
    bool AsNew = false;
    auto* Dialog = sct::DesignerHooks().SavePreset;
    if (!Dialog || !Dialog(*this, Name, Index, AsNew)) return false;
    if (AsNew || !FPresets.Valid(Index)) {
        FPresets.Add();
        Index = FPresets.Count() - 1;
    }
    sct::TSPXPreset& Target = FPresets.Get(Index);
    Target.Name = PresetName(Name);
    StoreCurrentValues(Index);
    CurrentPreset = Index;
    PresetsChanged();
    return true;
}

void TSPList::StoreCurrentValues(int32_t Index)
{
    IndexScope Saving(gPresetSaved, Index);
    TMemoryStream Block;
    WritePreset(Block, -1, false);
    sct::TSPXPreset& Target = FPresets.Get(Index);
    Target.Clear();
    Target.WriteBuffer(Block.Memory(), Block.Size());
    Target.Seek(0, soBeginning);
}

bool TSPList::DeletePreset(int32_t Index)
{
    if (!FPresets.Valid(Index)) return false;
    if (!fnd::TrimBlanks(FPresets.Get(Index).Name).empty() && !ConfirmYesNo("Delete preset. Sure?")) return false;
    FPresets.Delete(Index);
    return true;
}

void TSPList::ClearPresets()
{
    if (!ConfirmYesNo("Clear all presets ?")) return;
    FPresets.Clear();
    PresetsChanged();
}

void TSPList::ResaveAllPresets()
{
    const int32_t Remembered = CurrentPreset;
    for (int32_t i = 0; i < FPresets.Count(); ++i) {
        ApplyPreset(i);
        // The values just applied live in the current program, not in program i.
        StoreCurrentValues(i);
    }
    ApplyPreset(Remembered);
}

void TSPList::GetPresetNames(std::vector<std::string>& Names) const
{
    for (int32_t i = 0; i < FPresets.Count(); ++i) {
        char Number[16];
        std::snprintf(Number, sizeof Number, "%3d", i);
        Names.push_back(std::string(Number) + "-" + FPresets.Get(i).Name);
    }
}

void TSPList::FillPresetMenu(TMenuItemModel& Menu, const std::function<void(const TMenuItemModel&)>& Handler)
{
    if (FPresets.Count() == 0) {
        auto Item = std::make_unique<TMenuItemModel>();
        Item->Caption = "No Presets Defined";
        Item->Hint = "No presets defined for this panel";
        Menu.Add(std::move(Item));
        return;
    }
    std::vector<std::string> Names;
    GetPresetNames(Names);
    for (int32_t i = 0; i < int32_t(Names.size()); ++i) {
        auto Item = std::make_unique<TMenuItemModel>();
        Item->Caption = Names[size_t(i)];
        Item->Tag = i;
        Item->Hint = "Apply this preset";
        Item->OnClick = Handler;
        Menu.Add(std::move(Item));
    }
}

void TSPList::PresetsChanged() { OnPresetsChanged.Fire(); }

namespace sct {

int32_t PresetListeners::Add(std::function<void()> Listener)
{
    static std::atomic<int32_t> gNextId{1};
    const int32_t Id = gNextId++;
    FListeners.emplace_back(Id, std::move(Listener));
    return Id;
}

void PresetListeners::Remove(int32_t Id)
{
    std::erase_if(FListeners, [Id](const auto& Entry) { return Entry.first == Id; });
}

void PresetListeners::Fire() const
{
    std::vector<int32_t> Ids;
    for (const auto& Entry : FListeners)
        Ids.push_back(Entry.first);
    for (const int32_t Id : Ids) {
        const auto It = std::find_if(FListeners.begin(), FListeners.end(), [Id](const auto& e) { return e.first == Id; });
        // A copy: the listener may remove itself while it runs.
        if (It != FListeners.end() && It->second) std::function<void()>(It->second)();
    }
}

} // namespace sct

void TSPList::ReplaceIDInPresets(int32_t Old, int32_t New)
{
    for (int32_t i = 0; i < FPresets.Count(); ++i) {
        sct::TSPXPreset& Preset = FPresets.Get(i);
        Preset.Seek(0, soBeginning);
        int16_t Version = 0;
        std::vector<PresetRecord> Records;
        // A damaged preset is left as it is; it reads nothing when applied either.
        if (ScanPreset(Preset, Version, Records))
            for (const PresetRecord& r : Records)
                if (r.Id == Old) StoreLE32(Preset.Memory() + r.Offset - 8, uint32_t(New));
        Preset.Seek(0, soBeginning);
    }
}

void TSPList::RemoveDuplicateOldPresetIDs(sct::TOldPresets& Records)
{
    for (sct::TOldPresetRecord& r : Records) {
        if (fnd::TrimBlanks(r.Name).empty()) continue;
        auto& v = r.Values;
        std::vector<std::pair<int32_t, float>> Kept;
        for (size_t i = 0; i < v.size(); ++i) {
            bool Later = false;
            for (size_t j = i + 1; j < v.size() && !Later; ++j)
                Later = v[j].first == v[i].first;
            if (!Later) Kept.push_back(v[i]);
        }
        v = std::move(Kept);
    }
}

void TSPList::ImportOldPresets(const sct::TOldPresets& Records)
{
    FPresets.Clear();
    for (const sct::TOldPresetRecord& r : Records) {
        const std::string Name = fnd::TrimBlanks(r.Name);
        if (Name.empty()) continue;
        sct::TSPXPreset& Preset = FPresets.Add();
        Preset.Name = Name;
        WriteTag(Preset, "PcCk");
        WriteInt16(Preset, sct::kOldPresetBlockVersion);
        WriteName(Preset, Name);
        for (const auto& [Id, Value] : r.Values) {
            WriteInt32(Preset, Id);
            WriteInt32(Preset, 4);
            WriteFloat(Preset, Value);
        }
        WriteInt32(Preset, sct::kPresetEndMark);
        Preset.Seek(0, soBeginning);
    }
}
