/*
 * Helpers shared by module classes: they describe, trim and name ports, format numbers, and
 * compute and push values for modules without live inputs.
 */
#include "spmodules/module_ports.h"

#include <cstdio>

void spm::SetPortTexts(TSPIOPort& P, const std::string& Label, const std::string& Name, const std::string& Description,
                       int16_t Kind, float Minimum, float Maximum, float Default, float Step)
{
    P.Label = Label;
    P.Name = Name;
    P.Description = Description;
    P.ValueKind = Kind;
    P.Minimum = Minimum;
    P.Maximum = Maximum;
    P.Default = Default;
    P.Step = Step;
}

void spm::FitInputCount(TSPBAse& Module, int16_t Count)
{
    // Removing from the end leaves the indexes of the remaining inputs unchanged. The disconnect
    // needs the port to be there still, so it goes first.
    while (Module.InputCount() > Count) {
        const auto last = int16_t(Module.InputCount() - 1);
        Module.DisconnectInput(last);
        Module.RemoveInputPort(last);
    }
    // When the module has fewer inputs than Count, the loop does nothing and this call alone sets
    // the number.
    Module.SetInputCount(Count);
}

void spm::NameSectionPorts(TSPBAse& Module, int16_t First, int32_t Sections, int32_t ReleaseFrom)
{
    static constexpr const char* kField[] = {"A", "B", "T"};
    static constexpr float kDefault[] = {0.0f, 1.0f, 0.0f};
    // Each section takes three ports. With ReleaseFrom 2, i = 7 is section 2 and field 1; release
    // sections count from 0 again, so its label is BR0.
    for (int32_t i = 0; i < 3 * Sections; ++i) {
        const int32_t section = i / 3;
        const bool release = section >= ReleaseFrom;
        const int32_t k = release ? section - ReleaseFrom : section;
        const int32_t f = i % 3;
        const bool length = f == 2;
        const bool naturalStart = release && k == 0 && f == 0;
        SetPortTexts(Module.Input(int16_t(First + i)), kField[f] + std::string(release ? "R" : "") + std::to_string(k),
                     "", naturalStart ? "Leave disconnected for natural release start" : "", 8, length ? 2.0f : 0.0f,
                     length ? 8192.0f : 1.0f, kDefault[f], length ? 2.0f : 0.001f);
    }
}

std::string spm::GeneralFloatText(double Value)
{
    char buf[40];
    // Fifteen digits show the double 0.1 as 0.1, while a float 0.1 widened to double shows as
    // 0.100000001490116.
    std::snprintf(buf, sizeof buf, "%.15g", Value);
    return buf;
}

void spm::PushComputedValues(TSignalProcessor& Module)
{
    // With a live input the values are computed as they are pulled, so there is nothing to push.
    if (!Module.CriticalInputs().empty()) return;
    for (int16_t v = 0; v < Module.VoiceCount; ++v)
        if (TDSPControl* e = Module.EngineOf(v)) {
            // The block is filled before the push, so a listener that reads it by pointer during
            // the push finds the new value.
            e->Process();
            if (e->OutputBlock) e->FillBlock(e->OutputBlock, e->OutputValue);
            Module.PushRecord.Voice = v;
            Module.PushRecord.Value = e->OutputValue;
            Module.PushValue(Module.PushRecord, 0);
        }
}
