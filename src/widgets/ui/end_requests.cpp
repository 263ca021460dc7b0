/*
 * Turns end signals into an orderly close inside Qt's event loop. The handler writes a byte to a
 * pipe, a socket notifier reads it in the loop, and RequestEnd then cancels modal dialogs, closes
 * the windows and quits. gEndRequested carries the request to dialogs shown later and to a loop
 * that has not started.
 */
#include "widgets/ui/end_requests.h"

#include <QtCore/QEvent>
#include <QtCore/QSocketNotifier>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>

#include <csignal>

#include <fcntl.h>
#include <unistd.h>

#include "platform/exit_deadline.h"

namespace kit {

namespace {

int gSignalPipe[2] = {-1, -1};
bool gEndRequested = false;

void OnEndSignal(int)
{
    // Counted from here: the window thread may be the one that does not answer.
    plat::BeginEnd();
    // Qt's event functions may not be called from a signal handler, but write() may. The pipe does
    // not block, and a byte lost to a full pipe does not matter, since one waiting byte is enough.
    const char c = 1;
    (void)!write(gSignalPipe[1], &c, 1);
}

// Cancels a modal dialog from inside its own loop, so that its exec() returns.
void CancelModal(QDialog* dialog)
{
    // The dialog is the timer's context, so the call is dropped if the dialog is deleted first.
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

} // namespace

void RequestEnd()
{
    gEndRequested = true;
    plat::BeginEnd();
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible() && dialog->isModal())
            CancelModal(dialog);
    QTimer::singleShot(0, qApp, [] {
        QApplication::closeAllWindows();
        QApplication::quit();
    });
}

bool EndRequested() { return gEndRequested; }

void ForgetEndRequest()
{
    gEndRequested = false;
    plat::EndDone();
}

// quit() has no effect before exec(), so the flag is what stops a loop that has not started.
int RunEventLoop() { return gEndRequested ? 0 : QApplication::exec(); }

void CloseOnEndSignals(QApplication& app)
{
    app.installEventFilter(new ModalCanceller(&app));
    if (pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
        char c;
        // Three signals that arrive before the loop gets here leave three bytes; draining them all
        // makes one RequestEnd.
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

} // namespace kit
