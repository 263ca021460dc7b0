/*
 * Runs the MIDI side of the engine: gathers the backends, builds the device lists over them and
 * moves messages both ways. Backend threads push input into a fixed ring, and the queue's own
 * thread hands each message to its device and from there to the driver. For output, a sender looks
 * up the port's device in an atomic table and calls it directly. Devices hold plain pointers to
 * backends and the table holds plain pointers to devices, so teardown goes table, devices,
 * backends, with the queue still running for the final flush.
 */
#include "soundengine/midi_driver.h"

#include "soundengine/jack_midi_backend.h"
#include "soundengine/live_midi_clock.h"
#include "soundengine/midi_alsa_sequencer.h"
#include "soundengine/sound_engine.h"

namespace {

std::unique_ptr<TSPSoundDriver> CreateMidiDriver(TSPSoundEngine* Engine)
{
    return engine::MakeInitialized<TSPMidiDriver>(Engine);
}

} // namespace

namespace engine {

MidiBackendList SystemMidiBackends()
{
    MidiBackendList list;
    // A backend that cannot be opened comes back null and is left out. The order here decides the
    // device ids, and choices are saved by position, so swapping the two would shift them.
    if (auto alsa = OpenAlsaSequencerBackend()) list.push_back(std::move(alsa));
    if (auto jack = OpenJackMidiBackend()) list.push_back(std::move(jack));
    return list;
}

void RegisterSystemMidiDriver() { Hooks().CreateMidiDriver = CreateMidiDriver; }

// ---- input queue ----

MidiInputQueue::MidiInputQueue() : FThread([this] { Run(); }) {}

MidiInputQueue::~MidiInputQueue()
{
    // Set before the signal, so the woken thread sees the flag and returns. Messages still waiting
    // at that point may go undelivered.
    FQuit.store(true);
    FSignal.release();
    FThread.join();
}

void MidiInputQueue::Receive(void* Device, uint32_t Message) { ReceiveAt(Device, Message, kNoFrame); }

void MidiInputQueue::ReceiveAt(void* Device, uint32_t Message, int64_t Frame)
{
    // A timed message plays before the render of the cycle it was read in; the windows still
    // hear of it through the MIDI thread.
    const bool taken =
        Frame != kNoFrame && TakeMidiInCycle(Message, static_cast<TMidiInDevice*>(Device)->PortIndex(), Frame);
    bool room;
    {
        // Only pushers share this lock; the delivering thread works from the atomic counters
        // alone.
        SpinGuard guard(FPushLock);
        const uint64_t tail = FTail.load(std::memory_order_relaxed);
        // Both counters just grow, and the remainder picks the slot. With tail 5000 and head 904
        // all 4096 slots are in use, so the new message is dropped and no signal is given.
        room = tail - FHead.load(std::memory_order_acquire) < kCapacity;
        if (room) {
            FItems[tail % kCapacity] = {Device, Message, Frame, taken};
            // Published after the item is written, so a thread that reads the new tail also sees
            // the item.
            FTail.store(tail + 1, std::memory_order_release);
        }
    }
    if (room) FSignal.release();
}

void MidiInputQueue::Run()
{
    for (;;) {
        // Each queued message gives one signal, but the inner loop takes everything that waits, so
        // a later pass may find nothing to do.
        FSignal.acquire();
        if (FQuit.load()) return;
        uint64_t head = FHead.load(std::memory_order_relaxed);
        while (head < FTail.load(std::memory_order_acquire)) {
            const Item item = FItems[head % kCapacity];
            // The destinations read the frame beside the record, whose layout stays as it is.
            SetDeliveringMidiFrame(item.Frame);
            SetDeliveredInCycle(item.Taken);
            static_cast<TMidiInDevice*>(item.Device)->HandleShortMessage(item.Message);
            SetDeliveredInCycle(false);
            SetDeliveringMidiFrame(kNoFrame);
            FHead.store(++head, std::memory_order_release);
            // Moves on only after the device has handled the message, which is what Flush relies
            // on.
            FDone.store(head, std::memory_order_release);
            FDone.notify_all();
        }
    }
}

void MidiInputQueue::Flush()
{
    // Waits only for what is queued at this moment; later messages do not prolong it. The wait
    // returns at once if FDone has already moved from the value read, so no wake-up is missed. The
    // MIDI thread would block itself here, since it alone advances FDone.
    const uint64_t target = FTail.load(std::memory_order_acquire);
    for (uint64_t done = FDone.load(std::memory_order_acquire); done < target;
         done = FDone.load(std::memory_order_acquire))
        FDone.wait(done);
}

} // namespace engine

// ---- driver ----

TSPMidiDriver::TSPMidiDriver(TSPSoundEngine* Engine) : TSPSoundDriver(Engine) {}

TSPMidiDriver::~TSPMidiDriver() { FreeDevices(); }

void TSPMidiDriver::CreateDevices()
{
    if (FDevicesCreated) FreeDevices();
    const auto& backends = engine::Hooks().MidiBackends;
    // Must be filled before the lists enumerate: they walk Backends() and give each device a
    // pointer to its backend.
    FBackends = backends ? backends() : engine::SystemMidiBackends();
    FOutput = engine::MakeInitialized<TMidiOutDevices>(this);
    FInput = engine::MakeInitialized<TMidiInDevices>(this);
    FDevicesCreated = true;
}

void TSPMidiDriver::FreeDevices()
{
    // Emptied before the devices go, so a new send finds null instead of a deleted device. The
    // backends go last because closing a device still calls them.
    for (auto& slot : FOutByPort)
        slot.store(nullptr, std::memory_order_release);
    FOutput.reset();
    FInput.reset();
    FBackends.clear();
    FDevicesCreated = false;
}

void TSPMidiDriver::LoadSettings()
{
    OpenSettingsFile();
    // A missing key gives its default, not what the driver held before.
    MidiInterval = uint16_t(FIniFile->ReadInteger("MIDIVARS", "MIDIINTERVAL", kDefaultMidiInterval));
    // The cast keeps the low 16 bits, so a stored 65537 loads as 1.
    MidiResolution = uint16_t(FIniFile->ReadInteger("MIDIVARS", "MIDIRESOLUTION", kDefaultMidiResolution));
    MidiSyncOutPort = uint16_t(FIniFile->ReadInteger("MIDIVARS", "MIDISYNCOUTPORT", kDefaultMidiSyncOutPort));
    CloseSettingsFile();
    if (FInput) FInput->LoadSettings();
    if (FOutput) FOutput->LoadSettings();
}

void TSPMidiDriver::SaveSettings()
{
    OpenSettingsFile();
    {
        // The inner block ends the batch before the settings file it refers to is closed.
        plat::IniFile::Batch batch(*FIniFile);
        FIniFile->WriteInteger("MIDIVARS", "MIDIINTERVAL", MidiInterval);
        FIniFile->WriteInteger("MIDIVARS", "MIDIRESOLUTION", MidiResolution);
        FIniFile->WriteInteger("MIDIVARS", "MIDISYNCOUTPORT", MidiSyncOutPort);
    }
    CloseSettingsFile();
    if (FOutput) FOutput->SaveSettings();
    if (FInput) FInput->SaveSettings();
}

bool TSPMidiDriver::DevicesUnchanged()
{
    return FInput && FOutput && FInput->DevicesUnchanged() && FOutput->DevicesUnchanged();
}

bool TSPMidiDriver::ShowSetup()
{
    const auto& show = engine::Hooks().ShowMidiSetup;
    return show && show(*this);
}

void TSPMidiDriver::StartInput()
{
    FInputRunning = false;
    if (!FInputWanted || !FInput) return;
    FInput->OpenAll();
    // Means that OpenAll was called, not that a port opened; StopInput closes only when this is
    // set.
    FInputRunning = true;
}

void TSPMidiDriver::StopInput()
{
    if (FInputRunning && FInput) FInput->CloseAll();
    FInputRunning = false;
}

void TSPMidiDriver::StartOutput()
{
    FOutputRunning = false;
    if (!FOutputWanted || !FOutput) return;
    FOutput->OpenAll();
    FOutputRunning = true;
}

void TSPMidiDriver::StopOutput()
{
    if (FOutputRunning && FOutput) FOutput->CloseAll();
    FOutputRunning = false;
}

void TSPMidiDriver::BuildPortTables()
{
    FreePortTables();
    if (FInput) FInput->FillPortTable(FInputPorts, FInputPortArray);
    if (FOutput) FOutput->FillPortTable(FOutputPorts, FOutputPortArray);
    for (auto& slot : FOutByPort)
        slot.store(nullptr, std::memory_order_release);
    for (int32_t i = 0; FOutput && i < FOutput->Count(); ++i) {
        auto* d = static_cast<TMidiOutDevice*>(FOutput->Device(i));
        // A device whose port index is outside 0 to 255 gets no slot, and sends to it are refused.
        if (d->PortIndex() >= 0 && std::size_t(d->PortIndex()) < kMaxOutPorts)
            FOutByPort[std::size_t(d->PortIndex())].store(d, std::memory_order_release);
    }
    FPortTablesBuilt = true;
}

void TSPMidiDriver::SendShortMessage(uint32_t PortIndex, uint32_t Message)
{
    // Undoes the packing: 0x643C90 becomes 0x90, 0x3C, 0x64 with length 3. A message whose status
    // has no short length is dropped.
    uint8_t bytes[3] = {uint8_t(Message), uint8_t(Message >> 8), uint8_t(Message >> 16)};
    const uint32_t length = engine::ShortMessageLength(Message);
    if (length > 0) SendLongMessage(PortIndex, bytes, length);
}

bool TSPMidiDriver::SendLongMessage(uint32_t PortIndex, const uint8_t* Bytes, uint32_t Count)
{
    if (PortIndex >= kMaxOutPorts || Count == 0) return false;
    TMidiOutDevice* d = FOutByPort[PortIndex].load(std::memory_order_acquire);
    return d && d->Send(Bytes, Count);
}

int32_t EngineMidiOutLongEntry(TSoundEngineClient* Client, int32_t Port, const uint8_t* Bytes, uint32_t Count)
{
    // Without a client, engine, MIDI, matching driver or port, nothing is sent and the answer is
    // still 0. The test for n above 0 also keeps the remainder from dividing by zero. With 4
    // ports, port 5 goes to 1 and port -1 to 3.
    TSPSoundEngine* engine = Client ? Client->Engine : nullptr;
    if (!engine || !engine->WithMidi()) return 0;
    auto* driver = dynamic_cast<TSPMidiDriver*>(engine->MidiDriver());
    const int32_t n = engine->FPorts.MidiOut->Count;
    if (driver && n > 0 && !driver->SendLongMessage(uint32_t(Port) % uint32_t(n), Bytes, Count))
        return kMidiLongSendFailed;
    return 0;
}
