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

// The commands a group sweeps, and the ones that must have left a step to take back.
struct Group {
    const char* Name;
    journey::SongCommands Commands;
    std::vector<const char*> Undone;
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
        const std::vector<QStringList> items = group.Commands.List(main);
        ASSERT_FALSE(items.empty()) << "no command to choose";
        for (const QStringList& steps : items) {
            const QString item = steps.join(QLatin1Char('/'));
            SCOPED_TRACE(item.toStdString());
            ASSERT_TRUE(journey::ChooseMenu(main, "Edit/Select All"));
            const bool undoable = round.Run([&] { return group.Commands.Choose(main, steps); });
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
        Group{"Edit", {.Menus = {"Edit"}}, {"Edit/Paste", "Edit/Delete", "Edit/Quantize", "Edit/Randomize"}},
        Group{"Track", {.Menus = {"Track"}}, {"Track/Timbrel2", "Track/Put Blank MIDI Clip"}},
        Group{"Others", {.Taken = {"Edit", "Track"}}, {}},
        Group{"TrackMenu", {.Where = journey::SongCommands::TrackMenu}, {"Track/Delete", "Track/Duplicate"}},
        Group{"ClipMenu", {.Where = journey::SongCommands::ClipMenu}, {"Delete Clip"}}),
    [](const ::testing::TestParamInfo<Group>& info) { return std::string(info.param.Name); });
