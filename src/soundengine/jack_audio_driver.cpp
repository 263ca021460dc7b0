/*
 * Plays and records through a JACK client that is shared with the MIDI side. StartOutput opens the
 * client, registers ports, sizes the rings, attaches the callbacks and wires the ports; Process
 * then passes each period to BufferSwitch, which delivers input and renders fixed quanta into
 * rings that fit them to JACK's period. Notices of a new buffer size, a new rate or a lost server
 * leave the engine's share of the work to calls posted to the dispatcher. If the server does not
 * answer or goes away, a null device takes its place. The callbacks and the rest of the driver
 * coordinate through atomic flags, not a lock.
 */
#include "soundengine/jack_audio_driver.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <numeric>
#include <thread>

#include "foundation/file_utils.h"
#include "foundation/wave_format.h"
#include "platform/dispatcher.h"
#include "platform/user_interface.h"
#include "soundengine/engine_hooks.h"
#include "soundengine/live_midi_clock.h"

namespace {

constexpr int32_t kRingBuffers = 5;
constexpr char kSection[] = "ASIO";
constexpr char kOutputPortName[] = "JACK DEVICE";
constexpr char kDriverFailedText[] = "JACK Driver Failed!";
constexpr char kStartFailedText[] = "ERROR: Could not start JACK driver!";
constexpr char kServerLostText[] =
    "The JACK server stopped. The sound engine keeps running without it; start the server and choose the "
    "audio driver again in the audio settings.";

std::string ServerName()
{
    const char* env = std::getenv("JACK_DEFAULT_SERVER");
    return env && *env ? env : "default";
}

} // namespace

namespace engine {

void QuantumRings::Alloc(int32_t BufferSize, int32_t FramesPerMs)
{
    // The rings must hold a period plus a whole quantum, because the last quantum rendered may
    // reach past the period. Five periods normally cover that: 1280 frames for a period of 256. At
    // 16 frames and 48 per ms the second term wins, 112 against 80.
    FLength = std::max(kRingBuffers * BufferSize, BufferSize + 2 * FramesPerMs);
    // Scratch counts floats, so it has to take a stereo period (2 * BufferSize) as well as a
    // stereo quantum (4 * FramesPerMs).
    const std::size_t scratch = std::size_t(std::max({FLength, 2 * BufferSize, 4 * FramesPerMs}));
    FScratch.assign(scratch, 0.0f);
    FLeft.assign(std::size_t(FLength), 0.0f);
    FRight.assign(std::size_t(FLength), 0.0f);
    Reset();
}

// Takes N frames out for good and does not check that they are there; the caller fills the rings
// first. Without a right target the right samples are passed over, so both channels stay in step.
void QuantumRings::CopyOut(int32_t N, float* Left, float* Right)
{
    for (int32_t i = 0; i < N; ++i) {
        Left[i] = FLeft[std::size_t(FRead)];
        if (Right) Right[i] = FRight[std::size_t(FRead)];
        if (++FRead == FLength) FRead = 0;
    }
}

int32_t LiveMidiLatencyFrames(int32_t Period, int32_t FramesPerMs)
{
    if (Period <= 0 || FramesPerMs <= 0) return std::max(Period, 0);
    // The rings' lead steps through the multiples of gcd(period, quantum) below the quantum.
    const int32_t quantum = 2 * FramesPerMs;
    // With a period of 64 and 44 frames per ms the quantum is 88 and the gcd 8, so the lead
    // reaches 80 and exceeds the period. With a period of 256 and 48 per ms it is 96 - 32 = 64,
    // and the period decides.
    const int32_t lead = quantum - std::gcd(Period, quantum);
    return std::max(Period, lead);
}

// Finds out by opening a client under a name of its own, so Ready only means that the server
// answered at this moment.
DriverPresence JackPresence()
{
    jack_status_t status{};
    JackClient probe = OpenJackClient(std::string(kJackClientName) + "-probe", &status);
    return probe ? DriverPresence::Ready : DriverPresence::NoDevices;
}

void RegisterJackAudioDriver()
{
    AudioDriverKind kind;
    kind.Create = [](TSPSoundEngine* Engine) -> std::unique_ptr<TSPAudioDriver> {
        return MakeInitialized<TSPASIODriver>(Engine);
    };
    kind.Presence = JackPresence;
    RegisterAudioDriver(kDriverJack, kind);
}

} // namespace engine

// ---- driver ----

TSPASIODriver::TSPASIODriver(TSPSoundEngine* Engine) : TSPAudioDriver(Engine) { RefreshDriverList(); }

TSPASIODriver::~TSPASIODriver()
{
    // Both flags go up before anything is torn down: BufferSwitch then returns at once and
    // HandleServerLost does nothing.
    FStopped = true;
    FDestroying = true;
    FDriverList.clear();
    StopNull();
    CloseHost();
    // After the client is closed: a callback still under way could otherwise post again.
    plat::Dispatcher::Instance().CancelOwner(this);
    // Only after CloseHost has detached the callback that reads the rings.
    FreeRings();
    FInputPairs.clear();
}

void TSPASIODriver::RefreshDriverList()
{
    FDriverList.clear();
    // An open client already proves that the server is there, so no probe is made. The list holds
    // one name or none.
    if (FHost || engine::JackPresence() == engine::DriverPresence::Ready) FDriverList.push_back(ServerName());
}

bool TSPASIODriver::ShowSetup()
{
    const auto& show = engine::Hooks().ShowJackSetup;
    return show && show(*this);
}

std::string TSPASIODriver::ClientName() const
{
    return FHost && FHost->Get() ? jack_get_client_name(FHost->Get()) : std::string();
}

void TSPASIODriver::LoadSettings()
{
    OpenSettingsFile();
    DriverIndex = FIniFile->ReadInteger(kSection, "DRIVERINDEX", 0);
    OutputChannel = FIniFile->ReadInteger(kSection, "OUTPUTCHANNEL", 0);
    FIniFile->ReadInteger(kSection, "INCHANNELCOUNT", 0);
    CloseSettingsFile();
}

void TSPASIODriver::SaveSettings()
{
    OpenSettingsFile();
    FIniFile->WriteInteger(kSection, "DRIVERINDEX", DriverIndex);
    FIniFile->WriteInteger(kSection, "OUTPUTCHANNEL", OutputChannel);
    // The count and the names are what DevicesUnchanged later compares with the current list.
    FIniFile->WriteInteger(kSection, "DEVICECOUNT", int32_t(FDriverList.size()));
    for (std::size_t i = 0; i < FDriverList.size(); ++i)
        FIniFile->WriteString(kSection, engine::DeviceKey(int32_t(i), "_NAME"), FDriverList[i]);
    CloseSettingsFile();
}

bool TSPASIODriver::DevicesUnchanged()
{
    OpenSettingsFile();
    // A missing count reads as 0 and so matches only an empty list. The loop ends at the first
    // name that differs.
    bool same = FIniFile->ReadInteger(kSection, "DEVICECOUNT", 0) == int32_t(FDriverList.size());
    for (std::size_t i = 0; same && i < FDriverList.size(); ++i)
        same = FIniFile->ReadString(kSection, engine::DeviceKey(int32_t(i), "_NAME"), "") ==
               fnd::TrimBlanks(FDriverList[i]);
    CloseSettingsFile();
    return same;
}

// ---- host ----

bool TSPASIODriver::OpenHost()
{
    CloseHost();
    FHost = engine::SharedJackClient::Acquire();
    if (!FHost) return false;
    jack_client_t* c = FHost->Get();
    const std::vector<std::string> capture = engine::PhysicalJackPorts(c, true);
    // At least two outputs are registered even with no playback hardware, so the stereo mix has
    // ports that can be wired by hand.
    const std::size_t outputs = std::max<std::size_t>(2, engine::PhysicalJackPorts(c, false).size());
    FInNames.clear();
    // kMaxChannels is a hard limit, as Process collects the port buffers in arrays of that size.
    for (std::size_t i = 0; i < capture.size() && i < std::size_t(kMaxChannels); ++i) {
        const std::string name = "in_" + std::to_string(i + 1);
        if (jack_port_t* p = jack_port_register(c, name.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0)) {
            FInPorts.push_back(p);
            FInNames.push_back(engine::ShortJackPortName(capture[i]));
        }
    }
    for (std::size_t i = 0; i < outputs && i < std::size_t(kMaxChannels); ++i) {
        const std::string name = "out_" + std::to_string(i + 1);
        if (jack_port_t* p = jack_port_register(c, name.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0))
            FOutPorts.push_back(p);
    }
    FBufferSize.store(int32_t(jack_get_buffer_size(c)));
    // Inputs are optional, but BufferSwitch writes to an output without checking that one exists.
    // On false the client may still be held, and the caller has to call CloseHost.
    return !FOutPorts.empty();
}

void TSPASIODriver::CloseHost()
{
    if (FHost) {
        FHost->Detach(engine::SharedJackClient::kAudioSlot); // no callback of ours runs afterwards
        // The client may live on for the MIDI side: only the audio ports go. A lost client may
        // be closed already, its ports with it.
        if (jack_client_t* c = FHost->Get()) {
            for (jack_port_t* p : FInPorts)
                jack_port_unregister(c, p);
            for (jack_port_t* p : FOutPorts)
                jack_port_unregister(c, p);
        }
        FHost.reset();
    }
    // Process walks these vectors without a lock, so they may change only after the Detach above.
    FInPorts.clear();
    FOutPorts.clear();
    FInNames.clear();
}

bool TSPASIODriver::ActivateHost()
{
    jack_client_t* c = FHost->Get();
    if (FHost->Lost()) return false;
    // Complete before Attach, since the callbacks can run from that call on.
    FPart = {Process, BufferSizeChanged, SampleRateChanged, Shutdown, this};
    FHost->Attach(engine::SharedJackClient::kAudioSlot, &FPart);
    const std::vector<std::string> capture = engine::PhysicalJackPorts(c, true);
    const std::vector<std::string> playback = engine::PhysicalJackPorts(c, false);
    // Ports are matched by position, the source named first: the first capture port feeds the
    // first input. Ports beyond the shorter list stay unconnected.
    for (std::size_t i = 0; i < FInPorts.size() && i < capture.size(); ++i)
        jack_connect(c, capture[i].c_str(), jack_port_name(FInPorts[i]));
    for (std::size_t i = 0; i < FOutPorts.size() && i < playback.size(); ++i)
        jack_connect(c, jack_port_name(FOutPorts[i]), playback[i].c_str());
    return true;
}

void TSPASIODriver::ApplyDriver()
{
    FSwitching = true;
    struct End {
        TSPASIODriver& Driver;
        ~End()
        {
            Driver.Engine()->EndUpdate();
            Driver.FSwitching = false;
        }
    };
    Engine()->BeginUpdate();
    // Ends the update on the early return too. FSwitching is still set while EndUpdate runs, so a
    // StartOutput arising from it returns instead of entering ApplyDriver again.
    End end{*this};
    if (!OpenHost()) {
        // Also gives up a client that was opened without any output port; the empty FHost is how
        // StartOutput learns of the failure.
        CloseHost();
        return;
    }
    AllocRings();
    SyncFormat();
    BuildInputPairs();
}

void TSPASIODriver::SyncFormat()
{
    if (!FHost) return;
    const int32_t rate = int32_t(jack_get_sample_rate(FHost->Get()));
    // An unchanged rate leaves the format and everything derived from it alone.
    if (rate == FLastDeviceRate) return;
    FLastDeviceRate = rate;
    // Float stereo: 8 bytes a frame, so 48000 Hz makes 384000 bytes a second.
    FFormat = {3, 2, uint32_t(rate), uint32_t(8 * rate), 8, 32, 0};
    SetSampleRate(rate, 1);
    // Whole frames only: 44100 gives 44, hence a quantum of 88 frames, slightly under 2 ms.
    FFramesPerMs.store(rate / 1000, std::memory_order_release);
}

void TSPASIODriver::BuildInputPairs()
{
    FInputPairs.clear();
    const std::size_t k = FInNames.size();
    // An odd last input forms a pair by itself, so three inputs give two pairs. BufferSwitch
    // numbers its blocks by the same rule, and the two must stay in step.
    for (std::size_t i = 0; 2 * i < k; ++i) {
        std::string name = FInNames[2 * i];
        if (2 * i + 1 < k) name += " / " + FInNames[2 * i + 1];
        FInputPairs.push_back({int32_t(i), name});
    }
}

// The floor of 1 keeps the quantum from being empty when there is no rate yet.
void TSPASIODriver::AllocRings() { FRings.Alloc(HostBufferSize(), std::max(1, FFramesPerMs.load())); }

void TSPASIODriver::FreeRings() { FRings = engine::QuantumRings(); }

void TSPASIODriver::BuildPortTables()
{
    FreePortTables();
    BuildInputPairs();
    const int32_t pairs = int32_t(FInputPairs.size());
    FInputPortArray = std::make_unique<TSPPortInfo[]>(std::size_t(pairs));
    for (int32_t i = 0; i < pairs; ++i) {
        engine::SetPortName(FInputPortArray[std::size_t(i)], FInputPairs[std::size_t(i)].Name);
        FInputPairs[std::size_t(i)].PortIndex = i;
    }
    // The table only points at the array and at FFormat. It is good until the tables are freed,
    // and a rate set by SyncFormat shows in it without a rebuild.
    FInputPorts = {pairs, FInputPortArray.get(), &FFormat, 2, HostBufferSize(), 1};
    FOutputPortArray = std::make_unique<TSPPortInfo[]>(1);
    engine::SetPortName(FOutputPortArray[0], kOutputPortName);
    FOutputPortArray[0].DriverVersion = 1;
    FOutputPorts = {1, FOutputPortArray.get(), &FFormat, 0, 0, 1};
    FPortTablesBuilt = true;
}

// ---- switching ----

void TSPASIODriver::StartOutput()
{
    if (!FOutputWanted) {
        FOutputRunning = false;
        return;
    }
    if (FSwitching) return;
    // After a lost server no new connection is tried here; the null device starts straight away.
    if (FLost) {
        StartNull();
        return;
    }
    ApplyDriver();
    if (!FHost) {
        const std::string why = engine::JackUnanswered();
        ReportStartFailure(why.empty() ? kDriverFailedText : std::string(kDriverFailedText) + "\r\n\r\n" + why);
        StartNull();
        return;
    }
    // ApplyDriver sized the rings before it read the server's rate. This second call uses the
    // frames per ms that its SyncFormat has set since.
    AllocRings();
    SyncFormat();
    FRings.Reset();
    // Cleared before the callbacks are attached, with the rings already reset, so the first period
    // can render.
    FStopped = false;
    if (!ActivateHost()) {
        FStopped = true;
        CloseHost();
        ReportStartFailure(kStartFailedText);
        StartNull();
        return;
    }
    FStartFailureShown = false;
    FOutputRunning = true;
}

void TSPASIODriver::StopOutput()
{
    // Comes before the running check, so the null device is closed whatever the state of the
    // output.
    StopNull();
    if (!FOutputRunning) return;
    FOutputRunning = false;
    // The callback stays and writes silence: the client keeps running for the MIDI side.
    FStopped = true;
}

void TSPASIODriver::StartInput()
{
    TSPAudioDriver::StartInput();
    // BufferSwitch reads this atomic copy, not FInputWanted. It is taken after the base call so
    // that it holds what that call left there.
    FWantInput.store(FInputWanted, std::memory_order_release);
}

void TSPASIODriver::StopInput()
{
    TSPAudioDriver::StopInput();
    FWantInput.store(FInputWanted, std::memory_order_release);
}

// Output restarts at every change of the callback lists: one box until a start succeeds.
void TSPASIODriver::ReportStartFailure(const std::string& Text)
{
    if (FStartFailureShown) return;
    FStartFailureShown = true;
    ShowErrorMessage(Text);
}

// The null device plays in the server's place: the song clock keeps running.
void TSPASIODriver::StartNull()
{
    if (!FNull) {
        FNull = engine::MakeInitialized<TNullOutputDevices>(this);
        // Done once, when the null device is made: it takes the last rate a server reported, or
        // the format's rate if there was none.
        FNull->SetSampleRate(FLastDeviceRate > 0 ? FLastDeviceRate : int32_t(FFormat.nSamplesPerSec), -1);
    }
    FNull->OpenAll();
    // Counts as running, so a later StopOutput goes its usual way.
    FOutputRunning = true;
}

void TSPASIODriver::StopNull()
{
    if (FNull) FNull->CloseAll();
}

void TSPASIODriver::HandleServerLost()
{
    // A repeated notice, or one that arrives during destruction, must not close the client or show
    // the message again.
    if (FDestroying || FLost) return;
    FLost = true;
    FStopped = true;
    // The JACK callbacks are detached before the null device starts, so the two never render at
    // once. FInNames is emptied as well, so port tables built from now on list no inputs.
    CloseHost();
    if (FOutputWanted) StartNull();
    ShowInfoMessage(kServerLostText);
    Engine()->UpdatePortTables();
    Engine()->AudioSettingsChanged();
}

// ---- latencies ----

int32_t TSPASIODriver::LatencyFrames(bool Output) const
{
    // The answer is -1 without a client or a port in that direction. Otherwise the first port
    // speaks for all, with the longest path JACK reports for it.
    if (!FHost) return -1;
    const auto& ports = Output ? FOutPorts : FInPorts;
    if (ports.empty()) return -1;
    jack_latency_range_t range{};
    jack_port_get_latency_range(ports[0], Output ? JackPlaybackLatency : JackCaptureLatency, &range);
    return int32_t(range.max);
}

int32_t TSPASIODriver::GetOutputLatency()
{
    return BuffersToMs(1, 2 * LatencyFrames(true), int32_t(GetFormat()->nSamplesPerSec), 2);
}

int32_t TSPASIODriver::GetInputLatency()
{
    return BuffersToMs(1, 2 * LatencyFrames(false), int32_t(GetFormat()->nSamplesPerSec), 2);
}

// ---- the buffer switch ----

void TSPASIODriver::BufferSwitch(int32_t Frames, float* const* Inputs, int32_t InputCount, float* const* Outputs,
                                 int32_t OutputCount)
{
    // Returning here leaves the silence that Process has already written to the outputs.
    if (Frames <= 0 || FStopped.load(std::memory_order_acquire) || FDestroying.load(std::memory_order_acquire)) return;
    // OutputChannel counts stereo pairs: 1 means the third and fourth outputs. A pair the device
    // does not have falls back to the first one.
    int32_t first = 2 * OutputChannel;
    if (first < 0 || first >= OutputCount) first = 0;
    float* scratch = FRings.Scratch();
    if (FWantInput.load(std::memory_order_acquire)) {
        for (int32_t i = 0; 2 * i < InputCount; ++i) {
            const float* left = Inputs[2 * i];
            const float* right = 2 * i + 1 < InputCount ? Inputs[2 * i + 1] : nullptr;
            for (int32_t f = 0; f < Frames; ++f) {
                scratch[2 * f] = left[f];
                scratch[2 * f + 1] = right ? right[f] : 0.0f;
            }
            // The block points into scratch, which the next pair overwrites, so a receiver has to
            // copy what it wants to keep.
            TSPAudioInputBlock block{scratch, 2 * Frames, 8 * Frames, &FFormat, i};
            DeliverInput(&block);
        }
    }
    const int32_t c = FFramesPerMs.load(std::memory_order_acquire);
    engine::SetLiveMidiLatency(engine::LiveMidiLatencyFrames(Frames, c));
    // Frame time given to the first quantum of this period: the start of the cycle plus the rings'
    // lead. Each further quantum is stamped 2 * c frames later, 96 at 48 frames per ms.
    int64_t heard = FHost ? int64_t(jack_last_frame_time(FHost->Get())) + FRings.Lead() : engine::kNoFrame;
    FRings.Fill(Frames, c, [&](float* s) {
        std::fill(s, s + 2 * c, 0.0f);
        TSPAudioBlockRequest request{s, 2 * c, 2, &FFormat};
        engine::BeginRenderRequest(heard);
        RenderOutput(&request);
        if (heard != engine::kNoFrame) heard += 2 * c;
    });
    // Takes the stamp away again, so that rendering outside this callback is not tied to an old
    // frame time.
    engine::BeginRenderRequest(engine::kNoFrame);
    // With an odd number of outputs the last pair has no right port, and only the left channel is
    // copied.
    FRings.CopyOut(Frames, Outputs[first], first + 1 < OutputCount ? Outputs[first + 1] : nullptr);
}

int TSPASIODriver::Process(jack_nframes_t Frames, void* Arg)
{
    auto* self = static_cast<TSPASIODriver*>(Arg);
    // Raised before FResizing is read, while BufferSizeChanged sets FResizing before it reads this
    // flag. With sequentially consistent order at least one side sees the other, so the rings are
    // never rebuilt under a running BufferSwitch.
    self->FInProcess.store(true, std::memory_order_seq_cst);
    float* in[kMaxChannels];
    float* out[kMaxChannels];
    const int32_t nIn = int32_t(self->FInPorts.size());
    const int32_t nOut = int32_t(self->FOutPorts.size());
    // JACK may hand out other buffers in each cycle, so the pointers are fetched anew every time.
    for (int32_t i = 0; i < nIn; ++i)
        in[i] = static_cast<float*>(jack_port_get_buffer(self->FInPorts[std::size_t(i)], Frames));
    for (int32_t i = 0; i < nOut; ++i) {
        out[i] = static_cast<float*>(jack_port_get_buffer(self->FOutPorts[std::size_t(i)], Frames));
        std::fill(out[i], out[i] + Frames, 0.0f); // channels the mix does not reach stay silent
    }
    // The rings are sized for FBufferSize; a period of any other length stays silent until the
    // change has been taken over.
    if (!self->FResizing.load(std::memory_order_seq_cst) &&
        int32_t(Frames) == self->FBufferSize.load(std::memory_order_acquire))
        self->BufferSwitch(int32_t(Frames), in, nIn, out, nOut);
    self->FInProcess.store(false, std::memory_order_seq_cst);
    return 0;
}

int TSPASIODriver::BufferSizeChanged(jack_nframes_t Frames, void* Arg)
{
    auto* self = static_cast<TSPASIODriver*>(Arg);
    if (int32_t(Frames) == self->FBufferSize.load()) return 0;
    // The rings are rebuilt while no buffer switch runs.
    self->FResizing.store(true, std::memory_order_seq_cst);
    while (self->FInProcess.load(std::memory_order_seq_cst))
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    self->FBufferSize.store(int32_t(Frames), std::memory_order_release);
    self->AllocRings();
    self->FResizing.store(false, std::memory_order_seq_cst);
    // Posted with the driver as owner, so the destructor's CancelOwner can drop a call that has
    // not run yet.
    plat::Dispatcher::Instance().PostValue<&TSPASIODriver::ApplyBufferSize>({self}, self);
    return 0;
}

void TSPASIODriver::ApplyBufferSize(TSPASIODriver* const& Self)
{
    Self->Engine()->UpdatePortTables();
    Self->Engine()->AudioSettingsChanged();
}

int TSPASIODriver::SampleRateChanged(jack_nframes_t Rate, void* Arg)
{
    auto* self = static_cast<TSPASIODriver*>(Arg);
    // Only the newest rate is kept. If several notices are posted, the first call to run adopts
    // the server's rate and the later ones find nothing to do.
    self->FPendingRate.store(int32_t(Rate));
    plat::Dispatcher::Instance().PostValue<&TSPASIODriver::ApplySampleRate>({self}, self);
    return 0;
}

void TSPASIODriver::ApplySampleRate(TSPASIODriver* const& Self)
{
    if (Self->FPendingRate.load() == Self->FLastDeviceRate) return;
    Self->SyncFormat();
    Self->Engine()->AudioSettingsChanged();
}

void TSPASIODriver::Shutdown(void* Arg)
{
    // JACK asks this callback to be as safe as a signal handler: no allocation either.
    auto* self = static_cast<TSPASIODriver*>(Arg);
    // Silences BufferSwitch at once. Closing the client and starting the null device wait for the
    // posted call, outside JACK's callback.
    self->FStopped.store(true, std::memory_order_release);
    plat::Dispatcher::Instance().PostValue<&TSPASIODriver::ApplyShutdown>({self}, self);
}

void TSPASIODriver::ApplyShutdown(TSPASIODriver* const& Self) { Self->HandleServerLost(); }
