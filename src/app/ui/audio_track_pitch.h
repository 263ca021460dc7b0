#pragma once

// Whether an audio track's card plays the notes of its clips at their pitch, for the clip
// editor's key legend.

class TSequencerTrack;
class TSynth;

namespace app {
// True unless the track's card is an audio card with "Use Note Pitch" off.
bool AudioTrackUsesNotePitch(const TSynth& rack, const TSequencerTrack& track);
} // namespace app
