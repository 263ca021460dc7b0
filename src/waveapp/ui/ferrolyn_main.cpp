#include <QtWidgets/QApplication>
#include <QtWidgets/QMainWindow>

#include "platform/qt/qt_services.h"
#include "widgets/ui/widget_kit.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ferrolyn"));
    plat::qt::InstallServices();
    kit::InitialiseWidgetKit();

    QMainWindow window;
    window.setObjectName(QStringLiteral("MainForm"));
    window.setWindowTitle(QStringLiteral("Ferrolyn"));
    window.resize(800, 500);
    window.show();

    const int rc = QApplication::exec();
    kit::FinaliseWidgetKit();
    plat::qt::RemoveServices();
    return rc;
}
