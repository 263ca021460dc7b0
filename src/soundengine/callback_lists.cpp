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

void TSPAudioSources::RenderItem(const TSPCallbackItem& Item, const TSPAudioBlockRequest& Request, int32_t Stage,
                                 int32_t Done)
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
        const int32_t first = Done + j * (S / 2);
        for (int32_t i = 0; i < S; ++i) {
            const float done = std::min(1.0f, float(first + i / 2) / float(kFadeFrames));
            out[i] += mix[i] * (Stage == kFadeOutAsked ? 1.0f - done : done);
        }
    }
}

uint64_t TSPAudioSources::SlotWord(int32_t Owner, int32_t Stage, uint32_t Claims)
{
    return uint64_t(uint32_t(Owner)) | uint64_t(uint32_t(Stage) & 0xFF) << 32 | uint64_t(Claims & 0xFFFFFF) << 40;
}

uint64_t TSPAudioSources::WithStage(uint64_t Word, int32_t Stage)
{
    return (Word & ~(uint64_t(kStageBits) << 32)) | uint64_t(uint32_t(Stage) & kStageBits) << 32;
}

int32_t TSPAudioSources::FindSlot(int32_t Owner) const
{
    for (int32_t k = 0; k < kFadeSlots; ++k) {
        const uint64_t word = FFadeSlots[k].load(std::memory_order_acquire);
        if (SlotStage(word) != kFadeNone && SlotOwner(word) == Owner) return k;
    }
    return -1;
}

template <typename TDone> bool TSPAudioSources::WaitWhileRendering(TDone Done) const
{
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + std::chrono::milliseconds(100);
    uint64_t runs = FRuns.load(std::memory_order_relaxed);
    auto lastRun = clock::now();
    while (!Done()) {
        const auto now = clock::now();
        if (const uint64_t r = FRuns.load(std::memory_order_relaxed); r != runs) {
            runs = r;
            lastRun = now;
        }
        // Nothing renders (no device, or it stalled): nothing to fade.
        if (now > deadline || now - lastRun > std::chrono::milliseconds(20)) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(250));
    }
    return true;
}

int32_t TSPAudioSources::ClaimSlot(int32_t Owner, int32_t Stage, uint64_t& Claimed)
{
    int32_t claimed = -1;
    const auto claim = [&] {
        for (int32_t k = 0; k < kFadeSlots; ++k) {
            uint64_t word = FFadeSlots[k].load(std::memory_order_acquire);
            if (SlotStage(word) != kFadeNone) continue;
            Claimed = SlotWord(Owner, Stage, SlotClaims(word) + 1);
            if (FFadeSlots[k].compare_exchange_strong(word, Claimed, std::memory_order_seq_cst)) {
                claimed = k;
                return true;
            }
        }
        return false;
    };
    // Every slot in a fade: one ends within a fade's frames of rendering.
    WaitWhileRendering(claim);
    return claimed;
}

void TSPAudioSources::FadeOut(int32_t Owner)
{
    int32_t k = FindSlot(Owner);
    uint64_t asked = 0;
    if (k >= 0) {
        // Held again while fading in: the fade turns round from where it is.
        uint64_t word = FFadeSlots[k].load(std::memory_order_acquire);
        asked = WithStage(word, kFadeOutAsked);
        if (SlotOwner(word) != Owner || SlotStage(word) != kFadeInAsked ||
            !FFadeSlots[k].compare_exchange_strong(word, asked, std::memory_order_seq_cst))
            k = -1; // it ended meanwhile
    }
    if (k < 0) k = ClaimSlot(Owner, kFadeOutAsked, asked);
    if (k >= 0) {
        WaitWhileRendering([&] { return FFadeSlots[k].load(std::memory_order_acquire) != asked; });
        uint64_t expected = asked;
        FFadeSlots[k].compare_exchange_strong(expected, WithStage(asked, kFadedOut), std::memory_order_acq_rel);
    }
    DisableOwner(Owner);
    // Held off now, no run renders the owner: the slot is free for the others' fades.
    if (k >= 0) {
        uint64_t faded = WithStage(asked, kFadedOut);
        FFadeSlots[k].compare_exchange_strong(faded, WithStage(asked, kFadeNone), std::memory_order_acq_rel);
    }
}

void TSPAudioSources::FadeIn(int32_t Owner)
{
    // Silent from the moment the hold ends until the fade begins; held again before the fade
    // began, it fades out from silence.
    const int32_t silent = kFadedOut | kFromSilence;
    uint64_t faded = 0;
    int32_t k = FindSlot(Owner);
    if (k >= 0) {
        faded = SlotWord(Owner, silent, SlotClaims(FFadeSlots[k].load(std::memory_order_acquire)) + 1);
        FFadeSlots[k].store(faded, std::memory_order_seq_cst);
    } else {
        k = ClaimSlot(Owner, silent, faded);
    }
    EnableOwner(Owner);
    if (k >= 0) FFadeSlots[k].compare_exchange_strong(faded, WithStage(faded, kFadeInAsked), std::memory_order_acq_rel);
}

void TSPAudioSources::ForgetFade(int32_t Owner)
{
    for (std::atomic<uint64_t>& slot : FFadeSlots) {
        uint64_t word = slot.load(std::memory_order_acquire);
        if (SlotStage(word) != kFadeNone && SlotOwner(word) == Owner)
            slot.compare_exchange_strong(word, WithStage(word, kFadeNone), std::memory_order_acq_rel);
    }
}

void TSPAudioSources::SeeFades()
{
    const auto fading = [](int32_t Stage) { return Stage == kFadeOutAsked || Stage == kFadeInAsked; };
    for (int32_t k = 0; k < kFadeSlots; ++k) {
        TFadeSeen& seen = FFadeSeen[k];
        const uint64_t word = FFadeSlots[k].load(std::memory_order_acquire);
        const int32_t stage = SlotStage(word);
        const bool sameFade = SlotOwner(word) == SlotOwner(seen.Word) && SlotClaims(word) == SlotClaims(seen.Word);
        if (!fading(stage)) {
            seen.Done = 0;
        } else if (sameFade && fading(SlotStage(seen.Word))) {
            // Turned round half-way: the gain goes back from where it is.
            if (stage != SlotStage(seen.Word)) seen.Done = std::max(0, kFadeFrames - seen.Done);
        } else {
            // A fade out of an owner still silent is done at once.
            seen.Done = stage == kFadeOutAsked && (word >> 32 & kFromSilence) != 0 ? kFadeFrames : 0;
        }
        seen.Word = word;
    }
}

bool TSPAudioSources::FadeInComing(int32_t Owner) const
{
    // FadeIn takes the slot before the owner is enabled, so a run that finds it enabled finds the
    // slot too.
    for (const std::atomic<uint64_t>& slot : FFadeSlots) {
        const uint64_t word = slot.load(std::memory_order_seq_cst);
        if (SlotStage(word) != kFadeNone && SlotOwner(word) == Owner && (word >> 32 & kFromSilence) != 0) return true;
    }
    return false;
}

void TSPAudioSources::AdvanceFades()
{
    const int32_t frames = FBlockCount * (FSamplesPerBlock / 2);
    for (int32_t k = 0; k < kFadeSlots; ++k) {
        TFadeSeen& seen = FFadeSeen[k];
        const int32_t stage = SlotStage(seen.Word);
        if (stage != kFadeOutAsked && stage != kFadeInAsked) continue;
        seen.Done = std::min(kFadeFrames, seen.Done + frames);
        if (seen.Done < kFadeFrames) continue;
        // A change since the block began (turned round, forgotten) stands; the frames done stay
        // full, so that a turn round starts from where the gain is.
        uint64_t expected = seen.Word;
        FFadeSlots[k].compare_exchange_strong(
            expected, WithStage(seen.Word, stage == kFadeOutAsked ? kFadedOut : kFadeNone), std::memory_order_acq_rel);
    }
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
    SeeFades();
    // A block larger than the mixing buffer cannot be rendered: it stays silent.
    if (2 * FSamplesPerBlock <= FMixBufferSize) {
        for (const TSPCallbackItem& item : RunItems()) {
            if (!item.Enabled()) continue;
            const TFadeSeen* fade = nullptr;
            for (const TFadeSeen& seen : FFadeSeen)
                if (SlotStage(seen.Word) != kFadeNone && SlotOwner(seen.Word) == item.Owner) fade = &seen;
            if (!fade) {
                if (!FadeInComing(item.Owner)) RenderItem(item, *request);
            } else if (SlotStage(fade->Word) != kFadedOut) {
                RenderItem(item, *request, SlotStage(fade->Word), fade->Done);
            }
        }
    }
    AdvanceFades();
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
