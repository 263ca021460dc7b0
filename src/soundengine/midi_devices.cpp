/*
 * Turns the ports of the MIDI backends into selectable input and output devices and keeps the
 * choice of them in the settings file. A list's Enumerate makes one device per endpoint,
 * LoadSettings marks the chosen ones, and Open connects a device through its backend. Input comes
 * back through the driver's queue, whose thread calls HandleShortMessage to pass a record to the
 * driver; output goes straight from Send to the backend. Other threads see a device through its
 * atomic handle, so Open and Close order its changes around the backend calls.
 */
#include "soundengine/midi_devices.h"

#include "platform/user_interface.h"
#include "soundengine/midi_driver.h"

namespace {

// A damaged settings file's count is not walked further than any machine has devices.
constexpr int32_t kMaxRecordedDevices = 256;
constexpr char kNoInputText[] = "No Midi Input Devices Found In System ! You will not be able to record midi ...\r\n"
                                "A virtual MIDI device such as the kernel's snd-virmidi ports or a JACK server can "
                                "stand in for one: https://www.alsa-project.org/";
constexpr char kNoOutputText[] =
    "Cannot find any Midi Output Devices ! You will not be able to use any MIDI enabled synthesizers or sync other "
    "MIDI/AUDIO software ...\r\n"
    "A virtual MIDI device such as the kernel's snd-virmidi ports or a JACK server can stand in for one: "
    "https://www.alsa-project.org/";

} // namespace

namespace engine {

uint32_t ShortMessageLength(uint32_t Message)
{
    const uint32_t status = Message & 0xFF;
    if (status < 0x80) return 0;
    // The mask joins 0xC0 to 0xDF, the two-byte messages: 0xC5 and 0xD3 both give 0xC0 and so 2,
    // while 0x90 gives 0x80 and so 3.
    if (status < 0xF0) return (status & 0xE0) == 0xC0 ? 2 : 3;
    switch (status) {
    case 0xF1:
    case 0xF3:
        return 2;
    case 0xF2:
        return 3;
    case 0xF0:
    case 0xF7:
        return 0;
    default:
        return 1;
    }
}

// The first byte goes lowest: 0x90, 0x3C, 0x64 become 0x643C90. Bytes past the length of the first
// message are ignored.
uint32_t PackShortMessage(const uint8_t* Bytes, uint32_t Count)
{
    if (Count == 0) return 0;
    const uint32_t length = ShortMessageLength(Bytes[0]);
    if (length == 0 || Count < length) return 0;
    uint32_t message = 0;
    for (uint32_t i = 0; i < length; ++i)
        message |= uint32_t(Bytes[i]) << (8 * i);
    return message;
}

} // namespace engine

// ---- devices ----

TMidiDevice::TMidiDevice(TSPDEvices* List, engine::MidiBackend* Backend, engine::MidiEndpoint Endpoint)
    : TSPDevice(List), FBackend(Backend), FEndpoint(std::move(Endpoint))
{
}

TSPMidiDriver* TMidiDevice::MidiDriver() const
{
    return FOwner ? static_cast<TSPMidiDriver*>(FOwner->Driver()) : nullptr;
}

TMidiInDevice::~TMidiInDevice() { Close(); }

void TMidiInDevice::Open()
{
    if (FOpen) Close();
    if (!FSelected) return;
    // The device hands itself over as the tag that comes back with its messages. The queue casts
    // that tag to TMidiInDevice, so it must stay this type.
    const int32_t handle = FBackend->OpenInput(FEndpoint, MidiDriver()->InputQueue(), this);
    if (handle <= 0) {
        FOpen = false;
        ShowErrorMessage("MIDIINOPEN DEVICE(Problem opening MIDI Driver) " + std::to_string(FIndex) +
                         " Problem creating record handle");
        FBackend->ReportError("MIDIINOPEN", handle);
        return;
    }
    FHandle.store(handle, std::memory_order_release);
    FOpen = true;
}

void TMidiInDevice::Close()
{
    if (!FOpen) return;
    if (!FBackend->CloseInput(FHandle.load())) {
        ShowErrorMessage("MIDIINSTOP " + std::to_string(FIndex) + ", Problem stopping Midi Input");
    }
    // Messages already queued for this device are delivered before it may go.
    MidiDriver()->InputQueue().Flush();
    // Cleared only after the flush, because HandleShortMessage copies the handle into the records
    // still being delivered.
    FHandle.store(0, std::memory_order_release);
    FOpen = false;
}

void TMidiInDevice::HandleShortMessage(uint32_t Message)
{
    TSPMidiInMessage record{0, PortIndex(), Message, 0, GetHandle()};
    MidiDriver()->DeliverInput(&record);
}

TMidiOutDevice::~TMidiOutDevice() { Close(); }

void TMidiOutDevice::Open()
{
    if (FOpen) Close();
    if (!FSelected) return;
    // A failed output stays closed without a word; its port still takes messages, which go nowhere.
    const int32_t handle = FBackend->OpenOutput(FEndpoint);
    if (handle <= 0) return;
    FHandle.store(handle, std::memory_order_release);
    FOpen = true;
}

void TMidiOutDevice::Close()
{
    if (!FOpen) return;
    // Taking the handle out first makes Send refuse on other threads before the backend closes it.
    // If the backend fails to close, the handle goes back and FOpen stays true, so a later Close
    // tries again.
    const int32_t handle = FHandle.exchange(0, std::memory_order_acq_rel);
    if (!FBackend->CloseOutput(handle)) {
        FHandle.store(handle, std::memory_order_release);
        return;
    }
    FOpen = false;
}

bool TMidiOutDevice::Send(const uint8_t* Bytes, uint32_t Count)
{
    // Loaded once, so the value tested is the value used even when Close swaps in 0 in between.
    const int32_t handle = FHandle.load(std::memory_order_acquire);
    return handle > 0 && FBackend->Send(handle, Bytes, Count);
}

// ---- device lists ----

TMidiDevices::TMidiDevices(TCustomSPDriver* Driver, const char* Section, bool Input)
    : TSPDEvices(Driver), FSection(Section), FInput(Input)
{
}

void TMidiDevices::Enumerate()
{
    auto* driver = static_cast<TSPMidiDriver*>(FDriver);
    // Ids run on across the backends: two ports of the first and one of the second get 0, 1 and 2.
    int32_t id = 0;
    for (const auto& backend : driver->Backends()) {
        for (engine::MidiEndpoint& e : backend->Endpoints(FInput)) {
            std::unique_ptr<TSPDevice> device;
            if (FInput)
                device = std::make_unique<TMidiInDevice>(this, backend.get(), std::move(e));
            else
                device = std::make_unique<TMidiOutDevice>(this, backend.get(), std::move(e));
            device->SetIndex(id++);
            AddDevice(std::move(device));
        }
    }
    // Only a chosen device that is gone is worth a box: a machine without MIDI, where nobody
    // chose any, starts quietly. Told once: the saved settings then record no choice.
    if (id == 0 && RecordedChoice()) ShowErrorMessage(FInput ? kNoInputText : kNoOutputText);
}

bool TMidiDevices::RecordedChoice()
{
    OpenSettingsFile();
    // A missing or negative count reads no flag and means no choice. The loop ends at the first
    // flag set, and a count of 1000 reads at most 256.
    const int32_t count = FIniFile->ReadInteger(FSection, "DEVICECOUNT", 0);
    bool chosen = false;
    for (int32_t i = 0; !chosen && i < count && i < kMaxRecordedDevices; ++i)
        chosen = FIniFile->ReadBool(FSection, engine::DeviceKey(i, "_ACTIVE"), false);
    CloseSettingsFile();
    return chosen;
}

void TMidiDevices::LoadSettings()
{
    OpenSettingsFile();
    // Flags are matched by position, not by name, and a missing flag leaves the device unselected.
    for (int32_t i = 0; i < FCount; ++i)
        Device(i)->SetSelected(FIniFile->ReadBool(FSection, engine::DeviceKey(i, "_ACTIVE"), false));
    FIniFile->ReadInteger(FSection, "DEVICECOUNT", 0);
    CloseSettingsFile();
}

void TMidiDevices::SaveSettings()
{
    OpenSettingsFile();
    WriteDeviceEntries(FSection);
    CloseSettingsFile();
}

bool TMidiDevices::DevicesUnchanged()
{
    OpenSettingsFile();
    // Devices are compared place by place, so two differently named ports that swapped places
    // count as changed. With 2 saved and 3 present the loop is skipped; a missing count reads as 0
    // and matches an empty list.
    bool same = FIniFile->ReadInteger(FSection, "DEVICECOUNT", 0) == FCount;
    for (int32_t i = 0; same && i < FCount; ++i) {
        TSPDevice* d = Device(i);
        const int32_t version = FIniFile->ReadInteger(FSection, engine::DeviceKey(i, "_DRIVER_VER"), 1);
        // A negative saved version never matches, even when the device's own version becomes the
        // same number in the cast.
        same = FIniFile->ReadString(FSection, engine::DeviceKey(i, "_NAME"), "") == d->GetName() &&
               version == int32_t(d->GetDriverVersion()) && version >= 0;
    }
    CloseSettingsFile();
    return same;
}
