/*
 * Mixes pairs of inputs for each voice: pair k has its signal at input 2k and its level at 2k + 1.
 * A voice's engine gets its values by sample pull, by block pull or, when nothing live is
 * connected, by pushes that recompute the sum. Both pulls compute when the engine's ControlCounter
 * is 0 and otherwise hand on the last result. Loading a design sets just the channel count;
 * PropertiesChanged then brings ports and engines into line with it.
 */
#include "spmodules/mixer_module.h"

#include <algorithm>
#include <cstring>

#include "foundation/signal_blocks.h"
#include "foundation/stream_helpers.h"
#include "spmodules/module_ports.h"

namespace {

using spm::SetPortTexts;

constexpr const char* kSignalText = "Input signal to be mixed";

// The constructor's pair k.
void FirstPair(TSPMixer& M, int16_t K)
{
    // K counts from 0 and the labels from 1: K = 1 fills inputs 2 and 3 as In2 and Amt2.
    const std::string n = std::to_string(K + 1);
    SetPortTexts(M.Input(int16_t(2 * K)), "In" + n, "Input", kSignalText, 8, -128.0f, 127.0f, 0.0f, 0.01f);
    SetPortTexts(M.Input(int16_t(2 * K + 1)), "Amt" + n, "Level",
                 "Resolution to which the input signal will be Mixerd - Value must be greater than zero", 8, -128.0f,
                 127.0f, 0.5f, 0.01f);
}

// A pair appended when the channel count grows.
void LaterPair(TSPIOPort& Signal, TSPIOPort& Level, int16_t K)
{
    // Appended pairs go on with the same numbering, so K = 2 gives In3 and Amt3, but their level
    // has its own range of 0 to 2 and starts at 0.75.
    const std::string n = std::to_string(K + 1);
    SetPortTexts(Signal, "In" + n, "Input" + n, kSignalText, 8, -128.0f, 127.0f, 0.0f, 0.1f);
    SetPortTexts(Level, "Amt" + n, "Amount" + n, "Amount of input signal to mix", 27, 0.0f, 2.0f, 0.75f, 0.01f);
}

int16_t ClampChannels(int32_t N)
{
    // The clamp works on 32 bits before the narrowing. Cast first, a count of 65539 would wrap to
    // 3 and pass for a real one.
    return int16_t(std::clamp<int32_t>(N, TSPMixer::kMinChannels, TSPMixer::kMaxChannels));
}

} // namespace

TSPMixer::TSPMixer()
{
    // The four inputs have to exist before FirstPair writes to them. They match the starting value
    // of Channels, two pairs.
    SetPortCounts(4, 1);
    FirstPair(*this, 0);
    FirstPair(*this, 1);
    Output(0).Label = "Out";
    Output(0).Name = "Mixer Out";
    Output(0).Description = "Output is the input signals mixed by the levels";
    Name = "Audio Mixer";
    Caption = "Mixer";
    Description = "The input signals are mixed into the output at the input levels";
    HelpContext = 1160;
    ModuleType = kMixerType;
}

void TSPMixer::ConfigureEngines()
{
    // Engines learn the channel count before the resets below, because ResetInputValue sets no
    // pointer for an input at or beyond SlotCount.
    for (int16_t v = 0; v < VoiceCount; ++v)
        if (TDSPMixer* e = MixerEngine(v)) e->Configure(Channels);
    // Unconnected signal and level inputs alike read 1.
    for (int16_t i = 0; i < InputCount(); ++i)
        if (!InputHasLiveSource(i)) ResetInputValue(i);
}

void TSPMixer::EnginesCreated()
{
    // CreateEngine builds engines without a channel count, so each new set has to be configured
    // here.
    TSignalProcessor::EnginesCreated();
    ConfigureEngines();
}

void TSPMixer::SetInputPointer(const float* Pointer, int16_t Input, int16_t Voice)
{
    TDSPMixer* e = MixerEngine(Voice);
    if (!e || Input < 0 || Input >= e->SlotCount()) return;
    e->InputPtrs[size_t(Input)] = Pointer;
    // Inputs has room for the first kDSPInputCount pointers alone; later ones live just in
    // InputPtrs. Where both hold an input, they must agree.
    if (Input < kDSPInputCount) e->Inputs[Input] = Pointer;
}

int32_t TSPMixer::GetOutputSample(TSPSampleRequest& Request)
{
    TDSPMixer* e = MixerEngine(Request.Voice);
    if (!e) return 0;
    FLastPulled = e;
    if (e->ControlCounter == 0) {
        // Live inputs are pulled here. The other slots keep what a push or a reset last gave them.
        for (const TSPCriticalInput& c : CriticalInputs()) {
            TSPSampleRequest r{Request.Voice, 0.0f, c.ResolvedOutput};
            c.SampleGetter(r);
            if (c.Input < e->SlotCount()) e->Values[size_t(c.Input)] = r.Value;
        }
        e->Process();
    }
    Request.Value = e->OutputValue;
    // The counter steps after the value is taken, so a returned 0 means that the next pull
    // computes afresh.
    e->AdvanceControlCounter();
    return e->ControlCounter;
}

void TSPMixer::GetOutputBlock(TSPBlockRequest& Request)
{
    TDSPMixer* e = MixerEngine(Request.Voice);
    if (!e) return;
    if (e->ControlCounter == 0) {
        for (TSPCriticalInput* c : BlockGetters()) {
            if (c->Input >= e->SlotCount()) continue;
            // The source writes straight into the slot's own block, which ProcessBlock then finds
            // filled without a copy.
            TSPBlockRequest r{e->InputBlocks[size_t(c->Input)].Data(), c->ResolvedOutput, Request.Voice};
            if (r.Block) c->BlockGetter(r);
        }
        e->ProcessBlock();
    }
    FinishBlockPull(*e, Request);
}

void TSPMixer::NonCriticalUpdate() { spm::PushComputedValues(*this); }

void TSPMixer::NonCriticalInputChanged(TSPPushRecord& Record)
{
    TSPBAse::NonCriticalInputChanged(Record);
    TDSPMixer* e = MixerEngine(Record.Voice);
    if (!e) return;
    // The slot has to change before the update, which processes the engines and pushes their sums.
    // That update covers all voices, not just the one in Record.
    e->SetSlotValue(Record.Input, Record.Value);
    // Listeners hear the new sum whether or not they were told before.
    NonCriticalUpdate();
}

void TSPMixer::ResetInputValue(int16_t Input)
{
    TSignalProcessor::ResetInputValue(Input);
    for (int16_t v = 0; v < VoiceCount; ++v)
        if (TDSPMixer* e = MixerEngine(v)) {
            // Value and pointer are set together, so the engine finds the same input whichever of
            // the two it reads.
            e->SetSlotValue(Input, 1.0f);
            if (Input >= 0 && Input < e->SlotCount()) e->InputPtrs[size_t(Input)] = UnityBuffer;
        }
}

void TSPMixer::FitPorts()
{
    Channels = ClampChannels(Channels);
    const int16_t target = int16_t(2 * Channels);
    while (InputCount() < target) {
        // Going from 2 to 4 channels, the count of 4 gives k = 2 and then 6 gives k = 3, until the
        // target of 8 is reached. This relies on ports being added in twos.
        const auto k = int16_t(InputCount() / 2);
        TSPIOPort signal;
        TSPIOPort level;
        SetPortDefaults(signal, kPortKindInput);
        SetPortDefaults(level, kPortKindInput);
        LaterPair(signal, level, k);
        Inputs.push_back(std::move(signal));
        Inputs.push_back(std::move(level));
    }
    if (InputCount() > target) spm::FitInputCount(*this, target);
}

void TSPMixer::PropertiesChanged()
{
    TSignalProcessor::PropertiesChanged();
    // Ports come first, since ConfigureEngines walks the inputs, and the recompile comes last so
    // that it meets the finished layout. A module without a level skips it.
    FitPorts();
    ConfigureEngines();
    if (Level) Level->Recompile(false);
}

void TSPMixer::AssignOldProperties(const std::vector<TSPOldProperty>& P)
{
    // Limiting the float first keeps the conversion within int32_t, outside which its result is
    // undefined. An empty list leaves Channels as it was.
    if (!P.empty()) Channels = ClampChannels(int32_t(std::clamp(P[0].Value, -1e6f, 1e6f)));
}

void TSPMixer::ReadDataFromStream(TStream& Stream, const std::string& Version)
{
    TSignalProcessor::ReadDataFromStream(Stream, Version);
    // Older streams hold no count, so nothing is read and Channels keeps its value. Reading one
    // anyway would eat into the data that follows.
    if (spm::VersionAtLeast(Version, "1.63")) Channels = ClampChannels(ReadInt16(Stream));
}

void TSPMixer::WriteDataToStream(TStream& Stream)
{
    TSignalProcessor::WriteDataToStream(Stream);
    WriteInt16(Stream, Channels);
}
