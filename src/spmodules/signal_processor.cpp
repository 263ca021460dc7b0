/*
 * Common base for modules that keep one engine per voice, covering engine lifetime, rendering and
 * value pushing. SetVoiceCount creates the engines and needs Info to be set beforehand. In a live
 * design, readers pull samples or blocks: a pull that finds ControlCounter at 0 fetches the inputs
 * and runs the engine, and the others receive the stored result. Outside live rendering, a pushed
 * input recomputes its voice and pushes the output onward. Modules that own no engines hold output
 * blocks of their own instead.
 */
#include "spmodules/signal_processor.h"

#include <cstring>

#include "dsp/design_voices.h"
#include "foundation/hot_code.h"
#include "platform/user_interface.h"

namespace {

// Getter for a connection that closes a loop. It reads the stored output without processing, so
// the pull cannot run around the loop forever.
int32_t LastValueOf(TSPBAse& Self, TSPSampleRequest& Request)
{
    Self.GetOutputValue(Request);
    return 0;
}
// The block counterpart writes nothing into the request's block, so the reader keeps the contents
// it had.
void NoBlockOf(TSPBAse& Self, TSPBlockRequest& Request) { Self.SpareHookA(); }

} // namespace

TSignalProcessor::TSignalProcessor() { HasEngines = true; }

TSignalProcessor::~TSignalProcessor() { FreeEngines(); }

void TSignalProcessor::SetInfo(TDSPRateInfo& Record)
{
    // The base comes first because RateChanged passes Info on to the engines.
    TSPBAse::SetInfo(Record);
    RateChanged();
}

void TSignalProcessor::BuffersChanged()
{
    // Only a module without engines whose blocks were already allocated has anything to renew.
    if (!OwnsEngines && FOwnBlock0.Data()) AllocOwnBlocks();
}

// Returns null for a voice out of range and for an empty slot, and callers throughout the modules
// rely on that null to skip the voice.
TLV_HOT TDSPControl* TSignalProcessor::Engine(int16_t Voice) const
{
    if (Voice < 0 || Voice >= VoiceCount) return nullptr;
    return Engines[size_t(Voice)].get();
}

TDSPControl* TSignalProcessor::EngineOf(int16_t Voice) { return Engine(Voice); }

void TSignalProcessor::SetVoiceCount(int16_t Count)
{
    TSPBAse::SetVoiceCount(Count);
    if (!OwnsEngines) {
        AllocOwnBlocks();
        return;
    }
    for (int16_t v = 0; v < VoiceCount; ++v) {
        CreateEngine(v);
        TDSPControl* e = Engines[size_t(v)].get();
        if (!e) continue;
        // ConfigureEngine comes last so that its settings land on an engine that already has its
        // buffering mode and rate info. EnginesCreated waits until all voices are ready, because
        // overrides loop over them.
        e->FollowSharedInfo();
        e->SetBuffered(Buffered);
        e->SetInfo(*Info);
        ConfigureEngine(v);
    }
    FLastPulled = Engines[0].get();
    EnginesCreated();
}

void TSignalProcessor::FreeEngines()
{
    if (!OwnsEngines) return;
    // This is a plain pointer to one of the engines freed below, so it must not outlive them. The
    // loop covers every slot, including those beyond the current VoiceCount.
    FLastPulled = nullptr;
    for (auto& e : Engines)
        e.reset();
}

void TSignalProcessor::RateChanged()
{
    PushRateInfo();
    AfterRateChange();
}

void TSignalProcessor::PushRateInfo()
{
    for (int16_t v = 0; v < VoiceCount; ++v)
        if (TDSPControl* e = Engine(v)) e->SetInfo(*Info);
}

int16_t TSignalProcessor::VoiceIndex(int16_t Voice) const
{
    // Anything that is not a usable voice maps to voice 0. With 4 voices, 3 stays 3 while 4 and -1
    // become 0; a module that is not multi-voice always gives 0.
    return MultiVoice && Voice >= 0 && Voice <= VoiceCount - 1 ? Voice : 0;
}

void TSignalProcessor::GetOutputValue(TSPSampleRequest& Request)
{
    if (TDSPControl* e = Engine(Request.Voice)) Request.Value = e->OutputValue;
}

// Computes once per round of readers. With three readers, the first call pulls the inputs and runs
// the engine, and the next two return the same OutputValue. Without an engine the request's value
// is left as it came.
int32_t TSignalProcessor::GetOutputSample(TSPSampleRequest& Request)
{
    TDSPControl* e = Engine(Request.Voice);
    if (!e) return 0;
    FLastPulled = e;
    if (e->ControlCounter == 0) {
        PullCriticalInputs(Request);
        e->Process();
    }
    Request.Value = e->OutputValue;
    e->AdvanceControlCounter();
    return e->ControlCounter;
}

void TSignalProcessor::GetOutputBlock(TSPBlockRequest& Request)
{
    TDSPControl* e = Engine(Request.Voice);
    if (!e) return;
    if (e->ControlCounter == 0) {
        PullBlocks(*e, Request.Voice);
        e->ProcessBlock();
    }
    FinishBlockPull(*e, Request);
}

void TSignalProcessor::PullBlocks(TDSPControl& E, int16_t Voice)
{
    // Only input 0 is fetched as a block here, straight into the engine's InputBlock. Sources for
    // other inputs are skipped, as is everything when the engine has no input block.
    for (TSPCriticalInput* g : FBlockGetterList) {
        TSPBlockRequest r{E.InputBlock, g->ResolvedOutput, Voice};
        if (g->Input == 0 && r.Block) g->BlockGetter(r);
    }
}

void TSignalProcessor::FinishBlockPull(TDSPControl& E, TSPBlockRequest& Request)
{
    E.AdvanceControlCounter();
    // Each reader gets its own copy. The size is that of the allocated block, not of the part just
    // rendered, so the reader's block must be allocated at full size.
    if (Request.Block && E.OutputBlock) std::memcpy(Request.Block, E.OutputBlock, size_t(Info->AllocBlockBytes));
}

// Combines both kinds of source: block inputs are fetched once up front, sample inputs anew for
// each sample. The engine therefore advances one sample at a time, after its input for that sample
// is in place.
void TSignalProcessor::GetOutputBlockBySample(TSPBlockRequest& Request)
{
    TDSPControl* e = Engine(Request.Voice);
    if (!e) return;
    if (e->ControlCounter == 0) {
        PullBlocks(*e, Request.Voice);
        for (SampleIndex = 0; SampleIndex < e->RenderBlockLength(); ++SampleIndex) {
            for (TSPCriticalInput* g : FSampleGetterList) {
                TSPSampleRequest r{Request.Voice, 0.0f, g->ResolvedOutput};
                g->SampleGetter(r);
                // Sources of other inputs are still pulled, so their reader counters keep moving,
                // but only input 0 has a place in InputBlock.
                if (g->Input == 0) e->InputBlock[SampleIndex] = r.Value;
            }
            e->ProcessBlockSample(SampleIndex);
        }
    }
    FinishBlockPull(*e, Request);
}

void TSignalProcessor::SetPulledValue(int16_t Input, int16_t Voice, float Value)
{
    TSPBAse::SetPulledValue(Input, Voice, Value);
    if (Input == 0)
        if (TDSPControl* e = Engine(Voice)) e->SetInput(Value);
}

bool TSignalProcessor::GetOutputPointer(const float*& Pointer, int16_t Output, int16_t Voice)
{
    // Modules without engines offer up to two blocks, chosen by output index. An engine has a
    // single OutputBlock, returned for whichever output is asked. When the result is false,
    // Pointer is unchanged.
    if (!OwnsEngines) {
        if (Output == 0 && FOwnBlock0.Data()) {
            Pointer = FOwnBlock0.Data();
            return true;
        }
        if (Output == 1 && FOwnBlock1.Data()) {
            Pointer = FOwnBlock1.Data();
            return true;
        }
        return false;
    }
    // Outside a voice region every request is answered by voice 0.
    TDSPControl* e = Engine(VoiceRegion ? Voice : int16_t(0));
    if (!e || !e->OutputBlock) return false;
    Pointer = e->OutputBlock;
    return true;
}

void TSignalProcessor::SetInputPointer(const float* Pointer, int16_t Input, int16_t Voice)
{
    TDSPControl* e = Engine(Voice);
    // Only the address is kept, so the block has to stay valid for as long as the engine reads
    // from it.
    if (e && Input >= 0 && Input < kDSPInputCount) e->Inputs[Input] = Pointer;
}

bool TSignalProcessor::GetProcessMethod(TDSPRoutine& Method, int16_t Voice)
{
    TDSPControl* e = Engine(Voice);
    if (!e) return false;
    Method = e->BlockRoutine;
    return true;
}

bool TSignalProcessor::GetLoopProcessMethod(TDSPRoutine& Method, int16_t Voice)
{
    TDSPControl* e = Engine(Voice);
    if (!e) return false;
    Method = e->SampleRoutine;
    return true;
}

void TSignalProcessor::UpdateEngineFlags()
{
    // An input counts as a control when it is connected but its source is not live. The index test
    // lets modules with fewer than two inputs use the same code, with the flag then false.
    auto notLive = [this](int16_t i) {
        return i < InputCount() && Inputs[size_t(i)].Connected && !Inputs[size_t(i)].LiveCritical;
    };
    const bool a = notLive(0);
    const bool b = notLive(1);
    const bool c = OutputCount() > 0 && Outputs[0].Connected && Outputs[0].ReaderCount == 1;
    for (int16_t v = 0; v < VoiceCount; ++v)
        if (TDSPControl* e = Engine(v)) {
            e->Input0IsControl = a;
            e->Input1IsControl = b;
            e->OutputHasSingleReader = c;
        }
}

void TSignalProcessor::RunAndPush(TDSPControl& E, int16_t Voice)
{
    // The routine runs first because OutputValue is its result. PushRecord is shared by all
    // voices, so voice and value are set anew before each push.
    E.BlockRoutine();
    PushRecord.Voice = Voice;
    PushRecord.Value = E.OutputValue;
    PushValue(PushRecord, 0);
}

void TSignalProcessor::NonCriticalUpdate()
{
    if (Live || !HasEngines || !OwnsEngines) return;
    for (int16_t v = 0; v < VoiceCount; ++v)
        if (TDSPControl* e = Engine(v)) RunAndPush(*e, v);
}

// The base handling happens even in a live design; recomputing does not, since rendering will pick
// the value up. Unlike NonCriticalUpdate, only the voice named in the record is run.
void TSignalProcessor::NonCriticalInputChanged(TSPPushRecord& Record)
{
    TSPBAse::NonCriticalInputChanged(Record);
    if (Live || !Active) return;
    TDSPControl* e = Engine(Record.Voice);
    if (!e) return;
    e->Recalculate();
    RunAndPush(*e, Record.Voice);
}

// Zeroes the reader limits that the queries below evaluate. Right after this, NoMultipleReaders is
// the one that answers true.
void TSignalProcessor::ResetReadCounters()
{
    for (auto& e : Engines)
        if (e) {
            e->ControlCounterLimit = 0;
            e->AuxCounterLimit = 0;
            e->AuxCounter = 0;
        }
}

// Goes by voices: true when voice 0 has readers and no other voice has. The four queries below
// build on it so that exactly one of them holds at a time.
bool TSignalProcessor::OnlyFirstOutputConnected()
{
    if (!Engines[0] || Engines[0]->ControlCounterLimit <= 0) return false;
    for (size_t v = 1; v < Engines.size(); ++v)
        if (Engines[v] && Engines[v]->ControlCounterLimit > 0) return false;
    return true;
}

bool TSignalProcessor::HasSingleReader() { return OnlyFirstOutputConnected() && Engines[0]->ControlCounterLimit == 1; }

bool TSignalProcessor::HasMultipleReaders()
{
    return OnlyFirstOutputConnected() && Engines[0]->ControlCounterLimit > 1;
}

// Limits of 2 and 1 on two voices give true. Limits of 2 and 0 give false, as that case belongs to
// HasMultipleReaders.
bool TSignalProcessor::AnyMultipleReaders()
{
    if (OnlyFirstOutputConnected()) return false;
    for (auto& e : Engines)
        if (e && e->ControlCounterLimit > 1) return true;
    return false;
}

// Covers limits such as 1 and 1, and also a module that nobody reads.
bool TSignalProcessor::NoMultipleReaders()
{
    if (OnlyFirstOutputConnected()) return false;
    return !AnyMultipleReaders();
}

int32_t TSignalProcessor::Notify(spm::DesignLevel* DesignLevel, int32_t Code, int32_t A1, int32_t A2, int32_t A3)
{
    switch (Code) {
    case 10:
        UpdateControl();
        return 1;
    case 11:
        // Without a level there is no rate info to take, yet the code still counts as handled.
        if (DesignLevel) SetInfo(DesignLevel->RateInfo());
        return 1;
    case 13:
        // A null level clears the manager, so no pointer to a former one remains.
        VoiceManager = DesignLevel ? DesignLevel->VoiceManager() : nullptr;
        return 1;
    case 14:
        PropertiesChanged();
        return 1;
    default:
        return TSPBAse::Notify(DesignLevel, Code, A1, A2, A3);
    }
}

void TSignalProcessor::MarkFeedbackConnection(int16_t Input)
{
    if (Input < 0 || Input >= InputCount()) {
        ShowMessageDialog("Error marking feedback connection \r\nCaption : " + Caption + "\r\n" +
                              "Description : " + Description,
                          mtError, mbOK, 0);
        return;
    }
    // Only marks the input. The getters that read the last value are installed by BindInputGetter.
    Inputs[size_t(Input)].Feedback = true;
}

int16_t TSignalProcessor::BindInputGetter(int16_t Input, int16_t Port, TSPBAse* Looping)
{
    for (auto& e : FCriticalInputs) {
        if (e.Input != Input) continue;
        // An input already bound keeps its getters, so a second call changes nothing. Port is
        // returned unchanged on every path, including when no critical input matches.
        if (e.Bound) return Port;
        e.Bound = true;
        // The loop closes here: read the value computed last, never compute again.
        e.SampleGetter = {&LastValueOf, Looping};
        e.BlockGetter = {&NoBlockOf, Looping};
        if (Input >= 0 && Input < InputCount()) {
            // The port holds its own copy of the sample getter, which must be switched too, or
            // reading through the port would still enter the loop.
            Inputs[size_t(Input)].SampleGetter = e.SampleGetter;
            Inputs[size_t(Input)].Feedback = true;
        }
        e.Feedback = true;
        return Port;
    }
    return Port;
}
