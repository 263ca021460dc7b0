/*
 * Steps through the chunks of a RIFF container on a stream shared with the caller. Next reads the
 * header at next_, cuts the size to the container, asks AfterChunk where the following header
 * starts and leaves the stream at the chunk's data. Since next_ holds the place and is sought
 * before each header, callers may read, seek or run a nested walker between calls.
 */
#include "foundation/riff_chunks.h"

#include <algorithm>

namespace fnd {

namespace {

uint32_t Le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool BlankId(const uint8_t* p)
{
    return std::all_of(p, p + 4, [](uint8_t c) { return c <= ' '; });
}

bool PrintableId(const uint8_t* p)
{
    return std::all_of(p, p + 4, [](uint8_t c) { return c >= 0x20 && c <= 0x7E; });
}

} // namespace

TRiffWalker::TRiffWalker(TStream& s, int64_t begin, int64_t end, RiffPad pad)
    : s_(s), next_(std::max<int64_t>(begin, 0)), end_(std::min(end, s.Size())), pad_(pad)
{
}

bool TRiffWalker::Next(TRiffChunk& c)
{
    for (;;) {
        if (end_ - next_ < kRiffHeaderBytes) return false;
        uint8_t h[kRiffHeaderBytes];
        s_.SetPosition(next_);
        if (s_.Read(h, kRiffHeaderBytes) != kRiffHeaderBytes) return false;
        if (SkipBlankIds && BlankId(h)) {
            next_ += 4;
            continue;
        }
        std::copy(h, h + 4, c.Id.begin());
        c.Header = next_;
        c.Start = next_ + kRiffHeaderBytes;
        c.Declared = int64_t(Le32(h + 4));
        // With 50 bytes in the container, a header at 0 declaring 100 gives Start 8 and Size 42,
        // so Fits() is false.
        c.Size = std::min(c.Declared, end_ - c.Start);
        next_ = AfterChunk(c);
        // AfterChunk may have moved the stream to probe padding, so this seek has to come after
        // it.
        s_.SetPosition(c.Start);
        return true;
    }
}

int64_t TRiffWalker::AfterChunk(const TRiffChunk& c)
{
    int64_t after = c.End();
    // A chunk that was cut ends exactly at end_ and leaves here, so no padding is probed outside
    // the container.
    if (after >= end_ || pad_ == RiffPad::None) return after;
    const bool odd = c.Fits() && (c.Size & 1) != 0;
    switch (pad_) {
    case RiffPad::None:
        break;
    case RiffPad::Odd:
        if (odd) ++after;
        break;
    case RiffPad::Zero: {
        uint8_t b = 1;
        s_.SetPosition(after);
        if (odd && s_.Read(&b, 1) == 1 && b == 0) ++after;
        break;
    }
    case RiffPad::ZeroBeforeId: {
        if (!odd) break;
        uint8_t probe[5] = {1};
        s_.SetPosition(after);
        const int64_t got = s_.Read(probe, std::min<int64_t>(5, end_ - after));
        if (got >= 1 && probe[0] == 0 && (got == 1 || (got == 5 && PrintableId(probe + 1)))) ++after;
        break;
    }
    case RiffPad::Zeros: {
        s_.SetPosition(after);
        uint8_t b = 0;
        while (after < end_ && s_.Read(&b, 1) == 1 && b == 0)
            ++after;
        break;
    }
    }
    return after;
}

std::string RiffListType(TStream& s, const TRiffChunk& list)
{
    if (list.Size < 4) return {};
    char t[4];
    s.SetPosition(list.Start);
    if (s.Read(t, 4) != 4) return {};
    return std::string(t, 4);
}

TRiffWalker TRiffWalker::Inside(TStream& s, const TRiffChunk& list, RiffPad pad)
{
    // A list shorter than its type gives begin equal to end, and the walk is empty.
    return TRiffWalker(s, std::min(list.Start + 4, list.End()), list.End(), pad);
}

std::vector<uint8_t> ReadRiffBytes(TStream& s, const TRiffChunk& c)
{
    std::vector<uint8_t> bytes(size_t(std::max<int64_t>(c.Size, 0)));
    s.SetPosition(c.Start);
    s.ReadBuffer(bytes.data(), int64_t(bytes.size()));
    return bytes;
}

} // namespace fnd
