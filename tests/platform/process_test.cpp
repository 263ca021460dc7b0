#include <gtest/gtest.h>

#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/process.h"

namespace {

// A killed process stays a zombie until its parent reaps it: it answers kill() but runs no more.
TEST(ProcessRuns, AZombieAndAReapedProcessDoNotRun)
{
    EXPECT_TRUE(plat::ProcessRuns(getpid()));
    EXPECT_FALSE(plat::ProcessRuns(0));
    EXPECT_FALSE(plat::ProcessRuns(-1));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        pause();
        _exit(0);
    }
    EXPECT_TRUE(plat::ProcessRuns(child));
    ASSERT_EQ(kill(child, SIGKILL), 0);
    siginfo_t info{};
    ASSERT_EQ(waitid(P_PID, id_t(child), &info, WEXITED | WNOWAIT), 0);
    ASSERT_EQ(kill(child, 0), 0) << "the zombie is there";
    EXPECT_FALSE(plat::ProcessRuns(child));
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    EXPECT_FALSE(plat::ProcessRuns(child));
}

} // namespace
