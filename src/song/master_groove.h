#pragma once

// The song's side of the rack master card's groove: the card's song interface, implemented
// by forwarding to the track master's groove generator. A template so that the song needs
// no header of the layer the card lives in; the rack instantiates it with the card's
// interface and hands it to its master card.

#include <cstdint>
#include <mutex>

#include "foundation/global_section.h"
#include "song/track_master.h"

namespace song {

template <class Interface> class MasterGrooveLink final : public Interface {
public:
    explicit MasterGrooveLink(TTrackMaster& master) : master_(master) {}

    // The card writes from the audio thread (its parameters brought up to date in a block) and
    // from the GUI; play-back reads and a new song clears under the same lock.
    void SetGrooveMode(int32_t mode) override { Locked([&] { master_.SetGrooveMode(mode); }); }
    void SetGrooveOffset(int32_t offset) override { Locked([&] { master_.SetGrooveOffset(offset); }); }
    void SetBeatAmount(float value) override { Locked([&] { master_.SetBeatAmount(value); }); }
    void SetHalfBarScale(float value) override { Locked([&] { master_.SetHalfBarScale(value); }); }
    void SetBarScale(float value) override { Locked([&] { master_.SetBarScale(value); }); }
    void SetGrooveRandom(float value) override { Locked([&] { master_.SetGrooveRandom(value); }); }
    void SetGrooveValue(int32_t index, float value) override
    {
        Locked([&] { master_.SetGrooveValue(index, value); });
    }

private:
    template <class F> static void Locked(F&& f)
    {
        std::lock_guard lock(GlobalSection);
        f();
    }
    TTrackMaster& master_;
};

} // namespace song
