/*
 * Implements the modules that pass a signal on while changing how it is fetched, plus the
 * crossfade. The buffer signal pulls a whole block from its source and deals it out sample by
 * sample; the sample signal gathers single samples into a block. Both use the engine's
 * ControlCounter to fetch once and serve the remaining readers from the stored result. The set
 * delay and the crossfade also handle pushed values: the value goes into the engine first and the
 * result is pushed on afterwards.
 */
#include "spmodules/signal_mode_modules.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "foundation/stream_helpers.h"
#include "foundation/text_conversions.h"
#include "spmodules/module_ports.h"

namespace {

constexpr size_t kInitialTextLength = 36;

void SetPort(TSPIOPort& P, const char* Label, const char* Name, const char* Description, float Min, float Max,
             float Default, float Step)
{
    spm::SetPortTexts(P, Label, Name, Description, 8, Min, Max, Default, Step);
}

// One input "I" and one output "O" that pass the signal through.
void PassPorts(TSignalProcessor& M)
{
    // The ports must match what the two signal modules pull, which is input 0 alone.
    M.SetPortCounts(1, 1);
    SetPort(M.Input(0), "I", "In", "Input signal", -1024.0f, 1024.0f, 0.0f, 1.0f);
    M.Output(0).Label = "O";
    M.Output(0).Name = "Out";
    M.Output(0).Description = "Output";
}

} // namespace

// ---- set delay ----

TSPSetDelay::TSPSetDelay()
{
    SetPortCounts(1, 1);
    SetPort(Input(0), "In", "Input", "Signal To be delayed", -1.0f, 1.0f, 0.0f, 0.01f);
    Output(0).Label = "Out";
    Output(0).Name = "Set Delay Out";
    Output(0).Description = "The delayed sample";
    Name = "Set Delay";
    Caption = "SetDelay";
    Description = "Delays a signal by a set number of samples";
}

// Stands in for the base version, which would run each engine's block routine before pushing.
// NonCriticalInputChanged has already processed the new value when it calls this.
void TSPSetDelay::NonCriticalUpdate() { spm::PushComputedValues(*this); }

void TSPSetDelay::NonCriticalInputChanged(TSPPushRecord& Record)
{
    TSPBAse::NonCriticalInputChanged(Record);
    TDSPControl* e = Engine(Record.Voice);
    // A voice without an engine, or an input other than the signal, ends here with only the base
    // handling done.
    if (!e || Record.Input != 0) return;
    e->SetInput(Record.Value);
    // An engine with an input block gets the value in the whole block too, so that block
    // processing sees the pushed value and not old samples. This has to precede Process.
    if (e->InputBlock) e->FillInputBlock(Record.Value);
    e->Process();
    NonCriticalUpdate();
}

// The text is cut to 36 characters before parsing, so the number always belongs to the text that
// gets saved.
void TSPSetDelay::SetInitialValueText(const std::string& Text)
{
    InitialValueText = Text.substr(0, kInitialTextLength);
    InitialValue = SafeStrToFloat(InitialValueText);
}

// The text is the authority: newer files load nothing else, so the number is derived again here.
// Code that sets InitialValue alone would lose its value at this point.
void TSPSetDelay::PropertiesChanged()
{
    TSignalProcessor::PropertiesChanged();
    InitialValue = SafeStrToFloat(InitialValueText);
}

void TSPSetDelay::AssignOldProperties(const std::vector<TSPOldProperty>& P)
{
    if (P.empty()) return;
    // The limit of one billion either way fits a 32-bit integer, and NaN or infinity becomes 0.
    // The conversion drops the fraction, so 2.7 is stored as 2 with the text "2".
    const auto whole = static_cast<int32_t>(std::isfinite(P[0].Value) ? std::clamp(P[0].Value, -1e9f, 1e9f) : 0.0f);
    InitialValue = float(whole);
    InitialValueText = std::to_string(whole);
}

void TSPSetDelay::ReadDataFromStream(TStream& Stream, const std::string& Version)
{
    TSignalProcessor::ReadDataFromStream(Stream, Version);
    // Older files have no value of their own for this module, so the current one stays.
    if (!spm::VersionAtLeast(Version, "1.63")) return;
    if (spm::VersionAtLeast(Version, "1.72")) {
        // The number follows when the properties are applied.
        InitialValueText = ReadShortStr(Stream);
        return;
    }
    // Files from 1.63 up to 1.72 hold a float. The text is made from it, or PropertiesChanged
    // would replace the value with whatever the old text says.
    const float value = ReadFloat(Stream);
    InitialValue = value;
    InitialValueText = spm::GeneralFloatText(value);
}

void TSPSetDelay::WriteDataToStream(TStream& Stream)
{
    TSignalProcessor::WriteDataToStream(Stream);
    WriteShortStr(Stream, InitialValueText);
}

TSPSetDelayOne::TSPSetDelayOne()
{
    // The base constructor has already made the ports; only the texts and identifiers are
    // replaced.
    Name = "Set DelayOne";
    Caption = "Dly1Smp";
    Description = "Delays a signal by one sample";
    HelpContext = 1148;
    ModuleType = kSetDelayOneType;
}

// ---- buffer and sample signal ----

TSPBufferSignal::TSPBufferSignal()
{
    PassPorts(*this);
    Name = "BufferSignal";
    Caption = "BufSig";
    Description = "Creates a buffered signal for all processors in the signal chain connected to the input";
    ModuleType = kBufferSignalType;
}

// Deals out one buffered sample per round of readers. With two readers and a block of 64, the
// first call fetches the block and returns sample 0, the second returns sample 0 again and moves
// on to sample 1. After sample 63 the position wraps to 0, and the next call fetches a new block.
int32_t TSPBufferSignal::GetOutputSample(TSPSampleRequest& Request)
{
    auto* e = static_cast<TDSPBufSig*>(Engine(Request.Voice));
    if (!e || e->Buffer.empty()) return 0;
    FLastPulled = e;
    // Both must be 0: the position marks the start of a block, the counter the first reader of the
    // sample. Testing the position alone would fetch again for each further reader of sample 0.
    if (e->ReadPosition == 0 && e->ControlCounter == 0)
        for (TSPCriticalInput* g : BlockGetters())
            if (g->Input == 0) {
                TSPBlockRequest r{e->Buffer.data(), g->ResolvedOutput, Request.Voice};
                g->BlockGetter(r);
            }
    e->AdvanceControlCounter();
    Request.Value = e->Buffer[size_t(e->ReadPosition)];
    // The position moves only once the counter has returned to 0, so that all readers of a round
    // get the same sample.
    if (e->ControlCounter == 0 && ++e->ReadPosition >= e->RenderBlockLength()) e->ReadPosition = 0;
    return e->ControlCounter;
}

TSPSampleSignal::TSPSampleSignal()
{
    PassPorts(*this);
    Name = "SampleSignal";
    Caption = "SmpSig";
    Description = "Creates a single sample signal for all processors in the signal chain connected to the input . "
                  "The single sample signal is broken by a BufSig";
    ModuleType = kSampleSignalType;
}

void TSPSampleSignal::GetOutputBlock(TSPBlockRequest& Request)
{
    TDSPControl* e = Engine(Request.Voice);
    if (!e) return;
    // The first reader fills the block and later ones get copies of it. Without exactly one sample
    // source the block keeps its earlier contents.
    if (e->ControlCounter == 0 && SampleGetters().size() == 1 && e->OutputBlock) {
        const TSPCriticalInput& g = *SampleGetters().front();
        const int32_t n = e->RenderBlockLength();
        for (int32_t i = 0; i < n; ++i) {
            // Each request starts at 0, so a source that sets no value contributes silence.
            TSPSampleRequest r{Request.Voice, 0.0f, g.ResolvedOutput};
            g.SampleGetter(r);
            e->OutputBlock[i] = r.Value;
        }
    }
    FinishBlockPull(*e, Request);
}

// ---- crossfade ----

TSPCrossfade::TSPCrossfade()
{
    // NonCriticalInputChanged depends on this order: amount, X, Y.
    SetPortCounts(3, 1);
    SetPort(Input(0), "Amt", "Amount",
            "Crossfade amount between 0 and 1 . A value of 0.5 will output an even mix of the input signals .", 0.0f,
            1.0f, 0.5f, 0.001f);
    SetPort(Input(1), "X", "Input1", "The first signal to be crossfaded", -128.0f, 127.0f, 0.0f, 0.001f);
    SetPort(Input(2), "Y", "Input2", "The second signal to be crossfaded", -128.0f, 127.0f, 0.0f, 0.001f);
    Output(0).Label = "Out";
    Output(0).Name = "XFade Out";
    Output(0).Description = "Output is the crossfaded signal";
    Name = "Cross Fader";
    Caption = "XFade";
    Description = "Output is the input signals crossfaded by the crossfade amount . A crossfade amount close to zero "
                  "will output more of the X input , while the opposite is true for an amount closer to 1";
    HelpContext = 1159;
    ModuleType = kCrossfadeType;
}

void TSPCrossfade::NonCriticalUpdate() { spm::PushComputedValues(*this); }

// The input index selects at most one setter. The push follows even when none matched, but not
// when the voice has no engine.
void TSPCrossfade::NonCriticalInputChanged(TSPPushRecord& Record)
{
    TSPBAse::NonCriticalInputChanged(Record);
    TVORNFade* e = FadeEngine(Record.Voice);
    if (!e) return;
    if (Record.Input == 0) e->SetAmount(Record.Value);
    if (Record.Input == 1) e->SetX(Record.Value);
    if (Record.Input == 2) e->SetY(Record.Value);
    NonCriticalUpdate();
}
