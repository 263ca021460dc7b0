/*
 * Checks the process-wide and low-level utilities: timer and floating-point globals, random
 * numbers, aligned memory, file names and listings, and line and rectangle geometry. The memory
 * checks ask the kernel which pages are really in use, because reading a block's contents cannot
 * tell an untouched page from one filled with zeros. The globals and the random generator are
 * shared state, so initialisation is paired with finalisation and repeatable draws need a reseed.
 */
#include "foundation/system_utils.h"

#include <algorithm>
#include <cstdint>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <set>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/fpu_state.h"
#include "test_files.h"

namespace {

TEST(SystemUtils, GlobalsDescribeThisProcess)
{
    InitSystemGlobals();
    EXPECT_FALSE(ProgramFolder.empty());
    EXPECT_EQ(ProgramFolder.back(), '/');
    EXPECT_FALSE(WindowsFolder.empty());
    // One million ticks per millisecond means the counter runs in nanoseconds.
    EXPECT_EQ(CounterTicksPerMs, 1000000);
    EXPECT_DOUBLE_EQ(MsPerCounterTick * CounterTicksPerMsF, 1.0);
    // Neither word may unmask an exception.
    EXPECT_EQ(DefaultFPUControlWord & plat::kMxcsrExceptionMasks, plat::kMxcsrExceptionMasks);
    EXPECT_EQ(MaskedFPUControlWord, plat::kMxcsrAllMasked);
    FinalizeSystemGlobals();
}

// The lowest six MXCSR bits are sticky exception flags that ordinary arithmetic may set, so they
// are masked out of both comparisons. The guard is handed a word without any mask bits and has to
// add them itself, while still applying flush-to-zero; leaving the scope restores the earlier
// word.
TEST(SystemUtils, FpuGuardRestoresAndNeverUnmasks)
{
    const uint32_t before = plat::ReadMxcsr() & ~0x3Fu;
    {
        plat::FpuStateGuard guard(plat::kMxcsrFlushToZero); // asks to unmask everything
        const uint32_t inside = plat::ReadMxcsr();
        EXPECT_EQ(inside & plat::kMxcsrExceptionMasks, plat::kMxcsrExceptionMasks);
        EXPECT_NE(inside & plat::kMxcsrFlushToZero, 0u);
    }
    EXPECT_EQ(plat::ReadMxcsr() & ~0x3Fu, before);
}

// The bounds are given high first. Five values are possible, and 500 draws make missing one of
// them vanishingly unlikely, so the set size shows that both ends are included.
TEST(SystemUtils, RandomInRangeCoversBothBoundsInEitherOrder)
{
    EXPECT_EQ(RandomInRange(5, 5), 5);
    std::set<int32_t> seen;
    for (int i = 0; i < 500; ++i) {
        const int32_t r = RandomInRange(7, 3);
        ASSERT_GE(r, 3);
        ASSERT_LE(r, 7);
        seen.insert(r);
    }
    EXPECT_EQ(seen.size(), 5u);
    // This range holds 2^32 values, more than an int32_t can count. Any result is valid, so the
    // call simply has to complete.
    const int32_t wide = RandomInRange(INT32_MIN, INT32_MAX); // no overflow
    (void)wide;
    for (int i = 0; i < 100; ++i) {
        const double r = fnd::Random();
        ASSERT_GE(r, 0.0);
        // The upper bound is excluded, so scaling by n and truncating gives an index below n for
        // small n.
        ASSERT_LT(r, 1.0);
    }
}

TEST(SystemUtils, SeededRandomRepeats)
{
    fnd::RandSeed(42);
    const double a = fnd::Random();
    fnd::RandSeed(42);
    EXPECT_EQ(fnd::Random(), a);
}

// The aligned address must lie above the raw one, not on it, even if the raw one is already a
// multiple of 16. At most 32 extra bytes are allowed for. Size 0 still yields a real block, and
// freeing resets both pointers.
TEST(SystemUtils, AlignedBlockIsZeroedAndStrictlyAboveItsStart)
{
    for (int32_t size : {0, 1, 100, 4096}) {
        SCOPED_TRACE(size);
        void* raw = nullptr;
        void* aligned = nullptr;
        void* result = AllocAligned16(raw, aligned, size);
        ASSERT_NE(raw, nullptr);
        EXPECT_EQ(result, aligned);
        const auto start = reinterpret_cast<uintptr_t>(raw);
        const auto a = reinterpret_cast<uintptr_t>(aligned);
        EXPECT_EQ(a % 16, 0u);
        EXPECT_GT(a, start);
        EXPECT_LE(a + size, start + size + 32); // inside the block
        const auto* bytes = static_cast<const uint8_t*>(aligned);
        EXPECT_TRUE(std::all_of(bytes, bytes + size, [](uint8_t b) { return b == 0; }));
        FreeAligned16(raw, aligned);
        EXPECT_EQ(raw, nullptr);
        EXPECT_EQ(aligned, nullptr);
    }
}

// Zeroing 16 MiB by hand would touch each page, so the block has to come from memory the system
// already supplies as zeros.
TEST(SystemUtils, ALargeAlignedBlockTakesNoMemoryUntilItIsUsed)
{
    constexpr int32_t kSize = 16 << 20;
    void* raw = nullptr;
    void* aligned = nullptr;
    AllocAligned16(raw, aligned, kSize);
    ASSERT_NE(raw, nullptr);
    const auto start = reinterpret_cast<uintptr_t>(raw);
    const auto a = reinterpret_cast<uintptr_t>(aligned);
    EXPECT_EQ(a % 16, 0u);
    EXPECT_GT(a, start);
    EXPECT_LE(a + kSize, start + kSize + 32);
    const auto resident = [&] {
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        // mincore needs a page-aligned address, so the start is rounded down and the page count is
        // rounded up to cover the end.
        const uintptr_t first = start & ~(page - 1);
        const size_t pages = (start + kSize + 32 - first + page - 1) / page;
        std::vector<unsigned char> in(pages);
        // On failure the largest size_t is returned, which makes the upper-bound check fail
        // instead of pass unnoticed.
        if (mincore(reinterpret_cast<void*>(first), pages * page, in.data()) != 0) return size_t(-1);
        return size_t(std::count_if(in.begin(), in.end(), [](unsigned char c) { return c & 1; }));
    };
    // Has to run before the reads below, since those bring pages in.
    EXPECT_LE(resident(), 2u);
    auto* bytes = static_cast<uint8_t*>(aligned);
    EXPECT_EQ(bytes[kSize / 2], 0);
    EXPECT_EQ(bytes[kSize - 1], 0);
    bytes[kSize - 1] = 7; // the whole block is writable
    FreeAligned16(raw, aligned);
    EXPECT_EQ(raw, nullptr);
    EXPECT_EQ(aligned, nullptr);
}

// Pages of this process's memory at Start, Length bytes, that hold memory of their own (the
// shared zero page that reading a page never written maps does not count).
size_t OwnPages(uintptr_t Start, size_t Length)
{
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    // Page numbers, not addresses: pagemap has one 64-bit entry per virtual page, hence the file
    // offset of first * 8. The last page is inclusive, so Length must be at least 1. With 4 KiB
    // pages, a 16 MiB block starting 16 bytes into a page spans 4097 entries.
    const uintptr_t first = Start / page;
    const uintptr_t last = (Start + Length - 1) / page;
    std::vector<uint64_t> entries(last - first + 1);
    const int fd = open("/proc/self/pagemap", O_RDONLY);
    if (fd < 0) return size_t(-1);
    const auto bytes = ssize_t(entries.size() * sizeof(uint64_t));
    // A short read counts as failure, because the remaining entries would stay zero and look like
    // unused pages.
    const bool read = pread(fd, entries.data(), size_t(bytes), off_t(first * sizeof(uint64_t))) == bytes;
    close(fd);
    if (!read) return size_t(-1);
    // Bit 63 marks a page as present in memory and bit 56 as mapped exactly once; both are needed.
    constexpr uint64_t kPresent = uint64_t(1) << 63, kExclusive = uint64_t(1) << 56;
    return size_t(
        std::count_if(entries.begin(), entries.end(), [](uint64_t e) { return (e & kPresent) && (e & kExclusive); }));
}

// An unaligned start and length over more than three pages. Clearing size - 10 bytes from offset 3
// ends at size - 7, so the first 3 and last 7 bytes must keep 0xFF. Length 0 changes nothing.
TEST(SystemUtils, ZeroFillClearsExactlyItsBytes)
{
    std::vector<unsigned char> bytes(3 * 4096 + 100, 0xFF);
    ZeroFillWritten(bytes.data() + 3, bytes.size() - 10);
    for (size_t i = 0; i < bytes.size(); ++i)
        ASSERT_EQ(bytes[i], i < 3 || i >= bytes.size() - 7 ? 0xFF : 0) << i;
    ZeroFillWritten(bytes.data(), 0);
    EXPECT_EQ(bytes[0], 0xFF);
}

// Clearing with plain writes would give each of the block's pages memory of its own. The fill
// therefore has to look before it writes.
TEST(SystemUtils, ZeroFillOfALargeBlockWritesOnlyThePagesThatHeldData)
{
    constexpr int32_t kSize = 16 << 20;
    void* raw = nullptr;
    void* aligned = nullptr;
    AllocAligned16(raw, aligned, kSize);
    ASSERT_NE(raw, nullptr);
    // Small pages, so the count below does not depend on how the system backs large blocks.
    madvise(raw, kSize, MADV_NOHUGEPAGE);
    auto* bytes = static_cast<unsigned char*>(aligned);
    // The first byte, a page start, an offset inside a page and the very last byte: four pages, so
    // at most four may be owned before and after the fill.
    const size_t written[] = {0, 5 << 20, (9 << 20) + 2001, size_t(kSize) - 1};
    for (size_t at : written)
        bytes[at] = 0x80; // a negative zero's sign byte is not zero
    const auto start = reinterpret_cast<uintptr_t>(aligned);
    ASSERT_LE(OwnPages(start, kSize), std::size(written));
    ZeroFillWritten(aligned, kSize);
    // This reads the whole block, yet the count below must not rise, because reading untouched
    // pages maps the shared zero page.
    EXPECT_TRUE(std::all_of(bytes, bytes + kSize, [](unsigned char b) { return b == 0; }));
    EXPECT_LE(OwnPages(start, kSize), std::size(written));
    FreeAligned16(raw, aligned);
}

// The last dot splits the name, so "a.b.c" gives "c" and "a.b". Both slash kinds end a folder, and
// a dot in a folder name is ignored. "aiff" comes back as "aif", so the extension is not always a
// plain substring.
TEST(SystemUtils, FileNameParts)
{
    struct Case {
        const char* name;
        const char* ext;
        const char* shortName;
    };
    const Case cases[] = {
        {"song.cmc", "cmc", "song"},  {"a.aiff", "aif", "a"}, {"noext", "", "noext"}, {"a.b.c", "c", "a.b"},
        {"C:\\a\\b.wav", "wav", "b"}, {"/x.y/z", "", "z"},    {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FileExtNoDot(c.name), c.ext);
        EXPECT_EQ(ShortFileNameNoExt(c.name), c.shortName);
    }
}

// Listing appends to the caller's vector and includes folders; deleting removes files and leaves
// the matching folder sub.tmp. Patterns ignore case, and "*.*" also returns "." and "..".
TEST(SystemUtils, ListAndDeleteFilesSkipFolders)
{
    tlv_test::TempDir dir;
    tlv_test::WriteFileText(dir.File("a.TMP"), "x");
    tlv_test::WriteFileText(dir.File("b.tmp"), "x");
    tlv_test::WriteFileText(dir.File("keep.wav"), "x");
    ASSERT_EQ(mkdir(dir.File("sub.tmp").c_str(), 0700), 0);

    std::vector<std::string> list{"already"};
    ListFilesShort(list, dir.Path() + "/*.tmp");
    // Directory order is not fixed, so the new entries are sorted; the first is left out to show
    // it stayed in front.
    std::sort(list.begin() + 1, list.end());
    EXPECT_EQ(list, (std::vector<std::string>{"already", "a.TMP", "b.tmp", "sub.tmp"}));

    DeleteFilesInFolderShort(dir.Path() + "/", "*.tmp");
    std::vector<std::string> left;
    ListFilesShort(left, dir.Path() + "/*.*");
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".", "..", "keep.wav", "sub.tmp"}));
    DeleteFilesInFolderShort(dir.Path() + "/missing/", "*"); // no folder: nothing happens
}

TEST(SystemUtils, RectangleHelpers)
{
    TRect r{10, 10, 16, 20};
    EXPECT_EQ(RectWidth(r), 6);
    EXPECT_EQ(RectHeight(r), 10);
    // Shrinking by 10 takes left and right to 20 and 6, and top and bottom to 20 and 10. The
    // crossed edges are swapped, giving {6, 10, 20, 20}.
    GrowRect(r, -10);
    EXPECT_LE(r.Left, r.Right);
    EXPECT_LE(r.Top, r.Bottom);
    EXPECT_EQ(r, (TRect{6, 10, 20, 20}));
    GrowRect(r, 2);
    EXPECT_EQ(r, (TRect{4, 8, 22, 22}));
}

// Y grows downwards on screen, so a point above the origin, at y = -10, is at 90 degrees and one
// below it at 270.
TEST(SystemUtils, LineAngleCompassPoints)
{
    struct Case {
        TPoint b;
        double degrees;
    };
    const Case cases[] = {{{10, 0}, 0}, {{0, -10}, 90}, {{-10, 0}, 180}, {{0, 10}, 270}, {{10, -10}, 45}};
    for (const Case& c : cases)
        EXPECT_NEAR(LineAngle({0, 0}, c.b), c.degrees, 1e-9) << c.b.X << "," << c.b.Y;
}

// The outline is closed: the fifth point repeats the first. Both ends are moved one pixel up and
// down, and steep lines also get one pixel sideways, in the direction that widens the strip. For
// the rise from (0, 0), the corners at that end are (-1, -1) and (1, 1).
TEST(SystemUtils, LineHitPolygonWidensSteepLinesOnly)
{
    struct Case {
        TPoint a, b;
        TPoint expected[5];
    };
    const Case cases[] = {
        // horizontal: the plain two-pixel outline
        {{0, 5}, {10, 5}, {{0, 4}, {0, 6}, {10, 6}, {10, 4}, {0, 4}}},
        // exactly 45 degrees rounds to no widening; the ends are swapped to go left to right
        {{10, -10}, {0, 0}, {{0, -1}, {0, 1}, {10, -9}, {10, -11}, {0, -1}}},
        // steep rise: one pixel wider on each side
        {{0, 0}, {1, -10}, {{-1, -1}, {1, 1}, {2, -9}, {0, -11}, {-1, -1}}},
        // steep fall: mirrored
        {{0, 0}, {1, 10}, {{1, -1}, {-1, 1}, {0, 11}, {2, 9}, {1, -1}}},
    };
    for (const Case& c : cases) {
        TPoint pts[5];
        LineHitPolygon(c.a, c.b, pts);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(pts[i], c.expected[i]) << "point " << i << " of " << c.b.X << "," << c.b.Y;
    }
}

} // namespace
