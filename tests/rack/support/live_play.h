#pragma once

// Blocks of a live rack rendered one after another on a thread of their own, as the engine's,
// while the test's thread is the window's.
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "foundation/global_section.h"
#include "lock_scope.h"
#include "platform/dispatcher.h"
#include "plugins/vst_plugin.h"
#include "render_scope.h"
#include "support/live_engine.h"

namespace rack_test {

inline void PumpWindow()
{
    while (plat::Dispatcher::Instance().Pump() > 0) {
    }
}

// Blocks rendered one after another on a thread of their own, as the engine's, each watched for
// allocations, long lock waits and takes of any lock but the process lock and the plug-in
// hosts' (tried briefly); every block's peak is kept.
class LivePlay {
public:
    static constexpr int kMaxBlocks = 4000;
    explicit LivePlay(LiveEngine& Engine) : engine_(Engine), block_(Engine.NewBlock())
    {
        thread_ = std::thread([this] { Loop(); });
    }
    ~LivePlay() { Stop(); }
    void Stop()
    {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    // The window's loop while Count more blocks play.
    void Await(int Count)
    {
        const int until = std::min(blocks_.load() + Count, kMaxBlocks);
        while (blocks_.load() < until && !stop_) {
            PumpWindow();
            std::this_thread::yield();
        }
    }
    int Blocks() const { return blocks_.load(); }
    float Peak(int Block) const { return peaks_[size_t(Block)]; }
    size_t Allocations = 0, LongWaits = 0, OtherLocks = 0;

private:
    void Loop()
    {
        const size_t allocations = tlv_test::AllocationsInRenderScopes();
        const size_t waits = tlv_test::LongLockWaits();
        {
            const tlv_test::LockScope locks({&GlobalSection, &cards::VstLock(), &cards::IdleLock()});
            tlv_test::WatchLockWaits(true);
            while (!stop_ && blocks_.load() < kMaxBlocks) {
                tlv_test::BeginRenderScope();
                engine_.Render(block_);
                tlv_test::EndRenderScope();
                float peak = 0.0f;
                for (const float v : block_)
                    peak = std::max(peak, std::fabs(v));
                peaks_[size_t(blocks_.load())] = peak;
                ++blocks_;
                // About an engine period: the window thread gets its turns at the lock.
                std::this_thread::sleep_for(std::chrono::microseconds(300));
            }
            tlv_test::WatchLockWaits(false);
            OtherLocks = locks.Others();
        }
        Allocations = tlv_test::AllocationsInRenderScopes() - allocations;
        LongWaits = tlv_test::LongLockWaits() - waits;
    }
    LiveEngine& engine_;
    std::vector<float> block_;
    std::array<float, kMaxBlocks> peaks_{};
    std::atomic<int> blocks_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace rack_test
