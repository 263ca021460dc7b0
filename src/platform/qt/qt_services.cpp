#include "platform/qt/qt_services.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>

#include "platform/dispatcher.h"
#include "platform/qt/qt_canvas.h"
#include "platform/user_interface.h"

namespace plat::qt {

void InstallServices()
{
    MarkGuiThread();
    InstallCanvasFactory();
    Dispatcher::Instance().SetWaker([] {
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app, [] { Dispatcher::Instance().Pump(); }, Qt::QueuedConnection);
    });
}

void RemoveServices() { Dispatcher::Instance().SetWaker({}); }

} // namespace plat::qt
