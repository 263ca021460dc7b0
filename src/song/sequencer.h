#pragma once

// The song of one project with everything that plays and edits it: its lists, its tracks,
// the metronome, the attached windows and the project's settings.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/relaxed_value.h"
#include "foundation/stream_helpers.h"
#include "song/change_flag.h"
#include "song/audio_repository.h"
#include "song/markers.h"
#include "song/tool_settings.h"
#include "song/meter_keys.h"
#include "song/metronome.h"
#include "song/sequencer_link.h"
#include "song/sequencer_list.h"
#include "song/sequencer_tracks.h"
#include "song/sysx_banks.h"
#include "song/tempo_list.h"
#include "song/track_tree.h"

class TCustomSynthMaster;
class TSeqWaves;
namespace song {
class LoadSwap;
class PlaybackPort;
struct LeftAutosave;
} // namespace song
class TSequencerTrack;
class TTrackClip;
struct TSoundEngineClient;

// The view messages posted to the attached windows.
namespace song {
inline constexpr uint32_t kViewUpdate = 1560;
inline constexpr uint32_t kViewLoopChanged = 1564;
inline constexpr uint32_t kViewSongChanged = 1568;
inline constexpr uint32_t kViewSongCleared = 1569;
inline constexpr uint32_t kViewPosition = 1570;
inline constexpr uint32_t kViewStateChanged = 1571;
inline constexpr uint32_t kViewSongReset = 1572;
inline constexpr uint32_t kViewReserved = 1573;
inline constexpr uint32_t kViewTransport = 1574;

inline constexpr int32_t kMaxTick = 2147473647;
inline constexpr int32_t kSongInfoStrings = 16;
inline constexpr int32_t kAuthorStrings = 12;

// The root of a song's track tree; it keeps the sequencer's solo flag.
class SongRoot : public TTrackFolder {
public:
    SongRoot(TSequencerTracks* tracks, TSequencer* sequencer);
    // The track master takes the root's changes when there is one.
    void ProcessChanges() override;
    void FolderProcessChanges() { TTrackFolder::ProcessChanges(); }
    std::function<void()> OnProcessChanges;

protected:
    void SoloChanged() override;

private:
    TSequencer* sequencer_;
};
} // namespace song

struct TSongInfo {
    std::array<std::string, song::kSongInfoStrings> Strings;
    std::vector<uint8_t> Notes;
};

struct TBarBeat {
    int32_t Bar = 0;
    uint8_t Beat = 0;
    uint16_t TickInBeat = 0;
    int32_t Tick = 0;
};

// A block's reading of the song: an edit that begins meanwhile waits until it is over.
class SongReaderScope {
public:
    explicit SongReaderScope(std::atomic<int32_t>& Readers) : readers_(Readers) { readers_.fetch_add(1); }
    ~SongReaderScope() { readers_.fetch_sub(1); }
    SongReaderScope(const SongReaderScope&) = delete;
    SongReaderScope& operator=(const SongReaderScope&) = delete;

private:
    std::atomic<int32_t>& readers_;
};

class TSequencer : public song::SequencerLink, public song::MetronomeOwner {
public:
    using TSequencerEvent = std::function<void(TSequencer* sender)>;

    explicit TSequencer(TCustomSynthMaster* rack = nullptr);
    ~TSequencer() override;
    TSequencer(const TSequencer&) = delete;
    TSequencer& operator=(const TSequencer&) = delete;

    // Link of the song's lists.
    int32_t TicksPerQuarter() const override { return FTicksPerQuarter; }
    float TempoFactor() const override { return FTempoFactor.load(std::memory_order_relaxed); }
    int32_t CurrentTempo() const override;
    void SetCurrentTempo(int32_t) override {}
    TMeterKeys* MeterKeys() override { return &FMeterKeys; }
    TTempoList* TempoMap() override { return &FTempoList; }
    bool EditOpen() const override { return Editing.load(); }
    TSeqWaves* AudioPool() override { return FSeqWaves.get(); }
    song::ClipMaster* Master() override { return FMaster; }
    // The track master sets itself when it is made and clears itself when it goes.
    void SetMaster(song::ClipMaster* master) { FMaster = master; }

    virtual void NotifyStateChanged();
    virtual void LoadSettings();
    virtual int32_t MaxTick() const { return song::kMaxTick; }

    void ApplySettings();
    void ClearSongData();
    void SaveMetronome();

    void SetTempoPercent(int16_t percent);
    void SetVelocityPercent(int16_t percent);
    void SetGlobalTranspose(int32_t semitones);
    void SetLoopEnabled(bool value);
    void RebuildTempoMap();
    // Zeroes the groove of the song's track master.
    void ClearGroove();
    // The events of all patterns; 0 without a track master.
    int32_t TotalEventCount();
    // The process-wide lock that keeps the GUI and the play clock apart; re-entrant.
    static void LockSequencer();
    static void UnlockSequencer();
    float CurrentTempoBpm() const;
    bool TicksToBarBeat(int32_t tick, TBarBeat& out);
    int32_t SnapToGrid(int32_t tick) const;
    int32_t TicksToSamples(int32_t fromTick, int32_t toTick, int32_t sampleRate);
    bool MetronomeActive() const override;
    // The bank-select choice of the song (project settings) and of the program.
    int32_t SongBankSelectMethod() const { return SongBankSelect; }
    int32_t GlobalBankSelectMethod() const { return FGlobalBankSelect; }
    void SetGlobalBankSelectMethod(int32_t method) { FGlobalBankSelect = method; }

    // Settings files; each Load gives the defaults when the file is missing or foreign.
    static void LoadDefaultProjectSettings(TProjectSettings& settings, const std::string& fileName);
    static bool SaveDefaultProjectSettings(const TProjectSettings& settings, const std::string& fileName);
    void LoadDefaultAuthor(const std::string& fileName);
    static void DefaultEditParams(song::EditParams& params);
    static void LoadEditParams(song::EditParams& params, const std::string& fileName);
    static bool SaveEditParams(const song::EditParams& params, const std::string& fileName);
    static std::string EditParamsFile();
    bool SaveDefaultAuthor(const std::string& fileName) const;
    static std::string ProjectSettingsFile();
    static std::string AuthorFile();
    static std::string MetronomeFile();

    void AttachView(song::SequencerView* view) { FControls.AddUnique(view); }
    void DetachView(song::SequencerView* view) { FControls.RemoveItem(view); }

    // Windows, made by the GUI's factory (OnCreateWindow); the parent is the GUI's MDI owner.
    void ShowSequencerWindow(void* mdiParent);
    // Kept for its callers: raises the sequencer window, beside ShowSequencerWindow.
    void BringSequencerWindowToFront();
    void ShowGlobalsWindow();
    void ShowBeatCalculator();
    bool EditProjectInfo();
    bool EditProjectSettings();
    // A window that closes is forgotten and detached.
    void WindowClosed(song::SongWindow* window);
    void* MdiParent() const { return FMdiParent; }
    song::SongWindow* Window(song::SongWindowKind kind) const;
    void PostToViews(uint32_t message) { FControls.PostToViews(message, 0, 0); }
    TSequencerControls& Controls() { return FControls; }

    TCustomSynthMaster* Rack() const override { return FRack; }
    // Where the song's tracks send what they play; null while nothing plays the song. The play
    // clock sets itself when it is made and clears itself when it goes.
    song::PlaybackPort* Playback() const override { return FPlayback; }
    void SetPlayback(song::PlaybackPort* playback) { FPlayback = playback; }
    // The owner links the rack it made after the song.
    // Links both ways: the rack learns its song (it tells the tracks of cards it removes); the
    // rack let go of forgets it, and the tracks drop its cards but keep their ports.
    void SetRack(TCustomSynthMaster* rack);
    song::SongRoot& Root() { return *FRoot; }
    TSequencerTracks& Tracks() { return *FTracks; }
    TTempoList& TempoList() { return FTempoList; }
    TMarkers& Markers() { return FMarkers; }
    TSysXBanks& SysXBanks() { return FSysXBanks; }
    TMetronome& Metronome() { return FMetronome; }
    bool Destroying() const { return FDestroying; }
    int16_t TicksPerQuarterValue() const { return FTicksPerQuarter; }
    void SetTicksPerQuarter(int16_t value) { FTicksPerQuarter = value; }

    // The loop and its watchdog's settings are set on the window thread and read by play-back
    // in every block.
    TRelaxedValue<int32_t> MinLoopQuarters = 4;
    TRelaxedValue<int32_t> LoopStart = 0;
    TRelaxedValue<int32_t> LoopEnd = 1;
    int16_t VelocityPercent = 100;
    int32_t SnapTicks = 30;
    // The quantize and harmonize tools' parameters for the session.
    song::QuantizeParams QuantizeSettings;
    song::HarmonizeParams HarmonizeSettings;
    TRelaxedValue<int16_t> TempoPercent = 100;
    TRelaxedValue<bool> LoopEnabled = false;
    TRelaxedValue<bool> SafeLoop = true;
    bool WasPlaying = false;
    bool CountingIn = false;
    bool ExcludeDrums = true;
    bool KeepEditParams = false;
    // The application's switches that let the song ask for a sampler and a rack refresh.
    bool SamplerRefreshOption = false;
    bool RackRefreshOption = false;
    song::ChangeFlag Modified;
    bool SuppressBroadcasts = false;
    // Read by the clock once per block without the lock.
    std::atomic<float> VelocityFactor{1.0f};
    std::atomic<int8_t> GlobalTranspose{0};
    std::atomic<bool> SoloActive{false};
    std::atomic<bool> Playing{false};
    std::atomic<bool> Recording{false};
    std::atomic<bool> Stopped{true};
    std::atomic<bool> Paused{false};
    // External sync: a start waits for the sync source, runs, or was cancelled while it waited.
    std::atomic<bool> SyncWaiting{false};
    std::atomic<bool> SyncRunning{false};
    std::atomic<bool> SyncCancelled{false};
    std::atomic<int32_t> Locating{0};
    // An edit of the song is open (its outermost bracket): the audio thread leaves the song's
    // lists alone until it ends.
    std::atomic<bool> Editing{false};
    // Blocks reading the song now. An edit raises its flag first and then waits out only these,
    // never the lock a block holds while its cards render (a hung card would hold it for ever).
    std::atomic<int32_t> SongReaders{0};
    void WaitOutSongReaders() const
    {
        while (SongReaders.load() != 0)
            std::this_thread::yield();
    }
    float ExternalBpm = 120.0f;
    TRelaxedValue<float> MidiTimeAdjust = 0.0f;
    int32_t EditCounter = 0;
    int32_t SongBankSelect = 0;
    // Where the clock plays; the clock keeps it.
    // Play-back sets them in every block; the windows read them.
    TRelaxedValue<int32_t> PlayTick = 0;
    TRelaxedValue<int32_t> MidiOutTick = 0;
    std::string FileName = "Untitled1.cmc";
    TProjectSettings ProjectSettings{};
    TSongInfo SongInfo;
    song::EditParams EditParams{};
    // The audio repository of older projects, played by audio tracks.
    TAudioFilesList AudioFiles{this};

    TSequencerEvent OnStateChanged;
    TSequencerEvent OnTransposeChanged;
    TSequencerEvent OnTracksChange;
    TSequencerEvent OnSongChanged;
    // Seams of the project file and the snap dialog: whether the changed song may go, and
    // a snap chosen by the user.
    std::function<bool(TSequencer*)> OnAskSaveChanges;
    std::function<bool(TSequencer*, int32_t& snap)> OnAskSnap;
    // The clip editor's snap menu, popped up at a screen point.
    std::function<void(TSequencer*, int32_t x, int32_t y)> OnShowSnapMenu;
    // The window factory and the "Project Information" and "Project Settings" dialogs
    // (false on cancel).
    std::function<song::SongWindow*(song::SongWindowKind kind, TSequencer& owner)> OnCreateWindow;
    std::function<bool(TSequencer&)> OnProjectInfoDialog;
    std::function<bool(TSequencer&, TProjectSettings&)> OnProjectSettingsDialog;
    // Seam of the instrument definitions.
    std::function<int32_t(const TSequencerTrack&)> OnInstrumentBankSelect;
    TSoundEngineClient* EngineClient = nullptr;

    // ---- play clock ----
    // Transport flags the play clock reads once per block (song/play_clock.h).
    std::atomic<bool> RestartMetronome{false};
    std::atomic<bool> StartOnNextBeat{false};
    std::atomic<bool> DispatchStopped{false};
    std::atomic<bool> GuiAcknowledged{true};
    std::atomic<bool> LoopExtended{false};

    // ---- project file ----
    // The project file's operations (project_file.cpp); false on refusal, cancel or failure.
    bool WriteProjectFile(const std::string& fileName, bool updateStamps);
    // With Swap, the caller's hold begins at the song's first change and outlasts the read.
    bool ReadProjectFile(const std::string& fileName, song::LoadSwap* Swap = nullptr);
    // Asked first by a command that holds the engine off: false when the rack does not answer,
    // the user then told which card does not; the command must change nothing.
    bool RackAnswersCommand();
    bool LoadProject(const std::string& fileName);
    bool OpenProjectDialog();
    // The old song's unused audio and frozen tracks, let go as a load replaces it.
    void PurgeForLoad();
    bool SaveProject(bool saveAs);
    bool Save() { return SaveProject(Untitled); }
    bool QuerySave();
    bool NewSong(bool askTemplate);
    void ClearSong();
    void ClearForLoad();
    // The song's own autosave slot gets the song when it has unsaved changes.
    bool Autosave(bool secondCopy);
    // Nobody is left to answer (the session ends): unsaved work goes to the autosave slot,
    // which stays for the next start to offer. False when it could not be written.
    bool KeepRecoveryCopy();
    // An autosave's copy read into the song, which then belongs to songFile ("" untitled) with
    // its changes unsaved.
    // untitled: the work has no file of its own yet; songFile is only the name it is offered under.
    bool RestoreFromAutosave(const std::string& copy, const std::string& songFile, bool untitled = false);
    // The restored slot's files become the song's own slot, so that a crash before the next
    // autosave still leaves them to offer.
    void TakeOverAutosave(const song::LeftAutosave& Left);
    // The song, its rack, banks or audio pool hold changes no file has.
    bool HasUnsavedChanges();
    virtual void AfterLoad();
    // The controller with value 0 to every MIDI track; for 120 and 123 the rack's cards
    // silence too.
    virtual void SendControllerToTracks(int32_t controller);
    // Refreshes asked for after edits, each only while its application switch is on.
    // Kept for its callers: the sampler's refresh after an edit.
    void SampleRefresh();
    // Kept for its callers: the rack's refresh after an edit.
    void RackRefresh();
    // A MIDI track sends the controller on its port and channel; a synth track passes only
    // 120 and 123, as its card's all-notes-off on the track's channel.
    virtual void SendControllerToTrack(TSequencerTrack& track, int32_t controller);
    virtual void ResetTransport();
    void AskPre202Conversion();
    bool Undo();
    bool Redo();
    class TSoundFonts& SoundFonts();
    // The linked sampler's bank list, or the stand-in that keeps the section until one is linked.
    class TSamplerSection& SamplerBanks();
    // The project links its sampler; nullptr goes back to the stand-in.
    void LinkSamplerSection(class TSamplerSection* section);
    // The file name as saved, "Untitled" for a new song.
    bool Untitled = true;
    bool TemplateLoading = false;
    int32_t LoadNesting = 0;
    // Days since 30 Dec 1899 of the system clock; editing time in days.
    static double NowDays();
    double EditStart = NowDays();
    double EditTime = 0;
    double Created = EditStart;
    double LastSaved = EditStart;
    std::string LoadedVersion;
    std::function<void(TSequencer*, bool wasUntitled)> OnSaved;
    TSequencerEvent OnNewSong;
    TSequencerEvent OnLoaded;
    // The "New Project" dialog: false on cancel, else the template's name ("fUntitled": blank).
    std::function<bool(TSequencer&, std::string& name)> OnNewProjectDialog;
    struct ProjectParts;
    struct ProjectPartsDeleter {
        void operator()(ProjectParts* parts) const;
    };
    static ProjectParts* NewProjectParts();
    std::unique_ptr<ProjectParts, ProjectPartsDeleter> FProjectParts{NewProjectParts()};

private:
    void Log(const char* line);

    bool FDestroying = false;
    // Undo and a load rewrite it while the play clock reads it.
    TRelaxedValue<int16_t> FTicksPerQuarter = song::kDefaultTicksPerQuarter;
    std::atomic<float> FTempoFactor{1.0f};
    int32_t FGlobalBankSelect = 0;
    TCustomSynthMaster* FRack;
    song::PlaybackPort* FPlayback = nullptr;
    TMetronome FMetronome;
    TMeterKeys FMeterKeys;
    TTempoList FTempoList;
    std::unique_ptr<TSequencerTracks> FTracks;
    std::unique_ptr<song::SongRoot> FRoot;
    TMarkers FMarkers;
    TSysXBanks FSysXBanks;
    TSequencerControls FControls;
    song::ClipMaster* FMaster = nullptr;
    std::unique_ptr<TSeqWaves> FSeqWaves;
    void* FMdiParent = nullptr;
    song::SongWindow* FSequencerWindow = nullptr;
    song::SongWindow* FGlobalsWindow = nullptr;
    song::SongWindow* FBeatCalculator = nullptr;
};

namespace song {
int32_t ClampMinLoopQuarters(int32_t value);
} // namespace song
