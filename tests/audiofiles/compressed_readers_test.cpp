#include <gtest/gtest.h>

#include <cmath>

#include "audiofiles/audio_file_info.h"
#include "audiofiles/compressed_readers.h"
#include "scripted_user_interface.h"
#include "require_tools.h"
#include "support/audio_fixtures.h"
#include "support/wav_builder.h"

using namespace tlv_test;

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
