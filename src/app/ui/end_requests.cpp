#include "app/ui/end_requests.h"

#include <QtCore/QEvent>
#include <QtCore/QSocketNotifier>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>

#include <csignal>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

#include "app/startup.h"

namespace app {

namespace {

int gSignalPipe[2] = {-1, -1};
bool gEndRequested = false;
bool gSessionWindowsOpen = false;

void OnEndSignal(int)
{
    const char c = 1;
    (void)!write(gSignalPipe[1], &c, 1);
}

// Cancels a modal dialog from inside its own loop, so that its exec() returns.
void CancelModal(QDialog* dialog)
{
    QTimer::singleShot(0, dialog, [dialog] {
        if (dialog->isVisible()) dialog->reject();
    });
}

// After an end request, every modal dialog that shows is cancelled at once.
class ModalCanceller : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (gEndRequested && event->type() == QEvent::Show)
            if (auto* dialog = qobject_cast<QDialog*>(watched); dialog && dialog->isModal()) CancelModal(dialog);
        return false;
    }
};

void ExitAfterLostDisplay()
{
    if (!gSessionWindowsOpen) return;
    gSessionWindowsOpen = false;
    // The toolkit's exit from deep inside its loop: the main block never resumes, so its
    // ending runs here, without the windows, and the process ends before static teardown.
    try {
        app::EndStudioWithoutWindows();
        FinalizeModules();
    } catch (...) {
    }
    std::_Exit(1);
}

} // namespace

void RequestEnd()
{
    gEndRequested = true;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible() && dialog->isModal())
            CancelModal(dialog);
    QTimer::singleShot(0, qApp, [] {
        QApplication::closeAllWindows();
        QApplication::quit();
    });
}

bool EndRequested() { return gEndRequested; }

void CloseOnEndSignals(QApplication& app)
{
    app.installEventFilter(new ModalCanceller(&app));
    if (pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
        char c;
        while (read(gSignalPipe[0], &c, 1) > 0) {
        }
        RequestEnd();
    });
    struct sigaction action {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

void EndCleanlyOnLostDisplay()
{
    gSessionWindowsOpen = true;
    std::atexit(ExitAfterLostDisplay);
}

void SessionWindowsClosed() { gSessionWindowsOpen = false; }

} // namespace app
