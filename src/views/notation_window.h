#pragma once

// The piano roll's note area: key rows against song time, note painting, the note under the
// mouse, the drag set and every note gesture with its undo step and audition.

#include <cstdint>
#include <functional>
#include <vector>

#include "views/bar_view.h"

struct TEventRecord;
class TCustomEventList;

namespace views {
inline constexpr int32_t kTopKey = 127;
inline constexpr int32_t kLowestKey = -24;
inline constexpr int32_t kKeyRows = 152;
inline constexpr int32_t kNoBand = -100000;
inline constexpr int32_t kNoAudition = -1000;
} // namespace views

struct TXDragEntry {
    TEventRecord* Event = nullptr;
    int32_t StartTime = 0;
    int32_t StartKey = 0;
    int32_t StartLength = 0;
    int32_t Owned = 0;
};
using TXDragEvents = std::vector<TXDragEntry>;

class TCustomNotationWindow : public TBarViewWindow {
public:
    TCustomNotationWindow();
    void Recalculate() override;
    void EditModeChanged() override;
    void MouseDown(const views::MouseEvent& e) override;
    void MouseMove(const views::MouseEvent& e) override;

    int32_t KeyAtY(int32_t y) const;

    int32_t DownX = 0, DownY = 0;
    int32_t BandX = views::kNoBand, BandY = 0;
    double VisibleKeys = 0;
    double KeysPerPixel = 0.1;
    double KeyHeight = 10;
    int32_t MouseKey = 0;
    int32_t DownKey = 0;
    bool ShiftBand = false;
    int32_t TopKey = views::kTopKey;
    int32_t BottomKey = views::kLowestKey;
    TTrackClip* ActiveClip = nullptr;
};

class TNotationWindow : public TCustomNotationWindow {
public:
    TNotationWindow();
    ~TNotationWindow() override;

    void PaintContent(TCanvas& canvas) override;
    void MouseDown(const views::MouseEvent& e) override;
    void MouseMove(const views::MouseEvent& e) override;
    void MouseUp(const views::MouseEvent& e) override;

    TEventRecord* NoteAt(TTrackClip* clip, int32_t tick, int32_t key);
    void ClearDragSet();
    void SetDragEntry(size_t index, TEventRecord* event, int32_t owned);

    // One step of the auto-scroll while a drag is outside the window; the caller's timer
    // calls it with the cursor in client pixels and the tick counter in ms. False when the
    // scroll has ended (cursor back inside, drag over or switched off).
    bool AutoScrollStep(int32_t cursorX, int32_t cursorY, uint32_t nowMs);

    int32_t AuditionKey = views::kNoAudition;
    bool Erasing = false;
    uint8_t GrabZone = 0;
    bool PitchDrag = false, AutoScroll = false, TimeDrag = false, LengthDrag = false;
    TXDragEvents DragSet;
    // The cursor as last read; length drags measure from it.
    int32_t CursorX = 0, CursorY = 0;

    // Seams of the dialogs and the menu the window opens: the note's values, the clip menu
    // and the message about audio clips.
    std::function<void(TTrackClip&, TEventRecord&)> OnEditNote;
    std::function<void(TTrackClip&, int32_t x, int32_t y)> OnClipMenu;
    // Asked to start the auto-scroll timer when a drag leaves the window.
    std::function<void()> OnStartAutoScroll;

private:
    TCustomEventList* ListOf(TTrackClip* clip) const;
    uint8_t ZoneAt(TEventRecord& note, TTrackClip& clip, int32_t tick) const;
    void BuildDragSet(TTrackClip& clip, TEventRecord& grabbed);
    // The first event of the list that may be drawn: every one before it ends left of the view.
    int32_t FirstHeldIndex(const TCustomEventList& list, const TTrackClip& clip) const;
    void DrawNote(TCanvas& canvas, TTrackClip& clip, const TEventRecord& e, bool preview, TColor colour,
                  const views::ViewColours& c, TColor light, TColor dark);
    void EraseNote(TTrackClip& clip, TEventRecord* note);
    void MoveDragTo(int32_t songTarget);
    void Resize(int32_t cursorX);
    void RePitch();
    void PutCopiesIn(TTrackClip& clip);
    void FinishEdit(TTrackClip& clip, int32_t notesChangedBefore);
    void StopAudition(TTrackClip& clip);
    uint32_t FLastStep = 0;
    bool FStepTimed = false;
};
