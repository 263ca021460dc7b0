#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "audiofiles/audio_file_info.h"
#include "audiofiles/compressed_readers.h"
#include "scripted_user_interface.h"
#include "require_tools.h"
#include "support/audio_fixtures.h"
#include "support/wav_builder.h"

using namespace tlv_test;
using audiostream::kOggParallelFrames;
using audiostream::kOggSpanFrames;

namespace {

std::vector<int16_t> DecodeShorts(const std::string& path, const std::string& work)
{
    TAudioFileInfo info;
    info.OpenFile(path);
    EXPECT_TRUE(info.Valid);
    EXPECT_TRUE(info.DecodeToFile(work, 16));
    const auto b = ReadFileBytes(work);
    return AsShorts(std::string(b.begin(), b.end()));
}

TEST(CompressedReaders, Mp3MatchesMpg123)
{
    TLV_NEED_TOOLS("sox", "lame", "mpg123");
    TempDir dir;
    const std::string wav = dir.File("in.wav"), mp3 = dir.File("in.mp3");
    MakeToneFile(wav, {"-r", "44100", "-c", "2", "-b", "16"}, 1.0);
    MustRun({"lame", "--quiet", "-b", "128", wav, mp3});
    const auto ours = DecodeShorts(mp3, dir.File("w.raw"));
    const auto ref = AsShorts(MustRun({"mpg123", "-q", "-s", mp3}));
    ASSERT_FALSE(ref.empty());
    EXPECT_EQ(ours, ref);

    // With bits 32 the stored format stays 16-bit PCM and the work file is float.
    TAudioFileInfo info;
    info.OpenFile(mp3);
    EXPECT_EQ(info.DataBytes, 0u);
    ASSERT_TRUE(info.DecodeToFile(dir.File("f.raw"), 32));
    EXPECT_EQ(info.FileFormat.wBitsPerSample, 16);
    EXPECT_EQ(info.WaveFormat.wFormatTag, WAVE_FORMAT_IEEE_FLOAT);
    EXPECT_EQ(info.DataBytes, ref.size() * 4);
}

// The encoder's delay and padding are not part of the sound: an MP3 opens exactly as long as the
// WAV it was made from, and as the reference decoder writes it.
TEST(CompressedReaders, Mp3LengthEqualsTheSource)
{
    TLV_NEED_TOOLS("lame", "mpg123");
    struct Case {
        uint32_t rate;
        uint16_t channels;
        int64_t frames;
        std::vector<std::string> lameOptions;
    };
    const Case cases[] = {
        {44100, 2, 441000, {}},
        {44100, 1, 44101, {"-b", "64", "--tt", "Tagged"}}, // an ID3v1 tag after the audio
        {48000, 2, 96000, {"-V", "4"}},
        {22050, 1, 30000, {"-b", "64"}}, // MPEG-2: other frame size and delay
    };
    TempDir dir;
    const std::string wav = dir.File("in.wav"), mp3 = dir.File("in.mp3"), ref = dir.File("ref.wav");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.channels) + " ch, " +
                     std::to_string(c.frames) + " frames");
        std::vector<int16_t> samples(size_t(c.frames) * c.channels);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = int16_t(8000.0 * std::sin(double(i / c.channels) * 0.0627));
        WriteFileBytes(wav, WavBuilder()
                                .Chunk("fmt ", WavBuilder::Fmt(1, c.channels, c.rate, 16))
                                .Chunk("data", WavBuilder::Pcm16(samples))
                                .Build());
        std::vector<std::string> lame = {"lame", "--quiet"};
        lame.insert(lame.end(), c.lameOptions.begin(), c.lameOptions.end());
        lame.insert(lame.end(), {wav, mp3});
        MustRun(lame);

        TAudioFileInfo info;
        info.OpenFile(mp3);
        ASSERT_TRUE(info.Valid);
        ASSERT_TRUE(info.DecodeToFile(dir.File("w.raw"), 16));
        EXPECT_EQ(info.FrameCount, uint32_t(c.frames));

        MustRun({"mpg123", "-q", "-w", ref, mp3});
        TAudioFileInfo reference;
        reference.OpenFile(ref);
        ASSERT_TRUE(reference.Valid);
        EXPECT_EQ(info.FrameCount, reference.FrameCount);
    }
}

TEST(CompressedReaders, Mp3AfterLargeId3v2Tag)
{
    TLV_NEED_TOOLS("sox", "lame", "mpg123");
    TempDir dir;
    const std::string wav = dir.File("in.wav"), mp3 = dir.File("in.mp3"), tagged = dir.File("tagged.mp3");
    MakeToneFile(wav, {"-r", "44100", "-c", "1", "-b", "16"}, 0.5);
    MustRun({"lame", "--quiet", "-b", "64", wav, mp3});
    // An ID3v2.3 tag with a 10000-byte padded body in front of the audio.
    std::vector<uint8_t> file = {'I', 'D', '3', 3, 0, 0, 0, 0, 0x4E, 0x10};
    file.resize(10 + 10000, 0);
    const auto audio = ReadFileBytes(mp3);
    file.insert(file.end(), audio.begin(), audio.end());
    WriteFileBytes(tagged, file);
    EXPECT_EQ(DecodeShorts(tagged, dir.File("w.raw")), AsShorts(MustRun({"mpg123", "-q", "-s", mp3})));
}

TEST(CompressedReaders, OggMatchesOggdec)
{
    TLV_NEED_TOOLS("sox", "oggenc", "oggdec");
    TempDir dir;
    const std::string wav = dir.File("in.wav"), ogg = dir.File("in.ogg");
    MakeToneFile(wav, {"-r", "44100", "-c", "2", "-b", "16"}, 1.0);
    MustRun({"oggenc", "-Q", "-G", "Rock", "-t", "Tone", wav, "-o", ogg});
    const auto ref = AsShorts(MustRun({"oggdec", "-Q", "-R", "-b", "16", "-o", "-", ogg}));
    EXPECT_EQ(DecodeShorts(ogg, dir.File("w.raw")), ref);
    audiostream::TOGGFile r;
    ASSERT_GT(r.Open(ogg), 0);
    EXPECT_EQ(r.Info.Title, "Tone");
    EXPECT_EQ(r.Info.Genre, "Rock");
    EXPECT_NEAR(r.Info.Duration, 1000, 2);
}

// Everything a serial reader gives, read value by value from the start.
std::vector<int16_t> StreamShorts(const std::string& path)
{
    audiostream::TOGGFile r;
    EXPECT_GT(r.Open(path), 0);
    std::vector<int16_t> all, block(4096);
    for (int32_t n; (n = r.ReadSamples(block.data(), int32_t(block.size()))) > 0;)
        all.insert(all.end(), block.begin(), block.begin() + n);
    return all;
}

// A signal of exactly this many frames, encoded.
void MakeLongOgg(const TempDir& dir, const std::string& ogg, uint32_t rate, uint16_t channels, int64_t frames)
{
    const std::string wav = dir.File("long.wav");
    // The rate and channels given on the input side, where sox counts the length.
    MustRun({"sox", "-r", std::to_string(rate), "-c", std::to_string(channels), "-n", "-b", "16", wav, "synth",
             std::to_string(frames) + "s", "pinknoise", "sine", "100-3000", "vol", "0.7"});
    MustRun({"oggenc", "-Q", wav, "-o", ogg});
}

// Long files are decoded in spans by several decoders at once: the values are those of oggdec and
// of a read from start to end, in both work-file kinds, whether the last span is whole or not.
TEST(CompressedReaders, LongOggDecodesAsFromStartToEnd)
{
    TLV_NEED_TOOLS("sox", "oggenc", "oggdec");
    struct Case {
        uint32_t rate;
        uint16_t channels;
        int64_t frames;
    };
    const Case cases[] = {
        {44100, 2, kOggParallelFrames + kOggSpanFrames / 3},
        // The last span full to its end; more spans than the decoders have room for at once.
        {22050, 1, kOggParallelFrames + 6 * kOggSpanFrames},
    };
    TempDir dir;
    const std::string ogg = dir.File("long.ogg");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.channels) + " ch");
        MakeLongOgg(dir, ogg, c.rate, c.channels, c.frames);
        const auto ref = AsShorts(MustRun({"oggdec", "-Q", "-R", "-b", "16", "-o", "-", ogg}));
        ASSERT_EQ(ref.size(), size_t(c.frames) * c.channels);
        EXPECT_TRUE(DecodeShorts(ogg, dir.File("w.raw")) == ref);
        EXPECT_TRUE(StreamShorts(ogg) == ref);

        TAudioFileInfo info;
        info.OpenFile(ogg);
        ASSERT_TRUE(info.DecodeToFile(dir.File("f.raw"), 32));
        EXPECT_EQ(info.DataBytes, ref.size() * 4);
        const auto floats = FileFloats(dir.File("f.raw"));
        ASSERT_EQ(floats.size(), ref.size());
        size_t differ = 0;
        for (size_t i = 0; i < ref.size(); ++i)
            differ += floats[i] != float(ref[i]) / 32768.0f;
        EXPECT_EQ(differ, 0u);
    }
}

// The Ogg page checksum: CRC-32 of polynomial 0x04C11DB7, most significant bit first, from zero.
uint32_t PageChecksum(const uint8_t* page, size_t n)
{
    uint32_t crc = 0;
    for (size_t i = 0; i < n; ++i) {
        crc ^= uint32_t(page[i]) << 24;
        for (int b = 0; b < 8; ++b)
            crc = crc & 0x80000000u ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

// The last page's position set to the given frame, its checksum made good again.
std::vector<uint8_t> WithLastGranule(std::vector<uint8_t> file, uint64_t granule)
{
    size_t at = file.size() - 4;
    while (at > 0 && std::memcmp(file.data() + at, "OggS", 4) != 0)
        --at;
    for (int i = 0; i < 8; ++i)
        file[at + 6 + size_t(i)] = uint8_t(granule >> (8 * i));
    std::memset(file.data() + at + 22, 0, 4);
    const uint32_t crc = PageChecksum(file.data() + at, file.size() - at);
    for (int i = 0; i < 4; ++i)
        file[at + 22 + size_t(i)] = uint8_t(crc >> (8 * i));
    return file;
}

// A damaged long file is read as a read from its start reads it, never through decoders that
// sought past the damage; nothing hangs, the stated length allocates nothing.
TEST(CompressedReaders, DamagedLongOggReadsAsFromStartToEnd)
{
    TLV_NEED_TOOLS("sox", "oggenc");
    TempDir dir;
    const std::string ogg = dir.File("long.ogg");
    MakeLongOgg(dir, ogg, 44100, 2, kOggParallelFrames + kOggSpanFrames);
    const auto good = ReadFileBytes(ogg);
    const auto flipped = [&](double where) {
        auto f = good;
        f[size_t(double(f.size()) * where)] ^= 0x5A;
        return f;
    };
    auto chained = good;
    chained.insert(chained.end(), good.begin(), good.end());
    auto junkAfter = good;
    junkAfter.insert(junkAfter.end(), {'j', 'u', 'n', 'k'});
    const struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"a byte changed in the middle", flipped(0.5)},
        {"a byte changed in the first span", flipped(0.05)},
        {"cut short", std::vector<uint8_t>(good.begin(), good.begin() + long(good.size() * 0.6))},
        {"last page far later", WithLastGranule(good, uint64_t(1) << 36)},
        {"last page beyond belief", WithLastGranule(good, uint64_t(1) << 62)},
        {"last page earlier", WithLastGranule(good, uint64_t(kOggParallelFrames))},
        {"two streams one after the other", chained},
        {"junk after the end", junkAfter},
    };
    const std::string bad = dir.File("bad.ogg");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(bad, c.bytes);
        const auto serial = StreamShorts(bad);
        EXPECT_TRUE(DecodeShorts(bad, dir.File("w.raw")) == serial) << serial.size();
    }
}

TEST(CompressedReaders, SndFileFormatsMatchSox)
{
    TLV_NEED_TOOLS("sox");
    struct Case {
        const char* name;
        std::vector<std::string> format;
    };
    const Case cases[] = {
        {"x.aiff", {"-r", "44100", "-c", "2", "-b", "16"}},
        {"x.au", {"-r", "8000", "-c", "1", "-b", "16"}},
        {"x.voc", {"-r", "22050", "-c", "1", "-b", "16"}},
        {"ulaw.wav", {"-r", "8000", "-c", "1", "-e", "u-law"}},
        {"adpcm.wav", {"-r", "8000", "-c", "1", "-e", "ima-adpcm"}},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string in = dir.File(c.name);
        MakeToneFile(in, c.format);
        const auto ref = AsFloats(MustRun({"sox", in, "-t", "f32", "-"}));
        TAudioFileInfo info;
        info.OpenFile(in);
        ASSERT_TRUE(info.Valid);
        EXPECT_FALSE(info.CanEditDirect);
        // Bits other than 16 decode to float.
        ASSERT_TRUE(info.DecodeToFile(dir.File("w.raw"), 0));
        EXPECT_EQ(info.WaveFormat.wFormatTag, WAVE_FORMAT_IEEE_FLOAT);
        const auto ours = FileFloats(dir.File("w.raw"));
        // sox drops the last few samples of a VOC file it wrote; the rest must agree.
        ASSERT_NEAR(double(ours.size()), double(ref.size()), std::string(c.name) == "x.voc" ? 8 : 0);
        for (size_t i = 0; i < std::min(ours.size(), ref.size()); ++i)
            ASSERT_NEAR(ours[i], ref[i], 2e-3f) << i;
    }
}

} // namespace

// The unity note of an instrument file is note 48 moved by the sample's relative note.
TEST(CompressedReaders, InstrumentFileUnityNoteAndLoop)
{
    TLV_NEED_TOOLS("sox", "sndfile-convert");
    TempDir dir;
    const std::string wav = dir.File("in.wav"), xi = dir.File("in.xi");
    MakeToneFile(wav, {"-r", "8000", "-c", "1", "-b", "16"}, 0.1);
    MustRun({"sndfile-convert", wav, xi});
    const auto base = ReadFileBytes(xi);
    // First sample header: length, loop start, loop end, volume, fine tune, type, pan, relative note.
    constexpr size_t kSample = 298, kType = kSample + 14, kRelNote = kSample + 16;
    ASSERT_GT(base.size(), kRelNote);
    struct Case {
        uint8_t relNote;
        bool loop;
        int32_t unity;
    };
    const Case cases[] = {{0, false, 48}, {12, false, 36}, {uint8_t(-12), false, 60}, {49, false, 60}, {0, true, 48}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.relNote));
        auto file = base;
        file[kRelNote] = c.relNote;
        if (c.loop) {
            file[kSample + 4] = 100; // loop start
            file[kSample + 9] = 1;   // loop end 256
            file[kType] |= 1;        // forward loop
        }
        WriteFileBytes(xi, file);
        TAudioFileInfo info;
        info.OpenFile(xi);
        ASSERT_TRUE(info.Valid);
        EXPECT_TRUE(info.HasLoops);
        EXPECT_EQ(info.SampleInfo.MIDIUnityNote, c.unity);
        ASSERT_EQ(info.Loops.size(), c.loop ? 1u : 0u);
        if (c.loop) {
            EXPECT_EQ(info.Loops[0].Start, 100u);
            EXPECT_EQ(info.Loops[0].End, 256u);
        }
    }
}
