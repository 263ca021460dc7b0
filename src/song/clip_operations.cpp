/*
 * Carries out the arrangement's clip commands; those that change the song run as one edit with one
 * undo step. The UndoScope is declared before the EditScope, so the edit closes first, and a
 * refused edit returns false and leaves no step. Commands over a selection walk the tracks through
 * ForEachTrack; where the step opens at the first clip changed, IsOpen tells afterwards whether
 * anything happened. A clip starts at its position plus its start offset, which the split, link
 * and offset code relies on, and a duration of -1 leaves its end open.
 */
#include "song/clip_operations.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "foundation/undo_manager.h"
#include "platform/user_interface.h"
#include "song/edit_scope.h"
#include "song/pattern.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/sequencer_tracks.h"
#include "song/track_clip.h"
#include "song/track_master.h"

namespace song {

ClipOperationHooks& ClipOperations()
{
    // Built on first use, so hooks can be installed from static initialisers too. LinkClips and
    // AutoChop return false while their dialog hook is empty.
    static ClipOperationHooks hooks;
    return hooks;
}

namespace {

bool IsMidiClip(const TTrackClip& clip)
{
    const TPattern* p = clip.Pattern();
    return p && !p->IsAudioPattern();
}

// Every sequencer track in tree order, inside the updates of the track and its clip list.
template <typename F> void ForEachTrack(TTrackMaster& master, F&& visit)
{
    // The updates close in reverse order as each track is left, the clip list before the track. A
    // return inside visit skips to the next track.
    TSequencerTracks& tracks = master.Sequencer().Tracks();
    for (int32_t i = 0; i < tracks.Count(); ++i) {
        TSequencerTrack& track = *tracks.GetTrack(i);
        ListUpdate trackUpdate(track);
        ListUpdate clipsUpdate(track.Clips);
        visit(track);
    }
}

// A clip of the same pattern and position on the clip's track.
TTrackClip* AddSibling(TTrackClip& clip, int32_t offset, int32_t duration)
{
    // The clip must be on a track; both callers check. The piece is set up in full before it joins
    // the list.
    TSequencerTrack& track = *clip.Track();
    auto* piece = new TTrackClip(&track);
    {
        ListUpdate u(*piece);
        piece->SetPatternId(clip.PatternId);
        piece->SetPosition(clip.Position());
        piece->SetStartOffset(offset);
        piece->SetDuration(duration);
    }
    track.Clips.AddUnique(piece);
    return piece;
}

} // namespace

bool SplitClip(TTrackMaster& master, TTrackClip& clip, int32_t tick)
{
    // A cut on either edge would leave an empty piece, so both are refused.
    if (!(clip.Start < tick && tick < clip.End) || !clip.Track()) return false;
    UndoScope undo(master);
    undo.Open("Split Clip", kUndoSplitClip);
    EditScope edit(master);
    if (!edit) {
        undo.Drop();
        return false;
    }
    const int32_t end = clip.End;
    // With position 0, start 480, end 1920 and a cut at 960, the right piece gets offset 960 and
    // duration 960, and the left keeps 480. An open-ended clip hands -1 to the right piece. This
    // must come before SetDuration, which changes the duration tested here.
    AddSibling(clip, tick - clip.Position(), clip.Duration() > 0 ? end - tick : -1);
    clip.SetDuration(tick - clip.Start);
    return true;
}

void CutPatternToClip(TTrackClip& clip)
{
    TPattern& p = *clip.Pattern();
    ListUpdate u(p);
    const int32_t offset = clip.StartOffset();
    if (clip.Duration() >= 0) {
        // With offset 480 and 960 ticks shown of a pattern ending at 1920, 1440 to 1920 is
        // deleted, then 0 to 479, and the event at 480 moves to 0. min and max keep the range in
        // order when the clip outlasts the pattern.
        const int32_t c = offset + (clip.End - clip.Start);
        const int32_t d = p.EndTime();
        p.DeleteEventsInRange(std::min(c, d), std::max(c, d));
    }
    // The event at the offset itself is the first one heard: it stays.
    if (offset > 0) p.DeleteEventsInRange(0, offset - 1);
    p.ShiftAllEvents(-offset);
}

void ResetClipPlacement(TTrackClip& clip)
{
    // Start is saved before the setters move it: position 0 with offset 480 becomes position 480
    // with offset 0. After CutPatternToClip has shifted the events back by the offset, they keep
    // their ticks in the song.
    const int32_t start = clip.Start;
    ListUpdate u(clip);
    clip.SetPosition(start);
    clip.SetStartOffset(0);
    clip.SetDuration(-1);
}

bool RemoveOffsets(TTrackMaster& master)
{
    UndoScope undo(master);
    {
        EditScope edit(master);
        if (!edit) return false;
        std::vector<int32_t> handled;
        ForEachTrack(master, [&](TSequencerTrack& track) {
            for (int32_t i = 0; i < track.Clips.Count(); ++i) {
                TTrackClip& clip = *track.Clips.GetClip(i);
                if (!clip.Selected || !IsMidiClip(clip) || (clip.StartOffset() == 0 && clip.Duration() < 0)) continue;
                undo.Open("Remove Offsets", kUndoRemoveOffsets);
                // Linked clips share a pattern; cutting it again would shift its events twice.
                if (std::find(handled.begin(), handled.end(), clip.PatternId) == handled.end()) {
                    handled.push_back(clip.PatternId);
                    CutPatternToClip(clip);
                }
                ResetClipPlacement(clip);
            }
        });
    }
    if (!undo.IsOpen()) ShowInfoMessage("No clips with offsets in selection.");
    return undo.IsOpen();
}

void LinkToThisClip(TTrackMaster& master)
{
    if (!master.TargetClip) return;
    master.LinkToClipId = master.TargetClip->Id;
    ShowInfoMessage("The clip is set as the link to clip. Select some other clips and execute the LINK command to "
                    "link to this clip.");
}

bool LinkClips(TTrackMaster& master)
{
    // An id below 1 means no clip was chosen. The id outlives the command, so the next call links
    // to the same clip, and one that is no longer found starts the choice again.
    TTrackClip* link = master.LinkToClipId >= 1 ? master.Sequencer().Root().GetClipById(master.LinkToClipId) : nullptr;
    if (!link) {
        if (!master.TargetClip) return false;
        master.LinkToClipId = master.TargetClip->Id;
        ShowInfoMessage("The clip is selected as the 'LINK TO' clip. Select some clips and repeat the command to link "
                        "those clips to the current clip...\r\n\r\nHINT: This is always a two step process. First "
                        "select the link to clip, then repeat the command and all clips in the selection are linked "
                        "to it.");
        return false;
    }
    LinkOptions options;
    const auto& dialog = ClipOperations().LinkDialog;
    if (!dialog || !dialog(master, *link, options)) return false;
    UndoScope undo(master);
    {
        EditScope edit(master);
        if (!edit) return false;
        const int32_t patternId = link->PatternId;
        ForEachTrack(master, [&](TSequencerTrack& track) {
            for (int32_t i = 0; i < track.Clips.Count(); ++i) {
                TTrackClip* clip = track.Clips.GetClip(i);
                if (!clip || clip == link || !clip->Selected) continue;
                if (clip->PatternId == patternId && options.IgnoreLinked) continue;
                undo.Open("Link Clips", kUndoLinkClips);
                const int32_t a = clip->Start;
                ListUpdate u(*clip);
                clip->SetPatternId(patternId);
                if (options.DuplicateOffsets) {
                    // The start stays put: a clip starting at 1920 that takes over an offset of
                    // 480 gets position 1440, and 1440 + 480 is 1920 again.
                    clip->SetPosition(a - link->StartOffset());
                    clip->SetStartOffset(link->StartOffset());
                }
                if (options.DuplicateDurations) clip->SetDuration(link->Duration());
            }
            track.Clips.Pack();
        });
    }
    if (!undo.IsOpen()) ShowInfoMessage("No clips selected for linking. Select one or more clips");
    return undo.IsOpen();
}

bool UnlinkSelectedClips(TTrackMaster& master)
{
    UndoScope undo(master);
    EditScope edit(master);
    if (!edit) return false;
    undo.Open("Unlink Clips", kUndoUnlinkClips);
    bool asked = false, adjust = false, any = false;
    ForEachTrack(master, [&](TSequencerTrack& track) {
        if (!track.HasSelectedClip) return;
        for (int32_t i = 0; i < track.Clips.Count(); ++i) {
            TTrackClip* clip = track.Clips.GetClip(i);
            if (!clip || !clip->Selected || !clip->IsLinked()) continue;
            // Asked at the first linked clip; the answer holds for the rest.
            if (!asked) {
                adjust = ConfirmYesNo("Unlink with adjusted times?");
                asked = true;
            }
            clip->UnlinkWith(adjust);
            any = true;
        }
    });
    if (!any) undo.Drop();
    return any;
}

bool AutoChop(TTrackMaster& master, TTrackClip& clip)
{
    if (!clip.Track()) return false;
    ChopOptions options;
    options.From = master.GetLoopStart();
    options.To = master.GetLoopEnd();
    const auto& dialog = ClipOperations().ChopDialog;
    if (!dialog || !dialog(master, options)) return false;
    UndoScope undo(master);
    undo.Open("Auto Chop", kUndoAutoChop);
    EditScope edit(master);
    if (!edit) {
        undo.Drop();
        return false;
    }
    const int32_t half = options.Step / 2;
    // A step of 0 or less would never reach the end.
    if (options.Step > 0) {
        TTrackClip* previous = &clip;
        // Each piece is offset from the previous one; b just counts them, in 64 bits so that it
        // cannot wrap. From 0, To 3840, Step 480 and a clip without offset give four pieces at
        // offsets 960, 1920, 2880 and 3840, each 240 long.
        for (int64_t b = options.From; b < options.To; b += 2 * int64_t(options.Step))
            previous = AddSibling(clip, TickSum(previous->StartOffset(), 2 * int64_t(options.Step)), half);
    }
    clip.SetDuration(half);
    return true;
}

bool InsertNewClip(TTrackMaster& master, int32_t tick)
{
    TSequencerTrack* track = master.GetCurrentTrack();
    if (!track) {
        ShowInfoMessage("No track is active. Click on a track to make it active.");
        return false;
    }
    // These checks serve the command; InsertNewClipAt relies on its EditScope alone.
    if (master.Sequencer().Playing || master.Sequencer().Recording) {
        ShowInfoMessage("Not while recording or playing");
        return false;
    }
    return InsertNewClipAt(master, *track, tick);
}

bool InsertNewClipAt(TTrackMaster& master, TSequencerTrack& track, int32_t tick)
{
    UndoScope undo(master);
    EditScope edit(master);
    if (!edit) return false;
    undo.Open("Insert New Clip", kUndoInsertNewClip);
    TTrackClip* clip = track.AddClipAt(tick, -1);
    if (TPattern* p = clip->Pattern()) p->SetName("");
    return true;
}

} // namespace song
