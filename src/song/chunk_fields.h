#pragma once

// Small pieces shared by the song's chunk readers and writers.

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/streams.h"

namespace song {

inline constexpr size_t kMaxShortName = 255;
// Names of markers and banks as stored: trimmed and cut to 255 characters.
std::string StoredName(const std::string& text);
// Writes a chunk's count in its place and returns to the end of the chunk.
void PatchCount(TStream& s, int64_t countAt, int32_t count);

} // namespace song
