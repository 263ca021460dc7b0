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
// Per entry of Step frames that the 16-bit frames of one or two channels touch (the first
// Offset frames into its entry): the minimum of each channel, then the maximum of each, 0
// included; four values an entry, channel 2's zero for mono.
void ShortExtremes(const uint8_t* bytes, int64_t frames, int32_t channels, int64_t offset, int64_t step, int16_t* out);

} // namespace files
