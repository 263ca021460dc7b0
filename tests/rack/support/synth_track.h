#pragma once

#include "plugins/dsp_plugin_x.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/sequencer_tracks.h"

namespace rack_test {

// A synth track of the song that plays Card on Channel; the song owns it.
inline TSequencerTrack* AddSynthTrack(TSequencer& Song, const TDSPPLuginX& Card, int16_t Channel)
{
    auto* track = new TSequencerTrack(&Song.Tracks(), &Song);
    track->SetParent(&Song.Root());
    track->TrackType = ttSynth;
    track->Port = int16_t(Card.PortNumber);
    track->MIDIChannel = Channel;
    track->ResolveOutput();
    return track;
}

} // namespace rack_test
