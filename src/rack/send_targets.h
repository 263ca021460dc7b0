#pragma once

// The cards live notes from the windows reach, published by the rack so that a sender finds
// them without the rack lock, and the grace that keeps what a sender found alive until it is
// done with it.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

class TDSPPLuginX;

namespace rack {

// Never changed once published: the rack replaces it whole when a card comes or goes, the
// active card changes or the channel map is rebuilt.
struct SendTargets {
    struct Entry {
        int32_t Id;
        TDSPPLuginX* Card;
    };
    TDSPPLuginX* Active = nullptr;
    int32_t ActiveId = -1;
    // Each MIDI channel's cards in list order.
    std::array<std::vector<TDSPPLuginX*>, 16> Channels;
    // Every card with its id as published, for a note-off to the card its note-on reached.
    std::vector<Entry> Cards;

    TDSPPLuginX* CardById(int32_t Id) const
    {
        for (const Entry& e : Cards)
            if (e.Id == Id) return e.Card;
        return nullptr;
    }
};

// Readers take no lock and never wait, whatever a writer does. A writer closes the epoch the
// readers are in and learns when its readers have left; two counts, one per epoch, so readers
// that keep coming cannot hold a close off.
class SendGrace {
public:
    class Reader {
    public:
        explicit Reader(SendGrace& Grace) : grace_(Grace), slot_(Grace.Enter()) {}
        ~Reader() { grace_.readers_[slot_].fetch_sub(1, std::memory_order_release); }
        Reader(const Reader&) = delete;
        Reader& operator=(const Reader&) = delete;

    private:
        SendGrace& grace_;
        const uint32_t slot_;
    };

    // One writer at a time. Every reader of the epoch closed last has left.
    bool Drained() const { return readers_[(epoch_.load() - 1) & 1].load(std::memory_order_acquire) == 0; }
    // Once Drained: later readers count in a new epoch, the ones before in the closed one.
    void Close() { epoch_.fetch_add(1, std::memory_order_seq_cst); }

private:
    uint32_t Enter()
    {
        for (;;) {
            const uint32_t e = epoch_.load(std::memory_order_seq_cst);
            readers_[e & 1].fetch_add(1, std::memory_order_seq_cst);
            // A writer that closed the epoch meanwhile may not have seen this count: count again.
            if (epoch_.load(std::memory_order_seq_cst) == e) return e & 1;
            readers_[e & 1].fetch_sub(1, std::memory_order_release);
        }
    }

    std::atomic<uint32_t> epoch_{0};
    std::array<std::atomic<int32_t>, 2> readers_{};
};

// The rack's published targets: one sender's look holds them for its send. Replaced ones are
// freed by a later writer once no sender can hold them; a writer never waits for a sender
// unless it asks to (WaitForSenders), so it may publish while it holds any lock.
class SendTargetsCell {
public:
    SendTargetsCell() : current_(std::make_unique<SendTargets>().release()) {}
    ~SendTargetsCell() { std::unique_ptr<const SendTargets>(current_.load()).reset(); }
    SendTargetsCell(const SendTargetsCell&) = delete;
    SendTargetsCell& operator=(const SendTargetsCell&) = delete;

    // Any thread, for the length of one send; never waits.
    class Reader {
    public:
        explicit Reader(SendTargetsCell& Cell)
            : grace_(Cell.grace_), targets_(Cell.current_.load(std::memory_order_seq_cst))
        {
        }
        const SendTargets& operator*() const { return *targets_; }
        const SendTargets* operator->() const { return targets_; }

    private:
        SendGrace::Reader grace_;
        const SendTargets* targets_;
    };

    // The thread that changes the rack.
    void Publish(std::unique_ptr<SendTargets> Next)
    {
        if (OnPublish) OnPublish();
        const std::lock_guard one(writer_);
        pending_.emplace_back(current_.exchange(Next.release(), std::memory_order_seq_cst));
        Reclaim(false);
    }
    // Returns once no send can hold targets replaced before the call, nor a card only they had:
    // a card out of the current targets may be freed then. A sender must not wait meanwhile
    // for anything the caller holds.
    void WaitForSenders()
    {
        const std::lock_guard one(writer_);
        Reclaim(true);
    }

    // Test seam: tests see each publish on the writer's thread; empty in the program.
    static inline void (*OnPublish)() = nullptr;

private:
    using Retired = std::vector<std::unique_ptr<const SendTargets>>;
    void Reclaim(bool Wait)
    {
        for (;;) {
            if (grace_.Drained()) {
                draining_.clear();
                if (pending_.empty()) return;
                // The replaced targets go to the readers of the epoch closed now.
                grace_.Close();
                draining_ = std::exchange(pending_, {});
                continue;
            }
            if (!Wait) return;
            std::this_thread::yield();
        }
    }

    SendGrace grace_;
    std::atomic<const SendTargets*> current_;
    std::mutex writer_;
    // Replaced since the last close, and at it.
    Retired pending_, draining_;
};

} // namespace rack
