/*
 * Exports wave documents through files::ExportDocument and judges most of the results with outside
 * decoders such as sox, mpg123 and ogginfo, so a fault shared by the program's own reader and
 * writer would still show. A test builds a document from generated samples, fills an
 * ExportRequest, often through Pcm, and compares what the decoder returns. The later tests break
 * the export by a cancel, a failed save, a file size limit or an unusable format, then check that
 * the target is as it was and that no temporary file remains.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sndfile.h>
#include <sys/resource.h>

#include <csignal>

#include "audiofiles/document_export.h"
#include "save_watch.h"
#include "scripted_user_interface.h"
#include "support/edit_fixtures.h"

using namespace tlv_test;

namespace {

struct DocumentExport : EditFixture {
    // A 16-bit stereo document at the rate.
    std::unique_ptr<TWaveFile> Document(const std::vector<int16_t>& samples, uint32_t rate)
    {
        auto d = std::make_unique<TWaveFile>();
        // ASSERT_TRUE can't be used in a function that returns a value, so a failed open is
        // reported here and the test still goes on with the returned document.
        EXPECT_TRUE(d->OpenFile(Wave16("src.wav", samples, 2, rate)));
        return d;
    }
    // Normalize is off so that samples can be compared one to one. Tests for other encoders reuse
    // this request and change its style afterwards.
    static files::ExportRequest Pcm(const std::string& name, uint16_t channels, uint32_t rate, uint16_t bits)
    {
        files::ExportRequest r;
        r.FileName = name;
        r.Normalize = false;
        r.Format.SetStyle(STYLE_PCM);
        MakeWaveFormatEx(WAVE_FORMAT_PCM, channels, rate, r.Format.PCMFormat, bits);
        return r;
    }
    // No temporary file of the export stays behind.
    void ExpectNoLeftovers(const std::string& name)
    {
        // rfind with position 0 can match only at the start, so this is a prefix test.
        for (const std::string& f : TempFiles())
            EXPECT_EQ(f.rfind("exporter", 0), std::string::npos) << f;
        // The whole test directory is scanned, without its subdirectories; name serves only as
        // failure text, which is why an empty one works too.
        for (const auto& e : std::filesystem::directory_iterator(dir.File(""))) {
            EXPECT_NE(e.path().extension(), ".part") << name;
            EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << name;
        }
    }
    // Frames as sox decodes them, also for headers without a length.
    static int32_t SoxFrames(const std::string& path)
    {
        const std::string channels = MustRun({"soxi", "-c", path});
        // Raw s16 output has two bytes a sample, so 40000 bytes of a mono file give 20000 frames.
        // stoi stops at the newline that soxi prints after the number.
        return int32_t(MustRun({"sox", path, "-t", "s16", "-"}).size() / 2 / size_t(std::stoi(channels)));
    }
};

TEST_F(DocumentExport, SixteenBitWaveHoldsTheSamplesAndAResampledMonoFileHalvesTheFrames)
{
    TLV_NEED_TOOLS("sox", "soxi");
    // Longer than two of the export's reads of the document, and not a whole number of them.
    const std::vector<int16_t> samples = Noise16(40000 * 2, 7, 32767);
    auto doc = Document(samples, 44100);
    const std::string same = dir.File("same.wav");
    ASSERT_TRUE(files::ExportDocument(*doc, Pcm(same, 2, 44100, 16)));
    const std::vector<float> back = SoxFloats(same);
    ASSERT_EQ(back.size(), samples.size());
    // A 16-bit value divided by 32768 fits a float exactly, so scaling back must give the very
    // same integer.
    for (size_t i = 0; i < samples.size(); ++i)
        ASSERT_EQ(int32_t(std::lround(back[i] * 32768.0f)), samples[i]) << i;

    const std::string half = dir.File("half.wav");
    ASSERT_TRUE(files::ExportDocument(*doc, Pcm(half, 1, 22050, 16)));
    EXPECT_EQ(SoxFrames(half), 20000);
    EXPECT_EQ(MustRun({"soxi", "-c", half}), "1\n");
    EXPECT_EQ(MustRun({"soxi", "-r", half}), "22050\n");
    ExpectNoLeftovers(half);
}

TEST_F(DocumentExport, NormalizeBringsThePeakToFullScale)
{
    TLV_NEED_TOOLS("sox");
    std::vector<int16_t> samples(1000 * 2, 0);
    // Index 100 is the left channel of frame 50 and index 301 the right channel of frame 150, so
    // the check below also shows that both channels get the same gain.
    samples[100] = 16384;
    samples[301] = -8192;
    auto doc = Document(samples, 8000);
    files::ExportRequest r = Pcm(dir.File("n.wav"), 2, 8000, 16);
    r.Normalize = true;
    ASSERT_TRUE(files::ExportDocument(*doc, r));
    const std::vector<float> back = SoxFloats(r.FileName);
    ASSERT_EQ(back.size(), samples.size());
    // A gain of 2 gives 32768, clamped to 32767, and -16384. A gain of 32767/16384 gives 32767 and
    // -16383.5, which rounds away from zero to -16384. The expected values hold for either.
    EXPECT_EQ(std::lround(back[100] * 32768.0f), 32767);
    EXPECT_EQ(std::lround(back[301] * 32768.0f), -16384);
}

TEST_F(DocumentExport, FloatSamplesRoundHalfAwayAndClampAtEveryWidth)
{
    TLV_NEED_TOOLS("sox");
    // Halves of a step, beyond full scale and far beyond it, as a song's render may hold.
    const std::vector<float> values = {0.5f / 32768, -0.5f / 32768, 1.5f / 32768, 0.25f,      2.0f,
                                       -2.0f,        1e20f,         -1e20f,       0.5f / 128, -1.5f / 128};
    std::vector<uint8_t> bytes(values.size() * 4);
    std::memcpy(bytes.data(), values.data(), bytes.size());
    const std::string source = dir.File("f.wav");
    WriteWave(source, WAVE_FORMAT_IEEE_FLOAT, 32, 2, 8000, bytes);
    TWaveFile doc;
    doc.SetOfflineBits(0);
    doc.SetForceDirect(true);
    ASSERT_TRUE(doc.OpenFile(source));
    struct Case {
        uint16_t bits;
        const char* soxType;
        std::vector<int32_t> want;
    };
    // At 16 bits a value is scaled by 32768: 1.5/32768 becomes 1.5 and rounds to 2, while 2.0
    // clamps to 32767. At 8 bits the scale is 128: the first three values fall far below half a
    // step and give 0, 0.5/128 becomes 0.5 and rounds to 1, and -1.5/128 rounds to -2.
    const Case cases[] = {
        {16, "s16", {1, -1, 2, 8192, 32767, -32768, 32767, -32768, 128, -384}},
        {8, "s8", {0, 0, 0, 32, 127, -128, 127, -128, 1, -2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        const std::string out = dir.File("w" + std::to_string(c.bits) + ".wav");
        ASSERT_TRUE(files::ExportDocument(doc, Pcm(out, 2, 8000, c.bits)));
        const std::string raw = MustRun({"sox", out, "-t", c.soxType, "-"});
        std::vector<int32_t> got;
        // The low byte comes first. It goes through uint8_t because a negative char would
        // otherwise fill the upper bits with ones: FF 7F must give 32767.
        for (size_t i = 0; i < raw.size(); i += c.bits / 8)
            got.push_back(c.bits == 8 ? int32_t(int8_t(raw[i]))
                                      : int32_t(int16_t(uint8_t(raw[i]) | uint8_t(raw[i + 1]) << 8)));
        EXPECT_EQ(got, c.want);
    }
}

TEST_F(DocumentExport, CompressedWaveAndOtherFormatsReadInSox)
{
    TLV_NEED_TOOLS("sox", "soxi");
    auto doc = Document(Noise16(8000 * 2, 9), 8000);
    // acmTag counts only for STYLE_ACM and sndFormat only for STYLE_OTHER; the unused one is 0 in
    // the table.
    struct Case {
        const char* name;
        uint8_t style;
        uint16_t acmTag;
        int32_t sndFormat;
        const char* encoding; // soxi -e
    };
    const Case cases[] = {
        {"ima.wav", STYLE_ACM, 0x11, 0, "IMA ADPCM"},
        {"ms.wav", STYLE_ACM, 0x02, 0, "MS ADPCM"},
        {"gsm.wav", STYLE_ACM, 0x31, 0, "GSM"},
        {"ulaw.wav", STYLE_ACM, 0x07, 0, "u-law"},
        {"alaw.wav", STYLE_ACM, 0x06, 0, "A-law"},
        {"a.aiff", STYLE_OTHER, 0, SF_FORMAT_AIFF | SF_FORMAT_PCM_16, "Signed Integer PCM"},
        {"a.au", STYLE_OTHER, 0, SF_FORMAT_AU | SF_FORMAT_ULAW, "u-law"},
        {"a.voc", STYLE_OTHER, 0, SF_FORMAT_VOC | SF_FORMAT_PCM_16, "Signed Integer PCM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        files::ExportRequest r;
        r.FileName = dir.File(c.name);
        r.Format.SetStyle(c.style);
        if (c.style == STYLE_ACM) {
            const TWaveFormatEx w = files::AcmSuggestFormat(c.acmTag, 1, 8000);
            EncodeWaveFormat(w, r.Format.ACMFormat.data());
        } else {
            // Mono at 8000 like the ACM branch, so the stereo document is mixed down for every
            // case.
            r.Format.SndFileInfo = {0, 8000, 1, c.sndFormat, 0, 0};
        }
        ASSERT_TRUE(files::ExportDocument(*doc, r));
        EXPECT_NE(MustRun({"soxi", "-e", r.FileName}).find(c.encoding), std::string::npos);
        // ADPCM and GSM store whole blocks, so the decoded length may differ from the 8000 frames
        // written; 400 frames, or 50 ms, are allowed.
        EXPECT_NEAR(SoxFrames(r.FileName), 8000, 400);
        EXPECT_EQ(MustRun({"soxi", "-r", r.FileName}), "8000\n");
    }
    ExpectNoLeftovers("");
}

TEST_F(DocumentExport, Mp3PassesTheDecoderCheckAndFollowsTheSource)
{
    TLV_NEED_TOOLS("mpg123", "sox", kSystemPython);
    // Both channels carry the same two tones, so sox's mixdown to mono below loses nothing. Their
    // peaks add up to at most 18000, well inside 16 bits.
    std::vector<int16_t> samples(44100 * 2);
    for (size_t i = 0; i < samples.size() / 2; ++i)
        samples[2 * i] = samples[2 * i + 1] =
            int16_t(12000 * std::sin(double(i) * 0.031) + 6000 * std::sin(double(i) * 0.0071));
    auto doc = Document(samples, 44100);
    files::ExportRequest r;
    r.FileName = dir.File("a.mp3");
    r.Normalize = false;
    r.Format.SetStyle(STYLE_LAME);
    r.Format.LameConfig.BitRate = 192;
    ASSERT_TRUE(files::ExportDocument(*doc, r));
    std::string out;
    EXPECT_EQ(RunProgram({"mpg123", "-t", r.FileName}, &out), 0) << out;
    const std::string decoded = dir.File("d.raw"), source = dir.File("s.raw");
    MustRun({"sox", r.FileName, "-t", "s16", "-c", "1", decoded});
    MustRun({"sox", Wave16("src.wav", samples, 2, 44100), "-t", "s16", "-c", "1", source});
    // MP3 encoding and decoding delay the sound, so the script tries shifts of 0 to 2999 samples
    // and keeps the best correlation. The last 2000 samples of the overlap are left out, and a
    // decoded file too short for 10000 compared samples ends the search, at worst with 0.
    const std::string best = Python(R"(
import sys, numpy as np
d = np.fromfile(sys.argv[1], '<i2').astype(float); s = np.fromfile(sys.argv[2], '<i2').astype(float)
best = 0
for lag in range(0, 3000):
    n = min(len(s), len(d) - lag) - 2000
    if n < 10000: break
    best = max(best, np.corrcoef(d[lag:lag + n], s[:n])[0, 1])
print(best)
)",
                                    {decoded, source});
    // Correlation ignores a constant gain, so this checks the shape of the sound and not its
    // level.
    EXPECT_GT(std::stod(best), 0.99);
}

TEST_F(DocumentExport, OggPassesTheCheckerAndCarriesTheTags)
{
    TLV_NEED_TOOLS("ogginfo", "vorbiscomment");
    auto doc = Document(Noise16(22050 * 2, 11, 8000), 22050);
    files::ExportRequest r;
    r.FileName = dir.File("a.ogg");
    r.Format.SetStyle(STYLE_OGG);
    r.Format.VorbisOptions.SampleRate = 22050;
    files::ExportTags tags;
    tags.Title = "Take one";
    tags.Artist = "The band";
    tags.Date = "2026-01-02";
    ASSERT_TRUE(files::ExportDocument(*doc, r, tags));
    std::string out;
    EXPECT_EQ(RunProgram({"ogginfo", r.FileName}, &out), 0) << out;
    const std::string comments = MustRun({"vorbiscomment", "-l", r.FileName});
    for (const char* line : {"TITLE=Take one", "ARTIST=The band", "DATE=2026-01-02"})
        EXPECT_NE(comments.find(line), std::string::npos) << comments;
}

// Presses Escape halfway through the progress step of the task.
struct CancelHalfway : ScriptedUserInterface {
    explicit CancelHalfway(std::string task) : task_(std::move(task)) {}
    void BeginStep(int32_t position, const std::string& caption, const std::string& task, const std::string& status,
                   int32_t interval) override
    {
        ScriptedUserInterface::BeginStep(position, caption, task, status, interval);
        // Progress is not told which step it belongs to, so the latest one is kept here.
        current_ = task;
    }
    void Progress(int32_t position, const std::string& status) override
    {
        ScriptedUserInterface::Progress(position, status);
        // Steps with another task text run through untouched, which lets a test choose the phase
        // to cancel. The text must match exactly, or nothing is cancelled and the export succeeds.
        if (position >= 50 && current_ == task_) RequestCancel();
    }
    std::string task_, current_;
};

TEST_F(DocumentExport, ACancelledExportLeavesTheOldTargetAsItWas)
{
    auto doc = Document(Noise16(3000 * 2, 12), 8000);
    for (uint8_t style : {STYLE_PCM, STYLE_LAME, STYLE_OGG, STYLE_OTHER}) {
        SCOPED_TRACE(int(style));
        const std::string name = dir.File("old.bin");
        WriteFileBytes(name, {1, 2, 3, 4, 5});
        files::ExportRequest r = Pcm(name, 2, 8000, 16);
        r.Format.Style = style;
        // The encoders keep their rates in separate fields; all get the document's 8000 so that
        // one request serves each style of the loop.
        r.Format.LameConfig.InputRate = 8000;
        r.Format.VorbisOptions.SampleRate = 8000;
        r.Format.SndFileInfo.SampleRate = 8000;
        CancelHalfway ui("Saving to specified format");
        EXPECT_FALSE(files::ExportDocument(*doc, r));
        EXPECT_EQ(ReadFileBytes(name), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
        ExpectNoLeftovers(name);
    }
    // The file still holds the five bytes from the last round of the loop, and the final
    // comparison relies on them.
    const std::string name = dir.File("old.bin");
    // Only a normalized export reads the audio once before it writes.
    CancelHalfway ui("Reading Audio");
    files::ExportRequest normalized = Pcm(name, 2, 8000, 16);
    normalized.Normalize = true;
    EXPECT_FALSE(files::ExportDocument(*doc, normalized));
    EXPECT_EQ(ReadFileBytes(name), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    ExpectNoLeftovers(name);
}

// A crash between writing and renaming, for an encoder given the file and for one that opens
// it by name.
TEST_F(DocumentExport, AnExportBrokenBeforeItReplacesTheTargetLeavesTheOldOne)
{
    auto doc = Document(Noise16(500 * 2, 14), 8000);
    for (uint8_t style : {STYLE_PCM, STYLE_OTHER}) {
        SCOPED_TRACE(int(style));
        const std::string name = dir.File("old.bin");
        WriteFileBytes(name, {1, 2, 3});
        files::ExportRequest r = Pcm(name, 2, 8000, 16);
        r.Format.Style = style;
        r.Format.SndFileInfo.SampleRate = 8000;
        SaveWatch watch;
        watch.BreakAfterTemporary(name);
        ScriptedUserInterface ui;
        ui.ExpectMessage("Could not write " + name + ".", mrOk);
        EXPECT_FALSE(files::ExportDocument(*doc, r));
        // One counted save shows that the export got as far as saving, so the failure is not an
        // earlier refusal.
        EXPECT_EQ(watch.Saves(name), 1);
        EXPECT_EQ(ReadFileBytes(name), (std::vector<uint8_t>{1, 2, 3}));
        ExpectNoLeftovers(name);
    }
}

// A disk that fills during a long export: the write fails with its reason, the old target stays.
TEST_F(DocumentExport, AFileSizeLimitReachedMidwayFailsAndLeavesTheOldTarget)
{
    // 320000 stereo frames of 16 bits make 1280000 bytes, so the limit of 300000 is hit after
    // roughly a quarter of the output. The document is made first because the limit holds for
    // every file the process writes.
    auto doc = Document(Noise16(8000 * 40 * 2, 15), 8000);
    const std::string name = dir.File("old.wav");
    WriteFileBytes(name, {9, 8, 7});
    ScriptedUserInterface ui;
    ui.ExpectMessage("File too large", mrOk);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process. Ignored, it lets the write fail with EFBIG, whose
    // system text is the expected message.
    const auto savedSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved;
    // Only the soft limit is lowered; the hard one stays, so the process may raise it again
    // afterwards.
    limit.rlim_cur = 300000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    // The result is kept until the limit and the signal handler are restored, so the checks run
    // under normal conditions.
    const bool ok = files::ExportDocument(*doc, Pcm(name, 2, 8000, 16));
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedSignal);
    EXPECT_FALSE(ok);
    EXPECT_EQ(ReadFileBytes(name), (std::vector<uint8_t>{9, 8, 7}));
    ExpectNoLeftovers(name);
}

TEST_F(DocumentExport, AFormatThatCannotBeWrittenFailsBeforeAnyOutput)
{
    auto doc = Document(Noise16(100 * 2, 13), 8000);
    files::ExportRequest r = Pcm(dir.File("x.wav"), 2, 8000, 16);
    r.Format.Style = STYLE_OTHER;
    r.Format.SndFileInfo.Format = 0x7fff0000;
    ScriptedUserInterface ui;
    ui.ExpectMessage("Error opening stream for writing with that format", mrOk);
    EXPECT_FALSE(files::ExportDocument(*doc, r));
    // No file of this name was made before, so its mere existence would mean that the export had
    // touched the target.
    EXPECT_FALSE(std::filesystem::exists(r.FileName));
    ExpectNoLeftovers(r.FileName);
}

} // namespace
