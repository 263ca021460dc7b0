/*
 * Opens WAV files, written by sox or built byte by byte with WavBuilder, and holds what the
 * readers report and decode against a known answer. Three tests share one path: write a file,
 * OpenFile, check Valid, then DecodeToFile into a raw work file compared with sox's samples or
 * with the bytes put in. The truncation test goes on to mend the file in place, and the last one
 * asks TPCMWaveFile directly which chunks it copies out.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "support/audio_fixtures.h"
#include "audiofiles/audio_file_info.h"
#include "audiofiles/compressed_readers.h"
#include "scripted_user_interface.h"
#include "support/wav_builder.h"
#include "require_tools.h"

using namespace tlv_test;

namespace {

TEST(WaveReader, DecodesLikeSox)
{
    TLV_NEED_TOOLS("sox");
    struct Case {
        std::vector<std::string> format;
        int32_t bits;
    };
    // Element 5 is the bit depth in the first three rows and "floating-point" in the last; the
    // trace and the tolerance both read it, so a new row must keep its options in this order. The
    // wavpcm type makes sox write the plain PCM tag for 24 bits instead of the extensible header.
    const Case cases[] = {
        {{"-r", "44100", "-c", "2", "-b", "16"}, 32},
        {{"-r", "48000", "-c", "1", "-b", "24", "-t", "wavpcm"}, 32},
        {{"-r", "22050", "-c", "2", "-b", "8"}, 32},
        {{"-r", "44100", "-c", "2", "-e", "floating-point", "-b", "32"}, 32},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format[5] + " bits");
        const std::string in = dir.File("in.wav"), work = dir.File("work.raw");
        MakeToneFile(in, c.format);
        TAudioFileInfo info;
        info.OpenFile(in);
        ASSERT_TRUE(info.Valid);
        EXPECT_TRUE(info.CanEditDirect);
        ASSERT_TRUE(info.DecodeToFile(work, c.bits));
        const auto ours = FileFloats(work);
        const auto sox = AsFloats(MustRun({"sox", in, "-t", "f32", "-"}));
        ASSERT_EQ(ours.size(), sox.size());
        // 8-bit data is scaled by 1/127, sox by 1/128.
        const float tol = c.format[5] == "8" ? 0.01f : 1e-7f;
        // An 8-bit sample of -127 is -1.0 here and -0.9922 in sox, 0.0078 apart, which the 0.01
        // allowed just covers.
        for (size_t i = 0; i < ours.size(); ++i)
            ASSERT_NEAR(ours[i], sox[i], tol) << i;
        EXPECT_EQ(info.WaveFormat.wFormatTag, WAVE_FORMAT_IEEE_FLOAT);
        EXPECT_EQ(info.DataBytes, ours.size() * 4);
    }
}

// Chunk layouts every reader of real files meets.
TEST(WaveReader, ChunkLayouts)
{
    const auto fmt = WavBuilder::Fmt(1, 1, 8000, 16);
    const std::vector<int16_t> samples = {1, -2, 300, -32768, 32767};
    const auto data = WavBuilder::Pcm16(samples);
    std::vector<uint8_t> smpl(36 + 48 + 4); // two loops and sampler data the reader must step over
    smpl[12] = 64;                          // unity note
    smpl[28] = 2;                           // loops
    // Two 24-byte loop records follow the 36-byte header, at 36 and 60. Offsets 8 and 12 in a
    // record are its start and end, so the loops run 1 to 4 and 2 to 3; the fields are
    // little-endian, so setting the low byte is enough.
    smpl[36 + 8] = 1, smpl[36 + 12] = 4, smpl[60 + 8] = 2, smpl[60 + 12] = 3;
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        size_t loops;
    };
    // The unpadded row leaves "data" at an odd offset, and the last row declares 0xFFFFFFFF bytes
    // but holds 10. Both must still give five frames.
    const Case cases[] = {
        {"fmt data", WavBuilder().Chunk("fmt ", fmt).Chunk("data", data).Build(), 0},
        {"data first, upper case", WavBuilder().Chunk("DATA", data).Chunk("FMT ", fmt).Build(), 0},
        {"zero gap", WavBuilder().Chunk("Fmt ", fmt).Raw({0, 0, 0, 0}).Chunk("data", data).Build(), 0},
        {"padded odd chunk", WavBuilder().Chunk("fmt ", fmt).Chunk("LIST", {1, 2, 3}).Chunk("data", data).Build(), 0},
        {"unpadded odd chunk",
         WavBuilder().Chunk("fmt ", fmt).Chunk("LIST", {1, 2, 3}, false).Chunk("data", data).Build(), 0},
        {"smpl before data", WavBuilder().Chunk("fmt ", fmt).Chunk("smpl", smpl).Chunk("data", data).Build(), 2},
        {"data size past the end", WavBuilder().Chunk("fmt ", fmt).RawChunk("data", 0xFFFFFFFF, data).Build(), 0},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File("x.wav"), work = dir.File("w.raw");
        WriteFileBytes(path, c.file);
        TAudioFileInfo info;
        info.OpenFile(path);
        ASSERT_TRUE(info.Valid);
        EXPECT_EQ(info.FrameCount, samples.size());
        EXPECT_EQ(info.Loops.size(), c.loops);
        EXPECT_EQ(info.SampleInfo.MIDIUnityNote, c.loops ? 64 : -1);
        ASSERT_TRUE(info.DecodeToFile(work, 16));
        EXPECT_EQ(ReadFileBytes(work), data);
    }
}

// A file cut short (a copy that stopped, a full disk) opens with the whole frames it holds, and
// the user is told; a size of all ones is a stream's unknown length, not a cut.
TEST(WaveReader, TruncatedFileOpensWhatIsThereAndSaysSo)
{
    TLV_NEED_TOOLS("sox");
    struct Case {
        const char* name;
        uint16_t tag, channels, bits;
        uint32_t declaredFrames; // 0xFFFFFFFF: the size field holds all ones
        uint32_t heldFrames;
        uint32_t partialBytes; // bytes of one more frame that the cut left
        bool told;
    };
    const Case cases[] = {
        {"16-bit stereo cut between frames", 1, 2, 16, 50000, 30000, 0, true},
        {"16-bit stereo cut inside a frame", 1, 2, 16, 50000, 30000, 3, true},
        {"24-bit mono cut inside a sample", 1, 1, 24, 1000, 777, 2, true},
        {"float stereo cut inside a frame", 3, 2, 32, 4096, 100, 5, true},
        {"length unknown", 1, 2, 16, 0xFFFFFFFF, 2000, 0, false},
    };
    TempDir dir;
    const std::string path = dir.File("cut.wav"), work = dir.File("w.raw");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t frameBytes = c.channels * c.bits / 8u;
        std::vector<uint8_t> data((size_t(c.heldFrames) * frameBytes) + c.partialBytes);
        // The i / 251 term keeps the pattern from repeating after 256 bytes, so data taken from a
        // wrong offset does not compare equal.
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = uint8_t(i * 7 + i / 251);
        // All ones must pass unmultiplied: times 4 it would wrap to 0xFFFFFFFC and no longer mean
        // an unknown length.
        const uint32_t declared = c.declaredFrames == 0xFFFFFFFF ? 0xFFFFFFFF : c.declaredFrames * frameBytes;
        WriteFileBytes(path, WavBuilder()
                                 .Chunk("fmt ", WavBuilder::Fmt(c.tag, c.channels, 44100, c.bits))
                                 .RawChunk("data", declared, data)
                                 .Build());
        {
            ScriptedUserInterface ui;
            // The message is raised inside OpenFile, so its answer has to be scripted before that
            // call.
            if (c.told) ui.ExpectMessage(path + " is truncated", mrOk);
            TAudioFileInfo info;
            info.OpenFile(path);
            ASSERT_TRUE(info.Valid);
            EXPECT_TRUE(ui.AllAnswered());
            EXPECT_EQ(info.FrameCount, c.heldFrames);
            ASSERT_TRUE(info.DecodeToFile(work, 16));
            // Dropping the partial frame leaves what the work file must hold. The 24-bit and float
            // rows are compared with their source bytes too, so asking for 16 bits must not narrow
            // them.
            data.resize(size_t(c.heldFrames) * frameBytes);
            EXPECT_EQ(ReadFileBytes(work), data);

            // Mended in place, the file holds exactly those frames for another reader.
            info.DirectEdit = true;
            ASSERT_TRUE(info.AdjustDataSize(0));
        }
        // The inner block has ended, so info is destroyed before sox opens the path. The all-ones
        // row must now count 2000 frames as well.
        EXPECT_EQ(std::stoul(MustRun({"sox", "--i", "-s", path})), c.heldFrames);
    }
}

TEST(WaveReader, ExtraChunksWrittenInOrderAndPadded)
{
    const auto file = WavBuilder()
                          .Chunk("fmt ", WavBuilder::Fmt(1, 1, 8000, 16))
                          .Chunk("LIST", {'a', 'b', 'c'})
                          .Chunk("fact", {1, 0, 0, 0})
                          .Chunk("data", {0, 0})
                          .Chunk("smpl", std::vector<uint8_t>(36))
                          .Chunk("PEAK", {1, 2, 3, 4})
                          .Chunk("junk", {9, 9})
                          .Build();
    TempDir dir;
    WriteFileBytes(dir.File("x.wav"), file);
    audiostream::TPCMWaveFile r;
    ASSERT_GT(r.Open(dir.File("x.wav")), 0);
    TMemoryStream out;
    ASSERT_TRUE(r.WriteExtraChunks(out));
    // LIST keeps its true size of 3 and gets one zero byte after it that the size does not count;
    // junk is even and gets none. The fmt, fact, data, smpl and PEAK chunks are left out.
    const std::vector<uint8_t> expected = {'L', 'I', 'S', 'T', 3,   0, 0, 0, 'a', 'b', 'c',
                                           0,   'j', 'u', 'n', 'k', 2, 0, 0, 0,   9,   9};
    EXPECT_EQ(out.Bytes(), expected);
}

} // namespace
