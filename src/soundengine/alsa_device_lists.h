#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "soundengine/alsa_devices.h"
#include "soundengine/null_output_device.h"
#include "soundengine/sound_driver.h"

// Buffers of 6 stereo samples for a wanted latency: Count for the ring, Latency for the
// distance kept ahead of the play position (the largest even count below Ms).
struct TLatencyBufferCounts {
    int32_t Count;
    int32_t Latency;
};
TLatencyBufferCounts LatencyBufferCounts(int32_t Ms, int32_t Rate);

// The ALSA devices of one direction, with their section of the settings file.
class TAlsaDevices : public TSPAudioDevices {
public:
    TAlsaDevices(TCustomSPDriver* Driver, bool Input, bool SystemDefault);
    ~TAlsaDevices() override;

    void LoadSettings() override;
    void SaveSettings() override;
    bool DevicesUnchanged() override;
    void SetExclusive(bool On);
    bool Exclusive() const { return FExclusive; }
    bool IsInput() const { return FInput; }
    // The system's entries the devices were made from (none for the default list).
    const std::vector<engine::AlsaPcmEntry>& Entries() const { return FEntries; }

protected:
    const char* Section() const;
    // Ms of latency the defaults are computed for.
    int32_t DefaultLatencyMs() const { return FInput ? 80 : 40; }
    void AddDevices();

    bool FInput;
    bool FSystemDefault;
    bool FExclusive = false;
    std::vector<engine::AlsaPcmEntry> FEntries;
};

class TAlsaOutDevices : public TAlsaDevices {
public:
    explicit TAlsaOutDevices(TCustomSPDriver* Driver, bool SystemDefault = false)
        : TAlsaDevices(Driver, false, SystemDefault)
    {
    }
    ~TAlsaOutDevices() override;

    void Enumerate() override;
    bool IsRateSupported(int32_t Rate) override;
    // When no selected device opens, a null device keeps the engine's clock running.
    void OpenAll() override;
    void CloseAll() override;
    TNullOutputDevice* Fallback() const { return FFallback.get(); }

private:
    std::unique_ptr<TNullOutputDevice> FFallback;
};

class TAlsaInDevices : public TAlsaDevices {
public:
    explicit TAlsaInDevices(TCustomSPDriver* Driver, bool SystemDefault = false)
        : TAlsaDevices(Driver, true, SystemDefault)
    {
    }
    void Enumerate() override;
};

// Exactly one device: the system's default PCM.
class TDefaultOutDevices : public TAlsaOutDevices {
public:
    explicit TDefaultOutDevices(TCustomSPDriver* Driver) : TAlsaOutDevices(Driver, true) {}
};

class TDefaultInDevices : public TAlsaInDevices {
public:
    explicit TDefaultInDevices(TCustomSPDriver* Driver) : TAlsaInDevices(Driver, true) {}
};
