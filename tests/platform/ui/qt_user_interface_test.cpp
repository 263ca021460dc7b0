/*
 * Drives the real Qt file choosers through QtUserInterface, with ModalAnswerer typing into each
 * dialog as it opens, and checks the returned paths. Two smaller cases cover the filter text
 * handed to Qt and calls posted to the dispatcher.
 */
#include <filesystem>

#include <gtest/gtest.h>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>

#include "modal_answerer.h"
#include "platform/dispatcher.h"
#include "platform/qt/qt_user_interface.h"
#include "test_files.h"

namespace {

// The dialogs belong to the widget kit; the choosers are what is tested here.
class ChoosersOnly : public plat::qt::QtUserInterface {
public:
    // Fixed replies, so that no dialog other than a chooser can open and wait for an answer.
    TModalResult MessageDialog(const std::string&, TMsgDlgType, TMsgDlgButtons, int32_t) override { return mrCancel; }
    bool AskText(const std::string&, const std::string&, std::string&) override { return false; }
    void BeginStep(int32_t, const std::string&, const std::string&, const std::string&, int32_t) override {}
    void Progress(int32_t, const std::string&) override {}
    void EndStep() override {}
    bool CancelRequested() override { return false; }
};

// Types a path into the open chooser and accepts it.
void TypePath(QWidget* modal, const std::string& path)
{
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    // This is the object name of the name field in Qt's own file dialog; a native system dialog
    // has no such child, and the test would stop at the assertion below.
    auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(edit, nullptr);
    edit->setText(QString::fromStdString(path));
    QTest::keyClick(edit, Qt::Key_Return);
}

TEST(QtUserInterface, ChoosersReturnThePickedPathAndCancelKeepsTheOld)
{
    tlv_test::TempDir dir;
    const std::string sub = dir.Path() + "/Samples";
    // The folder must exist before the chooser can accept it.
    std::filesystem::create_directory(sub);
    ChoosersOnly ui;
    tlv_test::ModalAnswerer answerer;
    // The answers are lined up first because each Choose call blocks in its modal loop until its
    // dialog closes. Their order has to match the calls below: pick a folder, cancel, name a file.
    answerer.Then([&](QWidget* m) { TypePath(m, sub); })
        .Then([](QWidget* m) { QTest::keyClick(m, Qt::Key_Escape); })
        .Then([&](QWidget* m) { TypePath(m, dir.Path() + "/take.wav"); });

    std::string folder = dir.Path();
    EXPECT_TRUE(ui.ChooseFolder("Folder", folder));
    EXPECT_EQ(std::filesystem::path(folder), std::filesystem::path(sub));
    // Cancelled with Escape: the call returns false and folder still holds the path picked before.
    EXPECT_FALSE(ui.ChooseFolder("Folder", folder));
    EXPECT_EQ(std::filesystem::path(folder), std::filesystem::path(sub));

    plat::FileDialogOptions options;
    options.title = "Save";
    options.initialDir = dir.Path();
    options.filter = "Wave|*.wav";
    std::string file;
    EXPECT_TRUE(ui.ChooseSaveFile(options, file));
    EXPECT_EQ(std::filesystem::path(file), std::filesystem::path(dir.Path() + "/take.wav"));
    EXPECT_EQ(answerer.Answered(), 3);
}

TEST(QtUserInterface, FiltersBecomeQtFilters)
{
    // The input alternates name and pattern, split by bars. Each pair becomes "name (pattern)",
    // pairs are joined by ";;", and semicolons within a pattern turn into spaces, as in "*.wav
    // *.aif".
    EXPECT_EQ(plat::qt::ToQtFilter("Songs|*.cmc|All files|*.*"), "Songs (*.cmc);;All files (*.*)");
    EXPECT_EQ(plat::qt::ToQtFilter("Audio|*.wav;*.aif"), "Audio (*.wav *.aif)");
}

TEST(QtDispatcher, PostedCallsRunInTheEventLoop)
{
    int ran = 0;
    plat::Dispatcher::Instance().Post(nullptr, [&] { ++ran; });
    // qWait runs the event loop, which is what delivers the posted call. The loop ends once it has
    // run and gives up after 200 waits of 10 ms, about two seconds.
    for (int i = 0; i < 200 && ran == 0; ++i)
        QTest::qWait(10);
    EXPECT_EQ(ran, 1);
}

} // namespace
