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
    explicit HungCard(const char* Name, bool Audio = false)
        : audio_([this, Name, Audio] {
              if (Audio) plat::MarkAudioThread();
              plat::RunningPlugin running(Name);
              std::lock_guard lock(GlobalSection);
              holding_ = true;
              while (!release_)
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
          })
    {
        while (!holding_)
            std::this_thread::yield();
    }
    ~HungCard()
    {
        release_ = true;
        audio_.join();
    }
    HungCard(const HungCard&) = delete;
    HungCard& operator=(const HungCard&) = delete;

private:
    std::atomic<bool> holding_{false}, release_{false};
    std::thread audio_;
};

} // namespace tlv_test
