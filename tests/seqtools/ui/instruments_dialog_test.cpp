/*
 * Opens the instruments dialog on an empty temporary data folder and checks what reaches the disk:
 * Ok writes the instrument file and the port map, Cancel leaves the instrument file's text
 * unchanged. The fixture swaps the two global folders for each test and restores them at the end.
 * Edits go through the dialog's pages and tabs, and a name typed in one tab must survive the
 * switch to another.
 */
#include <filesystem>

#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTableWidget>
#include <gtest/gtest.h>

#include "foundation/folders.h"
#include "modal_answerer.h"
#include "seqtools/ui/instruments_dialog.h"
#include "test_files.h"

namespace fs = std::filesystem;
using tlv_test::ClickChild;

namespace {

struct InstrumentsDialog : ::testing::Test {
    tlv_test::TempDir dir;
    // Filled when the fixture is built, before SetUp gives the globals their temporary values.
    std::string savedData = DataFolder, savedConfig = ConfigFolder;
    void SetUp() override
    {
        DataFolder = dir.Path() + "/data/";
        ConfigFolder = DataFolder + "system/";
        fs::create_directories(ConfigFolder + "Config");
    }
    void TearDown() override { DataFolder = savedData, ConfigFolder = savedConfig; }
    static QStringList Items(QListWidget* list)
    {
        QStringList items;
        for (int i = 0; i < list->count(); ++i)
            items << list->item(i)->text();
        return items;
    }
};

TEST_F(InstrumentsDialog, OpensOnGeneralMidiAndOkWritesWhatTheUserChose)
{
    TAForm_Instr form;
    form.Initialize({"Synth A", "Synth B"});
    form.show();
    EXPECT_EQ(form.windowTitle(), "Instruments");
    EXPECT_EQ(form.lstPorts->count(), 256);
    // Rows run 16 to a port, so row 16 opens the second port, Synth B.
    EXPECT_EQ(form.lstPorts->item(16)->text(), "2 = Synth B - 1");
    EXPECT_EQ(Items(form.lstInstruments), QStringList{"General Midi"});

    form.Pages->setCurrentIndex(1);
    EXPECT_EQ(Items(form.lstBanks), QStringList{"ALL - General Midi"});
    EXPECT_EQ(form.cbControl->currentText(), "General Midi");
    EXPECT_EQ(form.lstPrograms->item(1)->text(), "0-Acoustic Grand Piano");

    // Names: a typed name is kept across a tab switch and saved on Ok.
    form.Pages->setCurrentIndex(2);
    ASSERT_EQ(form.tabNames->count(), 5);
    form.tabNames->setCurrentIndex(2);
    EXPECT_EQ(form.grdNames->item(0, 1)->text(), "Controller Names");
    // Row 0 is taken by the heading, so row n stands for number n - 1: row 3 is saved as
    // "2=Breath", and row 16384 below shows 16383.
    form.grdNames->item(3, 1)->setText("Breath");
    form.tabNames->setCurrentIndex(3);
    EXPECT_EQ(form.grdNames->rowCount(), 16385);
    EXPECT_EQ(form.grdNames->item(16384, 0)->text(), "16383");

    // Ports: two rows take the clicked instrument.
    form.Pages->setCurrentIndex(0);
    form.lstPorts->item(0)->setSelected(true);
    form.lstPorts->item(1)->setSelected(true);
    QListWidgetItem* gm = form.lstInstruments->item(0);
    // Item views receive mouse events on their viewport, so the click goes there and not to the
    // list itself.
    QTest::mouseClick(form.lstInstruments->viewport(), Qt::LeftButton, {},
                      form.lstInstruments->visualItemRect(gm).center());
    QPoint from, to;
    EXPECT_TRUE(form.MapLine(from, to));
    EXPECT_EQ(from.x(), 0);
    EXPECT_EQ(to.x(), form.pbMap->width());

    ClickChild(&form, "btnOk");
    EXPECT_EQ(form.ModalResult(), mrOk);
    TInstrFile saved;
    ASSERT_TRUE(saved.LoadFromFile(tools::InstrumentsModel::InstrumentFileName()));
    std::vector<std::string> lines;
    saved.GetNoteNames(".Controller Names", "General Midi", lines);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "2=Breath"), lines.end());
    EXPECT_TRUE(fs::exists(ConfigFolder + "Config/envPortMap.env"));
}

TEST_F(InstrumentsDialog, CancelLeavesTheFilesAsTheyWere)
{
    {
        // A first Ok puts an instrument file on disk, so there is something for the comparison
        // below to protect.
        TAForm_Instr first;
        first.Initialize({});
        ClickChild(&first, "btnOk");
    }
    const std::string file = tools::InstrumentsModel::InstrumentFileName();
    const std::string before = tlv_test::ReadFileText(file);
    TAForm_Instr form;
    form.Initialize({});
    form.show();
    EXPECT_EQ(form.lstPorts->item(0)->text(), "1 =  - 1");
    form.Pages->setCurrentIndex(2);
    form.grdNames->item(5, 1)->setText("Changed");
    // Switching tabs is what carries a typed name along, so Cancel is tried after the switch and
    // must still drop it.
    form.tabNames->setCurrentIndex(1);
    ClickChild(&form, "btnCancel");
    EXPECT_EQ(form.ModalResult(), mrCancel);
    EXPECT_EQ(tlv_test::ReadFileText(file), before);
}

} // namespace
