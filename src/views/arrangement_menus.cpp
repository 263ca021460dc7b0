/*
 * Builds the arrangement's pop-up menus as trees of menu models, filled from the song and view
 * state at that moment. An item with a nonzero command shares the click handler of
 * ArrangementCommands and carries the command in its Tag; other items get a closure of their own
 * that reads its value from the item's Tag or Hint. The context and clip editor menus also store
 * the clip and track they were opened on in the track master. Check marks and enabled states are
 * fixed when a menu is built, whereas the closures read the current state when clicked. Those
 * closures refer to the master, the commands or this builder, so a menu must not outlive them.
 */
#include "views/arrangement_menus.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "foundation/file_utils.h"
#include "foundation/help_topics.h"
#include "foundation/text_conversions.h"
#include "platform/user_interface.h"
#include "song/audio_pattern.h"
#include "song/dialog_launcher.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/snap_commands.h"
#include "song/track_clip.h"
#include "song/track_master.h"
#include "views/arrangement_commands.h"
#include "views/arrangement_header.h"
#include "views/arrangement_layout.h"

namespace song {

namespace {

// No row of a snap menu carries this value, so none is checked.
constexpr int32_t kNoSnapChecked = -100;
// Compared with a lower-cased extension, so it has to stay in lower case.
constexpr const char* kClipExtension = ".xclip";
// Deep enough for any library a person sorts by hand; ends a folder that links to itself.
constexpr int32_t kMaxLibraryDepth = 16;

// What tag means depends on the table: a zoom value, a position selector or a help topic. The zoom
// and help code treats -1 as no action.
struct TagCaption {
    const char* caption;
    int32_t tag;
};
// Percentages handed to SetVertZoom; the first and last are the ends of its range.
constexpr TagCaption kVertZooms[] = {{"Zoom Fullest", 2000}, {"Zoom Bigger", 508},  {"Zoom Big", 289},
                                     {"Zoom Medium", 129},   {"Zoom Smaller", 110}, {"Zoom Smallest", 10}};
// Larger values show more of the song: 100000 gives 2000 ticks per pixel at the default
// resolution, 250 gives 5.
constexpr TagCaption kHorzZooms[] = {{"Zoom Out Full", 100000}, {"Zoom 80 units", 16000}, {"Zoom 30 units", 6000},
                                     {"Zoom 10 units", 2000},   {"Zoom 5 units", 1000},   {"Zoom 2.5 units", 500},
                                     {"Zoom 1 units", 250},     {"Zoom 0.5 units", 100},  {"Zoom In Full", 1}};
// The tags are told apart in BuildLocateMenu; a new row needs a case there, or it falls through to
// the play position.
constexpr TagCaption kLocates[] = {
    {"Locate selection end", 2}, {"Locate selection start", 1}, {"Locate play position", 0}};
constexpr TagCaption kHelpTopics[] = {{"Sequencer", 1002},          {"-", -1},
                                      {"Arranging", 4137},          {"Clip Composer", 4136},
                                      {"Mouse And Keyboard", 4030}, {"Sequencer Functions", 1016},
                                      {"Track Freeze", 4116}};
// These tags go unchanged to the caller's locate function, so their numbering is a contract with
// the clip editor.
constexpr TagCaption kClipEditorLocates[] = {{"Locate left event time", 0},
                                             {"Locate right event time", 1},
                                             {"Locate song position time", 2},
                                             {"Locate selection start", 3},
                                             {"Locate selection end", 4}};

struct CommandItem {
    const char* caption;
    int32_t command;
};
// The rows appear in this order. The separator has command 0, for which Add sets no click handler.
constexpr CommandItem kEditCommands[] = {{"Cut", kCmdCut},
                                         {"Copy", kCmdCopy},
                                         {"Paste", kCmdPaste},
                                         {"Delete Clips", kCmdDeleteClips},
                                         {"Delete", kCmdDelete},
                                         {"Select All", kCmdSelectAll},
                                         {"-", 0},
                                         {"Transpose", kCmdTranspose},
                                         {"Scale Velocities", kCmdScaleVelocities},
                                         {"Quantize", kCmdQuantize},
                                         {"Randomize", kCmdRandomize},
                                         {"Length Percentage", kCmdLengthPercent},
                                         {"Length Fixed", kCmdLengthFixed},
                                         {"Interpolate", kCmdInterpolate},
                                         {"Thin Data", kCmdThinData},
                                         {"Force To Key", kCmdForceToKey},
                                         {"Harmonize", kCmdHarmonize},
                                         {"Note Delay", kCmdNoteDelay}};

struct AlignItem {
    const char* caption;
    int32_t command;
    const char* hint;
};
constexpr AlignItem kAlignItems[] = {{"Start And End", kCmdAlignStartAndEnd, "Aligns the selection start and end"},
                                     {"Start", kCmdAlignStart, "Aligns the selection start"},
                                     {"End", kCmdAlignEnd, "Aligns the selection end"},
                                     {"Bars/Beats", kCmdAlignBarsBeats, "Aligns to bars or beats"}};

// A missing clip or a clip without a pattern counts as not audio.
bool IsAudioClip(const TTrackClip* clip) { return clip && clip->Pattern() && clip->Pattern()->IsAudioPattern(); }

// A negative WaveId means no entry; 0 is a valid one.
bool HasPoolEntry(const TTrackClip* clip)
{
    const TAudioPattern* audio = clip ? clip->AudioPattern() : nullptr;
    return audio && audio->WaveId >= 0;
}

// Lists either the subfolders or the regular files of a folder. Errors go into error codes instead
// of exceptions, so an unreadable folder gives an empty or shortened list.
std::vector<std::filesystem::path> SortedEntries(const std::filesystem::path& folder, bool folders)
{
    std::vector<std::filesystem::path> list;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // Kept apart from ec, so that one entry whose type cannot be read is skipped without
        // ending the loop.
        std::error_code kind;
        if (folders ? it->is_directory(kind) : it->is_regular_file(kind)) list.push_back(it->path());
    }
    // Directory iteration has no defined order; sorting keeps the menu the same from one opening
    // to the next.
    std::sort(list.begin(), list.end());
    return list;
}

} // namespace

ArrangementMenus::ArrangementMenus(ArrangementCommands& commands) : commands_(commands), master_(commands.Master()) {}

// Command 0 stands for no command and leaves OnClick unset, as separators, submenu heads and items
// with their own closure need. The parent takes ownership and the returned reference lets callers
// add a check mark, hint or tag.
TMenuItemModel& ArrangementMenus::Add(TMenuItemModel& parent, const std::string& caption, int32_t command, bool enabled)
{
    auto item = std::make_unique<TMenuItemModel>();
    item->Caption = caption;
    item->Tag = command;
    item->Enabled = enabled;
    if (command != 0) item->OnClick = commands_.ClickHandler();
    return *parent.Add(std::move(item));
}

TMenuItemModel& ArrangementMenus::Submenu(TMenuItemModel& parent, const std::string& caption, bool enabled)
{
    return Add(parent, caption, 0, enabled);
}

// Adds the item with command 0, so its Tag is 0 until the caller sets one through the returned
// reference.
TMenuItemModel& ArrangementMenus::AddClick(TMenuItemModel& parent, const std::string& caption,
                                           TMenuItemModel::TClick click, bool checked)
{
    TMenuItemModel& item = Add(parent, caption);
    item.OnClick = std::move(click);
    item.Checked = checked;
    return item;
}

std::unique_ptr<TMenuItemModel> ArrangementMenus::BuildContextMenu(const ContextTarget& target, int32_t code)
{
    auto root = std::make_unique<TMenuItemModel>();
    BuildContextMenu(*root, target, code);
    return root;
}

// The clip entries at the top level appear just when a clip was hit, while the Clip and Track
// submenus keep the same entries and disable those that do not apply. A code other than the lanes
// or snap one adds nothing.
void ArrangementMenus::BuildContextMenu(TMenuItemModel& root, const ContextTarget& t, int32_t code)
{
    TTrackMaster& m = master_;
    TSequencer& seq = m.Sequencer();
    const int32_t tpqn = seq.TicksPerQuarter();
    // The master row counts as a valid target even without a track object, so code below must
    // still test t.Track before using it.
    const bool trackValid = t.TrackValid && (t.Track || t.MasterRow) && code == kContextMenuLanes;
    // Stays null for the master row without a track and for track objects of another type; the
    // entries that need a real sequencer track test this pointer.
    auto* seqTrack = trackValid ? dynamic_cast<TSequencerTrack*>(t.Track) : nullptr;
    const bool clipValid = t.ClipValid && t.Clip;
    const bool audioClip = clipValid && IsAudioClip(t.Clip);
    // An audio clip without a pool entry can be opened as a clip but not in the audio editor.
    const bool editAudio = audioClip && HasPoolEntry(t.Clip);

    if (trackValid && t.InMasterLane) {
        Add(root, "Markers", kCmdMarkers);
        Add(root, "Meter Keys", kCmdMeterKeys);
        Add(root, "-");
    }
    if (code == kContextMenuLanes) {
        Add(root, "New Clip...", kCmdNewClip, seqTrack != nullptr);
        if (clipValid) {
            Add(root, "Edit Clip...", kCmdEditClip);
            if (editAudio) Add(root, "Edit Audio...", kCmdEditAudio);
            Add(root, "Events List...", kCmdEventList);
            Add(root, "Clip Properties...", kCmdClipProperties);
            Add(root, "Select In Composer", kCmdSelectInComposer, !audioClip);
            // The groove commands need a clip that is not audio and an open composer.
            if (!audioClip && commands_.ComposerVisible()) {
                Add(root, "Compose With New Groove", kCmdComposeNewGroove);
                Add(root, "Compose With Previous Groove", kCmdComposePreviousGroove);
            }
            Add(root, "-");
            Add(root, "Delete Clip", kCmdDeleteClip);
            Add(root, "Merge Clips", kCmdMergeClips);
            Add(root, "Unlink Clip", kCmdUnlinkClip, t.Clip->IsLinked());
            Add(root, "-");
        }

        // Cleared when no clip was hit, so the clip of an earlier menu does not remain the target.
        m.TargetClip = clipValid ? t.Clip : nullptr;
        TMenuItemModel& clip = Submenu(root, "Clip");
        Add(clip, "Edit Events...", kCmdEditClip, clipValid);
        Add(clip, "Edit Audio...", kCmdEditAudio, editAudio);
        Add(clip, "Events List...", kCmdEventList, clipValid);
        Add(clip, "Properties...", kCmdClipProperties, clipValid);
        Add(clip, "-");
        Add(clip, "Delete", kCmdDeleteClip, clipValid);
        Add(clip, "Link...", kCmdLink, clipValid);
        Add(clip, "Link To This Clip", kCmdLinkToThisClip, clipValid);
        Add(clip, "Merge...", kCmdMergeClips, seqTrack != nullptr);
        Add(clip, "Reset Start Offset And Duration", kCmdResetOffsets, clipValid);
        Add(clip, "Remove Start Offset And Duration", kCmdRemoveOffsets, clipValid);
        TMenuItemModel& snapClip = Submenu(clip, "Snap Clip To", clipValid);
        // Snapping a clip is an action rather than a stored setting, so no row is checked. Without
        // a clip the submenu stays empty and disabled.
        if (clipValid)
            BuildSnapMenu(snapClip, tpqn, 0, true, {}, kNoSnapChecked,
                          [&m](const TMenuItemModel& i) { ApplySnapTag(m, SnapHandler::ClipStart, i.Tag); });
        const int32_t play = seq.PlayTick;
        // Both comparisons are strict, as a split at an edge would leave an empty part: a clip
        // from 0 to 960 can be split at 959 but not at 960.
        Add(clip, "Split", kCmdSplit, clipValid && t.Clip->Start < play && play < t.Clip->End);
        Add(clip, "Auto Chop...", kCmdAutoChop, clipValid);
        Add(clip, "Unlink", kCmdUnlinkClip, clipValid && t.Clip->IsLinked());
        Add(clip, "-");
        Add(clip, "New...", kCmdNewClip, seqTrack != nullptr);
        Add(clip, "Load...", kCmdLoadClip, seqTrack != nullptr);
        Add(clip, "Save As...", kCmdSaveClip, clipValid);
        TMenuItemModel& library = Submenu(clip, "Library", seqTrack != nullptr);
        // The folder is read from disk each time the menu is built, and not at all when there is
        // no track to load a clip into.
        if (seqTrack) BuildClipLibraryMenu(library, m.ClipLibraryFolder);
        if (clipValid) AppendClipSelectItems(root, t.Clip, true);

        Add(root, "-");
        // Set to null for a folder or the master row, replacing the target of an earlier menu.
        m.TargetTrack = seqTrack;
        // A track counts as frozen while it has an offline track. Unfreezing all depends on the
        // whole song, not on the track that was hit.
        bool anyFrozen = false;
        for (int32_t i = 0; i < seq.Tracks().Count(); ++i)
            anyFrozen = anyFrozen || seq.Tracks().GetTrack(i)->OfflineTrack() != nullptr;
        const bool frozen = seqTrack && seqTrack->OfflineTrack() != nullptr;
        TMenuItemModel& track = Submenu(root, "Track");
        Add(track, "Insert Track", kCmdInsertTrack);
        Add(track, "Insert Folder", kCmdInsertFolder, trackValid);
        // The master row accepts a new folder but cannot be deleted.
        Add(track, "Delete", kCmdDeleteTrack, trackValid && !t.MasterRow);
        Add(track, "Duplicate", kCmdDuplicateTrack, seqTrack != nullptr);
        Add(track, "-");
        Add(track, "Freeze Track/s...", kCmdFreeze, seqTrack && !frozen);
        Add(track, "Unfreeze Track/s...", kCmdUnfreeze, frozen);
        Add(track, "Unfreeze All Frozen Tracks...", kCmdUnfreezeAll, anyFrozen);
        Add(track, "-");
        TMenuItemModel& enabled = Add(track, "Enabled", kCmdEnabled, trackValid);
        // t.Track is tested again because the master row alone can make trackValid true.
        enabled.Checked = trackValid && t.Track && t.Track->Enabled != 0;
        Add(track, "-");
        Add(track, "Plugin Editor", kCmdPluginEditor, seqTrack && seqTrack->TrackType == ttSynth && seqTrack->Plugin);
        TMenuItemModel& output = Submenu(track, "Output", seqTrack != nullptr);
        TMenuItemModel& input = Submenu(track, "Input", seqTrack != nullptr);
        if (seqTrack) {
            // The header builders return a whole menu; its children are moved under the existing
            // submenu and the temporary root is dropped at the end of the statement.
            output.Items = std::move(OutputMenu(m, *seqTrack)->Items);
            input.Items = std::move(InputPortMenu(m, *seqTrack)->Items);
        }

        Add(root, "-");
        BuildAlignMenu(root);
        TMenuItemModel& snap = Submenu(root, "Sequencer Snap");
        BuildSnapMenu(snap, tpqn, kSnapMenuBeats | kSnapMenuTicks, true, "Sequencer Snap To", m.View.SelectionSnap,
                      [&m](const TMenuItemModel& i) { ApplySnapTag(m, SnapHandler::Selection, i.Tag); });
        AddClick(snap, "Whats this snap to?", [](const TMenuItemModel&) { ShowInfoMessage(kSnapHelpText); });
        BuildEditMenu(Submenu(root, "Edit"));
        Add(root, "-");
        AddClick(
            root, "Select Clips Mode",
            [this](const TMenuItemModel&) {
                // The new mode is worked out at the click: 1 turns into 0 and anything else into
                // 1. With SetSelectionMode set, the change goes through that callback instead of
                // straight into the view field.
                const uint8_t mode = master_.View.SelectionMode == 1 ? 0 : 1;
                if (SetSelectionMode)
                    SetSelectionMode(mode);
                else
                    master_.View.SelectionMode = mode;
            },
            m.View.SelectionMode == 1);
        TMenuItemModel& adjust = Add(root, "Adjust Clip Offsets Mode", kCmdClipEdgeAdjust);
        adjust.Checked = m.View.ClipEdgeAdjust != 0;
        adjust.Hint = "Check to enable clip duration and start offset adjustment";
        TMenuItemModel& edgeSnap = Submenu(root, "Adjust Clip Offsets Snap");
        // Shows and changes the snap for clip edges, a value separate from the selection snap
        // above.
        BuildSnapMenu(edgeSnap, tpqn, 0, true, "Clip Offsets Snap", m.View.ClipEdgeSnap,
                      [&m](const TMenuItemModel& i) { ApplySnapTag(m, SnapHandler::ClipEdge, i.Tag); });
        AddClick(edgeSnap, "Whats this \"Offsets Snap To\"?",
                 [](const TMenuItemModel&) { ShowInfoMessage(kOffsetsSnapHelpText); });
        // The check mark shows the value at build time; the click inverts the value it finds then.
        AddClick(
            root, "Snap Position To Beats", [&m](const TMenuItemModel&) { m.SetSnapPosToBeats(!m.SnapPosToBeats); },
            m.SnapPosToBeats);
        Add(root, "-");
        Add(root, "Safe Loop", kCmdSafeLoop).Checked = seq.SafeLoop;
        Add(root, "View Tracks Cmd", kCmdTrackControls).Checked = m.View.ShowTrackControls != 0;
    } else if (code == kContextMenuSnap) {
        // The same rows, checked value and handler as the Sequencer Snap submenu, placed directly
        // in the root.
        BuildSnapMenu(root, tpqn, kSnapMenuBeats | kSnapMenuTicks, true, "Snap To", m.View.SelectionSnap,
                      [&m](const TMenuItemModel& i) { ApplySnapTag(m, SnapHandler::Selection, i.Tag); });
        AddClick(root, "Whats this?", [](const TMenuItemModel&) { ShowInfoMessage(kSnapHelpText); });
    }
}

// Shared by the context menu, the edit pop-up and the clip editor menu, so a change here shows in
// all three.
void ArrangementMenus::BuildEditMenu(TMenuItemModel& parent)
{
    for (const CommandItem& c : kEditCommands)
        Add(parent, c.caption, c.command);
    const int32_t tpqn = master_.Sequencer().TicksPerQuarter();
    // The direction is captured by value since the loop variable is gone by the time of a click.
    // The chosen snap row's Tag is the distance passed to ShiftSelection.
    for (const bool left : {true, false}) {
        TMenuItemModel& shift = Submenu(parent, left ? "Shift Left" : "Shift Right");
        BuildSnapMenu(shift, tpqn, 0, false, "Shift", 0,
                      [this, left](const TMenuItemModel& i) { commands_.ShiftSelection(left, i.Tag); });
    }
    Add(parent, "-");
    Add(parent, "Unlink Clips", kCmdUnlinkClips);
}

// With withSubmenu false the selection items go straight into parent, while the snap entries get
// their submenu either way. A null clip leaves the submenus disabled and empty.
void ArrangementMenus::AppendClipSelectItems(TMenuItemModel& parent, TTrackClip* clip, bool withSubmenu)
{
    TTrackMaster& m = master_;
    TMenuItemModel& holder = withSubmenu ? Submenu(parent, "Select Clip", clip != nullptr) : parent;
    // Without a submenu the holder is parent itself, so a disabled parent receives no selection
    // items either.
    if (holder.Enabled && clip) {
        // The items carry the clip's Id, so their handlers hold no pointer to the clip.
        const int32_t id = clip->Id;
        // Makes a handler for a fixed selection mode. The mode is copied into the closure, which
        // may therefore outlive this local function object.
        const auto select = [&m](int32_t mode) {
            return [&m, mode](const TMenuItemModel& i) { SelectClip(m, i.Tag, mode); };
        };
        const std::pair<const char*, TMenuItemModel::TClick> items[] = {
            {"Whole", select(0)},
            {"Logical", [&m](const TMenuItemModel& i) { SelectClipLogical(m, i.Tag); }},
            {"Bars or Beats", select(1)},
            {"Aligned", select(2)}};
        for (const auto& [caption, click] : items) {
            TMenuItemModel& item = Add(holder, caption);
            // The Tag is an Id here, not a command; the item's own handler replaces the shared
            // one, which would read it as a command.
            item.Tag = id;
            item.OnClick = click;
        }
    }
    TMenuItemModel& snap = Submenu(parent, "Snap Clip To", clip != nullptr);
    if (clip)
        BuildSnapMenu(snap, m.Sequencer().TicksPerQuarter(), 0, true, {}, kNoSnapChecked,
                      [&m](const TMenuItemModel& i) { ApplySnapTag(m, SnapHandler::ClipStart, i.Tag); });
}

void ArrangementMenus::BuildAlignMenu(TMenuItemModel& parent)
{
    TMenuItemModel& align = Submenu(parent, "Align Selection");
    for (const AlignItem& a : kAlignItems)
        Add(align, a.caption, a.command).Hint = a.hint;
}

// An empty folder name leaves the menu without items.
void ArrangementMenus::BuildClipLibraryMenu(TMenuItemModel& parent, const std::string& folder)
{
    if (!folder.empty()) LibraryFolder(parent, folder, 0);
}

// True when the folder added an item.
bool ArrangementMenus::LibraryFolder(TMenuItemModel& parent, const std::string& folder, int32_t depth)
{
    // The top folder has depth 0, so folders down to depth 16 are read. A deeper one reports false
    // and gets no submenu.
    if (depth > kMaxLibraryDepth) return false;
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) return false;
    // The parent may already hold items, so the result compares with this count instead of testing
    // for an empty list.
    const size_t before = parent.Items.size();
    // Subfolders are added before files, so they form the upper part of the menu.
    for (const auto& sub : SortedEntries(folder, true)) {
        const std::string name = fnd::TrimBlanks(sub.filename().string());
        if (name.empty()) continue;
        auto menu = std::make_unique<TMenuItemModel>();
        menu->Caption = name;
        // The submenu is filled before it is attached, so a folder with no clip file at any level
        // below it never shows up.
        if (LibraryFolder(*menu, sub.string(), depth + 1)) parent.Add(std::move(menu));
    }
    // Local references let the closures capture the master and the commands without capturing this
    // builder.
    TTrackMaster& m = master_;
    ArrangementCommands& commands = commands_;
    for (const auto& file : SortedEntries(folder, false)) {
        const std::string name = fnd::TrimBlanks(file.filename().string());
        // Case does not matter: Bass.XCLIP passes and is listed as Bass.
        if (fnd::LowerCase(std::filesystem::path(name).extension().string()) != kClipExtension) continue;
        TMenuItemModel& item = Add(parent, std::filesystem::path(name).stem().string());
        // The hint holds the full path and the click handler loads from it, so it must not be
        // replaced by a display text.
        item.Hint = file.string();
        // The play position is read at the click, not when the menu was built.
        item.OnClick = [&m, &commands](const TMenuItemModel& i) { commands.LoadClip(i.Hint, m.Sequencer().PlayTick); };
    }
    return parent.Items.size() > before;
}

// Layout is tested at the click, so the menu can be built before one is set; until then its items
// do nothing. The tag is assigned after AddClick, which leaves it at 0.
void ArrangementMenus::BuildVertZoomMenu(TMenuItemModel& parent)
{
    for (const TagCaption& z : kVertZooms)
        AddClick(parent, z.caption, [this](const TMenuItemModel& i) {
            if (Layout && i.Tag != -1) Layout->SetVertZoom(i.Tag);
        }).Tag = z.tag;
}

// Works like the vertical zoom menu; SetHorzZoom clamps the tag and asks for the repaint.
void ArrangementMenus::BuildHorzZoomMenu(TMenuItemModel& parent)
{
    for (const TagCaption& z : kHorzZooms)
        AddClick(parent, z.caption, [this](const TMenuItemModel& i) {
            if (Layout && i.Tag != -1) Layout->SetHorzZoom(i.Tag);
        }).Tag = z.tag;
}

void ArrangementMenus::BuildLocateMenu(TMenuItemModel& parent)
{
    for (const TagCaption& l : kLocates)
        AddClick(parent, l.caption, [this](const TMenuItemModel& i) {
            if (!Layout) return;
            const TSequencer& seq = master_.Sequencer();
            // The selection named in the captions is the loop range: tag 2 scrolls to its end, tag
            // 1 to its start, and any other tag to the play position.
            Layout->SetScrollTick(i.Tag == 2   ? seq.LoopEnd.Get()
                                  : i.Tag == 1 ? seq.LoopStart.Get()
                                               : seq.PlayTick.Get());
        }).Tag = l.tag;
}

void ArrangementMenus::BuildHelpMenu(TMenuItemModel& parent)
{
    for (const TagCaption& h : kHelpTopics) {
        TMenuItemModel& item = Add(parent, h.caption);
        item.Tag = h.tag;
        // Separator rows have tag -1 and get no handler. For the others the tag is the help topic
        // number.
        if (h.tag != -1)
            item.OnClick = [](const TMenuItemModel& i) { ApplicationHelpCommand(kHelpCommandContext, i.Tag); };
    }
}

// The New...Popup functions wrap the matching Build function in a fresh root that the caller owns;
// the Build functions can fill a submenu of another menu instead.
std::unique_ptr<TMenuItemModel> ArrangementMenus::NewEditPopup()
{
    auto root = std::make_unique<TMenuItemModel>();
    BuildEditMenu(*root);
    return root;
}

std::unique_ptr<TMenuItemModel> ArrangementMenus::NewHorzZoomPopup()
{
    auto root = std::make_unique<TMenuItemModel>();
    BuildHorzZoomMenu(*root);
    return root;
}

std::unique_ptr<TMenuItemModel> ArrangementMenus::NewVertZoomPopup()
{
    auto root = std::make_unique<TMenuItemModel>();
    BuildVertZoomMenu(*root);
    return root;
}

std::unique_ptr<TMenuItemModel> ArrangementMenus::NewLocatePopup()
{
    auto root = std::make_unique<TMenuItemModel>();
    BuildLocateMenu(*root);
    return root;
}

std::unique_ptr<TMenuItemModel> ArrangementMenus::NewHelpPopup()
{
    auto root = std::make_unique<TMenuItemModel>();
    BuildHelpMenu(*root);
    return root;
}

// The track items capture the clip's track as a plain pointer, so the menu must be gone before
// that track is deleted. Building the menu also makes the clip and its track the current targets.
std::unique_ptr<TMenuItemModel> ArrangementMenus::ClipEditorMenu(TTrackClip& clip,
                                                                 const std::function<void(int32_t)>& locate)
{
    TTrackMaster& m = master_;
    const int32_t tpqn = m.Sequencer().TicksPerQuarter();
    auto root = std::make_unique<TMenuItemModel>();
    TMenuItemModel& length = Submenu(*root, "Draw Note Length");
    // The row matching the current draw length is checked, and a click stores the new length
    // through the same tag handler as the other snap menus.
    BuildSnapMenu(length, tpqn, kSnapMenuBeats, false, {}, m.DrawNoteLength,
                  [&m](const TMenuItemModel& i) { ApplySnapTag(m, SnapHandler::DrawNoteLength, i.Tag); });
    Add(length, "-");
    AddClick(
        length, "Auto Adjust Length When Drawing",
        [&m](const TMenuItemModel&) { m.SetAdjustDrawNoteLength(!m.AdjustDrawNoteLength); }, m.AdjustDrawNoteLength);
    AddClick(
        length, "Auto Adjust Length To \"Snap To\" Setting",
        [&m](const TMenuItemModel&) { m.SetAdjustDrawNoteLengthToSnap(!m.AdjustDrawNoteLengthToSnap); },
        m.AdjustDrawNoteLengthToSnap);
    Add(length, "-");
    // Turns both automatic adjustments on and sets a sixteenth note: at 480 ticks per quarter the
    // length becomes 120. The resolution is read at the click.
    AddClick(length, "Reset \"Draw Note Length\"", [&m](const TMenuItemModel&) {
        m.SetAdjustDrawNoteLength(true);
        m.SetAdjustDrawNoteLengthToSnap(true);
        m.SetDrawNoteLength(m.Sequencer().TicksPerQuarter() / 4);
    });
    // The caption shows the velocity at build time, while the dialog starts from the value at the
    // click.
    AddClick(*root, "Draw Note Vel (" + std::to_string(m.DrawNoteVelocity) + ")", [&m](const TMenuItemModel&) {
        std::string text = std::to_string(m.DrawNoteVelocity);
        // Cancelling the dialog leaves the velocity unchanged.
        if (!AskText("Draw Note Velocity...", "Enter velocity between 0..127", text)) return;
        // An entry of 0 is stored as 1 and 200 as 127. In MIDI a note-on with velocity 0 counts as
        // a note-off.
        m.SetDrawNoteVelocity(std::clamp(SafeStrToInt(text), 1, 127));
    });
    Add(*root, "-");
    Add(*root, "Events list", kCmdEventList);
    // A clip without a track gets none of the settings and solo items.
    if (TSequencerTrack* track = clip.Track()) {
        AddClick(*root, "Track Settings", [track](const TMenuItemModel&) { ExecuteTrackParamsDialog(*track); });
        AddClick(*root, "Solo this track only", [track](const TMenuItemModel&) { SoloExclusive(track); });
        AddClick(*root, "Solo no tracks", [track](const TMenuItemModel&) { ClearAllSolo(track); });
    }
    Add(*root, "Select In Composer", kCmdSelectInComposer);
    // An empty function leaves out the whole locate section, its separator included.
    if (locate) {
        Add(*root, "-");
        // Each closure copies locate, because the parameter is a reference that may be gone when
        // the item is clicked.
        for (const TagCaption& l : kClipEditorLocates)
            AddClick(*root, l.caption, [locate](const TMenuItemModel& i) { locate(i.Tag); }).Tag = l.tag;
    }
    Add(*root, "-");
    // The targets are replaced here, so a context menu opened earlier no longer determines them.
    m.TargetClip = &clip;
    m.TargetTrack = clip.Track();
    AppendClipSelectItems(*root, &clip, true);
    BuildAlignMenu(*root);
    BuildEditMenu(Submenu(*root, "Edit"));
    return root;
}

} // namespace song
