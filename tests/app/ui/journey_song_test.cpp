// A song made from nothing as a musician makes it: an instrument from the rack's menu, its
// track, a blank clip, notes drawn with the mouse in the clip editor, play, save, quit; then a
// new start, the song reopened from File > Reopen and exported: the notes are in the sound.
#include <gtest/gtest.h>

#include <filesystem>

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>

#include "app/ui/main_window.h"
#include "rack/synth.h"
#include "require_tools.h"
#include "song/audio_pattern.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/sequencer_tracks.h"
#include "song/track_clip.h"
#include "ui/journey/journey_rig.h"
#include "ui/journey/song_steps.h"
#include "ui/journey/sound_check.h"
#include "views/ui/track_editor_window.h"

namespace {

namespace fs = std::filesystem;

TEST(JourneySong, AnInstrumentTrackWithDrawnNotesIsSavedReopenedAndExportedWithItsNotes)
{
    TLV_NEED_TOOLS("/usr/bin/python3");
    journey::Home home;
    home.AsAfterFirstStart();
    const std::string songFile = home.File("studio/Projects/First Song.cmc"), wav = home.File("first.wav");
    const std::vector<int> keys = {60, 64, 67, 72};
    int32_t tpq = 0;

    {
        journey::Answers ui;
        ui.ExpectSaveFile(true, songFile);
        const int rc = journey::RunStudio(ui, [&] {
            TAForm_Main* main = journey::StudioMain();
            TSequencer& seq = *main->Project().Sequencer();
            tpq = seq.TicksPerQuarter();
            const int32_t tracksBefore = seq.Tracks().Count();
            TRizudUdivRecord* card = journey::AddFromRackMenu(main, "Native/Synths/Sampler/Sampler1");
            ASSERT_TRUE(card && card->LibraryName.find("SAMPLER") != std::string::npos) << "no sampler card was added";
            TSequencerTrack* track = journey::CreateTrackForCard(main, *card);
            ASSERT_TRUE(track);
            ASSERT_GT(seq.Tracks().Count(), tracksBefore);
            TTrackClip* clip = journey::PutBlankClip(main, *track);
            ASSERT_TRUE(clip);
            TAForm_TrackEditor* editor = journey::EditClip(*track, *clip);
            ASSERT_TRUE(editor);
            std::vector<std::pair<int32_t, int32_t>> clicks;
            for (size_t i = 0; i < keys.size(); ++i)
                clicks.emplace_back(int32_t(i) * 2 * tpq + tpq / 8, keys[i]);
            journey::DrawNotes(*editor, clicks);
            ASSERT_EQ(journey::SongNotes(seq).size(), keys.size()) << "the clicks drew no notes";
            {
                JOURNEY_STEP("play and stop");
                ASSERT_TRUE(journey::ChooseMenu(main, "Transport/Play"));
                EXPECT_TRUE(journey::PumpUntil([&] { return seq.PlayTick > 0; }, 3000)) << "the song did not play";
                ASSERT_TRUE(journey::ChooseMenu(main, "Transport/Stop (Space)"));
            }
            {
                JOURNEY_STEP("save the song");
                ASSERT_TRUE(journey::ChooseMenu(main, "File/Save As ..."));
                journey::Pump();
                EXPECT_TRUE(fs::exists(songFile)) << "Save As wrote no file";
                EXPECT_FALSE(seq.Modified) << "the saved song still counts as changed";
            }
            JOURNEY_STEP("quit");
            ASSERT_TRUE(journey::ChooseMenu(main, "File/Exit"));
        });
        EXPECT_EQ(rc, 0);
        EXPECT_TRUE(ui.AllAnswered());
    }

    std::vector<journey::ExpectedNote> notes;
    journey::Answers ui;
    const int rc = journey::RunStudio(ui, [&] {
        TAForm_Main* main = journey::StudioMain();
        {
            JOURNEY_STEP("reopen the song from File > Reopen");
            ASSERT_TRUE(journey::ChooseMenu(main, QStringList{"File", "Reopen", QString::fromStdString(songFile)}));
            journey::Pump();
        }
        TSequencer& seq = *main->Project().Sequencer();
        EXPECT_FALSE(seq.Modified) << "the reopened song counts as changed";
        std::vector<std::pair<int32_t, int32_t>> expected;
        for (size_t i = 0; i < keys.size(); ++i)
            expected.emplace_back(int32_t(i) * 2 * tpq, keys[i]);
        EXPECT_EQ(journey::SongNotes(seq), expected) << "the reopened song lost its notes";
        // Where the tempo map puts them.
        for (size_t i = 0; i < keys.size(); ++i)
            notes.push_back({song::TickToMs(&seq, expected[i].first) / 1000.0, keys[i]});
        JOURNEY_STEP("export the song");
        ASSERT_TRUE(journey::ExportAudio(main, wav));
        EXPECT_FALSE(seq.Modified) << "the export changed the song";
    });
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(ui.AllAnswered());
    ASSERT_EQ(notes.size(), keys.size());
    EXPECT_EQ(journey::CheckNotes(wav, notes), "");
}

} // namespace
