#pragma once

// The arrangement's clip commands: split, bake offsets into patterns, link and unlink, chop into
// pieces and put a blank MIDI clip. Each is one undo step, or none when it found nothing to do.

#include <cstdint>
#include <functional>

class TSequencerTrack;
class TTrackClip;
class TTrackMaster;

namespace song {

inline constexpr short kUndoInsertNewClip = 42;
inline constexpr short kUndoSplitClip = 49;
inline constexpr short kUndoRemoveOffsets = 61;
inline constexpr short kUndoLinkClips = 62;
inline constexpr short kUndoUnlinkClips = 63;
inline constexpr short kUndoAutoChop = 70;

struct LinkOptions {
    bool IgnoreLinked = false;
    bool DuplicateOffsets = false;
    bool DuplicateDurations = false;
};

struct ChopOptions {
    int32_t Step = 0;
    int32_t From = 0;
    int32_t To = 0;
};

// The dialogs these commands open live above the song; while a hook is empty it answers "cancel".
struct ClipOperationHooks {
    std::function<bool(TTrackMaster&, TTrackClip& linkClip, LinkOptions&)> LinkDialog;
    // From/To arrive as the loop range.
    std::function<bool(TTrackMaster&, ChopOptions&)> ChopDialog;
};
ClipOperationHooks& ClipOperations();

// The clip ends at the tick and a second clip of the same pattern plays on from there.
// False unless Start < tick < End and the edit was allowed.
bool SplitClip(TTrackMaster& master, TTrackClip& clip, int32_t tick);

// The selected MIDI clips' patterns lose what lies outside the visible part, which then starts
// at pattern time 0; the clips play the whole pattern from where they started.
bool RemoveOffsets(TTrackMaster& master);

// The two halves of that for one clip: the pattern loses what lies outside the clip's visible
// part (the event at the offset stays), and the clip then plays the whole pattern from its start.
void CutPatternToClip(TTrackClip& clip);
void ResetClipPlacement(TTrackClip& clip);

void LinkToThisClip(TTrackMaster& master);
// Without a link clip the target clip becomes it; otherwise the selected clips show its pattern.
bool LinkClips(TTrackMaster& master);
bool UnlinkSelectedClips(TTrackMaster& master);

// Pieces of half the dialog's step, one every two steps of the pattern, from the clip's start.
bool AutoChop(TTrackMaster& master, TTrackClip& clip);

// A blank MIDI clip at the tick on the current track.
bool InsertNewClip(TTrackMaster& master, int32_t tick);
bool InsertNewClipAt(TTrackMaster& master, TSequencerTrack& track, int32_t tick);

} // namespace song
