#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "soundengine/sound_engine_types.h"

struct TSPCallbackItem {
    int32_t Id;
    TSPCallbackProc Proc;
    void* UserData;
    int32_t DisableCount; // 0 = enabled; a hold changes it while the list runs
    int32_t Owner;        // client id of the client that added it
    // Render threads: not held off now.
    bool Enabled() const;
};

// Master volume and the two level meters: plain shared values, written by the render thread
// (meters) and the GUI (level) without a lock.
extern std::atomic<float> MasterOutputLevel;
extern std::atomic<float> LevelMeterLeft;
extern std::atomic<float> LevelMeterRight;

namespace engine {
// Test seam: told on the render thread as each output block begins and ends (with the
// interleaved samples it made for the device), so a test can watch what a block does on that
// thread; none in the program.
struct RenderWatch {
    void (*Begin)() = nullptr;
    void (*End)(const float* Samples, int32_t Frames, int32_t Channels) = nullptr;
};
// Test seam: tests watch each rendered block; nullptr watches none.
void SetRenderWatch(const RenderWatch* Watch);
const RenderWatch* CurrentRenderWatch();
} // namespace engine

// A list of client callbacks, changed on the GUI thread and run on a driver's thread. A change
// builds the new list aside and publishes it by one pointer swap, so a run never waits for the
// GUI and never skips for an added or removed callback; only a TChangeGuard skips runs (and
// counts them). Once a change, disable or clear has returned, no run that could see the old
// state is still going.
class TSPCallbackList {
public:
    TSPCallbackList();
    virtual ~TSPCallbackList();
    TSPCallbackList(const TSPCallbackList&) = delete;
    TSPCallbackList& operator=(const TSPCallbackList&) = delete;

    virtual void ExecuteFirst();
    virtual void Execute();
    virtual void Changed() {}

    int32_t AddCallback(int32_t Owner, TSPCallbackProc Proc, void* UserData);
    int32_t RemoveCallback(int32_t Id);
    void DisableOwner(int32_t Owner);
    void EnableOwner(int32_t Owner);
    void Clear();

    // How the threads run a list: stores the argument and calls Execute, or skips.
    void Run(void* Argument);

    int32_t Count() const { return FCount.load(std::memory_order_relaxed); }
    // Test seam: tests count the runs skipped while the list changed.
    uint64_t SkippedRuns() const { return FSkipped.load(std::memory_order_relaxed); }
    // Items for inspection on the GUI thread.
    std::vector<TSPCallbackItem> Items() const;

    // Holds off every run of the list while alive (GUI thread).
    class TChangeGuard {
    public:
        explicit TChangeGuard(TSPCallbackList& List);
        ~TChangeGuard();
        TChangeGuard(const TChangeGuard&) = delete;
        TChangeGuard& operator=(const TChangeGuard&) = delete;

    private:
        TSPCallbackList& FList;
    };

    void* FCurrentArg = nullptr;

protected:
    using TItems = std::vector<TSPCallbackItem>;
    // The run found the list being changed; the audio sources leave silence.
    virtual void Skipped(void* Argument) {}
    int32_t NewId() const;
    // The items the run under way reads (render thread, inside Execute).
    const TItems& RunItems() const { return *FRunItems; }

private:
    // The published items (GUI thread, under FChangeLock).
    TItems& Current() const;
    // Swaps Next in and frees the old items once no run can still read them.
    void Publish(std::unique_ptr<TItems> Next);
    // Returns once a run under way when called has ended; runs never wait for it.
    void WaitForRunUnderWay() const;

    static const TItems kNoItems;
    std::atomic<TItems*> FItems{nullptr};
    const TItems* FRunItems = &kNoItems;
    std::atomic<int32_t> FCount{0};
    // Serializes changes and holds; never taken by a run.
    mutable std::mutex FChangeLock;
    std::mutex FLock;
    std::atomic<int32_t> FChangesPending{0};
    std::atomic<uint64_t> FSkipped{0};
    std::atomic<uint64_t> FRunEpoch{0};
};

class TSPTimerCallbacks : public TSPCallbackList {
public:
    void Execute() override;
};

class TSPMidiCallbacks : public TSPCallbackList {};

class TSPMidiDestinations : public TSPMidiCallbacks {
public:
    void ExecuteFirst() override {}
    void Execute() override;
};

class TSPAudioCallbacks : public TSPCallbackList {
public:
    ~TSPAudioCallbacks() override;
    // Frees the old mixing buffer and allocates one of N floats (GUI thread, list idle).
    void SetMixBufferSize(int32_t N);
    int32_t MixBufferSize() const { return FMixBufferSize; }

protected:
    int32_t FSamplesPerBlock = 0;
    int32_t FBlockCount = 0;
    std::unique_ptr<float[]> FMixBuffer;
    int32_t FMixBufferSize = 0;
};

// The mixing point: adds every enabled source, applies the master level, feeds the meters.
class TSPAudioSources : public TSPAudioCallbacks {
public:
    void ExecuteFirst() override;
    void Execute() override;

    // A client held off would stop in mid-wave, a step to silence and back: FadeOut fades its
    // sources out over kFadeFrames and then holds them off (as DisableOwner); FadeIn ends the hold
    // and fades them in again. Each owner fades on its own, so the holds of several clients may
    // overlap in any order. Both wait while blocks are rendered (at most a tenth of a second):
    // FadeOut for the fade's end, either for a free slot when all are taken. With nothing
    // rendering there is nothing to hear, and the hold goes on without a fade.
    static constexpr int32_t kFadeFrames = 256;
    // Fades that can be under way at once; a client held off keeps no slot between its fades.
    static constexpr int32_t kFadeSlots = 16;
    void FadeOut(int32_t Owner);
    void FadeIn(int32_t Owner);
    // The owner is gone: its fade, if any, ends.
    void ForgetFade(int32_t Owner);

protected:
    void Skipped(void* Argument) override;

private:
    enum : int32_t { kFadeNone, kFadeOutAsked, kFadedOut, kFadeInAsked };
    // A slot's word: the owner, the stage (kFadeNone: free), whether the owner was silent when
    // the slot was taken, and a count of its claims, so that the render thread tells a new fade
    // from the one it was doing.
    static constexpr int32_t kStageBits = 0x0F;
    static constexpr int32_t kFromSilence = 0x10;
    static uint64_t SlotWord(int32_t Owner, int32_t Stage, uint32_t Claims);
    static uint64_t WithStage(uint64_t Word, int32_t Stage);
    static int32_t SlotOwner(uint64_t Word) { return int32_t(uint32_t(Word)); }
    static int32_t SlotStage(uint64_t Word) { return int32_t((Word >> 32) & kStageBits); }
    static uint32_t SlotClaims(uint64_t Word) { return uint32_t(Word >> 40); }
    // The owner's slot in a fade, or -1.
    int32_t FindSlot(int32_t Owner) const;
    // A free slot taken for the owner at Stage (its word in Claimed), waiting for one while
    // blocks are rendered; -1 when none came free.
    int32_t ClaimSlot(int32_t Owner, int32_t Stage, uint64_t& Claimed);
    // Waits while blocks are rendered until Done says so; false when the time is up or nothing
    // renders.
    template <typename TDone> bool WaitWhileRendering(TDone Done) const;
    struct TFadeSeen {
        uint64_t Word = 0;
        int32_t Done = 0; // frames of the fade under way
    };
    void RenderItem(const TSPCallbackItem& Item, const TSPAudioBlockRequest& Request, int32_t Stage = kFadeNone,
                    int32_t Done = 0);
    // Brings the render thread's view of each slot up to the slot's word (render thread).
    void SeeFades();
    // The owner's hold ended after the block began, its fade in not begun (render thread).
    bool FadeInComing(int32_t Owner) const;
    // Counts a block's frames into each fade under way and ends the finished ones (render thread).
    void AdvanceFades();

    std::atomic<uint64_t> FFadeSlots[kFadeSlots] = {};
    std::atomic<uint64_t> FRuns{0};
    // What the block under way reads of each slot; the render thread's alone.
    TFadeSeen FFadeSeen[kFadeSlots];
};

class TSPAudioDestinations : public TSPAudioCallbacks {
public:
    void ExecuteFirst() override {}
    void Execute() override;
};
