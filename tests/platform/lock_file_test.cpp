/*
 * Checks a named mutex that exists as long as some process holds a handle to it, with a lock file
 * in the runtime folder behind it. Forked children look at the mutex from outside or hold it
 * themselves, since one process alone could not show that the state is shared.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/lock_file.h"
#include "platform/path_lookup.h"
#include "test_files.h"

namespace {

using plat::NamedMutex;

struct LockFileTest : testing::Test {
    tlv_test::TempDir dir;
    tlv_test::ScopedEnv runtime{"XDG_RUNTIME_DIR", dir.Path()};
    const std::string name = "Some <odd> name/with slash";
};

// Runs fn in a child process and returns its exit code.
template <typename Fn> int InChild(Fn fn)
{
    const pid_t pid = fork();
    // _exit keeps the child from running the remaining tests or the fixture's cleanup. Only the
    // low 8 bits of fn's result come back, and -1 stands for a child that did not exit normally.
    if (pid == 0) _exit(fn());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(LockFileTest, ExistsWhileAnyHandleIsOpen)
{
    NamedMutex m(name);
    EXPECT_FALSE(NamedMutex::Exists(name));
    // Open only joins an existing mutex; it must not create one.
    EXPECT_FALSE(m.Open());
    EXPECT_FALSE(m.HoldsHandle());
    ASSERT_TRUE(m.Create());
    EXPECT_TRUE(NamedMutex::Exists(name));
    // The lock file stays inside the runtime folder whatever the name holds.
    EXPECT_EQ(NamedMutex::LockFilePath(name).rfind(dir.Path() + "/", 0), 0u);
    EXPECT_TRUE(plat::FileExists(NamedMutex::LockFilePath(name)));
    EXPECT_EQ(InChild([&] { return NamedMutex::Exists(name) ? 1 : 0; }), 1);
    m.Close();
    EXPECT_FALSE(NamedMutex::Exists(name));
    EXPECT_EQ(InChild([&] { return NamedMutex::Exists(name) ? 1 : 0; }), 0);
}

TEST_F(LockFileTest, OpenedHandleKeepsTheMutexAliveAfterTheCreatorCloses)
{
    int toChild[2], toParent[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(toParent), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        NamedMutex m(name);
        m.Create();
        char c = 'r';
        (void)!write(toParent[1], &c, 1);
        (void)!read(toChild[0], &c, 1); // holds until told
        _exit(0);
    }
    char c;
    // Waits for the child's byte, sent after Create, so that Open cannot come too early. The child
    // then blocks on toChild and keeps its handle until Open has been tried.
    ASSERT_EQ(read(toParent[0], &c, 1), 1);
    NamedMutex mine(name);
    EXPECT_TRUE(mine.Open());
    (void)!write(toChild[1], &c, 1);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(NamedMutex::Exists(name)); // our opened handle
    mine.Close();
    EXPECT_FALSE(NamedMutex::Exists(name));
}

} // namespace
