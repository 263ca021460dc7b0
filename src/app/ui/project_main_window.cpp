#include "app/ui/project_main_window.h"

#include "app/ui/main_window.h"
#include "foundation/application.h"
#include "seqtools/ui/song_dialog_hooks.h"
#include "seqtools/ui/track_dialogs.h"
#include "song/sequencer.h"
#include "song/sequencer_tracks.h"

namespace app {

EmptyProjectWindow::EmptyProjectWindow(bool ApplicationMainForm)
    : window_(std::make_unique<EmptyMainWindow>()), applicationMainForm_(ApplicationMainForm)
{
    if (applicationMainForm_ && TheApplication) TheApplication->MainForm = window_.get();
}

EmptyProjectWindow::~EmptyProjectWindow()
{
    if (TheApplication && TheApplication->MainForm == window_.get()) TheApplication->MainForm = nullptr;
}

void EmptyProjectWindow::BringToFront()
{
    window_->raise();
    window_->activateWindow();
}

void EmptyProjectWindow::ShowWindow() { window_->show(); }

void* EmptyProjectWindow::Form() { return window_.get(); }

void InstallProjectWindowHooks()
{
    Hooks().CreateMainWindow = [](TMirelProject& Project, bool ApplicationMainForm) -> std::unique_ptr<ProjectWindow> {
        // The song's own dialogs: its tracks' new plug-in card, settings, new project, record
        // options and SoundFont window.
        if (Project.Sequencer() && Project.TrackMaster()) {
            tools::InstallNewPluginTrackDialog(Project.Sequencer()->Tracks(), *Project.TrackMaster());
            tools::InstallSongDialogs(*Project.Sequencer(), *Project.TrackMaster());
        }
        return std::make_unique<EmptyProjectWindow>(ApplicationMainForm);
    };
}

} // namespace app
