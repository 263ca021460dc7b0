#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/streams.h"
#include "foundation/system_utils.h"

namespace dsp_test {

// Lays out a little-endian block by hand, so that readers are checked against the layout
// itself rather than against our own writer.
struct ByteWriter {
    std::vector<uint8_t> bytes;

    ByteWriter& Tag(const std::string& t)
    {
        bytes.insert(bytes.end(), t.begin(), t.end());
        return *this;
    }
    ByteWriter& U8(uint8_t v)
    {
        bytes.push_back(v);
        return *this;
    }
    ByteWriter& U16(uint16_t v) { return U8(uint8_t(v)).U8(uint8_t(v >> 8)); }
    ByteWriter& I32(int32_t v)
    {
        for (int i = 0; i < 4; ++i)
            U8(uint8_t(uint32_t(v) >> (8 * i)));
        return *this;
    }
    ByteWriter& F32(float f)
    {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        return I32(int32_t(u));
    }
    // Length byte and characters.
    ByteWriter& Short(const std::string& s)
    {
        U8(uint8_t(s.size()));
        return Tag(s);
    }
};

// Loads 300 copies of Good, each with one byte past the first Skip changed; each copy must
// load or fail with EReadError, never anything worse.
template <class LoadCopy>
void LoadMutatedCopies(const std::vector<uint8_t>& Good, size_t Skip, uint64_t Seed, LoadCopy Load)
{
    fnd::RandSeed(Seed);
    for (int i = 0; i < 300; ++i) {
        std::vector<uint8_t> bytes = Good;
        const auto value = uint8_t(fnd::RandomInt(256));
        bytes[Skip + size_t(fnd::RandomInt(int32_t(bytes.size() - Skip)))] = value;
        try {
            Load(bytes);
        } catch (const EReadError&) {
        }
    }
}

} // namespace dsp_test
