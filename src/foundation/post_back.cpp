#include "foundation/post_back.h"

#include <atomic>
#include <cstdint>
#include <thread>

#include "foundation/system_utils.h"
#include "platform/dispatcher.h"

namespace {

// Tags this unit's dispatcher calls, so clearing and shut-down reach only them.
const int kDispatcherOwner = 0;
std::atomic<bool> gOpen{false};
// Posts between their open check and their enqueue; closing waits them out, so nothing lands
// after FinalizePostBack has dropped the queue.
std::atomic<int> gPosting{0};

plat::Dispatcher::Tag TagOf(const TPostBackHandler& handler)
{
    return {&kDispatcherOwner, reinterpret_cast<uintptr_t>(handler.Object), reinterpret_cast<uintptr_t>(handler.Code)};
}

void Deliver(const PostBackRequest& request) { request.HandlerCode(request.HandlerObject, request); }

} // namespace

bool PostBack(int32_t code, void* pointer, float value, float value2, TPostBackHandler handler)
{
    if (!handler.Code) return false;
    bool queued = false;
    gPosting.fetch_add(1);
    if (gOpen.load()) {
        PostBackRequest request;
        request.HandlerCode = handler.Code;
        request.HandlerObject = handler.Object;
        request.Code = code;
        request.Value = value;
        request.Value2 = value2;
        request.Pointer = pointer;
        queued = plat::Dispatcher::Instance().PostValue<&Deliver>(TagOf(handler), request);
    }
    gPosting.fetch_sub(1);
    return queued;
}

void CancelPostBacks(TPostBackHandler handler) { plat::Dispatcher::Instance().CancelMatching(TagOf(handler)); }

void ClearPostBacks() { plat::Dispatcher::Instance().CancelOwner(&kDispatcherOwner); }

void InitPostBack()
{
    // Start-up reseeds the process's random generator from the clock here.
    fnd::Randomize();
    gOpen.store(true);
}

void FinalizePostBack()
{
    gOpen.store(false);
    while (gPosting.load() != 0)
        std::this_thread::yield();
    ClearPostBacks();
}
