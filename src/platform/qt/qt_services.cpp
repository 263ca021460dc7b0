#include "platform/qt/qt_services.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>
#include <QtCore/QSocketNotifier>

#include <memory>

#include "platform/dispatcher.h"
#include "platform/qt/qt_canvas.h"
#include "platform/user_interface.h"

namespace plat::qt {

namespace {

// Watches the dispatcher's wake handle: posting threads only write to it, so a wake costs
// them no allocation and no lock.
std::unique_ptr<QSocketNotifier> gWakeWatch;

} // namespace

void InstallServices()
{
    MarkGuiThread();
    InstallCanvasFactory();
    gWakeWatch = std::make_unique<QSocketNotifier>(Dispatcher::Instance().WakeHandle(), QSocketNotifier::Read);
    QObject::connect(gWakeWatch.get(), &QSocketNotifier::activated, [] {
        // Pumped from a queued call rather than here, so a modal loop a call opens still pumps.
        Dispatcher::Instance().TakeWake();
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app, [] { Dispatcher::Instance().Pump(); }, Qt::QueuedConnection);
    });
}

void RemoveServices() { gWakeWatch.reset(); }

} // namespace plat::qt
