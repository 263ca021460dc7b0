// Work is never lost to a quit: every command of the studio's menus that changes what the song's
// file would hold, chosen as a user chooses it (its question answered Yes, its dialog OK), leaves
// the song counted as changed, so that the quit offers to save it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>

#include "app/project.h"
#include "app/ui/main_window.h"
#include "rack/synth.h"
#include "foundation/stream_helpers.h"
#include "foundation/streams.h"
#include "require_tools.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/sequencer_tracks.h"
#include "song/track_clip.h"
#include "song/sysx_banks.h"
#include "song/track_master.h"
#include "ui/journey/journey_rig.h"
#include "ui/journey/menu_sweep.h"
#include "ui/journey/song_steps.h"

namespace {

struct Group {
    const char* Name;
    journey::SongCommands Commands;
};
void PrintTo(const Group& group, std::ostream* out) { *out << group.Name; }

class JourneyChanges : public ::testing::TestWithParam<Group> {};

// What the song's file would hold, but for its time stamps and for what a quit need not ask
// about: where the song plays (its loop), which clips are selected and how the arrangement shows
// it (zoom, snap, modes), each left out by taking the bytes with them at fixed values.
std::vector<uint8_t> FileContent(TSequencer& seq, TTrackMaster& master)
{
    const song::ArrangementSettings view = master.View;
    const int32_t loopStart = seq.LoopStart, loopEnd = seq.LoopEnd;
    const bool loopOn = seq.LoopEnabled;
    std::vector<TTrackClip*> selected;
    for (int32_t i = 0; i < seq.Tracks().Count(); ++i)
        for (int32_t c = 0; c < seq.Tracks().GetTrack(i)->Clips.Count(); ++c)
            if (TTrackClip* clip = seq.Tracks().GetTrack(i)->Clips.GetClip(c); clip->Selected) {
                selected.push_back(clip);
                clip->Selected = false;
            }
    master.View = {};
    seq.LoopStart = 0, seq.LoopEnd = 1, seq.LoopEnabled = false;
    TMemoryStream s;
    for (int32_t v : {int32_t(seq.TicksPerQuarterValue()), int32_t(seq.TempoPercent),
                      int32_t(seq.GlobalTranspose.load()), int32_t(seq.ExcludeDrums), int32_t(seq.VelocityPercent)})
        s.WriteBuffer(&v, sizeof v);
    for (const std::string& text : seq.SongInfo.Strings)
        WriteTrimmedStr16(s, text);
    WriteCharArray(s, seq.SongInfo.Notes);
    WriteProjectSettings(s, seq.ProjectSettings);
    master.SaveToStream(s);
    seq.SysXBanks().SaveToStream(s);
    if (seq.Rack()) seq.Rack()->WriteRackSection(s);
    master.View = view;
    seq.LoopStart = loopStart, seq.LoopEnd = loopEnd, seq.LoopEnabled = loopOn;
    for (TTrackClip* clip : selected)
        clip->Selected = true;
    return s.Bytes();
}

// Commands checked one by one: each chosen (see ChooseAndClose, its dialogs confirmed) on the song
// as just saved, and kept when it changed what the file holds but left the song counted as saved.
struct Unmarked {
    TSequencer& Seq;
    TTrackMaster& Master;
    std::vector<std::string> Commands;

    void Check(const QString& item, const std::function<bool()>& choose)
    {
        Seq.Modified = false;
        Seq.Rack()->SetRackModified(false);
        const bool before = Seq.HasUnsavedChanges();
        const std::vector<uint8_t> bytes = FileContent(Seq, Master);
        journey::ChooseAndClose(choose, journey::AcceptWithOk, 60);
        if (!before && FileContent(Seq, Master) != bytes && !Seq.HasUnsavedChanges())
            Commands.push_back(item.toStdString());
    }
};

// Starts the studio as after its first start with every question answered Yes and runs Sweep,
// which puts the commands it checked and found unmarked (see Unmarked) in its last argument;
// fails naming them.
using Sweep = std::function<void(TAForm_Main*, journey::Home&, journey::CancelEverything&, std::vector<std::string>&)>;
void ExpectEveryChangeCounted(const char* What, const Sweep& Run)
{
    journey::Home home;
    home.AsAfterFirstStart();
    journey::CancelEverything ui;
    ui.Confirm = true;
    std::vector<std::string> found;
    const int rc = journey::RunStudio(ui, [&] { Run(journey::StudioMain(), home, ui, found); });
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(found.empty()) << What << " that changed the song's file and left it counted as saved:"
                               << journey::Lines(found);
}

TEST_P(JourneyChanges, EveryCommandThatChangesTheSongsFileCountsAsAChange)
{
    const Group& group = GetParam();
    TLV_NEED(tlv_test::RunProgram({tlv_test::kSystemPython, "-c", "import mido, scipy"}) == 0,
             "python3-mido and python3-scipy");
    ExpectEveryChangeCounted("commands", [&](TAForm_Main* main, journey::Home& home, journey::CancelEverything&,
                                             std::vector<std::string>& found) {
        ASSERT_TRUE(journey::OpenThreePartSong(main, home));
        TSequencer& seq = *main->Project().Sequencer();
        Unmarked unmarked{seq, *main->Project().TrackMaster(), {}};
        const std::vector<QStringList> items = group.Commands.List(main);
        ASSERT_FALSE(items.empty());
        for (const QStringList& steps : items) {
            const QString item = steps.join(QLatin1Char('/'));
            SCOPED_TRACE(item.toStdString());
            ASSERT_TRUE(journey::ChooseMenu(main, "Edit/Select All"));
            unmarked.Check(item, [&] { return group.Commands.Choose(main, steps); });
        }
        found = unmarked.Commands;
    });
}

INSTANTIATE_TEST_SUITE_P(Groups, JourneyChanges,
                         ::testing::Values(Group{"Edit", {.Menus = {"Edit"}}}, Group{"Track", {.Menus = {"Track"}}},
                                           Group{"Project", {.Menus = {"Project"}}},
                                           Group{"Others", {.Taken = {"Edit", "Track", "Project"}}},
                                           Group{"TrackMenu", {.Where = journey::SongCommands::TrackMenu}},
                                           Group{"ClipMenu", {.Where = journey::SongCommands::ClipMenu}}),
                         [](const ::testing::TestParamInfo<Group>& info) { return std::string(info.param.Name); });

// The rack's commands a group takes: a card's right-click menu, or the rack window's own one
// without its lists of cards to add.
struct RackGroup {
    const char* Name;
    bool CardMenu;
};
void PrintTo(const RackGroup& group, std::ostream* out) { *out << group.Name; }

class JourneyRackChanges : public ::testing::TestWithParam<RackGroup> {};

TEST_P(JourneyRackChanges, EveryRackCommandThatChangesTheSongsFileCountsAsAChange)
{
    const RackGroup& group = GetParam();
    ExpectEveryChangeCounted("rack commands", [&](TAForm_Main* main, journey::Home&, journey::CancelEverything& ui,
                                                  std::vector<std::string>& found) {
        TSequencer& seq = *main->Project().Sequencer();
        Unmarked unmarked{seq, *main->Project().TrackMaster(), {}};
        TRizudUdivRecord* card = journey::AddFromRackMenu(main, "Native/Synths/Sampler/Sampler1");
        ASSERT_TRUE(card);
        const int32_t id = card->Card()->PortNumber;
        TSynth& rack = *main->Project().Synth();
        const auto open = [&]() -> QMenu* {
            if (!group.CardMenu) return journey::OpenRackMenu(main);
            TRizudUdivRecord* r = rack.Cards.RecordById(id);
            return r ? journey::OpenCardMenu(main, *r) : nullptr;
        };
        std::vector<QStringList> items = journey::PopupItems(open);
        // Adding and deleting cards, and loading a rack, are changes the rack counts already.
        std::erase_if(items, [](const QStringList& steps) {
            const QString first = steps.front();
            return first == QStringLiteral("Native") || first == QStringLiteral("Delete") ||
                   first.startsWith(QStringLiteral("VST")) || first.startsWith(QStringLiteral("Load")) ||
                   first.startsWith(QStringLiteral("Clear"));
        });
        ASSERT_FALSE(items.empty());
        for (const QStringList& steps : items) {
            const QString item = steps.join(QLatin1Char('/'));
            SCOPED_TRACE(item.toStdString());
            if (!rack.Cards.RecordById(id)) break;
            unmarked.Check(item, [&] { return open() && journey::ChoosePopup(steps); });
        }
        found = unmarked.Commands;
        ui.Confirm = false;
    });
}

INSTANTIATE_TEST_SUITE_P(Groups, JourneyRackChanges,
                         ::testing::Values(RackGroup{"CardMenu", true}, RackGroup{"RackMenu", false}),
                         [](const ::testing::TestParamInfo<RackGroup>& info) { return std::string(info.param.Name); });

} // namespace
