/*
 * Compiles small designs and checks which modules the output channel lists for processing, in what
 * order, and what they render. Sources come before their readers, and a feedback loop is replaced
 * in the list by its one-sample delay, whose engine runs the loop's members from its own LoopList.
 * Neighbouring routines may be fused into one entry, so a list can be shorter than the chain it
 * runs. Rendered samples are compared exactly, which also covers state carried from block to
 * block.
 */
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/chain_fusion.h"
#include "support/test_chains.h"
#include "support/test_design.h"
#include "support/test_modules.h"

namespace {

using namespace spm_test;

std::vector<const TSPBAse*> Modules(const TRTProcsList& List)
{
    std::vector<const TSPBAse*> v;
    for (const auto& e : List)
        v.push_back(e.Module);
    return v;
}

using Order = std::vector<const TSPBAse*>;

TEST(ProcessLists, AChainRunsInDependencyOrderEndingWithTheChannel)
{
    TestDesign d;
    // The modules are added in the reverse of signal order, so the expected order can only come
    // from the connections.
    auto& out = d.Add<TOutPutChannelSum>();
    auto& filter = d.Add<Gain>();
    auto& osc = d.Add<Sine>();
    filter.ConnectInput(0, 0, &osc);
    out.ConnectInput(0, 0, &filter);
    d.Compile();
    EXPECT_EQ(Modules(out.ProcessList()), (Order{&osc, &filter, &out}));
    EXPECT_TRUE(d.Render());
    EXPECT_EQ(out.LeftInput(), filter.Engines[0]->OutputBlock) << "interleaving reads the engine's block";
}

TEST(ProcessLists, ASourceFeedingTwoInputsIsListedOnce)
{
    TestDesign d;
    auto& osc = d.Add<Sine>();
    auto& g = d.Add<Gain>();
    auto& out = d.Add<TOutPutChannelSum>();
    g.ConnectInput(0, 0, &osc);
    g.ConnectInput(1, 0, &osc);
    out.ConnectInput(0, 0, &g);
    out.ConnectInput(1, 0, &osc);
    d.Compile();
    EXPECT_EQ(Modules(out.ProcessList()), (Order{&osc, &g, &out}));
    // Counts connections and not modules: two inputs of the gain and one of the output read the
    // oscillator.
    EXPECT_EQ(osc.Output(0).ReaderCount, 3);
}

// osc -> sum -> out, and sum -> delay -> gain(0.5) -> sum closes a loop. Which sum input
// the loop comes in on changes the order the collection meets the delay and the oscillator.
struct LoopDesign {
    explicit LoopDesign(bool LoopFirst, int32_t Block = 64) : D(44100, Block)
    {
        osc = &D.Add<Impulse>();
        sum = &D.Add<Sum>();
        delay = &D.Add<TSPOneSampleDelay>();
        gain = &D.Add<Gain>();
        half = &D.Add<Constant>(0.5f);
        out = &D.Add<TOutPutChannelSum>();
        sum->ConnectInput(LoopFirst ? 1 : 0, 0, osc);
        sum->ConnectInput(LoopFirst ? 0 : 1, 0, gain);
        delay->ConnectInput(0, 0, sum);
        gain->ConnectInput(0, 0, delay);
        gain->ConnectInput(1, 0, half);
        out->ConnectInput(0, 0, sum);
        // The loop test compares samples for exact equality, so this mode is fixed here and not
        // left at its default.
        delay->SetUndenormalizeMode(0);
        D.Compile();
    }
    TestDesign D;
    Impulse* osc;
    Sum* sum;
    TSPOneSampleDelay* delay;
    Gain* gain;
    Constant* half;
    TOutPutChannelSum* out;
};

TEST(ProcessLists, LoopMembersRunOnlyInsideTheDelay)
{
    for (const bool loopFirst : {false, true}) {
        SCOPED_TRACE(loopFirst);
        LoopDesign l(loopFirst, 4);
        // The gain and the sum are missing from this list because the delay runs them sample by
        // sample; listing them here as well would run them twice per block.
        EXPECT_EQ(Modules(l.out->ProcessList()), (Order{l.osc, l.delay, l.out}));
        const TDSPOneSampleDelay& e = *l.delay->DelayEngine(0);
        // The gain and the sum after it fuse into one per-sample routine.
        EXPECT_EQ(Modules(e.LoopList), (Order{l.delay, l.gain}));
        ASSERT_EQ(e.LoopList.size(), 2u);
        EXPECT_TRUE(e.LoopList[1].Fused);
        // Positions number the modules of the loop and not the entries of LoopList, so the fused
        // sum still has its own position 2. -1 marks a module outside the loop.
        EXPECT_EQ(l.delay->LoopPosition, 0);
        EXPECT_EQ(l.gain->LoopPosition, 1);
        EXPECT_EQ(l.sum->LoopPosition, 2);
        EXPECT_EQ(l.osc->LoopPosition, -1);
        // The impulse decays by half at every sample, across block borders.
        float expected = 1.0f;
        // The impulse gives 1, which comes back through the delay and the gain as 0.5, then 0.25
        // and so on. Powers of two are exact in float, so equality is a fair check, and expected
        // is not reset between blocks.
        for (int block = 0; block < 3; ++block) {
            l.D.Render();
            for (int i = 0; i < 4; ++i, expected *= 0.5f)
                ASSERT_EQ(l.out->StereoBlock()[2 * i], expected) << "block " << block << " sample " << i;
        }
    }
}

TEST(ProcessLists, ADelayOffAnyLoopDelaysByOneSample)
{
    TestDesign d(44100, 8);
    auto& osc = d.Add<Sine>(0.05f);
    auto& delay = d.Add<TSPOneSampleDelay>();
    auto& out = d.Add<TOutPutChannelSum>();
    delay.ConnectInput(0, 0, &osc);
    out.ConnectInput(0, 0, &delay);
    out.ConnectInput(1, 0, &osc);
    d.Compile();
    EXPECT_TRUE(delay.DelayEngine(0)->LoopList.empty());
    EXPECT_EQ(Modules(out.ProcessList()), (Order{&osc, &delay, &out}));
    // The left channel carries the delayed signal and the right one the direct signal, so each
    // left sample must equal the right sample before it. The first is 0, and previous lives
    // outside the block loop to cover the border between blocks.
    float previous = 0.0f;
    for (int block = 0; block < 2; ++block) {
        d.Render();
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(out.StereoBlock()[2 * i], previous);
            previous = out.StereoBlock()[2 * i + 1];
        }
    }
}

TEST(ProcessLists, TwoLoopsAreBuiltInVisitOrder)
{
    TestDesign d;
    auto& osc = d.Add<Sine>();
    TSPOneSampleDelay* delays[2];
    Sum* sums[2];
    auto& out = d.Add<TOutPutChannelSum>();
    for (int k = 0; k < 2; ++k) {
        sums[k] = &d.Add<Sum>();
        delays[k] = &d.Add<TSPOneSampleDelay>();
        sums[k]->ConnectInput(0, 0, &osc);
        sums[k]->ConnectInput(1, 0, delays[k]);
        delays[k]->ConnectInput(0, 0, sums[k]);
        out.ConnectInput(int16_t(k), 0, sums[k]);
    }
    d.Compile();
    EXPECT_LT(delays[0]->VisitOrder, delays[1]->VisitOrder);
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(Modules(delays[k]->DelayEngine(0)->LoopList), (Order{delays[k], sums[k]}));
    }
    // The shared oscillator runs once, ahead of both delays, and the sums are absent because each
    // runs inside its own delay.
    EXPECT_EQ(Modules(out.ProcessList()), (Order{&osc, delays[0], delays[1], &out}));
}

TEST(ProcessLists, AnOutputAloneListsOnlyItsOwnRoutine)
{
    TestDesign d;
    auto& out = d.Add<TOutPutChannelSum>();
    d.Add<Sine>();
    d.Compile();
    EXPECT_EQ(Modules(out.ProcessList()), (Order{&out}));
    // The oscillator is not connected, so it is not listed and Render reports false, unlike the
    // connected chain above.
    EXPECT_FALSE(d.Render());
}

TEST(ProcessLists, AFusedListRendersTheSameBlocksAsUnfused)
{
    for (const ChainKind kind : {ChainKind::Mixed, ChainKind::Controls}) {
        SCOPED_TRACE(int(kind));
        TestDesign fusedDesign, plainDesign;
        auto& fused = BuildChain<true>(fusedDesign, 12, kind);
        auto& plain = BuildChain<false>(plainDesign, 12, kind);
        int fusedEntries = 0;
        for (const auto& e : fused.ProcessList())
            fusedEntries += e.Fused ? 1 : 0;
        // Without this check the comparison below would also pass if no fusion took place.
        EXPECT_GT(fusedEntries, 0);
        EXPECT_LT(fused.ProcessList().size(), plain.ProcessList().size());
        const int n = 2 * fusedDesign.RateInfo().BlockLength;
        for (int block = 0; block < 5; ++block) {
            fusedDesign.Render();
            plainDesign.Render();
            // Compares the bytes, so even a 0 and a -0 would count as different. Both designs
            // render in step because their modules carry state from one block to the next.
            ASSERT_EQ(std::memcmp(fused.StereoBlock(), plain.StereoBlock(), size_t(n) * sizeof(float)), 0)
                << "block " << block;
        }
    }
}

} // namespace
