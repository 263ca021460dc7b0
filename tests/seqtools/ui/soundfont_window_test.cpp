/*
 * Tests the SoundFont bank window against a TSoundFonts list, using a tiny bank file built in
 * memory and written to a temporary folder. Assigning, replacing and clearing go through the
 * window's buttons, with the file chooser and questions answered by a ScriptedUserInterface, and
 * results are checked both in the list and in the grid. The window's lifetime and its stored
 * column widths are covered as well.
 */
#include <string>
#include <vector>

#include <QtCore/QCoreApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QTableWidget>
#include <gtest/gtest.h>

#include "../song/support/project_song.h"
#include "modal_answerer.h"
#include "scripted_user_interface.h"
#include "foundation/file_utils.h"
#include "rack/midi_conversion.h"
#include "seqtools/song_dialog_rows.h"
#include "seqtools/ui/soundfont_window.h"
#include "song/soundfont_list.h"

using tlv_test::ClickChild;

namespace {

// Writes the lowest byte first, as RIFF sizes require: 18 becomes 12 00 00 00 in hex.
void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}
void PutText(std::vector<uint8_t>& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }

// The smallest SoundFont 2 file the slot reader accepts: its form and its bank name.
std::vector<uint8_t> TinySoundFont(const std::string& name)
{
    std::string inam = name + '\0';
    // RIFF chunks start on even offsets, so an odd text gets one more zero. "Grand" with its
    // terminator is 6 bytes and needs none; "Piano2" would be 7 and grow to 8.
    if (inam.size() % 2) inam += '\0';
    std::vector<uint8_t> info;
    PutText(info, "INFO");
    PutText(info, "INAM");
    Put32(info, uint32_t(inam.size()));
    PutText(info, inam);
    std::vector<uint8_t> body;
    PutText(body, "sfbk");
    PutText(body, "LIST");
    // Each size counts what follows it, which is why the inner parts are built first. For "Grand"
    // the info part is 4 + 4 + 4 + 6 = 18 bytes, the body 4 + 4 + 4 + 18 = 30 and the whole file
    // 38.
    Put32(body, uint32_t(info.size()));
    body.insert(body.end(), info.begin(), info.end());
    std::vector<uint8_t> file;
    PutText(file, "RIFF");
    Put32(file, uint32_t(body.size()));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

struct SoundFontWindow : ::testing::Test {
    song_test::DataFolderScope folders;
    TSoundFonts fonts;
    void SetUp() override { tools::InstallSoundFontWindow(fonts); }
    // Uses EXPECT since a fatal assertion cannot return from a function with a result. Callers
    // have to check for null themselves.
    TAForm_SoundFonts* Window()
    {
        fonts.ShowWindow();
        auto* w = findWindow();
        EXPECT_NE(w, nullptr);
        return w;
    }
    // Looks for a visible window only, so one that is closed and awaiting deletion does not count
    // as open.
    static TAForm_SoundFonts* findWindow()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<TAForm_SoundFonts*>(w); f && f->isVisible()) return f;
        return nullptr;
    }
    // Rows are counted from 1 here while the table counts from 0, so slot n is row n + 1: row 256
    // is table row 255 and shows slot 255. A cell without an item reads as an empty string.
    static QString Cell(TAForm_SoundFonts* w, int row, int column)
    {
        auto* item = w->Grid->item(row - 1, column);
        return item ? item->text() : QString();
    }
};

} // namespace

TEST_F(SoundFontWindow, SlotsAreAssignedThroughTheirRowsAndAUsedSlotKeepsItsBankOnNo)
{
    const std::string sf2 = folders.home.File("Grand Piano.sf2");
    tlv_test::WriteFileBytes(sf2, TinySoundFont("Grand"));
    TAForm_SoundFonts* w = Window();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "SoundFont Banks");
    EXPECT_EQ(w->Grid->rowCount(), 256);
    EXPECT_EQ(w->Grid->horizontalHeaderItem(4)->text(), "File&Path");
    EXPECT_EQ(Cell(w, 256, 0), "255");
    EXPECT_EQ(Cell(w, 256, 1), "...");
    // Without the layout file the columns take the built-in widths.
    EXPECT_EQ(w->Grid->columnWidth(1), 90);
    EXPECT_EQ(w->Grid->columnWidth(3), 40);
    EXPECT_EQ(w->Grid->columnWidth(4), 150);
    EXPECT_FALSE(w->findChild<QWidget*>("btnDelAll")->isEnabled());

    tlv_test::ScriptedUserInterface ui;
    // This call takes the table's own numbering, so 255 selects the last slot, the one Cell reads
    // as row 256.
    w->Grid->setCurrentCell(255, 1);
    ui.ExpectOpenFile(true, sf2);
    ClickChild(w, "btnAssign");
    // The chooser opens where the machine keeps its General MIDI SoundFont.
    const std::string installed = rack::ConversionSoundFont();
    ASSERT_FALSE(ui.Prompts().empty());
    // Without an installed SoundFont the chooser is given an empty folder.
    EXPECT_EQ(ui.Prompts().back().folder, installed.empty() ? "" : fnd::ExtractFilePath(installed));
    ASSERT_NE(fonts.GetBank(255), nullptr);
    EXPECT_EQ(Cell(w, 256, 1), "Grand Piano.sf2");
    EXPECT_EQ(Cell(w, 256, 2), "Grand");
    EXPECT_EQ(Cell(w, 256, 4), QString::fromStdString(sf2));

    ui.ExpectMessage("Bank 255 in use . Continue anyway ?", mrNo);
    // No file chooser is scripted for this click, as answering No has to end the assignment before
    // one opens.
    ClickChild(w, "btnAssign");
    ASSERT_NE(fonts.GetBank(255), nullptr);
    EXPECT_EQ(fonts.GetBank(255)->FileName, sf2);

    // Yes, then no file: the slot keeps its bank.
    ui.ExpectMessage("Bank 255 in use", mrYes).ExpectOpenFile(false);
    ClickChild(w, "btnAssign");
    ASSERT_NE(fonts.GetBank(255), nullptr);
    EXPECT_EQ(Cell(w, 256, 1), "Grand Piano.sf2");

    ClickChild(w, "btnClear");
    EXPECT_EQ(fonts.GetBank(255), nullptr);
    EXPECT_EQ(Cell(w, 256, 1), "...");
}

TEST_F(SoundFontWindow, OneWindowWhileOpenAndANewOneAfterClosing)
{
    std::vector<uint8_t> layout(264, 0);
    layout[0] = 120;
    // The layout must be on disk before the window is opened, and its folder may not exist yet in
    // the fresh data folder.
    fnd::ForceFolders(fnd::ExtractFilePath(tools::SoundFontColumnFile()));
    tlv_test::WriteFileBytes(tools::SoundFontColumnFile(), layout);
    TAForm_SoundFonts* first = Window();
    ASSERT_NE(first, nullptr);
    // The first layout byte sets the width of column 1, which would be 90 without the file.
    EXPECT_EQ(first->Grid->columnWidth(1), 120);
    fonts.ShowWindow();
    EXPECT_EQ(findWindow(), first);
    first->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(findWindow(), nullptr);
    // The new pointer is not compared with the old one, because the allocator may reuse the
    // address of the deleted window.
    TAForm_SoundFonts* second = Window();
    ASSERT_NE(second, nullptr);
    second->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
