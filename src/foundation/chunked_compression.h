#pragma once

// The chunked zlib container of designs and exported plug-in payloads: a uint32 total, then
// chunks of (uint32 length, one complete zlib stream of up to 65536 input bytes).

#include <cstdint>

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
bool DecompressChunks(TStream* source, TStream* destination, int64_t maxOutput);
