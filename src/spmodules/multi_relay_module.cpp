/*
 * Runs a bank of two-way switches whose ports follow SectionCount. Property changes and readers
 * settle the count, FitPorts resizes the ports to it, and EnginesCreated gives each voice's engine
 * as many channels. UpdateEngineFlags then picks the engine's routines from Sync and that channel
 * count, so it depends on the channels being set first. While Live is false, input changes run the
 * engine over a block and push the first sample of every output.
 */
#include "spmodules/multi_relay_module.h"

#include <algorithm>
#include <memory>

#include "foundation/stream_helpers.h"
#include "spmodules/module_ports.h"

namespace {

constexpr float kAddedMin = -32768.0f;
constexpr float kAddedMax = 32767.0f;
// Inputs 0 and 1 serve all sections. Section k, counted from 0, has its On input at 2 + 2k and its
// Off input at 3 + 2k.
constexpr int16_t kFirstSectionInput = 2;

// The limit is applied in 32 bits before narrowing, so 70000 gives 1024 instead of wrapping round.
int16_t ClampSections(int32_t Count) { return int16_t(std::clamp<int32_t>(Count, 1, TSPMultiRelay::kMaxSections)); }

} // namespace

TSPMultiRelay::TSPMultiRelay()
{
    // Four inputs and one output match the default SectionCount of 1: two shared inputs plus one
    // On/Off pair.
    SetPortCounts(4, 1);
    spm::SetPortTexts(Input(0), "I", "Relay Input", "Input signal for relay .", 8, -1024.0f, 1024.0f, 0.0f, 0.01f);
    spm::SetPortTexts(Input(1), "T", "Relay Threshold",
                      "When input is greater than threshold , On inputs are passed , otherwise off inputs .", 8, -12.0f,
                      12.0f, 0.001f, 0.01f);
    spm::SetPortTexts(Input(2), "On1", "Input", "", 8, -1024.0f, 1024.0f, 0.0f, 1.0f);
    spm::SetPortTexts(Input(3), "Off1", "Input", "", 8, -1024.0f, 1024.0f, 0.0f, 1.0f);
    Output(0).Label = "Out1";
    Output(0).Name = "Out1";
    ModuleType = kMultiRelayType;
    Name = "Relay";
    Caption = "Relay";
    HelpContext = 1155;
    Description = "When the input level is above threshold , the On inputs are passed to the outputs , otherwise the "
                  "off inputs are passed to the output";
    MultiVoice = true;
    MultiVoiceToggleAllowed = true;
}

TSPSyncRelay::TSPSyncRelay()
{
    ModuleType = kSyncRelayType;
    Name = "Sync Relay";
    Caption = "SyncRelay";
    Description.clear();
    HelpContext = 1157;
}

void TSPMultiRelay::CreateEngine(int16_t Voice) { Engines[size_t(Voice)] = std::make_unique<TDSPMultiRelayLevel>(); }

void TSPMultiRelay::EnginesCreated()
{
    for (int16_t v = 0; v < VoiceCount; ++v)
        if (TDSPMultiRelayLevel* e = RelayEngine(v)) e->SetChannelCount(SectionCount);
}

void TSPMultiRelay::PropertiesChanged()
{
    TSignalProcessor::PropertiesChanged();
    // The ports are fitted before the recompile is asked for, so that it meets the new port count.
    FitPorts();
    if (Level) Level->Recompile(true);
}

void TSPMultiRelay::FitPorts()
{
    SectionCount = ClampSections(SectionCount);
    const auto inputs = int16_t(kFirstSectionInput + 2 * SectionCount);
    const int16_t had = InputCount();
    spm::FitInputCount(*this, inputs);
    // Only inputs beyond the old count get texts. Growing from one section to three starts at
    // index 4 and adds On2, Off2, On3, Off3; when shrinking the loop does nothing.
    for (int16_t i = had; i < inputs; ++i)
        spm::SetPortTexts(Input(i), (i % 2 == 0 ? "On" : "Off") + std::to_string(i / 2), "Relay Input", "Relay Input",
                          8, kAddedMin, kAddedMax, 0.0f, 0.1f);
    while (OutputCount() > SectionCount)
        RemoveOutputPort(int16_t(OutputCount() - 1));
    while (OutputCount() < SectionCount) {
        // The port is added before it is named, so the count already includes it and the second
        // output becomes "Out2".
        Outputs.emplace_back();
        TSPIOPort& o = Outputs.back();
        SetPortDefaults(o, kPortKindOutput);
        spm::SetPortTexts(o, "Out" + std::to_string(OutputCount()), "Relay Out", "", 8, kAddedMin, kAddedMax, 0.0f,
                          0.1f);
    }
}

bool TSPMultiRelay::GetOutputPointer(const float*& Pointer, int16_t Output, int16_t Voice)
{
    if (!OwnsEngines || Output < 0 || Output >= SectionCount) return false;
    // Outside a voice region every voice reads engine 0. The output is also checked against the
    // engine itself, whose channel count can lag behind SectionCount until EnginesCreated runs
    // again.
    TDSPMultiRelayLevel* e = RelayEngine(VoiceRegion ? Voice : int16_t(0));
    if (!e || Output >= int16_t(e->Outputs.size())) return false;
    Pointer = e->Outputs[size_t(Output)].Data();
    return Pointer != nullptr;
}

void TSPMultiRelay::SetInputPointer(const float* Pointer, int16_t Input, int16_t Voice)
{
    TDSPMultiRelayLevel* e = RelayEngine(Voice);
    if (!e || Input < 0) return;
    if (Input < kFirstSectionInput) {
        e->Inputs[Input] = Pointer;
        return;
    }
    // RelayInputs is flat: input 5 gives k = 3, the Off input of the second section.
    const size_t k = size_t(Input - kFirstSectionInput);
    if (k < e->RelayInputs.size()) e->RelayInputs[k] = Pointer;
}

void TSPMultiRelay::UpdateEngineFlags()
{
    TSignalProcessor::UpdateEngineFlags();
    for (int16_t v = 0; v < VoiceCount; ++v) {
        TDSPMultiRelayLevel* e = RelayEngine(v);
        if (!e) continue;
        // Sync takes precedence over the channel count, so a one-section relay in sync mode still
        // gets the sync routines.
        if (Sync != 0)
            dsp::SelectRelayRoutines(*e, dsp::RelayMode::Sync);
        else if (e->ChannelCount == 1)
            dsp::SelectRelayRoutines(*e, dsp::RelayMode::Single);
        else
            dsp::SelectRelayRoutines(*e, dsp::RelayMode::Multi);
    }
}

// The whole block is computed, as readers through the output pointers take all of it; every
// section is pushed, not only the first; and the engine steps once per update however many
// listeners there are, as a second step would see no crossing in sync mode.
void TSPMultiRelay::StepAndPush(TDSPMultiRelayLevel& E, int16_t Voice)
{
    E.BlockRoutine();
    for (int16_t k = 0; k < int16_t(E.Outputs.size()); ++k) {
        PushRecord.Voice = Voice;
        PushRecord.Value = E.Outputs[size_t(k)].Data()[0];
        PushValue(PushRecord, k);
    }
}

void TSPMultiRelay::NonCriticalInputChanged(TSPPushRecord& Record)
{
    TSPBAse::NonCriticalInputChanged(Record);
    if (Live) return;
    if (TDSPMultiRelayLevel* e = RelayEngine(Record.Voice)) StepAndPush(*e, Record.Voice);
}

void TSPMultiRelay::NonCriticalUpdate()
{
    if (Live) return;
    for (int16_t v = 0; v < VoiceCount; ++v)
        if (TDSPMultiRelayLevel* e = RelayEngine(v)) StepAndPush(*e, v);
}

void TSPMultiRelay::AssignOldProperties(const std::vector<TSPOldProperty>& P)
{
    // Converting a float beyond the int32 range is undefined, so large values are cut to a million
    // first; 5000 passes that and ends as 1024.
    if (P.size() > 0) SectionCount = ClampSections(int32_t(std::clamp(P[0].Value, -1e6f, 1e6f)));
    if (P.size() > 1) Sync = P[1].Value != 0.0f ? 1 : 0;
    FitPorts();
}

void TSPMultiRelay::ReadDataFromStream(TStream& Stream, const std::string& Version)
{
    TSignalProcessor::ReadDataFromStream(Stream, Version);
    if (!spm::VersionAtLeast(Version, "1.63")) return;
    SectionCount = ClampSections(ReadInt16(Stream));
    Sync = ReadByte(Stream);
    FitPorts();
}

void TSPMultiRelay::WriteDataToStream(TStream& Stream)
{
    TSignalProcessor::WriteDataToStream(Stream);
    WriteInt16(Stream, SectionCount);
    WriteByte(Stream, Sync);
}
