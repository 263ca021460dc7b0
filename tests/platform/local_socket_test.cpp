/*
 * Runs the local socket server and its client calls over real sockets in a temporary folder. The
 * fixture's handler counts its calls and answers with the message length plus one, so a test can
 * tell a delivered message from a refused one by the answer and by the count. Forked children play
 * a server that dies and a peer that runs as another user.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/local_socket.h"
#include "test_files.h"

namespace {

struct LocalSocketTest : testing::Test {
    tlv_test::TempDir dir;
    std::string path = dir.File("s.sock");
    // Atomic because the test thread is blocked in SendLocalMessage while the handler runs on
    // another thread. It is declared before server, so the server is destroyed first and its
    // handler cannot touch a dead counter.
    std::atomic<int> calls{0};
    plat::LocalSocketServer server;

    void Serve()
    {
        ASSERT_TRUE(server.Listen(path, [this](const std::string& m) {
            ++calls;
            // The extra one keeps the answer to an empty message at 1, apart from the 0 that a
            // failed send leaves.
            return uint32_t(m.size()) + 1;
        }));
    }
};

TEST_F(LocalSocketTest, EachMessageGetsTheHandlersAnswer)
{
    Serve();
    for (const std::string& m : {std::string(), std::string("abc"), std::string(1000, 'x')}) {
        uint32_t answer = 0;
        EXPECT_TRUE(plat::SendLocalMessage(path, m, answer));
        EXPECT_EQ(answer, m.size() + 1);
    }
    EXPECT_EQ(calls, 3);
    struct stat st {};
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u); // no way in for others
}

TEST_F(LocalSocketTest, NobodyListeningOrTooLongFails)
{
    // Starts at 7 so that the reset to 0 by a failed send can be seen.
    uint32_t answer = 7;
    EXPECT_FALSE(plat::SendLocalMessage(path, "x", answer));
    EXPECT_EQ(answer, 0u);
    Serve();
    EXPECT_FALSE(plat::SendLocalMessage(path, std::string(plat::kLocalMessageLimit + 1, 'x'), answer));
    EXPECT_EQ(calls, 0);
}

TEST_F(LocalSocketTest, LiveServerKeepsItsSocketAndAStaleOneIsReplaced)
{
    Serve();
    plat::LocalSocketServer second;
    EXPECT_FALSE(second.Listen(path, [](const std::string&) { return 0u; }));
    uint32_t answer = 0;
    EXPECT_TRUE(plat::SendLocalMessage(path, "a", answer));

    // A server that died without closing leaves its file behind.
    const pid_t child = fork();
    if (child == 0) {
        plat::LocalSocketServer dying;
        // _exit runs no destructors, so dying never closes its socket and the file stays. It also
        // keeps the child from removing the parent's temporary folder.
        _exit(dying.Listen(dir.File("stale.sock"), [](const std::string&) { return 0u; }) ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_EQ(access(dir.File("stale.sock").c_str(), F_OK), 0);
    plat::LocalSocketServer fresh;
    // Binding to a path that already exists fails, so Listen has to clear the dead file first. The
    // answer 5 proves that the fresh server replied.
    EXPECT_TRUE(fresh.Listen(dir.File("stale.sock"), [](const std::string&) { return 5u; }));
    EXPECT_TRUE(plat::SendLocalMessage(dir.File("stale.sock"), "", answer));
    EXPECT_EQ(answer, 5u);
}

TEST_F(LocalSocketTest, ProbeTellsAListenerFromAFileLeftBehind)
{
    EXPECT_EQ(plat::ProbeLocalSocket(path), plat::SocketListener::None);
    Serve();
    EXPECT_EQ(plat::ProbeLocalSocket(path), plat::SocketListener::Listening);
    server.Close();
    // A process killed while it listened leaves its file behind, with nobody accepting.
    const pid_t child = fork();
    if (child == 0) {
        plat::LocalSocketServer dying;
        _exit(dying.Listen(path, [](const std::string&) { return 0u; }) ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_EQ(access(path.c_str(), F_OK), 0);
    EXPECT_EQ(plat::ProbeLocalSocket(path), plat::SocketListener::None);
    // A name of 200 characters does not fit into a Unix socket address, so the probe cannot tell
    // and says Unknown instead of None.
    EXPECT_EQ(plat::ProbeLocalSocket(dir.File(std::string(200, 'x'))), plat::SocketListener::Unknown);
    EXPECT_EQ(calls, 0) << "the probe sends nothing";
}

TEST_F(LocalSocketTest, ServerRefusesAPeerOfAnotherUser)
{
    // Set before Serve, so the server never accepts under the default rule. With the allowed uid
    // one above ours, this very process is the stranger and no root is needed.
    server.SetAllowedUid(getuid() + 1);
    Serve();
    uint32_t answer = 0;
    EXPECT_FALSE(plat::SendLocalMessage(path, "x", answer));
    EXPECT_EQ(calls, 0);
}

TEST_F(LocalSocketTest, AnotherUsersProcessCannotHandOver)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    // Open the way through the file system, so that only the credential checks stand.
    chmod(dir.Path().c_str(), 0777);
    Serve();
    // Connecting to a Unix socket needs write permission on its file; without this the file mode
    // would stop the child before the credential checks are reached.
    chmod(path.c_str(), 0777);
    const pid_t child = fork();
    if (child == 0) {
        // The group goes first, since after setuid the process no longer has the right to change
        // it. Exit code 2 tells a failed switch from a message that got through, which is 1.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        uint32_t answer = 0;
        _exit(plat::SendLocalMessage(path, "x", answer) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(calls, 0);
}

TEST(LocalSocketPath, NamesMatchInAnyCaseAndOddNamesHaveNone)
{
    tlv_test::TempDir runtime;
    tlv_test::ScopedEnv env("XDG_RUNTIME_DIR", runtime.Path());
    // The name is lowered on its way into the file name, which is why both spellings reach the
    // same socket.
    EXPECT_EQ(plat::LocalSocketPath("KVP_DDE_SERVICE"), runtime.Path() + "/tolvane-kvp_dde_service.sock");
    EXPECT_EQ(plat::LocalSocketPath("kvp_dde_service"), plat::LocalSocketPath("KVP_DDE_SERVICE"));
    for (const char* bad : {"", "../x", "a b", "a/b"})
        EXPECT_EQ(plat::LocalSocketPath(bad), "") << bad;
}

} // namespace
