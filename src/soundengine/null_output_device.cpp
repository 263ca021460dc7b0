/*
 * Stands in for a sound card: renders audio at the pace of the monotonic clock and hands the
 * converted bytes to an optional sink. Open sizes the buffers and notes the start time, then each
 * timer tick works out how many blocks are due and renders them through the driver. The driver
 * offers exactly one such output device, already selected.
 */
#include "soundengine/null_output_device.h"

#include <chrono>

#include "soundengine/sound_engine.h"

namespace {
std::atomic<const engine::NullDeviceSink*> gSink{nullptr};

// After a stall longer than this, the device skips the missed time instead of rendering a burst.
constexpr int64_t kMaxCatchUpBlocks = 200;

int64_t NowNs()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

namespace engine {
// Only the pointer is stored, so the sink must outlive every tick that may use it. Null turns
// delivery off.
void SetNullDeviceSink(const NullDeviceSink* Sink) { gSink.store(Sink, std::memory_order_release); }
} // namespace engine

TNullOutputDevice::TNullOutputDevice(TSPDEvices* List) : TAudioDevice(List) {}

TNullOutputDevice::~TNullOutputDevice() { Close(); }

void TNullOutputDevice::Open()
{
    if (FOpen) Close();
    if (!FSelected || !FAudioOwner) return;
    const TWaveFormatEx& fmt = *FAudioOwner->GetFormat();
    FRate = FAudioOwner->Info->SampleRate;
    SetSampleRate(FRate, -1);
    // A block is about one millisecond of two-channel audio. At 48000 that is 48 frames and 96
    // samples, or 192 bytes in 16 bit; at 44100 it is 44 frames.
    FFramesPerBlock = FRate / 1000;
    FSamplesPerBlock = 2 * FFramesPerBlock;
    // Any width other than 8 or 32 is treated as 16 bit, matching the default branch in TimerTick.
    FBytesPerSample = fmt.wBitsPerSample == 8 ? 1 : (fmt.wBitsPerSample == 32 ? 4 : 2);
    FRenderBuffer.assign(std::size_t(FSamplesPerBlock), 0.0f);
    FConverted.assign(std::size_t(FSamplesPerBlock * FBytesPerSample), 0);
    FFramesDone = 0;
    FBlocksRendered.store(0, std::memory_order_relaxed);
    FStartNs = NowNs();
    // Set after the buffers, counters and start time, because a tick uses all of them once it sees
    // the device running.
    FRunning.store(true, std::memory_order_release);
    StartTimer();
    FOpen = true;
}

void TNullOutputDevice::Close()
{
    if (!FOpen) return;
    // Lowered first so that a new tick returns early. The buffers are cleared only after the timer
    // is stopped, since a tick writes to them.
    FRunning.store(false, std::memory_order_release);
    StopTimer();
    FRenderBuffer.clear();
    FConverted.clear();
    FOpen = false;
}

void TNullOutputDevice::TimerTick(const TMMTimerTick&)
{
    if (!Running()) return;
    TSPSoundEngine* engine = FOwner->Driver()->Engine();
    engine::OutputConversion conversion;
    if (engine) conversion = engine->OutputConversionSettings();
    const int64_t framesDue = (NowNs() - FStartNs) * FRate / 1000000000;
    // Only whole blocks are rendered and the rest stays due. Ten milliseconds at 44100 make 441
    // frames, so 10 blocks of 44 are rendered and 1 frame carries over to the next tick.
    int64_t blocks = (framesDue - FFramesDone) / FFramesPerBlock;
    if (blocks > kMaxCatchUpBlocks) {
        // Leaves exactly one block due, so after the loop has rendered it FFramesDone equals
        // framesDue.
        FFramesDone = framesDue - FFramesPerBlock;
        blocks = 1;
    }
    TWaveFormatEx* fmt = FAudioOwner->GetFormat();
    for (int64_t b = 0; b < blocks; ++b) {
        TSPAudioBlockRequest request{FRenderBuffer.data(), FSamplesPerBlock, 1, fmt};
        FOwner->Driver()->RenderOutput(&request);
        switch (FBytesPerSample) {
        case 1:
            engine::ConvertTo8Bit(FRenderBuffer.data(), FConverted.data(), FSamplesPerBlock);
            break;
        case 4:
            engine::ConvertTo32Bit(FRenderBuffer.data(), reinterpret_cast<int32_t*>(FConverted.data()),
                                   FSamplesPerBlock);
            break;
        default:
            engine::ConvertTo16Bit(FRenderBuffer.data(), reinterpret_cast<int16_t*>(FConverted.data()),
                                   FSamplesPerBlock, conversion, FNoise);
        }
        // The pointer is loaded anew for each block, so a sink set or removed during a tick takes
        // effect from the next block.
        if (const engine::NullDeviceSink* sink = gSink.load(std::memory_order_acquire); sink && sink->Proc)
            sink->Proc(sink->Data, FConverted.data(), int32_t(FConverted.size()));
        FFramesDone += FFramesPerBlock;
        FBlocksRendered.fetch_add(1, std::memory_order_relaxed);
    }
}

void TNullOutputDevices::Enumerate()
{
    auto device = std::make_unique<TNullOutputDevice>(this);
    device->SetIndex(0);
    // Open refuses a device that is not selected, so this one is chosen from the start.
    device->SetSelected(true);
    AddDevice(std::move(device));
}

TSPNullSoundDriver::TSPNullSoundDriver(TSPSoundEngine* Engine) : TSPAudioDriver(Engine) {}

TSPNullSoundDriver::~TSPNullSoundDriver() { FreeDevices(); }

void TSPNullSoundDriver::CreateDevices()
{
    if (FDevicesCreated) FreeDevices();
    FInput = engine::MakeInitialized<TNoAudioDevices>(this);
    FOutput = engine::MakeInitialized<TNullOutputDevices>(this);
    FDevicesCreated = true;
}

void TSPNullSoundDriver::FreeDevices()
{
    if (!FDevicesCreated) return;
    FInput.reset();
    FOutput.reset();
    FDevicesCreated = false;
}

void TSPNullSoundDriver::StartOutput()
{
    FOutputRunning = false;
    if (!FOutputWanted || !FOutput) return;
    FOutput->OpenAll();
    // Running only if a device really opened; otherwise StopOutput has nothing to close.
    FOutputRunning = FOutput->Opened();
}

void TSPNullSoundDriver::StopOutput()
{
    if (FOutputRunning && FOutput) FOutput->CloseAll();
    FOutputRunning = false;
}

void TSPNullSoundDriver::BuildPortTables()
{
    FreePortTables();
    if (FInput) FInput->FillPortTable(FInputPorts, FInputPortArray);
    if (FOutput) FOutput->FillPortTable(FOutputPorts, FOutputPortArray);
    FPortTablesBuilt = true;
}

bool TSPNullSoundDriver::SetOutputSampleRate(int32_t Rate)
{
    // An unsupported rate, or a driver without devices, is refused before anything changes.
    if (!FOutput || !FOutput->IsRateSupported(Rate)) return false;
    FOutput->SetSampleRate(Rate, -1);
    return true;
}
