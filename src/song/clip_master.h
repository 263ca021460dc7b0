#pragma once

// What clips, the audio pool and frozen tracks need of the song's track master, which owns
// the patterns, the arrangement selection and the frozen tracks and keeps the undo history.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/streams.h"

class TOfflineTracks;
class TPatternList;
class TSeqWave;
class TTrackClip;
class TTrackClips;

namespace song {

// The rate a song without a rack counts in, as the plug-ins' time information reports it.
inline constexpr int32_t kNoRackSampleRate = 44100;

class ClipMaster {
public:
    virtual ~ClipMaster() = default;
    virtual TPatternList& Patterns() = 0;
    // The arrangement's selection and the frozen tracks; null where there are none.
    virtual TTrackClips* SelectedClips() { return nullptr; }
    virtual TOfflineTracks* OfflineTracks() { return nullptr; }
    // The rate the rack renders at now, which clips and frozen tracks resample to.
    virtual int32_t RackSampleRate() const = 0;
    // The tick on the grid of a snap code nearest to the given one.
    virtual int32_t SnapTick(int32_t tick, int32_t snap) = 0;
    // A clip goes: the clip composer and the editors let go of it.
    virtual void ForgetClip(TTrackClip&) {}
    // Windows and dialogs of a clip; false where none is shown.
    virtual bool ShowClipEventList(TTrackClip&) { return false; }
    virtual void CloseClipEventWindow(TTrackClip&) {}
    virtual bool EditClipProperties(TTrackClip&) { return false; }
    // A dialog's change of a clip, run as a song edit so that it never waits for a card's
    // render; false, with nothing changed, when edits are refused now.
    virtual bool EditClip(const std::function<void()>& Change)
    {
        Change();
        return true;
    }
    // The wave editor asks to place its selection as a clip.
    virtual void InsertAudioClip(TSeqWave&) {}
    // Whether the song may be edited now (the transport is stopped); says why when not.
    virtual bool CheckStoppedEditAllowed() { return true; }
    // Edit bracket and undo of song edits.
    virtual void MarkEdited() {}
    virtual void WriteUndoImage(TStream&) {}
    // Takes a finished step with its before and after images.
    virtual void AddUndoStep(const std::string& caption, int16_t kind, std::unique_ptr<TMemoryStream> before,
                             std::unique_ptr<TMemoryStream> after)
    {
        (void)caption, (void)kind, (void)before, (void)after;
    }
};

} // namespace song
