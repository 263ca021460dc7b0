/*
 * Exercises the TDSPControl base through small nodes that copy or double their input, so what a
 * block, sample or in-place routine read shows directly in its output. Inputs are plain sample
 * pointers; InputBlock gathers values that a sample step consumes, and CurrentSampleIndex selects
 * the slot for the per-sample routine.
 */
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/dsp_control.h"
#include "support/dsp_test_support.h"

namespace {

class CopyNode : public TDSPControl {
public:
    void Process() override { OutputValue = InputValue; }
};

class BufferedCopy : public CopyNode {
public:
    BufferedCopy()
    {
        SetBuffered(true);
        SetInfo(DefaultRateInfo);
    }
};

TEST(DSPControl, UnconnectedInputsReadSilence)
{
    BufferedCopy node;
    // A leftover value in the output shows that the silent block is really written, not merely
    // left alone.
    node.OutputBlock[3] = 7.0f;
    node.ProcessInputBuffer();
    for (int i = 0; i < node.Info->BlockLength; ++i)
        ASSERT_EQ(node.OutputBlock[i], 0.0f);

    // The input must hold at least one BlockLength of samples, since the block routine reads that
    // many through the bare pointer.
    std::vector<float> ramp(100);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = float(i);
    node.Inputs[0] = ramp.data();
    node.BlockRoutine();
    for (int i = 0; i < node.Info->BlockLength; ++i)
        ASSERT_EQ(node.OutputBlock[i], float(i));
}

TEST(DSPControl, BaseProcessGivesZero)
{
    TDSPControl node;
    float v = 3.0f;
    node.ProcessValue(v);
    EXPECT_EQ(v, 0.0f);
}

TEST(DSPControl, BlockSampleEmptiesTheAccumulator)
{
    BufferedCopy node;
    node.InputBlock[5] = 0.75f;
    node.ProcessBlockSample(5);
    // The slot is emptied once read; otherwise the next block's values would be added on top of
    // the old 0.75.
    EXPECT_EQ(node.InputBlock[5], 0.0f);
    EXPECT_EQ(node.OutputValue, 0.75f);
}

TEST(DSPControl, ProcessInPlaceCoversOneMillisecond)
{
    class Doubler : public TDSPControl {
    public:
        void Process() override { OutputValue = 2.0f * InputValue; }
    } node;
    node.CreatePrivateInfo();
    // The block length of 96 does not set the span here: 44100 Hz gives 44 whole samples per
    // millisecond, so samples 44 to 95 keep their 1.
    node.SetSampleRate(44100, 96);
    std::vector<float> buffer(96, 1.0f);
    node.ProcessInPlace(buffer.data());
    for (int i = 0; i < 96; ++i)
        ASSERT_EQ(buffer[i], i < 44 ? 2.0f : 1.0f) << i;
}

TEST(DSPControl, CountersWrapAtTheirLimit)
{
    TDSPControl node;
    node.ControlCounterLimit = 4;
    // The pair is count and limit. The count returns to 0 on reaching the limit, so limit 3 yields
    // 1, 2, 0.
    node.Counters.push_back({0, 3});
    std::vector<int> control, indexed;
    for (int i = 0; i < 6; ++i) {
        node.AdvanceControlCounter();
        node.AdvanceCounter(0);
        control.push_back(node.ControlCounter);
        indexed.push_back(node.Counters[0].Count);
    }
    EXPECT_EQ(control, (std::vector<int>{1, 2, 3, 0, 1, 2}));
    EXPECT_EQ(indexed, (std::vector<int>{1, 2, 0, 1, 2, 0}));
}

TEST(DSPControl, SetInfoClearsBlocksAndValues)
{
    BufferedCopy node;
    node.InputValue = node.OutputValue = 1.0f;
    node.InputBlock[0] = node.OutputBlock[10] = 1.0f;
    TDSPRateInfo r;
    BuildRateInfo(r, 44100, 44);
    node.SetInfo(r);
    EXPECT_EQ(node.InputValue, 0.0f);
    EXPECT_EQ(node.OutputValue, 0.0f);
    EXPECT_EQ(node.InputBlock[0], 0.0f);
    EXPECT_EQ(node.OutputBlock[10], 0.0f);
}

TEST(DSPControl, ConversionsAndBaseFusion)
{
    TDSPControl node;
    // Zero has no logarithm, so this input needs its own result, 0, instead of minus infinity.
    EXPECT_EQ(node.FreqToNote(0.0f), 0.0f);
    EXPECT_NEAR(node.FreqToNote(440.0f), 69.0f, 1e-4);
    EXPECT_NEAR(node.FreqToIncrement(441.0f), 0.01f, 1e-8);
    EXPECT_NEAR(node.NoteToFreq(69.0f), 440.0f, 1e-3);

    TDSPControl* chain[] = {&node, &node};
    // Both last and routine start out set, which shows that the base call itself resets them to -1
    // and empty when it fuses nothing.
    int32_t last = 5;
    TDSPRoutine routine = node.BlockRoutine;
    node.FuseChain(chain, last, routine, true, 0);
    EXPECT_EQ(last, -1);
    EXPECT_FALSE(routine);
}

TEST(DSPControl, SampleRoutineRunsAtThisThreadsIndex)
{
    BufferedCopy node;
    std::vector<float> in(64, 0.0f);
    in[7] = 0.5f;
    node.Inputs[0] = in.data();
    CurrentSampleIndex = 7;
    std::thread other([] { CurrentSampleIndex = 3; });
    // Joining first makes sure the other thread has written its 3 before the routine runs. Slot 7
    // is still used because the index is kept per thread.
    other.join();
    node.SampleRoutine();
    EXPECT_EQ(node.OutputBlock[7], 0.5f);
    EXPECT_EQ(node.OutputBlock[3], 0.0f);
    // The index outlives the test, so it goes back to 0 for whatever runs next on this thread.
    CurrentSampleIndex = 0;
}

TEST(DSPControl, FillBlockWritesBlockAndSpare)
{
    BufferedCopy node;
    node.FillInputBlock(0.25f);
    EXPECT_EQ(node.InputValue, 0.25f);
    EXPECT_EQ(node.InputBlock[0], 0.25f);
    // The fill has to reach the end of the padded length, not just BlockLength.
    EXPECT_EQ(node.InputBlock[node.Info->PaddedBlockLength - 1], 0.25f);
}

} // namespace
