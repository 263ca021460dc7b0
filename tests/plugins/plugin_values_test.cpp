/*
 * Drives a TestCard through setters, program changes, copies, controllers and whole blocks, then
 * compares its stored values and its Changed log with hand-worked results. The fixture brings the
 * card up and empties the log, so a test sees just the changes it causes. A Resume and Suspend
 * pair stands for one block, and Pump on the dispatcher runs requests put off for later. Raising
 * cards::LiveRenders makes a set value wait for the next block instead of applying at once, so
 * tests that raise it lower it again before they end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <vector>
#include <thread>

#include "foundation/post_back.h"
#include "platform/dispatcher.h"
#include "lock_scope.h"
#include "render_scope.h"
#include "support/test_card.h"

using namespace cards_test;

namespace {
struct Values : testing::Test {
    void SetUp() override
    {
        InitPostBack();
        card.Initialize();
        // Initialize may log changes of its own; they must be gone before a test compares the
        // whole log.
        card.Changed.clear();
    }
    // The card is a member, so its destructor runs after this call, with post-back already
    // finalised.
    void TearDown() override { FinalizePostBack(); }
    TestCard card;
};
} // namespace

TEST_F(Values, SettersClampIntoTheRange)
{
    struct Case {
        const char* what;
        bool natural;
        float value, stored;
    };
    // Natural values of kLevel run from 0 to 127: 63.5 / 127 is stored as 0.5, and 500 is held at
    // 1. NaN must be stored as 0, since it would pass through a plain pair of comparisons.
    const Case cases[] = {
        {"natural above Max", true, 500.0f, 1.0f}, {"natural below Min", true, -3.0f, 0.0f},
        {"natural inside", true, 63.5f, 0.5f},     {"normalised negative", false, -0.5f, 0.0f},
        {"normalised NaN", false, NAN, 0.0f},      {"normalised above 1", false, 1.5f, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        card.Changed.clear();
        if (c.natural)
            card.SetParameter(kLevel, c.value);
        else
            card.SetParameterNormalized(kLevel, c.value);
        EXPECT_FLOAT_EQ(card.GetParameterNormalized(kLevel), c.stored);
        // A clamped value still logs exactly one change, even when nothing moves: the NaN case
        // writes 0 over the 0 left by the case before it.
        EXPECT_EQ(card.Changed, std::vector<int32_t>{kLevel});
    }
    // Both indices lie just outside the table, one past its end and one before its start. Reading
    // past the end answers 0, and kLevel still reads 127 from the last case's 1.0, so neither
    // write landed on it.
    card.SetParameterNormalized(kTestParamCount, 0.5f);
    card.SetParameterNormalized(-1, 0.5f);
    EXPECT_FLOAT_EQ(card.GetParameterNormalized(kTestParamCount), 0.0f);
    EXPECT_EQ(card.GetParameterInt(kLevel), 127);
}

TEST_F(Values, ProgramIndependentValueSurvivesProgramChangesAndCopies)
{
    card.SetParameterNormalized(kMode, 0.0f);
    card.SetParameterNormalized(kLevel, 0.25f);
    // The new program's values can be read at once, without a Pump or a block. kLevel leaves 0.25
    // for program 5's own 90/127, while kMode keeps its 0 because it does not belong to a program.
    card.SetProgram(5);
    EXPECT_FLOAT_EQ(card.GetParameterNormalized(kMode), 0.0f);
    EXPECT_FLOAT_EQ(card.GetParameterNormalized(kLevel), 90.0f / 127.0f);
    card.ParamStates[kDepth].Value = 0.75f;
    // The arguments are program, first source, count and first destination, so this copies one
    // value within program 5. The source must be the live 0.75 just written to ParamStates, and
    // the copy must reach kMode's program-independent value.
    card.CopyProgramParameters(5, kDepth, 1, kMode);
    EXPECT_FLOAT_EQ(card.GetParameterNormalized(kMode), 0.75f);
}

TEST_F(Values, OverlappingCopyMovesTheRunIntact)
{
    for (int i = 0; i < 4; ++i)
        card.Programs[0].Values[size_t(kAttack + i)] = 0.1f * float(i + 1);
    // Source and destination share two slots. The run 0.1, 0.2, 0.3 has to arrive one slot higher
    // unchanged; copying front to back would overwrite each source before its turn and leave 0.1
    // in all three.
    card.CopyProgramParameters(0, kAttack, 3, kAttack + 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(card.GetProgramParameterNormalized(0, kAttack + 1 + i), 0.1f * float(i + 1)) << i;
}

TEST_F(Values, ProgramChangeAppliesInALoadAndDefersOutside)
{
    // Between BeginLoad and EndLoad the change is applied on the calling thread, so the log is
    // filled with no Pump or block. kMute and kSolo are left out of a program change, and kLevel
    // must not be reported twice.
    card.BeginLoad();
    card.SetProgram(3);
    card.EndLoad();
    EXPECT_FALSE(card.Changed.empty());
    EXPECT_EQ(std::count(card.Changed.begin(), card.Changed.end(), kMute), 0);
    EXPECT_EQ(std::count(card.Changed.begin(), card.Changed.end(), kSolo), 0);
    EXPECT_EQ(std::count(card.Changed.begin(), card.Changed.end(), kLevel), 1);
    // Runs a block and empties the dispatcher, so nothing left from the load can be counted in the
    // second half.
    card.Resume();
    card.Suspend();
    plat::Dispatcher::Instance().Pump();

    card.Changed.clear();
    // Outside a load the change is only requested: the log stays empty through the Pump, which
    // brings the one refresh, and the next Resume reports the parameters.
    card.SetProgram(4);
    EXPECT_TRUE(card.Changed.empty());
    plat::Dispatcher::Instance().Pump();
    EXPECT_EQ(card.Refreshes, 1);
    card.Resume();
    // One entry for each parameter except kMute and kSolo, hence the minus 2.
    EXPECT_EQ(card.Changed.size(), size_t(kTestParamCount - 2));
    EXPECT_EQ(card.CurrentProgram, 4);
    card.Suspend();
}

TEST_F(Values, ProgramsOutsideTheBankAreIgnored)
{
    card.SetProgram(2);
    // The bank holds programs 0 to 127, so these are the values next to either end and one far
    // beyond it. Each must leave program 2 current.
    for (int p : {-1, 128, 32767})
        card.SetProgram(p);
    EXPECT_EQ(card.CurrentProgram, 2);
}

TEST_F(Values, DestroyedCardRunsNoPendingRequest)
{
    auto other = std::make_unique<TestCard>();
    other->Initialize();
    // Made outside a load, so the request is still waiting when the card is destroyed. The
    // destructor has to withdraw it before the Pump below.
    other->SetProgram(1);
    // Kept for its address alone; it is never dereferenced.
    TestCard* dangling = other.get();
    other.reset();
    // A request left for the freed card would call into freed memory here.
    plat::Dispatcher::Instance().Pump();
    EXPECT_NE(dangling, &card);
}

TEST_F(Values, ResetModesResetControllersWhereTheyShould)
{
    struct Case {
        int32_t mode;
        int atBegin, atEnd;
    };
    // Mode 1 resets in BeginUpdate and adds nothing in EndUpdate, mode 2 waits for EndUpdate, and
    // mode 3 resets in neither. The running totals are therefore 16 then 16, 0 then 16, and 0 then
    // 0.
    for (const Case c : {Case{1, 16, 16}, Case{2, 0, 16}, Case{3, 0, 0}}) {
        SCOPED_TRACE(c.mode);
        card.ResetCCMode = c.mode;
        card.Resets = 0;
        card.BeginUpdate(true);
        EXPECT_EQ(card.Resets, c.atBegin);
        card.EndUpdate(true);
        EXPECT_EQ(card.Resets, c.atBegin + (c.mode == 2 ? c.atEnd : 0));
    }
}

TEST_F(Values, ResetModulationRestoresDefaultsAndConvertsAgain)
{
    card.ControllerState.Raw[7] = 0.2f;
    card.ControllerState.Raw[71] = 0.75f;
    // Writing Raw alone converts nothing; this call does it. Controller 71 comes out centred on
    // zero: 2 * 0.75 - 1 = 0.5.
    card.ControllerChanged(0, 71);
    EXPECT_FLOAT_EQ(card.ControllerState.Converted[71], 0.5f);
    card.ControllerState.Raw[74] = 0.75f;
    card.ControllerChanged(0, 74);
    // Controller 74 converts to a gain, and the expected one is 0 dB: 10^(0/20) = 1.
    EXPECT_NEAR(card.ControllerState.Converted[74], std::pow(10.0f, 0.0f / 20), 1e-5);
    // The reset has to redo the conversion as well as restore Raw: Converted[71] falls from 0.5 to
    // 0 with no further ControllerChanged call.
    card.ResetModulation(0);
    EXPECT_FLOAT_EQ(card.ControllerState.Raw[7], 1.0f);
    EXPECT_FLOAT_EQ(card.ControllerState.Raw[131], 0.015625f);
    EXPECT_FLOAT_EQ(card.ControllerState.Converted[71], 0.0f);
    EXPECT_FLOAT_EQ(card.ControllerState.Converted[74], 1.0f);
    EXPECT_TRUE(ControllerConversionOn.load());
}

TEST_F(Values, TimeParametersBecomeSamplesOfWholeMilliseconds)
{
    // BuildRateInfo rewrites the block it is given, so a card still pointing at the shared
    // DefaultRateInfo first gets a private one. Otherwise the new rate would reach every user of
    // the default.
    card.SetInfo(card.Info == &DefaultRateInfo ? *card.CreatePrivateInfo() : *card.Info);
    BuildRateInfo(*card.Info, 44100, 44);
    card.SetParameter(kDelayTime, 10);
    card.SetParameter(kTimeUnit, 0);
    // Uses the whole 44 samples per millisecond, not 44.1: 10 * 44 = 440, where the exact rate
    // would give 441.
    EXPECT_EQ(card.ParameterToSamples(kDelayTime, kTimeUnit), 440);
    card.MsPerTick = 2.5f;
    card.SetParameter(kTimeUnit, 1);
    // Unit 1 counts ticks: 10 ticks * 2.5 ms = 25 ms, and 25 * 44 = 1100 samples.
    EXPECT_EQ(card.ParameterToSamples(kDelayTime, kTimeUnit), 1100);
}

TEST_F(Values, DefaultProgramIsNamedOnlyInAnUnnamedBank)
{
    // Names made of spaces count as unnamed, so program 0 is still given its default name.
    for (int i = 0; i < 128; ++i)
        card.SetProgramName(i, "  ");
    card.NameDefaultProgram();
    EXPECT_EQ(card.GetProgramName(0), "Default");
    card.SetProgramName(0, "");
    card.SetProgramName(9, "Lead");
    // One named program anywhere in the bank is enough to stop the naming, so program 0 keeps what
    // it was just given.
    card.NameDefaultProgram();
    EXPECT_EQ(card.GetProgramName(0), "");
    std::vector<std::string> list;
    card.FillProgramList(list);
    EXPECT_EQ(list[9], "9-Lead");
}

TEST_F(Values, GuiSettersRaceTheBlockRoutineSafely)
{
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        for (int block = 0; block < 2000; ++block) {
            card.Resume();
            card.Suspend();
            // Every 50th block, 40 times in all, asks for a full re-read, so the setters also meet
            // that path and not just single changes.
            if (block % 50 == 0) card.ParametersDirty = true;
        }
        stop = true;
    });
    int k = 0;
    while (!stop) {
        // Walks eight neighbouring parameters with values from 0 to 0.99, for as long as the
        // blocks last.
        card.SetParameterNormalized(kLevel + k % 8, float(k % 100) / 100.0f);
        ++k;
    }
    audio.join();
    for (int i = 0; i < kTestParamCount; ++i) {
        const float v = card.GetParameterNormalized(i);
        // Which write came last is not fixed, so only the range is checked. NaN fails both
        // comparisons and would be caught too.
        EXPECT_TRUE(v >= 0 && v <= 1) << i;
    }
}

// A value posted while the block looks at what is pending is applied by that block or the
// next: none is left waiting in the queue, each is applied once.
TEST_F(Values, AValuePostedAsTheBlockLooksIsAppliedByTheNextBlock)
{
    constexpr int kPosts = 20000;
    card.Resume(); // the first block's full read is behind
    card.Suspend();
    card.Changed.clear();
    // The block thread appends to this log; room for every post keeps it from growing during the
    // run.
    card.Changed.reserve(kPosts);
    // From here the setter queues its values instead of applying them itself.
    cards::LiveRenders.fetch_add(1);
    std::atomic<int> blocks{0};
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        while (!stop.load()) {
            card.Resume();
            card.Suspend();
            blocks.fetch_add(1);
        }
    });
    int left = 0;
    for (int i = 0; i < kPosts; ++i) {
        card.SetParameterNormalized(kLevel, float(i % 100) / 100.0f);
        // Two ends of blocks: one block at least began after the post.
        const int from = blocks.load();
        // Waiting after each post also keeps the queue from filling up, which would turn single
        // changes into one full re-read and spoil the exact count below.
        while (blocks.load() < from + 2)
            std::this_thread::yield();
        if (card.ParameterChanges.Pending()) ++left;
    }
    stop = true;
    // Changed is written by the block thread, so it may be read only after the join.
    audio.join();
    cards::LiveRenders.fetch_sub(1);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(std::count(card.Changed.begin(), card.Changed.end(), kLevel), kPosts);
}

// A value posted while the block applies the ones before it (here by one of those changes) is
// applied by the next block, not left waiting in the queue.
TEST(LiveValues, AValuePostedWhileTheBlockAppliesTheLastOnesIsAppliedByTheNextBlock)
{
    struct PostingCard : TestCard {
        void ParameterChanged(int32_t Index) override
        {
            TestCard::ParameterChanged(Index);
            // Posts from inside the block that is applying kLevel. kDelayTime posts nothing in
            // turn, so the chain ends after one step.
            if (Index == kLevel) SetParameterNormalized(kDelayTime, 0.25f);
        }
    };
    InitPostBack();
    PostingCard card;
    card.Initialize();
    card.Resume(); // the first block's full read is behind
    card.Suspend();
    cards::LiveRenders.fetch_add(1);
    card.Changed.clear();
    card.SetParameterNormalized(kLevel, 0.5f);
    card.Resume();
    card.Suspend();
    // The block stops at what was queued before it began applying, so kDelayTime is still waiting
    // here.
    EXPECT_EQ(card.Changed, std::vector<int32_t>{kLevel});
    card.Resume();
    card.Suspend();
    // The log was not cleared in between, so it shows both blocks in order.
    EXPECT_EQ(card.Changed, (std::vector<int32_t>{kLevel, kDelayTime}));
    EXPECT_FALSE(card.ParameterChanges.Pending());
    cards::LiveRenders.fetch_sub(1);
    FinalizePostBack();
}

TEST_F(Values, BlockMixingFollowsItsFormulasWithoutAllocating)
{
    card.SetInfo(*card.CreatePrivateInfo());
    BuildRateInfo(*card.Info, 8000, 8);
    const int n = card.Info->SamplesPerMs;
    std::vector<float> mono(n, 2.0f), stereo(2 * n, 1.0f), left(n, 1.0f), right(n, 1.0f);
    {
        // The buffers are allocated before the scope opens, so only the three mixing calls run
        // inside it.
        tlv_test::RenderScope scope;
        card.AddMonoToStereoRamp(mono.data(), stereo.data(), 0.0f, 1.0f);
        card.AddStereoToMonoPairScaled(stereo.data(), left.data(), right.data(), 0.5f);
        card.ScaleMonoPair(left.data(), right.data(), 2.0f);
    }
    for (int i = 0; i < n; ++i) {
        // The ramp reaches 7/8 at the last of the eight frames, not 1. At frame 4 the gain is 0.5:
        // stereo becomes 1 + 2 * 0.5 = 2, then left becomes 2 * (1 + 0.5 * 2) = 4.
        const float g = float(i) / float(n);
        EXPECT_FLOAT_EQ(stereo[2 * i], 1 + 2 * g);
        EXPECT_FLOAT_EQ(stereo[2 * i + 1], 1 + 2 * g);
        EXPECT_FLOAT_EQ(left[i], 2 * (1 + 0.5f * (1 + 2 * g)));
    }
}

TEST_F(Values, EveryBlockMixingRoutineMatchesAHandComputedBlock)
{
    // Four frames a block (4 kHz): the ramps' ends are visible. Mono source m = 1, 2, 3, 4;
    // stereo s = (10, 20), (30, 40), (50, 60), (70, 80); every destination starts at its own values.
    card.SetInfo(*card.CreatePrivateInfo());
    BuildRateInfo(*card.Info, 4000, 4);
    // The tables below hold four frames; with a longer block the routines would run past their
    // ends.
    ASSERT_EQ(card.Info->SamplesPerMs, 4);
    using V = std::vector<float>;
    const V m = {1, 2, 3, 4}, s = {10, 20, 30, 40, 50, 60, 70, 80};
    struct Case {
        const char* what;
        V a, b; // destinations (b unused for one-buffer routines)
        std::function<void(V&, V&)> run;
        V wantA, wantB;
    };
    const V st0 = {1, -1, 1, -1, 1, -1, 1, -1}, mono0 = {1, 1, 1, 1};
    // Ramps step by a quarter of the gain difference: from 2 to 0 the gains are 2, 1.5, 1, 0.5,
    // which adds 2, 3, 3, 2 to both sides. SmoothBuffer moves each value a quarter of the way to
    // its source: 4 towards 2 gives 3.5.
    const Case cases[] = {
        {"AddBuffer", mono0, {}, [&](V& a, V&) { card.AddBuffer(m.data(), a.data()); }, {2, 3, 4, 5}, {}},
        {"AddBufferScaled",
         mono0,
         {},
         [&](V& a, V&) { card.AddBufferScaled(m.data(), a.data(), -0.5f); },
         {0.5f, 0, -0.5f, -1},
         {}},
        {"AddStereoBuffer",
         st0,
         {},
         [&](V& a, V&) { card.AddStereoBuffer(s.data(), a.data()); },
         {11, 19, 31, 39, 51, 59, 71, 79},
         {}},
        {"AddMonoToStereo",
         st0,
         {},
         [&](V& a, V&) { card.AddMonoToStereo(m.data(), a.data(), 2); },
         {3, 1, 5, 3, 7, 5, 9, 7},
         {}},
        // Gain 0, 0.25, 0.5, 0.75: the end gain is the next block's start, never reached here.
        {"AddMonoToStereoRamp",
         st0,
         {},
         [&](V& a, V&) { card.AddMonoToStereoRamp(m.data(), a.data(), 0, 1); },
         {1, -1, 1.5f, -0.5f, 2.5f, 0.5f, 4, 2},
         {}},
        {"AddMonoToStereoRamp down",
         st0,
         {},
         [&](V& a, V&) { card.AddMonoToStereoRamp(m.data(), a.data(), 2, 0); },
         {3, 1, 4, 2, 4, 2, 3, 1},
         {}},
        {"SetMonoToStereo",
         st0,
         {},
         [&](V& a, V&) { card.SetMonoToStereo(m.data(), a.data(), -1); },
         {-1, -1, -2, -2, -3, -3, -4, -4},
         {}},
        {"SetMonoToStereoRamp",
         st0,
         {},
         [&](V& a, V&) { card.SetMonoToStereoRamp(m.data(), a.data(), 1, 3); },
         {1, 1, 3, 3, 6, 6, 10, 10},
         {}},
        {"SmoothBuffer",
         V{0, 4, -4, 1},
         {},
         [&](V& a, V&) { card.SmoothBuffer(a.data(), m.data(), 0.25f); },
         {0.25f, 3.5f, -2.25f, 1.75f},
         {}},
        {"AddMonoPairToStereo",
         st0,
         {},
         [&](V& a, V&) { card.AddMonoPairToStereo(a.data(), m.data(), mono0.data()); },
         {2, 0, 3, 0, 4, 0, 5, 0},
         {}},
        {"AddStereoToMonoPair",
         mono0,
         mono0,
         [&](V& a, V& b) { card.AddStereoToMonoPair(s.data(), a.data(), b.data()); },
         {11, 31, 51, 71},
         {21, 41, 61, 81}},
        {"AddStereoToMonoPairScaled",
         mono0,
         mono0,
         [&](V& a, V& b) { card.AddStereoToMonoPairScaled(s.data(), a.data(), b.data(), 0.1f); },
         {2, 4, 6, 8},
         {3, 5, 7, 9}},
        {"ScaleMonoPair",
         V{1, 2, 3, 4},
         V{-1, 0, 1, 2},
         [&](V& a, V& b) { card.ScaleMonoPair(a.data(), b.data(), 3); },
         {3, 6, 9, 12},
         {-3, 0, 3, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Works on copies, since the table is const. For a one-buffer routine b holds nothing but
        // the guard value pushed below.
        V a = c.a, b = c.b;
        // One frame beyond the block stays untouched.
        a.push_back(99);
        b.push_back(99);
        {
            tlv_test::RenderScope scope;
            c.run(a, b);
        }
        // Keeps the loop within a, and shows that the case lists a result for every sample of its
        // destination.
        ASSERT_EQ(a.size(), c.wantA.size() + 1);
        for (size_t i = 0; i < c.wantA.size(); ++i)
            EXPECT_NEAR(a[i], c.wantA[i], 1e-5f) << i;
        for (size_t i = 0; i < c.wantB.size(); ++i)
            EXPECT_NEAR(b[i], c.wantB[i], 1e-5f) << i;
        EXPECT_EQ(a.back(), 99.0f);
        EXPECT_EQ(b.back(), 99.0f);
    }
}

TEST_F(Values, BaseKeyAndChannelNames)
{
    card.DescriptorKey = "key-of-the-table";
    EXPECT_EQ(card.GetDescriptorKey(), "key-of-the-table");
    for (int32_t ch : {0, 5, 15})
        EXPECT_EQ(card.GetChannelName(ch), "");
}

// While a rack's blocks run, a value set on the window thread reaches the card at the start of
// its next block and takes no lock; more changes than the queue holds re-read every value once.
TEST_F(Values, ValuesSetWhileBlocksRunReachTheCardAtItsNextBlock)
{
    struct Case {
        int Posts;
        std::vector<int32_t> Expected;
    };
    std::vector<int32_t> every;
    // Built in ascending order to match the sorted log, and without kMute and kSolo, which a full
    // re-read does not report.
    for (int32_t i = 0; i < kTestParamCount; ++i)
        if (i != kMute && i != kSolo) every.push_back(i);
    // Three posts fit the queue and arrive one by one in order, the repeated kLevel included. Two
    // hundred overflow it, and the repeats collapse into one entry for each parameter.
    const Case cases[] = {
        {3, {kLevel, kDelayTime, kLevel}},
        {200, every},
    };
    card.Resume(); // the first block's full read is behind
    card.Suspend();
    cards::LiveRenders.fetch_add(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Posts);
        card.Changed.clear();
        {
            // Spans the setters alone, so locks taken by the blocks further down are not counted.
            const tlv_test::LockScope locks;
            for (int i = 0; i < c.Posts; ++i)
                card.SetParameterNormalized(i % 3 == 1 ? kDelayTime : kLevel, float(i % 7) / 7.0f);
            EXPECT_EQ(locks.Others(), 0u);
        }
        EXPECT_TRUE(card.Changed.empty()) << "applied off the block";
        card.Resume();
        card.Suspend();
        std::vector<int32_t> changed = card.Changed;
        // The order of a full re-read is not part of the rule, but the order of queued changes is,
        // so the short case is compared unsorted.
        if (c.Posts > 3) std::ranges::sort(changed);
        EXPECT_EQ(changed, c.Expected);
        card.Changed.clear();
        card.Resume();
        card.Suspend();
        EXPECT_TRUE(card.Changed.empty()) << "each change is applied once";
    }
    cards::LiveRenders.fetch_sub(1);
    // With no live rack a value applies at once, as before.
    card.SetParameterNormalized(kLevel, 0.5f);
    EXPECT_EQ(card.Changed, std::vector<int32_t>{kLevel});
}
