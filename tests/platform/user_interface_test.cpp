/*
 * Drives the free dialog routines such as ConfirmYesNo and AskText against a scripted user
 * interface, and calls a headless one directly. Constructing the scripted one is enough for the
 * routines to reach it; it answers from its expectations in order, and its destructor reports an
 * expectation left over. The rest covers calls from a worker thread, which need the dispatcher
 * pumped afterwards, nested progress steps and the filter for links.
 */
#include <thread>

#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include "platform/dispatcher.h"
#include "platform/user_interface.h"
#include "scripted_user_interface.h"

namespace {

TEST(ScriptedUserInterface, GivesScriptedAnswersInOrder)
{
    tlv_test::ScriptedUserInterface ui;
    // An expectation matches on a part of the text: "could not" is enough for the full error
    // message below.
    ui.ExpectMessage("Overwrite", mrNo, mtConfirmation, mbYesNo)
        .ExpectAskText("Name", true, "Piano")
        .ExpectMessage("could not", mrOk, mtError);
    EXPECT_FALSE(ConfirmYesNo("Overwrite the file?"));
    std::string name = "old";
    EXPECT_TRUE(AskText("Rename", "Name:", name));
    EXPECT_EQ(name, "Piano");
    ShowErrorMessage("The file could not be read.");
    EXPECT_TRUE(ui.AllAnswered());
    ASSERT_EQ(ui.Prompts().size(), 3u);
    EXPECT_EQ(ui.Prompts()[2].kind, mtError);
}

TEST(ScriptedUserInterface, UnexpectedPromptFailsTheTestAndGetsTheCancelSideAnswer)
{
    TModalResult answer = mrNone;
    EXPECT_NONFATAL_FAILURE(
        {
            tlv_test::ScriptedUserInterface ui;
            answer = ShowMessageDialog("Save changes?", mtConfirmation, mbYesNoCancel);
        },
        "unexpected message");
    EXPECT_EQ(answer, mrCancel);
}

TEST(ScriptedUserInterface, PromptWithOtherTextFailsAndAnUnusedExpectationFails)
{
    // The macro wants exactly one failure, so the mismatch must use up the expectation; were it
    // left over, the destructor would add a second. The inner braces make that destructor run
    // while failures are still being caught.
    EXPECT_NONFATAL_FAILURE(
        {
            tlv_test::ScriptedUserInterface ui;
            ui.ExpectMessage("first", mrOk);
            ShowInfoMessage("second");
        },
        "expected message containing \"first\"");
    EXPECT_NONFATAL_FAILURE(
        {
            tlv_test::ScriptedUserInterface ui;
            ui.ExpectMessage("never", mrOk);
        },
        "was never shown");
}

TEST(HeadlessUserInterface, AnswersTheCancelSideWithoutBlocking)
{
    plat::HeadlessUserInterface headless;
    struct Case {
        TMsgDlgButtons buttons;
        TModalResult expected;
    };
    const Case cases[] = {
        {mbOK, mrOk}, {mbOKCancel, mrCancel}, {mbYesNo, mrNo}, {mbYesNoCancel, mrCancel}, {mbAbortRetryIgnore, mrAbort},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buttons);
        EXPECT_EQ(headless.MessageDialog("text", mtConfirmation, c.buttons, 0), c.expected);
    }
    std::string value = "keep";
    EXPECT_FALSE(headless.AskText("c", "p", value));
    EXPECT_EQ(value, "keep");
    std::string file;
    EXPECT_FALSE(headless.ChooseOpenFile({}, file));
    EXPECT_FALSE(headless.OpenUrl("https://example.org"));
    EXPECT_FALSE(headless.CancelRequested());
}

TEST(UserInterfaceRoutines, OffTheGuiThreadQuestionsGetTheSafeAnswerAndNoticesWaitForTheGuiThread)
{
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("Device lost", mrOk, mtError);
    // Starts as true so that the false below has to come from the worker's call. The question is
    // not among the expectations, so showing it would fail the test as well.
    bool confirmed = true;
    std::thread worker([&] {
        confirmed = ConfirmYesNo("Continue?");
        ShowErrorMessage("Device lost");
    });
    worker.join();
    EXPECT_FALSE(confirmed);
    EXPECT_TRUE(ui.Prompts().empty()); // nothing shown on the worker thread
    // The worker's notice was queued; pumping on this thread shows it and uses up the expectation.
    plat::Dispatcher::Instance().Pump();
    EXPECT_TRUE(ui.AllAnswered());
}

TEST(UserInterfaceRoutines, ProgressStepAlwaysEndsItsStep)
{
    tlv_test::ScriptedUserInterface ui;
    {
        plat::ProgressStep outer(0, "Export", "Rendering");
        {
            plat::ProgressStep inner(50, "Export", "Writing");
            EXPECT_EQ(ui.StepDepth(), 2);
        }
        EXPECT_EQ(ui.StepDepth(), 1);
    }
    EXPECT_EQ(ui.StepDepth(), 0);
}

TEST(UserInterfaceRoutines, OnlyWebAndMailLinksAreOpenable)
{
    struct Case {
        const char* url;
        bool ok;
    };
    // The scheme is compared without regard to case and must be present. A bare scheme and a line
    // break inside the address are refused too.
    const Case cases[] = {
        {"http://example.org", true}, {"HTTPS://example.org/a", true}, {"mailto:someone@example.org", true},
        {"file:///etc/passwd", false}, {"javascript:alert(1)", false}, {"example.org", false},
        {"http://", false},           {"https://a\nb", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(plat::IsOpenableUrl(c.url), c.ok);
    }
}

} // namespace
