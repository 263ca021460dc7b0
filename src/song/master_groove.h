#pragma once

// The song's side of the rack master card's groove: the card's song interface, implemented
// by forwarding to the track master's groove generator. A template so that the song needs
// no header of the layer the card lives in; the rack instantiates it with the card's
// interface and hands it to its master card.

#include <cstdint>

#include "song/track_master.h"

namespace song {

template <class Interface> class MasterGrooveLink final : public Interface {
public:
    explicit MasterGrooveLink(TTrackMaster& master) : master_(master) {}

    void SetGrooveMode(int32_t mode) override { master_.SetGrooveMode(mode); }
    void SetGrooveOffset(int32_t offset) override { master_.SetGrooveOffset(offset); }
    void SetBeatAmount(float value) override { master_.SetBeatAmount(value); }
    void SetHalfBarScale(float value) override { master_.SetHalfBarScale(value); }
    void SetBarScale(float value) override { master_.SetBarScale(value); }
    void SetGrooveRandom(float value) override { master_.SetGrooveRandom(value); }
    void SetGrooveValue(int32_t index, float value) override { master_.SetGrooveValue(index, value); }

private:
    TTrackMaster& master_;
};

} // namespace song
