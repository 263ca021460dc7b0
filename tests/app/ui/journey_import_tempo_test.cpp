// A studio at 48 kHz that played a song of 96 ticks a quarter; then File > Import MIDI of a file
// at 480 ticks a quarter and 120 beats a minute: play starts at the new song's start and runs
// at its tempo, and the export's notes land on that tempo, as Debian's Python hears them.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include <QtWidgets/QApplication>
#include <QtWidgets/QRadioButton>

#include "app/ui/main_window.h"
#include "modal_answerer.h"
#include "playback/play_clock.h"
#include "rack/synth.h"
#include "require_tools.h"
#include "sampler/sampler.h"
#include "song/sequencer.h"
#include "test_files.h"
#include "ui/journey/journey_rig.h"
#include "ui/journey/sound_check.h"

namespace {

// A conductor track and a piano part written by mido at the ticks a quarter and tempo given,
// one note a quarter.
std::string WriteSong(const journey::Home& home, const std::string& name, int ticksPerQuarter, int bpm,
                      const std::vector<int>& keys)
{
    const std::string file = home.File(name);
    std::string script = "import sys, mido\n"
                         "q = " +
                         std::to_string(ticksPerQuarter) +
                         "\n"
                         "f = mido.MidiFile(ticks_per_beat=q)\n"
                         "c = mido.MidiTrack(); f.tracks.append(c)\n"
                         "c.append(mido.MetaMessage('set_tempo', tempo=mido.bpm2tempo(" +
                         std::to_string(bpm) +
                         ")))\n"
                         "t = mido.MidiTrack(); f.tracks.append(t)\n"
                         "t.append(mido.Message('program_change', program=0, time=0))\n"
                         "beat = q\n";
    // Each note half a quarter long, so that the next one's onset stands out.
    for (size_t i = 0; i < keys.size(); ++i)
        script += "t.append(mido.Message('note_on', note=" + std::to_string(keys[i]) +
                  ", velocity=100, time=" + (i == 0 ? "0" : "beat // 2") +
                  "))\n"
                  "t.append(mido.Message('note_off', note=" +
                  std::to_string(keys[i]) + ", velocity=0, time=beat // 2))\n";
    script += "f.save(sys.argv[1])\n";
    EXPECT_EQ(tlv_test::RunProgram({tlv_test::kSystemPython, "-c", script, file}), 0);
    return file;
}

// File > Import MIDI..., a sampler card for the part.
void Import(TAForm_Main* main, journey::Answers& ui, const std::string& midi)
{
    ui.ExpectOpenFile(true, midi);
    tlv_test::ModalAnswerer convert;
    convert.Then([](QWidget* dialog) {
        journey::Child<QRadioButton>(dialog, "rbMode1")->click();
        tlv_test::ClickChild(dialog, "btnOk");
    });
    ASSERT_TRUE(journey::ChooseMenu(main, "File/Import MIDI..."));
    journey::PumpUntil([&] { return convert.Answered() == 1 && !QApplication::activeModalWidget(); });
    EXPECT_EQ(convert.Answered(), 1);
}

} // namespace

TEST(JourneyImportTempo, A480TickFileImportedAfterA96TickSongPlaysFromItsStartAtItsTempoAsItExports)
{
    TLV_NEED(!FindGMSoundFont().empty(), "a General MIDI SoundFont (timgm6mb-soundfont)");
    TLV_NEED(tlv_test::RunProgram({tlv_test::kSystemPython, "-c", "import mido, numpy, scipy, soundfile"}) == 0,
             "python3-mido, numpy, scipy and soundfile");
    journey::Home home;
    home.AsAfterFirstStart();
    const std::string before = WriteSong(home, "before.mid", 96, 100, {60, 62, 64, 65, 67, 69, 71, 72});
    const std::vector<int> keys = {60, 67, 72};
    const std::string song = WriteSong(home, "song.mid", 480, 120, keys);
    const std::string wav = home.File("song.wav");

    journey::Answers ui;
    const int rc = journey::RunStudio(ui, [&] {
        TAForm_Main* main = journey::StudioMain();
        ASSERT_TRUE(main);
        TSequencer& seq = *main->Project().Sequencer();
        song::PlayClock& clock = *main->Project().Clock();
        {
            JOURNEY_STEP("AudioX > Output Quality > Highest - 48000hz, Transport > Reset");
            ASSERT_TRUE(journey::ChooseMenu(main, "AudioX/Output Quality/Highest - 48000hz"));
            ASSERT_TRUE(journey::ChooseMenu(main, "Transport/Reset"));
            journey::Pump();
            ASSERT_EQ(main->Project().Synth()->Info->SampleRate, 48000);
        }
        {
            JOURNEY_STEP("the song of 96 ticks a quarter, played into its fourth beat");
            Import(main, ui, before);
            ASSERT_EQ(seq.TicksPerQuarter(), 96);
            ASSERT_TRUE(journey::ChooseMenu(main, "Transport/Play"));
            ASSERT_TRUE(journey::PumpUntil([&] { return seq.PlayTick > 3 * 96; }, 10000));
            ASSERT_TRUE(journey::ChooseMenu(main, "Transport/Stop (Space)"));
            journey::Pump();
        }
        {
            JOURNEY_STEP("File > Import MIDI... of the 480-tick file");
            // The first imported song was never saved: the import asks first.
            ui.ExpectMessage("Save changes to project", mrNo);
            Import(main, ui, song);
            ASSERT_EQ(seq.TicksPerQuarter(), 480);
        }
        {
            JOURNEY_STEP("play the imported song");
            ASSERT_TRUE(journey::ChooseMenu(main, "Transport/Play"));
            ASSERT_TRUE(journey::PumpUntil([&] { return seq.PlayTick > 0; }, 3000));
            journey::Pump(300);
            ASSERT_TRUE(journey::ChooseMenu(main, "Transport/Stop (Space)"));
            journey::Pump();
            // 120 beats a minute at 480 ticks a quarter: 0.96 ticks a millisecond, from tick 0.
            EXPECT_FLOAT_EQ(clock.PlayPosition.MsPerTick, 60000.0f / 120 / 480);
            EXPECT_GT(seq.PlayTick, 0);
            EXPECT_LT(seq.PlayTick, 4 * 480) << "play went on where the previous song stood";
            // The milliseconds played and the tempo map agree on where play stands.
            const int32_t mapped = seq.TempoList().TicksToMilliseconds(seq.PlayTick, &seq, false);
            EXPECT_NEAR(mapped, clock.PlayPosition.Milliseconds, 5);
        }
        {
            JOURNEY_STEP("File > Export Audio...");
            ASSERT_TRUE(journey::ExportAudio(main, wav));
        }
        ui.ExpectMessage("Save changes to project", mrNo);
    });
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(ui.AllAnswered());
    ASSERT_TRUE(std::filesystem::exists(wav));
    // One note a beat at 120 beats a minute, as play counted.
    std::vector<journey::ExpectedNote> notes;
    for (size_t i = 0; i < keys.size(); ++i)
        notes.push_back({0.5 * double(i), keys[i]});
    EXPECT_EQ(journey::CheckNotes(wav, notes), "");
}
