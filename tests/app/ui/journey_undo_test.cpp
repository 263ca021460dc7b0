// Work is never lost to an undo: every command of the studio's menus that leaves a step to undo,
// chosen on a song as a user chooses it, is taken back whole by Edit > Undo (the song as it was,
// byte for byte) and made again whole by Redo.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>

#include "app/project.h"
#include "app/ui/main_window.h"
#include "foundation/streams.h"
#include "require_tools.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/sequencer_tracks.h"
#include "song/track_clip.h"
#include "song/track_master.h"
#include "test_files.h"
#include "ui/journey/journey_rig.h"
#include "ui/journey/menu_sweep.h"
#include "ui/journey/song_steps.h"

namespace {

// The menus a group sweeps (empty: every menu the other groups leave), and the commands that
// must have left a step to take back.
struct Group {
    const char* Name;
    std::vector<QString> Menus;
    std::vector<const char*> Undone;
    // A right-click menu in the arrangement instead of the menu bar: the first track's or its
    // first clip's.
    enum { MenuBar, TrackMenu, ClipMenu } Where = MenuBar;
};
void PrintTo(const Group& group, std::ostream* out) { *out << group.Name; }

class JourneyUndo : public ::testing::TestWithParam<Group> {};

} // namespace

TEST_P(JourneyUndo, EveryCommandThatLeavesAnUndoStepIsTakenBackAndMadeAgainWhole)
{
    const Group& group = GetParam();
    TLV_NEED(tlv_test::RunProgram({tlv_test::kSystemPython, "-c", "import mido, scipy"}) == 0,
             "python3-mido and python3-scipy");
    journey::Home home;
    home.AsAfterFirstStart();
    journey::CancelEverything ui;
    // A command's question is answered Yes and its dialog OK: what it does is what is taken back.
    ui.Confirm = true;
    std::vector<QString> undone;
    const int rc = journey::RunStudio(ui, [&] {
        TAForm_Main* main = journey::StudioMain();
        ASSERT_TRUE(main);
        ASSERT_TRUE(journey::OpenThreePartSong(main, home));
        const journey::UndoRound<std::vector<uint8_t>> round = journey::EditMenuUndo(main);
        // The clip the clip menu is opened on: the first one of the first track, as an undo
        // gives it back.
        auto popup = [&]() -> QMenu* {
            TSequencerTrack* track = main->Project().Sequencer()->Tracks().GetTrack(0);
            if (!track) return nullptr;
            if (group.Where == Group::TrackMenu) return journey::OpenTrackMenu(*track);
            TTrackClip* clip = track->Clips.Count() > 0 ? track->Clips.GetClip(0) : nullptr;
            return clip ? journey::OpenClipMenu(*track, *clip) : nullptr;
        };
        const bool inPopup = group.Where != Group::MenuBar;
        std::vector<QStringList> items;
        if (inPopup) items = journey::PopupItems(popup);
        for (QAction* top : inPopup ? QList<QAction*>() : main->menuBar()->actions()) {
            const QString caption = journey::PlainCaption(top->text()).trimmed();
            const bool named = std::find(group.Menus.begin(), group.Menus.end(), caption) != group.Menus.end();
            const bool another = caption == QStringLiteral("Edit") || caption == QStringLiteral("Track");
            if (top->menu() && caption != QStringLiteral("File") && (group.Menus.empty() ? !another : named))
                journey::LeafItems(top->menu(), {caption}, items);
        }
        ASSERT_FALSE(items.empty()) << "no command to choose";
        for (const QStringList& steps : items) {
            const QString item = steps.join(QLatin1Char('/'));
            if (!inPopup && steps.size() > 1 && steps.front() == QStringLiteral("Edit") &&
                journey::IsUndoCommand(steps[1]))
                continue;
            SCOPED_TRACE(item.toStdString());
            ASSERT_TRUE(journey::ChooseMenu(main, "Edit/Select All"));
            const bool undoable = round.Run(
                [&] { return inPopup ? popup() && journey::ChoosePopup(steps) : journey::ChooseMenu(main, steps); });
            if (!undoable) continue;
            undone.push_back(item);
        }
    });
    EXPECT_EQ(rc, 0);
    for (const char* command : group.Undone)
        EXPECT_NE(std::find(undone.begin(), undone.end(), QString::fromLatin1(command)), undone.end())
            << command << " left no step to take back";
}

INSTANTIATE_TEST_SUITE_P(
    Groups, JourneyUndo,
    ::testing::Values(
        Group{"Edit", {QStringLiteral("Edit")}, {"Edit/Paste", "Edit/Delete", "Edit/Quantize", "Edit/Randomize"}},
        Group{"Track", {QStringLiteral("Track")}, {"Track/Timbrel2", "Track/Put Blank MIDI Clip"}},
        Group{"Others", {}, {}}, Group{"TrackMenu", {}, {"Track/Delete", "Track/Duplicate"}, Group::TrackMenu},
        Group{"ClipMenu", {}, {"Delete Clip"}, Group::ClipMenu}),
    [](const ::testing::TestParamInfo<Group>& info) { return std::string(info.param.Name); });
