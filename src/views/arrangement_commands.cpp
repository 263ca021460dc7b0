/*
 * Runs the arrangement's menu commands on the track master. ExecuteCommand sorts a code into one
 * of four groups, and the group's method applies it to the target track, the target clip, the view
 * or the edit tools. Direct edits declare an UndoScope before an EditScope, so the edit closes
 * first and the undo step is completed after it. Cut, copy and delete share CopyRange, where a
 * delete is a copy whose output is thrown away. Dialogs that can be cancelled mostly come before
 * the edit begins.
 */
#include "views/arrangement_commands.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <memory>
#include <utility>

#include "audiofiles/wave_document.h"
#include "foundation/file_utils.h"
#include "foundation/settings.h"
#include "foundation/streams.h"
#include "foundation/text_conversions.h"
#include "platform/user_interface.h"
#include "playback/step_recording.h"
#include "playback/track_freezing.h"
#include "song/arrangement_choices.h"
#include "song/audio_pattern.h"
#include "song/clip_merge.h"
#include "song/clip_operations.h"
#include "song/criteria_match.h"
#include "song/dialog_launcher.h"
#include "song/edit_scope.h"
#include "song/rack_interface.h"
#include "song/seq_clipboard.h"
#include "song/seq_waves.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/sequencer_tracks.h"
#include "song/snap_commands.h"
#include "song/song_hooks.h"
#include "song/track_clip.h"
#include "song/track_master.h"

namespace song {

namespace {

// The shift steps of the note-value rows, as divisors of a whole note (4 quarters).
constexpr int32_t kShiftDivisors[] = {1, 2, 4, 8, 12, 16, 24, 32, 48};

// A limiter record of the tool reset to its defaults and edited by the user; false on cancel.
bool AskCriteria(TSequencer& seq, int32_t tool, LimiterCriteria& criteria)
{
    InitLimiterCriteria(tool, criteria);
    return ExecuteEventLimiter(tool, criteria, &seq);
}

// The returned filter refers to the caller's criteria and sequencer, so both must outlive it.
// Callers keep the criteria in a local declared ahead of the filter.
ClipboardFilter FilterOf(TSequencer& seq, const LimiterCriteria& criteria)
{
    ClipboardFilter f;
    f.Passes = [&seq, &criteria](const TEventRecord& e) { return EventMatchesCriteria(seq, criteria, e); };
    f.Tempo = criteria.IncludeTempo != 0;
    f.MeterKeys = criteria.IncludeMeterKey != 0;
    f.Markers = criteria.IncludeMarkers != 0;
    return f;
}

CopyOptions LoopRangeOptions(TSequencer& seq)
{
    CopyOptions o;
    // The loop may be stored back to front: LoopStart 1920 and LoopEnd 480 give the range 480 to
    // 1920.
    o.Start = std::min(seq.LoopStart, seq.LoopEnd);
    o.End = std::max(seq.LoopStart, seq.LoopEnd);
    return o;
}

// Patterns a failed clip read left behind, from the first index the read could have added.
void DropUnusedPatternsFrom(TPatternList& patterns, int32_t first)
{
    {
        // Slots are emptied rather than removed, so the indexes hold still during the loop. Pack
        // closes the gaps once this update has ended.
        ListUpdate u(patterns);
        for (int32_t i = first; i < patterns.Count(); ++i) {
            TPattern* p = patterns.GetPattern(i);
            // A pattern that some clip uses stays, even when it lies beyond the first index.
            if (!p || p->Clips.Count() > 0) continue;
            p->EndUpdate(); // it leaves the bracket it was opened in
            // The slot is cleared before the delete, so the list does not keep a pointer to a
            // freed pattern.
            patterns.SetPatternAt(i, nullptr);
            delete p;
        }
    }
    patterns.Pack();
}

// The clipboard is on disk before anything is cut, so a write that fails loses nothing.
bool CopyThenCut(TTrackMaster& master, const CopyOptions& o)
{
    // The first pass runs with the three delete flags off and just writes the clipboard. A plain
    // copy ends there.
    CopyOptions copy = o;
    copy.DeleteEvents = copy.DeleteClipSections = copy.DeleteSpace = false;
    if (!CopyToClipboard(master, copy)) {
        ShowErrorMessage("The clipboard could not be written; nothing was copied or cut.");
        return false;
    }
    if (o.DeleteEvents || o.DeleteClipSections || o.DeleteSpace) {
        TMemoryStream scratch;
        // The second pass does the cutting, as a side effect of CopyRange with the caller's flags;
        // what it writes is not needed.
        CopyRange(master, scratch, o);
    }
    return true;
}

void WritePoolAndTree(TTrackMaster& master, TStream& s)
{
    // The id list goes before the tree, and is left out when there is no pool. LoadClip writes
    // both its undo and its redo stream through here, which keeps their layouts alike.
    if (const TSeqWaves* pool = master.Sequencer().AudioPool()) pool->WriteIdList(s);
    master.SaveToStream(s);
}

} // namespace

ArrangementCommands::ArrangementCommands(TTrackMaster& master, PlayClock* clock)
    : master_(master), clock_(clock), tools_(master.Sequencer(), master)
{
}

TMenuItemModel::TClick ArrangementCommands::ClickHandler()
{
    // The handler holds a bare pointer to this object, so a menu using it must not be clicked
    // after the object is gone.
    return [this](const TMenuItemModel& item) { CommandClick(item); };
}

void ArrangementCommands::ExecuteCommand(int32_t code)
{
    enum class Group { Track, Clip, View, Edit };
    // Maps codes to groups. A new command outside the clip group needs a row here, or it ends up
    // in ClipCommand.
    static constexpr struct {
        int32_t code;
        Group group;
    } kGroups[] = {
        {kCmdInsertTrack, Group::Track},
        {kCmdInsertFolder, Group::Track},
        {kCmdDeleteTrack, Group::Track},
        {kCmdDuplicateTrack, Group::Track},
        {kCmdPluginEditor, Group::Track},
        {kCmdEnabled, Group::Track},
        {kCmdFreeze, Group::Track},
        {kCmdUnfreeze, Group::Track},
        {kCmdUnfreezeAll, Group::Track},
        {kCmdColors, Group::View},
        {kCmdTrackControls, Group::View},
        {kCmdMarkers, Group::View},
        {kCmdMeterKeys, Group::View},
        {kCmdClipEdgeAdjust, Group::View},
        {kCmdAlignStartAndEnd, Group::View},
        {kCmdAlignStart, Group::View},
        {kCmdAlignEnd, Group::View},
        {kCmdAlignBarsBeats, Group::View},
        {kCmdSafeLoop, Group::View},
        {kCmdTranspose, Group::Edit},
        {kCmdScaleVelocities, Group::Edit},
        {kCmdQuantize, Group::Edit},
        {kCmdRandomize, Group::Edit},
        {kCmdLengthPercent, Group::Edit},
        {kCmdLengthFixed, Group::Edit},
        {kCmdInterpolate, Group::Edit},
        {kCmdThinData, Group::Edit},
        {kCmdForceToKey, Group::Edit},
        {kCmdCut, Group::Edit},
        {kCmdCopy, Group::Edit},
        {kCmdPaste, Group::Edit},
        {kCmdDelete, Group::Edit},
        {kCmdSelectAll, Group::Edit},
        {kCmdDeleteClips, Group::Edit},
        {kCmdHarmonize, Group::Edit},
        {kCmdNoteDelay, Group::Edit},
    };
    // Codes missing from the table count as clip commands, and ClipCommand ignores those it does
    // not know.
    Group group = Group::Clip;
    for (const auto& g : kGroups)
        if (g.code == code) group = g.group;
    switch (group) {
    case Group::Track:
        TrackCommand(code);
        break;
    case Group::View:
        ViewCommand(code);
        break;
    case Group::Edit:
        EditCommand(code);
        break;
    case Group::Clip:
        ClipCommand(code);
        break;
    }
}

void ArrangementCommands::TrackCommand(int32_t code)
{
    TSequencerTrack* track = master_.TargetTrack;
    // These three work without a target track, so they are handled before the null test; the
    // commands in the second switch need the track.
    switch (code) {
    case kCmdInsertTrack:
        InsertTracks();
        return;
    case kCmdFreeze:
        FreezeTracks();
        return;
    case kCmdUnfreezeAll:
        master_.UnfreezeAllTracks();
        return;
    default:
        break;
    }
    if (!track) return;
    switch (code) {
    case kCmdInsertFolder: {
        // Declared before the edit scope so that it is destroyed after it. If the edit is refused,
        // the return comes before Open and no undo step is begun.
        UndoScope undo(master_);
        EditScope edit(master_);
        if (!edit) return;
        undo.Open("Insert Folder", kUndoInsertFolder);
        master_.InsertFolder(track);
        break;
    }
    case kCmdDeleteTrack: {
        UndoScope undo(master_);
        EditScope edit(master_);
        if (!edit) return;
        undo.Open("Delete Track", kUndoDeleteTrack);
        // Both targets are cleared first, because they may point at the track or one of its clips.
        // The local pointer still names the track to delete.
        master_.TargetTrack = nullptr;
        master_.TargetClip = nullptr;
        master_.DeleteTrack(track);
        break;
    }
    case kCmdDuplicateTrack: {
        UndoScope undo(master_);
        EditScope edit(master_);
        if (!edit) return;
        undo.Open("Duplicate Track", kUndoDuplicateTrack);
        // The answer just decides whether the contents come along; the track is duplicated either
        // way.
        master_.DuplicateTrack(*track, ConfirmYesNo("With clips and events?"));
        break;
    }
    case kCmdPluginEditor:
        // Other track types have no plugin editor to show, so the command does nothing for them.
        if (track->TrackType == ttSynth) track->ShowPluginEditor();
        break;
    case kCmdEnabled:
        track->SetEnabled(track->Enabled == 0);
        // No undo step, but the song's file keeps it: the quit must offer to save.
        master_.Sequencer().Modified = true;
        break;
    case kCmdUnfreeze:
        master_.UnfreezeTrack();
        break;
    default:
        break;
    }
}

void ArrangementCommands::InsertTracks()
{
    std::string text = "1";
    if (!AskText("Insert Track/s", "Enter number of tracks...", text)) return;
    int32_t n = SafeStrToInt(text);
    // Zero and negative numbers count as one track, so "-3" inserts one.
    if (n <= 0) n = 1;
    // The limit is tested before the undo step opens. The message spells out its own number, so a
    // change of the constant needs a change of the text.
    if (n > kMaxInsertTracks) {
        ShowInfoMessage("Max 50 tracks can be inserted at one time");
        return;
    }
    UndoScope undo(master_);
    EditScope edit(master_);
    if (!edit) return;
    undo.Open("Insert Track/s", kUndoInsertTracks);
    // TargetTrack is read again on each pass and may be null here, since TrackCommand calls this
    // method ahead of its null test.
    for (int32_t i = 0; i < n; ++i)
        master_.InsertTrack(master_.TargetTrack);
}

void ArrangementCommands::ClipCommand(int32_t code)
{
    TTrackMaster& m = master_;
    TSequencer& seq = m.Sequencer();
    // The commands on the target track.
    switch (code) {
    case kCmdNewClip:
        NewClipDialog();
        return;
    case kCmdLoadClip:
        if (m.TargetTrack) LoadClip({}, seq.PlayTick);
        return;
    case kCmdMergeClips:
        if (m.TargetTrack) MergeClips(m, true, false, true, nullptr);
        return;
    case kCmdLink:
        if (m.TargetTrack) LinkClips(m);
        return;
    case kCmdLinkToThisClip:
        if (m.TargetTrack) LinkToThisClip(m);
        return;
    case kCmdUnlinkClips:
        // Works on the selected clips, so it asks for no target track.
        UnlinkSelectedClips(m);
        return;
    default:
        break;
    }
    TTrackClip* clip = m.TargetClip;
    // The commands from here on act on one clip and do nothing without it.
    if (!clip) return;
    switch (code) {
    case kCmdEditClip:
        seq.Tracks().OpenClipEditor(clip->Id);
        break;
    case kCmdDeleteClip: {
        // Looked up before any scope opens: a clip without a track cannot be removed, and then no
        // undo step should begin.
        TSequencerTrack* track = clip->Track();
        if (!track) return;
        UndoScope undo(m);
        EditScope edit(m);
        if (!edit) return;
        undo.Open("Delete Clip", kUndoDeleteClip);
        // Cleared before the removal, so the master does not go on naming a clip that has left its
        // track.
        m.TargetClip = nullptr;
        track->RemoveClip(clip);
        break;
    }
    case kCmdSplit:
        SplitClip(m, *clip, seq.PlayTick);
        break;
    case kCmdSaveClip:
        clip->SaveDialog();
        break;
    case kCmdClipProperties: {
        // Completed whatever the dialog answers: the dialog edits inside the clip's update.
        UndoScope undo(m);
        undo.Open("Edit Clip Properties", kUndoClipProperties);
        clip->EditProperties();
        break;
    }
    case kCmdResetOffsets: {
        UndoScope undo(m);
        EditScope edit(m);
        if (!edit) return;
        undo.Open("Reset Clip Offsets", kUndoResetOffsets);
        // Brackets the two setters, so the clip takes the offset and the duration as one change.
        ListUpdate u(*clip);
        clip->SetStartOffset(0);
        clip->SetDuration(-1);
        break;
    }
    case kCmdUnlinkClip: {
        UndoScope undo(m);
        EditScope edit(m);
        if (!edit) return;
        undo.Open("Unlink Clip", kUndoUnlinkClip);
        // When the clip was not unlinked, the opened step is dropped, so the undo list gains no
        // entry that changes nothing.
        if (!clip->UnlinkAsk()) undo.Drop();
        break;
    }
    case kCmdEditAudio:
        // A negative WaveId means no wave is assigned, and there is nothing to edit.
        if (auto* audio = clip->AudioPattern(); audio && audio->WaveId >= 0) audio->EditWave();
        break;
    case kCmdEventList:
        OpenClipWindow(clip->Id);
        break;
    case kCmdRemoveOffsets:
        RemoveOffsets(m);
        break;
    case kCmdAutoChop:
        AutoChop(m, *clip);
        break;
    case kCmdSelectInComposer:
        // A null groove asks ComposeClip to select the clips first; the two groove commands below
        // pass a text and skip that part.
        ComposeClip(*clip, nullptr);
        break;
    case kCmdComposeNewGroove:
        if (ComposerVisible()) ComposeClip(*clip, "");
        break;
    case kCmdComposePreviousGroove:
        if (ComposerVisible()) ComposeClip(*clip, "last");
        break;
    default:
        break;
    }
}

bool ArrangementCommands::ComposerVisible() const
{
    // Without the hook the composer counts as hidden, which turns both groove commands into
    // no-ops.
    return Hooks().ComposerShown && Hooks().ComposerShown(master_);
}

void ArrangementCommands::ComposeClip(TTrackClip& clip, const char* groove)
{
    if (!Hooks().ComposeClip) return;
    // Just the plain selection command refuses audio clips and changes the clip selection. With a
    // groove text, the selection stays as it is and the hook is called directly.
    if (!groove) {
        if (clip.AudioPattern()) {
            ShowInfoMessage("Cannot compose for audio clips");
            return;
        }
        // The clips of the track in the loop are what the composer works on.
        TSequencer& seq = master_.Sequencer();
        // The whole song is deselected first, so that clips on other tracks do not remain part of
        // the selection.
        seq.Root().SelectAllClips(false);
        if (clip.Track()) clip.Track()->SelectClipsInRange(master_.GetLoopStart(), master_.GetLoopEnd(), 0, true);
    }
    Hooks().ComposeClip(master_, clip, groove);
}

void ArrangementCommands::OpenClipWindow(int32_t clipId)
{
    TSequencer& seq = master_.Sequencer();
    // The result is null when no factory is set, when the factory returns null, or when the window
    // is not a ClipEditor. All three cases fall back to the clip's own event window.
    auto* window =
        seq.OnCreateWindow ? dynamic_cast<ClipEditor*>(seq.OnCreateWindow(SongWindowKind::EventList, seq)) : nullptr;
    if (!window) {
        // No event-list window kind: the clip's own event window.
        if (TTrackClip* clip = seq.Root().GetClipById(clipId)) clip->ShowEventList();
        return;
    }
    // The id is set before the refresh, so the window is filled from this clip by the time it is
    // shown.
    window->SetClipId(clipId);
    window->RefreshWindow();
    window->ShowWindow();
}

void ArrangementCommands::ViewCommand(int32_t code)
{
    TSequencer& seq = master_.Sequencer();
    switch (code) {
    case kCmdTrackControls:
        master_.SetShowTrackControls(master_.View.ShowTrackControls == 0);
        break;
    case kCmdMarkers:
        seq.Markers().Edit();
        // Sent whether or not the dialog changed anything, as no result is looked at; the same
        // holds for the meter and key list.
        NotifySongChanged(seq);
        break;
    case kCmdMeterKeys:
        Launch(Launcher().ExecuteMeterKeyList, seq);
        NotifySongChanged(seq);
        break;
    case kCmdClipEdgeAdjust:
        master_.SetClipEdgeAdjust(master_.View.ClipEdgeAdjust == 0);
        break;
    case kCmdAlignStartAndEnd:
        AlignStartAndEnd(master_);
        break;
    case kCmdAlignStart:
        AlignStart(master_);
        break;
    case kCmdAlignEnd:
        AlignEnd(master_);
        break;
    case kCmdAlignBarsBeats:
        AlignSelectionDialog(master_);
        break;
    case kCmdSafeLoop:
        seq.SafeLoop = !seq.SafeLoop;
        // Written to the settings at once, so the switch does not depend on the song being saved.
        IniWriteBool("SEQX", "SAFELOOP", seq.SafeLoop);
        break;
    default:
        // The colours window belongs to the arrangement's window.
        break;
    }
}

void ArrangementCommands::EditCommand(int32_t code)
{
    EditTools& t = tools_;
    switch (code) {
    case kCmdTranspose:
        t.Transpose();
        break;
    case kCmdScaleVelocities:
        t.ScaleVelocities();
        break;
    case kCmdQuantize:
        t.Quantize();
        break;
    case kCmdRandomize:
        t.RandomizeEvents();
        break;
    case kCmdLengthPercent:
        t.ScaleLengths();
        break;
    case kCmdLengthFixed:
        t.SetFixedNoteLengths();
        break;
    case kCmdInterpolate:
        t.Interpolate();
        break;
    case kCmdThinData:
        t.ThinControllerData();
        break;
    case kCmdForceToKey:
        t.ForceToKey();
        break;
    case kCmdCut:
    case kCmdCopy:
        // Both codes share the dialog; the flag tells it which of the two was asked for.
        CutCopyDialog(code == kCmdCut);
        break;
    case kCmdPaste:
        PasteDialog();
        break;
    case kCmdDelete:
        DeleteDialog();
        break;
    case kCmdSelectAll:
        SelectAll(master_);
        break;
    case kCmdDeleteClips:
        // Mode 0 takes the default branch of DeleteLoopRange, which removes clip sections and
        // leaves DeleteEvents unset.
        DeleteLoopRange(0);
        break;
    case kCmdHarmonize:
        t.Harmonize();
        break;
    case kCmdNoteDelay:
        t.MidiDelay();
        break;
    default:
        break;
    }
}

// ---- clip files ----

bool ArrangementCommands::LoadClip(const std::string& fileName, int32_t tick)
{
    TSequencerTrack* track = master_.TargetTrack;
    if (!track) return false;
    // Held outside the inner block because the redo stream is written after the edit scope has
    // closed. A return from within the block destroys the object before it reaches EndUndo, so a
    // failed or cancelled load leaves no undo step.
    std::unique_ptr<TundoRedo> undo;
    {
        EditScope edit(master_);
        if (!edit) return false;
        undo = master_.BeginUndo("Load Clip", kUndoLoadClip);
        // The undo snapshot must be taken before the clip or its patterns change anything.
        WritePoolAndTree(master_, *undo->UndoStream);
        std::string name = fnd::TrimBlanks(fileName);
        auto clip = std::make_unique<TTrackClip>(track);
        // An empty or blank file name means the user is asked; an empty answer cancels the load.
        if (name.empty()) name = clip->AskLoadFileName();
        if (name.empty()) return false;

        TPatternList& patterns = master_.Patterns();
        // Reading a clip can append patterns. The count from before the read tells the cleanup
        // where those begin.
        const int32_t patternCount = patterns.Count();
        int64_t read = 0;
        std::string why = "it is not a clip file";
        std::error_code ec;
        // The calls that take an error code report trouble without throwing. If the size cannot be
        // read, the result is not 0, and the loader itself finds out what is wrong.
        if (!std::filesystem::is_regular_file(name, ec)) {
            why = "it does not exist";
        } else if (std::filesystem::file_size(name, ec) == 0) {
            why = "it is empty";
        } else {
            try {
                // Exceptions become the reason shown to the user. A read that returns 0 without
                // throwing keeps the default text, "it is not a clip file".
                read = clip->LoadFromFile(name, tick);
            } catch (const std::exception& e) {
                why = e.what();
                read = 0;
            }
        }
        if (read <= 0) {
            // The clip goes first: while it exists, its pattern may still count it as a user, and
            // the cleanup would keep that pattern.
            clip.reset();
            DropUnusedPatternsFrom(patterns, patternCount);
            ShowErrorMessage("Could not load the clip \"" + name + "\": " + why + ".");
            return false;
        }
        // The track's clip list takes the clip over from here on, hence the release.
        track->Clips.Add(clip.release());
    }
    // The redo snapshot is written after the edit has closed, so it holds the finished state.
    WritePoolAndTree(master_, *undo->RedoStream);
    master_.EndUndo(std::move(undo));
    return true;
}

// ---- cut, copy, delete and paste ----

bool ArrangementCommands::CutCopyDialog(bool cut)
{
    TSequencer& seq = master_.Sequencer();
    if (!tools_.HasTracks()) return false;
    tools_.SyncEditTarget();
    // A selection in the edit target settles the range, so the dialog is skipped and the loop
    // range is used.
    if (tools_.EditTargetHasSelection()) return CopyLoopRange(0, cut);
    RangeDialogChoice c;
    c.From = seq.LoopStart;
    c.To = seq.LoopEnd;
    // Stands for "use the dialog's own range" and remains in force unless the dialog puts a
    // command of 0 or more there.
    c.Command = -1;
    if (!ExecuteCutCopyDialog(seq, c)) return false;
    // Commands 0 and 1 copy or cut everything in the loop; 2 and 3 do the same with the notes-only
    // filter. Command 3, for example, becomes mode 3 with cut set, while command 1 becomes mode 0
    // with cut set.
    if (c.Command >= 0) return CopyLoopRange(c.Command < 2 ? 0 : c.Command, c.Command == 1 || c.Command == 3);
    return DeleteRange(c, kToolCopyRange, {}, true);
}

bool ArrangementCommands::DeleteDialog()
{
    TSequencer& seq = master_.Sequencer();
    if (!tools_.HasTracks()) return false;
    tools_.SyncEditTarget();
    // Mode 2 removes the events in the loop and keeps the clips.
    if (tools_.EditTargetHasSelection()) return DeleteLoopRange(2);
    RangeDialogChoice c;
    c.From = seq.LoopStart;
    c.To = seq.LoopEnd;
    c.Command = 0;
    if (!ExecuteSeqDeleteDialog(seq, c)) return false;
    // The command doubles as the mode of DeleteLoopRange, where 1 falls to the default branch.
    // Command 0 uses the range and flags from the dialog.
    if (c.Command >= 1) return DeleteLoopRange(c.Command);
    return DeleteRange(c, kToolDeleteRange, "Delete", false);
}

// The dialogs' own range: copied to the clipboard, or to a scratch stream that is dropped.
bool ArrangementCommands::DeleteRange(const RangeDialogChoice& c, int32_t tool, const std::string& caption,
                                      bool toClipboard)
{
    TSequencer& seq = master_.Sequencer();
    LimiterCriteria criteria{};
    // A limited range asks for its criteria in a second dialog. Cancelling that abandons the whole
    // command before the edit begins.
    if (c.Limited && !AskCriteria(seq, tool, criteria)) return false;
    const ClipboardFilter filter = FilterOf(seq, criteria);
    CopyOptions o;
    o.Start = std::min(c.From, c.To);
    o.End = std::max(c.From, c.To);
    // Points to the local above, which lives until CopyRange or CopyThenCut has returned. Null
    // lets everything through.
    o.Filter = c.Limited ? &filter : nullptr;
    o.Caption = caption;
    o.CopyExtras = c.DeleteOther;
    o.DeleteSpace = c.DeleteSpace;
    o.DeleteClipSections = c.DeleteClipSections;
    o.DeleteEvents = c.DeleteEvents;
    EditScope edit(master_);
    if (!edit) return false;
    // The clipboard path writes the file before it deletes; the other path below deletes in a
    // single pass.
    if (toClipboard) return CopyThenCut(master_, o);
    TMemoryStream scratch;
    CopyRange(master_, scratch, o);
    return true;
}

bool ArrangementCommands::CopyLoopRange(int32_t mode, bool cut)
{
    TSequencer& seq = master_.Sequencer();
    EditScope edit(master_);
    // A plain copy needs the edit scope as well, so it fails like a cut when the edit is refused.
    if (!edit) return false;
    CopyOptions o = LoopRangeOptions(seq);
    o.Caption = cut ? "Cut" : "Copy";
    LimiterCriteria criteria{};
    // The notes-only criteria come straight from their defaults, without a dialog.
    InitLimiterCriteria(kToolNotesOnly, criteria);
    const ClipboardFilter filter = FilterOf(seq, criteria);
    // The filter is built in any case but attached just for modes 2 and 3; otherwise Filter keeps
    // its default.
    if (mode == 2 || mode == 3) o.Filter = &filter;
    // A cut of the loop range removes events alone; clip sections and the space itself stay.
    o.DeleteEvents = cut;
    return CopyThenCut(master_, o);
}

bool ArrangementCommands::DeleteLoopRange(int32_t mode)
{
    TSequencer& seq = master_.Sequencer();
    EditScope edit(master_);
    if (!edit) return false;
    CopyOptions o = LoopRangeOptions(seq);
    o.Caption = "Delete";
    LimiterCriteria criteria{};
    InitLimiterCriteria(kToolNotesOnly, criteria);
    const ClipboardFilter filter = FilterOf(seq, criteria);
    // Mode 2 deletes events, 3 deletes events and clip sections, and 4 deletes the events that
    // pass the notes-only filter. Any other mode, 0 and 1 among them, deletes clip sections.
    switch (mode) {
    case 2:
        o.DeleteEvents = true;
        break;
    case 3:
        o.DeleteEvents = o.DeleteClipSections = true;
        break;
    case 4:
        o.DeleteEvents = true;
        o.Filter = &filter;
        o.Caption = "Delete Notes";
        break;
    default:
        o.DeleteClipSections = true;
        break;
    }
    // Nothing goes to the clipboard: the copy is written aside and dropped.
    TMemoryStream scratch;
    CopyRange(master_, scratch, o);
    return true;
}

bool ArrangementCommands::HasClipboard() const
{
    // The path is tested for being empty first, so a master without a clipboard file gives false.
    return !master_.ClipboardFile.empty() && std::filesystem::is_regular_file(master_.ClipboardFile);
}

bool ArrangementCommands::PasteDialog()
{
    if (!HasClipboard()) return false;
    TSequencer& seq = master_.Sequencer();
    tools_.SyncEditTarget();
    PasteDialogChoice c;
    try {
        TFileStream f(master_.ClipboardFile, fmOpenRead);
        // The clipboard file starts with four integers in this order: start, end, ticks per
        // quarter and track. The reads must keep that order.
        c.ClipStart = ReadInt32(f);
        c.ClipEnd = ReadInt32(f);
        const int32_t tpqn = ReadInt32(f);
        c.ClipTrack = ReadInt32(f);
        // A clipboard from a song with another resolution is scaled to this one: a start of 1920
        // at 480 ticks per quarter becomes 3840 at 960. These values just inform the dialog and
        // are not passed on in the paste options.
        if (tpqn > 0 && tpqn != seq.TicksPerQuarter()) {
            c.ClipStart = ScaleTicks(c.ClipStart, tpqn, seq.TicksPerQuarter());
            c.ClipEnd = ScaleTicks(c.ClipEnd, tpqn, seq.TicksPerQuarter());
        }
    } catch (const std::exception&) {
        // A short or unreadable header ends the command here, before the dialog or any change to
        // the song.
        ShowErrorMessage("The clipboard is damaged; nothing was pasted.");
        return false;
    }
    c.IntoEditorClip = tools_.EditTarget;
    // The play position is the suggested target; the dialog may change it, and whatever it leaves
    // becomes the paste position.
    c.To = seq.PlayTick;
    if (!ExecutePasteDialog(master_, c)) return false;
    LimiterCriteria criteria{};
    if (c.Limited && !AskCriteria(seq, kToolCopyRange, criteria)) return false;
    const ClipboardFilter filter = FilterOf(seq, criteria);
    EditScope edit(master_);
    if (!edit) return false;
    PasteOptions o;
    // The clip is looked up again by id, as it may have gone or lost its track in the meantime. In
    // that case TargetClip keeps its default.
    if (tools_.EditTarget)
        if (TTrackClip* clip = seq.Root().GetClipById(tools_.EditClipId); clip && clip->Track()) o.TargetClip = clip;
    o.TargetTrack = c.StartTrack;
    o.Filter = c.Limited ? &filter : nullptr;
    o.RemoveOffsets = c.RemoveOffsets;
    o.Unlink = c.Unlink;
    o.OneTrack = c.OneTrack;
    o.Overwrite = c.Overwrite;
    o.Repeat = c.Repeat;
    o.Spacing = c.Spacing;
    o.Repetitions = c.Repetitions;
    o.Position = c.To;
    PasteFromClipboard(master_, o);
    return true;
}

// ---- clips and tracks ----

bool ArrangementCommands::NewClipDialog()
{
    TSequencerTrack* track = master_.TargetTrack;
    if (!track) return false;
    TSequencer& seq = master_.Sequencer();
    NewClipChoice c;
    c.Time = seq.PlayTick;
    if (!ExecuteNewClipDialog(seq, c)) return false;
    // A negative id asks for a clip without audio and skips both wave checks. They run ahead of
    // the undo scope, so a refusal leaves no trace in the song.
    if (c.AudioId >= 0) {
        const TSeqWave* wave = seq.AudioPool() ? seq.AudioPool()->FindById(c.AudioId) : nullptr;
        if (!wave) {
            ShowInfoMessage("The selected Wave is not assigned! Something is very wrong. Save the song and try again "
                            "with another wave.");
            return false;
        }
        // A wave whose document is still new has no saved file behind it, so the user has to save
        // it first.
        if (wave->File && wave->File->IsNewFile()) {
            ShowInfoMessage("Please save the wave before using it in a clip!");
            return false;
        }
    }
    UndoScope undo(master_);
    EditScope edit(master_);
    if (!edit) return false;
    undo.Open("Insert New Clip", kUndoInsertNewClip);
    TTrackClip* clip = track->AddClipAt(c.Time, c.AudioId);
    // The name belongs to the pattern, not the clip, so it is set just when the new clip has one.
    if (TPattern* p = clip->Pattern()) p->SetName(fnd::TrimBlanks(c.Name));
    return true;
}

bool ArrangementCommands::FreezeTracks()
{
    // Freezing needs the play clock, which the constructor allows to be null.
    if (!clock_) return false;
    // Without a target track the index is -1.
    const int32_t current = master_.TargetTrack ? master_.Sequencer().Tracks().IndexOf(master_.TargetTrack) : -1;
    // The qualifier reaches the free function; the bare name would find this method instead.
    return song::FreezeTracks(*clock_, current);
}

bool ArrangementCommands::ShiftSelection(bool left, int32_t tag)
{
    const int32_t q = master_.Sequencer().TicksPerQuarter();
    int32_t step = q;
    if (tag >= 0 && tag < int32_t(std::size(kShiftDivisors))) {
        // A whole note is 4 * q ticks: with q = 480, tag 5 has divisor 16 and gives 1920 / 16 =
        // 120, while tag 4 has divisor 12 and gives 160.
        step = 4 * q / kShiftDivisors[tag];
    } else if (!ExecuteSnapDialog(step, q) || step <= 0) {
        // A tag outside the table opens the snap dialog, which starts from a quarter note.
        // Cancelling it, or a step of zero or less, shifts nothing.
        return false;
    }
    return tools_.ShiftX(left ? -step : step);
}

} // namespace song

