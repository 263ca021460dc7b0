/*
 * Tests the conversion of input blocks to stereo float and the per-port rings that carry input
 * from a writer to a reader. Each block brings its own wave format, which decides whether the
 * converter scales, widens, resamples or passes it on. In the ring tests WriteInput adds samples,
 * Advance moves the read position and ReadPort copies the block found there, so reading twice
 * without an Advance gives no progress.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "foundation/wave_format.h"
#include "soundengine/input_converters.h"

namespace {

TWaveFormatEx Format(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits)
{
    TWaveFormatEx f;
    MakeWaveFormatEx(tag, channels, rate, f, bits);
    return f;
}

// A converter for 44.1 kHz stereo float, as the port rings use it.
struct ConverterFixture {
    // The target is tagged PCM although the converted samples are floats. As an input format the
    // same tag with 32 bits means integers, as the s32 case shows.
    TWaveFormatEx target = Format(WAVE_FORMAT_PCM, 2, 44100, 32);
    TDSPAudioConverter converter;
    ConverterFixture()
    {
        converter.SetInfo(&target);
        converter.Prepare();
    }
    // The sample count covers all channels together, so 441 samples of 16 bits make 882 bytes. The
    // result refers to the converter's own output: check it before the next call, which may change
    // it.
    const TConverterOutput& Convert(const void* data, int32_t samples, const TWaveFormatEx& fmt)
    {
        TSPAudioInputBlock block{const_cast<void*>(data), samples, samples * fmt.wBitsPerSample / 8,
                                 const_cast<TWaveFormatEx*>(&fmt), 0};
        converter.Convert(block);
        return converter.Output();
    }
};

TEST(AudioConverter, IntegerSamplesScaleAsTheLiveInputAlwaysDid)
{
    ConverterFixture fx;
    const uint8_t u8[] = {255, 128, 0};
    const TConverterOutput& a = fx.Convert(u8, 3, Format(WAVE_FORMAT_PCM, 1, 44100, 8));
    ASSERT_EQ(a.SampleCount, 6);
    // 8-bit input is centred on 128 and divided by 256: (255 - 128) / 256 = 0.49609375, and 0
    // gives -0.5. Full scale therefore reaches only half.
    EXPECT_FLOAT_EQ(a.Buffer[0], 0.49609375f);
    EXPECT_FLOAT_EQ(a.Buffer[1], 0.49609375f) << "mono goes to both sides";
    EXPECT_FLOAT_EQ(a.Buffer[2], 0.0f);
    EXPECT_FLOAT_EQ(a.Buffer[4], -0.5f);

    const int16_t s16[] = {-32768, 32767};
    const TConverterOutput& b = fx.Convert(s16, 2, Format(WAVE_FORMAT_PCM, 2, 44100, 16));
    ASSERT_EQ(b.SampleCount, 2);
    // 16-bit input is divided by 32767, so the lowest value lands slightly below -1 and is not
    // clipped.
    EXPECT_FLOAT_EQ(b.Buffer[0], -32768.0f / 32767.0f);
    EXPECT_FLOAT_EQ(b.Buffer[1], 1.0f);

    // Integer PCM in 32 bits is read as integers; taken as floats it would be huge values.
    const int32_t s32[] = {INT32_MIN, 1 << 30};
    const TConverterOutput& c = fx.Convert(s32, 2, Format(WAVE_FORMAT_PCM, 2, 44100, 32));
    EXPECT_FLOAT_EQ(c.Buffer[0], -1.0f);
    EXPECT_FLOAT_EQ(c.Buffer[1], 0.5f);
}

TEST(AudioConverter, ResamplesIntegerInputToTheTargetRate)
{
    ConverterFixture fx;
    std::vector<int16_t> in(441);
    // The ramp rises by 70 per sample and ends at 440 * 70 = 30800, which still fits 16 bits; any
    // interpolated value is easy to predict.
    for (std::size_t i = 0; i < in.size(); ++i)
        in[i] = int16_t(i * 70);
    const TConverterOutput& out = fx.Convert(in.data(), 441, Format(WAVE_FORMAT_PCM, 1, 22050, 16));
    // 441 mono frames at 22050 Hz become 882 frames at 44100 Hz, hence 1764 stereo samples of 4
    // bytes each.
    EXPECT_EQ(out.SampleCount, 1764);
    EXPECT_EQ(out.ByteCount, 7056);
    EXPECT_FLOAT_EQ(out.Buffer[2], (0.5f * 0 + 0.5f * 70) / 32767.0f) << "half way between the first two";
    // Index 1762 is the left side of frame 881, at source position 440.5. There is no sample 441
    // to blend with.
    EXPECT_FLOAT_EQ(out.Buffer[1762], float(440 * 70) / 32767.0f) << "the last frame takes the last sample alone";
    EXPECT_FLOAT_EQ(out.Buffer[1763], out.Buffer[1762]);
}

TEST(AudioConverter, FloatInputPassesAtItsOwnRateAndOddFormatsRepeatTheLastBlock)
{
    ConverterFixture fx;
    const float in[] = {0.1f, -0.2f, 0.3f, -0.4f};
    // Float input skips resampling: 48 kHz data comes out bit for bit although the target rate is
    // 44.1 kHz.
    const TConverterOutput& out = fx.Convert(in, 4, Format(WAVE_FORMAT_IEEE_FLOAT, 2, 48000, 32));
    ASSERT_EQ(out.SampleCount, 4);
    EXPECT_EQ(std::memcmp(out.Buffer, in, sizeof in), 0);

    const uint8_t s24[] = {1, 2, 3, 4, 5, 6};
    // 24-bit input is not converted. The reference taken above still sees the converter's output,
    // which must hold the previous four floats.
    fx.Convert(s24, 2, Format(WAVE_FORMAT_PCM, 2, 44100, 24));
    EXPECT_EQ(out.SampleCount, 4);
    EXPECT_EQ(std::memcmp(out.Buffer, in, sizeof in), 0);
}

// A client whose engine publishes two input ports and a 44.1 kHz output.
struct PortsFixture {
    TWaveFormatEx outFormat = Format(WAVE_FORMAT_PCM, 2, 44100, 16);
    TSPPortInfo inPorts[2]{};
    TSPPortTable in{2, inPorts, nullptr, 0, 0, 1};
    TSPPortTable out{0, nullptr, &outFormat, 0, 0, 1};
    TSPPortTable none{};
    TSoundEnginePorts ports{&in, &out, &none, &none};
    TSoundEngineClient client{1, nullptr, &ports, nullptr, nullptr};
};

// The block borrows the vector's storage and the format, so both must outlive it and the vector
// must not be resized meanwhile. ReadPort writes into the same storage.
TSPAudioInputBlock FloatBlock(std::vector<float>& data, int32_t port, TWaveFormatEx& fmt)
{
    return {data.data(), int32_t(data.size()), int32_t(data.size() * 4), &fmt, port};
}

TEST(PortBuffers, SilentUntilInputThenRepeatingWhenInputStops)
{
    PortsFixture fx;
    TInPortBuffers buffers(&fx.client);
    ASSERT_EQ(buffers.PortCount(), 2);
    TWaveFormatEx f32 = Format(WAVE_FORMAT_IEEE_FLOAT, 2, 44100, 32);
    constexpr int32_t kBlock = 88; // one 1 ms stereo block
    const int32_t lead = 2 * 44 + 4;

    // The 9.0 filling shows whether ReadPort wrote silence or left the buffer untouched.
    std::vector<float> read(kBlock, 9.0f);
    TSPAudioInputBlock readBlock = FloatBlock(read, 0, f32);
    buffers.ReadPort(readBlock);
    EXPECT_EQ(read, std::vector<float>(kBlock, 0.0f));

    std::vector<float> unknown(kBlock, 9.0f);
    TSPAudioInputBlock unknownBlock = FloatBlock(unknown, 2, f32);
    buffers.ReadPort(unknownBlock);
    buffers.WriteInput(unknownBlock);
    EXPECT_EQ(unknown, std::vector<float>(kBlock, 9.0f)) << "a port beyond the table is left alone";

    std::vector<float> input(kBlock);
    for (int32_t b = 0; b < 4; ++b) {
        // Samples are numbered from 1, so a zero can only be silence and each value tells its
        // place in the stream.
        for (int32_t i = 0; i < kBlock; ++i)
            input[std::size_t(i)] = float(b * kBlock + i + 1);
        TSPAudioInputBlock w = FloatBlock(input, 0, f32);
        buffers.WriteInput(w);
    }
    // The reader trails the writer by one block and four samples.
    for (int32_t step = 0; step < 3; ++step)
        buffers.Advance(kBlock);
    buffers.ReadPort(readBlock);
    // After three advances the reader stands at 3 * 88 - 92 = 172 samples, where the value is 173.
    EXPECT_EQ(read[0], float(3 * kBlock - lead + 1));
    const std::vector<float> last = read;
    buffers.Advance(kBlock);
    buffers.ReadPort(readBlock);
    EXPECT_EQ(read, last) << "no more input: the same block again";
    // Each port has its own ring: four blocks written to port 0 leave port 1 without data.
    EXPECT_FALSE(buffers.Port(1)->HasData());
}

TEST(PortBuffers, WriterAndReaderOnTwoThreads)
{
    PortsFixture fx;
    TInPortBuffers buffers(&fx.client);
    TWaveFormatEx f32 = Format(WAVE_FORMAT_IEEE_FLOAT, 2, 44100, 32);
    constexpr int32_t kBlock = 88;
    constexpr int32_t kBlocks = 3000; // several trips round the ring
    // A flag is used in place of a fatal assertion, because returning before the join would
    // destroy a running thread object and end the program.
    std::atomic<bool> failed{false};
    std::thread writer([&] {
        std::vector<float> data(kBlock);
        for (int32_t b = 0; b < kBlocks; ++b) {
            // The largest value is below 264000, which a float holds exactly, so the reader's
            // check for steps of 1.0 is reliable.
            for (int32_t i = 0; i < kBlock; ++i)
                data[std::size_t(i)] = float(b * kBlock + i);
            TSPAudioInputBlock w = FloatBlock(data, 1, f32);
            buffers.WriteInput(w);
            // Input keeps a little ahead of the reader, as a device would.
            while (buffers.Port(1)->Written() - buffers.Port(1)->ReadTotal() > 20 * kBlock)
                std::this_thread::yield();
        }
    });
    std::vector<float> read(kBlock);
    TSPAudioInputBlock r = FloatBlock(read, 1, f32);
    int64_t advanced = 0;
    // The goal is two blocks short of what is written, because the reader trails the writer and
    // stops moving when input ends. Waiting for all 3000 would never finish.
    while (advanced < int64_t(kBlocks - 2) * kBlock) {
        buffers.ReadPort(r);
        // Every block read is a run of consecutive samples (after the silent lead-in).
        for (int32_t i = 1; i < kBlock; ++i)
            if (read[std::size_t(i - 1)] > 0.0f && read[std::size_t(i)] != read[std::size_t(i - 1)] + 1.0f)
                failed = true;
        // Advance may leave the position where it is, so progress is measured from the ring's own
        // total.
        const int64_t before = buffers.Port(1)->ReadTotal();
        buffers.Advance(kBlock);
        advanced += buffers.Port(1)->ReadTotal() - before;
        if (advanced == 0) std::this_thread::yield();
    }
    writer.join();
    EXPECT_FALSE(failed);
}

} // namespace
