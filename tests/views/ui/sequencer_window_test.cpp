// The arrangement window in an MDI area: the user cannot close it, a new song keeps it and
// repaints it, and the controller learns each new size once.
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>

#include "foundation/settings.h"
#include "song/arrangement.h"
#include "support/roll_song.h"
#include "test_files.h"
#include "song/arrangement_commands.h"
#include "views/ui/seq_colours_dialog.h"
#include "views/ui/sequencer_window.h"

namespace {

struct ArrangementWindow : testing::Test {
    ArrangementWindow()
    {
        OpenGlobalConfig(dir.File("settings.ini"));
        frame.setCentralWidget(new QMdiArea(&frame));
        frame.resize(800, 600);
        frame.show();
        song.seq.OnCreateWindow = views::CreateArrangementWindow;
        song.seq.ShowSequencerWindow(&frame);
        window = dynamic_cast<TAForm_Sequencer*>(song.seq.Window(song::SongWindowKind::Sequencer));
    }
    ~ArrangementWindow() override { delete window; }
    QMdiSubWindow* sub() { return qobject_cast<QMdiSubWindow*>(window->parentWidget()); }

    tlv_test::TempDir dir;
    QMainWindow frame;
    views_test::ClipSong song;
    TAForm_Sequencer* window = nullptr;
};

TEST_F(ArrangementWindow, TheCloseBoxAndCtrlF4KeepItOpen)
{
    ASSERT_NE(window, nullptr);
    ASSERT_NE(sub(), nullptr);
    sub()->show();
    EXPECT_EQ(window->windowTitle(), "Sequencer");
    EXPECT_FALSE(sub()->close());
    QTest::keyClick(sub(), Qt::Key_F4, Qt::ControlModifier);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(song.seq.Window(song::SongWindowKind::Sequencer), window);
}

TEST_F(ArrangementWindow, ANewSongKeepsTheWindowAndRepaintsIt)
{
    ASSERT_NE(window->Arrangement(), nullptr);
    sub()->show();
    const int32_t before = window->Arrangement()->LayoutCount;
    window->ViewMessage(song::kViewSongCleared, 0, 0);
    window->Arrangement()->Refresh(true);
    EXPECT_TRUE(window->isVisible());
    EXPECT_GT(window->Arrangement()->LayoutCount, before);
}

TEST_F(ArrangementWindow, EachSizeReachesTheControllerOnce)
{
    sub()->showNormal();
    sub()->resize(500, 400);
    const int32_t notices = window->ResizeNotices();
    sub()->resize(540, 430);
    EXPECT_EQ(window->ResizeNotices(), notices + 1);
    sub()->resize(540, 430);
    EXPECT_EQ(window->ResizeNotices(), notices + 1) << "the same size again";
    EXPECT_EQ(window->Arrangement()->Layout().Bounds().Width(), window->width());
    EXPECT_EQ(window->Arrangement()->Layout().Bounds().Height(), window->height());
}

TEST_F(ArrangementWindow, TheColoursCommandOfItsMenusOpensTheThemeDialogOnce)
{
    sub()->show();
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
        window->PopupMenu()->close();
    };
    EXPECT_EQ(window->Colours(), nullptr);
    open();
    TfrmSeqColors* dialog = window->Colours();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    dialog->close();
    EXPECT_FALSE(dialog->isVisible()) << "closing hides it";
    open();
    EXPECT_EQ(window->Colours(), dialog);
    EXPECT_TRUE(dialog->isVisible());
}

} // namespace
