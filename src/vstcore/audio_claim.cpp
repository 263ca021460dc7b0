#include "vstcore/audio_claim.h"

#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

int Membarrier(int Command) { return int(syscall(__NR_membarrier, Command, 0, 0)); }

// Whether every thread of the process can be made to pass a full barrier at once. Kernels
// before 4.14 and sandboxes that refuse the call leave both sides a real fence.
bool RegisterProcessBarrier()
{
    const int commands = Membarrier(MEMBARRIER_CMD_QUERY);
    if (commands < 0 || !(commands & MEMBARRIER_CMD_PRIVATE_EXPEDITED)) return false;
    return Membarrier(MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED) == 0;
}

bool ProcessBarrier()
{
    static const bool registered = RegisterProcessBarrier();
    return registered;
}

} // namespace

vst::TAudioClaim::TAudioClaim() : asymmetric_(ProcessBarrier()) {}

void vst::TAudioClaim::ShutOutAudio()
{
#if defined(__SANITIZE_THREAD__)
    other_.store(true, std::memory_order_seq_cst);
#else
    other_.store(true, std::memory_order_relaxed);
    if (!asymmetric_ || Membarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED) != 0)
        std::atomic_thread_fence(std::memory_order_seq_cst);
#endif
    // An audio call that came in before the mark ends soon; one after it sees the mark.
    while (audio_.load(std::memory_order_seq_cst))
        std::this_thread::yield();
}

void vst::TAudioClaim::Enter()
{
    others_.lock();
    if (depth_++ == 0) ShutOutAudio();
}

bool vst::TAudioClaim::TryEnterFor(std::chrono::microseconds Limit)
{
    if (!others_.try_lock_for(Limit)) return false;
    if (depth_++ == 0) ShutOutAudio();
    return true;
}

void vst::TAudioClaim::Leave()
{
    if (--depth_ == 0) other_.store(false, std::memory_order_release);
    others_.unlock();
}
