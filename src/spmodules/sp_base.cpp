/*
 * Keeps a graph of sound modules wired together and works out how signals move through it. A wire
 * is stored twice, once on the destination's input and once on the source's output, and the port
 * code changes both halves together. Marking passes then walk from inputs back to sources and sort
 * the wires: critical inputs are pulled through getters, while the rest become listeners that
 * receive pushed values. The passes share Visiting, PassCounter and CachedResult, so a flag or
 * count left over from one pass changes the answer of the next. Reset comes first, then marking,
 * then the lists built from the marks.
 */
#include "spmodules/sp_base.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "foundation/hot_code.h"
#include "foundation/signal_blocks.h"
#include "platform/user_interface.h"

namespace {

// These free functions give getters one plain signature; a getter pairs such a function with the
// module to call. The call inside is virtual, so an override of GetOutputSample in a derived class
// is what runs.
int32_t SampleGetterOf(TSPBAse& Self, TSPSampleRequest& Request) { return Self.GetOutputSample(Request); }
// The value travels back in Request; the 0 only fills the return type shared with the sample
// getters.
int32_t ValueGetterOf(TSPBAse& Self, TSPSampleRequest& Request)
{
    Self.GetOutputValue(Request);
    return 0;
}
int32_t ZeroGetterOf(TSPBAse& Self, TSPSampleRequest& Request) { return Self.ZeroSampleGetter(Request); }
void BlockGetterOf(TSPBAse& Self, TSPBlockRequest& Request) { Self.GetOutputBlock(Request); }
void EmptyGetterOf(TSPBAse& Self, TSPBlockRequest& Request) { Self.EmptyBlockGetter(Request); }

} // namespace

// Prints two decimals whatever the kind or range, so 0.126 becomes "0.13". Text longer than 31
// characters is cut by snprintf, which still ends it with a zero.
std::string spm::DesignLevel::FormatParameter(int32_t Kind, float Value, float Maximum, float Minimum)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", double(Value));
    return buf;
}

// Drops only what the passes worked out. Wires, getters and HeldValue stay, so a port can be
// marked again without being reconnected.
void TSPIOPort::ClearFlags()
{
    LiveCritical = Feedback = OnLoop = Connected = ConnectedResolved = Live = false;
    ReaderCount = 0;
}

// ---- visit tables ----

void spm::VisitTable::Resize(int Outputs, int Voices)
{
    // Negative sizes count as zero, which leaves an empty table where At finds nothing. The assign
    // also resets the entries when the size stays the same.
    FOutputs = std::max(Outputs, 0);
    FVoices = std::max(Voices, 0);
    FEntries.assign(size_t(FOutputs) * size_t(FVoices), TSPVisit{});
}

void spm::VisitTable::Clear() { std::fill(FEntries.begin(), FEntries.end(), TSPVisit{}); }

TSPVisit* spm::VisitTable::At(int Output, int Voice)
{
    if (Output < 0 || Voice < 0 || Output >= FOutputs || Voice >= FVoices) return nullptr;
    // Voices of one output lie next to each other: with 4 voices, output 2 and voice 1 give entry
    // 2 * 4 + 1 = 9.
    return &FEntries[size_t(Output) * size_t(FVoices) + size_t(Voice)];
}

TLV_HOT void spm::ModuleRoutineNode::Run(TDSPControl& Self)
{
    // The cast is unchecked, so this routine may only be installed on a ModuleRoutineNode.
    auto& node = static_cast<ModuleRoutineNode&>(Self);
    node.FCall(*node.FModule);
}

// ---- life ----

TSPBAse::TSPBAse()
{
    FollowSharedInfo();
    SetBuffered(true);
}

// The two loops find the neighbours through the connections, so they have to run before the
// disconnects empty those lists.
TSPBAse::~TSPBAse()
{
    // Sources push to their listeners and destinations pull from their critical inputs
    // until the next compile: neither may keep a link to a module that is gone.
    for (auto& in : Inputs)
        for (auto& c : in.Connections)
            std::erase_if(c.Module->FListeners, [this](const TSPListener& l) { return l.Destination == this; });
    for (auto& out : Outputs)
        for (auto& c : out.Connections) {
            TSPBAse& far = *c.Module;
            // Source holds the directly wired module even when the getter was taken from another
            // module it resolved to, so comparing with this finds the entry.
            if (std::none_of(far.FCriticalInputs.begin(), far.FCriticalInputs.end(),
                             [this](const TSPCriticalInput& e) { return e.Source == this; }))
                continue;
            // Both getter lists hold pointers into FCriticalInputs, and erasing an entry moves the
            // ones behind it. The lists are therefore emptied first and stay empty until
            // BuildInputGetterLists runs again.
            far.FSampleGetterList.clear();
            far.FBlockGetterList.clear();
            std::erase_if(far.FCriticalInputs, [this](const TSPCriticalInput& e) { return e.Source == this; });
        }
    // Both sides, whatever a class narrows DisconnectAll to: no far end may keep a link here.
    TSPBAse::DisconnectInputs();
    TSPBAse::DisconnectOutputs();
    FCriticalInputs.clear();
    FListeners.clear();
    Inputs.clear();
    Outputs.clear();
}

// ---- ports and connections ----

void TSPBAse::SetPortDefaults(TSPIOPort& Port, uint8_t Kind)
{
    // Assigning a fresh port also throws away its connections without telling the far ends, so the
    // port must be new or already disconnected.
    Port = TSPIOPort{};
    Port.Kind = Kind;
    Port.Label.assign(1, Kind == kPortKindInput ? 'I' : 'O');
    // Unwired ports get getters that deliver silence, so a caller can invoke them without testing
    // for a wire.
    Port.SampleGetter = {&ZeroGetterOf, this};
    Port.BlockGetter = {&EmptyGetterOf, this};
    if (Kind == kPortKindOutput) Port.Minimum = Port.Maximum = Port.Default = 0.0f;
}

void TSPBAse::SetInputCount(int16_t Count)
{
    if (Count == InputCount() || Count < 0) return;
    // Ports go from the end, so the remaining inputs keep their indexes and wires. Growing appends
    // ports in the same way and leaves existing ones alone.
    while (InputCount() > Count)
        RemoveInputPort(int16_t(InputCount() - 1));
    while (InputCount() < Count) {
        Inputs.emplace_back();
        SetPortDefaults(Inputs.back(), kPortKindInput);
    }
}

void TSPBAse::SetPortCounts(int16_t InputsCount, int16_t OutputsCount)
{
    // Unlike SetInputCount, this drops all wires on both sides, even when the counts stay the
    // same. The disconnect must come before the resize, while the far ends can still be matched by
    // index.
    FreePorts();
    Inputs.resize(size_t(std::max<int16_t>(InputsCount, 0)));
    Outputs.resize(size_t(std::max<int16_t>(OutputsCount, 0)));
    CreatePorts();
}

void TSPBAse::FreePorts()
{
    TSPBAse::DisconnectInputs();
    TSPBAse::DisconnectOutputs();
    Inputs.clear();
    Outputs.clear();
}

void TSPBAse::CreatePorts()
{
    for (auto& p : Inputs)
        SetPortDefaults(p, kPortKindInput);
    for (auto& p : Outputs)
        SetPortDefaults(p, kPortKindOutput);
}

bool TSPBAse::ConnectInput(int16_t Input, int16_t SourceOutput, TSPBAse* Source)
{
    if (Input < 0 || Input >= InputCount() || !Source) return false;
    // Refused before anything changes, so a bad source output leaves the old wire in place.
    if (SourceOutput < 0 || SourceOutput >= Source->OutputCount()) return false;
    // An input carries one wire, so the former one goes first; an output may feed many inputs. The
    // passes rely on this when they look only at the front connection of an input.
    DisconnectInput(Input);
    TSPIOPort& port = Inputs[size_t(Input)];
    port.Connections.push_back({Source, SourceOutput, SourceOutput, nullptr, 0});
    port.Kind = kPortKindInput;
    // The getters are bound at once, without waiting for a pass. MarkCriticalInputs later sets
    // them back to silence and keeps the working getters in FCriticalInputs.
    Source->GetSampleGetter(port.SampleGetter, SourceOutput);
    Source->GetBlockGetter(port.BlockGetter, SourceOutput);
    return Source->AddOutputConnection(Input, SourceOutput, this);
}

bool TSPBAse::AddOutputConnection(int16_t DestInput, int16_t Output, TSPBAse* Destination)
{
    if (Output < 0 || Output >= OutputCount()) return false;
    TSPIOPort& port = Outputs[size_t(Output)];
    port.Connections.push_back({Destination, DestInput, DestInput, nullptr, 0});
    port.Kind = kPortKindOutput;
    return true;
}

namespace {

// Removes one match per call, so a list with two equal entries keeps the second.
bool RemoveFirst(std::vector<TSPConnection>& List, TSPBAse* Module, int16_t Port)
{
    const auto it = std::find_if(List.begin(), List.end(),
                                 [&](const TSPConnection& c) { return c.Module == Module && c.Port == Port; });
    if (it == List.end()) return false;
    List.erase(it);
    return true;
}

} // namespace

// Takes away only this module's half of the wire and leaves the getters alone. The caller has to
// remove the far half and restore the silent getters.
bool TSPBAse::RemoveInputConnection(int16_t Input, int16_t SourceOutput, TSPBAse* Source)
{
    if (Input < 0 || Input >= InputCount()) return false;
    return RemoveFirst(Inputs[size_t(Input)].Connections, Source, SourceOutput);
}

bool TSPBAse::RemoveOutputConnection(int16_t DestInput, int16_t Output, TSPBAse* Destination)
{
    if (Output < 0 || Output >= OutputCount()) return false;
    return RemoveFirst(Outputs[size_t(Output)].Connections, Destination, DestInput);
}

void TSPBAse::DisconnectInput(int16_t Input)
{
    if (Input < 0 || Input >= InputCount()) return;
    auto& list = Inputs[size_t(Input)].Connections;
    while (!list.empty()) {
        // A copy is needed because the removal below erases the list entry that a reference would
        // point to.
        const TSPConnection c = list.front();
        c.Module->RemoveOutputConnection(Input, c.Port, this);
        // If no entry was removed, the front one is dropped directly, so the loop shortens the
        // list on each turn and ends.
        if (!RemoveInputConnection(Input, c.Port, c.Module)) list.erase(list.begin());
    }
    // Without this the port would go on calling the module it was just cut off from.
    Inputs[size_t(Input)].SampleGetter = {&ZeroGetterOf, this};
    Inputs[size_t(Input)].BlockGetter = {&EmptyGetterOf, this};
}

void TSPBAse::DisconnectInputs()
{
    for (int16_t i = 0; i < InputCount(); ++i)
        DisconnectInput(i);
}

void TSPBAse::DisconnectOutputs()
{
    for (int16_t o = 0; o < OutputCount(); ++o) {
        auto& list = Outputs[size_t(o)].Connections;
        while (!list.empty()) {
            const TSPConnection c = list.front();
            // When the far input has no matching entry, only the near half is left to drop.
            // Erasing it here keeps the loop moving forward.
            if (!c.Module->RemoveInputConnection(c.Port, o, this)) {
                list.erase(list.begin());
                continue;
            }
            // The far getters go silent only once no wire remains on that input.
            if (c.Port < c.Module->InputCount() && c.Module->Input(c.Port).Connections.empty()) {
                TSPIOPort& far = c.Module->Input(c.Port);
                far.SampleGetter = {&ZeroGetterOf, c.Module};
                far.BlockGetter = {&EmptyGetterOf, c.Module};
            }
            RemoveOutputConnection(c.Port, o, c.Module);
        }
    }
}

void TSPBAse::DisconnectAll()
{
    DisconnectInputs();
    DisconnectOutputs();
}

void TSPBAse::ReleasePort(TSPIOPort& Port, int16_t Index)
{
    Port.Name.clear();
    Port.Label.clear();
    // Only far halves are removed inside the loop, so the list being walked does not change, even
    // for a module wired to itself: its inputs and outputs keep separate lists.
    for (const TSPConnection& c : Port.Connections) {
        if (Port.Kind == kPortKindInput)
            c.Module->RemoveOutputConnection(Index, c.Port, this);
        else
            c.Module->RemoveInputConnection(c.Port, Index, this);
    }
    Port.Connections.clear();
}

// The order matters: far ends are matched by the old index, so the wires are released before the
// port is erased, and only then are the higher indexes moved down. Removing input 1 of 4 makes far
// entries naming inputs 2 and 3 name 1 and 2.
void TSPBAse::RemoveInputPort(int16_t Index)
{
    if (Index < 0 || Index >= InputCount()) return;
    ReleasePort(Inputs[size_t(Index)], Index);
    Inputs.erase(Inputs.begin() + Index);
    InputRemoved(Index);
}

void TSPBAse::RemoveOutputPort(int16_t Index)
{
    if (Index < 0 || Index >= OutputCount()) {
        ShowMessageDialog("bad", mtError, mbOK, 0);
        return;
    }
    ReleasePort(Outputs[size_t(Index)], Index);
    Outputs.erase(Outputs.begin() + Index);
    OutputRemoved(Index);
}

namespace {

// Far ends that name one of Self's ports at or past From move down by one. Each far module
// is fixed once, however many wires it has to Self.
void ShiftFarPorts(TSPBAse* Self, std::vector<TSPIOPort>& Near, bool FarInputs, int16_t From)
{
    // One visit already corrects all wires between the two modules. Without this list, a module
    // with two wires here would be lowered twice, and port 3 would end as 1 instead of 2.
    std::vector<TSPBAse*> done;
    for (auto& p : Near)
        for (auto& c : p.Connections) {
            if (std::find(done.begin(), done.end(), c.Module) != done.end()) continue;
            done.push_back(c.Module);
            for (auto& fp : FarInputs ? c.Module->Inputs : c.Module->Outputs)
                for (auto& far : fp.Connections)
                    if (far.Module == Self && far.Port >= From) {
                        far.Port = int16_t(far.Port - 1);
                        far.CriticalPort = far.Port;
                    }
        }
}

} // namespace

void TSPBAse::InputRemoved(int16_t Index) { ShiftFarPorts(this, Inputs, false, Index); }

void TSPBAse::OutputRemoved(int16_t Index) { ShiftFarPorts(this, Outputs, true, Index); }

int16_t TSPBAse::VisibleInputCount() const
{
    return int16_t(std::count_if(Inputs.begin(), Inputs.end(), [](const TSPIOPort& p) { return p.Visible; }));
}

int16_t TSPBAse::VisibleOutputCount() const
{
    return int16_t(std::count_if(Outputs.begin(), Outputs.end(), [](const TSPIOPort& p) { return p.Visible; }));
}

bool TSPBAse::HasVisibleInput() const { return VisibleInputCount() > 0; }

void TSPBAse::SetSelected(bool Flag)
{
    Selected = Flag;
    UpdateControl();
}

void TSPBAse::AssignNames(const TSPBAse& Other)
{
    Name = Other.Name;
    Caption = Other.Caption;
    Description = Other.Description;
}

// Looks at the two ports only; whether the source module itself is active is not asked. An entry
// naming an output outside the source's range counts as not connected.
bool TSPBAse::ConnectedToEnabledOutput(const TSPIOPort& Port) const
{
    if (Port.Disabled || Port.Connections.empty()) return false;
    const TSPConnection& c = Port.Connections.front();
    return c.Port >= 0 && c.Port < c.Module->OutputCount() && !c.Module->Output(c.Port).Disabled;
}

// Active is cleared by ResetRuntime and set by the marking passes, so after a reset this answers
// false until the source has been marked.
bool TSPBAse::InputHasLiveSource(int16_t Input) const
{
    if (Input < 0 || Input >= InputCount()) return false;
    const TSPIOPort& p = Inputs[size_t(Input)];
    return ConnectedToEnabledOutput(p) && p.Connections.front().Module->Active;
}

bool TSPBAse::OutputHasLiveReader(int16_t Output) const
{
    if (Output < 0 || Output >= OutputCount()) return false;
    const TSPIOPort& p = Outputs[size_t(Output)];
    if (p.Disabled) return false;
    for (const auto& c : p.Connections)
        if (c.Module->Active && c.Port < c.Module->InputCount() && !c.Module->Input(c.Port).Disabled) return true;
    return false;
}

// An index out of range counts as not critical. MarkLive and MarkCriticalInputs both write this
// flag, so the answer reflects whichever ran last.
bool TSPBAse::IsInputCritical(int16_t Input) const
{
    return Input >= 0 && Input < InputCount() && Inputs[size_t(Input)].LiveCritical;
}

// ---- getters ----

void TSPBAse::GetBlockGetter(TSPBlockGetter& Getter, int16_t Output) { Getter = {&BlockGetterOf, this}; }
// The getter does not store the output number; the caller supplies it in the request, as
// PullCriticalInputs does with ResolvedOutput.
void TSPBAse::GetValueGetter(TSPSampleGetter& Getter, int16_t Output) { Getter = {&ValueGetterOf, this}; }
void TSPBAse::GetSampleGetter(TSPSampleGetter& Getter, int16_t Output) { Getter = {&SampleGetterOf, this}; }

int32_t TSPBAse::ZeroSampleGetter(TSPSampleRequest& Request)
{
    Request.Value = 0.0f;
    return 0;
}

// A request without a block is ignored. Otherwise the block must hold at least AllocBlockBytes, as
// that many bytes are cleared whatever part the caller uses.
void TSPBAse::EmptyBlockGetter(TSPBlockRequest& Request)
{
    if (Request.Block) std::memset(Request.Block, 0, size_t(Info->AllocBlockBytes));
}

void TSPBAse::GetOutputBlock(TSPBlockRequest& Request) { EmptyBlockGetter(Request); }
void TSPBAse::GetOutputBlockBySample(TSPBlockRequest& Request) { EmptyBlockGetter(Request); }

// The base version computes no output: it refreshes the HeldValue of its inputs for the requested
// voice and leaves Request.Value as it came. Inputs without exactly one wire are set to 0.
int32_t TSPBAse::GetOutputSample(TSPSampleRequest& Request)
{
    for (auto& in : Inputs) {
        if (in.Connections.size() != 1) {
            in.HeldValue = 0.0f;
            continue;
        }
        TSPSampleRequest r{Request.Voice, 0.0f, in.Connections.front().Port};
        in.SampleGetter(r);
        in.HeldValue = r.Value;
    }
    return 0;
}

// There is one HeldValue per input here, so the voice plays no part and the last voice written
// wins.
void TSPBAse::SetPulledValue(int16_t Input, int16_t Voice, float Value)
{
    if (Input >= 0 && Input < InputCount()) Inputs[size_t(Input)].HeldValue = Value;
}

void TSPBAse::PullCriticalInputs(TSPSampleRequest& Request)
{
    for (auto& e : FCriticalInputs) {
        // The request names ResolvedOutput, not the wired output, because the getter belongs to
        // the resolved source and would read the wrong port otherwise.
        TSPSampleRequest r{Request.Voice, 0.0f, e.ResolvedOutput};
        e.SampleGetter(r);
        SetPulledValue(e.Input, Request.Voice, r.Value);
    }
}

// Lets a module name another module and output as the real source of a wire. The base names itself
// and leaves Output as passed in. It refuses a reader with more voices than its own: with
// VoiceCount 4, a request for 8 fails and the marking pass skips that wire.
bool TSPBAse::GetOutputSource(TSPBAse*& Source, int16_t& Output, int16_t Count)
{
    if (Count > VoiceCount) return false;
    Source = this;
    return true;
}

bool TSPBAse::GetLiveSource(TSPBAse*& Source, int16_t& Output, int16_t Count)
{
    return GetOutputSource(Source, Output, Count);
}

bool TSPBAse::GetCriticalSource(TSPBAse*& Module, int16_t Input, int16_t Voice)
{
    if (Input < 0 || Input >= InputCount()) return false;
    Module = this;
    return true;
}

bool TSPBAse::GetEnabledSource(TSPBAse*& Module)
{
    if (!Active) return false;
    Module = this;
    return true;
}

bool TSPBAse::GetEnabledSource2(TSPBAse*& Module) { return GetEnabledSource(Module); }

void TSPBAse::SetVoiceCount(int16_t Count)
{
    // Engines are freed while VoiceCount still holds the old number, so an override can go by it
    // to find them.
    FreeEngines();
    VoiceCount = std::clamp<int16_t>(Count, 0, spm::kMaxVoices);
}

// ---- own blocks ----

void TSPBAse::AllocOwnBlocks()
{
    FOwnBlockLength = dsp::OwnBlockSamples(*Info);
    // Clears the number of samples the block reports, not the length asked for, so the first block
    // read is silent throughout.
    for (dsp::OwnedBlock* b : {&FOwnBlock0, &FOwnBlock1}) {
        float* p = b->Allocate(FOwnBlockLength);
        std::memset(p, 0, size_t(b->Samples()) * sizeof(float));
    }
    // The second block is kept only for modules with at least two outputs.
    if (OutputCount() < 2) FOwnBlock1.Free();
}

void TSPBAse::FreeOwnBlocks()
{
    FOwnBlock0.Free();
    FOwnBlock1.Free();
    FOwnBlockLength = 0;
}

// ---- value pushes ----

void TSPBAse::PushValue(TSPPushRecord& Record, int16_t Output)
{
    // The list mixes listeners of all outputs, hence the filter. Record.Input is overwritten for
    // each listener, so the caller must not expect its own value back; the voice is taken as the
    // caller set it.
    for (const TSPListener& l : FListeners) {
        if (l.Output != Output) continue;
        Record.Input = l.Input;
        l.Destination->NonCriticalInputChanged(Record);
    }
}

// One listener gets all voices before the next is served, and Record leaves with the last input
// and voice written. With a voice count of 0 nothing is sent.
void TSPBAse::PushValueAllVoices(TSPPushRecord& Record, int16_t Output)
{
    for (const TSPListener& l : FListeners) {
        if (l.Output != Output) continue;
        for (int16_t v = 0; v < VoiceCount; ++v) {
            Record.Input = l.Input;
            Record.Voice = v;
            l.Destination->NonCriticalInputChanged(Record);
        }
    }
}

// Pushed values land in the same HeldValue that pulled ones use, so code reading an input need not
// know how the value arrived.
void TSPBAse::NonCriticalInputChanged(TSPPushRecord& Record)
{
    if (Record.Input >= 0 && Record.Input < InputCount()) Inputs[size_t(Record.Input)].HeldValue = Record.Value;
}

void TSPBAse::ResetInputValue(int16_t Input)
{
    if (Input >= 0 && Input < InputCount()) Inputs[size_t(Input)].HeldValue = 0.0f;
}

// Clears the last value left by a source that is gone, disabled or inactive. As this depends on
// Active, it belongs after the marking passes; right after ResetRuntime it would zero all inputs.
void TSPBAse::ResetUnconnectedInputs()
{
    for (int16_t i = 0; i < InputCount(); ++i)
        if (!InputHasLiveSource(i)) ResetInputValue(i);
}

// ---- Notify ----

int32_t TSPBAse::Notify(spm::DesignLevel* DesignLevel, int32_t Code, int32_t A1, int32_t A2, int32_t A3)
{
    // The base reads only A3 and returns 1 for unknown codes too. Results of the marking calls are
    // dropped here, because what counts is the flags and lists they leave in the modules.
    switch (Code) {
    case 4:
        DisconnectAll();
        break;
    case 15:
        SetVoiceCount(int16_t(A3));
        break;
    case 18:
        Visiting = false;
        break;
    case 19:
        BuildNonCriticalListeners();
        break;
    case 20:
        MarkCriticalInputs(0);
        break;
    case 24:
        NonCriticalUpdate();
        break;
    case 25:
        IsInputActive(0);
        break;
    case 26:
        ResetUnconnectedInputs();
        break;
    case 27:
        ResetRuntime();
        break;
    case 30:
        ResetReadCounters();
        break;
    case 31:
        BuildInputGetterLists();
        break;
    case 32:
        AllBlockGetters = A3 != 0;
        break;
    case 33:
        Code33Flag = A3 != 0;
        break;
    case 34:
        WireEngines();
        break;
    default:
        break;
    }
    return 1;
}

void TSPBAse::ClearPortFlags()
{
    for (auto& p : Inputs)
        p.ClearFlags();
    for (auto& p : Outputs)
        p.ClearFlags();
}

// Returns the module to its state before marking but keeps the wires. Output reader counts are
// cleared here as well; MarkLive only adds to them, so repeating it without this reset would count
// readers twice.
void TSPBAse::ResetRuntime()
{
    VoiceRegion = VoiceRegionLoop = false;
    VisitOrder = LoopPosition = -1;
    ResetRuntimeHook();
    OnLoop = LoopHit = false;
    ClearPortFlags();
    FProcessList.clear();
    Visiting = false;
    PassCounter = 0;
    CachedResult = false;
    Active = false;
    FCriticalInputs.clear();
    FSampleGetterList.clear();
    FBlockGetterList.clear();
}

// Needs the Connected flags and resolved sources from MarkLive. Setting PassCounter back to 0
// matters for what follows: MarkCriticalInputs uses the same counter and would otherwise return
// MarkLive's cached result without doing its work.
void TSPBAse::WireEngines()
{
    ConnectEnginePointers();
    UpdateEngineFlags();
    PassCounter = 0;
    Visiting = false;
    CachedResult = false;
    // The tables take the current output and voice counts, so after either changes this must run
    // again before At can reach the new entries.
    FLoopVisits.Resize(OutputCount(), VoiceCount);
    FCollectVisits.Resize(OutputCount(), VoiceCount);
    if (OnLoop) {
        int32_t counter = 0;
        MarkFeedbackInputs(this, 0, counter);
    }
}

void TSPBAse::ConnectEnginePointers()
{
    for (int16_t i = 0; i < InputCount(); ++i) {
        const TSPIOPort& in = Inputs[size_t(i)];
        if (!in.Connected || in.Connections.empty() || !in.Connections.front().ResolvedModule) continue;
        const TSPConnection& c = in.Connections.front();
        for (int16_t v = 0; v < VoiceCount; ++v) {
            const float* p = nullptr;
            // Voice v of the source feeds voice v here. When the source offers no pointer, the
            // input's present pointer is left alone.
            if (c.ResolvedModule->GetOutputPointer(p, c.ResolvedPort, v) && p) SetInputPointer(p, i, v);
        }
    }
}

// ---- marking passes ----

bool TSPBAse::MarkLive(int16_t Output, bool Region)
{
    // Being entered while still visiting means the walk came back through one of this module's own
    // inputs, so it lies on a loop. The answer is true, which makes the wire that closes the loop
    // live.
    if (Visiting) {
        if (Region && !VoiceRegion) VoiceRegionLoop = true;
        OnLoop = true;
        return true;
    }
    if (Disabled) {
        Active = false;
        return false;
    }
    Active = true;
    // A module with several readers walks its inputs once and gives later readers the same answer.
    if (PassCounter != 0) return CachedResult;
    Live = false;
    LoopHit = false;
    VoiceRegion = Region;
    for (auto& in : Inputs) {
        in.ClearFlags();
        if (!in.Connections.empty()) {
            // Starts with the wired module as its own source; the loop below replaces it when
            // GetLiveSource names another.
            in.Connections.front().ResolvedModule = in.Connections.front().Module;
            in.Connections.front().ResolvedPort = in.Connections.front().Port;
        }
    }
    CachedResult = false;
    PassCounter = 1;
    bool result = false;
    for (auto& in : Inputs) {
        if (!ConnectedToEnabledOutput(in)) continue;
        TSPConnection& c = in.Connections.front();
        TSPBAse* source = nullptr;
        int16_t port = c.Port;
        if (!c.Module->GetLiveSource(source, port, VoiceCount) || !source) continue;
        c.ResolvedModule = source;
        c.ResolvedPort = port;
        // Set before the source is asked, so an input whose source proves not live still counts as
        // connected and is offered an engine pointer by ConnectEnginePointers.
        in.Connected = in.ConnectedResolved = true;
        Visiting = true;
        const bool live = source->MarkLive(port, VoiceRegion);
        Visiting = false;
        if (!live) continue;
        in.LiveCritical = in.Live = true;
        if (port >= 0 && port < source->OutputCount()) {
            TSPIOPort& out = source->Output(port);
            // Counted by the reader, outside the source's cached part, so each live reader adds
            // one even when the source returned early.
            out.ReaderCount = int16_t(out.ReaderCount + 1);
            out.Connected = true;
        }
        c.Module->PropagateLoopMark(source);
        Live = true;
        result = true;
        c.CriticalPort = port;
    }
    CachedResult = result;
    Visiting = false;
    return result;
}

void TSPBAse::PropagateLoopMark(TSPBAse* Module)
{
    // For a direct wire the walk ends here at once. Otherwise the wired module passed on another
    // source, and the connected inputs met on the way up to it are marked Live too.
    if (Module == this) return;
    for (auto& in : Inputs) {
        if (!in.Connected || in.Connections.empty()) continue;
        in.Live = true;
        in.Connections.front().Module->PropagateLoopMark(Module);
    }
}

bool TSPBAse::MarkFeedbackInputs(TSPBAse* Target, int16_t Output, int32_t& Counter)
{
    // This test must precede the Visiting test, because the target is itself being visited when
    // the walk returns to it. Counter is 0 on the first call, so the start is not taken for a
    // return. With two modules reading each other, the count is 2 on return and both inputs get
    // OnLoop.
    if (this == Target && Counter > 0) return true;
    if (Visiting) return false;
    ++Counter;
    bool found = false;
    for (auto& in : Inputs) {
        if (!in.ConnectedResolved || in.Connections.empty()) continue;
        const TSPConnection& c = in.Connections.front();
        Visiting = true;
        const bool hit = c.Module->MarkFeedbackInputs(Target, c.Port, Counter);
        Visiting = false;
        if (hit) {
            in.OnLoop = true;
            found = true;
        }
    }
    return found;
}

// Reads the destinations' Active and LiveCritical, so their marking must be finished first.
void TSPBAse::BuildNonCriticalListeners()
{
    FListeners.clear();
    for (int16_t o = 0; o < OutputCount(); ++o) {
        const TSPIOPort& out = Outputs[size_t(o)];
        if (out.Disabled) continue;
        for (const auto& c : out.Connections) {
            TSPBAse* d = c.Module;
            if (!d->Active || c.Port < 0 || c.Port >= d->InputCount() || d->Input(c.Port).Disabled) continue;
            // Critical inputs are pulled by the destination; listing them as well would deliver
            // the value twice.
            if (d->IsInputCritical(c.Port)) continue;
            FListeners.push_back({d, o, c.Port});
        }
    }
}

void TSPBAse::MarkFeedbackConnections()
{
    Visiting = false;
    MarkFeedbackConnectionsFrom(0, 0, nullptr);
}

bool TSPBAse::MarkFeedbackConnectionsFrom(int16_t Input, int16_t Output, TSPBAse* Requester)
{
    // The module met again records the loop, and the requester learns which of its inputs closes
    // it. If a first module reads a second and the second reads the first, a walk from the first
    // marks the second's input as the feedback connection.
    if (Visiting) {
        LoopHit = true;
        if (Requester) Requester->MarkFeedbackConnection(Input);
        return true;
    }
    bool passes = false;
    for (int16_t i = 0; i < InputCount(); ++i) {
        const TSPIOPort& in = Inputs[size_t(i)];
        if (!in.Connected || in.Connections.empty() || !in.Connections.front().ResolvedModule) continue;
        const TSPConnection& c = in.Connections.front();
        Visiting = true;
        c.ResolvedModule->MarkFeedbackConnectionsFrom(i, c.ResolvedPort, GetSelf());
        Visiting = false;
        if (LoopHit) passes = true;
    }
    Visiting = false;
    return passes && !LoopHit;
}

// Sorts out which inputs have to be pulled. A module without a usable wired source answers false
// here, so a true answer comes from further up or from a loop, where a module is met while still
// being visited.
bool TSPBAse::MarkCriticalInputs(int16_t Output)
{
    if (Visiting) return true;
    if (Disabled) {
        Active = false;
        return false;
    }
    Active = true;
    if (PassCounter != 0) return CachedResult;
    ClearCriticalInputs();
    for (auto& in : Inputs) {
        in.LiveCritical = false;
        in.SampleGetter = {&ZeroGetterOf, this};
        in.BlockGetter = {&EmptyGetterOf, this};
    }
    PassCounter = 1;
    bool result = false;
    for (int16_t i = 0; i < InputCount(); ++i) {
        TSPIOPort& in = Inputs[size_t(i)];
        if (!ConnectedToEnabledOutput(in)) continue;
        TSPConnection& c = in.Connections.front();
        TSPBAse* source = nullptr;
        int16_t port = c.Port;
        if (!c.Module->GetOutputSource(source, port, VoiceCount) || !source) continue;
        Visiting = true;
        const bool critical = source->MarkCriticalInputs(port);
        if (critical) {
            result = true;
            TSPCriticalInput e;
            // Source and SourceOutput keep the wire as drawn, while the getters and ResolvedOutput
            // belong to the module that really delivers the signal.
            e.Source = c.Module;
            source->GetSampleGetter(e.SampleGetter, port);
            source->GetBlockGetter(e.BlockGetter, port);
            e.Input = i;
            e.SourceOutput = c.Port;
            e.ResolvedOutput = port;
            FCriticalInputs.push_back(e);
            c.CriticalPort = port;
            in.LiveCritical = true;
        }
        Visiting = false;
    }
    CachedResult = result;
    return result;
}

void TSPBAse::MarkSingleSampleChain()
{
    Visiting = false;
    MarkSingleSampleChainFrom(0, 0, nullptr);
}

bool TSPBAse::MarkSingleSampleChainFrom(int16_t Input, int16_t Output, TSPBAse* Requester)
{
    if (Visiting) {
        LoopHit = true;
        if (Requester) Requester->BindInputGetter(Input, Output, this);
        return true;
    }
    bool result = false;
    // Counts down with an unsigned index: three entries give k = 2, 1, 0, and an empty list never
    // enters the loop.
    for (size_t k = FCriticalInputs.size(); k-- > 0;) {
        TSPBAse* source = nullptr;
        if (!FCriticalInputs[k].Source->GetEnabledSource(source) || !source) continue;
        Visiting = true;
        const bool hit =
            source->MarkSingleSampleChainFrom(FCriticalInputs[k].Input, FCriticalInputs[k].ResolvedOutput, GetSelf());
        Visiting = false;
        if (hit || LoopHit) {
            FCriticalInputs[k].SingleSample = true;
            result = true;
        }
    }
    // The module where the loop closes answers false to its own reader, so the marks stay within
    // the loop. If a reader pulls from a module that loops with a second one, both loop entries
    // become SingleSample and the reader's does not.
    if (LoopHit) result = false;
    Visiting = false;
    return result;
}

// Puts each critical input in exactly one list: loop inputs are fetched sample by sample, the
// others in blocks, unless AllBlockGetters sends all to the block list. The lists point into
// FCriticalInputs, so this must run again whenever that vector changes.
void TSPBAse::BuildInputGetterLists()
{
    FSampleGetterList.clear();
    FBlockGetterList.clear();
    for (auto& e : FCriticalInputs) {
        if (!AllBlockGetters && (e.SingleSample || e.Feedback))
            FSampleGetterList.push_back(&e);
        else
            FBlockGetterList.push_back(&e);
    }
}

// Walks forward through enabled outputs to their readers. The base has no true answer of its own,
// so one has to come from a class that overrides this; a loop answers false.
bool TSPBAse::ReachesVoiceCombiner()
{
    if (Visiting) {
        Visiting = false;
        return false;
    }
    if (Disabled) return false;
    for (const auto& out : Outputs) {
        if (out.Disabled) continue;
        for (const auto& c : out.Connections) {
            if (c.Port < 0 || c.Port >= c.Module->InputCount() || c.Module->Input(c.Port).Disabled) continue;
            Visiting = true;
            const bool hit = c.Module->ReachesVoiceCombiner();
            Visiting = false;
            if (hit) return true;
        }
    }
    return false;
}

// Follows only inputs marked OnLoop by MarkFeedbackInputs. Before WireEngines has run, or for a
// module outside any loop, it is true only for the module itself.
bool TSPBAse::DependsOn(TSPBAse* Module)
{
    if (Module == this) return true;
    for (const auto& in : Inputs)
        if (in.OnLoop && !in.Connections.empty() && in.Connections.front().ResolvedModule &&
            in.Connections.front().ResolvedModule->DependsOn(Module))
            return true;
    return false;
}
