/*
 * Checks the pool window: it opens with a panel for an empty pool, then lists added audio files
 * and shows the details of the chosen row. The form is created through a hook that must be
 * installed first, and its widgets are found by object name.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "scripted_user_interface.h"
#include "song/song_hooks.h"
#include "song/ui/seq_waves_form.h"
#include "support/clip_song.h"
#include "test_files.h"

using song_test::ClipSong;

TEST(SeqWavesForm, ListsThePoolAndShowsTheChosenFile)
{
    song::InstallPoolWindow();
    ClipSong s;
    ASSERT_TRUE(s.pool().ShowWindow());
    auto* form = dynamic_cast<TfrmSeqWaves*>(s.pool().Window());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), "Audio Files");
    // isHidden tells only whether the widget itself was hidden, so the check does not depend on
    // the window being on screen.
    EXPECT_FALSE(form->findChild<QWidget*>("pnlEmpty")->isHidden());
    EXPECT_TRUE(form->findChild<QWidget*>("grdFiles")->isHidden());

    tlv_test::TempDir dir;
    song_test::WriteSilentWav(dir.File("z.wav"), 22050, 10);
    song_test::WriteSilentWav(dir.File("m.wav"), 44100, 10);
    s.pool().AddFileByName(dir.File("z.wav"));
    s.pool().AddFileByName(dir.File("m.wav"));
    auto* grid = form->findChild<QTableWidget*>("grdFiles");
    EXPECT_FALSE(grid->isHidden());
    // Row 0 holds the column titles, so two files make three rows. They are listed by name: m.wav
    // comes first although z.wav was added before it.
    ASSERT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(grid->item(0, 1)->text(), "Filename");
    EXPECT_EQ(grid->item(1, 0)->text(), "1");
    EXPECT_EQ(grid->item(1, 1)->text().toStdString(), dir.File("m.wav"));
    // Row 2 is z.wav, and its rate of 22050 differs from the other file's, so details of the wrong
    // file would show.
    grid->selectRow(2);
    EXPECT_EQ(form->findChild<QLineEdit*>("edFileName")->text().toStdString(), dir.File("z.wav"));
    EXPECT_EQ(form->findChild<QLabel*>("lblSampleRate")->text(), "Samplerate: 22050");
    EXPECT_EQ(form->findChild<QLabel*>("lblChannels")->text(), "Channels: 1");
    EXPECT_EQ(form->findChild<QLabel*>("lblBits")->text(), "Bits: 16");

    tlv_test::ScriptedUserInterface ui;
    // The answer has to be queued before the click, since the button's handler runs within it.
    ui.ExpectMessage("No garbage unused files to remove.", mrOk);
    form->findChild<QPushButton*>("btnRemoveGarbage")->click();
    // The hook is shared by the whole program, so it is cleared to keep it from reaching later
    // tests.
    song::Hooks().CreatePoolWindow = nullptr;
}
