#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "soundengine/alsa_pcm.h"
#include "soundengine/output_conversion.h"
#include "soundengine/sound_driver.h"

namespace engine {
// Frames a PCM that takes or gives data at once is owed by the monotonic clock since Start.
class AlsaClock {
public:
    void Start(int32_t Rate);
    // Frames due now; after a stall longer than MaxLag frames, Done is moved up so that the
    // caller catches up by MaxLag at most instead of bursting.
    int64_t Due(int64_t& Done, int64_t MaxLag) const;

private:
    int64_t FStartNs = 0;
    int32_t FRate = 44100;
};
} // namespace engine

// What the user is told when recording finds no input device.
inline constexpr char kNoInputDeviceText[] =
    "No sound input device could be opened, so nothing can be recorded. Choose an input device in the audio "
    "settings.";

// An ALSA PCM as one device of a list. A device without an entry is the system's default.
class TAlsaDevice : public TAudioDevice {
public:
    TAlsaDevice(TSPDEvices* List, const engine::AlsaPcmEntry* Entry, int32_t EnumNumber);
    ~TAlsaDevice() override;

    std::string GetName() override;
    uint32_t GetDriverVersion() override { return FHasEntry ? uint32_t(FEnumNumber) : 1; }
    void SetExclusive(bool On) { FExclusive = On; }
    std::string PcmName() const { return FHasEntry ? FEntry.Name : "default"; }

    // Test seam: the next tick finds the PCM failing with this ALSA error.
    void InjectError(int32_t Code) { FInjected.store(Code, std::memory_order_release); }
    uint64_t XrunCount() const { return FXruns.load(std::memory_order_relaxed); }
    // False when the PCM takes or gives data at once and the clock paces it.
    bool Paced() const { return FPaced; }

protected:
    // The text of a failed open, as the user sees it.
    std::string OpenFailureText(const std::string& Call, int32_t Code);
    // On the device's thread: an xrun is recovered; any other failure loses the device.
    bool Recover(int32_t Code);
    // Whatever the PCM says now, or the injected failure.
    int64_t QueryAvail();
    int32_t BytesPerSample() const;
    virtual void Restart() = 0;
    // On the device's thread, once: tells the engine and the user that the device is gone.
    virtual void AnnounceLoss() = 0;

    engine::AlsaPcmEntry FEntry;
    bool FHasEntry = false;
    int32_t FEnumNumber = 0;
    bool FExclusive = false; // stored with the list; ALSA shares devices through its plug-ins
    engine::AlsaPcm FPcm;
    bool FPaced = true;
    engine::AlsaClock FClock;
    int32_t FChannels = 2;
    int32_t FBytes = 2;        // per sample
    int32_t FRingSamples = 0;  // R
    int32_t FChunkSamples = 0; // buffer size or length
    int32_t FChunkBytes = 0;
    std::atomic<int32_t> FInjected{0};
    std::atomic<uint64_t> FXruns{0};
    std::atomic<bool> FLostReported{false};
};

// Renders the engine's sources in 1 ms blocks as fast as the PCM plays them and keeps a
// constant amount queued ahead of what is heard.
class TAlsaOutDevice : public TAlsaDevice {
public:
    using TAlsaDevice::TAlsaDevice;
    ~TAlsaOutDevice() override;

    void Open() override;
    void Close() override;
    void TimerTick(const TMMTimerTick& Tick) override;

    // Test seam: tests count the blocks the device rendered.
    uint64_t BlocksRendered() const { return FBlocksRendered.load(std::memory_order_relaxed); }
    // What ALSA reported queued right after the start, in ms.
    int32_t MeasuredLatencyMs() const { return FLatencyMs; }

private:
    void Restart() override;
    void AnnounceLoss() override;
    int64_t Prime();
    void RenderBlocks(int64_t Blocks);
    bool WritePending();

    int32_t FFramesPerBlock = 0;
    int32_t FDeviceSamplesPerBlock = 0;
    int64_t FPrimeFrames = 0;
    int64_t FWritten = 0;  // frames written since the start
    int64_t FConsumed = 0; // frames the device had taken at the last tick
    int64_t FDebt = 0;     // samples owed to the device
    int32_t FWriteIndex = 0;
    int32_t FReadIndex = 0;
    int32_t FPending = 0;
    int32_t FLatencyMs = 0;
    std::vector<float> FRenderBuffer;
    std::vector<float> FMonoBuffer;
    std::vector<uint8_t> FRing;
    std::vector<uint8_t> FSilence;
    engine::DitherNoise FNoise;
    std::atomic<uint64_t> FBlocksRendered{0};
};

// Hands every complete chunk of captured audio that lies more than the latency threshold
// behind the capture position to the engine's audio destinations.
class TAlsaInDevice : public TAlsaDevice {
public:
    using TAlsaDevice::TAlsaDevice;
    ~TAlsaInDevice() override;

    void Open() override;
    void Close() override;
    void TimerTick(const TMMTimerTick& Tick) override;

    uint64_t ChunksDelivered() const { return FChunks.load(std::memory_order_relaxed); }

private:
    void Restart() override;
    void AnnounceLoss() override;

    int64_t FThresholdBytes = 0;
    int64_t FReadFrames = 0;    // since the start, for clock pacing
    int64_t FPartialFrames = 0; // of the chunk being read
    std::vector<uint8_t> FReadBuffer;
    std::atomic<uint64_t> FChunks{0};
};
