#include "audiofiles/disk_streamer.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <semaphore>
#include <thread>

#include "audiofiles/play_buffer.h"

namespace files {

namespace {

thread_local int tOfflineDepth = 0;
thread_local uint64_t tPlayReads = 0;

constexpr int32_t kChunkFrames = 4096;
// The largest frame a read takes: 8 channels of 64-bit samples.
constexpr int32_t kMaxFrameBytes = 64;
constexpr auto kIdleWait = std::chrono::milliseconds(20);
// The work file is busy while an edit or the audio block holds it: try again soon.
constexpr auto kBusyWait = std::chrono::milliseconds(1);

// The one disk thread: started with the first ring, it walks the rings until the program ends.
class DiskThread {
public:
    static DiskThread& Get()
    {
        static DiskThread thread;
        return thread;
    }

    void Add(StreamRing* ring)
    {
        std::lock_guard lock(FMutex);
        FRings.push_back(ring);
        if (!FThread.joinable()) FThread = std::thread([this] { Run(); });
    }
    // Returns once the thread no longer services the ring; it waits only for a read of that
    // ring itself, as the caller may hold the process lock.
    void Remove(StreamRing* ring)
    {
        std::unique_lock lock(FMutex);
        FRings.erase(std::remove(FRings.begin(), FRings.end(), ring), FRings.end());
        FServiced.wait(lock, [&] { return FServicing != ring; });
    }
    // Audio thread: no lock, at most one futex wake per sleep.
    void Wake()
    {
        if (!FWakePending.exchange(true, std::memory_order_acq_rel)) FWake.release();
    }

private:
    ~DiskThread()
    {
        FStop.store(true);
        Wake();
        if (FThread.joinable()) FThread.join();
    }

    void Run()
    {
        std::vector<float> frames(size_t(kChunkFrames) * 2);
        std::vector<uint8_t> scratch(size_t(kChunkFrames) * kMaxFrameBytes);
        while (!FStop.load()) {
            bool worked = false, busy = false;
            // The list's lock is not held while reading: only a ring's own removal waits for it.
            for (size_t i = 0;; ++i) {
                StreamRing* ring = nullptr;
                {
                    std::lock_guard lock(FMutex);
                    if (i >= FRings.size()) break;
                    ring = FServicing = FRings[i];
                }
                worked = ring->Service(frames, scratch, busy) || worked;
                {
                    std::lock_guard lock(FMutex);
                    FServicing = nullptr;
                }
                FServiced.notify_all();
            }
            if (worked) continue;
            (void)FWake.try_acquire_for(busy ? kBusyWait : kIdleWait);
            FWakePending.store(false, std::memory_order_release);
        }
    }

    std::mutex FMutex;
    std::condition_variable FServiced;
    std::vector<StreamRing*> FRings;
    StreamRing* FServicing = nullptr;
    std::thread FThread;
    std::counting_semaphore<1> FWake{0};
    std::atomic<bool> FWakePending{false};
    std::atomic<bool> FStop{false};
};

} // namespace

OfflineRenderScope::OfflineRenderScope() { ++tOfflineDepth; }
OfflineRenderScope::~OfflineRenderScope() { --tOfflineDepth; }
bool InOfflineRender() { return tOfflineDepth > 0; }

uint64_t PlayReadsOnThisThread() { return tPlayReads; }
void CountPlayRead() { ++tPlayReads; }

int32_t StreamCapacityFor(int32_t samplesPerSec, int32_t span)
{
    // 400 ms, and never less than a few windows.
    return std::max(int32_t(int64_t(std::max(samplesPerSec, 1)) * 400 / 1000), 4 * span);
}

StreamRing::StreamRing(TWaveFile& document, int32_t capacity, int32_t span)
    : FDocument(document), FCapacity(std::max(capacity, 2 * span)), FSpan(span),
      FRing(size_t(FCapacity + span) * 2, 0.0f),
      // A quarter of the ring and two windows: the disk thread reads on from the cue's end meanwhile.
      FCueLength(std::clamp(FCapacity / 4 + 2 * span, span, FCapacity / 2))
{
    DiskThread::Get().Add(this);
}

void StreamRing::SetCue(uint32_t start)
{
    if (Cued() && FCueStart.load(std::memory_order_relaxed) == start) return;
    // Made at the first cue: the wave editor's rings never have one. Neither other thread looks at
    // the slots before the cue's generation is posted.
    if (!Cued())
        for (auto& slot : FCueFrames)
            slot.assign(size_t(FCueLength) * 2, 0.0f);
    FCueStart.store(start, std::memory_order_relaxed);
    const uint32_t gen = FCueGen.load(std::memory_order_relaxed);
    FCueGen.store(gen + 1 == 0 ? 1 : gen + 1, std::memory_order_release);
    DiskThread::Get().Wake();
}

const float* StreamRing::CueFrames(uint32_t start, int32_t span)
{
    const int32_t slot = FCueReady.load(std::memory_order_acquire);
    if (slot < 0) return nullptr;
    // Claimed before the slot is checked again: the disk thread never fills a claimed slot.
    FCueInUse.store(slot, std::memory_order_seq_cst);
    if (FCueReady.load(std::memory_order_seq_cst) != slot) return nullptr;
    const uint32_t at = FCueAt[slot];
    if (start < at || uint64_t(start) + uint64_t(span) > uint64_t(at) + uint64_t(FCueLength)) return nullptr;
    FollowCue(start);
    return FCueFrames[slot].data() + size_t(start - at) * 2;
}

void StreamRing::FollowCue(uint32_t start)
{
    // The ring reads on from the window the cue plays, so that play leaves the cue without a gap,
    // also when the cue moves meanwhile.
    if (FGen != 0 && start >= FReaderFloor) {
        const uint64_t quarter = uint64_t(FCapacity) / 4;
        if (FReadyGen.load(std::memory_order_acquire) != FGen) {
            if (start - FReaderFloor < quarter) return; // its request is on the way
        } else if (uint64_t(start) <= FFillEnd.load(std::memory_order_acquire) + quarter) {
            FReaderFloor = start;
            FFloor.store(start, std::memory_order_release);
            DiskThread::Get().Wake();
            return;
        }
    }
    Post(start);
}

bool StreamRing::ServiceCue(std::vector<uint8_t>& scratch, bool& busy)
{
    const uint32_t gen = FCueGen.load(std::memory_order_acquire);
    if (gen == FCueServed.load(std::memory_order_relaxed)) return false;
    const int32_t slot = FCueReady.load(std::memory_order_seq_cst) == 0 ? 1 : 0;
    if (FCueInUse.load(std::memory_order_seq_cst) == slot) {
        // Played from until the window leaves it.
        busy = true;
        return false;
    }
    const uint32_t at = FCueStart.load(std::memory_order_relaxed);
    float* out = FCueFrames[slot].data();
    for (int32_t done = 0; done < FCueLength;) {
        const int32_t n = std::min(FCueLength - done, kChunkFrames);
        if (!ReadStereoNoWait(FDocument, out + size_t(done) * 2, scratch, int64_t(at) + done, n)) {
            busy = true;
            return false;
        }
        done += n;
    }
    FCueAt[slot] = at;
    FCueReady.store(slot, std::memory_order_seq_cst);
    FCueServed.store(gen, std::memory_order_release);
    return true;
}

StreamRing::~StreamRing() { DiskThread::Get().Remove(this); }

void StreamRing::Request(uint32_t start) { Post(start); }

const float* StreamRing::Seek(uint32_t start)
{
    Post(start);
    FUnderruns.fetch_add(1, std::memory_order_relaxed);
    return nullptr;
}

void StreamRing::Post(uint32_t start)
{
    FGen = FGen + 1 == 0 ? 1 : FGen + 1;
    FReaderFloor = start;
    FFloor.store(start, std::memory_order_relaxed);
    FRequestStart.store(start, std::memory_order_relaxed);
    FRequestGen.store(FGen, std::memory_order_release);
    DiskThread::Get().Wake();
}

const float* StreamRing::Read(uint32_t start, int32_t span, uint32_t keep)
{
    if (span > FSpan || FGen == 0 || start < FReaderFloor) return nullptr;
    if (FReadyGen.load(std::memory_order_acquire) != FGen) return nullptr;
    const uint64_t floor = start > keep ? uint64_t(start - keep) : 0;
    if (floor > FReaderFloor) {
        FReaderFloor = floor;
        FFloor.store(floor, std::memory_order_release);
    }
    const uint64_t end = FFillEnd.load(std::memory_order_acquire);
    if (uint64_t(start) + uint64_t(span) > end) return nullptr;
    if (end - start < uint64_t(FCapacity) / 2) DiskThread::Get().Wake();
    return FRing.data() + size_t(start % uint64_t(FCapacity)) * 2;
}

const float* StreamRing::Frames(uint32_t start, int32_t span)
{
    if (span > FSpan) return nullptr;
    if (const float* cue = CueFrames(start, span)) return cue;
    LeaveCue();
    if (FGen == 0 || start < FReaderFloor) return Seek(start);
    const uint64_t half = uint64_t(FCapacity) / 2;
    if (FReadyGen.load(std::memory_order_acquire) != FGen) {
        // The seek is on its way; a play position that ran far past it asks again.
        if (start - FReaderFloor > half) return Seek(start);
        FUnderruns.fetch_add(1, std::memory_order_relaxed);
        return nullptr;
    }
    // Frames below the floor may be overwritten from now on, never those above it.
    FReaderFloor = start;
    FFloor.store(start, std::memory_order_release);
    const uint64_t end = FFillEnd.load(std::memory_order_acquire);
    if (start + uint64_t(span) <= end) {
        if (end - start < half) DiskThread::Get().Wake();
        return FRing.data() + size_t(start % uint64_t(FCapacity)) * 2;
    }
    if (start > end + half / 2) return Seek(start);
    FUnderruns.fetch_add(1, std::memory_order_relaxed);
    DiskThread::Get().Wake();
    return nullptr;
}

void StreamRing::Store(const float* frames, uint64_t at, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        const size_t slot = size_t((at + uint64_t(i)) % uint64_t(FCapacity));
        FRing[2 * slot] = frames[2 * i];
        FRing[2 * slot + 1] = frames[2 * i + 1];
        // The mirror keeps every span contiguous across the wrap.
        if (slot < size_t(FSpan)) {
            FRing[2 * (slot + size_t(FCapacity))] = frames[2 * i];
            FRing[2 * (slot + size_t(FCapacity)) + 1] = frames[2 * i + 1];
        }
    }
}

bool StreamRing::Service(std::vector<float>& frames, std::vector<uint8_t>& scratch, bool& busy)
{
    const bool cued = ServiceCue(scratch, busy);
    const uint32_t gen = FRequestGen.load(std::memory_order_acquire);
    if (gen == 0) return cued;
    if (gen != FServedGen) {
        FServedGen = gen;
        FFillEnd.store(FRequestStart.load(std::memory_order_relaxed), std::memory_order_relaxed);
        FReadyGen.store(gen, std::memory_order_release);
    }
    const uint64_t limit = FFloor.load(std::memory_order_acquire) + uint64_t(FCapacity);
    const uint64_t end = FFillEnd.load(std::memory_order_relaxed);
    if (end >= limit) return cued;
    const int32_t n = int32_t(std::min<uint64_t>({limit - end, uint64_t(kChunkFrames), frames.size() / 2}));
    if (!ReadStereoNoWait(FDocument, frames.data(), scratch, int64_t(end), n)) {
        busy = true;
        return cued;
    }
    // A seek posted meanwhile makes the chunk useless; the reader reads nothing until it is served.
    if (FRequestGen.load(std::memory_order_acquire) != gen) return true;
    Store(frames.data(), end, n);
    FFillEnd.store(end + uint64_t(n), std::memory_order_release);
    return true;
}

bool StreamRing::WaitFull(int32_t timeoutMs)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < until) {
        const uint32_t gen = FRequestGen.load(std::memory_order_acquire);
        const bool cued = FCueServed.load(std::memory_order_acquire) == FCueGen.load(std::memory_order_acquire);
        if (cued && FReadyGen.load(std::memory_order_acquire) == gen &&
            FFillEnd.load(std::memory_order_acquire) >= FFloor.load(std::memory_order_acquire) + uint64_t(FCapacity))
            return true;
        DiskThread::Get().Wake();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

TwoWayStream::TwoWayStream(TWaveFile& document, int32_t capacity, int32_t span)
{
    for (auto& ring : FRings)
        ring = std::make_unique<StreamRing>(document, capacity, span);
}

bool TwoWayStream::WaitFull(int32_t timeoutMs)
{
    bool full = true;
    for (auto& ring : FRings)
        full = (!ring->Requested() || ring->WaitFull(timeoutMs)) && full;
    return full;
}

void TwoWayStream::Request(uint32_t start)
{
    // A quarter of the ring behind the position too, so that turning back needs no seek.
    const uint32_t keep = uint32_t(FRings[0]->Capacity() / 4);
    FRings[FCurrent]->Request(start > keep ? start - keep : 0);
}

uint32_t TwoWayStream::SectionFor(uint32_t start, int32_t span) const
{
    if (!FBackward) return start;
    // Backwards the position leaves the section at its bottom: the window sits at its top.
    const int64_t room = int64_t(FRings[0]->Capacity()) - span;
    return uint32_t(std::max<int64_t>(int64_t(start) - room, 0));
}

bool TwoWayStream::Covers(const StreamRing& ring, uint32_t start, int32_t span) const
{
    const uint64_t from = ring.Floor();
    return ring.Requested() && start >= from && uint64_t(start) + uint64_t(span) <= from + uint64_t(ring.Capacity());
}

const float* TwoWayStream::Frames(uint32_t start, int32_t span)
{
    // Forwards a quarter of the ring stays behind the window, so that a turn needs no seek.
    const uint32_t keep = FBackward ? UINT32_MAX : uint32_t(FRings[0]->Capacity() / 4);
    StreamRing& current = *FRings[FCurrent];
    StreamRing& other = *FRings[1 - FCurrent];
    const float* frames = current.Read(start, span, keep);
    if (!frames && (frames = other.Read(start, span, keep))) FCurrent = 1 - FCurrent;
    if (frames) {
        // Backwards the next section below is read while this one plays.
        StreamRing& spare = *FRings[1 - FCurrent];
        const uint64_t bottom = FRings[FCurrent]->Floor();
        const uint32_t below = uint32_t(bottom > uint64_t(span) ? bottom - uint64_t(span) : 0);
        if (FBackward && bottom > 0 && start - bottom < uint64_t(FRings[0]->Capacity() / 4) &&
            !Covers(spare, below, span))
            spare.Request(SectionFor(start, span));
        return frames;
    }
    // A request on its way that will hold the window is waited for; otherwise the spare seeks.
    if (!Covers(current, start, span) && !Covers(other, start, span)) {
        FCurrent = 1 - FCurrent;
        FRings[FCurrent]->Request(SectionFor(start, span));
    }
    return nullptr;
}

} // namespace files
