/*
 * Runs the metronome dialog against a real sequencer whose rack only records the calls it
 * receives. The closures work the controls while ExecuteMetronomeDialog waits, and the tests then
 * compare the metronome's fields, the recorded calls and the settings file. Two kinds of rack call
 * are kept apart: a reload names a sound file, while an update passes only speed and volume. The
 * result of ExecuteMetronomeDialog tells how the dialog was closed, not whether the metronome
 * changed.
 */
#include <string>
#include <vector>

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSlider>
#include <QtWidgets/QSpinBox>
#include <gtest/gtest.h>

#include "../song/support/project_song.h"
#include "foundation/music_theory.h"
#include "foundation/settings.h"
#include "modal_answerer.h"
#include "scripted_user_interface.h"
#include "seqtools/ui/metronome_dialog.h"
#include "song/dialog_launcher.h"
#include "song/metronome.h"

using tlv_test::ClickChild;
using tlv_test::ModalAnswerer;

namespace {

// Records what the metronome hands to the rack.
class ClickRack : public song_test::SectionRack {
public:
    void ReloadClick(const std::string& file) override { reloads.push_back(file); }
    void UpdateClick(int16_t speed, int16_t volume) override { updates.push_back({speed, volume}); }
    std::vector<std::string> reloads;
    std::vector<std::pair<int16_t, int16_t>> updates;
};

struct MetronomeDialog : ::testing::Test {
    song_test::DataFolderScope folders;
    // The rack is declared before the sequencer that receives its address, so it is built first
    // and destroyed last.
    ClickRack rack;
    TSequencer seq{&rack};
    TMetronome& metronome = seq.Metronome();
    void SetUp() override
    {
        // The settings go to a file in the test's own folder, opened before the dialog is
        // installed and closed again in TearDown.
        OpenGlobalConfig(folders.home.File("settings.ini"));
        tools::InstallMetronomeDialog();
    }
    void TearDown() override
    {
        song::Launcher().ExecuteMetronomeDialog = nullptr;
        CloseGlobalConfig();
    }
};

} // namespace

TEST_F(MetronomeDialog, OkStoresTheControlsTrimsTheFileAndReloads)
{
    const std::string wave = folders.home.File("clicks/wood.wav");
    ModalAnswerer answers;
    answers.Then([&](QWidget* modal) {
        EXPECT_EQ(modal->windowTitle(), "Metronome");
        auto* speed = modal->findChild<QSlider*>("tbSpeed");
        speed->setValue(150);
        // The two labels are read as members of the form, so the modal widget is cast to its
        // concrete type.
        auto* form = static_cast<TAForm_Metronome*>(modal);
        // The labels show hundredths: 150 reads as 1.50, and the untouched volume of 25 reads as
        // 0.25.
        EXPECT_EQ(form->lblSpeed->text(), "1.50");
        EXPECT_EQ(form->lblVolume->text(), "0.25");
        modal->findChild<QCheckBox*>("chkPlayback")->setChecked(true);
        modal->findChild<QSpinBox*>("edtChannel")->setValue(16);
        modal->findChild<QSpinBox*>("edtAccent")->setValue(3);
        auto* note = modal->findChild<QSpinBox*>("edtNote");
        // The expected text comes from NoteName for the starting note 42, and both sides are
        // trimmed so that padding doesn't matter.
        EXPECT_EQ(note->text().trimmed(), QString::fromStdString([] {
                                              std::string name;
                                              NoteName(42, name);
                                              return name;
                                          }())
                                              .trimmed());
        EXPECT_EQ(note->minimum(), -24); // notes below 0 are named too
        note->setValue(36);
        // The scripted interface must exist before btnCustomWave is clicked, because it supplies
        // the file chosen there.
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectOpenFile(true, wave);
        ClickChild(modal, "btnCustomWave");
        auto* file = modal->findChild<QLineEdit*>("edtWaveFile");
        EXPECT_EQ(file->text().toStdString(), wave);
        // The added blanks must be gone from both WaveFile and the name given to the rack.
        file->setText(file->text() + "   ");
        ClickChild(modal, "btnOk");
    });
    ASSERT_TRUE(ExecuteMetronomeDialog(metronome));
    EXPECT_EQ(metronome.WaveFile, wave);
    EXPECT_EQ(metronome.WaveSpeed, 150);
    EXPECT_EQ(metronome.OnForPlayback, 1);
    EXPECT_EQ(metronome.Channel, 16);
    EXPECT_EQ(metronome.AccentEvery, 3);
    EXPECT_EQ(metronome.Note, 36);
    EXPECT_EQ(rack.reloads, std::vector<std::string>{wave});
    // Choosing a wave also remembers its folder, with the closing slash.
    EXPECT_EQ(IniReadStr("PATHS", "WAVE", ""), folders.home.File("clicks/"));
}

TEST_F(MetronomeDialog, PutDefaultsThenCancelKeepsTheDefaultsAndApplyReloadsOnlyANewSound)
{
    metronome.Channel = 3;
    metronome.WaveVolume = 150;
    ModalAnswerer answers;
    answers.Then([&](QWidget* modal) {
        ClickChild(modal, "btnPutDefaults");
        EXPECT_EQ(modal->findChild<QSpinBox*>("edtChannel")->value(), 10);
        ClickChild(modal, "btnCancel");
    });
    // Cancel gives false, yet the defaults stay: btnPutDefaults has already changed the metronome
    // itself, from channel 3 to 10 and from volume 150 to 25.
    EXPECT_FALSE(ExecuteMetronomeDialog(metronome));
    EXPECT_EQ(metronome.Channel, 10);
    EXPECT_EQ(metronome.WaveVolume, 25);
    EXPECT_TRUE(rack.reloads.empty());

    answers.Then([&](QWidget* modal) {
        modal->findChild<QSlider*>("tbVolume")->setValue(80);
        ClickChild(modal, "btnApply");
        EXPECT_TRUE(rack.reloads.empty()) << "the same sound is not loaded again";
        // A failed ASSERT leaves only this closure, not the test, but it does keep updates[0] from
        // being read when the list is empty.
        ASSERT_EQ(rack.updates.size(), 1u);
        EXPECT_EQ(rack.updates[0].second, 80);
        ClickChild(modal, "btnResetWave");
        ClickChild(modal, "btnApply");
        // The list holds both Apply clicks together, so one entry means that only the second one
        // loaded a sound.
        EXPECT_EQ(rack.reloads, std::vector<std::string>{""});
        ClickChild(modal, "btnCancel");
    });
    EXPECT_FALSE(ExecuteMetronomeDialog(metronome));
    EXPECT_EQ(metronome.WaveVolume, 80) << "what Apply handed over stays";
}
