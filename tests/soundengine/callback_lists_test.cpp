#include <gtest/gtest.h>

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
