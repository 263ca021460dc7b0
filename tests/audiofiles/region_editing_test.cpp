/*
 * Checks the editing of regions in a wave document: delete, cut, crop, gap, silence and the three
 * kinds of paste, along with the clipboard and copying to a file. The main test runs each row of a
 * table twice, once through a numpy model working on raw sample files and once through TWaveFile,
 * and the document's work file must equal the model's output byte for byte. The other tests cover
 * what that model leaves out: conversion of the pasted rate, sample loops, the clipboard file as
 * sox reads it, and the save dialog.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <cstring>
#include <functional>

#include "scripted_user_interface.h"
#include "support/edit_fixtures.h"

using namespace tlv_test;

namespace {

// The work bytes after each region edit, modelled on 16-bit stereo frames. b is the pasted
// file's data: 16-bit, or 32-bit float converted as the format converter does.
const char* kRegionModel = R"(
import sys, numpy as np
op, a_raw, b_raw, dst, b_kind = sys.argv[1:6]
s, e = int(sys.argv[6]), int(sys.argv[7])
a = np.fromfile(a_raw, '<i2').reshape(-1, 2).astype(np.int32)
if b_kind == 'f32':
    b = np.rint(np.clip(np.fromfile(b_raw, '<f4').astype(np.float32) * np.float32(32768), -32768, 32767))
    b = b.astype(np.int32).reshape(-1, 2)
else:
    b = np.fromfile(b_raw, '<i2').reshape(-1, 2).astype(np.int32)
zeros = lambda n: np.zeros((n, 2), np.int32)
def overlay(a, b, p, mix):
    out = np.concatenate([a, zeros(max(0, p + len(b) - len(a)))])
    out[p:p + len(b)] = np.clip(out[p:p + len(b)] + b, -32768, 32767) if mix else b
    return out
if op == 'delete' or op == 'cut':
    out = np.concatenate([a[:s], a[e:]])
elif op == 'gap':
    out = np.concatenate([a[:s], zeros(e - s), a[s:]])
elif op == 'gap_after':
    out = np.concatenate([a[:e], zeros(e - s), a[e:]])
elif op == 'silence':
    out = a.copy(); out[s:e] = 0
elif op == 'crop':
    out = a[s:e]
elif op == 'insert':
    out = np.concatenate([a[:s], b, a[s:]])
elif op == 'replace':
    out = overlay(a, b, s, False)
elif op == 'mix':
    out = overlay(a, b, s, True)
out.astype('<i2').tofile(dst)
)";

// One edit, described twice: op names the branch of the Python model, run performs the same edit
// on the document. The two must be changed together.
struct RegionCase {
    const char* op;
    // Frames, not samples or bytes, with e exclusive: 100 to 2100 removes 2000 frames. Pastes
    // start at s and leave e at 0, since the length comes from the pasted file.
    int64_t s, e;
    const char* bKind; // the pasted file: "i16" or "f32"
    std::function<bool(TWaveFile&, int64_t, int64_t, const std::string& b)> run;
};

// The document has 3000 frames and the pasted file 1000, so several rows touch the end on purpose.
// A gap of 2000 to 3000 placed after the region appends 1000 silent frames, and a crop of 0 to
// 3000 keeps everything.
const RegionCase kRegions[] = {
    {"delete", 100, 2100, "i16",
     [](TWaveFile& d, int64_t s, int64_t e, auto&) { return d.DeleteSelection(s, e, false); }},
    {"gap", 500, 900, "i16", [](TWaveFile& d, int64_t s, int64_t e, auto&) { return d.InsertGap(s, e, true); }},
    {"gap_after", 500, 900, "i16", [](TWaveFile& d, int64_t s, int64_t e, auto&) { return d.InsertGap(s, e, false); }},
    {"gap_after", 2000, 3000, "i16",
     [](TWaveFile& d, int64_t s, int64_t e, auto&) { return d.InsertGap(s, e, false); }},
    {"silence", 10, 2990, "i16", [](TWaveFile& d, int64_t s, int64_t e, auto&) { return d.SilenceRegion(s, e); }},
    {"cut", 2000, 3000, "i16", [](TWaveFile& d, int64_t s, int64_t e, auto&) { return d.Cut(s, e); }},
    {"crop", 700, 1700, "i16", [](TWaveFile& d, int64_t s, int64_t e, auto&) { return d.Crop(s, e); }},
    {"crop", 0, 3000, "i16", [](TWaveFile& d, int64_t s, int64_t e, auto&) { return d.Crop(s, e); }},
    {"crop", 300, 2400, "i16", [](TWaveFile& d, int64_t s, int64_t e, auto&) { return d.CropSelection(s, e); }},
    {"insert", 1500, 0, "i16",
     [](TWaveFile& d, int64_t s, int64_t, auto& b) {
         return d.PasteFile(s, files::kPasteInsert, b, nullptr, nullptr, false);
     }},
    {"insert", 3000, 0, "i16",
     [](TWaveFile& d, int64_t s, int64_t, auto& b) {
         // Inserting at frame 3000, the document's length, is a plain append.
         return d.PasteFile(s, files::kPasteInsert, b, nullptr, nullptr, false);
     }},
    {"replace", 2500, 0, "i16",
     [](TWaveFile& d, int64_t s, int64_t, auto& b) {
         // Overwrites the last 500 frames and grows the document by the other 500, to 3500.
         return d.PasteFile(s, files::kPasteReplace, b, nullptr, nullptr, false);
     }},
    {"mix", 2600, 0, "i16",
     [](TWaveFile& d, int64_t s, int64_t, auto& b) {
         // The first 400 pasted frames are summed with the old ones and clamped to 16 bits; the
         // other 600 land past the old end, giving 3600 frames.
         return d.PasteFile(s, files::kPasteMix, b, nullptr, nullptr, false);
     }},
    {"replace", 100, 0, "f32",
     [](TWaveFile& d, int64_t s, int64_t, auto& b) {
         // The float file has to be converted to the document's 16 bits before it replaces frames
         // 100 to 1100.
         return d.PasteFile(s, files::kPasteReplace, b, nullptr, nullptr, false);
     }},
};

using RegionEditing = EditFixture;

TEST_F(RegionEditing, EachEditLeavesTheWorkBytesOfItsModel)
{
    TLV_NEED_TOOLS(kSystemPython);
    const std::vector<int16_t> a = Noise16(3000 * 2, 21, 32767);
    const std::vector<int16_t> b = Noise16(1000 * 2, 22, 32767);
    const std::string aRaw = dir.File("a.raw"), bRaw16 = dir.File("b16.raw"), bRawF = dir.File("bf.raw");
    WriteFileBytes(aRaw, WavBuilder::Pcm16(a));
    WriteFileBytes(bRaw16, WavBuilder::Pcm16(b));
    std::vector<uint8_t> floats(b.size() * 4);
    // Dividing by 30000 instead of 32768 also tests rounding and clamping: 100 comes back as
    // 109.23 and rounds to 109, while 32000 comes back as about 34952 and is clamped to 32767.
    for (size_t i = 0; i < b.size(); ++i) {
        const float f = float(b[i]) / 30000.0f; // some beyond full scale
        std::memcpy(floats.data() + 4 * i, &f, 4);
    }
    WriteFileBytes(bRawF, floats);
    const std::string b16 = Wave16("b16.wav", b, 2);
    const std::string bf = dir.File("bf.wav");
    WriteWave(bf, WAVE_FORMAT_IEEE_FLOAT, 32, 2, 8000, floats);
    for (const RegionCase& c : kRegions) {
        SCOPED_TRACE(std::string(c.op) + " " + std::to_string(c.s) + " " + c.bKind);
        const std::string expect = dir.File("expect.raw");
        // The arguments follow the order in which the model unpacks sys.argv. It reads headerless
        // samples, so it shares no wave parsing with the code under test.
        Python(kRegionModel, {c.op, aRaw, std::string(c.bKind) == "f32" ? bRawF : bRaw16, expect, c.bKind,
                              std::to_string(c.s), std::to_string(c.e)});
        // A fresh document for each row, as the model also starts from the unedited samples.
        TWaveFile doc;
        ASSERT_TRUE(doc.OpenFile(Wave16("a.wav", a, 2)));
        EXPECT_TRUE(c.run(doc, c.s, c.e, std::string(c.bKind) == "f32" ? bf : b16));
        // The work file holds bare samples without a header, which is why it can be compared with
        // the raw output directly.
        EXPECT_EQ(ReadFileBytes(doc.WorkFileName()), ReadFileBytes(expect));
        // A frame is 4 bytes here: two channels of 16 bits.
        EXPECT_EQ(doc.FrameCount(), int64_t(ReadFileBytes(expect).size() / 4));
        EXPECT_EQ(doc.FileBytes(), int64_t(ReadFileBytes(expect).size())) << "the work bytes after the edit";
        // Holds for the crop to the whole length too, although its bytes stay the same.
        EXPECT_TRUE(doc.Modified());
        // Whatever scratch files an edit used must be gone; the document's own work file is the
        // one that remains.
        const std::vector<std::string> temp = TempFiles();
        EXPECT_EQ(temp, std::vector<std::string>{std::filesystem::path(doc.WorkFileName()).filename().string()});
    }
}

TEST_F(RegionEditing, TheClipboardFileReadsInSox)
{
    TLV_NEED_TOOLS("sox");
    const std::vector<int16_t> a = Noise16(3000 * 2, 23);
    TWaveFile doc;
    ASSERT_TRUE(doc.OpenFile(Wave16("a.wav", a, 2)));
    ASSERT_TRUE(doc.CopyToClipboard(0, 10));
    // A second copy replaces the first.
    ASSERT_TRUE(doc.Cut(1000, 2500));
    // Without output options for the encoding, sox passes the samples on in the file's own format,
    // so the bytes compare directly with the source.
    const std::string clip = MustRun({"sox", ClipboardAudioFile, "-t", "raw", "-"});
    // Frames 1000 to 2500 are the values 2000 to 5000 of the interleaved stereo data.
    const std::vector<uint8_t> region = WavBuilder::Pcm16(std::vector<int16_t>(a.begin() + 2000, a.begin() + 5000));
    EXPECT_EQ(std::vector<uint8_t>(clip.begin(), clip.end()), region);
    EXPECT_EQ(MustRun({"sox", "--i", "-r", ClipboardAudioFile}), "8000\n");
    // Another document pastes it.
    TWaveFile other;
    // Two values in stereo are a single frame, so the paste at 1 appends and the count becomes 1 +
    // 1500.
    ASSERT_TRUE(other.OpenFile(Wave16("o.wav", {1, 2}, 2)));
    ASSERT_TRUE(other.PasteFile(1, files::kPasteInsert, ClipboardAudioFile, nullptr, nullptr, false));
    EXPECT_EQ(other.FrameCount(), 1501);
}

TEST_F(RegionEditing, APasteOfAnotherRateAndDepthIsConvertedThroughATemporaryFile)
{
    TWaveFile doc;
    ASSERT_TRUE(doc.OpenFile(Wave16("a.wav", Noise16(400, 2), 1, 8000)));
    const std::string other = dir.File("o.wav");
    // A tenth of a second: 4410 stereo float frames of 8 bytes. At the document's 8000 Hz that is
    // about 800 frames, and the check below allows 2 either way for the resampler's rounding.
    std::vector<uint8_t> floats(44100 * 2 * 4 / 10);
    WriteWave(other, WAVE_FORMAT_IEEE_FLOAT, 32, 2, 44100, floats);
    // Receives the first and the end frame of the pasted part; the -1 values show up if PasteFile
    // leaves it unset.
    int64_t range[2] = {-1, -1};
    ASSERT_TRUE(doc.PasteFile(100, files::kPasteInsert, other, nullptr, range, false));
    EXPECT_EQ(range[0], 100);
    EXPECT_NEAR(double(range[1] - 100), 800.0, 2.0);
    // The length must agree with the reported range exactly, whatever the resampler made of the
    // 800.
    EXPECT_EQ(doc.FrameCount(), 400 + range[1] - 100);
    EXPECT_EQ(TempFiles(), std::vector<std::string>{std::filesystem::path(doc.WorkFileName()).filename().string()});
    EXPECT_FALSE(doc.PasteFile(0, files::kPasteInsert, dir.File("missing.wav"), nullptr, nullptr, false));
}

TEST_F(RegionEditing, DeletingWithLoopAdjustmentMovesOnlyALoopAfterTheRegion)
{
    struct Case {
        uint32_t loopStart;
        uint32_t expected;
    };
    // The region is 100 to 200. A loop starting at 200, its exclusive end, moves back by the 100
    // deleted frames, while one starting inside at 150 stays where it is.
    for (const Case& c : {Case{200, 100}, Case{150, 150}}) {
        SCOPED_TRACE(c.loopStart);
        TWaveFile doc;
        ASSERT_TRUE(doc.OpenFile(Wave16("l.wav", Noise16(600, 8), 2)));
        doc.Info().HasLoops = true;
        doc.Info().Loops = {TSampleLoop{0, 0, c.loopStart, 290, 0, 0}};
        ASSERT_TRUE(doc.DeleteRegion(100, 200, true));
        EXPECT_EQ(doc.Info().Loops[0].Start, c.expected);
        EXPECT_EQ(doc.FrameCount(), 200);
    }
}

TEST_F(RegionEditing, CopyToFileAsksForTheNameAndCopiesTheSelection)
{
    const std::vector<int16_t> a = Noise16(300 * 2, 24);
    TWaveFile doc;
    ASSERT_TRUE(doc.OpenFile(Wave16("a.wav", a, 2)));
    doc.FSelStart = 100;
    doc.FSelEnd = 150;
    const std::string target = dir.File("part.wav");
    {
        ScriptedUserInterface ui;
        // The first dialog is answered with a cancel, which must make the copy return false; the
        // second one supplies the target name.
        ui.ExpectSaveFile(false);
        EXPECT_FALSE(doc.CopyToFileDialog());
        ui.ExpectSaveFile(true, target);
        EXPECT_TRUE(doc.CopyToFileDialog());
    }
    std::vector<uint8_t> data = ReadFileBytes(target);
    // 50 frames of 4 bytes behind a 44-byte header. This has to stop the test on a short file,
    // because the erase below needs those 44 bytes to exist.
    ASSERT_EQ(data.size(), 44u + 200u);
    data.erase(data.begin(), data.begin() + 44);
    EXPECT_EQ(data, WavBuilder::Pcm16(std::vector<int16_t>(a.begin() + 200, a.begin() + 300)));
}

} // namespace
