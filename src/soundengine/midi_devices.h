#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "soundengine/sound_driver.h"
#include "soundengine/spin_guard.h"

// What a MIDI input device hands the driver and every MIDI destination: five 32-bit words.
struct TSPMidiInMessage {
    int32_t Kind; // always 0
    int32_t PortIndex;
    uint32_t Message; // status in the low byte, then data 1, then data 2
    int32_t Reserved; // 0
    uint32_t Handle;  // the input device's handle
};

namespace engine {

// One port a MIDI backend offers: of the hardware or of another program.
struct MidiEndpoint {
    std::string Name;
    std::string Address; // the backend's own address of the port
};

// Receives short messages from a backend, on the backend's thread or callback; never blocks.
class MidiInputSink {
public:
    virtual ~MidiInputSink() = default;
    virtual void Receive(void* Device, uint32_t Message) = 0;
    // With the server frame the message was sent at (see live_midi_clock.h).
    virtual void ReceiveAt(void* Device, uint32_t Message, int64_t Frame)
    {
        (void)Frame;
        Receive(Device, Message);
    }
};

// A MIDI system the devices run on (ALSA sequencer, JACK MIDI).
class MidiBackend {
public:
    virtual ~MidiBackend() = default;
    // Ports to read from (Input) or to write to.
    virtual std::vector<MidiEndpoint> Endpoints(bool Input) = 0;
    // Connects; answers a handle above 0, or a negative error code.
    virtual int32_t OpenInput(const MidiEndpoint& Endpoint, MidiInputSink& Sink, void* Device) = 0;
    // Once it returns, the sink receives nothing more for that handle.
    virtual bool CloseInput(int32_t Handle) = 0;
    virtual int32_t OpenOutput(const MidiEndpoint& Endpoint) = 0;
    virtual bool CloseOutput(int32_t Handle) = 0;
    // Any thread, never blocks: queues whole messages for the backend's own thread or
    // callback. False when refused (closed handle, queue full, server gone).
    virtual bool Send(int32_t Handle, const uint8_t* Bytes, uint32_t Count) = 0;
    // The error box of a failed call, with the backend's text for Code.
    virtual void ReportError(const std::string& Label, int32_t Code) = 0;
};

// Packs a short message as the MIDI destinations get it; 0 when Bytes is no short message
// (system exclusive, a lone data byte, too short).
uint32_t PackShortMessage(const uint8_t* Bytes, uint32_t Count);
// Bytes of a packed short message, by its status.
uint32_t ShortMessageLength(uint32_t Message);

} // namespace engine

class TMidiDevices;
class TSPMidiDriver;

// A device over one backend port.
class TMidiDevice : public TSPDevice {
public:
    TMidiDevice(TSPDEvices* List, engine::MidiBackend* Backend, engine::MidiEndpoint Endpoint);

    std::string GetName() override { return FEndpoint.Name; }
    uint32_t GetHandle() override
    {
        const int32_t h = FHandle.load(std::memory_order_acquire);
        return h > 0 ? uint32_t(h) : 0;
    }
    TSPMidiDriver* MidiDriver() const;

protected:
    engine::MidiBackend* FBackend;
    engine::MidiEndpoint FEndpoint;
    std::atomic<int32_t> FHandle{0}; // read by senders on any thread
};

class TMidiInDevice : public TMidiDevice {
public:
    using TMidiDevice::TMidiDevice;
    ~TMidiInDevice() override;
    void Open() override;
    void Close() override;
    // MIDI thread: builds the input record and hands it to the driver.
    void HandleShortMessage(uint32_t Message);
};

class TMidiOutDevice : public TMidiDevice {
public:
    using TMidiDevice::TMidiDevice;
    ~TMidiOutDevice() override;
    void Open() override;
    void Close() override;
    // Any thread; false when the device is not open or the backend refuses.
    bool Send(const uint8_t* Bytes, uint32_t Count);
};

// The MIDI devices of one direction, over every backend of the driver in its order.
class TMidiDevices : public TSPDEvices {
public:
    TMidiDevices(TCustomSPDriver* Driver, const char* Section, bool Input);

    void LoadSettings() override;
    void SaveSettings() override;
    bool DevicesUnchanged() override;
    void Enumerate() override;

protected:
    // The settings file says a device of this list was chosen when they were last saved.
    bool RecordedChoice();

    const char* FSection;
    bool FInput;
};

class TMidiInDevices : public TMidiDevices {
public:
    explicit TMidiInDevices(TCustomSPDriver* Driver) : TMidiDevices(Driver, "MIDI_IN", true) {}
};

class TMidiOutDevices : public TMidiDevices {
public:
    explicit TMidiOutDevices(TCustomSPDriver* Driver) : TMidiDevices(Driver, "MIDI_OUT", false) {}
};
