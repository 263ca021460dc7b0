#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "soundengine/output_conversion.h"
#include "soundengine/sound_driver.h"

namespace engine {
// Where a null device hands its converted bytes (tests); called on the device's thread.
struct NullDeviceSink {
    void (*Proc)(void* Data, const uint8_t* Bytes, int32_t Count) = nullptr;
    void* Data = nullptr;
};
// The sink must outlive every null device that runs; nullptr discards.
// Test seam: tests receive what a null device plays.
void SetNullDeviceSink(const NullDeviceSink* Sink);
} // namespace engine

// An output with no hardware: renders the engine's sources in 1 ms blocks at the real rate
// on its own timer, converts them like a sound card would get them and discards them. It
// keeps the song clock running when no device opens or a device is lost.
class TNullOutputDevice : public TAudioDevice {
public:
    explicit TNullOutputDevice(TSPDEvices* List);
    ~TNullOutputDevice() override;

    std::string GetName() override { return "Null Output"; }
    void Open() override;
    void Close() override;
    void TimerTick(const TMMTimerTick& Tick) override;

    // Blocks rendered since the device opened.
    uint64_t BlocksRendered() const { return FBlocksRendered.load(std::memory_order_relaxed); }

private:
    int32_t FSamplesPerBlock = 0; // both channels
    int32_t FFramesPerBlock = 0;
    int32_t FBytesPerSample = 2;
    int32_t FRate = 44100;
    int64_t FStartNs = 0;
    int64_t FFramesDone = 0;
    std::vector<float> FRenderBuffer;
    std::vector<uint8_t> FConverted;
    engine::DitherNoise FNoise;
    std::atomic<uint64_t> FBlocksRendered{0};
};

// The list of one selected null output device.
class TNullOutputDevices : public TSPAudioDevices {
public:
    using TSPAudioDevices::TSPAudioDevices;
    void Enumerate() override;
    void LoadSettings() override {}
    void SaveSettings() override {}
};

// A list without devices.
class TNoAudioDevices : public TSPAudioDevices {
public:
    using TSPAudioDevices::TSPAudioDevices;
    void LoadSettings() override {}
    void SaveSettings() override {}
};

// The driver over the null device: what the engine runs when no sound system serves.
class TSPNullSoundDriver : public TSPAudioDriver {
public:
    explicit TSPNullSoundDriver(TSPSoundEngine* Engine);
    ~TSPNullSoundDriver() override;

    void CreateDevices() override;
    void FreeDevices() override;
    bool InputAvailable() override { return false; }
    bool OutputAvailable() override { return FOutput && FOutput->ActiveCount() > 0; }
    void StartOutput() override;
    void StopOutput() override;
    void StartInput() override { FInputRunning = false; }
    void StopInput() override { FInputRunning = false; }
    void BuildPortTables() override;
    bool SetOutputSampleRate(int32_t Rate) override;
    int32_t GetOutputLatency() override { return FOutput ? FOutput->GetLatencyMs() : 0; }
    TSPAudioDevices* OutputDevices() override { return FOutput.get(); }

private:
    std::unique_ptr<TNoAudioDevices> FInput;
    std::unique_ptr<TNullOutputDevices> FOutput;
};
