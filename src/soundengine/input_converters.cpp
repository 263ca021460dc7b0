/*
 * Converts input blocks to interleaved stereo floats at one target rate and queues them in a ring
 * per port. On the input side WriteInput picks the port's converter, runs it and appends its
 * output record to the port's ring. The render side calls ReadPort, which copies without
 * consuming, and then Advance, which moves the read positions on. The two sides meet in the rings'
 * atomic samples and totals; Rebuild and Clear replace rings and converters without a lock, so
 * neither side may be at work then.
 */
#include "soundengine/input_converters.h"

#include <algorithm>
#include <cstring>

#include "foundation/conversions.h"

namespace {

constexpr int32_t kMaxDurationMs = 3000;
constexpr int32_t kRingLength = 64000;
constexpr int32_t kDefaultRate = 44100;

// 8-bit input is scaled by 1/256 and 16-bit by 1/32767, as the live-input path always did.
constexpr float k8BitScale = 1.0f / 256.0f;
constexpr float k16BitScale = 1.0f / 32767.0f;
constexpr float k32BitScale = 1.0f / 2147483648.0f;

} // namespace

// ---- converter ----

TDSPAudioConverter::TDSPAudioConverter() { CreatePrivateInfo(); }

TDSPAudioConverter::~TDSPAudioConverter() = default;

// SetInfo must have supplied the target format. The rate is set first because Allocate sizes the
// buffers from Info->SamplesPerMs.
void TDSPAudioConverter::Prepare()
{
    SetSampleRate(int32_t(FTargetFormat->nSamplesPerSec), -1);
    Allocate();
}

void TDSPAudioConverter::Allocate()
{
    FreeBuffers();
    // With 44 samples per ms, 2 channels and 3000 ms this gives 264000 floats, room for 132000
    // stereo frames.
    const std::size_t floats = std::size_t(Info->SamplesPerMs) * std::max<std::size_t>(FTargetFormat->nChannels, 1) *
                               std::size_t(FMaxDuration);
    FOutput.assign(floats, 0.0f);
    FLeft.assign(floats, 0.0f);
    FRight.assign(floats, 0.0f);
    // A count of 0 tells WriteInput that nothing has been converted yet.
    FOutputRecord = {FOutput.data(), 0, 0};
}

void TDSPAudioConverter::FreeBuffers()
{
    // An empty FOutput also makes Convert return early until the next Prepare.
    FOutput = {};
    FLeft = {};
    FRight = {};
    FOutputRecord = {};
}

// The result stays in FOutputRecord, which points into FOutput and holds until the next Convert or
// FreeBuffers. Sample counts are single floats over all channels, so a stereo block of 512 samples
// has 256 frames.
void TDSPAudioConverter::Convert(const TSPAudioInputBlock& Block)
{
    const TWaveFormatEx& fmt = *Block.Format;
    const int32_t channels = fmt.nChannels;
    const int32_t bits = fmt.wBitsPerSample;
    // Other depths and channel counts leave the previous block in place.
    if ((channels != 1 && channels != 2) || (bits != 8 && bits != 16 && bits != 32) || FOutput.empty()) return;
    const bool stereo = channels == 2;
    const int32_t capacity = int32_t(FOutput.size() / 2); // frames
    // A block beyond the buffers' size is cut, never written past them.
    const int32_t framesIn = std::min(Block.SampleCount / channels, capacity);
    float* out = FOutput.data();
    FPortIndex = Block.PortIndex;

    // Only the format tag tells 32-bit floats from 32-bit integers; any other tag sends the block
    // down the integer path.
    if (bits == 32 && fmt.wFormatTag == WAVE_FORMAT_IEEE_FLOAT) {
        // Float input is taken at its own rate.
        const float* in = static_cast<const float*>(Block.Buffer);
        if (stereo)
            std::memcpy(out, in, std::size_t(framesIn) * 2 * sizeof(float));
        else
            for (int32_t k = 0; k < framesIn; ++k)
                out[2 * k] = out[2 * k + 1] = in[k];
        FOutputRecord = {out, 2 * framesIn, 8 * framesIn};
        return;
    }

    // Integer input: scaled and split into left and right, then resampled linearly.
    float* left = FLeft.data();
    // For mono, right is the same buffer as left, so the resampler below writes equal channels
    // without a case of its own.
    float* right = stereo ? FRight.data() : left;
    const int32_t samples = framesIn * channels;
    for (int32_t i = 0; i < samples; ++i) {
        float v;
        if (bits == 8)
            v = float(int32_t(static_cast<const uint8_t*>(Block.Buffer)[i]) - 128) * k8BitScale;
        else if (bits == 16)
            v = float(static_cast<const int16_t*>(Block.Buffer)[i]) * k16BitScale;
        else // integer PCM in 32 bits: read as integers, not as floats
            v = float(double(static_cast<const int32_t*>(Block.Buffer)[i]) * double(k32BitScale));
        // A plain branch: GCC 12 with -fsanitize=shift drops the left store of a ?: lvalue.
        if (!stereo)
            left[i] = v;
        else if (i & 1)
            right[i >> 1] = v;
        else
            left[i >> 1] = v;
    }
    // From 22050 to 44100 the ratio is 2 and the step 0.5: 100 input frames become 200. Output
    // frame 3 sits at p = 1.5 and is the mean of input frames 1 and 2.
    const float ratio = float(FTargetFormat->nSamplesPerSec) / float(fmt.nSamplesPerSec);
    const float step = float(fmt.nSamplesPerSec) / float(FTargetFormat->nSamplesPerSec);
    const int32_t framesOut = std::min(RoundF(ratio * float(framesIn)), capacity);
    float p = 0.0f;
    for (int32_t k = 0; k < framesOut; ++k, p += step) {
        // Past the last input frame there is no neighbour to blend with, so that frame is held: at
        // p = 99.5 of 100 frames, i is 99 and f becomes 0. An empty block never gets here, as
        // framesOut is 0.
        int32_t i = std::min(int32_t(p), framesIn - 1);
        float f = p - float(i);
        if (i + 1 >= framesIn) f = 0.0f;
        const int32_t j = f == 0.0f ? i : i + 1;
        out[2 * k] = (1.0f - f) * left[i] + f * left[j];
        out[2 * k + 1] = (1.0f - f) * right[i] + f * right[j];
    }
    FOutputRecord = {out, 2 * framesOut, 8 * framesOut};
}

// ---- converter set ----

void TAudioInPortConverters::Setup(int32_t PortCount, int32_t Rate, int32_t Channels, int32_t Bits)
{
    Clear();
    // Filled before the loop, since Prepare reads it. The converters keep a pointer to this
    // member, so the set must stay at its address while they live.
    MakePCMWaveFormat(uint16_t(Channels), uint32_t(Rate), uint16_t(Bits), FTargetFormat);
    for (int32_t i = 0; i < PortCount; ++i) {
        auto c = std::make_unique<TDSPAudioConverter>();
        c->SetMaxDuration(kMaxDurationMs);
        c->SetInfo(&FTargetFormat);
        c->Prepare();
        FConverters.push_back(std::move(c));
    }
}

void TAudioInPortConverters::Clear() { FConverters.clear(); }

// ---- port rings ----

TCustomBuffer::TCustomBuffer(TCustomPortBuffers* Owner)
    : FOwner(Owner), FWritePosition(2 * Owner->Info->SamplesPerMs + 4),
      FRing(std::make_unique<std::atomic<float>[]>(std::size_t(Owner->RingLength()))), FRingLength(Owner->RingLength())
{
}

TCustomBuffer::~TCustomBuffer() = default;

// The write position belongs to the writer alone and needs no atomic. It starts 2 * SamplesPerMs +
// 4 samples ahead of the reader, 92 at 44 samples per ms.
void TCustomBuffer::Write(const TConverterOutput& Output)
{
    const int32_t length = FRingLength;
    int32_t w = FWritePosition;
    for (int32_t i = 0; i < Output.SampleCount; ++i) {
        FRing[std::size_t(w)].store(Output.Buffer[i], std::memory_order_relaxed);
        if (++w == length) w = 0;
    }
    FWritePosition = w;
    // The samples are in place before the reader can see the new total.
    FWritten.fetch_add(Output.SampleCount, std::memory_order_release);
    FHasData.store(true, std::memory_order_release);
}

void TCustomBuffer::Read(TSPAudioInputBlock& Block) const
{
    // The silence is sized by ByteCount but the copy below by SampleCount, so a caller has to fill
    // in both.
    if (!HasData()) {
        std::memset(Block.Buffer, 0, std::size_t(std::max(Block.ByteCount, 0)));
        return;
    }
    float* target = static_cast<float*>(Block.Buffer);
    const int32_t length = FRingLength;
    int32_t r = FReadPosition;
    for (int32_t i = 0; i < Block.SampleCount; ++i) {
        target[i] = FRing[std::size_t(r)].load(std::memory_order_relaxed);
        if (++r == length) r = 0;
    }
}

void TCustomBuffer::Advance(int32_t N)
{
    const int64_t read = FRead.load(std::memory_order_relaxed);
    // The reader must stay strictly behind the total. With 1000 written and 800 read, N = 200 is
    // refused and N = 100 moves on; after a refusal the next Read gives the same samples again.
    if (!HasData() || Written() <= read + N) return;
    FReadPosition += N;
    // One subtraction is enough as long as N is no more than the ring length.
    if (FReadPosition >= FRingLength) FReadPosition -= FRingLength;
    FRead.store(read + N, std::memory_order_relaxed);
}

TCustomPortBuffers::TCustomPortBuffers(TSoundEngineClient* Client) : FClient(Client)
{
    CreatePrivateInfo();
    const TSPPortTable* out = Client && Client->Ports ? Client->Ports->AudioOut : nullptr;
    // Without an output format the rings run at 44100. Rebuild keeps the rate set here and does
    // not look at the output ports again.
    const int32_t rate = out && out->Format ? int32_t(out->Format->nSamplesPerSec) : kDefaultRate;
    MakePCMWaveFormat(2, uint32_t(rate), 32, FFormat);
    SetSampleRate(rate, -1);
    Clear();
    Rebuild();
}

TCustomPortBuffers::~TCustomPortBuffers() = default;

void TCustomPortBuffers::Clear()
{
    FPorts.clear();
    FConverters.Clear();
    FPortCount = 0;
}

void TCustomPortBuffers::Rebuild()
{
    Clear();
    const TSPPortTable* in = FClient && FClient->Ports ? FClient->Ports->AudioIn : nullptr;
    FPortCount = in ? std::max(in->Count, 0) : 0;
    // Set before the rings are made: their constructor asks this object for the length.
    FRingLength = kRingLength;
    FByteSize = 4 * kRingLength;
    for (int32_t i = 0; i < FPortCount; ++i)
        FPorts.push_back(std::make_unique<TPortBuffer>(this));
    FConverters.Setup(FPortCount, Info->SampleRate, 2, 32);
}

void TCustomPortBuffers::WriteInput(const TSPAudioInputBlock& Block)
{
    if (Block.PortIndex < 0 || Block.PortIndex >= FPortCount) return;
    TDSPAudioConverter* converter = FConverters.Converter(Block.PortIndex);
    converter->Convert(Block);
    // Before the port's first converted block there is nothing to append.
    if (converter->Output().SampleCount > 0) FPorts[std::size_t(Block.PortIndex)]->Write(converter->Output());
}

void TCustomPortBuffers::ReadPort(TSPAudioInputBlock& Block)
{
    if (Block.PortIndex < 0 || Block.PortIndex >= FPortCount) return;
    FPorts[std::size_t(Block.PortIndex)]->Read(Block);
}

void TCustomPortBuffers::Advance(int32_t N)
{
    // Each ring decides for itself whether it can move, so a port without input does not hold up
    // the others.
    for (auto& p : FPorts)
        p->Advance(N);
}
