#pragma once

#include <chrono>
#include <thread>

#include "platform/dispatcher.h"

namespace tlv_test {

// Polls Done, pumping the GUI queue between tries, until it holds or Timeout passes;
// answers whether it held.
template <class F> bool WaitFor(F&& Done, std::chrono::milliseconds Timeout = std::chrono::seconds(5))
{
    const auto until = std::chrono::steady_clock::now() + Timeout;
    while (!Done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        plat::Dispatcher::Instance().Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace tlv_test
