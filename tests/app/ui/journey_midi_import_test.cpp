// A General MIDI file brought in as a musician brings it: File > Import MIDI..., a sampler card
// for each track with the SoundFont the system has, then an export in which every part sounds.
#include <gtest/gtest.h>

#include <filesystem>

#include <QtWidgets/QLineEdit>
#include <QtWidgets/QRadioButton>

#include "app/ui/main_window.h"
#include "modal_answerer.h"
#include "require_tools.h"
#include "song/sequencer.h"
#include "song/sequencer_tracks.h"
#include "ui/journey/journey_rig.h"
#include "ui/journey/sound_check.h"

namespace {

// Piano, strings and drums, one part each, a note apart in time.
const char* kMakeFile = R"(
import sys, mido
f = mido.MidiFile(type=1, ticks_per_beat=480)
conductor = mido.MidiTrack([mido.MetaMessage('set_tempo', tempo=500000, time=0)])
f.tracks.append(conductor)
for name, channel, program, key, beat in (('Piano', 0, 0, 60, 0), ('Strings', 1, 48, 67, 2), ('Drums', 9, 0, 36, 4)):
    t = mido.MidiTrack([mido.MetaMessage('track_name', name=name, time=0),
                        mido.Message('program_change', channel=channel, program=program, time=0),
                        mido.Message('note_on', channel=channel, note=key, velocity=100, time=beat * 480),
                        mido.Message('note_off', channel=channel, note=key, velocity=0, time=480)])
    f.tracks.append(t)
f.save(sys.argv[1])
)";

TEST(JourneyMidiImport, EachPartOfAGeneralMidiFileSoundsThroughTheFoundSoundFont)
{
    TLV_NEED_TOOLS("/usr/bin/python3");
    TLV_NEED(std::filesystem::exists("/usr/share/sounds/sf2/TimGM6mb.sf2"), "Debian's TimGM6mb.sf2");
    journey::Home home;
    home.AsAfterFirstStart();
    const std::string mid = home.File("parts.mid"), wav = home.File("parts.wav");
    ASSERT_EQ(tlv_test::RunProgram({tlv_test::kSystemPython, "-c", kMakeFile, mid}), 0);

    journey::Answers ui;
    ui.ExpectOpenFile(true, mid);
    const int rc = journey::RunStudio(ui, [&] {
        TAForm_Main* main = journey::StudioMain();
        std::string bank;
        {
            JOURNEY_STEP("File > Import MIDI... with a sampler card for each track");
            tlv_test::ModalAnswerer modals;
            modals.Then([&](QWidget* dialog) {
                if (auto* mode = dialog->findChild<QRadioButton*>("rbMode1")) mode->setChecked(true);
                if (auto* edit = dialog->findChild<QLineEdit*>("edtSoundFont")) bank = edit->text().toStdString();
                tlv_test::ClickChild(dialog, "btnOk");
            });
            ASSERT_TRUE(journey::ChooseMenu(main, "File/Import MIDI..."));
            journey::Pump(200);
            EXPECT_EQ(modals.Answered(), 1) << "no conversion dialog";
        }
        EXPECT_NE(bank.find("/usr/share/sounds/sf2/"), std::string::npos)
            << "the dialog did not offer the installed SoundFont: \"" << bank << "\"";
        TSequencer& seq = *main->Project().Sequencer();
        EXPECT_GE(seq.Tracks().Count(), 3) << "the parts became no tracks";
        JOURNEY_STEP("export");
        ASSERT_TRUE(journey::ExportAudio(main, wav));
    });
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(ui.AllAnswered());
    // The drum's key is no pitch: its onset is what is checked, through its own line.
    const std::string report = journey::CheckNotes(wav, {{0.0, 60}, {1.0, 67}});
    EXPECT_EQ(report, "");
    const std::string drums = journey::CheckNotes(wav, {{2.0, 36}});
    EXPECT_EQ(drums.find("no onset"), std::string::npos) << drums;
}

} // namespace
