// A musician writes a melody in the piano roll: a new project, a track on a synth card, a blank
// clip opened with the arrangement's right-click "Edit Clip...", four notes drawn with the
// mouse, played, saved; after a restart the song opens with the four notes and its export
// sounds their pitches.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QToolButton>

#include "../../themes/support/recording_canvas.h"
#include "app/ui/main_window.h"
#include "foundation/conversions.h"
#include "modal_answerer.h"
#include "rack/synth.h"
#include "require_tools.h"
#include "song/meter_keys.h"
#include "song/pattern.h"
#include "song/seq_waves.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/tempo_list.h"
#include "song/track_clip.h"
#include "test_files.h"
#include "ui/journey/editor_steps.h"
#include "ui/journey/journey_rig.h"
#include "ui/journey/song_steps.h"
#include "views/arrangement.h"
#include "views/arrangement_layout.h"
#include "views/notation_window.h"
#include "views/time_bar.h"
#include "views/ui/sequencer_window.h"
#include "views/ui/track_editor_window.h"
#include "views/ui/view_widgets.h"

namespace {

// The window of that class inside the main window (the windows have no meta-object of their own).
template <typename W> W* Inside(TAForm_Main* main)
{
    // findChildren searches the whole tree under the main window, hidden windows included, and the
    // first match wins. A caller that needs the window on screen therefore checks isVisible
    // itself.
    if (main)
        for (QWidget* w : main->findChildren<QWidget*>())
            if (auto* found = dynamic_cast<W*>(w)) return found;
    return nullptr;
}
// Null when the main window is null or holds no such window, so callers assert the result before
// they use it.
TAForm_Sequencer* Arrangement(TAForm_Main* main) { return Inside<TAForm_Sequencer>(main); }

// The keys of the clip's notes in time order.
std::vector<int> NoteKeys(TSequencer& seq)
{
    // Time comes first in the pair, so the plain sort below orders by time and puts notes that
    // start together in rising key order.
    std::vector<std::pair<int32_t, int>> notes;
    // Only the first clip of the first track is read. A song without one gives an empty list,
    // which then fails the caller's comparison with the drawn keys instead of crashing here.
    if (seq.Tracks().Count() == 0 || seq.Tracks().GetTrack(0)->Clips.Count() == 0) return {};
    const TPattern* p = seq.Tracks().GetTrack(0)->Clips.GetClip(0)->Pattern();
    for (int32_t i = 0; p && i < p->Count(); ++i)
        if (p->Event(i)->Kind == fnd::kKindNoteOn) notes.push_back({p->Event(i)->Time, p->Event(i)->Data1});
    std::sort(notes.begin(), notes.end());
    std::vector<int> keys;
    for (const auto& n : notes)
        keys.push_back(n.second);
    return keys;
}

// The pitch, as a MIDI key, that sounds for `length` seconds from each start (in seconds) of
// the export: the peak of numpy's harmonic product spectrum there.
std::string PitchesOf(const std::string& wav, const std::vector<double>& starts, double length)
{
    // The script mixes the channels to one and takes a window at each start. The spectrum is
    // multiplied by itself read at every second and third bin, so a fundamental with its harmonics
    // outweighs a single loud overtone. The peak is sought from 50 to 2000 Hz and turned into a
    // key: 440 Hz gives 69, 261.6 Hz gives 60. A window that is silent or shorter than 1024
    // samples prints "-", and samples of neither 2 nor 4 bytes end the script with an error.
    const std::string script =
        "import sys, wave, numpy as np\n"
        "w = wave.open(sys.argv[1]); rate = w.getframerate(); ch = w.getnchannels(); width = w.getsampwidth()\n"
        "raw = w.readframes(w.getnframes())\n"
        "x = np.frombuffer(raw, dtype={2: np.int16, 4: np.int32}[width]).astype(float).reshape(-1, ch).mean(axis=1)\n"
        "length = float(sys.argv[2]); out = []\n"
        "for start in sys.argv[3:]:\n"
        "    a = int(float(start) * rate); seg = x[a:a + int(length * rate)]\n"
        "    if len(seg) < 1024 or np.abs(seg).max() == 0: out.append('-'); continue\n"
        "    n = 1 << 16; s = np.abs(np.fft.rfft(seg * np.hanning(len(seg)), n))\n"
        "    hps = s.copy()\n"
        "    for h in (2, 3): hps[: len(s) // h] *= s[::h][: len(s) // h]\n"
        "    lo = int(50 * n / rate); k = lo + int(np.argmax(hps[lo: int(2000 * n / rate)]))\n"
        "    out.append(str(int(round(69 + 12 * np.log2(k * rate / n / 440.0)))))\n"
        "print(' '.join(out))\n";
    const std::string file = wav + ".py";
    tlv_test::WriteFileText(file, script);
    // These become the script's argv[1], argv[2] and argv[3] onwards: the file, the window's
    // length, then one start per note.
    std::vector<std::string> argv = {tlv_test::kSystemPython, file, wav, std::to_string(length)};
    for (double start : starts)
        argv.push_back(std::to_string(start));
    std::string out;
    // ADD_FAILURE does not leave the function, so whatever the script printed is still returned,
    // and the caller's comparison shows it too.
    if (tlv_test::RunProgram(argv, &out) != 0) ADD_FAILURE() << "the pitch script failed: " << out;
    // Drops the newline that print adds. With no output find_last_not_of gives npos, and npos + 1
    // wraps to 0, so the result is an empty string.
    return out.substr(0, out.find_last_not_of("\n ") + 1);
}

// Two runs of the studio share one home: the first draws, plays and saves, the second opens the
// saved file and exports it. The drawn keys and their start times are kept outside both runs,
// because the reopened song and the exported sound are compared with them.
TEST(JourneyClipEditor, FourNotesDrawnInThePianoRollArePlayedSavedReopenedAndExported)
{
    journey::Home home;
    home.AsAfterFirstStart();
    const std::string project = home.File("four notes.cmc"), wav = home.File("four notes.wav");
    std::vector<int> drawn;
    std::vector<double> starts; // seconds
    int32_t tpqn = 0;
    {
        // The inner block ends this set of answers with its run, so the second studio starts with
        // a set of its own.
        journey::Answers ui;
        const int rc = journey::RunStudio(ui, [&] {
            TAForm_Main* main = journey::StudioMain();
            ASSERT_TRUE(main);
            {
                JOURNEY_STEP("File > New, the blank song");
                // The answer is queued before the menu command, because the dialog opens while the
                // command is still running and must be answered from inside it.
                tlv_test::ModalAnswerer modals;
                modals.Then([](QWidget* dialog) {
                    auto* list = dialog->findChild<QListWidget*>("lstTemplates");
                    ASSERT_TRUE(list);
                    list->setCurrentRow(0);
                    tlv_test::ClickChild(dialog, "btnOk");
                });
                ASSERT_TRUE(journey::ChooseMenu(main, "File/New"));
                journey::Pump();
                // Had the dialog not come, the lambda above would never have run and its
                // assertions would have passed unseen; the count shows that it did.
                EXPECT_EQ(modals.Answered(), 1);
            }
            TAForm_Sequencer* arrangement = Arrangement(main);
            ASSERT_TRUE(arrangement && arrangement->Sequencer());
            TSequencer& seq = *arrangement->Sequencer();
            tpqn = seq.TicksPerQuarter();
            {
                JOURNEY_STEP("a track on the RX451 and a blank clip");
                ASSERT_TRUE(journey::ChooseMenu(main, "Track/RX451"));
                ASSERT_TRUE(journey::ChooseMenu(main, "Track/Put Blank MIDI Clip"));
                // The steps below take track 0 and clip 0 without looking further, so both must
                // exist from here on.
                ASSERT_EQ(seq.Tracks().Count(), 1);
                ASSERT_EQ(seq.Tracks().GetTrack(0)->Clips.Count(), 1);
            }
            {
                JOURNEY_STEP("right click on the clip, Edit Clip...");
                ASSERT_TRUE(journey::ChooseMenu(main, "View/Sequencer"));
                // The layout is read right after this, and it has to hold the row and the clip
                // that were just added.
                arrangement->Arrangement()->Refresh(true);
                journey::Pump();
                const song::ArrangementLayout& layout = arrangement->Arrangement()->Layout();
                TTrackClip* clip = seq.Tracks().GetTrack(0)->Clips.GetClip(0);
                const song::RowLayout* row = layout.RowOf(seq.Tracks().GetTrack(0));
                ASSERT_TRUE(row);
                // The middle of the clip and of its lane, in the layout's pixels: a clip drawn
                // from x 100 to 300 is clicked at 200, well away from its edges.
                const QPoint at((layout.TickToX(clip->Start) + layout.TickToX(clip->End)) / 2,
                                (row->LaneRect.Top + row->LaneRect.Bottom) / 2);
                QTest::mouseMove(arrangement, at);
                journey::Click(arrangement, at, Qt::RightButton);
                ASSERT_TRUE(journey::ChoosePopup("Edit Clip..."));
                journey::Pump();
            }
            // Looked for only now, and checked for being visible, since Inside would also find an
            // editor window that is hidden.
            TAForm_TrackEditor* editor = Inside<TAForm_TrackEditor>(main);
            ASSERT_TRUE(editor && editor->isVisible()) << journey::ShownWindows();
            {
                JOURNEY_STEP("four notes drawn with the mouse, a quarter apart");
                TNotationWindow& roll = *editor->Editor()->Roll().NoteWindow();
                QWidget& lane = editor->RollLaneWidget();
                const int top = roll.TopKey;
                for (int i = 0; i < 4; ++i) {
                    // With a top key of 72 the keys are 70, 67, 64 and 61, all different, so a
                    // swapped or repeated note shows. At 120 ticks a quarter the ticks are 15,
                    // 135, 255 and 375: an eighth of a quarter past each beat, so that a click
                    // does not fall on the line between two beats.
                    const int key = top - 2 - 3 * i, tick = i * tpqn + tpqn / 8;
                    // The inverse of how the roll is laid out, with keys falling from the top. At
                    // a key height of 10 the first note lies two rows down, at y 2 * 10 + 5 = 25,
                    // the middle of its row.
                    const QPoint at(int((tick - roll.FirstTick) * roll.PixelsPerTick),
                                    int((roll.TopKey - key) * roll.KeyHeight + roll.KeyHeight / 2));
                    // A point outside the lane would draw nothing, so a window too small for the
                    // four notes is reported here and not as a missing note.
                    ASSERT_LT(at.x(), lane.width());
                    ASSERT_LT(at.y(), lane.height());
                    QTest::mouseMove(&lane, at);
                    journey::Click(&lane, at);
                    drawn.push_back(key);
                    // The clicked tick in seconds, by the song's own tempo, for the pitch script
                    // to cut the export at. At 120 ticks a quarter and 120 quarters a minute tick
                    // 15 is 62.5 ms, so 0.0625.
                    starts.push_back(seq.TempoList().TicksToMilliseconds(tick, &seq, false) / 1000.0);
                }
                // The notes were drawn from left to right, so the drawing order is also the time
                // order that NoteKeys returns.
                EXPECT_EQ(NoteKeys(seq), drawn);
            }
            {
                JOURNEY_STEP("play and stop");
                ASSERT_TRUE(journey::ChooseMenu(main, "Transport/Play"));
                // The result of the wait is not used: if the position never moves, the wait ends
                // at its limit and the next line reports it.
                journey::PumpUntil([&] { return seq.PlayTick > 0; }, 2000);
                EXPECT_GT(seq.PlayTick, 0) << "the song did not play";
                ASSERT_TRUE(journey::ChooseMenu(main, "Transport/Stop (Space)"));
                journey::Pump();
            }
            {
                JOURNEY_STEP("File > Save asks where, the first time");
                // The file dialog opens inside the Save command, so its answer has to be ready
                // before the command is chosen.
                ui.ExpectSaveFile(true, project);
                ASSERT_TRUE(journey::ChooseMenu(main, "File/Save"));
                EXPECT_TRUE(std::filesystem::exists(project));
            }
        });
        EXPECT_EQ(rc, 0);
    }
    // A failed ASSERT inside the lambda leaves only the lambda, not the test. This stops the test
    // when the drawing broke off, before starts[1] and starts[0] are read further down.
    ASSERT_EQ(drawn.size(), 4u);
    journey::Answers ui;
    std::string pitches;
    const int rc = journey::RunStudio(ui, [&] {
        TAForm_Main* main = journey::StudioMain();
        ASSERT_TRUE(main);
        {
            JOURNEY_STEP("File > Open the saved song");
            ui.ExpectOpenFile(true, project);
            ASSERT_TRUE(journey::ChooseMenu(main, "File/Open"));
            journey::Pump();
            TAForm_Sequencer* arrangement = Arrangement(main);
            ASSERT_TRUE(arrangement && arrangement->Sequencer());
            // The keys are read from the song of the second studio, so they can only have come
            // from the saved file.
            EXPECT_EQ(NoteKeys(*arrangement->Sequencer()), drawn) << "the four notes came back";
        }
        {
            JOURNEY_STEP("File > Export Audio...");
            ASSERT_TRUE(journey::ExportAudio(main, wav));
        }
        // An export changes nothing of the opened song: quitting asks nothing.
        EXPECT_FALSE(main->Project().Sequencer()->Modified) << "the export changed the song";
    });
    EXPECT_EQ(rc, 0);
    ASSERT_TRUE(std::filesystem::exists(wav));
    // Each note sounds from its start for most of the gap to the next.
    pitches = PitchesOf(wav, starts, 0.8 * (starts[1] - starts[0]));
    // Built in the form the script prints, keys parted by single spaces, such as "70 67 64 61". A
    // silent note would appear as "-" and fail the comparison.
    std::string expected;
    for (int key : drawn)
        expected += (expected.empty() ? "" : " ") + std::to_string(key);
    EXPECT_EQ(pitches, expected) << "the export's pitches";
}

// A bar at 480 ticks a quarter holds four times the ticks of one at 120, yet must be drawn equally
// wide. The test works out the width for 120 from each view's zoom and compares it with what the
// arrangement and the clip editor really draw.
TEST(JourneyClipEditor, ASongImportedAt480TicksAQuarterShowsItsBarsAsASongAtTheDefaultResolution)
{
    TLV_NEED(tlv_test::RunProgram({tlv_test::kSystemPython, "-c", "import mido"}) == 0, "python3-mido");
    journey::Home home;
    home.AsAfterFirstStart();
    // Eight bars of 4/4 at 480 ticks a quarter, written by mido after an empty conductor track: a
    // note at the start of bar 1 and one that ends with bar 8.
    const std::string midi = home.File("eight bars.mid");
    // The times are distances from the previous message. The second note starts at 480 + (7 * 1920
    // - 480) = 13440, the start of bar 8, and ends 1920 later at 15360, which is exactly eight
    // bars.
    const std::string script = "import sys, mido\n"
                               "f = mido.MidiFile(ticks_per_beat=480); f.tracks.append(mido.MidiTrack())\n"
                               "t = mido.MidiTrack(); f.tracks.append(t)\n"
                               "t.append(mido.MetaMessage('track_name', name='Lead', time=0))\n"
                               "t.append(mido.Message('note_on', note=60, velocity=100, time=0))\n"
                               "t.append(mido.Message('note_off', note=60, velocity=0, time=480))\n"
                               "t.append(mido.Message('note_on', note=64, velocity=100, time=7 * 1920 - 480))\n"
                               "t.append(mido.Message('note_off', note=64, velocity=0, time=1920))\n"
                               "f.save(sys.argv[1])\n";
    ASSERT_EQ(tlv_test::RunProgram({tlv_test::kSystemPython, "-c", script, midi}), 0);
    constexpr int32_t kBar = 4 * 480;

    journey::Answers ui;
    ui.ExpectOpenFile(true, midi);
    const int rc = journey::RunStudio(ui, [&] {
        TAForm_Main* main = journey::StudioMain();
        ASSERT_TRUE(main);
        {
            JOURNEY_STEP("File > Import MIDI..., each track on the MIDI device");
            // Must be in place before the import is chosen, as the dialog comes up during that
            // command, after the file has been picked.
            tlv_test::ModalAnswerer convert;
            convert.Then([](QWidget* dialog) {
                journey::Child<QRadioButton>(dialog, "rbMode2")->setChecked(true);
                tlv_test::ClickChild(dialog, "btnOk");
            });
            ASSERT_TRUE(journey::ChooseMenu(main, "File/Import MIDI..."));
            journey::Pump();
            EXPECT_EQ(convert.Answered(), 1);
        }
        TAForm_Sequencer* arrangement = Arrangement(main);
        ASSERT_TRUE(arrangement && arrangement->Sequencer());
        TSequencer& seq = *arrangement->Sequencer();
        // The import has to keep the file's resolution; the tick counts below, kBar among them,
        // hold only at 480.
        ASSERT_EQ(seq.TicksPerQuarter(), 480);
        ASSERT_GE(seq.Tracks().Count(), 1);
        // The file's first track is empty and the notes are in its last one, so the last track is
        // right whether or not the import makes a track of the empty one.
        TSequencerTrack& track = *seq.Tracks().GetTrack(seq.Tracks().Count() - 1);
        ASSERT_EQ(track.Clips.Count(), 1);
        TTrackClip& clip = *track.Clips.GetClip(0);
        ASSERT_NEAR(clip.End - clip.Start, 8 * kBar, 1);
        {
            JOURNEY_STEP("the arrangement: its bars, its clip and its ruler");
            ASSERT_TRUE(journey::ChooseMenu(main, "View/Sequencer"));
            arrangement->Arrangement()->Refresh(true);
            journey::Pump();
            const song::ArrangementLayout& layout = arrangement->Arrangement()->Layout();
            // What a bar of 4/4 spans at this zoom in a song of 120 ticks a quarter.
            const float defaultBar = 4 * 120 / (float(layout.View().HorzZoom) * 0.02f);
            // Bars[1] is read next and bar 5 is looked for on the ruler, so the layout must reach
            // that far.
            ASSERT_GE(layout.BarCount, 6);
            EXPECT_EQ(layout.Bars[1].Start - layout.Bars[0].Start, kBar);
            // The arrangement's zoom divides: at a zoom of 100 one pixel is 2 ticks of a 120 song,
            // so a bar of 480 ticks spans 240 pixels. Here the same 240 pixels must hold 1920
            // ticks; one pixel is allowed for rounding.
            EXPECT_NEAR(layout.Bars[1].X - layout.Bars[0].X, defaultBar, 1);
            EXPECT_NEAR(layout.TickToX(clip.End) - layout.TickToX(clip.Start), 8 * defaultBar, 1);
            // Painting onto a canvas that records the texts with their positions lets the ruler be
            // checked without comparing pixels.
            tlv_test::RecordingCanvas ruler;
            arrangement->Arrangement()->Paint(ruler);
            for (int32_t bar : {1, 5}) {
                // Bar 5 starts at tick 4 * 1920 = 7680, and its number is expected 2 pixels to the
                // right of that line.
                const int32_t x = layout.TickToX((bar - 1) * kBar) + 2;
                EXPECT_TRUE(std::any_of(ruler.texts.begin(), ruler.texts.end(),
                                        [&](const auto& t) { return t.text == std::to_string(bar) && t.x == x; }))
                    << "the ruler numbers bar " << bar;
            }
        }
        {
            JOURNEY_STEP("the clip editor shows a bar as wide as at the default resolution");
            TAForm_TrackEditor* editor = journey::EditClip(track, clip);
            ASSERT_TRUE(editor);
            editor->RefreshWindow();
            journey::Pump();
            TNotationWindow& roll = *editor->Editor()->Roll().NoteWindow();
            // In the clip editor the zoom multiplies, being pixels per tick at 120 a quarter: a
            // zoom of 0.5 gives a bar of 240 pixels.
            const double defaultBar = 4 * 120 * roll.HorzZoom;
            // The first bar line at or after the left edge, by rounding up: a first tick of 0
            // stays 0, 100 becomes 1920, and 1920 stays 1920. From there the bar's label is not
            // cut by the edge.
            const int32_t start = (roll.FirstTick + kBar - 1) / kBar * kBar;
            EXPECT_NEAR(roll.XOfTick(start + kBar) - roll.XOfTick(start), defaultBar, 1);
            TBarViewTimeBar& timeBar = *editor->Editor()->Roll().TimeBar();
            tlv_test::RecordingCanvas labels;
            timeBar.Paint(labels);
            const int32_t bar = seq.MeterKeys()->FindBar(start).Bar;
            const std::string label = "-" + std::to_string(bar) + "-";
            const auto found =
                std::find_if(labels.texts.begin(), labels.texts.end(), [&](const auto& t) { return t.text == label; });
            // Fatal, because the iterator is dereferenced on the next line.
            ASSERT_NE(found, labels.texts.end()) << label;
            // The recorded x is the left end of the text. Counting 6 pixels a character, "-1-" is
            // 18 wide, so its middle is x + 9, which must fall half a bar after the bar line.
            EXPECT_NEAR(found->x + 6 * label.size() / 2.0, timeBar.XOfTick(start) + defaultBar / 2, 1)
                << "the label sits in the middle of its bar";
        }
        // The imported song was never saved: quitting asks.
        ui.ExpectMessage("Save changes to project", mrNo);
    });
    EXPECT_EQ(rc, 0);
    // Shows that the file dialog and the question at quitting both really came; an expectation
    // that nothing asked for would otherwise go unnoticed.
    EXPECT_TRUE(ui.AllAnswered());
}

// In a fresh studio: the first track from that Track menu item with a blank clip; the song,
// changed, is not kept when the studio quits.
void WithTrackAndBlankClip(const QString& trackItem,
                           const std::function<void(TAForm_Main*, TSequencer&, TSequencerTrack&, TTrackClip&)>& then)
{
    journey::Home home;
    home.AsAfterFirstStart();
    journey::Answers ui;
    const int rc = journey::RunStudio(ui, [&] {
        TAForm_Main* main = journey::StudioMain();
        ASSERT_TRUE(main);
        TSequencer& seq = *main->Project().Sequencer();
        ASSERT_TRUE(journey::ChooseMenu(main, "Track/" + trackItem));
        ASSERT_EQ(seq.Tracks().Count(), 1);
        TSequencerTrack& track = *seq.Tracks().GetTrack(0);
        TTrackClip* clip = journey::PutBlankClip(main, track);
        ASSERT_TRUE(clip);
        // The references are good only during this call, while the studio runs. A fatal assertion
        // in the callback leaves just the callback, so the answer to the question at quitting is
        // still queued below.
        then(main, seq, track, *clip);
        ui.ExpectMessage("Save changes to project", mrNo);
    });
    EXPECT_EQ(rc, 0);
}

TEST(JourneyClipEditor, TheCCButtonOfAClipOnASynthCardOpensTheCardsControllerMap)
{
    WithTrackAndBlankClip("RX451", [](TAForm_Main* main, TSequencer&, TSequencerTrack& track, TTrackClip& clip) {
        TAForm_TrackEditor* editor = journey::EditClip(track, clip);
        ASSERT_TRUE(editor);
        JOURNEY_STEP("CC in the clip editor's toolbar");
        auto* cc = journey::Child<QToolButton>(editor, "btnControllerMap");
        ASSERT_TRUE(cc);
        // The point is in the button's own coordinates, hence half its width and height.
        journey::Click(cc, QPoint(cc->width() / 2, cc->height() / 2));
        QWidget* map = journey::AwaitWindow("Controller Map");
        ASSERT_TRUE(map);
        // The track's port is the id of the card it plays on, which ties the window's title to
        // this card and not merely to some card.
        TDSPPLuginX* card = main->Project().Synth()->GetCardById(track.Port);
        ASSERT_TRUE(card);
        EXPECT_EQ(map->windowTitle().toStdString(), card->ProductString + ":- Controller Map")
            << "the map of the track's card";
    });
}

// The notes' area of the piano roll, from the splitter under it up to the time bar.
int NotesHeight(TAForm_TrackEditor& editor) { return editor.RollLaneWidget().height(); }

// The height of the notes' area is the measure throughout: taken at the first opening, after the
// drag, and after each reopening, where the dragged height must return rather than the first one.
TEST(JourneyClipEditor, ClosedAndOpenedAgainTheClipEditorShowsItsNotesAndTheSplitterMovesThem)
{
    WithTrackAndBlankClip("RX451", [](TAForm_Main* main, TSequencer&, TSequencerTrack& track, TTrackClip& clip) {
        TAForm_TrackEditor* editor = journey::EditClipByDoubleClick(track, clip);
        ASSERT_TRUE(editor);
        journey::Pump();
        const int first = NotesHeight(*editor);
        // More than three rows of keys must show, which catches an editor that opens with its
        // notes' area collapsed.
        EXPECT_GT(first, 3 * editor->Editor()->Roll().NoteWindow()->KeyHeight) << "the notes at the first opening";
        {
            JOURNEY_STEP("the splitter dragged 40 pixels up");
            QWidget& splitter = editor->SplitterWidget();
            ASSERT_TRUE(splitter.isVisible());
            // One pixel below the splitter's top edge. The points are relative to the splitter, so
            // the drag ends at y 1 - 40 = -39, above the widget.
            const QPoint grip(splitter.width() / 2, 1);
            QTest::mousePress(&splitter, Qt::LeftButton, {}, grip);
            QTest::mouseMove(&splitter, grip - QPoint(0, 40));
            QTest::mouseRelease(&splitter, Qt::LeftButton, {}, grip - QPoint(0, 40));
            journey::Pump();
            EXPECT_EQ(NotesHeight(*editor), first - 40);
            // The controller lane has to follow the splitter up; if it stayed behind or
            // overlapped, the space given up by the notes would not be its own.
            EXPECT_GE(editor->ControllerLaneWidget().y(), editor->SplitterWidget().geometry().bottom());
        }
        const int dragged = NotesHeight(*editor);
        for (int opening = 2; opening <= 3; ++opening) {
            JOURNEY_STEP("closed and opened again by a double click");
            editor->close();
            journey::Pump();
            // Proves that the window is really gone, so that the double click below opens it again
            // and does not just raise it. The editor pointer is taken anew each time, as the
            // closed one may no longer be good.
            ASSERT_EQ(journey::ShownEditor(), nullptr);
            editor = journey::EditClipByDoubleClick(track, clip);
            ASSERT_TRUE(editor);
            journey::Pump();
            EXPECT_EQ(NotesHeight(*editor), dragged) << "opening " << opening << " keeps the dragged height";
        }
        {
            JOURNEY_STEP("a double click on the clip of the open editor brings it to the front");
            QMdiArea* area = main->MdiArea();
            auto* frame = qobject_cast<QMdiSubWindow*>(editor->parentWidget());
            ASSERT_TRUE(area && frame);
            // Minimized and behind another window, the editor needs both to be restored and to be
            // activated, and the two checks at the end tell these apart.
            frame->showMinimized();
            for (QMdiSubWindow* sub : area->subWindowList())
                if (sub != frame) area->setActiveSubWindow(sub);
            journey::Pump();
            // Checks the starting point: were the editor still in front, the double click would
            // have nothing to prove.
            ASSERT_NE(area->activeSubWindow(), frame);
            TAForm_TrackEditor* again = journey::EditClipByDoubleClick(track, clip);
            EXPECT_EQ(again, editor) << "the same editor, no second one";
            journey::Pump();
            EXPECT_EQ(area->activeSubWindow(), frame);
            EXPECT_FALSE(frame->isMinimized());
            EXPECT_GT(NotesHeight(*editor), 0);
        }
    });
}

// Record, a bar and more of playing, Stop: with no input on the null device.
void RecordABar(TAForm_Main* main, TSequencer& seq)
{
    JOURNEY_STEP("Transport > Record, then Stop");
    ASSERT_TRUE(journey::ChooseMenu(main, "Transport/Record"));
    // Recording and the position are both required, since plain playing would move the position
    // too. At 120 ticks a quarter the wait is for a tick past 600, a bar of 4/4 and one quarter
    // more. The check is not fatal, so Stop is still chosen after a failure.
    EXPECT_TRUE(journey::PumpUntil([&] { return seq.Recording && seq.PlayTick > 5 * seq.TicksPerQuarter(); }, 8000))
        << "the song did not record";
    ASSERT_TRUE(journey::ChooseMenu(main, "Transport/Stop (Space)"));
    // Stopping is awaited and not assumed, because the callers count the clips of the track as
    // soon as this function returns.
    journey::PumpUntil([&] { return !seq.Recording && !seq.Playing; });
    EXPECT_FALSE(seq.Recording);
}

TEST(JourneyClipEditor, RecordingOverAClipWithNoInputOnTheNullDeviceKeepsTheClipAndItsNotes)
{
    WithTrackAndBlankClip("RX451", [](TAForm_Main* main, TSequencer& seq, TSequencerTrack& track, TTrackClip& clip) {
        TAForm_TrackEditor* editor = journey::EditClip(track, clip);
        ASSERT_TRUE(editor);
        const int32_t q = seq.TicksPerQuarter();
        journey::DrawNotes(*editor, {{0, 60}, {q, 64}, {2 * q, 67}});
        // Taken before recording and compared after it. The count of three makes sure that the
        // comparison is not one of two empty lists.
        const auto notes = journey::SongNotes(seq);
        ASSERT_EQ(notes.size(), 3u);
        editor->close();
        journey::Pump();
        EXPECT_GE(Arrangement(main)->height(), 300) << "the arrangement came back behind the clip editor in its size";
        journey::ArmTrack(main, track);
        RecordABar(main, seq);
        JOURNEY_STEP("the clip and its notes are still there, and no empty take");
        // An empty take would be a second clip, and a take that replaced the old one would change
        // the notes compared below.
        EXPECT_EQ(track.Clips.Count(), 1);
        EXPECT_EQ(journey::SongNotes(seq), notes);
    });
}

TEST(JourneyClipEditor, RecordingAnAudioTrackOnTheNullDeviceTakesTheRackAndKeepsTheClipUnderIt)
{
    TLV_NEED_TOOLS("soxi");
    WithTrackAndBlankClip("Audio Channel Tracks/1 Track", [](TAForm_Main* main, TSequencer& seq, TSequencerTrack& track,
                                                             TTrackClip& clip) {
        // Copied as numbers before recording, so the check afterwards does not depend on this clip
        // object staying as it was.
        const int32_t start = clip.Start, end = clip.End;
        journey::ArmTrack(main, track);
        // Set up before RecordABar, because the options dialog opens from its Record command.
        tlv_test::ModalAnswerer options;
        options.Then([](QWidget* dialog) {
            EXPECT_EQ(dialog->windowTitle().toStdString(), "Record Audio To Sequencer Track Options...");
            auto* source = journey::Child<QComboBox>(dialog, "cmbSource");
            ASSERT_TRUE(source);
            // The sound card's inputs come first and the first source is the default; the
            // rack's output is chosen here.
            EXPECT_TRUE(source->currentText().startsWith("AUDIO IN: ")) << source->currentText().toStdString();
            // findText gives -1 when no entry has this text, and choosing index -1 would clear the
            // box instead of picking the rack.
            const int rack = source->findText("Master - Out1");
            ASSERT_GE(rack, 0) << "the rack's output is a source";
            source->setCurrentIndex(rack);
            tlv_test::ClickChild(dialog, "btnOk");
        });
        RecordABar(main, seq);
        EXPECT_EQ(options.Answered(), 1);
        JOURNEY_STEP("the take beside the clip it was recorded over");
        ASSERT_EQ(track.Clips.Count(), 2);
        TTrackClip* take = nullptr;
        bool kept = false;
        // The order of the two clips is not relied on: the one with an audio pattern is the take,
        // and the other counts as kept only if it has the very start and end noted before.
        for (int32_t i = 0; i < track.Clips.Count(); ++i) {
            TTrackClip* c = track.Clips.GetClip(i);
            if (c->Pattern() && c->Pattern()->IsAudioPattern())
                take = c;
            else
                kept = kept || (c->Start == start && c->End == end);
        }
        EXPECT_TRUE(kept) << "the clip under the take";
        ASSERT_TRUE(take);
        // The clip holds only an id; the recorded file's name comes from the song's audio pool.
        const TSeqWave* wave = seq.AudioPool()->FindById(take->Pattern()->AudioFileId());
        ASSERT_TRUE(wave);
        std::string seconds;
        ASSERT_EQ(tlv_test::RunProgram({"soxi", "-D", wave->FileName()}, &seconds), 0) << seconds;
        // Five quarters at 120 a minute last 2.5 seconds, so half a second leaves wide room for
        // timing while still refusing an empty or broken-off file.
        EXPECT_GT(std::stod(seconds), 0.5) << "more than a second of playing at 120 a minute";
    });
}

} // namespace
