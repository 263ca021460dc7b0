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
    if (modal != current_) {
        current_ = modal;
        waitedMs_ = 0;
        if (!answers_.empty()) {
            Answer answer = std::move(answers_.front());
            answers_.pop_front();
            ++answered_;
            answer(modal);
            return;
        }
    }
    waitedMs_ += kPollMs;
    if (waitedMs_ >= watchdogMs_) {
        ADD_FAILURE() << "modal \"" << modal->windowTitle().toStdString() << "\" left open; closed by the watchdog";
        if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->done(2);
        else modal->close();
        waitedMs_ = 0;
    }
}

void ClickChild(QWidget* root, const char* objectName)
{
    auto* button = root->findChild<QAbstractButton*>(QString::fromUtf8(objectName));
    if (!button) {
        ADD_FAILURE() << "no button \"" << objectName << "\" in " << root->windowTitle().toStdString();
        return;
    }
    button->click();
}

} // namespace tlv_test
