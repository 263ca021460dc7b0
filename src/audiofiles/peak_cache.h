#pragma once

#include <cstdint>
#include <string>

namespace files {

inline constexpr char kPeakFileTag[] = "GFXF";
inline constexpr int64_t kPeakHeaderBytes = 48;
// Entries each level holds beyond the frame count's share.
inline constexpr int64_t kPeakSpareEntries = 100;
inline constexpr size_t kPeakReadBufferBytes = 390144;

// frames div step + the spare entries.
int64_t PeakEntryCount(int64_t frames, int32_t step);
// A file's modification time as days since 30 December 1899 (UTC, fraction = time of day);
// 0 when it cannot be read.
double FileDateTime(const std::string& name);

} // namespace files
