// The edit tools that delete or add events (thin, harmonize, MIDI delay) and the commands
// that insert or edit one event of a clip.

#include <algorithm>
#include <utility>
#include <vector>

#include "foundation/conversions.h"
#include "foundation/event_record.h"
#include "foundation/music_theory.h"
#include "foundation/text_conversions.h"
#include "platform/user_interface.h"
#include "song/dialog_launcher.h"
#include "song/edit_dialogs.h"
#include "song/edit_tools.h"
#include "song/pattern.h"
#include "song/sequencer_track.h"
#include "song/track_clip.h"
#include "song/track_master.h"

namespace song {

namespace {

constexpr int32_t kToolThin = 14, kToolHarmonize = 17;
constexpr int16_t kUndoThin = 17, kUndoGenerate = 27, kUndoOneClip = 68;
// Pitch bend is held signed around 0, so its 16384 steps run from -8192 to 8191, while RPN and
// NRPN values run from 0 to 16383.
constexpr int32_t k14BitHigh = 16383, kBendLow = -8192, kBendHigh = 8191;
constexpr int32_t kLowestPitch = -24;

// Controller values a thinning keeps: the ends and the middle of each kind's range.
bool IsLandmarkValue(const TEventRecord& e)
{
    // The test looks at Data2 alone, so a thinned sweep still reaches its extremes and its centre:
    // a controller value of 127 stays, 126 may go. For the 14-bit kinds the middle is 16383 / 2
    // rounded down, 8191.
    const int32_t v = e.Data2;
    switch (e.Kind) {
    case fnd::kKindKeyPressure:
    case fnd::kKindControl:
    case fnd::kKindChannelPressure:
        return v == 0 || v == 64 || v == 127;
    case fnd::kKindRPN:
    case fnd::kKindNRPN:
        return v == 0 || v == 8191 || v == k14BitHigh;
    case fnd::kKindPitchBend:
        return v == kBendLow || v == 0 || v == kBendHigh;
    default:
        return true; // notes and every other kind are never thinned
    }
}

// Clones collected during a walk, added to their patterns after it.
void AddCollected(std::vector<std::pair<TPattern*, TEventRecord*>>& clones)
{
    // The outer loop takes one run of neighbouring entries with the same pattern, and the inner
    // loop advances i through it, so each run costs one update and one NotesChanged. Adding during
    // the walk itself would change the list being walked.
    for (size_t i = 0; i < clones.size();) {
        TPattern* p = clones[i].first;
        ListUpdate update(*p);
        for (; i < clones.size() && clones[i].first == p; ++i)
            p->Add(clones[i].second);
        p->NotesChanged();
    }
    clones.clear();
}

// Turns a song time into a time relative to the clip. With the clip at 960, 1200 becomes 240, and
// 480 becomes 0.
int32_t EventTime(int32_t absolute, const TTrackClip& clip)
{
    // A time before the clip's start would move every event of the pattern: it becomes 0.
    return std::max(0, absolute - clip.Position());
}

// A clip without a track gives channel 0.
int32_t Channel(const TTrackClip& clip) { return clip.Track() ? clip.Track()->MIDIChannel : 0; }

} // namespace

// ---- thin ----

bool EditTools::ThinControllerData()
{
    // Both dialogs come before BeginEdit, so a cancel leaves the song, the undo list and the
    // stored N untouched. ThinEvents then decides whether the step survives.
    if (!HasTracks()) return false;
    SyncEditTarget();
    std::string text = std::to_string(EditParamInt(FSequencer.EditParams, edit_param::kThinN));
    if (!AskText("Thin Data", "Thin Every Nth Event", text)) return false;
    const int32_t n = SafeStrToInt(text);
    InitLimiterCriteria(kToolThin, Criteria);
    if (!RunCriteriaDialog(kToolThin, Criteria)) return false;
    if (!FMaster.BeginEdit()) return false;
    auto step = FMaster.BeginUndo("Thin Controller Data", kUndoThin);
    // Stored only once the edit has begun, and offered as the default the next time the tool runs.
    SetEditParamInt(FSequencer.EditParams, edit_param::kThinN, n);
    // Resetting the step drops it when nothing was deleted; the null step is also what makes the
    // result false.
    if (!ThinEvents(n, Criteria)) step.reset();
    FMaster.EndEdit();
    // Has to be read before the step is moved into EndUndo.
    const bool changed = step != nullptr;
    if (step) FMaster.EndUndo(std::move(step));
    return changed;
}

// Walks each selected pattern backward and deletes an event once at least n - 1 events have been
// spared since the last deletion. With n = 4, three are kept and the fourth is deleted, counted
// from the end of the pattern. An n of 1 or less deletes every taken event that is neither on a
// beat nor a landmark.
bool EditTools::ThinEvents(int32_t n, const LimiterCriteria& criteria)
{
    ClearMarks();
    // The run counter lives outside the visitor, so the count carries on from one pattern into the
    // next.
    int32_t taken = 0, run = 0, deleted = 0;
    ForEachSelectedPattern([&](TPattern& pattern, TTrackClip& clip, TSequencerTrack& track) {
        // From the last event to the first, so that deleting keeps the indexes still to come.
        for (int32_t k = pattern.Count() - 1; k >= 0; --k) {
            TEventRecord* e = pattern.Event(k);
            if (!e || e->Processed != 0) continue;
            const int32_t t = clip.Position() + e->Time;
            // The loop range is half open: an event exactly at LoopEnd is left alone. The
            // comparison uses song time, hence the clip position added to the event's own time.
            if (t < FSequencer.LoopStart || t >= FSequencer.LoopEnd || !PassesEventCriteria(*e, &criteria)) continue;
            e->Processed = 1;
            track.EditMark = track.EventsChanged = 1;
            ++taken;
            TBarBeat at;
            // The bar position is read only when the conversion succeeds; if it fails, the event
            // counts as off the beat.
            const bool onBeat = FSequencer.TicksToBarBeat(t, at) && at.TickInBeat == 0;
            if (run < n - 1 || onBeat || IsLandmarkValue(*e)) {
                // Spared beats and landmarks count too, so run can pass n - 1, and then the next
                // ordinary event is deleted at once.
                ++run;
                continue;
            }
            // The record leaves the pattern before it is disposed, so the list never holds a
            // pointer to a freed event.
            pattern.Delete(k);
            DisposeEventRecord(e);
            ++deleted;
            run = 0;
        }
        return true;
    });
    if (taken == 0) {
        ShowInfoMessage("Nothing In Range , check selection ?");
        return false;
    }
    // Events that were taken but all spared end in the second message and false, which makes the
    // caller drop its undo step.
    if (deleted > 0) return true;
    ShowInfoMessage("Nothing To Do , Check Selection ?");
    return false;
}

// ---- harmonize ----

bool EditTools::Harmonize()
{
    if (!HasTracks() || !Launch(EditDialogs().Harmonizer, FSequencer.HarmonizeSettings)) return false;
    // Initialized even when the limiter is off, because HarmonizeNotes always passes Criteria to
    // the walk and would otherwise use those left by another tool.
    InitLimiterCriteria(kToolHarmonize, Criteria);
    if (FSequencer.HarmonizeSettings.UseLimiter && !RunCriteriaDialog(kToolHarmonize, Criteria)) return false;
    if (!FMaster.BeginEdit()) return false;
    SyncEditTarget();
    // The walk takes only unmarked events, so marks left from an earlier pass have to go first.
    ClearMarks();
    auto step = FMaster.BeginUndo("Harmonize", kUndoGenerate);
    if (!HarmonizeNotes()) step.reset();
    FMaster.EndEdit();
    const bool changed = step != nullptr;
    if (step) FMaster.EndUndo(std::move(step));
    return changed;
}

// Makes up to Voices transposed copies of every note taken. The result tells whether a note was
// taken, not how many copies were made.
bool EditTools::HarmonizeNotes()
{
    const HarmonizeParams& h = FSequencer.HarmonizeSettings;
    // Bounds the voice count by the interval table, which the loop below indexes.
    const int32_t voices = std::clamp<int32_t>(h.Voices, 0, int32_t(h.Intervals.size()));
    std::vector<std::pair<TPattern*, TEventRecord*>> clones;
    bool any = false;
    ForEachTakenEvent(FSequencer.LoopStart, FSequencer.LoopEnd, &Criteria,
                      [&](TEventRecord& e, TTrackClip& clip, TSequencerTrack& track) {
                          if (e.Kind != fnd::kKindNoteOn) return true;
                          e.Processed = 1;
                          track.EditMark = track.EventsChanged = 1;
                          any = true;
                          for (int32_t v = 0; v < voices; ++v) {
                              int32_t pitch = e.Data1 + h.Intervals[size_t(v)];
                              // The key is looked up at the note's song time, so notes under
                              // different keys snap differently.
                              if (h.SnapToKey) pitch = SnapUpToKey(KeyAt(clip.Position() + e.Time), pitch);
                              // Tested after the snap, which can still move the pitch. A voice out
                              // of range is dropped rather than clamped: note 120 with an interval
                              // of 12 gives 132 and no copy.
                              if (pitch >= 128 || pitch < kLowestPitch) continue;
                              TEventRecord* c = CloneEventRecord(e);
                              c->Data1 = pitch;
                              clones.emplace_back(clip.Pattern(), c);
                          }
                          return true;
                      });
    // The copies join their patterns only now, when the walk is over.
    AddCollected(clones);
    return any;
}

// ---- MIDI delay ----

int32_t EditTools::DelayOctaveShift(int32_t mode, int32_t repeat)
{
    // The shift is in semitones from the original note and does not add up over the repeats. Mode
    // 6 gives 12, 24, 12, 0 for repeats 1 to 4 and then starts over; mode 8 gives 12, 0, -12, 0.
    const int32_t quarter = repeat % 4;
    switch (mode) {
    case 1:
        return 12;
    case 2:
        return -12;
    case 3: {
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        // Goes up an octave or stays, never down. The draw comes from the tools' shared generator,
        // so the same seed and the same order of calls give the same shifts.
        return unit(FRandom) < 0.5f ? 12 : 0;
    }
    case 4:
        return repeat % 2 == 1 ? 12 : 0;
    case 5:
        return repeat % 2 == 1 ? -12 : 0;
    case 6:
        return quarter == 2 ? 24 : quarter == 0 ? 0 : 12;
    case 7:
        return quarter == 2 ? -24 : quarter == 0 ? 0 : -12;
    case 8:
        return quarter == 1 ? 12 : quarter == 3 ? -12 : 0;
    case 9:
        return quarter == 1 ? -12 : quarter == 3 ? 12 : 0;
    default:
        return 0;
    }
}

bool EditTools::MidiDelay()
{
    if (!HasTracks()) return false;
    MidiDelayChoice choice;
    // The dialog opens with a delay of one quarter note.
    choice.Length = FSequencer.TicksPerQuarter();
    if (!Launch(EditDialogs().MidiDelay, FSequencer.TicksPerQuarter(), choice)) return false;
    if (!FMaster.BeginEdit()) return false;
    SyncEditTarget();
    ClearMarks();
    auto step = FMaster.BeginUndo("MIDI Delay", kUndoGenerate);
    if (!MidiDelayNotes(choice.StartLevel, choice.EndLevel, choice.OctaveMode, choice.Repeats, choice.Length))
        step.reset();
    FMaster.EndEdit();
    const bool changed = step != nullptr;
    if (step) FMaster.EndUndo(std::move(step));
    return changed;
}

// Adds up to n fading copies behind every note-on taken, step ticks apart. No criteria are passed,
// so the event limiter does not narrow this tool.
bool EditTools::MidiDelayNotes(int32_t startLevel, int32_t endLevel, int32_t octaveMode, int32_t repeats,
                               int32_t length)
{
    // At least one repeat and one tick: n is a divisor below, and a step of 0 would stack the
    // copies on the original note.
    const int32_t n = std::max(repeats, 1);
    const int32_t step = std::max(length, 1);
    std::vector<std::pair<TPattern*, TEventRecord*>> clones;
    bool any = false;
    ForEachTakenEvent(FSequencer.LoopStart, FSequencer.LoopEnd, nullptr,
                      [&](TEventRecord& e, TTrackClip& clip, TSequencerTrack& track) {
                          if (e.Kind != fnd::kKindNoteOn) return true;
                          e.Processed = 1;
                          track.EditMark = track.EventsChanged = 1;
                          any = true;
                          for (int32_t j = 1; j <= n; ++j) {
                              // The level moves in equal steps and reaches endLevel on the last
                              // repeat; startLevel itself is not used by a repeat. From 100 to 20
                              // with four repeats the levels are 80, 60, 40 and 20 percent, so a
                              // velocity of 100 gives 80, 60, 40 and 20. A single repeat takes
                              // endLevel.
                              const float level =
                                  float(j) / float(n) * float(endLevel - startLevel) + float(startLevel);
                              const int32_t velocity = std::clamp(RoundF(level * 0.01f * float(e.Data2)), 0, 127);
                              // A MIDI note-on with velocity 0 means note off, so a repeat that
                              // has faded out is left out. Later repeats are still tried, since
                              // the level may be rising.
                              if (velocity == 0) continue;
                              TEventRecord* c = CloneEventRecord(e);
                              c->Data2 = velocity;
                              // Multiplied in 64 bits, so a long step times many repeats cannot
                              // overflow before TickSum receives it.
                              c->Time = TickSum(e.Time, int64_t(step) * j);
                              // Unlike a harmony voice, a repeat beyond the pitch range is clamped
                              // and still sounds: 120 shifted up by 12 becomes 127.
                              c->Data1 = std::clamp(e.Data1 + DelayOctaveShift(octaveMode, j), 0, 127);
                              clones.emplace_back(clip.Pattern(), c);
                          }
                          return true;
                      });
    AddCollected(clones);
    return any;
}

// ---- single events ----

bool EditTools::AddProgramChangeEvent(int32_t time, int32_t bank, TTrackClip* clip, int32_t program)
{
    // Checked before the update opens, so a refused call leaves the pattern untouched.
    if (!clip || !clip->Pattern() || time < 0 || bank < 0 || program < 0) return false;
    TPattern& p = *clip->Pattern();
    ListUpdate update(p);
    TEventRecord* e = NewEventRecord();
    e->Kind = fnd::kKindProgram;
    e->Time = EventTime(time, *clip);
    e->Channel = int16_t(Channel(*clip));
    // A program change carries its bank in Data1 and its program in Data2.
    e->Data1 = bank;
    e->Data2 = program;
    e->Duration = 0;
    p.Add(e);
    return true;
}

// Forces the data into the ranges of the event's kind, so Kind must be set before the call. A
// pitch bend of 9000 becomes 8191.
void EditTools::ClampEventRecord(TEventRecord& e)
{
    const auto both = [&](int32_t hi1, int32_t lo2, int32_t hi2) {
        e.Data1 = std::clamp(e.Data1, 0, hi1);
        e.Data2 = std::clamp(e.Data2, lo2, hi2);
    };
    switch (e.Kind) {
    case fnd::kKindRPN:
    case fnd::kKindNRPN:
        both(k14BitHigh, 0, k14BitHigh);
        break;
    case fnd::kKindNoteOn:
        both(127, 0, 127);
        // Only notes have a length, at least one tick; the early return skips the reset to 0 that
        // the other kinds get at the end.
        e.Duration = std::max(e.Duration, 1);
        return;
    case fnd::kKindKeyPressure:
    case fnd::kKindControl:
        both(127, 0, 127);
        break;
    case fnd::kKindProgram:
        both(k14BitHigh, 0, 127);
        break;
    case fnd::kKindChannelPressure:
        // Channel pressure and pitch bend hold their value in Data2 alone, so an upper limit of 0
        // clears Data1.
        both(0, 0, 127);
        break;
    case fnd::kKindPitchBend:
        both(0, kBendLow, kBendHigh);
        break;
    default:
        e.Kind = fnd::kKindControl;
        break;
    }
    e.Duration = 0;
}

bool EditTools::AddEvent(int32_t time, int32_t kind, TTrackClip* clip, int32_t duration, int32_t data2, int32_t data1)
{
    if (!clip || !clip->Pattern()) return false;
    TPattern& p = *clip->Pattern();
    ListUpdate update(p);
    TEventRecord* e = NewEventRecord();
    e->Time = EventTime(time, *clip);
    e->Channel = int16_t(Channel(*clip));
    e->Kind = uint8_t(std::clamp(kind, 0, 255));
    // A kind that does not fit in a byte becomes a control event: 300 is clamped to 255, differs
    // from what was asked for, and is replaced.
    if (e->Kind != kind) e->Kind = fnd::kKindControl;
    e->Data1 = data1;
    e->Data2 = data2;
    e->Duration = duration;
    ClampEventRecord(*e);
    p.Add(e);
    p.NotesChanged();
    return true;
}

bool EditTools::InsertProgramChange(int32_t time, TTrackClip* clip)
{
    if (!clip) return false;
    ProgramChoice choice;
    // A negative time stands for the start of the clip.
    choice.Time = time < 0 ? clip->Position() : time;
    if (!Launch(EditDialogs().ProgramChange, FSequencer, *clip, choice)) return false;
    if (!FMaster.BeginEdit()) return false;
    ClearMarks();
    auto step = FMaster.BeginClipUndo("Insert Program Change", kUndoOneClip, clip);
    // AddProgramChangeEvent refuses a clip without a pattern and negative values; the step is then
    // dropped and the result is false.
    if (!AddProgramChangeEvent(choice.Time, choice.Bank, clip, choice.Program)) step.reset();
    FMaster.EndEdit();
    const bool changed = step != nullptr;
    if (step) FMaster.EndClipUndo(std::move(step), clip);
    return changed;
}

bool EditTools::InsertEvent(int32_t time, TTrackClip* clip)
{
    if (!clip) return false;
    EventChoice choice;
    choice.Time = time;
    // The flag is true for a new event; EditEvent passes false for an existing one.
    if (!Launch(EditDialogs().Event, true, FSequencer, *clip, choice)) return false;
    if (!FMaster.BeginEdit()) return false;
    ClearMarks();
    auto step = FMaster.BeginClipUndo("Insert Event", kUndoOneClip, clip);
    const bool added = AddEvent(choice.Time, choice.Kind, clip, choice.Duration, choice.Data2, choice.Data1);
    FMaster.EndEdit();
    FMaster.EndClipUndo(std::move(step), clip);
    return added;
}

void EditTools::EditEvent(TEventRecord* event, TTrackClip* clip)
{
    if (!event || !clip || !clip->Pattern()) return;
    if (event->Kind == fnd::kKindNoteOff) {
        ShowInfoMessage("Cannot edit note off. Edit the note-on.");
        return;
    }
    EventChoice choice;
    // The dialog works in song time, so the clip position is added here and taken off again by
    // EventTime when the choice is written back.
    choice.Time = clip->Position() + event->Time;
    choice.Data1 = event->Data1;
    choice.Kind = event->Kind;
    choice.Data2 = event->Data2;
    choice.Duration = event->Duration;
    if (!Launch(EditDialogs().Event, false, FSequencer, *clip, choice)) return;
    if (!FMaster.BeginEdit()) return;
    ClearMarks();
    auto step = FMaster.BeginClipUndo("Edit Event", kUndoOneClip, clip);
    {
        // The event is changed in place, inside the pattern's update and after the undo step has
        // begun. The block closes the update before EndEdit runs.
        TPattern& p = *clip->Pattern();
        ListUpdate update(p);
        event->Time = EventTime(choice.Time, *clip);
        event->Data1 = choice.Data1;
        event->Data2 = choice.Data2;
        event->Kind = uint8_t(std::clamp(choice.Kind, 0, 255));
        event->Duration = choice.Duration;
        // Runs after all fields are written, because the limits depend on the newly chosen kind.
        ClampEventRecord(*event);
        p.NotesChanged();
    }
    FMaster.EndEdit();
    FMaster.EndClipUndo(std::move(step), clip);
}

} // namespace song
