// A session with a sampler card playing the General MIDI SoundFont and a take recorded from the
// PC keyboard; then File > Import MIDI: the song is saved first through Save As, and the
// imported file replaces it. Once seen to end the studio without a word.
#include <gtest/gtest.h>

#include <filesystem>

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QRadioButton>

#include "app/ui/main_window.h"
#include "modal_answerer.h"
#include "require_tools.h"
#include "sampler/sampler.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/sequencer_tracks.h"
#include "test_files.h"
#include "ui/journey/journey_rig.h"
#include "ui/journey/song_steps.h"

namespace {

TEST(JourneyImportAfterSave, ARecordedSessionIsSavedAsAndThenAMidiFileImportedInItsPlace)
{
    // Needed for the count of one bank after the card is added.
    TLV_NEED(!FindGMSoundFont().empty(), "a General MIDI SoundFont (timgm6mb-soundfont)");
    // Tried by a real import in the interpreter that runs the script below.
    TLV_NEED(tlv_test::RunProgram({tlv_test::kSystemPython, "-c", "import mido"}) == 0, "python3-mido");
    journey::Home home;
    home.AsAfterFirstStart();
    // The first path is written by the script before the studio starts; the second must not exist
    // until Save As writes it.
    const std::string midi = home.File("song.mid"), saved = home.File("studio/Projects/Take.cmc");
    ASSERT_EQ(
        tlv_test::RunProgram({tlv_test::kSystemPython, tlv_test::SourcePath("tests/app/ui/gm_song.py"), "write", midi}),
        0);

    journey::Answers ui;
    const int rc = journey::RunStudio(ui, [&] {
        TAForm_Main* main = journey::StudioMain();
        ASSERT_TRUE(main);
        // Held across the import: the recorded notes and later the imported tracks are read
        // through this one reference.
        TSequencer& seq = *main->Project().Sequencer();
        {
            JOURNEY_STEP("a Sampler1 card and its track");
            TRizudUdivRecord* card = journey::AddFromRackMenu(main, "Native/Synths/Sampler/Sampler1");
            ASSERT_TRUE(card);
            ASSERT_TRUE(journey::CreateTrackForCard(main, *card));
            ASSERT_EQ(main->Project().Sampler()->Banks.Count(), 1) << "the GM SoundFont is loaded";
        }
        {
            JOURNEY_STEP("a take recorded from the PC keyboard");
            // The arrangement in front, as the user plays into the song from there.
            ASSERT_TRUE(journey::ChooseMenu(main, "View/Sequencer"));
            journey::Pump();
            ASSERT_TRUE(journey::ChooseMenu(main, "Transport/Record"));
            // Keys pressed before the song position moves could miss the take, so the wait asks
            // for both the recording state and a tick above 0.
            ASSERT_TRUE(journey::PumpUntil([&] { return seq.Recording && seq.PlayTick > 0; }, 3000));
            for (Qt::Key key : {Qt::Key_Y, Qt::Key_X, Qt::Key_C}) {
                // Looked up anew for each key, since the focus may move while events are pumped;
                // with no focus the main window gets the key.
                QWidget* keys = QApplication::focusWidget() ? QApplication::focusWidget() : main;
                QTest::keyPress(keys, key);
                // Time passes between press and release, which gives the recorded note a length,
                // and again before the next key.
                journey::Pump(60);
                QTest::keyRelease(keys, key);
                journey::Pump(60);
            }
            ASSERT_TRUE(journey::ChooseMenu(main, "Transport/Stop (Space)"));
            journey::Pump();
            EXPECT_FALSE(journey::SongNotes(seq).empty()) << "the keys recorded no notes";
        }
        {
            JOURNEY_STEP("File > Import MIDI..., the song saved first through Save As");
            // The answers are queued in the order the questions come, and all before the menu
            // entry is chosen, as they are asked while it is handled: save the take, name its
            // file, pick the file to import.
            ui.ExpectMessage("Save changes to project", mrYes);
            ui.ExpectSaveFile(true, saved);
            ui.ExpectOpenFile(true, midi);
            tlv_test::ModalAnswerer convert;
            convert.Then([&](QWidget* dialog) {
                EXPECT_EQ(dialog->windowTitle().toStdString(), "Convert Midi File");
                journey::Child<QRadioButton>(dialog, "rbMode1")->setChecked(true);
                tlv_test::ClickChild(dialog, "btnOk");
            });
            ASSERT_TRUE(journey::ChooseMenu(main, "File/Import MIDI..."));
            journey::Pump();
            // Exactly one conversion dialog: none would mean that the import stopped earlier.
            EXPECT_EQ(convert.Answered(), 1);
            EXPECT_TRUE(std::filesystem::exists(saved)) << "the session was saved before the import";
            // Each comparison adds 0 or 1. A sum of 0 means the import did not arrive, more than 1
            // that a part came in twice.
            int named = 0;
            for (int32_t i = 0; i < seq.Tracks().Count(); ++i)
                named += seq.Tracks().GetTrack(i)->Name == "Piano";
            EXPECT_EQ(named, 1) << "the imported file is the song now";
        }
        {
            JOURNEY_STEP("play the imported song");
            ASSERT_TRUE(journey::ChooseMenu(main, "Transport/Play"));
            // A tick above 0 shows that play really moves in the song that replaced the recorded
            // one.
            EXPECT_TRUE(journey::PumpUntil([&] { return seq.PlayTick > 0; }, 3000));
            ASSERT_TRUE(journey::ChooseMenu(main, "Transport/Stop (Space)"));
            journey::Pump();
        }
        // The imported song was never saved: quitting asks.
        ui.ExpectMessage("Save changes to project", mrNo);
    });
    EXPECT_EQ(rc, 0);
    // Also proves that each question was asked: an import that skipped the saving would leave
    // answers over.
    EXPECT_TRUE(ui.AllAnswered());
}

} // namespace
