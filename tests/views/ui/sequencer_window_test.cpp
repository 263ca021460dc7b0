// The arrangement window in an MDI area: the user cannot close it, a new song keeps it and
// repaints it, and the controller learns each new size once.
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>

#include "foundation/settings.h"
#include "song/meter_keys.h"
#include "song/midi_song_file.h"
#include "support/menu_path.h"
#include "support/roll_song.h"
#include "test_files.h"
#include "views/arrangement.h"
#include "views/arrangement_commands.h"
#include "views/arrangement_layout.h"
#include "views/ui/seq_colours_dialog.h"
#include "views/ui/sequencer_window.h"
#include "views/ui/track_editor_window.h"

namespace {

// Gives each test its own settings file, a main window with an MDI area and a song that has
// created its arrangement window there. The destructor deletes the window first, while the song
// and the frame still exist; the members then go in reverse order of declaration, so the temporary
// directory outlives them all.
struct ArrangementWindow : testing::Test {
    ArrangementWindow()
    {
        // The global config is pointed into the temporary directory before any window is created,
        // so the windows built below start from this test's own file.
        OpenGlobalConfig(dir.File("settings.ini"));
        frame.setCentralWidget(new QMdiArea(&frame));
        frame.resize(800, 600);
        frame.show();
        // The factory has to be in place before ShowSequencerWindow asks for a window. The result
        // is then looked up by its kind, and the cast leaves null if the song has no window of
        // that kind or one of another type.
        song.seq.OnCreateWindow = views::CreateArrangementWindow;
        song.seq.ShowSequencerWindow(&frame);
        window = dynamic_cast<TAForm_Sequencer*>(song.seq.Window(song::SongWindowKind::Sequencer));
    }
    ~ArrangementWindow() override { delete window; }
    // The window sits directly inside its MDI frame, so the parent widget is the subwindow. Any
    // other parent gives null; the window itself must not be null when this is called.
    QMdiSubWindow* sub() { return qobject_cast<QMdiSubWindow*>(window->parentWidget()); }

    tlv_test::TempDir dir;
    QMainWindow frame;
    views_test::ClipSong song;
    TAForm_Sequencer* window = nullptr;
};

TEST_F(ArrangementWindow, TheCloseBoxAndCtrlF4KeepItOpen)
{
    // Fatal checks stop the test here, before a null window or subwindow is dereferenced below.
    ASSERT_NE(window, nullptr);
    ASSERT_NE(sub(), nullptr);
    sub()->show();
    EXPECT_EQ(window->windowTitle(), "Sequencer");
    // QWidget::close() returns false when the close event was refused. Ctrl+F4 is sent to the
    // subwindow as well, as a second way to ask for the same thing.
    EXPECT_FALSE(sub()->close());
    QTest::keyClick(sub(), Qt::Key_F4, Qt::ControlModifier);
    EXPECT_TRUE(window->isVisible());
    // A refused close must also leave the song's registration alone: the lookup has to give the
    // same pointer as before.
    EXPECT_EQ(song.seq.Window(song::SongWindowKind::Sequencer), window);
}

TEST_F(ArrangementWindow, ANewSongKeepsTheWindowAndRepaintsIt)
{
    ASSERT_NE(window->Arrangement(), nullptr);
    sub()->show();
    // Only growth of the counter is checked below, so it does not matter whether the message or
    // the forced refresh caused the new layout, nor how many layouts were made.
    const int32_t before = window->Arrangement()->LayoutCount;
    window->ViewMessage(song::kViewSongCleared, 0, 0);
    window->Arrangement()->Refresh(true);
    EXPECT_TRUE(window->isVisible());
    EXPECT_GT(window->Arrangement()->LayoutCount, before);
}

TEST_F(ArrangementWindow, RestoredFromMaximizedItShowsItsRestoredSize)
{
    // As when a maximized clip editor comes up in front of it.
    sub()->showMaximized();
    // Changes of window state may leave posted events behind. They are processed after each step,
    // so the sizes below are read once the change has settled.
    QCoreApplication::processEvents();
    sub()->showNormal();
    QCoreApplication::processEvents();
    // The widget and the layout are checked separately: a layout left over from the maximized
    // state would show up as a different width in the second check, even with the widget already
    // at 481.
    EXPECT_EQ(window->size(), QSize(481, 356));
    EXPECT_EQ(window->Arrangement()->Layout().Bounds().Width(), 481);
}

TEST_F(ArrangementWindow, EachSizeReachesTheControllerOnce)
{
    sub()->showNormal();
    // This first size differs from the next one and is set before the counter is read, so notices
    // from showNormal() and from this step are not counted.
    sub()->resize(500, 400);
    const int32_t notices = window->ResizeNotices();
    sub()->resize(540, 430);
    EXPECT_EQ(window->ResizeNotices(), notices + 1);
    sub()->resize(540, 430);
    EXPECT_EQ(window->ResizeNotices(), notices + 1) << "the same size again";
    // The layout is compared with the window's own size and not with 540 by 430, because the
    // subwindow's frame and title take part of that.
    EXPECT_EQ(window->Arrangement()->Layout().Bounds().Width(), window->width());
    EXPECT_EQ(window->Arrangement()->Layout().Bounds().Height(), window->height());
}

TEST_F(ArrangementWindow, TheColoursCommandOfItsMenusOpensTheThemeDialogOnce)
{
    sub()->show();
    // Offers a menu with a single item through the same ShowMenu path the mouse code has, then
    // triggers that item. The model is stored in mouse.Menu, so it stays alive while the popup is
    // open; a second call replaces it. A failed ASSERT in here leaves only the lambda, not the
    // test.
    auto open = [&] {
        song::ArrangementMouse& mouse = window->Arrangement()->Mouse();
        mouse.Menu = std::make_unique<TMenuItemModel>();
        auto item = std::make_unique<TMenuItemModel>();
        item->Caption = "Colors...";
        item->Tag = song::kCmdColors;
        mouse.Menu->Add(std::move(item));
        mouse.ShowMenu(*mouse.Menu);
        ASSERT_NE(window->PopupMenu(), nullptr);
        window->PopupMenu()->actions().value(0)->trigger();
        // QAction::trigger() runs the command without dismissing the menu, so it is closed by
        // hand.
        window->PopupMenu()->close();
    };
    // The dialog is made on demand: until the command has run once there is none.
    EXPECT_EQ(window->Colours(), nullptr);
    open();
    TfrmSeqColors* dialog = window->Colours();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    dialog->close();
    EXPECT_FALSE(dialog->isVisible()) << "closing hides it";
    open();
    // The same pointer shows that the second command brings back the hidden dialog instead of
    // building another.
    EXPECT_EQ(window->Colours(), dialog);
    EXPECT_TRUE(dialog->isVisible());
}

// The arrangement with its clip editors, driven by the mouse at the clip's rectangle.
struct ArrangementMouseMenus : ArrangementWindow {
    ArrangementMouseMenus()
    {
        // The base class has already made the arrangement window, so this factory serves the
        // windows opened from here on. The arrangement factory is asked first; kinds for which it
        // returns null go to the editor factory.
        song.seq.OnCreateWindow = [](song::SongWindowKind kind, TSequencer& owner) -> song::SongWindow* {
            if (song::SongWindow* w = views::CreateArrangementWindow(kind, owner)) return w;
            return views::CreateEditorWindow(kind, owner);
        };
        sub()->showMaximized();
        // The layout is redone at the maximized size before the helpers below turn ticks and rows
        // into pixels.
        window->Arrangement()->Refresh(true);
        QCoreApplication::processEvents();
    }
    // Runs before the base destructor, so the editors go while the song and the arrangement window
    // still exist. Editors() returns its own list, which deleting the widgets does not disturb.
    ~ArrangementMouseMenus() override
    {
        for (TAForm_TrackEditor* e : Editors())
            delete e;
    }
    // Searches the top-level widgets of the whole application, visible or not. The counts in the
    // tests therefore rely on each earlier test having deleted its editors.
    static QList<TAForm_TrackEditor*> Editors()
    {
        QList<TAForm_TrackEditor*> out;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* e = dynamic_cast<TAForm_TrackEditor*>(w)) out << e;
        return out;
    }
    // Needs song.track to have a row in the layout, so it cannot be used after a test has deleted
    // that track.
    const song::RowLayout& Row() { return *window->Arrangement()->Layout().RowOf(song.track); }
    // The middle of the clip, halfway between its edges and halfway down the lane: edges at x 100
    // and 180 would give 140. It is computed on each call, so it follows scrolling and zooming.
    QPoint ClipPoint()
    {
        const song::ArrangementLayout& layout = window->Arrangement()->Layout();
        const int32_t left = layout.TickToX(song.clip->Start), right = layout.TickToX(song.clip->End);
        return {(left + right) / 2, (Row().LaneRect.Top + Row().LaneRect.Bottom) / 2};
    }
    // Same lane, 40 pixels past the clip's end, where the track has no clip under the pointer.
    QPoint EmptyLanePoint()
    {
        const song::ArrangementLayout& layout = window->Arrangement()->Layout();
        return {layout.TickToX(song.clip->End) + 40, (Row().LaneRect.Top + Row().LaneRect.Bottom) / 2};
    }
    // The pointer is moved there first, so the window has seen it at the point before the button
    // goes down.
    QMenu* RightClick(QPoint p)
    {
        QTest::mouseMove(window, p);
        QTest::mouseClick(window, Qt::RightButton, {}, p);
        return window->PopupMenu();
    }
    // Fatal assertions need a function returning void, so failures are only recorded here and the
    // caller has to check the result for null. The failure text lists the captions the menu did
    // have.
    QAction* Item(QPoint p, const QString& path)
    {
        QMenu* menu = RightClick(p);
        EXPECT_NE(menu, nullptr) << "no menu at the point";
        QAction* a = views_test::MenuItem(menu, path);
        EXPECT_NE(a, nullptr) << path.toStdString() << " not in "
                              << views_test::Captions(menu).join(", ").toStdString();
        return a;
    }
};

TEST_F(ArrangementMouseMenus, ARightClickOnTheClipOffersItsCommandsAndEditClipOpensItsEditor)
{
    // Makes sure the clip's middle lies inside the lane and is not scrolled off to its left, where
    // the click would hit something else.
    ASSERT_GT(ClipPoint().x(), Row().LaneRect.Left);
    QAction* edit = Item(ClipPoint(), "Edit Clip...");
    ASSERT_NE(edit, nullptr);
    // A slash separates a submenu from its item: "Clip/Split" is the item "Split" in the submenu
    // "Clip".
    for (const char* path : {"Events List...", "Clip Properties...", "Delete Clip", "Clip/Edit Events...", "Clip/Split",
                             "Track/Insert Track", "Sequencer Snap/Whats this snap to?", "Edit/Transpose",
                             "Align Selection/Start And End"})
        EXPECT_NE(views_test::MenuItem(window->PopupMenu(), path), nullptr) << path;
    EXPECT_EQ(song.master.TargetClip, song.clip);
    edit->trigger();
    window->PopupMenu()->close();
    ASSERT_EQ(Editors().size(), 1);
    EXPECT_EQ(Editors()[0]->ClipId(), song.clip->Id);
}

TEST_F(ArrangementMouseMenus, ARightClickOnAnEmptyLaneOffersTheTracksCommandsButNoClips)
{
    QMenu* menu = RightClick(EmptyLanePoint());
    ASSERT_NE(menu, nullptr);
    // The two clip commands differ here: "Edit Clip..." is missing altogether, while "Clip/Edit
    // Events..." is present but disabled.
    EXPECT_EQ(views_test::MenuItem(menu, "Edit Clip..."), nullptr);
    ASSERT_NE(views_test::MenuItem(menu, "New Clip..."), nullptr);
    EXPECT_TRUE(views_test::MenuItem(menu, "New Clip...")->isEnabled());
    EXPECT_FALSE(views_test::MenuItem(menu, "Clip/Edit Events...")->isEnabled());
    EXPECT_EQ(song.master.TargetTrack, song.track);
    // The track's "Delete" runs the command on the track under the pointer, undoably.
    views_test::MenuItem(menu, "Track/Delete")->trigger();
    menu->close();
    EXPECT_EQ(song.seq.Tracks().Count(), 0);
}

TEST_F(ArrangementMouseMenus, ARightClickOnTheTimelineOffersMarkersAndTheHeaderNoClipCommands)
{
    // The first row is the master's, and its lane is the timeline that gets the click.
    const song::RowLayout& master = window->Arrangement()->Layout().Rows.front();
    const QPoint timeline((master.LaneRect.Left + master.LaneRect.Right) / 2,
                          (master.LaneRect.Top + master.LaneRect.Bottom) / 2);
    QMenu* menu = RightClick(timeline);
    ASSERT_NE(menu, nullptr);
    // Only the first two captions are compared, in this order; what follows them is left open.
    EXPECT_EQ(views_test::Captions(menu).mid(0, 2), (QStringList{"Markers", "Meter Keys"}));
    EXPECT_FALSE(views_test::MenuItem(menu, "Track/Delete")->isEnabled()) << "the master cannot be deleted";
    menu->close();
}

TEST_F(ArrangementMouseMenus, ADoubleClickOnTheClipOpensItsEditorOnceAndElsewhereNothing)
{
    // The empty lane comes first, while no editor exists yet, so an empty list proves that this
    // double click opened nothing.
    QTest::mouseDClick(window, Qt::LeftButton, {}, EmptyLanePoint());
    EXPECT_TRUE(Editors().isEmpty());
    QTest::mouseDClick(window, Qt::LeftButton, {}, ClipPoint());
    ASSERT_EQ(Editors().size(), 1);
    EXPECT_EQ(Editors()[0]->ClipId(), song.clip->Id);
    EXPECT_EQ(song.clip->Start, 0) << "the double click moved nothing";
    QTest::mouseDClick(window, Qt::LeftButton, {}, ClipPoint());
    EXPECT_EQ(Editors().size(), 1) << "the open editor is shown again";
}

TEST_F(ArrangementMouseMenus, TheToolbarButtonsOpenTheirMenus)
{
    const song::ArrangementLayout& layout = window->Arrangement()->Layout();
    const auto centre = [](const KRect& r) { return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2); };
    struct Case {
        int32_t element;
        const char* item;
    };
    for (const Case c : {Case{song::kSnapButton, "Whats this?"}, Case{song::kEventEditButton, "Transpose"},
                         Case{song::kHelpButton, "Arranging"}}) {
        QPoint p;
        // The position of a button in the array is not taken to be its element code. Each button's
        // centre is hit-tested, and the one answering with the wanted code is kept; if none does,
        // p stays at (0, 0) and isNull() reports it below.
        for (int32_t i = 0; i < song::kToolbarButtons; ++i)
            if (layout.HitControl(centre(layout.ToolbarButtons[i]).x(), centre(layout.ToolbarButtons[i]).y()) ==
                c.element)
                p = centre(layout.ToolbarButtons[i]);
        ASSERT_FALSE(p.isNull()) << c.element;
        QTest::mouseClick(window, Qt::LeftButton, {}, p);
        ASSERT_NE(window->PopupMenu(), nullptr) << c.element;
        EXPECT_NE(views_test::MenuItem(window->PopupMenu(), c.item), nullptr) << c.item;
        window->PopupMenu()->close();
    }
    QTest::mouseClick(window, Qt::LeftButton, {}, centre(layout.VertCommandsButton));
    ASSERT_NE(window->PopupMenu(), nullptr);
    QAction* fullest = views_test::MenuItem(window->PopupMenu(), "Zoom Fullest");
    ASSERT_NE(fullest, nullptr);
    fullest->trigger();
    EXPECT_EQ(song.master.View.VertZoom, 2000);
    if (window->PopupMenu()) window->PopupMenu()->close();

    // Both command buttons of the horizontal strip offer the scroll-to items, which scroll there.
    song.seq.LoopStart = 960;
    song.seq.LoopEnd = 3840;
    song.seq.PlayTick = 1920;
    // The button is held by reference, so each click reads the rectangle as it stands in the
    // layout at that moment. The three expected ticks differ, so an item that scrolls to the wrong
    // one of them fails.
    struct Scroll {
        const KRect& button;
        QStringList item;
        int32_t tick;
    };
    for (const Scroll& c : {Scroll{layout.ZoomScrollButton, {"Scroll To", "Locate selection start"}, 960},
                            Scroll{layout.ZoomScrollButton, {"Scroll To", "Locate selection end"}, 3840},
                            Scroll{layout.HorzCommandsButton, {"Locate play position"}, 1920}}) {
        SCOPED_TRACE(c.item.join('/').toStdString());
        // Zero is none of the expected ticks, so an item that does nothing cannot pass on the
        // value left by the one before.
        song.master.View.ScrollTick = 0;
        QTest::mouseClick(window, Qt::LeftButton, {}, centre(c.button));
        ASSERT_NE(window->PopupMenu(), nullptr);
        QAction* locate = views_test::MenuItem(window->PopupMenu(), c.item);
        ASSERT_NE(locate, nullptr);
        locate->trigger();
        EXPECT_EQ(song.master.View.ScrollTick, c.tick);
        window->PopupMenu()->close();
    }
}

TEST_F(ArrangementWindow, AfterImportingA480TickFileTheRulerCountsTheSongsBars)
{
    // One track with a note over four bars of 4/4 at 480 ticks per quarter.
    const uint32_t ppqn = 480, length = 16 * ppqn;
    std::vector<uint8_t> track = {0, 0xFF, 3, 4, 'L', 'e', 'a', 'd', 0, 0x90, 60, 100};
    // Writes the length seven bits at a time, highest group first, with the top bit set on all
    // bytes but the last: 7680 becomes 0x80, 0xBC, 0x00. Three bytes hold lengths up to 2097151.
    for (const uint8_t b :
         {uint8_t(0x80 | (length >> 14 & 0x7F)), uint8_t(0x80 | (length >> 7 & 0x7F)), uint8_t(length & 0x7F)})
        track.push_back(b);
    for (const uint8_t b : {0x80, 60, 0, 0, 0xFF, 0x2F, 0})
        track.push_back(uint8_t(b));
    std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, uint8_t(ppqn >> 8), uint8_t(ppqn & 0xFF)};
    const std::vector<uint8_t> conductor = {0, 0xFF, 0x58, 4, 4, 2, 24, 8, 0, 0xFF, 0x2F, 0};
    // The cast gives both pointers the same type, without which the braced list has no single
    // element type to deduce.
    for (const std::vector<uint8_t>* body : {&conductor, static_cast<const std::vector<uint8_t>*>(&track)}) {
        // Only the two low bytes of the size are filled in, high byte first, so a body has to stay
        // under 65536 bytes. The track's 22 bytes give 0, 0, 0, 22.
        const std::vector<uint8_t> head = {'M', 'T', 'r', 'k', 0, 0, uint8_t(body->size() >> 8), uint8_t(body->size())};
        file.insert(file.end(), head.begin(), head.end());
        file.insert(file.end(), body->begin(), body->end());
    }
    tlv_test::WriteFileBytes(dir.File("four.mid"), file);
    std::string error;
    ASSERT_TRUE(song::ImportMidiFile(song.seq, dir.File("four.mid"), error)) << error;
    sub()->showMaximized();
    window->Arrangement()->Refresh(true);
    QCoreApplication::processEvents();
    ASSERT_EQ(song.seq.TicksPerQuarter(), 480);
    // The clip is fetched from the song because the import brings its own. "Lead" must be at index
    // 0 although its chunk is the second in the file.
    TTrackClip* clip = song.seq.Tracks().GetTrack(0)->Clips.GetClip(0);
    EXPECT_EQ(song.seq.Tracks().GetTrack(0)->Name, "Lead");
    EXPECT_NEAR(clip->End - clip->Start, int32_t(length), 1);
    // A bar of 4/4 is 4 * 480 = 1920 ticks, so tick 7680 has four whole bars before it; counting
    // from 1 makes it the start of bar 5.
    EXPECT_EQ(song.seq.MeterKeys()->FindBar(int32_t(length)).Bar, 5) << "four bars, then the fifth";
    const song::ArrangementLayout& layout = window->Arrangement()->Layout();
    ASSERT_GE(layout.BarCount, 2);
    EXPECT_EQ(layout.Bars[1].Start - layout.Bars[0].Start, 4 * 480);
    // The clip covers four of the ruler's bars.
    EXPECT_NEAR(layout.TickToX(clip->End) - layout.TickToX(clip->Start), 4 * layout.Bars[0].Width, 2);
}

} // namespace
