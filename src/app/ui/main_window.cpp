#include "app/ui/main_window.h"

#include <mutex>

#include <QtCore/QCoreApplication>
#include <QtGui/QCloseEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QResizeEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPlainTextEdit>

#include "app/option_menus.h"
#include "app/project_list.h"
#include "app/startup.h"
#include "app/ui/audio_track_pitch.h"
#include "app/ui/end_requests.h"
#include "app/ui/key_record_keys_dialog.h"
#include "audiofiles/audio_files_history.h"
#include "foundation/application.h"
#include "foundation/dde_server.h"
#include "foundation/folders.h"
#include "foundation/settings.h"
#include "platform/dispatcher.h"
#include "platform/exit_deadline.h"
#include "platform/log.h"
#include "platform/user_interface.h"
#include "playback/play_clock.h"
#include "playback/transport.h"
#include "plugins/ui/dsp_editor_window.h"
#include "plugins/ui/parameter_dialogs.h"
#include "rack/synth.h"
#include "rack/ui/card_parameters_window.h"
#include "rack/ui/oscilloscope_window.h"
#include "rack/ui/output_windows.h"
#include "rack/ui/synth_form.h"
#include "seqtools/song_time_link.h"
#include "seqtools/ui/edit_dialogs.h"
#include "seqtools/ui/option_windows.h"
#include "rack/gui_rack_lock.h"
#include "song/sequencer.h"
#include "song/song_autosave.h"
#include "song/song_list_lock.h"
#include "song/track_master.h"
#include "soundengine/recorders.h"
#include "structure/design_card.h"
#include "structure/ui/design_card_windows.h"
#include "structure/ui/design_window.h"
#include "views/arrangement_commands.h"
#include "views/notation_legend.h"
#include "views/ui/sequencer_window.h"
#include "views/ui/track_editor_window.h"
#include "widgets/tick_source.h"
#include "widgets/ui/edit_messages.h"

namespace {

constexpr int kStatusTickMs = 500;
constexpr int kLevelTickMs = 200;
constexpr int kInitialWidth = 1024, kInitialHeight = 700;
constexpr int kHelpContext = 1000;
// Controllers sent to every track: all sound off and reset all controllers.
constexpr int32_t kAllSoundOff = 120, kResetControllers = 121;
// Window messages this window takes.
constexpr uint32_t kSettingsChanged = 1576;
constexpr uint32_t kClockStop = 8007;
// Engine notices.
constexpr int32_t kEngineStopped = 1551, kEngineRestarted = 1552, kEngineDriverChanged = 1557;

TAForm_Main* gActiveMain = nullptr;

const char* const kNoAudioInput = "No Audio-Input active, go to Audio And MIDI setup and enable some audio input.";

std::string LayoutFile() { return fnd::ConfigPath("Config/envLayout.env"); }

} // namespace

namespace app {

TAForm_Main* ActiveMainWindow() { return gActiveMain; }

std::function<void(float& Left, float& Right)>& MasterPeakSource()
{
    static std::function<void(float&, float&)> source;
    return source;
}

std::function<void(float Amplitude)>& MasterAmplitude()
{
    static std::function<void(float)> apply;
    return apply;
}

} // namespace app

// ---- creation ----

TAForm_Main::TAForm_Main(TMirelProject& Project, bool ApplicationMainForm)
    : FProject(Project), FSeq(*Project.Sequencer()), FMaster(*Project.TrackMaster()), FRack(*Project.Synth()),
      FMainWindowFlag(ApplicationMainForm)
{
    setObjectName(QStringLiteral("AForm_Main"));
    setWindowTitle(QStringLiteral("Tolvane"));
    setFont(QFont(QStringLiteral("Arial")));
    setProperty("HelpContext", kHelpContext);
    resize(kInitialWidth, kInitialHeight);
    cards::PCKeyboardChannel = IniReadInt("KEYBOARD", "CHANNEL", 0);
    AudioClipBufferLength = IniReadInt("GLOBAL", "AUDIOCLIPBUFLEN", AudioClipBufferLength);

    FMdi = new QMdiArea(this);
    FMdi->setObjectName(QStringLiteral("MDIClient"));
    setCentralWidget(FMdi);
    FCommands = std::make_unique<song::ArrangementCommands>(FMaster, FProject.Clock());
    FTimeLink = std::make_unique<tools::SongTimeLink>(FSeq);
    FRouter = std::make_unique<app::MidiRouter>(FSeq, FMaster, *FProject.Transport(), *FProject.Clock(), &FRack);
    FProjectCommands = std::make_unique<app::ProjectCommands>(*this);
    FMenus = std::make_unique<app::MainMenus>(*this);
    FMenus->Build(menuBar());
    FStatus = std::make_unique<app::StatusLine>(*this);
    FStatus->Build();
    FInput = std::make_unique<app::MainInput>(*this);

    FStatusTimer.setObjectName(QStringLiteral("NT_Timer"));
    FStatusTimer.setInterval(kStatusTickMs);
    connect(&FStatusTimer, &QTimer::timeout, this, [this] { StatusTick(); });
    FLevelTimer.setObjectName(QStringLiteral("Timer1"));
    FLevelTimer.setInterval(kLevelTickMs);
    connect(&FLevelTimer, &QTimer::timeout, this, [this] { UpdateLevels(); });
    if (FMainWindowFlag && TheApplication) TheApplication->MainForm = this;
    if (FMainWindowFlag) gActiveMain = this;
    // Keys reach the note keyboards whichever child has the focus.
    qApp->installEventFilter(this);
}

TAForm_Main::~TAForm_Main()
{
    {
        // A card stuck on the audio thread keeps the lock for good, and nothing of the rack can
        // be freed under it: the studio ends here, and the song's autosave stays for the next start.
        if (!rack::EnterRackLockWithin(std::chrono::milliseconds(rack::GuiLockWaitMs.load()))) {
            const std::string card = rack::CardNotAnswering(FRack);
            plat::EndNow(("The studio ended without waiting for the " + (card.empty() ? "rack" : card) +
                          ", which does not answer.")
                             .c_str());
        }
        FDestroying = true;
        FRouter->Destroying = true;
        GlobalSection.Leave();
    }
    qApp->removeEventFilter(this);
    FProject.Clock()->UnregisterClock();
    FStatusTimer.stop();
    FLevelTimer.stop();
    FSeq.DetachView(this);
    // View messages already on their way name this window.
    plat::Dispatcher::Instance().CancelOwner(static_cast<song::SequencerView*>(this));
    SwitchAudioInput(false);
    FAudioRecorder.reset();
    FMidiRecorder.reset();
    // The audio's cycle plays no more live notes into a rack that is about to go.
    if (FRouter && FRouter->Live()) FRouter->Live()->ListenInCycle(false);
    FLiveRecorder.reset();
    if (DdeFileServer) DdeFileServer->OnCommand = nullptr;
    // Windows over the rack's cards go before the rack.
    cards::CloseEditorWindows();
    cards::FreeSharedCalculator();
    rack::ui::CloseOutputWindows(&FRack);
    rack::ui::FreeCardParameters(FRack);
    FClosing = true;
    if (!LayoutFile().empty()) app::WriteLayoutValue(LayoutFile(), FLayoutValue);
    delete FRackWindow.data();
    delete FKeyboard.data();
    // The arrangement and the clip editors go while their song is still there.
    // Each child first: a frame must not be half gone while its child still talks to it.
    for (QMdiSubWindow* w : FMdi->subWindowList()) {
        delete w->widget();
        delete w;
    }
    FSeq.OnCreateWindow = nullptr;
    FProject.Transport()->StepInsert = nullptr;
    FSeq.OnSaved = nullptr;
    FSeq.OnNewSong = nullptr;
    FSeq.OnLoaded = nullptr;
    FSeq.OnSongChanged = nullptr;
    FMaster.OnBeginEdit = nullptr;
    if (TheApplication && TheApplication->MainForm == this) TheApplication->MainForm = nullptr;
    if (gActiveMain == this) gActiveMain = nullptr;
}

QAction* TAForm_Main::Action(const QString& Name) const { return findChild<QAction*>(Name); }

// ---- start-up ----

void TAForm_Main::StartUp()
{
    FStatus->ApplyStoredVolume();
    if (TheApplication) {
        TheApplication->CurrentSequencer = &FSeq;
        TheApplication->CurrentSynthRack = &FRack;
    }
    FCommandLine.clear();
    if (SingleProjectMode) {
        std::vector<std::string> params = Parameters;
        if (params.empty())
            for (const QString& a : QCoreApplication::arguments().mid(1))
                params.push_back(a.toStdString());
        FCommandLine = app::JoinCommandLine(params);
    }
    FAutosave.Reset(kit::TickCount());
    FStarting = true;
    FClosing = false;
    InstallSongWindows();
    FSeq.ShowSequencerWindow(this);
    if (auto* arrangement = dynamic_cast<TAForm_Sequencer*>(FSeq.Window(song::SongWindowKind::Sequencer))) {
        arrangement->LocateSong = [this](int32_t tick) {
            FProject.Transport()->Locate(true, tick);
            RefreshPosition();
        };
        arrangement->SetCommands(FCommands.get());
    }
    // The count-in and the wait for sync keep the windows painted; the progress box cancels.
    FProject.Transport()->Pump = [] {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return true;
    };
    // The song's clock runs inside the rack's audio callback, block by block.
    FProject.Clock()->RegisterClock(true);
    if (TheApplication) TheApplication->ApplyFPUSettings();
    if (TheApplication) {
        FMaster.UndoManager().SetLimit(TheApplication->Settings.NumUndos);
        FSeq.KeepEditParams = TheApplication->Settings.RememberEditParams;
    }
    ConnectSequencerEvents();
    FRack.SetBlockPeriod(app::RackTimerLength());
    app::ApplyStoredAudioOptions();
    ShowRackWindow();
    FStatus->LinkLoopEdits(*FTimeLink);
    FRouter->MidiLampLit = true;
    FLayoutValue = app::ReadLayoutValue(LayoutFile());
    RefreshUndoCaptions();
    FStarting = false;
    FStatusTimer.start();
    FLevelTimer.start();
    FSeq.LoadSettings();
    app::LoadKeyRecordKeys();
    BuildReopenMenu();

    FInput->WireRouter();
    if (ApplicationEngineClient.Engine) {
        FAudioRecorder = std::make_unique<TKVEAudioRecorder>(FProject.EngineClient());
        FAudioRecorder->SetDataProc(
            [](void* data, void* record) {
                if (record)
                    static_cast<TAForm_Main*>(data)->AudioInputReceived(*static_cast<TSPAudioInputBlock*>(record));
            },
            this);
        FAudioRecorder->SetSource(kRecordAllInputs);
        FInput->StartMidiRecorders();
    }
    FSeq.ClearSong();
    RefreshSong(false, true);
    FSeq.AttachView(this);
    RefreshTransport();
    RefreshStatus();
    ShowArrangement();
    FRouter->PublishLive();
    if (SingleProjectMode && DdeFileServer) {
        DdeFileServer->OnCommand = [this](TDDEFileServer&, const std::string& command) {
            if (TheApplication) TheApplication->Log("File service: " + command);
            DdeExecute(command);
        };
        DdeFileServer->FlushPending();
    }
    FStarted = true;
    FRouter->Started = true;
}

void TAForm_Main::InstallSongWindows()
{
    FSeq.OnCreateWindow = [this](song::SongWindowKind kind, TSequencer& owner) -> song::SongWindow* {
        if (song::SongWindow* w = views::CreateArrangementWindow(kind, owner)) return w;
        song::SongWindow* editor = views::CreateEditorWindow(kind, owner);
        if (auto* track = dynamic_cast<TAForm_TrackEditor*>(editor)) {
            track->SetCommands(FCommands.get());
            TNotationToolBar& bar = track->Editor()->ClipToolbar();
            bar.OnKeyRecordKeys = [this] { ShowKeyRecordKeys(); };
            bar.OnResetPcKeyboard = [this] { FRack.Keyboard.ResetRootKey(); };
            // An audio track's legend shows key numbers while its card ignores the notes' pitch.
            if (auto* legend = dynamic_cast<TNotationLegend*>(track->Editor()->Roll().LegendPart()))
                legend->UsesNotePitch = [this](const TSequencerTrack& t) {
                    return app::AudioTrackUsesNotePitch(FRack, t);
                };
        }
        // Clip editors are children of the main window's area.
        if (auto* widget = dynamic_cast<QWidget*>(editor)) {
            QMdiSubWindow* sub = FMdi->addSubWindow(widget);
            // An editor that closes itself takes its frame along.
            connect(widget, &QObject::destroyed, sub, &QObject::deleteLater);
            sub->show();
        }
        return editor;
    };
    views::InstallSnapPrompts(FSeq);
    // The Globals and Beat Calculator windows and the project information dialog.
    tools::ui::InstallSequencerWindows(FSeq);
}

void TAForm_Main::ConnectSequencerEvents()
{
    FSeq.OnSaved = [this](TSequencer*, bool wasUntitled) { RefreshSong(wasUntitled, false); };
    FSeq.OnNewSong = [this](TSequencer*) {
        RefreshSong(false, true);
        FSeq.Tracks().ResolveOutputs();
    };
    // Raised while a template or a MIDI file is taken in: neither is a song file of its own.
    FSeq.OnLoaded = [this](TSequencer*) { LoadedHandler(FSeq.TemplateLoading); };
    // Every edit, undo and redo: the song's range and what Undo and Redo offer follow it.
    FSeq.OnSongChanged = [this](TSequencer*) { RefreshRangeAndUndo(); };
    FMaster.OnBeginEdit = [this] { RefreshStatus(); };
    AudioInputAvailable = [] {
        return ApplicationEngineClient.Ports && ApplicationEngineClient.Ports->AudioIn &&
               ApplicationEngineClient.Ports->AudioIn->Count > 0;
    };
    FSeq.Tracks().OnStartAudioInputs = [this] {
        if (!AudioInputAvailable()) {
            ShowInfoMessage(kNoAudioInput);
            return;
        }
        SwitchAudioInput(true);
        RefreshTransport();
    };
}

void TAForm_Main::LoadedHandler(bool Imported)
{
    RefreshSong(!Imported, true);
    ResetAudioMidi();
    const bool songAsks = FSeq.ProjectSettings.Byte(kPsShowInfoOnLoad) != 0;
    if (app::ShowProjectInfoAfterLoad(Imported, FSeq.Untitled, songAsks,
                                      IniReadBool("SEQ", "NEVERSHOWPROJINFO", false)))
        QMetaObject::invokeMethod(
            this, [this] { FSeq.EditProjectInfo(); }, Qt::QueuedConnection);
    FEngineWatch.SongLoaded();
}

bool TAForm_Main::SessionEnding() const { return app::EndRequested(); }

void TAForm_Main::OpenCommandLine()
{
    if (!FCommandLine.empty()) OpenFileByExt(FCommandLine);
}

void TAForm_Main::BringToFront()
{
    raise();
    activateWindow();
}

void TAForm_Main::ShowWindow()
{
    showMaximized();
    gActiveMain = this;
    if (TheApplication) TheApplication->Log("Main window shown");
}

void TAForm_Main::RefreshSong(bool AddToHistory, bool ResetMidi)
{
    if (TheApplication) TheApplication->ApplyFPUSettings();
    FRack.RegisterAudioCallback();
    const std::string name = FSeq.FileName;
    setWindowTitle(QString::fromStdString(name.empty() ? std::string("Untitled") : name));
    FStatus->ShowTempoPercent();
    RefreshPosition();
    if (AddToHistory && SongHistory) {
        SongHistory->AddItem(FSeq.FileName);
        SongHistory->Changed();
    }
    FStatus->RepaintLoopEdits();
    FSeq.Modified = false;
    RefreshStatus();
    RefreshTransport();
    RefreshUndoCaptions();
    if (ResetMidi) FRouter->ResetChannels();
    FRouter->PublishLive();
}

// ---- messages ----

void TAForm_Main::ViewMessage(uint32_t Message, intptr_t WParam, intptr_t LParam)
{
    // The displays read the song: a half-made one is not shown, and the rebuild ends with the
    // window's song refresh.
    if (Message != kClockStop && song::BeingRebuilt(FSeq)) return;
    switch (Message) {
    case song::kViewUpdate:
        if (TheApplication) TheApplication->ApplyFPUSettings();
        RefreshStatus();
        break;
    case song::kViewLoopChanged:
    case kSettingsChanged:
        RefreshStatus();
        break;
    case song::kViewPosition:
        RefreshPosition();
        break;
    case song::kViewTransport:
        RefreshTransport();
        break;
    case kClockStop:
        FProject.Transport()->MasterStop();
        break;
    default:
        (void)WParam, (void)LParam;
        break;
    }
}

int32_t TAForm_Main::HandleEngineMessage(TSoundEngineMessage& Message)
{
    switch (Message.Code) {
    case kEngineMidiPortsChanged:
        update();
        break;
    case kEngineAudioSettingsChanged: {
        const bool wasPlaying = FSeq.Playing;
        FProject.Transport()->AllNotesOff();
        ResetAudioMidi();
        update();
        if (wasPlaying) FProject.Transport()->Play();
        break;
    }
    case kEngineStopped:
        FEngineWatch.EngineStopped();
        break;
    case kEngineRestarted:
        if (FEngineWatch.EngineRestarted()) ResetAudioMidi();
        update();
        break;
    case kEngineDriverChanged:
        update();
        break;
    case kEngineInstrumentsChanged:
        RefreshStatus();
        break;
    default:
        break;
    }
    return 1;
}

// ---- commands ----

bool TAForm_Main::EditCheck() { return CheckEditAllowed(FSeq); }

bool TAForm_Main::StoppedCheck() { return CheckStoppedEditAllowed(FSeq); }

void TAForm_Main::EditCommand(int32_t Code, uint32_t ActiveMessage)
{
    if (!EditCheck()) return;
    // A clip editor that handles the command itself answers 1.
    if (ActiveMessage != 0)
        if (QWidget* target = ActiveTarget(); target && target != this) {
            kit::EditMessageEvent message(ActiveMessage);
            QCoreApplication::sendEvent(target, &message);
            if (message.Answer == 1) return;
        }
    FCommands->ExecuteCommand(Code);
}

bool TAForm_Main::CardAvailable(const std::string& CardName) const { return rack::NativeCardAvailable(CardName); }

void TAForm_Main::PutTracks(const std::string& CardName, int32_t Count, bool PerChannel, bool CardPerTrack)
{
    if (!StoppedCheck()) return;
    FSeq.Tracks().PutPluginTracks(CardName, Count, PerChannel, CardPerTrack);
    RefreshRangeAndUndo();
}

void TAForm_Main::PutInstrument(const std::string& CardName)
{
    if (!StoppedCheck()) return;
    FSeq.Tracks().PutPluginTrack(CardName);
    RefreshRangeAndUndo();
}

void TAForm_Main::ShowRackWindow()
{
    if (!FRackWindow) {
        FRackWindow = new TAForm_Synth(FRack);
        FRackWindow->setObjectName(QStringLiteral("AForm_Synth"));
        QMdiSubWindow* sub = FMdi->addSubWindow(FRackWindow);
        sub->setAttribute(Qt::WA_DeleteOnClose, false);
        FRackWindow->RefreshWindow();
    }
    FRackWindow->show();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(FRackWindow->parentWidget())) {
        sub->show();
        FMdi->setActiveSubWindow(sub);
    }
}

void TAForm_Main::ShowArrangement()
{
    auto* window = dynamic_cast<TAForm_Sequencer*>(FSeq.Window(song::SongWindowKind::Sequencer));
    if (!window) return;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget())) {
        sub->showMaximized();
        FMdi->setActiveSubWindow(sub);
    }
    window->show();
}

void TAForm_Main::ShowKeyboardWindow()
{
    if (!FKeyboard) {
        FSeq.Tracks().ResolveOutputs();
        FKeyboard = new TAForm_Keyboard(
            app::KeyboardTarget{&FSeq, &FMaster, FProject.Transport(), &FRack, FProject.Sampler()}, this);
        FKeyboard->setWindowFlag(Qt::Window);
        // The PC keys go back to the song once the keyboard is gone.
        FKeyboard->OnKeyboardClosed = [this] { activateWindow(); };
    }
    FKeyboard->show();
    FKeyboard->raise();
}

void TAForm_Main::ShowKeyRecordKeys()
{
    auto dialog = std::make_unique<TfrmKeyRecordMIDIKeys>(this);
    FKeyRecordDialog = dialog.get();
    dialog->ShowKeys();
    dialog->exec();
}

QWidget* TAForm_Main::ActiveTarget() const
{
    QWidget* active = QApplication::activeWindow();
    if (QWidget* modal = QApplication::activeModalWidget()) active = modal;
    // A closed window can stay the active one until another window is activated.
    if (active && !active->isVisible()) active = nullptr;
    if (active == this || !active) {
        QMdiSubWindow* sub = FMdi->activeSubWindow();
        if (!sub && !FMdi->subWindowList().isEmpty()) sub = FMdi->currentSubWindow();
        // A closed window's sub-window is kept hidden: it is no target.
        return sub && sub->isVisible() ? sub->widget() : nullptr;
    }
    return active;
}

// ---- transport and status ----

void TAForm_Main::RefreshRangeAndUndo()
{
    FStatus->RefreshRange();
    FMenus->RefreshUndoCaptions();
    FStatus->RefreshStatus();
}

void TAForm_Main::SetProjectByte(int32_t Offset, int32_t Value)
{
    // The song's file keeps its settings: a new one is a change the quit must offer to save.
    if (FSeq.ProjectSettings.Byte(Offset) == uint8_t(Value)) return;
    FSeq.ProjectSettings.SetByte(Offset, uint8_t(Value));
    FSeq.Modified = true;
}

void TAForm_Main::SetTempo(double Bpm)
{
    TTempoList& list = FSeq.TempoList();
    const int32_t i = list.IndexAtOrBefore(FSeq.PlayTick);
    if (i < 0) return;
    // A new tempo is a change of the song, which the quit must offer to save.
    const int32_t value = app::TempoEventValue(Bpm);
    if (list.Event(i)->Data1 != value) FSeq.Modified = true;
    {
        // The clock reads the tempo event when it takes its tempo again.
        const song::SongListLock lock;
        list.Event(i)->Data1 = value;
        FSeq.RebuildTempoMap();
    }
    RefreshStatus();
}

void TAForm_Main::ToggleLoop()
{
    // Notes that would hang past the jump back are silenced first.
    if (!FSeq.LoopEnabled && FSeq.PlayTick < FSeq.LoopStart) FSeq.SendControllerToTracks(kAllSoundOff);
    FSeq.SetLoopEnabled(!FSeq.LoopEnabled);
    RefreshTransport();
}

void TAForm_Main::ActiveMeterKey()
{
    if (!EditCheck()) return;
    TBarBeat at;
    if (!FSeq.TicksToBarBeat(FSeq.PlayTick, at)) at.Bar = 0;
    if (!tools::ExecuteMeterKeyDialog(FSeq, at.Bar)) return;
    RefreshStatus();
}

void TAForm_Main::ResetAudioMidi()
{
    FRouter->ResetChannels();
    FProject.Transport()->Stop();
    FRouter->ResetChannels();
    const bool on = FRack.AudioInputEnabled;
    SwitchAudioInput(false);
    if (on) SwitchAudioInput(true);
    // Without an engine there is no output rate to apply.
    if (FRack.EngineClient) FRack.UpdateSampleRate(app::SongCustomRate(FSeq.ProjectSettings));
    FSeq.Tracks().ResolveOutputs();
    FSeq.SendControllerToTracks(kAllSoundOff);
    FSeq.SendControllerToTracks(kResetControllers);
    RefreshStatus();
}

bool TAForm_Main::ToggleAudioInput()
{
    if (!EditCheck()) return false;
    if (!AudioInputAvailable()) {
        ShowInfoMessage(kNoAudioInput);
        RefreshTransport();
        return false;
    }
    SwitchAudioInput(!FRack.AudioInputEnabled);
    RefreshTransport();
    return true;
}

void TAForm_Main::SwitchAudioInput(bool On)
{
    FRack.SetAudioInputEnabled(On);
    if (FAudioRecorder) FAudioRecorder->SetActive(On);
}

void TAForm_Main::AudioInputReceived(const TSPAudioInputBlock& Block)
{
    // Armed audio tracks take their input through the song's own recorder while it records.
    std::lock_guard lock(GlobalSection);
    if (!FDestroying) FRack.FeedInputPorts(Block);
}

void TAForm_Main::StatusTick()
{
    if (FClosing || FDestroying) return;
    // The tick can come from inside an open or an import that lets the event loop run.
    const bool rebuilt = song::BeingRebuilt(FSeq);
    const bool inHand = rebuilt || song::BeingWritten(FSeq);
    if (TheApplication) {
        const uint32_t now = kit::TickCount(), changes = FSeq.Modified.Changes();
        const auto save = [this] { FSeq.Autosave(TheApplication->Settings.AutoSavePowerSafe); };
        if (FAutosave.Tick(
                now, TheApplication->Settings, inHand, [] { return ConfirmYesNo(app::kAutosavePrompt); }, save))
            FAutosave.Wrote(changes);
        else if (FRack.HoldsRiskyCard())
            FAutosave.Follow(now, TheApplication->Settings, inHand, changes, save);
    }
    FStatus->Tick(rebuilt);
    FRouter->PublishLive();
    if (FRouter->MidiLampLit) {
        FRouter->MidiLampLit = false;
        FStatus->PutOutMidiLamp();
    }
    FProjectCommands->OpenWaiting(inHand);
}

void TAForm_Main::MidiReceived(uint32_t Message, int32_t Port)
{
    // A half-made song neither plays (its tracks may still name cards gone with the old rack)
    // nor starts on an external clock.
    if (FDestroying || !FStarted || song::BeingRebuilt(FSeq)) return;
    FRouter->Receive(Message, Port);
    if (FRouter->MidiLampLit) FStatus->LightMidiLamp();
}

// ---- keys ----

namespace {

bool IsTextField(QObject* Widget)
{
    return qobject_cast<QLineEdit*>(Widget) || qobject_cast<QAbstractSpinBox*>(Widget) ||
           qobject_cast<QTextEdit*>(Widget) || qobject_cast<QPlainTextEdit*>(Widget) || Widget->inherits("TTimeEdit");
}

bool IsTextEditingKey(QKeyEvent& Event)
{
    for (QKeySequence::StandardKey k : {QKeySequence::SelectAll, QKeySequence::Copy, QKeySequence::Cut,
                                        QKeySequence::Paste, QKeySequence::Undo, QKeySequence::Redo})
        if (Event.matches(k)) return true;
    return false;
}

} // namespace

void TAForm_Main::SelectDesignCard(const QObject* DesignWindow)
{
    // The card whose design the window shows takes live MIDI and the PC keyboard, as a card's
    // editor window does when it comes to the front.
    for (int32_t id = 0; id < FRack.NextFreeCardId(); ++id) {
        auto* host = dynamic_cast<TRizudUdivDesignHost*>(FRack.GetCardById(id));
        if (!host || sct::DesignWindowOf(*host) != DesignWindow) continue;
        if (FRack.ActiveCard != host) FRack.SelectActiveCard(id);
        return;
    }
}

bool TAForm_Main::eventFilter(QObject* Watched, QEvent* Event)
{
    const QEvent::Type type = Event->type();
    if (type == QEvent::WindowActivate && FStarted && !FDestroying && qobject_cast<TSPStructureDlgBase*>(Watched))
        SelectDesignCard(Watched);
    // Live MIDI follows the window and the selection the user just changed.
    if ((type == QEvent::WindowActivate || type == QEvent::MouseButtonRelease || type == QEvent::KeyRelease) &&
        FStarted && !FDestroying)
        FRouter->PublishLive();
    if (type == QEvent::MouseButtonDblClick && FStatus->IsMeterKey(Watched)) {
        ActiveMeterKey();
        return true;
    }
    // A text field keeps its own editing keys (select all, copy, undo ...) over the menus' shortcuts.
    if (type == QEvent::ShortcutOverride && Watched == QApplication::focusWidget() && IsTextField(Watched) &&
        IsTextEditingKey(*static_cast<QKeyEvent*>(Event))) {
        Event->accept();
        return true;
    }
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && FStarted && !FDestroying &&
        Watched->isWidgetType() && !QApplication::activeModalWidget()) {
        auto* w = static_cast<QWidget*>(Watched);
        // Each key reaches the filter once, at the widget that has the focus.
        if (w == QApplication::focusWidget() || (!QApplication::focusWidget() && w->isWindow()))
            if (FInput->HandlePCKey(*static_cast<QKeyEvent*>(Event), type == QEvent::KeyPress)) return true;
    }
    return QMainWindow::eventFilter(Watched, Event);
}

void TAForm_Main::resizeEvent(QResizeEvent* Event)
{
    // While the song follows an external clock the window keeps its size.
    if (FSeq.SyncRunning && FKeptSize.isValid() && Event->size() != FKeptSize) {
        resize(FKeptSize);
        return;
    }
    FKeptSize = Event->size();
    QMainWindow::resizeEvent(Event);
    RefreshStatus();
}

// ---- shut-down ----

void TAForm_Main::closeEvent(QCloseEvent* Event)
{
    if (!FClosing && FMainWindowFlag && app::EndRequested()) {
        // The session ends and waits for no answer (a kill follows): unsaved work goes to the
        // recovery copy, which the next start offers back.
        if (!FSeq.KeepRecoveryCopy()) plat::LogLine("The session ended and the song's recovery copy was not written");
    } else if (!FClosing && FMainWindowFlag) {
        if (rack::ui::ScopeWindow() && rack::ui::ScopeWindow()->isVisible()) {
            ShowInfoMessage("Please close the oscilloscope first before closing the program.");
            Event->ignore();
            return;
        }
        if (FRack.AudioInputEnabled) {
            ShowInfoMessage("Please stop the audio input. Press the Audio in button.");
            Event->ignore();
            return;
        }
        if (!FProject.CanClose()) {
            Event->ignore();
            return;
        }
    }
    Event->accept();
    if (FKeyboard) FKeyboard->hide();
    QMainWindow::closeEvent(Event);
}
