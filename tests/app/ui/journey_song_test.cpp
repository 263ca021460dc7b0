// A song made from nothing as a musician makes it: an instrument from the rack's menu, its
// track, a blank clip, notes drawn with the mouse in the clip editor, play, save, quit; then a
// new start, the song reopened from File > Reopen and exported: the notes are in the sound.
#include <gtest/gtest.h>

#include <filesystem>

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>

#include "app/ui/main_window.h"
#include "modal_answerer.h"
#include "platform/dispatcher.h"
#include "rack/card_panel.h"
#include "rack/synth.h"
#include "rack/ui/rack_area_widget.h"
#include "rack/ui/synth_form.h"
#include "require_tools.h"
#include "song/arrangement.h"
#include "song/audio_pattern.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/sequencer_tracks.h"
#include "song/track_clip.h"
#include "song/pattern.h"
#include "ui/journey/journey_rig.h"
#include "ui/journey/sound_check.h"
#include "views/notation_window.h"
#include "views/track_editor.h"
#include "views/ui/sequencer_window.h"
#include "views/ui/track_editor_window.h"
#include "views/ui/view_widgets.h"

namespace {

namespace fs = std::filesystem;

// Goes through the widgets the application holds and returns the first visible one whose real type
// is W, or null when there is none. A hidden window of the same type is passed over, so a result
// means the user could see it. The steps look their window up again instead of keeping a pointer
// from an earlier step.
template <typename W> W* Shown()
{
    for (QWidget* w : QApplication::allWidgets())
        if (auto* found = dynamic_cast<W*>(w); found && found->isVisible()) return found;
    return nullptr;
}

// The notes of the song's clips, by start tick and key.
std::vector<std::pair<int32_t, int32_t>> SongNotes(TSequencer& seq)
{
    // Event times count from the start of their clip, so the clip's start is added to get song
    // ticks: an event at 960 in a clip that starts at 1920 is listed at 2880. Only note-on events
    // are taken, so each note counts once.
    std::vector<std::pair<int32_t, int32_t>> notes;
    for (int32_t t = 0; t < seq.Tracks().Count(); ++t)
        for (int32_t c = 0; c < seq.Tracks().GetTrack(t)->Clips.Count(); ++c) {
            TTrackClip* clip = seq.Tracks().GetTrack(t)->Clips.GetClip(c);
            TPattern* pattern = clip->Pattern();
            // A clip without a pattern gives no notes; the test for null sits in the loop
            // condition.
            for (int32_t i = 0; pattern && i < pattern->Count(); ++i)
                if (pattern->Event(i)->Kind == fnd::kKindNoteOn)
                    notes.emplace_back(clip->Start + pattern->Event(i)->Time, pattern->Event(i)->Data1);
        }
    // Sorted by tick and then key, so the list can be compared whole with an expected one,
    // whatever the order of tracks, clips and events.
    std::sort(notes.begin(), notes.end());
    return notes;
}

TEST(JourneySong, AnInstrumentTrackWithDrawnNotesIsSavedReopenedAndExportedWithItsNotes)
{
    TLV_NEED_TOOLS("/usr/bin/python3");
    // One home serves both runs: the song the first one saves is there for the second to reopen.
    journey::Home home;
    home.AsAfterFirstStart();
    const std::string songFile = home.File("studio/Projects/First Song.cmc"), wav = home.File("first.wav");
    const std::vector<int> keys = {60, 64, 67, 72};
    // Read from the sequencer in the first run and used again in the second to work out the
    // expected ticks, so it lives outside both.
    int32_t tpq = 0;

    {
        journey::Answers ui;
        // Queued before the studio starts, because the file dialog opens while the Save As step is
        // still inside its menu call.
        ui.ExpectSaveFile(true, songFile);
        // A failed ASSERT returns from this lambda only, not from the test; the checks after the
        // run and the second run still follow.
        const int rc = journey::RunStudio(ui, [&] {
            TAForm_Main* main = journey::StudioMain();
            TSequencer& seq = *main->Project().Sequencer();
            tpq = seq.TicksPerQuarter();
            // Counted before the instrument is added, so the later comparison shows that a track
            // was really gained.
            const int32_t tracksBefore = seq.Tracks().Count();
            TSynth& rack = *main->Project().Synth();
            {
                JOURNEY_STEP("open the rack and add Sampler1 from its menu");
                ASSERT_TRUE(journey::ChooseMenu(main, "View/Synth"));
                auto* form = Shown<TAForm_Synth>();
                ASSERT_TRUE(form) << "View > Synth showed no rack; windows:" << journey::ShownWindows();
                QWidget* view = form->Area().viewport();
                // A new instrument offers its track at once; this journey takes it from the card.
                tlv_test::ModalAnswerer offer;
                // The answer has to be in place before the menu choice that brings the dialog up,
                // since a modal dialog holds the caller until it is closed.
                offer.Then([](QWidget* dialog) {
                    EXPECT_EQ(dialog->windowTitle().toStdString(), "New Plugin Track...");
                    tlv_test::ClickChild(dialog, "btnCancel");
                });
                journey::Click(view, QPoint(300, 260), Qt::RightButton);
                ASSERT_TRUE(journey::ChoosePopup("Native/Synths/Sampler/Sampler1"));
                journey::Pump();
                EXPECT_EQ(offer.Answered(), 1) << "no track was offered for the new instrument";
                ASSERT_TRUE(rack.LastAdded && rack.LastAdded->LibraryName.find("SAMPLER") != std::string::npos)
                    << "no sampler card was added";
            }
            {
                JOURNEY_STEP("Create Track from the card's menu");
                auto* form = Shown<TAForm_Synth>();
                // The cast is unchecked; the assertion after it catches a missing panel, not one
                // of another type.
                auto* panel = static_cast<TRizudUdivPanel*>(rack.LastAdded->Panel);
                ASSERT_TRUE(form && panel) << "the new card has no box in the rack window";
                QWidget* view = form->Area().viewport();
                const KRect box = panel->BoundsRect();
                tlv_test::ModalAnswerer modals;
                modals.Then([](QWidget* dialog) { tlv_test::ClickChild(dialog, "btnOk"); });
                // Eight pixels in from the top left corner of the card's box, so the right-click
                // falls on the card and opens its menu, not the rack's.
                journey::Click(view, QPoint(box.Left + 8, box.Top + 8), Qt::RightButton);
                ASSERT_TRUE(journey::ChoosePopup("Create Track"));
                journey::Pump();
                ASSERT_GT(seq.Tracks().Count(), tracksBefore) << "Create Track made no track";
            }
            {
                JOURNEY_STEP("a blank clip on the new track");
                ASSERT_TRUE(journey::ChooseMenu(main, "View/Sequencer"));
                ASSERT_TRUE(journey::ChooseMenu(main, "Track/Put Blank MIDI Clip"));
                journey::Pump();
            }
            TSequencerTrack* track = nullptr;
            TTrackClip* clip = nullptr;
            // Stops at the first track that has a clip and keeps both: the clip gives the ticks
            // and the track gives the row for the click that follows.
            for (int32_t t = 0; t < seq.Tracks().Count() && !clip; ++t)
                if (seq.Tracks().GetTrack(t)->Clips.Count() > 0) {
                    track = seq.Tracks().GetTrack(t);
                    clip = track->Clips.GetClip(0);
                }
            ASSERT_TRUE(clip) << "Put Blank MIDI Clip made no clip";
            {
                JOURNEY_STEP("Edit Clip... from the clip's right-click menu");
                auto* arrangement = Shown<TAForm_Sequencer>();
                ASSERT_TRUE(arrangement);
                const song::ArrangementLayout& layout = arrangement->Arrangement()->Layout();
                const song::RowLayout* row = layout.RowOf(track);
                ASSERT_TRUE(row) << "the clip's track has no row in the arrangement";
                // The middle of the clip across and of its lane down, which keeps the click off
                // the edges: a clip from x 100 to 300 in a lane from y 40 to 80 is clicked at
                // (200, 60).
                const QPoint at((layout.TickToX(clip->Start) + layout.TickToX(clip->End)) / 2,
                                (row->LaneRect.Top + row->LaneRect.Bottom) / 2);
                journey::Click(arrangement, at, Qt::RightButton);
                ASSERT_TRUE(journey::ChoosePopup("Edit Clip..."));
                ASSERT_TRUE(journey::PumpUntil([] { return Shown<TAForm_TrackEditor>() != nullptr; }))
                    << "Edit Clip... opened no clip editor";
            }
            {
                JOURNEY_STEP("draw four notes with the mouse in the piano roll");
                auto* editor = Shown<TAForm_TrackEditor>();
                TNotationWindow& roll = *editor->Editor()->Roll().NoteWindow();
                // 127 - 76 is 51, counted down from the highest MIDI key; key 76 lies just above
                // 72, the highest one drawn. The pump lets the roll settle before its scroll
                // position is read below.
                roll.SetVertPos(127 - 76);
                journey::Pump();
                for (size_t i = 0; i < keys.size(); ++i) {
                    // Notes are two quarters apart, and the extra eighth of a quarter puts the
                    // click inside a grid step, not on its border. With 480 ticks to the quarter
                    // the second click is at 1020, while the note is expected at 960 after
                    // reopening.
                    const int32_t tick = int32_t(i) * 2 * tpq + tpq / 8;
                    // Converts tick and key to pixels from the roll's present scroll and zoom.
                    // With key 76 on top and rows 10 high, key 60 is clicked at y 165, the middle
                    // of its row.
                    const QPoint at(int((tick - roll.FirstTick) * roll.PixelsPerTick),
                                    int((roll.TopKey - keys[i]) * roll.KeyHeight + roll.KeyHeight / 2));
                    journey::Click(&editor->RollLaneWidget(), at);
                }
                // Only the number is checked here; ticks and keys are compared once the song has
                // been reopened.
                ASSERT_EQ(SongNotes(seq).size(), keys.size()) << "the clicks drew no notes";
            }
            {
                JOURNEY_STEP("play and stop");
                ASSERT_TRUE(journey::ChooseMenu(main, "Transport/Play"));
                // An EXPECT, so that Stop is still chosen when playback never moved.
                EXPECT_TRUE(journey::PumpUntil([&] { return seq.PlayTick > 0; }, 3000)) << "the song did not play";
                ASSERT_TRUE(journey::ChooseMenu(main, "Transport/Stop (Space)"));
            }
            {
                JOURNEY_STEP("save the song");
                ASSERT_TRUE(journey::ChooseMenu(main, "File/Save As ..."));
                journey::Pump();
                EXPECT_TRUE(fs::exists(songFile)) << "Save As wrote no file";
                // Exit is chosen next with no answer queued for a save question, which an
                // unchanged song should not raise.
                EXPECT_FALSE(seq.Modified) << "the saved song still counts as changed";
            }
            JOURNEY_STEP("quit");
            ASSERT_TRUE(journey::ChooseMenu(main, "File/Exit"));
        });
        EXPECT_EQ(rc, 0);
        EXPECT_TRUE(ui.AllAnswered());
    }

    // Filled while the song is loaded and read after the studio has quit, when the sequencer can
    // no longer be asked.
    std::vector<journey::ExpectedNote> notes;
    journey::Answers ui;
    const int rc = journey::RunStudio(ui, [&] {
        TAForm_Main* main = journey::StudioMain();
        {
            JOURNEY_STEP("reopen the song from File > Reopen");
            // The steps are given as a list because the file's path itself contains slashes, which
            // separate the steps in the string form.
            ASSERT_TRUE(journey::ChooseMenu(main, QStringList{"File", "Reopen", QString::fromStdString(songFile)}));
            journey::Pump();
        }
        TSequencer& seq = *main->Project().Sequencer();
        EXPECT_FALSE(seq.Modified) << "the reopened song counts as changed";
        // Written out from the keys and the tick spacing, not copied from the first run, so a
        // wrongly placed note fails as well as a lost one.
        std::vector<std::pair<int32_t, int32_t>> expected;
        for (size_t i = 0; i < keys.size(); ++i)
            expected.emplace_back(int32_t(i) * 2 * tpq, keys[i]);
        EXPECT_EQ(SongNotes(seq), expected) << "the reopened song lost its notes";
        // Where the tempo map puts them.
        for (size_t i = 0; i < keys.size(); ++i)
            notes.push_back({song::TickToMs(&seq, expected[i].first) / 1000.0, keys[i]});
        JOURNEY_STEP("export the song");
        ASSERT_TRUE(journey::ExportAudio(main, wav));
        EXPECT_FALSE(seq.Modified) << "the export changed the song";
    });
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(ui.AllAnswered());
    // The list stays empty if the second run stopped early; ending here avoids checking the sound
    // against no notes.
    ASSERT_EQ(notes.size(), keys.size());
    EXPECT_EQ(journey::CheckNotes(wav, notes), "");
}

} // namespace
