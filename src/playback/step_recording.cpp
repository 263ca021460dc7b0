/*
 * Enters notes at the play position of a standing song and gives the editor views helpers for
 * selection, loop and text. A key press first sounds on the current track under GlobalSection,
 * then goes to the edit target's clip, where StepRecordKey adds one undoable note and may move the
 * position on. StepInsert joins the same path without sounding the note. The note stored last is
 * kept in one shared record that LastStepRecorded hands out by reference.
 */
#include "playback/step_recording.h"

#include <algorithm>
#include <array>
#include <mutex>

#include "foundation/conversions.h"
#include "foundation/event_record.h"
#include "foundation/global_section.h"
#include "foundation/settings.h"
#include "playback/transport.h"
#include "song/edit_tools.h"
#include "song/meter_keys.h"
#include "song/pattern.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/track_clip.h"
#include "song/track_master.h"

namespace song {

namespace {

constexpr int16_t kUndoKeyRecord = 68;
constexpr int32_t kNumberTexts = 16384;
constexpr int32_t kPercent = 100;

int32_t ClampKey(int32_t key) { return std::clamp(key, 0, 127); }

void DeselectAllClips(TSequencer& seq)
{
    TSequencerTracks& tracks = seq.Tracks();
    for (int32_t i = 0; i < tracks.Count(); ++i)
        tracks.GetTrack(i)->Clips.SetAllSelected(false);
}

} // namespace

StepRecordSettings LoadStepRecordSettings()
{
    // The struct's initial values are passed in as defaults. The key names have to stay the same
    // as in SaveStepRecordSettings, or a saved choice is not found again.
    StepRecordSettings s;
    s.Enabled = IniReadBool("SEQ", "KEYRECORDENABLED", s.Enabled);
    s.UseDrawLength = IniReadBool("SEQ", "KEYRECORDUSEDRAWLEN", s.UseDrawLength);
    s.AdjustLength = IniReadInt("SEQ", "KEYRECORDADJUSTLEN", s.AdjustLength);
    s.AutoStep = IniReadBool("SEQ", "KEYRECORDAUTOSTEP", s.AutoStep);
    s.StepKey = IniReadInt("SEQ", "KEYRECORDSTEPKEY", s.StepKey);
    s.PrevKey = IniReadInt("SEQ", "KEYRECORDPREVKEY", s.PrevKey);
    return s;
}

void SaveStepRecordSettings(const StepRecordSettings& s)
{
    IniWriteBool("SEQ", "KEYRECORDENABLED", s.Enabled);
    IniWriteBool("SEQ", "KEYRECORDUSEDRAWLEN", s.UseDrawLength);
    IniWriteInt("SEQ", "KEYRECORDADJUSTLEN", s.AdjustLength);
    IniWriteBool("SEQ", "KEYRECORDAUTOSTEP", s.AutoStep);
    IniWriteInt("SEQ", "KEYRECORDSTEPKEY", s.StepKey);
    IniWriteInt("SEQ", "KEYRECORDPREVKEY", s.PrevKey);
}

LastStepNote& LastStepRecorded()
{
    static LastStepNote last;
    return last;
}

StepRecorder::StepRecorder(TSequencer& sequencer, TTrackMaster& master, EditTools& tools)
    : FSequencer(sequencer), FMaster(master), FTools(tools)
{
}

int32_t StepRecorder::StepLength(int32_t ticks) const
{
    // A SnapTicks of 0 would give a step of 0 and leave the position where it is, so the grid
    // counts as at least 1. With a grid of 120, a length of 0 gives 120, and a length that snaps
    // below 120 is raised to 120.
    const int32_t grid = std::max(FSequencer.SnapTicks, 1);
    const int32_t t = ticks <= 0 ? grid : FSequencer.SnapToGrid(ticks);
    return std::max({t, grid, 1});
}

void StepRecorder::MoveTo(int32_t tick)
{
    // Transport::Locate waits for the timer and moves both clock positions. Without a transport
    // the two sequencer positions get the same tick directly.
    if (TransportLink)
        TransportLink->Locate(true, tick);
    else
        FSequencer.PlayTick = FSequencer.MidiOutTick = tick;
}

bool StepRecorder::StepRecordKey(TTrackClip* clip, int32_t key, int32_t velocity)
{
    // The clip is tested before its track and pattern are asked for. A velocity of 0 is refused
    // because a MIDI note-on with velocity 0 means a release.
    if (!Settings.Enabled || !clip || !clip->Track() || FSequencer.Playing || !clip->Pattern() || velocity <= 0)
        return false;
    // Below this line nothing returns early, so BeginEdit is matched by EndEdit and the undo step
    // by EndClipUndo. Keep it so when adding checks.
    if (!FMaster.BeginEdit()) return false;
    auto step = FMaster.BeginClipUndo("Key Record", kUndoKeyRecord, clip);
    clip->SetHasSelectedEvents(false);

    TEventRecord* e = NewEventRecord();
    // Event times count from the clip's start. With the clip at 960 and the position at 480 the
    // difference is -480, which becomes 0.
    e->Time = std::max(0, FSequencer.SnapToGrid(FSequencer.PlayTick - clip->Position()));
    e->Kind = fnd::kKindNoteOn;
    e->Data1 = ClampKey(key);
    // One tick is taken off so that the note ends before the next grid line. With SnapTicks 120
    // and AdjustLength 80 the duration is 119, then 95.2, stored as 95.
    int32_t duration = (Settings.UseDrawLength ? FMaster.DrawNoteLength : FSequencer.SnapTicks) - 1;
    // The length before scaling decides the step, so AdjustLength changes how long the note sounds
    // and not how far the position moves: in the 120 grid, 119 still steps by 120.
    const int32_t unscaled = std::max(duration, 1);
    if (Settings.AdjustLength != kPercent) duration = RoundF(float(duration) * float(Settings.AdjustLength) * 0.01f);
    e->Duration = std::max(duration, 1);
    e->Data2 = std::min(velocity, 127);
    e->Channel = clip->Track()->MIDIChannel;
    {
        TPattern& p = *clip->Pattern();
        ListUpdate update(p);
        p.Add(e);
        p.NotesChanged();
    }
    // The event is read again after Add, so this counts on the pattern keeping this very object.
    // The tick is made absolute by adding the clip's position.
    LastStepRecorded() = {e->Data1, e->Time + clip->Position()};
    FMaster.EndEdit();
    FMaster.EndClipUndo(std::move(step), clip);
    if (Settings.AutoStep) MoveTo(FSequencer.PlayTick + StepLength(unscaled));
    return true;
}

bool StepRecorder::StepInsert(const TEventRecord& note)
{
    FTools.SyncEditTarget();
    TTrackClip* clip = FTools.EditTargetClip();
    return clip && StepRecordKey(clip, note.Data1, note.Data2);
}

void StepRecorder::KeyboardNoteOn(int32_t key, int32_t velocity)
{
    key = ClampKey(key);
    {
        // The lock covers the sounding and the card event and is released before step recording,
        // where AutoStep can end in Transport::Locate, which waits for the timer. RecordCardEvent
        // enters GlobalSection again on the same thread, so the section must allow nested entry.
        std::lock_guard lock(GlobalSection);
        if (TSequencerTrack* track = FMaster.GetCurrentTrack()) {
            track->SendNoteOn(key, velocity, 0);
            if (FSequencer.Recording && TransportLink)
                TransportLink->RecordCardEvent(track->TrackNumber, fnd::kKindNoteOn, key, velocity);
        }
    }
    FTools.SyncEditTarget();
    // The stored note gets the draw velocity, not the velocity played. StepRecordKey refuses while
    // the song plays and RecordCardEvent refuses while it stands, so one press is not stored by
    // both.
    if (TTrackClip* clip = FTools.EditTargetClip()) StepRecordKey(clip, key, FMaster.DrawNoteVelocity);
}

void StepRecorder::KeyboardNoteOff(int32_t key)
{
    // The same clamp as in KeyboardNoteOn, so that the release reaches the key that was sounded.
    key = ClampKey(key);
    std::lock_guard lock(GlobalSection);
    if (TSequencerTrack* track = FMaster.GetCurrentTrack()) {
        track->SendNoteOff(key);
        if (FSequencer.Recording && TransportLink)
            TransportLink->RecordCardEvent(track->TrackNumber, fnd::kKindNoteOff, key, 0);
    }
}

std::string NumberText(int32_t value)
{
    // Built once, on first use: the editor views turn small numbers into text without formatting.
    static const std::array<std::string, kNumberTexts> texts = [] {
        std::array<std::string, kNumberTexts> t;
        for (int32_t i = 0; i < kNumberTexts; ++i)
            t[size_t(i)] = std::to_string(i);
        return t;
    }();
    return value >= 0 && value < kNumberTexts ? texts[size_t(value)] : std::to_string(value);
}

void SelectAll(TTrackMaster& master)
{
    TSequencer& seq = master.Sequencer();
    int32_t end = 0;
    TSequencerTracks& tracks = seq.Tracks();
    for (int32_t i = 0; i < tracks.Count(); ++i)
        end = std::max(end, tracks.GetTrack(i)->Clips.LastEnd());
    master.SetLoopRange(0, end);
    for (int32_t i = 0; i < tracks.Count(); ++i)
        tracks.GetTrack(i)->Clips.SetAllSelected(true);
}

void SelectOnlyClip(TTrackMaster& master, TTrackClip& clip)
{
    if (clip.Pattern()) clip.Pattern()->SetAllSelected(false);
    clip.SetHasSelectedEvents(false);
    // This clears the selection of the given clip as well, so it has to come before
    // SetSelected(true).
    if (clip.Track()) DeselectAllClips(master.Sequencer());
    clip.SetSelected(true);
}

void RefreshClipSelection(TTrackClip& clip, bool force)
{
    // Without force a set flag can be confirmed or cleared, but a clear one is not looked at.
    // After selecting events in a clip whose flag is clear, a caller must pass force.
    if (force || clip.HasSelectedEvents) clip.SetHasSelectedEvents(clip.Pattern() && clip.Pattern()->HasSelection());
}

void ExtendLoopToSelection(TTrackMaster& master, TTrackClip& clip)
{
    if (!clip.Track() || !clip.HasSelectedEvents || !clip.Pattern()) return;
    TSequencer& seq = master.Sequencer();
    // The loop is moved into the clip's own time, in 64 bits so that the sums cannot overflow, and
    // can only grow. With the clip at 960 and a loop of 960 to 1920 the range is 0 to 960; a
    // selected note at 900 lasting 240 extends it to 1140, so the loop ends at 2100.
    int64_t from = int64_t(seq.LoopStart) - clip.Position();
    int64_t to = int64_t(seq.LoopEnd) - clip.Position();
    const int64_t oldFrom = from, oldTo = to;
    const TPattern& p = *clip.Pattern();
    for (int32_t k = 0; k < p.Count(); ++k) {
        const TEventRecord* e = p.Event(k);
        if (!e || !e->Selected) continue;
        const int64_t end = e->Kind == fnd::kKindNoteOn ? int64_t(e->Time) + e->Duration : e->Time;
        from = std::min<int64_t>(from, e->Time);
        to = std::max(to, end);
    }
    if (from != oldFrom || to != oldTo)
        master.SetLoopRange(TickSum(from, clip.Position()), TickSum(to, clip.Position()));
    DeselectAllClips(seq);
    clip.SetSelected(true);
}

std::string MeterKeyText(TSequencer& sequencer, int32_t tick)
{
    TMeterKeys& keys = *sequencer.MeterKeys();
    // This comes before FindBar so that the search has a first bar to find, even in a song without
    // entries.
    keys.EnsureFirstBar();
    return keys.MeterKeyText(keys.FindBar(std::max(tick, 0)).Bar);
}

void SetBankSelectMethod(TSequencer& sequencer, int32_t method)
{
    if (sequencer.SongBankSelect == method) return;
    sequencer.SongBankSelect = method;
    sequencer.Tracks().ResolveOutputs();
}

} // namespace song
