/*
 * Checks MP3 header parsing on single 32-bit values, then the frame search on streams in memory,
 * and last the tag and duration of files encoded by lame. The last test needs sox and lame.
 */
#include <gtest/gtest.h>

#include "audiofiles/mp3_frame_header.h"
#include "require_tools.h"
#include "support/audio_fixtures.h"
#include "require_tools.h"

using namespace tlv_test;

namespace {

TEST(Mp3FrameHeader, HeaderCases)
{
    struct Case {
        uint32_t h;
        bool valid;
        int rate, kbps, length;
    };
    // A Layer III frame is 144 * bit rate / sample rate bytes, rounded down: 144 * 128000 / 44100
    // gives 417, and padding adds one. MPEG-2 halves the factor: 72 * 96000 / 22050 gives 313.
    const Case cases[] = {
        {0xFFFB9064, true, 44100, 128, 417}, // MPEG-1 Layer III
        {0xFFFB9264, true, 44100, 128, 418}, // with padding
        {0xFFEB9064, false, 0, 0, 0},        // version bits 01
        {0xFFFB9C64, false, 0, 128, 0},      // sample-rate index 3
        {0xFFFBF064, false, 44100, 0, 0},    // bit-rate index 15
        {0xFFF3A064, true, 22050, 96, 313},  // MPEG-2 Layer III
        {0x7FFB9064, false, 0, 0, 0},        // no sync
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.h);
        TMp3FrameHeader h;
        EXPECT_EQ(ParseFrameHeader(c.h, h), c.valid);
        EXPECT_EQ(h.SampleRate, c.rate);
        EXPECT_EQ(h.BitRate, c.kbps);
        // The length counts just for a valid header; for a rejected one the value is compared with
        // itself.
        EXPECT_EQ(h.FrameLength, c.valid ? c.length : h.FrameLength);
    }
}

TEST(Mp3FrameHeader, FindFrameNeedsAConfirmingHeader)
{
    std::vector<uint8_t> bytes(3000, 0);
    auto put = [&](size_t at) {
        const uint8_t h[4] = {0xFF, 0xFB, 0x90, 0x64};
        std::copy(h, h + 4, bytes.begin() + long(at));
    };
    put(10);  // lone header
    put(500); // confirmed by the next one 417 bytes later
    put(500 + 417);
    TMemoryStream s(bytes);
    TMp3FrameHeader h;
    ASSERT_TRUE(FindFrame(s, 4096, h));
    EXPECT_EQ(h.Position, 500);

    // Two headers back to back confirm nothing: the first asks for another 417 bytes on, far past
    // the end of these eight.
    TMemoryStream tiny(std::vector<uint8_t>{0xFF, 0xFB, 0x90, 0x64, 0xFF, 0xFB, 0x90, 0x64});
    EXPECT_FALSE(FindFrame(tiny, 4096, h));
}

TEST(Mp3FrameHeader, GenreNames)
{
    EXPECT_EQ(Id3GenreName(17), "Rock");
    EXPECT_EQ(Id3GenreName(40), "Altern Rock");
    EXPECT_EQ(Id3GenreName(80), "Unknown");
    EXPECT_EQ(Id3GenreName(200), "Invalid Genre Number");
}

TEST(Mp3FrameHeader, TagAndDurationFromLameFile)
{
    TLV_NEED_TOOLS("sox", "lame");
    TempDir dir;
    const std::string wav = dir.File("in.wav"), mp3 = dir.File("in.mp3"), plain = dir.File("plain.mp3");
    MakeToneFile(wav, {"-r", "44100", "-c", "2", "-b", "16"}, 4.0);
    MustRun({"lame", "--quiet", "--cbr", "-b", "128", "--id3v1-only", "--tt", "Song", "--tg", "Rock", wav, mp3});
    MustRun({"lame", "--quiet", "--cbr", "-b", "128", "-t", wav, plain});
    bool found = false;
    TMp3Info info;
    ReadMp3Info(mp3, found, info);
    ASSERT_TRUE(found);
    EXPECT_TRUE(info.HasTag);
    EXPECT_EQ(info.Title, "Song");
    EXPECT_EQ(Id3GenreName(info.GenreIndex), "Rock");
    EXPECT_EQ(info.Header.BitRate, 128);
    // 128 kbit/s is 128 bits per millisecond, so bytes * 8 / 128 gives milliseconds. The 128
    // subtracted is the size in bytes of the ID3v1 tag at the end.
    EXPECT_EQ(info.Duration, (info.FileSize - info.Header.Position - 128) * 8 / 128);
    EXPECT_NEAR(info.Duration, 4000, 120); // encoder delay and padding

    // The same info is passed again, so the tag flag and genre from the first file must not
    // survive this call.
    ReadMp3Info(plain, found, info);
    ASSERT_TRUE(found);
    EXPECT_FALSE(info.HasTag);
    EXPECT_EQ(Id3GenreName(info.GenreIndex), "Unknown");
    EXPECT_EQ(info.Duration, (info.FileSize - info.Header.Position) * 8 / 128);
}

} // namespace
