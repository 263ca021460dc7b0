/*
 * Exercises the global options, tools, pictures, value and about dialogs against an application
 * object whose folders lie in a temporary home. The forms are shown without a modal loop, so a
 * test clicks their buttons directly and reads ModalResult or result afterwards. The recurring
 * question is what survives each button: edits stay in the controls until Ok, while the options
 * dialog remembers its page on Cancel too. Results are read from the application's settings, the
 * configuration or the written files.
 */
#include <filesystem>

#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QSlider>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTabWidget>
#include <gtest/gtest.h>

#include "foundation/application.h"
#include "foundation/folders.h"
#include "modal_answerer.h"
#include "restore_hooks.h"
#include "scripted_user_interface.h"
#include "seqtools/ui/environment_dialogs.h"
#include "seqtools/ui/options_dialog.h"
#include "seqtools/ui/value_dialog.h"
#include "test_files.h"

namespace fs = std::filesystem;
using tlv_test::ClickChild;

namespace {

struct OptionsDialogs : ::testing::Test {
    tlv_test::FakeHome home;
    // The global folders are copied when the fixture is built, before SetUp redirects them.
    std::string savedData = DataFolder, savedConfig = ConfigFolder;
    tlv_test::RestoreHooks<fnd::ApplicationHooks> hooks{fnd::Hooks()};
    std::unique_ptr<TMirelApplication> app;
    void SetUp() override
    {
        DataFolder = home.Path() + "/data/";
        ConfigFolder = DataFolder + "system/";
        fs::create_directories(ConfigFolder + "Config");
        // The application is created only after both folders point into the temporary home and the
        // Config folder exists.
        app = std::make_unique<TMirelApplication>();
    }
    void TearDown() override
    {
        // The application goes first, while the folders still point at the test's data. Only then
        // is the configuration closed and are the old folders put back.
        app.reset();
        CloseGlobalConfig();
        DataFolder = savedData, ConfigFolder = savedConfig;
    }
    // The caller owns the form, which works on the fixture's application. A form held in the test
    // body is gone before TearDown destroys that application.
    std::unique_ptr<TAForm_Options> OpenOptions()
    {
        auto form = std::make_unique<TAForm_Options>(*app);
        form->Open();
        form->show();
        return form;
    }
};

TEST_F(OptionsDialogs, NoTooltipsAndTheMinimumLoopAreStoredOnOk)
{
    bool hints = true;
    fnd::Hooks().SetShowHints = [&](bool show) { hints = show; };
    auto form = OpenOptions();
    EXPECT_EQ(form->windowTitle(), "Tolvane Global Options");
    auto* box = form->findChild<QCheckBox*>("No tooltips(hints)");
    ASSERT_NE(box, nullptr);
    // The box has the opposite sense of the setting: unchecked means that hints are shown, so the
    // click must turn both ShowHints and the hook's value to false.
    EXPECT_FALSE(box->isChecked());
    box->click();
    form->edtMinLoop->setValue(12);
    ClickChild(form.get(), "btnOk");
    EXPECT_EQ(form->ModalResult(), mrOk);
    EXPECT_FALSE(app->Settings.ShowHints);
    EXPECT_FALSE(hints);
    EXPECT_EQ(IniReadInt("SEQX", "MINLOOPQN", 0), 12);
}

TEST_F(OptionsDialogs, RatioLabelFollowsTheTrackBar)
{
    auto form = OpenOptions();
    EXPECT_EQ(form->lblRatio->text(), "Ratio = 1.50 : 1 ( safe )");
    // The position is in thousandths and shown with two decimals, so 5000 reads as 5.00 and 499,
    // which is 0.499, is rounded to 0.50.
    const std::pair<int, const char*> cases[] = {{5000, "Ratio = 5.00 : 1 ( unsafe )"},
                                                 {8000, "Ratio = 8.00 : 1 ( total overload )"},
                                                 {499, "Ratio = 0.50 : 1 ( ultra safe )"}};
    for (const auto& [position, text] : cases) {
        form->tbRatio->setValue(position);
        EXPECT_EQ(form->lblRatio->text(), text);
    }
    EXPECT_FALSE(form->findChild<QCheckBox*>("Create Context Menu")->isEnabled());
}

TEST_F(OptionsDialogs, DefaultsThenCancelKeepsTheOldValuesAndThePageIsRemembered)
{
    app->Settings.NumUndos = 77;
    // No page has index 42, so the dialog has to open on page 0.
    app->WriteConfigInt("APPOPTIONS_PANEL", "PAGEINDEX", 42);
    auto form = OpenOptions();
    EXPECT_EQ(form->Pages->currentIndex(), 0);
    ClickChild(form.get(), "btnDefaults");
    // btnDefaults changes only the controls: the box shows 50 while the stored setting remains 77
    // until Ok.
    EXPECT_EQ(form->findChild<QSpinBox*>("Max Undo Operations")->value(), 50);
    form->Pages->setCurrentIndex(5);
    ClickChild(form.get(), "btnCancel");
    EXPECT_EQ(form->ModalResult(), mrCancel);
    EXPECT_EQ(app->Settings.NumUndos, 77);
    EXPECT_EQ(app->ReadConfigInt("APPOPTIONS_PANEL", "PAGEINDEX", 0), 5);

    auto again = OpenOptions();
    EXPECT_EQ(again->Pages->currentIndex(), 5);
    ClickChild(again.get(), "btnDefaults");
    ClickChild(again.get(), "btnOk");
    EXPECT_EQ(app->Settings.NumUndos, 50);
}

TEST_F(OptionsDialogs, SearchFoldersAreListedPerKind)
{
    const std::string folder = home.Path() + "/plugins";
    fs::create_directories(folder);
    auto form = OpenOptions();
    form->Pages->setCurrentIndex(tools::kFilePathsPage);
    // The button is looked up as a plain widget by its object name and then cast, since click
    // belongs to QAbstractButton.
    static_cast<QAbstractButton*>(form->findChild<QWidget*>("rbPathKind2"))->click();
    EXPECT_EQ(form->Model.PathKind, 2);
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectFolder(true, folder);
    // The same folder is picked twice. The second pick must bring the message and leave the list
    // with a single entry.
    ui.ExpectFolder(true, folder);
    ui.ExpectMessage("That directory is already being used as a file search path .", mrOk);
    ClickChild(form.get(), "btnAddPath");
    ClickChild(form.get(), "btnAddPath");
    ASSERT_EQ(form->lstPaths->findItems(QString::fromStdString(folder), Qt::MatchExactly).size(), 1);
}

TEST_F(OptionsDialogs, ToolsDialogSavesOnlyOnOk)
{
    const std::string tool = home.File("Render.SH");
    tlv_test::WriteFileText(tool, "#!/bin/sh\n");
    // The script gets its owner's execute permission before it is offered as a tool.
    fs::permissions(tool, fs::perms::owner_all);
    TAForm_Tools form;
    form.Open();
    form.show();
    EXPECT_EQ(form.windowTitle(), "Environment Tools");
    {
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectOpenFile(true, tool);
        ClickChild(&form, "btnBrowse");
    }
    // The suggested name is the file name without its extension, whose capitals make no
    // difference: Render.SH gives Render.
    EXPECT_EQ(form.cbTools->currentText(), "Render");
    EXPECT_EQ(form.edtFileName->text().toStdString(), tool);
    ClickChild(&form, "btnSave");
    EXPECT_EQ(form.cbTools->count(), 1);
    ClickChild(&form, "btnCancel");
    // btnSave only adds the tool to the form's list. The file on disk is written by Ok, so after
    // Cancel it must not exist.
    EXPECT_FALSE(fs::exists(TEnvToolsFile::FileName()));

    TAForm_Tools second;
    second.Open();
    second.cbTools->setEditText("Render");
    second.edtFileName->setText(QString::fromStdString(tool));
    ClickChild(&second, "btnSave");
    ClickChild(&second, "btnOk");
    EXPECT_EQ(second.ModalResult(), mrOk);
    // A new object loads the file, so the check doesn't lean on anything the form still holds.
    TEnvToolsFile saved;
    ASSERT_TRUE(saved.Load());
    ASSERT_EQ(saved.Tools.size(), 1u);
    EXPECT_EQ(saved.Tools[0]->CommandLine(), tool);
}

TEST_F(OptionsDialogs, PicturesAreTiledOrStretchedAndClearStoresNoPath)
{
    TAForm_Images form;
    form.Open();
    form.show();
    EXPECT_EQ(form.edtPath->text(), "");
    EXPECT_TRUE(form.chkTile->isChecked());
    // The click is tried from both sides, because each box has to switch the other one off.
    form.chkStretch->click();
    EXPECT_FALSE(form.chkTile->isChecked());
    form.chkTile->click();
    EXPECT_FALSE(form.chkStretch->isChecked());
    ClickChild(&form, "btnClear");
    ClickChild(&form, "btnOk");
    EXPECT_EQ(form.ModalResult(), mrOk);
    // The raw file is read here, and at(0) throws if nothing was written.
    EXPECT_EQ(tlv_test::ReadFileBytes(TAudioImages::FileName()).at(0), 0);
}

TEST_F(OptionsDialogs, EnterConfirmsAnEmptyTextAndAboutNamesTheProgram)
{
    TAForm_GetValue value;
    value.ValueMode = TAForm_GetValue::kTextMode;
    // open returns at once, unlike exec, so the key press can be sent from the test itself.
    value.open();
    QTest::keyClick(&value, Qt::Key_Return);
    EXPECT_EQ(value.result(), int(mrOk));

    TAForm_About about;
    // The blank at the end belongs to the label's text and is part of the comparison.
    EXPECT_EQ(about.findChild<QLabel*>("lblName")->text(), QString("Tolvane ") + kProgramVersion + " ");
    EXPECT_EQ(about.Pages->count(), 2);
    EXPECT_EQ(about.Pages->tabText(1), "Credits");
}

} // namespace
