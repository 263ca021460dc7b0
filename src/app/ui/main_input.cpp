/*
 * Decides where PC key presses and MIDI input go, according to which window is active. WireRouter
 * gives the MIDI router its callbacks into the main window and sets up step entry;
 * StartMidiRecorders opens one recorder that delivers on the GUI thread and one that feeds the
 * live route. HandlePCKey first leaves editing keys to the focused field, then tries step moves,
 * and finally plays the key through the rack's keyboard or the sequencer's current track. The
 * shared state lives in the main window W, whose router, project and command objects must exist
 * before these methods run.
 */
#include "app/ui/main_input.h"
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

// Tells whether PC keys count as notes for a kind of window. PanelPlaysNotes matters only for
// CardPanel. The two editor settings are read at each call, so switching one takes effect with the
// next key.
bool PCKeyboardPlays(ActiveWindowKind Kind, bool PanelPlaysNotes)
{
    switch (Kind) {
    case ActiveWindowKind::Rack:
    case ActiveWindowKind::Designer:
    case ActiveWindowKind::Arrangement:
    case ActiveWindowKind::TrackEditor:
        return true;
    case ActiveWindowKind::CardPanel:
        return PanelPlaysNotes;
    // The editors' "Play PC keyboard" items are their settings.
    case ActiveWindowKind::CardEditor:
        return IniReadBool("SYNTH", "PARAMSPCKEYBOARD", true);
    case ActiveWindowKind::VstEditor:
        return IniReadBool("SYNTH", "VSTPCKEYBOARD", true);
    // The sampler window, the key record dialog and unrecognised windows end up here, so their
    // keys are not taken as notes.
    default:
        return false;
    }
}

// The callbacks look up the dialog, the sampler and the active window when they are called, not
// when they are set, so windows opened or closed later need no rewiring. They keep references to
// this object and to W, which must therefore outlive their use by the router.
void MainInput::WireRouter()
{
    app::MidiRouter& r = *W.FRouter;
    r.ActiveWindow = [this] { return ActiveKind(); };
    r.ShowKeys = [this] {
        if (W.FKeyRecordDialog) W.FKeyRecordDialog->ShowKeys();
    };
    r.StepRecording = [] { return song::LoadStepRecordSettings().Enabled; };
    r.StepRecord = [this](TSequencerTrack&, const TEventRecord& note) {
        // The edit target has to be synchronised before it is read, or the note could go to the
        // clip of an editor that was active earlier.
        W.FCommands->Tools().SyncEditTarget();
        TTrackClip* clip = W.FCommands->Tools().EditTargetClip();
        // The note goes to the track of the target clip, not to the one the router passes in. True
        // means only that there was a clip and a StepInsert handler to call; it does not say that
        // the recorder accepted the note.
        return clip && W.FProject.Transport()->StepInsert ? (W.FProject.Transport()->StepInsert(*clip->Track(), note), true)
                                                        : false;
    };
    // Step entry goes into the clip of the active clip editor.
    W.FCommands->Tools().OnActiveTrackEditor = [this](int32_t& clipId) {
        auto* editor = dynamic_cast<TAForm_TrackEditor*>(W.ActiveTarget());
        // A negative id stands for an editor without a clip. On a false return clipId is left as
        // the caller set it.
        if (!editor || editor->GetClipId() < 0) return false;
        clipId = editor->GetClipId();
        return true;
    };
    // Created before StepInsert is assigned, because that callback dereferences the recorder.
    W.FStepRecorder = std::make_unique<song::StepRecorder>(W.FSeq, W.FMaster, W.FCommands->Tools());
    W.FStepRecorder->TransportLink = W.FProject.Transport();
    // Settings are loaded again for each note, so changes made in the step options apply at once.
    // Only an accepted note renews the undo captions and shows its key in the active clip editor.
    W.FProject.Transport()->StepInsert = [this](TSequencerTrack&, const TEventRecord& note) {
        W.FStepRecorder->Settings = song::LoadStepRecordSettings();
        if (W.FStepRecorder->StepInsert(note)) {
            W.RefreshUndoCaptions();
            if (auto* editor = dynamic_cast<TAForm_TrackEditor*>(W.ActiveTarget())) {
                editor->ShowKey(note.Data1, W.FSeq.PlayTick, false);
                editor->update();
            }
        }
    };
    r.ShowStepTick = [this](int32_t tick) {
        if (auto* editor = qobject_cast<QWidget*>(W.ActiveTarget()))
            if (auto* te = dynamic_cast<TAForm_TrackEditor*>(editor)) te->ShowTick(tick, true);
    };
    // The call is queued, so MasterStop runs later from the event loop of the main window's thread
    // and not inside the router's own handling of the clock message.
    r.PostClockStop = [this] {
        QMetaObject::invokeMethod(
            &W, [this] { W.FProject.Transport()->MasterStop(); }, Qt::QueuedConnection);
    };
    r.RefreshStatus = [this] { W.RefreshStatus(); };
    r.Repaint = [this] { W.update(); };
    // The sampler is fetched for each event and may be null, in which case the event is dropped.
    r.SamplerPlay = [this](const TEventRecord& e) {
        if (TSampler* sampler = W.FProject.Sampler()) sampler->PlayEvent(e.Kind, e.Data1, e.Data2);
    };
    r.SamplerWindowOpen = [this] {
        const TSampler* sampler = W.FProject.Sampler();
        return sampler && sampler->EditorShown != 0;
    };
}

// Both recorders listen on the same engine client. The first hands messages to the main window on
// the GUI thread; the second does not ask for GUI delivery and passes them to the live route. Each
// gets its data procedure before it is activated, so no message can arrive without a receiver.
void MainInput::StartMidiRecorders()
{
    W.FMidiRecorder = std::make_unique<TKVEMidiRecorder>(W.FProject.EngineClient());
    W.FMidiRecorder->SetDeliverOnGuiThread(true);
    // The lambda captures nothing so that it can serve as a plain callback. The main window
    // travels as the data pointer and is cast back inside.
    W.FMidiRecorder->SetDataProc(
        [](void* data, void* record) {
            const auto* m = static_cast<const TSPMidiInMessage*>(record);
            static_cast<TAForm_Main*>(data)->MidiReceived(m->Message, m->PortIndex);
        },
        &W);
    W.FMidiRecorder->SetActive(true);
    // Has to precede the uses of Live() below, which supply the second recorder's data pointer and
    // are dereferenced at the end.
    W.FRouter->EnableLive();
    W.FLiveRecorder = std::make_unique<TKVEMidiRecorder>(W.FProject.EngineClient());
    W.FLiveRecorder->SetDataProc(&app::LiveMidiRoute::RecorderEntry, W.FRouter->Live());
    W.FLiveRecorder->SetActive(true);
    W.FRouter->Live()->ListenInCycle(true);
}

// Classifies the active window by its class, and the first match wins. The key record dialog is
// recognised by comparing pointers, the others by casts. No active window, or a class not listed
// here, gives Other; a new kind of window needs a line here before its keys can play.
ActiveWindowKind MainInput::ActiveKind() const
{
    QWidget* w = W.ActiveTarget();
    if (!w) return app::ActiveWindowKind::Other;
    if (W.FKeyRecordDialog && w == W.FKeyRecordDialog.data()) return app::ActiveWindowKind::KeyRecordDialog;
    if (dynamic_cast<TAForm_Synth*>(w)) return app::ActiveWindowKind::Rack;
    if (dynamic_cast<TAForm_TrackEditor*>(w)) return app::ActiveWindowKind::TrackEditor;
    if (dynamic_cast<TAForm_Sequencer*>(w)) return app::ActiveWindowKind::Arrangement;
    if (dynamic_cast<TAForm_Sampler*>(w)) return app::ActiveWindowKind::Sampler;
    if (dynamic_cast<TSPStructureDlgBase*>(w)) return app::ActiveWindowKind::Designer;
    if (dynamic_cast<TDSPEditorWindow*>(w)) return app::ActiveWindowKind::CardEditor;
    if (dynamic_cast<TAForm_SPPanelDlg*>(w)) return app::ActiveWindowKind::CardPanel;
    if (dynamic_cast<TAForm_VSTPlugin*>(w)) return app::ActiveWindowKind::VstEditor;
    return app::ActiveWindowKind::Other;
}

// Adds the panel's own flag to the general rule. For other kinds the panel pointer stays null and
// false is passed, which the rule ignores.
bool MainInput::PCKeyboardPlays(ActiveWindowKind Kind) const
{
    const auto* panel = Kind == ActiveWindowKind::CardPanel
                            ? dynamic_cast<const TAForm_SPPanelDlg*>(W.ActiveTarget())
                            : nullptr;
    return app::PCKeyboardPlays(Kind, panel && panel->PCKeyboardPlaysNotes);
}

// Returns true when the key was used up here and false when it was not. The checks run from the
// most specific to the most general: modifiers, edit fields, combo boxes, repeats, step keys,
// notes. Moving one changes which receiver gets a key that several could take.
bool MainInput::HandlePCKey(QKeyEvent& Event, bool Down)
{
    if (Event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) return false;
    QWidget* active = QApplication::activeWindow();
    if (active == &W) {
        QWidget* focus = QApplication::focusWidget();
        // TTimeEdit is tested by class name through Qt's meta-object, in addition to the casts for
        // line edits and spin boxes.
        const bool edit = qobject_cast<QLineEdit*>(focus) || qobject_cast<QAbstractSpinBox*>(focus) ||
                          (focus && focus->inherits("TTimeEdit"));
        if (edit) {
            const int key = Event.key();
            // A modifier on its way to Ctrl+A or Shift+Left is part of the editing too.
            const bool stays = (key >= Qt::Key_0 && key <= Qt::Key_9) || key == Qt::Key_Left || key == Qt::Key_Right ||
                               key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Backspace ||
                               key == Qt::Key_Delete || key == Qt::Key_Control || key == Qt::Key_Shift ||
                               key == Qt::Key_Alt || key == Qt::Key_Meta;
            if (stays) return false;
            // Any other key ends the editing and goes on as a possible note. In a focused number
            // field, 5 stays with the field, while Q takes the focus away and continues below. The
            // pointer cannot be null here, as edit is true only for an existing widget.
            focus->clearFocus();
        }
    }
    const app::ActiveWindowKind kind = ActiveKind();
    if (kind == app::ActiveWindowKind::TrackEditor)
        if (QWidget* focus = QApplication::focusWidget()) {
            auto* box = qobject_cast<QComboBox*>(focus);
            // In an editable combo box the focus sits on the inner line edit, so the parent is
            // tried too.
            if (!box && focus->parentWidget()) box = qobject_cast<QComboBox*>(focus->parentWidget());
            if (box) {
                const int key = Event.key();
                const bool stays = (key >= Qt::Key_0 && key <= Qt::Key_9) || key == Qt::Key_Left ||
                                   key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down ||
                                   key == Qt::Key_Backspace || key == Qt::Key_Return || key == Qt::Key_Enter;
                // Return and Enter belong to the box while it has the focus, so they do not
                // advance the step position. Tab is not in the list: it clears the focus and can
                // then step.
                if (stays) return false;
                box->clearFocus();
            }
        }
    // Worked out once, after the focus checks, and used both for the repeat test and for the note
    // branch. As repeats are dropped before the step keys are looked at, holding Tab in the clip
    // editor moves one step, not several.
    const bool notes = PCKeyboardPlays(kind);
    // A held key is one note: its repeats are swallowed.
    if (notes && Event.isAutoRepeat()) return true;
    if (kind == app::ActiveWindowKind::TrackEditor && Down) {
        const int key = Event.key();
        // Tab, Return and Enter step forward and Backspace steps back, on the press only. If
        // StepMove declines, the key is not lost but goes on to the note handling.
        if ((key == Qt::Key_Tab || key == Qt::Key_Return || key == Qt::Key_Enter) && W.FRouter->StepMove(1)) return true;
        if (key == Qt::Key_Backspace && W.FRouter->StepMove(-1)) return true;
    }
    TKeyMessage message;
    message.CharCode = vkFromKeyEvent(Event);
    switch (kind) {
    case app::ActiveWindowKind::Rack:
    case app::ActiveWindowKind::Designer:
    case app::ActiveWindowKind::CardPanel:
    case app::ActiveWindowKind::CardEditor:
    case app::ActiveWindowKind::VstEditor:
        // Reached with notes off when an editor's setting or the panel's flag says so; the key is
        // then reported as unused.
        if (!notes) return false;
        return Down ? W.FRack.Keyboard.KeyDown(message) : W.FRack.Keyboard.KeyUp(message);
    case app::ActiveWindowKind::Arrangement:
    case app::ActiveWindowKind::TrackEditor: {
        // The keyboard's notes play through the sequencer's current track while the key is handled.
        TauMidiKeyboard& keys = W.FRack.Keyboard;
        // The rack keyboard is shared, so its present handlers are copied, replaced for this one
        // key and put back below. A return added between the swap and the restore would leave the
        // rack's own notes going to the sequencer.
        auto on = keys.OnNoteOn;
        auto off = keys.OnNoteOff;
        song::Transport& t = *W.FProject.Transport();
        // The clip editor's key-record menu may have switched step entry since.
        t.KeyRecordEnabled = song::LoadStepRecordSettings().Enabled;
        // Stamped with the play position, as MIDI input is: a take places its notes by it.
        keys.OnNoteOn = [this, &t, kind](int32_t key, int32_t velocity) {
            TEventRecord e;
            e.Kind = fnd::kKindNoteOn, e.Data1 = key, e.Data2 = velocity, e.Time = W.FSeq.PlayTick;
            // The second argument is true only for a press in the clip editor; presses in the
            // arrangement and all releases pass false. Key 60 with velocity 100 at tick 960
            // becomes a note-on with Data1 60, Data2 100 and Time 960.
            t.KeyboardEvent(e, kind == app::ActiveWindowKind::TrackEditor);
        };
        keys.OnNoteOff = [this, &t](int32_t key, int32_t) {
            TEventRecord e;
            e.Kind = fnd::kKindNoteOff, e.Data1 = key, e.Time = W.FSeq.PlayTick;
            t.KeyboardEvent(e, false);
        };
        // The temporary handlers run inside this call, if the key maps to a note. The result is
        // kept so that the handlers can be restored before returning.
        const bool used = Down ? keys.KeyDown(message) : keys.KeyUp(message);
        keys.OnNoteOn = on;
        keys.OnNoteOff = off;
        return used;
    }
    default:
        return false;
    }
}

} // namespace app
