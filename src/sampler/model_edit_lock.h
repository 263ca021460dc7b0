#pragma once

// The sampler window's edit bracket: the application's engine client held off first, then the
// sequencer lock, so no audio callback of the rack sees a bank half changed. The engine waits
// out a running block to hold a client off, and that block may be waiting for the lock: taken
// the other way round the two wait for each other. Card locks come inside it, never around it.

#include "song/sequencer.h"
#include "soundengine/engine_client_calls.h"

namespace smp {

class ModelEditLock {
public:
    ModelEditLock(TSoundEngineClient* client, bool suspend) : client_(suspend ? client : nullptr)
    {
        if (client_) SEDisableClient(client_);
        TSequencer::LockSequencer();
    }
    ~ModelEditLock()
    {
        TSequencer::UnlockSequencer();
        if (client_) SEEnableClient(client_);
    }
    ModelEditLock(const ModelEditLock&) = delete;
    ModelEditLock& operator=(const ModelEditLock&) = delete;

private:
    TSoundEngineClient* client_;
};

} // namespace smp
