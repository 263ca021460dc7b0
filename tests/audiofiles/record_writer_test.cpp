/*
 * Checks how recorded audio blocks become a wave file, and how they travel to the thread that
 * writes them. The writer tests take a TQVDiskWaveFile through format, take name, BeginWrite,
 * WriteBlock and Finish, then compare the finished bytes with hand-worked ones and let soxi read
 * the header independently. The queue test pushes numbered blocks while the writer callback is
 * held back, so that the ring fills, and inspects what the callback received once the queue is
 * gone.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "audiofiles/record_writer.h"
#include "render_scope.h"
#include "soundengine/sound_engine_types.h"
#include "support/edit_fixtures.h"

using namespace tlv_test;

namespace {

struct WriterCase {
    const char* what;
    uint16_t blockTag, blockBits, blockChannels;
    // In the table 0 keeps what the block has; channelMode 1 gives mono and 2 stereo, bitsMode 1
    // gives 8-bit and 2 gives 16-bit samples.
    int32_t channelMode, bitsMode;
    // Which channel survives when stereo becomes mono: 1 is left, 2 is right. Rows that drop no
    // channel pass 0.
    uint8_t input;
    // Expected file: channels, bits, tag, and the data of the block below.
    uint16_t channels, bits, tag;
    std::vector<uint8_t> data;
};

// Two stereo frames (0.5, -0.25), (1.0, 0.0) in each block format; mono blocks hold 0.5, -0.25.
std::vector<uint8_t> Block(uint16_t tag, uint16_t bits, uint16_t channels)
{
    const std::vector<float> v =
        channels == 2 ? std::vector<float>{0.5f, -0.25f, 1.0f, 0.0f} : std::vector<float>{0.5f, -0.25f};
    std::vector<uint8_t> out;
    for (float x : v) {
        if (tag == WAVE_FORMAT_IEEE_FLOAT) {
            uint8_t b[4];
            std::memcpy(b, &x, 4);
            out.insert(out.end(), b, b + 4);
        } else {
            // 1.0 * 32768 is one more than 16 bits can hold, so it is limited to 32767, stored low
            // byte first as FF 7F.
            const int32_t s = std::min(int32_t(x * 32768), 32767);
            out.push_back(uint8_t(s & 0xFF));
            out.push_back(uint8_t((s >> 8) & 0xFF));
        }
    }
    return out;
}

// 8-bit wave samples are unsigned, so the last row shifts the high byte by 0x80: 0.5 is 0x4000 and
// becomes 0xC0, -0.25 is 0xE000 and becomes 0x60.
const WriterCase kWriters[] = {
    {"float stereo to 16-bit mono, right input",
     WAVE_FORMAT_IEEE_FLOAT,
     32,
     2,
     1,
     2,
     2,
     1,
     16,
     1,
     {0x00, 0xE0, 0x00, 0x00}},
    {"float stereo to 16-bit mono, left input",
     WAVE_FORMAT_IEEE_FLOAT,
     32,
     2,
     1,
     2,
     1,
     1,
     16,
     1,
     {0x00, 0x40, 0xFF, 0x7F}},
    {"16-bit mono to 16-bit stereo doubles",
     WAVE_FORMAT_PCM,
     16,
     1,
     2,
     2,
     0,
     2,
     16,
     1,
     {0x00, 0x40, 0x00, 0x40, 0x00, 0xE0, 0x00, 0xE0}},
    {"16-bit mono stays mono", WAVE_FORMAT_PCM, 16, 1, 0, 0, 0, 1, 16, 1, {0x00, 0x40, 0x00, 0xE0}},
    {"float block, bits as block: float file", WAVE_FORMAT_IEEE_FLOAT, 32, 2, 0, 0, 0, 2, 32, 3,
     Block(WAVE_FORMAT_IEEE_FLOAT, 32, 2)},
    {"16-bit stereo to 8-bit stereo", WAVE_FORMAT_PCM, 16, 2, 0, 1, 0, 2, 8, 1, {0xC0, 0x60, 0xFF, 0x80}},
};

TEST(RecordWriter, BlocksBecomeTheChosenFileFormat)
{
    TLV_NEED_TOOLS("soxi", "sox");
    TempDir dir;
    for (const WriterCase& c : kWriters) {
        std::vector<uint8_t> bytes = Block(c.blockTag, c.blockBits, c.blockChannels);
        TWaveFormatEx f;
        MakeWaveFormatEx(c.blockTag, c.blockChannels, 8000, f, c.blockBits);
        // The second field counts samples over all channels, not frames: 16 bytes of 32-bit float
        // give 4, which is two stereo frames.
        TSPAudioInputBlock block{bytes.data(), int32_t(bytes.size() * 8 / c.blockBits), int32_t(bytes.size()), &f, 0};
        TQVDiskWaveFile w;
        w.SetFormat(c.channelMode, c.input, f, c.bitsMode);
        w.MakeTakeName(dir.File(""));
        ASSERT_TRUE(w.BeginWrite()) << c.what;
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(w.WriteBlock(block)) << c.what;
        const std::string name = dir.File(std::string("take.wav"));
        ASSERT_TRUE(w.Finish(name)) << c.what;
        const std::vector<uint8_t> file = ReadFileBytes(name);
        // The size must hold before the next check slices the data out from behind the 44-byte
        // header.
        ASSERT_EQ(file.size(), 44 + 3 * c.data.size()) << c.what;
        EXPECT_EQ(std::vector<uint8_t>(file.begin() + 44, file.begin() + 44 + long(c.data.size())), c.data) << c.what;
        EXPECT_EQ(MustRun({"soxi", "-c", name}), std::to_string(c.channels) + "\n") << c.what;
        EXPECT_EQ(MustRun({"soxi", "-b", name}), std::to_string(c.bits) + "\n") << c.what;
        // For the first row 3 * 4 bytes at 2 bytes per mono frame make 6 frames, two from each
        // block.
        const size_t frames = 3 * c.data.size() / (c.channels * c.bits / 8);
        EXPECT_EQ(MustRun({"soxi", "-s", name}), std::to_string(frames) + "\n") << c.what;
        // The format tag sits at bytes 20 and 21 of the header, low byte first: 1 for PCM, 3 for
        // float.
        EXPECT_EQ(file[20] | file[21] << 8, c.tag) << c.what;
    }
}

TEST(RecordWriter, TakeNamesBlankFinishAndWriteFailures)
{
    TempDir dir;
    TQVDiskWaveFile w;
    // Occupies the first take name, so that MakeTakeName has to move on to number 2.
    WriteFileBytes(dir.File("RecordTake1.wav"), {1});
    w.MakeTakeName(dir.File(""));
    EXPECT_EQ(w.FileName, dir.File("RecordTake2.wav"));
    ASSERT_TRUE(w.BeginWrite());
    EXPECT_FALSE(w.Finish("   "));
    // A full device: every write fails, the take stops and says so.
    TQVDiskWaveFile full;
    full.FileName = "/dev/full";
    TWaveFormatEx f;
    MakePCMWaveFormat(2, 8000, 16, f);
    full.SetFormat(0, 0, f, 2);
    std::vector<uint8_t> bytes(64);
    TSPAudioInputBlock block{bytes.data(), 32, 64, &f, 0};
    // The result is left unchecked, as the device may already refuse a header here; what counts is
    // that WriteBlock fails and leaves an error text.
    full.BeginWrite();
    EXPECT_FALSE(full.WriteBlock(block));
    EXPECT_FALSE(full.Error.empty());
}

TEST(TakeQueue, BlocksReachTheWriterThreadInOrderAndAFullRingDropsWithoutAllocating)
{
    TWaveFormatEx f;
    MakePCMWaveFormat(2, 8000, 16, f);
    std::atomic<bool> hold{true};
    std::vector<std::vector<uint8_t>> got;
    std::thread::id writer;
    std::vector<uint8_t> bytes(100);
    const size_t perBlock = 200; // the header and the bytes fit twice, not three times
    {
        // The callback runs on the queue's thread and writes to got and writer, so both are
        // declared outside this scope and read only after the queue is destroyed.
        files::TakeQueue queue(2 * perBlock + 50, [&](const TSPAudioInputBlock& b) {
            while (hold.load())
                std::this_thread::yield();
            writer = std::this_thread::get_id();
            EXPECT_EQ(b.Format->nSamplesPerSec, 8000u);
            got.emplace_back(static_cast<uint8_t*>(b.Buffer), static_cast<uint8_t*>(b.Buffer) + b.ByteCount);
        });
        RenderScope scope;
        int32_t pushed = 0;
        for (uint8_t i = 0; i < 6; ++i) {
            // One buffer is refilled for every push, so the queue has to copy the bytes before
            // Push returns.
            std::fill(bytes.begin(), bytes.end(), i);
            TSPAudioInputBlock b{bytes.data(), 50, int32_t(bytes.size()), &f, 0};
            pushed += queue.Push(b) ? 1 : 0;
        }
        EXPECT_EQ(scope.Allocations(), 0u);
        EXPECT_LT(pushed, 6);
        EXPECT_EQ(queue.Dropped(), uint64_t(6 - pushed));
        // Must come before the queue is destroyed: a callback still spinning on hold would keep
        // the queue from finishing.
        hold = false;
    } // the queue writes what is left before it goes
    ASSERT_FALSE(got.empty());
    EXPECT_NE(writer, std::this_thread::get_id());
    // Block i is filled with the value i, so this also demands that the accepted blocks are the
    // first ones pushed, with no gap where one was dropped.
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i], std::vector<uint8_t>(100, uint8_t(i))) << i;
}

} // namespace
