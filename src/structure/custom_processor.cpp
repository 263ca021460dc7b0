#include "structure/custom_processor.h"

#include <algorithm>

#include "foundation/stream_helpers.h"
#include "spmodules/module_pictures.h"
#include "structure/designer_hooks.h"
#include "structure/module_factory.h"

namespace {

constexpr size_t kPortNameLength = 32;

int32_t ZeroSample(TSPBAse& Self, TSPSampleRequest& Request) { return Self.ZeroSampleGetter(Request); }
void EmptyBlock(TSPBAse& Self, TSPBlockRequest& Request) { Self.EmptyBlockGetter(Request); }

} // namespace

template <class F> bool TSPCustomIO::Forward(F Query)
{
    const TSPConnection* c = Far();
    if (!c || !c->Module || c->Module == this || Visiting) return false;
    Visiting = true;
    const bool Result = Query(*c->Module, c->Port);
    Visiting = false;
    return Result;
}

bool TSPCustomIO::GetOutputSource(TSPBAse*& Source, int16_t& Output, int16_t Count)
{
    return Forward([&](TSPBAse& m, int16_t Port) {
        Output = Port;
        return m.GetOutputSource(Source, Output, Count);
    });
}

bool TSPCustomIO::GetLiveSource(TSPBAse*& Source, int16_t& Output, int16_t Count)
{
    const bool Found = Forward([&](TSPBAse& m, int16_t Port) {
        Output = Port;
        return m.GetLiveSource(Source, Output, Count);
    });
    if (Found) MarkedPort().Live = true;
    return Found;
}

bool TSPCustomIO::GetEnabledSource(TSPBAse*& Module)
{
    return Forward([&](TSPBAse& m, int16_t) { return m.GetEnabledSource(Module); });
}

bool TSPCustomIO::GetProcessor(TSPBAse*& Module)
{
    return Forward([&](TSPBAse& m, int16_t) { return m.GetProcessor(Module); });
}

void TSPCustomIO::GetBlockGetter(TSPBlockGetter& Getter, int16_t Output)
{
    Getter = {&EmptyBlock, this};
    Forward([&](TSPBAse& m, int16_t Port) {
        m.GetBlockGetter(Getter, Port);
        return true;
    });
}

void TSPCustomIO::GetSampleGetter(TSPSampleGetter& Getter, int16_t Output)
{
    Getter = {&ZeroSample, this};
    Forward([&](TSPBAse& m, int16_t Port) {
        m.GetSampleGetter(Getter, Port);
        return true;
    });
}

void TSPCustomIO::PropagateLoopMark(TSPBAse* Module)
{
    if (Module == this || !Far()) return;
    MarkedPort().Live = true;
    Forward([&](TSPBAse& m, int16_t) {
        m.PropagateLoopMark(Module);
        return true;
    });
}

bool TSPCustomIO::MarkFeedbackInputs(TSPBAse* Target, int16_t Output, int32_t& Counter)
{
    const bool Hit = Forward([&](TSPBAse& m, int16_t Port) { return m.MarkFeedbackInputs(Target, Port, Counter); });
    if (Hit) MarkedPort().OnLoop = true;
    return Hit;
}

// ---- input module ----

TSPCustomInput::TSPCustomInput()
{
    ModuleType = sct::kCustomInputType;
    Caption = "In";
    Name = "I";
    SetPortCounts(1, 1);
    Inputs[0].Visible = false;
    Outputs[0].Name = "In";
    Outputs[0].Label = "I";
}

const TSPConnection* TSPCustomInput::Far()
{
    if (Disabled || !Owner || Index < 0 || Index >= Owner->InputCount()) return nullptr;
    const TSPIOPort& Port = Owner->Input(int16_t(Index));
    if (Port.Disabled || Port.Connections.empty()) return nullptr;
    return &Port.Connections.front();
}

// Only asked after Far found the outer port.
TSPIOPort& TSPCustomInput::MarkedPort() { return Owner->Input(int16_t(Index)); }

void TSPCustomInput::PropertiesChanged()
{
    TSignalProcessor::PropertiesChanged();
    if (Owner) Owner->Notify(Level, sct::kNotifyPullInputNames, Index, 0, 0);
}

void TSPCustomInput::TakePushedValue(TSPPushRecord& Record)
{
    if (Record.Voice < 0 || Record.Voice >= VoiceCount || Record.Voice >= spm::kMaxVoices) return;
    FHeld[size_t(Record.Voice)] = Record.Value;
    PushValue(Record, 0);
}

// ---- output module ----

TSPCustomOutput::TSPCustomOutput()
{
    ModuleType = sct::kCustomOutputType;
    Caption = "Custom Processor Output";
    Name = "O";
    SetPortCounts(1, 1);
    Inputs[0].Name = "Out";
    Inputs[0].Label = "O";
    Outputs[0].Visible = false;
}

const TSPConnection* TSPCustomOutput::Far()
{
    if (Disabled || InputCount() < 1 || Inputs[0].Connections.size() != 1) return nullptr;
    const TSPConnection& c = Inputs[0].Connections.front();
    if (!c.Module || c.Port < 0 || c.Port >= c.Module->OutputCount() || c.Module->Output(c.Port).Disabled)
        return nullptr;
    return &c;
}

void TSPCustomOutput::GetValueGetter(TSPSampleGetter& Getter, int16_t Output)
{
    Getter = {&ZeroSample, this};
    Forward([&](TSPBAse& m, int16_t Port) {
        m.GetValueGetter(Getter, Port);
        return true;
    });
}

void TSPCustomOutput::NonCriticalInputChanged(TSPPushRecord& Record)
{
    if (Owner) Owner->PushValue(Record, int16_t(Index));
}

void TSPCustomOutput::PropertiesChanged()
{
    TSignalProcessor::PropertiesChanged();
    if (Owner) Owner->Notify(Level, sct::kNotifyPullOutputNames, Index, 0, 0);
}

// ---- the processor ----

TCustomSignalProcessor::TCustomSignalProcessor() : FNested(std::make_unique<TSPList>())
{
    ModuleType = sct::kCustomProcessorType;
    Caption = "CustomProcessor";
    Name = "Custom";
    Description = "A signal processor that has it's own internal design . Can be saved for re-use .";
    FNested->OwnerModule = this;
}

TCustomSignalProcessor::~TCustomSignalProcessor()
{
    if (auto* close = sct::DesignerHooks().CloseStructureWindow) close(*this);
    FInputModules.clear();
    FOutputModules.clear();
    FNested.reset();
}

namespace {

constexpr spm::ModuleCommand kCustomCommands[] = {
    {TCustomSignalProcessor::kShowStructure, "Structure", "View the design structure of this custom processor"},
    {TCustomSignalProcessor::kShowPanel, "Panel", "View the Controllers Panel of this custom processor"},
    {TCustomSignalProcessor::kLoadPicture, "Load Picture", "Load a picture for the custom processor"},
    {TCustomSignalProcessor::kSavePicture, "Save Picture", "Save the picture for the custom processor"},
    {TCustomSignalProcessor::kClearPicture, "Clear Picture",
     "Clear the picture for the custom processor , the default will be used instead"},
};

} // namespace

std::span<const spm::ModuleCommand> TCustomSignalProcessor::ModuleCommands() const { return kCustomCommands; }

bool TCustomSignalProcessor::ShowStructureWindow()
{
    auto* show = sct::DesignerHooks().ShowStructureWindow;
    return show && show(*this);
}

int32_t TCustomSignalProcessor::Notify(spm::DesignLevel* DesignLevel, int32_t Code, int32_t A1, int32_t A2, int32_t A3)
{
    const int32_t Result = TSignalProcessor::Notify(DesignLevel, Code, A1, A2, A3);
    if (Code == spm::kNotifyModuleCommand) {
        switch (A1) {
        case kShowStructure:
            ShowStructureWindow();
            break;
        case kShowPanel:
            FNested->ShowPanelDialog();
            break;
        case kLoadPicture:
            LoadPictureCommand(Picture, PictureFileName);
            break;
        case kSavePicture:
            SavePictureCommand(Picture, PictureFileName);
            break;
        case kClearPicture:
            Picture = TPictureFile{};
            PictureFileName.clear();
            break;
        default:
            break;
        }
        return Result;
    }
    switch (Code) {
    case sct::kNotifyInputModuleAdded:
    case sct::kNotifyOutputModuleAdded:
    case sct::kNotifyPortModuleRemoved:
        RebuildPorts();
        break;
    case sct::kNotifyPullInputNames:
        PullInputPortNames(A1);
        break;
    case sct::kNotifyPullOutputNames:
        PullOutputPortNames(A1);
        break;
    case sct::kNotifyPushInputNames:
        PushPortNamesIn(A1);
        break;
    case sct::kNotifyPushOutputNames:
        PushOutputPortNamesIn(A1);
        break;
    default:
        break;
    }
    return Result;
}

namespace {

template <class T> T* FindPortModule(TSPList& Level, int32_t TypeId, int32_t Index)
{
    for (int32_t i = 0; i < Level.ProcessorCount(); ++i) {
        TSPBAse& p = Level.Processor(i);
        if (p.ModuleType != TypeId) continue;
        auto* m = dynamic_cast<T*>(p.GetSelf());
        if (m && m->Index == Index) return m;
    }
    return nullptr;
}

// The modules by their old indexes, numbered 0, 1, 2... in that order; gaps close.
template <class T> void Renumber(TSPList& Level, int32_t TypeId, TCustomSignalProcessor* Owner, std::vector<T*>& List)
{
    List.clear();
    std::vector<T*> Found;
    for (int32_t i = 0; i <= sct::kHighestPortIndex; ++i)
        if (T* m = FindPortModule<T>(Level, TypeId, i)) Found.push_back(m);
    for (T* m : Found) {
        m->Index = int32_t(List.size());
        m->Owner = Owner;
        List.push_back(m);
    }
}

} // namespace

void TCustomSignalProcessor::ModuleAttached(TSPBAse& Module, bool New)
{
    auto* Port = dynamic_cast<TSPCustomIO*>(&Module);
    if (!Port) return;
    const bool IsInput = Module.ModuleType == sct::kCustomInputType;
    if (New) {
        // A new port module comes after the present ones.
        int32_t Next = 0;
        for (int32_t i = 0; i < FNested->ProcessorCount(); ++i) {
            TSPBAse& p = FNested->Processor(i);
            if (&p != &Module && p.ModuleType == Module.ModuleType)
                Next = std::max(Next, static_cast<TSPCustomIO&>(p).Index + 1);
        }
        Port->Index = Next;
    }
    Port->Owner = this;
    Notify(Level, IsInput ? sct::kNotifyInputModuleAdded : sct::kNotifyOutputModuleAdded, 0, 0, 0);
}

void TCustomSignalProcessor::ModuleDetaching(TSPBAse& Module)
{
    auto* Port = dynamic_cast<TSPCustomIO*>(&Module);
    if (!Port || Port->Owner != this) return;
    // The outer port goes first, with its outer connections; the rebuild then renumbers.
    if (Module.ModuleType == sct::kCustomInputType && Port->Index < InputCount()) RemoveInputPort(int16_t(Port->Index));
    if (Module.ModuleType == sct::kCustomOutputType && Port->Index < OutputCount())
        RemoveOutputPort(int16_t(Port->Index));
    std::erase(FInputModules, Port);
    std::erase(FOutputModules, Port);
}

void TCustomSignalProcessor::ModuleDetached() { Notify(Level, sct::kNotifyPortModuleRemoved, 0, 0, 0); }

TSPCustomInput* TCustomSignalProcessor::FindInputModule(int32_t Index)
{
    return FindPortModule<TSPCustomInput>(*FNested, sct::kCustomInputType, Index);
}

TSPCustomOutput* TCustomSignalProcessor::FindOutputModule(int32_t Index)
{
    return FindPortModule<TSPCustomOutput>(*FNested, sct::kCustomOutputType, Index);
}

void TCustomSignalProcessor::AppendPort(std::vector<TSPIOPort>& Ports, uint8_t Kind, const TSPBAse& Module)
{
    TSPIOPort Port;
    SetPortDefaults(Port, Kind);
    Port.Name = Module.Caption.substr(0, kPortNameLength);
    Port.Description = Module.Description;
    Port.Label = Module.Name.substr(0, kPortNameLength);
    Port.Minimum = -32.0f;
    Port.Maximum = 32.0f;
    Port.Default = 0.0f;
    Port.Step = 0.1f;
    Port.ValueKind = 8;
    Ports.push_back(std::move(Port));
}

void TCustomSignalProcessor::RebuildPorts()
{
    Renumber(*FNested, sct::kCustomInputType, this, FInputModules);
    Renumber(*FNested, sct::kCustomOutputType, this, FOutputModules);
    while (InputCount() < int16_t(FInputModules.size()))
        AppendPort(Inputs, kPortKindInput, *FInputModules[size_t(InputCount())]);
    while (OutputCount() < int16_t(FOutputModules.size()))
        AppendPort(Outputs, kPortKindOutput, *FOutputModules[size_t(OutputCount())]);
}

namespace {

void PullNames(TSPIOPort& Port, const TSPBAse& Module)
{
    Port.Description = Module.Description;
    Port.Label = Module.Name.substr(0, kPortNameLength);
    Port.Name = Module.Caption.substr(0, kPortNameLength);
    Port.Disabled = Module.Disabled;
}

void PushNames(const TSPIOPort& Port, TSPBAse& Module)
{
    Module.Description = Port.Description;
    Module.Name = Port.Label;
    Module.Caption = Port.Name;
    Module.Disabled = Port.Disabled;
}

} // namespace

bool TCustomSignalProcessor::PullInputPortNames(int32_t N)
{
    TSPCustomInput* m = FindInputModule(N);
    if (!m || N >= InputCount()) return false;
    PullNames(Inputs[size_t(N)], *m);
    return true;
}

bool TCustomSignalProcessor::PullOutputPortNames(int32_t N)
{
    TSPCustomOutput* m = FindOutputModule(N);
    if (!m || N >= OutputCount()) return false;
    PullNames(Outputs[size_t(N)], *m);
    return true;
}

bool TCustomSignalProcessor::PushPortNamesIn(int32_t N)
{
    TSPCustomInput* m = FindInputModule(N);
    if (!m || N >= InputCount()) return false;
    PushNames(Inputs[size_t(N)], *m);
    return true;
}

bool TCustomSignalProcessor::PushOutputPortNamesIn(int32_t N)
{
    TSPCustomOutput* m = FindOutputModule(N);
    if (!m || N >= OutputCount()) return false;
    PushNames(Outputs[size_t(N)], *m);
    return true;
}

// ---- pass-through ----

template <class Q> bool TCustomSignalProcessor::ThroughOutput(int16_t Output, Q Query)
{
    if (Output < 0 || Output >= OutputCount()) return false;
    TSPCustomOutput* m = FindOutputModule(Output);
    return m && Query(*m);
}

bool TCustomSignalProcessor::GetOutputSource(TSPBAse*& Source, int16_t& Output, int16_t Count)
{
    const int16_t N = Output;
    if (Disabled || !ThroughOutput(N, [&](TSPBAse& m) { return m.GetOutputSource(Source, Output, Count); }))
        return false;
    Active = true;
    FLastOutput = N;
    return true;
}

bool TCustomSignalProcessor::GetLiveSource(TSPBAse*& Source, int16_t& Output, int16_t Count)
{
    const int16_t N = Output;
    if (Disabled || !ThroughOutput(N, [&](TSPBAse& m) { return m.GetLiveSource(Source, Output, Count); })) return false;
    Active = true;
    FLastOutput = N;
    return true;
}

bool TCustomSignalProcessor::GetEnabledSource(TSPBAse*& Module)
{
    return Active && ThroughOutput(FLastOutput, [&](TSPBAse& m) { return m.GetEnabledSource(Module); });
}

bool TCustomSignalProcessor::GetProcessor(TSPBAse*& Module)
{
    return Active && ThroughOutput(FLastOutput, [&](TSPBAse& m) { return m.GetProcessor(Module); });
}

bool TCustomSignalProcessor::GetCriticalSource(TSPBAse*& Module, int16_t Input, int16_t Voice)
{
    if (!Active) return false;
    TSPCustomInput* m = FindInputModule(Input);
    if (!m) return false;
    Module = m;
    return true;
}

void TCustomSignalProcessor::GetBlockGetter(TSPBlockGetter& Getter, int16_t Output)
{
    Getter = {&EmptyBlock, this};
    ThroughOutput(Output, [&](TSPBAse& m) {
        m.GetBlockGetter(Getter, 0);
        return true;
    });
}

void TCustomSignalProcessor::GetSampleGetter(TSPSampleGetter& Getter, int16_t Output)
{
    Getter = {&ZeroSample, this};
    ThroughOutput(Output, [&](TSPBAse& m) {
        m.GetSampleGetter(Getter, 0);
        return true;
    });
}

void TCustomSignalProcessor::GetValueGetter(TSPSampleGetter& Getter, int16_t Output)
{
    Getter = {&ZeroSample, this};
    ThroughOutput(Output, [&](TSPBAse& m) {
        m.GetValueGetter(Getter, 0);
        return true;
    });
}

void TCustomSignalProcessor::PropagateLoopMark(TSPBAse* Module)
{
    // The mark runs back along the outputs that resolve to Module only.
    for (TSPCustomOutput* m : FOutputModules) {
        TSPBAse* Source = nullptr;
        int16_t Port = 0;
        if (m->GetOutputSource(Source, Port, 0) && Source == Module) m->PropagateLoopMark(Module);
    }
}

bool TCustomSignalProcessor::MarkFeedbackInputs(TSPBAse* Target, int16_t Output, int32_t& Counter)
{
    return Active && ThroughOutput(Output, [&](TSPBAse& m) { return m.MarkFeedbackInputs(Target, 0, Counter); });
}

int16_t TCustomSignalProcessor::BindInputGetter(int16_t Input, int16_t Port, TSPBAse* Looping)
{
    TSPCustomInput* m = FindInputModule(Input);
    return m ? m->BindInputGetter(Input, Port, Looping) : Port;
}

void TCustomSignalProcessor::NonCriticalInputChanged(TSPPushRecord& Record)
{
    if (Record.Input < 0 || Record.Input >= int16_t(FInputModules.size())) return;
    FInputModules[size_t(Record.Input)]->TakePushedValue(Record);
}

// ---- file data ----

void TCustomSignalProcessor::WriteDataToStream(TStream& Stream)
{
    WriteByte(Stream, IconTransparent ? 1 : 0);
    WriteByte(Stream, InParentPanelFlag ? 1 : 0);
}

void TCustomSignalProcessor::ReadDataFromStream(TStream& Stream, const std::string& Version)
{
    if (!spm::VersionAtLeast(Version, "1.63")) return;
    IconTransparent = ReadByte(Stream) != 0;
    InParentPanelFlag = ReadByte(Stream) != 0;
}

void TCustomSignalProcessor::AssignOldProperties(const std::vector<TSPOldProperty>& Properties)
{
    if (Properties.size() > 0) IconTransparent = Properties[0].Value != 0.0f;
    if (Properties.size() > 1) InParentPanelFlag = Properties[1].Value != 0.0f;
}
