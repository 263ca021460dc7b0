#pragma once

// Merging the clips of a track into one: the selected clips (the arrangement's command) or the
// marked ones (the takes of a recording with the clips they overlap, clips pasted into a clip).

class TTrackClip;
class TTrackMaster;

namespace song {

inline constexpr short kUndoMergeClips = 50;

// Per track, the first candidate clip (or the given destination) takes the events of the other
// candidates that lie in their visible parts, and those clips go. Audio clips never merge.
// With newPattern the result is a new pattern, else the destination's own. False when the edit
// was refused or nothing merged.
bool MergeClips(TTrackMaster& master, bool createUndo, bool useMergeMarks, bool newPattern, TTrackClip* destination);

} // namespace song
