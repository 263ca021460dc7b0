#pragma once

#include "soundengine/engine_hooks.h"
#include "soundengine/recorders.h"

namespace tlv_test {

// A provider source stands in for the engine: the test hands its blocks to the recorder
// through Receiver.
struct RecordProvider {
    static constexpr int16_t kSource = 5;
    static inline TRecordReceiver Receiver;

    RecordProvider()
    {
        RecordSources = {{kSource, "rack 5", 0, 2}};
        engine::Hooks().ProviderStartHandler = Start;
        engine::Hooks().ProviderStopHandler = Stop;
    }
    ~RecordProvider()
    {
        FinalizeRecordSources();
        engine::Hooks().ProviderStartHandler = nullptr;
        engine::Hooks().ProviderStopHandler = nullptr;
    }
    RecordProvider(const RecordProvider&) = delete;
    RecordProvider& operator=(const RecordProvider&) = delete;

    static int32_t Start(int32_t, const TRecordReceiver& receiver)
    {
        Receiver = receiver;
        return 1;
    }
    static void Stop(int32_t, const TRecordReceiver&) { Receiver = {}; }
};

} // namespace tlv_test
