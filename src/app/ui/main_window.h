#pragma once

// The project's main window: an MDI frame around the arrangement, the rack window and the other
// child windows, with the menus, the transport bar and the status displays, and the entry of
// live MIDI and of the computer keyboard.

#include <memory>
#include <string>
#include <vector>

#include <QtCore/QPointer>
#include <QtCore/QEvent>
#include <QtCore/QTimer>
#include <QtCore/QSize>
#include <QtWidgets/QMainWindow>

#include "app/main_status.h"
#include "app/midi_routing.h"
#include "app/project.h"
#include "app/ui/keyboard_window.h"
#include "app/ui/main_input.h"
#include "app/ui/main_menus.h"
#include "app/ui/main_project_commands.h"
#include "app/ui/main_status_line.h"
#include "rack/ui/synth_form.h"
#include "song/sequencer_list.h"

class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QMenuBar;
class QWidget;
class TKVEMidiRecorder;
class TKVEAudioRecorder;
struct TSPAudioInputBlock;
class TfrmKeyRecordMIDIKeys;
class TAForm_Keyboard;
namespace song {
class ArrangementCommands;
class StepRecorder;
} // namespace song
namespace tools {
class SongTimeLink;
}

class TAForm_Main : public QMainWindow, public app::ProjectWindow, public song::SequencerView {
    Q_OBJECT
public:
    TAForm_Main(TMirelProject& Project, bool ApplicationMainForm);
    ~TAForm_Main() override;

    // app::ProjectWindow
    void SetProjectHandle(int32_t Handle) override { FProjectHandle = Handle; }
    void BringToFront() override;
    void ShowWindow() override;
    void StartUp() override;
    void OpenCommandLine() override;
    int32_t HandleEngineMessage(TSoundEngineMessage& Message) override;
    void RefreshSong(bool AddToHistory, bool ResetMidi) override;
    void* Form() override { return this; }
    bool SessionEnding() const override;
    // song::SequencerView: the sequencer's view messages.
    void ViewMessage(uint32_t Message, intptr_t WParam, intptr_t LParam) override;

    // The files handed over by the file service and the command line. One handed over while
    // the song is being rebuilt or written waits for the status tick after.
    void DdeExecute(const std::string& Command) { FProjectCommands->HandOver(Command); }
    void OpenFileByExt(const std::string& Name) { FProjectCommands->OpenFileByExt(Name); }
    void OpenDesign(const std::string& Name) { FProjectCommands->OpenDesign(Name); }
    // Menus rebuilt when they open.
    void BuildReopenMenu() { FMenus->BuildReopenMenu(); }
    void BuildWindowMenu() { FMenus->BuildWindowMenu(); }
    void BuildClipEditorMenu() { FMenus->BuildClipEditorMenu(); }
    void BuildThemeMenu() { FMenus->BuildThemeMenu(); }
    void BuildRateMenu();
    // The settings menus' check marks from the settings file and the song; the engine's for "AudioX".
    void RefreshOptionChecks();
    void RefreshAudioChecks();

    // Transport bar and status.
    void RefreshTransport() { FStatus->RefreshTransport(); }
    void RefreshStatus() { FStatus->RefreshStatus(); }
    void RefreshPosition() { FStatus->RefreshPosition(); }
    void RefreshUndoCaptions() { FMenus->RefreshUndoCaptions(); }
    void RefreshRangeAndUndo();
    void ResetAudioMidi();
    // The level meter's repaint (every 200 ms) with the output's peaks since the last one.
    void UpdateLevels() { FStatus->UpdateLevels(); }
    // The status tick (every 500 ms); tests call it with a moved tick source. While the song is
    // being rebuilt the autosave and the held wind buttons wait.
    void StatusTick();
    // Live MIDI from the engine (status in the low byte) on an input port.
    void MidiReceived(uint32_t Message, int32_t Port);
    // The audio input switch, with its command check; false when nothing changed.
    bool ToggleAudioInput();
    // The rack's audio input and the recorder that feeds it, on or off together.
    void SwitchAudioInput(bool On);
    // The audio recorder's data (engine thread): the rack's input ports take the block.
    void AudioInputReceived(const TSPAudioInputBlock& Block);
    // Test seam: the recorder the window made, for the recording tests.
    TKVEAudioRecorder* AudioRecorder() const { return FAudioRecorder.get(); }
    void ToggleLoop();
    // The meter and key dialog on the entry in force at the play position.
    void ActiveMeterKey();
    // The sampler window, and its open command for the first free bank slot.
    void LoadSoundFont() { FProjectCommands->LoadSoundFont(); }
    void SetTempo(double Bpm);

    TMirelProject& Project() const { return FProject; }
    QMdiArea* MdiArea() const { return FMdi; }
    app::MidiRouter& Router() { return *FRouter; }
    app::AutosaveClock& Autosave() { return FAutosave; }
    // The window the user works in: the active form, or the active MDI child of this window.
    QWidget* ActiveTarget() const;
    // A menu item by its object name.
    QAction* Action(const QString& Name) const;
    QMenu* ClipEditorMenu() const { return FMenus->ClipEditorMenu(); }
    // Test seam: the rack window once shown, for the window tests.
    TAForm_Synth* RackWindow() const { return FRackWindow; }
    // The rack window, made on first use, shown and brought to the front.
    void ShowRackWindowNow() { ShowRackWindow(); }
    int16_t LayoutValue() const { return FLayoutValue; }
    const std::string& CommandLine() const { return FCommandLine; }
    // Replaces the program's parameters (tests); empty: the process's own.
    std::vector<std::string> Parameters;
    // Whether the engine has an audio input, asked by the audio-input switch; the engine's
    // ports, set by the window (tests put their own).
    std::function<bool()> AudioInputAvailable;

protected:
    void closeEvent(QCloseEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    // A setting of the song's project settings, which its file keeps.
    void SetProjectByte(int32_t Offset, int32_t Value);
    // The menus call the window's commands.
    friend class app::MainMenus;
    friend class app::StatusLine;
    friend class app::MainInput;
    friend class app::ProjectCommands;
    void InstallSongWindows();
    void ConnectSequencerEvents();
    void LoadedHandler(bool Imported);
    void ShowRackWindow();
    void ShowArrangement();
    void PutTracks(const std::string& CardName, int32_t Count, bool PerChannel, bool CardPerTrack);
    void PutInstrument(const std::string& CardName);
    bool CardAvailable(const std::string& CardName) const;
    void EditCommand(int32_t Code, uint32_t ActiveMessage);
    bool EditCheck();
    bool StoppedCheck();
    void ShowKeyRecordKeys();
    void ShowKeyboardWindow();
    // The design card shown in a design window becomes the selected card.
    void SelectDesignCard(const QObject* DesignWindow);
    void BuildSettingsMenus(QMenu* Options);
    void BuildAudioMenu(QMenu* Audio);
    void ChooseSongRate(int32_t Tag);
    void AudioSetup();
    void ClearFrozenFolder();

    TMirelProject& FProject;
    TSequencer& FSeq;
    TTrackMaster& FMaster;
    TSynth& FRack;
    int32_t FProjectHandle = -1;
    bool FMainWindowFlag = false;
    bool FStarting = false;
    bool FStarted = false;
    bool FClosing = false;
    bool FDestroying = false;
    int16_t FLayoutValue = app::kDefaultLayoutValue;
    std::string FCommandLine;
    app::AutosaveClock FAutosave;
    app::EngineRestartWatch FEngineWatch;
    std::unique_ptr<app::MidiRouter> FRouter;
    std::unique_ptr<TKVEMidiRecorder> FMidiRecorder;
    // Live MIDI to the cards on the MIDI input thread, whatever this window is doing.
    std::unique_ptr<TKVEMidiRecorder> FLiveRecorder;
    std::unique_ptr<TKVEAudioRecorder> FAudioRecorder;
    std::unique_ptr<song::ArrangementCommands> FCommands;
    std::unique_ptr<song::StepRecorder> FStepRecorder;
    std::unique_ptr<tools::SongTimeLink> FTimeLink;

    QMdiArea* FMdi = nullptr;
    QPointer<TAForm_Synth> FRackWindow;
    QPointer<TfrmKeyRecordMIDIKeys> FKeyRecordDialog;
    QPointer<TAForm_Keyboard> FKeyboard;
    std::unique_ptr<app::MainMenus> FMenus;
    std::unique_ptr<app::StatusLine> FStatus;
    std::unique_ptr<app::MainInput> FInput;
    std::unique_ptr<app::ProjectCommands> FProjectCommands;
    // The size the window keeps while the song follows an external clock.
    QSize FKeptSize;
    QMenu* FRateMenu = nullptr;
    QMenu* FSongBankMenu = nullptr;
    QMenu* FGlobalBankMenu = nullptr;
    QMenu* FClipBufferMenu = nullptr;
    QMenu* FClipInterpMenu = nullptr;
    QMenu* FSoundFontMenu = nullptr;
    QMenu* FKeyChannelMenu = nullptr;
    QMenu* FDriverMenu = nullptr;
    QMenu* FOutQualityMenu = nullptr;
    QMenu* FOutLatencyMenu = nullptr;
    QMenu* FInQualityMenu = nullptr;
    QMenu* FInLatencyMenu = nullptr;
    QMenu* FBlockMenu = nullptr;
    QMenu* FVoicesMenu = nullptr;
    QMenu* FTimerMenu = nullptr;
    QTimer FStatusTimer;
    QTimer FLevelTimer;
};

namespace app {
// The main window shown first; null while there is none.
TAForm_Main* ActiveMainWindow();
// Where the level meter reads the two output peaks (1.0 = full scale); none by default.
std::function<void(float& Left, float& Right)>& MasterPeakSource();
// Where the master volume goes (1.0 = full); none by default.
std::function<void(float Amplitude)>& MasterAmplitude();

} // namespace app
