#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>

#include "platform/atomic_file.h"
#include "save_watch.h"
#include "test_files.h"

namespace {

using plat::FileSync;

// Names of everything in a folder, so a left-over temporary file shows.
std::vector<std::string> FolderNames(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    return names;
}

TEST(AtomicFile, ReplacesWholeOrNotAtAllAndLeavesNoTemporaryFile)
{
    struct Case {
        const char* name;
        const char* before; // nullptr: no file yet
        FileSync sync;
        bool broken;
        bool result;
        const char* after; // nullptr: still no file
    };
    const Case cases[] = {
        {"new file", nullptr, FileSync::Durable, false, true, "new content"},
        {"replaced", "old content", FileSync::Durable, false, true, "new content"},
        {"unsynced", "old content", FileSync::Unsynced, false, true, "new content"},
        {"broken after temporary", "old content", FileSync::Durable, true, false, "old content"},
        {"broken unsynced", "old content", FileSync::Unsynced, true, false, "old content"},
        {"broken new file", nullptr, FileSync::Durable, true, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tlv_test::TempDir dir;
        const std::string path = dir.File("song.bin");
        if (c.before) tlv_test::WriteFileText(path, c.before);
        tlv_test::SaveWatch watch;
        if (c.broken) watch.BreakAfterTemporary(path);
        EXPECT_EQ(plat::WriteFileAtomically(path, "new content", c.sync), c.result);
        EXPECT_EQ(watch.Saves(path), 1);
        if (c.after) {
            EXPECT_EQ(tlv_test::ReadFileText(path), c.after);
            EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"song.bin"});
        } else {
            EXPECT_TRUE(FolderNames(dir.Path()).empty());
        }
    }
}

TEST(AtomicFile, KeepsThePermissionsOfTheFileItReplaces)
{
    tlv_test::TempDir dir;
    const std::string path = dir.File("private.ini");
    tlv_test::WriteFileText(path, "old");
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    ASSERT_TRUE(plat::WriteFileAtomically(path, "new"));
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ASSERT_TRUE(plat::WriteFileAtomically(dir.File("fresh.ini"), ""));
    ASSERT_EQ(stat(dir.File("fresh.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST(AtomicFile, AMissingFolderFails)
{
    tlv_test::TempDir dir;
    EXPECT_FALSE(plat::WriteFileAtomically(dir.File("no-such-folder/a.ini"), "x"));
    EXPECT_TRUE(FolderNames(dir.Path()).empty());
}

} // namespace
