/*
 * Exercises a progress window whose steps nest: BeginStep saves what is shown and replaces it,
 * Progress updates it and may run the event loop, and EndStep brings the saved values back, hiding
 * the window after the outermost step. Escape and the close box raise a cancel request that the
 * running work has to poll. Time comes from a manual tick source where pumping is tested. The last
 * test covers the splash window, a separate global object that is shown, closed and then freed.
 */
#include "widgets/ui/progress_dialog.h"

#include <gtest/gtest.h>
#include <QtCore/QCoreApplication>
#include <QtGui/QCloseEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtTest/QTest>

#include "widgets/tick_source.h"
#include "widgets/ui/anim_controls.h"
#include "widgets/ui/label_3d.h"
#include "widgets/ui/splash_window.h"

namespace {

// A snapshot of what a step can change, in the order of BeginStep's arguments. Fields are compared
// one by one so that a failure names the value that differs.
struct Shown {
    int32_t position;
    std::string caption, task, status;
    int32_t interval;
};

Shown Read(TkvProg& p)
{
    return {p.prog->Position(), p.windowTitle().toStdString(), p.Task(), p.Status(), p.Interval()};
}

void ExpectShown(TkvProg& p, const Shown& s)
{
    const Shown now = Read(p);
    EXPECT_EQ(now.position, s.position);
    EXPECT_EQ(now.caption, s.caption);
    EXPECT_EQ(now.task, s.task);
    EXPECT_EQ(now.status, s.status);
    EXPECT_EQ(now.interval, s.interval);
}

TEST(ProgressDialog, NestedStepsRestoreExactly)
{
    TkvProg p;
    const Shown initial = Read(p);
    p.BeginStep(50, "File Search", "Locating File", "", 0);
    p.Progress(60, "disk 1");
    // Taken after Progress, so EndStep has to restore the position reached and not the 50 the step
    // began with.
    const Shown outer = Read(p);
    p.BeginStep(0, "Converting Bits", "Converting", "block", 250);
    EXPECT_TRUE(p.isVisible());
    ExpectShown(p, {0, "Converting Bits", "Converting", "block", 250});
    p.Progress(40, "half");
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&p));
    p.EndStep();
    ExpectShown(p, outer);
    EXPECT_TRUE(p.isVisible());
    p.EndStep();
    ExpectShown(p, initial);
    EXPECT_FALSE(p.isVisible());
    // Unmatched: nothing happens, and the next step shows again.
    p.EndStep();
    // The extra EndStep must not unbalance the nesting, or this step would not count as outermost
    // and the window would stay hidden.
    p.BeginStep(1, "a", "b", "c", 0);
    EXPECT_TRUE(p.isVisible());
    p.EndStep();
    EXPECT_FALSE(p.isVisible());
}

TEST(ProgressDialog, PositionClamps)
{
    TkvProg p;
    p.BeginStep(0, "c", "t", "", 0);
    p.Progress(150, "");
    EXPECT_EQ(p.prog->Position(), 100);
    p.Progress(-5, "");
    EXPECT_EQ(p.prog->Position(), 0);
    p.EndStep();
}

TEST(ProgressDialog, EscapeAndCloseBoxRequestCancel)
{
    TkvProg p;
    p.BeginStep(0, "c", "t", "", 0);
    EXPECT_FALSE(p.CancelRequested());
    QTest::keyClick(&p, Qt::Key_F4);
    EXPECT_FALSE(p.CancelRequested());
    EXPECT_TRUE(p.isVisible());
    // Escape sets a flag and no more; the window stays up until the work notices and ends its
    // step.
    QTest::keyClick(&p, Qt::Key_Escape);
    EXPECT_TRUE(p.CancelRequested());
    EXPECT_TRUE(p.isVisible());
    // A nested step keeps the request; a new outermost step clears it.
    p.BeginStep(0, "inner", "t", "", 0);
    EXPECT_TRUE(p.CancelRequested());
    p.EndStep();
    p.EndStep();
    p.BeginStep(0, "next", "t", "", 0);
    EXPECT_FALSE(p.CancelRequested());
    QCloseEvent close;
    QCoreApplication::sendEvent(&p, &close);
    // A close event starts out accepted, so false here means the dialog refused it, which is what
    // keeps the window open.
    EXPECT_FALSE(close.isAccepted());
    EXPECT_TRUE(p.isVisible());
    EXPECT_TRUE(p.CancelRequested());
    p.EndStep();
}

TEST(ProgressDialog, PumpsByTheStepInterval)
{
    kit::ManualTickSource tick;
    TkvProg p;
    int ran = 0;
    // A queued call runs only when the dialog pumps.
    auto progressPumped = [&](int32_t position) {
        const int before = ran;
        // A queued call waits for the event loop, so a changed counter right after Progress means
        // that Progress pumped.
        QMetaObject::invokeMethod(
            qApp, [&] { ++ran; }, Qt::QueuedConnection);
        p.Progress(position, "");
        const bool pumped = ran != before;
        QCoreApplication::processEvents(); // leave nothing for the next check
        return pumped;
    };
    p.BeginStep(0, "c", "t", "", 1000);
    tick.Advance(2000);
    EXPECT_TRUE(progressPumped(1));
    tick.Advance(500);
    EXPECT_FALSE(progressPumped(2));
    // 500 + 499 is 999 ms since the last pump, still too few; 2 ms more makes 1001. Calls that do
    // not pump do not restart the count.
    tick.Advance(499);
    EXPECT_FALSE(progressPumped(3));
    tick.Advance(2);
    EXPECT_TRUE(progressPumped(4));
    // With -1 even a call at an unchanged time pumps, since 0 ms elapsed is already more than the
    // interval.
    p.BeginStep(0, "every call", "t", "", -1);
    EXPECT_TRUE(progressPumped(5));
    EXPECT_TRUE(progressPumped(6));
    p.EndStep();
    EXPECT_EQ(p.Interval(), 1000);
    tick.Advance(1);
    EXPECT_FALSE(progressPumped(7));
    p.BeginStep(0, "zero", "t", "", 0);
    EXPECT_TRUE(progressPumped(8)); // 1 ms since the last pump
    // With interval 0 some time must have passed: 0 ms is not enough, 1 ms is.
    EXPECT_FALSE(progressPumped(9));
    tick.Advance(1);
    EXPECT_TRUE(progressPumped(10));
    p.EndStep();
    p.EndStep();
}

TEST(ProgressDialog, GlobalInstanceIsMadeOnFirstUse)
{
    TkvProg& a = kvProg();
    EXPECT_EQ(&a, &kvProg());
    EXPECT_EQ(a.windowTitle(), QStringLiteral("Progress"));
    kit::FreeProgressDialog();
}

TEST(SplashWindow, ShowsAboveTheCentreAndGoes)
{
    ShowSplashWindow();
    ASSERT_NE(AForm_MirelSplash, nullptr);
    TAForm_MirelSplash& s = *AForm_MirelSplash;
    const QRect screen = QApplication::primaryScreen()->geometry();
    EXPECT_EQ(s.x(), (screen.width() - s.width()) / 2);
    // Centred, then raised by its own height plus 8: on a screen 1000 high, a window 200 high goes
    // to 400 - 208 = 192.
    EXPECT_EQ(s.y(), (screen.height() - s.height()) / 2 - (s.height() + 8));
    EXPECT_EQ(s.lbl1->Caption(), "TOLVANE");
    EXPECT_TRUE(s.isVisible());
    // Read again after close(), which must leave the window and its animation alive;
    // FreeSplashWindow destroys them, and s dangles after that.
    TSquaresAnim* anim = s.SquaresAnim1;
    s.close();
    EXPECT_EQ(anim->FrameRate(), 4000);
    FreeSplashWindow();
    EXPECT_EQ(AForm_MirelSplash, nullptr);
}

} // namespace
