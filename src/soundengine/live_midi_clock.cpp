#include "soundengine/live_midi_clock.h"

#include <atomic>

namespace engine {

namespace {

std::atomic<int64_t> gRequestFrame{kNoFrame};
std::atomic<int64_t> gBlockFrame{kNoFrame};
std::atomic<int32_t> gLatency{0};
thread_local int64_t tDelivering = kNoFrame;

// A second at the highest rate the engine runs.
constexpr int32_t kUnrelatedFrames = 192000;

} // namespace

void BeginRenderRequest(int64_t FirstFrame) { gRequestFrame.store(FirstFrame, std::memory_order_relaxed); }

void BeginRenderBlock(int32_t Index, int32_t Frames)
{
    const int64_t first = gRequestFrame.load(std::memory_order_relaxed);
    // The server's frame counter is 32 bits wide and wraps.
    gBlockFrame.store(first == kNoFrame ? kNoFrame : int64_t(uint32_t(first + int64_t(Index) * Frames)),
                      std::memory_order_relaxed);
}

int64_t RenderBlockFrame() { return gBlockFrame.load(std::memory_order_relaxed); }

void SetLiveMidiLatency(int32_t Frames) { gLatency.store(Frames, std::memory_order_relaxed); }

int32_t LiveMidiLatency() { return gLatency.load(std::memory_order_relaxed); }

bool LiveMidiDue(int64_t Sent)
{
    const int64_t block = RenderBlockFrame();
    if (Sent == kNoFrame || block == kNoFrame) return true;
    const auto due = uint32_t(Sent + LiveMidiLatency());
    const auto ahead = int32_t(due - uint32_t(block));
    return ahead <= 0 || ahead > kUnrelatedFrames;
}

int64_t DeliveringMidiFrame() { return tDelivering; }

void SetDeliveringMidiFrame(int64_t Frame) { tDelivering = Frame; }

} // namespace engine
