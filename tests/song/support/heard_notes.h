#pragma once

// What a track plays, for checks that an edit leaves the sound as it was.

#include <algorithm>
#include <utility>
#include <vector>

#include "song/sequencer_track.h"
#include "song/track_clip.h"

namespace song_test {

using HeardNotes = std::vector<std::pair<int32_t, int32_t>>;

// Song time and key of every note-on inside a clip's visible part and within [from, to).
inline HeardNotes Heard(const TSequencerTrack& track, int32_t from = 0, int32_t to = 1 << 30)
{
    HeardNotes notes;
    for (int32_t c = 0; c < track.Clips.Count(); ++c) {
        const TTrackClip& clip = *track.Clips.GetClip(c);
        const TPattern& p = *clip.Pattern();
        for (int32_t i = 0; i < p.Count(); ++i) {
            const TEventRecord* e = p.Event(i);
            const int32_t t = clip.Position() + e->Time;
            if (e->Kind == fnd::kKindNoteOn && e->Data2 > 0 && t >= clip.Start && t < clip.End && t >= from && t < to)
                notes.push_back({t, e->Data1});
        }
    }
    std::sort(notes.begin(), notes.end());
    return notes;
}

} // namespace song_test
