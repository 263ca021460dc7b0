#pragma once

#include <deque>
#include <functional>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

namespace tlv_test {

// Answers modal dialogs opened by exec() paths: each modal that appears gets the next
// answer (click a button by object name, press Escape, fill an edit...). A modal still up
// five seconds after it appeared is closed with result 2 and fails the test.
class ModalAnswerer : public QObject {
public:
    using Answer = std::function<void(QWidget* modal)>;

    explicit ModalAnswerer(int watchdogMs = 5000);
    ~ModalAnswerer() override;

    ModalAnswerer& Then(Answer answer);
    int Answered() const { return answered_; }

private:
    void Poll();

    QTimer timer_;
    std::deque<Answer> answers_;
    QPointer<QWidget> current_;
    int waitedMs_ = 0;
    int watchdogMs_;
    int answered_ = 0;
};

// Clicks the child with this object name (a Qt button, or any widget with a mouse click);
// fails the test when there is none.
void ClickChild(QWidget* root, const char* objectName);

} // namespace tlv_test
