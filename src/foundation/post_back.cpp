#include "foundation/post_back.h"

#include <atomic>
#include <memory>
#include <mutex>

#include "foundation/lists.h"
#include "foundation/system_utils.h"
#include "platform/dispatcher.h"

namespace {

std::mutex PostBackSection;
// Pending requests in posting order; owned here until run or dropped. Null while closed.
std::unique_ptr<TFastList> PostBackQueue;
bool PostBackClosing = true;
uint64_t gNextSerial = 1;
// Tags this unit's dispatcher calls, so shut-down can drop the ones still queued.
const int kDispatcherOwner = 0;

PostBackRequest* RequestAt(int32_t index) { return static_cast<PostBackRequest*>(PostBackQueue->Get(index)); }

void Deliver(uint64_t serial)
{
    PostBackRequest local;
    bool found = false;
    {
        std::lock_guard lock(PostBackSection);
        if (!PostBackQueue) return;
        for (int32_t i = 0; i < PostBackQueue->Count(); ++i) {
            if (RequestAt(i)->Serial == serial) {
                std::unique_ptr<PostBackRequest> request(RequestAt(i));
                PostBackQueue->Delete(i);
                local = *request;
                found = true;
                break;
            }
        }
    }
    // Outside the section: the handler may post again or cancel.
    if (found) local.HandlerCode(local.HandlerObject, local);
}

} // namespace

void PostBack(int32_t code, void* pointer, float value, float value2, TPostBackHandler handler)
{
    if (!handler.Code) return;
    uint64_t serial;
    {
        std::lock_guard lock(PostBackSection);
        if (PostBackClosing || !PostBackQueue) return;
        auto request = std::make_unique<PostBackRequest>();
        request->HandlerCode = handler.Code;
        request->HandlerObject = handler.Object;
        request->Code = code;
        request->Value = value;
        request->Value2 = value2;
        request->Pointer = pointer;
        request->Serial = serial = gNextSerial++;
        PostBackQueue->Add(request.release());
    }
    plat::Dispatcher::Instance().Post(&kDispatcherOwner, [serial] { Deliver(serial); });
}

void CancelPostBacks(TPostBackHandler handler)
{
    std::lock_guard lock(PostBackSection);
    if (!PostBackQueue) return;
    for (int32_t i = 0; i < PostBackQueue->Count();) {
        PostBackRequest* r = RequestAt(i);
        if (r->HandlerCode == handler.Code && r->HandlerObject == handler.Object) {
            PostBackQueue->Delete(i);
            std::unique_ptr<PostBackRequest> freed(r);
        } else {
            ++i;
        }
    }
}

void ClearPostBacks()
{
    std::lock_guard lock(PostBackSection);
    if (!PostBackQueue) return;
    while (PostBackQueue->Count() > 0) {
        std::unique_ptr<PostBackRequest> freed(RequestAt(0));
        PostBackQueue->Delete(0);
    }
}

void InitPostBack()
{
    // Start-up reseeds the process's random generator from the clock here.
    fnd::Randomize();
    std::lock_guard lock(PostBackSection);
    if (!PostBackQueue) PostBackQueue = std::make_unique<TFastList>();
    PostBackClosing = false;
}

void FinalizePostBack()
{
    {
        std::lock_guard lock(PostBackSection);
        PostBackClosing = true;
    }
    ClearPostBacks();
    {
        std::lock_guard lock(PostBackSection);
        PostBackQueue.reset();
    }
    plat::Dispatcher::Instance().CancelOwner(&kDispatcherOwner);
}
