#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include <chrono>
#include <thread>

#include "render_scope.h"
#include "soundengine/engine_client_calls.h"
#include "soundengine/null_output_device.h"
#include "support/engine_fixture.h"

namespace {

using namespace std::chrono_literals;
using tlv_test::EngineTest;

struct Probe {
    std::atomic<int> calls{0};
    std::atomic<bool> inside{false};
    std::atomic<bool> calledWhileDisabled{false};
    std::atomic<bool> disabled{false};
};

// Takes a little time, so a disable has a call to wait for.
void SlowTick(TSPCallbackArg* arg)
{
    auto* p = static_cast<Probe*>(arg->UserData);
    if (p->disabled.load()) p->calledWhileDisabled = true;
    p->inside = true;
    const auto until = std::chrono::steady_clock::now() + 100us;
    while (std::chrono::steady_clock::now() < until) {
    }
    p->inside = false;
    ++p->calls;
}

// The same as an audio source writing 0.5.
void SlowHalf(TSPCallbackArg* arg)
{
    auto* req = static_cast<TSPAudioBlockRequest*>(arg->Argument);
    for (int32_t i = 0; i < req->SamplesPerBlock; ++i)
        req->Buffer[i] = 0.5f;
    SlowTick(arg);
}

// Blocks are the source's 0.5, or silence when a list change skipped them.
struct Sink {
    std::atomic<int> half{0};
    std::atomic<int> other{0};
};

TEST_F(EngineTest, NullDeviceRendersMillisecondBlocksInRealTime)
{
    Sink sink;
    engine::NullDeviceSink hook{[](void* d, const uint8_t* bytes, int32_t count) {
                                    auto* s = static_cast<Sink*>(d);
                                    const int16_t first = int16_t(bytes[0] | bytes[1] << 8);
                                    ++(first == 16384 ? s->half : s->other);
                                },
                                &sink};
    engine::SetNullDeviceSink(&hook);
    Attach();
    Probe probe;
    const int32_t id = SEAddAudioSource(&client_, SlowHalf, &probe);
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(300ms);
    const int calls = probe.calls.load();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    SERemoveAudioSource(&client_, id);
    engine::SetNullDeviceSink(nullptr);
    // One call per millisecond; loose bounds for a loaded machine.
    EXPECT_GT(calls, ms * 0.5);
    EXPECT_LT(calls, ms * 1.5);
    EXPECT_GT(sink.half.load(), sink.other.load());
}

// Holds the client off for a while, the probe told: no callback of it may run meanwhile.
void HoldOffFor(TSoundEngineClient& client, Probe& probe, std::chrono::microseconds pause)
{
    ASSERT_TRUE(SEDisableClient(&client));
    probe.disabled = true;
    EXPECT_FALSE(probe.inside.load());
    std::this_thread::sleep_for(pause);
    probe.disabled = false;
    ASSERT_TRUE(SEEnableClient(&client));
}

TEST_F(EngineTest, DisableClientReturnsWithTheClientQuiescent)
{
    Attach();
    Probe probe;
    SEAddAudioSource(&client_, SlowHalf, &probe);
    SEAddTimerCallback(&client_, SlowTick, &probe);
    for (int round = 0; round < 20; ++round) {
        while (probe.calls.load() < 2 * (round + 1))
            std::this_thread::yield();
        HoldOffFor(client_, probe, 2ms);
    }
    EXPECT_FALSE(probe.calledWhileDisabled.load());
    Detach(); // the probe goes with this scope
}

// A release with no hold before it (a suspension's end run twice, say) changes nothing: the
// client's next hold still holds its audio sources, timers, audio and MIDI destinations off.
TEST_F(EngineTest, AReleaseWithoutAHoldLeavesTheNextHoldHolding)
{
    Attach();
    Probe probe;
    const auto nothing = [](TSPCallbackArg*) {};
    SEAddAudioSource(&client_, SlowHalf, &probe);
    SEAddTimerCallback(&client_, SlowTick, &probe);
    SEAddAudioDestination(&client_, nothing, nullptr);
    SEAddMidiDestination(&client_, nothing, nullptr);
    TSPCallbackList* const lists[] = {&SoundEngine->FAudioSources, &SoundEngine->FTimerCallbacks,
                                      &SoundEngine->FAudioDestinations, &SoundEngine->FMidiDestinations};
    // Each list's hold count of the client's one item.
    const auto holds = [&](TSPCallbackList* List) {
        for (const TSPCallbackItem& item : List->Items())
            if (item.Owner == client_.Id) return item.DisableCount;
        ADD_FAILURE() << "the client's item is gone";
        return -1;
    };
    ASSERT_TRUE(SEEnableClient(&client_));
    for (TSPCallbackList* list : lists)
        EXPECT_EQ(holds(list), 0);
    for (int round = 0; round < 3; ++round) {
        // Running between the holds; a lost count would keep the callbacks off for good.
        const auto until = std::chrono::steady_clock::now() + 10s;
        while (probe.calls.load() < 2 * (round + 1) && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        ASSERT_GE(probe.calls.load(), 2 * (round + 1)) << "the client's callbacks stay off, round " << round;
        ASSERT_TRUE(SEDisableClient(&client_));
        probe.disabled = true;
        for (TSPCallbackList* list : {lists[1], lists[2], lists[3]})
            EXPECT_EQ(holds(list), 1) << "round " << round;
        std::this_thread::sleep_for(5ms);
        probe.disabled = false;
        ASSERT_TRUE(SEEnableClient(&client_));
    }
    EXPECT_FALSE(probe.calledWhileDisabled.load()) << "a callback ran while the client was held off";
    for (TSPCallbackList* list : {lists[1], lists[2], lists[3]})
        EXPECT_EQ(holds(list), 0);
    Detach(); // the probe goes with this scope
}

// Holding one client off leaves every run of the others: none is skipped for the hold, and the
// held client's callbacks stay off until it ends. A second render thread runs the sources back to
// back beside the device's, so that a run meets every moment of the holds.
TEST_F(EngineTest, HoldingOneClientOffSkipsNoRunOfAnother)
{
    Attach();
    TSoundEngineClient other{};
    ASSERT_EQ(AttachSoundEngine(&other, nullptr), 0);
    Probe held;
    std::atomic<int> playing{0};
    const int32_t source = SEAddAudioSource(
        &client_, [](TSPCallbackArg* arg) { static_cast<std::atomic<int>*>(arg->UserData)->fetch_add(1); }, &playing);
    const int32_t heldSource = SEAddAudioSource(&other, SlowHalf, &held);
    const uint64_t skipped = SoundEngine->FAudioSources.SkippedRuns();
    std::atomic<bool> stop{false};
    std::thread render([&] {
        std::array<float, 64> buffer{};
        TSPAudioBlockRequest request{buffer.data(), 32, 1, nullptr};
        while (!stop.load())
            SoundEngine->FAudioSources.Run(&request);
    });
    for (int round = 0; round < 200; ++round) {
        HoldOffFor(other, held, 100us);
    }
    stop = true;
    render.join();
    EXPECT_GT(playing.load(), 1000);
    EXPECT_EQ(SoundEngine->FAudioSources.SkippedRuns() - skipped, 0u) << "runs skipped for another client's hold";
    EXPECT_FALSE(held.calledWhileDisabled.load());
    SERemoveAudioSource(&other, heldSource);
    SERemoveAudioSource(&client_, source);
    DetachSoundEngine(&other);
}

// Both channels as the device got them, in order.
struct Recording {
    static constexpr int32_t kCapacity = 48000;
    std::array<int16_t, kCapacity> left{}, right{};
    std::atomic<int32_t> count{0};
};

// What the device played from 30 ms before Work to 30 ms after it.
std::unique_ptr<Recording> RecordAround(const std::function<void()>& Work)
{
    auto rec = std::make_unique<Recording>();
    engine::NullDeviceSink hook{[](void* d, const uint8_t* bytes, int32_t count) {
                                    auto* r = static_cast<Recording*>(d);
                                    for (int32_t i = 0; i + 3 < count; i += 4) {
                                        const int32_t n = r->count.load(std::memory_order_relaxed);
                                        if (n >= Recording::kCapacity) return;
                                        r->left[size_t(n)] = int16_t(bytes[i] | bytes[i + 1] << 8);
                                        r->right[size_t(n)] = int16_t(bytes[i + 2] | bytes[i + 3] << 8);
                                        r->count.store(n + 1, std::memory_order_release);
                                    }
                                },
                                rec.get()};
    std::this_thread::sleep_for(20ms);
    engine::SetNullDeviceSink(&hook);
    std::this_thread::sleep_for(30ms);
    Work();
    std::this_thread::sleep_for(30ms);
    engine::SetNullDeviceSink(nullptr);
    return rec;
}

// What the left channel did across a hold of the client (nested, which fades once): the largest
// step between two samples, the longest silence, and how long it played at full level after it.
struct AcrossAHold {
    int32_t LargestStep = 0, LongestSilence = 0, LoudAfterSilence = 0;
};

AcrossAHold HoldOff(TSoundEngineClient& client, Probe& probe, int32_t silenceFrames)
{
    const auto rec = RecordAround([&] {
        const engine::ClientSuspension outer(&client);
        const engine::ClientSuspension inner(&client);
        probe.disabled = true;
        std::this_thread::sleep_for(30ms);
        probe.disabled = false;
    });

    AcrossAHold heard;
    const int32_t n = rec->count.load(std::memory_order_acquire);
    const auto& left = rec->left;
    int32_t silentRun = 0;
    for (int32_t i = 1; i < n; ++i) {
        heard.LargestStep = std::max(heard.LargestStep, std::abs(int32_t(left[size_t(i)]) - left[size_t(i - 1)]));
        silentRun = std::abs(left[size_t(i)]) < 8 ? silentRun + 1 : 0;
        heard.LongestSilence = std::max(heard.LongestSilence, silentRun);
        if (heard.LongestSilence > silenceFrames && left[size_t(i)] == 16384) ++heard.LoudAfterSilence;
    }
    return heard;
}

// A ramp over the fade's frames moves 16384 / 256 = 64 a frame; a cut would be 16384.
constexpr int32_t kLargestFadeStep = 2 * 16384 / TSPAudioSources::kFadeFrames;

TEST_F(EngineTest, HoldingAClientOffFadesItOutAndInAgainWithoutAStep)
{
    Attach();
    Probe probe;
    SEAddAudioSource(&client_, SlowHalf, &probe);
    // The rates the null device takes (up to 48 kHz); the fade counts frames, so its blocks of
    // 44 and 48 frames end it at different places within a block.
    for (const int32_t rate : {44100, 48000}) {
        SCOPED_TRACE(rate);
        ASSERT_TRUE(SESetOutputSampleRate(&client_, rate));
        // Frames of 10 ms: the hold is longer, and so is the source's play after it.
        const AcrossAHold heard = HoldOff(client_, probe, rate / 100);
        EXPECT_FALSE(probe.calledWhileDisabled.load());
        EXPECT_LE(heard.LargestStep, kLargestFadeStep);
        EXPECT_GT(heard.LongestSilence, rate / 100) << "the hold did not stop the source";
        EXPECT_GT(heard.LoudAfterSilence, rate / 100) << "the source did not come back";
    }
    Detach(); // the probe goes with this scope
}

TEST_F(EngineTest, AClientThatWentWhileHeldOffLeavesTheNextClientsFadeAlone)
{
    Attach();
    TSoundEngineClient other{};
    ASSERT_EQ(AttachSoundEngine(&other, nullptr), 0);
    ASSERT_TRUE(SEDisableClient(&client_));
    Detach();
    Probe probe;
    SEAddAudioSource(&other, SlowHalf, &probe);
    const AcrossAHold heard = HoldOff(other, probe, 441);
    DetachSoundEngine(&other);
    EXPECT_LE(heard.LargestStep, kLargestFadeStep);
    EXPECT_GT(heard.LongestSilence, 441);
}

// Sources of a quarter's level on the left, the right or both channels.
template <int32_t kFirst, int32_t kStep> void WriteQuarter(TSPCallbackArg* arg)
{
    auto* req = static_cast<TSPAudioBlockRequest*>(arg->Argument);
    for (int32_t i = kFirst; i < req->SamplesPerBlock; i += kStep)
        req->Buffer[i] = 0.25f;
}

struct ChannelHeard {
    int32_t LargestStep = 0, Lowest = 0, LongestAtBase = 0, LoudAtEnd = 0;
};

ChannelHeard Heard(const std::array<int16_t, Recording::kCapacity>& samples, int32_t n)
{
    ChannelHeard heard{0, 32767, 0, 0};
    int32_t atBase = 0;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t v = samples[size_t(i)];
        if (i > 0) heard.LargestStep = std::max(heard.LargestStep, std::abs(v - samples[size_t(i - 1)]));
        heard.Lowest = std::min(heard.Lowest, v);
        atBase = std::abs(v - 8192) <= 1 ? atBase + 1 : 0;
        heard.LongestAtBase = std::max(heard.LongestAtBase, atBase);
        heard.LoudAtEnd = std::abs(v - 16384) <= 1 ? heard.LoudAtEnd + 1 : 0;
    }
    return heard;
}

// Two clients held off in overlapping spans, in each order, while a third plays on: the one on
// the left channel and the one on the right each fade out and in on their own, without a step,
// and the third (on both) never drops.
TEST_F(EngineTest, OverlappingHoldsOfTwoClientsFadeEachOutAndInOnItsOwn)
{
    Attach();
    TSoundEngineClient a{}, b{};
    ASSERT_EQ(AttachSoundEngine(&a, nullptr), 0);
    ASSERT_EQ(AttachSoundEngine(&b, nullptr), 0);
    SEAddAudioSource(&client_, WriteQuarter<0, 1>, nullptr);
    SEAddAudioSource(&a, WriteQuarter<0, 2>, nullptr);
    SEAddAudioSource(&b, WriteQuarter<1, 2>, nullptr);
    // Each step holds (+) or lets go (-) a client; a step with pause waits 15 ms after it, one
    // without goes on at once, while the last fade is still under way.
    struct Step {
        TSoundEngineClient* client;
        bool hold;
        bool pause;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases{
        {"+A +B -A -B", {{&a, true, true}, {&b, true, true}, {&a, false, true}, {&b, false, true}}},
        {"+A +B -B -A", {{&a, true, true}, {&b, true, true}, {&b, false, true}, {&a, false, true}}},
        {"+B +A -B -A", {{&b, true, true}, {&a, true, true}, {&b, false, true}, {&a, false, true}}},
        {"+A -A +B -B at once", {{&a, true, true}, {&a, false, false}, {&b, true, true}, {&b, false, true}}},
        {"+A +B -A +A -B -A",
         {{&a, true, true},
          {&b, true, true},
          {&a, false, false},
          {&a, true, true},
          {&b, false, true},
          {&a, false, true}}},
    };
    for (const int32_t rate : {44100, 48000}) {
        ASSERT_TRUE(SESetOutputSampleRate(&client_, rate));
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(rate));
            const auto rec = RecordAround([&] {
                for (const Step& step : c.steps) {
                    ASSERT_TRUE(step.hold ? SEDisableClient(step.client) : SEEnableClient(step.client));
                    if (step.pause) std::this_thread::sleep_for(15ms);
                }
            });
            const int32_t n = rec->count.load(std::memory_order_acquire);
            for (const auto& [channel, samples] : {std::pair{"left", &rec->left}, std::pair{"right", &rec->right}}) {
                SCOPED_TRACE(channel);
                const ChannelHeard heard = Heard(*samples, n);
                // The third alone is 8192; each held one's quarter adds 8192 over it.
                EXPECT_LE(heard.LargestStep, 8192 * 2 / TSPAudioSources::kFadeFrames) << "a step, not a fade";
                EXPECT_GE(heard.Lowest, 8191) << "the unheld client dropped";
                EXPECT_GT(heard.LongestAtBase, rate / 200) << "the hold did not stop the client";
                EXPECT_GT(heard.LoudAtEnd, rate / 200) << "the client did not come back";
            }
        }
    }
    DetachSoundEngine(&b);
    DetachSoundEngine(&a);
}

// Two threads hold the same client at once, a nested hold either way round: it fades out once,
// the inner hold never cutting the outer one's fade short, and back in when both have let go.
TEST_F(EngineTest, HoldsOfOneClientFromTwoThreadsFadeOnce)
{
    Attach();
    TSoundEngineClient a{};
    ASSERT_EQ(AttachSoundEngine(&a, nullptr), 0);
    SEAddAudioSource(&client_, WriteQuarter<0, 1>, nullptr);
    SEAddAudioSource(&a, WriteQuarter<0, 2>, nullptr);
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        const auto rec = RecordAround([&] {
            const auto holdAndLetGo = [&a] {
                ASSERT_TRUE(SEDisableClient(&a));
                std::this_thread::sleep_for(15ms);
                ASSERT_TRUE(SEEnableClient(&a));
            };
            std::thread other(holdAndLetGo);
            holdAndLetGo();
            other.join();
            std::this_thread::sleep_for(10ms);
        });
        const ChannelHeard heard = Heard(rec->left, rec->count.load(std::memory_order_acquire));
        EXPECT_LE(heard.LargestStep, 8192 * 2 / TSPAudioSources::kFadeFrames) << "a step, not a fade";
        EXPECT_GT(heard.LongestAtBase, 44100 / 200) << "the hold did not stop the client";
        EXPECT_GT(heard.LoudAtEnd, 44100 / 200) << "the client did not come back";
    }
    DetachSoundEngine(&a);
}

TEST_F(EngineTest, RenderPathAllocatesNothing)
{
    Attach();
    Probe probe;
    SEAddAudioSource(&client_, SlowHalf, &probe);
    std::vector<float> out(88);
    TSPAudioBlockRequest req{out.data(), 88, 1, nullptr};
    {
        tlv_test::RenderScope scope;
        SoundEngine->AudioDriver()->RenderOutput(&req);
        EXPECT_EQ(scope.Allocations(), 0u);
    }
    EXPECT_FLOAT_EQ(out[0], 0.5f);
    Detach();
}

} // namespace
