/*
 * Lists the ALSA playback and capture devices and keeps their settings in the settings file.
 * Enumerate fills FEntries and AddDevices makes one device per entry, or a single one for the
 * system default; LoadSettings then brings stored values into range and SaveSettings writes them
 * back under the same keys. A device's index equals its entry's index, which the rate query and
 * the stored device entries depend on. Output lists also hold a null device for when no real one
 * opens.
 */
#include "soundengine/alsa_device_lists.h"

#include <algorithm>

#include "foundation/file_utils.h"
#include "foundation/wave_format.h"
#include "platform/user_interface.h"

namespace {

// Both the buffer size used when none is stored and the size LatencyBufferCounts reckons with. The
// default counts match the wanted latency only while the two agree.
constexpr int32_t kLatencyBufferSize = 6;
// Above this wanted latency the counts start higher.
constexpr int32_t kLongLatencyMs = 3000;
// Rates outside this range give no whole samples per ms, or no sound card offers them.
constexpr int32_t kMinRate = 1000;
constexpr int32_t kMaxRate = 768000;
// Stored sizes beyond these come from a damaged file; the ring stays a sane size.
constexpr int32_t kMaxBufferSize = 65536;
constexpr int32_t kMaxRingSamples = 1 << 22;
constexpr int32_t kMaxTimerMs = 255;

constexpr char kNoOutDevicesText[] =
    "The ALSA system shows no valid audio out devices for use\r\nby the ALSA driver.\r\n"
    "Either ALSA is not installed or there is no Soundcard or Onboard sound active in your system.";
constexpr char kNoInDevicesText[] =
    "The system shows no ALSA devices for use by audio input driver .\r\n"
    "There may be a problem with the ALSA installation or no Soundcard is enabled in the system configuration .";
constexpr char kNoAlsaText[] = "Error creating ALSA drivers. Maybe ALSA is not installed.";
constexpr char kNoCaptureText[] = "Error creating ALSA capture device.";

bool RateInRange(int32_t Rate) { return Rate >= kMinRate && Rate <= kMaxRate; }

} // namespace

// Starts high and steps down by 2 until the queued time drops below Ms, so the latency count stays
// even. The limit is strict: 3000 ms starts at 50000, 3001 ms at 60000.
TLatencyBufferCounts LatencyBufferCounts(int32_t Ms, int32_t Rate)
{
    const bool longLatency = Ms > kLongLatencyMs;
    int32_t n = longLatency ? 60000 : 50000;
    // Two buffers at least, also for a wanted latency of 0 or less.
    while (n > 2 && BuffersToMs(n, kLatencyBufferSize, Rate, 2) >= Ms)
        n -= 2;
    return {longLatency ? 62000 : 52000, n};
}

// ---- all lists ----

TAlsaDevices::TAlsaDevices(TCustomSPDriver* Driver, bool Input, bool SystemDefault)
    : TSPAudioDevices(Driver), FInput(Input), FSystemDefault(SystemDefault)
{
}

TAlsaDevices::~TAlsaDevices() = default;

// These names are the sections of stored settings; changing one makes existing settings
// unreadable.
const char* TAlsaDevices::Section() const
{
    if (FSystemDefault) return FInput ? "DEFAULTSOUND_INPUT" : "DEFAULTSOUND_OUTPUT";
    return FInput ? "DIRECTSOUND_INPUT" : "DIRECTSOUND_OUTPUT";
}

// The system default becomes one device with a null entry, selected from the start. Otherwise
// devices are added in FEntries order, so the same index serves both.
void TAlsaDevices::AddDevices()
{
    const std::size_t n = FSystemDefault ? 1 : FEntries.size();
    for (std::size_t i = 0; i < n; ++i) {
        const engine::AlsaPcmEntry* entry = FSystemDefault ? nullptr : &FEntries[i];
        std::unique_ptr<TAlsaDevice> device;
        if (FInput)
            device = std::make_unique<TAlsaInDevice>(this, entry, int32_t(i));
        else
            device = std::make_unique<TAlsaOutDevice>(this, entry, int32_t(i));
        device->SetIndex(int32_t(i));
        device->SetSelected(FSystemDefault);
        AddDevice(std::move(device));
    }
}

void TAlsaDevices::SetExclusive(bool On)
{
    if (On == FExclusive) return;
    FExclusive = On;
    for (int32_t i = 0; i < Count(); ++i)
        if (auto* d = dynamic_cast<TAlsaDevice*>(Device(i))) d->SetExclusive(On);
}

// The order of steps matters: the buffer size limits the buffer count, and the count limits the
// latency buffers, so each is set before the next is clamped.
void TAlsaDevices::LoadSettings()
{
    OpenSettingsFile();
    const plat::IniFile& ini = *FIniFile;
    const char* section = Section();
    // With nothing stored, only the first device is selected; the system default is selected
    // whatever the file says.
    for (int32_t i = 0; i < Count(); ++i)
        Device(i)->SetSelected(FSystemDefault || ini.ReadBool(section, engine::DeviceKey(i, "_ACTIVE"), i == 0));

    const int32_t defaultRate = FSystemDefault && FInput ? 22050 : 44100;
    FFormat.wFormatTag = uint16_t(ini.ReadInteger(section, "_FORMAT TAG", WAVE_FORMAT_PCM));
    int32_t channels = ini.ReadInteger(section, "_CHANNELS", 2);
    int32_t rate = ini.ReadInteger(section, "_SAMPLESPERSEC", defaultRate);
    int32_t bits = ini.ReadInteger(section, "_BITSPERSAMPLE", 16);
    // A damaged file gives the defaults for what no device could play.
    if (channels != 1 && channels != 2) channels = 2;
    // A stored 24 also becomes 16.
    if (bits != 8 && bits != 16 && bits != 32) bits = 16;
    if (!RateInRange(rate)) rate = defaultRate;
    FFormat.nChannels = uint16_t(channels);
    FFormat.wBitsPerSample = uint16_t(bits);
    const int32_t minSize = FInput ? 2 : 3;
    const int32_t minCount = FInput ? 2 : 4;
    SetBufferSize(std::clamp(ini.ReadInteger(section, FInput ? "BUFFERLENGTH" : "BUFFERSIZE", kLatencyBufferSize),
                             minSize, kMaxBufferSize));
    SetSampleRate(rate, -1);

    // The system default input keeps these fixed counts; the other lists work theirs out from the
    // default latency and the rate just set.
    TLatencyBufferCounts defaults{2000, 1000};
    if (!(FSystemDefault && FInput)) {
        defaults = LatencyBufferCounts(DefaultLatencyMs(), rate);
        // The ring holds twice what is queued: a first start plays with tens of ms, not the
        // seconds a ring of the longest setting would hold.
        defaults.Count = 2 * defaults.Latency;
    }
    // The longest ring shrinks as buffers grow: size 6 allows 4194304 / 6 = 699050 buffers, size
    // 65536 only 64. The inner max keeps the upper bound from falling below the lower one, which
    // std::clamp requires.
    SetBufferCount(std::clamp(ini.ReadInteger(section, "BUFFERCOUNT", defaults.Count), minCount,
                              std::max(minCount, kMaxRingSamples / FBufferSize)));
    SetLatencyBuffers(std::clamp(ini.ReadInteger(section, "LATENCYBUFFERS", defaults.Latency), 1, FBufferCount));
    if (!FSystemDefault) SetExclusive(ini.ReadBool(section, "EXCLUSIVE", false));
    // The key TIMER_INTERVAL holds the timer resolution and TIMER_RESOLUTION the timer period.
    // SaveSettings pairs them the same way, so a change to one side must be made on both.
    SetTimerResolution(std::clamp(ini.ReadInteger(section, "TIMER_INTERVAL", 3), 1, kMaxTimerMs));
    SetTimerPeriod(std::clamp(ini.ReadInteger(section, "TIMER_RESOLUTION", 3), 1, kMaxTimerMs));
    CloseSettingsFile();
}

void TAlsaDevices::SaveSettings()
{
    // Too small a ring cannot run.
    if (FInput) {
        SetBufferSize(std::max(FBufferSize, 2));
        SetBufferCount(std::max(FBufferCount, 2));
    } else {
        if (FBufferSize < 3) FBufferSize = 3;
        SetBufferCount(std::max(FBufferCount, 4));
    }
    OpenSettingsFile();
    plat::IniFile& ini = *FIniFile;
    plat::IniFile::Batch batch(ini);
    const char* section = Section();
    // The system default list stores no device entries, and DevicesUnchanged doesn't look for
    // them.
    if (!FSystemDefault) WriteDeviceEntries(section);
    ini.WriteInteger(section, "_FORMAT TAG", FFormat.wFormatTag);
    ini.WriteInteger(section, "_CHANNELS", FFormat.nChannels);
    ini.WriteInteger(section, "_SAMPLESPERSEC", int32_t(FFormat.nSamplesPerSec));
    ini.WriteInteger(section, "_BITSPERSAMPLE", FFormat.wBitsPerSample);
    ini.WriteInteger(section, FInput ? "BUFFERLENGTH" : "BUFFERSIZE", FBufferSize);
    ini.WriteInteger(section, "BUFFERCOUNT", FBufferCount);
    ini.WriteInteger(section, "LATENCYBUFFERS", FLatencyBuffers);
    if (!FSystemDefault) ini.WriteBool(section, "EXCLUSIVE", FExclusive);
    ini.WriteInteger(section, "TIMER_INTERVAL", FTimerResolution);
    ini.WriteInteger(section, "TIMER_RESOLUTION", FTimerPeriod);
    // Ended by hand because the batch's scope would otherwise outlast the settings file closed on
    // the next line.
    batch.End();
    CloseSettingsFile();
}

// Compares the stored list with the enumerated one by count, name and position, and stops at the
// first difference. A missing count reads as -1, which no list size equals, so a first start
// counts as changed.
bool TAlsaDevices::DevicesUnchanged()
{
    if (FSystemDefault) return true;
    OpenSettingsFile();
    const plat::IniFile& ini = *FIniFile;
    const char* section = Section();
    bool same = ini.ReadInteger(section, "DEVICECOUNT", -1) == int32_t(FEntries.size());
    for (std::size_t i = 0; same && i < FEntries.size(); ++i) {
        const int32_t n = int32_t(i);
        same = ini.ReadString(section, engine::DeviceKey(n, "_NAME"), "") == fnd::TrimBlanks(FEntries[i].Description) &&
               ini.ReadInteger(section, engine::DeviceKey(n, "_DRIVER_VER"), 1) == n;
    }
    CloseSettingsFile();
    return same;
}

// ---- output ----

TAlsaOutDevices::~TAlsaOutDevices() { CloseAll(); }

// A failed listing leaves the list without devices. The system default also runs the listing, to
// notice that ALSA is missing, but drops the entries because its one device needs none.
void TAlsaOutDevices::Enumerate()
{
    if (!engine::ListAlsaPcms(false, FEntries)) {
        ShowInfoMessage(kNoAlsaText);
        return;
    }
    if (FSystemDefault)
        FEntries.clear();
    else if (FEntries.empty())
        ShowInfoMessage(kNoOutDevicesText);
    AddDevices();
}

// Asks about the first selected device, or about "default" when none is selected or the list is
// the system default's, whose FEntries is empty. Both ends of the range are included. If the query
// fails, the base class decides.
bool TAlsaOutDevices::IsRateSupported(int32_t Rate)
{
    if (!RateInRange(Rate)) return false;
    std::string name = "default";
    for (std::size_t i = 0; i < FEntries.size(); ++i) {
        if (!Device(int32_t(i))->Selected()) continue;
        name = FEntries[i].Name;
        break;
    }
    uint32_t lo = 0, hi = 0;
    if (engine::QueryAlsaRateRange(name, false, lo, hi)) return uint32_t(Rate) >= lo && uint32_t(Rate) <= hi;
    return TSPAudioDevices::IsRateSupported(Rate);
}

// One open device is enough. If none opened, a null device takes over; it is held outside the
// list, so Count and the saved settings don't see it.
void TAlsaOutDevices::OpenAll()
{
    TSPAudioDevices::OpenAll();
    FFallback.reset();
    for (int32_t i = 0; i < Count(); ++i)
        if (Device(i)->IsOpen()) return;
    FFallback = std::make_unique<TNullOutputDevice>(this);
    FFallback->SetSelected(true);
    FFallback->Open();
}

// The fallback goes too, so the next OpenAll tries the real devices afresh.
void TAlsaOutDevices::CloseAll()
{
    TSPAudioDevices::CloseAll();
    FFallback.reset();
}

// ---- input ----

void TAlsaInDevices::Enumerate()
{
    if (!engine::ListAlsaPcms(true, FEntries)) {
        ShowErrorMessage(kNoCaptureText);
        return;
    }
    if (FSystemDefault)
        FEntries.clear();
    else if (FEntries.empty())
        ShowErrorMessage(kNoInDevicesText);
    // After an empty listing this adds nothing, except for the system default, which still gets
    // its one device.
    AddDevices();
}
