// The order of a design's controllers, which is the order of its parameters, their MIDI
// numbers, and the host card's access to parameter values.

#include <algorithm>

#include "foundation/text_conversions.h"
#include "spmodules/gui_control.h"
#include "structure/designer_hooks.h"
#include "structure/level_walks.h"
#include "structure/sp_list.h"
#include "structure/sp_master.h"

namespace {

// Faders, switches and multi-switches: the controls that drive a value.
TSPGuiControl* AsController(TSPBAse& Module) { return dynamic_cast<TSPGuiController*>(&Module); }

void SortByOrder(std::vector<TSPGuiControl*>& List)
{
    std::stable_sort(List.begin(), List.end(),
                     [](const TSPGuiControl* a, const TSPGuiControl* b) { return a->ControlOrder < b->ControlOrder; });
}

} // namespace

TSPList* TSPList::PanelNestedOf(TSPBAse& Module)
{
    auto* Owner = dynamic_cast<sct::NestedOwner*>(&Module);
    return Owner && Owner->InParentPanel() ? &Owner->NestedLevel() : nullptr;
}

void TSPList::AppendControllers(std::vector<TSPGuiControl*>& List, bool OnlyInPresets)
{
    for (auto& p : FProcessors) {
        if (TSPGuiControl* c = AsController(*p)) {
            if (!OnlyInPresets || c->InPresets) List.push_back(c);
        } else if (TSPList* Nested = PanelNestedOf(*p)) {
            Nested->AppendControllers(List, OnlyInPresets);
        }
    }
}

void TSPList::CollectControllers(std::vector<TSPGuiControl*>& List, bool OnlyInPresets)
{
    AppendControllers(List, OnlyInPresets);
    SortByOrder(List);
}

void TSPList::CollectControllersExcept(std::vector<TSPGuiControl*>& List, const TSPList* Skipped)
{
    if (this == Skipped) return;
    for (auto& p : FProcessors) {
        if (TSPGuiControl* c = AsController(*p))
            List.push_back(c);
        else if (TSPList* Nested = PanelNestedOf(*p))
            Nested->CollectControllersExcept(List, Skipped);
    }
    SortByOrder(List);
}

void TSPList::CountControllers(int32_t& Counter)
{
    std::vector<TSPGuiControl*> List;
    AppendControllers(List, true);
    Counter += int32_t(List.size());
}

bool TSPList::ControlIndexIsFree(int32_t Index)
{
    bool Free = true;
    for (auto& p : FProcessors) {
        if (TSPGuiControl* c = AsController(*p); c && c->ControlOrder == Index) Free = false;
        if (TSPList* Nested = NestedOf(*p); Nested && !Nested->ControlIndexIsFree(Index)) Free = false;
    }
    return Free;
}

int32_t TSPList::FirstFreeControlIndex()
{
    TSPList& R = Root();
    int32_t n = 0;
    R.CountControllers(n);
    for (int32_t i = 0; i < n; ++i)
        if (R.ControlIndexIsFree(i)) return i;
    return n;
}

TSPGuiControl* TSPList::FindControlIndexClash(TSPGuiControl& Controller)
{
    std::vector<TSPGuiControl*> List;
    Root().AppendControllers(List, true);
    for (TSPGuiControl* c : List)
        if (c != &Controller && c->ControlOrder == Controller.ControlOrder) return c;
    return nullptr;
}

void TSPList::AppendControlIndexes()
{
    std::vector<TSPGuiControl*> Outside;
    Root().CollectControllersExcept(Outside, this);
    std::vector<TSPGuiControl*> Own;
    CollectControllers(Own, false);
    int32_t Next = int32_t(Outside.size());
    for (TSPGuiControl* c : Own)
        c->SetControlIndex(Next++);
}

void TSPList::NumberControls(int32_t& Counter)
{
    for (auto& p : FProcessors) {
        if (TSPGuiControl* c = AsController(*p)) c->SetControlIndex(Counter++);
        if (TSPList* Nested = NestedOf(*p)) Nested->NumberControls(Counter);
    }
}

void TSPList::OrderToMidiNumbers()
{
    TSPMaster* M = Root().FMaster;
    if (M) M->BeginEdit();
    EachGuiControl([](TSPGuiControl& c) { c.MidiNumberFromOrder(); });
    if (M) M->EndEdit();
}

void TSPList::EditControlOrders()
{
    auto* Dialog = sct::DesignerHooks().EditControlOrders;
    if (Dialog) Dialog(*this);
    TSPMaster* M = Root().FMaster;
    if (!M) return;
    M->BeginUpdate();
    M->BeginEdit();
    M->EndEdit();
    M->EndUpdate();
}

std::string TSPList::FormatParameter(int32_t Kind, float Value, float Maximum, float Minimum)
{
    sct::HostCard* Host = FMaster ? FMaster->Host() : nullptr;
    return Host ? Host->FormatParameter(Kind, Value, Maximum, Minimum)
                : DesignLevel::FormatParameter(Kind, Value, Maximum, Minimum);
}

void TSPList::Recompile(bool PropertiesApplied)
{
    if (FMaster) FMaster->RequestRecompile(PropertiesApplied);
}

void TSPList::CollectControlMidiNumbers(std::vector<int32_t>& Numbers)
{
    Root().EachGuiControl([&](TSPGuiControl& c) { Numbers.push_back(c.MidiNumber); });
}

int32_t TSPList::FirstFreeMidiNumber()
{
    std::vector<int32_t> Used;
    CollectControlMidiNumbers(Used);
    return spm::LowestUnusedMidiNumber(Used);
}

void TSPList::SetParameterFromPanel(TSPBAse& Control, int32_t Index, float Value)
{
    TSPMaster* M = Root().FMaster;
    sct::HostCard* Host = M ? M->Host() : nullptr;
    if (Host && Index >= 0 && Host->SetParameterAutomated(Index, Value)) return;
    // No card takes it (a control that is no parameter): the level stores it itself, under the
    // card's lock, as its change reaches what the card's block reads.
    auto* c = dynamic_cast<TSPGuiControl*>(&Control);
    if (!c) return;
    TSPMasterUpdate Update(M);
    c->SetNormalized(-1, Value);
}

// ---- the master's parameter list ----

void TSPMaster::NumberParameters()
{
    FParameters.clear();
    FRoot->CollectControllers(FParameters, false);
    for (size_t i = 0; i < FParameters.size(); ++i)
        FParameters[i]->ParameterIndex = int32_t(i) + ParameterBase;
}

void TSPMaster::ResolveControlIndex(TSPGuiControl& Controller)
{
    int32_t n = 0;
    FRoot->CountControllers(n);
    const int32_t c = Controller.ControlOrder;
    if (c < 0 || c >= n) {
        Controller.SetControlIndex(FRoot->FirstFreeControlIndex());
        return;
    }
    if (!FRoot->FindControlIndexClash(Controller)) return;
    const int32_t b = FRoot->FirstFreeControlIndex();
    const int32_t d = c < b ? 1 : (b < c ? -1 : 0);
    if (d == 0) return;
    const int32_t Lo = std::min(c, b);
    const int32_t Hi = std::max(c, b);
    std::vector<TSPGuiControl*> All;
    FRoot->CollectControllers(All, false);
    for (TSPGuiControl* Other : All)
        if (Other != &Controller && Other->ControlOrder >= Lo && Other->ControlOrder <= Hi)
            Other->SetControlIndex(Other->ControlOrder + d);
}

void TSPMaster::RenumberControlsForVersion(const std::string& Version)
{
    if (SafeStrToFloat(Version.substr(0, 4)) >= SafeStrToFloat("1.07")) return;
    int32_t Counter = 0;
    FRoot->NumberControls(Counter);
}

TSPGuiControl* TSPMaster::Parameter(int32_t N) const
{
    return N >= 0 && N < int32_t(FParameters.size()) ? FParameters[size_t(N)] : nullptr;
}

int32_t TSPMaster::CurrentProgram() const { return FHost ? FHost->CurrentProgram() : 0; }

void TSPMaster::SetParameterValue(int32_t Program, int32_t N, float Value)
{
    if (TSPGuiControl* c = Parameter(N)) c->SetValue(Program, Value);
}

void TSPMaster::SetParameterNormalized(int32_t Program, int32_t N, float Value)
{
    if (TSPGuiControl* c = Parameter(N)) c->SetNormalized(Program, Value);
}

bool TSPMaster::StoreParameter(int32_t Program, int32_t N, float Value, bool Normalized)
{
    TSPGuiControl* c = Parameter(N);
    if (!c) return false;
    const bool stored = Normalized ? c->StoreNormalized(Program, Value) : c->StoreValue(Program, Value);
    // The open panel shows the value now; the sound follows at the card's next block.
    if (stored) c->Invalidate(false);
    return stored;
}

void TSPMaster::ParameterValueChanged(int32_t N)
{
    if (TSPGuiControl* c = Parameter(N)) c->ValueChanged();
}

float TSPMaster::GetParameterValue(int32_t Program, int32_t N)
{
    TSPGuiControl* c = Parameter(N);
    return c ? c->GetValue(Program) : 0.0f;
}

float TSPMaster::GetParameterNormalized(int32_t Program, int32_t N)
{
    TSPGuiControl* c = Parameter(N);
    return c ? c->GetNormalized(Program) : 0.0f;
}
