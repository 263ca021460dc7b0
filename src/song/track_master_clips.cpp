/*
 * Carries out requests on clips: placing a wave as a new clip, opening the clip dialogs and event
 * list, and running a caller's change inside an edit. Changes go through an edit scope, and
 * nothing is altered when that scope is refused. The event list window is reached through hooks
 * that may be unset.
 */
#include "song/track_master.h"

#include <algorithm>

#include "audiofiles/wave_document.h"
#include "platform/user_interface.h"
#include "song/arrangement_choices.h"
#include "song/audio_pattern.h"
#include "song/dialog_launcher.h"
#include "song/edit_scope.h"
#include "song/seq_waves.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/sequencer_tracks.h"
#include "song/song_hooks.h"
#include "song/track_clip.h"

// The clip requests the pool and the clip windows make of the master.

namespace song {

bool InsertAudioClip(TTrackMaster& master, TSeqWave& wave)
{
    TSequencer& seq = master.Sequencer();
    if (seq.Tracks().Count() == 0) {
        ShowInfoMessage("No tracks! Add an Audio Channel plugin in the synth first...");
        return false;
    }
    InsertAudioClipChoice c;
    c.Time = seq.PlayTick;
    if (!ExecuteInsertAudioClipDialog(master, c)) return false;
    if (c.Track < 1 || c.Track > seq.Tracks().Count()) return false;
    // Scopes close in reverse order, so the edit ends before the undo scope does. The step is
    // opened only once the edit is accepted, so a refusal leaves none open.
    UndoScope undo(master);
    EditScope edit(master);
    if (!edit) return false;
    undo.Open("Insert Audio Clip", kUndoInsertAudioClip);
    TTrackClip* clip = seq.Tracks().GetTrack(c.Track - 1)->AddClipAt(c.Time, int32_t(wave.Id));
    if (TAudioPattern* audio = clip->AudioPattern(); audio && wave.File) {
        audio->SetRegion(int32_t(wave.File->FSelStart.load()), int32_t(wave.File->FSelEnd.load()));
        audio->SetUseRegion(true);
    }
    clip->Recalculate();
    if (c.Advance) {
        // A snap of at least 1 keeps the division valid. The end rounds to the nearest multiple:
        // with snap 120, 1000 gives 1060 / 120 = 8, so 960. The 64-bit sum cannot overflow before
        // the clamp.
        const int32_t snap = std::max(c.Snap, 1);
        const int64_t next = int64_t(seq.PlayTick) + (clip->End - clip->Start);
        seq.PlayTick = int32_t(std::clamp<int64_t>((next + snap / 2) / snap * snap, 0, seq.MaxTick()));
        seq.PostToViews(kViewPosition);
    }
    return true;
}

} // namespace song

bool TTrackMaster::EditClipProperties(TTrackClip& clip) { return ExecuteClipPropertiesDialog(clip); }
bool TTrackMaster::EditClip(const std::function<void()>& Change)
{
    const song::EditScope edit(*this);
    if (!edit) return false;
    Change();
    return true;
}
void TTrackMaster::ForgetClip(TTrackClip& clip)
{
    // Compares addresses, so a target pointing at another clip stays.
    if (&clip == TargetClip) TargetClip = nullptr;
}
void TTrackMaster::InsertAudioClip(TSeqWave& wave) { song::InsertAudioClip(*this, wave); }
bool TTrackMaster::ShowClipEventList(TTrackClip& clip)
{
    return song::Hooks().ShowClipEventList && song::Hooks().ShowClipEventList(Sequencer(), clip);
}
void TTrackMaster::CloseClipEventWindow(TTrackClip& clip)
{
    if (song::Hooks().CloseClipEventList) song::Hooks().CloseClipEventList(clip);
}
