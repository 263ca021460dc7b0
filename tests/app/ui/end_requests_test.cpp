#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtGui/QCloseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QMessageBox>

#include <csignal>

#include "app/ui/end_requests.h"
#include "modal_answerer.h"

namespace {

// Refuses to close, as the progress window does while a step runs.
class StubbornWindow : public QWidget {
protected:
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

TEST(EndRequest, ASignalEndsOpenModalLoopsAndTheOnesOpenedAfterIt)
{
    app::CloseOnEndSignals(*qobject_cast<QApplication*>(QCoreApplication::instance()));
    // The tests after this one run in the same process.
    struct Forget {
        ~Forget() { kit::ForgetEndRequest(); }
    } forget;
    tlv_test::ModalAnswerer watchdog; // a box left open fails the test
    StubbornWindow stubborn;
    stubborn.show();

    QDialog outer;
    QMessageBox inner(QMessageBox::Information, "Information", "System sound devices have changed");
    inner.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole); // no escape button
    int innerResult = -1;
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [] { std::raise(SIGTERM); });
        innerResult = inner.exec();
    });
    EXPECT_EQ(outer.exec(), QDialog::Rejected);
    EXPECT_NE(innerResult, -1);
    EXPECT_EQ(inner.clickedButton(), nullptr);
    EXPECT_TRUE(app::EndRequested());

    // A box that a later start-up step opens closes at once with its cancel answer.
    QDialog later;
    EXPECT_EQ(later.exec(), QDialog::Rejected);
    EXPECT_EQ(watchdog.Answered(), 0);
}

} // namespace
