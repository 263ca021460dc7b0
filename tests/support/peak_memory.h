#pragma once

// The process's peak resident size, reset before a measured step: memory benchmarks report
// what one read needed at its worst, not what it keeps.

#include <fstream>
#include <string>

namespace tlv_test {

// Starts a new peak at the present resident size (Linux: writing 5 to clear_refs).
inline void ResetPeakResident()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The peak resident size since the last reset, in MB; 0 when the system does not say.
inline double PeakResidentMb()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmHWM:") {
            double kb = 0;
            status >> kb;
            return kb / 1024.0;
        }
        std::getline(status, key);
    }
    return 0;
}

} // namespace tlv_test
