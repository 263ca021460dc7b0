/*
 * Drives the command server through its whole path: a command is sent, the dispatcher pump hands
 * it to the server, and the server passes it to OnCommand or keeps it in Pending. The fixture
 * starts a server before each test and frees it afterwards, with a private runtime directory in
 * the environment. Received commands are collected in a vector, so tests must pump before looking
 * at it. The cases cover ordering, service and topic matching, file offers and a freed server.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/dde_server.h"
#include "platform/dispatcher.h"
#include "test_files.h"

namespace {

struct DdeServerTest : testing::Test {
    tlv_test::TempDir runtime;
    // This must be declared after runtime, since it takes its path, and members are built in
    // declaration order.
    tlv_test::ScopedEnv env{"XDG_RUNTIME_DIR", runtime.Path()};
    std::vector<std::string> received;

    void SetUp() override { StartDdeFileServer(kStudioDdeService); }
    void TearDown() override { FreeDdeFileServer(); }
    void Handle()
    {
        // The lambda holds this, which is valid because TearDown frees the server before the
        // fixture is destroyed.
        DdeFileServer->OnCommand = [this](TDDEFileServer&, const std::string& c) { received.push_back(c); };
    }
};

TEST_F(DdeServerTest, CommandsWaitForTheHandlerAndArriveInOrder)
{
    ASSERT_TRUE(DdeFileServer->Registered());
    // Success means the command was accepted for delivery, not that a handler has seen it.
    EXPECT_TRUE(SendDdeCommand(kStudioDdeService, "[open(\"/a.wav\")]"));
    EXPECT_TRUE(SendDdeCommand("kvp_dde_service", "[open(\"/b.wav\")]"));
    plat::Dispatcher::Instance().Pump();
    DdeFileServer->FlushPending(); // no handler yet: kept
    EXPECT_EQ(DdeFileServer->Pending.size(), 2u);
    Handle();
    DdeFileServer->FlushPending();
    EXPECT_EQ(received, (std::vector<std::string>{"[open(\"/a.wav\")]", "[open(\"/b.wav\")]"}));
    EXPECT_TRUE(DdeFileServer->Pending.empty());
    // With a handler installed, pumping alone delivers; no FlushPending call is needed.
    EXPECT_TRUE(SendDdeCommand(kStudioDdeService, "[open(\"/c.wav\")]"));
    plat::Dispatcher::Instance().Pump();
    EXPECT_EQ(received.back(), "[open(\"/c.wav\")]");
}

TEST_F(DdeServerTest, OnlyTheSystemTopicOfOurServiceIsTaken)
{
    struct Case {
        const char* service;
        const char* topic;
        std::string data;
        uint32_t result;
        const char* command;
    };
    // Service and topic match without regard to case. The explicit length 5 keeps the embedded NUL
    // in the string, and the command is expected to end there, as "ab".
    const Case cases[] = {
        {"KVP_DDE_SERVICE", "System", "x", DDE_FACK, "x"},
        {"kvp_dde_service", "system", "x", DDE_FACK, "x"},
        {"KVP_DDE_SERVICE", "Files", "x", 0, nullptr},
        {"FERROLYN_DDE_SERVICE", "System", "x", 0, nullptr},
        {"KVP_DDE_SERVICE", "System", std::string("ab\0cd", 5), DDE_FACK, "ab"},
    };
    Handle();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.service) + "/" + c.topic);
        received.clear();
        EXPECT_EQ(DdeCallback(c.service, c.topic, c.data), c.result);
        plat::Dispatcher::Instance().Pump();
        // A null command stands for nothing delivered, so refused requests are checked for side
        // effects as well as for their result.
        EXPECT_EQ(received, c.command ? std::vector<std::string>{c.command} : std::vector<std::string>{});
    }
}

TEST_F(DdeServerTest, FilesAreOfferedWithAbsolutePathsAndOnlyWhenSafe)
{
    Handle();
    EXPECT_TRUE(OfferFilesToRunningInstance(kStudioDdeService, {"/songs/a b.cmc"}));
    plat::Dispatcher::Instance().Pump();
    EXPECT_EQ(received, (std::vector<std::string>{"[open(\"/songs/a b.cmc\")]"}));
    received.clear();
    EXPECT_TRUE(OfferFilesToRunningInstance(kStudioDdeService, {"rel.wav"}));
    plat::Dispatcher::Instance().Pump();
    ASSERT_EQ(received.size(), 1u);
    // Only the prefix is compared, because the rest of the absolute path depends on the working
    // directory of the test run.
    EXPECT_EQ(received[0].rfind("[open(\"/", 0), 0u) << received[0];
    received.clear();
    // A name that could close the command and start another one is never sent.
    for (const char* bad : {"/x\")][open(\"/etc/passwd", "/a\nb", "/c]d"}) {
        EXPECT_EQ(DdeOpenCommand(bad), "");
        EXPECT_FALSE(OfferFilesToRunningInstance(kStudioDdeService, {bad}));
    }
    plat::Dispatcher::Instance().Pump();
    EXPECT_TRUE(received.empty());
    EXPECT_FALSE(OfferFilesToRunningInstance(kWaveEditorDdeService, {"/a.wav"})); // nobody serves it
}

TEST_F(DdeServerTest, FreedServerTakesNothing)
{
    // TearDown calls this a second time, so freeing has to tolerate a server that is already gone.
    FreeDdeFileServer();
    EXPECT_EQ(DdeFileServer, nullptr);
    EXPECT_FALSE(SendDdeCommand(kStudioDdeService, "x"));
    EXPECT_EQ(DdeCallback(kStudioDdeService, "System", "x"), 0u);
}

} // namespace
