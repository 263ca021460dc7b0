/*
 * Shows the notes of one clip as a piano roll and edits them with the mouse. A press decides the
 * gesture from the edit mode, the modifier keys and the part of the note that was hit; moves then
 * act on a drag set whose first entry is the grabbed note, and the release closes the edit and its
 * undo step. Drags open the master's edit and the list's update at the press and keep both open
 * until the release, with Editing recording that they must be closed. Event times are relative to
 * the clip while mouse ticks are song ticks, so code converts through the clip's position.
 * Painting draws the notes first and the drag set over them.
 */
#include "views/notation_window.h"

#include <algorithm>
#include <cmath>

#include "foundation/music_theory.h"
#include "platform/user_interface.h"
#include "song/audio_pattern.h"
#include "song/event_list.h"
#include "song/pattern.h"
#include "song/sequencer_track.h"
#include "song/track_clip.h"
#include "views/time_bar.h"
#include "widgets/drawing.h"

using namespace views;

namespace {
constexpr const char* kAudioClipMessage =
    "Cannot put notes into audio clip. Only controllers can be used to automate the audio channel plugin.";
constexpr const char* kRollHint =
    "Piano roll. CTRL-Drag to select partial. SHIFT-drag to select all. LEFT button coarse, RIGHT button fine.";

// Accepts null, so loops can pass whatever the list returns for an index.
bool IsNote(const TEventRecord* e) { return e && e->Kind == fnd::kKindNoteOn; }
} // namespace

// ---- TCustomNotationWindow ----

TCustomNotationWindow::TCustomNotationWindow() { VertZoom = 10.0; }

// The values build on each other in this order, and VertZoom must be above zero because it is
// divided by. A zoom of 10 and a height of 300 give 30 visible keys; a VertPos of 20 puts the top
// row 20 keys below kTopKey and the bottom row 30 below that, but not under kLowestKey.
void TCustomNotationWindow::Recalculate()
{
    TCustomBarView::Recalculate();
    KeyHeight = VertZoom;
    KeysPerPixel = 1.0 / KeyHeight;
    VisibleKeys = FHeight * KeysPerPixel;
    TopKey = std::min(kTopKey - VertPos, kTopKey);
    BottomKey = std::max(RoundEven(TopKey - VisibleKeys), kLowestKey);
    Invalidate();
}

// Mode 3 has no meaning of its own in this window and acts as mode 0, so the gestures below deal
// only with 0, 1 and 2.
void TCustomNotationWindow::EditModeChanged()
{
    TCustomBarView::EditModeChanged();
    if (EditMode == 3) EditMode = 0;
    if (GestureMode == 3) GestureMode = 0;
}

// Rows count downwards from TopKey: with rows 10 pixels high, y = 25 gives TopKey - 2. Only the
// lower end is limited, so a y above the window gives keys above TopKey.
int32_t TCustomNotationWindow::KeyAtY(int32_t y) const
{
    return std::max(TopKey - int32_t(std::trunc(y * KeysPerPixel)), kLowestKey);
}

void TCustomNotationWindow::MouseDown(const MouseEvent& e)
{
    TCustomBarView::MouseDown(e);
    // DownKey stays at the pressed row while MouseKey follows the pointer; together they bound the
    // keys of a band selection.
    MouseKey = DownKey = KeyAtY(e.Y);
}

void TCustomNotationWindow::MouseMove(const MouseEvent& e)
{
    TCustomBarView::MouseMove(e);
    MouseKey = KeyAtY(e.Y);
    const std::string text = KeyText(MouseKey);
    if (FInfoBar) FInfoBar->SetSecondLine(text);
    // The legend highlights the key held in MouseKey, so it must be repainted after each change.
    if (Legend) Legend->Invalidate();
    if (TimeBar) {
        TTrackClip* c = GetClip();
        std::string name;
        NoteName(MouseKey, name);
        TimeBar->SetDescription(c && c->Track() ? name : text);
    }
}

// ---- TNotationWindow ----

TNotationWindow::TNotationWindow()
{
    Hint = kRollHint;
    CreatePositionMarker(false);
}

TNotationWindow::~TNotationWindow() { ClearDragSet(); }

TCustomEventList* TNotationWindow::ListOf(TTrackClip* clip) const { return clip ? clip->Pattern() : nullptr; }

// Only entries marked Owned are disposed. The others point at events that still belong to the
// clip's list and would be freed under it.
void TNotationWindow::ClearDragSet()
{
    for (TXDragEntry& d : DragSet)
        if (d.Owned && d.Event) DisposeEventRecord(d.Event);
    DragSet.clear();
}

// Records the event's time, key and length as they were at the start. Drags compute from these
// values and not from the last position, so repeated moves do not add up rounding errors.
void TNotationWindow::SetDragEntry(size_t index, TEventRecord* event, int32_t owned)
{
    if (DragSet.size() <= index) DragSet.resize(index + 1);
    DragSet[index] = TXDragEntry{event, event->Time, event->Data1, event->Duration, owned};
}

// Takes a song tick and searches backwards, so of overlapping notes on a key the later one in the
// list wins. The end counts as a hit: a note at 100 lasting 50 is still found at 150. Sums are
// made in 64 bits so that long notes cannot overflow.
TEventRecord* TNotationWindow::NoteAt(TTrackClip* clip, int32_t tick, int32_t key)
{
    TCustomEventList* list = ListOf(clip);
    if (!FSequencer || FSequencer->Tracks().Count() == 0 || !list || list->Count() == 0) return nullptr;
    const int32_t t = tick - clip->Position();
    // The search starts behind the tick or the end of the view, whichever is later, and runs down
    // to index 0, because a long note may begin far to the left.
    int32_t i = FindEventIndexAfter(list, std::max(SongToClipTick(LastTick), t) + 2, FSequencer, true);
    i = std::min(i, list->Count() - 1);
    for (; i >= 0; --i) {
        TEventRecord* e = list->Event(i);
        if (IsNote(e) && e->Data1 == key && e->Time <= t && int64_t(t) <= int64_t(e->Time) + e->Duration) return e;
    }
    // Copies being dragged are not in the list yet and are looked up separately, after the list's
    // own notes.
    for (TXDragEntry& d : DragSet)
        if (d.Owned && d.Event && d.Event->Data1 == key && d.Event->Time <= t &&
            int64_t(t) <= int64_t(d.Event->Time) + d.Event->Duration)
            return d.Event;
    return nullptr;
}

// Splits a note into thirds: 0 moves it in time, 1 changes its pitch, 2 its length. For a duration
// of 120, offsets up to 39 give 0, 40 to 79 give 1 and 80 onwards 2. A note of length 0 hit at its
// start gives 1.
uint8_t TNotationWindow::ZoneAt(TEventRecord& note, TTrackClip& clip, int32_t tick) const
{
    const double into = tick - (note.Time + clip.Position());
    const double len = note.Duration;
    if (into < 0.333 * len) return 0;
    if (into <= 0.333 * 2 * len) return 1;
    return 2;
}

// Shift with Ctrl takes the clip's other notes too, Shift alone those in the loop, Ctrl makes
// copies of them, and no modifier takes just the grabbed note. In a length drag Ctrl acts like
// Shift, so LengthDrag must be set before this is called.
void TNotationWindow::BuildDragSet(TTrackClip& clip, TEventRecord& grabbed)
{
    TCustomEventList& list = *ListOf(&clip);
    const bool shift = ShiftState & kShift, ctrl = ShiftState & kCtrl;
    // A note counts by its start: one at LoopStart is in, one at LoopEnd is out. If the clip has a
    // selection, the note must be selected as well.
    auto inLoop = [&](const TEventRecord& e) {
        const int64_t songTime = int64_t(e.Time) + clip.Position();
        return songTime >= FSequencer->LoopStart && songTime < FSequencer->LoopEnd &&
               (!clip.HasSelectedEvents || e.Selected);
    };
    // Appends after the existing entries, so the grabbed note has to be stored at index 0 first;
    // the move, resize and pitch code all measure from that entry.
    auto addOthers = [&](auto&& pick, bool copies) {
        for (int32_t i = 0; i < list.Count(); ++i) {
            TEventRecord* e = list.Event(i);
            if (!IsNote(e) || e == &grabbed || !pick(*e)) continue;
            SetDragEntry(DragSet.size(), copies ? CloneEventRecord(*e) : e, copies ? 1 : 0);
        }
    };
    if (shift && ctrl) {
        SetDragEntry(0, &grabbed, 0);
        addOthers([](const TEventRecord&) { return true; }, false);
    } else if (shift || (ctrl && LengthDrag)) {
        SetDragEntry(0, &grabbed, 0);
        addOthers(inLoop, false);
    } else if (ctrl) {
        SetDragEntry(0, CloneEventRecord(grabbed), 1);
        // The copies start where the originals are; the originals stay as they were.
        bool anyOther = false;
        for (int32_t i = 0; i < list.Count() && !anyOther; ++i)
            anyOther = IsNote(list.Event(i)) && list.Event(i) != &grabbed && inLoop(*list.Event(i));
        if (anyOther) addOthers(inLoop, true);
    } else {
        SelectOnlyClip(*FSequencer, clip);
        SetDragEntry(0, &grabbed, 0);
    }
}

void TNotationWindow::MouseDown(const MouseEvent& e)
{
    // A second button pressed during a gesture is ignored; MouseUp in turn reacts only to the
    // button stored here.
    if (DragButton != kNoButton) return;
    DragButton = e.Button;
    TCustomNotationWindow::MouseDown(e);
    ClearDragSet();
    Erasing = false;
    UndoStep.reset();
    ActiveClip = GetClip();
    Editing = false;
    DownX = BandX = e.X;
    DownY = BandY = e.Y;
    CursorX = e.X;
    CursorY = e.Y;
    ShiftBand = false;
    GestureMode = EditMode == 3 ? 0 : EditMode;

    TTrackClip* clip = ActiveClip;
    TCustomEventList* list = ListOf(clip);
    TTrackMaster* master = MasterOf(FSequencer);
    if (!FSequencer || !clip || !list || !clip->Track() || !master) return;
    master->View.CurrentTrackId = clip->Track()->TrackNumber;
    TEventRecord* note = NoteAt(clip, DownTick, MouseKey);

    if (e.Button == kRight && note) {
        if (OnEditNote) OnEditNote(*clip, *note);
        Invalidate();
        return;
    }
    // Modifiers on empty space start a band. With Shift the release selects just the clip, with
    // Ctrl the notes inside the band.
    if (!note && (e.Shift & (kShift | kCtrl))) {
        GestureMode = 2;
        ShiftBand = e.Shift & kShift;
        return;
    }
    if (e.Button == kRight) {
        if (OnClipMenu) OnClipMenu(*clip, e.X, e.Y);
        return;
    }
    if (GestureMode == 0) {
        if (note) {
            GrabZone = ZoneAt(*note, *clip, DownTick);
            if (GrabZone == 0) {
                UndoStep = master->BeginClipUndo("Note Time Change", 0, clip);
                // If BeginEdit refuses, neither Editing nor a drag flag is set and no drag set is
                // built, so later moves leave the note alone.
                if (master->BeginEdit()) {
                    Editing = true;
                    list->BeginUpdate();
                    TimeDrag = true;
                }
            } else if (master->BeginEdit()) {
                Editing = true;
                list->BeginUpdate();
                if (GrabZone == 1) {
                    // Sounds the note while its pitch is dragged; RePitch switches the sounding
                    // key and MouseUp ends it.
                    clip->Track()->SendNoteOn(note->Data1, note->Data2, note->AudioFileId);
                    UndoStep = master->BeginClipUndo("Change Note Pitch", 0, clip);
                    PitchDrag = true;
                } else {
                    UndoStep = master->BeginClipUndo("Change Note Duration", 0, clip);
                    LengthDrag = true;
                }
            }
            if (Editing) BuildDragSet(*clip, *note);
            Invalidate();
            return;
        }
        // Existing notes were handled above, so this stops only the drawing of new ones.
        if (clip->AudioPattern()) {
            ShowInfoMessage(kAudioClipMessage);
            return;
        }
        if (!master->BeginEdit()) return;
        SelectOnlyClip(*FSequencer, *clip);
        Invalidate();
        TEventRecord* added = nullptr;
        try {
            TEventRecord* n = NewEventRecord();
            n->Kind = fnd::kKindNoteOn;
            // Snapping happens in song time and the clip's position is taken off afterwards, which
            // keeps notes on the song's grid even if the clip starts between grid lines. With a
            // clip at 100, a click snapped to 960 is stored as 860.
            n->Time = SnapTime(*FSequencer, DownTick) - clip->Position();
            n->Data1 = MouseKey;
            n->Data2 = master->DrawNoteVelocity;
            n->Duration = master->DrawNoteLength;
            n->Channel = clip->Track()->MIDIChannel;
            n->AudioFileId = 0;
            UndoStep = master->BeginClipUndo("Insert Note Event", 1, clip);
            list->BeginUpdate();
            list->Add(n);
            added = n;
            list->NotesChanged();
            list->EndUpdate();
        } catch (...) {
            // Ends the edit before passing the exception on, since the normal EndEdit below is not
            // reached.
            master->EndEdit();
            throw;
        }
        master->EndEdit();
        master->EndClipUndo(std::move(UndoStep), clip);
        if (added && !clip->Track()->IsAudioTrack()) {
            clip->Track()->SendNoteOn(added->Data1, added->Data2, 0);
            // Remembered so that the release stops this key even when the pointer has moved to
            // another row.
            AuditionKey = added->Data1;
        }
    } else if (GestureMode == 1 && note) {
        if (!master->BeginEdit()) return;
        Editing = true;
        list->BeginUpdate();
        // One undo step is opened at the first note and kept until the release, so a whole erasing
        // stroke is undone at once.
        UndoStep = master->BeginClipUndo("Erase Notes", 4, clip);
        Erasing = true;
        OverNote = false;
        EraseNote(*clip, note);
        Invalidate();
    }
}

// The note leaves the list before it is disposed, so the list does not hold a freed record. The
// caller's pointer is invalid afterwards.
void TNotationWindow::EraseNote(TTrackClip& clip, TEventRecord* note)
{
    ListOf(&clip)->RemoveItem(note);
    DisposeEventRecord(note);
}

// Shifts the drag set by the distance the grabbed note has moved, which keeps the spacing between
// notes. With the clip at 960 and a target of 1440, a grabbed note that began at 400 goes to 480,
// and one that began at 500 goes to 580.
void TNotationWindow::MoveDragTo(int32_t songTarget)
{
    if (DragSet.empty() || !ActiveClip) return;
    const int32_t target = songTarget - ActiveClip->Position();
    const int32_t shift = target - DragSet[0].StartTime;
    for (TXDragEntry& d : DragSet)
        d.Event->Time = d.StartTime + shift;
}

// The grabbed note ends at the cursor and the others are scaled by the same factor: stretching it
// from 100 to 150 takes a note of 60 to 90 before snapping. Entry 0 must come first because it
// sets the ratio.
void TNotationWindow::Resize(int32_t cursorX)
{
    TTrackMaster* master = MasterOf(FSequencer);
    if (DragSet.empty() || !ActiveClip || !master) return;
    const int32_t snap = std::max(FSequencer->SnapTicks, 1);
    const bool adjust = master->AdjustDrawNoteLength, adjustSnap = master->AdjustDrawNoteLengthToSnap;
    double ratio = 0;
    for (size_t i = 0; i < DragSet.size(); ++i) {
        TXDragEntry& d = DragSet[i];
        int32_t len;
        if (i == 0)
            len = RoundEven(cursorX * TicksPerPixel + FirstTick) - (d.Event->Time + ActiveClip->Position());
        else
            len = RoundEven(d.StartLength * ratio);
        // Snapped lengths stop one tick short of the grid: a length snapped to 240 becomes 239,
        // and with a snap of 120 none falls below 119. Snapping is skipped only when the draw
        // length is being adjusted without its snap option.
        if (!(adjust && !adjustSnap)) len = std::max(SnapTime(*FSequencer, len) - 1, snap - 1);
        len = std::max(len, 1);
        if (i == 0) {
            if (!adjust && len < snap) len = snap;
            if (adjust) master->SetDrawNoteLength(len);
            // A starting length below 1 cannot be divided by, so the ratio becomes 0 and the other
            // notes shrink to the minimum.
            ratio = d.StartLength < 1 ? 0.0 : double(len) / d.StartLength;
        }
        d.Event->Duration = len;
    }
    ListOf(ActiveClip)->NotesChanged();
}

void TNotationWindow::RePitch()
{
    // Returning while the key is unchanged keeps the note from being struck again on each small
    // mouse move.
    if (DragSet.empty() || !ActiveClip || DragSet[0].Event->Data1 == MouseKey) return;
    TEventRecord& first = *DragSet[0].Event;
    TSequencerTrack* track = ActiveClip->Track();
    if (track) track->SendNoteOff(first.Data1);
    first.Data1 = MouseKey;
    if (track) track->SendNoteOn(first.Data1, first.Data2, first.AudioFileId);
    const int32_t moved = MouseKey - DragSet[0].StartKey;
    // Clamping starts from the original keys, so notes pushed against the end of the range get
    // their intervals back when the pointer returns.
    for (size_t i = 1; i < DragSet.size(); ++i)
        DragSet[i].Event->Data1 = std::clamp(DragSet[i].StartKey + moved, kLowestKey, kTopKey);
    ListOf(ActiveClip)->NotesChanged();
}

void TNotationWindow::MouseMove(const MouseEvent& e)
{
    TCustomNotationWindow::MouseMove(e);
    CursorX = e.X;
    CursorY = e.Y;
    TTrackClip* clip = ActiveClip ? ActiveClip : GetClip();
    const bool dragging = TimeDrag || LengthDrag || PitchDrag;
    // Hover feedback stops during drags and bands, so GrabZone and the cursor shape keep the state
    // from the press.
    if (!dragging && (DragButton == kNoButton || GestureMode != 2)) {
        TEventRecord* note = clip ? NoteAt(clip, MoveTick, MouseKey) : nullptr;
        OverNote = note != nullptr;
        if (note) {
            GrabZone = ZoneAt(*note, *clip, MoveTick);
            SetCursor(EditMode == 1 ? Cursor::Forbidden : GrabZone == 1 ? Cursor::SizeNS : Cursor::SizeWE);
            std::string pitch;
            NoteName(note->Data1, pitch);
            Hint = "NOTE : Pitch=" + pitch + ",Velocity=" + std::to_string(note->Data2) +
                   ",Duration=" + std::to_string(note->Duration) +
                   " ( CTRL-Drag to copy drag multiple, SHIFT-Drag to drag multiple, SHIFT-Click to select/unselect, "
                   "RIGHT-Click to edit properties)";
        } else {
            SetCursor(Cursor::Arrow);
            Hint = kRollHint;
        }
    }
    if (DragButton == kNoButton || !clip || !FSequencer) return;
    // Clearing FStepTimed lets the first scroll step happen at once instead of after an interval.
    auto startAutoScroll = [&] {
        if (AutoScroll) return;
        AutoScroll = true;
        FStepTimed = false;
        if (OnStartAutoScroll) OnStartAutoScroll();
    };
    if (GestureMode == 1) {
        if (DragButton == kLeft && Editing) {
            if (TEventRecord* note = NoteAt(clip, MoveTick, MouseKey)) {
                if (!UndoStep) UndoStep = MasterOf(FSequencer)->BeginClipUndo("Erase Notes", 4, clip);
                EraseNote(*clip, note);
                Erasing = true;
                OverNote = false;
                Invalidate();
            }
        }
    } else if (GestureMode == 2) {
        BandX = e.X;
        BandY = e.Y;
        SelectLoopFromDrag(DragButton == kRight ? -2 : -1);
        Invalidate();
    } else if (TimeDrag) {
        // Inside the window the notes follow the pointer directly; outside it AutoScrollStep takes
        // over, because the view has to move as well.
        if (e.X >= 0 && e.X < FWidth) {
            AutoScroll = false;
            MoveDragTo(SnapTime(*FSequencer, MoveTick));
            Invalidate();
        } else {
            startAutoScroll();
        }
    } else if (LengthDrag) {
        if (e.X >= 0 && e.X < FWidth) {
            AutoScroll = false;
            Resize(e.X);
            Invalidate();
        } else {
            startAutoScroll();
        }
    } else if (PitchDrag) {
        // The lower limit lies one row above the window's bottom edge, so scrolling begins while
        // the pointer is on the last row.
        if (e.Y >= 0 && e.Y < FHeight - KeyHeight) {
            AutoScroll = false;
            RePitch();
            Invalidate();
        } else {
            startAutoScroll();
        }
    }
    if (clip->HasSelectedEvents && !DragSet.empty() && dragging) DragSet[0].Event->Selected = 1;
}

// Returns true while scrolling should go on, including calls that come too early to move anything,
// and false once the pointer is back inside or the drag is over.
bool TNotationWindow::AutoScrollStep(int32_t cursorX, int32_t cursorY, uint32_t nowMs)
{
    if (!AutoScroll || DragButton == kNoButton || !(TimeDrag || LengthDrag || PitchDrag) || !FSequencer) {
        AutoScroll = false;
        return false;
    }
    CursorX = cursorX;
    CursorY = cursorY;
    auto due = [&](uint32_t interval) {
        // The unsigned difference stays right when the millisecond counter wraps: from 4294967290
        // to 10 is 16.
        if (FStepTimed && uint32_t(nowMs - FLastStep) <= interval) return false;
        FStepTimed = true;
        FLastStep = nowMs;
        return true;
    };
    if (TimeDrag || LengthDrag) {
        if (cursorX >= 0 && cursorX < FWidth) {
            AutoScroll = false;
            return false;
        }
        if (!due(10)) return true;
        const int32_t step = RoundEven(14 * TicksPerPixel);
        if (cursorX < 0) {
            // Shrinking towards the left stops scrolling once the note's start is past the first
            // quarter of the view. With FirstTick 1000 and 800 visible ticks the limit is 1200.
            if (LengthDrag && !DragSet.empty() && ActiveClip &&
                DragSet[0].Event->Time + ActiveClip->Position() > FirstTick + 0.25 * VisibleTicks) {
                AutoScroll = false;
                return false;
            }
            SetFirstTick(std::max(FirstTick - step, 0));
            if (TimeDrag) MoveDragTo(SnapTime(*FSequencer, FirstTick));
        } else {
            SetFirstTick(FirstTick + step);
            // Aims a third of a quarter note before the right edge, 160 ticks at 480 per quarter,
            // so that the start of the dragged note stays in view.
            if (TimeDrag) MoveDragTo(SnapTime(*FSequencer, LastTick - FSequencer->TicksPerQuarter() / 3));
        }
        // Must follow the scroll, since the length is worked out from the new FirstTick.
        if (LengthDrag) Resize(cursorX);
    } else {
        const double bottom = FHeight - KeyHeight;
        if (cursorY >= 0 && cursorY < bottom) {
            AutoScroll = false;
            return false;
        }
        const double d = cursorY < 0 ? -cursorY : cursorY - bottom;
        // Scrolling speeds up with distance: 20 pixels outside waits 50 ms between steps, 1 pixel
        // a full second. Distances below 1 use the fixed second, which also avoids dividing by
        // zero.
        if (!due(d < 1 ? 1000u : uint32_t(1000.0 / d))) return true;
        if (cursorY < 0) {
            SetVertPos(std::max(VertPos - 1, 0));
            // The key comes from the edge row after scrolling, not from the pointer, which is
            // outside the window; RePitch then applies it.
            MouseKey = std::min(kTopKey - VertPos, kTopKey);
        } else {
            const int32_t p = std::min(VertPos + 1, kKeyRows);
            MouseKey = std::max(RoundEven(128 - (p + VisibleKeys)), kLowestKey);
            SetVertPos(std::min(p, kKeyRows - 1));
        }
        RePitch();
    }
    Invalidate();
    return true;
}

void TNotationWindow::StopAudition(TTrackClip& clip)
{
    if (AuditionKey == kNoAudition) return;
    if (clip.Track()) clip.Track()->SendNoteOff(AuditionKey);
    AuditionKey = kNoAudition;
}

// Checking entry 0 is enough because BuildDragSet makes either copies or references, not a
// mixture. The copies become the clip's new selection and the loop is extended to them.
void TNotationWindow::PutCopiesIn(TTrackClip& clip)
{
    if (DragSet.empty() || !DragSet[0].Owned) return;
    TCustomEventList& list = *ListOf(&clip);
    list.SetAllSelected(false);
    list.BeginUpdate();
    for (TXDragEntry& d : DragSet)
        if (d.Owned) {
            d.Event->Selected = 1;
            list.Add(d.Event);
            // The list owns the event from here on. Without this, ClearDragSet below would dispose
            // a record that is in the list.
            d.Owned = 0;
        }
    list.EndUpdate();
    UpdateEventSelection(clip);
    ExtendLoopToSelection(*FSequencer, clip);
    ClearDragSet();
}

void TNotationWindow::MouseUp(const MouseEvent& e)
{
    if (e.Button != DragButton) return;
    DragButton = kNoButton;
    TCustomBarView::MouseUp(e);
    TTrackClip* clip = ActiveClip;
    ActiveClip = nullptr;
    TCustomEventList* list = ListOf(clip);
    TTrackMaster* master = MasterOf(FSequencer);
    if (FSequencer && clip && list && master) {
        ActiveClip = clip; // the drag helpers below still work on it
        StopAudition(*clip);
        MouseKey = KeyAtY(e.Y);
        TEventRecord* note = NoteAt(clip, UpTick, MouseKey);
        if (GestureMode == 1) {
            if (Editing) {
                list->NotesChanged();
                list->EndUpdate();
                master->EndEdit();
                if (Erasing) master->EndClipUndo(std::move(UndoStep), clip);
            }
        } else if (GestureMode == 2) {
            BandX = kNoBand;
            // A Shift band leaves notes unselected; otherwise those between the pressed and
            // released keys within the loop range are selected.
            if (ShiftBand) {
                SelectOnlyClip(*FSequencer, *clip);
            } else {
                FSequencer->Root().SelectAllClips(false);
                clip->SetSelected(true);
                list->SelectNotesInRange(FSequencer->LoopStart - clip->Position(),
                                         FSequencer->LoopEnd - clip->Position(), MouseKey, DownKey);
                UpdateEventSelection(*clip);
            }
        } else {
            // A Shift click without movement toggles the note, or starts a new selection with it
            // if the clip had none.
            if ((ShiftState & kShift) && !Moved && note) {
                if (clip->HasSelectedEvents) {
                    note->Selected = note->Selected ? 0 : 1;
                } else {
                    SelectOnlyClip(*FSequencer, *clip);
                    note->Selected = 1;
                }
                UpdateEventSelection(*clip);
                ExtendLoopToSelection(*FSequencer, *clip);
            }
            // A press that moved nothing leaves no undo entry. A newly drawn note is not affected,
            // because MouseDown has already handed its step over.
            if (!Moved) UndoStep.reset();
            if ((TimeDrag || LengthDrag || PitchDrag) && Editing) {
                if (PitchDrag && clip->Track()) {
                    // RePitch leaves the first entry's key sounding, so that key is the one to
                    // release, not the row under the pointer.
                    const int32_t key = !DragSet.empty() ? DragSet[0].Event->Data1 : note ? note->Data1 : MouseKey;
                    clip->Track()->SendNoteOff(key);
                    list->NotesChanged();
                }
                TimeDrag = LengthDrag = PitchDrag = AutoScroll = false;
                // Copies join the list before the update and the edit are closed. After a Ctrl
                // click without movement they stay Owned and ClearDragSet disposes them at the
                // end.
                if (Moved) PutCopiesIn(*clip);
                list->NotesChanged();
                list->EndUpdate();
                master->EndEdit();
                if (UndoStep) master->EndClipUndo(std::move(UndoStep), clip);
            }
            Invalidate();
        }
        ActiveClip = nullptr;
    }
    // Done for every accepted release, even without a clip or sequencer, so that no drag flag
    // survives into the next press.
    TimeDrag = LengthDrag = PitchDrag = AutoScroll = false;
    Editing = false;
    BandX = kNoBand;
    GestureMode = EditMode == 3 ? 0 : EditMode;
    Invalidate();
    ShiftBand = false;
    UndoStep.reset();
    ClearDragSet();
}

// ---- painting ----

void TNotationWindow::DrawNote(TCanvas& canvas, TTrackClip& clip, const TEventRecord& e, bool preview, TColor colour,
                               const ViewColours& c, TColor light, TColor dark)
{
    double x0 = (double(e.Time) + clip.Position() - FirstTick) * PixelsPerTick;
    double x1 = x0 + double(e.Duration) * PixelsPerTick;
    // Ends outside the view are pulled to just beyond it, so very long notes give small
    // coordinates and their border falls out of sight.
    if (x1 > FWidth) x1 = FWidth + 10;
    if (x0 < -1) x0 = -10;
    const int32_t y0 = RoundEven((TopKey - e.Data1) * KeyHeight);
    const int32_t y1 = RoundEven(y0 + KeyHeight);
    const KRect r{RoundEven(x0), y0, RoundEven(x1), y1};
    if (clip.HasSelectedEvents) {
        canvas.Brush = TBrush{colour};
        canvas.FillRect(r);
        if (!e.Selected) {
            // While a selection exists, unselected notes are hatched in black or white, whichever
            // contrasts: RGB(240, 240, 0) averages 160 and gets black.
            const TColor hatch =
                (GetRValue(c.Notes) + GetGValue(c.Notes) + GetBValue(c.Notes)) / 3 >= 128 ? clBlack : clWhite;
            canvas.Brush = TBrush{hatch, bsDiagCross};
            canvas.FillRect(r);
        }
    } else if (c.NoteShade >= 1) {
        FillGradientDC(canvas, r, colour, float(c.NoteShade) / 100.0f, 1);
    } else if (c.NoteShade < 0) {
        FillGradientDC(canvas, r, colour, float(-c.NoteShade) / 100.0f, 0);
    } else {
        canvas.Brush = TBrush{colour};
        canvas.FillRect(r);
    }
    canvas.Brush = TBrush{};
    if (preview)
        DrawBevelRect(canvas, r, c.NoteEdge, c.NoteEdge, dark, 1);
    else if (DrawNotesBorder)
        DrawBevelRect(canvas, r, c.NoteEdge, light, dark, 1);
}

int32_t TNotationWindow::FirstHeldIndex(const TCustomEventList& list, const TTrackClip& clip) const
{
    // A note that begins left of the view shows while it is held into it, and none is longer
    // than the list's longest or one being dragged longer right now.
    int32_t longest = list.LongestNote();
    for (const TXDragEntry& d : DragSet)
        if (d.Event) longest = std::max(longest, d.Event->Duration);
    // Example: with FirstTick 1000, the clip at 200 and a longest note of 300 the search starts at
    // 500. A note that starts earlier ends before 800, the clip tick where the view begins.
    const int64_t before = int64_t(FirstTick) - clip.Position() - longest;
    if (before < INT32_MIN) return 0;
    return FindEventIndexAfter(&list, int32_t(std::min<int64_t>(before, INT32_MAX)), FSequencer, false);
}

void TNotationWindow::PaintContent(TCanvas& canvas)
{
    PaintGrid(canvas);
    const ViewColours c = CurrentColours();
    // A shade of 20 scales the note colour by 1.2 for the light edge and 0.8 for the dark one; 0
    // uses the two fixed edge colours.
    const int32_t p = c.NoteBorderShade;
    const TColor light = p != 0 ? ScaleColor(c.Notes, 1.0f + p / 100.0f) : c.NoteTopLeft;
    const TColor dark = p != 0 ? ScaleColor(c.Notes, 1.0f - p / 100.0f) : c.NoteBottomRight;

    double y = 0;
    // Runs one key past BottomKey to draw the line that closes the last row.
    for (int32_t k = TopKey; k >= BottomKey - 1; --k) {
        const int32_t yi = RoundEven(y);
        // True for the row just below a C, whose top edge is the octave boundary and gets a line
        // two pixels high.
        const bool octave = ((k + 1) % 12 + 12) % 12 == 0;
        canvas.Brush = TBrush{octave ? c.MajorLines : c.MinorLines};
        canvas.FillRect(KRect{0, yi, FWidth, yi + (octave ? 2 : 1)});
        y += KeyHeight;
    }

    TTrackClip* clip = GetClip();
    TCustomEventList* list = ListOf(clip);
    bool bandDrawn = false;
    if (FSequencer && clip && list) {
        ShadeBeforeClip(canvas, *clip);
        if (list->Count() > 0) {
            int32_t i = FindEventIndexAfter(list, SongToClipTick(LastTick), FSequencer, false);
            i = std::min(i, list->Count() - 1);
            const int32_t first = FirstHeldIndex(*list, *clip);
            for (; i >= first; --i) {
                const TEventRecord* e = list->Event(i);
                if (!IsNote(e)) continue;
                const int64_t start = int64_t(e->Time) + clip->Position();
                if (start < LastTick && start + e->Duration > FirstTick && e->Data1 >= BottomKey && e->Data1 <= TopKey)
                    DrawNote(canvas, *clip, *e, false, c.Notes, c, light, dark);
            }
        }
        // Notes dragged in place are drawn a second time here in the pressed colour; for copies
        // this is their only drawing, as they are not in the list yet.
        if (DragButton != kNoButton)
            for (const TXDragEntry& d : DragSet)
                if (d.Event) DrawNote(canvas, *clip, *d.Event, true, c.NotePress, c, light, dark);
        // The inverted band replaces the normal loop marking, which is painted only when no band
        // was drawn.
        if (DragButton != kNoButton && GestureMode == 2 && BandX != kNoBand && !ShiftBand) {
            bandDrawn = true;
            const int32_t ls = FSequencer->LoopStart, le = FSequencer->LoopEnd;
            if (ls < LastTick && le >= FirstTick) {
                const int32_t x0 = ls < FirstTick ? 0 : XOfTick(ls);
                const int32_t x1 = le > LastTick ? FWidth : XOfTick(le);
                const int32_t y0 = std::clamp(std::min(DownY, BandY), 0, FHeight);
                const int32_t y1 = std::clamp(std::max(DownY, BandY), 0, FHeight);
                InvertRectArea(canvas, KRect{x0, y0, x1, y1});
            }
        }
    }
    if (!bandDrawn) PaintLoop(canvas);
}
