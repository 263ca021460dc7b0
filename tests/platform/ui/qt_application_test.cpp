#include <gtest/gtest.h>

#include <csignal>
#include <stdexcept>

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>

#include "platform/qt/qt_application.h"
#include "scripted_user_interface.h"

// The test main makes the programs' application, as the studio's and the editor's do.
TEST(QtApplication, AFailedCommandIsShownAndTheLoopKeepsRunning)
{
    ASSERT_NE(dynamic_cast<plat::qt::Application*>(QCoreApplication::instance()), nullptr);
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("Stream write error", mrOk, mtError);
    int after = 0;
    QTimer::singleShot(0, [] { throw std::runtime_error("Stream write error"); });
    QTimer::singleShot(0, [&after] { ++after; });
    for (int i = 0; i < 100 && after == 0; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(after, 1);
    EXPECT_TRUE(ui.AllAnswered());
}

// A file-size limit must give the writer its error, not end the program.
TEST(QtApplication, AFileSizeLimitDoesNotEndTheProgram)
{
    struct sigaction now {};
    ASSERT_EQ(sigaction(SIGXFSZ, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, SIG_IGN);
}
