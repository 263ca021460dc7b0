#pragma once

// Walking the chunks of a RIFF container (WAVE, SoundFont, DLS). The walk never leaves its
// container: a chunk that claims more than the container holds is cut to what is there and
// marked, and the reader decides whether to refuse it, warn or stop. Every step moves past
// at least a header, so a zero size cannot stall the walk.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/streams.h"

namespace fnd {

inline constexpr int64_t kRiffHeaderBytes = 8;

// How the bytes after a chunk are treated.
enum class RiffPad : uint8_t {
    None,         // the next chunk follows at once (SoundFont banks)
    Odd,          // one byte after an odd size is skipped, whatever it holds
    Zero,         // a zero byte after an odd size is skipped
    ZeroBeforeId, // likewise, but only when it ends the container or four printable bytes follow
    Zeros,        // every zero byte after the chunk, odd size or not (texts padded by hand)
};

struct TRiffChunk {
    std::array<char, 4> Id{};
    int64_t Header = 0;   // where its header lies
    int64_t Start = 0;    // its first byte
    int64_t Declared = 0; // the size its header gives
    int64_t Size = 0;     // the bytes of it inside the container: Declared or less

    bool Fits() const { return Size == Declared; }
    int64_t End() const { return Start + Size; }
    bool Is(std::string_view id) const { return id.size() == 4 && std::string_view(Id.data(), 4) == id; }
    std::string Name() const { return std::string(Id.data(), 4); }
};

class TRiffWalker {
public:
    // The chunks from begin to end of the stream; end is held to the stream's size.
    TRiffWalker(TStream& s, int64_t begin, int64_t end, RiffPad pad);

    // The next chunk, with the stream at its first byte; false when no whole header is left.
    bool Next(TRiffChunk& chunk);

    // The children of a list chunk, after its 4-byte type.
    static TRiffWalker Inside(TStream& s, const TRiffChunk& list, RiffPad pad);

    int64_t End() const { return end_; }

    // Ids of blanks only are filler some writers leave: stepped over four bytes at a time.
    bool SkipBlankIds = false;

private:
    int64_t AfterChunk(const TRiffChunk& c);

    TStream& s_;
    int64_t next_;
    int64_t end_;
    RiffPad pad_;
};

// A list chunk's 4-byte type, read from its start; empty when the chunk is shorter.
std::string RiffListType(TStream& s, const TRiffChunk& list);
// The chunk's bytes inside its container, so never more than the stream holds.
std::vector<uint8_t> ReadRiffBytes(TStream& s, const TRiffChunk& chunk);

} // namespace fnd
