/*
 * Drives the found-files and folder dialogs through their own buttons and lists and checks what
 * the caller gets back. The first test opens its form without blocking and clicks directly. The
 * others call routines that return after the dialog is closed, so the answer is queued beforehand
 * as a function that receives the modal window. In both cases, cancelling must leave the caller's
 * string as it was.
 */
#include "widgets/ui/found_files_dialog.h"

#include <gtest/gtest.h>
#include <QtTest/QTest>

#include <utility>

#include "foundation/application_hooks.h"
#include "foundation/file_utils.h"
#include "modal_answerer.h"
#include "scripted_user_interface.h"
#include "test_files.h"
#include "widgets/ui/quick_buttons.h"
#include "widgets/ui/quick_controls.h"
#include "widgets/ui/select_folder_dialog.h"

namespace {

// Kit buttons are no QAbstractButton: find them by name and click them.
void ClickKitButton(QWidget* root, const char* name)
{
    auto* button = root->findChild<TQuickButtonX*>(QString::fromLatin1(name));
    ASSERT_NE(button, nullptr) << name;
    button->Click();
}

TEST(FoundFilesDialog, OkWithNothingSelectedSaysSoAndStaysOpen)
{
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("Nothing selected", mrOk, mtInformation);
    TAForm_FoundFiles form;
    form.SetFiles({"/a/x.wav", "/b/x.wav"});
    form.open();
    form.Button1->Click();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.ModalResult(), mrNone);
    form.lbFound->setCurrentRow(1);
    form.Button1->Click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.ModalResult(), mrOk);
    std::string name;
    form.GetSelectedFile(name);
    EXPECT_EQ(name, "/b/x.wav");
}

TEST(FoundFilesDialog, ChooserAnswersThroughTheDialog)
{
    kit::InstallFoundFilesChooser();
    // Takes the installed chooser out and leaves the global hook empty, so the test can call it
    // directly and later code does not find it installed.
    const auto chooser = std::exchange(fnd::Hooks().FoundFilesChooser, nullptr);
    ASSERT_TRUE(chooser);
    std::string chosen = "unchanged";
    tlv_test::ModalAnswerer answers;
    answers.Then([](QWidget* modal) { ClickKitButton(modal, "Button2"); });
    EXPECT_FALSE(chooser({"/a/x.wav", "/b/x.wav"}, chosen));
    EXPECT_EQ(chosen, "unchanged");
    answers.Then([](QWidget* modal) {
        auto* form = static_cast<TAForm_FoundFiles*>(modal);
        form->lbFound->setCurrentRow(0);
        form->Button1->Click();
    });
    EXPECT_TRUE(chooser({"/a/x.wav", "/b/x.wav"}, chosen));
    EXPECT_EQ(chosen, "/a/x.wav");
}

TEST(SelectFolderDialog, OkTakesTheFolderAndCancelLeavesIt)
{
    tlv_test::TempDir dir;
    tlv_test::WriteFileText(dir.File("a.wav"), "x");
    tlv_test::WriteFileText(dir.File("b.txt"), "x");
    std::filesystem::create_directory(dir.File("Sub"));

    std::string folder = dir.Path();
    tlv_test::ModalAnswerer answers;
    // Starting at -1 keeps a callback that never ran apart from an empty list. The counts are
    // taken before SetDirectory, which moves the form to another folder.
    int files = -1, folders = -1;
    answers.Then([&](QWidget* modal) {
        auto* form = static_cast<TAForm_SelDir*>(modal);
        EXPECT_EQ(AForm_SelDir, form);
        files = form->FileListBox1->count();
        folders = form->DirectoryListBox1->count();
        form->SetDirectory(dir.File("Sub"));
        ClickKitButton(modal, "Button2");
    });
    // Moving to Sub and then cancelling must not leak into the result. Of the two files, the mask
    // lets a.wav through and drops b.txt, hence one entry.
    EXPECT_FALSE(SelectFolderWithMask(folder, "*.wav"));
    EXPECT_EQ(folder, dir.Path());
    EXPECT_EQ(files, 1);
    EXPECT_GE(folders, 2);
    EXPECT_EQ(AForm_SelDir, nullptr);

    answers.Then([&](QWidget* modal) {
        auto* form = static_cast<TAForm_SelDir*>(modal);
        // The subfolder is the last entry of the folder list: open it.
        QListWidgetItem* sub = form->DirectoryListBox1->item(form->DirectoryListBox1->count() - 1);
        emit form->DirectoryListBox1->itemActivated(sub);
        ClickKitButton(modal, "Button1");
    });
    EXPECT_TRUE(SelectFolderWithMask(folder, "*.wav"));
    // The canonical path has symbolic links resolved, so the comparison holds when the temporary
    // folder is reached through a link.
    EXPECT_EQ(folder, std::filesystem::canonical(dir.File("Sub")).string());
}

} // namespace
