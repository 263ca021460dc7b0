#include <QtCore/QAbstractEventDispatcher>
#include <QtCore/QTimer>
#include <QtGui/QCursor>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/startup.h"
#include "app/ui/end_requests.h"
#include "app/ui/launcher_window.h"
#include "app/ui/single_project.h"
#include "app/ui/studio_program.h"
#include "app/ui/studio_steps.h"
#include "app/ui/studio_wiring.h"
#include "audiofiles/ui/export_dialogs.h"
#include "audiofiles/ui/extended_file_dialogs.h"
#include "audiofiles/ui/format_dialogs.h"
#include "audiofiles/ui/wave_editor_form.h"
#include "audiofiles/ui/wave_options_dialogs.h"
#include "audiofiles/wave_files_manager.h"
#include "dsp/ui/riff_composer_dialog.h"
#include "foundation/application.h"
#include "foundation/dde_server.h"
#include "foundation/file_associations.h"
#include "foundation/help_topics.h"
#include "platform/exit_deadline.h"
#include "platform/log.h"
#include "platform/qt/qt_services.h"
#include "platform/user_interface.h"
#include "playback/clip_play_buffer.h"
#include "plugins/ui/vst_editor_window.h"
#include "seqtools/ui/edit_dialogs.h"
#include "seqtools/ui/export_audio_dialog.h"
#include "seqtools/ui/launcher_entries.h"
#include "seqtools/ui/track_dialogs.h"
#include "song/ui/seq_waves_form.h"
#include "soundengine/alsa_drivers.h"
#include "soundengine/jack_audio_driver.h"
#include "soundengine/midi_driver.h"
#include "soundengine/ui/sound_setup_forms.h"
#include "structure/ui/design_card_windows.h"
#include "structure/ui/designer_dialog_windows.h"
#include "themes/theme.h"
#include "widgets/colour_set.h"
#include "widgets/ui/pc_key_map_form.h"
#include "widgets/ui/splash_window.h"
#include "widgets/ui/widget_kit.h"

namespace {

constexpr int kLogDrainMs = 200;
// From an end signal or the message loop's end to the process's end: time enough to write the
// recovery copy and stop the engine, not to wait for a plug-in that never returns.
constexpr std::chrono::seconds kEndBound{10};

// Start-up timing for the benchmarks only: with TLV_READY_FD=<descriptor> the line "ready" is
// written to that inherited descriptor, which is then closed, the first time the main event loop
// waits with every shown window exposed. Unset (always, outside the benchmarks): nothing.
int gReadyFd = -1;

void TakeReadyDescriptorNow()
{
    const char* value = std::getenv("TLV_READY_FD");
    if (!value) return;
    char* end = nullptr;
    const long fd = std::strtol(value, &end, 10);
    const bool valid = end != value && !*end && fd > STDERR_FILENO && fd < 1 << 20;
    unsetenv("TLV_READY_FD");
    // Programs the studio starts neither hold it nor answer it.
    if (valid && fcntl(int(fd), F_SETFD, FD_CLOEXEC) == 0) gReadyFd = int(fd);
}

void ArmReadyNotice()
{
    if (gReadyFd < 0) return;
    auto waits = std::make_shared<QMetaObject::Connection>();
    *waits = QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, [waits] {
        bool shown = false;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible()) continue;
            if (!w->windowHandle() || !w->windowHandle()->isExposed()) return;
            shown = true;
        }
        if (!shown) return;
        QObject::disconnect(*waits);
        (void)!write(gReadyFd, "ready\n", 6);
        close(std::exchange(gReadyFd, -1));
    });
}

app::StudioSteps WindowSteps()
{
    app::StudioSteps steps;
    steps.SetTitle = [](const std::string& title) { QApplication::setApplicationName(QString::fromStdString(title)); };
    steps.SetBusyCursor = [](bool busy) {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    };
    steps.StartSingleProject = StartSingleProject;
    steps.StopSingleProject = StopSingleProject;
    steps.CreatePCKeyMap = CreatePCKeyMapForm;
    // An end request during start-up came before the loop could be left.
    steps.RunMessageLoop = [] {
        ArmReadyNotice();
        return kit::RunEventLoop();
    };
    steps.CreateLauncher = app::CreateLauncher;
    steps.StopLauncher = app::StopLauncher;
    steps.EngineNotify = [](TSoundEngineMessage* m) {
        return SingleProjectMode ? ProjectEngineNotify(m) : app::LauncherEngineNotify(m);
    };
    steps.FreeSplash = FreeSplashWindow;
    steps.SetWaveFilesManagerActive = [](bool active) { SetWaveFilesManagerActive(active, &ApplicationEngineClient); };
    app::AddWindowSteps(steps);
    return steps;
}

} // namespace

namespace app {

void TakeReadyDescriptor() { TakeReadyDescriptorNow(); }

int RunStudioProgram(QApplication& app, const StudioProgram& program)
{
    QApplication::setApplicationName(QStringLiteral("Tolvane"));
    plat::qt::InstallServices();
    kit::InitialiseWidgetKit();
    // Theme pictures decode through the user interface installed above.
    themes::InitializeThemes();
    WireStudio();
    ShowSplashWindow();
    plat::WatchEnd(kEndBound);
    app::CloseOnEndSignals(app);
    app::EndCleanlyOnLostDisplay();
    // Lines that other threads logged reach the debug log from here.
    QTimer logDrain;
    QObject::connect(&logDrain, &QTimer::timeout, [] { plat::DrainLog(); });
    logDrain.start(kLogDrainMs);
    // The open audio documents' displays follow play and record positions.
    QTimer documentsTimer;
    QObject::connect(&documentsTimer, &QTimer::timeout, [] { WaveFilesManagerTimer(); });
    documentsTimer.start(kWaveFilesTimerMs);
    if (program.AfterServices) program.AfterServices();

    int rc = 1;
    try {
        InitializeModules();
        app::StudioSteps steps = WindowSteps();
        steps.MultiProject = program.MultiProject;
        if (program.MessageLoop) steps.RunMessageLoop = program.MessageLoop;
        steps.RunMessageLoop = [loop = std::move(steps.RunMessageLoop)] {
            const int result = loop();
            plat::BeginEnd();
            return result;
        };
        rc = app::RunStudio(steps);
    } catch (const std::exception& e) {
        ShowErrorMessage(e.what());
    }
    FreePCKeyMapForm();
    app::SessionWindowsClosed();
    try {
        FinalizeModules();
    } catch (const std::exception& e) {
        ShowErrorMessage(e.what());
        rc = 1;
    }
    themes::FinalizeThemes();
    kit::FinaliseWidgetKit();
    plat::qt::RemoveServices();
    plat::EndDone();
    return rc;
}

} // namespace app
