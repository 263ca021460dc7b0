#pragma once

// The CPU usage window's figures: each card's last block time as a share of one 1 ms block,
// what is left of the block, and the update period kept in its settings file.

#include <cstdint>
#include <string>
#include <vector>

#include "rack/synth.h"

namespace rack {

inline constexpr int32_t kDefaultCpuPeriod = 200;

struct CpuRow {
    std::string Number, Plugin, Class, Percent;
};

struct CpuFigures {
    std::vector<CpuRow> Rows;
    double FreePercent = 100;
    std::string Free, Master, Sampler;
};

// "0.00" form.
std::string FormatCpuPercent(double Percent);
// Percent of one block for a block that took Ticks of a clock with TicksPerMs.
double BlockPercent(int64_t Ticks, double TicksPerMs);
// The cards' own block timing is measured on the steady clock.
double SteadyClockTicksPerMs();
CpuFigures ComputeCpuFigures(const TSynth& Rack, double TicksPerMs);

std::string CpuSettingsFileName();
// The stored period; a missing or short file, or a period below 1 ms, gives the default.
int32_t ReadCpuUpdatePeriod(const std::string& FileName);
bool WriteCpuUpdatePeriod(const std::string& FileName, int32_t Period);

} // namespace rack
