#include <QtCore/QSocketNotifier>
#include <QtWidgets/QApplication>

#include <csignal>
#include <unistd.h>

#include <exception>
#include <string>
#include <vector>

#include "audiofiles/ui/export_dialogs.h"
#include "audiofiles/ui/format_dialogs.h"
#include "audiofiles/ui/wave_options_dialogs.h"
#include "platform/qt/qt_services.h"
#include "platform/user_interface.h"
#include "soundengine/alsa_drivers.h"
#include "soundengine/jack_audio_driver.h"
#include "soundengine/ui/sound_setup_forms.h"
#include "waveapp/editor_startup.h"
#include "waveapp/ui/wave_editor_main_form.h"
#include "waveapp/ui/sylph_splash.h"
#include "widgets/ui/widget_kit.h"

namespace {

int gEndPipe[2] = {-1, -1};

// An end signal (logout, a service manager, Ctrl+C) closes the main window as the user would,
// so that the documents, the engine and the folders are let go in order.
void CloseOnEndSignals()
{
    if (pipe(gEndPipe) != 0) return;
    auto* notifier = new QSocketNotifier(gEndPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, [notifier] {
        char byte = 0;
        if (read(gEndPipe[0], &byte, 1) != 1) return;
        notifier->setEnabled(false);
        if (TAForm_WaveEditor* form = wave::MainForm())
            form->close();
        else
            QApplication::quit();
    });
    for (int sig : {SIGTERM, SIGHUP, SIGINT})
        std::signal(sig, [](int) {
            const char byte = 1;
            [[maybe_unused]] const auto n = write(gEndPipe[1], &byte, 1);
        });
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> files(argv + 1, argv + argc);
    // A running editor takes the files; this one needs no display for that.
    if (int rc = 0; wave::HandOverToRunningEditor(files, rc)) return rc;

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ferrolyn"));
    plat::qt::InstallServices();
    kit::InitialiseWidgetKit();
    engine::RegisterAlsaDrivers();
    engine::RegisterJackAudioDriver();
    engine::InstallSetupDialogs();
    wave::ShowEditorSplash();
    wave::InstallEditorWindows();
    CloseOnEndSignals();

    int rc = 1;
    try {
        wave::InitializeEditorModules();
        files::InstallAudioFormatDialogs();
        files::InstallWaveOptionsDialogs();
        files::InstallQtDocumentExporter(wave::EditorHistoryFile());
        wave::WaveEditorSteps steps;
        steps.CreateMainWindow = wave::CreateMainForm;
        steps.SetTitle = [](const std::string& title) {
            QApplication::setApplicationName(QString::fromStdString(title));
        };
        steps.FreeSplash = wave::FreeEditorSplash;
        steps.RunMessageLoop = [] { return QApplication::exec(); };
        steps.EngineNotify = [](TSoundEngineMessage*) -> int32_t { return 1; };
        rc = wave::RunWaveEditor(steps, files);
        wave::FreeMainForm();
    } catch (const std::exception& e) {
        ShowErrorMessage(e.what());
    }
    wave::FinalizeEditorModules();
    kit::FinaliseWidgetKit();
    plat::qt::RemoveServices();
    return rc;
}
