#include <QtCore/QSocketNotifier>
#include <QtGui/QCursor>
#include <QtWidgets/QApplication>

#include <csignal>
#include <exception>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "app/ui/single_project.h"
#include "foundation/application.h"
#include "foundation/dde_server.h"
#include "foundation/file_associations.h"
#include "app/startup.h"
#include "platform/qt/qt_services.h"
#include "platform/user_interface.h"
#include "soundengine/alsa_drivers.h"
#include "soundengine/jack_audio_driver.h"
#include "soundengine/midi_driver.h"
#include "widgets/colour_set.h"
#include "widgets/ui/splash_window.h"
#include "widgets/ui/widget_kit.h"

namespace {

int gSignalPipe[2] = {-1, -1};
// Set when the session asked the studio to end; a request that comes during start-up, before
// the message loop runs, must still end it (quit() does nothing then).
bool gEndRequested = false;

void OnEndSignal(int)
{
    const char c = 1;
    (void)!write(gSignalPipe[1], &c, 1);
}

// A session that ends (logout, kill) closes the studio as the user would, saving its state.
void CloseOnEndSignals(QApplication& app)
{
    if (pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
        char c;
        while (read(gSignalPipe[0], &c, 1) > 0) {
        }
        gEndRequested = true;
        QApplication::closeAllWindows();
        QApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

plat::StartupHooks StudioHooks()
{
    plat::StartupHooks hooks;
    hooks.SetTitle = [](const std::string& title) { QApplication::setApplicationName(QString::fromStdString(title)); };
    hooks.SetBusyCursor = [](bool busy) {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    };
    hooks.StartSingleProject = StartSingleProject;
    hooks.StopSingleProject = StopSingleProject;
    hooks.RunMessageLoop = [] { return gEndRequested ? 0 : QApplication::exec(); };
    hooks.EngineNotify = ProjectEngineNotify;
    hooks.FreeSplash = FreeSplashWindow;
    return hooks;
}

} // namespace

int main(int argc, char** argv)
{
    // The association's command: a running studio takes the files, else this one starts.
    std::vector<char*> args(argv, argv + argc);
    if (argc >= 3 && std::string(argv[1]) == kDdeOpenSwitch) {
        const std::vector<std::string> files(argv + 3, argv + argc);
        if (!files.empty() && OfferFilesToRunningInstance(argv[2], files)) return 0;
        args.erase(args.begin() + 1, args.begin() + 3);
    }
    int count = int(args.size());
    args.push_back(nullptr);

    QApplication app(count, args.data());
    QApplication::setApplicationName(QStringLiteral("Tolvane"));
    plat::qt::InstallServices();
    plat::InitialiseWidgetKit();
    ShowSplashWindow();
    CloseOnEndSignals(app);
    plat::Hooks().CreateGlobalColors = CreateGlobalColors;
    plat::Hooks().FreeGlobalColors = FreeGlobalColors;
    plat::RegisterAlsaDrivers();
    plat::RegisterJackAudioDriver();
    plat::RegisterSystemMidiDriver();

    int rc = 1;
    try {
        InitializeModules();
        rc = plat::RunStudio(StudioHooks());
    } catch (const std::exception& e) {
        ShowErrorMessage(e.what());
    }
    try {
        FinalizeModules();
    } catch (const std::exception& e) {
        ShowErrorMessage(e.what());
        rc = 1;
    }
    plat::FinaliseWidgetKit();
    plat::qt::RemoveServices();
    return rc;
}
