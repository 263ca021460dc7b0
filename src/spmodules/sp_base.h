#pragma once

// The root of every design module: identity, ports and their connections, the marks the
// compile passes leave, and the virtual operations through which the design, the passes and
// the module classes cooperate.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "dsp/dsp_base_control.h"
#include "dsp/dsp_control.h"
#include "dsp/owned_block.h"

class TSPBAse;
class TSPVoices;
class TStream;

namespace spm {
struct DesignState;

// A command a module adds to its box and panel menus, sent back as notification 16 with its tag.
struct ModuleCommand {
    int32_t Tag;
    const char* Caption;
    const char* Hint;
};

inline constexpr int32_t kNotifyModuleCommand = 16;

// What a module needs of the design level that owns it. The structure model implements it;
// tests use a small level of their own.
class DesignLevel {
public:
    virtual ~DesignLevel() = default;
    virtual TSPVoices* VoiceManager() = 0;
    virtual TDSPRateInfo& RateInfo() = 0;
    // The master's song and MIDI values; none for a level without a master.
    virtual const DesignState* State() { return nullptr; }
    // Module, one of the level's own, now has another ProcessorID.
    virtual void ProcessorIDChanged(TSPBAse& Module, int32_t Old) {}

    // ---- what the panel controls ask of their level ----
    // The host card's current program; negative without a host.
    virtual int32_t CurrentProgram() { return -1; }
    // The host card's user change of parameter Index to the normalised Value: the host stores
    // it into Control and tells its own host. A level without a host ignores it.
    virtual void SetParameterFromPanel(TSPBAse& Control, int32_t Index, float Value) {}
    // MidiNumber of every panel control in the whole design tree.
    virtual void CollectControlMidiNumbers(std::vector<int32_t>& Numbers) {}
    // False when the level is drawn inside its parent's panel or has none of its own.
    virtual bool ShowsOwnPanel() { return true; }
    // Caption of the nested module that holds the level; empty for the root.
    virtual std::string OwnerCaption() { return {}; }
    // Repaints Control on every panel of the level (on the GUI thread).
    virtual void PaintControlOnPanels(TSPBAse& Control, bool Full) {}
    // The host card's display of a parameter value of a kind code; without a host, the
    // value with two decimals.
    virtual std::string FormatParameter(int32_t Kind, float Value, float Maximum, float Minimum);
    // Compiles the design under the master's update bracket; with PropertiesApplied also the
    // master's change handling and the host card's design-changed notice.
    virtual void Recompile(bool PropertiesApplied) {}
};

inline constexpr int kMaxVoices = 10;
inline constexpr int32_t kDefaultHelpContext = 1090;

// Version texts of design files are compared as text, as they are stored.
inline bool VersionAtLeast(const std::string& Version, const char* Since) { return Version.compare(Since) >= 0; }

} // namespace spm

// Pull record: the value of one source output for one voice.
struct TSPSampleRequest {
    int16_t Voice = 0;
    float Value = 0.0f;
    int16_t Output = 0;
    bool NonZero = false;
};

struct TSPBlockRequest {
    float* Block = nullptr;
    int16_t Output = 0;
    int16_t Voice = 0;
};

struct TSPPushRecord {
    int16_t Voice = 0;
    float Value = 0.0f;
    int16_t Input = 0;
};

// Getters bound to their module, like TDSPRoutine for engines.
template <class Result, class Request> struct TSPMethod {
    using Code = Result (*)(TSPBAse& Self, Request& R);
    Code Run = nullptr;
    TSPBAse* Self = nullptr;
    Result operator()(Request& R) const { return Run(*Self, R); }
    explicit operator bool() const { return Run != nullptr; }
};
using TSPSampleGetter = TSPMethod<int32_t, TSPSampleRequest>;
using TSPBlockGetter = TSPMethod<void, TSPBlockRequest>;

// One end of a connection: for an input its source, for an output its destination.
struct TSPConnection {
    TSPBAse* Module = nullptr;
    int16_t Port = 0;
    int16_t CriticalPort = 0;
    TSPBAse* ResolvedModule = nullptr;
    int16_t ResolvedPort = 0;
};

inline constexpr uint8_t kPortKindOutput = 0;
inline constexpr uint8_t kPortKindInput = 1;

struct TSPIOPort {
    TSPSampleGetter SampleGetter;
    TSPBlockGetter BlockGetter;
    std::string Name;
    std::string Label;
    std::vector<TSPConnection> Connections;
    float HeldValue = 0.0f;
    bool Disabled = false;
    std::string Description;
    uint8_t Kind = kPortKindInput;
    int16_t Display1 = 0;
    int16_t Display2 = 0;
    uint8_t Display3 = 0;
    bool Visible = true;
    float Minimum = -32.0f;
    float Maximum = 32.0f;
    float Default = 0.0f;
    int16_t ValueKind = 8;
    float Step = 0.1f;
    // Compile flags.
    bool LiveCritical = false;
    bool Feedback = false;
    bool OnLoop = false;
    bool Connected = false;
    bool ConnectedResolved = false;
    bool Live = false;
    int16_t ReaderCount = 0;
    std::array<uint8_t, 12> Stored{};

    int16_t ConnectionCount() const { return int16_t(Connections.size()); }
    void ClearFlags();
};

struct TSPCriticalInput {
    TSPBAse* Source = nullptr;
    TSPSampleGetter SampleGetter;
    TSPBlockGetter BlockGetter;
    int16_t Input = 0;
    int16_t SourceOutput = 0;
    int16_t ResolvedOutput = 0;
    bool SingleSample = false;
    bool Feedback = false;
    bool Bound = false;
};

struct TSPListener {
    TSPBAse* Destination = nullptr;
    int16_t Output = 0;
    int16_t Input = 0;
};

struct TRTProcEntry {
    TDSPRoutine Routine;
    TSPBAse* Module = nullptr;
    bool Fused = false;
};
using TRTProcsList = std::vector<TRTProcEntry>;

struct TSPVisit {
    bool Visiting = false;
    int32_t Count = 0;
    int32_t Aux = 0;
    bool Result = false;
};

// A setting as files older than module data stored it.
struct TSPOldProperty {
    float Value = 0.0f;
    std::string Text;
};

struct TSPCompileData {
    std::string Text;
};
struct TSPCompileProcData {
    std::string Text;
};

namespace spm {

// Visits per [output][voice], sized once per compile.
class VisitTable {
public:
    void Resize(int Outputs, int Voices);
    void Clear();
    // Null for an index outside the table.
    TSPVisit* At(int Output, int Voice);

private:
    std::vector<TSPVisit> FEntries;
    int FVoices = 0;
    int FOutputs = 0;
};

// Lets a module's own block routine (the channels' interleaving) stand in a process list
// beside the engines' routines.
class ModuleRoutineNode : public TDSPControl {
public:
    using Call = void (*)(TSPBAse& Module);
    ModuleRoutineNode(TSPBAse& Module, Call Fn) : FModule(&Module), FCall(Fn) {}
    TDSPRoutine Routine() { return {&Run, this}; }

private:
    static void Run(TDSPControl& Self);
    TSPBAse* FModule;
    Call FCall;
};

} // namespace spm

class TSPBAse : public TDSPBaseControl {
public:
    TSPBAse();
    ~TSPBAse() override;

    // ---- virtual operations, in the order of the module table ----
    virtual bool FindLoopPath(TSPBAse* Target, int16_t Output, TRTProcsList& List, int16_t Voice);
    virtual void UpdateControl() {}
    virtual bool MarkFeedbackInputs(TSPBAse* Target, int16_t Output, int32_t& Counter);
    virtual void SetInputCount(int16_t Count);
    virtual void GetOutputValue(TSPSampleRequest& Request) { Request.Value = 0.0f; }
    virtual int32_t GetOutputSample(TSPSampleRequest& Request);
    virtual void NullValueGetter(TSPSampleRequest& Request) {}
    virtual void GetOutputBlock(TSPBlockRequest& Request);
    virtual void GetOutputBlockBySample(TSPBlockRequest& Request);
    virtual void EmptyBlockGetter(TSPBlockRequest& Request);
    virtual int32_t ZeroSampleGetter(TSPSampleRequest& Request);
    virtual void PullCriticalInputs(TSPSampleRequest& Request);
    virtual void ConnectEnginePointers();
    virtual void PropagateLoopMark(TSPBAse* Module);
    virtual void UpdateEngineFlags() {}
    virtual bool GetOutputPointer(const float*& Pointer, int16_t Output, int16_t Voice) { return false; }
    virtual void SetInputPointer(const float* Pointer, int16_t Input, int16_t Voice) {}
    virtual void BuildProcessList();
    virtual bool CollectProcessors(TSPBAse* Requester, int16_t Output, int32_t& Counter, TRTProcsList& List,
                                   int16_t Voice);
    virtual bool GetProcessMethod(TDSPRoutine& Method, int16_t Voice) { return false; }
    virtual bool GetLoopProcessMethod(TDSPRoutine& Method, int16_t Voice) { return false; }
    virtual void RateChanged() {}
    virtual int32_t Notify(spm::DesignLevel* Level, int32_t Code, int32_t A1, int32_t A2, int32_t A3);
    // The module's own menu commands, shown on its box and panel menus.
    virtual std::span<const spm::ModuleCommand> ModuleCommands() const { return {}; }
    virtual void NonCriticalUpdate() {}
    virtual void PushValue(TSPPushRecord& Record, int16_t Output);
    virtual void PushValueAllVoices(TSPPushRecord& Record, int16_t Output);
    virtual void NonCriticalInputChanged(TSPPushRecord& Record);
    virtual void MarkSingleSampleChain();
    virtual bool ReachesVoiceCombiner();
    virtual bool MarkSingleSampleChainFrom(int16_t Input, int16_t Output, TSPBAse* Requester);
    virtual int16_t BindInputGetter(int16_t Input, int16_t Port, TSPBAse* Looping) { return Port; }
    virtual void MarkFeedbackConnection(int16_t Input) {}
    virtual void MarkFeedbackConnections();
    virtual bool MarkFeedbackConnectionsFrom(int16_t Input, int16_t Output, TSPBAse* Requester);
    virtual void SpareHookA() {}
    virtual void BuildNonCriticalListeners();
    virtual bool MarkCriticalInputs(int16_t Output);
    virtual bool MarkLive(int16_t Output, bool VoiceRegion);
    virtual void CompileChannel(TSPCompileData& Data, TSPCompileProcData& ProcData) {}
    virtual bool SpareQueryA() { return false; }
    virtual void ClearNonCriticalListeners() { FListeners.clear(); }
    virtual void ClearCriticalInputs() { FCriticalInputs.clear(); }
    virtual void OutputRemoved(int16_t Index);
    virtual void InputRemoved(int16_t Index);
    virtual void SpareHookB() {}
    virtual void SetPortCounts(int16_t Inputs, int16_t Outputs);
    virtual void LinkNestedLevel() {}
    virtual void FreePorts();
    virtual bool RunProcessList();
    virtual TSPBAse* GetSelf() { return this; }
    virtual void CreatePorts();
    virtual bool ConnectInput(int16_t Input, int16_t SourceOutput, TSPBAse* Source);
    virtual bool AddOutputConnection(int16_t DestInput, int16_t Output, TSPBAse* Destination);
    virtual bool RemoveInputConnection(int16_t Input, int16_t SourceOutput, TSPBAse* Source);
    virtual bool RemoveOutputConnection(int16_t DestInput, int16_t Output, TSPBAse* Destination);
    virtual void DisconnectInput(int16_t Input);
    virtual int16_t VisibleInputCount() const;
    virtual int16_t VisibleOutputCount() const;
    virtual void PropertiesChanged() {}
    virtual bool OutputHasLiveReader(int16_t Output) const;
    virtual bool InputHasLiveSource(int16_t Input) const;
    virtual bool IsInputCritical(int16_t Input) const;
    virtual void WritePresetData(TStream& Stream, int16_t Preset) {}
    virtual void ReadPresetData(TStream& Stream, int16_t Preset) {}
    virtual void ResetInputValue(int16_t Input);
    virtual void ResetUnconnectedInputs();
    virtual void GetBlockGetter(TSPBlockGetter& Getter, int16_t Output);
    virtual void GetValueGetter(TSPSampleGetter& Getter, int16_t Output);
    virtual bool GetOutputSource(TSPBAse*& Source, int16_t& Output, int16_t VoiceCount);
    virtual bool GetLiveSource(TSPBAse*& Source, int16_t& Output, int16_t VoiceCount);
    virtual void GetSampleGetter(TSPSampleGetter& Getter, int16_t Output);
    virtual bool GetCriticalSource(TSPBAse*& Module, int16_t Input, int16_t Voice);
    virtual bool GetEnabledSource(TSPBAse*& Module);
    virtual bool GetEnabledSource2(TSPBAse*& Module);
    virtual TSPBAse* GetPortModule(int16_t Port) { return nullptr; }
    virtual bool HasPanelControls() { return false; }
    virtual void ResetReadCounters() {}
    virtual void ClearPortFlags();
    virtual void SpareHookC() {}
    virtual bool HasSingleReader() { return false; }
    virtual bool NoMultipleReaders() { return false; }
    virtual void SetValueGetter() {}
    virtual bool HasMultipleReaders() { return false; }
    virtual bool AnyMultipleReaders() { return false; }
    virtual bool OnlyFirstOutputConnected() { return false; }
    virtual bool DependsOn(TSPBAse* Module);
    virtual bool GetProcessor(TSPBAse*& Module)
    {
        Module = this;
        return true;
    }
    virtual void GetStoredMethod1(TSPSampleGetter& Method) { Method = FStoredMethod1; }
    // Kept for its callers: the second stored getter, beside GetStoredMethod1.
    virtual void GetStoredMethod2(TSPSampleGetter& Method) { Method = FStoredMethod2; }
    virtual void FreeEngines() {}
    // Window thread: each voice's running state taken from From, the same module of a copy of
    // the design; false where the kinds or the voices differ (what was not taken starts again).
    virtual bool CopyVoiceStateFrom(TSPBAse& From) { return false; }
    virtual void SetVoiceCount(int16_t Count);
    virtual void EnginesCreated() {}
    virtual void CreateEngine(int16_t Voice) {}
    virtual void ConfigureEngine(int16_t Voice) {}
    virtual bool IsInputActive(int16_t Input) { return false; }
    virtual void DisconnectAll();
    virtual void DisconnectInputs();
    virtual void DisconnectOutputs();
    virtual void BuildInputGetterLists();
    virtual void ResetRuntimeHook() {}
    virtual void FuseProcessList(TRTProcsList& List, int16_t Voice, bool MainList);
    // A collected list made ready to run for the voice: duplicates out, the loops through
    // one-sample delays into their delays' loop lists, then fusion.
    void FinishProcessList(TRTProcsList& List, int16_t Voice);
    virtual void AssignOldProperties(const std::vector<TSPOldProperty>& Properties) {}
    virtual void ReadDataFromStream(TStream& Stream, const std::string& Version) {}
    virtual void WriteDataToStream(TStream& Stream) {}
    virtual void AssignNames(const TSPBAse& Other);

    // The engine that computes Voice, for fusion and wiring; none in the base.
    virtual TDSPControl* EngineOf(int16_t Voice) { return nullptr; }
    // A pulled value arriving for an input; the per-voice setter of the pull path.
    virtual void SetPulledValue(int16_t Input, int16_t Voice, float Value);

    // ---- non-virtual operations ----
    void SetSelected(bool Flag);
    bool IsPanelControl() const { return PanelControl; }
    // Ids change through here only: the level keeps an index of them.
    void SetProcessorID(int32_t Id)
    {
        if (ProcessorID == Id) return;
        const int32_t old = ProcessorID;
        ProcessorID = Id;
        if (Level) Level->ProcessorIDChanged(*this, old);
    }
    bool HasVisibleInput() const;
    void ReleasePort(TSPIOPort& Port, int16_t Index);
    void RemoveInputPort(int16_t Index);
    void RemoveOutputPort(int16_t Index);

    int16_t InputCount() const { return int16_t(Inputs.size()); }
    int16_t OutputCount() const { return int16_t(Outputs.size()); }
    TSPIOPort& Input(int16_t Index) { return Inputs[size_t(Index)]; }
    TSPIOPort& Output(int16_t Index) { return Outputs[size_t(Index)]; }
    const std::vector<TSPListener>& Listeners() const { return FListeners; }
    const std::vector<TSPCriticalInput>& CriticalInputs() const { return FCriticalInputs; }
    const std::vector<TSPCriticalInput*>& SampleGetters() const { return FSampleGetterList; }
    const std::vector<TSPCriticalInput*>& BlockGetters() const { return FBlockGetterList; }
    TRTProcsList& ProcessList() { return FProcessList; }
    const float* OwnBlock(int Index) const { return Index == 0 ? FOwnBlock0.Data() : FOwnBlock1.Data(); }

    // Engine and buffer ownership.
    bool HasEngines = false;
    bool Code33Flag = false;
    bool AllBlockGetters = true;
    // Compile state.
    bool OnLoop = false;
    bool LoopHit = false;
    bool Live = false;
    int32_t SampleIndex = 0;
    bool VoiceRegion = false;
    bool VoiceRegionLoop = false;
    int32_t ParameterIndex = -1;
    int32_t HelpContext = spm::kDefaultHelpContext;
    bool Visiting = false;
    int32_t PassCounter = 0;
    bool CachedResult = false;
    // Identity and display.
    bool Selected = false;
    bool Active = true;
    bool PanelControl = false;
    uint8_t BoxStyle = 1;
    int32_t ProcessorID = 0;
    int32_t BoxLeft = 0;
    int32_t BoxTop = 0;
    int32_t PanelLeft = 0;
    int32_t PanelTop = 0;
    std::string Description;
    std::string Name;
    std::string Caption;
    int32_t VisitOrder = -1;
    int32_t LoopPosition = -1;
    bool ShowVoiceLamp = true;
    bool Disabled = false;
    int32_t ModuleType = 0;
    spm::DesignLevel* Level = nullptr;
    std::vector<TSPIOPort> Inputs;
    std::vector<TSPIOPort> Outputs;
    bool MultiVoiceToggleAllowed = false;
    bool MultiVoice = false;
    TSPVoices* VoiceManager = nullptr;
    int16_t VoiceCount = 0;
    bool OwnsEngines = true;
    TSPPushRecord PushRecord;
    TSPSampleRequest PullRecord;

protected:
    // Step R of the compile: every mark and list of the previous compile dropped.
    void ResetRuntime();
    // Step W: engine wiring.
    void WireEngines();
    void SetPortDefaults(TSPIOPort& Port, uint8_t Kind);
    // Frees and reallocates the own output blocks, zeroed, for the current rate record.
    void AllocOwnBlocks();
    void FreeOwnBlocks();
    // The data samples an own block holds.
    int32_t OwnBlockLength() const { return FOwnBlockLength; }
    bool ConnectedToEnabledOutput(const TSPIOPort& Port) const;
    void MoveLoopDelay(TRTProcsList& List, const TRTProcsList& Loop, TSPBAse* Delay);

    spm::VisitTable FLoopVisits;
    spm::VisitTable FCollectVisits;
    std::vector<TSPListener> FListeners;
    std::vector<TSPCriticalInput> FCriticalInputs;
    std::vector<TSPCriticalInput*> FSampleGetterList;
    std::vector<TSPCriticalInput*> FBlockGetterList;
    TRTProcsList FProcessList;
    TSPSampleGetter FStoredMethod1;
    TSPSampleGetter FStoredMethod2;
    dsp::OwnedBlock FOwnBlock0;
    dsp::OwnedBlock FOwnBlock1;
    int32_t FOwnBlockLength = 0;
};
