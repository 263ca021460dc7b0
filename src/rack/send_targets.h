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

// Readers take no lock and never wait, whatever a writer does; a writer waits only for the
// readers that came before it, each for the length of one send. Two counts, one per epoch,
// so readers that keep coming cannot hold a writer off.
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

    // Returns once every reader that may have seen what the caller unpublished before the call
    // has left. A reader must not wait for anything the writer holds meanwhile.
    void WaitForReaders()
    {
        const std::lock_guard one(writer_);
        const uint32_t was = epoch_.fetch_add(1, std::memory_order_seq_cst);
        while (readers_[was & 1].load(std::memory_order_acquire) != 0)
            std::this_thread::yield();
    }

private:
    uint32_t Enter()
    {
        for (;;) {
            const uint32_t e = epoch_.load(std::memory_order_seq_cst);
            readers_[e & 1].fetch_add(1, std::memory_order_seq_cst);
            // A writer that moved on meanwhile may not have seen this count: count again.
            if (epoch_.load(std::memory_order_seq_cst) == e) return e & 1;
            readers_[e & 1].fetch_sub(1, std::memory_order_release);
        }
    }

    std::atomic<uint32_t> epoch_{0};
    std::array<std::atomic<int32_t>, 2> readers_{};
    // Writers one at a time: each waits for the epoch it closed.
    std::mutex writer_;
};

// The rack's published targets: one sender's look holds them for its send, a replacement
// frees the old ones once no sender can hold them.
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

    // The thread that changes the rack: returns once no sender holds the replaced targets.
    void Publish(std::unique_ptr<SendTargets> Next)
    {
        const std::unique_ptr<const SendTargets> old(current_.exchange(Next.release(), std::memory_order_seq_cst));
        grace_.WaitForReaders();
    }
    // Returns once every send that may have found a card now out of the targets is done.
    void WaitForSenders() { grace_.WaitForReaders(); }

private:
    SendGrace grace_;
    std::atomic<const SendTargets*> current_;
};

} // namespace rack
