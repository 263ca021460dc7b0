/*
 * Packs a stream into separately compressed pieces and unpacks such a container again.
 * CompressInChunks reserves the total, appends the chunks and then goes back to fill the total in,
 * so its destination must be seekable. DecompressChunks checks each length before using it,
 * inflates the chunk through InflateChunk and writes it out piece by piece. Exceptions from the
 * streams are turned into a false result in both directions.
 */
#include "foundation/chunked_compression.h"

#include <limits>
#include <vector>
#include <zlib.h>

#include "foundation/stream_helpers.h"
#include "foundation/streams.h"

namespace {

constexpr int kCompressionLevel = 9;

// Inflates one complete zlib stream; false unless it ends within the output's size.
bool InflateChunk(const std::vector<uint8_t>& in, std::vector<uint8_t>& out)
{
    // Zeroed fields select zlib's default allocator, which inflateInit reads from the structure.
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    out.resize(kCompressionPieceSize);
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = uInt(in.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    // Z_FINISH asks for the whole stream in one call. A stream that is cut short or needs more
    // than one piece of output gives another code than Z_STREAM_END, and so counts as damaged.
    const int rc = inflate(&z, Z_FINISH);
    out.resize(out.size() - z.avail_out);
    inflateEnd(&z);
    return rc == Z_STREAM_END;
}

} // namespace

bool CompressInChunks(TStream* source, TStream* destination)
{
    if (!source || !destination) return false;
    try {
        const int64_t start = destination->Position();
        // Placeholder for the total, which is known only after the last chunk.
        WriteUInt32(*destination, 0);
        source->SetPosition(0);
        std::vector<uint8_t> piece(kCompressionPieceSize);
        // Sized for zlib's worst case, so a piece that does not compress still fits.
        std::vector<uint8_t> packed(compressBound(kCompressionPieceSize));
        uint64_t total = 0;
        for (;;) {
            const int64_t n = source->Read(piece.data(), kCompressionPieceSize);
            if (n <= 0) break;
            uLongf packedLen = uLongf(packed.size());
            if (compress2(packed.data(), &packedLen, piece.data(), uLong(n), kCompressionLevel) != Z_OK) return false;
            WriteUInt32(*destination, uint32_t(packedLen));
            destination->WriteBuffer(packed.data(), int64_t(packedLen));
            // The total counts each chunk's length field but not its own four bytes: chunks of
            // 30000 and 16000 bytes give 30004 + 16004 = 46008.
            total += 4 + packedLen;
            // The total is a uint32: a larger container could not be read back.
            if (total > std::numeric_limits<uint32_t>::max()) return false;
        }
        const int64_t end = destination->Position();
        destination->SetPosition(start);
        WriteUInt32(*destination, uint32_t(total));
        // Back to the end, so the caller can go on writing behind the container.
        destination->SetPosition(end);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool DecompressChunks(TStream* source, TStream* destination, int64_t maxOutput, std::string* reason)
{
    auto refuse = [&](const std::string& why) {
        if (reason) *reason = why;
        return false;
    };
    if (!source || !destination) return refuse("a stream is missing");
    try {
        const uint32_t total = ReadUInt32(*source);
        source->RequireRemaining(total);
        uint64_t consumed = 0;
        int64_t written = 0;
        std::vector<uint8_t> packed;
        std::vector<uint8_t> piece;
        while (consumed < total) {
            const uint32_t length = ReadUInt32(*source);
            // Tested before the buffer is resized, so a corrupt length cannot cause a huge
            // allocation. With a total of 100 and 90 consumed, a length of 7 is refused because 90
            // + 4 + 7 is 101. The sum is 64-bit and cannot wrap.
            if (length > uint32_t(kCompressedChunkLimit) || consumed + 4 + length > total)
                return refuse("a compressed chunk is longer than the container allows");
            source->RequireRemaining(length);
            packed.resize(length);
            source->ReadBuffer(packed.data(), length);
            if (!InflateChunk(packed, piece)) return refuse("a compressed chunk is damaged");
            written += int64_t(piece.size());
            if (written > maxOutput)
                return refuse("it unpacks to more than " + std::to_string(maxOutput) +
                              " bytes, more than its compressed size can honestly hold");
            // Pieces written before a later chunk is refused stay in the destination; a caller
            // that gets false has to discard them.
            destination->WriteBuffer(piece.data(), int64_t(piece.size()));
            consumed += 4 + uint64_t(length);
        }
        return true;
    } catch (const std::exception&) {
        return refuse("the container is cut short");
    }
}
