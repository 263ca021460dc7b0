/*
 * Runs a card's modulation matrix block by block and compares the effects' live values with the
 * LFO output that drives them. A slot takes a source, a destination and an amount, and the
 * modulated value is the base times one plus the scaled source. The tests set up a slot, process
 * blocks so that the LFO moves, then change the routing and check whether the base value returns,
 * and when.
 */
#include <gtest/gtest.h>

#include <memory>

#include "support/fx_test_instrument.h"

using synth_test::FXTestInstrument;

namespace {

// Each slot takes three consecutive roles in the order source, destination, amount, so slot 2
// starts three after slot 1.
constexpr int32_t kSrc1 = synth::kFirstMatrixRole, kDst1 = kSrc1 + 1, kAmt1 = kSrc1 + 2;
constexpr int32_t kSrc2 = kSrc1 + 3, kDst2 = kSrc1 + 4, kAmt2 = kSrc1 + 5;
// Destination numbers are separate from role numbers: the reverb gain is destination 1 but is set
// through role 19.
constexpr float kRvbGain = 1, kDstGain = 12, kLFO2Frq = 124;

// A card whose matrix runs: FX and modulation on and a note held so the tail never ends.
std::unique_ptr<FXTestInstrument> MakeCard()
{
    auto card = synth_test::MakeFXTestInstrument();
    card->Set(synth::kRoleFxPower, 1);
    card->Set(synth::kRoleFXModOn, 1);
    card->NoteOn({144, 60, 100, 0});
    return card;
}

// Slot 1 from Source to Destination, and its modulated value settled over 60 blocks.
void RouteAndRun(FXTestInstrument& Card, float Source, float Destination)
{
    Card.Set(kSrc1, Source);
    Card.Set(kDst1, Destination);
    for (int32_t b = 0; b < 60; ++b)
        Card.ProcessBlock();
}

// Runs the card for a number of blocks.
void RunBlocks(FXTestInstrument& Card, int32_t Blocks)
{
    for (int32_t b = 0; b < Blocks; ++b)
        Card.ProcessBlock();
}

} // namespace

TEST(FXModulation, LFOScalesTheDestination)
{
    auto card = MakeCard();
    card->Set(kSrc1, 1);
    card->Set(kDst1, kRvbGain);
    card->Set(kAmt1, 1000);
    for (int32_t b = 0; b < 60; ++b) {
        card->ProcessBlock();
        // An amount of 1000 means a factor of 1. With a base of 1, an LFO output of 0.25 gives a
        // gain of 1.25.
        EXPECT_FLOAT_EQ(card->Reverb->WetGain, 1.0f + card->FXLFO[0].OutputValue) << b;
    }
    // An LFO stuck at 0 would satisfy the loop above, so this makes sure that something was
    // modulated.
    EXPECT_NE(card->FXLFO[0].OutputValue, 0.0f);
}

TEST(FXModulation, OppositeAmountsCancel)
{
    auto card = MakeCard();
    card->Set(kSrc1, 1);
    card->Set(kDst1, kRvbGain);
    card->Set(kAmt1, 1000);
    card->Set(kSrc2, 1);
    card->Set(kDst2, kRvbGain);
    card->Set(kAmt2, -1000);
    RunBlocks(*card, 60);
    EXPECT_NE(card->FXLFO[0].OutputValue, 0.0f);
    // Both slots add to the same destination, so the LFO value and its negative cancel and the
    // base remains.
    EXPECT_FLOAT_EQ(card->Reverb->WetGain, 1.0f);
}

TEST(FXModulation, SwitchingOffRestoresOnce)
{
    auto card = MakeCard();
    RouteAndRun(*card, 1, kRvbGain);
    ASSERT_NE(card->Reverb->WetGain, 1.0f);
    card->Set(synth::kRoleFXModOn, 0);
    card->ProcessBlock();
    EXPECT_FLOAT_EQ(card->Reverb->WetGain, 1.0f);
    card->Reverb->SetWetGain(3.0f); // no further restore touches it
    // The LFO is expected to stand still as well while modulation is off.
    const float lfo = card->FXLFO[0].OutputValue;
    RunBlocks(*card, 5);
    EXPECT_FLOAT_EQ(card->Reverb->WetGain, 3.0f);
    EXPECT_EQ(card->FXLFO[0].OutputValue, lfo);
}

TEST(FXModulation, ChangingTheDestinationRestoresTheOldOne)
{
    auto card = MakeCard();
    RouteAndRun(*card, 1, kRvbGain);
    ASSERT_NE(card->Reverb->WetGain, 1.0f);
    card->Set(kDst1, kDstGain);
    // The old destination is restored by the Set call itself, before another block runs.
    EXPECT_FLOAT_EQ(card->Reverb->WetGain, 1.0f);
    card->ProcessBlock();
    EXPECT_FLOAT_EQ(card->Distortion->WetGain, 1.0f + card->FXLFO[0].OutputValue);
    EXPECT_FLOAT_EQ(card->Reverb->WetGain, 1.0f);
}

TEST(FXModulation, NoSourceKeepsTheLastValue)
{
    auto card = MakeCard();
    RouteAndRun(*card, 1, kRvbGain);
    const float last = card->Reverb->WetGain;
    ASSERT_NE(last, 1.0f);
    // Source 0 stops the slot from writing, so the gain stays where the last block left it. Source
    // 9 in the next test still writes, with a signal of zero, and so brings the base back.
    card->Set(kSrc1, 0);
    RunBlocks(*card, 10);
    EXPECT_EQ(card->Reverb->WetGain, last);
    card->Set(19, 1000); // applying the parameter again brings the base back
    EXPECT_FLOAT_EQ(card->Reverb->WetGain, 1.0f);
}

TEST(FXModulation, SilentSourcesSetTheBase)
{
    auto card = MakeCard();
    RouteAndRun(*card, 1, kRvbGain);
    card->Set(kSrc1, 9); // selects no signal
    card->ProcessBlock();
    EXPECT_FLOAT_EQ(card->Reverb->WetGain, 1.0f);
}

TEST(FXModulation, DestinationsBeyondTheTableAreIgnored)
{
    auto card = MakeCard();
    RouteAndRun(*card, 1, 200);
    for (TDSPStereoEffect* e : card->Chain)
        EXPECT_FLOAT_EQ(e->WetGain, 1.0f);
}

TEST(FXModulation, AnLFOModulatesAnotherLFOsFrequency)
{
    auto card = MakeCard();
    card->Set(kSrc1, 1);
    card->Set(kDst1, kLFO2Frq);
    // Read before the first block, while the frequency is still unmodulated.
    const float base = card->FXLFO[1].GetFrequency();
    for (int32_t b = 0; b < 60; ++b) {
        card->ProcessBlock();
        EXPECT_NEAR(card->FXLFO[1].GetFrequency(), base * (1.0f + card->FXLFO[0].OutputValue), 1e-4f * base) << b;
    }
}

TEST(FXModulation, LinkedRightSideFollowsTheLeftModulation)
{
    auto card = MakeCard();
    // The two roles get different values, so equal drives at the end come from the channel mode
    // and not from equal settings. 500 gives the base of 0.5 used below.
    card->Set(41, 500);
    card->Set(42, 100);
    card->Set(synth::kRoleDistChannelMode, 1);
    card->Set(kSrc1, 1);
    card->Set(kDst1, 16); // "DstPre", the left drive
    RunBlocks(*card, 60);
    EXPECT_FLOAT_EQ(card->Distortion->DriveLeft, 0.5f * (1.0f + card->FXLFO[0].OutputValue));
    EXPECT_FLOAT_EQ(card->Distortion->DriveRight, card->Distortion->DriveLeft);
}
