#pragma once

// Hands small requests from any thread (audio, timers) to the GUI thread. Requests run in
// posting order through the GUI-thread dispatcher; a cancelled request never runs. Objects
// that may have requests in flight cancel them in their destructors. Posting neither allocates
// nor locks, so the audio thread may post; when the dispatcher's queue is full the request is
// dropped and counted there (plat::Dispatcher::DroppedCount).

#include <cstdint>

struct PostBackRequest;

// The handler's code: a plain function that calls the method on the object.
using PostBackCode = void (*)(void* object, const PostBackRequest& request);

// A handler method: code and object, compared together for cancellation.
struct TPostBackHandler {
    PostBackCode Code = nullptr;
    void* Object = nullptr;

    // TPostBackHandler::Of<&TCard::HandlePostBack>(this)
    template <auto Method, typename T> static TPostBackHandler Of(T* object) { return {&Invoke<Method, T>, object}; }
    friend bool operator==(const TPostBackHandler&, const TPostBackHandler&) = default;

private:
    template <auto Method, typename T> static void Invoke(void* object, const PostBackRequest& request)
    {
        (static_cast<T*>(object)->*Method)(request);
    }
};

struct PostBackRequest {
    PostBackCode HandlerCode = nullptr;
    void* HandlerObject = nullptr;
    int32_t Code = 0;
    float Value = 0;
    float Value2 = 0;
    // Belongs to the poster; a heap block passed here is the handler's to free.
    void* Pointer = nullptr;
};

// Any thread. Does nothing before InitPostBack and once FinalizePostBack has begun. False when
// the request was not queued: a poster that posts once until handled must then post again.
bool PostBack(int32_t code, void* pointer, float value, float value2, TPostBackHandler handler);
// Drops every pending request of that handler (same code and object). From another thread
// it also waits for one of them running on the GUI thread to finish.
void CancelPostBacks(TPostBackHandler handler);
// Drops every pending request without running it.
void ClearPostBacks();

// Start-up and shut-down of the post-back unit (GUI thread).
void InitPostBack();
void FinalizePostBack();
