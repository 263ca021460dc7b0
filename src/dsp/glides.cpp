/*
 * Advances two kinds of linear glide one sample at a time. Each engine derives its output from a
 * step counter, Position, and holds the last output once Position reaches StepCount. ProcessBlock
 * renders with the values already set, while the input variants first push the inputs flagged in
 * Reads through the setters. SetTime converts milliseconds through Info, so Info must be set
 * before it is called.
 */
#include "dsp/glides.h"

#include "dsp/rate_info.h"

namespace {

constexpr bool Has(TGlideReads Bits, int Input) { return (Bits & (1u << Input)) != 0; }

} // namespace

void TDSPSmoother::SetTarget(float Value)
{
    // An unchanged target must not restart the glide: the input renderers call this for every
    // sample.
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
    // Time is taken once per block, from its first sample, while the target is followed sample by
    // sample.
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

void TDSPSlide::SetGate(float Value)
{
    Gate = Value;
    // A positive value rewinds the ramp even if the gate is already open. The first closing value
    // rewinds it too; a repeated one leaves Position alone.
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
    // With start 2, end 4 and StepCount 4, position 1 gives 2 + 1 * 100 * 0.25 * 2 * 0.01 = 2.5.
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
    // The comparison is needed because SetGate rewinds on any positive value, so a steadily open
    // gate would hold the ramp at its start.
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
