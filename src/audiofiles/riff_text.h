#pragma once

#include <cstdint>
#include <string>

#include "foundation/conversions.h"
#include "foundation/file_utils.h"

// Small helpers shared by the readers and writers of this folder.
namespace riff {

// A chunk id as the comparisons see it: trimmed of blanks and control characters, lower case.
inline std::string ChunkKey(const std::string& id) { return fnd::LowerCase(fnd::TrimBlanks(id)); }

inline uint32_t Get32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline void Put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

// Progress of part in whole, for the progress display; 100 when there is nothing to do.
inline int32_t Percent(int64_t part, int64_t whole)
{
    return whole > 0 ? RoundF(float(double(part) / double(whole) * 100.0)) : 100;
}

} // namespace riff
