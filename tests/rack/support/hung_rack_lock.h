#pragma once

// The rack's lock held by another thread, as by a card hung in its block: from construction until
// Release or the end of the scope.
#include <future>
#include <thread>

#include "foundation/global_section.h"

namespace rack_test {

class HungRackLock {
public:
    HungRackLock()
        : hung_([this] {
              GlobalSection.Enter();
              taken_.set_value();
              release_.get_future().wait();
              GlobalSection.Leave();
          })
    {
        taken_.get_future().wait();
    }
    ~HungRackLock() { Release(); }
    HungRackLock(const HungRackLock&) = delete;
    HungRackLock& operator=(const HungRackLock&) = delete;

    void Release()
    {
        if (!hung_.joinable()) return;
        release_.set_value();
        hung_.join();
    }

private:
    std::promise<void> taken_, release_;
    std::thread hung_;
};

} // namespace rack_test
