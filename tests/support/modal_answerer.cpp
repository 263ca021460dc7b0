/*
 * Answers modal dialogs from a timer, because the test's own code is blocked inside exec() while
 * one is open. Poll compares the active modal widget with the one seen last: a new one takes the
 * next queued answer, and one that stays open runs down the watchdog. Answers are used in the
 * order Then queued them, and any left over at destruction fail the test.
 */
#include "modal_answerer.h"

#include <gtest/gtest.h>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>

namespace tlv_test {

namespace {
constexpr int kPollMs = 10;
}

ModalAnswerer::ModalAnswerer(int watchdogMs) : watchdogMs_(watchdogMs)
{
    timer_.setInterval(kPollMs);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
    timer_.start();
}

ModalAnswerer::~ModalAnswerer()
{
    timer_.stop();
    if (!answers_.empty()) ADD_FAILURE() << answers_.size() << " modal answer(s) never used";
}

ModalAnswerer& ModalAnswerer::Then(Answer answer)
{
    answers_.push_back(std::move(answer));
    return *this;
}

void ModalAnswerer::Poll()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) {
        current_ = nullptr;
        waitedMs_ = 0;
        return;
    }
    // current_ is a QPointer, so it turns null when its dialog is destroyed, and a later dialog at
    // the same address still counts as new.
    if (modal != current_) {
        current_ = modal;
        waitedMs_ = 0;
        if (!answers_.empty()) {
            Answer answer = std::move(answers_.front());
            // Removed before it runs, so the answer may queue more with Then.
            answers_.pop_front();
            ++answered_;
            answer(modal);
            return;
        }
    }
    // Time is counted in polls, not by a clock: 5000 ms is 500 ticks.
    waitedMs_ += kPollMs;
    if (waitedMs_ >= watchdogMs_) {
        ADD_FAILURE() << "modal \"" << modal->windowTitle().toStdString() << "\" left open; closed by the watchdog";
        // 2 is neither Rejected (0) nor Accepted (1).
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->done(2);
        else
            modal->close();
        waitedMs_ = 0;
    }
}

void ClickChild(QWidget* root, const char* objectName)
{
    const QString name = QString::fromUtf8(objectName);
    if (auto* button = root->findChild<QAbstractButton*>(name)) {
        button->click();
        return;
    }
    // The kit's own buttons are painted widgets: click them as the user would.
    if (auto* widget = root->findChild<QWidget*>(name)) {
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        return;
    }
    ADD_FAILURE() << "no button \"" << objectName << "\" in " << root->windowTitle().toStdString();
}

} // namespace tlv_test
