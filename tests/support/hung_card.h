#pragma once

// A card that hangs in its render: while one lives, another thread, marked as running the card
// of that name as the rack marks its card calls, holds the rack lock and does not return. On an
// audio thread (Audio) the hang watchdog sees it too.
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "foundation/global_section.h"
#include "platform/crash_marker.h"

namespace tlv_test {

class HungCard {
public:
    // HoldAtMost: it lets go by itself after that long, so that a call that waited for it
    // ends, and Holding() tells whether it still held when the call returned.
    explicit HungCard(const char* Name, bool Audio = false,
                      std::chrono::milliseconds HoldAtMost = std::chrono::milliseconds::max())
        : audio_([this, Name, Audio, HoldAtMost] {
              if (Audio) plat::MarkAudioThread();
              plat::RunningPlugin running(Name);
              const bool endless = HoldAtMost == std::chrono::milliseconds::max();
              const auto start = std::chrono::steady_clock::now();
              std::lock_guard lock(GlobalSection);
              holding_ = true;
              while (!release_ && (endless || std::chrono::steady_clock::now() - start < HoldAtMost))
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              holding_ = false;
              left_ = true;
          })
    {
        while (!holding_ && !left_)
            std::this_thread::yield();
    }
    ~HungCard()
    {
        release_ = true;
        audio_.join();
    }
    bool Holding() const { return holding_; }
    HungCard(const HungCard&) = delete;
    HungCard& operator=(const HungCard&) = delete;

private:
    std::atomic<bool> holding_{false}, release_{false}, left_{false};
    std::thread audio_;
};

} // namespace tlv_test
