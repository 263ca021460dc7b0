/*
 * Wraps the delivery of every event, so that an exception from a handler is logged and shown
 * instead of unwinding through Qt's event loop.
 */
#include "platform/qt/qt_application.h"

#include <csignal>
#include <exception>

#include "platform/log.h"
#include "platform/user_interface.h"

namespace plat::qt {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) { std::signal(SIGXFSZ, SIG_IGN); }

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        plat::LogLine(std::string("A command failed: ") + e.what());
        ShowErrorMessage(e.what());
    } catch (...) {
        plat::LogLine("A command failed with an unknown error");
        ShowErrorMessage("The command failed.");
    }
    // The handler gave no result, so the event is reported as not handled.
    return false;
}

} // namespace plat::qt
