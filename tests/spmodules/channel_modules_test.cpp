/*
 * Exercises the two channel modules with stereo blocks: the output sum, which collects module
 * signals, and the input sum, which mixes the blocks of output sums at given levels. Blocks are
 * interleaved, so side s of frame f sits at 2 * f + s. Tests that render through a TestDesign
 * connect, compile and then render; the others call SetInfo to give a channel its block.
 * InputBlock() hands out a writable pointer and counts as a possible write, so tests of clearing
 * read through GetOutputBlock where that matters.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/owned_block.h"
#include "foundation/signal_blocks.h"
#include "support/test_design.h"
#include "support/test_modules.h"

namespace {

using namespace spm_test;

TEST(ChannelModules, PortsAndTextsAreTheChannels)
{
    TOutPutChannelSum out;
    TInputChannelSum in;
    EXPECT_EQ(out.Input(0).Name, "Left In");
    EXPECT_EQ(out.Input(1).Label, "R");
    EXPECT_FALSE(out.Output(0).Visible);
    EXPECT_EQ(out.Caption, "Out");
    EXPECT_EQ(out.HelpContext, 1199);
    EXPECT_EQ(in.Output(0).Name, "Audio Out Left");
    EXPECT_EQ(in.Output(1).Description, "Right Channel Out - The right channel of the plugin input channel");
    EXPECT_FALSE(in.Input(0).Visible);
    EXPECT_EQ(in.VoiceCount, 1);
    EXPECT_EQ(in.ModuleType, 2);
}

// Render reports whether there is sound. It goes by value and not by bits: -0 is silent, while
// -1e-30 still counts as sound.
TEST(ChannelModules, SilenceIsZeroOfEitherSign)
{
    struct Case {
        bool Connect;
        float Value;
        bool Sound;
    };
    const Case cases[] = {{false, 0.0f, false}, {true, -0.0f, false}, {true, 0.25f, true}, {true, -1e-30f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Value);
        TestDesign d;
        auto& k = d.Add<Constant>(c.Value);
        auto& out = d.Add<TOutPutChannelSum>();
        if (c.Connect) {
            out.ConnectInput(0, 0, &k);
            out.ConnectInput(1, 0, &k);
        }
        d.Compile();
        EXPECT_EQ(d.Render(), c.Sound);
        // The sign of a zero has to survive in the block even though it counts as silence; an
        // unconnected input gives +0.
        EXPECT_EQ(std::signbit(out.StereoBlock()[1]), c.Connect && std::signbit(c.Value));
    }
}

TEST(ChannelModules, AnInputSumsItsSourcesAtTheirLevels)
{
    TestDesign d;
    auto& a = d.Add<Sine>(0.02f);
    auto& b = d.Add<Sine>(0.03f);
    auto& outA = d.Add<TOutPutChannelSum>();
    auto& outB = d.Add<TOutPutChannelSum>();
    outA.ConnectInput(0, 0, &a);
    outB.ConnectInput(1, 0, &b);
    d.Compile();
    d.Render();
    d.Render();
    TInputChannelSum in;
    in.SetInfo(d.RateInfo());
    EXPECT_TRUE(in.AddSource(&outA, 1.0f));
    EXPECT_TRUE(in.AddSource(&outB, 0.5f));
    in.ClearBlock();
    in.MixSource(0);
    in.MixSource(1);
    // Index 7 lies past the two sources and must add nothing, which the sums below confirm.
    in.MixSource(7);
    const int n = 2 * d.RateInfo().BlockLength;
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(in.InputBlock()[i], outA.StereoBlock()[i] + outB.StereoBlock()[i] * 0.5f) << i;
    // Index 3 is the right sample of frame 1, so it comes from outB. It keeps the loop above from
    // passing on silent blocks.
    EXPECT_NE(in.InputBlock()[3], 0.0f);
    // The host's name for the clear empties the block the same way.
    in.ClearInputBlock();
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(in.InputBlock()[i], 0.0f) << i;
}

// The clear zeroes only what was written since the last one: everything a writer through
// InputBlock() may have touched, and as far as each mix went.
TEST(ChannelModules, AClearEmptiesWhateverWasWritten)
{
    TDSPRateInfo rate = MakeRateInfo(44100, 64);
    TDSPRateInfo small = MakeRateInfo(8000, 8);
    TInputChannelSum in;
    in.SetInfo(rate);
    // The block is allocated with room for a millisecond and spare samples on top.
    const int total = 2 * dsp::OwnBlockSamples(rate) + 2 * kBlockSpareSamples;
    // Goes through InputBlock(), so the next clear has to wipe everything. Used inside the loop
    // below, it would hide a clear that stops too early.
    auto allZero = [&] {
        for (int i = 0; i < total; ++i)
            if (in.InputBlock()[i] != 0.0f) return false;
        return true;
    };
    in.ClearBlock();
    ASSERT_TRUE(allZero());
    std::fill_n(in.InputBlock(), total, 1.0f);
    in.ClearBlock();
    EXPECT_TRUE(allZero()) << "a writer through the block pointer";

    auto shortSource = std::make_unique<TOutPutChannelSum>();
    shortSource->SetInfo(small);
    std::fill_n(shortSource->StereoBlock(), shortSource->StereoLength(), 0.5f);
    auto longSource = std::make_unique<TOutPutChannelSum>();
    longSource->SetInfo(rate);
    std::fill_n(longSource->StereoBlock(), longSource->StereoLength(), -0.25f);
    ASSERT_TRUE(in.AddSource(longSource.get(), 1.0f));
    ASSERT_TRUE(in.AddSource(shortSource.get(), 1.0f));
    // Block 0 mixes both sources: 0.5 - 0.25 = 0.25 as far as the short one reaches and -0.25
    // after it. Blocks 1 and 2 mix only the short one, so samples past its end must be 0; a clear
    // that went no further than the short source would leave -0.25 there in block 1.
    for (int block = 0; block < 3; ++block) {
        in.ClearBlock();
        in.MixSource(1);
        if (block == 0) in.MixSource(0);
        // Read through the outputs, which leave the block's record of writes alone.
        for (int16_t side = 0; side < 2; ++side) {
            std::vector<float> got(size_t(rate.BlockLength));
            TSPBlockRequest r{got.data(), side, 0};
            in.GetOutputBlock(r);
            for (int f = 0; f < rate.BlockLength; ++f) {
                const bool reached = 2 * f + side < shortSource->StereoLength();
                ASSERT_EQ(got[size_t(f)], (block == 0 ? -0.25f : 0.0f) + (reached ? 0.5f : 0.0f))
                    << block << " " << side << " " << f;
            }
        }
    }
    in.ClearBlock();
    EXPECT_TRUE(allZero());
}

// A channel at Rate whose block holds Sample(i) at every index i.
template <class F> std::unique_ptr<TOutPutChannelSum> ChannelOf(TDSPRateInfo& Rate, F Sample)
{
    auto c = std::make_unique<TOutPutChannelSum>();
    c->SetInfo(Rate);
    for (int i = 0; i < c->StereoLength(); ++i)
        c->StereoBlock()[i] = Sample(i);
    return c;
}

// The first source of a block takes it in one pass: the block is then what a clear and a mix
// leave, bit for bit, whatever an earlier block wrote past the source's end, -0 made +0.
TEST(ChannelModules, ATakeLeavesTheBlockAsAClearAndAMixWould)
{
    TDSPRateInfo rate = MakeRateInfo(44100, 64);
    TDSPRateInfo small = MakeRateInfo(8000, 8);
    // Every third sample is -0 and the rest grow with the index: a step of 0.01 gives -0, 0.02,
    // 0.03, -0, 0.05. Adding -0 to a cleared +0 gives +0, so a take that merely copied would
    // differ in its bits.
    const auto ramp = [](float Step) { return [Step](int i) { return i % 3 == 0 ? -0.0f : Step * float(i + 1); }; };
    auto longSource = ChannelOf(rate, ramp(0.01f));
    auto shortSource = ChannelOf(small, ramp(-0.02f));
    TInputChannelSum taken, mixed;
    for (TInputChannelSum* in : {&taken, &mixed}) {
        in->SetInfo(rate);
        ASSERT_TRUE(in->AddSource(longSource.get(), 0.5f));
        ASSERT_TRUE(in->AddSource(shortSource.get(), 1.0f));
    }
    // Long, then short (the long one's samples past it go), then both, then one past the list.
    const std::vector<std::vector<int>> blocks = {{0}, {1}, {1, 0}, {0, 1}, {7}, {1}};
    for (size_t b = 0; b < blocks.size(); ++b) {
        // Only the mixed block is cleared. The taken one still holds the previous block, which
        // TakeSource has to overwrite or zero.
        mixed.ClearBlock();
        for (size_t k = 0; k < blocks[b].size(); ++k) {
            mixed.MixSource(blocks[b][k]);
            // A take replaces what the block held, so it can only come first and later sources are
            // mixed. Given index 7 it finds no source and must still leave zeros.
            if (k == 0)
                taken.TakeSource(blocks[b][k]);
            else
                taken.MixSource(blocks[b][k]);
        }
        // Read through the outputs, which leave the block's record of writes alone.
        for (int16_t side = 0; side < 2; ++side) {
            std::vector<float> a(size_t(rate.BlockLength)), c(size_t(rate.BlockLength));
            TSPBlockRequest ra{a.data(), side, 0}, rc{c.data(), side, 0};
            taken.GetOutputBlock(ra);
            mixed.GetOutputBlock(rc);
            // Compares bytes, because == treats -0 and +0 as equal.
            EXPECT_EQ(std::memcmp(a.data(), c.data(), a.size() * sizeof(float)), 0) << b << " " << side;
            // Two silent blocks would match as well, so the first one has to contain sound.
            if (b == 0) EXPECT_TRUE(std::ranges::any_of(a, [](float v) { return v != 0.0f; }));
        }
    }
}

// A card's wire: the input reads the field and the gain at every mix.
TEST(ChannelModules, AWireIsReadThroughItsAddressesUntilRemoved)
{
    TDSPRateInfo rate = MakeRateInfo(44100, 64);
    TDSPRateInfo small = MakeRateInfo(8000, 8);
    auto filled = [](TDSPRateInfo& r, float v) { return ChannelOf(r, [v](int) { return v; }); };
    TInputChannelSum in;
    in.SetInfo(rate);
    // The field owns its channel, while the input is given only the addresses of the field and the
    // gain. Both must stay in place for as long as the wire exists.
    spm::OutputChannelField field = filled(rate, 1.0f);
    spm::OutputChannelField other = filled(rate, 5.0f);
    float gain = 0.5f;
    ASSERT_TRUE(in.AddSource(&field, &gain));
    ASSERT_TRUE(in.AddSource(&other, &gain));
    const int n = 2 * rate.BlockLength;
    auto mixFirst = [&] {
        in.ClearBlock();
        in.MixSource(0);
        return in.InputBlock()[n - 1];
    };
    EXPECT_EQ(mixFirst(), 0.5f);
    gain = 2.0f;
    EXPECT_EQ(mixFirst(), 2.0f) << "a new gain is heard at the next mix";
    // The assignment destroys the old channel, so an input that had kept a pointer to it would
    // read freed memory.
    field = filled(rate, 3.0f);
    EXPECT_EQ(mixFirst(), 6.0f) << "a new channel in the field is followed";

    // A shorter source block is summed only as far as it goes.
    field = filled(small, 1.0f);
    mixFirst();
    // The gain is still 2, so the source's last sample gives 1 * 2 = 2, and the one after it stays
    // 0.
    EXPECT_EQ(in.InputBlock()[field->StereoLength() - 1], 2.0f);
    EXPECT_EQ(in.InputBlock()[field->StereoLength()], 0.0f);

    spm::OutputChannelField unknown;
    // A wire is found by the address of its field, so a field that was never added, or was already
    // removed, gives false.
    EXPECT_FALSE(in.RemoveSource(&unknown));
    EXPECT_TRUE(in.RemoveSource(&field));
    EXPECT_FALSE(in.RemoveSource(&field));
    ASSERT_EQ(in.SourceCount(), 1);
    field.reset();
    EXPECT_EQ(mixFirst(), 10.0f) << "the remaining wire moved up";
}

// The channel feeds the gain although nothing is connected to the channel itself; it still makes
// the gain live, unless Disabled is set before the compile.
TEST(ChannelModules, AnInputChannelIsALiveLeafUnlessDisabled)
{
    for (const bool disabled : {false, true}) {
        TestDesign d;
        auto& in = d.Add<TInputChannelSum>();
        in.Disabled = disabled;
        auto& g = d.Add<Gain>();
        auto& out = d.Add<TOutPutChannelSum>();
        // Left goes to one input of the gain and right to the other. The gain multiplies them, so
        // each output sample depends on both sides.
        g.ConnectInput(0, 0, &in);
        g.ConnectInput(1, 1, &in);
        out.ConnectInput(0, 0, &g);
        d.Compile();
        EXPECT_EQ(g.Live, !disabled);
        if (disabled) continue;
        ASSERT_EQ(out.ProcessList().size(), 3u);
        EXPECT_EQ(out.ProcessList()[0].Module, &in);
        // Filled after Compile and before Render, which has to leave these samples in place. Left
        // holds 2i and right -(2i + 1), so frame 3 gives 6 * -7 = -42.
        for (int i = 0; i < 2 * d.RateInfo().BlockLength; ++i)
            in.InputBlock()[i] = float(i % 2 ? -i : i);
        d.Render();
        for (int i = 0; i < d.RateInfo().BlockLength; ++i)
            ASSERT_EQ(out.StereoBlock()[2 * i], float(2 * i) * float(-(2 * i + 1))) << i;
    }
}

TEST(ChannelModules, ScaleOutputAppliesVolumeAndPan)
{
    struct Case {
        float Volume, Pan, Left, Right;
    };
    // The rows fit left = 2 * Volume * (1 - Pan) and right = 2 * Volume * Pan: a pan of 0.5 leaves
    // both sides at the volume, and a pan of 0 or 1 doubles one side and silences the other.
    const Case cases[] = {{0.5f, 0.5f, 0.5f, 0.5f}, {1.0f, 0.0f, 2.0f, 0.0f}, {1.0f, 1.0f, 0.0f, 2.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Volume << " " << c.Pan);
        TestDesign d;
        auto& k = d.Add<Constant>(3.0f);
        auto& out = d.Add<TOutPutChannelSum>();
        out.ConnectInput(0, 0, &k);
        out.ConnectInput(1, 0, &k);
        d.Compile();
        d.Render();
        // ScaleOutput works on the block already rendered, so volume and pan have to be set before
        // it is called.
        out.Volume = c.Volume;
        out.Pan = c.Pan;
        out.ScaleOutput();
        for (int i = 0; i < d.RateInfo().BlockLength; ++i) {
            ASSERT_EQ(out.StereoBlock()[2 * i], 3.0f * c.Left);
            ASSERT_EQ(out.StereoBlock()[2 * i + 1], 3.0f * c.Right);
        }
    }
}

TEST(ChannelModules, PullBlockFillsFromTheInputs)
{
    TestDesign d;
    auto& k = d.Add<Constant>(0.5f);
    // No Compile follows in this test, so the source is set to one voice and updated by hand
    // before the pull.
    k.SetVoiceCount(1);
    k.NonCriticalUpdate();
    auto& out = d.Add<TOutPutChannelSum>();
    out.ConnectInput(1, 0, &k);
    EXPECT_TRUE(out.PullBlock());
    EXPECT_EQ(out.StereoBlock()[0], 0.0f);
    EXPECT_EQ(out.StereoBlock()[1], 0.5f);
    out.DisconnectInput(1);
    EXPECT_FALSE(out.PullBlock());
}

TEST(ChannelModules, ARateChangeReallocatesZeroedBlocks)
{
    TestDesign d(44100, 32);
    auto& k = d.Add<Constant>(1.0f);
    auto& out = d.Add<TOutPutChannelSum>();
    out.ConnectInput(0, 0, &k);
    d.Compile();
    ASSERT_TRUE(d.Render());
    TDSPRateInfo bigger = MakeRateInfo(48000, 96);
    out.SetInfo(bigger);
    // Two sides, each with the block length and the spare samples. A millisecond at 48000 Hz is 48
    // samples, less than the block of 96, so the block length decides the size.
    EXPECT_EQ(out.StereoLength(), 2 * (96 + kBlockSpareSamples));
    for (int i = 0; i < out.StereoLength(); ++i)
        ASSERT_EQ(out.StereoBlock()[i], 0.0f) << i;
    TInputChannelSum in;
    in.SetInfo(d.RateInfo());
    in.InputBlock()[0] = 1.0f;
    in.SetInfo(bigger);
    EXPECT_EQ(in.InputBlock()[0], 0.0f);
}

} // namespace
