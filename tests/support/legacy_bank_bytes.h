#pragma once

// Legacy sampler banks made in a test: a compressed body of a few parts, with runs of zeros
// as one compressed block repeated, the way a bomb is made.

#include <algorithm>
#include <cstdint>
#include <vector>

#include <zlib.h>

#include "foundation/stream_helpers.h"
#include "foundation/streams.h"

namespace tlv_test {

inline std::vector<uint8_t> PackForLegacyBank(const std::vector<uint8_t>& raw)
{
    uLongf n = compressBound(uLong(raw.size()));
    std::vector<uint8_t> out(n);
    if (compress2(out.data(), &n, raw.data(), uLong(raw.size()), 9) != Z_OK) return {};
    out.resize(n);
    return out;
}

// A version 1.50 bank whose body is head, then blocks x 64 KB of zeros, then tail.
inline std::vector<uint8_t> ChunkedLegacyBank(const std::vector<uint8_t>& head, uint32_t blocks,
                                              const std::vector<uint8_t>& tail)
{
    const std::vector<uint8_t> first = PackForLegacyBank(head), last = PackForLegacyBank(tail),
                               zeros = PackForLegacyBank(std::vector<uint8_t>(65536));
    TMemoryStream s;
    s.WriteBuffer("ZQRVSBNK1.50", 12);
    WriteUInt32(s, 0);
    auto block = [&](const std::vector<uint8_t>& b) {
        WriteUInt32(s, uint32_t(b.size()));
        s.WriteBuffer(b.data(), int64_t(b.size()));
    };
    block(first);
    for (uint32_t i = 0; i < blocks; ++i)
        block(zeros);
    block(last);
    s.SetPosition(12);
    WriteUInt32(s, uint32_t(s.Size() - 16));
    return s.TakeBytes();
}

// An empty bank's 352-byte header and the length of a skip block of zeroBlocks x 64 KB.
inline std::vector<uint8_t> EmptyLegacyBankHead(uint32_t zeroBlocks)
{
    std::vector<uint8_t> head(352 + 4);
    std::copy_n("BANKKNAB1.50", 12, head.begin());
    StoreLE32(head.data() + 352, zeroBlocks * 65536u);
    return head;
}

} // namespace tlv_test
