// The key-map editor driven as a user does: hold the mouse on a drawn key and type the key
// to assign; presets saved, replaced, chosen and deleted in the data folder.
#include "widgets/ui/pc_key_map_form.h"

#include <gtest/gtest.h>
#include <QtGui/QImage>
#include <QtTest/QTest>

#include "foundation/folders.h"
#include "widgets/pc_key_map.h"
#include "widgets/ui/quick_buttons.h"
#include "widgets/ui/quick_controls.h"
#include <filesystem>

#include "scripted_user_interface.h"
#include "test_files.h"

namespace {

// The data folder and the key map outlive a test, so the fixture redirects both and puts them
// back. Members are built in declaration order before the constructor body, so savedData holds the
// old folder by the time DataFolder changes.
struct KeyMapEditor : testing::Test {
    KeyMapEditor()
    {
        DataFolder = home.Path() + "/data/";
        SetDefaultKeyMap(PCKeyMap());
        form = std::make_unique<TfrmPCKeyMap>();
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        p = form->findChild<QWidget*>(QStringLiteral("p"));
    }
    ~KeyMapEditor() override
    {
        // The form goes first, while DataFolder still points into home; p belongs to the form and
        // dangles from here on.
        form.reset();
        SetDefaultKeyMap(PCKeyMap());
        DataFolder = savedData;
    }
    // Columns are 20 pixels wide, so column 13 is pressed at x = 265, five pixels in from its left
    // edge.
    QPoint Column(int i) const { return {i * 20 + 5, 190}; }
    void Click(const char* name) { form->findChild<TQuickButton*>(QString::fromLatin1(name))->Click(); }
    bool Grey(int column)
    {
        // The sample lies 15 pixels into the column, so column 0 is read at (15, 120); the match
        // is exact.
        const QImage image = p->grab().toImage();
        return image.pixelColor(column * 20 + 15, 120) == QColor(128, 128, 128);
    }

    tlv_test::FakeHome home;
    std::string savedData = DataFolder;
    std::unique_ptr<TfrmPCKeyMap> form;
    QWidget* p = nullptr;
};

TEST_F(KeyMapEditor, AKeyTypedWhileTheMouseHoldsAColumnIsAssignedToIt)
{
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(TfrmPCKeyMap::ColumnLabel(0), "Z");
    // Press and release are sent separately so that the key arrives while the button is down. The
    // key goes to the form, the mouse to p.
    QTest::mousePress(p, Qt::LeftButton, {}, Column(0));
    EXPECT_TRUE(Grey(0)) << "the column being re-mapped is grey";
    QTest::keyClick(form.get(), 'Q', Qt::ShiftModifier); // Shift+Q types "Q"
    QTest::mouseRelease(p, Qt::LeftButton, {}, Column(0));
    EXPECT_FALSE(Grey(0));
    EXPECT_EQ(PCKeyMap()[0], 81);
    EXPECT_EQ(TfrmPCKeyMap::ColumnLabel(0), "Q");

    // Without the mouse held nothing changes.
    const TPCKeyMap before = PCKeyMap();
    QTest::keyClick(form.get(), 'W', Qt::ShiftModifier);
    EXPECT_EQ(PCKeyMap(), before);

    // A letter without Shift gives its lower-case code.
    QTest::mousePress(p, Qt::LeftButton, {}, Column(13));
    QTest::keyClick(form.get(), 'z');
    QTest::mouseRelease(p, Qt::LeftButton, {}, Column(13));
    EXPECT_EQ(PCKeyMap()[13], 122);
}

TEST_F(KeyMapEditor, ColumnsBeyondTheDrawnOnesCannotBeChosen)
{
    QTest::mousePress(p, Qt::LeftButton, {}, Column(4));
    QTest::mouseRelease(p, Qt::LeftButton, {}, Column(4));
    const TPCKeyMap before = PCKeyMap();
    // Right of column 28: the earlier choice stays.
    QTest::mousePress(p, Qt::LeftButton, {}, QPoint(650, 100));
    // x = 650 would be column 32. The press chooses nothing new, yet it still counts as holding
    // the mouse, so the '1' typed next goes to entry 4.
    EXPECT_EQ(form->SelectedKey(), 4);
    QTest::keyClick(form.get(), '1');
    QTest::mouseRelease(p, Qt::LeftButton, {}, QPoint(650, 100));
    for (int i = 0; i < kKeyMapEntries; ++i)
        EXPECT_EQ(PCKeyMap()[size_t(i)], i == 4 ? '1' : before[size_t(i)]) << i;
    // Other buttons do nothing.
    QTest::mousePress(p, Qt::RightButton, {}, Column(7));
    EXPECT_EQ(form->SelectedKey(), 4);
    QTest::mouseRelease(p, Qt::RightButton, {}, Column(7));
}

TEST_F(KeyMapEditor, PresetsAreSavedReplacedChosenAndDeleted)
{
    tlv_test::ScriptedUserInterface ui;
    auto* presets = form->findChild<TQuickComboBox*>(QStringLiteral("cmbxPresets"));
    ASSERT_NE(presets, nullptr);
    const std::string file = KeyMapPresetFolder() + "Mine.kbd";

    PCKeyMap()[0] = 'A';
    // The answer is queued before the click, because the dialog is opened and answered inside
    // Click.
    ui.ExpectAskText("Name", true, "Mine");
    Click("btnSave");
    TPCKeyMap saved{};
    ASSERT_TRUE(LoadKeyMap(file, saved));
    EXPECT_EQ(saved[0], 'A');
    ASSERT_EQ(presets->count(), 1);
    EXPECT_EQ(presets->itemText(0), QStringLiteral("Mine"));

    // The same name again replaces the file without asking.
    PCKeyMap()[0] = 'B';
    ui.ExpectAskText("Name", true, "Mine");
    Click("btnSave");
    ASSERT_TRUE(LoadKeyMap(file, saved));
    EXPECT_EQ(saved[0], 'B');
    EXPECT_EQ(presets->count(), 1);

    // A name that would leave the preset folder is refused.
    ui.ExpectAskText("Name", true, "../../escape");
    ui.ExpectMessage("Invalid preset name", mrOk);
    Click("btnSave");
    // With the preset folder directly below data/, two levels up is home, so an unchecked name
    // would have put the file here.
    EXPECT_FALSE(std::filesystem::exists(home.Path() + "/escape.kbd"));

    // Defaults changes the map in memory and leaves the file alone: entry 0 goes back to 'Z', and
    // choosing the preset loads the saved 'B' again.
    Click("btnDefaults");
    EXPECT_EQ(PCKeyMap()[0], 'Z');
    presets->activated(0);
    EXPECT_EQ(PCKeyMap()[0], 'B');

    presets->setEditText(QStringLiteral("Mine"));
    Click("btnDel");
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(presets->count(), 0);
}

} // namespace
