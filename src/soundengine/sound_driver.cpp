/*
 * Holds the common behaviour of sound drivers, their devices and the lists that own them. A driver
 * starts or stops a direction when its wanted state changes, and passes render requests and input
 * blocks to procedures set from outside. A list opens and closes its devices together and numbers
 * the selected ones as ports; audio devices are paced by a timer that calls TimerTick. Changes of
 * rate reach the wave formats through SetInfo. A list's destructor also resets the crash mark in
 * the settings file.
 */
#include "soundengine/sound_driver.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "foundation/text_conversions.h"
#include "soundengine/engine_settings.h"
#include "soundengine/sound_engine.h"

namespace engine {

std::unique_ptr<plat::IniFile> OpenSoundEngineSettings()
{
    const std::string file = SoundEngineSettingsFile();
    std::error_code ec;
    // The error code overload keeps a failure to create the folder from throwing; the settings
    // object is made either way.
    std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
    return std::make_unique<plat::IniFile>(file);
}

void WriteCrashMark(bool Crashed)
{
    OpenSoundEngineSettings()->WriteBool(SoundEngineCrashSection(), "DIDCRASH", Crashed);
}

// For example, device 7 with "_NAME" gives "DEV007_NAME".
std::string DeviceKey(int32_t I, const char* Suffix)
{
    std::string digits;
    IntToStrZero(I, 3, digits);
    return "DEV" + digits + Suffix;
}

void SetPortName(TSPPortInfo& Info, const std::string& Name)
{
    // The length must fit the single byte in front of the text. No terminator is written, so
    // readers have to go by that byte.
    const std::size_t n = std::min<std::size_t>(Name.size(), 255);
    Info.Name[0] = uint8_t(n);
    std::memcpy(Info.Name + 1, Name.data(), n);
}

} // namespace engine

// ---- driver ----

TCustomSPDriver::TCustomSPDriver(TSPSoundEngine* Engine) : FEngine(Engine) { CreatePrivateInfo(); }

TCustomSPDriver::~TCustomSPDriver() { FreePortTables(); }

// Acts only while FPortTablesBuilt is set, so repeated calls are harmless. The tables are emptied
// before the arrays go, so they never point at released ports.
void TCustomSPDriver::FreePortTables()
{
    if (!FPortTablesBuilt) return;
    for (auto* t : {&FInputPorts, &FOutputPorts}) {
        t->Count = 0;
        t->Ports = nullptr;
    }
    FInputPortArray.reset();
    FOutputPortArray.reset();
    FPortTablesBuilt = false;
}

void TCustomSPDriver::RenderOutput(TSPAudioBlockRequest* Request)
{
    // Without a render procedure the request is left untouched, its buffer included.
    if (FRenderProc) FRenderProc(FRenderData, Request);
}

void TCustomSPDriver::DeliverInput(void* Block)
{
    if (FInputProc) FInputProc(FInputData, Block);
}

void TCustomSPDriver::SetInputEnabled(bool On)
{
    if (FInputWanted == On) return;
    // Stored before the virtual call and kept whatever its outcome: this is what was asked for,
    // while FInputRunning tells what was achieved.
    FInputWanted = On;
    if (On)
        StartInput();
    else
        StopInput();
}

void TCustomSPDriver::SetOutputEnabled(bool On)
{
    if (FOutputWanted == On) return;
    FOutputWanted = On;
    if (On)
        StartOutput();
    else
        StopOutput();
}

void TCustomSPDriver::OpenSettingsFile() { FIniFile = engine::OpenSoundEngineSettings(); }
void TCustomSPDriver::CloseSettingsFile() { FIniFile.reset(); }

TSPAudioDriver::TSPAudioDriver(TSPSoundEngine* Engine) : TSPSoundDriver(Engine)
{
    FInputWanted = false;
    // PCM, stereo, 16 bits at 44100 Hz: a frame takes 2 * 16 / 8 = 4 bytes, which makes 44100 * 4
    // = 176400 bytes per second.
    FFormat = {1, 2, 44100, 176400, 4, 16, 0};
}

void TSPAudioDriver::SetInfo(TDSPRateInfo& Record)
{
    // The base goes first, because the rate is then read from Info and not from Record.
    TSPSoundDriver::SetInfo(Record);
    FFormat.nSamplesPerSec = uint32_t(Info->SampleRate);
    FFormat.nAvgBytesPerSec = uint32_t(Info->SampleRate) * FFormat.nBlockAlign;
}

// ---- devices ----

TSPDevice::TSPDevice(TSPDEvices* List)
{
    CreatePrivateInfo();
    TSPDevice::SetOwner(List);
}

TSPDevice::~TSPDevice() = default;

// Sets FAudioOwner itself, since the base constructor runs only TSPDevice::SetOwner. The cast
// gives null for a list that is not an audio list.
TAudioDevice::TAudioDevice(TSPDEvices* List) : TSPDevice(List) { FAudioOwner = dynamic_cast<TSPAudioDevices*>(List); }

TAudioDevice::~TAudioDevice() { StopTimer(); }

void TAudioDevice::SetOwner(TSPDEvices* List)
{
    TSPDevice::SetOwner(List);
    FAudioOwner = dynamic_cast<TSPAudioDevices*>(List);
}

void TAudioDevice::StartTimer()
{
    if (FTimer) StopTimer();
    FTimer = std::make_unique<TMMTimer>();
    // Without an audio list the timer keeps its own default delay and resolution.
    if (FAudioOwner) {
        FTimer->SetDelay(uint32_t(FAudioOwner->TimerPeriod()));
        FTimer->SetResolution(uint32_t(FAudioOwner->TimerResolution()));
    }
    FTimer->OwnerData = this;
    FTimer->OwnerProc = [](void* data, TMMTimerTick* tick) { static_cast<TAudioDevice*>(data)->TimerTick(*tick); };
    // Comes after the owner fields, because ticks may arrive from here on and need them.
    FTimer->SetActive(true);
    FTimerCreated = true;
}

void TAudioDevice::StopTimer()
{
    // Lets destructors call this freely, whether or not a timer was ever started.
    if (!FTimerCreated) return;
    FTimer->SetActive(false);
    FTimer.reset();
    FTimerCreated = false;
}

void TAudioDevice::ReportLost()
{
    // A device without an owner, driver or engine reports nothing.
    TSPSoundEngine* engine = FOwner && FOwner->Driver() ? FOwner->Driver()->Engine() : nullptr;
    if (engine) engine->PostEngineEvent(kEngineEventDeviceLost, this);
}

// ---- device lists ----

TSPDEvices::TSPDEvices(TCustomSPDriver* Driver) : FDriver(Driver) { CreatePrivateInfo(); }

TSPDEvices::~TSPDEvices()
{
    // Closes the devices while they are still complete objects; their own destructors follow
    // inside Clear.
    Clear();
    // A clean stop clears the crash mark that a successful start set.
    engine::WriteCrashMark(false);
}

void TSPDEvices::OpenAll()
{
    if (FOpened) CloseAll();
    // Opens every device, selected or not. FOpened then says that the list was opened, not that
    // each device succeeded.
    for (auto& d : FDevices)
        d->Open();
    FOpened = true;
}

void TSPDEvices::CloseAll()
{
    if (!FOpened) return;
    for (auto& d : FDevices)
        d->Close();
    FOpened = false;
}

void TSPDEvices::Clear()
{
    CloseAll();
    FDevices.clear();
    FCount = 0;
}

void TSPDEvices::AddDevice(std::unique_ptr<TSPDevice> Device)
{
    FDevices.push_back(std::move(Device));
    // FCount mirrors the vector and must follow each change to it. A device added to an opened
    // list is not opened here.
    FCount = int16_t(FDevices.size());
}

void TSPDEvices::ReplaceDevice(int32_t I, std::unique_ptr<TSPDevice> Replacement)
{
    auto& slot = FDevices[std::size_t(I)];
    slot->Close();
    Replacement->SetIndex(slot->Index());
    Replacement->SetSelected(slot->Selected());
    Replacement->SetPortIndex(slot->PortIndex());
    slot = std::move(Replacement);
    if (FOpened) slot->Open();
}

int32_t TSPDEvices::ActiveCount() const
{
    return int32_t(std::count_if(FDevices.begin(), FDevices.end(), [](const auto& d) { return d->Selected(); }));
}

// Gives the selected devices consecutive port numbers and the others -1. With three devices of
// which the first and last are selected, the table holds 2 ports and the devices get 0, -1 and 1.
void TSPDEvices::FillPortTable(TSPPortTable& Table, std::unique_ptr<TSPPortInfo[]>& Ports)
{
    const int32_t count = ActiveCount();
    Ports = std::make_unique<TSPPortInfo[]>(std::size_t(count)); // zero-filled
    Table = {count, Ports.get(), nullptr, 0, 0, 1};
    int32_t next = 0;
    for (auto& d : FDevices) {
        if (!d->Selected()) {
            d->SetPortIndex(-1);
            continue;
        }
        TSPPortInfo& info = Ports[std::size_t(next)];
        engine::SetPortName(info, d->GetName());
        info.DriverVersion = d->GetDriverVersion();
        info.Handle = d->GetHandle();
        d->SetPortIndex(next++);
    }
}

// The settings file must be open, as FIniFile is used without a check. Unselected devices are
// written too, so the entries follow list positions, not port numbers.
void TSPDEvices::WriteDeviceEntries(const char* Section)
{
    plat::IniFile::Batch batch(*FIniFile);
    FIniFile->WriteInteger(Section, "DEVICECOUNT", Count());
    for (int32_t i = 0; i < Count(); ++i) {
        TSPDevice* d = Device(i);
        FIniFile->WriteString(Section, engine::DeviceKey(i, "_NAME"), d->GetName());
        FIniFile->WriteBool(Section, engine::DeviceKey(i, "_ACTIVE"), d->Selected());
        FIniFile->WriteInteger(Section, engine::DeviceKey(i, "_DRIVER_VER"), int32_t(d->GetDriverVersion()));
    }
}

void TSPDEvices::OpenSettingsFile() { FIniFile = engine::OpenSoundEngineSettings(); }
void TSPDEvices::CloseSettingsFile() { FIniFile.reset(); }

TSPAudioDevices::TSPAudioDevices(TCustomSPDriver* Driver) : TSPDEvices(Driver)
{
    FFormat = {1, 2, 44100, 176400, 4, 16, 0};
}

void TSPAudioDevices::FillPortTable(TSPPortTable& Table, std::unique_ptr<TSPPortInfo[]>& Ports)
{
    // Must come first, since it assigns the whole table and would wipe the audio fields set below.
    TSPDEvices::FillPortTable(Table, Ports);
    // Points into this list, so the table sees later rate changes but must not be used after the
    // list is gone.
    Table.Format = &FFormat;
    Table.BufferCount = FBufferCount;
    Table.BufferSize = FBufferSize;
    Table.LatencyBuffers = FLatencyBuffers;
}

void TSPAudioDevices::SetInfo(TDSPRateInfo& Record)
{
    TSPDEvices::SetInfo(Record);
    FFormat.nSamplesPerSec = uint32_t(Info->SampleRate);
    // Computed before the byte rate, which depends on it: 2 channels of 16 bits give 4, and at
    // 48000 Hz that makes 192000 bytes per second.
    FFormat.nBlockAlign = uint16_t(FFormat.nChannels * FFormat.wBitsPerSample / 8);
    FFormat.nAvgBytesPerSec = uint32_t(FFormat.nBlockAlign) * FFormat.nSamplesPerSec;
}

int32_t TSPAudioDevices::GetLatencyMs() const
{
    return BuffersToMs(FLatencyBuffers, FBufferSize, Info->SampleRate, FFormat.nChannels);
}
