#pragma once

// The sampler window's edit bracket: the sequencer lock first, then the application's engine
// client held off, so no audio callback of the rack sees a bank half changed. Card locks come
// inside it, never around it.

#include "song/sequencer.h"
#include "soundengine/engine_client_calls.h"

namespace smp {

class ModelEditLock {
public:
    ModelEditLock(TSoundEngineClient* client, bool suspend) : client_(suspend ? client : nullptr)
    {
        TSequencer::LockSequencer();
        if (client_) SEDisableClient(client_);
    }
    ~ModelEditLock()
    {
        if (client_) SEEnableClient(client_);
        TSequencer::UnlockSequencer();
    }
    ModelEditLock(const ModelEditLock&) = delete;
    ModelEditLock& operator=(const ModelEditLock&) = delete;

private:
    TSoundEngineClient* client_;
};

} // namespace smp
