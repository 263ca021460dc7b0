/*
 * Saves files with WriteFileAtomically and AtomicFileWriter and checks that a target keeps its old
 * content until a save succeeds, and that no temporary file is left beside it. FolderNames shows
 * left-overs, SaveWatch counts saves and can break one midway, and FileSizeLimit cuts a write
 * short. One test starts this same program again under strace to see the order of flushes and
 * renames. It picks the traced test by name, so the two tests depend on each other.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>

#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "file_size_limit.h"
#include "platform/atomic_file.h"
#include "require_tools.h"
#include "save_watch.h"
#include "test_files.h"

namespace {

using plat::FileSync;

// Names of everything in a folder, so a left-over temporary file shows.
std::vector<std::string> FolderNames(const std::string& folder)
{
    // The iterator promises no order, so a caller that expects several names has to sort them
    // first.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    return names;
}

TEST(AtomicFile, ReplacesWholeOrNotAtAllAndLeavesNoTemporaryFile)
{
    // One save: what the folder holds before it, how it is run, and what must be there afterwards.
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
        // A new folder for each case, so a left-over found below can only come from this save.
        tlv_test::TempDir dir;
        const std::string path = dir.File("song.bin");
        if (c.before) tlv_test::WriteFileText(path, c.before);
        // The watch starts after the old content is in place and before the save it has to count.
        tlv_test::SaveWatch watch;
        if (c.broken) watch.BreakAfterTemporary(path);
        EXPECT_EQ(plat::WriteFileAtomically(path, "new content", c.sync), c.result);
        // A broken save counts as one as well, so this holds for each row of the table.
        EXPECT_EQ(watch.Saves(path), 1);
        if (c.after) {
            EXPECT_EQ(tlv_test::ReadFileText(path), c.after);
            EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"song.bin"});
        } else {
            // With no earlier file, a failed save must leave neither a target nor a temporary.
            EXPECT_TRUE(FolderNames(dir.Path()).empty());
        }
    }
}

// The strace test below runs this test by name and expects exactly two saves from it. Renaming it,
// or adding or removing a save, means changing that test too.
TEST(AtomicFile, KeepsThePermissionsOfTheFileItReplaces)
{
    tlv_test::TempDir dir;
    const std::string path = dir.File("private.ini");
    tlv_test::WriteFileText(path, "old");
    // 0600 differs from the 0644 that a new file gets below, so a mode that was not carried over
    // would show.
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    ASSERT_TRUE(plat::WriteFileAtomically(path, "new"));
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // st_mode also holds the file type, which the mask removes.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // Empty content is still a valid save and must create the file.
    ASSERT_TRUE(plat::WriteFileAtomically(dir.File("fresh.ini"), ""));
    ASSERT_EQ(stat(dir.File("fresh.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

// A rename needs write access to the folder, not to the file it replaces, so it would overwrite a
// read-only target without complaint. The refusal therefore has to come from a check of the target
// itself.
TEST(AtomicFile, RefusesAReadOnlyTargetAndSaysWhy)
{
    tlv_test::TempDir dir;
    const std::string path = dir.File("song.cmc");
    tlv_test::WriteFileText(path, "old");
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    EXPECT_TRUE(plat::IsReadOnlyFile(path));
    std::string error;
    EXPECT_FALSE(plat::WriteFileAtomically(path, "new", error));
    EXPECT_EQ(error, std::strerror(EACCES));
    EXPECT_EQ(tlv_test::ReadFileText(path), "old");
    EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"song.cmc"});
    // A file that does not exist is not read-only, otherwise no new file could ever be saved.
    EXPECT_FALSE(plat::IsReadOnlyFile(dir.File("none")));
}

// Only names ending in ".tmp-" and six characters are candidates here. Among those, a lock held on
// the file, or a recent file that is still empty, marks a save in progress and protects it.
TEST(AtomicFile, ASaveSweepsTheTemporariesThatCrashedSavesLeftInItsFolder)
{
    tlv_test::TempDir dir;
    auto make = [&](const std::string& name, bool old, const char* text = "x") {
        tlv_test::WriteFileText(dir.File(name), text);
        if (!old) return;
        // Access and modification times go back one hour, to before this process started, as if an
        // earlier run had left the file.
        struct timespec times[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, dir.File(name).c_str(), times, 0), 0);
    };
    make("song.cmc.tmp-a1B2c3", true);     // left by a crash: goes
    make("bank.wbf.tmp-Zz9x8Y", true);     // likewise
    make("take.wav.tmp-q1w2e3", false);    // written since this process started, unlocked: goes
    make("new.wav.tmp-u7i8o9", false, ""); // just made, not yet locked by its save: stays
    make("held.wav.tmp-r4t5y6", true);     // a save in another process still writes it: stays
    make("notes.tmp-abc", true);           // not a save's temporary: stays
    make("keep.tmp-abcdef.txt", true);     // likewise
    // flock locks belong to the open file, not to the process. A second open of this file, even in
    // this process, meets the lock just as it would one held by another program.
    const int held = open(dir.File("held.wav.tmp-r4t5y6").c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    // The first save into the folder sweeps it; sweeping again finds nothing more.
    ASSERT_TRUE(plat::WriteFileAtomically(dir.File("song.cmc"), "new"));
    // Closing the descriptor releases the lock, so from here on the held file counts as a stray.
    close(held);
    std::vector<std::string> names = FolderNames(dir.Path());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"held.wav.tmp-r4t5y6", "keep.tmp-abcdef.txt", "new.wav.tmp-u7i8o9",
                                               "notes.tmp-abc", "song.cmc"}));
    // The one file removed is the formerly held one. The recent empty file still stays.
    EXPECT_EQ(plat::CleanStrayTemporaries(dir.Path()), 1);
}

TEST(AtomicFile, AMissingFolderFails)
{
    tlv_test::TempDir dir;
    EXPECT_FALSE(plat::WriteFileAtomically(dir.File("no-such-folder/a.ini"), "x"));
    // The missing folder must not be created on the way either.
    EXPECT_TRUE(FolderNames(dir.Path()).empty());
}

// The 17 bytes are four dots, "body" and a tail of nine. "HEAD" overwrites the dots and the cut to
// 8 bytes drops the tail, which leaves "HEADbody". A wave header is filled in the same way once
// the length of the data is known.
TEST(AtomicFileWriter, StreamsSeeksBackAndReplacesTheTargetOnlyOnCommit)
{
    tlv_test::TempDir dir;
    const std::string path = dir.File("take.wav");
    tlv_test::WriteFileText(path, "old");
    plat::AtomicFileWriter w(path);
    ASSERT_FALSE(w.Failed()) << w.Error();
    EXPECT_EQ(w.Write("....body-and-tail", 17), 17);
    EXPECT_EQ(w.Seek(0, plat::SeekFrom::Begin), 0);
    EXPECT_EQ(w.Write("HEAD", 4), 4);
    EXPECT_TRUE(w.SetSize(8));
    EXPECT_EQ(w.Size(), 8);
    EXPECT_EQ(w.Seek(0, plat::SeekFrom::End), 8);
    // Four back from the end at 8 is offset 4, where "body" starts.
    EXPECT_EQ(w.Seek(-4, plat::SeekFrom::Current), 4);
    char back[4] = {};
    EXPECT_EQ(w.Read(back, 4), 4);
    EXPECT_EQ(std::string(back, 4), "body");
    // Everything so far went to the temporary file; the target changes only at Commit.
    EXPECT_EQ(tlv_test::ReadFileText(path), "old");
    ASSERT_TRUE(w.Commit()) << w.Error();
    EXPECT_EQ(tlv_test::ReadFileText(path), "HEADbody");
    EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"take.wav"});
    EXPECT_FALSE(w.Commit()) << "a writer commits once";
}

using tlv_test::FileSizeLimit;

TEST(AtomicFileWriter, AFailedOrAbandonedSaveLeavesTheOldFileWholeAndNoTemporaryFile)
{
    struct Case {
        const char* name;
        const char* file; // in the test folder
        // Runs on an open writer for the case's file and may make it fail.
        std::function<void(plat::AtomicFileWriter&)> write;
        bool commit;
        const char* error; // what Error() says, nullptr: anything
    };
    const Case cases[] = {
        {"abandoned before commit", "a.bin", [](plat::AtomicFileWriter& w) { w.Write("new", 3); }, false, nullptr},
        {"write cut short", "a.bin",
         [](plat::AtomicFileWriter& w) {
             // Only 2 of the 11 bytes fit, so Write returns a short count and the writer stays
             // failed from then on.
             FileSizeLimit limit(2);
             EXPECT_EQ(w.Write("new content", 11), 2);
             EXPECT_TRUE(w.Failed());
             EXPECT_EQ(w.Write("more", 4), 0) << "the first failure fails every later write";
         },
         true, "File too large"},
        {"folder missing", "missing/a.bin", [](plat::AtomicFileWriter& w) { EXPECT_TRUE(w.Failed()); }, true,
         "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tlv_test::TempDir dir;
        const std::string path = dir.File(c.file);
        // The same file as path in the first two cases. In the missing-folder case it is a
        // neighbour that must stay untouched.
        const std::string old = dir.File("a.bin");
        tlv_test::WriteFileText(old, "old");
        tlv_test::SaveWatch watch;
        {
            // The inner block ends the writer's life before the checks below. Without a commit it
            // is the destructor that gives up the save, so the count and the folder are final only
            // after it.
            plat::AtomicFileWriter w(path);
            c.write(w);
            if (c.commit) {
                EXPECT_FALSE(w.Commit());
            }
            if (c.error) {
                EXPECT_EQ(w.Error(), c.error);
            }
        }
        EXPECT_EQ(watch.Saves(path), 1) << "an abandoned save ends as a failed one";
        EXPECT_EQ(tlv_test::ReadFileText(old), "old");
        EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"a.bin"});
    }
}

// The system calls show what reaches the disk: each durable save flushes its temporary file
// before the rename and the folder after it, before the next save begins.
TEST(AtomicFile, DurableSavesFlushTheFileBeforeAndTheFolderAfterTheRename)
{
    TLV_NEED_TOOLS("strace");
    tlv_test::TempDir dir;
    const std::string trace = dir.File("trace.txt");
    // The path of the running test program, so that the traced child is the same build.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // The leak check of a sanitizer build cannot run under ptrace; the untraced run has it.
    const char* asan = std::getenv("ASAN_OPTIONS");
    // Added after the options already set, so that those stay in force. The child inherits the
    // variable.
    tlv_test::ScopedEnv noLeakCheck("ASAN_OPTIONS", std::string(asan ? asan : "") + ":detect_leaks=0");
    std::string output;
    const int status =
        tlv_test::RunProgram({"strace", "-f", "-qq", "-y", "-e", "trace=fsync,fdatasync,rename,renameat,renameat2",
                              "-o", trace, self, "--gtest_filter=AtomicFile.KeepsThePermissionsOfTheFileItReplaces"},
                             &output);
    ASSERT_EQ(status, 0) << output;
    std::ifstream in(trace);
    // Only calls that returned 0 match. The group takes the path between the angle brackets.
    const std::regex fsyncLine(R"re(f(?:data)?sync\(\d+<([^>]*)>\)\s*= 0)re");
    // Covers rename, renameat and renameat2. The two groups take the quoted paths, and the flags
    // that renameat2 adds at the end are optional.
    const std::regex renameLine(R"re(rename(?:at2?)?\(.*"([^"]+)", .*"([^"]+)"(?:, \d+)?\)\s*= 0)re");
    std::vector<std::string> steps; // "sync PATH" or "rename FROM TO", in order
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_search(line, m, fsyncLine))
            steps.push_back("sync " + m[1].str());
        else if (std::regex_search(line, m, renameLine))
            steps.push_back("rename " + m[1].str() + " " + m[2].str());
    }
    int renames = 0;
    for (size_t i = 0; i < steps.size(); ++i) {
        if (steps[i].rfind("rename ", 0) != 0) continue;
        ++renames;
        // "rename " is 7 characters long and the first path runs to the next space, so this works
        // only while the temporary's path has no space. The target starts one character after it,
        // at 8 + temp.size().
        const std::string temp = steps[i].substr(7, steps[i].find(' ', 7) - 7);
        const std::string target = steps[i].substr(8 + temp.size());
        SCOPED_TRACE(target);
        // The neighbours are read by index, so a rename that comes first or last must stop the
        // test before that.
        ASSERT_GT(i, 0u);
        EXPECT_EQ(steps[i - 1], "sync " + temp);
        ASSERT_LT(i + 1, steps.size());
        EXPECT_EQ(steps[i + 1], "sync " + std::filesystem::path(target).parent_path().string());
    }
    EXPECT_EQ(renames, 2) << "the traced test saves twice";
}

} // namespace
