/*
 * Keeps the render position on the server's frame clock in shared atomics and turns the frame an
 * event was sent at into an offset within the current block. BeginRenderRequest has to come before
 * the request's BeginRenderBlock calls, which derive their frame from it, and LiveMidiOffset
 * answers for the block begun last. Thread-local marks describe the message being delivered, and a
 * count of running calls lets the listener be replaced while MIDI is read.
 */
#include "soundengine/live_midi_clock.h"

#include <atomic>
#include <thread>

#include "foundation/hot_code.h"

namespace engine {

namespace {

std::atomic<int64_t> gRequestFrame{kNoFrame};
std::atomic<int64_t> gBlockFrame{kNoFrame};
std::atomic<int32_t> gBlockFrames{0};
std::atomic<int32_t> gLatency{0};
thread_local int64_t tDelivering = kNoFrame;
thread_local bool tDeliveredInCycle = false;
std::atomic<const CycleMidiListener*> gListener{nullptr};
std::atomic<int32_t> gListenerCalls{0};

// A second at the highest rate the engine runs.
constexpr int32_t kUnrelatedFrames = 192000;

} // namespace

void BeginRenderRequest(int64_t FirstFrame) { gRequestFrame.store(FirstFrame, std::memory_order_relaxed); }

void BeginRenderBlock(int32_t Index, int32_t Frames)
{
    // A request at 1000 with Index 3 and 128 frames gives 1384. The cut to 32 bits leaves no
    // negative result, so a real frame is never mistaken for kNoFrame.
    const int64_t first = gRequestFrame.load(std::memory_order_relaxed);
    // The server's frame counter is 32 bits wide and wraps.
    gBlockFrame.store(first == kNoFrame ? kNoFrame : int64_t(uint32_t(first + int64_t(Index) * Frames)),
                      std::memory_order_relaxed);
    gBlockFrames.store(Frames, std::memory_order_relaxed);
}

int64_t RenderBlockFrame() { return gBlockFrame.load(std::memory_order_relaxed); }

void SetLiveMidiLatency(int32_t Frames) { gLatency.store(Frames, std::memory_order_relaxed); }

int32_t LiveMidiLatency() { return gLatency.load(std::memory_order_relaxed); }

TLV_HOT int32_t RenderBlockFrames() { return gBlockFrames.load(std::memory_order_relaxed); }

int32_t LiveMidiOffset(int64_t Sent)
{
    const int64_t block = RenderBlockFrame();
    if (Sent == kNoFrame || block == kNoFrame) return 0;
    const auto due = uint32_t(Sent + LiveMidiLatency());
    // The difference modulo 2^32, read as signed, stays right across the counter's wrap. With
    // block 1000, latency 256 and an event sent at 900, ahead is 156: the answer is 156 in a
    // 256-frame block but -1 in a 128-frame one, whose successor at 1128 gives 28.
    const auto ahead = int32_t(due - uint32_t(block));
    if (ahead <= 0 || ahead > kUnrelatedFrames) return 0;
    return ahead < RenderBlockFrames() ? ahead : -1;
}

int64_t DeliveringMidiFrame() { return tDelivering; }

void SetDeliveringMidiFrame(int64_t Frame) { tDelivering = Frame; }

bool DeliveredInCycle() { return tDeliveredInCycle; }

void SetDeliveredInCycle(bool Taken) { tDeliveredInCycle = Taken; }

void SetCycleMidiListener(const CycleMidiListener* Listener)
{
    gListener.store(Listener, std::memory_order_seq_cst);
    // A call that loaded the old listener has counted itself in before the load.
    while (gListenerCalls.load(std::memory_order_seq_cst) != 0)
        std::this_thread::yield();
}

bool TakeMidiInCycle(uint32_t Message, int32_t Port, int64_t SentFrame)
{
    // The count covers both the load and the Take call. Take must therefore not call
    // SetCycleMidiListener, which would wait for this very call to end.
    gListenerCalls.fetch_add(1, std::memory_order_seq_cst);
    const CycleMidiListener* l = gListener.load(std::memory_order_seq_cst);
    const bool taken = l && l->Take && l->Take(l->Data, Message, Port, SentFrame);
    gListenerCalls.fetch_sub(1, std::memory_order_seq_cst);
    return taken;
}

} // namespace engine
