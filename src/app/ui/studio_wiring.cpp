#include "app/ui/studio_wiring.h"

#include <QtCore/QMetaObject>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMdiArea>

#include "app/startup.h"
#include "audiofiles/ui/export_dialogs.h"
#include "audiofiles/ui/extended_file_dialogs.h"
#include "audiofiles/ui/format_dialogs.h"
#include "audiofiles/ui/wave_options_dialogs.h"
#include "dsp/ui/riff_composer_dialog.h"
#include "playback/clip_play_buffer.h"
#include "plugins/ui/vst_editor_window.h"
#include "seqtools/ui/edit_dialogs.h"
#include "seqtools/ui/export_audio_dialog.h"
#include "seqtools/ui/launcher_entries.h"
#include "song/ui/seq_waves_form.h"
#include "soundengine/alsa_drivers.h"
#include "soundengine/jack_audio_driver.h"
#include "soundengine/midi_driver.h"
#include "soundengine/ui/sound_setup_forms.h"
#include "structure/ui/design_card_windows.h"
#include "structure/ui/designer_dialog_windows.h"
#include "widgets/colour_set.h"
#include "app/ui/hint_window.h"
#include "app/ui/main_window.h"
#include "audiofiles/ui/edit_command_menus.h"
#include "audiofiles/ui/wave_editor_form.h"
#include "foundation/application.h"
#include "foundation/application_hooks.h"
#include "foundation/help_topics.h"
#include "playback/audio_export.h"
#include "playback/offline_render.h"
#include "plugins/ui/controller_map_window.h"
#include "plugins/ui/dsp_editor_window.h"
#include "plugins/ui/parameter_dialogs.h"
#include "rack/synth.h"
#include "rack/ui/card_editor_hooks.h"
#include "rack/ui/output_windows.h"
#include "rack/ui/rack_window_hooks.h"
#include "sampler/export_bank.h"
#include "sampler/mirage_base.h"
#include "sampler/sample_read.h"
#include "sampler/sampler.h"
#include "sampler/sampler_hooks.h"
#include "sampler/ui/sampler_form.h"
#include "seqtools/ui/arrangement_dialogs.h"
#include "seqtools/ui/compose_clip_window.h"
#include "seqtools/ui/environment_dialogs.h"
#include "seqtools/ui/option_windows.h"
#include "seqtools/ui/song_dialog_hooks.h"
#include "seqtools/ui/track_dialogs.h"
#include "song/sequencer.h"
#include "song/sequencer_tracks.h"
#include "spmodules/module_hooks.h"
#include "spmodules/ui/designer_colours_dialog.h"
#include "structure/ui/skin_editor.h"
#include "synthengine/ui/compose_dialogs.h"
#include "waveapp/ui/effect_commands.h"
#include "widgets/keyboard_destination.h"
#include "widgets/kit_hooks.h"

namespace app {

namespace {

// The main window of the project a sampler belongs to.
TAForm_Main* MainWindowOf(const TSampler& Sampler)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* main = dynamic_cast<TAForm_Main*>(w); main && main->Project().Sampler() == &Sampler) return main;
    return nullptr;
}

void InstallSamplerWindows()
{
    smpui::InstallSamplerWindow(smpui::SamplerWindowHost{[](TSampler& Sampler) -> QWidget* {
                                                             TAForm_Main* main = MainWindowOf(Sampler);
                                                             return main ? static_cast<QWidget*>(main->MdiArea())
                                                                         : nullptr;
                                                         },
                                                         [](TSampler& Sampler) -> TSequencer* {
                                                             TAForm_Main* main = MainWindowOf(Sampler);
                                                             return main ? main->Project().Sequencer() : nullptr;
                                                         }});
    smp::Hooks().AuditionCard = [](TSampler& Sampler) -> TMirageBase* {
        TAForm_Main* main = MainWindowOf(Sampler);
        TSynth* rack = main ? main->Project().Synth() : nullptr;
        TDSPPLuginX* card = rack && rack->SamplerRecord ? rack->SamplerRecord->Card() : nullptr;
        return dynamic_cast<TMirageBase*>(card);
    };
    smp::Hooks().SetKeyboardDest = [](int32_t Destination) { SetAutoKeyboardDest(Destination); };
    // The samplers read at their best while an export or a freeze renders.
    song::RenderHooks().RenderRunning = [](bool Running) { smp::SetExportRunning(Running); };
    // A sample-selection export builds its instrument in a bank of the song's own sampler.
    song::ExportAudioHooks().SamplerBank = [](TSequencer& Song, int32_t MidiBank) -> song::ExportSamplerBank* {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* main = dynamic_cast<TAForm_Main*>(w); main && main->Project().Sequencer() == &Song)
                return main->Project().Sampler() ? smp::ExportBankOf(*main->Project().Sampler(), MidiBank) : nullptr;
        return nullptr;
    };
}

} // namespace

void InstallProjectWindowHooks()
{
    // The song's audio files open in the built-in wave editor window, with its edit and effect
    // commands.
    files::InstallWaveEditorForms();
    files::InstallWaveEditCommands(false);
    wave::InstallEffectCommands();
    tools::InstallArrangementDialogs();
    tools::ui::InstallOptionWindows();
    cards::InstallEditorWindows();
    cards::InstallParameterDialogs();
    cards::InstallControllerMapWindow();
    sct::InstallSkinEditor();
    rack::ui::InstallCardEditorCommands();
    rack::ui::InstallOutputWindows();
    rack::ui::InstallRackWindowHooks();
    spm::ui::InstallDesignerColoursDialog();
    tools::InstallComposeClipWindow();
    synth::InstallComposeDialogs();
    InstallSamplerWindows();
    fnd::Hooks().ShowAboutWindow = ShowAboutWindow;
    fnd::Hooks().SetShowHints = SetShowHints;
    kit::Hooks().MessageDialogHelp = [](int32_t Context) { ShowHelpContext(Context); };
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
            // Before the song is replaced or closed, its window's user is asked to save it.
            Project.Sequencer()->OnAskSaveChanges = [](TSequencer* song) { return song->QuerySave(); };
        }
        return std::make_unique<TAForm_Main>(Project, ApplicationMainForm);
    };
    Hooks().ShowRackWindow = [](TSynth&) {
        if (TAForm_Main* main = ActiveMainWindow()) main->ShowRackWindowNow();
    };
}

void WireStudio()
{
    // What the engine-level start-up calls back: audio suspension for disk work, the PC
    // keyboard map, the drawing mode, an imported MIDI file's tracks made into cards.
    ConnectApplicationHooks();
    // The sound and MIDI devices the engine can open.
    engine::RegisterAlsaDrivers();
    engine::RegisterJackAudioDriver();
    engine::RegisterSystemMidiDriver();
    // Dialogs and choosers of the audio files: formats, options, exports, the file chooser.
    files::InstallAudioFormatDialogs();
    files::InstallWaveOptionsDialogs();
    files::InstallQtDocumentExporter();
    files::InstallExtendedFileDialogs();
    // The documents' windows set up and record through the studio's engine client.
    files::SetEditorFormEngineClient(&ApplicationEngineClient);
    // The song's pool window, its audio clips' play buffers, the MIDI riff composer.
    song::InstallPoolWindow();
    song::InstallClipPlayBuffers();
    dsp::InstallRiffComposerDialog();
    // The song's dialogs (song::Launcher, EditDialogs, ExportAudioHooks, FreezingHooks).
    tools::InstallDialogLauncher();
    tools::InstallEditDialogs();
    tools::InstallExportAudioDialog();
    tools::InstallFreezeTracksDialog();
    // The designer's dialogs and the design card's structure and panel windows.
    sct::InstallDesignerDialogs();
    sct::InstallDesignCardWindows();
    // Colours, help and the sound set-up.
    fnd::Hooks().CreateGlobalColors = CreateGlobalColors;
    fnd::Hooks().FreeGlobalColors = FreeGlobalColors;
    fnd::Hooks().HelpViewer = fnd::OpenHelpPage;
    engine::InstallSetupDialogs();
    // A plug-in card's own editor.
    cards::InstallVstEditor();
    InstallProjectWindowHooks();
}

} // namespace app
