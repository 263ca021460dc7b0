/*
 * Compares wave format records, the 44-byte file header, sample depth conversion, channel changes
 * and resampling with values written out by hand. Fmt builds the records and Convert runs one
 * buffer through ConvertSampleBits, so most depth cases fit on one line of little-endian bytes.
 * The last test converts a whole file and lets sox, an independent reader, judge the result; it
 * needs sox installed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "foundation/streams.h"
#include "foundation/wave_format.h"
#include "scripted_user_interface.h"
#include "require_tools.h"
#include "test_files.h"
#include "require_tools.h"

namespace {

TWaveFormatEx Fmt(uint16_t tag, uint16_t ch, uint32_t rate, uint16_t bits)
{
    TWaveFormatEx f;
    MakeWaveFormatEx(tag, ch, rate, f, bits);
    return f;
}

std::vector<uint8_t> Convert(const std::vector<uint8_t>& src, const TWaveFormatEx& from, const TWaveFormatEx& to)
{
    // The widest growth is 8 to 32 bits, one byte to four, so four times the source always holds
    // the result.
    std::vector<uint8_t> dst(src.size() * 4 + 8);
    // The return value is the number of bytes produced, so a conversion that is refused leaves an
    // empty vector.
    dst.resize(size_t(ConvertSampleBits(src.data(), dst.data(), from, int32_t(src.size()), to)));
    return dst;
}

TEST(WaveFormat, FormatRecordsAndHeader)
{
    TWaveFormatEx f;
    // Tag 3 asked for at 24 bits comes back as tag 1. The return value is the size of one frame, 2
    // channels * 3 bytes = 6, and 44100 * 6 gives the 264600 bytes per second.
    EXPECT_EQ(MakeWaveFormatEx(3, 2, 44100, f, 24), 6);
    EXPECT_EQ(f.wFormatTag, 1);
    EXPECT_EQ(f.nAvgBytesPerSec, 264600u);

    TWaveFormatEx g = f;
    // The block size takes no part in the comparison, while the sample rate does.
    g.nBlockAlign = 99;
    EXPECT_TRUE(SameWaveFormat(f, g));
    g.nSamplesPerSec = 48000;
    EXPECT_FALSE(SameWaveFormat(f, g));

    TMemoryStream s;
    ASSERT_TRUE(WriteWaveHeader(s, Fmt(1, 2, 44100, 16), 1000));
    const auto& b = s.Bytes();
    ASSERT_EQ(b.size(), 44u);
    uint32_t riff, data;
    // The length at offset 4 counts everything after its own first 8 bytes: 36 more header bytes +
    // 1000 of data = 1036. The one at offset 40 counts the data alone.
    std::memcpy(&riff, b.data() + 4, 4);
    std::memcpy(&data, b.data() + 40, 4);
    EXPECT_EQ(riff, 1036u);
    EXPECT_EQ(data, 1000u);
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(WaveFormatText(Fmt(1, 2, 44100, 16)), "16 bit stereo @ 44100 hz");
}

TEST(WaveFormat, SingleSampleRules)
{
    // The positive end is one step short of the negative one, 2^23 - 1 against -2^23, so 1.0 has
    // to be clipped. Values beyond full scale clip too and do not wrap round.
    EXPECT_EQ(FloatTo24Bit(1.0f), 8388607);
    EXPECT_EQ(FloatTo24Bit(-1.0f), -8388608);
    EXPECT_EQ(FloatTo32Bit(-2.0f), INT32_MIN);
    EXPECT_EQ(FloatTo32Bit(2.0f), INT32_MAX);
    EXPECT_EQ(BytesPerSample(32), 4);
    EXPECT_EQ(BytesPerSample(12), 4);
    EXPECT_EQ(BytesPerSample(24), 3);
    // The products are 0.1, 50 and 2. The first comes out as 1, the second as it is, and the third
    // is raised to the first argument, 6.
    EXPECT_EQ(ScaledLength(6, 0.001f, 100), 1);
    EXPECT_EQ(ScaledLength(6, 0.5f, 100), 50);
    EXPECT_EQ(ScaledLength(6, 0.02f, 100), 6);
    // Low byte first this is 0x800000, the lowest 24-bit value; without sign extension it would
    // read as +1.0.
    const uint8_t minus1[3] = {0x00, 0x00, 0x80};
    EXPECT_EQ(Read24BitSample(minus1), -1.0f);
}

TEST(WaveFormat, ConvertSampleBitsTable)
{
    const auto u8 = Fmt(1, 1, 8000, 8), s16 = Fmt(1, 1, 8000, 16), s24 = Fmt(1, 1, 8000, 24), s32 = Fmt(1, 1, 8000, 32),
               f32 = Fmt(3, 1, 8000, 32);
    auto asF = [](const std::vector<uint8_t>& v) {
        float f;
        std::memcpy(&f, v.data(), 4);
        return f;
    };
    auto asS16 = [](const std::vector<uint8_t>& v) { return int16_t(v[0] | v[1] << 8); };
    auto floatBytes = [](float f) {
        std::vector<uint8_t> v(4);
        std::memcpy(v.data(), &f, 4);
        return v;
    };
    // 8-bit samples are unsigned with silence at 128, so 0 is the negative end. 255 has to reach
    // exactly 1.0, not 127/128.
    EXPECT_EQ(asS16(Convert({0}, u8, s16)), -32768);
    EXPECT_EQ(asF(Convert({255}, u8, f32)), 1.0f);
    EXPECT_EQ(asS16(Convert(floatBytes(1.0f), f32, s16)), 32767);
    EXPECT_EQ(Convert(floatBytes(-1.0f), f32, u8)[0], 0);
    // A float cannot hold 2^31 - 1 exactly, so the result is held to a narrow range around 1.0.
    const float nearOne = asF(Convert({0xFF, 0xFF, 0xFF, 0x7F}, s32, f32));
    EXPECT_LT(nearOne, 1.0f + 1e-7f);
    EXPECT_GT(nearOne, 0.999999f);
    // 16 -> 8 truncates toward zero before the offset.
    EXPECT_EQ(Convert({0xFF, 0xFF}, s16, u8)[0], 128);
    // -32768 / 256 = -128, and the offset of 128 makes it 0. The -1 above divides to 0 and gives
    // 128, where a right shift would give 127.
    EXPECT_EQ(Convert({0x00, 0x80}, s16, u8)[0], 0);
    // 24 and 32-bit integers share one path: exact widening, rounding and clipping on narrowing.
    EXPECT_EQ(Convert({0x12, 0x34, 0x56}, s24, s32), (std::vector<uint8_t>{0x00, 0x12, 0x34, 0x56}));
    // 8388607 / 256 is just under 32768 and rounds up to it, so it must be clipped to 32767.
    EXPECT_EQ(asS16(Convert({0xFF, 0xFF, 0x7F}, s24, s16)), 32767);
    // 0x01800000 is 1.5 steps of 2^24; it rounds to 2, and the offset makes 130.
    EXPECT_EQ(Convert({0x00, 0x00, 0x80, 0x01}, s32, u8)[0], 130);
    EXPECT_EQ(Convert({0x00, 0x00, 0x00, 0x80}, s32, s24), (std::vector<uint8_t>{0x00, 0x00, 0x80}));
    // 24-bit round trip through float is exact.
    const std::vector<uint8_t> v24 = {0x12, 0x34, 0xF6, 0xFF, 0xFF, 0x7F};
    // A float carries 24 significant bits, enough for each 24-bit integer. One sample is negative
    // and the other is the largest positive value.
    EXPECT_EQ(Convert(Convert(v24, s24, f32), f32, s24), v24);
    // Unsupported depth and the byte count of whole samples.
    EXPECT_EQ(Convert({1, 2, 3}, Fmt(1, 1, 8000, 12), s16).size(), 0u);
    // Five bytes hold one whole 32-bit sample, which becomes one 16-bit sample; the fifth byte is
    // ignored.
    EXPECT_EQ(Convert({1, 2, 3, 4, 5}, s32, s16).size(), 2u);
}

TEST(WaveFormat, ChannelsAndResampling)
{
    // The stereo result replaces the mono input in the same buffer, so the buffer needs twice the
    // 4 bytes of input.
    std::vector<uint8_t> buf = {1, 0, 2, 0, 0, 0, 0, 0}, work(8);
    MonoToStereo(buf.data(), work.data(), 16, 4, 1);
    EXPECT_EQ(buf, (std::vector<uint8_t>{1, 0, 1, 0, 2, 0, 2, 0}));
    // The frames are (10, 20) and (-1, 3), with means 15 and 1. The mono samples end up packed at
    // the front of the buffer.
    std::vector<uint8_t> st = {10, 0, 20, 0, 0xFF, 0xFF, 0x03, 0x00};
    DownmixToMono(st.data(), 16, 1, 8);
    EXPECT_EQ(int16_t(st[0] | st[1] << 8), 15);
    EXPECT_EQ(int16_t(st[2] | st[3] << 8), 1);

    // Position 0 lies on the third of the six points and position 1 on the fourth.
    EXPECT_DOUBLE_EQ(Interpolate6Point(0, 1, 2, 3, 4, 5, 6), 3);
    EXPECT_NEAR(Interpolate6Point(1, 1, 2, 3, 4, 5, 6), 4, 1e-9);

    // Equal rates give back the input exactly.
    const TWaveFormatEx f = Fmt(1, 2, 44100, 16);
    // 400 bytes are 100 stereo frames of 4 bytes. Three more zeroed frames follow and stay out of
    // the comparison.
    std::vector<uint8_t> block(400 + 3 * 4);
    for (size_t i = 0; i < 400; ++i)
        block[i] = uint8_t(i * 37);
    const std::vector<uint8_t> input(block.begin(), block.begin() + 400);
    std::vector<uint8_t> w;
    TResampleState state;
    int32_t out = 0;
    ResampleBlock(block, w, 44100, out, state, 400, f);
    ASSERT_EQ(out, 400);
    EXPECT_EQ(std::vector<uint8_t>(block.begin(), block.begin() + 400), input);
}

// Writes a 16-bit file with sox and converts it; sox reads the result.
TEST(WaveFormat, ConvertWaveFileAgreesWithSox)
{
    TLV_NEED_TOOLS("sox");
    tlv_test::TempDir dir;
    const std::string src = dir.File("src.wav"), dst = dir.File("dst.wav");
    ASSERT_EQ(tlv_test::RunProgram({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", src, "synth", "0.5", "sine",
                                    "1000", "vol", "0.5"}),
              0);
    const auto in = tlv_test::ReadFileBytes(src);
    const TWaveFormatEx from = Fmt(1, 1, 44100, 16), to = Fmt(1, 2, 22050, 24);
    // 44 is the length of the header in front of the samples. Channels, rate and depth all change
    // in this one call.
    ASSERT_TRUE(ConvertWaveFile(src, dst, 44, int64_t(in.size()), from, to, false, false));
    EXPECT_TRUE(std::filesystem::exists(src)) << "the source stays in place";
    std::string info;
    ASSERT_EQ(tlv_test::RunProgram({"soxi", dst}, &info), 0);
    EXPECT_NE(info.find("Channels       : 2"), std::string::npos) << info;
    EXPECT_NE(info.find("Sample Rate    : 22050"), std::string::npos) << info;
    EXPECT_NE(info.find("24-bit"), std::string::npos) << info;
    // sox decodes the left channel: a 1 kHz tone at level 0.5, 0.5 s long.
    std::string raw;
    ASSERT_EQ(tlv_test::RunProgram({"sox", dst, "-t", "f32", "-", "remix", "1"}, &raw), 0);
    std::vector<float> x(raw.size() / 4);
    std::memcpy(x.data(), raw.data(), x.size() * 4);
    float peak = 0;
    int crossings = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        peak = std::max(peak, std::fabs(x[i]));
        crossings += i > 0 && (x[i - 1] < 0) != (x[i] < 0);
    }
    // Half a second at 22050 Hz is 11025 samples; a file with only its rate relabelled would still
    // have 22050.
    EXPECT_NEAR(double(x.size()), 11025.0, 2.0);
    EXPECT_NEAR(peak, 0.5, 0.01);
    // A sine changes sign twice per cycle, so crossings / 2 is the number of cycles, and dividing
    // by 0.5 s gives hertz.
    EXPECT_NEAR(crossings / 2.0 / 0.5, 1000.0, 10.0);

    // Nothing to convert: the destination is a copy and the source is kept.
    const std::string same = dir.File("same.wav");
    ASSERT_TRUE(ConvertWaveFile(src, same, 44, int64_t(in.size()), from, from, false, false));
    EXPECT_EQ(tlv_test::ReadFileBytes(same), in);
    EXPECT_TRUE(std::filesystem::exists(src));
}

} // namespace
