// A musician slows a saved song down in the main window's tempo box, or its tempo percentage
// box, and quits: the studio asks to save the change, keeps it in the file, and the song
// reopened plays at the new speed (its export's notes where that speed puts them).
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include <QtTest/QTest>
#include <QtWidgets/QAbstractSpinBox>

#include "app/ui/main_window.h"
#include "require_tools.h"
#include "song/sequencer.h"
#include "ui/journey/export_steps.h"
#include "ui/journey/journey_rig.h"
#include "ui/journey/song_steps.h"
#include "ui/journey/sound_check.h"

namespace {

// A box of the main window, what is typed into it, and the beats a minute the song then plays at.
struct Box {
    const char* Name;
    const char* Typed;
    double Bpm;
};

void PrintTo(const Box& b, std::ostream* out) { *out << b.Name; }

class JourneyTempo : public ::testing::TestWithParam<Box> {};

// The speed the song plays at: its tempo times its percentage.
double PlayedBpm(TSequencer& seq) { return seq.CurrentTempoBpm() * seq.TempoPercent / 100.0; }

TEST_P(JourneyTempo, ASpeedTypedInTheMainWindowIsAChangeTheQuitKeepsAndTheSongThenPlaysAt)
{
    const Box& box = GetParam();
    TLV_NEED_TOOLS("/usr/bin/python3");
    journey::Home home;
    home.AsAfterFirstStart();
    const std::string songFile = home.File("studio/Projects/slower.cmc"), wav = home.File("slower.wav");
    {
        journey::Answers ui;
        const int rc = journey::RunStudio(ui, [&] {
            TAForm_Main* main = journey::StudioMain();
            ASSERT_TRUE(journey::ImportThreePartSong(main, home, ui));
            TSequencer& seq = *main->Project().Sequencer();
            {
                JOURNEY_STEP("save the song");
                ui.ExpectSaveFile(true, songFile);
                ASSERT_TRUE(journey::ChooseMenu(main, "File/Save As ..."));
                journey::Pump();
                ASSERT_FALSE(seq.Modified);
            }
            {
                JOURNEY_STEP(std::string(box.Typed) + " typed into " + box.Name);
                auto* edit = journey::Child<QAbstractSpinBox>(main, box.Name);
                ASSERT_TRUE(edit);
                ASSERT_NEAR(PlayedBpm(seq), 120.0, 0.01);
                journey::Click(edit, edit->rect().center());
                edit->setFocus();
                edit->selectAll();
                QTest::keyClicks(edit, box.Typed);
                QTest::keyClick(edit, Qt::Key_Return);
                journey::Pump();
                EXPECT_NEAR(PlayedBpm(seq), box.Bpm, 0.01);
            }
            JOURNEY_STEP("File > Exit, the change saved");
            ui.ExpectMessage("Save changes to project", mrYes);
            ASSERT_TRUE(journey::ChooseMenu(main, "File/Exit"));
        });
        EXPECT_EQ(rc, 0);
        EXPECT_TRUE(ui.AllAnswered()) << "the quit did not ask to save the new tempo";
    }
    journey::Answers ui;
    const int rc = journey::RunStudio(ui, [&] {
        TAForm_Main* main = journey::StudioMain();
        ASSERT_TRUE(journey::ChooseMenu(main, QStringList{"File", "Reopen", QString::fromStdString(songFile)}));
        journey::Pump();
        EXPECT_NEAR(PlayedBpm(*main->Project().Sequencer()), box.Bpm, 0.01) << "the file lost the speed";
        ASSERT_TRUE(journey::ExportAudio(main, wav));
    });
    EXPECT_EQ(rc, 0);
    // The bass two beats after the piano.
    EXPECT_EQ(journey::CheckNotes(wav, {{0.0, 69}, {2 * 60.0 / box.Bpm, 45}}), "");
}

INSTANTIATE_TEST_SUITE_P(Boxes, JourneyTempo,
                         ::testing::Values(Box{"aeTempo", "90", 90.0}, Box{"aeTempoPercent", "50", 60.0}),
                         [](const ::testing::TestParamInfo<Box>& info) { return std::string(info.param.Name); });

} // namespace
