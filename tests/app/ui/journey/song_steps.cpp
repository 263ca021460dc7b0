/*
 * Makes and edits a song through the studio's windows, turning objects of the project into points
 * on the screen and clicking there. The rack steps go from a card to its box, the arrangement
 * steps from a track or clip to its laid-out row, and the piano roll step from tick and key to a
 * pixel. Most steps then read the project to see whether the command had an effect, so events are
 * pumped between the choice and the check. Dialogs are answered by a ModalAnswerer, which has to
 * exist before the command that raises them. SongCommands and EditMenuUndo offer the same menus to
 * a sweep.
 */
#include "ui/journey/song_steps.h"

#include <algorithm>

#include <gtest/gtest.h>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QRadioButton>

#include "app/project.h"
#include "app/ui/main_window.h"
#include "foundation/streams.h"
#include "modal_answerer.h"
#include "rack/card_panel.h"
#include "rack/synth.h"
#include "rack/ui/rack_area_widget.h"
#include "rack/ui/synth_form.h"
#include "song/pattern.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/sequencer_tracks.h"
#include "song/track_clip.h"
#include "song/track_master.h"
#include "test_files.h"
#include "ui/journey/journey_rig.h"
#include "views/arrangement.h"
#include "views/notation_window.h"
#include "views/track_editor.h"
#include "views/ui/sequencer_window.h"
#include "views/ui/track_editor_window.h"
#include "views/ui/view_widgets.h"

namespace journey {

namespace {

// A place in the rack window that no card's box covers, as a user finds one.
QPoint EmptySpace(TSynth& rack, QWidget* view)
{
    // The search starts near the lower right corner and moves left, then up, in steps of 30. In a
    // view of 400 by 300 the first point is (360, 260), the next (330, 260) and the last (30, 50).
    for (int y = view->height() - 40; y > 20; y -= 30)
        for (int x = view->width() - 40; x > 20; x -= 30) {
            bool covered = false;
            for (int32_t i = 0; i < rack.Cards.Count() && !covered; ++i)
                if (auto* panel = static_cast<TRizudUdivPanel*>(rack.Cards.RecordAt(i)->Panel)) {
                    const KRect r = panel->BoundsRect();
                    // A box is widened by 10 pixels on each side, so one from 100 to 200 rules out
                    // x from 90 to 209. Cards without a panel cover nothing.
                    covered = x >= r.Left - 10 && x < r.Right + 10 && y >= r.Top - 10 && y < r.Bottom + 10;
                }
            if (!covered) return {x, y};
        }
    ADD_FAILURE() << "no empty space left in the rack window";
    // The failure is already recorded; a point is still returned because the caller needs one to
    // click.
    return {view->width() - 10, view->height() - 10};
}

} // namespace

bool OpenThreePartSong(TAForm_Main* main, const Home& home)
{
    const std::string midi = home.File("three parts.mid");
    EXPECT_EQ(
        tlv_test::RunProgram({tlv_test::kSystemPython, tlv_test::SourcePath("tests/app/ui/gm_song.py"), "write", midi}),
        0);
    // The title expected is the file's name without its extension, so both must change together.
    return HandOverMidiFile(main, midi, QStringLiteral("three parts"));
}

bool HandOverMidiFile(TAForm_Main* main, const std::string& midi, const QString& title)
{
    // The conversion offered as File > Import MIDI offers it: each track stays on the MIDI device.
    tlv_test::ModalAnswerer convert;
    // The answer is queued before the file is handed over, since the dialog may run its own loop
    // inside that call. Without the radio button in the dialog, OK is still pressed.
    convert.Then([](QWidget* dialog) {
        if (auto* device = Child<QRadioButton>(dialog, "rbMode2")) device->setChecked(true);
        tlv_test::ClickChild(dialog, "btnOk");
    });
    main->DdeExecute("[open(\"" + midi + "\")]");
    const bool opened = PumpUntil([&] { return main->windowTitle().startsWith(title); });
    EXPECT_TRUE(opened) << "the song did not open; " << ShownWindows();
    // Exactly one dialog must have been answered. A miss fails the test but does not alter the
    // result, which depends on the window title alone.
    EXPECT_EQ(convert.Answered(), 1) << "the conversion was not offered";
    return opened;
}

TAForm_Synth* ShowRack(TAForm_Main* main)
{
    // A rack already on screen is used as it is, without another trip through the View menu.
    if (auto* shown = Shown<TAForm_Synth>()) return shown;
    if (!ChooseMenu(main, "View/Synth")) return nullptr;
    auto* form = Shown<TAForm_Synth>();
    if (!form) ADD_FAILURE() << "View > Synth showed no rack; windows:" << ShownWindows();
    return form;
}

QMenu* OpenRackMenu(TAForm_Main* main)
{
    TAForm_Synth* form = ShowRack(main);
    if (!form) return nullptr;
    QWidget* view = form->Area().viewport();
    Click(view, EmptySpace(*main->Project().Synth(), view), Qt::RightButton);
    QMenu* menu = OpenPopup();
    if (!menu) ADD_FAILURE() << "a right-click on the rack's empty space opened no menu";
    return menu;
}

QMenu* OpenCardMenu(TAForm_Main* main, TRizudUdivRecord& card)
{
    TAForm_Synth* form = ShowRack(main);
    // The panel is read after the rack is shown, so a box that appears with the window is found
    // too. Panel is cast without a check and must hold a TRizudUdivPanel or null.
    auto* panel = static_cast<TRizudUdivPanel*>(card.Panel);
    if (!form || !panel) {
        ADD_FAILURE() << "the card has no box in the rack window";
        return nullptr;
    }
    const KRect box = panel->BoundsRect();
    // The click lands 8 pixels inside the box's top left corner, in the coordinates of the
    // viewport.
    Click(form->Area().viewport(), QPoint(box.Left + 8, box.Top + 8), Qt::RightButton);
    QMenu* menu = OpenPopup();
    if (!menu) ADD_FAILURE() << "a right-click on the card's box opened no menu";
    return menu;
}

TRizudUdivRecord* AddFromRackMenu(TAForm_Main* main, const QString& path)
{
    JOURNEY_STEP("add " + path.toStdString() + " from the rack's menu");
    TSynth& rack = *main->Project().Synth();
    const int32_t before = rack.Cards.Count();
    // This lives until the function returns, so an offer that comes up only while events are
    // pumped is still declined. Whether one came is not checked, because not every card brings it.
    tlv_test::ModalAnswerer offer;
    offer.Then([](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle().toStdString(), "New Plugin Track...");
        tlv_test::ClickChild(dialog, "btnCancel");
    });
    if (!OpenRackMenu(main) || !ChoosePopup(path)) return nullptr;
    Pump();
    // LastAdded alone would not do: when nothing was added it may still name an earlier card. The
    // count shows that this command added one.
    if (rack.Cards.Count() <= before) {
        ADD_FAILURE() << path.toStdString() << " added no card";
        return nullptr;
    }
    return rack.LastAdded;
}

bool ChooseCardMenu(TAForm_Main* main, TRizudUdivRecord& card, const QString& path)
{
    return OpenCardMenu(main, card) && ChoosePopup(path);
}

TSequencerTrack* CreateTrackForCard(TAForm_Main* main, TRizudUdivRecord& card)
{
    JOURNEY_STEP("Create Track from the card's menu");
    TSequencer& seq = *main->Project().Sequencer();
    const int32_t before = seq.Tracks().Count();
    tlv_test::ModalAnswerer modals;
    // Queued before the menu item is chosen, so that the dialog finds its answer waiting.
    modals.Then([](QWidget* dialog) { tlv_test::ClickChild(dialog, "btnOk"); });
    if (!ChooseCardMenu(main, card, "Create Track")) return nullptr;
    Pump();
    if (seq.Tracks().Count() <= before) {
        ADD_FAILURE() << "Create Track made no track";
        return nullptr;
    }
    // The new track is looked up by the card it plays and not by its place in the list. If the
    // track made belongs to something else, the result is null without a failure recorded here.
    return seq.Tracks().FindByPlugin(&card.View, 0);
}

TTrackClip* PutBlankClip(TAForm_Main* main, TSequencerTrack& track)
{
    JOURNEY_STEP("Track > Put Blank MIDI Clip");
    if (!ChooseMenu(main, "View/Sequencer") || !ChooseMenu(main, "Track/Put Blank MIDI Clip")) return nullptr;
    Pump();
    // The command is given no track: it works on the selected one, which has to be `track`. The
    // track must also start without clips, since an existing clip would pass this test and be
    // returned as the new one.
    if (track.Clips.Count() == 0) {
        ADD_FAILURE() << "Put Blank MIDI Clip put no clip on the new track";
        return nullptr;
    }
    return track.Clips.GetClip(0);
}

bool PlayCardOnATrack(TAForm_Main* main, TDSPPLuginX& card)
{
    JOURNEY_STEP("a track with a clip for the card, played");
    TSynth& rack = *main->Project().Synth();
    TRizudUdivRecord* record = nullptr;
    // The caller holds the card, but the menu steps need its record, because the record carries
    // the panel to click.
    for (int32_t i = 0; i < rack.Cards.Count(); ++i)
        if (rack.Cards.CardAt(i) == &card) record = rack.Cards.RecordAt(i);
    if (!record) {
        ADD_FAILURE() << "the card is not in the rack";
        return false;
    }
    TSequencerTrack* track = CreateTrackForCard(main, *record);
    if (!track || !PutBlankClip(main, *track) || !ChooseMenu(main, "Transport/Play")) return false;
    TSequencer& song = *main->Project().Sequencer();
    // The clock must be past tick 0, so the song has to start from the beginning for this to show
    // that it runs.
    if (PumpUntil([&] { return song.PlayTick > 0; }, 3000)) return true;
    ADD_FAILURE() << "the song did not play";
    return false;
}

const song::RowLayout* ArrangementRow(TAForm_Sequencer*& arrangement, TSequencerTrack& track)
{
    arrangement = Shown<TAForm_Sequencer>();
    if (!arrangement) {
        ADD_FAILURE() << "no arrangement window; windows:" << ShownWindows();
        return nullptr;
    }
    // A user clicks the arrangement where it shows: a clip editor over it comes down first.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(arrangement->parentWidget())) {
        if (QMdiArea* area = frame->mdiArea()) area->setActiveSubWindow(frame);
        frame->raise();
        Pump(20);
    }
    // Held by reference, so the second lookup below sees the layout made while painting. The row
    // returned belongs to that layout, so callers should read it at once, before the window is
    // laid out again.
    const song::ArrangementLayout& layout = arrangement->Arrangement()->Layout();
    const song::RowLayout* row = layout.RowOf(&track);
    if (!row) {
        // A song just opened is laid out as the window paints.
        (void)arrangement->grab();
        Pump(20);
        row = layout.RowOf(&track);
    }
    if (!row) ADD_FAILURE() << "the track has no row in the arrangement";
    return row;
}

void ArmTrack(TAForm_Main* main, TSequencerTrack& track)
{
    JOURNEY_STEP("R in the track's header");
    if (track.RecordArm) return;
    ASSERT_TRUE(ChooseMenu(main, "View/Sequencer"));
    TAForm_Sequencer* arrangement = Shown<TAForm_Sequencer>();
    ASSERT_TRUE(arrangement) << "View > Sequencer showed no arrangement";
    // The row is looked up only after this refresh and the pumping, so that its rectangles match
    // what the window shows when it is clicked.
    arrangement->Arrangement()->Refresh(true);
    Pump();
    const song::RowLayout* row = arrangement->Arrangement()->Layout().RowOf(&track);
    // A row may exist without showing its R, in which case there is nothing to click.
    ASSERT_TRUE(row && song::Shown(row->RecordRect));
    const KRect& r = row->RecordRect;
    Click(arrangement, QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
    EXPECT_TRUE(track.RecordArm) << "R in the header did not arm the track";
}

namespace {

QMenu* RightClickMenu(QWidget* window, QPoint at, const char* what)
{
    Click(window, at, Qt::RightButton);
    QMenu* menu = OpenPopup();
    if (!menu) ADD_FAILURE() << "the right-click on the " << what << " opened no menu";
    return menu;
}

} // namespace

QMenu* OpenTrackMenu(TSequencerTrack& track)
{
    TAForm_Sequencer* arrangement = nullptr;
    const song::RowLayout* row = ArrangementRow(arrangement, track);
    if (!row) return nullptr;
    // The middle of the name's rectangle is clicked, in the coordinates of the arrangement window.
    return RightClickMenu(
        arrangement, {(row->NameRect.Left + row->NameRect.Right) / 2, (row->NameRect.Top + row->NameRect.Bottom) / 2},
        "track's name");
}

QMenu* OpenClipMenu(TSequencerTrack& track, TTrackClip& clip)
{
    TAForm_Sequencer* arrangement = nullptr;
    const song::RowLayout* row = ArrangementRow(arrangement, track);
    if (!row) return nullptr;
    const song::ArrangementLayout& layout = arrangement->Arrangement()->Layout();
    // The middle of what the window shows of the clip: a long clip reaches beyond it.
    const int32_t left = std::max(layout.TickToX(clip.Start), row->LaneRect.Left);
    // With a lane from 200 to 1100, a window 1000 wide and a clip drawn from 150 to 1500, left is
    // 200, right is 999 and the click falls at 599. Some part of the clip must be in view: for one
    // wholly outside, the limits cross and the point misses it.
    const int32_t right = std::min({layout.TickToX(clip.End), row->LaneRect.Right, int32_t(arrangement->width()) - 1});
    return RightClickMenu(arrangement, {(left + right) / 2, (row->LaneRect.Top + row->LaneRect.Bottom) / 2}, "clip");
}

TAForm_TrackEditor* EditClip(TSequencerTrack& track, TTrackClip& clip)
{
    JOURNEY_STEP("Edit Clip... from the clip's right-click menu");
    if (!OpenClipMenu(track, clip) || !ChoosePopup("Edit Clip...")) return nullptr;
    TAForm_TrackEditor* editor = nullptr;
    // The editor may come up some time after the choice, so it is polled for; on a timeout the
    // pointer is still null and is returned so.
    if (!PumpUntil([&] { return (editor = Shown<TAForm_TrackEditor>()) != nullptr; }))
        ADD_FAILURE() << "Edit Clip... opened no clip editor";
    return editor;
}

void DrawNotes(TAForm_TrackEditor& editor, const std::vector<std::pair<int32_t, int32_t>>& notes)
{
    JOURNEY_STEP("draw notes with the mouse in the piano roll");
    TNotationWindow& roll = *editor.Editor()->Roll().NoteWindow();
    int32_t top = 0;
    for (const auto& n : notes)
        top = std::max(top, n.second + 4);
    // The roll is scrolled to leave four keys above the highest note, counting positions down from
    // key 127. Keys 60 and 72 give a top of 76 and position 51; key 125 would give 129, which is
    // held at 127, position 0. Lower notes are not scrolled to, so all of them must fit in the
    // view together.
    roll.SetVertPos(127 - std::min(top, 127));
    Pump();
    for (const auto& [tick, key] : notes) {
        // FirstTick and TopKey are read after the scroll has taken effect. With FirstTick 0, half
        // a pixel per tick, TopKey 76 and keys 10 high, tick 96 on key 72 is clicked at (48, 45),
        // the middle of its key row.
        const QPoint at(int((tick - roll.FirstTick) * roll.PixelsPerTick),
                        int((roll.TopKey - key) * roll.KeyHeight + roll.KeyHeight / 2));
        Click(&editor.RollLaneWidget(), at);
    }
}

std::vector<std::pair<int32_t, int32_t>> SongNotes(TSequencer& seq)
{
    std::vector<std::pair<int32_t, int32_t>> notes;
    for (int32_t t = 0; t < seq.Tracks().Count(); ++t)
        for (int32_t c = 0; c < seq.Tracks().GetTrack(t)->Clips.Count(); ++c) {
            // Event times count from the clip's start: a note at 120 in a clip starting at 960 is
            // listed at 1080. A clip without a pattern adds nothing.
            TTrackClip* clip = seq.Tracks().GetTrack(t)->Clips.GetClip(c);
            TPattern* pattern = clip->Pattern();
            for (int32_t i = 0; pattern && i < pattern->Count(); ++i)
                if (pattern->Event(i)->Kind == fnd::kKindNoteOn)
                    notes.emplace_back(clip->Start + pattern->Event(i)->Time, pattern->Event(i)->Data1);
        }
    // Pairs sort by tick, then key, so the result does not depend on the order of tracks or clips.
    // Equal notes are kept, not merged.
    std::sort(notes.begin(), notes.end());
    return notes;
}

std::vector<uint8_t> SongBytes(TTrackMaster& master)
{
    TMemoryStream m;
    master.SaveToStream(m);
    return m.Bytes();
}

UndoRound<std::vector<uint8_t>> EditMenuUndo(TAForm_Main* main)
{
    TTrackMaster& master = *main->Project().TrackMaster();
    UndoRound<std::vector<uint8_t>> round;
    // The functions hold the track master by reference and the main window by pointer, so the
    // round must not be used after either is gone.
    round.Snap = [&master] { return SongBytes(master); };
    round.Current = [&master] { return master.UndoManager().Current; };
    round.Choose = [main](const char* verb) {
        // The action is found by its object name, "Undo1" or "Redo1", which stays the same while
        // its caption changes with the last edit. The caption is read at each call and then used
        // as the path through the menu.
        QAction* action = main->findChild<QAction*>(QString::fromLatin1(verb) + QLatin1Char('1'));
        if (!action) return ADD_FAILURE() << "the Edit menu has no " << verb, false;
        const bool chosen =
            ChooseMenu(main, QStringList{QStringLiteral("Edit"), PlainCaption(action->text()).trimmed()});
        Pump(30);
        return chosen;
    };
    return round;
}

QMenu* SongCommands::OpenPopup(TAForm_Main* main) const
{
    // The first track's first clip, as an undo gives it back.
    TSequencerTrack* track = main->Project().Sequencer()->Tracks().GetTrack(0);
    // No track, or no clip in the first one, gives null without a failure recorded here.
    if (!track) return nullptr;
    if (Where == TrackMenu) return OpenTrackMenu(*track);
    TTrackClip* clip = track->Clips.Count() > 0 ? track->Clips.GetClip(0) : nullptr;
    return clip ? OpenClipMenu(*track, *clip) : nullptr;
}

std::vector<QStringList> SongCommands::List(TAForm_Main* main) const
{
    std::vector<QStringList> items;
    if (Where != MenuBar) return PopupItems([&] { return OpenPopup(main); });
    const auto has = [](const std::vector<QString>& list, const QString& caption) {
        return std::find(list.begin(), list.end(), caption) != list.end();
    };
    for (QAction* top : main->menuBar()->actions()) {
        const QString caption = PlainCaption(top->text()).trimmed();
        // Taken counts only while Menus is empty: with Menus holding "Track" just that menu is
        // listed, and with Menus empty and Taken holding "Track" the others are. File is left out
        // even when named.
        if (top->menu() && caption != QStringLiteral("File") &&
            (Menus.empty() ? !has(Taken, caption) : has(Menus, caption)))
            LeafItems(top->menu(), {caption}, items);
    }
    // The size is tested first because steps[1] exists only for a path of two or more. Undo
    // commands are matched only directly under Edit.
    std::erase_if(items, [](const QStringList& steps) {
        return steps.size() > 1 && steps.front() == QStringLiteral("Edit") && IsUndoCommand(steps[1]);
    });
    return items;
}

bool SongCommands::Choose(TAForm_Main* main, const QStringList& steps) const
{
    // The right-click menu is opened afresh for each choice. Inside this struct OpenPopup is the
    // member that does the right-click, not the free function that the steps above use.
    return Where != MenuBar ? OpenPopup(main) && ChoosePopup(steps) : ChooseMenu(main, steps);
}

} // namespace journey
