#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "render_scope.h"
#include "signal_peak.h"
#include "support/synth_design.h"

namespace {

using namespace spm_test;

constexpr int32_t kBlock = SynthDesign::kBlock;

using tlv_test::Peak;

TEST(DesignPlay, AHeldNoteRisesSustainsAndReleasesToSilence)
{
    SynthDesign s;
    s.Note(true);
    const auto held = s.Run(200);
    // Zero crossings of the sustained part: 440 Hz.
    int crossings = 0;
    for (size_t i = 100 * kBlock + 1; i < held.size(); ++i)
        crossings += (held[i] >= 0.0f) != (held[i - 1] >= 0.0f);
    EXPECT_NEAR(crossings, 2 * 440 * 0.1, 3);
    EXPECT_LT(Peak(held, 0, kBlock), Peak(held, 4 * kBlock, 8 * kBlock)) << "the attack rises";
    EXPECT_NEAR(Peak(held, 100 * kBlock, 200 * kBlock) / Peak(held, 5 * kBlock, 7 * kBlock), 0.5f, 0.05f)
        << "decays to the sustain level";
    s.Note(false);
    const auto released = s.Run(30);
    EXPECT_EQ(Peak(released, 12 * kBlock, released.size()), 0.0f) << "silent after the release";
}

// The gate carries the note's velocity into the envelope, so the envelope's level is already
// the velocity's: a further multiplication by the velocity would square it.
TEST(DesignPlay, TheVelocityScalesTheLevel)
{
    SynthDesign loud, soft;
    loud.Note(true, 69, 127);
    soft.Note(true, 69, 32);
    const auto l = loud.Run(50);
    const auto s = soft.Run(50);
    EXPECT_NEAR(Peak(s, 0, s.size()) / Peak(l, 0, l.size()), 32.0f / 127.0f, 0.02f);
}

TEST(DesignPlay, AFaderOnTheSustainSetsTheHeldLevel)
{
    SynthDesign s(true);
    ASSERT_NE(s.fader, nullptr);
    s.fader->SetNormalized(-1, 0.5f);
    s.Note(true);
    const auto half = s.Run(200);
    const float attack = Peak(half, 5 * kBlock, 7 * kBlock);
    EXPECT_NEAR(Peak(half, 100 * kBlock, 200 * kBlock) / attack, 0.5f, 0.05f);
    // The host card moves the parameter (automation does it on the audio thread): the fader
    // stores it and the envelope follows, with nothing allocated.
    {
        tlv_test::RenderScope scope;
        s.fader->SetNormalized(-1, 0.25f);
        s.d.Render();
    }
    const auto quarter = s.Run(100);
    EXPECT_NEAR(Peak(quarter, 50 * kBlock, 100 * kBlock) / attack, 0.25f, 0.05f);
}

} // namespace
