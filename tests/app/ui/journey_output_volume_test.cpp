// The output volume a musician sets shows its gain in dB beside its slider and stays as set
// through the songs opened after it and the next start of the studio.
#include <gtest/gtest.h>

#include <QtWidgets/QLabel>
#include <QtWidgets/QSlider>

#include "app/ui/main_window.h"
#include "modal_answerer.h"
#include "require_tools.h"
#include "soundengine/sound_engine.h"
#include "test_files.h"
#include "ui/journey/journey_rig.h"
#include "ui/journey/menu_sweep.h"
#include "ui/journey/song_steps.h"

namespace {

// The slider runs upside down: its top is full volume.
constexpr int kSeventyPercent = 30;

TEST(JourneyOutputVolume, TheVolumeShowsItsDbAndStaysFromSongToSongAndToTheNextStart)
{
    TLV_NEED(tlv_test::RunProgram({tlv_test::kSystemPython, "-c", "import mido"}) == 0, "python3-mido");
    journey::Home home;
    home.AsAfterFirstStart();
    {
        journey::CancelEverything ui;
        const int rc = journey::RunStudio(ui, [&] {
            TAForm_Main* main = journey::StudioMain();
            ASSERT_TRUE(main);
            auto* volume = journey::Child<QSlider>(main, "tbMasterVolume");
            auto* text = journey::Child<QLabel>(main, "lblMasterVolume");
            ASSERT_TRUE(volume && text);
            // The label gives 20 * log10 of the amplitude: 0.2 makes -13.98, shown as -14.0.
            EXPECT_EQ(text->text().toStdString(), "-14.0 dB") << "a first start's 20 %";
            // The slider counts down from full volume, so 30 stands for an amplitude of 0.7, and
            // 20 * log10(0.7) is -3.098, shown as -3.1. The engine is asked for the same 0.7
            // below.
            volume->setValue(kSeventyPercent);
            EXPECT_EQ(text->text().toStdString(), "-3.1 dB");
            // Two ways to another song follow, one opened and one made new. The volume is read
            // after both, so neither may bring a level of its own.
            ASSERT_TRUE(journey::OpenThreePartSong(main, home));
            {
                // The block ends the answerer with its one dialog, before the checks go on.
                tlv_test::ModalAnswerer newProject;
                newProject.Then([](QWidget* dialog) { tlv_test::ClickChild(dialog, "btnOk"); });
                ASSERT_TRUE(journey::ChooseMenu(main, "File/New"));
                journey::PumpUntil([&] { return newProject.Answered() > 0; });
                journey::Pump();
            }
            EXPECT_EQ(volume->value(), kSeventyPercent);
            EXPECT_EQ(text->text().toStdString(), "-3.1 dB");
            // A failed ASSERT leaves the lambda alone; the studio still quits and the second start
            // still runs.
            ASSERT_TRUE(SoundEngine);
            EXPECT_FLOAT_EQ(SoundEngine->MasterAmplitude(), 0.7f);
        });
        EXPECT_EQ(rc, 0);
    }
    // The second start shares only the home with the first, whose prompts and windows are gone.
    // What it shows was therefore read back from what the first studio left there.
    journey::CancelEverything ui;
    const int rc = journey::RunStudio(ui, [&] {
        TAForm_Main* main = journey::StudioMain();
        ASSERT_TRUE(main);
        EXPECT_EQ(journey::Child<QSlider>(main, "tbMasterVolume")->value(), kSeventyPercent);
        EXPECT_EQ(journey::Child<QLabel>(main, "lblMasterVolume")->text().toStdString(), "-3.1 dB");
        ASSERT_TRUE(SoundEngine);
        // Slider and label could agree while the engine plays at another level, so the amplitude
        // itself is compared.
        EXPECT_FLOAT_EQ(SoundEngine->MasterAmplitude(), 0.7f);
    });
    EXPECT_EQ(rc, 0);
}

} // namespace
