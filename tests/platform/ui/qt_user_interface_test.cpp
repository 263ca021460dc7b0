#include <gtest/gtest.h>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>

#include "modal_answerer.h"
#include "platform/dispatcher.h"
#include "platform/qt/qt_user_interface.h"

namespace {

TEST(QtUserInterface, MessageDialogReturnsTheChosenButtonsResult)
{
    plat::qt::QtUserInterface ui;
    tlv_test::ModalAnswerer answerer;
    answerer.Then([](QWidget* m) { tlv_test::ClickChild(m, "No"); })
        .Then([](QWidget* m) { QTest::keyClick(m, Qt::Key_Escape); });
    EXPECT_EQ(ui.MessageDialog("Save?", mtConfirmation, mbYesNoCancel, 0), mrNo);
    EXPECT_EQ(ui.MessageDialog("Sure?", mtConfirmation, mbYesNo, 0), mrNo);
    EXPECT_EQ(answerer.Answered(), 2);
}

TEST(QtUserInterface, AskTextCancelledKeepsTheValue)
{
    plat::qt::QtUserInterface ui;
    tlv_test::ModalAnswerer answerer;
    answerer
        .Then([](QWidget* m) {
            auto* edit = m->findChild<QLineEdit*>();
            ASSERT_NE(edit, nullptr);
            edit->setText("Strings");
            QTest::keyClick(edit, Qt::Key_Return);
        })
        .Then([](QWidget* m) { QTest::keyClick(m, Qt::Key_Escape); });
    std::string value = "Piano";
    EXPECT_TRUE(ui.AskText("Rename", "Name:", value));
    EXPECT_EQ(value, "Strings");
    EXPECT_FALSE(ui.AskText("Rename", "Name:", value));
    EXPECT_EQ(value, "Strings");
}

TEST(QtUserInterface, FiltersBecomeQtFilters)
{
    EXPECT_EQ(plat::qt::ToQtFilter("Songs|*.cmc|All files|*.*"), "Songs (*.cmc);;All files (*.*)");
    EXPECT_EQ(plat::qt::ToQtFilter("Audio|*.wav;*.aif"), "Audio (*.wav *.aif)");
}

TEST(QtDispatcher, PostedCallsRunInTheEventLoop)
{
    int ran = 0;
    plat::Dispatcher::Instance().Post(nullptr, [&] { ++ran; });
    for (int i = 0; i < 200 && ran == 0; ++i) QTest::qWait(10);
    EXPECT_EQ(ran, 1);
}

} // namespace
