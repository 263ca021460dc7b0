/*
 * Owns the modules of one level of the design and forms a tree with the levels nested inside
 * custom modules. FProcessors owns the modules, while FCustom and FIds hold bare pointers that
 * must go before a module is freed. FIds lists the modules of this level and of those below it, so
 * attaching, removing or renumbering a module updates the index of each level up to the root.
 * Modules come in through AttachProcessor, whether new, read or pasted. Voice settings, messages
 * and the compile steps start from here too, and copy and paste pass through a clipboard file.
 */
#include "structure/sp_list.h"

#include "spmodules/gui_control.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <random>

#include "foundation/folders.h"
#include "foundation/streams.h"
#include "platform/atomic_file.h"
#include "spmodules/channel_modules.h"
#include "structure/design_lists.h"
#include "structure/design_panel.h"
#include "structure/module_factory.h"
#include "structure/sp_master.h"

namespace {

constexpr int32_t kCascadeStep = 12;
constexpr int32_t kCascadeStart = 12;
constexpr int32_t kCascadeMargin = 20;
constexpr int32_t kPasteShift = 6;

// Draws from 0 to kIdRange - 1 with a generator seeded once from the clock. The number may already
// be in use; NewProcessorID does that test.
int32_t DrawId()
{
    static std::mt19937 generator(uint32_t(std::chrono::steady_clock::now().time_since_epoch().count()));
    return int32_t(std::uniform_int_distribution<int32_t>(0, sct::kIdRange - 1)(generator));
}

// Starts false, so a clipboard file that already lies on disk is not pasted until the flag is set.
std::atomic<bool> gClipboardWritten{false};

// A module added or deleted on its own is an edit: its compile waits for the end, where a copy of
// the design plays through it while the card plays, and the rack's lock is held only for the
// change itself. Within another change it is a part of that one, locked as that one is.
class ChangeScope {
public:
    // The kind of change is decided once and kept in FEdit, because the master's lock state may
    // differ by the time the scope ends, and the end must match the beginning.
    explicit ChangeScope(TSPMaster* Master)
        : FMaster(Master), FEdit(Master && Master->LockCount == 0 && !Master->IsLoading())
    {
        if (FEdit)
            FMaster->BeginEdit();
        else if (FMaster)
            FMaster->BeginUpdate();
    }
    ~ChangeScope()
    {
        if (FEdit)
            FMaster->EndEdit();
        else if (FMaster)
            FMaster->EndUpdate();
    }
    ChangeScope(const ChangeScope&) = delete;
    ChangeScope& operator=(const ChangeScope&) = delete;

private:
    TSPMaster* FMaster;
    bool FEdit;
};

// Several modules may share an ID, so erasing by key would take the others out as well. Just the
// entry of this module goes; if there is none, nothing happens.
void EraseEntry(std::unordered_multimap<int32_t, TSPBAse*>& Ids, int32_t Id, const TSPBAse* Module)
{
    const auto [first, last] = Ids.equal_range(Id);
    for (auto it = first; it != last; ++it)
        if (it->second == Module) {
            Ids.erase(it);
            return;
        }
}

} // namespace

namespace sct {

std::string ClipboardFile() { return DataFolder + "work/SCD/SPClipboard.tmp"; }
bool ClipboardWritten() { return gClipboardWritten.load(); }
void SetClipboardWritten(bool Flag) { gClipboardWritten.store(Flag); }

} // namespace sct

TSPList::TSPList(TSPMaster* Master, TSPList* Parent)
    : FMaster(Master), FParent(Parent), FVoices(std::make_unique<TSPVoices>())
{
    // Points to this level's own manager or to that of an ancestor, but never owns it.
    // GetVoiceManager makes the choice again when the voice setting changes.
    FEffectiveVoices = FVoices.get();
    FPresets.OnChange = [this] { PresetsChanged(); };
}

TSPList::~TSPList()
{
    // Child panels showing this level go with it; a top panel only stops signing off.
    for (TSPPanel* Panel : std::vector<TSPPanel*>(FPanels)) {
        // The loop runs over a copy of FPanels, so a panel that takes itself off the list during
        // these calls does not disturb it.
        Panel->LevelGone();
        if (TSPPanel* Parent = Panel->Parent()) Parent->DropChildPanel(*Panel);
    }
    FreeProcessors();
}

void TSPList::SetOwners(TSPMaster* Master, TSPList* Parent)
{
    FMaster = Master;
    FParent = Parent;
}

// Reaches the whole tree below this level, while SetOwners changes one level. The parents stay as
// they are.
void TSPList::SetMasterOfTree(TSPMaster* Master)
{
    FMaster = Master;
    for (auto& p : FProcessors)
        if (TSPList* nested = NestedOf(*p)) nested->SetMasterOfTree(Master);
}

TDSPRateInfo& TSPList::RateInfo() { return FMaster ? FMaster->DesignRate() : DefaultRateInfo; }

const spm::DesignState* TSPList::State() { return FMaster ? &FMaster->State() : nullptr; }

TSPList& TSPList::Root()
{
    TSPList* l = this;
    while (l->FParent)
        l = l->FParent;
    return *l;
}

// Null for a module without an inner level; walks over the tree use this to decide where to go
// down.
TSPList* TSPList::NestedOf(TSPBAse& Module)
{
    auto* owner = dynamic_cast<sct::NestedOwner*>(&Module);
    return owner ? &owner->NestedLevel() : nullptr;
}

// The root has depth 0, the level inside a custom module on the root has depth 1.
int32_t TSPList::Depth() const
{
    int32_t depth = 0;
    for (const TSPList* l = FParent; l; l = l->FParent)
        ++depth;
    return depth;
}

bool TSPList::CreateProcessor(TProcessorInfo& Info)
{
    // A custom module placed here would open a level at Depth() + 1, so a level that is already at
    // the limit refuses it.
    if (Info.TypeId == sct::kCustomProcessorType && Depth() >= kMaxNestingDepth) {
        LastError = "Custom processors nest at most " + std::to_string(kMaxNestingDepth) + " levels deep";
        return false;
    }
    // The host's ports are counted, not this level's modules, so an output module on another level
    // also blocks a second one.
    if (Info.TypeId == kOutputChannelType && FMaster && FMaster->Host() && FMaster->Host()->OutputPortCount() > 0) {
        LastError = "The design already has a stereo output module";
        return false;
    }
    auto module = sct::CreateModule(Info.TypeId, LastError);
    if (!module) return false;
    return AttachProcessor(std::move(module), Info);
}

// Places new modules in a cascade and wraps each axis on its own. On a panel 100 wide the
// positions run 12, 24 and so on to 72; the next, 84, is beyond 100 - 20 and starts again at 12.
// The tests before use catch a panel that has become smaller since the last call.
void TSPList::PlaceOnPanel(TSPBAse& P)
{
    if (PanelWidth - kCascadeStep < CascadeX) CascadeX = kCascadeStart;
    P.PanelLeft = CascadeX;
    if (PanelHeight - kCascadeStep < CascadeY) CascadeY = kCascadeStart;
    P.PanelTop = CascadeY;
    CascadeX += kCascadeStep;
    if (PanelWidth - kCascadeMargin < CascadeX) CascadeX = kCascadeStart;
    CascadeY += kCascadeStep;
    if (PanelHeight - kCascadeMargin < CascadeY) CascadeY = kCascadeStart;
}

// Takes over the module and fills in Info.Processor, and for a new module Info.ID. A new module
// gets a fresh ID and a cascade position in place of the given panel position; one that is read
// keeps what the file says, except for an ID that clashes in a paste.
bool TSPList::AttachProcessor(std::unique_ptr<TSPBAse> Module, TProcessorInfo& Info)
{
    TSPBAse& p = *Module;
    p.BoxLeft = Info.X;
    p.BoxTop = Info.Y;
    p.PanelLeft = Info.PanelX;
    p.PanelTop = Info.PanelY;
    if (Info.NewProcessor) {
        Info.ID = Root().NewProcessorID();
        p.SetProcessorID(Info.ID);
        PlaceOnPanel(p);
    } else {
        p.Description = Info.Description;
        p.Name = Info.Name;
        if (PasteMode) {
            p.BoxLeft += kPasteShift;
            p.BoxTop += kPasteShift;
            p.SetSelected(true);
            bool duplicated = false;
            TSPBAse* clash = OwnWithID(Info.ID, duplicated);
            // With several modules of that ID, OwnWithID returns null, so the first in order is
            // taken as the clash.
            if (duplicated) {
                const auto first = std::find_if(FProcessors.begin(), FProcessors.end(),
                                                [&](const auto& q) { return q->ProcessorID == Info.ID; });
                clash = first->get();
            }
            if (clash) {
                const int32_t fresh = Root().NewProcessorID();
                // Connections in the pasted data still name the old ID. If 70 is taken and the
                // copy becomes 912, the entry 70 to 912 lets FindProcessorMapped lead them to the
                // copy.
                IDMap.emplace(Info.ID, fresh);
                // The original is deselected so that the pasted modules are the ones left
                // selected.
                clash->SetSelected(false);
                p.SetProcessorID(fresh);
            } else {
                // With no clash on this level the ID stays. One that is taken on another level is
                // settled by FixDuplicateIDs at the end of the read.
                p.SetProcessorID(Info.ID);
            }
        } else {
            p.SetProcessorID(Info.ID);
        }
    }
    p.ModuleType = Info.TypeId;
    if (FMaster) p.SetInfo(RateInfo());
    p.Level = this;
    Info.Processor = p.GetSelf();
    if (TSPList* nested = NestedOf(p)) {
        nested->SetOwners(FMaster, this);
        nested->OwnerModule = &p;
    }
    // Must come after the ID and Level are set: the ID is the key, and OwnWithID tells this
    // level's modules from nested ones by Level. A custom module brings the entries of its inner
    // level along.
    IndexModule(p);
    // p stays valid, as the move hands over the pointer and not the module itself.
    FProcessors.push_back(std::move(Module));
    if (auto* owner = dynamic_cast<sct::NestedOwner*>(OwnerModule)) owner->ModuleAttached(p, Info.NewProcessor);
    if (p.ModuleType == sct::kCustomProcessorType) FCustom.push_back(&p);
    sct::HostCard* host = FMaster ? FMaster->Host() : nullptr;
    if (host && p.ModuleType == kOutputChannelType) host->AddOutputPort(p);
    if (host && p.ModuleType == kInputChannelType) host->AddInputPort(p);
    return true;
}

TSPBAse* TSPList::AddProcessor(int32_t TypeId, int32_t X, int32_t Y, const std::string& Name)
{
    // Kept because a failed attempt must leave the flag as it was. It is put back after the inner
    // block, when the end of the change can no longer touch it.
    const bool modified = FMaster && FMaster->Modified;
    TProcessorInfo info;
    bool made = false;
    {
        ChangeScope change(FMaster);
        info.X = X;
        info.Y = Y;
        info.TypeId = TypeId;
        info.NewProcessor = true;
        made = CreateProcessor(info);
        // The palette offers one fader type under two names: the name picks its look.
        if (auto* control = made ? dynamic_cast<TSPGuiControl*>(info.Processor) : nullptr) {
            if (Name == "Knob") control->Slider = false;
            if (Name == "Fader") control->Slider = true;
        }
        if (made && FMaster) {
            FMaster->Changed();
            FMaster->NotifyParametersChanged();
            FMaster->Compile();
            FMaster->Modified = true;
        }
    }
    // A module that could not be made changed nothing.
    if (!made && FMaster) FMaster->Modified = modified;
    return made ? info.Processor : nullptr;
}

// Deletes a module of this level itself; one on a nested level gives false. Among several with the
// same ID the first goes. With Lock false no change is opened here, though the compile at the end
// still runs.
bool TSPList::DeleteProcessor(const TProcessorInfo& Info, bool Lock)
{
    bool duplicated = false;
    const TSPBAse* own = OwnWithID(Info.ID, duplicated);
    if (!own && !duplicated) return false;
    auto it = std::find_if(FProcessors.begin(), FProcessors.end(),
                           [&](const auto& q) { return duplicated ? q->ProcessorID == Info.ID : q.get() == own; });
    if (it == FProcessors.end()) return false;
    // Lives to the end of the function, so the removal and the compile fall into one change.
    std::optional<ChangeScope> change;
    if (Lock && FMaster) change.emplace(FMaster);
    TSPBAse& p = **it;
    sct::HostCard* host = FMaster ? FMaster->Host() : nullptr;
    if (host && (p.ModuleType == kOutputChannelType || p.ModuleType == kInputChannelType)) host->RemovePortOf(p);
    // Noted now, because p no longer exists when it is needed below.
    const bool parametersChange = p.ModuleType == sct::kCustomProcessorType;
    auto* owner = dynamic_cast<sct::NestedOwner*>(OwnerModule);
    // The owner, the module, the root, the lists and the index let go in turn while the module
    // still exists. UnindexModule needs its ID and its inner level, so it has to run before the
    // erase.
    if (owner) owner->ModuleDetaching(p);
    p.Notify(this, 4, 0, 0, 0);
    if (auto* Control = dynamic_cast<TSPGuiControl*>(&p)) Root().ForgetControl(*Control);
    std::erase(FCustom, &p);
    UnindexModule(p);
    FProcessors.erase(it);
    if (owner) owner->ModuleDetached();
    if (FMaster) {
        if (parametersChange) {
            FMaster->Changed();
            FMaster->NotifyParametersChanged();
        }
        FMaster->Compile();
    }
    Root().SendTree(sct::kMessageNothing);
    return true;
}

// Adds the module and its inner modules to this level and each ancestor. A custom module with
// three inner modules, placed at depth 1, gives four new entries in each of two indexes.
void TSPList::IndexModule(TSPBAse& Module)
{
    const TSPList* nested = NestedOf(Module);
    for (TSPList* l = this; l; l = l->FParent) {
        l->FIds.emplace(Module.ProcessorID, &Module);
        if (nested) l->FIds.insert(nested->FIds.begin(), nested->FIds.end());
    }
}

// Undoes IndexModule. The module must still exist and carry the ID it is listed under.
void TSPList::UnindexModule(TSPBAse& Module)
{
    const TSPList* nested = NestedOf(Module);
    for (TSPList* l = this; l; l = l->FParent) {
        EraseEntry(l->FIds, Module.ProcessorID, &Module);
        if (nested)
            for (const auto& [id, m] : nested->FIds)
                EraseEntry(l->FIds, id, m);
    }
}

// Called when the module already has its new ID; Old is the key to remove. A module not yet listed
// is ignored, since IndexModule will enter it under the ID it has by then.
void TSPList::ProcessorIDChanged(TSPBAse& Module, int32_t Old)
{
    const auto [first, last] = FIds.equal_range(Old);
    if (std::none_of(first, last, [&](const auto& e) { return e.second == &Module; })) return;
    for (TSPList* l = this; l; l = l->FParent) {
        EraseEntry(l->FIds, Old, &Module);
        l->FIds.emplace(Module.ProcessorID, &Module);
    }
}

// The index also holds nested modules, so Level filters them out. A null result has two meanings:
// with Duplicated false there is no such module here, with true there are several.
TSPBAse* TSPList::OwnWithID(int32_t Id, bool& Duplicated) const
{
    TSPBAse* found = nullptr;
    Duplicated = false;
    const auto [first, last] = FIds.equal_range(Id);
    for (auto it = first; it != last; ++it)
        if (it->second->Level == this) {
            if (found) {
                Duplicated = true;
                return nullptr;
            }
            found = it->second;
        }
    return found;
}

TSPBAse* TSPList::FindProcessor(int32_t Id)
{
    const auto [first, last] = FIds.equal_range(Id);
    if (first == last) return nullptr;
    if (std::next(first) == last) return first->second->GetSelf();
    // A duplicated id (a file read before its ids are repaired): the first in the tree's order.
    return FindProcessorInOrder(Id);
}

// Depth first: a module comes before its inner modules, and those before its next neighbour.
TSPBAse* TSPList::FindProcessorInOrder(int32_t Id)
{
    for (auto& p : FProcessors) {
        if (p->ProcessorID == Id) return p->GetSelf();
        if (TSPList* nested = NestedOf(*p))
            if (TSPBAse* found = nested->FindProcessorInOrder(Id)) return found;
    }
    return nullptr;
}

// During a paste the renumbered copy is preferred to the original that kept the ID. With no entry,
// or when the mapped module is missing, the plain ID is used.
TSPBAse* TSPList::FindProcessorMapped(int32_t Id)
{
    if (const auto mapped = IDMap.find(Id); mapped != IDMap.end())
        if (TSPBAse* p = FindProcessor(mapped->second)) return p;
    return FindProcessor(Id);
}

void TSPList::FreeProcessors()
{
    // The card's ports show the channel modules: they let go before the modules are freed.
    if (sct::HostCard* host = FMaster ? FMaster->Host() : nullptr)
        for (const auto& p : FProcessors)
            if (p->ModuleType == kOutputChannelType || p->ModuleType == kInputChannelType) host->RemovePortOf(*p);
    // Ancestors list these modules too and would be left with dangling pointers. Nested levels
    // freed by the last clear come through here in turn and find their entries already gone.
    for (TSPList* l = FParent; l; l = l->FParent)
        for (const auto& [id, m] : FIds)
            EraseEntry(l->FIds, id, m);
    FIds.clear();
    FCustom.clear();
    FProcessors.clear();
}

// Draws until the number is unused in the whole tree. Nothing reserves the result, so give it to a
// module before asking for another. An IdSource must come to a free number at some point, or the
// loop does not end.
int32_t TSPList::NewProcessorID()
{
    TSPList& root = Root();
    TSPMaster* m = root.FMaster;
    int32_t r = 0;
    do {
        r = m && m->IdSource ? m->IdSource() : DrawId();
    } while (!root.IDIsFree(r, nullptr));
    return r;
}

// An ID with no entries is free. With Excluded null a single entry makes it taken.
bool TSPList::IDIsFree(int32_t Id, const TSPList* Excluded) const
{
    // Excluded's own modules do not count; the levels nested in it do.
    const auto [first, last] = FIds.equal_range(Id);
    return std::all_of(first, last, [&](const auto& e) { return Excluded && e.second->Level == Excluded; });
}

void TSPList::CollectProcessorsWithID(int32_t Id, std::vector<TSPBAse*>& Found)
{
    for (auto& p : FProcessors) {
        if (p->ProcessorID == Id) Found.push_back(p.get());
        if (TSPList* nested = NestedOf(*p)) nested->CollectProcessorsWithID(Id, Found);
    }
}

// Nested levels go first, then this one. A module here whose ID is also used outside this level's
// own modules gets a new ID, while a holder elsewhere in the design keeps its own. So run on a
// copy, it changes the copy.
void TSPList::FixDuplicateIDs()
{
    for (TSPBAse* c : FCustom)
        if (TSPList* nested = NestedOf(*c)) nested->FixDuplicateIDs();
    TSPList& root = Root();
    for (size_t i = 0; i < FProcessors.size(); ++i) {
        const int32_t id = FProcessors[i]->ProcessorID;
        if (root.IDIsFree(id, this)) continue;
        std::vector<TSPBAse*> found;
        // Most often one of them is here, the other elsewhere; several here go in the tree's order.
        if (const auto [first, last] = FIds.equal_range(id); first != last && std::next(first) == last)
            found.push_back(first->second);
        else
            CollectProcessorsWithID(id, found);
        // The list is complete before the first ID changes, because a new ID moves entries in
        // FIds.
        for (TSPBAse* p : found) {
            const int32_t old = p->ProcessorID;
            p->SetProcessorID(NewProcessorID());
            // Presets refer to modules by ID and would lose this one otherwise.
            ReplaceIDInPresets(old, p->ProcessorID);
        }
    }
}

bool TSPList::HasSelection() const
{
    return std::any_of(FProcessors.begin(), FProcessors.end(), [](const auto& p) { return p->Selected; });
}

void TSPList::DeleteSelected()
{
    // One edit round the whole run; the scope in DeleteProcessor becomes part of it.
    if (FMaster) FMaster->BeginEdit();
    size_t i = 0;
    while (i < FProcessors.size()) {
        if (!FProcessors[i]->Selected) {
            ++i;
            continue;
        }
        TProcessorInfo info;
        info.ID = FProcessors[i]->ProcessorID;
        // The index is not moved on, as the next module has slipped into this place.
        DeleteProcessor(info, true);
    }
    if (FMaster) FMaster->EndEdit();
}

// Reaches a module first and then the modules inside it. The loop goes by index and reads the size
// each time, so it stays valid if a notified module adds another.
bool TSPList::Broadcast(int32_t Code, int32_t A, int32_t B, int32_t C)
{
    for (size_t i = 0; i < FProcessors.size(); ++i) {
        TSPBAse& p = *FProcessors[i];
        p.Visiting = false;
        p.Notify(this, Code, A, B, C);
        if (TSPList* nested = NestedOf(p)) nested->Broadcast(Code, A, B, C);
        p.Visiting = false;
    }
    return true;
}

// The message goes to levels, each before those below it, while Broadcast goes to modules.
void TSPList::SendTree(int32_t Message, int32_t A, int32_t B, TDSPRateInfo* P)
{
    HandleLevelMessage(Message, A, B, P);
    for (TSPBAse* c : FCustom)
        if (TSPList* nested = NestedOf(*c)) nested->SendTree(Message, A, B, P);
}

void TSPList::HandleLevelMessage(int32_t Message, int32_t A, int32_t B, TDSPRateInfo* P)
{
    switch (Message) {
    case sct::kMessageTakeVoices: {
        // Manager and count are settled before the broadcasts, so a module that asks its level in
        // answer sees the new values. Broadcast enters nested levels and SendTree then visits them
        // too, so a module at depth 2 may hear this three times and has to bear repeats.
        FEffectiveVoices = GetVoiceManager();
        if (FUseParentVoices && FParent) FVoiceCount = FParent->GetVoiceCount();
        Broadcast(13);
        Broadcast(15, 0, 0, FVoiceCount);
        FEffectiveVoices->SetPolyphony(FVoiceCount);
        if (OnVoicesChanged) OnVoicesChanged();
        break;
    }
    case sct::kMessageVoiceCount:
        FVoices->SetPolyphony(A);
        break;
    case sct::kMessageRateInfo:
        // Without rate data the message does nothing.
        if (P) {
            FVoices->SetInfo(*P);
            Broadcast(11);
        }
        break;
    default:
        break;
    }
}

void TSPList::CollectByType(int32_t TypeId, std::vector<TSPBAse*>& Found)
{
    for (auto& p : FProcessors) {
        if (p->ModuleType == TypeId) {
            Found.push_back(p.get());
            // A match is not searched any further: asking for custom modules gives those on this
            // level, not the ones inside them.
            continue;
        }
        if (TSPList* nested = NestedOf(*p)) nested->CollectByType(TypeId, Found);
    }
}

namespace {

// Looks at the given level alone and does not enter nested ones; the four compile steps below
// share it.
template <class F> void EachOutputModule(std::vector<std::unique_ptr<TSPBAse>>& Processors, F Fn)
{
    for (auto& p : Processors)
        if (p->ModuleType == kOutputChannelType) Fn(*p);
}

} // namespace

void TSPList::MarkLiveFromOutputs()
{
    EachOutputModule(FProcessors, [](TSPBAse& o) { o.MarkLive(0, false); });
}

void TSPList::CompileOutputs()
{
    // One pair of work data serves the output modules of this run, and nothing carries over to the
    // next compile.
    TSPCompileData data;
    TSPCompileProcData proc;
    EachOutputModule(FProcessors, [&](TSPBAse& o) { o.CompileChannel(data, proc); });
}

void TSPList::MarkFeedback()
{
    EachOutputModule(FProcessors, [](TSPBAse& o) { o.MarkFeedbackConnections(); });
}

void TSPList::BuildProcessLists()
{
    EachOutputModule(FProcessors, [](TSPBAse& o) { o.BuildProcessList(); });
}

// Follows the parents up to the first level with a setting of its own. GetVoiceManager takes the
// same path, and the two must agree on the level they stop at.
int32_t TSPList::GetVoiceCount() const
{
    if (FUseParentVoices && FParent) return FParent->GetVoiceCount();
    return FVoiceCount;
}

TSPVoices* TSPList::GetVoiceManager()
{
    if (FUseParentVoices && FParent) return FParent->GetVoiceManager();
    return FVoices.get();
}

void TSPList::CollectVoiceManagers(std::vector<TSPVoices*>& List)
{
    for (TSPBAse* c : FCustom)
        if (TSPList* nested = NestedOf(*c)) nested->CollectVoiceManagers(List);
    // Tested after the nested levels are visited, since a level that shares its parent's voices
    // may contain one with its own. The shared manager is added by the level that owns it.
    if (FUseParentVoices && FParent) return;
    // Each level owns its manager and is visited once: no search of the list, which made
    // compiling thousands of custom processors side by side quadratic.
    List.push_back(FVoices.get());
}

// VoicesComboChange reads this order back. With the parent entry index 4 means 4 voices; without
// it index 4 means 5.
void TSPList::FillVoiceItems(bool IsRoot, std::vector<std::string>& Items) const
{
    Items.clear();
    if (!IsRoot && FParent) Items.push_back("Parent=" + std::to_string(FParent->GetVoiceCount()) + " Voices");
    for (int i = 1; i <= spm::kMaxVoices; ++i)
        Items.push_back(std::to_string(i));
}

// Takes back a failed read, from the end so that earlier modules keep their places. Unlike
// DeleteProcessor it opens no change and does not compile. A negative index drops nothing.
void TSPList::DropProcessorsFrom(int32_t Index)
{
    sct::HostCard* host = FMaster ? FMaster->Host() : nullptr;
    while (ProcessorCount() > Index && Index >= 0) {
        TSPBAse& p = *FProcessors.back();
        if (host && (p.ModuleType == kOutputChannelType || p.ModuleType == kInputChannelType)) host->RemovePortOf(p);
        p.Notify(this, 4, 0, 0, 0);
        std::erase(FCustom, &p);
        UnindexModule(p);
        FProcessors.pop_back();
    }
}

// ReadSelection expects this order: four version bytes, modules, connections. The data is built in
// memory first, so a stream error leaves an existing file as it was.
bool TSPList::WriteSelectionToFile(const std::string& FileName, bool SelectedOnly)
{
    TMemoryStream s;
    try {
        s.WriteBuffer(sct::kDesignListVersion, 4);
        sct::WriteModules(s, *this, SelectedOnly);
        sct::WriteConnections(s, *this);
    } catch (const EStreamError& e) {
        LastError = e.what();
        return false;
    }
    const auto& bytes = s.Bytes();
    if (!plat::WriteFileAtomically(FileName,
                                   std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
        LastError = "Cannot write " + FileName;
        return false;
    }
    return true;
}

bool TSPList::ReadFromFile(const std::string& FileName)
{
    TMemoryStream s;
    try {
        s.LoadFromFile(FileName);
    } catch (const EStreamError& e) {
        LastError = e.what();
        return false;
    }
    return ReadSelection(s);
}

bool TSPList::ReadSelection(TStream& S)
{
    const int32_t before = ProcessorCount();
    try {
        char version[4];
        S.ReadBuffer(version, 4);
        const std::string v(version, 4);
        sct::ReadModules(S, *this, v);
        try {
            sct::ReadConnections(S, *this);
        } catch (...) {
            // If the connections cannot be read, the modules just added go again. A stream error
            // then ends as false with LastError set; other exceptions pass on to the caller.
            DropProcessorsFrom(before);
            throw;
        }
    } catch (const EStreamError& e) {
        LastError = e.what();
        return false;
    }
    // Comes after the connections, which are read while the modules still carry the IDs given at
    // reading.
    FixDuplicateIDs();
    AppendControlIndexes();
    return true;
}

void TSPList::CopySelection()
{
    if (!HasSelection()) return;
    // The start-up creates the folder; a data folder set up since then may lack it.
    std::error_code ignored;
    // A failure here is ignored because the write below then fails and sets LastError.
    std::filesystem::create_directories(std::filesystem::path(sct::ClipboardFile()).parent_path(), ignored);
    if (WriteSelectionToFile(sct::ClipboardFile(), true)) sct::SetClipboardWritten(true);
}

void TSPList::CutSelection()
{
    CopySelection();
    if (sct::ClipboardWritten()) DeleteSelected();
}

void TSPList::Paste()
{
    if (!sct::ClipboardWritten()) return;
    if (FMaster) FMaster->BeginEdit();
    // The map belongs to a single paste. An entry left over would lead later lookups through
    // FindProcessorMapped to the wrong module.
    IDMap.clear();
    PasteMode = true;
    ReadFromFile(sct::ClipboardFile());
    PasteMode = false;
    IDMap.clear();
    if (FMaster) FMaster->EndEdit();
}

void TSPList::VoicesComboChange(int32_t ItemIndex)
{
    if (FMaster) FMaster->BeginUpdate();
    const bool nested = !FRoot && FParent;
    // On a nested level the first entry, or no choice, means the parent's voices. On the root an
    // index of -1 becomes 0 and is raised to 1 voice.
    if (nested && ItemIndex <= 0) {
        FUseParentVoices = true;
        FVoiceCount = FParent->GetVoiceCount();
    } else {
        FUseParentVoices = false;
        FVoiceCount = std::clamp(nested ? ItemIndex : ItemIndex + 1, 1, spm::kMaxVoices);
        FVoices->SetPolyphony(FVoiceCount);
    }
    FEffectiveVoices = GetVoiceManager();
    // Sent after the fields are set, since nested levels that share these voices read the new
    // count from here.
    SendTree(sct::kMessageTakeVoices);
    if (FMaster) {
        FMaster->Compile();
        // Switching between own and parent voices changes which managers are in use, so the master
        // gathers them anew.
        FMaster->CollectVoiceManagers();
        FMaster->EndUpdate();
    }
}
