#pragma once

// A sequencer on a fake rack, with helpers to add tracks to its tree.

#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "fake_rack.h"

namespace song_test {

struct SongSetup {
    FakeRack rack;
    TSequencer seq{&rack};

    TSequencerTrack* AddTrack(TTrackType type = ttMidi, int16_t port = 1, int16_t channel = 0,
                              TTrackFolder* folder = nullptr)
    {
        auto* t = new TSequencerTrack(&seq.Tracks(), &seq);
        t->SetParent(folder ? folder : &seq.Root());
        t->TrackType = type;
        t->Port = port;
        t->MIDIChannel = channel;
        t->ResolveOutput();
        return t;
    }
};

} // namespace song_test
