#include "spmodules/glide_modules.h"

#include <memory>

#include "spmodules/module_ports.h"

namespace {

void SetPort(TSPIOPort& P, const char* Label, const char* Name, const char* Description, float Min, float Max,
             float Default, float Step)
{
    spm::SetPortTexts(P, Label, Name, Description, 8, Min, Max, Default, Step);
}

constexpr bool Has(TGlideReads Bits, int Input) { return (Bits & (1u << Input)) != 0; }

// The values an unconnected slide input stands for: gate, time, start, end.
constexpr float kSlideUnconnected[] = {0.0f, 65.0f, 48.0f, 36.0f};

} // namespace

TGlideReads spm::LiveInputBits(const TSPBAse& Module)
{
    TGlideReads bits = 0;
    for (size_t i = 0; i < Module.Inputs.size() && i < 32; ++i)
        if (Module.Inputs[i].Connected && Module.Inputs[i].LiveCritical) bits |= 1u << i;
    return bits;
}

// ---- smoother engine ----

void TDSPSmoother::SetTarget(float Value)
{
    if (Value == Target) return;
    GlideStart = OutputValue;
    Target = Value;
    Position = 0;
}

void TDSPSmoother::SetTime(float Ms)
{
    Time = Ms;
    StepCount = float(Info->SamplesPerMs) * Ms;
    // Also a NaN time: one step.
    if (!(StepCount > 1.0f)) StepCount = 1.0f;
}

void TDSPSmoother::Process()
{
    if (!(float(Position) < StepCount)) return;
    // In double: position x 100 leaves 32 bits after eight minutes of glide.
    const auto p = float(double(Position) * 100.0 / double(StepCount));
    OutputValue = GlideStart + (Target - GlideStart) / 100.0f * p;
    ++Position;
}

void TDSPSmoother::ProcessBlock()
{
    const int32_t n = RenderBlockLength();
    for (int32_t i = 0; i < n; ++i) {
        Process();
        OutputBlock[i] = OutputValue;
    }
}

void TDSPSmoother::ProcessInputBuffer()
{
    if (Has(Reads, 1) && Inputs[1][0] != Time) SetTime(Inputs[1][0]);
    const bool target = Has(Reads, 0);
    const int32_t n = RenderBlockLength();
    for (int32_t i = 0; i < n; ++i) {
        if (target) SetTarget(Inputs[0][i]);
        Process();
        OutputBlock[i] = OutputValue;
    }
}

void TDSPSmoother::ProcessInputSample()
{
    const int32_t i = CurrentSampleIndex;
    if (Has(Reads, 1) && Inputs[1][i] != Time) SetTime(Inputs[1][i]);
    if (Has(Reads, 0)) SetTarget(Inputs[0][i]);
    Process();
    OutputBlock[i] = OutputValue;
}

// ---- slide engine ----

void TDSPSlide::SetGate(float Value)
{
    Gate = Value;
    if (!GateOff || Value > 0.0f) Position = 0;
    GateOff = !(Value > 0.0f);
}

void TDSPSlide::SetTime(float Ms)
{
    Time = Ms;
    StepCount = float(Info->SamplesPerMs) * Ms;
    Reciprocal = StepCount != 0.0f ? 1.0f / StepCount : 0.0f;
}

void TDSPSlide::SetStart(float Value) { SetOperand(Value); }

void TDSPSlide::SetEnd(float Value) { SetOperandB(Value); }

void TDSPSlide::Process()
{
    if (!(Gate > 0.0f && float(Position) < StepCount)) return;
    OutputValue = OperandA + float(Position) * 100.0f * Reciprocal * (OperandB - OperandA) * 0.01f;
    ++Position;
}

void TDSPSlide::ProcessBlock()
{
    const int32_t n = RenderBlockLength();
    for (int32_t i = 0; i < n; ++i) {
        Process();
        OutputBlock[i] = OutputValue;
    }
}

void TDSPSlide::ReadInputs(int32_t Index)
{
    if (Has(Reads, 0) && Inputs[0][Index] != Gate) SetGate(Inputs[0][Index]);
    if (Has(Reads, 1) && Inputs[1][Index] != Time) SetTime(Inputs[1][Index]);
    if (Has(Reads, 2) && Inputs[2][Index] != OperandA) SetStart(Inputs[2][Index]);
    if (Has(Reads, 3) && Inputs[3][Index] != OperandB) SetEnd(Inputs[3][Index]);
}

void TDSPSlide::ProcessInputBuffer()
{
    const int32_t n = RenderBlockLength();
    for (int32_t i = 0; i < n; ++i) {
        ReadInputs(i);
        Process();
        OutputBlock[i] = OutputValue;
    }
}

void TDSPSlide::ProcessInputSample()
{
    const int32_t i = CurrentSampleIndex;
    ReadInputs(i);
    Process();
    OutputBlock[i] = OutputValue;
}

// ---- smoother module ----

TSPSmoother::TSPSmoother()
{
    SetPortCounts(2, 1);
    SetPort(Input(0), "In", "Input", "Input signal for the smoother", -255.0f, 255.0f, 0.0f, 1.0f);
    SetPort(Input(1), "Time", "Smooth Time", "Time over which the input data will be smoothed", 1.0f, 1024.0f, 50.0f,
            0.1f);
    Output(0).Label = "O";
    Output(0).Name = "Out";
    Name = "EventSmoother";
    Caption = "Smoother";
    Description = "Smoother - Smooths the input value over time . Note that the input signals should not be continous "
                  ", as this would have little use . Useful for pitch glides for monophonic instrument such as a "
                  "Theremin .";
    ModuleType = kSmootherType;
    MultiVoice = true;
    MultiVoiceToggleAllowed = true;
}

void TSPSmoother::CreateEngine(int16_t Voice) { Engines[size_t(Voice)] = std::make_unique<TDSPSmoother>(); }

void TSPSmoother::UpdateEngineFlags()
{
    TSPAlwaysCritical::UpdateEngineFlags();
    const TGlideReads reads = spm::LiveInputBits(*this);
    for (int16_t v = 0; v < VoiceCount; ++v)
        if (TDSPSmoother* e = SmootherEngine(v)) e->Reads = reads;
}

void TSPSmoother::Apply(TDSPSmoother& E, int16_t Input, float Value)
{
    if (Input == 0) E.SetTarget(Value);
    if (Input == 1) E.SetTime(Value);
}

void TSPSmoother::NonCriticalInputChanged(TSPPushRecord& Record)
{
    TSPBAse::NonCriticalInputChanged(Record);
    if (TDSPSmoother* e = SmootherEngine(Record.Voice)) Apply(*e, Record.Input, Record.Value);
}

void TSPSmoother::SetPulledValue(int16_t Input, int16_t Voice, float Value)
{
    TSPBAse::SetPulledValue(Input, Voice, Value);
    if (TDSPSmoother* e = SmootherEngine(Voice)) {
        if (Input == 1 && Value == e->Time) return;
        Apply(*e, Input, Value);
    }
}

// ---- slide module ----

TSPSlide::TSPSlide()
{
    SetPortCounts(4, 1);
    SetPort(Input(0), "Gate", "", "Gate source . (Positive or negative)", 0.0f, 1.0f, 0.0f, 1.0f);
    SetPort(Input(1), "Time", "", "Time in milliseconds over which to slide", 0.0f, 1024.0f, 127.0f, 0.1f);
    SetPort(Input(2), "Start", "", "", 0.0f, 1024.0f, 127.0f, 0.1f);
    SetPort(Input(3), "End", "", "", 0.0f, 1024.0f, 127.0f, 0.1f);
    Output(0).Label = "O";
    Name = "Slider";
    Caption = "Slider";
    HelpContext = 1161;
    Description = "Slides between start and end over time";
    ModuleType = kSlideType;
    MultiVoice = true;
    MultiVoiceToggleAllowed = true;
}

void TSPSlide::CreateEngine(int16_t Voice) { Engines[size_t(Voice)] = std::make_unique<TDSPSlide>(); }

void TSPSlide::Apply(TDSPSlide& E, int16_t Input, float Value)
{
    switch (Input) {
    case 0:
        E.SetGate(Value);
        break;
    case 1:
        E.SetTime(Value);
        break;
    case 2:
        E.SetStart(Value);
        break;
    case 3:
        E.SetEnd(Value);
        break;
    default:
        break;
    }
}

void TSPSlide::ApplyUnconnected(TDSPSlide& E, int16_t Input)
{
    if (Input >= 0 && Input < 4) Apply(E, Input, kSlideUnconnected[Input]);
}

void TSPSlide::ConfigureEngine(int16_t Voice)
{
    TDSPSlide* e = SlideEngine(Voice);
    if (!e) return;
    for (int16_t i = 0; i < InputCount(); ++i)
        if (Input(i).Connections.empty()) ApplyUnconnected(*e, i);
}

void TSPSlide::UpdateEngineFlags()
{
    TSPAlwaysCritical::UpdateEngineFlags();
    const TGlideReads reads = spm::LiveInputBits(*this);
    for (int16_t v = 0; v < VoiceCount; ++v)
        if (TDSPSlide* e = SlideEngine(v)) e->Reads = reads;
}

int32_t TSPSlide::GetOutputSample(TSPSampleRequest& Request)
{
    if (!Active) {
        Request.Value = 0.0f;
        return 0;
    }
    return TSPAlwaysCritical::GetOutputSample(Request);
}

void TSPSlide::NonCriticalInputChanged(TSPPushRecord& Record)
{
    TSPBAse::NonCriticalInputChanged(Record);
    if (TDSPSlide* e = SlideEngine(Record.Voice)) Apply(*e, Record.Input, Record.Value);
}

void TSPSlide::SetPulledValue(int16_t Input, int16_t Voice, float Value)
{
    TSPBAse::SetPulledValue(Input, Voice, Value);
    TDSPSlide* e = SlideEngine(Voice);
    if (!e) return;
    // Pulled every sample: only a new gate value restarts the ramp.
    const float current[] = {e->Gate, e->Time, e->Start(), e->End()};
    if (Input >= 0 && Input < 4 && Value != current[Input]) Apply(*e, Input, Value);
}

void TSPSlide::ResetInputValue(int16_t Input)
{
    TSPAlwaysCritical::ResetInputValue(Input);
    for (int16_t v = 0; v < VoiceCount; ++v)
        if (TDSPSlide* e = SlideEngine(v)) ApplyUnconnected(*e, Input);
}
