#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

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
