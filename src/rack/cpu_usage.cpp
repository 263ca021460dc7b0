/*
 * Turns the block times of a rack's cards into the texts of a CPU display, and keeps an update
 * period in a four-byte settings file. ComputeCpuFigures gets its percentages from BlockPercent at
 * the tick rate its caller passes in.
 */
#include "rack/cpu_usage.h"

#include <chrono>
#include <cstdio>
#include <fstream>

#include "foundation/folders.h"
#include "platform/atomic_file.h"

namespace rack {

std::string FormatCpuPercent(double Percent)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", Percent);
    return text;
}

double BlockPercent(int64_t Ticks, double TicksPerMs)
{
    // The share is of one millisecond: 250000 ticks at 1000000 per ms give 25. A rate of zero or
    // less gives 0 instead of dividing.
    return TicksPerMs > 0 ? double(Ticks) / TicksPerMs * 100.0 : 0;
}

double SteadyClockTicksPerMs()
{
    using period = std::chrono::steady_clock::period;
    // A nanosecond period of 1/1000000000 gives 1000000 ticks per ms.
    return double(period::den) / double(period::num) / 1000.0;
}

CpuFigures ComputeCpuFigures(const TSynth& Rack, double TicksPerMs)
{
    CpuFigures f;
    double master = 0;
    for (int32_t i = 0; i < Rack.Cards.Count(); ++i) {
        const TDSPPLuginX* card = Rack.Cards.CardAt(i);
        if (!card) continue;
        const double percent = BlockPercent(card->BlockNs(), TicksPerMs);
        // The master's share is subtracted here as well, besides being shown on its own.
        f.FreePercent -= percent;
        if (card->GetKind() == cards::kKindMaster) master = percent;
        // Numbering follows the rows, not i, so empty slots leave no gap.
        f.Rows.push_back({std::to_string(f.Rows.size() + 1),
                          std::to_string(card->PortNumber) + "-" + card->ProductString, card->EffectName,
                          FormatCpuPercent(percent) + "%"});
    }
    const TDSPPLuginX* sampler = Rack.SamplerRecord ? Rack.SamplerRecord->Card() : nullptr;
    f.Free = "CPU % Free = " + FormatCpuPercent(f.FreePercent);
    f.Master = "Master process = " + FormatCpuPercent(master);
    f.Sampler =
        "Internal Sampler:- " + FormatCpuPercent(sampler ? BlockPercent(sampler->BlockNs(), TicksPerMs) : 0) + "%";
    return f;
}

std::string CpuSettingsFileName() { return fnd::ConfigPath("Config/CPUDlg.Set"); }

int32_t ReadCpuUpdatePeriod(const std::string& FileName)
{
    std::ifstream in(FileName, std::ios::binary);
    unsigned char bytes[4];
    if (!in.read(reinterpret_cast<char*>(bytes), sizeof bytes)) return kDefaultCpuPeriod;
    // The low byte comes first on any machine: E8 03 00 00 reads as 1000. Widening to uint32_t
    // before the shift keeps a large top byte from overflowing int.
    const int32_t period =
        int32_t(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24);
    return period >= 1 ? period : kDefaultCpuPeriod;
}

bool WriteCpuUpdatePeriod(const std::string& FileName, int32_t Period)
{
    const uint32_t v = uint32_t(Period);
    const char bytes[4] = {char(v & 0xFF), char(v >> 8 & 0xFF), char(v >> 16 & 0xFF), char(v >> 24 & 0xFF)};
    return plat::WriteFileAtomically(FileName, std::string(bytes, sizeof bytes));
}

} // namespace rack
