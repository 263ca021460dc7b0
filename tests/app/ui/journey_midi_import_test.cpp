// A musician imports a General MIDI file on a fresh machine with the Debian SoundFont
// installed: File > Import MIDI makes a sampler card per track playing that SoundFont, the
// tracks keep their names, and File > Export Audio writes a file in which every part sounds.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include <QtWidgets/QLineEdit>
#include <QtWidgets/QRadioButton>

#include "app/ui/main_window.h"
#include "modal_answerer.h"
#include "program_process.h"
#include "rack/synth.h"
#include "require_tools.h"
#include "sampler/sampler.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/sequencer_tracks.h"
#include "test_files.h"
#include "ui/journey/journey_rig.h"
#include "views/arrangement.h"
#include "views/ui/sequencer_window.h"

namespace {

// Runs the whole studio over a small song that gm_song.py writes, and checks what the MIDI
// conversion makes of it. Both tests write the song, start the studio and pick the same mode in
// the conversion dialog. One comes in through the menu, exports audio and has the same script
// measure the result; the other passes the path straight to the main window and checks how tracks
// and cards are tied together. Answers to dialogs are set up before the step that opens them, and
// the one for the save question comes last, since quitting raises it.
const std::string kSong = tlv_test::SourcePath("tests/app/ui/gm_song.py");

// Rms is a level, but Peak is a frequency in Hz, not an amplitude. The zero defaults fail both the
// loudness and the pitch check.
struct Part {
    double Rms = 0, Peak = 0;
};

// What gm_song.py measures in a render, by part name.
std::map<std::string, Part> Measure(const std::string& wav)
{
    std::string out;
    // EXPECT, because ASSERT cannot be used in a function that returns a value. After a failed run
    // the caller's check on the number of parts stops the test.
    EXPECT_EQ(tlv_test::RunProgram({tlv_test::kSystemPython, kSong, "measure", wav}, &out), 0) << out;
    std::map<std::string, Part> parts;
    std::istringstream lines(out);
    std::string name;
    Part p;
    // Reads three fields split by white space, so a part's name has to be one word. "Piano 0.02
    // 440" gives Rms 0.02 and Peak 440; reading ends at the first record that does not parse.
    while (lines >> name >> p.Rms >> p.Peak)
        parts[name] = p;
    return parts;
}

// The strongest frequency is the note or one of its first harmonics.
bool PitchedAt(double peak, double fundamental)
{
    // n is the nearest harmonic, and the tolerance of 3% grows with it. For 884 Hz against 440, n
    // is 2 and the 4 Hz error is under 26.4, so it passes; 600 Hz gives n = 1 and is 160 Hz off,
    // so it fails. A peak of 0 gives n = 0 and is refused.
    const double n = std::round(peak / fundamental);
    return n >= 1 && n <= 4 && std::abs(peak - n * fundamental) < 0.03 * n * fundamental;
}

TEST(JourneyMidiImport, AGeneralMidiFileBecomesSamplerCardsAndEveryPartSoundsInTheExport)
{
    const std::string font = FindGMSoundFont();
    TLV_NEED(!font.empty(), "a General MIDI SoundFont (timgm6mb-soundfont)");
    TLV_NEED(tlv_test::RunProgram({tlv_test::kSystemPython, "-c", "import mido, scipy"}) == 0,
             "python3-mido and python3-scipy");
    journey::Home home;
    home.AsAfterFirstStart();
    const std::string midi = home.File("song.mid"), wav = home.File("song.wav");
    ASSERT_EQ(tlv_test::RunProgram({tlv_test::kSystemPython, kSong, "write", midi}), 0);

    journey::Answers ui;
    ui.ExpectOpenFile(true, midi);
    // A failed ASSERT in here leaves only this lambda; the checks after RunStudio are still
    // reached.
    const int rc = journey::RunStudio(ui, [&] {
        TAForm_Main* main = journey::StudioMain();
        ASSERT_TRUE(main);
        {
            JOURNEY_STEP("File > Import MIDI...");
            // Has to be in place before the menu is chosen, because the dialog is answered while
            // it is open.
            tlv_test::ModalAnswerer convert;
            convert.Then([&](QWidget* dialog) {
                EXPECT_EQ(dialog->windowTitle().toStdString(), "Convert Midi File");
                auto* bank = journey::Child<QLineEdit>(dialog, "edtSoundFont");
                ASSERT_TRUE(bank);
                EXPECT_EQ(bank->text().toStdString(), font) << "the installed SoundFont is offered";
                journey::Child<QRadioButton>(dialog, "rbMode1")->setChecked(true); // a sampler card per track
                tlv_test::ClickChild(dialog, "btnOk");
            });
            ASSERT_TRUE(journey::ChooseMenu(main, "File/Import MIDI..."));
            journey::Pump();
            // Without this count, a dialog that never came up would leave the expectations inside
            // the lambda unrun and unnoticed.
            EXPECT_EQ(convert.Answered(), 1);
        }
        TSequencer& seq = *main->Project().Sequencer();
        TSynth& rack = *main->Project().Synth();
        {
            JOURNEY_STEP("the converted song");
            // One bank for three sampler cards: the cards share the SoundFont.
            ASSERT_EQ(main->Project().Sampler()->Banks.Count(), 1);
            EXPECT_EQ(main->Project().Sampler()->Banks.Get(0)->FileName, font);
            std::map<std::string, int> named;
            for (int32_t i = 0; i < seq.Tracks().Count(); ++i) {
                TSequencerTrack* t = seq.Tracks().GetTrack(i);
                if (!t || t->TrackType != ttSynth) continue;
                TDSPPLuginX* card = rack.GetCardById(t->Port);
                ASSERT_TRUE(card) << t->Name;
                EXPECT_EQ(card->EffectName, "Sampler1");
                EXPECT_EQ(rack.GetCardRecordById(t->Port)->Caption, t->Name) << "the card is named after its track";
                EXPECT_GE(card->GetVoiceCount(), 24) << t->Name;
                // Counting by name shows a doubled track as 2 and a lost one as a missing entry,
                // whatever the order of the tracks.
                ++named[t->Name];
            }
            EXPECT_EQ(named, (std::map<std::string, int>{{"Bass", 1}, {"Drums", 1}, {"Piano", 1}}))
                << "the tracks keep the file's names";
        }
        {
            JOURNEY_STEP("File > Export Audio...");
            ASSERT_TRUE(journey::ExportAudio(main, wav));
        }
        // The imported song was never saved: quitting asks.
        ui.ExpectMessage("Save changes to project", mrNo);
    });
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(ui.AllAnswered());

    JOURNEY_STEP("every part sounds in the exported file");
    const std::map<std::string, Part> parts = Measure(wav);
    // Fatal, because at() below throws for a part that was not measured.
    ASSERT_EQ(parts.size(), 3u);
    for (const auto& [name, part] : parts)
        EXPECT_GT(part.Rms, 0.005) << name;
    // The piano plays key 69, which is 440 Hz; the bass plays key 45, two octaves lower, so 440 /
    // 4 = 110 Hz. The drums are checked for level only.
    EXPECT_TRUE(PitchedAt(parts.at("Piano").Peak, 440.0)) << parts.at("Piano").Peak;
    EXPECT_TRUE(PitchedAt(parts.at("Bass").Peak, 110.0)) << parts.at("Bass").Peak;
}

// The same file handed to the running studio, as its command line or a file manager hands one
// over: the same conversion is offered, and the song is the imported one, unsaved.
TEST(JourneyMidiImport, AMidiFileHandedToTheStudioIsOfferedTheSameConversion)
{
    TLV_NEED(!FindGMSoundFont().empty(), "a General MIDI SoundFont (timgm6mb-soundfont)");
    TLV_NEED(tlv_test::RunProgram({tlv_test::kSystemPython, "-c", "import mido"}) == 0, "python3-mido");
    journey::Home home;
    home.AsAfterFirstStart();
    const std::string midi = home.File("song.mid");
    ASSERT_EQ(tlv_test::RunProgram({tlv_test::kSystemPython, kSong, "write", midi}), 0);

    journey::Answers ui;
    const int rc = journey::RunStudio(ui, [&] {
        TAForm_Main* main = journey::StudioMain();
        ASSERT_TRUE(main);
        {
            JOURNEY_STEP("the file handed over, a sampler card per track chosen");
            // The arrangement has to be open before the file arrives, or there would be no layout
            // count to compare.
            ASSERT_TRUE(journey::ChooseMenu(main, "View/Sequencer"));
            auto* arrangement = journey::Shown<TAForm_Sequencer>();
            ASSERT_TRUE(arrangement && arrangement->Arrangement());
            int32_t layoutsBefore = 0;
            tlv_test::ModalAnswerer convert;
            convert.Then([&](QWidget* dialog) {
                EXPECT_EQ(dialog->windowTitle().toStdString(), "Convert Midi File");
                // Taken while the dialog is up, so layouts made before the choice do not count:
                // with 7 here, at least 8 are needed afterwards.
                layoutsBefore = arrangement->Arrangement()->LayoutCount;
                journey::Child<QRadioButton>(dialog, "rbMode1")->setChecked(true);
                tlv_test::ClickChild(dialog, "btnOk");
            });
            // What the command line's file goes through once the window is up.
            main->OpenFileByExt(midi);
            journey::Pump();
            EXPECT_EQ(convert.Answered(), 1) << "the conversion was not offered";
            EXPECT_GT(arrangement->Arrangement()->LayoutCount, layoutsBefore)
                << "the arrangement's rows still show the tracks as they were before the cards";
        }
        TSequencer& seq = *main->Project().Sequencer();
        TSynth& rack = *main->Project().Synth();
        JOURNEY_STEP("every track plays its own card, and the song is unsaved");
        ASSERT_EQ(seq.Tracks().Count(), 3);
        for (int32_t i = 0; i < seq.Tracks().Count(); ++i) {
            TSequencerTrack* t = seq.Tracks().GetTrack(i);
            EXPECT_EQ(t->TrackType, ttSynth) << t->Name;
            ASSERT_TRUE(rack.GetCardById(t->Port)) << t->Name;
            // Compares addresses: the track must point at the very view of the card its Port
            // names, not merely hold a valid id.
            EXPECT_EQ(t->Plugin, &rack.GetCardRecordById(t->Port)->View) << "the track's output is resolved";
        }
        EXPECT_TRUE(seq.Modified);
        EXPECT_TRUE(seq.Untitled);
        // The title takes the MIDI file's base name with the song extension, song.mid becoming
        // song.cmc. Only the start is compared, so more text may follow.
        EXPECT_TRUE(main->windowTitle().startsWith(QStringLiteral("song.cmc"))) << main->windowTitle().toStdString();
        // The imported song was never saved: quitting asks.
        ui.ExpectMessage("Save changes to project", mrNo);
    });
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(ui.AllAnswered());
}

} // namespace
