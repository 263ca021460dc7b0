#include <QtCore/QTimer>
#include <QtWidgets/QApplication>

#include <exception>
#include <string>
#include <functional>
#include <vector>

#include "audiofiles/document_recovery.h"
#include "audiofiles/ui/export_dialogs.h"
#include "audiofiles/ui/extended_file_dialogs.h"
#include "audiofiles/ui/format_dialogs.h"
#include "audiofiles/ui/wave_options_dialogs.h"
#include "audiofiles/wave_files_manager.h"
#include "foundation/application_hooks.h"
#include "foundation/help_topics.h"
#include "platform/qt/qt_services.h"
#include "platform/user_interface.h"
#include "plugins/ui/dsp_editor_window.h"
#include "soundengine/alsa_drivers.h"
#include "soundengine/jack_audio_driver.h"
#include "soundengine/ui/sound_setup_forms.h"
#include "themes/theme.h"
#include "waveapp/editor_startup.h"
#include "waveapp/ui/ferrolyn_program.h"
#include "waveapp/ui/wave_editor_main_form.h"
#include "waveapp/ui/sylph_splash.h"
#include "widgets/ui/end_requests.h"
#include "widgets/ui/widget_kit.h"

namespace wave {

int RunFerrolynProgram(QApplication& app, const std::vector<std::string>& files, const FerrolynProgram& program)
{
    QApplication::setApplicationName(QStringLiteral("Ferrolyn"));
    plat::qt::InstallServices();
    kit::InitialiseWidgetKit();
    // The effect cards' editors draw with the same built-in themes as in the studio; their
    // pictures decode through the user interface installed above.
    themes::InitializeThemes();
    engine::RegisterAlsaDrivers();
    engine::RegisterJackAudioDriver();
    engine::InstallSetupDialogs();
    wave::ShowEditorSplash();
    wave::InstallEditorWindows();
    cards::InstallEditorWindows();
    fnd::Hooks().HelpViewer = fnd::OpenHelpPage;
    // Closing every window closes the main one as the user would, so that the documents, the
    // engine and the folders are let go in order.
    kit::CloseOnEndSignals(app);
    // The open documents' displays follow play and record positions.
    QTimer documentsTimer;
    QObject::connect(&documentsTimer, &QTimer::timeout, [] { WaveFilesManagerTimer(); });
    documentsTimer.start(kWaveFilesTimerMs);

    if (program.AfterServices) program.AfterServices();

    int rc = 1;
    try {
        wave::InitializeEditorModules();
        files::InstallAudioFormatDialogs();
        files::InstallWaveOptionsDialogs();
        files::InstallQtDocumentExporter(wave::EditorHistoryFile());
        files::InstallExtendedFileDialogs();
        wave::WaveEditorSteps steps;
        steps.CreateMainWindow = wave::CreateMainForm;
        steps.SetTitle = [](const std::string& title) {
            QApplication::setApplicationName(QString::fromStdString(title));
        };
        steps.FreeSplash = wave::FreeEditorSplash;
        steps.RunMessageLoop = program.MessageLoop ? program.MessageLoop : std::function<int()>(kit::RunEventLoop);
        steps.EngineNotify = [](TSoundEngineMessage*) -> int32_t { return 1; };
        // Ferrolyn's documents leave their unsaved edits for the next start to offer back.
        files::SetEditedWorkMarks(true);
        rc = wave::RunWaveEditor(steps, files);
        wave::FreeMainForm();
        files::SetEditedWorkMarks(false);
    } catch (const std::exception& e) {
        ShowErrorMessage(e.what());
    }
    wave::FinalizeEditorModules();
    themes::FinalizeThemes();
    kit::FinaliseWidgetKit();
    plat::qt::RemoveServices();
    return rc;
}

} // namespace wave
