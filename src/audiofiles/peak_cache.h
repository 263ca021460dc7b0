#pragma once

#include <cstdint>
#include <string>

namespace files {

inline constexpr char kPeakFileTag[] = "GFXF";
inline constexpr int64_t kPeakHeaderBytes = 48;
// Entries each level holds beyond the frame count's share.
inline constexpr int64_t kPeakSpareEntries = 100;
inline constexpr size_t kPeakReadBufferBytes = 390144;

// Where the peak cache of an audio file lives: the user's cache folder ("Peaks" below the
// program's folder of XDG_CACHE_HOME), never beside the user's audio, under a name made of
// the file's name and a digest of its full path. Whether a cache still fits its file is told
// by the file's time, kept in the cache's header.
std::string PeakCacheFile(const std::string& audioFile);
// 16 hex digits digesting a text (FNV-1a), the same in every build and run.
std::string TextDigest(const std::string& text);
// Removes an audio file's peak cache, if there is one.
void RemovePeakCache(const std::string& audioFile);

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
