#pragma once

// The menus of the arrangement and of the clip editors as menu models: the context menu over
// the lanes and the snap button, the toolbar's edit, zoom, scroll-to and help menus, the clip
// editors' menu, "Select Clip", "Snap Clip To", "Align Selection" and the clip library. Items
// that run a command carry its code as tag; the windows only show the models.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/application.h"

class TTrackClip;
class TTrackMaster;
class TTrackObject;

namespace song {

class ArrangementCommands;
class ArrangementLayout;

// The menu codes the view asks for: a right click in the lanes and the snap button.
inline constexpr int32_t kContextMenuLanes = 0, kContextMenuSnap = 4;

// The view's hover state at the click.
struct ContextTarget {
    bool TrackValid = false;
    TTrackObject* Track = nullptr; // null on the master's row
    bool MasterRow = false;
    // The point lies in the master's own lane (the timeline row).
    bool InMasterLane = false;
    bool ClipValid = false;
    TTrackClip* Clip = nullptr;
};

inline constexpr const char* kSnapHelpText =
    "The resolution/snap/grid size to use when selecting ranges and dragging clips.";
inline constexpr const char* kOffsetsSnapHelpText =
    "When you adjust the length of a clip using the mouse, the length is \"snapped to\" the snap to value. It is "
    "also for adjusting the start offset of a clip.";

class ArrangementMenus {
public:
    explicit ArrangementMenus(ArrangementCommands& commands);

    // Sets the master's targets from the hover state; any code but 0 and 4 builds nothing.
    std::unique_ptr<TMenuItemModel> BuildContextMenu(const ContextTarget& target, int32_t code);
    void BuildContextMenu(TMenuItemModel& root, const ContextTarget& target, int32_t code);
    void BuildEditMenu(TMenuItemModel& parent);
    void AppendClipSelectItems(TMenuItemModel& parent, TTrackClip* clip, bool withSubmenu);
    void BuildAlignMenu(TMenuItemModel& parent);
    // A folder that does not exist adds nothing; subfolders without clip files neither.
    void BuildClipLibraryMenu(TMenuItemModel& parent, const std::string& folder);
    void BuildVertZoomMenu(TMenuItemModel& parent);
    void BuildHorzZoomMenu(TMenuItemModel& parent);
    void BuildLocateMenu(TMenuItemModel& parent);
    void BuildHelpMenu(TMenuItemModel& parent);

    std::unique_ptr<TMenuItemModel> NewEditPopup();
    std::unique_ptr<TMenuItemModel> NewHorzZoomPopup();
    std::unique_ptr<TMenuItemModel> NewVertZoomPopup();
    std::unique_ptr<TMenuItemModel> NewLocatePopup();
    std::unique_ptr<TMenuItemModel> NewHelpPopup();

    // The clip editors' menu; the locate items call locate with their tag when it is given.
    std::unique_ptr<TMenuItemModel> ClipEditorMenu(TTrackClip& clip, const std::function<void(int32_t)>& locate);

    // The view the zoom and scroll items act on and its clip-mode switch; while unset the
    // master's settings change alone.
    ArrangementLayout* Layout = nullptr;
    std::function<void(uint8_t mode)> SetSelectionMode;

private:
    TMenuItemModel& Add(TMenuItemModel& parent, const std::string& caption, int32_t command = 0, bool enabled = true);
    TMenuItemModel& Submenu(TMenuItemModel& parent, const std::string& caption, bool enabled = true);
    TMenuItemModel& AddClick(TMenuItemModel& parent, const std::string& caption, TMenuItemModel::TClick click,
                             bool checked = false);
    bool LibraryFolder(TMenuItemModel& parent, const std::string& folder, int32_t depth);

    ArrangementCommands& commands_;
    TTrackMaster& master_;
};

} // namespace song
