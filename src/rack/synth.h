#pragma once

// The synth rack of one project: it owns every card, gives each an id and a caption, creates
// cards by library name, and renders the rack through the master card once per engine block.
// Qt-free; it reaches the rack window, card panels and the other windows through rack::Hooks().

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/global_section.h"
#include "foundation/post_back.h"
#include "foundation/wave_format.h"
#include "playback/offline_render.h"
#include "plugins/dsp_plugin_x.h"
#include "rack/card_registry.h"
#include "rack/cpu_guard.h"
#include "rack/live_midi_queue.h"
#include "rack/master_insert.h"
#include "rack/rack_file.h"
#include "rack/send_targets.h"
#include "rack/song_link.h"
#include "song/rack_interface.h"
#include "widgets/pc_key_map.h"

class TInPortBuffers;
class TRizudUdivMaster;
class TSequencer;
struct TSPAudioInputBlock;
struct TXRecordSource;
class TSynth;
namespace synth {
class MasterSong;
}
struct TSoundEngineClient;
struct TSPCallbackArg;
struct TRizudUdivRecord;

namespace rack {

class RackView;

// How the song sees one card of the rack.
class CardView : public song::SongCard {
public:
    explicit CardView(TRizudUdivRecord& Record) : record_(Record) {}
    int32_t RackNumber() const override;
    std::string DisplayName() const override;
    std::string LibraryName() const override;
    void ReceiveConnectedMidi(const TCardMidiEvent& Event) override;
    void ReceiveConnectedMidiData(const TCardMidiEvent& Event, const uint8_t*, size_t) override;
    void CardAllNotesOff(int32_t Channel) override;
    void SendAllNotesOff(int32_t Channel) override;
    // The card's answer to the host's request 8030: 0 refuses the edit.
    bool AllowsEdit() override;
    void LockCard() override;
    void UnlockCard() override;
    bool IsAudioPlayingCard() const override;
    bool IsAudioChannelCard() const override;
    bool GetAudioInputBuffers(int32_t Block, int32_t Channel, song::AudioInputBuffers& Buffers) override;
    void ChannelStripGains(int32_t Channel, float& Left, float& Right) const override;
    bool IsMultiChannel() const override;
    std::string ChannelInstrumentName(int32_t Channel) const override;

private:
    TRizudUdivRecord& record_;
};

inline constexpr int32_t kRackRefreshRequest = 12213;
inline constexpr int32_t kRestartTimeoutOpcode = 8033;
// Whether the card lets the rack reset and the song run an edit now (0: not now).
inline constexpr int32_t kMayResetOpcode = 8030;
inline constexpr double kClickIdle = 90000000.0;
inline constexpr int32_t kClickDefaultRate = 22050;
// Setting names the rack reads at each creation.
inline constexpr const char* kSynthSection = "SYNTH";
inline constexpr const char* kAudioRecordSection = "AUDIORECORD";

// A card's request for a block of audio input: interleaved stereo floats; Port 0 asks for the
// sum of every input, n for input n (counted from 1, wrapping at the number of inputs).
struct InputRequest {
    float* Buffer;
    int32_t Floats;
    int32_t Port;
};

// One block handed to an output tap: a card output's interleaved stereo floats.
struct TapBlock {
    const float* Data;
    int32_t Floats;
    int32_t Bytes;
    const TWaveFormatEx* Format;
    int32_t OutputIndex;
};
using TapCallback = void (*)(void* UserData, const TapBlock& Block);
struct OutputTap {
    TapCallback Callback;
    void* UserData;
    int32_t OutputIndex;
};

// The sequencer's block routine: called with its data and the period in blocks.
using BlockRoutine = void (*)(void* Data, int32_t Period);

// The card parameters window as the rack sees it; the window fills in the hooks.
struct ParameterWindowState {
    bool Visible = false;
    TDSPPLuginX* Card = nullptr;
    std::function<void()> Refresh;
};

} // namespace rack

// One card of the rack; allocated by the rack and never moved while the card lives.
struct TRizudUdivRecord {
    TRizudUdivRecord() : View(*this) {}
    TRizudUdivRecord(const TRizudUdivRecord&) = delete;
    TRizudUdivRecord& operator=(const TRizudUdivRecord&) = delete;
    TDSPPLuginX* Card() const { return PluginHandle ? *PluginHandle : nullptr; }

    std::string LibraryName;
    void* ModuleHandle = nullptr;
    TDSPPLuginX** PluginHandle = nullptr;
    void* Panel = nullptr;
    uint8_t Spare = 0;
    bool FreeLibrary = true;
    // The card's caption; saved with the rack.
    std::string Caption;
    // Its library could not be loaded: a stand-in keeps what the rack stored for it.
    bool Missing = false;
    // Loaded although its probe saw it fail or the last session died in it.
    bool Risky = false;
    rack::CardView View;
    // Channels whose all-sound-off (low half) and all-notes-off (high half) were asked off the
    // render thread while live blocks run the card: its next block does them first.
    std::atomic<uint64_t> QueuedNotesOff{0};
    // The stable cell the song keeps for this card.
    song::PluginHandle Entry = &View;
};

class TRizudUdivList {
public:
    struct OutputEntry {
        int32_t Card;
        int32_t Port;
    };

    int32_t Count() const { return int32_t(items_.size()); }
    TRizudUdivRecord* RecordAt(int32_t I) const { return items_[size_t(I)].get(); }
    TDSPPLuginX* CardAt(int32_t I) const { return items_[size_t(I)]->Card(); }
    TRizudUdivRecord* RecordById(int32_t Id) const;
    TDSPPLuginX* CardById(int32_t Id) const;
    // Kept for its callers: nothing of the program finds a card by its library name yet.
    TDSPPLuginX* CardByLibraryName(const std::string& Name) const;
    std::string MakeUniqueCaption(const std::string& Caption) const;
    void ValidateConnections();
    int32_t IndexOf(const TRizudUdivRecord* Record) const;
    void Add(std::unique_ptr<TRizudUdivRecord> Record) { items_.push_back(std::move(Record)); }
    std::unique_ptr<TRizudUdivRecord> Extract(int32_t I);

    // Audio thread: allocates nothing once ReserveOutputIndex has run for the current cards.
    void RebuildOutputIndex(const TDSPPLuginX* Master);
    void ReserveOutputIndex();
    std::vector<OutputEntry> OutputIndex;

private:
    std::vector<std::unique_ptr<TRizudUdivRecord>> items_;
};

class TSynth : public song::CardRack, public cards::CardHost, public cards::CardRack, public song::OfflineRack {
public:
    TSynth();
    ~TSynth() override;
    TSynth(const TSynth&) = delete;
    TSynth& operator=(const TSynth&) = delete;

    static void Lock() { LockGlobalSection(); }
    static void Unlock() { UnlockGlobalSection(); }

    // ---- cards ----
    TDSPPLuginX* GetCardById(int32_t Id) const { return Cards.CardById(Id); }
    TRizudUdivRecord* GetCardRecordById(int32_t Id) const { return Cards.RecordById(Id); }
    void GetOutputNames(std::vector<std::string>& List) const;
    // Kept for its callers: the tracks name their outputs through CardName, not this yet.
    std::string GetOutputName(int32_t Id) const;
    bool CanReset();
    int32_t NextFreeCardId() const;
    std::string CaptionOf(const TRizudUdivRecord& Record) const;

    bool CreateCard(const std::string& Name, int32_t Top, bool New, int32_t Id, int32_t Left);
    // The creation steps after the factory, for a card the caller made (tests, card exchange).
    bool CreateCardWith(rack::CardFactory Factory, const std::string& Name, int32_t Top, bool New, int32_t Id,
                        int32_t Left);
    bool CreateMasterCard();
    bool CreateSamplerCard();
    // The project's sampler for this rack and every sampler card in it, now and later.
    void UseSampler(class TSampler* ProjectSampler);
    bool RemoveCard(int32_t Id);
    // Takes the card out of the rack and lets Last work on it before it is freed: no block or
    // sender reaches it then, so that work takes no lock.
    bool RemoveCard(int32_t Id, const std::function<void(TDSPPLuginX&)>& Last);
    void RemoveAllCards();
    void NewRack();
    void ResetAllCards();
    void BroadcastPerform(int32_t Opcode);

    // The owner's link of song and rack, both ways: the rack reaches the tracks, and every card,
    // also those added later, follows the clock's time. Null unlinks.
    void SetSequencer(TSequencer* Song, song::PlayClock* Clock);

protected:
    // A song that takes the rack becomes its sequencer (without a clock until SetSequencer
    // gives one); one that lets go is forgotten.
    void SongLinked(TSequencer* Song, bool Linked) override;

public:
    // Controller 120 or 123 for every card of the rack.
    void AllNotesOff() override;
    // The rack window's refresh listener, at once (the song asks on the GUI thread).
    void RefreshRack() override;
    // The song's audio files open in every audio card (after a project load, for a new card).
    void AudioFilesChanged() override;
    // A track's "show plug-in editor": the card's editor (a multi-channel card's page of the
    // channel), or its parameters window when it has no editor of its own.
    void ShowPluginEditor(int32_t Number, int32_t Channel) override;
    void ShowControllerMap(int32_t Number) override;
    // An audio track chasing into an event: the card's last started voice moves Ms in.
    void SeekCard(song::SongCard* Card, int32_t Ms) override;
    // True when the card object is in the list.
    bool ContainsCard(const TDSPPLuginX* Card) const;
    using song::CardRack::ContainsCard;

    void SelectActiveCard(int32_t Id);
    // No card is active: the rack window that chose one has gone.
    void ClearActiveCard();
    void RefreshActiveCard();
    void SetInstrumentsOnly(bool Value);
    void SetCreateTracks(bool Value) { CreateTracks = Value; }
    void RefreshPanels(bool Relayout);
    // Kept for its callers: every card box moved into 0..800 on both axes.
    void ClampPanelPositions();
    // Every card takes the theme style again; only those whose theme changes are re-themed.
    void ReapplyCardThemes();
    // Kept for its callers: true when a card answers that it cannot run now (a design card without a
    // runnable design).
    bool AnyCardBusy();
    void PostRackRefresh();
    void MarkRoutingChanged();

    // ---- connections, wires and card exchange ----
    struct WireRecord;
    struct PluginMenus;
    struct WireState;
    class EngineClientPause;
    static WireState* NewWireState();
    static void FreeWireState(WireState* State);
    bool ConnectCards(int32_t SourceId, int16_t SourcePort, bool ShowMessages, bool Midi, int16_t DestinationPort,
                      int32_t DestinationId);
    void DrawWires(class TCanvas& Canvas);
    void ClearWireRegions();
    WireRecord WireAtPoint(int32_t X, int32_t Y);
    bool DeleteWireAt(int32_t X, int32_t Y);
    void CreateWireLevelBar();
    bool ShowWireLevel(const WireRecord& Wire, int32_t X, int32_t Y);
    void UpdateWireLevel();
    void HideWireLevel();
    void WireLevelChanged();
    bool ScopeWireAt(int32_t X, int32_t Y);
    bool ScopeCardOutput(int32_t Id);
    bool StreamWireAt(int32_t X, int32_t Y);
    bool StreamCardOutput(int32_t Id);
    bool CanStartStreaming();
    int32_t CardAtPoint(int32_t X, int32_t Y) const;
    // Kept for its callers: a card's panel by the card's id.
    void* GetPanelById(int32_t Id) const;
    void ExchangeCard(int32_t Id, int32_t Kind, const PluginMenus& Menus);
    // The card menu's exchanges, each through ExchangeCard with its kind.
    void CloneCard(int32_t Id, const PluginMenus& Menus);
    void InsertCardBefore(int32_t Id, const PluginMenus& Menus);
    void ReplaceCard(int32_t Id, const PluginMenus& Menus);
    void CopyInputConnections(TDSPPLuginX& Old, TDSPPLuginX& New);
    void CopyOutputConnections(TDSPPLuginX& Old, TDSPPLuginX& New);
    void SetAllMuted(bool Flag);
    void MuteAllInstruments();
    void ToggleSolo(int32_t Id);
    void SetSoloMode(bool Flag);
    void SoloRandomInstrument();

    // ---- MIDI routing and recording of card events ----
    // A parameter change a card reports with its time in song ticks (opcode 8046 with a record).
    struct ParameterValue {
        int32_t Time;
        int32_t Index;
        float Value;
    };
    // Requests of cards calling back from another thread, carried out on the GUI thread.
    struct PendingRequests;
    static PendingRequests* NewPendingRequests(TSynth& Rack);
    static void FreePendingRequests(PendingRequests* Pending);
    // Any thread, without the rack lock. Kept for its callers: the live route and the keyboards
    // send to a card by id; nothing of the program sends to "the active card" by this yet.
    void SendMidiToActiveCard(const TCardMidiEvent& Event);
    // Within a sender's look at SendTo: the event to the active card, a note-off to the card its
    // note-on reached. The card it went to, null when none.
    TDSPPLuginX* RouteToActiveCard(const rack::SendTargets& Targets, const TCardMidiEvent& Event);
    // Play off: only recorded (the live MIDI route played it already).
    void ReceiveMidiInput(const struct TEventRecord& Record, bool Play = true);
    void KeyboardNoteOn(int32_t Key, int32_t Velocity);
    void KeyboardNoteOff(int32_t Key);
    // Any thread, without the rack lock: the event to the card of that id; false when there is none.
    bool SendMidiToCard(int32_t Id, const TCardMidiEvent& Event);
    // Any thread, without the rack lock.
    void SendMidiToChannel(const struct TEventRecord& Record);
    // The lane's thread only: an event for the card of that id, played at its frame in the card
    // block that frame comes in (see soundengine/live_midi_clock.h). False when the queue is full.
    bool QueueLiveMidi(int32_t CardId, const TCardMidiEvent& Event, int64_t SentFrame,
                       rack::LiveMidiLane Lane = rack::LiveMidiLane::InputThread);
    // Render thread: hands the live events that are due to their cards.
    void DeliverLiveMidi();
    // Render thread, at a block's start: the all-notes-off the window queued for its cards.
    void EndQueuedNotes();
    // The window thread, with or without the rack lock: no block reads the map.
    void RebuildChannelMap();
    void ClearChannelMap();
    int32_t BroadcastPerform(int32_t Opcode, void* Record, float B, float C, float D);
    void RecordParameter(TDSPPLuginX* Card, int32_t Index);
    void RecordParameterValue(TDSPPLuginX* Card, const ParameterValue& Record);
    void RecordCardEvent(TDSPPLuginX* Card, const TCardMidiEvent& Event);
    // Recorded is the value a card reported; without it the parameter's current value counts.
    struct TEventRecord* MakeAutomationEvent(TDSPPLuginX& Card, int32_t Index, int32_t Time,
                                             const ParameterValue* Recorded = nullptr);
    // GUI thread: carries out what cards asked for from other threads.
    void RunPendingRequests();

    // ---- audio ----
    void SetInfo(TDSPRateInfo& Record) override;
    // Runs the rack at the project rate and resamples to the engine's when they differ.
    void ApplySampleRate(int32_t ProjectRate, int32_t EngineRate);
    // Waits for the lock: offline renders and tests, where every block must sound.
    void RenderBlock(float* Buffer, int32_t Floats);
    // The engine's block: false when the window thread held the lock and the block played
    // silence rather than wait.
    bool RenderLiveBlock(float* Buffer, int32_t Floats);
    std::atomic<int64_t> MissedLiveBlocks{0};
    // Audio thread only: a missed block ramps from the last frame heard to silence and the next
    // taken block ramps in, so a held lock costs a dip rather than a click.
    float LiveLastFrame[2] = {0.0f, 0.0f};
    bool LiveFadeIn = false;
    void FadeOutMissedBlock(float* Buffer, int32_t Floats);
    void FadeInTakenBlock(float* Buffer, int32_t Floats);
    static void AudioCallbackEntry(TSPCallbackArg* Arg);
    void RenderHeldBlock(float* Buffer, int32_t Floats);
    void SetAudioCallbackActive(bool Active);
    void RegisterAudioCallback();
    // Kept for its callers: the rack takes its callback off as it goes, by its own path.
    void UnregisterAudioCallback();
    // With the engine's current output rate; false, with a message, when the engine has none.
    bool UpdateSampleRate(int32_t ProjectRate);
    void ApplyRateToCards();

    // ---- offline renders (freezing, audio export) ----
    void RenderOfflineBlock(float* Buffer, int32_t Floats) override { RenderBlock(Buffer, Floats); }
    int32_t OfflineSampleRate() const override;
    void SetOfflineSampleRate(int32_t Rate) override;
    bool RateConversion() const override { return Resampling; }
    void SetRateConversion(bool On) override { Resampling = On; }
    bool MasterBypass() const override;
    void SetMasterBypass(bool On) override;
    void SuspendCpuGuard(bool On) override { CPUGuard.SetSuspended(On); }
    void RestartCards() override;
    std::vector<std::string> MissingCards() const override;
    // A card that may take the studio down is in the rack: loaded against its probe's verdict or
    // after the last session died in it, or one the audio thread was stuck in this session.
    bool HoldsRiskyCard() const;

    // ---- audio input ----
    void SetAudioInputEnabled(bool Enabled);
    // The engine's capture thread: one received block of an input port.
    void FeedInputPorts(const TSPAudioInputBlock& Block);
    // Audio thread, from the sound-input card and the audio card.
    void FillSoundInput(const rack::InputRequest& Request);
    void FillAudioTrackInput(const rack::InputRequest& Request, const TDSPPLuginX& Card);
    // The record-source provider: every output of every card.
    static void FillRecordSources(std::vector<TXRecordSource>* List, void* Data);
    void SetBlockCallback(rack::BlockRoutine Routine, void* Data) override;
    void ClearBlockCallback() override;
    // The clock's locate: code 8036 with the song position in ticks.
    void Broadcast(int32_t Code, float Value) override { BroadcastPerform(Code, nullptr, Value, 0, 0); }
    void SetBlockPeriod(int32_t Period) { BlockPeriod = Period < 1 ? 1 : Period; }
    int32_t AddOutputTap(int32_t OutputIndex, rack::TapCallback Callback, void* UserData);
    int32_t RemoveOutputTap(int32_t OutputIndex, rack::TapCallback Callback);
    void ConfigureCPUGuard();
    void RecoverFromOverload();

    // ---- metronome click ----
    void SetClickSample(std::vector<int16_t> Samples, int32_t Rate);
    void LoadClick(const std::string& FileName);
    void UpdateClickRate();
    void TriggerClick(bool Trigger, double Level);
    void FreeClick();

    // ---- rack section and rack file ----
    // Under the rack lock; with NotAnswering (a library whose plug-in does not answer) without
    // it, the cards of that library with their state as last stored.
    std::vector<struct TSynthConfigParms> BuildRackConfig(const std::string& NotAnswering = {});
    int32_t LoadRackConfig(const std::vector<struct TSynthConfigParms>& Config);
    bool SaveRackFile(const std::string& FileName);
    bool OpenRackFile(const std::string& FileName);
    bool SaveRackDialog();
    bool OpenRackDialog();
    void ApplyRackSettings(const rack::RackSettingsRecord& Settings);
    // The rack window tells where a card box went; saved with the rack.
    void SetCardBoxPosition(const TRizudUdivRecord& Record, int32_t Top, int32_t Left);
    void WriteRackSection(TStream& Stream) override;
    bool RackAnswers(std::string& Why) override;
    std::string CardNotAnswering() override;
    void WriteRackSectionWithout(TStream& Stream) override;
    bool AnswersCommand() override;
    void ReadRackSection(TStream& Stream) override;
    void ConvertVolumePanToTracks(TSequencer& Song) override;
    void ResetRack() override { NewRack(); }
    // The song's track menus make built-in cards by their caption, on a free id, and wire
    // them to the master themselves; no track is offered for such a card.
    std::string LibraryNameOfMenu(const std::string& Caption) override;
    int32_t NewPort() override { return NextFreeCardId(); }
    bool AutoConnect() const override { return !SuppressAutoConnect; }
    void SetAutoConnect(bool On) override { SuppressAutoConnect = !On; }
    bool CreateCard(const std::string& Library, int32_t Id) override;
    void ConnectToMaster(song::SongCard* Card) override;
    bool RackModified() const override { return RackFileModified; }
    void SetRackModified(bool Value) override { RackFileModified = Value; }
    bool CreateStoredCard(const std::string& Name, const struct TSynthConfigParms& R, int32_t Id);
    bool FindAndCreateCard(const struct TSynthConfigParms& R, int32_t Id);
    bool CreateMissingCard(const struct TSynthConfigParms& R, int32_t Id);

    // ---- song::CardRack ----
    int32_t EntryCount() const override { return Cards.Count(); }
    song::PluginHandle* Entry(int32_t Index) override { return &Cards.RecordAt(Index)->Entry; }
    song::SongCard* MasterCard() override { return MasterRecord ? &MasterRecord->View : nullptr; }
    bool StreamAllowsEdit() override;
    void ReloadClick(const std::string& FileName) override;
    void UpdateClick(int16_t SpeedPercent, int16_t VolumePercent) override;
    void MetronomeClick(float Level) override { TriggerClick(true, Level); }
    void MetronomeClickOff() override { ClickPosition = rack::kClickIdle; }

    // ---- cards::CardHost and cards::CardRack ----
    void HostCallback(TDSPPLuginX* Sender, int32_t Opcode, float V1, float V2, float V3, void* Data) override;
    void ReapplyThemes() override { ReapplyCardThemes(); }
    void ReadAudioInput(float* Buffer, int32_t Floats, int32_t Port) override
    {
        FillSoundInput(rack::InputRequest{Buffer, Floats, Port});
    }
    std::string AudioInputPortName(int32_t Port) const override;
    void WireToMaster(TDSPPLuginX& Card) override;
    void BeginWireBatch() override;
    void EndWireBatch() override;
    // A sound-input card in the rack takes the audio input.
    bool HasSoundInputCard() override;

    TRizudUdivList Cards;
    TRizudUdivRecord* MasterRecord = nullptr;
    TRizudUdivMaster* Master = nullptr;
    std::unique_ptr<TRizudUdivRecord> SamplerRecord;
    // What the master renders first: the sampler card's audition.
    rack::SamplerInsert Insert{SamplerRecord};
    TRizudUdivRecord* LastAdded = nullptr;
    TSequencer* Sequencer = nullptr;
    std::unique_ptr<rack::SongClockLink> SongTime;
    // The master card's groove reaches the linked song's track master through this.
    std::unique_ptr<synth::MasterSong> MasterGroove;
    // The project's sampler; sampler cards play it. Set through UseSampler.
    void* Sampler = nullptr;
    void* PanelParent = nullptr;
    // Optional listener: the window that shows this rack, while it lives.
    rack::RackView* View = nullptr;
    TSoundEngineClient* EngineClient = nullptr;
    rack::ParameterWindowState ParameterWindow;

    // The rack's own view, for the window thread; senders go by SendTo.
    TDSPPLuginX* ActiveCard = nullptr;
    int32_t ActiveId = -1;
    // The active card and the channel map as live senders from any thread find them, without the
    // rack lock; a card leaves them before it is freed.
    rack::SendTargetsCell SendTo;
    // The active card's route, per channel and key: the id of the card its held note-ons reached
    // (high half) and how many are held, so a note-off finds that card after the active one changed.
    std::array<std::atomic<uint64_t>, 16 * 128> HeldNotes{};
    // The PC keyboard, played into the active card through the keyboard note handlers.
    TauMidiKeyboard Keyboard{&cards::PCKeyboardChannel};
    bool InstrumentsOnly = false;
    bool CreateTracks = true;
    // Off: a new instrument card stays unwired whatever the settings say.
    bool SuppressAutoConnect = false;
    int32_t NextTop = 0, NextLeft = 0;

    TCPUGuard CPUGuard;
    std::atomic<bool> Destroying{false};
    std::atomic<bool> Rendering{false};
    std::atomic<bool> RemovingCard{false};
    std::atomic<bool> RoutingDirty{true};
    // Window thread: open wire batches, and whether a wire changed inside them.
    int32_t WireBatchDepth = 0;
    bool WireBatchChanged = false;
    // Times the routing was rebuilt for the window thread; tests count them.
    int64_t RoutingRebuilds = 0;
    std::array<rack::LiveMidiQueue, rack::kLiveMidiLanes> LiveMidi;
    bool SamplerCardMode = false;
    int32_t AudioSourceId = -1;
    std::atomic<int32_t> ScopeListeners{0};

    TWaveFormatEx FloatFormat{};
    int32_t EngineRate = 0;
    bool Resampling = false;
    std::vector<float> Ring;
    int32_t WritePosition = 0;
    int32_t ReadBase = 0;
    double ReadPosition = 0;
    double Step = 1.0;
    int32_t Available = 0;

    rack::BlockRoutine BlockCallback = nullptr;
    void* BlockCallbackData = nullptr;
    int32_t BlockPeriod = 1;
    int32_t BlockCounter = 0;
    std::vector<rack::OutputTap> Taps;
    std::atomic<bool> AudioInputEnabled{false};
    // Off while "Silent Stream" is on: the device gets silence, the output taps the rack's audio.
    std::atomic<bool> Audible{true};
    std::unique_ptr<TInPortBuffers> InputBuffers;
    // The set the capture thread writes, taken without the lock, and the writes under way: a
    // replaced set is freed once none is.
    std::atomic<TInPortBuffers*> CaptureBuffers{nullptr};
    std::atomic<int32_t> CaptureWrites{0};
    std::vector<float> InputScratch;

    // connection and exchange state
    std::unique_ptr<WireState, void (*)(WireState*)> Wiring{NewWireState(), &FreeWireState};
    bool Soloing = false;

    std::vector<int16_t> ClickSamples;
    int32_t ClickLength = 0;
    int32_t ClickRate = rack::kClickDefaultRate;
    double ClickPosition = rack::kClickIdle;
    double ClickStep = 0;
    double ClickVolume = 1.0;
    double ClickLevel = 1.0;
    int32_t ClickSpeedPercent = 100, ClickVolumePercent = 100;

    // MIDI routing state
    // Card ids per MIDI channel 1..16, in list order; ids, so a card freed meanwhile is skipped.
    std::array<std::vector<int32_t>, 16> ChannelMap;
    // Set while a rack is read, so parameter-list notices wait for its end.
    std::atomic<bool> LoadingRack{false};
    // A reload of the rack's own state (before a render) repeats no missing-plug-in message.
    bool QuietLoad = false;
    // What a rack load tells once done: cards whose plug-in came from another file than stored.
    std::vector<std::string> RelocatedCards;
    // The user declined the card being made (it crashed or failed its probe): a rack load puts
    // its stand-in in at once, without looking for another file of that name.
    bool DeclinedCard = false;
    // A rack being loaded: its cards are made, read and wired here while the old ones play on,
    // and swapped in whole at a block boundary. Set only for the length of a load.
    struct StagedRack {
        TRizudUdivList Cards;
        TRizudUdivRecord* MasterRecord = nullptr;
        std::unique_ptr<TRizudUdivRecord> SamplerRecord;
    };
    std::unique_ptr<StagedRack> Staged;
    // Blocks that crossfaded from the old rack's last frame into a loaded one; tests count them.
    std::atomic<int64_t> SwapFadedBlocks{0};
    // Set by a rack swap: the next live block fades from the old rack's last frame into the new.
    std::atomic<bool> SwapFade{false};
    // Each card's state as the rack last loaded or stored it, by card id: what a save stores
    // for a card that does not answer.
    std::map<int32_t, std::vector<uint8_t>> StoredStates;
    // GUI thread: panel and card-parameters-window actions of a card's request, for cards with a panel.
    std::function<void(TRizudUdivRecord& Record, int32_t Opcode, int32_t Parameter)> OnPanelRequest;
    // GUI thread: the rack's card-event listener (the card's parameter list changed).
    std::function<void(int32_t Opcode, TDSPPLuginX& Card, float Index, float B, float C)> OnCardEvent;
    // GUI thread: a controller moved the level of a wire into the card.
    std::function<void(TDSPPLuginX& Card)> OnWireLevel;
    std::unique_ptr<PendingRequests, void (*)(PendingRequests*)> Pending{NewPendingRequests(*this),
                                                                         &FreePendingRequests};

    // rack file state
    // The settings record of the rack settings file; byte 8..9 the overrun limit, byte 10 the
    // after-load time-out restart.
    rack::RackSettingsRecord RackSettings = rack::kDefaultRackSettings;
    bool RackFileModified = false;
    struct CardBox {
        const TRizudUdivRecord* Record;
        int32_t Top, Left;
    };
    std::vector<CardBox> CardBoxes;
    // Cards a stored name selects besides the built-in ones. Test seam: tests name their cards here.
    std::function<rack::CardFactory(const std::string& Name)> StoredCardFactory;

private:
    void LinkMasterGroove();
    // Every card of the list, then the hidden sampler card.
    template <class F> void ForEveryCard(F&& Call)
    {
        ForEveryRecord([&Call](TRizudUdivRecord& Record) {
            if (TDSPPLuginX* card = Record.Card()) Call(*card);
        });
    }
    template <class F> void ForEveryRecord(F&& Call)
    {
        for (int32_t i = 0; i < Cards.Count(); ++i)
            Call(*Cards.RecordAt(i));
        if (SamplerRecord) Call(*SamplerRecord);
    }
    void GiveSampler(TDSPPLuginX& Card);
    void GiveAudioFiles(TDSPPLuginX& Card);
    bool InstallCard(std::unique_ptr<TRizudUdivRecord> Record, bool IsMaster, int32_t Top, bool New, int32_t Id,
                     int32_t Left);
    bool ProbeFile(TRizudUdivRecord& Record, const std::string& Name);
    // The last session died inside a card of this library: the user decides, once.
    bool MayLoadCrashedCard(const std::string& Name);
    // The card being made was let in against a crash or a failed probe.
    bool riskyPending_ = false;
    void PlaceCard(int32_t& Top, int32_t& Left);
    // Where a card being made goes: the staged rack's list while a load builds one.
    const TRizudUdivList& TargetCards() const { return Staged ? Staged->Cards : Cards; }
    const TRizudUdivRecord* TargetMaster() const { return Staged ? Staged->MasterRecord : MasterRecord; }
    // The staged rack for the live one, in one short step under the lock; the old cards come
    // back in Old, to be freed once the lock is left.
    void SwapInStagedRack(std::vector<std::unique_ptr<TRizudUdivRecord>>& Old);
    void BuildStagedRack(const std::vector<struct TSynthConfigParms>& Config, bool KeepOldControllers,
                         std::vector<std::string>& Missing);
    // Frees a staged rack a load gave up on.
    void DropStagedRack();
    // Frees cards no block reaches any more, their wires first so that none points at a freed one.
    void FreeCardSet(std::vector<std::unique_ptr<TRizudUdivRecord>> Records);
    // The active card chosen and published to the senders, without telling the windows.
    void ChooseActiveCard(int32_t Id);
    void FreeCardRecord(std::unique_ptr<TRizudUdivRecord> Record);
    // The active card, the channel map and the cards as they are now, for the senders; the
    // window thread only, the one that changes them.
    void PublishSendTargets();
    void ClearChannelIds();
    // Takes the card out of the rack under the lock; the caller frees it after.
    bool DetachCard(int32_t Id, std::unique_ptr<TRizudUdivRecord>& Removed);
    // The song's tracks look their cards up again after cards went or came.
    void ResolveTracks(bool KeepPorts);
    void RenderRackBlocks(float* Buffer, int32_t Floats);
    void RunOutputTaps();
    void AddInputPort(const rack::InputRequest& Request, int32_t Buffer, bool First);
    void MixClick(int32_t FirstFloat);
    void ResampleInto(float* Buffer, int32_t Floats);
    void DisableClient();
    void EnableClient();
    // Pauses in force; only the outermost one reaches the engine.
    int32_t ClientPauses = 0;
    void HandleRefresh(const PostBackRequest& Request);
    TPostBackHandler RefreshHandler() { return TPostBackHandler::Of<&TSynth::HandleRefresh>(this); }
};
