#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <semaphore>
#include <thread>
#include <vector>

#include "soundengine/engine_hooks.h"
#include "soundengine/midi_devices.h"
#include "soundengine/sound_driver.h"

class TSPMidiDriver;

namespace engine {

// The backends of the system, in list order: the ALSA sequencer when it can be opened, then
// JACK MIDI when a server is reachable.
MidiBackendList SystemMidiBackends();
// Makes the engine create TSPMidiDriver.
void RegisterSystemMidiDriver();

// Received short messages wait here for the driver's MIDI thread, which hands them to the
// devices and so to the engine's MIDI destinations. Any number of backend threads may push.
class MidiInputQueue final : public MidiInputSink {
public:
    MidiInputQueue();
    ~MidiInputQueue() override;
    MidiInputQueue(const MidiInputQueue&) = delete;
    MidiInputQueue& operator=(const MidiInputQueue&) = delete;

    void Receive(void* Device, uint32_t Message) override;
    void ReceiveAt(void* Device, uint32_t Message, int64_t Frame) override;
    // Returns once everything queued so far has been delivered (not from the MIDI thread).
    void Flush();

private:
    struct Item {
        void* Device;
        uint32_t Message;
        int64_t Frame;
        bool Taken; // played already by the cycle listener
    };
    void Run();

    static constexpr std::size_t kCapacity = 4096;
    std::array<Item, kCapacity> FItems{};
    std::atomic<uint64_t> FHead{0};
    std::atomic<uint64_t> FTail{0};
    std::atomic<uint64_t> FDone{0};
    std::atomic_flag FPushLock = ATOMIC_FLAG_INIT;
    std::counting_semaphore<> FSignal{0};
    std::atomic<bool> FQuit{false};
    std::thread FThread;
};

} // namespace engine

// The engine's one MIDI driver: every input and output port of the backends as devices,
// the selected ones opened.
class TSPMidiDriver : public TSPSoundDriver {
public:
    explicit TSPMidiDriver(TSPSoundEngine* Engine);
    ~TSPMidiDriver() override;

    void CreateDevices() override;
    void FreeDevices() override;
    void LoadSettings() override;
    void SaveSettings() override;
    bool DevicesUnchanged() override;
    bool ShowSetup() override;
    void StopInput() override;
    void StartInput() override;
    void StopOutput() override;
    void StartOutput() override;
    void BuildPortTables() override;
    void SendShortMessage(uint32_t PortIndex, uint32_t Message) override;
    // System exclusive (or any whole message) to an output port; any thread.
    bool SendLongMessage(uint32_t PortIndex, const uint8_t* Bytes, uint32_t Count);

    TMidiInDevices* InputDevices() const { return FInput.get(); }
    TMidiOutDevices* OutputDevices() const { return FOutput.get(); }
    const engine::MidiBackendList& Backends() const { return FBackends; }
    engine::MidiInputQueue& InputQueue() { return FQueue; }

    static constexpr uint16_t kDefaultMidiInterval = 3;
    static constexpr uint16_t kDefaultMidiResolution = 1;
    static constexpr uint16_t kDefaultMidiSyncOutPort = 1;
    uint16_t MidiInterval = kDefaultMidiInterval;
    uint16_t MidiResolution = kDefaultMidiResolution;
    uint16_t MidiSyncOutPort = kDefaultMidiSyncOutPort;

private:
    static constexpr std::size_t kMaxOutPorts = 256;

    engine::MidiInputQueue FQueue;
    engine::MidiBackendList FBackends;
    std::unique_ptr<TMidiOutDevices> FOutput;
    std::unique_ptr<TMidiInDevices> FInput;
    // The open output devices by port, for senders on other threads.
    std::array<std::atomic<TMidiOutDevice*>, kMaxOutPorts> FOutByPort{};
};

// Sends system exclusive through the engine's MIDI output ports: port (taken as unsigned)
// mod the number of ports, as short messages go. Answers 0, or kMidiLongSendFailed (the
// multimedia "unspecified error") when the port refused the message.
inline constexpr int32_t kMidiLongSendFailed = 1;
int32_t EngineMidiOutLongEntry(TSoundEngineClient* Client, int32_t Port, const uint8_t* Bytes, uint32_t Count);
