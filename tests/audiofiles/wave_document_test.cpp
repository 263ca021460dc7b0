/*
 * Drives TWaveFile against real files on disk: opening, saving, saving under another name,
 * reverting, converting and closing. A document edits its source in place or through a raw work
 * copy in AudioTempFolder; EditMode chooses which and is called before OpenFile. Samples read by
 * sox before and after serve as an independent check that nothing was altered. Several tests put
 * the document in an inner scope, because its temporary files are expected to go only when it is
 * destroyed. The last test compares the fast float to 16-bit conversion with the general one.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <random>

#include "audiofiles/document_files.h"
#include "audiofiles/peak_cache.h"
#include "audiofiles/wave_file_stream.h"
#include "foundation/file_utils.h"
#include "platform/path_lookup.h"
#include "require_tools.h"
#include "scripted_user_interface.h"
#include "support/document_fixture.h"
#include "support/wav_builder.h"

using namespace tlv_test;

namespace {

// A plain (not extensible) 24-bit mono file: a ramp through the whole range.
void Make24BitFile(const std::string& path)
{
    std::vector<uint8_t> data;
    // Steps of 10485 climb from -8388608 to -8388608 + 1599 * 10485 = 8376907, just under the
    // 24-bit maximum of 8388607, so no sample wraps. At three bytes each, the data chunk is 4800
    // bytes.
    for (int32_t i = 0; i < 1600; ++i)
        WavBuilder::Put(data, uint32_t(-8388608 + i * 10485), 3);
    WriteFileBytes(
        path, WavBuilder().Chunk("fmt ", WavBuilder::Fmt(WAVE_FORMAT_PCM, 1, 8000, 24)).Chunk("data", data).Build());
}

struct FormatCase {
    const char* name;
    uint16_t bits;
    uint16_t channels;
};
const FormatCase kFormats[] = {{"pcm16.wav", 16, 2}, {"pcm24.wav", 24, 1}};

using WaveDocument = DocumentFixture;

TEST_F(WaveDocument, OpensInPlaceOrAsAFloatWorkCopyAndSavesTheSameSamples)
{
    TLV_NEED_TOOLS("sox");
    for (const FormatCase& f : kFormats)
        for (bool direct : {true, false}) {
            SCOPED_TRACE(std::string(f.name) + (direct ? " in place" : " work copy"));
            const std::string src = dir.File(f.name);
            if (f.bits == 16)
                MakeToneFile(src, {"-r", "8000", "-c", "2", "-b", "16"}, 0.2);
            else
                Make24BitFile(src);
            // Read before the document opens the file, since editing in place works on this very
            // file.
            const std::vector<float> before = SoxFloats(src);
            // With 32 bits the work copy holds floats. A float has 24 significant bits, so both
            // 16-bit and 24-bit samples fit without rounding and can be compared exactly.
            EditMode(direct, 32);
            {
                // The scope ends the document's life before the checks after it, so TempFiles
                // shows what its destruction leaves behind.
                TWaveFile doc;
                ASSERT_TRUE(doc.OpenFile(src));
                EXPECT_EQ(doc.Info().DirectEdit, direct);
                // FileFormat describes the source on disk and keeps its 16 or 24 bits even when
                // WaveFormat, the format being edited, is float.
                EXPECT_EQ(doc.Info().FileFormat.wBitsPerSample, f.bits);
                EXPECT_EQ(doc.Info().FileFormat.nChannels, f.channels);
                // The vector holds interleaved samples, so the channel count divides out: two
                // floats make one stereo frame.
                const int64_t frames = int64_t(before.size()) / f.channels;
                if (direct) {
                    EXPECT_EQ(doc.WorkFileName(), src);
                } else {
                    EXPECT_EQ(doc.WorkFileName(),
                              AudioTempFolder + "tmp_" + std::filesystem::path(f.name).stem().string() + "1.wav");
                    EXPECT_EQ(doc.Info().WaveFormat.wFormatTag, WAVE_FORMAT_IEEE_FLOAT);
                    // A work copy is raw samples: no header.
                    EXPECT_EQ(FileSizeOf(doc.WorkFileName()), frames * f.channels * 4);
                    EXPECT_EQ(FileFloats(doc.WorkFileName()), before);
                }
                EXPECT_EQ(int64_t(doc.Info().FrameCount), frames);
                ASSERT_TRUE(doc.Save());
                EXPECT_FALSE(doc.Modified());
            }
            EXPECT_EQ(SoxFloats(src), before);
            // Saving must return to the file's own depth, not to the 32 bits of the work copy. The
            // newline is part of what sox prints.
            EXPECT_EQ(MustRun({"sox", "--i", "-b", src}), std::to_string(f.bits) + "\n");
            EXPECT_TRUE(TempFiles().empty());
        }
}

TEST_F(WaveDocument, OneSourceInTwoDocumentsGetsTwoWorkCopies)
{
    TLV_NEED_TOOLS("sox");
    const std::string src = dir.File("loop.wav");
    MakeToneFile(src, {"-r", "8000", "-c", "1", "-b", "16"}, 0.05);
    EditMode(false);
    // Both documents are alive together, so the second finds number 1 taken and must move on to 2;
    // sharing a work copy would mix their edits.
    TWaveFile a, b;
    ASSERT_TRUE(a.OpenFile(src));
    ASSERT_TRUE(b.OpenFile(src));
    EXPECT_EQ(a.WorkFileName(), AudioTempFolder + "tmp_loop1.wav");
    EXPECT_EQ(b.WorkFileName(), AudioTempFolder + "tmp_loop2.wav");
}

TEST_F(WaveDocument, SaveAsToAnotherFolderAndToANameDifferingOnlyInCase)
{
    TLV_NEED_TOOLS("sox");
    const std::string src = dir.File("take1.wav");
    MakeToneFile(src, {"-r", "8000", "-c", "2", "-b", "16"}, 0.1);
    const std::vector<uint8_t> original = ReadFileBytes(src);
    const std::vector<float> samples = SoxFloats(src);
    std::filesystem::create_directories(dir.File("other"));
    // Where the file system tells case apart, Take1.wav is a different file from take1.wav, so
    // saving to it must not be treated as saving over the source.
    const std::string targets[] = {dir.File("Take1.wav"), dir.File("other/out.wav")};
    EditMode(false);
    for (const std::string& target : targets) {
        SCOPED_TRACE(target);
        // A fresh document is opened for each target, because SaveAs makes the target the
        // document's own file name.
        TWaveFile doc;
        ASSERT_TRUE(doc.OpenFile(src));
        int saved = 0;
        doc.FOnAfterSave = [&](TWaveFile&) { ++saved; };
        ScriptedUserInterface ui;
        // The scripted answer has to be queued before SaveAs asks for a name.
        ui.ExpectSaveFile(true, target);
        ASSERT_TRUE(doc.SaveAs());
        EXPECT_EQ(doc.Filename(), target);
        // The handler may run more than once during a single SaveAs, so only a minimum is
        // required.
        EXPECT_GE(saved, 1);
        EXPECT_EQ(SoxFloats(target), samples);
        // Compares whole files, header included, so even a rewrite with equal samples would be
        // noticed.
        EXPECT_EQ(ReadFileBytes(src), original);
        // The target's folder is remembered in the config after each save.
        EXPECT_EQ(IniReadStr("PATHS", "WAVE", ""), fnd::ExtractFilePath(target));
    }
}

TEST_F(WaveDocument, RevertIsRefusedInPlaceAndRebuildsAWorkCopy)
{
    TLV_NEED_TOOLS("sox");
    const std::string src = dir.File("r.wav");
    MakeToneFile(src, {"-r", "8000", "-c", "1", "-b", "16"}, 0.05);
    const std::vector<uint8_t> original = ReadFileBytes(src);
    {
        EditMode(true);
        TWaveFile doc;
        ASSERT_TRUE(doc.OpenFile(src));
        ScriptedUserInterface ui;
        // Editing in place leaves no separate original to rebuild from, so Revert must show this
        // message and return false.
        ui.ExpectMessage("Cannot undo all/revert for this file because it is being directly edited.", mrOk);
        EXPECT_FALSE(doc.Revert());
    }
    EditMode(false, 16);
    TWaveFile doc;
    ASSERT_TRUE(doc.OpenFile(src));
    // Taken straight after opening, this is the state that Revert has to restore byte for byte.
    const std::vector<uint8_t> work = ReadFileBytes(doc.WorkFileName());
    const uint8_t garbage[64] = {1, 2, 3};
    // Writing to the work stream directly bypasses the document's editing methods, so the test has
    // to report the change itself through Changed. The 64 bytes overwrite the first 32 mono 16-bit
    // frames.
    doc.FWorkStream->Seek(0, soBeginning);
    doc.FWorkStream->Write(garbage, sizeof garbage);
    doc.Changed(true);
    ASSERT_TRUE(doc.Revert());
    EXPECT_FALSE(doc.Modified());
    EXPECT_EQ(ReadFileBytes(doc.WorkFileName()), work);
    EXPECT_EQ(ReadFileBytes(src), original);
}

TEST_F(WaveDocument, ANewDocumentLeavesNothingBehind)
{
    for (bool direct : {false, true}) {
        SCOPED_TRACE(direct ? "in place" : "work copy");
        EditMode(direct);
        // Declared outside the scope because the path is needed after the document is gone.
        std::string peaks;
        {
            TWaveFile doc;
            ASSERT_TRUE(doc.NewFile());
            EXPECT_TRUE(doc.IsNewFile());
            EXPECT_EQ(doc.Info().FrameCount, 0u);
            EXPECT_EQ(doc.Info().FileFormat.nSamplesPerSec, 44100u);
            // As if the peak cache had been written.
            peaks = files::PeakCacheFile(doc.Filename());
            // The cache folder may not exist yet, and writing the stand-alone file below does not
            // rely on the document having made it.
            std::filesystem::create_directories(std::filesystem::path(peaks).parent_path());
            WriteFileText(peaks, "peaks");
        }
        EXPECT_TRUE(TempFiles().empty());
        EXPECT_FALSE(std::filesystem::exists(peaks)) << "an untitled sound's peaks go with it";
    }
}

TEST_F(WaveDocument, ConvertingToFloatAndBackKeepsEverySample)
{
    TLV_NEED_TOOLS("sox");
    const std::string src = dir.File("c.wav");
    MakeToneFile(src, {"-r", "8000", "-c", "2", "-b", "16"}, 0.1);
    // Read once for both passes: the second opens the file that the first one saved, so a loss in
    // either shows up against the same samples.
    const std::vector<float> samples = SoxFloats(src);
    for (bool direct : {false, true}) {
        SCOPED_TRACE(direct ? "in place" : "work copy");
        EditMode(direct, 16);
        TWaveFile doc;
        ASSERT_TRUE(doc.OpenFile(src));
        TWaveFormatEx floats, shorts;
        MakeFloatWaveFormat(2, 8000, floats);
        MakePCMWaveFormat(2, 8000, 16, shorts);
        // A 16-bit sample divided by 32768 is exact in a float, so converting there and back need
        // not change any value.
        ASSERT_TRUE(doc.ConvertFormat(floats));
        EXPECT_EQ(doc.Info().WaveFormat.wFormatTag, WAVE_FORMAT_IEEE_FLOAT);
        // The vector counts the samples of both channels, so no channel factor is needed: four
        // bytes each as float, two after converting back.
        EXPECT_EQ(doc.WorkDataBytes(), int64_t(samples.size()) * 4);
        ASSERT_TRUE(doc.ConvertFormat(shorts));
        EXPECT_EQ(doc.Info().WaveFormat.wBitsPerSample, 16);
        EXPECT_EQ(doc.WorkDataBytes(), int64_t(samples.size()) * 2);
        ASSERT_TRUE(doc.Save());
        EXPECT_EQ(SoxFloats(src), samples);
    }
}

TEST_F(WaveDocument, ADamagedFileLeavesTheDocumentClosedAndNoWorkCopy)
{
    EditMode(false);
    const std::string bad = dir.File("bad.wav");
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // The second case claims a RIFF size of 0x7FFFFFFF but ends after the name of its fmt chunk,
    // so neither the stated size nor a following chunk size can be relied on.
    const Case cases[] = {
        {"text", {'n', 'o', 't', ' ', 'a', ' ', 'w', 'a', 'v', 'e'}},
        {"truncated header", {'R', 'I', 'F', 'F', 0xFF, 0xFF, 0xFF, 0x7F, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '}},
        {"empty", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileBytes(bad, c.bytes);
        ScriptedUserInterface ui;
        ui.ExpectMessage("load", mrOk);
        TWaveFile doc;
        EXPECT_FALSE(doc.OpenFile(bad));
        EXPECT_FALSE(doc.StreamOpen());
        // Only names starting with tmp_ count as work copies. Searching backwards from position 0
        // finds a match only at the very start.
        for (const std::string& f : TempFiles())
            EXPECT_EQ(f.rfind("tmp_", 0), std::string::npos) << f;
    }
}

} // namespace

namespace {

TEST(DocumentFiles, FloatToShortMatchesTheGeneralConversion)
{
    // Covers both signs of zero, values beyond full scale, ties halfway between two 16-bit steps,
    // NaN, infinities and the smallest denormal, where two conversions are most likely to differ.
    std::vector<float> values = {0.0f,
                                 -0.0f,
                                 1.0f,
                                 -1.0f,
                                 2.5f,
                                 -7.0f,
                                 0.5f / 32768,
                                 1.5f / 32768,
                                 -2.5f / 32768,
                                 32767.5f / 32768,
                                 std::numeric_limits<float>::quiet_NaN(),
                                 std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity(),
                                 std::numeric_limits<float>::denorm_min()};
    // Counted before the random values are added, so the one-at-a-time loop runs over the 14
    // special values only.
    const size_t specials = values.size();
    std::minstd_rand random(3);
    // The generator yields 1 to 2147483646, which becomes about -1.1 to 1.1, so some values need
    // clipping. The fixed seed repeats the same sequence on each run.
    for (int i = 0; i < 4096; ++i)
        values.push_back(float(int32_t(random()) - 1073741823) / 1073741823.0f * 1.1f);
    TWaveFormatEx floats, shorts;
    MakeFloatWaveFormat(1, 8000, floats);
    MakePCMWaveFormat(1, 8000, 16, shorts);
    // Both converters take the input size in bytes and return the output size in bytes: 4110
    // floats are 16440 bytes in and 8220 out.
    const int32_t bytes = int32_t(values.size() * 4);
    std::vector<uint8_t> fast(values.size() * 2), general(values.size() * 2);
    ASSERT_EQ(files::ConvertFloatToPcm16(values.data(), fast.data(), bytes), int32_t(fast.size()));
    ASSERT_EQ(ConvertSampleBits(values.data(), general.data(), floats, bytes, shorts), int32_t(general.size()));
    EXPECT_EQ(fast, general);
    // One at a time: the tail loop.
    for (size_t i = 0; i < specials; ++i) {
        SCOPED_TRACE(values[i]);
        uint8_t one[2] = {}, ref[2] = {};
        files::ConvertFloatToPcm16(&values[i], one, 4);
        ConvertSampleBits(&values[i], ref, floats, 4, shorts);
        EXPECT_EQ(std::vector<uint8_t>(one, one + 2), std::vector<uint8_t>(ref, ref + 2));
    }
}

} // namespace
