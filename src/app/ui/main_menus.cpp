/*
 * Fills the main window's menu bar and keeps its lists and check marks current. Build runs once
 * per bar and creates the items, whose commands are closures that call back into the window, its
 * project commands, sequencer and rack. Lists and marks that can change between openings hang on a
 * menu's aboutToShow, so they are read from live state just before the menu appears. Object names
 * and the number kept as an action's data are the shared currency: later code finds an item by its
 * name, and compares or filters items by their data.
 */
#include "app/ui/main_menus.h"
#include "app/ui/main_window.h"

#include <algorithm>
#include <filesystem>

#include <QtCore/QCoreApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>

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

// The menu owns the new action, and the action is also the context of its own connection, so the
// command is disconnected when the action goes. The action is returned so that a caller can chain
// setCheckable or setData onto it.
QAction* AddMenuItem(QMenu* Menu, const QString& Name, const QString& Caption, const QKeySequence& Shortcut,
                     std::function<void()> Command)
{
    QAction* a = Menu->addAction(Caption);
    a->setObjectName(Name);
    // An empty key sequence, passed as {} by the callers, leaves the item without a shortcut and
    // with the default shortcut context.
    if (!Shortcut.isEmpty()) {
        a->setShortcut(Shortcut);
        a->setShortcutContext(Qt::ApplicationShortcut);
    }
    // An empty std::function tests false; calling it would throw std::bad_function_call, so it is
    // never connected.
    if (Command)
        QObject::connect(a, &QAction::triggered, a, [Command] { Command(); });
    else
        a->setEnabled(false);
    return a;
}

// The call order is the order on the bar; AddOptionsMenus puts two menus there, Options and
// AudioX. The window's project commands and the project's transport must exist before this runs,
// since AddFileMenu and AddTransportMenu dereference them straight away and not at the first
// click.
void MainMenus::Build(QMenuBar* bar)
{
    AddFileMenu(bar);
    AddEditMenu(bar);
    AddTrackMenu(bar);
    AddViewMenu(bar);
    AddTransportMenu(bar);
    AddProjectMenu(bar);
    AddOptionsMenus(bar);
    AddWindowMenu(bar);
    AddToolsMenu(bar);
    AddHelpMenu(bar);
}

void MainMenus::AddFileMenu(QMenuBar* bar)
{
    FFileMenu = bar->addMenu(QStringLiteral("File"));
    FFileMenu->setObjectName(QStringLiteral("miFile1"));
    // The list is refilled when File opens, not when Reopen itself does, so the submenu already
    // has its entries by the time the pointer reaches it.
    QObject::connect(FFileMenu, &QMenu::aboutToShow, &W, [this] { BuildReopenMenu(); });
    // The closures below hold this reference, so the ProjectCommands object must stay the same one
    // for as long as the menu can be used.
    ProjectCommands& p = *W.FProjectCommands;
    AddMenuItem(FFileMenu, "New1", "New", {}, [&p] { p.New(); });
    AddMenuItem(FFileMenu, "Open1", "Open", QKeySequence(QStringLiteral("Ctrl+O")), [&p] { p.Open(); });
    FReopenMenu = FFileMenu->addMenu(QStringLiteral("Reopen"));
    FReopenMenu->setObjectName(QStringLiteral("Reopen1"));
    AddMenuItem(FFileMenu, "Save1", "Save", QKeySequence(QStringLiteral("Ctrl+S")), [&p] { p.Save(); });
    AddMenuItem(FFileMenu, "SaveAs1", "Save As ...", {}, [&p] { p.SaveAs(); });
    FFileMenu->addSeparator();
    AddMenuItem(FFileMenu, "NewAudioFile1", "New Audio File...", {}, [&p] { p.NewAudioFile(); });
    AddMenuItem(FFileMenu, "ImportAudio1", "Import Audio...", {}, [&p] { p.ImportAudio(); });
    AddMenuItem(FFileMenu, "ExportAudio1", "Export Audio...", {}, [&p] { p.ExportAudio(); });
    AddMenuItem(FFileMenu, "ImportMIDI1", "Import MIDI...", {}, [&p] { p.ImportMidi(); });
    AddMenuItem(FFileMenu, "ExportMIDI1", "Export MIDI...", {}, [&p] { p.ExportMidi(); });
    FFileMenu->addSeparator();
    AddMenuItem(FFileMenu, "LoadSoundFont1", "Load SoundFont", {}, [&p] { p.LoadSoundFont(); });
    AddMenuItem(FFileMenu, "Exit1", "Exit", {}, [this] {
        // The window is asked to close only if EditCheck lets the command through; closing then
        // takes the window's usual close path.
        if (W.EditCheck()) W.close();
    });
}

void MainMenus::AddEditMenu(QMenuBar* bar)
{
    QMenu* edit = bar->addMenu(QStringLiteral("Edit"));
    edit->setObjectName(QStringLiteral("miEdit1"));
    AddMenuItem(edit, "Undo1", "Undo", QKeySequence(QStringLiteral("Ctrl+Z")), [this] {
        // When EditCheck refuses, nothing is undone but the captions are still refreshed, which is
        // harmless because they are rebuilt from the undo manager's current state.
        if (W.EditCheck()) W.FSeq.Undo();
        W.RefreshUndoCaptions();
    });
    QAction* redo = AddMenuItem(edit, "Redo1", "Redo", QKeySequence(QStringLiteral("Ctrl+A")), [this] {
        if (W.EditCheck()) W.FSeq.Redo();
        W.RefreshUndoCaptions();
    });
    // Replaces the single Ctrl+A given above with three keys. The first of the list is the primary
    // one, which the menu shows; the application-wide context set by AddMenuItem stays in force
    // for all three.
    redo->setShortcuts(QKeySequence::listFromString(QStringLiteral("Ctrl+A; Ctrl+Shift+Z; Ctrl+Y")));
    AddMenuItem(edit, "ClearUndos1", "Clear Undos", {}, [this] {
        // The checks run left to right, so the question is asked only when EditCheck passes, and
        // anything but a yes leaves the undo list as it was.
        if (!W.EditCheck() || !ConfirmYesNo("Clear Undo/s?")) return;
        W.FMaster.PurgeOfflineTracks();
        W.FMaster.UndoManager().Clear();
        W.RefreshUndoCaptions();
    });
    edit->addSeparator();
    // Cut, Copy, Paste and Delete each hand the window two forms of the same request, a sequencer
    // command code and a widget edit message. They do not call EditCheck here, unlike the tools
    // further down.
    AddMenuItem(edit, "Cut1", "Cut", QKeySequence(QStringLiteral("Ctrl+X")),
            [this] { W.EditCommand(song::kCmdCut, kit::kCutMessage); });
    AddMenuItem(edit, "Copy1", "Copy", QKeySequence(QStringLiteral("Ctrl+C")),
            [this] { W.EditCommand(song::kCmdCopy, kit::kCopyMessage); });
    AddMenuItem(edit, "Paste1", "Paste", QKeySequence(QStringLiteral("Ctrl+V")),
            [this] { W.EditCommand(song::kCmdPaste, kit::kPasteMessage); });
    AddMenuItem(edit, "Delete1", "Delete", QKeySequence(Qt::Key_Delete),
            [this] { W.EditCommand(song::kCmdDelete, kit::kDeleteMessage); });
    // Has no shortcut of its own: Ctrl+A is taken by Redo, and Qt fires neither action when two
    // share a key in the same context.
    AddMenuItem(edit, "SelectAll1", "Select All", {}, [this] {
        if (W.EditCheck()) song::SelectAll(W.FMaster);
    });
    edit->addSeparator();
    struct Tool {
        const char* Name;
        const char* Caption;
        int Key;
        int32_t Command;
    };
    // One row makes one item: object name, caption, function key and the command code handed to
    // ExecuteCommand. F5 and F7 are not bound in this table.
    static constexpr Tool kTools[] = {
        {"Transpose1", "Transpose", Qt::Key_F2, song::kCmdTranspose},
        {"ScaleVelocities1", "Scale Velocities", Qt::Key_F3, song::kCmdScaleVelocities},
        {"Quantize1", "Quantize", Qt::Key_F4, song::kCmdQuantize},
        {"Randomize1", "Randomize", Qt::Key_F6, song::kCmdRandomize},
        {"LengthPercentage1", "Length Percentage", Qt::Key_F8, song::kCmdLengthPercent},
        {"LengthFixed1", "Length Fixed", Qt::Key_F9, song::kCmdLengthFixed},
        {"Interpolate1", "Interpolate", Qt::Key_F10, song::kCmdInterpolate},
        {"Thindata1", "Thin data", Qt::Key_F11, song::kCmdThinData},
        {"ForceToKey1", "Force To Key", Qt::Key_F12, song::kCmdForceToKey},
    };
    // Each closure copies its row's command code, so one body serves the whole table.
    for (const Tool& t : kTools)
        AddMenuItem(edit, t.Name, t.Caption, QKeySequence(t.Key), [this, code = t.Command] {
            if (W.EditCheck()) W.FCommands->ExecuteCommand(code);
        });
}

void MainMenus::AddTrackMenu(QMenuBar* bar)
{
    QMenu* track = bar->addMenu(QStringLiteral("Track"));
    track->setObjectName(QStringLiteral("Easy1"));
    struct Multi {
        const char* Menu;
        const char* Card;
        const char* Help;
        bool AskPerTrack;
    };
    // Card is both the name tested with CardAvailable and the name passed to PutTracks, so it must
    // match the card's name exactly. Only the audio row sets AskPerTrack.
    static const Multi kMulti[] = {
        {"Audio Channel Tracks", "Audio Channel",
         "Puts blank Audio Tracks connected to Audio channels. Remember: Enable the \"R\" button on an Audio Track "
         "before recording audio.",
         true},
        {"Wavedrum Tracks", "Wavedrum",
         "Puts tracks into the sequencer and connects them to an Wavedrum plugin. Each track has its own channel for "
         "volume, pan, filter cutoff etc...",
         false},
        {"Melodrum Tracks", "Melodrum",
         "Creates tracks and connects them to the Melodrum multi-channel MIDI plugin. You must also load a "
         "SoundFont(GM or not) in the Sampler.",
         false},
    };
    for (const Multi& m : kMulti) {
        QMenu* sub = track->addMenu(m.Menu);
        // The submenu is built in any case and merely hidden when its card is not available; the
        // answer is taken once, while the bar is built.
        sub->menuAction()->setVisible(W.CardAvailable(m.Card));
        for (int n : {1, 2, 4, 8, 16}) {
            // For n = 4 on the audio row the caption is "4 Tracks" and the object name "Audio
            // Channel_4"; n = 1 gets the singular caption.
            const QString caption = n == 1 ? QStringLiteral("1 Track") : QStringLiteral("%1 Tracks").arg(n);
            // The row and the count are captured by value, so each item keeps its own pair after
            // the loops have moved on.
            QAction* a = AddMenuItem(sub, QStringLiteral("%1_%2").arg(m.Card).arg(n), caption, {}, [this, m, n] {
                bool perTrack = false;
                // One track leaves nothing to share, so the question comes only from two tracks
                // up. The last two arguments of PutTracks are opposites: four audio tracks with a
                // yes give (false, true), while a no, a single track or a row that does not ask
                // gives (true, false).
                if (m.AskPerTrack && n >= 2) perTrack = ConfirmYesNo("Give each track it's own Audio Channel?");
                W.PutTracks(m.Card, n, !perTrack, perTrack);
            });
            a->setData(n);
        }
        sub->addSeparator();
        // The text is copied into a std::string held by the closure. The item gets an empty object
        // name, so it cannot be looked up by name.
        AddMenuItem(sub, {}, "Whats this?", {}, [help = std::string(m.Help)] { ShowInfoMessage(help); });
    }
    track->addSeparator();
    for (const char* name : {"Timbrel", "Timbrel2", "EFM1", "EFM2", "EFM3", "Sampler1", "Velmora", "RX451", "RX862",
                             "Universal", "Solano6"}) {
        // The prefix keeps these names apart from items elsewhere on the bar: "Put_Sampler1" here,
        // "Sampler1" in the View menu.
        QAction* a = AddMenuItem(track, QStringLiteral("Put_%1").arg(name), name, {},
                             [this, n = std::string(name)] { W.PutInstrument(n); });
        // An instrument whose card is not built here would create nothing.
        a->setVisible(W.CardAvailable(name));
    }
    track->addSeparator();
    AddMenuItem(track, "PutBlankMIDIClip1", "Put Blank MIDI Clip", QKeySequence(QStringLiteral("Ctrl+Q")), [this] {
        // The play position is read when the item is chosen, so the clip goes to where the
        // sequencer stands at that moment.
        if (W.EditCheck()) song::InsertNewClip(W.FMaster, W.FSeq.PlayTick);
    });
}

void MainMenus::AddViewMenu(QMenuBar* bar)
{
    QMenu* view = bar->addMenu(QStringLiteral("View"));
    view->setObjectName(QStringLiteral("View1"));
    AddMenuItem(view, "Sequencer1", "Sequencer", QKeySequence(QStringLiteral("Ctrl+1")), [this] { W.ShowArrangement(); });
    AddMenuItem(view, "Sampler1", "Sampler", QKeySequence(QStringLiteral("Ctrl+2")), [this] {
        // The sampler is looked up at each click because the project may have none; the item then
        // does nothing.
        if (TSampler* sampler = W.FProject.Sampler()) sampler->ShowEditor();
    });
    AddMenuItem(view, "Synth1", "Synth", QKeySequence(QStringLiteral("Ctrl+3")), [this] { W.ShowRackWindow(); });
    AddMenuItem(view, "Tempos1", "Tempos", QKeySequence(QStringLiteral("Ctrl+Alt+T")),
            [this] { tools::ShowTemposWindow(W.FSeq, &W); });
    // Markers and Meter Key run as sequencer commands and then refresh different parts of the
    // window: range and undo state for markers, the status display for meter and key.
    AddMenuItem(view, "Markers1", "Markers", {}, [this] {
        if (!W.EditCheck()) return;
        W.FCommands->ExecuteCommand(song::kCmdMarkers);
        W.RefreshRangeAndUndo();
    });
    AddMenuItem(view, "MeterKey1", "Meter Key", {}, [this] {
        if (!W.EditCheck()) return;
        W.FCommands->ExecuteCommand(song::kCmdMeterKeys);
        W.RefreshStatus();
    });
    AddMenuItem(view, "SysX1", "SysX", {}, [this] {
        // Short-circuit order matters: the editor opens only after EditCheck passes, and the undo
        // captions are refreshed only when Edit returns true.
        if (W.EditCheck() && W.FSeq.SysXBanks().Edit()) W.RefreshUndoCaptions();
    });
    AddMenuItem(view, "AudioFiles1", "Audio Files", {}, [this] {
        if (W.EditCheck() && W.FSeq.AudioPool()) W.FSeq.AudioPool()->ShowWindow();
    });
    AddMenuItem(view, "CPUMonitor1", "CPU Monitor", {}, [this] { rack::ShowCpuUsage(W.FRack, &W); });
    AddMenuItem(view, "Globals1", "Globals", {}, [this] { W.FSeq.ShowGlobalsWindow(); });
    AddMenuItem(view, "Metronome1", "Metronome", QKeySequence(QStringLiteral("Ctrl+Alt+M")), [this] {
        if (W.EditCheck()) ExecuteMetronomeDialog(W.FSeq.Metronome());
    });
}

void MainMenus::AddTransportMenu(QMenuBar* bar)
{
    QMenu* transport = bar->addMenu(QStringLiteral("Transport"));
    transport->setObjectName(QStringLiteral("Transport1"));
    // Taken once and captured by reference in the closures below, so the transport must outlive
    // these menu items and must not be replaced while they exist.
    song::Transport& t = *W.FProject.Transport();
    // Qt flips the mark of a checkable action before it emits triggered, so after a click the mark
    // shows the click and not the transport. Each command that changes the transport state is
    // therefore followed by RefreshTransport.
    AddMenuItem(transport, "Record1", "Record", QKeySequence(QStringLiteral("Ctrl+R")), [this, &t] {
        t.ToggleRecord();
        W.RefreshTransport();
    })->setCheckable(true);
    AddMenuItem(transport, "Play1", "Play", QKeySequence(Qt::Key_Space), [this, &t] {
        // Decides by the sequencer's own state and not by the item's check mark, which the click
        // has already flipped.
        if (W.FSeq.Playing)
            t.Stop();
        else
            t.Play();
        W.RefreshTransport();
    })->setCheckable(true);
    // The three position commands refresh only the position display, as they are not meant to
    // change play or record state.
    AddMenuItem(transport, "RewindToStart1", "Rewind To Start", QKeySequence(QStringLiteral("Ctrl+Home")), [this, &t] {
        t.ReturnToStart();
        W.RefreshPosition();
    });
    AddMenuItem(transport, "Rewind1", "Rewind", QKeySequence(QStringLiteral("Ctrl+Left")), [this, &t] {
        t.Rewind();
        W.RefreshPosition();
    });
    AddMenuItem(transport, "FastForward1", "Fast Forward", QKeySequence(QStringLiteral("Ctrl+Right")), [this, &t] {
        t.FastForward();
        W.RefreshPosition();
    });
    // "(Space)" is caption text only. The key belongs to Play, which stops when the sequencer is
    // playing; giving it to this action too would make the shortcut ambiguous and neither would
    // fire.
    AddMenuItem(transport, "Stop1", "Stop (Space)", {}, [this, &t] {
        t.Stop();
        W.RefreshTransport();
    })->setCheckable(true);
    AddMenuItem(transport, "Pause1", "Pause", {}, [this, &t] {
        t.TogglePause();
        W.RefreshTransport();
    })->setCheckable(true);
    AddMenuItem(transport, "Reset1", "Reset", {}, [this] {
        if (W.EditCheck()) W.ResetAudioMidi();
    });
    AddMenuItem(transport, "EnableAudioIn1", "Enable Audio In", {}, [this] { W.ToggleAudioInput(); });
    AddMenuItem(transport, "LoopOn1", "Loop On", QKeySequence(QStringLiteral("Ctrl+L")), [this] { W.ToggleLoop(); });
    AddMenuItem(transport, "ActiveMeterKey1", "Active Meter Key", QKeySequence(QStringLiteral("Ctrl+K")),
            [this] { W.ActiveMeterKey(); });
}

void MainMenus::AddProjectMenu(QMenuBar* bar)
{
    FProjectMenu = bar->addMenu(QStringLiteral("Project"));
    FProjectMenu->setObjectName(QStringLiteral("Project3"));
    AddMenuItem(FProjectMenu, "ProjectOptions1", "Options", {}, [this] {
        // Uses StoppedCheck where most other items use EditCheck; the settings dialog opens only
        // if it passes, and the status is refreshed only if the dialog returns true.
        if (W.StoppedCheck() && W.FSeq.EditProjectSettings()) W.RefreshStatus();
    });
    AddMenuItem(FProjectMenu, "Timebase1", "Timebase", {}, [this] {
        // The resolution change runs the stopped check itself.
        if (W.FMaster.ChangeTicksPerQuarter()) W.RefreshRangeAndUndo();
    });
    AddMenuItem(FProjectMenu, "ProjectInfo1", "Project Info", {}, [this] {
        // Modified is set only when the dialog returns true, so leaving it without a change being
        // reported does not mark the song.
        if (W.FSeq.EditProjectInfo()) W.FSeq.Modified = true;
    });
    QMenu* mode = FProjectMenu->addMenu(QStringLiteral("Midi In Mode"));
    mode->setObjectName(QStringLiteral("MidiInMode1"));
    // Tag does double duty: it is the value written to the project settings and the data that the
    // aboutToShow handler compares to place the check mark.
    struct Choice {
        const char* Name;
        const char* Caption;
        int Tag;
    };
    static constexpr Choice kModes[] = {
        {"Auto1", "Auto", app::kMidiByWindow},
        {"Totracks1", "To tracks by track channel", app::kMidiToTracks},
        {"Tosynth1", "To synth plugins by plugin channel", app::kMidiToChannelCards},
        {"Toselectedplugininsynth1", "To selected plugin in synth (Active Plugin)", app::kMidiToSelectedCard}};
    for (const Choice& c : kModes) {
        QAction* a = AddMenuItem(mode, c.Name, c.Caption, {}, [this, tag = c.Tag] {
            // Only the setting is written here. The marks are worked out again from the settings
            // when Project next opens, so the mark flipped by a refused click does not last.
            if (W.EditCheck()) W.SetProjectByte(kPsMidiInMode, tag);
        });
        a->setCheckable(true);
        a->setData(c.Tag);
    }
    QMenu* clock = FProjectMenu->addMenu(QStringLiteral("Midi Clock"));
    clock->setObjectName(QStringLiteral("MidiClock1"));
    static constexpr Choice kClocks[] = {{"SystemClock1", "System Clock", app::kSystemClock},
                                         {"MIDISync1", "MIDI Sync", app::kMidiSyncClock}};
    for (const Choice& c : kClocks) {
        QAction* a = AddMenuItem(clock, c.Name, c.Caption, {}, [this, tag = c.Tag] {
            if (W.EditCheck()) W.SetProjectByte(kPsClockSource, tag);
        });
        a->setCheckable(true);
        a->setData(c.Tag);
    }
    // Not checkable and without data, unlike the clock choices above it in the same submenu.
    AddMenuItem(clock, "ClockWhatsThis1", "Whats this?", {}, [] {
        ShowInfoMessage("Normally MIDI is clocked to an internal timer. You can use an external clock source such as "
                        "from another sequencer by choosing MIDI sync as the clock source.");
    });
    // Both submenus are marked when their parent opens. Setting every choice, and not just the
    // matching one, is what makes them exclusive, as no QActionGroup is used.
    QObject::connect(FProjectMenu, &QMenu::aboutToShow, &W, [this, mode, clock] {
        const int m = W.FSeq.ProjectSettings.Byte(kPsMidiInMode);
        const int c = W.FSeq.ProjectSettings.Byte(kPsClockSource);
        for (QAction* a : mode->actions())
            a->setChecked(a->data().toInt() == m);
        // The help item has no data, and an absent value reads as 0, so without the isCheckable
        // test it would be treated as the choice with tag 0.
        for (QAction* a : clock->actions())
            if (a->isCheckable()) a->setChecked(a->data().toInt() == c);
    });
}

void MainMenus::AddOptionsMenus(QMenuBar* bar)
{
    QMenu* options = bar->addMenu(QStringLiteral("Options"));
    options->setObjectName(QStringLiteral("Options1"));
    AddMenuItem(options, "ApplicationOptions1", "Application Options", QKeySequence(QStringLiteral("Ctrl+Alt+A")), [this] {
        if (!W.EditCheck() || !TheApplication) return;
        // Outside single project mode, with a TAForm_Tonekeep instance present, the request is
        // passed to the action of the same name in that window, which then does the whole job. The
        // return keeps the dialog from opening a second time here.
        if (!SingleProjectMode && TAForm_Tonekeep::Instance()) {
            TAForm_Tonekeep::Instance()->Action(QStringLiteral("ApplicationOptions1"))->trigger();
            return;
        }
        // A false result ends the command, so the projects get the engine message only after the
        // dialog has reported success.
        if (!tools::ExecuteOptionsDialog(*TheApplication)) return;
        // Value-initialised, so every field other than Code is zero or its default when the
        // message goes out.
        TSoundEngineMessage notice{};
        notice.Code = kEngineOptionsChanged;
        if (MirelProjects) MirelProjects->BroadcastEngineMessage(notice);
    });
    FThemeMenu = options->addMenu(QStringLiteral("Theme"));
    FThemeMenu->setObjectName(QStringLiteral("Theme1"));
    // Tied to Options, the parent, so the theme folders are read from disk each time that menu
    // opens and new theme files appear without a restart.
    QObject::connect(options, &QMenu::aboutToShow, &W, [this] { BuildThemeMenu(); });
    AddMenuItem(options, "EditTheme1", "Edit Theme", {}, [this] {
        if (!W.StoppedCheck()) return;
        // The cast gives null when there is no sequencer window or the window is of another type,
        // and the command then does nothing.
        if (auto* window = dynamic_cast<TAForm_Sequencer*>(W.FSeq.Window(song::SongWindowKind::Sequencer)))
            window->ShowColours();
    });
    // The window adds its own items here, so they land below Edit Theme; the order of these calls
    // is the order in the menu.
    W.BuildSettingsMenus(options);
    QMenu* audio = bar->addMenu(QStringLiteral("AudioX"));
    audio->setObjectName(QStringLiteral("AudioX1"));
    W.BuildAudioMenu(audio);
}

void MainMenus::AddWindowMenu(QMenuBar* bar)
{
    FWindowMenu = bar->addMenu(QStringLiteral("Window"));
    FWindowMenu->setObjectName(QStringLiteral("Window1"));
    FWindowPopup = new QMenu(&W);
    FWindowPopup->setObjectName(QStringLiteral("pmWindows"));
    // The menu and the popup share one builder that refreshes both, so whichever opens first
    // leaves the other up to date as well.
    QObject::connect(FWindowMenu, &QMenu::aboutToShow, &W, [this] { BuildWindowMenu(); });
    QObject::connect(FWindowPopup, &QMenu::aboutToShow, &W, [this] { BuildWindowMenu(); });
    AddMenuItem(FWindowMenu, "ArrangeIcons1", "Arrange Icons", {}, [this] { W.FMdi->tileSubWindows(); });
    AddMenuItem(FWindowMenu, "Cascade1", "Cascade", {}, [this] { W.FMdi->cascadeSubWindows(); });
    AddMenuItem(FWindowMenu, "Close1", "Close", {}, [this] { W.FMdi->closeActiveSubWindow(); });
    AddMenuItem(FWindowMenu, "MinimizeAll1", "Minimize All", {}, [this] {
        // A copy of the list, so it stays as it is while the windows change state in the loop.
        const QList<QMdiSubWindow*> list = W.FMdi->subWindowList();
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            (*it)->showMinimized();
    });
    AddMenuItem(FWindowMenu, "TileHorizontal1", "Tile Horizontal", {}, [this] { W.FMdi->tileSubWindows(); });
    AddMenuItem(FWindowMenu, "TileVertical1", "Tile Vertical", {}, [this] { W.FMdi->tileSubWindows(); });
}

void MainMenus::AddToolsMenu(QMenuBar* bar)
{
    QMenu* toolsMenu = bar->addMenu(QStringLiteral("Tools"));
    toolsMenu->setObjectName(QStringLiteral("Tools1"));
    AddMenuItem(toolsMenu, "VirtualMIDIKeyboard1", "Virtual MIDI Keyboard", QKeySequence(QStringLiteral("Ctrl+Alt+D")),
            [this] { W.ShowKeyboardWindow(); });
    AddMenuItem(toolsMenu, "ResetPCKeyboardTranspose1", "Reset PC Keyboard Transpose",
            QKeySequence(QStringLiteral("Ctrl+Alt+Up")), [this] { W.FRack.Keyboard.ResetRootKey(); });
    AddMenuItem(toolsMenu, "BeatCalculator1", "Beat Calculator", {}, [this] { W.FSeq.ShowBeatCalculator(); });
    AddMenuItem(toolsMenu, "MSBLSBCalculator1", "MSB/LSB Calculator", {}, [] {
        cards::SharedCalculator().show();
        // show does nothing for a calculator that is already visible, so raise is what brings it
        // in front of other windows.
        cards::SharedCalculator().raise();
    });
    AddMenuItem(toolsMenu, "Ferrolyn1", "Ferrolyn", {}, [] { app::LaunchWaveEditor(ProgramFolder); });
    AddMenuItem(toolsMenu, "KeyRecordKeys1", "Key Record MIDI Control Keys", {}, [this] { W.ShowKeyRecordKeys(); });
    AddMenuItem(toolsMenu, "EnvironmentTools1", "Environment Tools", {}, [] { tools::ExecuteToolsDialog(); });
    AddMenuItem(toolsMenu, "Images1", "Images", {}, [] { tools::ExecuteImagesDialog(); });
    // The external tools of "Environment Tools" follow, as the tools file has them now.
    QObject::connect(toolsMenu, &QMenu::aboutToShow, &W, [toolsMenu] { app::RefillExternalTools(*toolsMenu); });
}

void MainMenus::AddHelpMenu(QMenuBar* bar)
{
    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("Help1"));
    AddMenuItem(help, "Contents1", "Contents", {}, [] { ApplicationHelpCommand(kHelpCommandContents, 0); });
    struct Topic {
        const char* Name;
        const char* Caption;
        int32_t Context;
    };
    static constexpr Topic kTopics[] = {{"HelpSampler1", "Sampler", 1082},
                                        {"HelpSequencer1", "Sequencer", 1002},
                                        {"HelpSynth1", "Synth", 1003},
                                        {"MouseAndKeyboard1", "Mouse And Keyboard", 4030}};
    // The help context number is copied into the command and also stored as the action's data.
    for (const Topic& t : kTopics)
        AddMenuItem(help, t.Name, t.Caption, {}, [context = t.Context] {
            ApplicationHelpCommand(kHelpCommandContext, context);
        })->setData(t.Context);
    AddMenuItem(help, "PCKeyboardMap1", "PC Keyboard Map", {}, [] { ShowPCKeyMap(); });
    AddMenuItem(help, "Contact1", "Contact", {}, [] { app::OpenAddress(app::SupportAddress()); });
    AddMenuItem(help, "Homepage1", "Homepage", {}, [] { app::OpenAddress(app::HomePage()); });
    AddMenuItem(help, "About1", "About...", {}, [] { if (TheApplication) TheApplication->ShowAboutBox(); });
}

void MainMenus::BuildReopenMenu()
{
    // Clearing comes before the null test, so without a history the submenu is empty and does not
    // keep old entries.
    FReopenMenu->clear();
    if (!SongHistory) return;
    std::vector<std::string> history;
    history = SongHistory->xFiles;
    int32_t n = 0;
    for (const std::string& name : app::ReopenEntries(history)) {
        QAction* a = FReopenMenu->addAction(QString::fromStdString(name));
        // The running number n makes the names of one build distinct, whatever the random part is:
        // with 417 drawn, the third entry is "mirSongHistoryItem417x2zovx".
        a->setObjectName(QStringLiteral("mirSongHistoryItem%1x%2zovx").arg(std::rand() % 1000).arg(n++));
        a->setToolTip(QStringLiteral("Re-open this project"));
        // The name is copied into the closure because the list it comes from is gone once this
        // method returns.
        QObject::connect(a, &QAction::triggered, &W, [this, name] { W.FProjectCommands->Reopen(name); });
    }
}

// Items made here carry data above 0, while the fixed items have none and read as 0. With two
// child windows the separator has 1 and the entries 1 and 2; the next opening removes those three
// and leaves Cascade, Close and the others alone. Any fixed item added to this menu must therefore
// not get positive data.
void MainMenus::BuildWindowMenu()
{
    // actions() returns a copy, so taking actions out of the menu does not upset the loop.
    for (QAction* a : FWindowMenu->actions())
        if (a->data().toInt() > 0) {
            FWindowMenu->removeAction(a);
            // removeAction only takes the item off the menu; the object itself is deleted later,
            // from the event loop.
            a->deleteLater();
        }
    // The popup has no fixed items, so it can be emptied whole.
    FWindowPopup->clear();
    QAction* sep = FWindowMenu->addSeparator();
    sep->setData(1);
    int n = 0;
    for (QMdiSubWindow* w : W.FMdi->subWindowList()) {
        // Turns null when the child window is destroyed, so an entry chosen after its window has
        // closed does nothing.
        QPointer<QMdiSubWindow> child(w);
        for (QMenu* menu : {FWindowMenu, FWindowPopup}) {
            QAction* a = menu->addAction(w->windowTitle());
            a->setToolTip(QStringLiteral("Open this window"));
            a->setData(n + 1);
            QObject::connect(a, &QAction::triggered, &W, [this, child] {
                if (!child) return;
                // Brings a minimised window back to normal size before it is activated; a
                // maximised one is restored too.
                child->showNormal();
                W.FMdi->setActiveSubWindow(child);
            });
        }
        ++n;
    }
}

// Nothing in this class calls it, so whoever pops up the menu must build it first. Each call
// deletes the previous menu and creates a new one, so a pointer obtained from ClipEditorMenu()
// before the call must not be used afterwards.
void MainMenus::BuildClipEditorMenu()
{
    delete FClipMenu;
    FClipMenu = new QMenu(&W);
    FClipMenu->setObjectName(QStringLiteral("pmClipEditors"));
    for (QMdiSubWindow* sub : W.FMdi->subWindowList()) {
        auto* editor = dynamic_cast<TAForm_TrackEditor*>(sub->widget());
        // Skips child windows that are not track editors, and editors with a negative clip id,
        // which have no clip to reopen.
        if (!editor || editor->ClipId() < 0) continue;
        // A title that is empty or only blanks would give an invisible entry, hence the fallback
        // caption.
        QString caption = editor->windowTitle().trimmed();
        if (caption.isEmpty()) caption = QStringLiteral("Untitled");
        QAction* a = FClipMenu->addAction(caption);
        a->setData(editor->ClipId());
        // Holds the clip's id and not the editor pointer, as the editor may be closed before the
        // entry is chosen. OpenClipEditor is called first, and then the child windows are searched
        // afresh for the one that shows the clip.
        QObject::connect(a, &QAction::triggered, &W, [this, id = editor->ClipId()] {
            W.FSeq.Tracks().OpenClipEditor(id);
            for (QMdiSubWindow* sub : W.FMdi->subWindowList())
                if (auto* e = dynamic_cast<TAForm_TrackEditor*>(sub->widget()); e && e->ClipId() == id) {
                    sub->showNormal();
                    W.FMdi->setActiveSubWindow(sub);
                }
        });
    }
    // Keeps the popup from being empty. This entry is not connected to anything, so choosing it
    // only closes the menu.
    if (FClipMenu->actions().isEmpty())
        FClipMenu->addAction(QStringLiteral("No Clip Editors - Right Click Sequencer And Clips For Commands"));
}

void MainMenus::BuildThemeMenu()
{
    namespace fs = std::filesystem;
    FThemeMenu->clear();
    const std::string root = fnd::DataPath("SeqPresets/SeqTheme/");
    // Fills one menu from one folder and calls itself for subfolders; it is a std::function
    // because a plain lambda cannot name itself. It returns whether the menu got any entry. Its
    // captures by reference are sound only during this method, so the click handlers below capture
    // by value.
    std::function<bool(QMenu*, const fs::path&)> fill = [&](QMenu* menu, const fs::path& folder) {
        std::error_code ec;
        std::vector<fs::path> folders, files;
        // With the error code argument, a folder that is missing or cannot be opened gives an
        // empty range and no exception, so its menu simply stays empty.
        for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
            const std::string name = e.path().filename().string();
            if (name.empty() || name.find_first_not_of(' ') == std::string::npos) continue;
            if (e.is_directory(ec))
                folders.push_back(e.path());
            else if (fnd::LowerCase(e.path().extension().string()) == ".sqt")
                files.push_back(e.path());
        }
        // Directory iteration has no defined order; sorting gives the same menu each time, with
        // folders above files.
        std::sort(folders.begin(), folders.end());
        std::sort(files.begin(), files.end());
        for (const fs::path& f : folders) {
            auto* sub = new QMenu(QString::fromStdString(f.filename().string()), menu);
            // A subfolder is shown only if a theme lies somewhere beneath it. A folder that holds
            // nothing but empty folders also returns false, so its whole branch is dropped.
            if (fill(sub, f))
                menu->addMenu(sub);
            else
                delete sub;
        }
        for (const fs::path& f : files) {
            // Counts everything already in the menu, submenus included: after two folders the
            // first file has index 2. The column property below is worked out from this position,
            // so it must be read before the action is added.
            const int32_t index = int32_t(menu->actions().size());
            QAction* a = menu->addAction(QString::fromStdString(f.stem().string()));
            a->setToolTip(QString::fromStdString(f.string()));
            a->setProperty("StartsColumn", app::StartsMenuColumn(index));
            QObject::connect(a, &QAction::triggered, &W, [this, file = f.string()] {
                // The checks run at the click, not when the menu is built, since playback and the
                // sequencer window may have changed in between.
                if (!W.StoppedCheck()) return;
                auto* window = dynamic_cast<TAForm_Sequencer*>(W.FSeq.Window(song::SongWindowKind::Sequencer));
                if (!window || !window->Arrangement()) return;
                // A stream error becomes a message to the user, and ThemeLoaded still runs
                // afterwards; other exception types pass through.
                try {
                    window->Arrangement()->Theme().LoadFromFile(file);
                } catch (const EStreamError& e) {
                    ShowErrorMessage(std::string("The theme could not be loaded: ") + e.what());
                }
                window->ThemeLoaded();
            });
        }
        return !menu->actions().isEmpty();
    };
    if (!root.empty()) fill(FThemeMenu, root);
}

// Current is the index of the step to undo next, and the step after it is the one to redo: with
// Current at 2, item 2 is undone and item 3 redone. CanUndo and CanRedo are tested first so that
// Items is not asked for an entry that does not exist.
void MainMenus::RefreshUndoCaptions()
{
    const TUndoManager& undo = W.FMaster.UndoManager();
    const TundoRedo* next = undo.CanUndo() ? undo.Items(undo.Current) : nullptr;
    const TundoRedo* redo = undo.CanRedo() ? undo.Items(undo.Current + 1) : nullptr;
    // With no step to name, an empty caption is passed; the texts and enabled states for all three
    // items come back together.
    const app::UndoCaptions c =
        app::MakeUndoCaptions(next ? next->Caption : std::string(), redo ? redo->Caption : std::string(), undo.Count());
    // Found by the object names given in AddEditMenu and used without a null test, so the Edit
    // menu must be built before the first refresh, and a renamed item must be renamed here too.
    QAction* u = W.Action("Undo1");
    QAction* r = W.Action("Redo1");
    QAction* clear = W.Action("ClearUndos1");
    u->setText(QString::fromStdString(c.Undo));
    u->setEnabled(c.CanUndo);
    r->setText(QString::fromStdString(c.Redo));
    r->setEnabled(c.CanRedo);
    clear->setText(QString::fromStdString(c.Clear));
    clear->setEnabled(c.CanClear);
}


} // namespace app
