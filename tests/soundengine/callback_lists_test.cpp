/*
 * Exercises the callback lists that mix audio sources and serve timers, both called directly and
 * with a render thread running against changes made by other threads. A Run fills the request's
 * buffer with the sum of the sources, scales it by the global master level and updates the global
 * meters, so the fixture resets those before each test. The threaded tests record every frame and
 * check that adding, removing and fading owners causes no skipped run, no late call and no jump in
 * the signal. Allocations are counted inside render scopes, which have to be opened on the
 * rendering thread.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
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

// The buffer starts at 9.0, so a sample that Run forgot to write can't pass for silence. The
// request points into out, so out must be declared first, and a copied Render would still point
// into the original's buffer.
struct Render {
    std::vector<float> out = std::vector<float>(kS, 9.0f);
    TSPAudioBlockRequest req{out.data(), kS, 1, nullptr};
};

class AudioSourcesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Done before the first Run, so that rendering has its mix buffer and needn't allocate
        // one.
        sources.SetMixBufferSize(32768);
        MasterOutputLevel = 1.0f;
        LevelMeterLeft = 0.0f;
        LevelMeterRight = 0.0f;
    }
    // The level is global and would otherwise carry over to whichever test runs next.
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
        // The meters keep part of their earlier value from run to run, so each case starts them
        // from zero. One run then brings them to a quarter of the sample: 0.75 gives 0.1875 and
        // 0.375 gives 0.09375.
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
    // Disabling is counted per owner. After two disables and one enable, owner 7 is still silent
    // and only the 0.25 of owner 8 is heard; the second enable brings the sum back to 0.75.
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
    // Opened after the source was added and the buffer made, so only what Run itself allocates is
    // counted.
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
        // Holds the list in the middle of a change while Run is called on the same thread. If Run
        // waited for the change to end, this test would hang; it has to clear the buffer, count
        // the skip and return.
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
    // Stands for user data that is freed right after its removal. The flag it reports to belongs
    // to the test, so the result outlives the object.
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
    // Both counters may already have moved, so the differences from here on are compared.
    const uint64_t skipped = sources.SkippedRuns();
    const std::size_t allocations = tlv_test::AllocationsInRenderScopes();
    std::atomic<uint64_t> runs{0};
    std::atomic<bool> stop{false};
    std::thread render([&] {
        // Made before the scope opens, because its vector allocates.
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
        // Odd rounds remove a first and even rounds b, so both the last entry and one with another
        // behind it are taken out while runs go on.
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
    // Each run calls the playing source exactly once, so the two counts are equal if none was
    // missed or doubled. They can be compared because the thread has been joined.
    EXPECT_EQ(playing.calls.load(), runs.load()) << "the playing source missed runs";
    EXPECT_FALSE(ranAfterRemove.load()) << "a source ran after RemoveCallback returned";
    EXPECT_EQ(tlv_test::AllocationsInRenderScopes() - allocations, 0u);
    EXPECT_EQ(sources.Count(), 1);
}

// The sources rendered on their own thread, block after block as a device does, the left and
// right channel kept; the test thread holds the owners meanwhile.
class FadingSources {
public:
    FadingSources(TSPAudioSources& Sources, int32_t Frames) : sources_(Sources), frames_(Frames)
    {
        // Reserved in full before the thread starts, so that storing samples inside the render
        // scope never allocates.
        left_.reserve(kCapacity);
        right_.reserve(kCapacity);
        // Started last, in the body, when all members it uses are already initialised.
        render_ = std::thread([this] {
            std::vector<float> out(std::size_t(2 * frames_));
            TSPAudioBlockRequest req{out.data(), 2 * frames_, 1, nullptr};
            tlv_test::BeginRenderScope();
            while (!stop_.load()) {
                sources_.Run(&req);
                // When the store is full, rendering goes on without recording, so Await still
                // returns and the vectors never grow past what was reserved.
                if (left_.size() + std::size_t(frames_) <= kCapacity)
                    for (int32_t i = 0; i < frames_; ++i) {
                        // Samples are interleaved: frame i has its left channel at 2i and its
                        // right channel at 2i + 1.
                        left_.push_back(out[std::size_t(2 * i)]);
                        right_.push_back(out[std::size_t(2 * i + 1)]);
                    }
                // Counted after the samples are stored, so a block that Await has seen is
                // finished.
                blocks_.fetch_add(1);
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
            tlv_test::EndRenderScope();
        });
    }
    // Joins the thread even when a failed assertion leaves the test early, as destroying a running
    // std::thread would end the program. The sources must outlive this object.
    ~FadingSources() { Stop(); }
    void Stop()
    {
        stop_ = true;
        // May run twice, once from the test and once from the destructor; the second time there is
        // nothing left to join.
        if (render_.joinable()) render_.join();
    }
    // Lets Blocks more blocks render.
    void Await(uint64_t Blocks) const
    {
        // Counts from the blocks finished at the time of the call: with 37 done, Await(20) returns
        // at 57 or later.
        for (const uint64_t until = blocks_.load() + Blocks; blocks_.load() < until;)
            std::this_thread::yield();
    }
    // After Stop.
    const std::vector<float>& Left() const { return left_; }
    const std::vector<float>& Right() const { return right_; }

private:
    // About a million frames a channel.
    static constexpr std::size_t kCapacity = std::size_t(1) << 20;
    TSPAudioSources& sources_;
    const int32_t frames_;
    std::vector<float> left_, right_;
    std::atomic<bool> stop_{false};
    std::atomic<uint64_t> blocks_{0};
    std::thread render_;
};

float LargestStep(const std::vector<float>& Samples)
{
    float step = 0.0f;
    // Starts at the second sample, so an empty or one-sample recording gives 0.
    for (std::size_t i = 1; i < Samples.size(); ++i)
        step = std::max(step, std::abs(Samples[i] - Samples[i - 1]));
    return step;
}

// Frames a block at 44.1, 48 and 96 kHz: the fade ends at different places within a block.
class AudioSourcesFadeTest : public AudioSourcesTest, public ::testing::WithParamInterface<int32_t> {};

// One hold alone ramps out and in exactly as it always did: gain 1 - n/256 frame by frame from
// the fade's start, silence, then n/256 back.
TEST_P(AudioSourcesFadeTest, OneHoldRampsOutAndInFrameByFrame)
{
    float a = 0.5f;
    sources.AddCallback(1, WriteValue, &a);
    const std::size_t allocations = tlv_test::AllocationsInRenderScopes();
    FadingSources render(sources, GetParam());
    render.Await(20);
    sources.FadeOut(1);
    // Twenty blocks of the shortest size are 880 frames, so the fade of 256 has ended and more
    // than 300 frames have passed before FadeIn.
    render.Await(20);
    sources.FadeIn(1);
    render.Await(40);
    render.Stop();
    EXPECT_EQ(tlv_test::AllocationsInRenderScopes() - allocations, 0u);
    const std::vector<float>& left = render.Left();
    const auto firstBelow = std::find_if(left.begin(), left.end(), [](float v) { return v != 0.5f; });
    ASSERT_NE(firstBelow, left.end());
    // The fade's first frame still has the full gain.
    const std::size_t out = std::size_t(firstBelow - left.begin()) - 1;
    // Searched from the start of the fade, where the first exact zero marks the end of the ramp.
    // The first frame of fading in still has gain 0, so that fade starts one frame before the
    // first sound.
    const auto firstAgain =
        std::find_if(left.begin() + std::ptrdiff_t(out), left.end(), [](float v) { return v == 0.0f; });
    const auto back = std::find_if(firstAgain, left.end(), [](float v) { return v != 0.0f; });
    ASSERT_NE(back, left.end());
    const std::size_t in = std::size_t(back - left.begin()) - 1;
    const float k = float(TSPAudioSources::kFadeFrames);
    ASSERT_LE(in + 300, left.size());
    // Going on to 300 also covers 44 frames after each ramp, which must stay at silence or full
    // level. At n = 128 half the fade is done, and both directions give 0.25.
    for (std::size_t n = 0; n < 300; ++n) {
        const float done = std::min(1.0f, float(n) / k);
        ASSERT_EQ(left[out + n], 0.5f * (1.0f - done)) << "fading out, frame " << n;
        ASSERT_EQ(left[in + n], 0.5f * done) << "fading in, frame " << n;
    }
    EXPECT_EQ(left.back(), 0.5f);
}

// More owners fading at once than there are slots: the later ones wait for a slot, and every
// one still ramps; none is cut to silence or back. Each owner is held and let go from its own
// thread, all at once.
TEST_P(AudioSourcesFadeTest, MoreFadesAtOnceThanSlotsStillRamp)
{
    constexpr int32_t kOwners = TSPAudioSources::kFadeSlots + 4;
    // A power of two, so sums of many sources stay exact in float and the silence can be compared
    // with zero.
    constexpr float v = 1.0f / 64.0f;
    // Each owner needs an element of its own although all hold the same value: the same procedure
    // with the same user data would count as one callback.
    std::vector<float> values(kOwners, v);
    for (int32_t owner = 1; owner <= kOwners; ++owner)
        sources.AddCallback(owner, WriteValue, &values[std::size_t(owner - 1)]);
    FadingSources render(sources, GetParam());
    const auto allAtOnce = [](void (TSPAudioSources::*Fade)(int32_t), TSPAudioSources& Sources) {
        std::vector<std::thread> threads;
        for (int32_t owner = 1; owner <= kOwners; ++owner)
            threads.emplace_back([&Sources, Fade, owner] { (Sources.*Fade)(owner); });
        // Returns only when every owner's call has returned, so all holds are placed before the
        // test counts further blocks.
        for (std::thread& t : threads)
            t.join();
    };
    render.Await(20);
    allAtOnce(&TSPAudioSources::FadeOut, sources);
    render.Await(20);
    allAtOnce(&TSPAudioSources::FadeIn, sources);
    // Longer than the waits before, because owners without a slot ramp one after another: 60
    // blocks of 44 frames are 2640 frames, room for about ten ramps of 256.
    render.Await(60);
    render.Stop();
    const std::vector<float>& left = render.Left();
    // At most every slot's ramp moves in one frame; a cut would move v.
    EXPECT_LE(LargestStep(left), float(TSPAudioSources::kFadeSlots) * v / float(TSPAudioSources::kFadeFrames) + 1e-6f);
    // Exactly zero is reached only if all owners were silent in the same frame.
    EXPECT_EQ(*std::min_element(left.begin(), left.end()), 0.0f) << "the holds did not stop the sources";
    EXPECT_FLOAT_EQ(left.back(), float(kOwners) * v);
}

// Counted from the start of a block, 256 frames end after 5 blocks and 36 frames at 44, after 5
// blocks and 16 frames at 48, and after 2 blocks and 64 frames at 96.
INSTANTIATE_TEST_SUITE_P(Rates, AudioSourcesFadeTest, ::testing::Values(44, 48, 96));

TEST(CallbackListTest, SameProcedureAndUserDataGiveTheSameId)
{
    TSPTimerCallbacks list;
    int u1 = 0, u2 = 0;
    const int32_t id = list.AddCallback(1, Noop, &u1);
    EXPECT_GE(id, 10);
    EXPECT_LE(id, 65009);
    // The owner isn't part of the identity: owner 2 gets the existing id back and the list doesn't
    // grow.
    EXPECT_EQ(list.AddCallback(2, Noop, &u1), id);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_NE(list.AddCallback(1, Noop, &u2), id);
    EXPECT_EQ(list.Count(), 2);
}

TEST(CallbackListTest, RemovalKeepsOrderAndReportsUnknownIds)
{
    TSPTimerCallbacks list;
    // Only the addresses are used, as three distinct user data; the values are never read.
    int u[3];
    int32_t ids[3];
    for (int i = 0; i < 3; ++i)
        ids[i] = list.AddCallback(1, Noop, &u[i]);
    EXPECT_EQ(list.RemoveCallback(ids[1]), 0);
    // The result is 0 when the id was found and 1 when it is unknown, so removing twice is
    // harmless and can be noticed.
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
    // The lambda captures nothing, so that it converts to a plain function pointer. The result
    // therefore has to travel through the user data.
    list.AddCallback(
        1,
        [](TSPCallbackArg* a) {
            static_cast<Seen*>(a->UserData)->total = static_cast<TMMTimerTick*>(a->Argument)->Total;
        },
        &seen);
    // The two numbers differ, so the test would notice if the first field were delivered in place
    // of Total.
    TMMTimerTick tick{3, 42};
    list.Run(&tick);
    EXPECT_EQ(seen.total, 42u);
}

} // namespace
