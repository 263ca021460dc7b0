/*
 * Checks the two ways a finished file takes the place of an older one: MoveFileReplacing, which
 * moves a file over a target, and TSafeFileStream, which changes the target only on Commit. Both
 * must leave the old content intact when they fail, and the move must also report why.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "audiofiles/document_files.h"
#include "test_files.h"

using namespace tlv_test;

namespace {

// /dev/shm is a file system of its own on most machines, so the move there copies; where it
// is not, the move is a plain rename and must give the same result.
TEST(DocumentFiles, AMoveReplacesTheTargetWholeAndRemovesTheSource)
{
    const std::vector<uint8_t> content(3 << 20, 0x5a); // more than one copy block
    TempDir dir;
    const std::string shm = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : dir.Path();
    // /dev/shm is shared by all processes, so the process id keeps test runs at the same time
    // apart.
    for (const std::string& from : {dir.File("take.wav"), shm + "/tlv-move-" + std::to_string(::getpid()) + ".wav"}) {
        SCOPED_TRACE(from);
        const std::string to = dir.File("song.wav");
        // Written anew each round, so the second move can't pass on the content left by the first.
        WriteFileText(to, "old");
        WriteFileBytes(from, content);
        std::string why;
        ASSERT_TRUE(files::MoveFileReplacing(from, to, why)) << why;
        EXPECT_EQ(ReadFileBytes(to), content);
        EXPECT_FALSE(std::filesystem::exists(from));
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
            names.push_back(e.path().filename().string());
        // The listing would also show a temporary copy left beside the target.
        EXPECT_EQ(names, std::vector<std::string>{"song.wav"});
    }
}

TEST(DocumentFiles, AMoveThatCannotHappenSaysWhyAndKeepsTheTarget)
{
    TempDir dir;
    const std::string to = dir.File("song.wav");
    WriteFileText(to, "old");
    std::string why;
    EXPECT_FALSE(files::MoveFileReplacing(dir.File("missing.wav"), to, why));
    EXPECT_EQ(why, "No such file or directory");
    EXPECT_EQ(ReadFileText(to), "old");
}

TEST(DocumentFiles, ASafeStreamRefusesAsAStreamAndItsSaveFails)
{
    TempDir dir;
    // EXPECT_THROW checks just the type, so the inner catch compares the message and throws again.
    EXPECT_THROW(
        {
            try {
                files::TSafeFileStream missing(dir.File("missing/a.wav"));
            } catch (const EFOpenError& e) {
                EXPECT_EQ(std::string(e.what()), "Cannot create file " + dir.File("missing/a.wav"));
                throw;
            }
        },
        EFOpenError);
    const std::string name = dir.File("a.wav");
    WriteFileText(name, "old");
    files::TSafeFileStream out(name);
    out.WriteBuffer("RIFF", 4);
    // The refused seek marks the whole stream as failed: Commit returns false although the four
    // bytes before it were accepted.
    EXPECT_THROW(out.Seek(-1, soBeginning), EStreamError);
    EXPECT_TRUE(out.Failed());
    EXPECT_FALSE(out.Commit());
    EXPECT_EQ(ReadFileText(name), "old");
}

} // namespace
