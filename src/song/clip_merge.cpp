/*
 * Merges clips track by track, copying the events of the candidates into one pattern and deleting
 * the clips they came from. The work runs between BeginEdit and EndEdit, and the undo step opens
 * just before the first change, so a call that finds nothing to merge leaves no step. Removed
 * clips leave null slots, which keep the loop index valid until the track is packed.
 */
#include "song/clip_merge.h"

#include <memory>

#include "foundation/undo_manager.h"
#include "platform/user_interface.h"
#include "song/event_record.h"
#include "song/pattern.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/sequencer_tracks.h"
#include "song/track_clip.h"
#include "song/track_master.h"

namespace song {

namespace {

bool IsCandidate(const TTrackClip& clip, bool useMergeMarks)
{
    const TPattern* p = clip.Pattern();
    return p && !p->IsAudioPattern() && (useMergeMarks ? clip.MergeMark : clip.Selected);
}

// Clones of the clip's events in its visible part into the list, timed from start.
void CopyVisibleEvents(const TTrackClip& clip, TPattern& into, int32_t start)
{
    const TPattern& from = *clip.Pattern();
    for (int32_t i = 0; i < from.Count(); ++i) {
        const TEventRecord* e = from.Event(i);
        // Event times count from the clip's position. With position 1000 and start 960, an event
        // at 200 sounds at 1200 and is copied to 240. Events exactly on Start or End are included.
        const int32_t t = TickSum(e->Time, clip.Position());
        if (t < clip.Start || t > clip.End) continue;
        TEventRecord* copy = CloneEventRecord(*e);
        copy->Time = t - start;
        into.Add(copy);
    }
}

} // namespace

bool MergeClips(TTrackMaster& master, bool createUndo, bool useMergeMarks, bool newPattern, TTrackClip* destination)
{
    if (!master.BeginEdit()) return false;
    std::unique_ptr<TundoRedo> undo;
    bool any = false;
    TSequencerTracks& tracks = master.Sequencer().Tracks();
    for (int32_t i = 0; i < tracks.Count(); ++i) {
        TSequencerTrack& track = *tracks.GetTrack(i);
        // Starts over per track: without a destination the track's first candidate becomes the
        // target, and a lone candidate changes nothing.
        TTrackClip* d = destination;
        TPattern* merged = nullptr;
        bool made = false, rewritten = false;
        for (int32_t c = 0; c < track.Clips.Count(); ++c) {
            TTrackClip* clip = track.Clips.GetClip(c);
            if (!clip || clip == d || !IsCandidate(*clip, useMergeMarks)) continue;
            if (!d) {
                d = clip;
                continue;
            }
            if (createUndo && !undo) undo = master.BeginUndo("Merge Clips", kUndoMergeClips);
            if (!merged) {
                made = newPattern || !d->Pattern();
                merged = made ? master.Patterns().AddPattern(-1) : d->Pattern();
            }
            merged->BeginUpdate();
            // A fresh pattern needs the target's own events first; the count test keeps them from
            // being copied again for the next clip.
            if (merged->Count() == 0 && newPattern && d->Pattern()) CopyVisibleEvents(*d, *merged, d->Start);
            CopyVisibleEvents(*clip, *merged, d->Start);
            merged->Changed();
            merged->NotesChanged();
            merged->EndUpdate();
            if (!rewritten && merged->Count() > 0) {
                // Copies are timed from Start, so the clip must sit there with no offset. Start is
                // read first because the setters can move it.
                const int32_t start = d->Start;
                d->BeginUpdate();
                d->SetStartOffset(0);
                d->SetPosition(start);
                d->SetDuration(-1);
                if (merged != d->Pattern()) d->SetPattern(merged);
                d->EndUpdate();
                rewritten = true;
            }
            track.Clips.SetClip(c, nullptr);
            delete clip;
            any = true;
        }
        // No event was copied, so the target kept its old pattern and the new one is unused.
        if (made && !rewritten) {
            master.Patterns().RemoveItem(merged);
            delete merged;
        }
        track.Clips.Pack();
    }
    master.EndEdit();
    if (undo)
        master.EndUndo(std::move(undo));
    else if (!useMergeMarks)
        ShowInfoMessage("No clips selected for merging. Select two or more clips per track where clips must be merged");
    return any;
}

} // namespace song
