#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "dsp/dsp_control.h"
#include "foundation/wave_format.h"
#include "soundengine/sound_engine_types.h"

// The converted block: interleaved stereo floats at the target rate.
struct TConverterOutput {
    float* Buffer = nullptr;
    int32_t SampleCount = 0;
    int32_t ByteCount = 0;
};

// Turns one input block (8, 16 or 32 bits, mono or stereo, any rate) into 32-bit float stereo
// at the target rate.
class TDSPAudioConverter : public TDSPControl {
public:
    TDSPAudioConverter();
    ~TDSPAudioConverter() override;

    using TDSPControl::SetInfo;
    // Takes over the target format, shared by all converters of one set.
    void SetInfo(TWaveFormatEx* Target) { FTargetFormat = Target; }
    // Ms the buffers are sized for; set before Prepare.
    void SetMaxDuration(int32_t Ms) { FMaxDuration = Ms; }
    void Prepare();
    void Convert(const TSPAudioInputBlock& Block);
    void FreeBuffers();

    const TConverterOutput& Output() const { return FOutputRecord; }
    int32_t PortIndex() const { return FPortIndex; }

private:
    void Allocate();

    TWaveFormatEx* FTargetFormat = nullptr;
    int32_t FMaxDuration = 3000;
    std::vector<float> FOutput;
    std::vector<float> FLeft;
    std::vector<float> FRight;
    TConverterOutput FOutputRecord;
    int32_t FPortIndex = 0;
};

// One converter per input port, all with one target format.
class TAudioInPortConverters {
public:
    void Setup(int32_t PortCount, int32_t Rate, int32_t Channels, int32_t Bits);
    void Clear();

    int32_t Count() const { return int32_t(FConverters.size()); }
    TDSPAudioConverter* Converter(int32_t I) const { return FConverters[std::size_t(I)].get(); }
    const TWaveFormatEx& TargetFormat() const { return FTargetFormat; }

private:
    TWaveFormatEx FTargetFormat;
    std::vector<std::unique_ptr<TDSPAudioConverter>> FConverters;
};

class TCustomPortBuffers;

// The ring of one input port: input writes, the render thread reads and advances, without a
// lock. The totals are 64-bit, so the reader keeps up through sessions of any length.
class TCustomBuffer {
public:
    explicit TCustomBuffer(TCustomPortBuffers* Owner);
    virtual ~TCustomBuffer();

    // Input thread.
    void Write(const TConverterOutput& Output);
    // Render thread: the block's sample count from the read position, which stays; silence
    // before the first write.
    void Read(TSPAudioInputBlock& Block) const;
    // Render thread: moves on by N samples while input keeps ahead of the reader.
    void Advance(int32_t N);

    bool HasData() const { return FHasData.load(std::memory_order_acquire); }
    int64_t Written() const { return FWritten.load(std::memory_order_acquire); }
    // Test seam: tests read how many frames were taken out.
    int64_t ReadTotal() const { return FRead.load(std::memory_order_relaxed); }

private:
    TCustomPortBuffers* FOwner;
    std::atomic<bool> FHasData{false};
    std::atomic<int64_t> FWritten{0};
    std::atomic<int64_t> FRead{0}; // the reader's; atomic so that others may look
    int32_t FWritePosition;
    int32_t FReadPosition = 0;
    // A writer that laps the reader overwrites what is being read; relaxed atomics make that
    // a lost sample, not a data race.
    std::unique_ptr<std::atomic<float>[]> FRing;
    int32_t FRingLength;
};

class TPortBuffer : public TCustomBuffer {
public:
    using TCustomBuffer::TCustomBuffer;
};

// One ring per audio input port of a client, in float stereo at the engine's output rate.
class TCustomPortBuffers : public TDSPControl {
public:
    explicit TCustomPortBuffers(TSoundEngineClient* Client);
    ~TCustomPortBuffers() override;

    void Rebuild();
    void Clear();
    // Input thread: converts the block and appends it to its port's ring.
    void WriteInput(const TSPAudioInputBlock& Block);
    // Render thread: fills the block from its port's ring; a block of an unknown port stays.
    void ReadPort(TSPAudioInputBlock& Block);
    void Advance(int32_t N);

    int32_t PortCount() const { return FPortCount; }
    int32_t RingLength() const { return FRingLength; }
    TPortBuffer* Port(int32_t I) const { return FPorts[std::size_t(I)].get(); }
    const TWaveFormatEx& Format() const { return FFormat; }

private:
    TSoundEngineClient* FClient;
    TWaveFormatEx FFormat;
    int32_t FPortCount = 0;
    int32_t FRingLength = 0;
    int32_t FByteSize = 0;
    std::vector<std::unique_ptr<TPortBuffer>> FPorts;
    TAudioInPortConverters FConverters;
};

class TInPortBuffers : public TCustomPortBuffers {
public:
    using TCustomPortBuffers::TCustomPortBuffers;
};
