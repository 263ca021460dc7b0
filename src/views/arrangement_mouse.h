#pragma once

// The arrangement's pointer, without a window: presses, moves and releases arrive as plain
// records; what leaves is the hint text, the cursor kind, repaint requests and song edits. The
// window forwards its events and drives the press timer from its own timer.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/application.h"
#include "views/arrangement_menus.h"

class TSequencerTrack;
class TTrackClip;
class TTrackMaster;
class TTrackObject;

namespace song {

class ArrangementLayout;
struct RowLayout;

inline constexpr short kUndoMoveClips = 34;
inline constexpr short kUndoCopyClips = 64;
inline constexpr short kUndoDragTrack = 35;
inline constexpr short kUndoAdjustStartOffset = 54;
inline constexpr short kUndoAdjustDuration = 55;

enum class MouseButton { None, Left, Right, Middle };
enum class CursorKind { Default, Hand, MultiDrag, Drag, NoDrop, SizeWE };

inline constexpr uint8_t kShiftKey = 1;
inline constexpr uint8_t kCtrlKey = 4;

enum class MouseMode : int32_t {
    None,
    DragClips,
    LaneSelection,
    DragTrack,
    TimelineSelection,
    DragStartOffset,
    DragDuration,
    Volume,
    Pan,
    Amp
};

// The control elements of the toolbar and the strips, in the layout's hit order.
enum ControlElement : int32_t {
    kVertZoomIn,
    kVertZoomOut,
    kHorzZoomIn,
    kHorzZoomOut,
    kScrollDown,
    kScrollUp,
    kScrollRight,
    kScrollLeft,
    kHorzTrack,
    kVertTrack,
    kClipModeButton,
    kEventEditButton,
    kTrackControlsButton,
    kSnapButton = 14,
    kCopyButton,
    kPasteButton,
    kDeleteButton,
    kUndoButton,
    kRedoButton,
    kAudioFilesButton,
    kHelpButton,
    kAutoSelectButton,
    kZoomScrollMenu,
    kHorzMenu,
    kVertMenu
};

struct MouseRecord {
    MouseButton Button = MouseButton::Left;
    uint8_t Shift = 0;
    int32_t X = 0, Y = 0;
};

class ArrangementMouse {
public:
    ArrangementMouse(TTrackMaster& master, ArrangementLayout& layout);

    void MouseDown(const MouseRecord& m);
    void MouseMove(const MouseRecord& m);
    void MouseUp(const MouseRecord& m);
    void ResetMouseState();
    // One step of the pressed zoom or scroll control; the right button steps coarse.
    void StepControl(MouseButton button, int32_t x, int32_t y);
    // Leaving clip mode deselects every clip.
    void SetSelectionMode(uint8_t mode);
    int32_t PressedElement() const { return element_; }
    // The press timer's step; the host calls it every millisecond or so while a button is down.
    void AutoScrollTick();
    bool AutoScrolling() const { return timerRunning_; }

    MouseMode Mode() const { return mode_; }
    const std::string& Hint() const { return hint_; }
    CursorKind Cursor() const { return cursor_; }
    // Test seam: the tick shift of the clip drag under way.
    int32_t DragTickShift() const { return dragTickShift_; }
    int32_t DragTrackShift() const { return dragTrackShift_; }
    int32_t EdgeShift() const { return edgeShift_; }
    TTrackClip* HoveredClip() const { return hoveredClip_; }
    // What lies under the point, as the context menu names it; the hover follows the point.
    ContextTarget TargetAt(int32_t x, int32_t y);
    // Left and right ticks of the range being selected.
    int32_t SelectionFrom() const { return selFrom_; }
    int32_t SelectionTo() const { return selTo_; }

    // The host's side: a repaint now, and the song located (with wait).
    std::function<void()> Repaint;
    std::function<void(int32_t tick)> Locate;
    // The toolbar's menus (opened at the press) and commands (run at the release) belong to the
    // arrangement's commands.
    std::function<void(int32_t element)> OpenMenu;
    std::function<void(int32_t element)> Command;
    // A right press in the rows or the lanes: the context menu for what lies under the pointer.
    std::function<void(const ContextTarget& target)> ContextMenu;
    // A header control's pop-up menu, kept until the next one.
    std::function<void(const TMenuItemModel&)> ShowMenu;
    std::unique_ptr<TMenuItemModel> Menu;

private:
    void UpdateHover(int32_t x, int32_t y);
    void UpdateClipDrag(int32_t x, int32_t y);
    void UpdateRangeSelection(int32_t x, bool widen = false);
    void UpdateEdgeDrag(int32_t x);
    void PressControl(const MouseRecord& m);
    void ReleaseControl(const MouseRecord& m);
    void DropClips();
    void DropTrack();
    void HeaderRelease(const MouseRecord& m);
    const RowLayout* HeaderRow() const;
    void DropEdge(int32_t x);
    void SelectRange(bool lanes);
    void UpdateCurrentTrack();
    void SelectionChanged();
    void SetHint(const std::string& text, CursorKind cursor);
    void RequestRepaint();
    int32_t TrackNumber(const TSequencerTrack* track) const;
    TSequencerTrack* TrackAtY(int32_t y) const;
    bool Moving() const;

    TTrackMaster& master_;
    ArrangementLayout& layout_;
    MouseButton pressed_ = MouseButton::None;
    MouseMode mode_ = MouseMode::None;
    uint8_t pressShift_ = 0;
    int32_t pressX_ = 0, pressY_ = 0, pressTick_ = 0, lastX_ = 0, lastY_ = 0;
    bool moved_ = false;
    TSequencerTrack* hoveredTrack_ = nullptr;
    TSequencerTrack* pressTrack_ = nullptr;
    TTrackObject* hoveredObject_ = nullptr;
    TTrackObject* pressObject_ = nullptr;
    int32_t headerElement_ = 0;
    int32_t element_ = -1;
    TTrackClip* hoveredClip_ = nullptr;
    bool clipWasSelected_ = false;
    MouseMode pendingEdge_ = MouseMode::None;
    int32_t dragTickShift_ = 0, dragTrackShift_ = 0, edgeShift_ = 0;
    int32_t selFrom_ = 0, selTo_ = 0;
    std::string hint_;
    CursorKind cursor_ = CursorKind::Default;
    bool timerRunning_ = false;
    uint32_t timerStart_ = 0;
};

} // namespace song
