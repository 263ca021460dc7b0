#pragma once

#include <optional>

#include "song/sequencer.h"
#include "soundengine/engine_client_calls.h"

namespace song {

// A load reads, inflates and checks its file while the old song plays on. Only from the first
// change of the live song until this goes (after the windows took the new song in) is the
// song's engine client held off, faded out and in again, so that only the change of song is
// heard. With several projects open that client is the project's own: the others play on.
class LoadSwap {
public:
    // With PurgeFirst, that song's leftovers of the old song go once the client is held.
    explicit LoadSwap(TSoundEngineClient* Client, TSequencer* PurgeFirst = nullptr)
        : client_(Client), purge_(PurgeFirst)
    {
    }
    // The first call holds the client off; later ones keep the hold.
    void Begin()
    {
        if (hold_) return;
        hold_.emplace(client_);
        if (purge_) purge_->PurgeForLoad();
    }

private:
    TSoundEngineClient* client_;
    TSequencer* purge_;
    std::optional<engine::ClientSuspension> hold_;
};

} // namespace song
