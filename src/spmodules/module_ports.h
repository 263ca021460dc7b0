#pragma once

// What the module catalogue shares: one call for a port's texts and range, the
// level/level/length section inputs of the wired envelope and ramp oscillator, and the push
// of values computed without critical inputs.

#include <cstdint>
#include <string>

#include "spmodules/signal_processor.h"

namespace spm {

void SetPortTexts(TSPIOPort& Port, const std::string& Label, const std::string& Name, const std::string& Description,
                  int16_t Kind, float Minimum, float Maximum, float Default, float Step);

// Drops inputs from the end (disconnected first) or appends plain ones until there are Count.
void FitInputCount(TSPBAse& Module, int16_t Count);

// Names the section inputs from First on by position: "A", "B", "T" and the section's number,
// with "R" before the number from section ReleaseFrom on (numbered again from 0); start and
// end levels 0..1, lengths 2..8192. Connections stay where they are.
void NameSectionPorts(TSPBAse& Module, int16_t First, int32_t Sections, int32_t ReleaseFrom);

// For a module without critical inputs: every voice engine computes its value (Process),
// fills its output block with it, and the value goes to the listeners.
void PushComputedValues(TSignalProcessor& Module);

// A number in the general decimal form with up to 15 significant digits, as older design
// files' numbers are shown.
std::string GeneralFloatText(double Value);

} // namespace spm
