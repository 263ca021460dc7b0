#pragma once

// The clip editor: the piano roll above a controller lane, both on one clip, scrolled and
// zoomed together, with the toolbar that drives both and a layout kept between runs.

#include <cstdint>
#include <memory>

#include "views/controller_window.h"
#include "views/notation_toolbar.h"
#include "views/view_port.h"

// The controller lane's view port: lane and legend of the controller lane.
class TControllerView : public TSequencerViewPort {
public:
    TControllerView();
    TControllerWindow* ControllerLane() const { return static_cast<TControllerWindow*>(FLane.get()); }
    TControllerLegend* ControllerLegend() const { return static_cast<TControllerLegend*>(FLegend.get()); }
};

namespace views {
inline constexpr const char* kTrackEditorSection = "TRACKEDITOR";
// The piano roll stays this far above the bottom of the editor.
inline constexpr int32_t kSplitterMargin = 10;
// The least piano-roll height a layout gets: its toolbar, time bar and a few key rows, so the
// notes never vanish behind a stored, collapsed or dragged height.
inline constexpr int32_t kMinRollHeight = 120;
inline constexpr int32_t kDefaultNoteViewY = 66;
// False keeps the stored layout untouched (and unread).
extern bool LayoutMemory;
} // namespace views

class TCustomTrackEditor : public TSequencerControl {
public:
    TCustomTrackEditor();
    ~TCustomTrackEditor() override;

    void SetSequencer(TSequencer* seq) override;
    void SongModified() override {}
    void PositionChanged() override {}
    // Restores the layout and shows the clip of ClipIdToShow.
    void Refresh() override;
    // A new height: the piano roll keeps the margin above the bottom.
    void Resize(int32_t height);

    void ShowTick(int32_t tick, bool force);
    void ShowKey(int32_t key, int32_t tick, bool force);

    void FollowControllerScroll();
    void FollowNoteScroll();
    void FollowControllerZoom();

    TNotationView& Roll() { return *FRoll; }
    TControllerView& Controllers() { return *FControllers; }
    TNotationToolBar& ClipToolbar() { return *FToolbar; }
    int32_t RollHeight() const { return FRollHeight; }
    // The splitter's drag: kept between the least height and the margin above the bottom.
    void SetRollHeight(int32_t h);
    // Test seam: where the drag left the splitter.
    int32_t SplitterTop() const { return FSplitterTop; }

    int32_t ClipIdToShow = -1;
    int32_t ScrollReentry = 0;
    // How often the piano roll followed the controller view, and the other way round.
    int32_t RollFollows = 0, ControllerFollows = 0;

private:
    std::unique_ptr<TNotationView> FRoll;
    std::unique_ptr<TControllerView> FControllers;
    std::unique_ptr<TNotationToolBar> FToolbar;
    int32_t FRollHeight = 0;
    int32_t FSplitterTop = 0;
    void ScrollToFirstEvent();
    int32_t UsableRollHeight(int32_t h) const;
};
