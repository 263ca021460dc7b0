#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "foundation/streams.h"
#include "foundation/unique_file.h"
#include "test_files.h"

using namespace tlv_test;

namespace {

TEST(UniqueFile, TakesTheFirstFreeNumberAndCreatesTheFile)
{
    TempDir dir;
    WriteFileText(dir.File("take2.wav"), "kept");
    const struct {
        uint64_t first;
        const char* made;
    } cases[] = {{1, "take1.wav"}, {1, "take3.wav"}, {0, "take0.wav"}, {7, "take7.wav"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.made);
        EXPECT_EQ(fnd::CreateUniqueFile(dir.Path(), "take", ".wav", c.first), dir.File(c.made));
        EXPECT_EQ(ReadFileText(dir.File(c.made)), "");
    }
    EXPECT_EQ(ReadFileText(dir.File("take2.wav")), "kept");
}

TEST(UniqueFile, AFolderThatRefusesItIsAnOpenError)
{
    TempDir dir;
    try {
        fnd::CreateUniqueFile(dir.File("missing"), "t", ".tmp", 1);
        FAIL() << "no error";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create file " + dir.File("missing/t1.tmp"));
    }
}

} // namespace

// Work files: two at once never share a name, each is removed when it goes, and a folder that
// refuses files gives none.
TEST(WorkFile, ReservedOpenAndRemoved)
{
    tlv_test::TempDir dir;
    std::string first, second;
    {
        fnd::WorkFile a(dir.Path(), "exporter", ".raw");
        fnd::WorkFile b(dir.Path(), "exporter", ".raw");
        ASSERT_NE(a.File(), nullptr);
        ASSERT_NE(b.File(), nullptr);
        EXPECT_NE(a.Name(), b.Name());
        EXPECT_EQ(std::fputs("x", a.File()), 1);
        first = a.Name();
        second = b.Name();
        a.Close();
        EXPECT_TRUE(std::filesystem::exists(first)) << "closed, kept for readers until it goes";
    }
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_FALSE(std::filesystem::exists(second));
    fnd::WorkFile none(dir.File("missing/folder"), "exporter", ".raw");
    EXPECT_EQ(none.File(), nullptr);
}

// A work file given a large buffer holds that much before it writes to the disk, and what it
// wrote reads back whole; the stream's own page-sized buffer would have written at once.
TEST(WorkFile, ABufferOfItsOwnHoldsWritesUntilItIsFull)
{
    tlv_test::TempDir dir;
    fnd::WorkFile f(dir.Path(), "buffered", ".raw");
    ASSERT_NE(f.File(), nullptr);
    f.UseBuffer(size_t(1) << 20);
    const std::vector<char> bytes(size_t(100000), 'x');
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f.File()), bytes.size());
    EXPECT_EQ(std::filesystem::file_size(f.Name()), 0u) << "written before the buffer was full";
    std::rewind(f.File());
    std::vector<char> back(bytes.size());
    ASSERT_EQ(std::fread(back.data(), 1, back.size(), f.File()), back.size());
    EXPECT_EQ(back, bytes);
    EXPECT_EQ(fnd::GiveStreamBuffer(nullptr, 64), nullptr) << "a buffer for no stream";
}
