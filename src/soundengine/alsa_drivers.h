#pragma once

#include <cstdint>
#include <memory>

#include "soundengine/alsa_device_lists.h"
#include "soundengine/sound_driver.h"

// Every ALSA playback and capture PCM the system offers, polled on the devices' own timers.
class TSPAlsaDriver : public TSPAudioDriver {
public:
    explicit TSPAlsaDriver(TSPSoundEngine* Engine);
    ~TSPAlsaDriver() override;

    void CreateDevices() override;
    void FreeDevices() override;
    void LoadSettings() override;
    void SaveSettings() override;
    bool DevicesUnchanged() override;
    bool ShowSetup() override;
    // Kept for its callers: whether the driver has an input to record from.
    bool InputAvailable() override { return FInput && FInput->ActiveCount() > 0; }
    bool OutputAvailable() override { return FOutput && FOutput->ActiveCount() > 0; }
    void StopInput() override;
    void StartInput() override;
    void StopOutput() override;
    void StartOutput() override;
    void BuildPortTables() override;
    bool SetInputSampleRate(int32_t Rate) override;
    bool SetOutputSampleRate(int32_t Rate) override;
    bool SetOutputLatency(int32_t Ms) override;
    bool SetInputLatency(int32_t Ms) override;
    // What ALSA reported for the first device that plays; otherwise the configured figure.
    int32_t GetOutputLatency() override;
    int32_t GetInputLatency() override;
    TSPAudioDevices* OutputDevices() override { return FOutput.get(); }

    virtual void CreateDeviceLists();
    TAlsaInDevices* InputList() const { return FInput.get(); }
    TAlsaOutDevices* OutputList() const { return FOutput.get(); }
    // True for the driver over the system's default devices.
    virtual bool SystemDefault() const { return false; }

protected:
    std::unique_ptr<TAlsaInDevices> FInput;
    std::unique_ptr<TAlsaOutDevices> FOutput;
};

// The same over the system's default output and capture PCM only.
class TSPDefaultSoundDriver : public TSPAlsaDriver {
public:
    using TSPAlsaDriver::TSPAlsaDriver;
    void CreateDeviceLists() override;
    bool SystemDefault() const override { return true; }
};

namespace engine {
// Makes the engine create the two ALSA drivers for driver indexes 0 and 1.
void RegisterAlsaDrivers();
} // namespace engine
