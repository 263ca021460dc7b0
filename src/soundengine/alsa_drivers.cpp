/*
 * Connects the engine's driver interface to the ALSA device lists. One driver works over the
 * listed PCMs, and a derived one replaces CreateDeviceLists to work over the system's defaults.
 * Calls are passed on to the input and output list and allow for either being null, as before
 * CreateDevices or after FreeDevices. Starting records whether a list really opened, and stopping
 * closes only a list recorded as running.
 */
#include "soundengine/alsa_drivers.h"

#include "soundengine/engine_hooks.h"
#include "soundengine/sound_engine.h"

namespace {

template <class Driver> std::unique_ptr<TSPAudioDriver> Create(TSPSoundEngine* Engine)
{
    return engine::MakeInitialized<Driver>(Engine);
}

// Judged by the playback side alone: a listing that fails means Missing, an empty one NoDevices.
engine::DriverPresence AlsaPresence()
{
    std::vector<engine::AlsaPcmEntry> entries;
    if (!engine::ListAlsaPcms(false, entries)) return engine::DriverPresence::Missing;
    return entries.empty() ? engine::DriverPresence::NoDevices : engine::DriverPresence::Ready;
}

// Opens a list when its direction is wanted; answers whether it runs.
bool StartList(TSPDEvices* List, bool Wanted)
{
    if (!Wanted || !List) return false;
    List->OpenAll();
    // The list's own state decides, so a list that was wanted but did not open is not recorded as
    // running, and StopList leaves it alone.
    return List->Opened();
}

void StopList(TSPDEvices* List, bool Running)
{
    if (Running && List) List->CloseAll();
}

bool SetListRate(TAlsaDevices* List, int32_t Rate)
{
    // A refused rate leaves the list's current rate untouched.
    if (!List || !List->IsRateSupported(Rate)) return false;
    List->SetSampleRate(Rate, -1);
    return true;
}

bool SetListLatency(TAlsaDevices* List, int32_t Ms)
{
    if (!List) return false;
    // The counts are in buffers of 6 samples, that is 3 stereo frames, at the list's current rate.
    // Size and counts therefore have to be set together.
    const TLatencyBufferCounts counts = LatencyBufferCounts(Ms, List->Info->SampleRate);
    List->SetBufferSize(6);
    List->SetBufferCount(counts.Count);
    List->SetLatencyBuffers(counts.Latency);
    return true;
}

} // namespace

namespace engine {
void RegisterAlsaDrivers()
{
    RegisterAudioDriver(kDriverDefaultSound, {Create<TSPDefaultSoundDriver>, AlsaPresence});
    RegisterAudioDriver(kDriverDeviceList, {Create<TSPAlsaDriver>, AlsaPresence});
}
} // namespace engine

TSPAlsaDriver::TSPAlsaDriver(TSPSoundEngine* Engine) : TSPAudioDriver(Engine) {}

// The lists were made with a pointer to this driver, so they are freed while it still exists.
TSPAlsaDriver::~TSPAlsaDriver() { FreeDevices(); }

void TSPAlsaDriver::CreateDevices()
{
    // A repeated call replaces the lists. The virtual CreateDeviceLists then decides which kind is
    // made.
    if (FDevicesCreated) FreeDevices();
    CreateDeviceLists();
    FDevicesCreated = true;
}

void TSPAlsaDriver::FreeDevices()
{
    // The flag makes a second call harmless, such as the destructor's after an explicit
    // FreeDevices.
    if (!FDevicesCreated) return;
    FInput.reset();
    FOutput.reset();
    FDevicesCreated = false;
}

void TSPAlsaDriver::CreateDeviceLists()
{
    FInput = engine::MakeInitialized<TAlsaInDevices>(this);
    FOutput = engine::MakeInitialized<TAlsaOutDevices>(this);
}

void TSPDefaultSoundDriver::CreateDeviceLists()
{
    FInput = engine::MakeInitialized<TDefaultInDevices>(this);
    FOutput = engine::MakeInitialized<TDefaultOutDevices>(this);
}

void TSPAlsaDriver::LoadSettings()
{
    if (FInput) FInput->LoadSettings();
    if (FOutput) FOutput->LoadSettings();
}

void TSPAlsaDriver::SaveSettings()
{
    if (FInput) FInput->SaveSettings();
    if (FOutput) FOutput->SaveSettings();
}

bool TSPAlsaDriver::DevicesUnchanged()
{
    // A list that does not exist counts as unchanged.
    return (!FInput || FInput->DevicesUnchanged()) && (!FOutput || FOutput->DevicesUnchanged());
}

bool TSPAlsaDriver::ShowSetup()
{
    const auto& show = engine::Hooks().ShowAlsaSetup;
    // Without an installed hook the answer is false, the same as when the hook itself returns
    // false.
    return show && show(*this);
}

void TSPAlsaDriver::StopInput()
{
    StopList(FInput.get(), FInputRunning);
    FInputRunning = false;
}

void TSPAlsaDriver::StartInput() { FInputRunning = StartList(FInput.get(), FInputWanted); }

void TSPAlsaDriver::StopOutput()
{
    StopList(FOutput.get(), FOutputRunning);
    FOutputRunning = false;
}

void TSPAlsaDriver::StartOutput() { FOutputRunning = StartList(FOutput.get(), FOutputWanted); }

void TSPAlsaDriver::BuildPortTables()
{
    // Old tables go first, so building them again does not start from the previous contents.
    FreePortTables();
    if (FInput) FInput->FillPortTable(FInputPorts, FInputPortArray);
    if (FOutput) FOutput->FillPortTable(FOutputPorts, FOutputPortArray);
    FPortTablesBuilt = true;
}

bool TSPAlsaDriver::SetInputSampleRate(int32_t Rate) { return SetListRate(FInput.get(), Rate); }
bool TSPAlsaDriver::SetOutputSampleRate(int32_t Rate) { return SetListRate(FOutput.get(), Rate); }
bool TSPAlsaDriver::SetOutputLatency(int32_t Ms) { return SetListLatency(FOutput.get(), Ms); }
bool TSPAlsaDriver::SetInputLatency(int32_t Ms) { return SetListLatency(FInput.get(), Ms); }

int32_t TSPAlsaDriver::GetOutputLatency()
{
    if (!FOutput) return 0;
    // The first open ALSA device in list order answers for all. The cast passes over devices of
    // another type, which have no measured latency.
    for (int32_t i = 0; i < FOutput->Count(); ++i) {
        auto* d = dynamic_cast<TAlsaOutDevice*>(FOutput->Device(i));
        if (d && d->IsOpen()) return d->MeasuredLatencyMs();
    }
    return FOutput->GetLatencyMs();
}

int32_t TSPAlsaDriver::GetInputLatency() { return FInput ? FInput->GetLatencyMs() : 0; }
