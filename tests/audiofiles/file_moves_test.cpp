#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

#include "audiofiles/wave_file_stream.h"
#include "foundation/streams.h"
#include "test_files.h"

using namespace tlv_test;

namespace {

std::vector<uint8_t> Pattern(size_t n)
{
    std::minstd_rand r(11);
    std::vector<uint8_t> v(n);
    for (uint8_t& b : v)
        b = uint8_t(r());
    return v;
}

struct Shown {
    int64_t From;
    std::vector<uint8_t> Bytes;
};

// A watcher slower than the move, which goes on meanwhile: each block it is shown must still
// hold what the file held there, every moved byte shown once, in whole granules from the first
// byte moved and, for an insert moved in place, no block longer than the gap (a small gap goes
// through a copy of the file in blocks of their own).
TEST(FileMoves, EachBlockShownHoldsWhatTheFileHeldThere)
{
    struct Case {
        const char* name;
        bool insert;
        int64_t from, to;
    };
    const Case cases[] = {
        {"delete near the start", false, 6, 400006},
        {"delete of a few bytes", false, 1000, 1008},
        {"insert near the start", true, 2, 200002},
        {"insert of the smallest gap moved in place, in dozens of blocks", true, 2002, 2002 + 65536},
        {"insert of a few bytes near the end", true, 2999402, 2999414},
        {"insert of one granule", true, 2980002, 2980006},
    };
    constexpr int64_t kGranule = 4;
    const std::vector<uint8_t> original = Pattern(3000006);
    const int64_t size = int64_t(original.size());
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir.File("move.bin");
        WriteFileBytes(file, original);
        std::vector<Shown> shown;
        TMovedBytes moved;
        moved.Granule = kGranule;
        moved.Seen = [&](const uint8_t* bytes, int64_t from, int64_t count) {
            shown.push_back({from, std::vector<uint8_t>(bytes, bytes + count)});
            if (shown.size() % 500 == 1) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        };
        std::vector<uint8_t> want = original;
        if (c.insert) {
            ShiftFileTail(file, c.from, c.to, 16, &moved);
            want.insert(want.begin() + c.from, size_t(c.to - c.from), 0);
        } else {
            DeleteFileRegion(file, c.from, c.to, &moved);
            want.erase(want.begin() + c.from, want.begin() + c.to);
        }
        EXPECT_EQ(ReadFileBytes(file), want);
        const int64_t first = c.insert ? c.from : c.to;
        std::sort(shown.begin(), shown.end(), [](const Shown& a, const Shown& b) { return a.From < b.From; });
        int64_t next = first;
        for (const Shown& s : shown) {
            const int64_t count = int64_t(s.Bytes.size());
            ASSERT_EQ(s.From, next);
            EXPECT_EQ((s.From - first) % kGranule, 0);
            if (s.From + count < size) EXPECT_EQ(count % kGranule, 0);
            if (c.insert && c.to - c.from >= 65536) EXPECT_LE(count, c.to - c.from);
            ASSERT_TRUE(std::equal(s.Bytes.begin(), s.Bytes.end(), original.begin() + s.From)) << s.From;
            next += count;
        }
        EXPECT_EQ(next, size);
    }
}

// A move stops when its watcher throws, with the watcher's error and no block shown after it.
TEST(FileMoves, AFailureStopsTheMoveWithItsError)
{
    const std::vector<uint8_t> original = Pattern(4000000);
    TempDir dir;
    const std::string file = dir.File("fail.bin");
    for (const bool insert : {false, true}) {
        SCOPED_TRACE(insert);
        WriteFileBytes(file, original);
        int calls = 0;
        TMovedBytes moved;
        moved.Seen = [&](const uint8_t*, int64_t, int64_t) {
            if (++calls == 2) throw std::runtime_error("watcher failed");
        };
        try {
            if (insert)
                ShiftFileTail(file, 100, 200100, 16, &moved);
            else
                DeleteFileRegion(file, 100, 200100, &moved);
            ADD_FAILURE() << "the move went on";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "watcher failed");
        }
        EXPECT_EQ(calls, 2);
    }
}

} // namespace
