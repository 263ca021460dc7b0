/*
 * Moves audio between the engine and ALSA PCMs from periodic timer ticks. A playback tick turns
 * the frames the PCM has consumed into a debt of samples, renders that debt in 1 ms blocks into a
 * ring and writes whole chunks from it. A capture tick reads whole chunks and hands them to the
 * driver. A PCM that moves data without real time is paced by the monotonic clock instead. Opening
 * sets up PCM, buffers and counters before the timer starts, closing stops the timer before they
 * are released, and errors met in a tick go through Recover.
 */
#include "soundengine/alsa_devices.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "foundation/conversions.h"
#include "platform/dispatcher.h"
#include "platform/log.h"
#include "platform/user_interface.h"
#include "soundengine/media_errors.h"
#include "soundengine/sound_engine.h"

namespace {

// A stall longer than this (in ms of audio) is skipped rather than rendered in one burst.
constexpr int64_t kMaxCatchUpMs = 200;
// The ring holds at least this many blocks, so a late tick cannot overrun it.
constexpr int32_t kMinRingBlocks = 256;
// Spare samples behind the ring, so one block converts in one piece.
constexpr int32_t kRingSpare = 512;
// Silence written per call while priming.
constexpr int64_t kSilenceFrames = 4096;

int64_t NowNs()
{
    using namespace std::chrono;
    // The steady clock is not moved by changes of the system time, so pacing neither jumps nor
    // runs backwards.
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

// For a Value of 0 or more and a positive Step: 7 with step 2 gives 8, while 6 stays 6.
int32_t RoundUpTo(int32_t Value, int32_t Step) { return (Value + Step - 1) / Step * Step; }

} // namespace

namespace engine {

void AlsaClock::Start(int32_t Rate)
{
    FRate = Rate;
    FStartNs = NowNs();
}

int64_t AlsaClock::Due(int64_t& Done, int64_t MaxLag) const
{
    // Computed from the whole time since Start, so the fraction cut off here is not lost between
    // ticks: 1.5 ms at 44100 gives 66 frames, and the missing 0.15 counts in the next call.
    const int64_t due = (NowNs() - FStartNs) * FRate / 1000000000;
    // With 10000 frames due, 1000 done and a MaxLag of 8800, Done becomes 1200 and the caller
    // catches up by 8800 frames.
    if (due - Done > MaxLag) Done = due - MaxLag;
    return due;
}

} // namespace engine

// ---- common ----

TAlsaDevice::TAlsaDevice(TSPDEvices* List, const engine::AlsaPcmEntry* Entry, int32_t EnumNumber)
    : TAudioDevice(List), FHasEntry(Entry != nullptr), FEnumNumber(EnumNumber)
{
    // Copied, so the device does not depend on the caller's list of entries staying alive.
    if (Entry) FEntry = *Entry;
}

TAlsaDevice::~TAlsaDevice() = default;

std::string TAlsaDevice::GetName() { return FHasEntry ? FEntry.Description : "Default"; }

std::string TAlsaDevice::OpenFailureText(const std::string& Call, int32_t Code)
{
    return Call + " failed during initialization of " + (FHasEntry ? FEntry.Description : "Default Device") + ": " +
           AlsaErrorText(Code) + ".";
}

int32_t TAlsaDevice::BytesPerSample() const
{
    const uint16_t bits = FAudioOwner->GetFormat()->wBitsPerSample;
    // Widths other than 8 and 32 are handled as 16 bits. The PCM is opened with this size times 8,
    // so ring and PCM agree.
    return bits == 8 ? 1 : (bits == 32 ? 4 : 2);
}

int64_t TAlsaDevice::QueryAvail()
{
    // Taking the code also clears it, so an injected failure is seen by one tick only; 0 stands
    // for no injection.
    if (const int32_t injected = FInjected.exchange(0, std::memory_order_acq_rel)) return injected;
    return FPcm.Avail();
}

bool TAlsaDevice::Recover(int32_t Code)
{
    // A recovered PCM is prepared but not playing or capturing, hence the Restart. Restart can
    // fail and come back here, which may clear FRunning, so the answer is Running() and not simply
    // true.
    if ((Code == -EPIPE || Code == -ESTRPIPE) && FPcm.Recover(Code) >= 0) {
        FXruns.fetch_add(1, std::memory_order_relaxed);
        Restart();
        return Running();
    }
    // Gone (unplugged, or the server went away): stop here and let the engine replace it.
    FRunning.store(false, std::memory_order_release);
    // The exchange lets the loss be announced once per opening; Open resets the flag.
    if (!FLostReported.exchange(true)) AnnounceLoss();
    return false;
}

// ---- output ----

TAlsaOutDevice::~TAlsaOutDevice() { Close(); }

void TAlsaOutDevice::AnnounceLoss()
{
    // The engine puts the null device in its place and tells its clients, once.
    ReportLost();
}

void TAlsaOutDevice::Open()
{
    if (FOpen) Close();
    if (!FSelected || !FAudioOwner) return;
    TSPAudioDevices& list = *FAudioOwner;
    const TWaveFormatEx& fmt = *list.GetFormat();
    const int32_t rate = list.Info->SampleRate;
    SetSampleRate(rate, -1);
    // Any channel count other than 1 is opened as stereo.
    FChannels = fmt.nChannels == 1 ? 1 : 2;
    FBytes = BytesPerSample();
    // Whole frames only: 44100 gives 44 frames, or 88 samples in stereo. The debt is counted in
    // samples, so this rounding changes the block length and not the playback speed.
    FFramesPerBlock = rate / 1000;
    FDeviceSamplesPerBlock = FFramesPerBlock * FChannels;
    // Sizes and ring indexes are in samples, not frames. Rounding to the channel count keeps a
    // chunk from ending in the middle of a frame.
    FChunkSamples = RoundUpTo(std::max(list.BufferSize(), 1), FChannels);
    FChunkBytes = FChunkSamples * FBytes;
    const int32_t wanted = RoundUpTo(std::max(list.BufferSize() * list.BufferCount(), FChunkSamples), FChannels);
    // The PCM is asked for the wanted size, while the ring may be larger: at 44100 in stereo it
    // has at least 88 * 256 = 22528 samples.
    FRingSamples = std::max(wanted, FDeviceSamplesPerBlock * kMinRingBlocks);
    FRing.assign(std::size_t(FRingSamples + std::max(kRingSpare, FDeviceSamplesPerBlock)) * std::size_t(FBytes), 0);
    // Rendering is in stereo even for a mono device; FMonoBuffer takes the mixed result.
    FRenderBuffer.assign(std::size_t(2 * FFramesPerBlock), 0.0f);
    FMonoBuffer.assign(std::size_t(FFramesPerBlock), 0.0f);
    // Unsigned 8-bit samples have their zero level at 0x80; the wider formats are signed and use
    // 0.
    FSilence.assign(std::size_t(kSilenceFrames * FChannels * FBytes), FBytes == 1 ? 0x80 : 0);
    FWriteIndex = FReadIndex = FPending = 0;

    std::string failed;
    const engine::AlsaPcmSetup setup{uint32_t(rate), uint16_t(FChannels), uint16_t(FBytes * 8), wanted / FChannels};
    if (const int32_t err = FPcm.Open(PcmName(), false, setup, failed); err < 0) {
        // No box: the list's null device keeps the clock running and the programs say that
        // nothing is heard.
        plat::LogLine("No sound output: " + OpenFailureText(failed, err));
        FRing.clear();
        FRenderBuffer.clear();
        return;
    }
    const int64_t frames = FPcm.BufferFrames();
    // The latency in chunks, converted to frames and capped at three quarters of the PCM's real
    // buffer, so room is left for writing. 290 chunks of 6 stereo samples make 870 frames, but a
    // PCM of 1024 frames gets 768.
    FPrimeFrames = std::clamp<int64_t>(int64_t(list.LatencyBuffers()) * FChunkSamples / FChannels, 1,
                                       std::max<int64_t>(frames - frames / 4, 1));
    FWritten = Prime();
    // A PCM that swallowed the whole prime at once plays nothing in real time.
    FPaced = FPcm.Avail() < frames;
    if (const int32_t err = FPcm.Start(); err < 0) {
        plat::LogLine("No sound output: " + OpenFailureText("snd_pcm_start", err));
        FPcm.Close();
        return;
    }
    const int64_t delay = FPaced ? FPcm.Delay() : -1;
    // Only a paced PCM has a meaningful queue to measure. Otherwise, or when the query fails, the
    // configured latency is reported.
    FLatencyMs = delay >= 0 ? RoundF(float(delay) * 1000.0f / float(rate)) : list.GetLatencyMs();
    FConsumed = 0;
    FDebt = 0;
    FClock.Start(rate);
    FBlocksRendered.store(0, std::memory_order_relaxed);
    FLostReported = false;
    // Set before the timer starts, because a tick returns at once while the device is not running.
    // The counters and the clock the tick reads are ready by now.
    FRunning.store(true, std::memory_order_release);
    StartTimer();
    FOpen = true;
}

void TAlsaOutDevice::Close()
{
    if (!FOpen) return;
    // Cleared first so that a tick still to come does nothing, then the timer is stopped, and only
    // then are the PCM and the ring released.
    FRunning.store(false, std::memory_order_release);
    StopTimer();
    FPcm.Close();
    FRing.clear();
    FRenderBuffer.clear();
    FOpen = false;
}

int64_t TAlsaOutDevice::Prime()
{
    // Counts what the PCM accepted, since a full or failing PCM ends the loop early. 10000 frames
    // go out as 4096, 4096 and 1808.
    int64_t done = 0;
    while (done < FPrimeFrames) {
        const int64_t n = FPcm.Write(FSilence.data(), std::min(kSilenceFrames, FPrimeFrames - done));
        if (n <= 0) break;
        done += n;
    }
    return done;
}

void TAlsaOutDevice::Restart()
{
    // The frame counters begin again with the new stream. FDebt and the samples pending in the
    // ring are kept, so audio already rendered follows the fresh silence.
    FWritten = Prime();
    FConsumed = 0;
    FClock.Start(Info->SampleRate);
    if (const int32_t err = FPcm.Start(); err < 0) Recover(err);
}

void TAlsaOutDevice::TimerTick(const TMMTimerTick&)
{
    if (!Running()) return;
    const int64_t avail = QueryAvail();
    if (avail < 0) {
        Recover(int32_t(avail));
        return;
    }
    int64_t consumed;
    // What is still queued is the buffer size less the free frames; the rest of what was written
    // has been consumed. With 870 written, a buffer of 2048 and 1266 free, 782 are queued and 88
    // consumed.
    if (FPaced)
        consumed = FWritten - (FPcm.BufferFrames() - avail);
    else
        consumed = FClock.Due(FConsumed, kMaxCatchUpMs * FFramesPerBlock);
    // A reading that has not advanced adds nothing. Due may have raised FConsumed itself, and the
    // frames skipped that way never enter the debt.
    if (consumed > FConsumed) {
        FDebt += (consumed - FConsumed) * FChannels;
        FConsumed = consumed;
    }
    const int64_t room = (FRingSamples - FPending) / FDeviceSamplesPerBlock;
    // Blocks that find no room stay in the debt, as does a remainder below one block: 100 samples
    // owed with blocks of 88 render one block and leave 12.
    const int64_t blocks = std::min(FDebt / FDeviceSamplesPerBlock, room);
    RenderBlocks(blocks);
    FDebt -= blocks * FDeviceSamplesPerBlock;
    WritePending();
}

// The caller limits Blocks to the free room in the ring; nothing here checks that unwritten
// samples are not overwritten.
void TAlsaOutDevice::RenderBlocks(int64_t Blocks)
{
    // Read once per call, so all blocks of a tick are converted with the same settings.
    TSPSoundEngine* engine = FOwner->Driver()->Engine();
    const engine::OutputConversion conversion =
        engine ? engine->OutputConversionSettings() : engine::OutputConversion{};
    TWaveFormatEx* fmt = FAudioOwner->GetFormat();
    const int32_t n = FDeviceSamplesPerBlock;
    for (int64_t b = 0; b < Blocks; ++b) {
        TSPAudioBlockRequest request{FRenderBuffer.data(), 2 * FFramesPerBlock, 1, fmt};
        FOwner->Driver()->RenderOutput(&request);
        const float* source = FRenderBuffer.data();
        // Averaging keeps the mix within the range of its inputs: 0.8 left and 0.2 right give 0.5.
        if (FChannels == 1) {
            for (int32_t i = 0; i < FFramesPerBlock; ++i)
                FMonoBuffer[std::size_t(i)] = (source[2 * i] + source[2 * i + 1]) * 0.5f;
            source = FMonoBuffer.data();
        }
        uint8_t* target = &FRing[std::size_t(FWriteIndex * FBytes)];
        switch (FBytes) {
        case 1:
            engine::ConvertTo8Bit(source, target, n);
            break;
        case 4:
            engine::ConvertTo32Bit(source, reinterpret_cast<int32_t*>(target), n);
            break;
        default:
            engine::ConvertTo16Bit(source, reinterpret_cast<int16_t*>(target), n, conversion, FNoise);
        }
        // What ran into the spare samples belongs at the ring's start.
        const int32_t over = FWriteIndex + n - FRingSamples;
        // With a ring of 24000 samples and blocks of 88, a block at 23936 runs over by 24. Those
        // 24 are copied to the front and the write index becomes 24.
        if (over > 0) std::memcpy(FRing.data(), &FRing[std::size_t(FRingSamples * FBytes)], std::size_t(over * FBytes));
        FWriteIndex += n;
        if (FWriteIndex >= FRingSamples) FWriteIndex -= FRingSamples;
        FPending += n;
        FBlocksRendered.fetch_add(1, std::memory_order_relaxed);
    }
}

bool TAlsaOutDevice::WritePending()
{
    // Only whole chunks are written: with 100 samples pending and chunks of 6, 96 go out and 4
    // wait for more.
    int32_t whole = FPending / FChunkSamples * FChunkSamples;
    while (whole > 0) {
        // A write needs contiguous memory, so it stops at the ring's end and the loop continues
        // from the start.
        const int32_t part = std::min(whole, FRingSamples - FReadIndex);
        const int64_t frames = part / FChannels;
        const int64_t n = FPcm.Write(&FRing[std::size_t(FReadIndex * FBytes)], frames);
        // The failed samples have not left the ring, so after a successful restart a later tick
        // writes them.
        if (n < 0) return Recover(int32_t(n));
        const int32_t samples = int32_t(n) * FChannels;
        FWritten += n;
        FReadIndex += samples;
        if (FReadIndex >= FRingSamples) FReadIndex -= FRingSamples;
        FPending -= samples;
        whole -= samples;
        if (n < frames) break; // no room now; the rest goes at the next tick
    }
    return true;
}

// ---- input ----

TAlsaInDevice::~TAlsaInDevice() { Close(); }

void TAlsaInDevice::AnnounceLoss()
{
    // Capture has no substitute device to fall back on here, so the user is told directly.
    ShowErrorMessage("The audio input device \"" + GetName() +
                     "\" stopped working. Choose another device in the audio settings.");
}

void TAlsaInDevice::Open()
{
    if (FOpen) Close();
    if (!FSelected || !FAudioOwner) return;
    TSPAudioDevices& list = *FAudioOwner;
    const TWaveFormatEx& fmt = *list.GetFormat();
    FChannels = fmt.nChannels == 1 ? 1 : 2;
    FBytes = BytesPerSample();
    FChunkSamples = RoundUpTo(std::max(list.BufferSize(), 1), FChannels);
    FChunkBytes = FChunkSamples * FBytes;
    // At least two chunks, so one can be read while the next is being captured.
    FRingSamples = RoundUpTo(std::max(list.BufferSize() * list.BufferCount(), 2 * FChunkSamples), FChannels);
    // Bytes of captured audio that must be exceeded before a tick reads; a negative setting counts
    // as 0.
    FThresholdBytes = int64_t(FChunkBytes) * std::max(list.LatencyBuffers(), 0);
    // 100 blocks of the device's own 1 ms, or one chunk when that is larger.
    const int32_t readSamples = std::max(100 * 2 * Info->SamplesPerMs, FChunkSamples);
    FReadBuffer.assign(std::size_t(readSamples * FBytes), 0);

    const int32_t rate = int32_t(fmt.nSamplesPerSec);
    std::string failed;
    const engine::AlsaPcmSetup setup{uint32_t(rate), uint16_t(FChannels), uint16_t(FBytes * 8),
                                     FRingSamples / FChannels};
    int32_t err = FPcm.Open(PcmName(), true, setup, failed);
    if (err >= 0) {
        failed = "snd_pcm_start";
        err = FPcm.Start();
    }
    // Covers a failed open and a failed start alike; after a failed start the PCM is still open
    // and has to be closed.
    if (err < 0) {
        ShowErrorMessage(std::string(kNoInputDeviceText) + "\n\n" + OpenFailureText(failed, err));
        FPcm.Close();
        FReadBuffer.clear();
        return;
    }
    // A PCM that has its whole buffer ready at the start delivers without real time.
    FPaced = FPcm.Avail() < FPcm.BufferFrames();
    FReadFrames = 0;
    FPartialFrames = 0;
    FClock.Start(rate);
    FLostReported = false;
    FRunning.store(true, std::memory_order_release);
    StartTimer();
    FOpen = true;
}

void TAlsaInDevice::Close()
{
    if (!FOpen) return;
    FRunning.store(false, std::memory_order_release);
    StopTimer();
    FPcm.Close();
    FReadBuffer.clear();
    FOpen = false;
}

void TAlsaInDevice::Restart()
{
    // A chunk begun before the failure is dropped, so audio from both sides of the gap is not
    // joined in one chunk.
    FReadFrames = 0;
    FPartialFrames = 0;
    FClock.Start(int32_t(FAudioOwner->GetFormat()->nSamplesPerSec));
    if (const int32_t err = FPcm.Start(); err < 0) Recover(err);
}

void TAlsaInDevice::TimerTick(const TMMTimerTick&)
{
    if (!Running()) return;
    const int64_t avail = QueryAvail();
    if (avail < 0) {
        Recover(int32_t(avail));
        return;
    }
    int64_t ready = avail;
    if (!FPaced) {
        const int64_t rate = FAudioOwner->GetFormat()->nSamplesPerSec;
        // Due may move FReadFrames up, so it has to run before the subtraction. At 44100 the limit
        // is 8820: with 10000 due and 500 read, FReadFrames becomes 1180 and at most 8820 are
        // taken.
        const int64_t due = FClock.Due(FReadFrames, kMaxCatchUpMs * rate / 1000);
        ready = std::min(avail, due - FReadFrames);
    }
    const int64_t frameBytes = FChannels * FBytes;
    int64_t pending = ready * frameBytes;
    const int64_t chunkFrames = FChunkSamples / FChannels;
    TWaveFormatEx* fmt = FAudioOwner->GetFormat();
    uint8_t* buffer = FReadBuffer.data();
    // Only whole chunks go out, always leaving the threshold behind in the PCM.
    while (pending > FThresholdBytes && pending + FPartialFrames * frameBytes >= FChunkBytes) {
        // Appends to the chunk begun earlier and asks only for what is missing: with 1 of 3 frames
        // present, it reads 2 behind the first.
        const int64_t n = FPcm.Read(buffer + FPartialFrames * frameBytes, chunkFrames - FPartialFrames);
        if (n < 0) {
            Recover(int32_t(n));
            return;
        }
        FPartialFrames += n;
        FReadFrames += n;
        pending -= n * frameBytes;
        // Also ends the loop when the PCM had nothing to give, since Read answers 0 then.
        if (FPartialFrames < chunkFrames) return; // the rest of the chunk comes with the next tick
        FPartialFrames = 0;
        // The block points into FReadBuffer, which the next read overwrites.
        TSPAudioInputBlock block{buffer, FChunkSamples, FChunkBytes, fmt, PortIndex()};
        FOwner->Driver()->DeliverInput(&block);
        FChunks.fetch_add(1, std::memory_order_relaxed);
    }
}
