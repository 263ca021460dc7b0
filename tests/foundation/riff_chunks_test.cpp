/*
 * Builds small RIFF containers as byte strings and checks how the walker steps through them, above
 * all when sizes, pads or headers are damaged. Walk records each chunk the walker reports, and a
 * table compares those records for the different pad rules. A second test goes into a list, reads
 * a child's bytes and returns to the outer level on the same stream.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/riff_chunks.h"
#include "foundation/streams.h"

namespace {

using fnd::RiffPad;

// A chunk header: the id and a little-endian size.
std::string Head(const std::string& id, uint32_t size)
{
    std::string h = id;
    for (int i = 0; i < 4; ++i)
        h += char(size >> (8 * i) & 0xFF);
    return h;
}

struct Seen {
    std::string id;
    // The offset of the data after the 8-byte header, and the size after cutting to the container,
    // not the size claimed.
    int64_t start, size;
    bool fits;
    bool operator==(const Seen&) const = default;
};

std::vector<Seen> Walk(const std::string& bytes, RiffPad pad, bool skipBlank = false, int64_t end = -1)
{
    // The walker works on this stream, so the stream has to outlive it.
    TMemoryStream s(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    fnd::TRiffWalker w(s, 0, end < 0 ? s.Size() : end, pad);
    w.SkipBlankIds = skipBlank;
    std::vector<Seen> seen;
    fnd::TRiffChunk c;
    // The limit of 100 stops the test from hanging should the walker ever fail to advance.
    while (w.Next(c) && seen.size() < 100) {
        EXPECT_EQ(s.Position(), c.Start) << "the stream waits at the chunk's first byte";
        seen.push_back({c.Name(), c.Start, c.Size, c.Fits()});
    }
    return seen;
}

struct Case {
    const char* what;
    std::string bytes;
    RiffPad pad;
    bool skipBlank;
    std::vector<Seen> expected;
};

TEST(RiffWalker, WalksDamagedAndOddContainers)
{
    // Built by count because a literal "\0" would convert to an empty string.
    const std::string z(1, '\0');
    // In the first row the data fills 8 to 10, the pad is 11 and the next header 12 to 19, so its
    // data starts at 20. Without pad skipping that zero becomes the first letter of the id, and
    // 'h' (104) becomes the low byte of the size, cut to the 1 byte left. In the unprintable row
    // the zero is likewise kept as part of the id; the size then reads 4 with nothing left, giving
    // 0 and no fit. Five zeros after "ab" at 8 and 9 put INAM's header at 15 and its data at 23.
    const Case cases[] = {
        {"odd chunk with its pad",
         Head("abcd", 3) + "xyz" + z + Head("efgh", 0),
         RiffPad::Zero,
         false,
         {{"abcd", 8, 3, true}, {"efgh", 20, 0, true}}},
        {"odd chunk without a pad",
         Head("abcd", 3) + "xyz" + Head("efgh", 0),
         RiffPad::Zero,
         false,
         {{"abcd", 8, 3, true}, {"efgh", 19, 0, true}}},
        {"no pads at all",
         Head("abcd", 3) + "xyz" + z + Head("efgh", 0),
         RiffPad::None,
         false,
         {{"abcd", 8, 3, true}, {z + "efg", 19, 1, false}}},
        {"a size beyond the container is cut and ends the walk",
         Head("abcd", 0xFFFFFFFF) + "0123456789",
         RiffPad::Zero,
         false,
         {{"abcd", 8, 10, false}}},
        {"zero sizes still move on",
         Head("aaaa", 0) + Head("bbbb", 0) + Head("cccc", 0) + "12345",
         RiffPad::Zero,
         false,
         {{"aaaa", 8, 0, true}, {"bbbb", 16, 0, true}, {"cccc", 24, 0, true}}},
        {"a partial header at the end is left",
         Head("abcd", 2) + "xy" + "efg",
         RiffPad::Zero,
         false,
         {{"abcd", 8, 2, true}}},
        {"a pad is taken only before a printable id",
         Head("abcd", 1) + "x" + z + "\x01\x02\x03\x04" + z + z + z,
         RiffPad::ZeroBeforeId,
         false,
         {{"abcd", 8, 1, true}, {z + "\x01\x02\x03", 17, 0, false}}},
        {"a pad before a printable id",
         Head("abcd", 1) + "x" + z + Head("efgh", 0),
         RiffPad::ZeroBeforeId,
         false,
         {{"abcd", 8, 1, true}, {"efgh", 18, 0, true}}},
        {"a pad that ends the container",
         Head("abcd", 1) + "x" + z,
         RiffPad::ZeroBeforeId,
         false,
         {{"abcd", 8, 1, true}}},
        {"every zero after a text",
         Head("IART", 2) + "ab" + std::string(5, '\0') + Head("INAM", 0),
         RiffPad::Zeros,
         false,
         {{"IART", 8, 2, true}, {"INAM", 23, 0, true}}},
        {"blank filler ids",
         std::string(4, ' ') + std::string(4, '\0') + Head("abcd", 0),
         RiffPad::Zero,
         true,
         {{"abcd", 16, 0, true}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Walk(c.bytes, c.pad, c.skipBlank), c.expected) << c.what;
}

TEST(RiffWalker, ListsHoldTheirChildrenAndBytesStayInside)
{
    // The child claims more than its list; the sibling after the list is not reached from inside.
    const std::string bytes = Head("LIST", 16) + "wave" + Head("data", 1000) + "1234" + Head("next", 2) + "zz";
    TMemoryStream s(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    fnd::TRiffWalker top(s, 0, s.Size(), RiffPad::Zero);
    fnd::TRiffChunk list, child;
    ASSERT_TRUE(top.Next(list));
    EXPECT_EQ(fnd::RiffListType(s, list), "wave");
    fnd::TRiffWalker inside = fnd::TRiffWalker::Inside(s, list, RiffPad::Zero);
    ASSERT_TRUE(inside.Next(child));
    EXPECT_TRUE(child.Is("data"));
    EXPECT_FALSE(child.Fits());
    EXPECT_EQ(child.Size, 4);
    EXPECT_EQ(fnd::ReadRiffBytes(s, child), (std::vector<uint8_t>{'1', '2', '3', '4'}));
    EXPECT_FALSE(inside.Next(child));
    // The inner walker and the byte read have moved the shared stream, so the outer walker must
    // return to its own position to find the sibling.
    ASSERT_TRUE(top.Next(child));
    EXPECT_TRUE(child.Is("next"));

    // A list too short for its type has none and no children; an end past the stream is held to it.
    const std::string shortList = Head("LIST", 2) + "ab";
    TMemoryStream t(std::vector<uint8_t>(shortList.begin(), shortList.end()));
    // The end asked for is far beyond the 10 bytes present.
    fnd::TRiffWalker w(t, 0, 1 << 30, RiffPad::Zero);
    EXPECT_EQ(w.End(), t.Size());
    ASSERT_TRUE(w.Next(list));
    // The type takes four bytes and this list holds two.
    EXPECT_EQ(fnd::RiffListType(t, list), "");
    EXPECT_FALSE(fnd::TRiffWalker::Inside(t, list, RiffPad::Zero).Next(child));
}

} // namespace
