/*
 * Exercises the memory, file and bounded streams through their shared read, write and seek calls.
 * Read may return fewer bytes than asked, while ReadBuffer throws when it cannot fill the request.
 * Files live in a temporary folder, and a writing stream is closed by its scope before its file is
 * read from disk.
 */
#include "foundation/streams.h"

#include <gtest/gtest.h>
#include <numeric>

#include "test_files.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(Streams, MemoryStreamReadsShortAtTheEndAndGrowsOnWrite)
{
    TMemoryStream m;
    const uint8_t abc[] = {1, 2, 3};
    m.WriteBuffer(abc, 3);
    m.Seek(5, soBeginning);
    m.WriteBuffer(abc, 1); // the gap is zero-filled
    EXPECT_EQ(m.Bytes(), (Bytes{1, 2, 3, 0, 0, 1}));
    // Position 4 of 6, so asking for four bytes yields two.
    m.Seek(-2, soEnd);
    uint8_t buf[4];
    EXPECT_EQ(m.Read(buf, 4), 2);
    EXPECT_EQ(m.Remaining(), 0);
    EXPECT_THROW(m.ReadBuffer(buf, 1), EReadError);
    EXPECT_THROW(m.Seek(-1, soBeginning), EStreamError);
    m.SetSize(2);
    // Shrinking also pulls the position back, here from 6 to the new end at 2.
    EXPECT_EQ(m.Position(), 2);
}

TEST(Streams, FileStreamBuffersWithoutLosingOrder)
{
    tlv_test::TempDir dir;
    const std::string path = dir.File("f.bin");
    Bytes big(200000);
    // The values wrap from 255 to 0, since the element type is uint8_t.
    std::iota(big.begin(), big.end(), uint8_t(0));
    {
        TFileStream f(path, fmCreate);
        // Two small writes come first, so the large one arrives while bytes may still be pending
        // and must land after them.
        for (uint8_t b : {uint8_t(9), uint8_t(8)})
            f.WriteBuffer(&b, 1);
        f.WriteBuffer(big.data(), int64_t(big.size())); // larger than the buffer
        f.SetPosition(1);
        const uint8_t seven = 7;
        f.WriteBuffer(&seven, 1); // rewrite inside what was written
        EXPECT_EQ(f.Size(), int64_t(big.size()) + 2);
        f.SetPosition(0);
        uint8_t head[3];
        f.ReadBuffer(head, 3); // reading sees the pending write
        EXPECT_EQ(head[1], 7);
        EXPECT_EQ(head[2], 0);
    }
    // The inner scope has destroyed the writer by now, so pending bytes must have reached the
    // disk.
    const Bytes onDisk = tlv_test::ReadFileBytes(path);
    ASSERT_EQ(onDisk.size(), big.size() + 2);
    EXPECT_EQ(onDisk[0], 9);
    EXPECT_EQ(onDisk[1], 7);
    EXPECT_TRUE(std::equal(big.begin(), big.end(), onDisk.begin() + 2));

    TFileStream r(path, fmOpenRead);
    r.Seek(-3, soEnd);
    uint8_t tail[8];
    EXPECT_EQ(r.Read(tail, 8), 3);
    EXPECT_EQ(tail[2], big.back());
}

TEST(Streams, FileStreamOpenFailuresRaise)
{
    tlv_test::TempDir dir;
    EXPECT_THROW(TFileStream(dir.File("missing"), fmOpenRead), EFOpenError);
    // Opening a folder as a file has to fail like a missing file does.
    EXPECT_THROW(TFileStream(dir.Path(), fmOpenRead), EFOpenError);
    TMemoryStream m;
    EXPECT_THROW(m.LoadFromFile(dir.File("missing")), EFOpenError);
}

TEST(Streams, MemoryStreamFileRoundTrip)
{
    tlv_test::TempDir dir;
    TMemoryStream m(Bytes{5, 6, 7});
    ASSERT_TRUE(m.SaveToFile(dir.File("m.bin")));
    TMemoryStream back;
    back.LoadFromFile(dir.File("m.bin"));
    EXPECT_EQ(back.Bytes(), (Bytes{5, 6, 7}));
    // Saving reports failure by its result, whereas loading throws.
    EXPECT_FALSE(m.SaveToFile(dir.File("no/such/folder/m.bin")));
}

TEST(Streams, BoundedStreamNeverReadsPastItsWindow)
{
    TMemoryStream base(Bytes{0, 1, 2, 3, 4, 5, 6, 7});
    base.SetPosition(2);
    // The window starts at the base stream's current position, so that must be set first.
    TBoundedStream window(base, 3); // bytes 2..4
    EXPECT_EQ(window.Size(), 3);
    uint8_t buf[8] = {};
    EXPECT_EQ(window.Read(buf, 8), 3);
    EXPECT_EQ(buf[0], 2);
    EXPECT_EQ(buf[2], 4);
    EXPECT_THROW(window.RequireRemaining(1), EReadError);
    EXPECT_THROW(window.WriteBuffer(buf, 1), EWriteError);

    // With an explicit start of 6 in an 8-byte base, 2 of the requested 100 bytes remain.
    TBoundedStream cut(base, 6, 100); // cut to what the base holds
    EXPECT_EQ(cut.Size(), 2);
}

TEST(Streams, CopyFromWholeSource)
{
    TMemoryStream src(Bytes{1, 2, 3});
    src.SetPosition(2);
    TMemoryStream dst;
    // A count of 0 means the whole source from its beginning, whatever its position; a nonzero
    // count starts at the current position, so 5 fails with 2 bytes left.
    EXPECT_EQ(dst.CopyFrom(src, 0), 3);
    EXPECT_EQ(dst.Bytes(), (Bytes{1, 2, 3}));
    src.SetPosition(1);
    EXPECT_THROW(dst.CopyFrom(src, 5), EReadError);
}

} // namespace
