#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <semaphore>
#include <thread>
#include <vector>

#include "dsp/dsp_control.h"
#include "soundengine/callback_lists.h"
#include "soundengine/mm_timer.h"
#include "soundengine/output_conversion.h"
#include "soundengine/sound_driver.h"
#include "soundengine/sound_engine_types.h"

struct TSoundEngineClientEntry {
    TSoundEngineClient* Client;
    TSoundEngineNotify Notify;
};

// Events that audio threads hand to the engine on the GUI thread.
inline constexpr int32_t kEngineEventDeviceLost = 1;

// Set by the main block when another instance of the program runs: the engine then neither
// reads nor writes its crash mark.
extern bool AnotherInstanceRunning;
// The record-source list must be rebuilt (driver or port changes).
extern std::atomic<bool> RecordSourcesOutOfDate;

namespace engine {

// How a driver kind is made; registered by the sound systems at start-up.
enum class DriverPresence { Missing, NoDevices, Ready };
struct AudioDriverKind {
    std::unique_ptr<TSPAudioDriver> (*Create)(TSPSoundEngine* Engine) = nullptr;
    DriverPresence (*Presence)() = nullptr;
};
void RegisterAudioDriver(uint8_t Index, const AudioDriverKind& Kind);
// The driver a first start offers: JACK while a JACK server runs, else the system's default.
uint8_t FirstDriverIndex();
// True when the registered sound systems were asked and none has a device: the engine then
// plays on nothing, and the set-up says so instead of asking.
bool NoSoundDeviceFound();
// The wave editor runs the engine without MIDI and without its timer: an engine made after
// this call with false has neither.
void SetSoundEngineWithMidi(bool On);

} // namespace engine

// The one owner of the audio and MIDI hardware; clients talk to it by request records.
class TSPSoundEngine : public TDSPControl {
public:
    TSPSoundEngine();
    ~TSPSoundEngine() override;

    void Start();
    void Stop();
    bool ShowSetup();
    void SetDriverIndex(uint8_t Index);
    void ResetSettings();
    void Restart();
    void LoadSettings();
    void SaveSettings();
    // The engine's and its drivers' settings to their file at once, so that a kill keeps them.
    void StoreSettings();
    void BeginUpdate();
    void EndUpdate();
    void UpdateActivity();
    void StopAll();
    void UpdatePortTables();
    void AudioSettingsChanged();
    void MidiPortsChanged();
    void DriverChanged();
    void Broadcast(const TSoundEngineMessage& Message);
    void SetDefaults();
    void SetTimerPeriod(int32_t Ms) { FTimerPeriod = Ms; }
    void SetTimerResolution(int32_t Ms) { FTimerResolution = Ms; }
    void SetMidiEnabled(bool On) { FMidiEnabled = On; }
    void SetAudioEnabled(bool On) { FAudioEnabled = On; }
    void SetOpenInputFirst(bool On) { FOpenInputFirst = On; }
    void SetStartInputFirst(bool On) { FStartInputFirst = On; }
    void SetDitherDepth(int32_t Depth);
    bool DevicesUnchanged();

    int32_t HandleMessage(TSoundEngineMessage* Message);
    int32_t SendMidiOut(TSPMidiOutMessage* Message);
    int32_t AddClient(TSoundEngineClient* Client, TSoundEngineNotify Notify);
    int32_t RemoveClient(TSoundEngineClient* Client);

    void CreateAudioDriver();
    void FreeAudioDriver();
    void CreateMidiDriver();
    void FreeMidiDriver();

    // Any thread, never blocks: queues an event for the GUI thread (dropped when full).
    void PostEngineEvent(int32_t Code, void* Object);
    // GUI thread: handles the queued events (the dispatcher calls it).
    void DrainEngineEvents();

    engine::OutputConversion OutputConversionSettings() const;
    // The master output: every rendered block is scaled by the amplitude (1 = as rendered), and the
    // largest level of each of the first two channels is kept until the meter takes it.
    void SetMasterAmplitude(float Amplitude) { FMasterAmplitude.store(Amplitude, std::memory_order_relaxed); }
    float MasterAmplitude() const { return FMasterAmplitude.load(std::memory_order_relaxed); }
    // Any thread: the peaks since the last call; they start again from 0.
    void TakeMasterPeaks(float& Left, float& Right);
    // Audio thread: scales the block and keeps its peaks; no allocation, no lock.
    void ApplyMaster(float* Buffer, int32_t Floats, int32_t Channels);
    bool WithMidi() const { return FWithMidi; }
    // The kMissing bits: no real output device plays, or wanted input has no open device.
    int32_t MissingDevices() const;
    TSPAudioDriver* AudioDriver() const { return FAudioDriver.get(); }
    TSPSoundDriver* MidiDriver() const { return FMidiDriver.get(); }
    TMMTimer* Timer() const { return FTimer.get(); }

    TSoundEnginePorts FPorts;
    int32_t FUpdateCount = 0;
    std::unique_ptr<TMMTimer> FTimer;
    int32_t FSavedPeriod = 0;
    int32_t FSavedResolution = 0;
    uint8_t FSavedDriverIndex = 0;
    int32_t FTimerPeriod = 3;
    int32_t FTimerResolution = 3;
    bool FMidiEnabled = true;
    std::atomic<bool> FQuantizeData{false};
    std::atomic<bool> FDitherData{false};
    int32_t FDitherDepth = 1000;
    bool FAudioEnabled = true;
    bool FOpenInputFirst = true;
    bool FStartInputFirst = true;
    bool FShowSetupAfterCrash = true;
    TSPTimerCallbacks FTimerCallbacks;
    TSPAudioDestinations FAudioDestinations;
    TSPAudioSources FAudioSources;
    // How deep each client is held off (SEDisableClient), by client id, under FHoldLock; never
    // taken by a render thread.
    std::map<int32_t, int32_t> FHoldDepth;
    std::mutex FHoldLock;
    TSPMidiDestinations FMidiDestinations;
    std::vector<TSoundEngineClientEntry> FClients;
    bool FAudioDriverExists = false;
    bool FMidiDriverExists = false;
    bool FStarted = false;
    uint8_t FDriverIndex = 240; // no driver has it; replaced when the settings load
    int32_t FClientCount = 0;
    std::unique_ptr<TSPSoundDriver> FMidiDriver;
    std::unique_ptr<TSPAudioDriver> FAudioDriver;
    std::atomic<float> FDitherAmplitude{1.0f};
    std::atomic<float> FMasterAmplitude{1.0f};
    std::atomic<float> FMasterPeaks[2] = {0.0f, 0.0f};
    bool FAudioSettingsChangedPending = true;
    bool FDriverChangedPending = true;
    bool FMidiPortsChangedPending = true;

private:
    void FlushNotifications();
    void ResetMeters();
    void Notify(int32_t Code);
    int32_t DriverChangeBracket(bool (TSPAudioDriver::*Operation)(int32_t), int32_t Value);
    void ReplaceLostDevice(TSPDevice* Device);
    void EventLoop();

    bool FWithMidi = true;
    TSPPortTable FEmptyTables[4];

    struct EngineEvent {
        int32_t Code;
        void* Object;
    };
    static constexpr std::size_t kEventCapacity = 64;
    std::array<EngineEvent, kEventCapacity> FEvents{};
    std::size_t FEventHead = 0; // next to read (GUI)
    std::size_t FEventTail = 0; // next to write
    std::atomic_flag FEventLock = ATOMIC_FLAG_INIT;
    std::counting_semaphore<> FEventSignal{0};
    std::atomic<bool> FEventQuit{false};
    std::thread FEventThread;
};

extern TSPSoundEngine* SoundEngine;

bool AcquireSoundEngine();
bool ReleaseSoundEngine();
int32_t SoundEngineRegisterClient(TSoundEngineClient* Client, TSoundEngineNotify Notify);
int32_t SoundEngineUnregisterClient(TSoundEngineClient* Client);
int32_t AttachSoundEngine(TSoundEngineClient* Client, TSoundEngineNotify Notify);
int32_t DetachSoundEngine(TSoundEngineClient* Client);
int32_t EngineRequestEntry(TSoundEngineMessage* Message);
int32_t EngineMidiOutEntry(TSPMidiOutMessage* Message);
