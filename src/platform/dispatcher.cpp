#include "platform/dispatcher.h"

#include <algorithm>

namespace plat {

Dispatcher& Dispatcher::Instance()
{
    static Dispatcher instance;
    return instance;
}

void Dispatcher::Post(const void* owner, Call call)
{
    std::function<void()> waker;
    {
        std::lock_guard lock(mutex_);
        queue_.push_back({owner, std::move(call), nextSeq_++});
        if (waker_ && !wakePending_.exchange(true, std::memory_order_acq_rel))
            waker = waker_;
    }
    // Outside the lock: the waker may take locks of its own.
    if (waker) waker();
}

void Dispatcher::CancelOwner(const void* owner)
{
    std::lock_guard lock(mutex_);
    std::erase_if(queue_, [owner](const Entry& e) { return e.owner == owner; });
}

void Dispatcher::Clear()
{
    std::deque<Entry> dropped;
    {
        std::lock_guard lock(mutex_);
        dropped.swap(queue_);
    }
}

std::size_t Dispatcher::Pump()
{
    wakePending_.store(false, std::memory_order_release);
    unsigned long long end;
    {
        std::lock_guard lock(mutex_);
        end = nextSeq_;
    }
    std::size_t ran = 0;
    for (;;) {
        Call call;
        {
            std::lock_guard lock(mutex_);
            if (queue_.empty() || queue_.front().seq >= end) break;
            call = std::move(queue_.front().call);
            queue_.pop_front();
        }
        // Outside the lock: a call may post again or cancel.
        if (call) call();
        ++ran;
    }
    return ran;
}

std::size_t Dispatcher::PendingCount() const
{
    std::lock_guard lock(mutex_);
    return queue_.size();
}

void Dispatcher::SetWaker(std::function<void()> waker)
{
    bool wakeNow;
    {
        std::lock_guard lock(mutex_);
        waker_ = std::move(waker);
        wakePending_.store(false, std::memory_order_release);
        wakeNow = waker_ && !queue_.empty();
        if (wakeNow) wakePending_.store(true, std::memory_order_release);
    }
    if (wakeNow) waker_();
}

} // namespace plat
