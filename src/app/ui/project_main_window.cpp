#include "app/ui/project_main_window.h"

#include <QtCore/QMetaObject>

#include "app/ui/main_window.h"
#include "audiofiles/ui/wave_editor_form.h"
#include "foundation/application.h"
#include "plugins/ui/dsp_editor_window.h"
#include "rack/ui/card_editor_hooks.h"
#include "rack/ui/output_windows.h"
#include "seqtools/ui/arrangement_dialogs.h"
#include "seqtools/ui/option_windows.h"
#include "seqtools/ui/song_dialog_hooks.h"
#include "seqtools/ui/track_dialogs.h"
#include "song/sequencer.h"
#include "song/sequencer_tracks.h"
#include "spmodules/module_hooks.h"
#include "spmodules/ui/designer_colours_dialog.h"

namespace app {

void InstallProjectWindowHooks()
{
    // The song's audio files open in the built-in wave editor window.
    files::InstallWaveEditorForms();
    tools::InstallArrangementDialogs();
    tools::ui::InstallOptionWindows();
    cards::InstallEditorWindows();
    rack::ui::InstallCardEditorCommands();
    rack::ui::InstallOutputWindows();
    spm::ui::InstallDesignerColoursDialog();
    // Window messages to the main window arrive as its view messages, on the GUI thread.
    spm::Hooks().MainWindowMessage = [](int32_t Message, int32_t WParam, int32_t LParam) {
        TAForm_Main* main = ActiveMainWindow();
        if (!main) return;
        QMetaObject::invokeMethod(
            main, [main, Message, WParam, LParam] { main->ViewMessage(uint32_t(Message), WParam, LParam); },
            Qt::QueuedConnection);
    };
    Hooks().CreateMainWindow = [](TMirelProject& Project, bool ApplicationMainForm) -> std::unique_ptr<ProjectWindow> {
        // The song's own dialogs: its tracks' new plug-in card, settings, new project, record
        // options and SoundFont window.
        if (Project.Sequencer() && Project.TrackMaster()) {
            tools::InstallNewPluginTrackDialog(Project.Sequencer()->Tracks(), *Project.TrackMaster());
            tools::InstallSongDialogs(*Project.Sequencer(), *Project.TrackMaster());
        }
        return std::make_unique<TAForm_Main>(Project, ApplicationMainForm);
    };
    Hooks().ShowRackWindow = [](TSynth&) {
        if (TAForm_Main* main = ActiveMainWindow()) main->ShowRackWindowNow();
    };
}

} // namespace app
