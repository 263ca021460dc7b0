/*
 * Checks how a rate and block length turn into a rate record, and how nodes share, copy or follow
 * such records. The first tests build records directly and through the global rate. The later ones
 * show that a node either uses the process-wide record, points at the caller's, or owns a private
 * copy, and that its blocks are sized at set-up and not when a shared record changes. Tests that
 * change the global rate hold a ScopedGlobalRate, since the record outlives the test.
 */
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/dsp_control.h"
#include "dsp/filter_base.h"
#include "dsp/rate_info.h"
#include "dsp/stk_effects.h"
#include "support/dsp_test_support.h"

namespace {

// One row: the requested rate and block, then the expected fields after bad input has been
// corrected.
struct RateCase {
    int32_t Rate, Block;
    int32_t SampleRate, SamplesPerMs, BlockLength, MsQuarters, MsRemainder4, PaddedBlockLength, HalfRate, QuarterRate,
        MsPerBlock;
    float MsPerBlockF, RateScale;
};

TEST(RateInfo, FieldsFollowRateAndBlock)
{
    // The 22050 row shows the truncation: 22 samples per millisecond split into 5 quarters with
    // remainder 2, and a quarter rate of 5512 from 5512.5. A rate of 0 or -7 falls back to 44100,
    // and a block of 0 becomes 1, which is 0 whole milliseconds but 1/44 as a float. The padded
    // length is the block plus 48.
    const RateCase cases[] = {
        {44100, 44, 44100, 44, 44, 11, 0, 92, 22050, 11025, 1, 1.0f, 1.0f},
        {48000, 480, 48000, 48, 480, 12, 0, 528, 24000, 12000, 10, 10.0f, float(48000 / 44100.0)},
        {96000, 96, 96000, 96, 96, 24, 0, 144, 48000, 24000, 1, 1.0f, float(96000 / 44100.0)},
        {22050, 44, 22050, 22, 44, 5, 2, 92, 11025, 5512, 2, 2.0f, 0.5f},
        {0, 0, 44100, 44, 1, 11, 0, 49, 22050, 11025, 0, float(1 / 44.0), 1.0f},
        {-7, 44, 44100, 44, 44, 11, 0, 92, 22050, 11025, 1, 1.0f, 1.0f},
    };
    for (const RateCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Rate << " Hz, " << c.Block << " samples");
        TDSPRateInfo r;
        BuildRateInfo(r, c.Rate, c.Block);
        const int32_t s = c.SamplesPerMs, b = c.BlockLength, p = c.PaddedBlockLength;
        EXPECT_EQ(r.SampleRate, c.SampleRate);
        EXPECT_EQ(r.SamplesPerMs, s);
        EXPECT_EQ(r.BlockLength, b);
        EXPECT_EQ(r.MsQuarters, c.MsQuarters);
        EXPECT_EQ(r.MsRemainder4, c.MsRemainder4);
        EXPECT_EQ(r.PaddedBlockLength, p);
        EXPECT_EQ(r.HalfRate, c.HalfRate);
        EXPECT_EQ(r.QuarterRate, c.QuarterRate);
        EXPECT_EQ(r.MsPerBlock, c.MsPerBlock);
        EXPECT_EQ(r.MsPerBlockF, c.MsPerBlockF);
        EXPECT_EQ(r.RateScale, c.RateScale);
        // Taken from the corrected rate, so a request for 0 Hz yields 1/44100 and not a division
        // by zero.
        EXPECT_EQ(r.InvSampleRate, float(1.0 / c.SampleRate));
        // The control rate does not depend on the audio rate or the block.
        EXPECT_EQ(r.ControlRate, 10000);
        EXPECT_EQ(r.InvControlRate, 0.0001f);
        // Derived sizes and the duplicated fields.
        EXPECT_EQ(r.MsFramesHigh, s - 1);
        EXPECT_EQ(r.MsFrames, s);
        EXPECT_EQ(r.MsFramesLast, s - 1);
        EXPECT_EQ(r.RateKHz, s);
        EXPECT_EQ(r.BlockHigh, b - 1);
        // Samples are 4-byte floats, so a block of 44 takes 176 bytes in mono and 352 in stereo.
        EXPECT_EQ(r.BlockBytes, b * 4);
        EXPECT_EQ(r.StereoBlockBytes, b * 8);
        EXPECT_EQ(r.PaddedBlockBytes, p * 4);
        EXPECT_EQ(r.AllocBlockBytes, p * 4);
        EXPECT_EQ(r.PaddedStereoBytes, p * 8);
        EXPECT_EQ(r.AllocStereoBytes, p * 8);
        EXPECT_EQ(r.StereoBlockLength, b * 2);
        EXPECT_EQ(r.StereoBlockHigh, b * 2 - 1);
        EXPECT_EQ(r.PaddedStereoLength, p * 2);
        EXPECT_EQ(r.StereoMsSamples, s * 2);
        EXPECT_EQ(r.StereoMsSamplesHigh, s * 2 - 1);
        EXPECT_EQ(r.QuadMsSamples, s * 4);
        EXPECT_EQ(r.QuadMsSamplesHigh, s * 4 - 1);
    }
}

TEST(RateInfo, BlockAndRateStayWithinTheSharedBlocks)
{
    TDSPRateInfo r;
    // An oversized block is cut so that even its padded length fits the shared signal blocks.
    BuildRateInfo(r, 44100, 1000000);
    EXPECT_LE(r.PaddedBlockLength, kSignalBlockLength);
    // 500 / 1000 would truncate to 0 samples per millisecond, a value other fields divide by, so
    // the rate is raised to the minimum.
    BuildRateInfo(r, 500, 44);
    EXPECT_GE(r.SamplesPerMs, 1);
    EXPECT_EQ(r.SampleRate, kMinSampleRate);
}

TEST(RateInfo, GlobalRateRebuildsDefaultAndPluginRecords)
{
    struct Case {
        int32_t Rate, BlockMs, Block;
    } cases[] = {{48000, -1, 48}, {48000, 2, 96}, {96000, 10, 960}, {44100, 1000, kMaxBlockLength}};
    // A block time of -1 means one millisecond. In the last row 1000 ms would be 44000 samples,
    // and the length stops at the maximum.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Rate << " Hz, " << c.BlockMs << " ms");
        dsp_test::ScopedGlobalRate rate(c.Rate, c.BlockMs);
        EXPECT_EQ(DefaultRateInfo.SampleRate, c.Rate);
        EXPECT_EQ(DefaultRateInfo.BlockLength, c.Block);
        EXPECT_EQ(PluginRateInfo.SampleRate, c.Rate);
        EXPECT_EQ(PluginRateInfo.BlockLength, c.Block);
        EXPECT_EQ(LFORateInfo.SampleRate, 10000);
    }
    // The scope guard has put the old rate back by now.
    EXPECT_EQ(DefaultRateInfo.SampleRate, 44100);
}

TEST(DSPBaseControl, SetInfoFollowsTheNodesRecordKind)
{
    TDSPRateInfo other;
    BuildRateInfo(other, 96000, 960);
    dsp_test::ScopedGlobalRate restore(44100, -1);

    // An untouched node stays on the process-wide record and takes the rate into it, which changes
    // that record for the other nodes using it.
    TDSPBaseControl fresh;
    fresh.SetInfo(other);
    EXPECT_EQ(fresh.Info, &DefaultRateInfo);
    EXPECT_EQ(DefaultRateInfo.SampleRate, 96000);
    EXPECT_EQ(DefaultRateInfo.BlockLength, 44); // only the rate field is taken
    // Undoes the 96000 just written, since the private record below is expected to start at 44100.
    SetGlobalSampleRate(44100, -1);

    // A follower stores the address of the caller's record, so that record must live as long as
    // the node uses it.
    TDSPBaseControl follower;
    follower.FollowSharedInfo();
    follower.SetInfo(other);
    EXPECT_EQ(follower.Info, &other);

    // An owner copies the whole record, block length included, into the one it created, and the
    // process-wide record stays as it was.
    TDSPBaseControl owner;
    TDSPRateInfo* priv = owner.CreatePrivateInfo();
    EXPECT_EQ(priv->SampleRate, 44100);
    owner.SetInfo(other);
    EXPECT_EQ(owner.Info, priv);
    EXPECT_EQ(priv->BlockLength, 960);
    EXPECT_EQ(DefaultRateInfo.SampleRate, 44100);
}

// A node on the process-wide record takes a new rate into it with its inverse, and the
// toolkit chorus's lines and sweeps run on the chorus's own record instead.
TEST(DSPBaseControl, TakenRateKeepsTheRecordConsistent)
{
    dsp_test::ScopedGlobalRate restore(44100, -1);
    TDSPRateInfo other = MakeRateInfo(96000, 960);
    TDSPBaseControl fresh;
    fresh.SetInfo(other);
    EXPECT_EQ(DefaultRateInfo.InvSampleRate, other.InvSampleRate);
    EXPECT_EQ(DefaultRateInfo.HalfRate, 48000);
    // The millisecond length is left alone: a full rebuild at 96000 would give 96 here.
    EXPECT_EQ(DefaultRateInfo.SamplesPerMs, 44);
    SetGlobalSampleRate(44100, -1);

    TDSPSTK_Chorus chorus;
    chorus.CreatePrivateInfo();
    {
        // This record dies at the closing brace, so a node that kept its address would be left
        // with a dangling pointer. The checks after the scope show that the lines and sweeps use
        // the chorus's own record.
        TDSPRateInfo passing = MakeRateInfo(48000, 48);
        chorus.SetInfo(passing);
    }
    for (const auto& line : chorus.Lines)
        EXPECT_EQ(line.Info, chorus.Info);
    for (const auto& mod : chorus.Mods)
        EXPECT_EQ(mod.Info, chorus.Info);
    EXPECT_EQ(chorus.Info->SampleRate, 48000);
    EXPECT_EQ(chorus.Info->InvSampleRate, MakeRateInfo(48000, 48).InvSampleRate);
    EXPECT_EQ(DefaultRateInfo.SampleRate, 44100);
    EXPECT_EQ(DefaultRateInfo.InvSampleRate, MakeRateInfo(44100, 44).InvSampleRate);
}

// A voice built on the window thread takes the rate the process record holds already while a
// playing card reads that record on the audio thread: nothing is written, so nothing races (the
// thread checker reported the rewrite of equal values).
TEST(DSPBaseControl, TakingTheRateTheRecordHoldsWritesNothingPlayingCardsRead)
{
    dsp_test::ScopedGlobalRate restore(48000, -1);
    std::atomic<bool> stop{false}, reading{false};
    std::thread audio([&] {
        double sum = 0.0;
        // The body runs before the flag is tested, so at least one read happens however soon stop
        // is set.
        do {
            sum += DefaultRateInfo.SampleRate * DefaultRateInfo.InvSampleRate + DefaultRateInfo.RateScale;
            reading.store(true);
        } while (!stop.load(std::memory_order_relaxed));
        EXPECT_GT(sum, 0.0);
    });
    // Waits until the reader is running, so that the voices below are set up while reads are going
    // on.
    while (!reading.load())
        std::this_thread::yield();
    for (int i = 0; i < 200; ++i) {
        TDSPBaseControl voice;
        voice.SetInfo(DefaultRateInfo);
    }
    stop = true;
    audio.join();
    EXPECT_EQ(DefaultRateInfo.SampleRate, 48000);
}

TEST(DSPBaseControl, SetSampleRateRebuildsTheSharedRecordInPlace)
{
    dsp_test::ScopedGlobalRate restore(44100, -1);
    TDSPBaseControl a, b;
    a.SetSampleRate(96000, -1);
    // Node b was never told about the change; it sees the new rate because both nodes point at the
    // same record.
    EXPECT_EQ(b.Info->SampleRate, 96000);
    EXPECT_EQ(b.Info->BlockLength, 96);
}

TEST(DSPBaseControl, BufferedNodeOwnsAlignedZeroBlocks)
{
    TDSPControl node;
    node.SetBuffered(true);
    // With a private record, SetSampleRate resizes this node without touching the process-wide
    // rate.
    node.CreatePrivateInfo();
    node.SetSampleRate(44100, 44);
    for (float* block : {node.InputBlock, node.OutputBlock}) {
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
        // 92 is the block of 44 plus 48 spare samples, and the spare part must be zero too.
        for (int i = 0; i < 92; ++i)
            EXPECT_EQ(block[i], 0.0f);
    }
    // Marks the last spare sample, so that growing the block has to clear old content and not just
    // the added part.
    node.OutputBlock[91] = 5.0f;
    node.SetSampleRate(44100, 88);
    EXPECT_GE(node.BlockCapacity(), 88);
    for (int i = 0; i < 88 + kBlockSpareSamples; ++i)
        ASSERT_EQ(node.OutputBlock[i], 0.0f);
}

// Counts the samples a block render visits.
class CountingNode : public TDSPControl {
public:
    // Process runs once per rendered sample, so the count equals the block length actually used.
    void Process() override { ++Calls; }
    int Calls = 0;
};

TEST(DSPBaseControl, GrownSharedBlockDoesNotOverrunOwnBlocks)
{
    dsp_test::ScopedGlobalRate restore(44100, -1);
    CountingNode node;
    node.SetBuffered(true);
    node.SetInfo(DefaultRateInfo);
    // The record changes under the node without a set-up call, so the render must be limited by
    // the node's own block size.
    SetGlobalSampleRate(44100, 10); // 440 samples, blocks still sized for 44
    node.ProcessInputBuffer();
    EXPECT_EQ(node.Calls, 44);
    node.SetInfo(DefaultRateInfo); // set-up re-sizes the blocks
    node.Calls = 0;
    node.ProcessInputBuffer();
    EXPECT_EQ(node.Calls, 440);
}

// Counts the samples a filter's inline block loop visits.
class CountingFilter : public dsp::TFilterSteps<CountingFilter, TDSPFilter> {
public:
    // Passes the sample through unchanged; only the number of calls matters.
    float Step(float x)
    {
        ++Calls;
        return x;
    }
    int Calls = 0;
};

TEST(DSPBaseControl, GrownRateDoesNotOverrunOwnBlocksInPlace)
{
    dsp_test::ScopedGlobalRate restore(44100, -1);
    CountingNode node;
    CountingFilter filter;
    node.SetBuffered(true);
    filter.SetBuffered(true);
    node.SetInfo(DefaultRateInfo);
    filter.SetInfo(DefaultRateInfo);
    SetGlobalSampleRate(192000, -1); // a millisecond is now 192 samples, the blocks hold 44 + 48
    // Handing a node its own block limits the loop to 44 samples, where 192 would run past the 92
    // that are allocated.
    node.ProcessInPlace(node.OutputBlock);
    filter.ProcessInPlace(filter.OutputBlock);
    EXPECT_EQ(node.Calls, 44);
    EXPECT_EQ(filter.Calls, 44);
    std::vector<float> own(192); // a caller's buffer gets the whole millisecond
    node.Calls = filter.Calls = 0;
    // For any other buffer the full block length is written, so the caller must provide that many
    // samples.
    node.ProcessInPlace(own.data());
    filter.ProcessInPlace(own.data());
    EXPECT_EQ(node.Calls, 192);
    EXPECT_EQ(filter.Calls, 192);
}

TEST(DSPBaseControl, SmoothValueGlidesTowardTheTarget)
{
    struct Case {
        // Stored moves part of the way to the target, RampStart gets the old value, and the result
        // is the step per sample over 44 samples. A distance of 1 moves by 0.2, a distance of 0.5
        // by 0.25, and a distance of 0.005 jumps to the target with no ramp left.
        float Stored, Target, NewStored, RampStart, Result;
    } cases[] = {
        {0.5f, 0.505f, 0.505f, 0.505f, 0.0f},
        {0.0f, 1.0f, 0.2f, 0.0f, 0.2f / 44.0f},
        {0.0f, 0.5f, 0.25f, 0.0f, 0.25f / 44.0f},
        {1.0f, 0.0f, 0.8f, 1.0f, -0.2f / 44.0f},
    };
    TDSPBaseControl node;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Stored << " -> " << c.Target);
        // The ramp starts at -1, a value no row expects, so a call that fails to write it is
        // noticed.
        float stored = c.Stored, ramp = -1.0f;
        const float result = node.SmoothValue(stored, ramp, c.Target);
        EXPECT_FLOAT_EQ(stored, c.NewStored);
        EXPECT_FLOAT_EQ(ramp, c.RampStart);
        EXPECT_NEAR(result, c.Result, 1e-7);
    }
}

} // namespace
