#include "foundation/chunked_compression.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "foundation/stream_helpers.h"
#include "foundation/system_utils.h"
#include "require_tools.h"
#include "test_files.h"
#include "require_tools.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Compressible but not trivial: repeated phrases with noise mixed in.
Bytes Sample(size_t n)
{
    Bytes b(n);
    fnd::RandSeed(7);
    for (size_t i = 0; i < n; ++i)
        b[i] = i % 7 == 0 ? uint8_t(fnd::RandomInt(256)) : uint8_t("tolvane"[i % 7]);
    return b;
}

Bytes Compressed(const Bytes& input)
{
    TMemoryStream src(input);
    TMemoryStream dst;
    EXPECT_TRUE(CompressInChunks(&src, &dst));
    return dst.Bytes();
}

// The chunk lengths of a container, walking it.
std::vector<uint32_t> ChunkLengths(const Bytes& container)
{
    TMemoryStream m(container);
    ReadUInt32(m);
    std::vector<uint32_t> lengths;
    while (m.Remaining() > 0) {
        lengths.push_back(ReadUInt32(m));
        m.Seek(lengths.back(), soCurrent);
    }
    return lengths;
}

constexpr int64_t kBound = 1 << 20;

bool Decompress(const Bytes& container, Bytes& out, int64_t maxOutput = kBound)
{
    TMemoryStream src(container);
    TMemoryStream dst;
    const bool ok = DecompressChunks(&src, &dst, maxOutput);
    out = dst.Bytes();
    return ok;
}

TEST(ChunkedCompression, EmptySourceIsFourZeroBytes) { EXPECT_EQ(Compressed({}), (Bytes{0, 0, 0, 0})); }

TEST(ChunkedCompression, PiecesOf64KAndTheRest)
{
    const Bytes container = Compressed(Sample(65537));
    const std::vector<uint32_t> lengths = ChunkLengths(container);
    ASSERT_EQ(lengths.size(), 2u);
    // The second chunk is one byte compressed: header, a tiny block and the checksum.
    EXPECT_LT(lengths[1], 16u);
    TMemoryStream m(container);
    EXPECT_EQ(ReadUInt32(m), container.size() - 4);
}

TEST(ChunkedCompression, WritesAtTheDestinationPositionAndEndsThere)
{
    TMemoryStream src(Sample(1000));
    src.SetPosition(500); // compression always takes the whole source
    TMemoryStream dst(Bytes{0xAB, 0xCD});
    dst.SetPosition(2);
    ASSERT_TRUE(CompressInChunks(&src, &dst));
    EXPECT_EQ(dst.Position(), dst.Size());
    dst.SetPosition(2);
    TMemoryStream out;
    ASSERT_TRUE(DecompressChunks(&dst, &out, kBound));
    EXPECT_EQ(out.Bytes(), Sample(1000));
    EXPECT_EQ(dst.Bytes()[0], 0xAB);
}

TEST(ChunkedCompression, RoundTripsAcrossPieceBoundaries)
{
    for (size_t n : {size_t(1), size_t(65536), size_t(65536 * 3 + 17)}) {
        SCOPED_TRACE(n);
        Bytes out;
        ASSERT_TRUE(Decompress(Compressed(Sample(n)), out));
        EXPECT_EQ(out, Sample(n));
    }
}

TEST(ChunkedCompression, MissingStreamsFail)
{
    TMemoryStream m;
    EXPECT_FALSE(CompressInChunks(nullptr, &m));
    EXPECT_FALSE(DecompressChunks(&m, nullptr, kBound));
}

TEST(ChunkedCompression, DamagedContainersFailWithoutCrashing)
{
    const Bytes good = Compressed(Sample(70000));
    auto with = [&](auto change) {
        Bytes b = good;
        change(b);
        return b;
    };
    auto setU32 = [](Bytes& b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = uint8_t(v >> (8 * i));
    };
    struct Case {
        const char* name;
        Bytes bytes;
    };
    const Case cases[] = {
        {"truncated", Bytes(good.begin(), good.begin() + good.size() / 2)},
        {"only the total", Bytes(good.begin(), good.begin() + 4)},
        {"corrupted deflate data", with([](Bytes& b) {
             b[40] ^= 0xFF;
             b[41] ^= 0xFF;
         })},
        {"chunk longer than the buffer", with([&](Bytes& b) { setU32(b, 4, 85537); })},
        {"chunk beyond the total", with([&](Bytes& b) { setU32(b, 0, 10); })},
        {"zero-length chunk", with([&](Bytes& b) { setU32(b, 4, 0); })},
        // A chunk that inflates past one piece: 200000 zeros deflate to a few hundred bytes.
        {"oversized piece",
         [] {
             const Bytes zeros(200000, 0);
             uLongf len = compressBound(uLong(zeros.size()));
             Bytes packed(len);
             compress2(packed.data(), &len, zeros.data(), uLong(zeros.size()), 9);
             TMemoryStream m;
             WriteUInt32(m, uint32_t(4 + len));
             WriteUInt32(m, uint32_t(len));
             m.WriteBuffer(packed.data(), int64_t(len));
             return m.Bytes();
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes out;
        EXPECT_FALSE(Decompress(c.bytes, out));
    }
}

TEST(ChunkedCompression, OutputBeyondTheCallersBoundFailsBeforeItIsWritten)
{
    // Pieces of zeros shrink about a thousandfold: 2000 of them claim 131 MB in 170 KB.
    const Bytes zeros(kCompressionPieceSize, 0);
    uLongf len = compressBound(uLong(zeros.size()));
    Bytes packed(len);
    ASSERT_EQ(compress2(packed.data(), &len, zeros.data(), uLong(zeros.size()), 9), Z_OK);
    auto bomb = [&](int pieces) {
        TMemoryStream m;
        WriteUInt32(m, uint32_t(pieces * (4 + len)));
        for (int i = 0; i < pieces; ++i) {
            WriteUInt32(m, uint32_t(len));
            m.WriteBuffer(packed.data(), int64_t(len));
        }
        return m.Bytes();
    };
    const Bytes big = bomb(2000);
    ASSERT_LT(big.size(), 200000u);
    TMemoryStream src(big);
    TMemoryStream dst;
    EXPECT_FALSE(DecompressChunks(&src, &dst, kBound));
    EXPECT_LE(dst.Size(), kBound);

    // Exactly at the bound is still accepted; one byte less is not.
    const int64_t sixteen = 16 * int64_t(kCompressionPieceSize);
    Bytes out;
    EXPECT_TRUE(Decompress(bomb(16), out, sixteen));
    EXPECT_EQ(int64_t(out.size()), sixteen);
    EXPECT_FALSE(Decompress(bomb(16), out, sixteen - 1));
}

TEST(ChunkedCompression, IndependentZlibReadsOurContainerAndWeReadItsContainer)
{
    TLV_NEED_TOOLS(tlv_test::kSystemPython);
    tlv_test::TempDir dir;
    const std::string script = tlv_test::SourcePath("tests/foundation/zlib_container.py");
    const Bytes input = Sample(65536 * 2 + 999);

    tlv_test::WriteFileBytes(dir.File("ours.zc"), Compressed(input));
    std::string output;
    ASSERT_EQ(tlv_test::RunProgram(
                  {tlv_test::kSystemPython, script, "decode", dir.File("ours.zc"), dir.File("ours.out")}, &output),
              0)
        << output;
    EXPECT_EQ(tlv_test::ReadFileBytes(dir.File("ours.out")), input);

    tlv_test::WriteFileBytes(dir.File("input.bin"), input);
    ASSERT_EQ(tlv_test::RunProgram(
                  {tlv_test::kSystemPython, script, "encode", dir.File("input.bin"), dir.File("py.zc")}, &output),
              0)
        << output;
    Bytes out;
    ASSERT_TRUE(Decompress(tlv_test::ReadFileBytes(dir.File("py.zc")), out));
    EXPECT_EQ(out, input);
}

} // namespace
