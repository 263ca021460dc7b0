#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "soundengine/jack_client.h"
#include "soundengine/null_output_device.h"
#include "soundengine/sound_driver.h"
#include "soundengine/sound_engine.h"

namespace engine {

// Left and right rings between the engine's 2 ms quanta and the device's periods.
class QuantumRings {
public:
    // Room for one period plus a quantum at least, so tiny periods work too.
    void Alloc(int32_t BufferSize, int32_t FramesPerMs);
    void Reset() { FWrite = FRead = FPending = 0; }
    int32_t Length() const { return FLength; }
    float* Scratch() { return FScratch.data(); }
    // Frames rendered ahead that no period has taken yet.
    int32_t Lead() const { return -FPending; }

    // Renders quanta of 2 x FramesPerMs frames until the N frames asked for are covered;
    // Render fills the scratch with two interleaved 1 ms blocks. Answers the quanta rendered.
    template <class F> int32_t Fill(int32_t N, int32_t FramesPerMs, F&& Render)
    {
        const int32_t quantum = 2 * FramesPerMs;
        int32_t quanta = 0;
        FPending += N;
        while (FPending > 0) {
            Render(FScratch.data());
            const float* s = FScratch.data();
            for (int32_t i = 0; i < quantum; ++i) {
                FLeft[std::size_t(FWrite)] = s[2 * i];
                FRight[std::size_t(FWrite)] = s[2 * i + 1];
                if (++FWrite == FLength) FWrite = 0;
            }
            FPending -= quantum;
            ++quanta;
        }
        return quanta;
    }
    // Right may be nullptr (a one-channel device).
    void CopyOut(int32_t N, float* Left, float* Right);

private:
    int32_t FLength = 0;
    int32_t FWrite = 0;
    int32_t FRead = 0;
    int32_t FPending = 0;
    std::vector<float> FScratch, FLeft, FRight;
};

// Frames from a live event's sent frame to the frame it sounds at, for events taken before the
// render of the cycle they were sent in: one period, or what the rings may hold ahead of the
// cycle's first frame where that is more, so that no event finds its frame rendered already.
int32_t LiveMidiLatencyFrames(int32_t Period, int32_t FramesPerMs);

DriverPresence JackPresence();
// Makes the engine use TSPASIODriver for the JACK driver index.
void RegisterJackAudioDriver();

} // namespace engine

// One input port pair.
struct TXInChannel {
    int32_t PortIndex;
    std::string Name;
};

// The audio driver on a JACK server: its process callback is the buffer switch. When the
// server goes away the null device takes over, so the song clock keeps running.
class TSPASIODriver : public TSPAudioDriver {
public:
    explicit TSPASIODriver(TSPSoundEngine* Engine);
    ~TSPASIODriver() override;

    void LoadSettings() override;
    void SaveSettings() override;
    bool DevicesUnchanged() override;
    bool ShowSetup() override;
    bool OutputAvailable() override { return !FDriverList.empty(); }
    void StopOutput() override;
    void StartOutput() override;
    void StartInput() override;
    void StopInput() override;
    void ApplyDriver() override;
    void BuildPortTables() override;
    int32_t GetOutputLatency() override;
    int32_t GetInputLatency() override;
    TSPAudioDevices* OutputDevices() override { return FNull.get(); }

    // Frames per channel; Inputs and Outputs hold one buffer per device channel.
    void BufferSwitch(int32_t Frames, float* const* Inputs, int32_t InputCount, float* const* Outputs,
                      int32_t OutputCount);
    void SyncFormat();
    void BuildInputPairs();
    void AllocRings();
    void FreeRings();
    void RefreshDriverList();

    void SetDriverIndex(int32_t Index) { DriverIndex = Index; }
    void SetOutputChannel(int32_t Channel) { OutputChannel = Channel; }
    const std::vector<std::string>& DriverList() const { return FDriverList; }
    const std::vector<TXInChannel>& InputPairs() const { return FInputPairs; }
    // The client's name on the server (empty while closed) and whether the server went away.
    // Test seam: tests find the client's ports and see a lost server.
    std::string ClientName() const;
    bool ServerLost() const { return FLost; }
    // JACK's notifications (Arg: the driver); public so that tests can call them as JACK does.
    static int BufferSizeChanged(jack_nframes_t Frames, void* Arg);
    static int SampleRateChanged(jack_nframes_t Rate, void* Arg);

    int32_t DriverIndex = 0;
    int32_t OutputChannel = 0;

private:
    bool OpenHost();
    void CloseHost();
    bool ActivateHost();
    void StartNull();
    void StopNull();
    void ReportStartFailure(const std::string& Text);
    void HandleServerLost();
    int32_t HostBufferSize() const { return FBufferSize.load(std::memory_order_acquire); }
    int32_t LatencyFrames(bool Output) const;

    static int Process(jack_nframes_t Frames, void* Arg);
    static void Shutdown(void* Arg);
    // The GUI thread's part of the callbacks, posted as plain values: JACK may call them on
    // its process thread, where nothing is allocated.
    static void ApplyBufferSize(TSPASIODriver* const& Self);
    static void ApplySampleRate(TSPASIODriver* const& Self);
    static void ApplyShutdown(TSPASIODriver* const& Self);

    static constexpr int32_t kMaxChannels = 64;

    // Shared with the MIDI side, which may keep it open across the output's restarts.
    std::shared_ptr<engine::SharedJackClient> FHost;
    engine::JackClientPart FPart;
    std::vector<jack_port_t*> FInPorts, FOutPorts;
    std::vector<std::string> FInNames;
    std::vector<std::string> FDriverList;
    std::vector<TXInChannel> FInputPairs;
    engine::QuantumRings FRings;
    std::atomic<int32_t> FBufferSize{0};
    std::atomic<int32_t> FFramesPerMs{44};
    std::atomic<bool> FStopped{true};
    std::atomic<bool> FDestroying{false};
    std::atomic<bool> FInProcess{false};
    std::atomic<bool> FResizing{false};
    std::atomic<bool> FWantInput{false};
    std::atomic<int32_t> FPendingRate{0};
    bool FSwitching = false;
    bool FLost = false;
    bool FStartFailureShown = false;
    int32_t FLastDeviceRate = -1;
    std::unique_ptr<TNullOutputDevices> FNull;
};
