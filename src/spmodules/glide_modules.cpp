/*
 * Wraps the smoother and slide engines as modules with one engine per voice. Pushed and pulled
 * values pass through Apply, which maps an input number to an engine setter, while inputs driven
 * by live signals are flagged in the engine's Reads mask by UpdateEngineFlags. LiveInputBits
 * computes that mask and also serves the equaliser. Pulled values are compared with the engine's
 * state first where setting them again would matter, because pulls can repeat the same value many
 * times.
 */
#include "spmodules/glide_modules.h"

#include <memory>

#include "spmodules/module_ports.h"

namespace {

void SetPort(TSPIOPort& P, const char* Label, const char* Name, const char* Description, float Min, float Max,
             float Default, float Step)
{
    spm::SetPortTexts(P, Label, Name, Description, 8, Min, Max, Default, Step);
}

// The values an unconnected slide input stands for: gate, time, start, end.
constexpr float kSlideUnconnected[] = {0.0f, 65.0f, 48.0f, 36.0f};

} // namespace

// Bit i stands for input i, so live inputs 0 and 2 give 5. An input counts when it is both
// connected and LiveCritical. The limit of 32 keeps the shift within the width of the mask; inputs
// beyond it are not reported.
TGlideReads spm::LiveInputBits(const TSPBAse& Module)
{
    TGlideReads bits = 0;
    for (size_t i = 0; i < Module.Inputs.size() && i < 32; ++i)
        if (Module.Inputs[i].Connected && Module.Inputs[i].LiveCritical) bits |= 1u << i;
    return bits;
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
    // Voices share one wiring, so they all get the same mask; a voice without an engine is passed
    // over.
    for (int16_t v = 0; v < VoiceCount; ++v)
        if (TDSPSmoother* e = SmootherEngine(v)) e->Reads = reads;
}

// Other input numbers are ignored.
void TSPSmoother::Apply(TDSPSmoother& E, int16_t Input, float Value)
{
    if (Input == 0) E.SetTarget(Value);
    if (Input == 1) E.SetTime(Value);
}

void TSPSmoother::NonCriticalInputChanged(TSPPushRecord& Record)
{
    // Names TSPBAse directly, so overrides in classes between it and this one do not run.
    TSPBAse::NonCriticalInputChanged(Record);
    if (TDSPSmoother* e = SmootherEngine(Record.Voice)) Apply(*e, Record.Input, Record.Value);
}

void TSPSmoother::SetPulledValue(int16_t Input, int16_t Voice, float Value)
{
    TSPBAse::SetPulledValue(Input, Voice, Value);
    if (TDSPSmoother* e = SmootherEngine(Voice)) {
        // An unchanged time is dropped here, while a target goes to the engine on each pull, even
        // when it repeats.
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
    // The table has four entries, hence the range test. An open time input gives 65, not the port
    // default of 127.
    if (Input >= 0 && Input < 4) Apply(E, Input, kSlideUnconnected[Input]);
}

// Gives a new voice's engine defined values for its open inputs; connected ones are left to their
// sources.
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
    // An inactive slide answers 0 without asking the engine, so it does not hold its last level.
    if (!Active) {
        Request.Value = 0.0f;
        return 0;
    }
    return TSPAlwaysCritical::GetOutputSample(Request);
}

void TSPSlide::NonCriticalInputChanged(TSPPushRecord& Record)
{
    TSPBAse::NonCriticalInputChanged(Record);
    // Pushes are not compared with the current state: pushing the same gate value again does reach
    // SetGate, unlike a pull.
    if (TDSPSlide* e = SlideEngine(Record.Voice)) Apply(*e, Record.Input, Record.Value);
}

void TSPSlide::SetPulledValue(int16_t Input, int16_t Voice, float Value)
{
    TSPBAse::SetPulledValue(Input, Voice, Value);
    TDSPSlide* e = SlideEngine(Voice);
    if (!e) return;
    // Pulled every sample: only a new gate value restarts the ramp.
    const float current[] = {e->Gate, e->Time, e->Start(), e->End()};
    // With the gate held at 1, repeated pulls of 1 stop here and the ramp runs on; a pull of 0
    // gets through. The range test comes first because it protects the index into current.
    if (Input >= 0 && Input < 4 && Value != current[Input]) Apply(*e, Input, Value);
}

void TSPSlide::ResetInputValue(int16_t Input)
{
    // The base goes first, then the engines of all voices fall back to the unconnected value for
    // this input.
    TSPAlwaysCritical::ResetInputValue(Input);
    for (int16_t v = 0; v < VoiceCount; ++v)
        if (TDSPSlide* e = SlideEngine(v)) ApplyUnconnected(*e, Input);
}
