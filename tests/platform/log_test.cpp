/*
 * Checks how log lines travel from any thread to the sink. With a sink set, lines from another
 * thread wait in a fixed queue until the GUI thread logs or drains, and queueing them must not
 * allocate. Without a sink, lines go straight to stderr.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/log.h"
#include "render_scope.h"

namespace {

// A sink that notes the thread each line reached it on.
struct LogTest : testing::Test {
    std::vector<std::pair<std::thread::id, std::string>> got;

    void SetUp() override
    {
        plat::SetLogSink([this](const std::string& line) { got.emplace_back(std::this_thread::get_id(), line); });
    }
    // The sink captures this, so it has to go before the fixture does.
    void TearDown() override { plat::SetLogSink({}); }
    // Logs from another thread, inside a render scope as an audio callback would.
    static void FromAudioThread(const std::vector<std::string>& lines)
    {
        // The caller builds the strings before the scope opens, so allocations counted inside it
        // come from LogLine. The join makes the by-reference capture valid and ensures that every
        // line has been handed over on return.
        std::thread([&] {
            tlv_test::BeginRenderScope();
            for (const std::string& line : lines)
                plat::LogLine(line);
            tlv_test::EndRenderScope();
        }).join();
    }
};

TEST_F(LogTest, LinesFromOtherThreadsReachTheSinkOnTheGuiThreadInOrder)
{
    // The counter may already hold counts from earlier scopes, so only the difference matters.
    const std::size_t allocations = tlv_test::AllocationsInRenderScopes();
    FromAudioThread({"JACK: xrun", std::string(300, 'a')});
    EXPECT_EQ(tlv_test::AllocationsInRenderScopes(), allocations);
    EXPECT_TRUE(got.empty());
    plat::LogLine("after"); // the waiting lines go first
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].second, "JACK: xrun");
    // The 300 characters are cut to the queue's line limit.
    EXPECT_EQ(got[1].second, std::string(plat::kQueuedLogLineLimit, 'a'));
    EXPECT_EQ(got[2].second, "after");
    for (const auto& [thread, line] : got)
        EXPECT_EQ(thread, std::this_thread::get_id()) << line;
}

TEST_F(LogTest, AFullQueueDropsLinesAndSaysHowMany)
{
    std::vector<std::string> lines;
    // Three lines more than the queue holds: the first kLogQueueLines stay and the last three are
    // dropped.
    for (std::size_t i = 0; i < plat::kLogQueueLines + 3; ++i)
        lines.push_back("line " + std::to_string(i));
    FromAudioThread(lines);
    EXPECT_EQ(plat::DrainLog(), plat::kLogQueueLines);
    // The notice about dropped lines reaches the sink as one extra line at the end, but DrainLog
    // does not count it.
    ASSERT_EQ(got.size(), plat::kLogQueueLines + 1);
    EXPECT_EQ(got.front().second, "line 0");
    EXPECT_EQ(got[plat::kLogQueueLines - 1].second, "line " + std::to_string(plat::kLogQueueLines - 1));
    EXPECT_EQ(got.back().second, "3 log lines dropped: the queue was full");
    // The queue takes lines again once drained, the whole ring round.
    got.clear();
    FromAudioThread(lines);
    EXPECT_EQ(plat::DrainLog(), plat::kLogQueueLines);
}

TEST(Log, WithoutASinkEveryThreadWritesStderrAtOnce)
{
    testing::internal::CaptureStderr();
    // Joined before the next line is logged, which fixes the order of the expected text.
    std::thread([] { plat::LogLine("from audio"); }).join();
    plat::LogLine("from gui");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "from audio\nfrom gui\n");
}

} // namespace
