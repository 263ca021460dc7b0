#pragma once

// Hands an object that the GUI thread built (a voice pool, a table that a parameter resizes)
// to the audio thread, which swaps it in at a block start; the object it replaced goes back
// and is freed on the GUI thread through PostBack. The audio side never allocates, frees or
// waits: the node that carried the new object carries the old one back.

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

#include "foundation/post_back.h"
#include "platform/user_interface.h"

namespace synth {

template <class T> class BlockSwap {
public:
    BlockSwap() = default;
    // GUI thread; frees whatever is still offered or handed back.
    ~BlockSwap()
    {
        CancelPostBacks(Handler());
        std::unique_ptr<Node> offered(offered_.exchange(nullptr));
        FreeReturned();
    }
    BlockSwap(const BlockSwap&) = delete;
    BlockSwap& operator=(const BlockSwap&) = delete;

    // GUI thread: Item waits for the next Take. An earlier offer that no block took is freed.
    void Offer(T Item)
    {
        FreeReturned();
        auto node = std::make_unique<Node>(std::move(Item));
        std::unique_ptr<Node> older(offered_.exchange(node.release(), std::memory_order_acq_rel));
    }

    // GUI thread, once: what RequestBuild builds.
    void SetBuilder(std::function<T()> Build) { builder_ = std::move(Build); }
    // Any thread (a parameter change in a block): the builder runs on the GUI thread, at once
    // when called there, and its item is offered.
    void RequestBuild()
    {
        if (plat::IsGuiThread()) {
            buildPosted_.store(false);
            Offer(builder_());
        } else if (!buildPosted_.exchange(true) && !PostBack(kBuild, nullptr, 0, 0, Handler())) {
            buildPosted_.store(false);
        }
    }

private:
    struct Node;

public:
    // An offer taken back; freed with it.
    using Withdrawn = std::unique_ptr<Node>;
    // GUI thread: takes back an offer that no block took; it is freed where the result goes.
    Withdrawn Withdraw() { return Withdrawn(offered_.exchange(nullptr, std::memory_order_acq_rel)); }

    // Any thread: an offer waits for a block.
    bool Waiting() const { return offered_.load(std::memory_order_acquire) != nullptr; }

    // Audio thread, at a block start: when an offer waits, Install(item) swaps its contents
    // with the live ones; the item, now holding the replaced contents, is handed back to the
    // GUI thread. True when an offer was installed.
    template <class F> bool Take(F&& Install)
    {
        PostReturned(); // again, when the dispatcher's queue refused the last post
        Node* node = offered_.exchange(nullptr, std::memory_order_acq_rel);
        if (!node) return false;
        Install(node->Item);
        node->Next = returned_.load(std::memory_order_relaxed);
        while (
            !returned_.compare_exchange_weak(node->Next, node, std::memory_order_release, std::memory_order_relaxed)) {
        }
        PostReturned();
        return true;
    }

    // GUI thread: frees what blocks handed back (the posted request runs it too).
    void FreeReturned()
    {
        Node* node = returned_.exchange(nullptr, std::memory_order_acquire);
        while (node) {
            std::unique_ptr<Node> done(node);
            node = done->Next;
        }
    }

private:
    struct Node {
        explicit Node(T&& Value) : Item(std::move(Value)) {}
        T Item;
        Node* Next = nullptr;
    };

    void PostReturned()
    {
        if (!returned_.load(std::memory_order_acquire) || posted_.exchange(true)) return;
        if (!PostBack(0, nullptr, 0, 0, Handler())) posted_.store(false);
    }
    static constexpr int32_t kBuild = 1;
    void HandlePostBack(const PostBackRequest& Request)
    {
        if (Request.Code == kBuild) {
            if (buildPosted_.exchange(false) && builder_) Offer(builder_());
            return;
        }
        // Cleared first: a hand-back arriving meanwhile posts again rather than waiting.
        posted_.store(false);
        FreeReturned();
    }
    TPostBackHandler Handler() { return TPostBackHandler::Of<&BlockSwap::HandlePostBack>(this); }

    std::atomic<Node*> offered_{nullptr};
    // Handed back, newest first, linked through Next.
    std::atomic<Node*> returned_{nullptr};
    std::atomic<bool> posted_{false};
    std::atomic<bool> buildPosted_{false};
    std::function<T()> builder_;
};

} // namespace synth
