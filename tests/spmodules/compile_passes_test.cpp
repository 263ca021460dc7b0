/*
 * Builds small module graphs, compiles them and checks the marks the compile leaves behind: live
 * and loop flags, critical and feedback inputs, listener lists and the output's process list. Each
 * test wires its modules in a TestDesign and calls Compile before it reads a result, because the
 * checks are on compiled state. No audio is rendered here; the last test goes further by
 * broadcasting messages by hand to drive the marking of critical inputs.
 */
#include <gtest/gtest.h>

#include "support/test_design.h"
#include "support/test_modules.h"

namespace {

using namespace spm_test;

// Compares the destination by address, so two modules of the same type are told apart, and needs
// the input index to match as well.
bool Listens(const TSPBAse& Source, const TSPBAse& Destination, int16_t Input)
{
    for (const auto& l : Source.Listeners())
        if (l.Destination == &Destination && l.Input == Input) return true;
    return false;
}

// A module passed twice would have its inputs counted twice, so name each one once.
int FeedbackInputs(std::initializer_list<TSPBAse*> Modules)
{
    int n = 0;
    for (TSPBAse* m : Modules)
        for (const auto& in : m->Inputs)
            n += in.Feedback ? 1 : 0;
    return n;
}

TEST(CompilePasses, AConstantOnTheCutoffIsNotLiveAndPushesToTheFilter)
{
    TestDesign d;
    auto& osc = d.Add<Sine>();
    auto& filter = d.Add<Gain>();
    auto& cutoff = d.Add<Constant>(0.5f);
    auto& out = d.Add<TOutPutChannelSum>();
    filter.ConnectInput(0, 0, &osc);
    filter.ConnectInput(1, 0, &cutoff);
    out.ConnectInput(0, 0, &filter);
    d.Compile();
    EXPECT_TRUE(osc.Live);
    EXPECT_TRUE(filter.Live);
    EXPECT_TRUE(out.Live);
    EXPECT_FALSE(cutoff.Live);
    EXPECT_TRUE(Listens(cutoff, filter, 1));
    EXPECT_TRUE(filter.Input(0).LiveCritical);
    EXPECT_FALSE(filter.Input(1).LiveCritical);
    EXPECT_EQ(osc.Output(0).ReaderCount, 1);
    EXPECT_TRUE(filter.Listeners().empty()) << "a live-critical input never receives pushes";
}

TEST(CompilePasses, ALoopFlagsExactlyOneFeedbackInput)
{
    TestDesign d;
    auto& osc = d.Add<Sine>();
    auto& a = d.Add<Sum>();
    auto& b = d.Add<Gain>();
    auto& out = d.Add<TOutPutChannelSum>();
    a.ConnectInput(0, 0, &osc);
    // This wire and the next close the loop: a reads b on input 1 and b reads a on input 0.
    a.ConnectInput(1, 0, &b);
    b.ConnectInput(0, 0, &a);
    b.ConnectInput(1, 0, &osc);
    out.ConnectInput(0, 0, &a);
    d.Compile();
    EXPECT_TRUE(a.OnLoop) << "live marking came back to A on its own path";
    EXPECT_FALSE(b.OnLoop);
    EXPECT_EQ(FeedbackInputs({&a, &b, &out, &osc}), 1);
    EXPECT_TRUE(b.Input(0).Feedback) << "the search re-entered A through B's first input";
    EXPECT_TRUE(a.Input(1).OnLoop);
    EXPECT_TRUE(b.Input(0).OnLoop);
    EXPECT_FALSE(a.Input(0).OnLoop);
}

TEST(CompilePasses, ADisabledOscillatorIsNeverCollected)
{
    struct Case {
        bool OtherLive;
    };
    for (const Case c : {Case{false}, Case{true}}) {
        SCOPED_TRACE(c.OtherLive);
        TestDesign d;
        auto& dead = d.Add<Sine>();
        dead.Disabled = true;
        // The cast gives both arms of the conditional one type, since Sine and Constant references
        // have none in common.
        auto& other = c.OtherLive ? static_cast<TSPBAse&>(d.Add<Sine>()) : d.Add<Constant>(1.0f);
        auto& g = d.Add<Gain>();
        auto& out = d.Add<TOutPutChannelSum>();
        g.ConnectInput(0, 0, &dead);
        g.ConnectInput(1, 0, &other);
        out.ConnectInput(0, 0, &g);
        d.Compile();
        EXPECT_FALSE(dead.Live);
        EXPECT_FALSE(dead.Active);
        // With the oscillator disabled, only the second input can make the gain live, so the
        // result follows OtherLive.
        EXPECT_EQ(g.Live, c.OtherLive);
        for (const auto& e : out.ProcessList())
            EXPECT_NE(e.Module, &dead);
    }
}

TEST(CompilePasses, AnInputOnADisabledOutputActsUnconnected)
{
    TestDesign d;
    auto& osc = d.Add<Sine>();
    // Only the output is disabled here, not the module, and the wire to it is still made below.
    osc.Output(0).Disabled = true;
    auto& g = d.Add<Gain>();
    auto& out = d.Add<TOutPutChannelSum>();
    g.ConnectInput(0, 0, &osc);
    out.ConnectInput(0, 0, &g);
    d.Compile();
    EXPECT_FALSE(g.Live);
    EXPECT_FALSE(g.Input(0).Connected);
    EXPECT_FALSE(g.Input(0).LiveCritical);
    EXPECT_TRUE(osc.Listeners().empty());
    EXPECT_FALSE(g.InputHasLiveSource(0));
}

TEST(CompilePasses, CriticalMarkingListsTheLiveInputsAsBlockGetters)
{
    TestDesign d;
    auto& osc = d.Add<Sine>();
    auto& g = d.Add<Gain>();
    auto& out = d.Add<TOutPutChannelSum>();
    g.ConnectInput(0, 0, &osc);
    out.ConnectInput(0, 0, &g);
    d.Compile();
    d.Broadcast(27);
    d.Broadcast(15, 0, 0, 1);
    out.MarkCriticalInputs(0);
    // An assertion rather than an expectation, because the next check indexes element 0.
    ASSERT_EQ(g.CriticalInputs().size(), 1u);
    EXPECT_EQ(g.CriticalInputs()[0].Input, 0);
    d.Broadcast(31);
    EXPECT_EQ(g.BlockGetters().size(), 1u);
    EXPECT_TRUE(g.SampleGetters().empty());
}

} // namespace
