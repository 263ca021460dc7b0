#pragma once

// Port set-up the module catalogue shares: one call for a port's texts and range, and the
// level/level/length section inputs of the wired envelope and ramp oscillator.

#include <cstdint>
#include <string>

#include "spmodules/sp_base.h"

namespace spm {

void SetPortTexts(TSPIOPort& Port, const std::string& Label, const std::string& Name, const std::string& Description,
                  int16_t Kind, float Minimum, float Maximum, float Default, float Step);

// Drops inputs from the end (disconnected first) or appends plain ones until there are Count.
void FitInputCount(TSPBAse& Module, int16_t Count);

// Names the section inputs from First on by position: "A", "B", "T" and the section's number,
// with "R" before the number from section ReleaseFrom on (numbered again from 0); start and
// end levels 0..1, lengths 2..8192. Connections stay where they are.
void NameSectionPorts(TSPBAse& Module, int16_t First, int32_t Sections, int32_t ReleaseFrom);

// A number in the general decimal form with up to 15 significant digits, as older design
// files' numbers are shown.
std::string GeneralFloatText(double Value);

} // namespace spm
