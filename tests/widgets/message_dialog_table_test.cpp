/*
 * Checks the tables behind message dialogs and the routines through which other code asks the
 * user. The first two tests read the tables directly: which button Enter and Escape stand for, and
 * the order and results of the buttons. The last one replaces the real dialogs with a scripted
 * interface that gives prepared answers.
 */
#include <gtest/gtest.h>

#include "platform/user_interface.h"
#include "scripted_user_interface.h"
#include "widgets/message_dialog_table.h"

namespace {

TEST(MessageDialogTable, DefaultAndCancelRolesOfEachButtonSet)
{
    struct Case {
        TMsgDlgButtons set, defaultButton, cancelButton;
    };
    // A lone OK takes both roles. Without a Cancel button, No is the way out, and 0 means that no
    // button has the role, as with Abort, Retry and Ignore.
    const Case cases[] = {
        {mbOK, mbOK, mbOK},
        {mbOKCancel, mbOK, mbCancel},
        {mbYesNo, mbYes, mbNo},
        {mbYesNoCancel, mbYes, mbCancel},
        {mbAbortRetryIgnore, mbRetry, 0},
        {mbYes | mbNo | mbAll | mbNoToAll | mbYesToAll, mbYes, mbNo},
        {mbRetry | mbCancel, mbRetry, mbCancel},
        {mbAll, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        EXPECT_EQ(MessageDefaultButton(c.set), c.defaultButton);
        EXPECT_EQ(MessageCancelButton(c.set), c.cancelButton);
    }
}

TEST(MessageDialogTable, ButtonsInBitOrderWithTheirResults)
{
    TMsgDlgButtons previous = 0;
    for (const TMessageButtonInfo& b : MessageButtons) {
        // Strictly rising bits also rule out duplicates, and starting from 0 rules out an empty
        // first bit.
        EXPECT_GT(b.Bit, previous);
        previous = b.Bit;
    }
    EXPECT_EQ(MessageButtons[0].Result, mrYes);
    EXPECT_EQ(MessageButtons[9].Result, mrYesToAll);
    EXPECT_EQ(MessageButtons[10].Result, mrNone); // Help closes nothing
    EXPECT_EQ(MessageKindTextIndex(mtConfirmation), 3);
    // -1 marks a kind without a text of its own, so callers have to test for it before using it as
    // an index.
    EXPECT_EQ(MessageKindTextIndex(mtCustom), -1);
}

// Qt-free code asks through the routines and gets the scripted answers.
TEST(MessageDialogTable, CoreQuestionsGetTheScriptedAnswers)
{
    tlv_test::ScriptedUserInterface ui;
    // The answers are used in order, so the same question can get Yes first and No second. The
    // script gives only a part of the message, here the start of "Overwrite song.tlv ?".
    ui.ExpectMessage("Overwrite", mrYes, mtConfirmation, mbYesNo)
        .ExpectMessage("Overwrite", mrNo, mtConfirmation, mbYesNo)
        .ExpectMessage("Disk full", mrOk, mtError, mbOK)
        .ExpectMessage("Save changes", mrCancel, mtConfirmation, mbYesNoCancel)
        .ExpectAskText("Name", true, "Bass line")
        .ExpectAskText("Name", false);
    EXPECT_TRUE(ConfirmYesNo("Overwrite song.tlv ?"));
    EXPECT_FALSE(ConfirmYesNo("Overwrite song.tlv ?"));
    ShowErrorMessage("Disk full");
    EXPECT_EQ(ShowMessageDialog("Save changes ?", mtConfirmation, mbYesNoCancel), mrCancel);
    std::string name = "Track 1";
    EXPECT_TRUE(AskText("Rename", "Name", name));
    EXPECT_EQ(name, "Bass line");
    // A cancelled question must leave the variable as it was, so the earlier answer is still
    // there.
    EXPECT_FALSE(AskText("Rename", "Name", name));
    EXPECT_EQ(name, "Bass line");
    // Fails if a prepared answer was never asked for, which would mean that a question was
    // skipped.
    EXPECT_TRUE(ui.AllAnswered());
}

} // namespace
