/*
 * Runs one shared sound engine for the process: drivers call in for audio and MIDI, and callback
 * lists registered by clients do the work. Clients attach through the functions at the end, which
 * count users, create the engine for the first and destroy it after the last; their requests then
 * arrive in HandleMessage. Adding or removing a callback leads to UpdateActivity, which opens or
 * closes driver streams to fit the lists. Changes to drivers sit between BeginUpdate and
 * EndUpdate, and EngineLock holds the lists while drivers or port tables are swapped. Device
 * failures reported by PostEngineEvent are queued and handled later through the dispatcher.
 */
#include "soundengine/sound_engine.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <mutex>

#include "foundation/system_utils.h"
#include "platform/dispatcher.h"
#include "platform/crash_marker.h"
#include "platform/fpu_state.h"
#include "platform/ini_file.h"
#include "platform/user_interface.h"
#include "soundengine/engine_hooks.h"
#include "soundengine/engine_settings.h"
#include "soundengine/jack_client.h"
#include "soundengine/spin_guard.h"
#include "soundengine/alsa_drivers.h"
#include "soundengine/null_output_device.h"

bool AnotherInstanceRunning = false;
std::atomic<bool> RecordSourcesOutOfDate{false};
TSPSoundEngine* SoundEngine = nullptr;

namespace {

// Raised by AcquireSoundEngine and lowered by ReleaseSoundEngine; the engine is destroyed when it
// is back at zero.
int32_t gUserCount = 0;
// Owns the engine, while SoundEngine is a plain pointer to the same object that the entry
// functions test for null.
std::unique_ptr<TSPSoundEngine> gEngine;
// Indexed by driver index. An entry without Create makes CreateAudioDriver fall back to the null
// driver, and one without Presence counts as not ready.
engine::AudioDriverKind gAudioKinds[3];
// Copied into FWithMidi by the engine's constructor, so a change made while an engine exists takes
// effect with the next one created.
bool gWithMidi = true;

constexpr int32_t kMixBufferFloats = 32768;
constexpr char kFileVersion[] = "3.01";
// Highest valid index, not a count: range checks and loops use <=, and gAudioKinds must hold one
// entry more than this.
constexpr uint8_t kMaxDriverIndex = 2;

constexpr char kDevicesChangedText[] =
    "System sound devices have changed or software was recently installed. Please select the audio and MIDI devices.";
constexpr char kCrashText[] =
    "The program appears to have stalled or crashed during the previous session. If you suspect it's an audio or "
    "midi devices problem, please adjust the settings.\r\n\r\nClick Yes to configure the sound system.";
constexpr char kJackMissingText[] =
    "JACK not found. Install the JACK server or PipeWire's JACK support from your distribution.\r\n\r\n"
    "If you don't know what JACK is, don't bother, just use ALSA.";
constexpr char kJackNoDevicesText[] =
    "JACK is found, but no JACK server is running on the system.\r\n\r\n"
    "If you don't know what JACK is, don't bother, just use ALSA, otherwise start a JACK server";
constexpr char kAlsaMissingText[] = "ALSA not present.\r\n\r\nNo ALSA sound device was found on this system. "
                                    "Install ALSA.";

// Fills one output request. The sources mix into the buffer first and the master gain comes after,
// so the meter peaks and the watch's End see the sound as it leaves the engine.
void RenderSources(void* Data, TSPAudioBlockRequest* Request)
{
    plat::DenormalsOffGuard guard;
    plat::MarkAudioThread();
    auto* engine = static_cast<TSPSoundEngine*>(Data);
    const engine::RenderWatch* watch = engine::CurrentRenderWatch();
    if (watch && watch->Begin) watch->Begin();
    engine->FAudioSources.Run(Request);
    int32_t frames = 0, channels = 2;
    if (Request && Request->Buffer) {
        // A missing format or a channel count of zero counts as stereo, which also keeps the
        // division below and ApplyMaster's frame step away from zero.
        channels = Request->Format && Request->Format->nChannels > 0 ? Request->Format->nChannels : 2;
        // Counts single floats over the channels together, not frames: 512 per block with 2 blocks
        // gives 1024 samples, which in stereo are 512 frames. A BlockCount of 0 is taken as one
        // block.
        const int32_t samples = Request->SamplesPerBlock * std::max(1, Request->BlockCount);
        engine->ApplyMaster(Request->Buffer, samples, channels);
        frames = samples / channels;
    }
    if (watch && watch->End) watch->End(Request ? Request->Buffer : nullptr, frames, channels);
}

// Data is the engine pointer that CreateAudioDriver stored beside this function; recorded input
// goes to the destinations, the counterpart of the sources that fill the output.
void DeliverAudioInput(void* Data, void* Block)
{
    plat::DenormalsOffGuard guard;
    static_cast<TSPSoundEngine*>(Data)->FAudioDestinations.Run(Block);
}

void DeliverMidiInput(void* Data, void* Block)
{
    plat::DenormalsOffGuard guard;
    static_cast<TSPSoundEngine*>(Data)->FMidiDestinations.Run(Block);
}

void RunTimerCallbacks(void* Data, TMMTimerTick* Tick)
{
    plat::DenormalsOffGuard guard;
    static_cast<TSPSoundEngine*>(Data)->FTimerCallbacks.Run(Tick);
}

// Holds off every callback list: the engine's lock for changes that running callbacks may see.
class EngineLock {
public:
    explicit EngineLock(TSPSoundEngine& e)
        : FA(e.FTimerCallbacks), FB(e.FAudioDestinations), FC(e.FAudioSources), FD(e.FMidiDestinations)
    {
    }

private:
    // Members are built in the order declared, so the lists are held as timer, audio destinations,
    // audio sources, MIDI destinations and released in reverse. With one fixed order, two threads
    // that both take an EngineLock queue at the first list instead of each holding a list the
    // other needs.
    TSPCallbackList::TChangeGuard FA, FB, FC, FD;
};

// The outermost EndUpdate always runs, also when the bracketed work throws.
class UpdateBracket {
public:
    explicit UpdateBracket(TSPSoundEngine& e) : FEngine(e) { FEngine.BeginUpdate(); }
    ~UpdateBracket() { FEngine.EndUpdate(); }

private:
    TSPSoundEngine& FEngine;
};

bool SettingsFileExists()
{
    std::error_code ec;
    // The error_code overload reports a failed lookup as false instead of throwing, so a path that
    // can't be examined is treated like a first start.
    return std::filesystem::exists(engine::SoundEngineSettingsFile(), ec);
}

} // namespace

namespace engine {
void RegisterAudioDriver(uint8_t Index, const AudioDriverKind& Kind)
{
    // An index above 2 is dropped silently, which keeps the write inside the table.
    if (Index <= kMaxDriverIndex) gAudioKinds[Index] = Kind;
}
void SetSoundEngineWithMidi(bool On) { gWithMidi = On; }

namespace {
bool KindReady(uint8_t Index)
{
    const auto presence = gAudioKinds[Index].Presence;
    return presence && presence() == DriverPresence::Ready;
}
} // namespace

uint8_t FirstDriverIndex() { return KindReady(kDriverJack) ? kDriverJack : kDriverDefaultSound; }

// Returns true when at least one registered kind could be asked and none was ready. With no
// Presence function registered it returns false, since nothing has been established about the
// devices.
bool NoSoundDeviceFound()
{
    bool asked = false;
    for (uint8_t i = 0; i <= kMaxDriverIndex; ++i) {
        if (!gAudioKinds[i].Presence) continue;
        if (KindReady(i)) return false;
        asked = true;
    }
    return asked;
}
} // namespace engine

// ---- engine ----

TSPSoundEngine::TSPSoundEngine() : FWithMidi(gWithMidi)
{
    FAudioSources.SetMixBufferSize(kMixBufferFloats);
    // Clients receive a pointer to FPorts, so its four entries point at empty tables from the
    // start and can be read before a driver exists. The order is audio in, audio out, MIDI in,
    // MIDI out; the Free methods go back to the same four tables.
    FPorts = {&FEmptyTables[0], &FEmptyTables[1], &FEmptyTables[2], &FEmptyTables[3]};
    // Started last, in the body, when the members that EventLoop waits on have been constructed.
    FEventThread = std::thread([this] { EventLoop(); });
}

// The order matters: the event thread is woken and joined first, so it can post nothing more, and
// then CancelOwner withdraws what it had posted for this object. Cancelling before the join would
// leave room for one more post aimed at a destroyed engine.
TSPSoundEngine::~TSPSoundEngine()
{
    Stop();
    FEventQuit.store(true);
    // EventLoop sleeps in acquire, so setting the quit flag alone would not end it; this release
    // wakes it to read the flag.
    FEventSignal.release();
    FEventThread.join();
    plat::Dispatcher::Instance().CancelOwner(this);
    FAudioSources.Clear();
    FAudioDestinations.Clear();
    FMidiDestinations.Clear();
    FTimerCallbacks.Clear();
}

// Builds timer and drivers from the stored settings but does not itself call UpdateActivity.
// Streams are switched on when a callback is added or the outermost update bracket closes.
void TSPSoundEngine::Start()
{
    if (FStarted) Stop();
    // Must come before CreateAudioDriver, which picks the driver by the FDriverIndex read here.
    LoadSettings();
    FTimer = std::make_unique<TMMTimer>();
    FTimer->OwnerProc = RunTimerCallbacks;
    FTimer->OwnerData = this;
    CreateMidiDriver();
    CreateAudioDriver();
    UpdatePortTables();
    FStarted = true;
}

void TSPSoundEngine::Stop()
{
    // Lets the destructor call Stop again after ReleaseSoundEngine has done so, without saving or
    // freeing twice.
    if (!FStarted) return;
    FreeAudioDriver();
    FreeMidiDriver();
    FTimer.reset();
    SaveSettings();
    FStarted = false;
}

// Replaces the current driver with the one FDriverIndex names. The callbacks are attached before
// the driver loads its settings, and an index out of range uses entry 0. Callers that want sound
// afterwards need UpdateActivity, usually by way of EndUpdate.
void TSPSoundEngine::CreateAudioDriver()
{
    FreeAudioDriver();
    EngineLock lock(*this);
    const engine::AudioDriverKind& kind = gAudioKinds[FDriverIndex <= kMaxDriverIndex ? FDriverIndex : 0];
    if (kind.Create)
        FAudioDriver = kind.Create(this);
    else
        FAudioDriver = engine::MakeInitialized<TSPNullSoundDriver>(this);
    FAudioDriver->FRenderProc = RenderSources;
    FAudioDriver->FRenderData = this;
    FAudioDriver->FInputProc = DeliverAudioInput;
    FAudioDriver->FInputData = this;
    FAudioDriver->LoadSettings();
    FAudioDriverExists = true;
}

// Reads and clears each side in a single exchange, so a peak that the audio thread raises at the
// same moment lands either in this reading or in the next and is not wiped out. The two sides are
// taken one after the other, not as a pair.
void TSPSoundEngine::TakeMasterPeaks(float& Left, float& Right)
{
    Left = FMasterPeaks[0].exchange(0.0f, std::memory_order_relaxed);
    Right = FMasterPeaks[1].exchange(0.0f, std::memory_order_relaxed);
}

// Scales the buffer in place and records the peaks after scaling. Channels must be at least 1, or
// the frame loop would not advance. An incomplete last frame is left alone: with 7 floats in
// stereo, frames start at 0, 2 and 4 and the seventh float stays as it was.
void TSPSoundEngine::ApplyMaster(float* Buffer, int32_t Floats, int32_t Channels)
{
    const float amplitude = FMasterAmplitude.load(std::memory_order_relaxed);
    float peak[2] = {0.0f, 0.0f};
    // Frame by frame: channel c of a frame counts towards side c & 1.
    for (int32_t f = 0; f + Channels <= Floats; f += Channels)
        for (int32_t c = 0; c < Channels; ++c) {
            float& x = Buffer[f + c];
            x *= amplitude;
            peak[c & 1] = std::max(peak[c & 1], std::fabs(x));
        }
    // Mono fills side 0 alone, so the value is copied to keep both meter bars level.
    if (Channels == 1) peak[1] = peak[0];
    for (int c = 0; c < 2; ++c) {
        // The meter may take the peaks meanwhile: raise only, never lower what it has not seen.
        float seen = FMasterPeaks[c].load(std::memory_order_relaxed);
        // A failed exchange reloads seen with the current value, and the loop then compares again.
        // With 0.5 stored and a peak of 0.8 it writes 0.8; if the meter resets the value to 0 in
        // between, the retry still writes 0.8.
        while (peak[c] > seen && !FMasterPeaks[c].compare_exchange_weak(seen, peak[c], std::memory_order_relaxed)) {
        }
    }
}

// Saves the driver's settings and switches its streams off before the lists are locked. The port
// entries are pointed back at the empty tables before the driver goes, because they refer to
// tables it supplied and clients read them through FPorts.
void TSPSoundEngine::FreeAudioDriver()
{
    if (!FAudioDriver) return;
    FAudioDriver->SaveSettings();
    FAudioDriver->SetInputEnabled(false);
    FAudioDriver->SetOutputEnabled(false);
    EngineLock lock(*this);
    FPorts.AudioIn = &FEmptyTables[0];
    FPorts.AudioOut = &FEmptyTables[1];
    FAudioDriver.reset();
    FAudioDriverExists = false;
}

void TSPSoundEngine::CreateMidiDriver()
{
    const auto& create = engine::Hooks().CreateMidiDriver;
    // Without MIDI or without a hook FMidiDriver keeps its value, null on a first start, which is
    // why the other methods test the pointer before using it.
    if (!FWithMidi || !create) return;
    FreeMidiDriver();
    EngineLock lock(*this);
    FMidiDriver = create(this);
    FMidiDriver->FInputProc = DeliverMidiInput;
    FMidiDriver->FInputData = this;
    FMidiDriver->LoadSettings();
    FMidiDriverExists = true;
}

void TSPSoundEngine::FreeMidiDriver()
{
    if (!FMidiDriver) return;
    FMidiDriver->SaveSettings();
    FMidiDriver->SetInputEnabled(false);
    FMidiDriver->SetOutputEnabled(false);
    EngineLock lock(*this);
    FPorts.MidiIn = &FEmptyTables[2];
    FPorts.MidiOut = &FEmptyTables[3];
    FMidiDriver.reset();
    FMidiDriverExists = false;
}

void TSPSoundEngine::LoadSettings()
{
    plat::IniFile ini(engine::SoundEngineSettingsFile());
    ini.ReadString("VERSION", "VERSION", "");
    int32_t index = ini.ReadInteger("AUDIO", "DRIVERINDEX", 0);
    // A stored index outside 0 to 2, such as 7 or -1, selects the device list driver; a missing
    // key gives 0 through the default above.
    FDriverIndex = uint8_t(index > kMaxDriverIndex || index < 0 ? kDriverDeviceList : index);
    FTimerResolution = ini.ReadInteger("TIMERS", "MIDI_INTERVAL", 3);
    FTimerPeriod = ini.ReadInteger("TIMERS", "MIDI_RESOLUTION", 3);
    FQuantizeData = ini.ReadBool("DATA", "QUANTIZEDATA", false);
    FDitherData = ini.ReadBool("DATA", "DITHERDATA", false);
    // Goes through the setter so that the amplitude derived from the depth is set as well.
    SetDitherDepth(ini.ReadInteger("DATA", "DITHERDEPTH", 1000));
    FAudioEnabled = true;
    FMidiEnabled = ini.ReadBool("ENABLED", "MIDI", true);
    FOpenInputFirst = ini.ReadBool("ENABLED", "OPENINPUTFIRST", true);
    FStartInputFirst = ini.ReadBool("ENABLED", "STARTINPUTFIRST", true);
    FShowSetupAfterCrash = ini.ReadBool("SETUP", "SHOWSETUPAFTERCRASH", true);
}

void TSPSoundEngine::SaveSettings()
{
    auto ini = engine::OpenSoundEngineSettings();
    // Groups the writes that follow; ini is dereferenced here and declared first, so it outlives
    // the batch.
    plat::IniFile::Batch batch(*ini);
    ini->WriteString("VERSION", "VERSION", kFileVersion);
    ini->WriteInteger("AUDIO", "DRIVERINDEX", FDriverIndex);
    ini->WriteInteger("TIMERS", "MIDI_INTERVAL", FTimerResolution);
    ini->WriteInteger("TIMERS", "MIDI_RESOLUTION", FTimerPeriod);
    ini->WriteBool("DATA", "QUANTIZEDATA", FQuantizeData);
    ini->WriteBool("DATA", "DITHERDATA", FDitherData);
    ini->WriteInteger("DATA", "DITHERDEPTH", FDitherDepth);
    ini->WriteBool("ENABLED", "AUDIO", FAudioEnabled);
    ini->WriteBool("ENABLED", "MIDI", FMidiEnabled);
    ini->WriteBool("ENABLED", "OPENINPUTFIRST", FOpenInputFirst);
    ini->WriteBool("ENABLED", "STARTINPUTFIRST", FStartInputFirst);
    ini->WriteBool("SETUP", "SHOWSETUPAFTERCRASH", FShowSetupAfterCrash);
}

void TSPSoundEngine::SetDitherDepth(int32_t Depth)
{
    FDitherDepth = Depth;
    // The depth is in thousandths: 1000 gives an amplitude of 1.0 and 250 gives 0.25. Both fields
    // must change together, as SaveSettings stores the depth while the output conversion uses the
    // amplitude.
    FDitherAmplitude = float(Depth) * 0.001f;
}

// Takes three independent relaxed loads, so a call made during a settings change can combine a new
// flag with the previous amplitude.
engine::OutputConversion TSPSoundEngine::OutputConversionSettings() const
{
    engine::OutputConversion c;
    c.Dither = FDitherData.load(std::memory_order_relaxed);
    c.Quantize = FQuantizeData.load(std::memory_order_relaxed);
    c.DitherAmplitude = FDitherAmplitude.load(std::memory_order_relaxed);
    return c;
}

// Without a settings file there is nothing to compare with, so the answer is false and
// AcquireSoundEngine goes on to the set-up. A driver that doesn't exist counts as unchanged.
bool TSPSoundEngine::DevicesUnchanged()
{
    if (!SettingsFileExists()) return false;
    if (FMidiDriver && !FMidiDriver->DevicesUnchanged()) return false;
    return !FAudioDriver || FAudioDriver->DevicesUnchanged();
}

// Switches drivers with a fallback chain: JACK not ready falls to the device list, and that, if
// not ready, to the default sound driver. The bracket stops the streams first and starts them on
// the new driver at the end. The chosen index is stored, which may differ from the one asked for.
void TSPSoundEngine::SetDriverIndex(uint8_t Index)
{
    if (Index > kMaxDriverIndex) Index = kDriverDeviceList;
    if (Index == FDriverIndex) return;
    UpdateBracket bracket(*this);
    if (Index == kDriverJack) {
        const auto presence = gAudioKinds[kDriverJack].Presence;
        const engine::DriverPresence p = presence ? presence() : engine::DriverPresence::Missing;
        if (p != engine::DriverPresence::Ready) {
            // A non-empty text from JackUnanswered takes precedence over the two standard
            // messages.
            const std::string stuck = engine::JackUnanswered();
            ShowInfoMessage(!stuck.empty()                          ? stuck
                            : p == engine::DriverPresence::Missing ? kJackMissingText
                                                                   : kJackNoDevicesText);
            Index = kDriverDeviceList;
        }
    }
    // Tested separately rather than as an else, so that a JACK request turned into the device list
    // is checked too. With neither ready, the user sees two messages and ends on
    // kDriverDefaultSound.
    if (Index == kDriverDeviceList) {
        const auto presence = gAudioKinds[kDriverDeviceList].Presence;
        if (!presence || presence() != engine::DriverPresence::Ready) {
            ShowInfoMessage(kAlsaMissingText);
            Index = kDriverDefaultSound;
        }
    }
    FDriverIndex = Index;
    CreateAudioDriver();
    UpdatePortTables();
    AudioSettingsChanged();
    StoreSettings();
}

void TSPSoundEngine::StoreSettings()
{
    SaveSettings();
    if (FAudioDriver) FAudioDriver->SaveSettings();
    if (FMidiDriver) FMidiDriver->SaveSettings();
}

bool TSPSoundEngine::ShowSetup()
{
    // The dialog works on the live engine, so the present values are kept here to be put back if
    // it is cancelled.
    FSavedPeriod = FTimerPeriod;
    FSavedResolution = FTimerResolution;
    FSavedDriverIndex = FDriverIndex;
    // A missing hook is handled like a cancelled dialog: the saved values are restored and the
    // result is false.
    if (const auto& show = engine::Hooks().ShowEngineSetup; show && show(*this)) {
        StoreSettings();
        return true;
    }
    FTimerPeriod = FSavedPeriod;
    FTimerResolution = FSavedResolution;
    // Does nothing if the dialog left the driver index alone; otherwise it rebuilds the earlier
    // driver.
    SetDriverIndex(FSavedDriverIndex);
    return false;
}

void TSPSoundEngine::SetDefaults()
{
    // Set before the driver change, since a change of driver saves the settings and restarts the
    // timer with these values as its bracket closes.
    FTimerPeriod = 3;
    FTimerResolution = 3;
    SetDriverIndex(kDriverDefaultSound);
}

void TSPSoundEngine::ResetSettings()
{
    Stop();
    std::error_code ec;
    // Has to follow Stop, which writes the current settings on its way out; removed earlier, the
    // file would be written again with the old values. Start then finds no file and loads the
    // defaults.
    std::filesystem::remove(engine::SoundEngineSettingsFile(), ec);
    Start();
    ShowInfoMessage("Sound settings reset.");
}

void TSPSoundEngine::Restart()
{
    BeginUpdate();
    ResetMeters();
    // Closes the bracket on leaving the function, even by an exception, and therefore after both
    // notifications below. Clients hear of the new settings and ports before SE_RESTARTED.
    struct EndAlways {
        TSPSoundEngine& Engine;
        ~EndAlways() { Engine.EndUpdate(); }
    } end{*this};
    Stop();
    Start();
    AudioSettingsChanged();
    MidiPortsChanged();
}

// Brackets nest through FUpdateCount. For two nested pairs the count runs 0, 1, 2, 1, 0: the
// streams stop on the first step and come back on the last, and the inner pair neither stops nor
// notifies.
void TSPSoundEngine::BeginUpdate()
{
    if (FUpdateCount == 0) {
        StopAll();
        Notify(SE_STOPPED);
    }
    ++FUpdateCount;
}

void TSPSoundEngine::EndUpdate()
{
    // Lowered before UpdateActivity is called, because that method returns at once while the count
    // is above zero.
    --FUpdateCount;
    if (FUpdateCount == 0) {
        UpdateActivity();
        Notify(SE_RESTARTED);
    }
}

void TSPSoundEngine::StopAll()
{
    if (FAudioDriver) {
        FAudioDriver->SetInputEnabled(false);
        FAudioDriver->SetOutputEnabled(false);
    }
    if (FMidiDriver) {
        FMidiDriver->SetInputEnabled(false);
        FMidiDriver->SetOutputEnabled(false);
    }
    if (FTimer && FWithMidi) FTimer->SetActive(false);
}

void TSPSoundEngine::ResetMeters()
{
    LevelMeterLeft.store(0.0f, std::memory_order_relaxed);
    LevelMeterRight.store(0.0f, std::memory_order_relaxed);
}

// Brings the streams in line with the callback lists: audio input runs while there are
// destinations, output while there are sources, and the timer while it has callbacks. It may be
// called after any change, since inside a bracket it does nothing and the outermost EndUpdate
// calls it again.
void TSPSoundEngine::UpdateActivity()
{
    if (FUpdateCount > 0) return;
    ResetMeters();
    if (TSPAudioDriver* d = FAudioDriver.get()) {
        const bool wantIn = FAudioEnabled && FAudioDestinations.Count() > 0;
        const bool wantOut = FAudioEnabled && FAudioSources.Count() > 0;
        if (FOpenInputFirst) {
            // The other direction is closed first, because a stream that is already open would
            // defeat the chosen order. As a result, adding a further source also closes and
            // reopens the output.
            d->SetOutputEnabled(false);
            d->SetInputEnabled(wantIn);
            d->SetOutputEnabled(wantOut);
        } else {
            d->SetInputEnabled(false);
            d->SetOutputEnabled(wantOut);
            d->SetInputEnabled(wantIn);
        }
    }
    if (FWithMidi) {
        if (FMidiDriver) FMidiDriver->SetInputEnabled(FMidiDestinations.Count() > 0 && FMidiEnabled);
        if (FTimer) {
            // Delay and resolution are handed over while the timer is at rest, so a new period
            // takes effect after the timer has been stopped, as StopAll does.
            if (!FTimer->Active()) {
                FTimer->SetDelay(uint32_t(FTimerPeriod));
                FTimer->SetResolution(uint32_t(FTimerResolution));
            }
            FTimer->SetActive(FTimerCallbacks.Count() > 0);
        }
        if (FMidiDriver) FMidiDriver->SetOutputEnabled(FMidiEnabled);
    }
    UpdatePortTables();
}

// Rebuilds the tables and repoints FPorts with the callback lists held, so that a callback doesn't
// meet a half-built table. Entries for an absent driver keep pointing at the empty tables.
void TSPSoundEngine::UpdatePortTables()
{
    EngineLock lock(*this);
    if (FAudioDriver) {
        FAudioDriver->BuildPortTables();
        FPorts.AudioIn = FAudioDriver->InputPorts();
        FPorts.AudioOut = FAudioDriver->OutputPorts();
    }
    if (FMidiDriver && FWithMidi) {
        FMidiDriver->BuildPortTables();
        FPorts.MidiIn = FMidiDriver->InputPorts();
        FPorts.MidiOut = FMidiDriver->OutputPorts();
    }
}

void TSPSoundEngine::AudioSettingsChanged()
{
    FAudioSettingsChangedPending = true;
    FlushNotifications();
}

void TSPSoundEngine::MidiPortsChanged()
{
    FMidiPortsChangedPending = true;
    FlushNotifications();
}

void TSPSoundEngine::DriverChanged()
{
    FDriverChangedPending = true;
    FlushNotifications();
}

void TSPSoundEngine::FlushNotifications()
{
    struct Pending {
        bool TSPSoundEngine::*Flag;
        int32_t Code;
    };
    // Sets the order in which waiting notifications go out: audio settings, then MIDI ports, then
    // the driver.
    static constexpr Pending kOrder[] = {
        {&TSPSoundEngine::FAudioSettingsChangedPending, SE_AUDIOSETTINGSCHANGED},
        {&TSPSoundEngine::FMidiPortsChangedPending, SE_MIDIPORTSCHANGED},
        {&TSPSoundEngine::FDriverChangedPending, SE_DRIVERCHANGED},
    };
    for (const Pending& p : kOrder) {
        if (!(this->*p.Flag)) continue;
        // Cleared before clients are told, so a client that causes the same change from its
        // handler raises the flag afresh and gets it reported by the nested call. Cleared
        // afterwards, that new change would be lost.
        this->*p.Flag = false;
        // Set before the notification, so a client that reacts at once already sees its record
        // sources marked as out of date.
        RecordSourcesOutOfDate = true;
        Notify(p.Code);
    }
}

void TSPSoundEngine::Notify(int32_t Code) { Broadcast(MakeEngineMessage(nullptr, Code, 0, 0, 0)); }

void TSPSoundEngine::Broadcast(const TSoundEngineMessage& Message)
{
    // A client may detach from its notification: walk a copy.
    const std::vector<TSoundEngineClientEntry> clients = FClients;
    for (const TSoundEngineClientEntry& entry : clients) {
        // Each client gets a fresh copy with its own Client pointer, so changes one handler makes
        // to the message don't reach the next.
        TSoundEngineMessage copy = Message;
        copy.Client = entry.Client;
        copy.UserData = nullptr;
        if (entry.Notify) entry.Notify(&copy);
    }
}

// Registers the client and fills in its record with id, engine, ports and entry functions. The
// list keeps the pointer, and later calls read the Id through it, so the record must stay in place
// and unaltered until RemoveClient.
int32_t TSPSoundEngine::AddClient(TSoundEngineClient* Client, TSoundEngineNotify Notify)
{
    EngineLock lock(*this);
    int32_t id;
    bool used;
    do {
        // The added 1 keeps a draw of 0 from becoming id 0, which HandleMessage uses as the owner
        // for messages without a client. A draw already in use is repeated.
        id = 1 + fnd::RandomInt(100000);
        used = false;
        for (const auto& e : FClients)
            if (e.Client->Id == id) used = true;
    } while (used);
    FClients.push_back({Client, Notify});
    FClientCount = int32_t(FClients.size());
    *Client = {id, this, &FPorts, EngineRequestEntry, EngineMidiOutEntry};
    return 0;
}

int32_t TSPSoundEngine::RemoveClient(TSoundEngineClient* Client)
{
    // Taken before the list locks, in the same order as in HandleMessage, which holds it around
    // its calls into these lists. It also guards FHoldDepth, from which an entry is erased below.
    const std::lock_guard turn(FHoldLock);
    EngineLock lock(*this);
    for (auto it = FClients.begin(); it != FClients.end(); ++it) {
        // Matched by id, not by address; an id that isn't found removes no entry and the call
        // still returns 0.
        if (it->Client->Id == Client->Id) {
            FClients.erase(it);
            break;
        }
    }
    FClientCount = int32_t(FClients.size());
    // A client that goes while held off leaves no fade behind for the others.
    FHoldDepth.erase(Client->Id);
    FAudioSources.ForgetFade(Client->Id);
    return 0;
}

// Applies one driver setting with the streams stopped. It returns 1 if there is no driver or the
// driver refuses the value, and 0 on success; in both cases the bracket closes and restarts the
// streams. Clients are told of the change before the restart.
int32_t TSPSoundEngine::DriverChangeBracket(bool (TSPAudioDriver::*Operation)(int32_t), int32_t Value)
{
    UpdateBracket bracket(*this);
    if (!FAudioDriver || !(FAudioDriver.get()->*Operation)(Value)) return 1;
    AudioSettingsChanged();
    DriverChanged();
    return 0;
}

// Carries out a client's request. Value1 has several meanings by code: the callback's address when
// adding, the callback's id when removing, and a plain number for settings. Unknown codes return
// 0.
int32_t TSPSoundEngine::HandleMessage(TSoundEngineMessage* Message)
{
    const int32_t owner = Message->Client ? Message->Client->Id : 0;
    const auto proc = reinterpret_cast<TSPCallbackProc>(Message->Value1);
    const int32_t value = int32_t(Message->Value1);
    // The update afterwards is what starts a stream: the first audio source takes the count from 0
    // to 1 and so opens the output, and removing the last one closes it again.
    auto add = [&](TSPCallbackList& list) {
        const int32_t id = list.AddCallback(owner, proc, Message->UserData);
        UpdateActivity();
        return id;
    };
    auto remove = [&](TSPCallbackList& list) {
        const int32_t r = list.RemoveCallback(value);
        UpdateActivity();
        return r;
    };
    switch (Message->Code) {
    case SE_SHOWSETUP:
        if (ShowSetup()) {
            RecordSourcesOutOfDate = true;
            Notify(SE_DRIVERCHANGED);
        }
        return 0;
    case SE_GETOUTPUTLATENCY:
        return FAudioDriver ? FAudioDriver->GetOutputLatency() : 0;
    case SE_GETINPUTLATENCY:
        return FAudioDriver ? FAudioDriver->GetInputLatency() : 0;
    case SE_ADDTIMERCALLBACK:
        return add(FTimerCallbacks);
    case SE_REMOVETIMERCALLBACK:
        return remove(FTimerCallbacks);
    case SE_ADDAUDIOSOURCE:
        return add(FAudioSources);
    case SE_REMOVEAUDIOSOURCE:
        return remove(FAudioSources);
    case SE_ADDAUDIODESTINATION:
        return add(FAudioDestinations);
    case SE_REMOVEAUDIODESTINATION:
        return remove(FAudioDestinations);
    case SE_ADDMIDIDESTINATION:
        return add(FMidiDestinations);
    case SE_REMOVEMIDIDESTINATION:
        return remove(FMidiDestinations);
    case SE_DISABLECLIENT:
    case SE_ENABLECLIENT: {
        // Holds nest: only the outermost fades the client out and in again. They take turns, so
        // that a hold from another thread finds the outer one's fade ended.
        const bool disable = Message->Code == SE_DISABLECLIENT;
        const std::lock_guard turn(FHoldLock);
        // A first hold creates the entry at 0. The reference stays valid in this block because
        // RemoveClient erases entries under the same lock.
        int32_t& depth = FHoldDepth[owner];
        // MIDI input reaches a client's objects too, so it is held off with the rest.
        const std::initializer_list<TSPCallbackList*> others{&FAudioDestinations, &FTimerCallbacks, &FMidiDestinations};
        if (disable) {
            // Two nested holds run as FadeOut, DisableOwner, EnableOwner, FadeIn, with the depth
            // going 0, 1, 2, 1, 0.
            if (depth++ == 0)
                FAudioSources.FadeOut(owner);
            else
                FAudioSources.DisableOwner(owner);
            ResetMeters();
            for (TSPCallbackList* list : others)
                list->DisableOwner(owner);
        } else {
            // A release with no hold to end changes nothing: counted, it would leave the next
            // hold holding nothing.
            if (depth == 0) return 0;
            // The other lists are enabled before the sources, so the client's timer and input
            // callbacks are back by the time its sound fades in.
            ResetMeters();
            for (TSPCallbackList* list : others)
                list->EnableOwner(owner);
            if (--depth == 0)
                FAudioSources.FadeIn(owner);
            else
                FAudioSources.EnableOwner(owner);
        }
        return 0;
    }
    case SE_BEGINUPDATE:
        BeginUpdate();
        return 0;
    case SE_ENDUPDATE:
        EndUpdate();
        return 0;
    case SE_ISINPUTIDLE:
        // Returns 1 for idle, which includes having no driver.
        return FAudioDriver && FAudioDriver->InputWanted() ? 0 : 1;
    case SE_SETOUTPUTLATENCY:
        return DriverChangeBracket(&TSPAudioDriver::SetOutputLatency, value);
    case SE_SETOUTPUTSAMPLERATE:
        return DriverChangeBracket(&TSPAudioDriver::SetOutputSampleRate, value);
    case SE_SETINPUTLATENCY:
        return DriverChangeBracket(&TSPAudioDriver::SetInputLatency, value);
    case SE_SETINPUTSAMPLERATE:
        return DriverChangeBracket(&TSPAudioDriver::SetInputSampleRate, value);
    case SE_GETDRIVERINDEX:
        return FDriverIndex;
    case SE_GETMISSINGDEVICES:
        return MissingDevices();
    case SE_SETDRIVERINDEX:
        RecordSourcesOutOfDate = true;
        // Keeps the low byte: 258 becomes 2, and -1 becomes 255, which SetDriverIndex turns into
        // the device list.
        SetDriverIndex(uint8_t(Message->Value1 & 0xFF));
        Notify(SE_DRIVERCHANGED);
        return 0;
    default:
        return 0;
    }
}

int32_t TSPSoundEngine::SendMidiOut(TSPMidiOutMessage* Message)
{
    if (!FWithMidi || Message->Kind != 0 || !FMidiDriver) return 0;
    const int32_t n = FPorts.MidiOut->Count;
    // Port numbers wrap round the available outputs: port 5 with 3 outputs goes to 2. The test for
    // n also prevents a division by zero when there are no outputs.
    if (n > 0) FMidiDriver->SendShortMessage(uint32_t(Message->Port) % uint32_t(n), Message->Message);
    return 0;
}

// ---- device presence ----

namespace {

// Open devices of a list that reach a sound card; a null device stands in for a missing one.
bool PlaysOnADevice(const TSPDEvices* List)
{
    if (!List) return false;
    for (int32_t i = 0; i < List->Count(); ++i) {
        const TSPDevice* d = List->Device(i);
        if (d->IsOpen() && !dynamic_cast<const TNullOutputDevice*>(d)) return true;
    }
    return false;
}

bool HasOpenNullDevice(const TSPDEvices* List)
{
    if (!List) return false;
    for (int32_t i = 0; i < List->Count(); ++i)
        if (List->Device(i)->IsOpen() && dynamic_cast<const TNullOutputDevice*>(List->Device(i))) return true;
    return false;
}

} // namespace

// Reports, as combined flags, the directions that are wanted but don't reach a device. A direction
// nobody uses isn't reported, and having no driver counts as missing output while audio is
// enabled.
int32_t TSPSoundEngine::MissingDevices() const
{
    TSPAudioDriver* d = FAudioDriver.get();
    if (!d) return FAudioEnabled ? kMissingOutput : 0;
    int32_t missing = 0;
    const bool isNull = dynamic_cast<TSPNullSoundDriver*>(d) != nullptr;
    auto* alsa = dynamic_cast<TSPAlsaDriver*>(d);
    if (d->OutputWanted()) {
        TSPAudioDevices* out = d->OutputDevices();
        // ALSA devices that failed to open leave the list's own null device running.
        if (isNull || (alsa && !PlaysOnADevice(out)) || (HasOpenNullDevice(out) && !PlaysOnADevice(out)))
            missing |= kMissingOutput;
    }
    if (d->InputWanted()) {
        // For ALSA the input list is inspected for an open device that isn't a null device; other
        // drivers are asked whether input runs, and the null driver counts as missing.
        const bool in = alsa ? PlaysOnADevice(alsa->InputList()) : !isNull && d->InputRunning();
        if (!in) missing |= kMissingInput;
    }
    return missing;
}

// ---- events from audio threads ----

void TSPSoundEngine::PostEngineEvent(int32_t Code, void* Object)
{
    bool room;
    {
        engine::SpinGuard guard(FEventLock);
        // Head and tail count upwards and are reduced to a slot by the modulo, so their difference
        // is the number waiting: head 5 and tail 7 mean two events.
        room = FEventTail - FEventHead < kEventCapacity;
        if (room) FEvents[FEventTail++ % kEventCapacity] = {Code, Object};
    }
    if (room) FEventSignal.release();
}

void TSPSoundEngine::EventLoop()
{
    for (;;) {
        FEventSignal.acquire();
        if (FEventQuit.load()) return;
        // Posting is left to this thread, so PostEngineEvent doesn't have to call the dispatcher.
        // The engine is passed as owner so that the destructor can cancel what is still waiting.
        plat::Dispatcher::Instance().Post(this, [this] { DrainEngineEvents(); });
    }
}

// Empties the queue in one go, so a later post for events already handled finds it empty and
// returns.
void TSPSoundEngine::DrainEngineEvents()
{
    for (;;) {
        EngineEvent e{};
        {
            engine::SpinGuard guard(FEventLock);
            if (FEventHead == FEventTail) return;
            e = FEvents[FEventHead++ % kEventCapacity];
        }
        // Runs with the spin guard released, since the replacement locks the callback lists and
        // shows a message, during which audio threads must still be able to queue events.
        if (e.Code == kEngineEventDeviceLost) ReplaceLostDevice(static_cast<TSPDevice*>(e.Object));
    }
}

void TSPSoundEngine::ReplaceLostDevice(TSPDevice* Device)
{
    TSPAudioDevices* list = FAudioDriver ? FAudioDriver->OutputDevices() : nullptr;
    if (!list) return;
    for (int32_t i = 0; i < list->Count(); ++i) {
        // Compares addresses before touching the device, because the pointer was queued earlier
        // and may no longer refer to a live object.
        if (list->Device(i) != Device) continue;
        // Reported twice, or already replaced: only a device still in the list counts.
        if (dynamic_cast<TNullOutputDevice*>(Device)) return;
        // Copied before the swap, after which the old device may be gone.
        const std::string name = Device->GetName();
        {
            EngineLock lock(*this);
            // The null device takes the same position in the list, so the devices after it keep
            // their indexes.
            list->ReplaceDevice(i, std::make_unique<TNullOutputDevice>(list));
        }
        ShowInfoMessage("The audio device \"" + name +
                        "\" stopped working. The sound engine keeps running without it; choose another "
                        "device in the audio settings.");
        AudioSettingsChanged();
        return;
    }
}

// ---- process-wide entries ----

bool AcquireSoundEngine()
{
    // SoundEngine is set before Start and the dialogs, while the count rises at the end. A call
    // made from inside a dialog therefore finds the engine present and just adds itself to the
    // count.
    if (!SoundEngine && gUserCount == 0) {
        gEngine = std::make_unique<TSPSoundEngine>();
        SoundEngine = gEngine.get();
        // The mark covers the start only: a run killed later was no fault of the sound system.
        // A first start writes none, so that the file it would make does not hide the first start.
        const bool ownMark = !AnotherInstanceRunning && SettingsFileExists();
        // Read before the mark is written below; afterwards it would report this start rather than
        // an earlier one.
        const bool endedInStart = ownMark && engine::OpenSoundEngineSettings()->ReadBool(
                                                 engine::SoundEngineCrashSection(), "DIDCRASH", false);
        if (ownMark) engine::WriteCrashMark(true);
        SoundEngine->Start();
        if (ownMark) engine::WriteCrashMark(false);
        if (SoundEngine->DevicesUnchanged()) {
            if (endedInStart && SoundEngine->FShowSetupAfterCrash && ConfirmYesNo(kCrashText)) SoundEngine->ShowSetup();
        } else {
            // A first start has nothing to tell: the set-up, on the best driver, is its one question.
            if (SettingsFileExists())
                ShowInfoMessage(kDevicesChangedText);
            else
                SoundEngine->SetDriverIndex(engine::FirstDriverIndex());
            SoundEngine->ShowSetup();
        }
    }
    ++gUserCount;
    return true;
}

// Gives up one use and returns true when this destroyed the engine, false while others still use
// it or none exists.
bool ReleaseSoundEngine()
{
    if (gUserCount > 0) --gUserCount;
    if (gUserCount > 0 || !SoundEngine) return false;
    SoundEngine->Stop();
    // Cleared before the engine is destroyed, so the entry functions that test this pointer find
    // null rather than an object being torn down.
    SoundEngine = nullptr;
    gEngine.reset();
    return true;
}

int32_t SoundEngineRegisterClient(TSoundEngineClient* Client, TSoundEngineNotify Notify)
{
    // Comes first because it creates the engine that the next line uses without a test.
    AcquireSoundEngine();
    return SoundEngine->AddClient(Client, Notify);
}

int32_t SoundEngineUnregisterClient(TSoundEngineClient* Client)
{
    // The client is removed before the release, which may destroy the engine.
    if (SoundEngine) SoundEngine->RemoveClient(Client);
    ReleaseSoundEngine();
    return 0;
}

int32_t AttachSoundEngine(TSoundEngineClient* Client, TSoundEngineNotify Notify)
{
    return SoundEngineRegisterClient(Client, Notify);
}

int32_t DetachSoundEngine(TSoundEngineClient* Client) { return SoundEngineUnregisterClient(Client); }

// Sends the request to the engine stored in the client's own record by AddClient. A message
// without a client or a client without an engine gives 0, the same value that several requests
// return on success.
int32_t EngineRequestEntry(TSoundEngineMessage* Message)
{
    TSPSoundEngine* engine = Message && Message->Client ? Message->Client->Engine : nullptr;
    return engine ? engine->HandleMessage(Message) : 0;
}

int32_t EngineMidiOutEntry(TSPMidiOutMessage* Message)
{
    // Goes to the process-wide engine, and returns 0 without sending once that engine has been
    // released.
    return SoundEngine && Message ? SoundEngine->SendMidiOut(Message) : 0;
}
