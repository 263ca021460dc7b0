#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dsp/dsp_control.h"
#include "platform/ini_file.h"
#include "soundengine/mm_timer.h"
#include "soundengine/sound_engine_types.h"

class TSPDEvices;
class TSPAudioDevices;

namespace engine {
// Two-step creation: the virtual steps of a driver or list (CreateDevices, Enumerate) run
// after the object is complete, as the virtual constructors did.
template <class T, class... Args> std::unique_ptr<T> MakeInitialized(Args&&... args)
{
    auto object = std::make_unique<T>(std::forward<Args>(args)...);
    object->Initialize();
    return object;
}

// Opens the engine's settings file, creating its folder for writes.
std::unique_ptr<plat::IniFile> OpenSoundEngineSettings();
// Writes the crash mark of this program.
void WriteCrashMark(bool Crashed);
// Settings key of device I of a list: "DEV" with three digits, then Suffix.
std::string DeviceKey(int32_t I, const char* Suffix);
// Stores Name as the port's short string, cut at 255 bytes.
void SetPortName(TSPPortInfo& Info, const std::string& Name);
} // namespace engine

// DSP node that can receive window messages; here messages arrive as calls.
class TSPWindowControl : public TDSPControl {
public:
    TSPWindowControl() = default;
    virtual void WindowProc(uint32_t Msg, intptr_t WParam, intptr_t LParam) {}
};

// Abstract driver bound to the engine. Derived drivers free their devices in their own
// destructor, while their overrides still exist.
class TCustomSPDriver : public TSPWindowControl {
public:
    using TRenderProc = void (*)(void* Data, TSPAudioBlockRequest* Request);
    using TInputProc = void (*)(void* Data, void* Block);

    explicit TCustomSPDriver(TSPSoundEngine* Engine);
    ~TCustomSPDriver() override;
    virtual void Initialize() { CreateDevices(); }

    virtual void CreateDevices() { FDevicesCreated = false; }
    virtual void FreeDevices() { FDevicesCreated = false; }
    virtual void LoadSettings() {}
    virtual void SaveSettings() {}
    virtual bool DevicesUnchanged() { return true; }
    virtual bool ShowSetup() { return false; }
    virtual bool InputAvailable() { return false; }
    virtual bool OutputAvailable() { return false; }
    virtual void StopInput() { FInputRunning = false; }
    virtual void StartInput() { FInputRunning = false; }
    virtual void StopOutput() { FOutputRunning = false; }
    virtual void StartOutput() { FOutputRunning = false; }
    virtual void ApplyDriver() {}
    virtual void BuildPortTables() {}
    virtual void FreePortTables();
    virtual void RenderOutput(TSPAudioBlockRequest* Request);
    virtual void DeliverInput(void* Block);
    virtual bool SetInputSampleRate(int32_t Rate) { return false; }
    virtual bool SetOutputSampleRate(int32_t Rate) { return false; }
    virtual bool SetOutputLatency(int32_t Ms) { return false; }
    virtual bool SetInputLatency(int32_t Ms) { return false; }
    // Sends one short MIDI message to an output port (MIDI drivers); any thread.
    virtual void SendShortMessage(uint32_t PortIndex, uint32_t Message) {}

    void SetInputEnabled(bool On);
    void SetOutputEnabled(bool On);
    void OpenSettingsFile();
    void CloseSettingsFile();

    TSPPortTable* InputPorts() { return &FInputPorts; }
    TSPPortTable* OutputPorts() { return &FOutputPorts; }
    TSPSoundEngine* Engine() const { return FEngine; }
    bool InputRunning() const { return FInputRunning; }
    // Test seam: tests see whether the output side runs.
    bool OutputRunning() const { return FOutputRunning; }
    bool InputWanted() const { return FInputWanted; }
    bool OutputWanted() const { return FOutputWanted; }

    TRenderProc FRenderProc = nullptr;
    void* FRenderData = nullptr;
    TInputProc FInputProc = nullptr;
    void* FInputData = nullptr;

protected:
    bool FPortTablesBuilt = false;
    TSPSoundEngine* FEngine;
    std::unique_ptr<plat::IniFile> FIniFile;
    bool FDevicesCreated = false;
    bool FInputRunning = false;
    bool FOutputRunning = false;
    bool FInputWanted = false;
    bool FOutputWanted = false;
    TSPPortTable FInputPorts;
    TSPPortTable FOutputPorts;
    std::unique_ptr<TSPPortInfo[]> FInputPortArray;
    std::unique_ptr<TSPPortInfo[]> FOutputPortArray;
};

class TSPDriver : public TCustomSPDriver {
public:
    using TCustomSPDriver::TCustomSPDriver;
};

class TSPSoundDriver : public TSPDriver {
public:
    using TSPDriver::TSPDriver;
};

class TSPAudioDriver : public TSPSoundDriver {
public:
    explicit TSPAudioDriver(TSPSoundEngine* Engine);

    virtual void RecalculateNode(TDSPControl* Node) { Node->Recalculate(); }
    virtual int32_t GetStatusValue() { return 0; }
    virtual int32_t GetSampleSize() { return 4; }
    virtual int32_t GetMaxBlockSize() { return 512; }
    virtual TWaveFormatEx* GetFormat() { return &FFormat; }
    virtual int32_t GetOutputLatency() { return 0; }
    virtual int32_t GetInputLatency() { return 0; }

    void SetInfo(TDSPRateInfo& Record) override;

    // Two-way lists of the driver, when it has them (lost-device handling walks them).
    virtual TSPAudioDevices* OutputDevices() { return nullptr; }

protected:
    TWaveFormatEx FFormat;
};

// One device of a list. Derived devices close in their own destructor.
class TSPDevice : public TSPWindowControl {
public:
    explicit TSPDevice(TSPDEvices* List);
    ~TSPDevice() override;

    virtual void SetOwner(TSPDEvices* List) { FOwner = List; }
    virtual std::string GetName() { return "Unknown"; }
    virtual uint32_t GetDriverVersion() { return 1; }
    virtual uint32_t GetHandle() { return 0; }
    virtual void SetIndex(int32_t I) { FIndex = int16_t(I); }
    virtual void Open() { FOpen = false; }
    virtual void Close() { FOpen = false; }

    TSPDEvices* Owner() const { return FOwner; }
    int32_t PortIndex() const { return FPortIndex.load(std::memory_order_relaxed); }
    void SetPortIndex(int32_t I) { FPortIndex.store(I, std::memory_order_relaxed); }
    bool IsOpen() const { return FOpen; }
    int16_t Index() const { return FIndex; }
    bool Selected() const { return FSelected; }
    void SetSelected(bool On) { FSelected = On; }

protected:
    TSPDEvices* FOwner = nullptr;
    // Rebuilt on the GUI thread while the device's own thread reads it.
    std::atomic<int32_t> FPortIndex{-1};
    bool FOpen = false;
    int16_t FIndex = 0;
    bool FSelected = false;
};

// An audio device paced by its own timer. Derived devices stop the timer in their own
// destructor, since its ticks call their TimerTick.
class TAudioDevice : public TSPDevice {
public:
    explicit TAudioDevice(TSPDEvices* List);
    ~TAudioDevice() override;

    void SetOwner(TSPDEvices* List) override;
    virtual void TimerTick(const TMMTimerTick& Tick) {}
    void StartTimer();
    void StopTimer();
    // From the device's own thread: the device stopped working. The engine replaces it on
    // the GUI thread, so the clock keeps running.
    void ReportLost();

    TSPAudioDevices* AudioOwner() const { return FAudioOwner; }
    bool Running() const { return FRunning.load(std::memory_order_acquire); }

protected:
    std::atomic<bool> FRunning{false};
    TSPAudioDevices* FAudioOwner = nullptr;
    std::unique_ptr<TMMTimer> FTimer;
    bool FTimerCreated = false;
};

// The devices of one direction of one driver.
class TSPDEvices : public TDSPControl {
public:
    explicit TSPDEvices(TCustomSPDriver* Driver);
    ~TSPDEvices() override;
    virtual void Initialize() { Enumerate(); }

    virtual void LoadSettings() = 0;
    virtual void SaveSettings() = 0;
    virtual bool DevicesUnchanged() { return true; }
    virtual void OpenAll();
    virtual void CloseAll();
    virtual void Enumerate() {}
    virtual void Clear();
    virtual void FillPortTable(TSPPortTable& Table, std::unique_ptr<TSPPortInfo[]>& Ports);

    int32_t ActiveCount() const;
    int32_t Count() const { return FCount; }
    TSPDevice* Device(int32_t I) const { return FDevices[std::size_t(I)].get(); }
    void AddDevice(std::unique_ptr<TSPDevice> Device);
    // Puts Replacement in the place of device I, with its index, selection and port index.
    void ReplaceDevice(int32_t I, std::unique_ptr<TSPDevice> Replacement);
    bool Opened() const { return FOpened; }
    TCustomSPDriver* Driver() const { return FDriver; }
    void OpenSettingsFile();
    void CloseSettingsFile();

protected:
    // Into the open settings file: the device count and each device's name, selection and
    // driver version, which DevicesUnchanged compares with at the next start.
    void WriteDeviceEntries(const char* Section);

    TCustomSPDriver* FDriver;
    int16_t FCount = 0;
    std::unique_ptr<plat::IniFile> FIniFile;
    bool FOpened = false;
    std::vector<std::unique_ptr<TSPDevice>> FDevices;
};

class TSPAudioDevices : public TSPDEvices {
public:
    explicit TSPAudioDevices(TCustomSPDriver* Driver);

    virtual TWaveFormatEx* GetFormat() { return &FFormat; }
    virtual bool IsRateSupported(int32_t Rate) { return Rate >= 5001 && Rate <= 48000; }
    void FillPortTable(TSPPortTable& Table, std::unique_ptr<TSPPortInfo[]>& Ports) override;
    void SetInfo(TDSPRateInfo& Record) override;

    void SetBufferCount(int32_t N) { FBufferCount = N; }
    void SetBufferSize(int32_t N) { FBufferSize = (N & 1) ? N + 1 : N; }
    void SetLatencyBuffers(int32_t N) { FLatencyBuffers = N; }
    void SetTimerResolution(int32_t Ms) { FTimerResolution = Ms; }
    void SetTimerPeriod(int32_t Ms) { FTimerPeriod = Ms; }
    int32_t GetLatencyMs() const;

    int32_t TimerResolution() const { return FTimerResolution; }
    int32_t TimerPeriod() const { return FTimerPeriod; }
    int32_t BufferCount() const { return FBufferCount; }
    int32_t BufferSize() const { return FBufferSize; }
    int32_t LatencyBuffers() const { return FLatencyBuffers; }

protected:
    int32_t FTimerResolution = 3;
    int32_t FTimerPeriod = 3;
    int32_t FBufferCount = 0;
    int32_t FBufferSize = 0;
    int32_t FLatencyBuffers = 0;
    TWaveFormatEx FFormat;
};
