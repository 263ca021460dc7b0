#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>

#include "vstcore/audio_claim.h"

namespace {

// Both sides change one plain record in two steps: a holder that ever met the other half way
// through, or a step lost, shows in the record.
struct Shared {
    int64_t Steps = 0;
    int64_t Copy = 0;
};

void Step(Shared& S)
{
    const int64_t n = S.Steps + 1;
    S.Steps = n;
    S.Copy = n;
}

TEST(AudioClaim, TheAudioSideAndOtherThreadsNeverHoldItTogether)
{
    vst::TAudioClaim claim;
    Shared shared;
    std::atomic<bool> stop{false};
    std::atomic<int64_t> audioSteps{0};
    int64_t torn = 0, otherTorn = 0;
    std::thread audio([&] {
        while (!stop.load(std::memory_order_relaxed)) {
            if (!claim.TryAudio()) continue;
            if (shared.Copy != shared.Steps) ++torn;
            Step(shared);
            audioSteps.fetch_add(1, std::memory_order_relaxed);
            claim.LeaveAudio();
        }
    });
    constexpr int64_t kOtherSteps = 20000;
    for (int64_t i = 0; i < kOtherSteps; ++i) {
        // Re-entrant, as a dispatcher call that the host answers with another call.
        const std::lock_guard outer(claim);
        const std::lock_guard inner(claim);
        if (shared.Copy != shared.Steps) ++otherTorn;
        Step(shared);
    }
    // The audio side takes it again once the other side has let go.
    while (audioSteps < 1000)
        std::this_thread::yield();
    stop = true;
    audio.join();
    EXPECT_EQ(torn + otherTorn, 0);
    EXPECT_EQ(shared.Steps, audioSteps.load() + kOtherSteps) << "a step was lost";
    EXPECT_TRUE(claim.TryAudio());
    EXPECT_TRUE(claim.AudioHeld());
    claim.LeaveAudio();
}

TEST(AudioClaim, TheAudioSideIsRefusedWithoutWaitingWhileAnotherThreadHoldsIt)
{
    vst::TAudioClaim claim;
    std::atomic<bool> held{false}, release{false};
    std::thread window([&] {
        const std::lock_guard lock(claim);
        held = true;
        while (!release)
            std::this_thread::yield();
    });
    while (!held)
        std::this_thread::yield();
    EXPECT_FALSE(claim.TryAudio());
    EXPECT_FALSE(claim.TryAudioFor(std::chrono::microseconds(200)));
    EXPECT_FALSE(claim.AudioHeld()) << "a refused take leaves no mark";
    EXPECT_FALSE(claim.TryEnterFor(std::chrono::microseconds(200))) << "another thread is refused too";
    release = true;
    window.join();
    EXPECT_TRUE(claim.TryAudio());
    claim.LeaveAudio();
}

} // namespace
