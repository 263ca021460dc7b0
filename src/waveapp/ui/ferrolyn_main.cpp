#include <QtWidgets/QApplication>

#include <exception>
#include <string>
#include <vector>

#include "platform/qt/qt_services.h"
#include "platform/user_interface.h"
#include "soundengine/alsa_drivers.h"
#include "soundengine/jack_audio_driver.h"
#include "soundengine/ui/sound_setup_forms.h"
#include "waveapp/editor_startup.h"
#include "waveapp/ui/wave_editor_main_form.h"
#include "widgets/ui/splash_window.h"
#include "widgets/ui/widget_kit.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ferrolyn"));
    plat::qt::InstallServices();
    kit::InitialiseWidgetKit();
    engine::RegisterAlsaDrivers();
    engine::RegisterJackAudioDriver();
    engine::InstallSetupDialogs();
    wave::InstallEditorWindows();
    const std::vector<std::string> files(argv + 1, argv + argc);

    int rc = 1;
    try {
        wave::InitializeEditorModules();
        wave::EditorHooks hooks;
        hooks.CreateMainWindow = wave::CreateMainForm;
        hooks.SetTitle = [](const std::string& title) {
            QApplication::setApplicationName(QString::fromStdString(title));
        };
        hooks.FreeSplash = FreeSplashWindow;
        hooks.RunMessageLoop = [] { return QApplication::exec(); };
        hooks.EngineNotify = [](TSoundEngineMessage*) -> int32_t { return 1; };
        rc = wave::RunWaveEditor(hooks, files);
        wave::FreeMainForm();
    } catch (const std::exception& e) {
        ShowErrorMessage(e.what());
    }
    wave::FinalizeEditorModules();
    kit::FinaliseWidgetKit();
    plat::qt::RemoveServices();
    return rc;
}
