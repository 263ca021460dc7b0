/*
 * Plays notes on a test instrument and checks its effects rack through rendered samples, through
 * the state of the engines and by calling single stages directly. The usual path is to set values
 * by role number, send a note event, process blocks and look at the interleaved output of port 0.
 * Several tests render a second card with the rack left alone and use it as the reference, so both
 * cards must get the same notes and the same number of blocks. Settings and oscillator state live
 * in the card, which is why tests that compare cases build a new one for each.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "support/fx_test_instrument.h"
#include "render_scope.h"

using synth_test::FXTestInstrument;

namespace {

std::unique_ptr<FXTestInstrument> MakeCard() { return synth_test::MakeFXTestInstrument(); }

// Status 144 is a MIDI note-on and 128 a note-off, both on the first channel. The velocity is
// fixed at 100, which the tests that compute an expected level have to count in.
void Play(FXTestInstrument& Card, int16_t Key, bool On)
{
    TCardMidiEvent e{int16_t(On ? 144 : 128), Key, 100, 0};
    if (On)
        Card.NoteOn(e);
    else
        Card.NoteOff(e);
}

// Collects the blocks one after another as left, right, left, right, so frame f sits at 2 * f and
// 2 * f + 1. The samples are copied out after each block, before the next call to ProcessBlock.
std::vector<float> Render(FXTestInstrument& Card, int32_t Blocks)
{
    std::vector<float> out;
    for (int32_t b = 0; b < Blocks; ++b) {
        Card.ProcessBlock();
        const float* o = Card.OutputBlock(0);
        out.insert(out.end(), o, o + 2 * Card.Frames());
    }
    return out;
}

} // namespace

// With no note held, the rack may run on only for its tail. A phaser LFO and a modulation LFO
// serve as witnesses: while the rack runs they move, and once it stops they hold their value
// exactly.
TEST(FXRack, TailStopsEnginesAndModulationUntilTheNextSound)
{
    auto card = MakeCard();
    card->Set(synth::kRoleFxPower, 1);
    card->Set(74, 1); // phaser on: its LFO steps once per processed block
    card->Set(synth::kRoleFXModOn, 1);
    Play(*card, 60, true);
    Render(*card, 20);
    Play(*card, 60, false);
    int32_t last = 0;
    float lfo = card->Phaser->LfoLeft.OutputValue;
    float fx = card->FXLFO[0].OutputValue;
    for (int32_t b = 0; b < 1000; ++b) {
        card->ProcessBlock();
        // The float comparison is exact on purpose, since any movement means that the rack ran.
        // IdleBlocks is stored at each movement, so after the loop it holds the count at the last
        // block that still ran.
        if (card->Phaser->LfoLeft.OutputValue != lfo || card->FXLFO[0].OutputValue != fx) last = card->IdleBlocks;
        lfo = card->Phaser->LfoLeft.OutputValue;
        fx = card->FXLFO[0].OutputValue;
    }
    EXPECT_EQ(card->Timeout, synth::kMinTailBlocks);
    EXPECT_EQ(last, synth::kMinTailBlocks); // the last block that ran the rack
    const std::vector<float> silent = Render(*card, 1);
    for (float v : silent)
        EXPECT_EQ(v, 0.0f);
    Play(*card, 60, true);
    card->ProcessBlock();
    // lfo still holds the value at which the LFO stopped, so a difference shows that the new note
    // woke the rack.
    EXPECT_NE(card->Phaser->LfoLeft.OutputValue, lfo);
    EXPECT_EQ(card->IdleBlocks, 1);
}

// The rows fit the longer delay plus 100, with a floor of 375: 2000 gives 2100 and 300 gives 400,
// but 100 would give 200 and is raised to 375.
TEST(FXRack, TailFollowsTheLongestDelay)
{
    const struct {
        float Length;
        int32_t Tail;
    } cases[] = {{2000, 2100}, {100, 375}, {300, 400}};
    for (const auto& c : cases) {
        auto card = MakeCard();
        card->Set(synth::kRoleFxPower, 1);
        card->Set(99, 1);  // delay on
        card->Set(100, 0); // milliseconds
        card->Set(103, c.Length);
        // The second length is half the first, so the tail has to come from the longer of the two.
        card->Set(104, c.Length / 2);
        card->ProcessBlock();
        EXPECT_EQ(card->Timeout, c.Tail) << c.Length;
    }
}

TEST(FXRack, MovingAnEffectSwapsItWithTheHolderOfThePosition)
{
    auto card = MakeCard();
    const int32_t reverbOrder = 3, delayOrder = 6;
    // The swap below is only meaningful from this starting order, so the test stops here if the
    // defaults differ.
    ASSERT_EQ(card->Chain[5], card->Reverb);
    ASSERT_EQ(card->Chain[4], card->Delay);
    // The delay goes from 4 to 5, so the reverb that held 5 must take 4. Both the chain and the
    // order parameters have to show the exchange, otherwise the stored values would rebuild
    // another chain.
    card->Set(delayOrder, 5);
    EXPECT_EQ(card->Chain[5], card->Delay);
    EXPECT_EQ(card->Chain[4], card->Reverb);
    EXPECT_EQ(card->GetParameterInt(card->Param(reverbOrder)), 4);
    EXPECT_EQ(card->GetParameterInt(card->Param(delayOrder)), 5);
    // Counts how often each of the seven positions is taken. A one everywhere means that the order
    // is a permutation, with no effect lost or run twice.
    std::vector<int> seen(7, 0);
    for (int32_t r = synth::kFirstOrderRole; r <= synth::kLastOrderRole; ++r)
        ++seen[size_t(card->GetParameterInt(card->Param(r)))];
    EXPECT_EQ(seen, std::vector<int>(7, 1));
    card->Set(delayOrder, 7); // outside the chain: unchanged
    EXPECT_EQ(card->Chain[5], card->Delay);
}

// In parallel mode the output is the sum of the processed copies, without the dry signal added.
// With no effect enabled there is nothing to sum, and the mix must come through unchanged instead
// of turning silent.
TEST(FXRack, ParallelAddsTheProcessedCopies)
{
    // Two deterministic effects: distortion and EQ, each alone in series, then both in parallel.
    auto make = [](bool dist, bool eq, int32_t type) {
        auto card = MakeCard();
        card->Set(synth::kRoleFxPower, 1);
        card->Set(35, dist ? 1 : 0);
        card->Set(205, eq ? 1 : 0);
        card->Set(211, 500);
        card->Set(synth::kRoleProcessType, float(type));
        Play(*card, 69, true);
        return Render(*card, 8);
    };
    const std::vector<float> dist = make(true, false, 0), eq = make(false, true, 0), both = make(true, true, 1);
    const std::vector<float> dry = make(false, false, 0), none = make(false, false, 1);
    ASSERT_EQ(both.size(), dist.size());
    double err = 0, diff = 0;
    for (size_t i = 0; i < both.size(); ++i) {
        err = std::max(err, double(std::fabs(both[i] - (dist[i] + eq[i]))));
        // Keeps the sum check from passing on a rack that did nothing: the parallel render must
        // clearly differ from the dry one.
        diff = std::max(diff, double(std::fabs(both[i] - dry[i])));
    }
    EXPECT_LT(err, 1e-5);
    EXPECT_GT(diff, 0.01);
    EXPECT_EQ(none, dry);
}

// Ten units of the value make 44 samples, and the sign picks the side that is held back: positive
// delays the right, negative the left. The other side keeps the minimum length of 1. A value of 1
// is below a full step and gives 1 on both sides, while 2550 gives 255 * 44 - 1 = 11219.
TEST(FXRack, ShiftLengths)
{
    const struct {
        float Value;
        int32_t Left, Right;
    } cases[] = {{10, 1, 44}, {1, 1, 1}, {-10, 44, 1}, {-2550, 255 * 44 - 1, 1}, {2550, 1, 255 * 44 - 1}};
    for (const auto& c : cases) {
        auto card = MakeCard();
        card->Set(synth::kRolePreShift, c.Value);
        card->Set(synth::kRolePostShift, c.Value);
        EXPECT_EQ(card->PreShiftL.Length, c.Left) << c.Value;
        EXPECT_EQ(card->PreShiftR.Length, c.Right) << c.Value;
        EXPECT_EQ(card->PostShiftR.Length, c.Right) << c.Value;
    }
}

TEST(FXRack, ShiftDelaysTheRightChannel)
{
    auto card = MakeCard();
    card->Set(synth::kRoleFxPower, 1);
    card->Set(synth::kRolePreShift, 10); // right 44 samples behind, left one
    Play(*card, 69, true);
    const std::vector<float> out = Render(*card, 4);
    auto dry = MakeCard();
    Play(*dry, 69, true);
    const std::vector<float> ref = Render(*dry, 4);
    // Starts at frame 44 because f - 44 is unsigned and would wrap round for earlier frames.
    for (size_t f = 44; f < out.size() / 2; ++f) {
        EXPECT_NEAR(out[2 * f + 1], ref[2 * (f - 44) + 1], 1e-6) << f;
        EXPECT_NEAR(out[2 * f], ref[2 * (f - 1)], 1e-6) << f;
    }
}

// The shift, both gains and role 12 are set away from neutral, so a stage that ignored the power
// switch would break the exact match with the untouched card.
TEST(FXRack, PowerOffPassesTheMixUntouched)
{
    auto card = MakeCard();
    card->Set(synth::kRolePreShift, 10);
    card->Set(synth::kRolePreAmp, 500);
    card->Set(synth::kRolePostAmp, 1300);
    card->Set(12, 1);
    card->Set(synth::kRoleFxPower, 0);
    auto dry = MakeCard();
    Play(*card, 64, true);
    Play(*dry, 64, true);
    EXPECT_EQ(Render(*card, 10), Render(*dry, 10));
}

// The band reaches only upwards: 1002, a gain of 1.014, is still treated as unity, while 999, a
// gain of 0.993, is already applied.
TEST(FXRack, GainDeadBand)
{
    // 999 is 0.993, 1001 1.007, 1002 1.014, 1003 1.021.
    const struct {
        float Value;
        bool Active;
    } cases[] = {{1000, false}, {1001, false}, {1002, false}, {1003, true}, {999, true}, {0, true}};
    for (const auto& c : cases) {
        auto card = MakeCard();
        card->Set(synth::kRoleFxPower, 1);
        card->Set(synth::kRolePreAmp, c.Value);
        EXPECT_EQ(card->PreGainActive, c.Active) << c.Value;
        auto dry = MakeCard();
        Play(*card, 64, true);
        Play(*dry, 64, true);
        // Works in both directions: an inactive gain must leave the samples identical, and an
        // active one must change them.
        EXPECT_EQ(Render(*card, 3) == Render(*dry, 3), !c.Active) << c.Value;
    }
}

TEST(FXRack, RendersNotesThroughReverbAndDelayWithoutAllocating)
{
    auto card = MakeCard();
    card->Set(synth::kRoleFxPower, 1);
    card->Set(12, 1);
    card->Set(99, 1);
    card->Set(synth::kRoleFXModOn, 1);
    card->Set(242, 1); // FXLFO1 -> reverb wet gain
    card->Set(243, 1);
    Play(*card, 60, true);
    Play(*card, 67, true);
    bool sounding = true;
    {
        tlv_test::RenderScope scope;
        for (int32_t b = 0; b < 300; ++b) {
            // This note-off falls inside the counted scope, so releasing a voice must not allocate
            // either. Key 67 stays held, which is why every block is expected to sound.
            if (b == 100) Play(*card, 60, false);
            // ProcessBlock has to stand on the left of &&. The other way round, the first silent
            // block would end all further processing.
            sounding = card->ProcessBlock() && sounding;
        }
        EXPECT_EQ(scope.Allocations(), 0u);
    }
    EXPECT_TRUE(sounding);
}

TEST(FXRack, AllEffectsOffEqualsTheDryRender)
{
    auto card = MakeCard();
    card->Set(synth::kRoleFxPower, 1);
    Play(*card, 69, true);
    const std::vector<float> out = Render(*card, 5);
    // The sine itself, computed apart from the card.
    const double step = 2 * 3.14159265358979323846 * 440.0 / 44100.0;
    // Velocity 100 from Play gives 0.5 * 100 / 127, about 0.394. Key 69 is 440 Hz, and the sine
    // starts at phase zero on the first frame.
    const float level = 0.5f * 100.0f / 127.0f;
    for (size_t f = 0; f < out.size() / 2; ++f) {
        const float v = level * float(std::sin(step * double(f)));
        ASSERT_NEAR(out[2 * f], v, 1e-4) << f;
        ASSERT_NEAR(out[2 * f + 1], v, 1e-4) << f;
    }
}

TEST(FXRack, SendsAddTheirProcessedBlocksAndOnlyEnabledSendsAreCleared)
{
    // The distortion is the only enabled send: its block, processed, is added onto the mix.
    auto make = [] {
        auto card = MakeCard();
        card->Set(synth::kRoleFxPower, 1);
        card->Set(12, 0);
        card->Set(35, 1);
        card->Set(205, 0);
        return card;
    };
    // Two cards with the same setup: one gets the signal through its send blocks, the other
    // straight in its mix. The serial run then yields the processed signal that the sends should
    // have added.
    auto sends = make(), chain = make();
    const int32_t n = sends->Frames();
    std::vector<float> sig(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        sig[size_t(i)] = 0.8f * std::sin(0.3f * float(i));
    ASSERT_TRUE(sends->Distortion->Enabled);
    ASSERT_FALSE(sends->Reverb->Enabled);
    // Every send is filled, also the disabled ones, so a send that is processed although it is off
    // would show up in the mix.
    for (int32_t s = 0; s < synth::kSendCount; ++s) {
        std::copy(sig.begin(), sig.end(), sends->SendL[size_t(s)].Data());
        std::fill_n(sends->SendR[size_t(s)].Data(), n, 0.25f);
    }
    std::fill_n(sends->MixL.Data(), n, 0.5f);
    std::fill_n(sends->MixR.Data(), n, -0.5f);
    std::copy(sig.begin(), sig.end(), chain->MixL.Data());
    std::fill_n(chain->MixR.Data(), n, 0.25f);
    {
        tlv_test::RenderScope scope;
        sends->ProcessFXSends();
        chain->RunFXSerial();
    }
    for (int32_t i = 0; i < n; ++i) {
        EXPECT_FLOAT_EQ(sends->MixL.Data()[i], 0.5f + chain->MixL.Data()[i]) << i;
        EXPECT_FLOAT_EQ(sends->MixR.Data()[i], -0.5f + chain->MixR.Data()[i]) << i;
    }

    sends->ClearFXSends();
    for (int32_t s = 0; s < synth::kSendCount; ++s) {
        const bool cleared = s == synth::kSendDistortion;
        EXPECT_EQ(sends->SendR[size_t(s)].Data()[n - 1], cleared ? 0.0f : 0.25f) << s;
        // Sample 3 is used because the signal is not zero there, whereas sample 0 is zero anyway
        // and could not tell a cleared block from a kept one.
        EXPECT_EQ(sends->SendL[size_t(s)].Data()[3], cleared ? 0.0f : sig[3]) << s;
    }
}

TEST(FXRack, ScalingAnOutputPortRaisesTheSoundFlagAboveTheLevel)
{
    struct Case {
        const char* what;
        bool sounding, gainActive;
        float gain, left, right;
        bool soundingAfter;
        float factor; // applied to every sample
    };
    const Case cases[] = {
        {"quiet, no gain", false, false, 1.0f, 0.0005f, -0.0009f, false, 1.0f},
        {"right above the level", false, false, 1.0f, 0.0f, -0.0011f, true, 1.0f},
        {"gain lifts it above", false, true, 2.0f, 0.0006f, 0.0f, true, 2.0f},
        {"gain takes it below", false, true, 0.5f, 0.0015f, -0.0015f, false, 0.5f},
        {"already sounding, gain", true, true, 3.0f, 0.1f, 0.2f, true, 3.0f},
        {"already sounding, no gain", true, false, 3.0f, 0.1f, 0.2f, true, 1.0f},
    };
    auto card = MakeCard();
    const int32_t n = card->Frames();
    float* out = card->OutputBlock(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int32_t i = 0; i < n; ++i) {
            out[2 * i] = c.left;
            out[2 * i + 1] = c.right;
        }
        card->OutputSounding = c.sounding;
        card->OutGainActive = c.gainActive;
        card->OutGain = c.gain;
        card->ScaleOutputAndDetectSound(0);
        EXPECT_EQ(card->OutputSounding, c.soundingAfter);
        EXPECT_FLOAT_EQ(out[0], c.left * c.factor);
        EXPECT_FLOAT_EQ(out[2 * n - 1], c.right * c.factor);
    }
    card->OutputSounding = false;
    // Ports 1 and -1 must not raise the flag, although port 0 still holds samples of 0.1 and 0.2
    // from the last case.
    card->ScaleOutputAndDetectSound(1);
    card->ScaleOutputAndDetectSound(-1);
    EXPECT_FALSE(card->OutputSounding);
}
