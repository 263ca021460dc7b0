/*
 * Keeps each delivered message with both parameters, while two flags let a test pretend the view
 * is loading or being destroyed.
 */
#pragma once

// A view that records the messages delivered to it, in order.

#include <cstdint>
#include <vector>

#include "platform/dispatcher.h"
#include "song/sequencer_list.h"

namespace song_test {

class TestView : public song::SequencerView {
public:
    // The dispatcher outlives the view, so what it holds for this owner is cancelled before the
    // pointer goes stale.
    ~TestView() override { plat::Dispatcher::Instance().CancelOwner(this); }
    bool IsDestroying() const override { return destroying; }
    bool IsLoading() const override { return loading; }
    void ViewMessage(uint32_t message, intptr_t wparam, intptr_t lparam) override
    {
        got.push_back({message, wparam, lparam});
    }
    struct Got {
        uint32_t message;
        intptr_t wparam, lparam;
    };
    std::vector<Got> got;
    bool destroying = false;
    bool loading = false;
};

} // namespace song_test
