// A musician records a take by playing the PC keyboard: a sampler card and its track, R in the
// track's header, Transport > Record, keys pressed and let go in time, Stop. The take holds the
// notes the keys play where they were played; Edit > Undo takes it back whole and Redo brings it
// back; the export sounds the notes at those times.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include "app/project.h"
#include "app/ui/main_window.h"
#include "foundation/streams.h"
#include "require_tools.h"
#include "song/audio_pattern.h"
#include "song/pattern.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/sequencer_tracks.h"
#include "song/track_clip.h"
#include "song/track_master.h"
#include "ui/journey/journey_rig.h"
#include "ui/journey/menu_sweep.h"
#include "ui/journey/song_steps.h"
#include "ui/journey/sound_check.h"
#include "views/ui/sequencer_window.h"

namespace {

// The notes of the song's clips with their lengths: (start tick, key, length), in order.
struct Played {
    int32_t Tick, Key, Length;
};

std::vector<Played> NotesWithLengths(TSequencer& song)
{
    std::vector<Played> notes;
    for (int32_t t = 0; t < song.Tracks().Count(); ++t)
        for (int32_t c = 0; c < song.Tracks().GetTrack(t)->Clips.Count(); ++c) {
            const TTrackClip& clip = *song.Tracks().GetTrack(t)->Clips.GetClip(c);
            const TPattern* p = clip.Pattern();
            for (int32_t i = 0; p && i < p->Count(); ++i)
                if (const auto* e = p->Event(i); e->Kind == fnd::kKindNoteOn)
                    notes.push_back({clip.Position() + e->Time, e->Data1, e->Duration});
        }
    std::sort(notes.begin(), notes.end(), [](const Played& a, const Played& b) { return a.Tick < b.Tick; });
    return notes;
}

TEST(JourneyRecord, KeysPlayedWhileRecordingBecomeATakeThatUndoTakesBackAndTheExportSounds)
{
    TLV_NEED_TOOLS("/usr/bin/python3");
    journey::Home home;
    home.AsAfterFirstStart();
    const std::string wav = home.File("take.wav");
    // Z plays C4 (48) and C plays E4 (52) on a fresh keyboard map.
    const std::pair<Qt::Key, int32_t> keys[] = {{Qt::Key_Z, 48}, {Qt::Key_C, 52}};
    std::vector<journey::ExpectedNote> heard;
    journey::Answers ui;
    const int rc = journey::RunStudio(ui, [&] {
        TAForm_Main* main = journey::StudioMain();
        TSequencer& seq = *main->Project().Sequencer();
        TRizudUdivRecord* card = journey::AddFromRackMenu(main, "Native/Synths/Sampler/Sampler1");
        ASSERT_TRUE(card);
        TSequencerTrack* track = journey::CreateTrackForCard(main, *card);
        ASSERT_TRUE(track);
        journey::ArmTrack(main, *track);
        const int32_t beat = seq.TicksPerQuarter();
        std::vector<int32_t> pressedAt;
        const journey::UndoRound<std::vector<uint8_t>> round = journey::EditMenuUndo(main);
        const bool undone = round.Run([&] {
            JOURNEY_STEP("Transport > Record, two keys played in time, Stop");
            QWidget* arrangement = journey::AwaitWindow(QStringLiteral("Sequencer"));
            if (!arrangement) return false;
            journey::Click(arrangement, {arrangement->width() - 20, arrangement->height() - 20});
            if (!journey::ChooseMenu(main, "Transport/Record")) return false;
            int32_t next = beat;
            for (const auto& [key, note] : keys) {
                EXPECT_TRUE(journey::PumpUntil([&] { return seq.PlayTick >= next; }, 8000)) << "the song did not play";
                pressedAt.push_back(seq.PlayTick);
                QTest::keyPress(QApplication::focusWidget() ? QApplication::focusWidget() : arrangement, key);
                journey::PumpUntil([&] { return seq.PlayTick >= next + beat / 2; }, 4000);
                QTest::keyRelease(QApplication::focusWidget() ? QApplication::focusWidget() : arrangement, key);
                next += 2 * beat;
            }
            journey::PumpUntil([&] { return seq.PlayTick >= next; }, 4000);
            if (!journey::ChooseMenu(main, "Transport/Stop (Space)")) return false;
            journey::PumpUntil([&] { return !seq.Recording && !seq.Playing; });
            const std::vector<Played> notes = NotesWithLengths(seq);
            EXPECT_EQ(notes.size(), std::size(keys)) << "the take does not hold the keys played";
            for (size_t i = 0; i < notes.size() && i < std::size(keys); ++i) {
                SCOPED_TRACE("note " + std::to_string(i));
                EXPECT_EQ(notes[i].Key, keys[i].second);
                // Where the song was when the key went down, within a few blocks.
                EXPECT_NEAR(notes[i].Tick, pressedAt[i], beat / 8);
                EXPECT_NEAR(notes[i].Length, beat / 2, beat / 4) << "held for half a beat";
            }
            return true;
        });
        EXPECT_TRUE(undone) << "the take left no step to take back";
        ASSERT_TRUE(round.Choose("Redo"));
        const std::vector<Played> notes = NotesWithLengths(seq);
        for (const Played& n : notes)
            heard.push_back({song::TickToMs(&seq, n.Tick) / 1000.0, n.Key});
        JOURNEY_STEP("export the take");
        ASSERT_TRUE(journey::ExportAudio(main, wav));
        ui.ExpectMessage("Save changes to project", mrNo);
    });
    EXPECT_EQ(rc, 0);
    ASSERT_EQ(heard.size(), std::size(keys));
    // The whole-song export starts at the first sound: the times from the first note.
    const double first = heard.front().onset;
    for (journey::ExpectedNote& n : heard)
        n.onset -= first;
    EXPECT_EQ(journey::CheckNotes(wav, heard), "");
}

} // namespace
