#pragma once

#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace plat {

// Runs calls posted from any thread on the GUI thread, in posting order. In the programs
// the waker schedules Pump in the Qt event loop; tests call Pump themselves.
class Dispatcher {
public:
    using Call = std::function<void()>;

    static Dispatcher& Instance();

    // Any thread. The owner tags the call for CancelOwner (nullptr: no owner).
    void Post(const void* owner, Call call);
    // Removes every pending call of the owner; none of them runs afterwards.
    void CancelOwner(const void* owner);
    // Drops every pending call without running it.
    void Clear();
    // Runs the calls pending when it starts (calls posted meanwhile wait for the next pump).
    // Returns how many ran. GUI thread only.
    std::size_t Pump();
    std::size_t PendingCount() const;

    // Called from the posting thread when work arrives and no pump is due yet.
    void SetWaker(std::function<void()> waker);

private:
    struct Entry {
        const void* owner;
        Call call;
        unsigned long long seq;
    };
    mutable std::mutex mutex_;
    std::deque<Entry> queue_;
    unsigned long long nextSeq_ = 0;
    std::function<void()> waker_;
    std::atomic<bool> wakePending_{false};
};

} // namespace plat
