#pragma once

#include <mutex>
#include <thread>

#include "foundation/global_section.h"

namespace tlv_test {

// Whether another thread, as the audio thread would, could take the process lock at this moment.
inline bool GlobalSectionFreeElsewhere()
{
    bool free = false;
    std::thread other([&] {
        if (!GlobalSection.try_lock()) return;
        free = true;
        GlobalSection.unlock();
    });
    other.join();
    return free;
}

} // namespace tlv_test
