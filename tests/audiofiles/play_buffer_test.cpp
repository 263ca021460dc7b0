#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "audiofiles/disk_streamer.h"
#include "audiofiles/play_buffer.h"
#include "render_scope.h"
#include "support/edit_fixtures.h"

using namespace tlv_test;

namespace {

struct PlayBuffer : EditFixture {
    std::vector<int16_t> samples = Noise16(2 * 5000, 7);
    TWaveFile doc;
    int32_t savedQuality = AudioClipInterpolation.load();

    PlayBuffer() { EXPECT_TRUE(doc.OpenFile(Wave16("a.wav", samples, 2, 44100))); }
    ~PlayBuffer() override { AudioClipInterpolation = savedQuality; }

    // Channel c of the source as the window holds it.
    std::vector<float> Channel(int c) const
    {
        std::vector<float> x(samples.size() / 2 + 8, 0.0f);
        for (size_t i = 0; i < samples.size() / 2; ++i)
            x[i] = float(samples[2 * i + c]) / 32768.0f;
        return x;
    }
};

using Interp = float (*)(const float*, int64_t, float);
const Interp kInterpolators[] = {files::InterpolateLinear, files::InterpolateHermite, files::InterpolateSpline6};

TEST(Interpolators, PassThroughTheSamplesAtWholePositions)
{
    const float frames[] = {0.1f,  -0.1f, 0.5f,  0.2f,  -0.7f, 0.3f, 0.9f,  -0.9f, 0.0f,  0.4f,
                            -0.3f, 0.6f,  0.25f, -0.5f, 0.8f,  0.1f, -0.2f, 0.7f,  0.35f, 0.0f};
    for (int q = 0; q < 3; ++q)
        for (int64_t i = 2; i < 6; ++i) {
            EXPECT_FLOAT_EQ(kInterpolators[q](frames, i, 0.0f), frames[2 * i]) << q << " at " << i;
            EXPECT_NEAR(kInterpolators[q](frames, i, 1.0f), frames[2 * i + 2], 1e-6) << q << " at " << i;
        }
}

TEST_F(PlayBuffer, AtTheDocumentRateEachQualityPlaysTheSamplesAcrossRefills)
{
    for (int q = 0; q < 3; ++q) {
        AudioClipInterpolation = q;
        TWaveFilePlayBuf buf(doc);
        buf.SetTargetRate(44100);
        buf.SetPosition(0);
        std::vector<float> l(44), r(44);
        const std::vector<float> x0 = Channel(0), x1 = Channel(1);
        for (int b = 0; b < 60; ++b) {
            buf.RenderReplace(l.data(), r.data(), 44);
            for (int k = 0; k < 44; ++k) {
                ASSERT_FLOAT_EQ(l[size_t(k)], x0[size_t(b * 44 + k)]) << q << " block " << b;
                ASSERT_FLOAT_EQ(r[size_t(k)], x1[size_t(b * 44 + k)]) << q << " block " << b;
            }
        }
    }
}

TEST_F(PlayBuffer, ResampledBlocksEqualAnOfflineInterpolationOfTheWholeFile)
{
    const std::vector<float> x0 = Channel(0);
    std::vector<float> inter(x0.size() * 2);
    for (size_t i = 0; i < x0.size(); ++i)
        inter[2 * i] = x0[i];
    for (int q = 0; q < 3; ++q) {
        AudioClipInterpolation = q;
        TWaveFilePlayBuf buf(doc);
        buf.SetTargetRate(48000);
        buf.FVolume = 0.5f;
        std::vector<float> l(48, 1.0f), r(48, 1.0f);
        for (int b = 0; b < 100; ++b) {
            std::fill(l.begin(), l.end(), 1.0f);
            buf.RenderAdd(l.data(), r.data(), 48);
            for (int k = 0; k < 48; ++k) {
                // Exact frames of the document: 44.1 of them per 48-frame block.
                const double p = (b * 48 + k) * (44100.0 / 48000.0);
                const int64_t i = int64_t(std::floor(p));
                const float want = kInterpolators[q](inter.data(), i, float(p - double(i))) * 0.5f + 1.0f;
                ASSERT_NEAR(l[size_t(k)], want, 1e-5) << q << " block " << b << " frame " << k;
            }
        }
    }
}

TEST_F(PlayBuffer, RenderingAllocatesNothing)
{
    TWaveFilePlayBuf buf(doc);
    buf.SetTargetRate(48000);
    std::vector<float> l(48), r(48);
    RenderScope scope;
    for (int q = 0; q < 3; ++q) {
        AudioClipInterpolation = q;
        for (int b = 0; b < 80; ++b)
            buf.RenderAdd(l.data(), r.data(), 48);
        buf.RenderInterleaved(l.data(), 48);
    }
    EXPECT_EQ(scope.Allocations(), 0u);
}

TEST_F(PlayBuffer, MonoPlaysOnBothChannelsAndThePastEndIsSilent)
{
    TWaveFile mono;
    const std::vector<int16_t> m = Noise16(100, 3);
    ASSERT_TRUE(mono.OpenFile(Wave16("m.wav", m, 1, 44100)));
    TWaveFilePlayBuf buf(mono);
    buf.SetTargetRate(44100);
    std::vector<float> l(44), r(44);
    buf.RenderReplace(l.data(), r.data(), 44);
    for (int k = 0; k < 44; ++k) {
        EXPECT_FLOAT_EQ(l[size_t(k)], float(m[size_t(k)]) / 32768.0f);
        EXPECT_EQ(l[size_t(k)], r[size_t(k)]);
    }
    EXPECT_FALSE(buf.AtEnd());
    buf.SetPosition(100);
    EXPECT_TRUE(buf.AtEnd());
    buf.RenderReplace(l.data(), r.data(), 44);
    for (float v : l)
        EXPECT_EQ(v, 0.0f);
}

// ---- streamed play-back: the audio thread takes its frames from the disk thread's ring ----

// A wave longer than the ring, so that it wraps and a far seek leaves it.
struct Streamed : EditFixture {
    TWaveFile doc;
    int32_t savedQuality = AudioClipInterpolation.load();
    Streamed() { EXPECT_TRUE(doc.OpenFile(Wave16("s.wav", Noise16(2 * 60000, 11), 2, 44100))); }
    ~Streamed() override { AudioClipInterpolation = savedQuality; }
};

struct StreamCase {
    int32_t quality, rate;
    int32_t jumpBlock; // -1: none
    double jumpTo;
};

// A far seek forward, a loop jump back, and plain play-back, at the document rate and resampled.
const StreamCase kStreamCases[] = {
    {0, 44100, -1, 0},      {1, 44100, -1, 0},       {2, 44100, -1, 0},      {0, 48000, -1, 0},
    {1, 48000, -1, 0},      {2, 48000, -1, 0},       {0, 48000, 150, 50000}, {1, 44100, 150, 50000.5},
    {2, 48000, 150, 50000}, {0, 48000, 450, 700.25}, {1, 48000, 450, 700},   {2, 44100, 450, 700},
};

// The direct path as the reference beside a streamed buffer, both at one rate and position.
struct PlayPair {
    TWaveFilePlayBuf direct, streamed;
    const int32_t frames;
    std::vector<float> dl, dr, sl, sr;

    PlayPair(TWaveFile& doc, int32_t rate, double position)
        : direct(doc), streamed(doc), frames(rate / 1000), dl(size_t(frames)), dr(size_t(frames)), sl(size_t(frames)),
          sr(size_t(frames))
    {
        streamed.EnableStreaming();
        for (TWaveFilePlayBuf* b : {&direct, &streamed}) {
            b->SetTargetRate(rate);
            b->SetPosition(position);
        }
    }
    void RenderDirect()
    {
        // The reference waits for the work file while the disk thread reads it.
        files::OfflineRenderScope offline;
        direct.RenderReplace(dl.data(), dr.data(), frames);
    }
};

TEST_F(Streamed, PlaysTheDirectPathsSamplesAndASeekIsSilentUntilTheRingHasIt)
{
    for (const StreamCase& c : kStreamCases) {
        SCOPED_TRACE(testing::Message() << c.quality << " " << c.rate << " " << c.jumpBlock);
        AudioClipInterpolation = c.quality;
        PlayPair p(doc, c.rate, 3.5);
        auto& [direct, streamed, frames, dl, dr, sl, sr] = p;
        for (int32_t block = 0; block < 600; ++block) {
            if (block == c.jumpBlock) {
                direct.SetPosition(c.jumpTo);
                streamed.SetPosition(c.jumpTo);
            }
            // Far less than half the ring plays between two waits.
            if (block % 50 == 0) {
                ASSERT_TRUE(streamed.WaitForStream());
            }
            const uint64_t underruns = streamed.Underruns();
            p.RenderDirect();
            streamed.RenderReplace(sl.data(), sr.data(), frames);
            if (block == c.jumpBlock) {
                EXPECT_GT(streamed.Underruns(), underruns);
                for (int32_t k = 0; k < frames; ++k)
                    ASSERT_TRUE(sl[size_t(k)] == 0.0f && sr[size_t(k)] == 0.0f) << k;
                ASSERT_TRUE(streamed.WaitForStream());
                continue;
            }
            ASSERT_EQ(streamed.Underruns(), underruns) << block;
            for (int32_t k = 0; k < frames; ++k) {
                ASSERT_EQ(sl[size_t(k)], dl[size_t(k)]) << block << " " << k;
                ASSERT_EQ(sr[size_t(k)], dr[size_t(k)]) << block << " " << k;
            }
        }
    }
}

TEST_F(Streamed, AStoppedBufferReadsWhereItLastStartedSoThatItsNextStartPlaysAtOnce)
{
    TWaveFilePlayBuf direct(doc), streamed(doc);
    streamed.EnableStreaming();
    std::vector<float> dl(44), dr(44), sl(44), sr(44);
    for (TWaveFilePlayBuf* b : {&direct, &streamed}) {
        b->SetTargetRate(44100);
        b->SetPosition(30000);
    }
    streamed.RenderReplace(sl.data(), sr.data(), 44); // the first start seeks
    for (int block = 0; block < 400; ++block) {
        if (block % 50 == 0) {
            ASSERT_TRUE(streamed.WaitForStream());
        }
        streamed.RenderReplace(sl.data(), sr.data(), 44);
    }
    streamed.Release();
    ASSERT_TRUE(streamed.WaitForStream());
    const uint64_t underruns = streamed.Underruns();
    for (TWaveFilePlayBuf* b : {&direct, &streamed})
        b->SetPosition(30000);
    direct.RenderReplace(dl.data(), dr.data(), 44);
    streamed.RenderReplace(sl.data(), sr.data(), 44);
    EXPECT_EQ(streamed.Underruns(), underruns);
    EXPECT_EQ(sl, dl);
}

TEST_F(Streamed, ARenderAllocatesNothingAndReadsNoFile)
{
    std::vector<float> l(48), r(48);
    const uint64_t reads = files::PlayReadsOnThisThread();
    {
        TWaveFilePlayBuf streamed(doc);
        streamed.EnableStreaming();
        streamed.SetTargetRate(48000);
        ASSERT_TRUE(streamed.WaitForStream());
        RenderScope scope;
        for (int q = 0; q < 3; ++q) {
            AudioClipInterpolation = q;
            for (int b = 0; b < 40; ++b)
                streamed.RenderAdd(l.data(), r.data(), 48);
        }
        // A seek only posts.
        streamed.SetPosition(40000);
        streamed.RenderAdd(l.data(), r.data(), 48);
        EXPECT_EQ(scope.Allocations(), 0u);
    }
    EXPECT_EQ(files::PlayReadsOnThisThread(), reads);
    // The direct path does read here: the count sees it. The streamed buffer is gone first, so
    // its disk thread never holds the document while the direct read tries it.
    TWaveFilePlayBuf direct(doc);
    direct.SetTargetRate(48000);
    direct.RenderAdd(l.data(), r.data(), 48);
    EXPECT_GT(files::PlayReadsOnThisThread(), reads);
}

struct CueCase {
    int32_t quality, rate;
    double cue;
};

TEST_F(Streamed, AJumpIntoTheCuePlaysAtOnceAndPlayGoesOnPastItWithoutAGap)
{
    for (const CueCase& c :
         {CueCase{0, 44100, 30000}, CueCase{2, 48000, 30000.5}, CueCase{1, 44100, 3}, CueCase{0, 48000, 52000}}) {
        SCOPED_TRACE(testing::Message() << c.quality << " " << c.rate << " " << c.cue);
        AudioClipInterpolation = c.quality;
        PlayPair p(doc, c.rate, 12000);
        auto& [direct, streamed, frames, dl, dr, sl, sr] = p;
        streamed.SetCue(c.cue);
        // The first start seeks.
        streamed.RenderReplace(sl.data(), sr.data(), frames);
        p.RenderDirect();
        ASSERT_TRUE(streamed.WaitForStream());
        const uint64_t underruns = streamed.Underruns();
        uint64_t reads = 0;
        for (int32_t block = 0; block < 400; ++block) {
            // The jump of a loop's wrap; the cue moves twice while play is inside it.
            if (block == 20 || block == 399) {
                direct.SetPosition(block == 20 ? c.cue : c.cue - 9000);
                streamed.SetPosition(block == 20 ? c.cue : c.cue - 9000);
            }
            if (block == 21) streamed.SetCue(c.cue - 20000);
            if (block == 22) streamed.SetCue(c.cue - 9000);
            if (block == 398) {
                ASSERT_TRUE(streamed.WaitForStream());
            }
            p.RenderDirect();
            {
                RenderScope scope;
                const uint64_t before = files::PlayReadsOnThisThread();
                streamed.RenderReplace(sl.data(), sr.data(), frames);
                reads += files::PlayReadsOnThisThread() - before;
                ASSERT_EQ(scope.Allocations(), 0u);
            }
            ASSERT_EQ(sl, dl) << block;
            ASSERT_EQ(sr, dr) << block;
            // Paced as the audio thread is, while the disk thread reads on.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(streamed.Underruns(), underruns);
        EXPECT_EQ(reads, 0u);
    }
}

// The audio thread leaves the cue and the disk thread refills that slot for the next cue: the
// leave orders the audio thread's reads before the refill (the sanitizer build sees it).
TEST_F(Streamed, ACueSlotTheReaderLeftIsRefilledOnlyAfterItsReads)
{
    constexpr int32_t kSpan = 64;
    files::StreamRing ring(doc, 1024, kSpan);
    ring.Request(0);
    ring.SetCue(1000);
    ASSERT_TRUE(ring.WaitFull(5000));
    std::atomic<bool> left{false};
    float sum = 0;
    std::thread audio([&] {
        if (const float* frames = ring.Frames(1000, kSpan))
            for (int32_t i = 0; i < 2 * kSpan; ++i)
                sum += frames[i];
        ring.LeaveCue();
        // Told without ordering anything: as the GUI learns nothing from the audio thread.
        left.store(true, std::memory_order_relaxed);
    });
    while (!left.load(std::memory_order_relaxed))
        std::this_thread::yield();
    for (const uint32_t cue : {5000u, 9000u}) {
        ring.SetCue(cue);
        EXPECT_TRUE(ring.WaitFull(5000));
    }
    audio.join();
    EXPECT_NE(sum, 0.0f);
}

TEST_F(Streamed, AnOfflineRenderReadsOnItsOwnThreadAndNeverGoesSilent)
{
    files::OfflineRenderScope offline;
    TWaveFilePlayBuf direct(doc), streamed(doc);
    streamed.EnableStreaming();
    std::vector<float> dl(48), dr(48), sl(48), sr(48);
    for (TWaveFilePlayBuf* b : {&direct, &streamed}) {
        b->SetTargetRate(48000);
        b->SetPosition(51234.25);
    }
    for (int block = 0; block < 30; ++block) {
        direct.RenderReplace(dl.data(), dr.data(), 48);
        streamed.RenderReplace(sl.data(), sr.data(), 48);
        ASSERT_EQ(sl, dl) << block;
        ASSERT_EQ(sr, dr) << block;
    }
    EXPECT_EQ(streamed.Underruns(), 0u);
}

// The editor's play-back runs in the engine callback too: forwards, backwards and turning, its
// frames come from two rings, and match a render that reads the file itself.
struct EditorStreamCase {
    uint8_t mode;
    double start;
    bool rewind;
    int32_t jumps; // within the 700 blocks played
};

const EditorStreamCase kEditorStreams[] = {
    {TWaveFile::kLoopPingPong, 26000, false, 0}, // turns at both ends
    {TWaveFile::kLoopReverse, 20000, false, 1},  // backwards, jumping to the end at the start
    {TWaveFile::kLoopLooped, 20000, false, 1},   // jumps back at the end
    {TWaveFile::kLoopNormal, 50000, true, 0},    // eight times as fast, backwards
};

TEST_F(Streamed, TheEditorsPlayBackPlaysTheFileBothWaysWithoutReadingOnTheRenderThread)
{
    for (const EditorStreamCase& c : kEditorStreams) {
        SCOPED_TRACE(int(c.mode));
        std::vector<std::vector<float>> want;
        // Played live, a block that waited for a seek gives the disk thread its time, as the
        // engine's clock would.
        const auto waited = [&](size_t b, const std::vector<float>& block) {
            for (size_t i = 0; i < block.size(); ++i)
                if (block[i] == 0.0f && want[b][i] != 0.0f) return true;
            return false;
        };
        const auto run = [&](bool offline) {
            doc.SetPlaying(false);
            doc.SetSelection(3000, 28000);
            doc.SetLoopMode(c.mode);
            doc.SetRewind(false);
            doc.FPlayPos = c.start;
            doc.SetPlaying(true);
            doc.SetRewind(c.rewind);
            std::vector<std::vector<float>> blocks;
            std::vector<float> block(88);
            for (int b = 0; b < 700; ++b) {
                // The disk thread reads far faster than the engine plays: between two waits
                // here the test plays ahead of real time by less than the rings hold.
                if (!offline && b % 5 == 0) {
                    EXPECT_TRUE(doc.WaitForPlayStream());
                }
                const uint64_t reads = files::PlayReadsOnThisThread();
                if (offline) {
                    files::OfflineRenderScope scope;
                    doc.RenderPlayback(block.data(), 88, 44100);
                } else {
                    doc.RenderPlayback(block.data(), 88, 44100);
                    EXPECT_EQ(files::PlayReadsOnThisThread(), reads) << b;
                    if (waited(size_t(b), block)) {
                        EXPECT_TRUE(doc.WaitForPlayStream());
                    }
                }
                blocks.push_back(block);
            }
            doc.SetRewind(false);
            doc.SetPlaying(false);
            return blocks;
        };
        want = run(true);
        const auto got = run(false);
        // Only a jump seeks, and the frames it waits for are silent.
        int32_t gaps = 0;
        for (size_t b = 0; b < got.size(); ++b) {
            for (size_t i = 0; i < got[b].size(); ++i)
                if (got[b][i] != 0.0f) {
                    ASSERT_EQ(got[b][i], want[b][i]) << b << " " << i;
                }
            gaps += waited(b, got[b]) ? 1 : 0;
        }
        EXPECT_LE(gaps, c.jumps);
    }
}

// ---- document play-back: 8000 Hz documents at an 8000 Hz engine, 8 frames per block ----

struct DocumentPlay : EditFixture {
    TWaveFile doc;
    std::vector<float> block = std::vector<float>(16);
    DocumentPlay() { EXPECT_TRUE(doc.OpenFile(Wave16("p.wav", Noise16(2 * 100, 5), 2, 8000))); }
    // Renders blocks and answers the play position after each.
    std::vector<double> Run(int blocks)
    {
        std::vector<double> at;
        for (int b = 0; b < blocks; ++b) {
            doc.RenderPlayback(block.data(), 16, 8000);
            at.push_back(doc.PlayPosition());
        }
        return at;
    }
};

struct LoopCase {
    uint8_t mode;
    uint32_t selStart, selEnd;
    double start;
    int blocks;
    double want; // position after the blocks
    bool ends;
};

const LoopCase kLoops[] = {
    {TWaveFile::kLoopNormal, 0, 0, 0, 3, 24, false},
    {TWaveFile::kLoopNormal, 0, 0, 90, 2, 106, true}, // runs on until the GUI stops it
    {TWaveFile::kLoopOnce, 40, 60, 0, 3, 64, true},   // starts at the selection start
    {TWaveFile::kLoopLooped, 40, 60, 40, 3, 44, false},
    // Ping-pong turns at the selection's end; the new direction counts from the next block.
    {TWaveFile::kLoopPingPong, 40, 60, 40, 4, 56, false},
    {TWaveFile::kLoopReverse, 40, 60, 40, 4, 56, false},
};

TEST_F(DocumentPlay, LoopModesMoveThePositionBlockByBlock)
{
    for (const LoopCase& c : kLoops) {
        doc.SetPlaying(false);
        doc.SetSelection(c.selStart, c.selEnd);
        doc.SetLoopMode(c.mode);
        doc.FPlayPos = c.start;
        doc.SetPlaying(true);
        const std::vector<double> at = Run(c.blocks);
        EXPECT_DOUBLE_EQ(at.back(), c.want) << int(c.mode);
        EXPECT_EQ(doc.FStopPosted.load(), c.ends) << int(c.mode);
    }
}

TEST_F(DocumentPlay, TheEndIsPostedOnceAndStopsAndRewinds)
{
    doc.FPlayPos = 90.0;
    doc.SetPlaying(true);
    Run(4);
    EXPECT_TRUE(doc.FStopPosted.load());
    EXPECT_TRUE(doc.Playing());
    plat::Dispatcher::Instance().Pump();
    EXPECT_FALSE(doc.Playing());
    EXPECT_EQ(doc.PlayPosition(), 0.0);
    // A stopped document leaves the block alone.
    std::fill(block.begin(), block.end(), 0.25f);
    doc.RenderPlayback(block.data(), 16, 8000);
    EXPECT_EQ(block[0], 0.25f);
}

void Nothing(const int&) {}

TEST_F(DocumentPlay, AnEndTheFullQueueDroppedIsPostedAgain)
{
    plat::Dispatcher& d = plat::Dispatcher::Instance();
    d.Pump();
    static const int owner = 0;
    for (std::size_t i = 0; i < d.Capacity(); ++i)
        d.PostValue<&Nothing>({&owner}, 0);
    doc.FPlayPos = 90.0;
    doc.SetPlaying(true);
    Run(4);
    d.Pump();
    EXPECT_TRUE(doc.Playing());
    Run(1);
    d.Pump();
    EXPECT_FALSE(doc.Playing());
}

TEST_F(DocumentPlay, StartAtTheLastFrameStartsFromZero)
{
    doc.FPlayPos = 99.0;
    doc.SetPlaying(true);
    EXPECT_EQ(doc.PlayPosition(), 0.0);
}

TEST_F(DocumentPlay, SpeedAndRewindScaleTheStep)
{
    doc.SetSpeed(2.0);
    doc.SetPlaying(true);
    EXPECT_DOUBLE_EQ(Run(1).back(), 16.0);
    doc.SetSpeed(1.0);
    doc.SetRewind(true);
    EXPECT_DOUBLE_EQ(Run(1).back(), 0.0);
    EXPECT_DOUBLE_EQ(Run(1).back(), 0.0); // stays at the start while held
}

TEST_F(DocumentPlay, SongClipsAdvanceByTheFramesTheBlockPlayed)
{
    struct Case {
        int32_t engineRate;
        double want; // after one block of the engine's millisecond
    };
    // An 8000 Hz document moves 8 frames per millisecond at every engine rate.
    for (const Case& c : {Case{48000, 18.0}, Case{44100, 10.0 + 44 * 8000.0 / 44100.0}, Case{96000, 18.0}}) {
        SCOPED_TRACE(c.engineRate);
        doc.SetPlayPosition(10.0);
        doc.SetStep(8000.0 / c.engineRate);
        const int32_t frames = c.engineRate / 1000;
        std::vector<float> l(size_t(frames), 1.0f), r(size_t(frames), 1.0f);
        RenderScope scope;
        doc.RenderClipAdd(l.data(), r.data(), frames);
        EXPECT_EQ(scope.Allocations(), 0u);
        EXPECT_DOUBLE_EQ(doc.PlayPosition(), c.want);
        EXPECT_NE(l[0], 1.0f);
    }
}

// A clip plays document frames x its rate / the engine's per block, at any pair of rates and
// without rounding adding up over ten minutes of blocks.
TEST_F(PlayBuffer, ThePositionAdvancesByExactFramesAtEveryPairOfRates)
{
    struct Case {
        int32_t documentRate, engineRate;
    };
    const Case cases[] = {{44100, 44100}, {44100, 48000}, {44100, 96000}, {48000, 44100}, {96000, 48000}};
    constexpr int64_t kBlocks = 600 * 1000; // ten minutes
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.documentRate) + " at " + std::to_string(c.engineRate));
        std::vector<int16_t> one(2 * 64);
        TWaveFile d;
        ASSERT_TRUE(d.OpenFile(Wave16("r" + std::to_string(c.documentRate) + ".wav", one, 2, c.documentRate)));
        TWaveFilePlayBuf buf(d);
        buf.SetTargetRate(c.engineRate);
        buf.SetPosition(3);
        const int32_t frames = c.engineRate / 1000;
        std::vector<float> l(static_cast<size_t>(frames)), r(static_cast<size_t>(frames));
        buf.RenderReplace(l.data(), r.data(), frames);
        EXPECT_DOUBLE_EQ(buf.Position(), 3.0 + double(frames) * c.documentRate / c.engineRate);
        // Past the file's end the blocks are silent but the position still moves.
        for (int64_t b = 1; b < kBlocks; ++b)
            buf.RenderReplace(l.data(), r.data(), frames);
        EXPECT_EQ(buf.Position(), 3.0 + double(kBlocks * frames * c.documentRate) / c.engineRate);
    }
}

} // namespace
