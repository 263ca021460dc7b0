#pragma once

// What the audio thread plays of a sampler's banks: an immutable copy of the bank list, made on
// the window thread after an edit and published by pointer. A player holds the copy its note
// started on, so an edit never changes or frees what a sounding note reads, and the window
// never waits for the audio thread (or for a card that hangs) to make one. Copies no player
// holds any more go back to the window thread and are freed there.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/post_back.h"
#include "sampler/sampler_banks.h"

namespace smp {

class PlayBanks {
public:
    PlayBanks() = default;
    PlayBanks(const PlayBanks&) = delete;
    PlayBanks& operator=(const PlayBanks&) = delete;

    // Counts up with every copy a sampler publishes; a player compares it, never the address,
    // since a freed copy's memory may hold the next one.
    uint64_t Generation = 0;
    TSamplerBanks Banks{nullptr};

private:
    friend class PlayBanksPublisher;
    // Players holding this copy; written by the audio thread, read by the window thread.
    std::atomic<int32_t> users_{0};
};

class PlayBanksPublisher {
public:
    PlayBanksPublisher() = default;
    // Window thread, after every player of the sampler is gone.
    ~PlayBanksPublisher();
    PlayBanksPublisher(const PlayBanksPublisher&) = delete;
    PlayBanksPublisher& operator=(const PlayBanksPublisher&) = delete;

    // Window thread: a copy of the banks as they stand now becomes what new notes play. The
    // copy holds the samples' own value buffers, so it costs no second copy of the values.
    void Publish(const TSamplerBanks& banks);
    // Any thread: the generation of the copy new notes take (0 before the first).
    uint64_t Generation() const { return generation_.load(std::memory_order_acquire); }
    // Audio thread: the current copy, held for the caller until Release; null before the first.
    const PlayBanks* Acquire();
    // Audio thread: a copy no longer read by the caller.
    void Release(const PlayBanks* copy);
    // Window thread: frees the retired copies no player holds.
    void FreeUnused();
    // Tests: copies published and not yet freed (the current one included).
    int32_t LiveCopies() const;

private:
    void HandlePostBack(const PostBackRequest& request);
    TPostBackHandler Handler() { return TPostBackHandler::Of<&PlayBanksPublisher::HandlePostBack>(this); }
    void PostFree();

    std::atomic<PlayBanks*> current_{nullptr};
    std::atomic<uint64_t> generation_{0};
    // Acquires under way: a copy retired meanwhile may be about to gain a user.
    std::atomic<int32_t> acquiring_{0};
    std::atomic<bool> freePosted_{false};
    // Window thread only.
    std::unique_ptr<PlayBanks> owned_;
    std::vector<std::unique_ptr<PlayBanks>> retired_;
};

} // namespace smp
