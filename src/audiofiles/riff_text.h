#pragma once

#include <cctype>
#include <cstdint>
#include <string>

// Small helpers shared by the RIFF readers and writers of this folder.
namespace riff {

inline std::string LowerAscii(std::string s)
{
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Trimmed of blanks and control characters.
inline std::string TrimId(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ')
        --e;
    return s.substr(b, e - b);
}

// A chunk id as the comparisons see it: trimmed, lower case.
inline std::string ChunkKey(const std::string& id) { return LowerAscii(TrimId(id)); }

inline uint32_t Get32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline void Put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

} // namespace riff
