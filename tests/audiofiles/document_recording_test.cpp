/*
 * Plays the part of an audio input: the provider captures the document's TRecordReceiver, and the
 * tests hand blocks to its Proc between SetRecording(true) and SetRecording(false). Stopping
 * completes the take, so the document can be checked right after it. The tests cover pasting into
 * existing sound with undo, a take that becomes a new document, the work done on the delivering
 * thread, a one-channel source and a recording without blocks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "audiofiles/record_writer.h"
#include "audiofiles/wave_dialog_settings.h"
#include "audiofiles/wave_options.h"
#include "render_scope.h"
#include "soundengine/engine_hooks.h"
#include "soundengine/recorders.h"
#include "support/edit_fixtures.h"
#include "support/record_provider.h"

using namespace tlv_test;

namespace {

// A reference to the provider's own static receiver, so what StartDeliveringAtOnce assigns is what
// Record later calls.
TRecordReceiver& gReceiver = RecordProvider::Receiver;
constexpr int16_t kSource = RecordProvider::kSource;

// A provider whose own thread already runs: its first block arrives while its start is under way.
std::vector<int16_t> gFirstBlock;
// The start handler's signature has no room for test data, so the block and its format are
// globals. Both must be filled before recording starts.
TWaveFormatEx gFirstFormat{};

int32_t StartDeliveringAtOnce(int32_t, const TRecordReceiver& receiver)
{
    gReceiver = receiver;
    TSPAudioInputBlock b{gFirstBlock.data(), int32_t(gFirstBlock.size() / 2), int32_t(gFirstBlock.size() * 2),
                         &gFirstFormat, kSource};
    receiver.Proc(receiver.Data, &b);
    // Time for the writer thread to make the take before the start returns.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return 1;
}

struct DocumentRecording : EditFixture {
    DocumentRecording() { MakeWaveFormatEx(WAVE_FORMAT_PCM, 2, 8000, format, 16); }

    // Records the samples (16-bit stereo) in blocks of 250 frames.
    void Record(TWaveFile& doc, const std::vector<int16_t>& take)
    {
        doc.SetRecordClient(&client);
        // The assignment yields false and the negation returns true: the take is accepted and
        // normalizing is switched off, so its samples stay comparable.
        doc.OnRecordComplete = [](TWaveFile&, bool& normalize) { return !(normalize = false); };
        doc.SetRecording(true);
        ASSERT_TRUE(doc.RecordActive());
        ASSERT_NE(gReceiver.Proc, nullptr);
        std::vector<int16_t> block;
        // 500 values are 250 stereo frames; a take of 3100 frames gives twelve full blocks and one
        // of 100. The buffer is refilled for each block, so the receiver must have copied the
        // samples when Proc returns. An empty take delivers nothing.
        for (size_t at = 0; at < take.size(); at += 500) {
            block.assign(take.begin() + long(at), take.begin() + long(std::min(take.size(), at + 500)));
            TSPAudioInputBlock b{block.data(), int32_t(block.size()), int32_t(block.size() * 2), &format, kSource};
            gReceiver.Proc(gReceiver.Data, &b);
        }
        doc.SetRecording(false);
        EXPECT_FALSE(doc.RecordActive());
    }

    RecordProvider provider;
    TSoundEngineClient client{};
    TWaveFormatEx format{};
};

// The document as it should be after the paste. The position at counts single samples, not frames,
// so callers pass the frame times two.
std::vector<int16_t> Expected(const std::vector<int16_t>& a, const std::vector<int16_t>& take, size_t at, uint8_t mode)
{
    if (mode == files::kPasteInsert) {
        std::vector<int16_t> out(a.begin(), a.begin() + long(at));
        out.insert(out.end(), take.begin(), take.end());
        out.insert(out.end(), a.begin() + long(at), a.end());
        return out;
    }
    std::vector<int16_t> out = a;
    // New samples are zero, so a mix beyond the old end is the take alone. With 12000 frames, a
    // take of 3100 at frame 10000 gives 13100 frames; at frame 0 the length stays 12000.
    out.resize(std::max(a.size(), at + take.size()));
    for (size_t i = 0; i < take.size(); ++i) {
        // The sum is made in 32 bits before the clamp: 30000 + 10000 becomes 32767 instead of
        // wrapping to a negative value.
        const int32_t v = mode == files::kPasteMix ? out[at + i] + take[i] : take[i];
        out[at + i] = int16_t(std::clamp(v, -32768, 32767));
    }
    return out;
}

TEST_F(DocumentRecording, ATakeIsPastedAtThePlayCursorAsOneUndoStep)
{
    const std::vector<int16_t> a = Noise16(12000 * 2, 1, 32767);
    const std::vector<int16_t> take = Noise16(3100 * 2, 2, 32767);
    struct Case {
        uint8_t mode;
        double at;
    };
    // The mix clips, a replace at the end grows the document.
    for (const Case c : {Case{files::kPasteInsert, 10000}, Case{files::kPasteReplace, 10000},
                         Case{files::kPasteMix, 10000}, Case{files::kPasteReplace, 0}}) {
        SCOPED_TRACE(std::to_string(c.mode) + " at " + std::to_string(c.at));
        files::WaveOptions().RecordMode = c.mode;
        TWaveFile doc;
        ASSERT_TRUE(doc.OpenFile(Wave16("a.wav", a, 2)));
        // Whole file bytes, header included, so undo has to restore the work file exactly and not
        // just its samples.
        const std::vector<uint8_t> before = ReadFileBytes(doc.WorkFileName());
        doc.SetPlayPosition(c.at);
        Record(doc, take);
        const std::vector<int16_t> expect = Expected(a, take, size_t(c.at) * 2, c.mode);
        EXPECT_EQ(MaxDiff(FileShorts(doc.WorkFileName()), expect), 0);
        EXPECT_EQ(doc.FrameCount(), int64_t(expect.size() / 2));
        EXPECT_TRUE(doc.Modified());
        // With a single step, the one Undo below must take back both the samples and the length.
        ASSERT_EQ(doc.Undo().Count(), 1);
        ASSERT_TRUE(doc.Undo().Undo());
        EXPECT_EQ(ReadFileBytes(doc.WorkFileName()), before);
        EXPECT_EQ(doc.FrameCount(), 12000);
        ASSERT_TRUE(doc.Undo().Redo());
        EXPECT_EQ(MaxDiff(FileShorts(doc.WorkFileName()), expect), 0);
    }
}

TEST_F(DocumentRecording, ANewEmptyDocumentBecomesTheTakeWithoutUndo)
{
    const std::vector<int16_t> take = Noise16(2100 * 2, 3, 32767);
    TWaveFile doc;
    ASSERT_TRUE(doc.NewFile(&format));
    const std::string name = doc.Filename();
    Record(doc, take);
    EXPECT_EQ(doc.Filename(), name);
    EXPECT_EQ(doc.FrameCount(), 2100);
    EXPECT_EQ(MaxDiff(FileShorts(doc.WorkFileName()), take), 0);
    EXPECT_EQ(doc.Undo().Count(), 0);
    EXPECT_TRUE(doc.Modified());
    for (const std::string& f : TempFiles())
        EXPECT_EQ(f.rfind("RecordTake", 0), std::string::npos) << f << " left behind";
}

TEST_F(DocumentRecording, TheDeliveringThreadOnlyCopiesAndTheTakeIsTheWritersFile)
{
    const std::vector<int16_t> take = Noise16(1700 * 2, 9, 32767);
    TWaveFile doc;
    ASSERT_TRUE(doc.NewFile(&format));
    const std::string name = doc.Filename();
    doc.SetRecordClient(&client);
    doc.OnRecordComplete = [](TWaveFile&, bool& normalize) { return !(normalize = false); };
    doc.SetRecording(true);
    ASSERT_NE(gReceiver.Proc, nullptr);
    // The same blocks straight into a writer, as the take was written before.
    TQVDiskWaveFile direct;
    // The byte comparison at the end needs the direct writer to use the same channel and bit
    // settings as the recording.
    files::WaveRecordingSettings settings;
    settings.Load();
    direct.SetFormat(settings.Channels, 0, format, settings.Bits);
    direct.FileName = dir.File("direct.wav");
    ASSERT_TRUE(direct.BeginWrite());
    // Allocated before the RenderScope starts counting, so the loop inside copies into it and any
    // allocation counted comes from the receiver.
    std::vector<int16_t> block(500);
    {
        RenderScope scope;
        for (size_t at = 0; at < take.size(); at += 500) {
            const size_t n = std::min<size_t>(500, take.size() - at);
            std::copy(take.begin() + long(at), take.begin() + long(at + n), block.begin());
            TSPAudioInputBlock b{block.data(), int32_t(n), int32_t(n * 2), &format, kSource};
            gReceiver.Proc(gReceiver.Data, &b);
        }
        EXPECT_EQ(scope.Allocations(), 0u);
    }
    for (size_t at = 0; at < take.size(); at += 500) {
        const size_t n = std::min<size_t>(500, take.size() - at);
        std::copy(take.begin() + long(at), take.begin() + long(at + n), block.begin());
        TSPAudioInputBlock b{block.data(), int32_t(n), int32_t(n * 2), &format, kSource};
        ASSERT_TRUE(direct.WriteBlock(b));
    }
    ASSERT_TRUE(direct.Finish(direct.FileName));
    // The take is complete only after the stop, so the files can't be compared earlier.
    doc.SetRecording(false);
    EXPECT_EQ(ReadFileBytes(name), ReadFileBytes(direct.FileName));
}

TEST_F(DocumentRecording, AOneChannelSourceIsRecordedAsThatChannelEvenFromABlockDuringTheStart)
{
    RecordSources = {{kSource, "rack 5 left", 1, 2}};
    engine::Hooks().ProviderStartHandler = StartDeliveringAtOnce;
    // Set before Record, because the handler delivers this block while SetRecording(true) is still
    // running.
    gFirstBlock = Noise16(400 * 2, 11, 32767);
    gFirstFormat = format;
    TWaveFile doc;
    ASSERT_TRUE(doc.NewFile(&format));
    // Without blocks of its own, so the 400 frames checked below can come only from the handler.
    Record(doc, {});
    std::vector<int16_t> left;
    // Left samples sit at the even indexes: 800 values give 400 mono frames.
    for (size_t i = 0; i < gFirstBlock.size(); i += 2)
        left.push_back(gFirstBlock[i]);
    EXPECT_EQ(doc.Info().WaveFormat.nChannels, 1);
    EXPECT_EQ(doc.FrameCount(), 400);
    EXPECT_EQ(MaxDiff(FileShorts(doc.WorkFileName()), left), 0);
}

TEST_F(DocumentRecording, NoBlocksLeaveTheDocumentAlone)
{
    TWaveFile doc;
    ASSERT_TRUE(doc.OpenFile(Wave16("a.wav", Noise16(1000 * 2, 4), 2)));
    const std::vector<uint8_t> before = ReadFileBytes(doc.WorkFileName());
    Record(doc, {});
    EXPECT_EQ(ReadFileBytes(doc.WorkFileName()), before);
    EXPECT_EQ(doc.Undo().Count(), 0);
    EXPECT_FALSE(doc.Modified());
}

} // namespace
