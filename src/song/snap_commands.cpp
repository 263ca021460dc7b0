/*
 * Applies snap values to the song: a clicked menu tag becomes a setting or a clip move, and the
 * align commands move the loop ends. The rounding is left to SnapTick, SnapRange and
 * AlignLoopRange, which work on plain copies of the loop ends; SetLoopRange then writes the
 * result. Dialogs run before the value they ask for is used, so a cancelled one changes nothing
 * further, though SelectClip has selected its clip by then.
 */
#include "song/snap_commands.h"

#include <memory>

#include "foundation/settings.h"
#include "song/dialog_launcher.h"
#include "song/edit_dialogs.h"
#include "song/meter_keys.h"
#include "song/sequencer.h"
#include "song/snap_codes.h"
#include "song/track_clip.h"
#include "song/track_master.h"

namespace song {

namespace {

constexpr int32_t kUndoSnapClipStart = 56;

// The clip's flag is set after the whole tree is cleared, and the master's list is collected last,
// when the flags are final.
void SelectOnly(TTrackMaster& master, TTrackClip& clip)
{
    master.Sequencer().Root().SelectAllClips(false);
    clip.SetSelected(true);
    master.CollectSelectedClips(*master.SelectedClips());
}

bool AskSnap(int32_t& value, int32_t tpqn) { return ExecuteSeqSnapDialog(value, tpqn); }

} // namespace

bool ApplySnapTag(TTrackMaster& master, SnapHandler handler, int32_t tag)
{
    const int32_t tpqn = master.Sequencer().TicksPerQuarter();
    int32_t current = 0;
    switch (handler) {
    case SnapHandler::Selection:
        current = master.View.SelectionSnap;
        break;
    case SnapHandler::ClipEdge:
        current = master.View.ClipEdgeSnap;
        break;
    case SnapHandler::DrawNoteLength:
        current = master.DrawNoteLength;
        break;
    case SnapHandler::ClipStart:
        // Checked before decoding, so that no dialog opens when there is no clip to move.
        if (!master.TargetClip) return false;
        break;
    }
    int32_t value = current;
    if (!DecodeSnapTag(handler, tag, tpqn, current, value)) return false;
    switch (handler) {
    case SnapHandler::Selection:
        // Choosing the snap already in use counts as no change: the views get no update and the
        // caller gets false.
        if (value == master.View.SelectionSnap) return false;
        master.View.SelectionSnap = value;
        master.Sequencer().PostToViews(kViewUpdate);
        return true;
    case SnapHandler::ClipEdge:
        master.View.ClipEdgeSnap = value;
        return true;
    case SnapHandler::DrawNoteLength:
        master.SetDrawNoteLength(value);
        return true;
    case SnapHandler::ClipStart: {
        // A refused edit leaves before an undo step exists. Once begun, the edit is ended before
        // the step is handed over, so nothing between may return early.
        if (!master.BeginEdit()) return false;
        auto step = master.BeginUndo("Snap Clip Start", kUndoSnapClipStart);
        master.TargetClip->SnapStart(value);
        master.EndEdit();
        master.EndUndo(std::move(step));
        return true;
    }
    }
    return false;
}

void AlignLoop(TTrackMaster& master, int32_t what, bool startToNearest, bool endToNearest)
{
    TSequencer& seq = master.Sequencer();
    int32_t start = seq.LoopStart, end = seq.LoopEnd;
    if (!AlignLoopRange(*seq.MeterKeys(), what, startToNearest, endToNearest, start, end)) return;
    master.SetLoopRange(start, end);
    seq.PostToViews(kViewUpdate);
}

namespace {
// The grid last chosen for the align commands; false on cancel.
bool AlignGrid(TTrackMaster& master, int32_t& value)
{
    const int32_t tpqn = master.Sequencer().TicksPerQuarter();
    value = IniReadInt("TMASTER", "SNAPSELX", tpqn);
    if (!AskSnap(value, tpqn)) return false;
    // Stored only after the dialog is accepted. The start, end and both-ends commands share this
    // entry, so each one opens with the grid last used by any of them.
    IniWriteInt("TMASTER", "SNAPSELX", value);
    return true;
}
} // namespace

namespace {
// One loop end snapped to the chosen grid.
bool AlignOneEnd(TTrackMaster& master, bool start)
{
    int32_t value = 0;
    if (!AlignGrid(master, value)) return false;
    TSequencer& seq = master.Sequencer();
    const auto snap = [&](int32_t t) { return SnapTick(*seq.MeterKeys(), seq.TicksPerQuarter(), t, value); };
    // SetLoopRange takes both ends, so the one not being aligned is passed back with its present
    // value.
    master.SetLoopRange(start ? snap(seq.LoopStart) : seq.LoopStart.Get(),
                        start ? seq.LoopEnd.Get() : snap(seq.LoopEnd));
    seq.PostToViews(kViewUpdate);
    return true;
}
} // namespace

bool AlignStart(TTrackMaster& master) { return AlignOneEnd(master, true); }
bool AlignEnd(TTrackMaster& master) { return AlignOneEnd(master, false); }

bool AlignStartAndEnd(TTrackMaster& master)
{
    int32_t value = 0;
    if (!AlignGrid(master, value)) return false;
    TSequencer& seq = master.Sequencer();
    int32_t from = seq.LoopStart, to = seq.LoopEnd;
    // Widening is on here: a loop whose ends snap to the same line gets one grid step, so 480 to
    // 480 on a grid of 480 becomes 480 to 960.
    SnapRange(*seq.MeterKeys(), seq.TicksPerQuarter(), from, to, true, value);
    master.SetLoopRange(from, to);
    seq.PostToViews(kViewUpdate);
    return true;
}

bool AlignSelectionDialog(TTrackMaster& master)
{
    AlignChoice choice;
    if (!Launch(EditDialogs().AlignSelection, choice)) return false;
    AlignLoop(master, choice.What, choice.StartToNearest, choice.EndToNearest);
    return true;
}

void SelectClip(TTrackMaster& master, int32_t clipId, int32_t mode)
{
    TTrackClip* clip = master.Sequencer().Root().GetClipById(clipId);
    if (!clip) return;
    master.BeginRefreshLock();
    SelectOnly(master, *clip);
    master.LoopToClips();
    // The lock is released before a dialog can open below.
    master.EndRefreshLock();
    if (mode == 1) AlignSelectionDialog(master);
    if (mode == 2) AlignStartAndEnd(master);
}

void SelectClipLogical(TTrackMaster& master, int32_t clipId)
{
    TTrackClip* clip = master.Sequencer().Root().GetClipById(clipId);
    if (!clip) return;
    // Pending clip changes first, so that the clip's extents are current.
    master.ProcessChanges();
    TMeterKeys& keys = *master.Sequencer().MeterKeys();
    // The start goes down to its bar, the end to the nearest bar line: with bars of 1920 ticks, a
    // clip from 2000 to 5000 gives a loop from 1920 to 5760, as 5000 is past the middle, 4800.
    const int32_t a = FloorBar(keys, clip->GetStart());
    const int32_t b = NearestBar(keys, clip->GetEnd());
    SelectOnly(master, *clip);
    master.SetLoopRange(a, b);
}

} // namespace song
