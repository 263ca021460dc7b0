#include "app/ui/main_window.h"

#include "foundation/application.h"
#include "foundation/dde_server.h"

namespace app {

namespace {

// Main windows open at this size until they remember their own.
constexpr int kInitialWidth = 1024;
constexpr int kInitialHeight = 700;

} // namespace

EmptyMainWindow::EmptyMainWindow(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Tolvane"));
    resize(kInitialWidth, kInitialHeight);
}

EmptyMainWindow::~EmptyMainWindow()
{
    if (DdeFileServer) DdeFileServer->OnCommand = nullptr;
}

void EmptyMainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (TheApplication) TheApplication->Log("Main window shown");
    if (DdeFileServer && !DdeFileServer->OnCommand) {
        DdeFileServer->OnCommand = [](TDDEFileServer&, const std::string& command) {
            if (TheApplication) TheApplication->Log("File service: " + command);
        };
        DdeFileServer->FlushPending();
    }
}

} // namespace app
