#include "soundengine/callback_lists.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iterator>
#include <random>
#include <thread>

#include "soundengine/live_midi_clock.h"

std::atomic<float> MasterOutputLevel{1.0f};
std::atomic<float> LevelMeterLeft{0.0f};
std::atomic<float> LevelMeterRight{0.0f};

namespace {
std::atomic<const engine::RenderWatch*> gRenderWatch{nullptr};
constexpr int32_t kFirstId = 10;
constexpr int32_t kIdRange = 65000;
} // namespace

void engine::SetRenderWatch(const RenderWatch* Watch) { gRenderWatch.store(Watch, std::memory_order_release); }
const engine::RenderWatch* engine::CurrentRenderWatch() { return gRenderWatch.load(std::memory_order_acquire); }

TSPCallbackList::TChangeGuard::TChangeGuard(TSPCallbackList& List) : FList(List)
{
    // Announce the change first, so runs starting from now skip instead of queueing behind it.
    FList.FChangesPending.fetch_add(1, std::memory_order_seq_cst);
    FList.FLock.lock();
}

TSPCallbackList::TChangeGuard::~TChangeGuard()
{
    FList.FLock.unlock();
    FList.FChangesPending.fetch_sub(1, std::memory_order_seq_cst);
}

const TSPCallbackList::TItems TSPCallbackList::kNoItems;

TSPCallbackList::TSPCallbackList() = default;
TSPCallbackList::~TSPCallbackList() { delete FItems.load(std::memory_order_acquire); }

TSPCallbackList::TItems& TSPCallbackList::Current() const
{
    TItems* items = FItems.load(std::memory_order_relaxed);
    return items ? *items : const_cast<TItems&>(kNoItems);
}

void TSPCallbackList::WaitForRunUnderWay() const
{
    const uint64_t epoch = FRunEpoch.load(std::memory_order_seq_cst);
    while ((epoch & 1) != 0 && FRunEpoch.load(std::memory_order_seq_cst) == epoch)
        std::this_thread::yield();
}

void TSPCallbackList::Publish(std::unique_ptr<TItems> Next)
{
    const int32_t count = Next ? int32_t(Next->size()) : 0;
    std::unique_ptr<TItems> old(FItems.exchange(Next.release(), std::memory_order_seq_cst));
    FCount.store(count, std::memory_order_relaxed);
    // A run reads the pointer after its epoch turned odd: either it saw the new items, or its
    // epoch is seen odd here and the old items live until it ends.
    WaitForRunUnderWay();
}

void TSPCallbackList::Run(void* Argument)
{
    for (;;) {
        if (FChangesPending.load(std::memory_order_seq_cst) > 0) {
            FSkipped.fetch_add(1, std::memory_order_relaxed);
            Skipped(Argument);
            return;
        }
        if (FLock.try_lock()) break;
        // Another driver thread is running the list: wait for it, never for the GUI.
        std::this_thread::yield();
    }
    FCurrentArg = Argument;
    // Odd while a run goes on: a hold or change waits on it, never the run on them.
    FRunEpoch.fetch_add(1, std::memory_order_seq_cst);
    const TItems* items = FItems.load(std::memory_order_seq_cst);
    FRunItems = items ? items : &kNoItems;
    Execute();
    FRunItems = &kNoItems;
    FRunEpoch.fetch_add(1, std::memory_order_seq_cst);
    FLock.unlock();
}

bool TSPCallbackItem::Enabled() const
{
    return std::atomic_ref<const int32_t>(DisableCount).load(std::memory_order_seq_cst) == 0;
}

int32_t TSPCallbackList::NewId() const
{
    std::minstd_rand rng(uint32_t(std::chrono::steady_clock::now().time_since_epoch().count()));
    for (;;) {
        const int32_t id = kFirstId + int32_t(rng() % kIdRange);
        bool used = false;
        for (const TSPCallbackItem& item : Current())
            if (item.Id == id) used = true;
        if (!used) return id;
    }
}

// The new items are built aside (the allocation stays on this thread) and swapped in whole, so
// the runs go on for every other owner while a client registers or leaves.
int32_t TSPCallbackList::AddCallback(int32_t Owner, TSPCallbackProc Proc, void* UserData)
{
    std::lock_guard lock(FChangeLock);
    for (const TSPCallbackItem& item : Current())
        if (item.Proc == Proc && item.UserData == UserData) return item.Id;
    const int32_t id = NewId();
    auto next = std::make_unique<TItems>(Current());
    next->push_back({id, Proc, UserData, 0, Owner});
    Publish(std::move(next));
    Changed();
    return id;
}

int32_t TSPCallbackList::RemoveCallback(int32_t Id)
{
    std::lock_guard lock(FChangeLock);
    const TItems& items = Current();
    const auto found = std::find_if(items.begin(), items.end(), [Id](const TSPCallbackItem& i) { return i.Id == Id; });
    if (found == items.end()) {
        Changed();
        return 1;
    }
    auto next = std::make_unique<TItems>(items.begin(), found);
    next->insert(next->end(), std::next(found), items.end());
    Publish(std::move(next));
    Changed();
    return 0;
}

// A hold counts in place on the published items, so that the runs go on for every other owner;
// the items change only under FChangeLock.
void TSPCallbackList::DisableOwner(int32_t Owner)
{
    std::lock_guard lock(FChangeLock);
    for (TSPCallbackItem& item : Current())
        if (item.Owner == Owner) std::atomic_ref<int32_t>(item.DisableCount).fetch_add(1, std::memory_order_seq_cst);
    // A run that began before may still call the owner's items: it ends first.
    WaitForRunUnderWay();
}

void TSPCallbackList::EnableOwner(int32_t Owner)
{
    std::lock_guard lock(FChangeLock);
    for (TSPCallbackItem& item : Current())
        if (item.Owner == Owner) std::atomic_ref<int32_t>(item.DisableCount).fetch_sub(1, std::memory_order_seq_cst);
}

void TSPCallbackList::Clear()
{
    std::lock_guard lock(FChangeLock);
    Publish(nullptr);
}

std::vector<TSPCallbackItem> TSPCallbackList::Items() const
{
    std::lock_guard lock(FChangeLock);
    return Current();
}

void TSPCallbackList::ExecuteFirst()
{
    const TItems& items = RunItems();
    if (items.empty()) return;
    TSPCallbackArg arg{items[0].UserData, FCurrentArg};
    items[0].Proc(&arg);
}

// Every list skips disabled items, so a disabled client is quiet in all of them.
void TSPCallbackList::Execute()
{
    for (const TSPCallbackItem& item : RunItems()) {
        if (!item.Enabled()) continue;
        TSPCallbackArg arg{item.UserData, FCurrentArg};
        item.Proc(&arg);
    }
}

void TSPTimerCallbacks::Execute() { TSPCallbackList::Execute(); }
void TSPMidiDestinations::Execute() { TSPCallbackList::Execute(); }
void TSPAudioDestinations::Execute() { TSPCallbackList::Execute(); }

TSPAudioCallbacks::~TSPAudioCallbacks() = default;

void TSPAudioCallbacks::SetMixBufferSize(int32_t N)
{
    TChangeGuard guard(*this);
    FMixBuffer.reset();
    FMixBufferSize = 0;
    if (N > 0) {
        FMixBuffer = std::make_unique_for_overwrite<float[]>(std::size_t(N));
        FMixBufferSize = N;
    }
}

void TSPAudioSources::RenderItem(const TSPCallbackItem& Item, const TSPAudioBlockRequest& Request, int32_t Stage)
{
    const int32_t S = FSamplesPerBlock;
    float* mix = FMixBuffer.get();
    TSPAudioBlockRequest inner{mix, S, 8 * S, Request.Format};
    for (int32_t j = 0; j < FBlockCount; ++j) {
        std::memset(mix, 0, sizeof(float) * std::size_t(2 * S));
        // S interleaved stereo samples a block.
        engine::BeginRenderBlock(j, S / 2);
        TSPCallbackArg arg{Item.UserData, &inner};
        Item.Proc(&arg);
        float* out = Request.Buffer + std::size_t(j) * std::size_t(S);
        if (Stage == kFadeNone) {
            for (int32_t i = 0; i < S; ++i)
                out[i] += mix[i];
            continue;
        }
        // Interleaved stereo: both samples of a frame take one gain.
        const int32_t first = FFadeDone + j * (S / 2);
        for (int32_t i = 0; i < S; ++i) {
            const float done = std::min(1.0f, float(first + i / 2) / float(kFadeFrames));
            out[i] += mix[i] * (Stage == kFadeOutAsked ? 1.0f - done : done);
        }
    }
}

void TSPAudioSources::FadeOut(int32_t Owner)
{
    const int32_t stage = FFadeStage.load(std::memory_order_acquire);
    // Another client's fade under way: this one stops without.
    if (stage != kFadeNone && FFadeOwner.load(std::memory_order_relaxed) != Owner) return;
    FFadeOwner.store(Owner, std::memory_order_relaxed);
    FFadeStage.store(kFadeOutAsked, std::memory_order_release);
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + std::chrono::milliseconds(100);
    uint64_t runs = FRuns.load(std::memory_order_relaxed);
    auto lastRun = clock::now();
    while (FFadeStage.load(std::memory_order_acquire) == kFadeOutAsked) {
        const auto now = clock::now();
        if (const uint64_t r = FRuns.load(std::memory_order_relaxed); r != runs) {
            runs = r;
            lastRun = now;
        }
        // Nothing renders (no device, or it stalled): nothing to fade.
        if (now > deadline || now - lastRun > std::chrono::milliseconds(20)) break;
        std::this_thread::sleep_for(std::chrono::microseconds(250));
    }
    int32_t asked = kFadeOutAsked;
    FFadeStage.compare_exchange_strong(asked, kFadedOut, std::memory_order_acq_rel);
}

void TSPAudioSources::ForgetFade(int32_t Owner)
{
    if (FFadeOwner.load(std::memory_order_relaxed) != Owner) return;
    FFadeStage.store(kFadeNone, std::memory_order_release);
    FFadeOwner.store(-1, std::memory_order_relaxed);
}

void TSPAudioSources::FadeIn(int32_t Owner)
{
    if (FFadeOwner.load(std::memory_order_relaxed) != Owner) return;
    int32_t faded = kFadedOut;
    FFadeStage.compare_exchange_strong(faded, kFadeInAsked, std::memory_order_acq_rel);
}

void TSPAudioSources::ExecuteFirst()
{
    auto* request = static_cast<TSPAudioBlockRequest*>(FCurrentArg);
    const TItems& items = RunItems();
    if (!request || items.empty()) return;
    FSamplesPerBlock = request->SamplesPerBlock;
    FBlockCount = request->BlockCount;
    if (2 * FSamplesPerBlock > FMixBufferSize) return;
    std::memset(request->Buffer, 0, sizeof(float) * std::size_t(FBlockCount) * std::size_t(FSamplesPerBlock));
    RenderItem(items[0], *request);
}

void TSPAudioSources::Execute()
{
    auto* request = static_cast<TSPAudioBlockRequest*>(FCurrentArg);
    if (!request) return;
    FSamplesPerBlock = request->SamplesPerBlock;
    FBlockCount = request->BlockCount;
    const int32_t N = FBlockCount * FSamplesPerBlock;
    float* out = request->Buffer;
    if (N > 0) std::memset(out, 0, sizeof(float) * std::size_t(N));
    const int32_t fadeOwner = FFadeOwner.load(std::memory_order_relaxed);
    const int32_t stage = FFadeStage.load(std::memory_order_acquire);
    const bool fading = stage == kFadeOutAsked || stage == kFadeInAsked;
    if (!fading) {
        FFadeDone = 0;
    } else if (stage != FFadeSeen && (FFadeSeen == kFadeOutAsked || FFadeSeen == kFadeInAsked)) {
        // Turned round half-way: the gain goes back from where it is.
        FFadeDone = std::max(0, kFadeFrames - FFadeDone);
    }
    FFadeSeen = stage;
    // A block larger than the mixing buffer cannot be rendered: it stays silent.
    if (2 * FSamplesPerBlock <= FMixBufferSize) {
        for (const TSPCallbackItem& item : RunItems()) {
            if (!item.Enabled()) continue;
            if (item.Owner != fadeOwner) {
                RenderItem(item, *request);
            } else if (stage != kFadedOut) {
                RenderItem(item, *request, stage);
            }
        }
    }
    if (fading) {
        FFadeDone += FBlockCount * (FSamplesPerBlock / 2);
        if (FFadeDone >= kFadeFrames) {
            FFadeDone = 0;
            int32_t asked = stage;
            FFadeStage.compare_exchange_strong(asked, stage == kFadeOutAsked ? kFadedOut : kFadeNone,
                                               std::memory_order_acq_rel);
        }
    }
    FRuns.fetch_add(1, std::memory_order_relaxed);

    const float level = MasterOutputLevel.load(std::memory_order_relaxed);
    float leftSum = 0.0f;
    float rightSum = 0.0f;
    for (int32_t i = 0; i + 1 < N; i += 2) {
        out[i] *= level;
        out[i + 1] *= level;
        leftSum += out[i] < 0 ? -out[i] : out[i];
        rightSum += out[i + 1] < 0 ? -out[i + 1] : out[i + 1];
    }
    float left = LevelMeterLeft.load(std::memory_order_relaxed);
    float right = LevelMeterRight.load(std::memory_order_relaxed);
    if (N > 0) {
        left = (left + leftSum / float(N)) * 0.5f;
        right = (right + rightSum / float(N)) * 0.5f;
    } else {
        left *= 0.5f;
        right *= 0.5f;
    }
    LevelMeterLeft.store(left, std::memory_order_relaxed);
    LevelMeterRight.store(right, std::memory_order_relaxed);
}

void TSPAudioSources::Skipped(void* Argument)
{
    auto* request = static_cast<TSPAudioBlockRequest*>(Argument);
    if (!request || !request->Buffer) return;
    const int32_t N = request->BlockCount * request->SamplesPerBlock;
    if (N > 0) std::memset(request->Buffer, 0, sizeof(float) * std::size_t(N));
}
