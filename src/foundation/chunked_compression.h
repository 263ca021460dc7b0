#pragma once

// The chunked zlib container of designs and exported plug-in payloads: a uint32 total, then
// chunks of (uint32 length, one complete zlib stream of up to 65536 input bytes).

#include <algorithm>
#include <cstdint>
#include <string>

class TStream;

inline constexpr int32_t kCompressionPieceSize = 65536;
// The reader's buffer for one compressed chunk; the writer never produces a longer one.
inline constexpr int32_t kCompressedChunkLimit = 85536;

// Compresses the whole source (from its start) onto the destination's position and leaves
// the destination at the container's end. False on any error (the destination may then
// hold a partial container) or when a stream is missing.
bool CompressInChunks(TStream* source, TStream* destination);
// Appends the container's content at the source's position to the destination. False on any
// error: a missing stream, a truncated or corrupt container, a chunk longer than the
// reader's buffer or one that inflates beyond a piece, or content that would exceed
// maxOutput bytes (checked before each piece is written: a small container can inflate
// a thousandfold).
// reason, when given, says why the container was refused.
bool DecompressChunks(TStream* source, TStream* destination, int64_t maxOutput, std::string* reason = nullptr);

// What a compressed container of the given size may inflate to: real designs and songs pack
// a few times smaller, a bomb a thousand times, so a multiple of the container (with room
// for small files) stops a bomb long before the absolute cap.
inline constexpr int64_t kInflationRatio = 64;
inline constexpr int64_t kInflationSlack = int64_t(16) << 20;
inline int64_t InflationCap(int64_t packedBytes, int64_t absoluteCap)
{
    return std::min(absoluteCap, kInflationSlack + kInflationRatio * std::max<int64_t>(packedBytes, 0));
}
