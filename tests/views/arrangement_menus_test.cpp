/*
 * Builds the arrangement view's popup menus as item trees and checks which entries appear, whether
 * they are enabled or ticked, and what a click does. ArrangementMenus is built on
 * ArrangementCommands, which is built on the track master; the Song fixture sets up that chain
 * over a song with two tracks. A context menu test describes what the pointer is over with a
 * ContextTarget, builds the menu, looks items up by caption with Find and, where a click matters,
 * calls OnClick with the item itself. A scripted user interface answers messages and prompts, and
 * a factory double stands in for editor windows.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../song/support/meter_segments.h"
#include "../song/support/project_song.h"
#include "platform/dispatcher.h"
#include "scripted_user_interface.h"
#include "song/audio_pattern.h"
#include "song/snap_codes.h"
#include "song/song_hooks.h"
#include "test_files.h"
#include "views/arrangement_commands.h"
#include "views/arrangement_menus.h"

namespace {

using song::ContextTarget;

struct Song : song_test::ProjectSong {
    // Declared ahead of menus, which is constructed from it.
    song::ArrangementCommands commands{master};
    song::ArrangementMenus menus{commands};

    Song()
    {
        plat::Dispatcher::Instance().Clear();
        song_test::SetMeterSegments(*seq.MeterKeys(), {{1, 4}});
        // The helpers below address the tracks in this order: 0 is the synth track, 1 the MIDI
        // track.
        AddTrack("Keys", ttSynth, 480, {{0, 60}, {240, 62}});
        AddTrack("Drums", ttMidi, 0, {{0, 36}});
        int32_t counter = 1;
        master.NumberTracks(counter);
    }
    // A destructor body runs before members and bases are destroyed, so the song data is cleared
    // while menus, commands and the master still exist.
    ~Song() { seq.ClearSongData(); }

    TSequencerTrack& Track(int32_t i) { return *seq.Tracks().GetTrack(i); }
    TTrackClip& Clip(int32_t track) { return *Track(track).Clips.GetClip(0); }
    // The target holds raw pointers into this song and is good for as long as the song and the
    // clip live.
    ContextTarget OverClip(int32_t track) { return {true, &Track(track), false, false, true, &Clip(track)}; }
    ContextTarget OverTrack(int32_t track) { return {true, &Track(track), false, false, false, nullptr}; }
};

// The item reached by captions, or null.
const TMenuItemModel* Find(const TMenuItemModel& root, const std::vector<const char*>& path)
{
    const TMenuItemModel* at = &root;
    for (const char* caption : path) {
        const TMenuItemModel* next = nullptr;
        for (const auto& item : at->Items)
            if (item->Caption == caption) next = item.get();
        if (!next) return nullptr;
        at = next;
    }
    return at;
}

// Lists the top level without submenus' contents; separators are included as "-".
std::vector<std::string> Captions(const TMenuItemModel& menu)
{
    std::vector<std::string> out;
    for (const auto& item : menu.Items)
        out.push_back(item->Caption);
    return out;
}

TEST(ArrangementMenus, ContextMenuItemsFollowWhatThePointerIsOver)
{
    // An entry expected in the menu. Tag 0 stands for a submenu title, which carries no command.
    struct Row {
        std::vector<const char*> path;
        int32_t tag;
        bool enabled, checked;
    };
    struct Case {
        const char* name;
        // A function and not a value: the song is made anew for each case, so its tracks and clips
        // don't exist yet when the table is built.
        std::function<ContextTarget(Song&)> target;
        std::vector<Row> present;
        std::vector<std::vector<const char*>> absent;
    };
    // The table keeps two ways of withholding a command apart: some entries stay in place
    // disabled, others are left out. Over a MIDI clip "Edit Audio..." is missing at the top level,
    // yet present and disabled under "Clip". Inserting a folder is offered over the master but
    // disabled over empty space, where a track can still be inserted.
    const Case cases[] = {
        {"over a clip of an instrument track",
         [](Song& s) { return s.OverClip(0); },
         {{{"New Clip..."}, song::kCmdNewClip, true, false},
          {{"Edit Clip..."}, song::kCmdEditClip, true, false},
          {{"Unlink Clip"}, song::kCmdUnlinkClip, false, false},
          {{"Clip", "Edit Events..."}, song::kCmdEditClip, true, false},
          {{"Clip", "Edit Audio..."}, song::kCmdEditAudio, false, false},
          {{"Clip", "Library"}, 0, true, false},
          {{"Track", "Delete"}, song::kCmdDeleteTrack, true, false},
          {{"Track", "Freeze Track/s..."}, song::kCmdFreeze, true, false},
          {{"Track", "Unfreeze All Frozen Tracks..."}, song::kCmdUnfreezeAll, false, false},
          {{"Track", "Enabled"}, song::kCmdEnabled, true, true},
          {{"Align Selection", "Bars/Beats"}, song::kCmdAlignBarsBeats, true, false},
          {{"Edit", "Note Delay"}, song::kCmdNoteDelay, true, false},
          {{"Safe Loop"}, song::kCmdSafeLoop, true, true},
          {{"View Tracks Cmd"}, song::kCmdTrackControls, true, true}},
         {{"Edit Audio..."}, {"Markers"}, {"Compose With New Groove"}}},
        {"over a track's empty lane",
         [](Song& s) { return s.OverTrack(1); },
         {{{"New Clip..."}, song::kCmdNewClip, true, false},
          {{"Clip", "Delete"}, song::kCmdDeleteClip, false, false},
          {{"Clip", "Split"}, song::kCmdSplit, false, false},
          {{"Clip", "Load..."}, song::kCmdLoadClip, true, false},
          {{"Track", "Duplicate"}, song::kCmdDuplicateTrack, true, false}},
         {{"Edit Clip..."}, {"Select Clip"}}},
        {"over the master's timeline",
         [](Song&) { return ContextTarget{true, nullptr, true, true, false, nullptr}; },
         {{{"Markers"}, song::kCmdMarkers, true, false},
          {{"Meter Keys"}, song::kCmdMeterKeys, true, false},
          {{"New Clip..."}, song::kCmdNewClip, false, false},
          {{"Track", "Insert Folder"}, song::kCmdInsertFolder, true, false},
          {{"Track", "Delete"}, song::kCmdDeleteTrack, false, false},
          {{"Track", "Plugin Editor"}, song::kCmdPluginEditor, false, false}},
         {{"Edit Clip..."}}},
        {"over empty space",
         [](Song&) { return ContextTarget{}; },
         {{{"New Clip..."}, song::kCmdNewClip, false, false},
          {{"Track", "Insert Track"}, song::kCmdInsertTrack, true, false},
          {{"Track", "Insert Folder"}, song::kCmdInsertFolder, false, false},
          {{"Clip", "Library"}, 0, false, false}},
         {{"Markers"}, {"Edit Clip..."}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Song s;
        // Set before the menu is built, because the tick on "Safe Loop" is already fixed in the
        // finished item.
        s.seq.SafeLoop = true;
        auto menu = s.menus.BuildContextMenu(c.target(s), song::kContextMenuLanes);
        for (const Row& r : c.present) {
            SCOPED_TRACE(r.path.back());
            const TMenuItemModel* item = Find(*menu, r.path);
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->Tag, r.tag);
            EXPECT_EQ(item->Enabled, r.enabled);
            EXPECT_EQ(item->Checked, r.checked);
            // Commands must have a click handler, and submenu titles must have none.
            EXPECT_EQ(bool(item->OnClick), r.tag != 0);
        }
        for (const auto& path : c.absent)
            EXPECT_EQ(Find(*menu, path), nullptr) << path.back();
    }
    Song s;
    auto menu = s.menus.BuildContextMenu(s.OverClip(0), song::kContextMenuLanes);
    // Building the menu also stores the clip and its track as the master's targets, before an item
    // is clicked.
    EXPECT_EQ(s.master.TargetClip, &s.Clip(0));
    EXPECT_EQ(s.master.TargetTrack, &s.Track(0));
    EXPECT_EQ(Find(*menu, {"Adjust Clip Offsets Mode"})->Hint,
              "Check to enable clip duration and start offset adjustment");
    EXPECT_EQ(Find(*menu, {"Align Selection", "End"})->Hint, "Aligns the selection end");
    // This tag is the id of the clip under the pointer, where the entries in the table above carry
    // command numbers.
    EXPECT_EQ(Find(*menu, {"Select Clip", "Aligned"})->Tag, s.Clip(0).Id);
}

TEST(ArrangementMenus, SplitIsOfferedOnlyInsideTheClip)
{
    Song s;
    const TTrackClip& clip = s.Clip(0);
    // The play position must lie strictly inside the clip. A cut at Start or End would leave an
    // empty piece, so both are refused, while one tick further in is enough.
    for (const auto& [tick, enabled] : {std::pair{clip.Start, false}, std::pair{clip.End, false},
                                        std::pair{clip.Start + 1, true}, std::pair{clip.End - 1, true}}) {
        SCOPED_TRACE(tick);
        s.seq.PlayTick = tick;
        // Enabled is a plain field of the item, so a new menu is built after each move of
        // PlayTick.
        auto menu = s.menus.BuildContextMenu(s.OverClip(0), song::kContextMenuLanes);
        EXPECT_EQ(Find(*menu, {"Clip", "Split"})->Enabled, enabled);
    }
}

TEST(ArrangementMenus, EditAudioOnlyForAudioClipsWithAPoolEntry)
{
    song::InstallAudioPatterns();
    Song s;
    TSequencerTrack& t = s.Track(0);
    TTrackClip* midi = &s.Clip(0);
    TTrackClip* pooled = t.AddClipAt(3840, 0);
    TTrackClip* poolless = t.AddClip();
    poolless->SetPattern(s.master.Patterns().AddAudioPattern());
    ASSERT_TRUE(pooled->Pattern()->IsAudioPattern());
    // An index of 0 counts as a pool entry, so the menu must not take 0 for "none". The test gives
    // poolless no WaveId, and it stands for an audio clip without an entry.
    pooled->AudioPattern()->WaveId = 0; // the entry itself is not needed for the menu
    ASSERT_TRUE(poolless->Pattern()->IsAudioPattern());
    const std::pair<TTrackClip*, bool> cases[] = {{midi, false}, {poolless, false}, {pooled, true}};
    for (const auto& [clip, shown] : cases) {
        auto menu = s.menus.BuildContextMenu({true, &t, false, false, true, clip}, song::kContextMenuLanes);
        EXPECT_EQ(Find(*menu, {"Edit Audio..."}) != nullptr, shown);
        EXPECT_EQ(Find(*menu, {"Clip", "Edit Audio..."})->Enabled, shown);
        // The two audio entries follow the pool entry, but this one goes by the kind of clip: it
        // is disabled for both audio clips, with or without an entry.
        EXPECT_EQ(Find(*menu, {"Select In Composer"})->Enabled, clip == midi);
    }
    // The hooks are shared, so this one is taken out again for the tests that follow.
    song::Hooks().CreateAudioPattern = nullptr;
}

TEST(ArrangementMenus, SnapButtonMenuHoldsOnlySnapItems)
{
    Song s;
    // The second argument picks the menu. With the snap kind, the clip under the pointer adds no
    // entries of its own.
    auto menu = s.menus.BuildContextMenu(s.OverClip(0), song::kContextMenuSnap);
    const std::vector<std::string> captions = Captions(*menu);
    ASSERT_FALSE(captions.empty());
    EXPECT_EQ(captions.front(), "Nearest Bar");
    EXPECT_EQ(captions.back(), "Whats this?");
    EXPECT_EQ(Find(*menu, {"Custom Snap To..."})->Tag, song::kSnapTagCustom);
    for (const char* other : {"New Clip...", "Clip", "Track", "Edit"})
        EXPECT_EQ(Find(*menu, {other}), nullptr) << other;
    // Has to exist before the click below, which shows the help text as a message.
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage(song::kSnapHelpText, mrOk);
    Find(*menu, {"Whats this?"})->OnClick(*Find(*menu, {"Whats this?"}));
    // 2 is neither of the kinds used above; it gives an empty menu and not a null pointer.
    EXPECT_TRUE(s.menus.BuildContextMenu(s.OverClip(0), 2)->Items.empty());
}

TEST(ArrangementMenus, ClipLibraryListsClipFilesOfFoldersThatHoldThem)
{
    tlv_test::TempDir dir;
    namespace fs = std::filesystem;
    // Empty holds another folder but no clip file at any depth, so neither of them may appear in
    // the menu.
    fs::create_directories(dir.File("lib/Empty/Deeper"));
    fs::create_directories(dir.File("lib/Drums"));
    // The upper-case extension must match too. Captions drop the extension, while Hint keeps the
    // full path with its spelling unchanged.
    tlv_test::WriteFileText(dir.File("lib/Drums/Fill.XCLIP"), "x");
    tlv_test::WriteFileText(dir.File("lib/Bass.xclip"), "x");
    tlv_test::WriteFileText(dir.File("lib/notes.txt"), "x");
    Song s;
    TMenuItemModel root;
    s.menus.BuildClipLibraryMenu(root, dir.File("lib"));
    // Folders come before files, so Drums stands ahead of Bass. The text file is passed over.
    EXPECT_EQ(Captions(root), (std::vector<std::string>{"Drums", "Bass"}));
    EXPECT_EQ(Find(root, {"Drums", "Fill"})->Hint, dir.File("lib/Drums/Fill.XCLIP"));
    EXPECT_EQ(Find(root, {"Bass"})->Hint, dir.File("lib/Bass.xclip"));

    TMenuItemModel empty;
    s.menus.BuildClipLibraryMenu(empty, dir.File("lib/Empty"));
    // A path that doesn't exist is treated like a folder without clips: nothing is added and no
    // error is raised.
    s.menus.BuildClipLibraryMenu(empty, dir.File("missing"));
    EXPECT_TRUE(empty.Items.empty());
}

TEST(ArrangementMenus, ToolbarMenusCarryTheirTags)
{
    Song s;
    auto zoom = s.menus.NewHorzZoomPopup();
    ASSERT_EQ(zoom->Items.size(), 9u);
    // The number in the caption is not the one in the tag: the entry for 10 units carries 2000.
    EXPECT_EQ(zoom->Items[3]->Caption, "Zoom 10 units");
    EXPECT_EQ(zoom->Items[3]->Tag, 2000);
    auto vert = s.menus.NewVertZoomPopup();
    EXPECT_EQ(vert->Items.back()->Tag, 10);
    auto help = s.menus.NewHelpPopup();
    // The separator is an item as well and takes up an index.
    EXPECT_EQ(Captions(*help), (std::vector<std::string>{"Sequencer", "-", "Arranging", "Clip Composer",
                                                         "Mouse And Keyboard", "Sequencer Functions", "Track Freeze"}));
    EXPECT_EQ(help->Items.back()->Tag, 4116);
    auto edit = s.menus.NewEditPopup();
    // Two kinds of tag share this menu: the entry for a step carries a small number of its own,
    // while "Unlink Clips" carries a command number.
    EXPECT_EQ(Find(*edit, {"Shift Left", "Eighth"})->Tag, 3);
    EXPECT_EQ(Find(*edit, {"Unlink Clips"})->Tag, song::kCmdUnlinkClips);
    auto locate = s.menus.NewLocatePopup();
    EXPECT_EQ(Captions(*locate),
              (std::vector<std::string>{"Locate selection end", "Locate selection start", "Locate play position"}));
}

TEST(ArrangementMenus, ClipEditorMenuTargetsItsClip)
{
    Song s;
    std::vector<int32_t> located;
    // The locate items hand their tag to this callback, so the caller decides what locating means.
    // The selection end arrives as 4.
    auto menu = s.menus.ClipEditorMenu(s.Clip(0), [&](int32_t tag) { located.push_back(tag); });
    EXPECT_EQ(s.master.TargetClip, &s.Clip(0));
    EXPECT_EQ(Find(*menu, {"Draw Note Vel (100)"}) != nullptr, true);
    EXPECT_EQ(Find(*menu, {"Events list"})->Tag, song::kCmdEventList);
    ASSERT_NE(Find(*menu, {"Solo this track only"}), nullptr);
    const TMenuItemModel* end = Find(*menu, {"Locate selection end"});
    end->OnClick(*end);
    EXPECT_EQ(located, std::vector<int32_t>{4});

    tlv_test::ScriptedUserInterface ui;
    // The answer 300 is above the range named in the prompt; it is clamped to 127 and not refused.
    ui.ExpectAskText("Enter velocity between 0..127", true, "300");
    const TMenuItemModel* vel = Find(*menu, {"Draw Note Vel (100)"});
    vel->OnClick(*vel);
    EXPECT_EQ(s.master.DrawNoteVelocity, 127);
    // With an empty callback there is nothing to hand a tag to, and this locate item is left out.
    EXPECT_EQ(Find(*s.menus.ClipEditorMenu(s.Clip(0), {}), {"Locate left event time"}), nullptr);
}

// A window factory double: the editor it makes notes the clip it is given.
struct EditorDouble : song::ClipEditor {
    // Starts at -1, so an editor that is opened without being given a clip fails the comparison
    // with the clip's id.
    int32_t clip = -1;
    // Counts the calls, so a window shown twice is told apart from one shown once.
    int32_t shown = 0;
    int32_t ClipId() const override { return clip; }
    void SetClipId(int32_t id) override { clip = id; }
    void ShowWindow() override { ++shown; }
};

TEST(ArrangementMenus, EditEventsAndEventsListOpenTheirWindows)
{
    Song s;
    // Owns the doubles, since the factory returns raw pointers. When the vector grows it moves the
    // unique_ptrs, and the editors themselves stay where they are.
    std::vector<std::unique_ptr<EditorDouble>> made;
    std::vector<song::SongWindowKind> kinds;
    auto menu = s.menus.BuildContextMenu(s.OverClip(0), song::kContextMenuLanes);
    const TMenuItemModel* edit = Find(*menu, {"Clip", "Edit Events..."});
    edit->OnClick(*edit); // no factory: nothing
    // The factory is set after the menu was built, and the same item then opens a window: it looks
    // for the factory when clicked, not when the menu is made.
    s.seq.OnCreateWindow = [&](song::SongWindowKind kind, TSequencer&) -> song::SongWindow* {
        kinds.push_back(kind);
        made.push_back(std::make_unique<EditorDouble>());
        return made.back().get();
    };
    edit->OnClick(*edit);
    const TMenuItemModel* list = Find(*menu, {"Events List..."});
    list->OnClick(*list);
    ASSERT_EQ(made.size(), 2u);
    // One window is made for each click after the factory is set, and its kind depends on the
    // item. Both get the same clip and are shown once.
    EXPECT_EQ(kinds, (std::vector{song::SongWindowKind::TrackEditor, song::SongWindowKind::EventList}));
    for (const auto& m : made) {
        EXPECT_EQ(m->clip, s.Clip(0).Id);
        EXPECT_EQ(m->shown, 1);
    }
    // made is declared after s and so destroyed before it. The tracks are told that the editor is
    // closed while the double still exists.
    s.seq.Tracks().EditorClosed(made[0].get());
}

} // namespace
