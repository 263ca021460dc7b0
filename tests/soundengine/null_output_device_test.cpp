#include <gtest/gtest.h>

#include <atomic>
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

TEST_F(EngineTest, DisableClientReturnsWithTheClientQuiescent)
{
    Attach();
    Probe probe;
    SEAddAudioSource(&client_, SlowHalf, &probe);
    SEAddTimerCallback(&client_, SlowTick, &probe);
    for (int round = 0; round < 20; ++round) {
        while (probe.calls.load() < 2 * (round + 1))
            std::this_thread::yield();
        ASSERT_TRUE(SEDisableClient(&client_));
        probe.disabled = true;
        EXPECT_FALSE(probe.inside.load());
        std::this_thread::sleep_for(2ms);
        probe.disabled = false;
        ASSERT_TRUE(SEEnableClient(&client_));
    }
    EXPECT_FALSE(probe.calledWhileDisabled.load());
    Detach(); // the probe goes with this scope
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
