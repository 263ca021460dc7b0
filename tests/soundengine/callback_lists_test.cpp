#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "render_scope.h"
#include "soundengine/callback_lists.h"

namespace {

// A source that writes its user data's value into every float.
void WriteValue(TSPCallbackArg* arg)
{
    auto* req = static_cast<TSPAudioBlockRequest*>(arg->Argument);
    const float v = *static_cast<float*>(arg->UserData);
    for (int32_t i = 0; i < req->SamplesPerBlock; ++i)
        req->Buffer[i] = v;
}

void Noop(TSPCallbackArg*) {}

constexpr int32_t kS = 88; // 44.1 kHz, both channels

struct Render {
    std::vector<float> out = std::vector<float>(kS, 9.0f);
    TSPAudioBlockRequest req{out.data(), kS, 1, nullptr};
};

class AudioSourcesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sources.SetMixBufferSize(32768);
        MasterOutputLevel = 1.0f;
        LevelMeterLeft = 0.0f;
        LevelMeterRight = 0.0f;
    }
    void TearDown() override { MasterOutputLevel = 1.0f; }
    TSPAudioSources sources;
};

TEST_F(AudioSourcesTest, MixesSourcesAppliesLevelAndFeedsMeters)
{
    float a = 0.5f, b = 0.25f;
    sources.AddCallback(1, WriteValue, &a);
    sources.AddCallback(1, WriteValue, &b);
    struct Case {
        float level;
        float sample;
        float meter;
    };
    for (const Case& c : {Case{1.0f, 0.75f, 0.1875f}, Case{0.5f, 0.375f, 0.09375f}}) {
        SCOPED_TRACE(c.level);
        LevelMeterLeft = 0.0f;
        LevelMeterRight = 0.0f;
        MasterOutputLevel = c.level;
        Render r;
        sources.Run(&r.req);
        for (float v : r.out)
            ASSERT_FLOAT_EQ(v, c.sample);
        EXPECT_FLOAT_EQ(LevelMeterLeft.load(), c.meter);
        EXPECT_FLOAT_EQ(LevelMeterRight.load(), c.meter);
    }
}

TEST_F(AudioSourcesTest, EmptyListGivesSilenceAndHalvesMeters)
{
    LevelMeterLeft = 0.5f;
    Render r;
    sources.Run(&r.req);
    for (float v : r.out)
        ASSERT_EQ(v, 0.0f);
    EXPECT_FLOAT_EQ(LevelMeterLeft.load(), 0.25f);
}

TEST_F(AudioSourcesTest, DisabledOwnerIsSilentUntilEnabledAsOftenAsDisabled)
{
    float a = 0.5f, b = 0.25f;
    sources.AddCallback(7, WriteValue, &a);
    sources.AddCallback(8, WriteValue, &b);
    sources.DisableOwner(7);
    sources.DisableOwner(7);
    sources.EnableOwner(7);
    Render r;
    sources.Run(&r.req);
    EXPECT_FLOAT_EQ(r.out[0], 0.25f);
    sources.EnableOwner(7);
    Render r2;
    sources.Run(&r2.req);
    EXPECT_FLOAT_EQ(r2.out[0], 0.75f);
}

TEST_F(AudioSourcesTest, RenderAllocatesNothing)
{
    float a = 0.5f;
    sources.AddCallback(1, WriteValue, &a);
    Render r;
    tlv_test::RenderScope scope;
    sources.Run(&r.req);
    EXPECT_EQ(scope.Allocations(), 0u);
}

TEST_F(AudioSourcesTest, RunDuringAChangeIsSkippedWithSilence)
{
    float a = 0.5f;
    sources.AddCallback(1, WriteValue, &a);
    Render r;
    {
        TSPCallbackList::TChangeGuard change(sources);
        sources.Run(&r.req);
    }
    for (float v : r.out)
        ASSERT_EQ(v, 0.0f);
    EXPECT_EQ(sources.SkippedRuns(), 1u);
}

// Another project registering and leaving while one plays: every run still reaches the playing
// source (none skipped), a removed source never runs once RemoveCallback has returned (its user
// data is freed right then), and the render thread allocates nothing for the changes.
TEST_F(AudioSourcesTest, AddingAndRemovingAnotherOwnersSourcesSkipsNoRun)
{
    struct Counter {
        std::atomic<uint64_t> calls{0};
    } playing;
    struct Leaving {
        explicit Leaving(std::atomic<bool>* Ran) : ranAfterRemove(Ran) {}
        std::atomic<bool> removed{false};
        std::atomic<bool>* ranAfterRemove;
    };
    std::atomic<bool> ranAfterRemove{false};
    sources.AddCallback(
        1, [](TSPCallbackArg* a) { static_cast<Counter*>(a->UserData)->calls.fetch_add(1); }, &playing);
    const auto leave = [](TSPCallbackArg* a) {
        auto* l = static_cast<Leaving*>(a->UserData);
        if (l->removed.load()) l->ranAfterRemove->store(true);
    };
    const uint64_t skipped = sources.SkippedRuns();
    const std::size_t allocations = tlv_test::AllocationsInRenderScopes();
    std::atomic<uint64_t> runs{0};
    std::atomic<bool> stop{false};
    std::thread render([&] {
        Render r;
        tlv_test::BeginRenderScope();
        while (!stop.load()) {
            sources.Run(&r.req);
            runs.fetch_add(1);
        }
        tlv_test::EndRenderScope();
    });
    for (int round = 0; round < 200; ++round) {
        auto a = std::make_unique<Leaving>(&ranAfterRemove);
        auto b = std::make_unique<Leaving>(&ranAfterRemove);
        const int32_t idA = sources.AddCallback(2, leave, a.get());
        const int32_t idB = sources.AddCallback(2, leave, b.get());
        // Let a run meet the new list before it changes again.
        for (const uint64_t seen = runs.load(); runs.load() == seen;)
            std::this_thread::yield();
        ASSERT_EQ(sources.RemoveCallback(round % 2 ? idA : idB), 0);
        (round % 2 ? a : b)->removed = true;
        ASSERT_EQ(sources.RemoveCallback(round % 2 ? idB : idA), 0);
        (round % 2 ? b : a)->removed = true;
        a.reset();
        b.reset();
    }
    stop = true;
    render.join();
    EXPECT_GE(runs.load(), 200u);
    EXPECT_EQ(sources.SkippedRuns() - skipped, 0u) << "runs skipped while another owner's sources changed";
    EXPECT_EQ(playing.calls.load(), runs.load()) << "the playing source missed runs";
    EXPECT_FALSE(ranAfterRemove.load()) << "a source ran after RemoveCallback returned";
    EXPECT_EQ(tlv_test::AllocationsInRenderScopes() - allocations, 0u);
    EXPECT_EQ(sources.Count(), 1);
}

TEST(CallbackListTest, SameProcedureAndUserDataGiveTheSameId)
{
    TSPTimerCallbacks list;
    int u1 = 0, u2 = 0;
    const int32_t id = list.AddCallback(1, Noop, &u1);
    EXPECT_GE(id, 10);
    EXPECT_LE(id, 65009);
    EXPECT_EQ(list.AddCallback(2, Noop, &u1), id);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_NE(list.AddCallback(1, Noop, &u2), id);
    EXPECT_EQ(list.Count(), 2);
}

TEST(CallbackListTest, RemovalKeepsOrderAndReportsUnknownIds)
{
    TSPTimerCallbacks list;
    int u[3];
    int32_t ids[3];
    for (int i = 0; i < 3; ++i)
        ids[i] = list.AddCallback(1, Noop, &u[i]);
    EXPECT_EQ(list.RemoveCallback(ids[1]), 0);
    EXPECT_EQ(list.RemoveCallback(ids[1]), 1);
    const auto items = list.Items();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].UserData, &u[0]);
    EXPECT_EQ(items[1].UserData, &u[2]);
}

TEST(CallbackListTest, TimerCallbacksReceiveUserDataAndTick)
{
    TSPTimerCallbacks list;
    struct Seen {
        uint32_t total = 0;
    } seen;
    list.AddCallback(
        1,
        [](TSPCallbackArg* a) {
            static_cast<Seen*>(a->UserData)->total = static_cast<TMMTimerTick*>(a->Argument)->Total;
        },
        &seen);
    TMMTimerTick tick{3, 42};
    list.Run(&tick);
    EXPECT_EQ(seen.total, 42u);
}

} // namespace
