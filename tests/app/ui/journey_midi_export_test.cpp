// A musician takes a song out as a Standard MIDI File: a General MIDI file imported, its piano
// moved a bar later with the mouse, File > Export MIDI.... Python's mido reads the file back:
// every part is there under its name, on its channel with its program, its notes at their beats.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include "app/ui/main_window.h"
#include "modal_answerer.h"
#include "require_tools.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/sequencer_tracks.h"
#include "song/track_clip.h"
#include "test_files.h"
#include "ui/journey/export_steps.h"
#include "ui/journey/journey_rig.h"
#include "ui/journey/song_steps.h"
#include "views/arrangement.h"
#include "views/arrangement_layout.h"
#include "views/ui/sequencer_window.h"

namespace {

// One line a note of the file, as mido reads it: track name, channel (1-16), the track's
// program (-1 without), key, start and length in beats.
std::vector<std::string> NotesByMido(const std::string& midi)
{
    const std::string script = R"(
import sys
import mido
song = mido.MidiFile(sys.argv[1])
for track in song.tracks:
    name, program, now, held = '', -1, 0, {}
    for m in track:
        now += m.time
        if m.type == 'track_name': name = m.name
        elif m.type == 'program_change': program = m.program
        elif m.type == 'note_on' and m.velocity > 0: held[(m.channel, m.note)] = now
        elif m.type in ('note_off', 'note_on') and (m.channel, m.note) in held:
            start = held.pop((m.channel, m.note))
            beats = song.ticks_per_beat
            print(f'{name} {m.channel + 1} {program} {m.note} {start / beats:.2f} {(now - start) / beats:.2f}')
)";
    std::string out;
    EXPECT_EQ(tlv_test::RunProgram({tlv_test::kSystemPython, "-c", script, midi}, &out), 0) << out;
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

// The export dialog's two ways: a track for each channel, or the tracks as they are (here each
// part has its own channel, so both give the same file).
class JourneyMidiExport : public ::testing::TestWithParam<const char*> {};

TEST_P(JourneyMidiExport, TheSongsPartsGoOutUnderTheirNamesChannelsAndProgramsWithTheirNotesWhereTheyNowAre)
{
    TLV_NEED(tlv_test::RunProgram({tlv_test::kSystemPython, "-c", "import mido"}) == 0, "python3-mido");
    journey::Home home;
    home.AsAfterFirstStart();
    const std::string midi = home.File("out.mid");
    journey::Answers ui;
    const int rc = journey::RunStudio(ui, [&] {
        TAForm_Main* main = journey::StudioMain();
        ASSERT_TRUE(journey::ImportThreePartSong(main, home, ui));
        TSequencer& seq = *main->Project().Sequencer();
        {
            JOURNEY_STEP("the piano's clip dragged a bar later");
            TSequencerTrack& piano = *seq.Tracks().GetTrack(0);
            TAForm_Sequencer* window = nullptr;
            const song::RowLayout* row = journey::ArrangementRow(window, piano);
            ASSERT_TRUE(row && piano.Clips.Count() == 1);
            const song::ArrangementLayout& layout = window->Arrangement()->Layout();
            const int y = (row->LaneRect.Top + row->LaneRect.Bottom) / 2;
            const int bar = 4 * seq.TicksPerQuarter();
            const QPoint from(layout.TickToX(bar / 8), y);
            journey::Click(window, from);
            journey::Drag(window, from, from + QPoint(layout.TickToX(bar) - layout.TickToX(0), 0));
            ASSERT_EQ(piano.Clips.GetClip(0)->Position(), bar) << "the drag did not move the clip a bar";
        }
        JOURNEY_STEP("File > Export MIDI...");
        ui.ExpectSaveFile(true, midi);
        tlv_test::ModalAnswerer how;
        how.Then([](QWidget* dialog) {
            EXPECT_EQ(dialog->windowTitle().toStdString(), "Export to MIDI");
            tlv_test::ClickChild(dialog, GetParam());
            tlv_test::ClickChild(dialog, "btnOk");
        });
        ASSERT_TRUE(journey::ChooseMenu(main, "File/Export MIDI..."));
        journey::Pump();
        EXPECT_EQ(how.Answered(), 1);
        ui.ExpectMessage("Save changes to project", mrNo);
    });
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(ui.AllAnswered());
    // As tests/app/ui/gm_song.py wrote them, the piano four beats later.
    EXPECT_EQ(NotesByMido(midi), (std::vector<std::string>{"Piano 1 0 69 4.00 1.60", "Bass 2 33 45 2.00 1.60",
                                                           "Drums 10 -1 38 4.00 0.40"}));
}

INSTANTIATE_TEST_SUITE_P(Ways, JourneyMidiExport, ::testing::Values("rbType0", "rbType1"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.index == 0 ? "TrackForEachChannel" : "TracksAsTheyAre");
                         });

} // namespace
