/*
 * Carries out the main window's project commands: the window is asked first whether the command
 * may run, then the work goes to the sequencer, the project or the audio pool. Files handed over
 * from outside take a longer path, in which HandOver parses the command and OpenFileByExt picks a
 * loader by the file's kind. While the song is being rebuilt or written, HandOver queues the
 * command, and OpenWaiting later feeds the queue back through HandOver, one command a call.
 * Several paths that add to the song set Modified here, so that the addition counts as unsaved
 * work.
 */
#include "app/ui/main_project_commands.h"
#include "app/ui/main_window.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>

#include <QtCore/QCoreApplication>
#include <QtGui/QCloseEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QResizeEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSlider>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include "app/option_menus.h"
#include "app/ui/external_tools_menu.h"
#include "app/project_list.h"
#include "app/startup.h"
#include "app/ui/audio_track_pitch.h"
#include "app/ui/end_requests.h"
#include "app/ui/key_record_keys_dialog.h"
#include "app/ui/keyboard_window.h"
#include "app/ui/launcher_window.h"
#include "audiofiles/audio_files_history.h"
#include "foundation/application.h"
#include "foundation/dde_server.h"
#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/help_topics.h"
#include "foundation/settings.h"
#include "foundation/streams.h"
#include "foundation/system_utils.h"
#include "platform/dispatcher.h"
#include "platform/exit_deadline.h"
#include "platform/log.h"
#include "platform/user_interface.h"
#include "playback/play_clock.h"
#include "playback/step_recording.h"
#include "playback/transport.h"
#include "plugins/ui/dsp_editor_window.h"
#include "plugins/ui/parameter_dialogs.h"
#include "plugins/ui/vst_editor_window.h"
#include "rack/cpu_usage.h"
#include "rack/rack_window_commands.h"
#include "rack/synth.h"
#include "rack/ui/card_parameters_window.h"
#include "rack/ui/cpu_usage_window.h"
#include "rack/ui/oscilloscope_window.h"
#include "rack/ui/output_windows.h"
#include "rack/ui/synth_form.h"
#include "sampler/sampler.h"
#include "sampler/ui/sampler_form.h"
#include "seqtools/song_time_link.h"
#include "seqtools/ui/edit_dialogs.h"
#include "seqtools/ui/environment_dialogs.h"
#include "seqtools/ui/option_windows.h"
#include "seqtools/ui/options_dialog.h"
#include "seqtools/ui/sequencer_windows.h"
#include "song/clip_operations.h"
#include "song/dialog_launcher.h"
#include "song/midi_song_file.h"
#include "song/rack_interface.h"
#include "song/seq_theme.h"
#include "song/seq_waves.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "rack/gui_rack_lock.h"
#include "song/song_autosave.h"
#include "song/tempo_list.h"
#include "song/track_master.h"
#include "soundengine/engine_client_calls.h"
#include "soundengine/live_midi_clock.h"
#include "soundengine/midi_devices.h"
#include "soundengine/recorders.h"
#include "soundengine/sound_engine.h"
#include "structure/design_card.h"
#include "structure/ui/design_card_windows.h"
#include "structure/ui/design_window.h"
#include "structure/ui/panel_window.h"
#include "views/arrangement.h"
#include "views/arrangement_commands.h"
#include "views/notation_legend.h"
#include "views/ui/sequencer_window.h"
#include "views/ui/track_editor_window.h"
#include "widgets/keyboard_destination.h"
#include "widgets/pc_key_map.h"
#include "widgets/tick_source.h"
#include "widgets/ui/edit_messages.h"
#include "widgets/ui/pc_key_map_form.h"
#include "widgets/ui/time_edit.h"
#include "widgets/ui/virtual_key.h"

namespace app {

void ProjectCommands::New()
{
    if (!W.StoppedCheck()) return;
    if (W.FSeq.NewSong(true)) W.RefreshSong(false, true);
}

void ProjectCommands::Open()
{
    if (W.StoppedCheck()) W.FSeq.OpenProjectDialog();
}

void ProjectCommands::Reopen(const std::string& Name)
{
    if (!W.EditCheck()) return;
    // The refresh depends on a successful load, so a failed one does not rebuild the window.
    if (W.FSeq.LoadProject(Name)) W.RefreshSong(true, true);
}

void ProjectCommands::Save()
{
    if (W.EditCheck()) W.FProject.Save();
}

void ProjectCommands::SaveAs()
{
    if (W.EditCheck()) W.FProject.SaveAs();
}

void ProjectCommands::NewAudioFile()
{
    // The pool can be null, so it is tested before use; a refused edit ends the command before the
    // pool is asked for.
    if (W.EditCheck() && W.FSeq.AudioPool()) W.FSeq.AudioPool()->NewWave();
}

void ProjectCommands::ImportAudio()
{
    // The chain stops at its first false: a refused edit, a null pool or an import dialog that
    // answers false leaves the pool window unopened.
    if (W.EditCheck() && W.FSeq.AudioPool() && W.FSeq.AudioPool()->ImportDialog()) W.FSeq.AudioPool()->ShowWindow();
}

void ProjectCommands::ExportAudio()
{
    if (!W.EditCheck()) return;
    W.FProject.ExportAudio();
}

void ProjectCommands::ImportMidi()
{
    // Both questions come before a dialog opens, so the user makes no choices for an import that
    // would then be refused.
    if (!W.EditCheck() || !W.FSeq.RackAnswersCommand()) return;
    // The import holds the song off only while it replaces it, not while its dialogs wait
    // or it refuses; the loaded song refreshes the window.
    if (app::Hooks().ImportMidiDialog)
        app::Hooks().ImportMidiDialog(W.FSeq);
    else
        ImportMidiDialog(W.FSeq);
}

void ProjectCommands::ExportMidi()
{
    if (W.EditCheck()) ExportMidiDialog(W.FSeq);
}

// The command is queued unparsed, so the stopped check and the parsing happen when its turn comes,
// not when it arrives.
void ProjectCommands::HandOver(const std::string& Command)
{
    // A file handed over while the song is being rebuilt or written waits for the status tick
    // after: opened now, it would replace the song under the reader or the writer.
    if (song::BeingRebuilt(W.FSeq) || song::BeingWritten(W.FSeq)) {
        FWaitingHandOvers.push_back(Command);
        return;
    }
    if (!W.StoppedCheck()) return;
    // Text that does not parse gives an empty result and is ignored; of a parsed command the file
    // name alone is used.
    const auto dde = app::ParseDdeCommand(Command);
    if (dde) OpenFileByExt(dde->FileName);
}

// Makes no stopped or edit check of its own. HandOver has done that before it calls, and a new
// caller has to do the same.
void ProjectCommands::OpenFileByExt(const std::string& Name)
{
    switch (app::ClassifyHandedFile(Name)) {
    case app::HandedFileKind::Song:
        // A song that fails to load leaves the current one; the reader has said why.
        W.FSeq.LoadProject(Name);
        break;
    // The braces end the life of the rebuilding guard with this case, after the import has
    // returned. The rack is asked before the save question, so a rack that refuses spares the user
    // that question, and a refused save breaks out before the guard is made.
    case app::HandedFileKind::Midi: {
        // The import replaces the song: its unsaved work is offered for saving first, as an
        // opened song file's is.
        if (!W.FSeq.RackAnswersCommand() || !W.FSeq.QuerySave()) break;
        // Until the song counts as changed again after the window's refresh.
        const song::SongRebuild rebuilding(W.FSeq);
        // As File > Import MIDI goes: the tracks are offered cards to play.
        song::ImportMidiSong(W.FSeq, Name);
        break;
    }
    case app::HandedFileKind::Audio:
        if (TSeqWaves* pool = W.FSeq.AudioPool(); pool && pool->AddFile(Name, true, false)) {
            // A negative id means the pool did not find the file, and then no editor opens. The
            // song still counts as changed, since AddFile has succeeded by this point.
            if (const int32_t id = pool->FindIdByFileName(Name); id >= 0) pool->EditWave(id);
            W.FSeq.Modified = true;
        }
        break;
    case app::HandedFileKind::SamplerBank:
        if (W.FProject.OpenSamplerBank(Name)) W.FSeq.Modified = true;
        break;
    case app::HandedFileKind::Design:
        // OpenDesign sets Modified itself when the design opens.
        OpenDesign(Name);
        break;
    default:
        break;
    }
}

void ProjectCommands::OpenDesign(const std::string& Name)
{
    if (W.FProject.OpenDesign(Name)) W.FSeq.Modified = true;
}


void ProjectCommands::LoadSoundFont()
{
    if (!W.EditCheck()) return;
    // Null when there is no sampler; nothing is opened or marked as changed then.
    TSampler* sampler = W.FProject.Sampler();
    if (!sampler) return;
    // The editor is shown before its window is looked up, because the bank is opened through that
    // window. A lookup that finds no window skips the bank.
    sampler->ShowEditor();
    if (TAForm_Sampler* form = smpui::SamplerWindowOf(*sampler))
        form->OpenBankFile({}, sampler->Banks.FirstFreeNumber(0));
    W.FSeq.Modified = true;
}

void ProjectCommands::OpenWaiting(bool SongInHand)
{
    // One waiting hand-over a tick: it rebuilds the song, and the next waits for it.
    if (SongInHand || FWaitingHandOvers.empty()) return;
    // The command is moved out and its slot erased before HandOver runs, because HandOver may push
    // onto the same list. With A and B waiting, one call takes A and leaves B for the next.
    const std::string command = std::move(FWaitingHandOvers.front());
    FWaitingHandOvers.erase(FWaitingHandOvers.begin());
    HandOver(command);
}

} // namespace app
