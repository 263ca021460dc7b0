// Streaming a card output to disk: the written WAVE file holds the rack's output rounded to 16
// bits (read back by libsndfile's tools and Python's soundfile), clipping is counted, appended
// and RAM streams give the same file as one disk stream, the cue follows the song, and the
// writer stops with a valid file when the disk fails or the format's size limit is reached.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "fuzz_files.h"
#include "render_scope.h"
#include "require_tools.h"
#include "rack/stream_to_disk.h"
#include "support/rack_fixture.h"
#include "support/sounding_instrument.h"
#include "test_files.h"

using namespace rack_test;
using rack::StreamToDisk;
using rack::TAudioDiskStreamer;

namespace {

// One block is 44 stereo frames, so 88 interleaved floats; this is the sample count passed to
// Capture and RenderBlock, not a frame count.
constexpr int32_t kFloats44 = 88;

// The clamp works on 32 bits before the cast to int16_t: 1.0 scales to 32768 and becomes 32767,
// where casting first would wrap it to -32768. In between, lrintf rounds to the nearest integer,
// so 0.5 gives 16384.
int16_t Rounded(float v) { return int16_t(std::clamp<int32_t>(int32_t(std::lrintf(v * 32768.0f)), -32768, 32767)); }

// The samples are copied in the machine's own byte order, which matches the little-endian data of
// a WAVE file on a little-endian machine.
std::vector<uint8_t> Bytes(const std::vector<int16_t>& Samples)
{
    std::vector<uint8_t> out(Samples.size() * 2);
    std::memcpy(out.data(), Samples.data(), out.size());
    return out;
}

// A disk of a given capacity whose data only count (a file of gigabytes without the disk):
// a write that would grow the file past it fails, rewriting what is there does not. The
// header's bytes are kept.
class FakeFile : public rack::StreamFile {
public:
    bool Write(const void* Data, size_t Bytes) override
    {
        // The check comes before any change, so a refused write leaves Position, Length and Head
        // as they were and the header can still be rewritten afterwards.
        if (Position + int64_t(Bytes) > Capacity) return false;
        // Only the part that overlaps the first 44 bytes is stored. Eight bytes written at 40 keep
        // four of them, and audio written from 44 on keeps none.
        if (Position < int64_t(Head.size())) {
            const size_t n = std::min(Bytes, Head.size() - size_t(Position));
            std::memcpy(Head.data() + Position, Data, n);
        }
        Position += int64_t(Bytes);
        // Rewriting the header moves Position back to the front, so the length takes the larger of
        // the two and does not shrink.
        Length = std::max(Length, Position);
        return true;
    }
    bool Seek(int64_t At) override
    {
        Position = At;
        return true;
    }
    int64_t Size() const override { return Length; }
    bool ReadAt(int64_t At, void* Data, size_t Bytes) const override
    {
        // Reads succeed within the 44 kept bytes only; audio counted in Length cannot be read
        // back.
        if (At < 0 || At + int64_t(Bytes) > int64_t(Head.size())) return false;
        std::memcpy(Data, Head.data() + At, Bytes);
        return true;
    }
    uint32_t Le32(size_t At) const
    {
        // Each byte is widened to unsigned before the shift, because a byte of 0x80 or more
        // shifted by 24 would not fit a signed int. At + 3 has to lie inside Head.
        return uint32_t(Head[At]) | uint32_t(Head[At + 1]) << 8 | uint32_t(Head[At + 2]) << 16 |
               uint32_t(Head[At + 3]) << 24;
    }

    std::vector<uint8_t> Head = std::vector<uint8_t>(44);
    int64_t Position = 0, Length = 0;
    // Unlimited until a test lowers it, which is done after Open so that the header is already in
    // place.
    int64_t Capacity = INT64_MAX;
};

// The streamer frees the file it opened; the test keeps the fake to read it afterwards.
class BorrowedFile : public rack::StreamFile {
public:
    // Holds a reference only, so the fake has to outlive every use the streamer makes of its open
    // file.
    explicit BorrowedFile(FakeFile& File) : file_(File) {}
    bool Write(const void* Data, size_t Bytes) override { return file_.Write(Data, Bytes); }
    bool Seek(int64_t At) override { return file_.Seek(At); }
    int64_t Size() const override { return file_.Size(); }
    bool ReadAt(int64_t At, void* Data, size_t Bytes) const override { return file_.ReadAt(At, Data, Bytes); }

private:
    FakeFile& file_;
};

// Replaces the streamer's way of opening files. The path and the other arguments are ignored, so
// names such as "/nowhere/big.wav" never touch the disk, and each opening gives a new wrapper
// around the same fake.
void UseFake(TAudioDiskStreamer& Streamer, FakeFile& File)
{
    Streamer.OpenFile = [&File](const std::string&, bool, std::string&) {
        return std::make_unique<BorrowedFile>(File);
    };
}

// A sine with a slow rise, as stereo blocks of one millisecond at 44.1 kHz.
std::vector<float> Tone(int32_t Blocks)
{
    std::vector<float> out(size_t(Blocks * kFloats44));
    // Both channels of a frame share i / 2 and so the same sine, with opposite signs. The factor i
    // / size raises the level from zero towards 0.8, which stays below clipping and makes
    // misplaced blocks show up in a comparison.
    for (size_t i = 0; i < out.size(); ++i)
        out[i] =
            float(0.8 * std::sin(double(i / 2) * 0.0371) * double(i) / double(out.size())) * (i % 2 ? 1.0f : -1.0f);
    return out;
}

class Streaming : public testing::Test {
protected:
    void SetUp() override { stream.Attach(*rig.Rack, *rig.Rack->Master, 0); }
    // Feeds the blocks [From, To) of Audio through the capture, pumping as the GUI timer would.
    void Play(const std::vector<float>& Audio, int32_t From, int32_t To, bool Playing = false)
    {
        for (int32_t b = From; b < To; ++b) {
            stream.Capture(Audio.data() + size_t(b * kFloats44), kFloats44, Playing);
            // Pumps after blocks 49, 99 and so on, so up to 50 blocks (4,400 samples) wait in the
            // capture between two calls. The block number serves as the time in milliseconds.
            if (b % 50 == 49) stream.Pump(uint32_t(b));
        }
        // Covers the blocks since the last regular pump: for a play that ends at 1234, those from
        // 1200 to 1233.
        stream.Pump(uint32_t(To));
    }
    std::string File(const std::string& Name) const { return dir.File(Name); }
    std::vector<uint8_t> Data(const std::string& Name) const
    {
        const std::vector<uint8_t> all = tlv_test::ReadFileBytes(File(Name));
        // Skips the 44-byte header. A shorter file gives an empty result instead of iterators past
        // its end.
        return all.size() < 44 ? std::vector<uint8_t>{} : std::vector<uint8_t>(all.begin() + 44, all.end());
    }

    // Members are destroyed in reverse order: the stream goes before the rack it is attached to,
    // and the folder goes last, after its files are no longer in use.
    tlv_test::TempDir dir;
    RackFixture rig;
    StreamToDisk stream;
};

} // namespace

TEST_F(Streaming, TheFileHoldsTheMasterOutputRoundedTo16Bits)
{
    auto* synth = static_cast<cards_test::TestInstrument*>(rig.Add(MakeInstrument, false)->Card());
    rig.Wire(*synth, *rig.Rack->Master);
    HoldNote(*synth);
    stream.Settings.FileName = File("master.wav");
    ASSERT_TRUE(stream.Start());
    EXPECT_EQ(stream.ButtonCaption(), "Stop Streaming");
    // 700 blocks of 88 samples are 61,600 samples or 123,200 bytes; with the 44-byte header that
    // is the 123,244 expected in the size text below.
    constexpr int32_t kBlocks = 700;
    std::vector<float> out(size_t(kBlocks * kFloats44));
    for (int32_t b = 0; b < kBlocks; b += 25) {
        {
            // Rendering and Feed stand for the audio thread here and may not allocate. The scope
            // ends before Pump, which is the GUI side and is not held to that.
            tlv_test::RenderScope render;
            for (int32_t k = b; k < b + 25; ++k) {
                rig.Rack->RenderBlock(out.data() + size_t(k * kFloats44), kFloats44);
                // Feed follows each RenderBlock, so it takes the block just rendered. Its false
                // says the song is not playing, which matters only when the stream is cued to the
                // project.
                stream.Feed(false);
            }
            ASSERT_EQ(render.Allocations(), 0u);
        }
        stream.Pump(uint32_t(b));
    }
    stream.Stop();
    EXPECT_EQ(stream.ButtonCaption(), "Start Streaming");
    std::vector<int16_t> expected;
    for (float v : out)
        expected.push_back(Rounded(v));
    EXPECT_EQ(Data("master.wav"), Bytes(expected));
    // The text counts single samples of both channels (61,600), while the frame count checked by
    // sndfile-info is half of that, 30,800.
    EXPECT_EQ(stream.SamplesWrittenText(), "Samples Written " + std::to_string(expected.size()));
    EXPECT_EQ(stream.FileSizeText(), "File size = 0,123,244 bytes");

    if (tlv_test::CanCheckWith({"sndfile-info"})) {
        std::string info;
        ASSERT_EQ(tlv_test::RunProgram({"sndfile-info", File("master.wav")}, &info), 0);
        EXPECT_NE(info.find("Channels    : 2"), std::string::npos) << info;
        EXPECT_NE(info.find("Sample Rate : 44100"), std::string::npos) << info;
        EXPECT_NE(info.find("Frames      : " + std::to_string(kBlocks * 44)), std::string::npos) << info;
        EXPECT_NE(info.find("Format      : 0x00010002"), std::string::npos) << info;
    }
    std::string probe;
    TLV_NEED(tlv_test::RunProgram({tlv_test::kSystemPython, "-c", "import soundfile"}, &probe) == 0,
             "python3-soundfile");
    const std::string raw = File("samples.raw");
    // The script checks rate and channel count itself and dumps the decoded samples as raw 16-bit
    // data, so an independent reader confirms the audio byte for byte.
    ASSERT_EQ(tlv_test::RunProgram({tlv_test::kSystemPython, "-c",
                                    "import soundfile, sys\n"
                                    "d, r = soundfile.read(sys.argv[1], dtype='int16')\n"
                                    "assert r == 44100 and d.shape[1] == 2\n"
                                    "open(sys.argv[2], 'wb').write(d.tobytes())\n",
                                    File("master.wav"), raw},
                                   &probe),
              0)
        << probe;
    EXPECT_EQ(tlv_test::ReadFileBytes(raw), Bytes(expected));
}

TEST_F(Streaming, FullScaleIsClippedAndCountedOnlyAbove)
{
    stream.Settings.FileName = File("clip.wav");
    ASSERT_TRUE(stream.Start());
    // Three of the six count as clipped: 1.0 scales to 32768, one above the maximum, and 1.5 and
    // -1.5 lie well outside. -1.0 is exactly -32768 and fits.
    const float block[] = {1.0f, -1.0f, 0.5f, -0.5f, 1.5f, -1.5f};
    stream.Capture(block, 6, false);
    // No Pump was called, so Stop itself has to write what the capture still holds.
    stream.Stop();
    EXPECT_EQ(Data("clip.wav"), Bytes({32767, -32768, 16384, -16384, 32767, -32768}));
    EXPECT_EQ(stream.ClippedSamples(), 3);
    EXPECT_EQ(stream.ClippedText(), "Samples clipped (32767..-32768) = 3");
}

TEST_F(Streaming, AppendedAndRamStreamsGiveTheSameFileAsOneDiskStream)
{
    const std::vector<float> audio = Tone(3000); // 528,000 bytes: three RAM buffers
    stream.Settings.FileName = File("disk.wav");
    ASSERT_TRUE(stream.Start());
    Play(audio, 0, 3000);
    stream.Stop();

    stream.Settings.FileName = File("ram.wav");
    stream.Settings.RamStream = true;
    ASSERT_TRUE(stream.Start());
    Play(audio, 0, 3000);
    // Buffers hold 200,000 bytes each, so the 528,000 bytes fill two and put 128,000 in the third.
    EXPECT_EQ(stream.Streamer().BufferCount(), 3u);
    EXPECT_TRUE(tlv_test::ReadFileBytes(File("ram.wav")).size() <= 44u); // nothing written yet
    stream.Stop();

    stream.Settings.RamStream = false;
    stream.Settings.FileName = File("appended.wav");
    ASSERT_TRUE(stream.Start());
    Play(audio, 0, 1234);
    stream.Stop();
    // Without Overwrite an existing file is continued. NameChosen keeps Start from asking about
    // the used name; no scripted answer is set up here.
    stream.Settings.Overwrite = false;
    stream.NameChosen = true;
    ASSERT_TRUE(stream.Start());
    Play(audio, 1234, 3000);
    stream.Stop();

    const std::vector<uint8_t> disk = tlv_test::ReadFileBytes(File("disk.wav"));
    ASSERT_EQ(disk.size(), 44u + audio.size() * 2);
    EXPECT_EQ(tlv_test::ReadFileBytes(File("ram.wav")), disk);
    EXPECT_EQ(tlv_test::ReadFileBytes(File("appended.wav")), disk);
}

TEST_F(Streaming, AppendingRefusesAnotherFormatAndAsksBeforeOverwriting)
{
    stream.Settings.FileName = File("mono.wav");
    TWaveFormatEx mono{};
    MakePCMWaveFormat(1, 44100, 16, mono);
    // The header announces four data bytes, the two mono samples 1 and 2 appended below, so the
    // file is valid and differs from the stream only in format.
    const TWaveHeader header = WaveHeaderFor(mono, 4);
    std::vector<uint8_t> file;
    file.reserve(header.size() + 4);
    file.assign(header.begin(), header.end());
    for (const uint8_t b : {1, 0, 2, 0})
        file.push_back(b);
    tlv_test::WriteFileBytes(File("mono.wav"), file);

    tlv_test::ScriptedUserInterface ui;
    // With Overwrite still at its default the question is about replacing the file, and No ends
    // Start.
    ui.ExpectMessage("The filename is already being used , do you want to overwrite it anyway ?", mrNo);
    EXPECT_FALSE(stream.Start());
    stream.Settings.Overwrite = false;
    // In append mode Yes accepts the used name, and only then is the format compared; the mono
    // file fails that check. The last line of the test shows that neither attempt changed a byte.
    ui.ExpectMessage("The filename is already being used", mrYes).ExpectMessage("holds audio of another format", mrOk);
    EXPECT_FALSE(stream.Start());
    EXPECT_EQ(stream.ButtonCaption(), "Start Streaming");
    EXPECT_EQ(tlv_test::ReadFileBytes(File("mono.wav")), file);
}

TEST_F(Streaming, CueToProjectRecordsWhileTheSongPlaysAndContinuesOnTheNextPlay)
{
    const std::vector<float> audio = Tone(400);
    stream.Settings.FileName = File("cue.wav");
    stream.Settings.CueToProject = true;
    ASSERT_TRUE(stream.Start());
    Play(audio, 0, 100, false);
    Play(audio, 100, 200, true);
    Play(audio, 200, 300, false);
    Play(audio, 300, 400, true);
    // The pause after block 199 does not end the stream; it only waits for the next play.
    EXPECT_TRUE(stream.Streaming());
    stream.Stop();
    std::vector<int16_t> expected;
    // The two played stretches follow each other directly in the file, with no silence for the
    // blocks between them.
    for (int32_t b : {100, 300})
        for (int32_t i = b * kFloats44; i < (b + 100) * kFloats44; ++i)
            expected.push_back(Rounded(audio[size_t(i)]));
    EXPECT_EQ(Data("cue.wav"), Bytes(expected));
}

TEST_F(Streaming, StoppingImportsTheFileWhenAsked)
{
    std::vector<std::pair<std::string, bool>> imported;
    stream.ImportFile = [&](const std::string& Name, bool Edit) {
        imported.emplace_back(Name, Edit);
        return true;
    };
    stream.Settings.FileName = File("import.wav");
    // The second pass finds the file of the first, so the name counts as chosen and no question
    // comes up.
    stream.NameChosen = true;
    for (bool import : {false, true}) {
        stream.Settings.AutoImport = import;
        // Set in both passes, to show that AutoEdit alone imports nothing; it is only handed on as
        // the Edit argument.
        stream.Settings.AutoEdit = true;
        ASSERT_TRUE(stream.Start());
        stream.Stop();
    }
    ASSERT_EQ(imported.size(), 1u);
    EXPECT_EQ(imported[0].first, File("import.wav"));
    EXPECT_TRUE(imported[0].second);
}

TEST_F(Streaming, ClosingIsRefusedWhileStreaming)
{
    stream.Settings.FileName = File("busy.wav");
    ASSERT_TRUE(stream.Start());
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("Not during streaming!", mrOk);
    EXPECT_FALSE(stream.CanClose());
    stream.Stop();
    EXPECT_TRUE(stream.CanClose());
}

TEST(DiskStreamer, TheSizeLimitStopsWithAMessageAndAValidHeader)
{
    TAudioDiskStreamer s;
    FakeFile fake;
    FakeFile* file = &fake;
    UseFake(s, fake);
    std::string stopped;
    s.OnStop = [&](const std::string& Message) { stopped = Message; };
    s.FileName = "/nowhere/big.wav";
    MakePCMWaveFormat(2, 44100, 16, s.Format);
    ASSERT_TRUE(s.Open());
    const std::vector<int16_t> block(100000, 7);
    int64_t blocks = 0;
    // Only accepted blocks are counted. The streamer ends the loop by refusing the first block
    // that would pass the limit, and closes itself.
    while (s.WriteBlock(block.data(), int32_t(block.size())))
        ++blocks;
    EXPECT_FALSE(s.IsOpen());
    EXPECT_NE(stopped.find("largest size a wave file can have"), std::string::npos) << stopped;
    const int64_t data = blocks * 200000;
    // The RIFF size leaves out the file's first 8 bytes, so it is the data plus 36 of the 44
    // header bytes. These two checks pin the stop exactly: the written blocks fit, and one more of
    // 200,000 bytes would not.
    EXPECT_LE(data + 36, rack::kRiffLimit);
    EXPECT_GT(data + 36 + 200000, rack::kRiffLimit);
    EXPECT_EQ(int64_t(file->Le32(4)), data + 36);
    EXPECT_EQ(int64_t(file->Le32(40)), data);
    // A write after the stop is refused and does not reopen the file.
    EXPECT_FALSE(s.WriteBlock(block.data(), 2));
}

TEST(DiskStreamer, AFailedWriteStopsWithTheAudioBeforeItInAValidHeader)
{
    for (bool ram : {false, true}) {
        SCOPED_TRACE(ram ? "RAM" : "disk");
        TAudioDiskStreamer s;
        FakeFile fake;
        FakeFile* file = &fake;
        UseFake(s, fake);
        std::string stopped;
        s.OnStop = [&](const std::string& Message) { stopped = Message; };
        s.FileName = "/nowhere/full.wav";
        s.RamMode = ram;
        MakePCMWaveFormat(2, 44100, 16, s.Format);
        ASSERT_TRUE(s.Open());
        // On disk exactly three blocks of 120,000 bytes fit and the fourth fails. In RAM mode the
        // five blocks make three buffers of 200,000, of which two fit; the spare 100 bytes must
        // not end up as part of a third.
        file->Capacity = 44 + (ram ? 2 * 200000 + 100 : 3 * 120000);
        const std::vector<int16_t> block(60000, 3); // 120,000 bytes
        bool open = true;
        for (int i = 0; i < 5 && open; ++i)
            open = s.WriteBlock(block.data(), int32_t(block.size()));
        if (ram) {
            // Memory is written at the end: the third buffer does not fit there.
            tlv_test::ScriptedUserInterface ui;
            ui.ExpectMessage("failed (is the disk full?)", mrOk);
            // In RAM mode the failure appears only here, as a message and a false result. The
            // header must still be corrected to the two whole buffers that were written.
            EXPECT_FALSE(s.Close());
            EXPECT_EQ(file->Le32(40), 2u * 200000u);
        } else {
            // On disk the failed block closes the streamer at once and the reason arrives through
            // OnStop, so Close is not called.
            EXPECT_FALSE(open);
            EXPECT_NE(stopped.find("disk full"), std::string::npos);
            EXPECT_EQ(file->Le32(40), 3u * 120000u);
        }
        EXPECT_EQ(file->Le32(4), file->Le32(40) + 36);
        EXPECT_FALSE(s.IsOpen());
    }
}

TEST(DiskStreamer, DamagedFilesToAppendToAreRefusedCleanly)
{
    tlv_test::TempDir dir;
    TWaveFormatEx stereo{};
    MakePCMWaveFormat(2, 44100, 16, stereo);
    const TWaveHeader header = WaveHeaderFor(stereo, 8);
    std::vector<uint8_t> good(header.begin(), header.end());
    // Eight data bytes of value 9, as the header announces; undamaged, the append point is 44 + 8
    // = 52, the end of the file.
    good.insert(good.end(), 8, 9);
    const std::string path = dir.File("old.wav");
    tlv_test::FuzzInChild(good, 90, tlv_test::FuzzRounds(300), [&](const std::vector<uint8_t>& bytes) {
        tlv_test::WriteFileBytes(path, bytes);
        std::string error;
        auto file = rack::OpenDiskStreamFile(path, false, error);
        rack::AppendPoint point;
        if (!file) return false;
        // A damaged file may still be accepted, but then its data must reach exactly to the end of
        // the file, so that new audio joins the old, and start after the 12-byte RIFF header. A
        // refusal must give a reason.
        if (rack::FindAppendPoint(*file, point, error))
            return point.DataStart + point.DataBytes == int64_t(bytes.size()) && point.DataStart >= 12;
        return !error.empty();
    });
}

TEST(StreamSettingsFile, RoundTripsAndDamagedFilesLeaveTheSettingsAlone)
{
    tlv_test::TempDir dir;
    const std::string path = dir.File("envStreamToDisk.env");
    rack::StreamSettings s;
    s.BufferSize = 2048;
    s.Overwrite = false;
    s.Silent = true;
    s.RamStream = true;
    s.VUOn = false;
    s.FileName = "/music/take one.wav";
    ASSERT_TRUE(rack::WriteStreamSettings(path, s));
    const std::vector<uint8_t> bytes = tlv_test::ReadFileBytes(path);
    ASSERT_GE(bytes.size(), 8u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "ZQRVSTDS");
    rack::StreamSettings back;
    ASSERT_TRUE(rack::ReadStreamSettings(path, back));
    EXPECT_EQ(back.BufferSize, 2048);
    EXPECT_FALSE(back.Overwrite);
    EXPECT_TRUE(back.Silent);
    EXPECT_TRUE(back.RamStream);
    EXPECT_FALSE(back.VUOn);
    EXPECT_EQ(back.FileName, s.FileName);

    // A name the record cannot hold is not cut short: none is kept.
    s.FileName = "/" + std::string(300, 'a') + ".wav";
    ASSERT_TRUE(rack::WriteStreamSettings(path, s));
    ASSERT_TRUE(rack::ReadStreamSettings(path, back));
    // back still held the name from the first read, so an empty name here shows that reading
    // replaced it.
    EXPECT_EQ(back.FileName, "");

    // A name that fits is stored again, so the damaged copies below start from a record with a
    // real name in it.
    s.FileName = "/music/take two.wav";
    ASSERT_TRUE(rack::WriteStreamSettings(path, s));
    tlv_test::FuzzInChild(tlv_test::ReadFileBytes(path), 91, tlv_test::FuzzRounds(400),
                          [&](const std::vector<uint8_t>& damaged) {
                              tlv_test::WriteFileBytes(path, damaged);
                              rack::StreamSettings d;
                              // A marker that a failed read must leave in place, together with the
                              // default buffer size of 512. A read that succeeds on damaged data
                              // must still give a usable buffer size and a name within 255
                              // characters.
                              d.FileName = "kept";
                              if (!rack::ReadStreamSettings(path, d))
                                  return d.FileName == "kept" && d.BufferSize == 512;
                              return d.BufferSize >= 1 && d.FileName.size() <= 255;
                          });
}
