#pragma once

// Freezing: the audible tracks of the song rendered offline into one audio file, the frozen
// clip that plays in their place.

#include <functional>

#include "song/freeze_hooks.h"
#include "song/offline_tracks.h"

class TSequencer;

namespace song {
class PlayClock;
}

// Renders the audible (and, with any solo on, soloed) tracks from tick 0 to their end plus a
// tail of 64 quarters in the request's format; appends at most one item to the request, none
// when all was silent. Refuses while the song plays. A file-system error is reported and
// leaves no item; the song, rack and engine client are back as they were in every case.
void RenderFrozenTracks(song::PlayClock& clock, TSoloFilesData& request);

namespace song {
// Quarters rendered after the last clip end, so that releases and effects ring out.
inline constexpr int32_t kFreezeTailQuarters = 64;
inline constexpr int16_t kUndoFreezeTracks = 65;

// The freeze command: asks which tracks, renders them alone and lets them play the frozen
// audio from then on. False when refused, cancelled, silent or failed.
bool FreezeTracks(PlayClock& clock, int32_t currentTrack);
// The same with the dialog's answer given.
bool FreezeChosenTracks(PlayClock& clock, const TFreezeTracksChoice& choice);
} // namespace song
