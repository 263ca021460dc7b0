#include "widgets/ui/splash_give_way.h"

#include <gtest/gtest.h>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtTest/QTest>

#include "modal_answerer.h"
#include "widgets/ui/message_dialog.h"
#include "widgets/ui/splash_window.h"

namespace {

using tlv_test::ModalAnswerer;

// Lets the deferred return of the splash run.
void Settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

class SplashGiveWay : public ::testing::Test {
protected:
    void SetUp() override
    {
        ShowSplashWindow();
        ASSERT_NE(AForm_MirelSplash, nullptr);
        splash = AForm_MirelSplash;
        Settle();
        ASSERT_TRUE(splash->isVisible());
    }
    void TearDown() override { FreeSplashWindow(); }

    QWidget* splash = nullptr;
};

TEST_F(SplashGiveWay, HidesUnderAMessageBoxAndComesBackAfterIt)
{
    bool hiddenWhileAsked = false;
    ModalAnswerer answerer;
    answerer.Then([&](QWidget* modal) {
        hiddenWhileAsked = !splash->isVisible();
        tlv_test::ClickChild(modal, "OK");
    });
    EXPECT_EQ(ExecuteMessageDialog("The data folder is missing.", mtInformation, mbOK, 0), mrOk);
    EXPECT_EQ(answerer.Answered(), 1);
    EXPECT_TRUE(hiddenWhileAsked);
    Settle();
    EXPECT_TRUE(splash->isVisible());
}

TEST_F(SplashGiveWay, StaysHiddenUntilTheLastOfNestedDialogsCloses)
{
    bool hiddenInOuter = false, hiddenAfterInner = false;
    ModalAnswerer answerer;
    answerer
        .Then([&](QWidget* outer) {
            hiddenInOuter = !splash->isVisible();
            // The outer dialog asks a second question before it closes.
            QTimer::singleShot(0, outer, [&, outer] {
                ExecuteMessageDialog("Second question", mtConfirmation, mbYesNo, 0);
                Settle();
                hiddenAfterInner = !splash->isVisible();
                tlv_test::ClickChild(outer, "OK");
            });
        })
        .Then([](QWidget* inner) { tlv_test::ClickChild(inner, "Yes"); });
    ExecuteMessageDialog("First question", mtInformation, mbOK, 0);
    EXPECT_EQ(answerer.Answered(), 2);
    EXPECT_TRUE(hiddenInOuter);
    EXPECT_TRUE(hiddenAfterInner);
    Settle();
    EXPECT_TRUE(splash->isVisible());
}

TEST_F(SplashGiveWay, AModelessWindowLeavesItShown)
{
    QDialog modeless;
    modeless.setModal(false);
    modeless.show();
    Settle();
    EXPECT_TRUE(splash->isVisible());
    modeless.hide();
    Settle();
    EXPECT_TRUE(splash->isVisible());
}

} // namespace
