/*
 * Tests the min/max peaks kept at three levels of detail and the cache file that stores them.
 * Expected values come from a plain loop, from a numpy model, or from a full rebuild of the same
 * document. The build counter tells a loaded or carried cache from a rebuilt one, so tests read it
 * around each open or edit. Tests that reuse a file name remove its old cache first, or the next
 * open could load it instead of building.
 */
#include <gtest/gtest.h>

#include <functional>

#include <array>
#include <cstring>
#include <filesystem>

#include "audiofiles/peak_cache.h"
#include "foundation/file_utils.h"
#include "support/edit_fixtures.h"

using namespace tlv_test;

namespace {

// The cache body as numpy computes it: per level, channel 1 then channel 2, (min, max) of each
// step with 0 included, count = frames // step + 100 entries, the rest zero.
const char* kPeaksModel = R"(
import sys, numpy as np
src, dst, ch = sys.argv[1], sys.argv[2], int(sys.argv[3])
x = np.fromfile(src, '<i2').reshape(-1, ch).astype(np.float32) * np.float32(1.0 / 32767.0)
n = len(x)
out = []
for step in (32768, 8192, 256):
    count = n // step + 100
    for c in range(2):
        a = np.zeros((count, 2), np.float32)
        if c < ch:
            for i in range((n + step - 1) // step):
                b = x[i * step:(i + 1) * step, c]
                a[i] = (min(0, b.min()), max(0, b.max()))
        out.append(a)
np.concatenate([a.ravel() for a in out]).astype('<f4').tofile(dst)
)";

// Drops the 48-byte header. A shorter file gives an empty body, so the comparison fails instead of
// reading past the end.
std::vector<uint8_t> Body(const std::vector<uint8_t>& file)
{
    return file.size() < 48 ? std::vector<uint8_t>{} : std::vector<uint8_t>(file.begin() + 48, file.end());
}

using PeakCache = EditFixture;

// The vector scan of 16-bit entries against a plain loop over the same samples: whole and cut
// entries, runs shorter than a vector, both channel counts and the extremes of the range.
TEST(PeakExtremes, TheVectorScanMatchesAPlainLoop)
{
    struct Case {
        int32_t channels;
        int64_t frames, offset, step;
    };
    // The offset is where the run starts inside its first entry. With offset 37, 1000 frames touch
    // (37 + 1000 + 255) / 256 = 5 entries: 219 frames in the first, three whole ones, and 13 in
    // the last.
    const Case cases[] = {
        {2, 256 * 8, 0, 256}, {2, 1000, 37, 256}, {1, 1000, 37, 256}, {2, 5, 250, 256},
        {1, 7, 3, 256},       {2, 3000, 0, 9},    {1, 257, 255, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.channels) + " " + std::to_string(c.frames) + " " + std::to_string(c.offset));
        std::vector<int16_t> samples = Noise16(size_t(c.frames * c.channels), uint32_t(c.frames), 32767);
        // The extremes sit on the first and last samples, where a scan that mishandles the ends of
        // a run would lose them.
        samples.front() = -32768;
        samples.back() = 32767;
        const int64_t entries = (c.offset + c.frames + c.step - 1) / c.step;
        // An entry is four shorts: both minimums, then both maximums. The 99 fill shows any slot
        // the scan leaves unwritten; for mono the second channel's slots must come out as zero.
        std::vector<int16_t> got(size_t(entries * 4), 99);
        files::ShortExtremes(reinterpret_cast<const uint8_t*>(samples.data()), c.frames, c.channels, c.offset, c.step,
                             got.data());
        std::vector<int16_t> want(size_t(entries * 4), 0);
        for (int64_t f = 0; f < c.frames; ++f)
            for (int32_t ch = 0; ch < c.channels; ++ch) {
                // With offset 37 and step 256, frame 218 is the last of entry 0 and frame 219
                // opens entry 1.
                int16_t* m = &want[size_t((c.offset + f) / c.step * 4)];
                const int16_t v = samples[size_t(f * c.channels + ch)];
                m[ch] = std::min(m[ch], v);
                m[2 + ch] = std::max(m[2 + ch], v);
            }
        EXPECT_EQ(got, want);
    }
}

TEST_F(PeakCache, LevelsMatchNumpyAndTheFileHasTheDocumentedLayout)
{
    TLV_NEED_TOOLS(kSystemPython);
    for (uint16_t ch : {2, 1}) {
        SCOPED_TRACE(ch);
        const std::vector<int16_t> samples = Noise16(size_t(65536) * ch, 3, 32767);
        const std::string src = Wave16("p.wav", samples, ch, 22050);
        const std::string raw = dir.File("p.raw"), expect = dir.File("p.peaks");
        WriteFileBytes(raw, WavBuilder::Pcm16(samples));
        Python(kPeaksModel, {raw, expect, std::to_string(ch)});

        // Both channel counts use the same path, so the cache of the pass before has to go.
        std::filesystem::remove(files::PeakCacheFile(dir.File("p.wav")));
        TWaveFile doc;
        ASSERT_TRUE(doc.OpenFile(src));
        // Counts are frames / step + 100: 65536 / 32768 + 100 = 102, then 108 for step 8192 and
        // 356 for step 256.
        EXPECT_EQ(doc.Peaks(files::kPeakCoarse).Count, 102);
        EXPECT_EQ(doc.Peaks(files::kPeakMedium).Count, 108);
        EXPECT_EQ(doc.Peaks(files::kPeakFine).Count, 356);
        const std::vector<uint8_t> file = ReadFileBytes(files::PeakCacheFile(dir.File("p.wav")));
        // 48 header bytes plus 16 for each entry, which is two channels of two floats: 48 + 16 *
        // (102 + 108 + 356) = 9104.
        ASSERT_EQ(file.size(), 9104u);
        EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "GFXF");
        int64_t fields[4];
        int32_t rate;
        // The header is packed: tag at 0, date at 4, three counts from 12, frame count at 36, rate
        // at 44. The 64-bit fields are not aligned, hence memcpy.
        std::memcpy(fields, file.data() + 12, 32);
        std::memcpy(&rate, file.data() + 44, 4);
        EXPECT_EQ(fields[0], 102);
        EXPECT_EQ(fields[2], 356);
        EXPECT_EQ(fields[3], 65536);
        EXPECT_EQ(rate, 22050);
        double date;
        std::memcpy(&date, file.data() + 4, 8);
        EXPECT_EQ(date, files::FileDateTime(src));
        EXPECT_EQ(Body(file), ReadFileBytes(expect));
        const files::PeakLevel& fine = doc.Peaks(files::kPeakFine);
        // The fine level follows the 102 coarse and 108 medium entries, and its first channel
        // comes first.
        EXPECT_EQ(std::memcmp(fine.Peaks1.data(), file.data() + 48 + 16 * (102 + 108), fine.Peaks1.size() * 4), 0);
    }
}

TEST_F(PeakCache, AnUnchangedSourceLoadsAndAChangedOrDamagedCacheRebuilds)
{
    const std::string src = Wave16("s.wav", Noise16(40000, 9), 1);
    const std::string cache = files::PeakCacheFile(dir.File("s.wav"));
    std::vector<uint8_t> good;
    {
        TWaveFile doc;
        ASSERT_TRUE(doc.OpenFile(src));
        EXPECT_EQ(doc.PeakBuildCount(), 1);
        good = ReadFileBytes(cache);
    }
    struct Case {
        const char* name;
        std::function<void()> damage;
        int32_t builds;
    };
    // Starts from the good bytes each time, so a case carries just its own damage.
    const auto patch = [&](size_t at, int64_t value) {
        std::vector<uint8_t> b = good;
        std::memcpy(b.data() + at, &value, 8);
        WriteFileBytes(cache, b);
    };
    // A count of 2^60 times 16 bytes wraps to 0 in 64 bits, so a size check by plain
    // multiplication could miss it. The high-half case keeps 40000 in the low 32 bits and is
    // caught only by comparing the full width.
    const Case cases[] = {
        {"unchanged", [] {}, 0},
        {"touched source",
         [&] {
             std::filesystem::last_write_time(src, std::filesystem::last_write_time(src) + std::chrono::seconds(5));
         },
         1},
        {"truncated", [&] { WriteFileBytes(cache, std::vector<uint8_t>(good.begin(), good.end() - 9)); }, 1},
        {"huge count", [&] { patch(28, int64_t(1) << 60); }, 1},
        {"other frame count", [&] { patch(36, 39999); }, 1},
        {"frame count high half", [&] { patch(36, (int64_t(1) << 32) + 40000); }, 1},
        {"bad tag",
         [&] {
             std::vector<uint8_t> b = good;
             b[0] = 'X';
             WriteFileBytes(cache, b);
         },
         1},
        {"empty", [&] { WriteFileBytes(cache, {}); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.damage();
        TWaveFile doc;
        ASSERT_TRUE(doc.OpenFile(src));
        EXPECT_EQ(doc.PeakBuildCount(), c.builds);
        // Taken afresh because the touched source gets a cache with a new date. Patching the older
        // bytes would have later cases rejected for their date and not for the field they damage.
        good = ReadFileBytes(cache);
        // 40000 frames give 1 + 100, 4 + 100 and 156 + 100 entries.
        EXPECT_EQ(good.size(), size_t(48 + 16 * (101 + 104 + 256)));
        // Loaded or rebuilt, the arrays are the same.
        const files::PeakLevel& medium = doc.Peaks(files::kPeakMedium);
        EXPECT_EQ(std::memcmp(medium.Peaks1.data(), good.data() + 48 + 16 * 101, medium.Peaks1.size() * 4), 0);
    }
}

TEST_F(PeakCache, CachesLiveInTheUsersCacheFolderOneForEachPath)
{
    std::filesystem::create_directories(dir.File("other"));
    const std::string a = Wave16("same.wav", Noise16(3000, 1), 1), b = Wave16("other/same.wav", Noise16(3000, 2), 1);
    {
        // Both documents are open at once and share a file name, so a cache named after that alone
        // would be fought over.
        TWaveFile first, second;
        ASSERT_TRUE(first.OpenFile(a));
        ASSERT_TRUE(second.OpenFile(b));
    }
    const std::string cacheA = files::PeakCacheFile(a), cacheB = files::PeakCacheFile(b);
    EXPECT_NE(cacheA, cacheB);
    // rfind from position 0 is a prefix test; what follows the dash is left open.
    EXPECT_EQ(cacheA.rfind(dir.File("cache/tolvane/Peaks/same-"), 0), 0u) << cacheA;
    EXPECT_TRUE(std::filesystem::exists(cacheA));
    EXPECT_TRUE(std::filesystem::exists(cacheB));
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir.Path()))
        if (e.path().extension() == ".wgxf")
            EXPECT_EQ(e.path().string().rfind(dir.File("cache/"), 0), 0u) << "beside the audio: " << e.path();
}

TEST_F(PeakCache, DisabledOrUnwritableCachesStillOpenTheDocument)
{
    const std::string src = Wave16("u.wav", Noise16(3000, 1), 2);
    {
        TWaveFile doc;
        // Has to come before the open, which is what builds and stores the peaks.
        doc.SetPeakCacheEnabled(false);
        ASSERT_TRUE(doc.OpenFile(src));
        EXPECT_TRUE(doc.Peaks(files::kPeakFine).Peaks1.empty());
        EXPECT_FALSE(std::filesystem::exists(files::PeakCacheFile(dir.File("u.wav"))));
    }
    // The cache's name is taken by a folder: nothing can be written there.
    std::filesystem::create_directories(files::PeakCacheFile(dir.File("u.wav")));
    TWaveFile doc;
    ASSERT_TRUE(doc.OpenFile(src));
    EXPECT_EQ(doc.FrameCount(), 1500);
    // 3000 stereo samples are 1500 frames, and 1500 / 256 + 100 = 105: the peaks exist in memory
    // even though they could not be stored.
    EXPECT_EQ(doc.Peaks(files::kPeakFine).Count, 105);
}

TEST_F(PeakCache, PeaksOfAnEditedWorkCopyAreNotStoredUnderTheSourcesTime)
{
    // Some edits build their peaks before they mark the document modified.
    const struct {
        const char* name;
        std::function<bool(TWaveFile&)> edit;
    } edits[] = {{"invert", [](TWaveFile& d) { return d.Invert(0, 20000); }},
                 {"silence", [](TWaveFile& d) { return d.SilenceRegion(0, 20000); }},
                 {"delete", [](TWaveFile& d) { return d.DeleteRegion(100, 9000, false); }},
                 {"gap at the end", [](TWaveFile& d) { return d.InsertGap(20000, 30000, true); }}};
    for (const auto& e : edits) {
        SCOPED_TRACE(e.name);
        const std::string src = Wave16(std::string(e.name) + ".wav", Noise16(20000, 4), 1);
        TWaveFile edited;
        ASSERT_TRUE(edited.OpenFile(src));
        const std::vector<uint8_t> stored = ReadFileBytes(files::PeakCacheFile(src));
        ASSERT_FALSE(stored.empty());
        ASSERT_TRUE(e.edit(edited));
        // The source on disk has not changed, so its cache must still describe it. Peaks of the
        // edited copy stored there would be loaded as valid at the next open.
        EXPECT_EQ(ReadFileBytes(files::PeakCacheFile(src)), stored);
    }
    const std::string src = Wave16("w.wav", Noise16(20000, 4), 1);
    TWaveFile doc;
    ASSERT_TRUE(doc.OpenFile(src));
    const int32_t builds = doc.PeakBuildCount();
    ASSERT_TRUE(doc.Invert(0, 20000));
    EXPECT_EQ(doc.PeakBuildCount(), builds + 1);
    // The arrays in memory follow the edit.
    const files::PeakLevel& coarse = doc.Peaks(files::kPeakCoarse);
    float min1 = 0, max1 = 0, min2, max2;
    std::vector<uint8_t> buffer(files::kPeakReadBufferBytes);
    doc.GetPeaks(0, 20000, buffer.data(), min1, max1, min2, max2);
    EXPECT_EQ(coarse.Peaks1[0], min1);
    EXPECT_EQ(coarse.Peaks1[1], max1);
}

// Deletes and inserts move the tail of the data in place and carry the cache along: what they
// leave, in memory and in the stored cache, is what a rebuild from the edited data makes.
TEST_F(PeakCache, EditsCarryThePeaksARebuildWouldMake)
{
    struct Case {
        const char* name;
        bool direct, insert;
        uint16_t channels;
        int64_t start, end;
        int64_t frames = 100000;
    };
    // The long files move in many blocks, each seen while the next is read.
    const Case cases[] = {
        {"delete at the start, direct", true, false, 2, 0, 44100},
        {"delete inside, work copy", false, false, 2, 1000, 70001},
        {"delete almost all, mono", true, false, 1, 100, 99000},
        {"insert at the start, direct", true, true, 2, 0, 44100},
        {"insert inside, mono work copy", false, true, 1, 300, 5000},
        {"insert off the entry grid, direct", true, true, 1, 33000, 33007},
        {"delete off the grid in a long file, direct", true, false, 2, 40001, 84100, 1500001},
        {"insert off the grid in a long file, work copy", false, true, 2, 33001, 77101, 1500001},
        {"insert a few frames into a long file, direct", true, true, 1, 70000, 70003, 1000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditMode(c.direct, 16);
        const std::vector<int16_t> samples = Noise16(size_t(c.frames) * c.channels, 21);
        const std::string src = Wave16("e.wav", samples, c.channels);
        std::filesystem::remove(files::PeakCacheFile(dir.File("e.wav")));
        TWaveFile doc;
        ASSERT_TRUE(doc.OpenFile(src));
        const int32_t builds = doc.PeakBuildCount();
        ASSERT_TRUE(c.insert ? doc.InsertGap(c.start, c.end, true) : doc.DeleteRegion(c.start, c.end, false));
        // An unchanged counter shows that the peaks were carried and not rebuilt.
        EXPECT_EQ(doc.PeakBuildCount(), builds);
        const int64_t frames = c.frames + (c.insert ? 1 : -1) * (c.end - c.start);
        ASSERT_EQ(doc.FrameCount(), frames);
        // Copies, because the rebuild below replaces the document's own levels.
        std::array<files::PeakLevel, 3> carried;
        for (int level = 0; level < 3; ++level)
            carried[size_t(level)] = doc.Peaks(level);
        // Read before the rebuild, which in direct mode stores its own result over this file.
        const std::vector<uint8_t> stored = ReadFileBytes(files::PeakCacheFile(dir.File("e.wav")));
        doc.RecreateGraphicData();
        EXPECT_EQ(doc.PeakBuildCount(), builds + 1);
        for (int level = 0; level < 3; ++level) {
            SCOPED_TRACE(level);
            EXPECT_EQ(carried[size_t(level)].Count, doc.Peaks(level).Count);
            EXPECT_EQ(carried[size_t(level)].Peaks1, doc.Peaks(level).Peaks1);
            EXPECT_EQ(carried[size_t(level)].Peaks2, doc.Peaks(level).Peaks2);
        }
        // A direct edit changes the source, so its stored cache must follow. With a work copy the
        // source and its cache stay as they were.
        if (c.direct) {
            EXPECT_EQ(stored, ReadFileBytes(files::PeakCacheFile(dir.File("e.wav"))));
            // The audio itself: the gap is silence and the tail follows it whole.
            std::vector<int16_t> want = samples;
            // Positions are frames, while the vector holds interleaved samples, hence the factor
            // of channels.
            const auto at = want.begin() + long(c.start * c.channels);
            if (c.insert)
                want.insert(at, size_t((c.end - c.start) * c.channels), 0);
            else
                want.erase(at, at + long((c.end - c.start) * c.channels));
            const std::vector<int16_t> got = FileShorts(src);
            // The file may yield more shorts than the audio holds, so the two are lined up at
            // their ends.
            ASSERT_GE(got.size(), want.size());
            EXPECT_EQ(std::vector<int16_t>(got.end() - long(want.size()), got.end()), want);
        }
    }
}

// Edit after edit on one document: levels that shrink and grow again inside the room they keep,
// entries cut off the grid, and the cache written over the last one each time.
TEST_F(PeakCache, AChainOfEditsCarriesThePeaksARebuildWouldMake)
{
    for (const bool direct : {true, false}) {
        SCOPED_TRACE(direct);
        EditMode(direct, 16);
        const std::string src = Wave16("c.wav", Noise16(size_t(120000) * 2, 5), 2);
        std::filesystem::remove(files::PeakCacheFile(dir.File("c.wav")));
        TWaveFile doc;
        ASSERT_TRUE(doc.OpenFile(src));
        const int32_t builds = doc.PeakBuildCount();
        // Each edit starts from the peaks the one before it carried, so an error in an early step
        // would show in the final comparison.
        ASSERT_TRUE(doc.DeleteRegion(0, 44100, false));
        ASSERT_TRUE(doc.InsertGap(33001, 100000, true));
        ASSERT_TRUE(doc.DeleteRegion(70007, 140000, false));
        ASSERT_TRUE(doc.InsertGap(5, 8, true));
        EXPECT_EQ(doc.PeakBuildCount(), builds);
        // The length goes 120000, 75900, 142899, 72906, 72909.
        ASSERT_EQ(doc.FrameCount(), 120000 - 44100 + 66999 - 69993 + 3);
        std::array<files::PeakLevel, 3> carried;
        for (int level = 0; level < 3; ++level)
            carried[size_t(level)] = doc.Peaks(level);
        const std::vector<uint8_t> stored = ReadFileBytes(files::PeakCacheFile(dir.File("c.wav")));
        doc.RecreateGraphicData();
        EXPECT_EQ(doc.PeakBuildCount(), builds + 1);
        for (int level = 0; level < 3; ++level) {
            SCOPED_TRACE(level);
            EXPECT_EQ(carried[size_t(level)].Peaks1, doc.Peaks(level).Peaks1);
            EXPECT_EQ(carried[size_t(level)].Peaks2, doc.Peaks(level).Peaks2);
        }
        if (direct) EXPECT_EQ(stored, ReadFileBytes(files::PeakCacheFile(dir.File("c.wav"))));
    }
}

} // namespace
