#pragma once

// The card base of every rack card: framework parameters with the output gain, the host
// protocol, song time, ports and connections with block processing, MIDI dispatch and the
// card menus. Qt-free; the editor and the rack reach it through the hooks below.

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "dsp/card_random.h"
#include "dsp/start_delay.h"
#include "foundation/relaxed_value.h"
#include "platform/cycle_counter.h"
#include "plugins/dsp_base_plugin.h"
#include "plugins/record_queue.h"
#include "plugins/sub_presets.h"
#include "spmodules/channel_modules.h"

struct TMenuItemModel;
class TDSPPLuginX;
class TSPThemeGUIControl;
class TSPThemeGUIPanel;
class TSPThemeGUIBody;
class TSPThemeGUILabel;
class TSPThemeGUIPopupButton;
class TSPThemeGUINoteBookButton;
class TSPThemeGUISubPresetsButton;
struct PostBackRequest;
struct VstTimeInfo;

namespace cards {
inline constexpr int32_t kVolumeParameter = 0;
inline constexpr int32_t kPanParameter = 1;
inline constexpr int32_t kMuteParameter = 2;
inline constexpr int32_t kSoloParameter = 3;
inline constexpr int32_t kBypassParameter = 4;
inline constexpr int32_t kFrameworkParameterCount = 10;
inline constexpr int32_t kDefaultTimeout = 5000;
inline constexpr size_t kMidiQueueCapacity = 4096;
inline constexpr uint32_t kMidiQueueDiscardMs = 20000;

// Converted controller entries the card base computes, numbered on from the 134 conversions
// of the controller state.
inline constexpr int32_t kConvertedCount = 162;
enum ConvertedEntry : int32_t {
    kModWheel = 135,
    kBreath = 136,
    kFoot = 137,
    kPortamentoTime = 138,
    kDataEntry = 139,
    kChannelVolume = 140,
    kBalance = 141,
    kBalanceLeft = 142,
    kBalanceRight = 143,
    kChannelPan = 144,
    kExpression = 145,
    kEffect1 = 146,
    kEffect2 = 147,
    kBendRange = 148,
    kTuningOffset = 149,
    kFirstModDepth = 152,
};

enum CardKind : uint8_t { kKindMaster = 0, kKindInstrument = 1, kKindEffect = 2, kKindOther = 4 };

enum HostOpcode : int32_t {
    kHostChanged = 8007,
    kHostConnectionGain = 8012,
    kHostProgramList = 8040,
    kHostEditorRefresh = 8041,
    kHostParameter = 8046,
    kHostForward = 8048,
    kHostConnections = 8052,
};

// A thread's open chain: its stamps are time-stamp counter ticks when the counter's rate is
// known (OnCounter), else steady-clock nanoseconds; OpenNs is the steady clock at the opening
// (0 when the chain did not read it), OpenMs the steady clock in whole milliseconds (the
// cards' clock, read once a chain, never ahead of the steady clock). A chain that is not Timed
// leaves its cards' last block times as they stand (see LoadTimingChain).
// Schedule is the thread's, not the chain's: it outlives the chain and a chain nested in a card's
// block moves it on too. Both in one thread-local, so that a chain reaches all of it at one address.
struct LoadChainState {
    int64_t Stamp = 0;
    int64_t OpenNs = 0;
    uint32_t OpenMs = 0;
    int32_t Depth = 0;
    bool Open = false;
    bool OnCounter = false;
    bool Timed = true;
    // The last timed chain on this thread: its coarse millisecond and the chains since; MaySkip
    // once one was timed on a counter whose rate is known, so that the chains between may time
    // no card.
    struct ChainSchedule {
        uint32_t LastTimedMs = 0, SinceTimed = 0;
        bool MaySkip = false;
    } Schedule;
};

// The time-stamp counter's rate against the steady clock, from a span of at least 20 ms since an
// origin; the origin moves on every second, so that the rate follows a counter whose rate
// changed, and a counter that went back is not trusted until a new span has passed.
struct CounterRate {
    bool Started = false;
    int64_t OriginNs = 0, OriginTicks = 0;
    double NsPerTick = 0; // 0: not known
    // The counter at the chain that last read the steady clock, and the ticks until the next
    // one reads it again (0: every chain reads it).
    int64_t ReadTicks = 0, ReadSpanTicks = 0;
};
void UpdateCounterRate(CounterRate& Rate, int64_t Ns, int64_t Ticks);
// Whether a chain opened at counter Ticks reads the steady clock: while the rate is not known,
// and then once every 50 ms of the counter, to follow the rate. Between those reads a chain
// takes the cards' milliseconds from the coarse clock and its stamps from the counter alone.
inline bool ChainReadsSteadyClock(const CounterRate& Rate, int64_t Ticks)
{
    const int64_t since = Ticks - Rate.ReadTicks;
    return !(Rate.NsPerTick > 0) || since <= 0 || since >= Rate.ReadSpanTicks;
}
// After a chain's read: the next one due 50 ms of the counter on.
void NoteSteadyClockRead(CounterRate& Rate, int64_t Ticks);
// Counter ticks in nanoseconds at a rate; 0 for a span that is not positive.
inline int64_t CounterToNs(int64_t Ticks, double NsPerTick)
{
    return Ticks > 0 ? int64_t(double(Ticks) * NsPerTick) : 0;
}
// The most ticks whose nanoseconds at NsPerTick do not exceed LimitNs, so that "ticks above it"
// says what "nanoseconds above LimitNs" says; INT64_MIN when every span exceeds it, INT64_MAX
// when none below 2^53 ticks or near 2^63 ns does.
int64_t TicksWithinNs(int64_t LimitNs, double NsPerTick);

// The chain open on this thread and its counter's rate (see LoadTimingChain); here, so that a
// card's block takes its brackets inline.
extern constinit thread_local LoadChainState ThreadChain;
extern constinit thread_local CounterRate ThreadCounterRate;
// Steady-clock nanoseconds.
inline int64_t SteadyNs() { return std::chrono::steady_clock::now().time_since_epoch().count(); }

// Times the blocks of cards that run one after another on one clock: while a chain is open on
// a thread, a card's block starts where the card before it ended, so each card reads the clock
// once, and that read is the processor's counter once its rate is known (the steady clock's
// read waits for the card's work to finish first). A card run inside another card's block
// times itself as before. Open it right before the cards run, so that no other work is charged
// to the first of them. Once the counter's rate is known, a chain opened within
// kTimedChainEveryMs of the last timed one on its thread, and fewer than kTimedChainEvery chains
// after it, times no card: each card keeps its last timed block as its block time, which the CPU
// figures and the load checks read (a render faster than real time charges a slow block to no
// more than kTimedChainEvery blocks). A block of a few hundred nanoseconds would otherwise pay a
// few percent for its clock read.
inline constexpr uint32_t kTimedChainEveryMs = 4, kTimedChainEvery = 8;
// Whether a chain opened at coarse millisecond Ms times its cards, Since chains after the last
// timed one, which opened at LastMs (none when !AnyTimed).
inline bool ChainTimesCards(bool AnyTimed, uint32_t Since, uint32_t LastMs, uint32_t Ms)
{
    return !AnyTimed || Since + 1 >= kTimedChainEvery || uint32_t(Ms - LastMs) >= kTimedChainEveryMs;
}
class LoadTimingChain {
public:
    // Inline: most chains time no card, and the coarse clock's read is then nearly all they cost.
    [[gnu::always_inline]] LoadTimingChain()
    {
        LoadChainState& c = ThreadChain;
        // Only a chain opened inside another has a state to hand back: a thread with none open
        // holds a closed chain's defaults.
        nested_ = c.Open;
        if (nested_) [[unlikely]]
            new (&saved_) LoadChainState(c);
        const uint32_t ms = plat::CoarseSteadyMilliseconds();
        LoadChainState::ChainSchedule& s = c.Schedule;
        if (!s.MaySkip || ChainTimesCards(true, s.SinceTimed, s.LastTimedMs, ms)) [[unlikely]] {
            OpenTimed(ms);
            return;
        }
        ++s.SinceTimed;
        if (nested_) [[unlikely]] {
            Open(c, 0, 0, ms, true, false);
            return;
        }
        // A thread with none open holds the closed chain's stamps of 0 and depth 0 already.
        c.OpenMs = ms;
        c.Open = true;
        c.OnCounter = true;
        c.Timed = false;
    }
    [[gnu::always_inline]] ~LoadTimingChain()
    {
        LoadChainState& c = ThreadChain;
        if (nested_) [[unlikely]] {
            const LoadChainState::ChainSchedule s = c.Schedule;
            c = saved_;
            c.Schedule = s;
            return;
        }
        // The closed chain's defaults, field by field: the schedule stays as it is.
        const LoadChainState closed;
        c.Stamp = closed.Stamp;
        c.OpenNs = closed.OpenNs;
        c.OpenMs = closed.OpenMs;
        c.Depth = closed.Depth;
        c.Open = closed.Open;
        c.OnCounter = closed.OnCounter;
        c.Timed = closed.Timed;
    }
    LoadTimingChain(const LoadTimingChain&) = delete;
    LoadTimingChain& operator=(const LoadTimingChain&) = delete;

private:
    // The chain's fields but the thread's schedule; a chain opens at depth 0.
    [[gnu::always_inline]] static void Open(LoadChainState& C, int64_t Stamp, int64_t OpenNs, uint32_t Ms,
                                            bool OnCounter, bool Timed)
    {
        C = {Stamp, OpenNs, Ms, 0, true, OnCounter, Timed, C.Schedule};
    }
    // A chain that times its cards: reads the counter and, now and then, the steady clock.
    static void OpenTimed(uint32_t Ms);
    bool nested_;
    // Written only when nested: most chains are not, and skip the copy.
    union {
        LoadChainState saved_;
    };
};

// Whoever hosts a card: the rack, a design, the audio-file processor.
class CardHost {
public:
    virtual ~CardHost() = default;
    virtual void HostCallback(TDSPPLuginX* Sender, int32_t Opcode, float V1, float V2, float V3, void* Data) = 0;
};

// The song a card follows for time and marks modified.
class SongLink {
public:
    virtual ~SongLink() = default;
    virtual void UpdateTimeInfo() {}
    virtual int32_t BeatsPerMeasure() const = 0;
    virtual int32_t BeatValue() const = 0;
    virtual double Tempo() const = 0;
    virtual double Tempo2() const = 0;
    virtual int32_t Key() const = 0;
    virtual bool Playing() const = 0;
    virtual double Position() const = 0;
    virtual void SetModified() = 0;
    virtual void RefreshTracks() {}
    // The song's own plug-in time record, handed to hosted plug-ins as it stands; null when the
    // song keeps none.
    virtual const VstTimeInfo* SongTimeInfo() const { return nullptr; }
};

// The rack a card lives in: theme changes for every card, and the rack's audio input.
class CardRack {
public:
    virtual ~CardRack() = default;
    virtual void ReapplyThemes() = 0;
    // Audio thread: Floats interleaved samples of the audio input; Port 0 sums every input
    // port, n reads port n (wrapping at the port count). Zeros while the input is off.
    virtual void ReadAudioInput(float* Buffer, int32_t Floats, int32_t Port) { std::fill_n(Buffer, Floats, 0.0f); }
    // The name an input port shows in a card's port selector.
    virtual std::string AudioInputPortName(int32_t Port) const { return std::to_string(Port) + ":  No Audio Port"; }
    // Wires the card's first audio output to the master, as a new card is wired.
    virtual void WireToMaster(TDSPPLuginX& Card) {}
    // Window thread, nested: the wires changed in between rebuild the rack's routing once, at the end.
    virtual void BeginWireBatch() {}
    virtual void EndWireBatch() {}
};

// Many wires changed at once (a card's ports handed over under the rack's lock): the routing is
// rebuilt once when the scope ends, not at every wire end, so the lock is held no longer for more wires.
class WireBatch {
public:
    explicit WireBatch(CardRack* Rack) : rack_(Rack)
    {
        if (rack_) rack_->BeginWireBatch();
    }
    ~WireBatch()
    {
        if (rack_) rack_->EndWireBatch();
    }
    WireBatch(const WireBatch&) = delete;
    WireBatch& operator=(const WireBatch&) = delete;

private:
    CardRack* rack_;
};

// The steady gain passes of one layout (planar channels into a block, or a block in place) by
// [gain][measure], the wide ones where the processor has them; chosen once at load.
using SteadyPassFunc = void (*)(float*, const float*, const float*, int32_t, float, float, float&, float&);
struct SteadyPasses {
    SteadyPassFunc Of[2][2];
};
extern const SteadyPasses InPlacePasses, PlanarPasses;

// Milliseconds of a steady clock; cards take it through a pointer so tests can move time.
uint32_t SteadyMilliseconds();
// The same clock; on a thread with an open timing chain, as read when the chain opened (no
// read per card). The cards' default clock; inline, so that a block that reads it through a
// card's pointer still takes it without a call.
inline uint32_t ChainOrSteadyMilliseconds()
{
    return ThreadChain.Open && ThreadChain.Depth == 0 ? ThreadChain.OpenMs : SteadyMilliseconds();
}
using ClockFunc = uint32_t (*)();

// Process-wide options ("INTERNALPLUGS"), read once when the first card is made.
extern std::atomic<int32_t> GlobalModResolution;
extern std::atomic<int32_t> GlobalTempoSync;
extern std::atomic<int32_t> GlobalTheme;
extern std::atomic<bool> MetersEnabled;
// Output 0 feeds the meter; with the meter off nothing is summed.
inline bool MetersWant(int32_t OutputPort) { return OutputPort == 0 && MetersEnabled.load(std::memory_order_relaxed); }
// The CPU guard's limit of one block in nanoseconds (a card compares its block's ticks with
// it converted at the block's rate).
extern std::atomic<int64_t> BlockLoadLimit;
// The application's voice override; -1 none.
extern std::atomic<int32_t> VoiceOverride;
// Cards alive in the process.
extern std::atomic<int32_t> LiveCardCount;
// The folders made once per process below the data folder.
std::string EnvelopeFolder();
std::string MapsFolder();
std::string CCMapsFolder();

// Editor requests the card posts to itself.
enum EditorRequest : int32_t {
    kRefreshControlRequest = 10001,
    kPostedDataRequest = 10002,
    kRepaintControlRequest = 10009,
    kRepaintEditorRequest = 10010,
    kEditorClosedRequest = 10011,
};
// What a picked control is mapped to.
enum PickKindCode : uint8_t { kPickInfo = 1, kPickRPN = 20, kPickNRPN = 21, kPickController = 176 };

// The window that shows a card's body; the rack makes it.
class EditorWindow {
public:
    virtual ~EditorWindow() = default;
    virtual int32_t Width() const = 0;
    virtual int32_t Height() const = 0;
    virtual void SetPosition(int32_t Left, int32_t Top) = 0;
    virtual void SetStayOnTop(bool On) = 0;
    virtual void Show() = 0;
    virtual void RefreshView() = 0;
    virtual void RefreshProgramList() = 0;
};
// The screen and desktop sizes the placement uses; set by the GUI.
struct ScreenSize {
    int32_t ScreenWidth = 1280, ScreenHeight = 1024;
    int32_t DesktopWidth = 1280, DesktopHeight = 1024;
};
extern ScreenSize Screen;
// Where an editor window of that size goes for a saved position (-10000: none).
void PlaceEditorWindow(int32_t SavedLeft, int32_t SavedTop, int32_t Width, int32_t Height, const ScreenSize& Screen,
                       int32_t& Left, int32_t& Top);
// The PC-keyboard's MIDI channel (0..15), process-wide.
extern std::atomic<int32_t> PCKeyboardChannel;
// Whether controls offer hints.
extern std::atomic<bool> ShowHints;
} // namespace cards

struct TRandomizeSettings {
    int32_t Command = 0;
    int32_t OscCategory = -1;
    int32_t GivenWaveBank = -1;
    int32_t GivenWave = -1;
    int32_t EnvelopeKind = -1;
    int32_t Envelope1Kind = -1;
    int32_t Envelope2Kind = -1;
    int32_t ModulatorMode = -1;
    int32_t FMMode = -1;
    float Variety = 0;
    float ModulatorDelayChance = 0;
    float SecondDecayChance = 0;
    float SecondAttackChance = 0;
    float AmpChance = 1;
    float PanChance = 1;
    float CoarseChance = 1;
    float FineChance = 1;
    float WaveChance = 1;
};

// Uniform draws for the randomize operations; tests script them, the menu seeds the process one.
class TRandomSource {
public:
    virtual ~TRandomSource() = default;
    // A draw in [0, 1).
    virtual float Real() = 0;
    // A draw 0..n-1 (0 when n < 1).
    int32_t Pick(int32_t n);
};

namespace cards {
// The process-wide source the card menus seed from the clock.
TRandomSource& ProcessRandom();
void SeedProcessRandom(uint32_t Seed);
} // namespace cards

// One end of a connection, owned by the port that lists it. Input channels keep the address
// of Gain, so a record never moves while wired.
struct TConnectionRecord {
    TDSPPLuginX** Card = nullptr;
    int32_t Enabled = 1;
    float Gain = 1.0f;
    int16_t Port = 0;
};

struct TInputOutputs {
    std::vector<std::unique_ptr<TConnectionRecord>> Connections;
    std::unique_ptr<TInputChannelSum> InputChannel;
    spm::OutputChannelField OutputChannel;
    bool PortEnabled = true;
    int16_t Count() const { return int16_t(Connections.size()); }
};
using TInputOutPutArray = std::vector<TInputOutputs>;

struct TRizudUdivConnection {
    int16_t OwnPort = 0;
    int16_t Direction = 0;
    int16_t OtherPort = 0;
    int16_t OtherCardNumber = 0;
    int16_t Gain = 0;
    TDSPPLuginX** OtherCard = nullptr;
    uint8_t Midi = 0;
};
using TRizudUdivConnections = std::vector<TRizudUdivConnection>;
using TDSPProcessList = std::vector<TDSPPLuginX*>;
struct TXInputMapEntry {
    int32_t Port;
    int32_t Connection;
};
using TXInputMap = std::vector<TXInputMapEntry>;

struct TTimeInfoRecord {
    double Position = 0;
    double Position2 = 0;
    float MsPerTick = 0;
    float TicksPerMs = 0;
    float TicksPerMs2 = 0;
    uint8_t Running = 0;
    uint8_t Updated = 0;
};

class TDSPPLuginX : public TDSPBasePlugin {
public:
    TDSPPLuginX();
    ~TDSPPLuginX() override;

    // ---- lifecycle ----
    virtual void Initialize();
    TDSPPLuginX** GetHandle() { return &handle_; }
    virtual uint8_t GetKind() const { return Kind; }
    virtual bool ProgramsEnabled() const { return AcceptsPrograms; }
    virtual bool HasEditor() const { return HasEditorFlag; }
    // Editor hooks; card families put model set-up here (engine roles in PrepareEditor).
    virtual void PrepareEditor() {}
    virtual void CreatePanels();
    virtual void LayoutPanels() {}
    virtual void CreateTitleButtons();
    virtual void UpdatePanels();

    // ---- framework parameters ----
    virtual void DeclareParameters();
    void ParameterChanged(int32_t Index) override;
    virtual bool UpdateActive();
    virtual void ApplyAllParameters(bool FrameworkOnly);
    virtual void ApplyParametersExceptMuteSolo();
    virtual void BeginParameterBatch() { ++ParameterBatchDepth; }
    virtual void EndParameterBatch();
    virtual void ParameterBatchDone() {}
    int32_t GetVoiceCount() const;
    void ComputeGains();
    // A card just made or loaded has sounded nothing: its gains stand where its parameters put
    // them, not at a ramp from unity that would lift its first notes.
    void PrepareFirstBlock() override;

    // ---- host ----
    virtual int32_t Perform(int32_t Opcode, void* Data, float V1, float V2, float V3);
    virtual void NotifyHostChanged();
    void CallHost(int32_t Opcode, float V1 = 0, float V2 = 0, float V3 = 0, void* Data = nullptr);
    void MarkModified() override;
    void MarkModifiedAndRefreshTracks() override;
    // Final: the start of every block takes it inline.
    void SyncTimeInfo() final;
    void SetTimeInfo(int32_t Mode, bool Playing, float MsPerTick, double Position);
    int64_t WriteSettings(TStream& Stream) override;
    bool ReadSettings(TStream& Stream) override;
    std::string GetPresetFolder() const override;
    std::string GetFactoryBankPath() const override;
    void SetTheme(int32_t Choice) override;
    int32_t ResolveThemeIndex();
    virtual void ApplyThemeIndex();
    void EndUpdate(bool FullUpdate) override;
    void Resume() override;
    void Suspend() override;
    // Suspend for a block that may know itself active and sounding at its end (Sounding).
    void SuspendKnowing(bool Sounding);
    void StartLoadTiming();
    void StopLoadTiming();
    // The last block's time in steady-clock nanoseconds.
    int64_t BlockNs() const
    {
        const int64_t ticks = BlockTicks;
        return BlockOnCounter ? cards::CounterToNs(ticks, BlockNsPerTick) : ticks;
    }
    // Test seam: a last block of Ns nanoseconds.
    void SetBlockNs(int64_t Ns)
    {
        BlockOnCounter = false;
        BlockTicks = Ns;
    }
    // Test seam: a last block of Ticks counter ticks at NsPerTick.
    void SetBlockTicks(int64_t Ticks, double NsPerTick)
    {
        BlockOnCounter = true;
        BlockTicks = Ticks;
        BlockNsPerTick = NsPerTick;
    }
    // The rack calls it after each block the card rendered.
    virtual void CheckLoad();
    // Whether CheckLoad would change nothing: the block within the limit as last converted, no
    // overload counted. The rack asks it inline and calls CheckLoad only when it is false.
    bool LoadCheckIdle() const;
    virtual void HandleOverload() { AllSoundOff(0); }
    // Kept for its callers: no window shows a card's level yet.
    virtual void GetOutputLevels(float& Left, float& Right);
    void UpdateOutputLevels();
    void RecomputeModResolution();
    void NameCardFolders();
    virtual void OpenFile(const std::string& Name) { FileList.push_back(Name); }
    virtual void SetFileListLength() { FileList.resize(size_t(std::max(FileListLength, 0))); }
    virtual void LoadFactoryBank(bool Load);
    void SetInfo(TDSPRateInfo& Record) override;
    // Older programs (before version 12) get 1.0 for a target that a switch now enables.
    void UpgradeParameterDefault(int32_t Program, int32_t Version, int32_t SwitchParameter, int32_t TargetParameter);
    // ---- ports ----
    virtual void AllocateAudioPorts();
    virtual void AllocateMidiPorts();
    virtual void FreeAudioPorts();
    virtual void FreeMidiPorts();
    virtual int32_t AddOutputConnection(int16_t Port, int16_t OtherPort, TDSPPLuginX** OtherCard, float Gain,
                                        bool Midi);
    virtual int32_t AddInputConnection(int16_t Port, int16_t OtherPort, TDSPPLuginX** OtherCard, float Gain, bool Midi);
    virtual bool RemoveOutputConnection(int16_t Port, int16_t OtherPort, bool Midi, int16_t OtherPortNumber);
    virtual bool RemoveInputConnection(int16_t Port, int16_t OtherPort, bool Midi, int16_t OtherPortNumber);
    TConnectionRecord* FindInputConnection(int16_t Port, int16_t OtherPort, bool Midi, int16_t OtherPortNumber);
    TConnectionRecord* FindOutputConnection(int16_t Port, int16_t OtherPort, bool Midi, int16_t OtherPortNumber);
    virtual void DisconnectAudioOutputs();
    virtual void DisconnectAudioInputs();
    virtual void DisconnectAudio();
    void DisconnectMidiOutputs();
    void DisconnectMidiInputs();
    virtual bool DisconnectAll();
    void ValidateConnections();
    bool HasOutputConnectionTo(TDSPPLuginX* Card, int16_t Port, int16_t PortNumber, bool Midi);
    bool HasInputConnectionFrom(TDSPPLuginX* Card, int16_t Port, int16_t PortNumber, bool Midi);
    virtual bool GetConnections(TRizudUdivConnections& List);
    virtual bool SetConnections(const TRizudUdivConnections& List);
    void ConnectionsChanged() override;
    virtual void AfterConnectionsChanged() {}
    std::string GetInputName(int32_t Port, int32_t Connection) const override;
    void GetInputMap(TXInputMap& Map) const;
    void SendParameterToOutput(int32_t ParamIndex, int32_t OutputPort, float Value);
    void SendMidiToOutput(const TCardMidiEvent& Event, int32_t OutputPort);

    // ---- processing ----
    virtual void CollectProcessOrder(TDSPProcessList& List);
    void CollectSources(TDSPProcessList& List);
    virtual bool ProcessBlock();
    // The block of an instrument that sounds without inputs: inputs pulled for the side
    // chains, the card's own render, the output gain while it sounds.
    bool ProcessInstrumentBlock();
    virtual bool ProcessBlockUntilIdle();
    virtual bool ProcessBlockWhileSounding();
    bool ProcessBuffer(float* Buffer);
    virtual bool PullInputs();
    virtual void Process() { OutputSounding = true; }
    virtual bool RenderOutput();
    virtual void ApplyOutputGain();
    virtual void ApplyOutputGainMulti();
    bool CopyInputToOutputs();
    void ZeroOutputs();
    void ApplyGain(int32_t OutputPort);
    // The block of OutputPort made from two planar channels with the steady gain of ApplyGain
    // in the same pass: the same samples and meter sums as interleaving first.
    void ApplyGain(int32_t OutputPort, const float* Left, const float* Right);
    // The block of OutputPort made from two planar channels as they are.
    void InterleaveOutput(int32_t OutputPort, const float* Left, const float* Right, int32_t Frames);
    virtual void DetectSignal(const float* Buffer);
    float* InputBlock(int32_t Port) { return AudioInputs[size_t(Port)].InputChannel->InputBlock(); }
    float* OutputBlock(int32_t Port) { return AudioOutputs[size_t(Port)].OutputChannel->StereoBlock(); }
    int32_t Frames() const { return Info->SamplesPerMs; }

    // ---- MIDI ----
    void ReceiveMidi(const TCardMidiEvent& Event) override;
    virtual void ReceiveConnectedMidi(const TCardMidiEvent& Event);
    // The same for an event that falls Offset frames into the card's next block (live MIDI):
    // the card reads the offset in MidiEventOffset while it handles the event.
    void ReceiveConnectedMidiAt(const TCardMidiEvent& Event, int32_t Offset);
    virtual void FlushMidiQueue();
    virtual void NoteOn(const TCardMidiEvent& Event) {}
    virtual void NoteOff(const TCardMidiEvent& Event) {}
    void HandleProgramController(const TCardMidiEvent& Event) override;
    void ApplyControllerTarget(const TParamCtrl& Mapping, float Value, const TCardMidiEvent& Event) override;
    void ControllerChanged(int32_t Channel, int32_t Controller) override;
    void ResetModulation(int32_t Channel) override;
    virtual void UpdateModulationDepths(int32_t Channel);
    virtual void ApplyPitchBend();
    virtual void ResetAllLFOs() {}

    // ---- audio tracks into channel strips ----
    // A card whose input is the audio the sequencer writes for the tracks that play through it.
    virtual bool IsAudioChannelCard() const { return false; }
    // Audio thread: the block's left and right buffers of a MIDI channel's strip (null on a
    // card without strips); true on the first request of the block, when the caller
    // overwrites instead of adding.
    virtual bool GetTrackAudioBuffers(int32_t Block, int32_t Channel, float*& Left, float*& Right)
    {
        Left = Right = nullptr;
        return false;
    }
    // The gains the sequencer scales a channel's clips by.
    virtual void ChannelStripGains(int32_t Channel, float& Left, float& Right) const { Left = Right = 1.0f; }
    void DefaultControllerMap() override;
    void ControllerMapChanged() override;
    void AutoMapAllParameters() override;
    // The framework target of one number; nullptr when it has none.
    TParamCtrl* MapDefaultController(int32_t Kind, int32_t Number);
    virtual void RestoreVolumePanMapping();
    // A controller value X (0..1) of a number as the mapped parameter's value; false when unmapped.
    virtual bool GetControllerTarget(int32_t& Index, float& Value, float X, int32_t Number, uint8_t KindCode);
    virtual bool GetParameterDisplay(uint8_t KindCode, int32_t Number, std::string& Text, float X);
    virtual void GetListItemName(int32_t Index, std::string& Text);
    virtual void FormatParameterValue(int16_t Kind, std::string& Text, float Value, float Min, float Max);
    // Test seams: what the MIDI queue holds and how many events a full queue refused.
    size_t QueuedMidiCount() const
    {
        const size_t popped = midiIn_->Popped();
        return midiCount_.load() + (midiIn_->Pushed() - popped);
    }
    uint64_t DroppedMidiCount() const { return midiDropped_.load(std::memory_order_relaxed); }

    // ---- menus and program commands ----
    virtual void FillOptionsMenu(TMenuItemModel& Menu);
    virtual void FillProgramMenu(TMenuItemModel& Menu);
    virtual void FillResetMenu(TMenuItemModel& Menu);
    virtual void Randomize(const TRandomizeSettings& Settings) {}
    // Instrument cards call these from Randomize once per oscillator, envelope and eight-stage
    // envelope block; a negative index leaves that role alone.
    void RandomizeOscillator(int32_t Amp, int32_t Pan, int32_t Wave, int32_t WaveBank, int32_t Coarse, int32_t Fine,
                             const TRandomizeSettings& Settings, TRandomSource& Source = cards::ProcessRandom());
    void RandomizeEnvelope(int32_t Attack, int32_t Decay, int32_t Sustain, int32_t Release,
                           const TRandomizeSettings& Settings, TRandomSource& Source = cards::ProcessRandom());
    // Parameters First .. First + 7: delay, attack, hold, second decay, second attack, decay,
    // sustain, release; the times in timecents.
    void RandomizeModulator(int32_t First, const TRandomizeSettings& Settings,
                            TRandomSource& Source = cards::ProcessRandom());
    bool CopyProgram(int32_t Destination);
    // Virtual so that a card whose programs live elsewhere copies them there.
    virtual bool CopyCurrentProgramTo(int32_t Destination);
    bool ScaleParameter();
    bool ScaleParameterBy(int32_t Index, float Factor);
    void StepPresetFile(int32_t Direction);
    void SetDefaultsCommand();
    void ShowAbout();
    // The help topic and the quick-help window belong to the editor.
    virtual void ShowHelp() {}
    virtual void ShowQuickHelp();
    void ShowControllerMap() override;
    void SelectRandomizeEntry(int32_t Tag);
    void ChooseModResolution(int32_t Card, int32_t Global);
    void ChooseTempoSync(int32_t Card, int32_t Global);

    // ---- editor ----
    int32_t AddPanel(TSPThemeGUIPanel* Panel);
    void SetPanelBounds(int32_t Index, int16_t Left, int16_t Top, int16_t Width, int16_t Height);
    void SetPanelPage(int32_t Index, int16_t GroupKey, int16_t PageIndex, int16_t ActivePage);
    TSPThemeGUINoteBookButton* AddNoteBookButton(const std::string& Caption, int32_t GroupKey,
                                                 TSPThemeGUIControl* Parent, int32_t Left, int32_t Top,
                                                 int32_t PageIndex);
    void PlaceNoteBookButton(TSPThemeGUINoteBookButton* Button, int32_t GroupKey, int32_t Left, int32_t Top,
                             int32_t PageIndex);
    using FillMenuFunc = std::function<void(TSPThemeGUIControl* Sender, TMenuItemModel& Items, bool LeftButton)>;
    TSPThemeGUIPopupButton* AddPopupButton(const std::string& Caption, int32_t PanelIndex, int32_t Left, int32_t Top,
                                           int32_t Tag, FillMenuFunc OnFillMenu);
    void CreatePresetButtons();
    void CreateKeyboardChannelButton();
    void PlaceNameLabel(int32_t Left, int32_t Width);
    void UpdateParameterControl(int32_t Index, bool Immediate);
    void UpdateParameterControls(int32_t A, int32_t B, int32_t C);
    void GetControlHint(TSPThemeGUIControl* Control, std::string& Text);
    void GetChoices(TSPThemeGUIControl* Control, std::vector<std::string>& Choices, int32_t& Count);
    void GetValueText(TSPThemeGUIControl* Control, std::string& Text, float Value);
    void FillBeatMenu(TMenuItemModel& Items, const std::function<void(const TMenuItemModel&)>& OnClick);
    static float BeatTagToTicks(int32_t Tag) { return float(Tag) * 0.001f * 120.0f; }
    static float ScaleTicks(float Ticks);
    virtual void ShowEditor();
    bool ShowEditorIfAny() override;
    virtual void ControlChangeHook(TSPThemeGUIControl* Control);
    virtual void ControlSetValue(TSPThemeGUIControl* Control, float& Value);
    virtual void ControlGetValue(TSPThemeGUIControl* Control, float& Value);
    virtual void ControlGetCaption(TSPThemeGUIControl* Control, std::string& Text);
    virtual void RefreshControl(int32_t Index);
    // Data is a malloc'ed block, freed after the call.
    virtual void HandlePostedData(void* Data) {}
    void RefreshParameter(int32_t Index, bool Immediate) override;
    using TDSPBasePlugin::ControlValueChanged;
    virtual void ControlValueChanged(int32_t Index, bool Updating, float Value);
    void RequestEditorRebuild() override;
    void RefreshHook() override;
    void ProgramsChangedHook() override;
    void ResetAllParameters() override;
    void NotifyEditorClosed(int32_t Value);
    void RepaintEditor();
    void FillKeyboardChannelMenu(TMenuItemModel& Items);
    void FillPickMenu(TMenuItemModel& Items);
    void ChoosePick(int32_t Tag);
    // The rack's solo toggle for an instrument card; unset outside a rack.
    std::function<void(TDSPPLuginX& Card)> ToggleSolo;
    // The parameter-details dialog of a picked control.
    std::function<void(TDSPPLuginX& Card, int32_t Index)> ShowParameterDetails;
    // Optional listener: a card's own mapping of a picked control; without one the program's
    // controller map window maps it (cards::Hooks().MapParameter).
    std::function<void(TDSPPLuginX& Card, int32_t Index, uint8_t PickKind)> AssignController;
    std::function<void(TDSPPLuginX* Sender, int32_t Value)> OnEditorClosed;

    // ---- sub-presets ----
    cards::TSubPresetGroups SubPresetGroups;
    int32_t FirstRelatedKey = 0;
    void AddSubPresetGroup(int32_t Key, const std::string& Name);
    void AddSubPresetParameter(int32_t Key, int16_t ParamIndex);
    TSPThemeGUISubPresetsButton* AddSubPresetsButton(const std::string& Caption, int16_t Left, int16_t Top, int16_t Key,
                                                     int32_t PanelIndex);
    cards::TSubPresetGroup* FindSubPresetGroup(int32_t Key);
    int32_t StoreSubPreset(int32_t Key);
    void SelectSubPreset(int32_t Key, int32_t Index);
    void CopySubPreset(int32_t Key);
    void PasteSubPreset(int32_t Key);
    bool CanPasteSubPreset(int32_t Key);
    void SaveSubPresetToDisk(int32_t Key);
    void LoadSubPresetDialog(int32_t Key);
    // The index of the sub-preset read, or -1.
    int32_t LoadSubPresetFile(int32_t Key, const std::string& FileName);
    void SaveSubPresetBank(int32_t Key);
    void LoadSubPresetBank(int32_t Key);
    void LoadAllSubPresetBanks();
    void ClearAllSubPresets();
    int64_t WriteSubPreset(TStream& Stream, int32_t Key, int32_t Index);
    int64_t WriteSubPresetGroup(TStream& Stream, int32_t Key);
    int64_t WriteSubPresetChunk(TStream& Stream);
    int32_t ReadSubPreset(TStream& Stream, int32_t Key, bool MatchByName, bool CheckGroup);
    void ReadSubPresetGroup(TStream& Stream, int32_t Key, bool Clear, bool CheckGroup);
    void ReadSubPresetChunk(TStream& Stream, bool Clear);
    void BuildSubPresetMenu(int32_t Key, TMenuItemModel& Items);
    std::string GetSubPresetFolder(const std::string& GroupName);
    int64_t WriteChunk(TStream& Stream, bool SingleProgram) override;
    int64_t ReadChunk(TStream& Stream, int64_t Size, bool SingleProgram) override;

    // ---- fields ----
    cards::CardHost* Host = nullptr;
    cards::CardRack* Rack = nullptr;
    // Made new while new cards were wired to the master, with no audio output yet: the first
    // output the card gains goes to the master.
    bool WireFirstOutput = false;
    cards::SongLink* Sequencer = nullptr;
    cards::ClockFunc Clock = &cards::ChainOrSteadyMilliseconds;
    int32_t PortNumber = 0;
    bool FileProcessing = false;
    // Mute and solo change these on the window thread as well as in the block that drains them.
    TRelaxedValue<uint8_t> OtherSolo = 0;
    TRelaxedValue<bool> Active = true;
    bool Bypassed = false;
    bool Initialized = false;
    bool Destroying = false;
    bool AcceptsPrograms = true;
    uint8_t Kind = cards::kKindOther;
    int32_t VoicesParameter = -1;
    int32_t SavedPolyphony = -1;
    float EffectiveVolume = 0;
    float PanValue = 0.5f;
    float EffectivePan = 0.5f;
    bool PanFromChannel = false;
    float GainL = 1.0f, GainR = 1.0f;
    float TargetGainL = 1.0f, TargetGainR = 1.0f;
    float GainStepL = 0, GainStepR = 0;
    int32_t RampBlocks = 0;
    bool MultiChannel = false;
    bool UseChannelMappings = true;
    bool VolumeFromCC7 = false, PanFromCC10 = false;
    bool VolumeFollowsChannel = true, PanFollowsChannel = true;
    bool ChannelControllersToCard = false;
    // The card base's converted values by entry number (135 and up; lower entries unused).
    float ChannelValues[cards::kConvertedCount] = {};
    float PitchBend = 0;
    float PitchBendSemitones = 0;
    float PitchBendScale = 2.0f;
    float ModulationDepth = 1.0f;
    bool ModulationDepthsEnabled = true;
    uint32_t MidiQueueTime = 0;
    // Frames into the block that the event being handled falls at; 0 outside a queued event.
    int32_t MidiEventOffset = 0;
    // The event's frame in the card's own render: its offset less the delay the card's whole
    // output goes through (a note-off earlier in its block than that acts at the render's start).
    int32_t EventRenderFrame() const { return std::max(MidiEventOffset - cardDelay_.Frames(), 0); }
    // Set by a render that starts each voice at its note's frame itself, for the block it ran;
    // else the instrument's block moves the card's output to the frame of a note that starts on
    // a quiet card.
    bool VoicesAtTheirFrame = false;
    // Set by a card whose Process renders through RenderAtEvents: the block's start hands it
    // only the events at frame 0, the render takes each later one at its frame.
    bool SplitsAtEvents = false;
    // Run(From, To) renders frames From..To of the block; between runs the events due at To
    // are taken, so a note, a note-off or a controller acts at its own frame, and after a
    // controller Controllers() lets the card apply it there. One run of the whole block when
    // nothing is due inside it.
    template <class F, class G> void RenderAtEvents(F&& Run, G&& Controllers)
    {
        VoicesAtTheirFrame = true;
        const int32_t n = Frames();
        for (int32_t from = 0;;) {
            const int32_t to = NextEventFrame();
            if (to > from) Run(from, to);
            if (to >= n) break;
            if (TakeEventsAt(to)) Controllers();
            from = to;
        }
        TakeEventsAt(INT32_MAX);
    }
    template <class F> void RenderAtEvents(F&& Run)
    {
        RenderAtEvents(Run, [] {});
    }
    // The frame of the next event the render has still to take; the block's length without one.
    int32_t NextEventFrame() const
    {
        return splitNext_ < splitEnd_ ? std::min<int32_t>(midiOffsets_[splitNext_], Frames()) : Frames();
    }
    // Hands on the events due at or before Frame; true when a controller was among them.
    bool TakeEventsAt(int32_t Frame);
    // Set by a card whose render plays each voice up to a controller's frame with the controller
    // values before it: the block's start still takes every event in order, and keeps the values
    // a render reads before each controller inside the block (its first few frames), which the
    // render puts back with PutControllerValuesAt.
    bool KeepsControllerValues = false;
    struct ControllerValues {
        int32_t Frame = 0; // the render frame of the controller that ended them
        float Raw[kControllerNameCount] = {};
        float Channel[cards::kConvertedCount] = {};
        float Bend = 0, BendSemitones = 0;
    };
    static constexpr int32_t kKeptControllerFrames = 4;
    int32_t KeptControllerCount() const { return keptCount_; }
    int32_t KeptControllerFrame(int32_t I) const { return kept_->Sets[size_t(I)].Frame; }
    // The values as they stood at render frame Frame of the block: those a controller after it
    // ended, else the block's own. The first call of a block keeps the block's own aside.
    void PutControllerValuesAt(int32_t Frame);
    // The block's own values back, the kept ones dropped.
    void EndKeptControllerValues();
    bool WantsTimeInfo = false;
    // BlockStart and BlockTicks in the unit of the clock the block was timed on: counter ticks
    // at BlockNsPerTick (the rate when the block ended) when BlockOnCounter, else steady-clock
    // nanoseconds. Kept raw, so that a block pays no conversion; BlockNs() converts. The CPU
    // usage window reads them on its thread while blocks run, hence relaxed: a read across a
    // block's end may pair its ticks with the next block's rate, which moves by parts per million.
    int64_t BlockStart = 0;
    TRelaxedValue<int64_t> BlockTicks = 0;
    TRelaxedValue<double> BlockNsPerTick = 0;
    TRelaxedValue<bool> BlockOnCounter = false;
    int32_t OverloadCount = 0;
    int32_t OverloadLimit = 400;
    // Written by the audio thread at each block's end, read by the GUI's meters.
    std::atomic<float> LevelL{0}, LevelR{0};
    int32_t ParameterBatchDepth = 0;
    std::vector<std::string> FileList;
    int32_t FileListLength = 0;
    // The library name a rack made it from, set before its first call: the session marker
    // names it when the studio dies while the rack runs it. Empty for the master.
    std::string RunningName;
    int32_t StayOnTopMode = 0;
    int16_t EditorWidth = 400, EditorHeight = 400;
    int32_t EditorLeft = -10000, EditorTop = -10000;
    bool HasEditorFlag = false;
    int32_t ThemeIndex = 1;
    std::unique_ptr<TSPThemeGUIBody> Body;
    std::vector<TSPThemeGUIPanel*> Panels;
    int32_t BodyPanelIndex = 0, TitlePanelIndex = 1;
    TSPThemeGUILabel* NameLabel = nullptr;
    TSPThemeGUIPopupButton* MenuButton = nullptr;
    TSPThemeGUIPopupButton* PresetButton = nullptr;
    TSPThemeGUIPopupButton* AutoButton = nullptr;
    TSPThemeGUIPopupButton* KeyboardChannelButton = nullptr;
    std::unique_ptr<cards::EditorWindow> Editor;
    uint8_t StyleTable[10] = {0, 1, 2, 2, 3, 4, 5, 6, 7, 8};
    uint8_t StyleSelectors[5] = {0, 1, 2, 3, 4};
    uint8_t PickKind = cards::kPickController;
    // The card offers the PC-keyboard channel in its options menu.
    bool KeyboardChannelFlag = false;
    // MIDI processor cards: the rack draws them in their own colours.
    bool MidiProcessorCard = false;
    TInputOutPutArray AudioInputs, AudioOutputs, MidiInputs, MidiOutputs;
    int32_t AudioInputCount = 1, AudioOutputCount = 1, MidiInputCount = 1, MidiOutputCount = 1;

private:
    // In the cache line of ProducedSignal: a card's inputs read both, through the handle, every block.
    TDSPPLuginX* handle_ = this;

public:
    bool ProducedSignal = false;
    bool OutputSounding = false;
    int32_t IdleBlocks = 0;
    int32_t Timeout = cards::kDefaultTimeout;
    // Song time as last copied.
    int32_t BeatsPerMeasure = 0, BeatValue = 0, SongKey = 0;
    double SongTempo = 0, SongTempo2 = 0;
    TTimeInfoRecord TimeInfo;
    uint32_t RandomizeMenuFlags = 0;
    // The card's own draws for the card window's Random buttons; a seed repeats a sound.
    dsp::CardRandom ParameterRandom;
    uint32_t ResetGroupFlags = 0;
    bool ShowProgramMenu = true;
    int32_t CurrentPresetFileIndex = 0;
    bool Scaling = false;
    // A typed property of the card; its kind says which value holds: 1 Boolean, 3 Real, 4 Text,
    // every other kind Value (a number, a list's code or, for kind 16, its item).
    struct Property {
        std::string Name, Hint;
        int32_t Kind = 0;
        int32_t Value = 0;
        double Real = 0;
        bool Boolean = false;
        std::string Text;
        // Kept as stored.
        std::array<uint8_t, 12> Reserved{};
        bool operator==(const Property&) const = default;
    };
    std::vector<Property> Properties;
    bool FindProperty(const std::string& Name, Property& Record) const;
    // Commands the card adds to its box's menu; choosing one sends its number to Perform.
    struct MenuCommand {
        std::string Name;
        int32_t Command = 0;
        bool operator==(const MenuCommand&) const = default;
    };
    std::vector<MenuCommand> ExtraMenuEntries;

    // ---- racks of older versions ----
    // Cards whose values an old rack stored with the 1.52 scaling set this.
    bool Scaling152 = false;
    // The controller numbers of one parameter as an old rack's card held them; -1 none.
    struct OldController {
        int16_t CC = -1, RPN = -1, NRPN = -1;
    };
    std::vector<OldController> OldControllers;
    // Keeps the numbers the card holds right after it read an old state.
    virtual void KeepOldControllerData();
    // "Map as it was": every kept number drives its parameter again, on top of the current
    // map; the kept data is used up. False when nothing was mapped.
    virtual bool LoadOldControllerData();

    // One of the four port lists.
    TInputOutPutArray& Ports(bool Input, bool Midi);
    const TInputOutPutArray& Ports(bool Input, bool Midi) const;

protected:
private:
    void AllocatePorts(TInputOutPutArray& Inputs, int32_t InputCount, TInputOutPutArray& Outputs, int32_t OutputCount,
                       bool Midi);
    void DisconnectSide(bool Input, bool Midi);
    TInputOutputs* PortAt(bool Input, bool Midi, int16_t Port);
    const TInputOutputs* PortAt(bool Input, bool Midi, int16_t Port) const
    {
        return const_cast<TDSPPLuginX*>(this)->PortAt(Input, Midi, Port);
    }
    static ptrdiff_t RecordIndex(const TInputOutputs& Port, int16_t OtherPort, int16_t OtherPortNumber);
    bool RemoveConnection(bool Input, int16_t Port, int16_t OtherPort, bool Midi, int16_t OtherPortNumber);
    TConnectionRecord* FindConnection(bool Input, int16_t Port, int16_t OtherPort, bool Midi, int16_t OtherPortNumber);
    // Takes the record's source out of the input channel; before the record is freed.
    static void ForgetSource(TInputOutputs& Port, const TConnectionRecord& Record, bool Midi);
    bool HasConnection(bool Input, TDSPPLuginX* Card, int16_t Port, int16_t PortNumber, bool Midi);
    void ValidateSide(bool Input, bool Midi);
    void DispatchController(const TCardMidiEvent& Event);
    void InternalController(int32_t c, float v, const TCardMidiEvent& Event);
    void RampGains(float* Block, int32_t n, bool Measure);
    // A volume or pan that changed inside the block: ramps each from its frame.
    void RampGainsFromChanges(float* Block, int32_t n);
    void NoteGainChange(float L, float R);
    template <bool Planar> void ApplySteadyGain(int32_t OutputPort, const float* Left, const float* Right);
    void StepOutputLevels(float SumL, float SumR);
    void MeasureOutputLevels();
    // The block brackets' steps: the timing inline where the brackets run (below the class);
    // what most blocks skip (queued MIDI, the song's time) out of line, so that the skip costs
    // no frame.
    void BeginBlockTiming();
    void EndBlockTiming();
    void StampMidiQueue();
    // The MIDI step of a block whose word says so.
    void FlushPendingMidi();
    void DeliverQueuedMidi();
    // Moves what the senders queued into the block's events, in the order it was queued.
    void TakeSentMidi();
    // A sender's part of the stale rule: what waits is dropped, the block's start drops the rest.
    void DiscardSentMidi();
    // Takes the first N events out of the block's events, keeping the rest.
    void DropDelivered(size_t N);
    void FollowSongTime();
    // Sums of |left| and |right| over a stereo block, frame by frame as the meter takes them.
    static void StereoAbsSums(const float* Block, int32_t n, float& SumL, float& SumR);
    void ResetChannelValues();

    void HandleEditorPostBack(const PostBackRequest& Request);
    TPostBackHandler EditorHandler() { return TPostBackHandler::Of<&TDSPPLuginX::HandleEditorPostBack>(this); }
    void SetSubPresetValues(const cards::TSubPresetGroup& Group, const std::vector<float>& Values);
    bool AcceptsGroupFile(const cards::TSubPresetGroup* Destination, int32_t FileKey);

    // Output 0's sums of |left| and |right| as the gain pass left them this block, so that the
    // meter needs no pass of its own.
    float meterSumL_ = 0, meterSumR_ = 0;
    bool meterSumsReady_ = false;
    // 0.5 / frames, kept while the block length stays: a division per block is the meter's
    // dearest step. Atomic because a reader off the audio thread may step the meter too.
    std::atomic<int32_t> meterFrames_{0};
    std::atomic<float> meterScale_{0.5f};
    // BlockLoadLimit in ticks at a rate, converted again when either changes.
    int64_t limitNs_ = INT64_MIN, limitTicks_ = 0;
    // Whether a block of the card was ever timed, and whether the running one is not.
    bool everTimed_ = false, untimedBlock_ = false;
    double limitNsPerTick_ = -1;
    // The block's events, in the order they were sent: only the thread that runs the block
    // touches them.
    std::array<TCardMidiEvent, cards::kMidiQueueCapacity> midiQueue_{};
    // Beside the events, whose layout stays as it is.
    std::array<uint16_t, cards::kMidiQueueCapacity> midiOffsets_{};
    // Atomic for the test seam that reads it from another thread.
    std::atomic<size_t> midiCount_{0};
    // Events on their way in from any thread (the live routing, another card's block, the song,
    // the window): a sender neither locks nor allocates nor waits; made with the card.
    struct SentMidi {
        TCardMidiEvent Event;
        uint16_t Offset;
    };
    using SentMidiQueue = cards::RecordQueue<SentMidi, cards::kMidiQueueCapacity>;
    std::unique_ptr<SentMidiQueue> midiIn_ = std::make_unique<SentMidiQueue>();
    std::atomic<uint64_t> midiDropped_{0};
    // Sends before this position of midiIn_ were found stale by a later sender.
    std::atomic<size_t> midiStaleBefore_{0};
    // midiIn_'s pops as of the block's last look, and one past the position of the last event
    // moved into the block's events.
    size_t midiPopped_ = 0, midiTakenEnd_ = 0;
    // The events of this block a splitting render has still to take: [splitNext_, splitEnd_).
    size_t splitNext_ = 0, splitEnd_ = 0;
    // The offset of the block's first note-on, -1 without one.
    int32_t noteOffset_ = -1;
    // Beside the card rather than in it: these few kilobytes inside every card moved the fields its
    // render reads apart. Made with the card, so a render never allocates.
    struct KeptValues {
        std::array<ControllerValues, kKeptControllerFrames> Sets{};
        ControllerValues Block{};
    };
    std::unique_ptr<KeptValues> kept_ = std::make_unique<KeptValues>();
    int32_t keptCount_ = 0;
    bool blockValuesAside_ = false;
    // Next to keptCount_, which a block with MIDI reads.
    int32_t gainChangeCount_ = 0;
    void KeepControllerValues(int32_t Frame);
    void CopyControllerValues(ControllerValues& To) const;
    void SetControllerValues(const ControllerValues& From);
    dsp::StartDelay cardDelay_;
    // The frame of the event a splitting render takes now; 0 outside one.
    int32_t takingFrame_ = 0;
    // The output gains set inside this block by frame, in order. Past the last slot a change
    // acts from the frame of the one before it.
    struct GainChange {
        int32_t Frame;
        float L, R;
    };
    static constexpr int32_t kGainChanges = 8;
    std::array<GainChange, kGainChanges> gainChanges_{};
    // The ramp as the block found it, for the frames before its first change.
    int32_t blockRampBlocks_ = 0;
    float blockStepL_ = 0, blockStepR_ = 0;
    // Inside a block: the card's last block was silent. A gain set before the card sounds again
    // needs no ramp, and a ramp would fade the note to come in.
    bool quietAtStart_ = false;
    void SettleGains();
    bool QuietBefore(bool WasSounding) const;
    bool DelayToNoteFrame(bool Sounding, bool Quiet);
};

// ---- block brackets ----
// In the header and always inline: a card whose type is known (a final card) takes its block's
// start and end into its block without a call; virtual calls reach the out-of-line copies.

inline void TDSPPLuginX::SyncTimeInfo()
{
    if (TimeInfoSynced) return;
    TimeInfoSynced = true;
    if (WantsTimeInfo) FollowSongTime();
}

[[gnu::always_inline]] inline void TDSPPLuginX::BeginBlockTiming()
{
    cards::LoadChainState& c = cards::ThreadChain;
    // The chain read into locals first: the card's own stores come after.
    const bool open = c.Open, top = open && c.Depth == 0;
    // A card's first block is timed in any chain, so that it has a time to show.
    const bool untimed = top && !c.Timed && everTimed_;
    untimedBlock_ = untimed;
    if (untimed) {
        c.Depth = 1;
        return;
    }
    const bool onCounter = open && c.OnCounter;
    const int64_t start = top && c.Timed ? c.Stamp : onCounter ? plat::CycleCounter() : cards::SteadyNs();
    if (open) ++c.Depth;
    BlockOnCounter = onCounter;
    BlockStart = start;
}

[[gnu::always_inline]] inline void TDSPPLuginX::EndBlockTiming()
{
    cards::LoadChainState& c = cards::ThreadChain;
    if (untimedBlock_) {
        c.Depth = 0;
        return;
    }
    everTimed_ = true;
    // The rate is read before the counter; the ticks stay raw, converted only when read.
    BlockNsPerTick = cards::ThreadCounterRate.NsPerTick;
    const int64_t now = BlockOnCounter ? plat::CycleCounter() : cards::SteadyNs();
    BlockTicks = now - BlockStart;
    if (c.Open && c.Depth > 0 && --c.Depth == 0 && c.OnCounter == BlockOnCounter) c.Stamp = now;
}

inline bool TDSPPLuginX::LoadCheckIdle() const
{
    if (OverloadCount != 0 || OverloadLimit < 0) return false;
    const int64_t limit = cards::BlockLoadLimit.load(std::memory_order_relaxed);
    if (!BlockOnCounter) return BlockTicks <= limit;
    return limit == limitNs_ && BlockNsPerTick == limitNsPerTick_ && BlockTicks <= limitTicks_;
}

inline void TDSPPLuginX::StampMidiQueue()
{
    // The default clock taken inline: every block stamps the queue.
    const uint32_t now = Clock == &cards::ChainOrSteadyMilliseconds ? cards::ChainOrSteadyMilliseconds() : Clock();
    std::atomic_ref<uint32_t>(MidiQueueTime).store(now, std::memory_order_relaxed);
}

// Here, so that a card's block takes it inline where the call is bound.
inline void TDSPPLuginX::FlushMidiQueue()
{
    // Most blocks have nothing sent, left or kept: one look at the card's word, and no lock.
    if (BlockPending.load(std::memory_order_relaxed) & cards::kMidiPending) [[unlikely]] {
        FlushPendingMidi();
        return;
    }
    StampMidiQueue();
}

[[gnu::always_inline]] inline void TDSPPLuginX::Resume()
{
    // Changes of a block whose gain pass did not run have left the ramp from the block's start.
    gainChangeCount_ = 0;
    quietAtStart_ = !ProducedSignal;
    if (quietAtStart_ && RampBlocks > 0) SettleGains();
    TDSPBasePlugin::Resume();
    FlushMidiQueue();
    meterSumsReady_ = false;
    BeginBlockTiming();
}

inline void TDSPPLuginX::SettleGains()
{
    GainL = TargetGainL;
    GainR = TargetGainR;
    GainStepL = GainStepR = 0;
    RampBlocks = 0;
}

// Here, so that a card's block that makes its output from planar channels takes it inline.
template <bool Planar>
[[gnu::always_inline]] inline void TDSPPLuginX::ApplySteadyGain(int32_t OutputPort, const float* Left, const float* Right)
{
    const float l = GainL, r = GainR;
    const bool measure = cards::MetersWant(OutputPort);
    // 1.0 has one pattern of bits (a NaN differs too): two integer compares in one.
    constexpr uint32_t kOne = std::bit_cast<uint32_t>(1.0f);
    const bool gain = ((std::bit_cast<uint32_t>(l) ^ kOne) | (std::bit_cast<uint32_t>(r) ^ kOne)) != 0;
    // Unity changes no sample in place.
    if (!Planar && !gain && !measure) return;
    // Set first, so that the pass is the last call; or'd in, without a branch.
    meterSumsReady_ |= measure;
    const cards::SteadyPasses& passes = Planar ? cards::PlanarPasses : cards::InPlacePasses;
    passes.Of[gain][measure](OutputBlock(OutputPort), Left, Right, Frames(), l, r, meterSumL_, meterSumR_);
}

[[gnu::always_inline]] inline void TDSPPLuginX::ApplyGain(int32_t OutputPort, const float* Left, const float* Right)
{
    ApplySteadyGain<true>(OutputPort, Left, Right);
}

// The meter's step over the last block; one writer at a time, so relaxed stores suffice.
[[gnu::always_inline]] inline void TDSPPLuginX::StepOutputLevels(float SumL, float SumR)
{
    // Halfway to the mean over the block's frames.
    const int32_t n = Frames();
    float scale = meterScale_.load(std::memory_order_relaxed);
    if (n != meterFrames_.load(std::memory_order_relaxed)) {
        scale = 0.5f / (n > 0 ? float(n) : 1.0f);
        meterScale_.store(scale, std::memory_order_relaxed);
        meterFrames_.store(n, std::memory_order_relaxed);
    }
    const auto step = [scale](std::atomic<float>& level, float Sum) {
        level.store(level.load(std::memory_order_relaxed) * 0.5f + Sum * scale, std::memory_order_relaxed);
    };
    step(LevelL, SumL);
    step(LevelR, SumR);
}

[[gnu::always_inline]] inline void TDSPPLuginX::Suspend() { SuspendKnowing(false); }

[[gnu::always_inline]] inline void TDSPPLuginX::SuspendKnowing(bool Sounding)
{
    // The audio thread wrote the block itself: the meter takes the sums the gain pass left (a
    // pass measures only output 0 with the meter on), or reads the block without the lock.
    if (meterSumsReady_ && (Sounding || (Active && ProducedSignal))) [[likely]]
        StepOutputLevels(meterSumL_, meterSumR_);
    else if (cards::MetersEnabled.load(std::memory_order_relaxed))
        MeasureOutputLevels();
    meterSumsReady_ = false;
    quietAtStart_ = false;
    EndBlockTiming();
    TDSPBasePlugin::Suspend();
}

namespace cards {
// The .fxp files below Folder: sub-folders first (name order, depth first), then its own.
std::vector<std::string> ListPresetFiles(const std::string& Folder);
// The studio's credits that the built-in synth cards append to their description, starting
// with a space.
const char* SharedCreditsText();
} // namespace cards
