#include "platform/qt/qt_services.h"

#include <memory>

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>

#include "platform/dispatcher.h"
#include "platform/qt/qt_canvas.h"
#include "platform/qt/qt_user_interface.h"

namespace plat::qt {

namespace {
std::unique_ptr<QtUserInterface> gUi;
} // namespace

void InstallServices()
{
    MarkGuiThread();
    InstallCanvasFactory();
    Dispatcher::Instance().SetWaker([] {
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, [] { Dispatcher::Instance().Pump(); }, Qt::QueuedConnection);
    });
    gUi = std::make_unique<QtUserInterface>();
    InstallUserInterface(gUi.get());
}

void RemoveServices()
{
    Dispatcher::Instance().SetWaker({});
    InstallUserInterface(nullptr);
    gUi.reset();
}

} // namespace plat::qt
