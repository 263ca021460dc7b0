// A voice silenced by all-sound-off (or a preset change) starts its next note from silence:
// its envelopes must not resume from the level they had when the sound was cut.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "render_scope.h"
#include "structure/design_card.h"
#include "support/design_card_fixture.h"

namespace {

using namespace sct_test;

constexpr double kAttackMs = 5.0;  // BuildSynth's attack
constexpr double kPitchHz = 440.0; // note 69

class MutedVoice : public ::testing::TestWithParam<int32_t> {};

void HoldToSustain(Card& C)
{
    BuildSynth(*C.C);
    Note(*C.C, true);
    Render(*C.C, 60);
}

// The new note's first attack: never above the attack ramp, and no step larger than the
// ramp times the sine can make.
void ExpectRiseFromSilence(const std::vector<float>& V, int32_t Rate)
{
    const double attack = kAttackMs * Rate / 1000.0;
    const double ownStep = 2.0 * M_PI * kPitchHz / Rate + 1.0 / attack;
    const size_t n = size_t(attack);
    ASSERT_GE(V.size(), n);
    float last = 0.0f;
    for (size_t i = 0; i < n; ++i) {
        EXPECT_LE(std::fabs(V[i]), (double(i) + 2.0) / attack * 1.02 + 1e-3) << "frame " << i;
        EXPECT_LE(std::fabs(V[i] - last), ownStep * 1.05) << "frame " << i;
        last = V[i];
    }
    // And the note does sound.
    float peak = 0.0f;
    for (const float x : V)
        peak = std::max(peak, std::fabs(x));
    EXPECT_GT(peak, 0.5f);
}

TEST_P(MutedVoice, NextNoteAfterAllSoundOffRisesFromSilence)
{
    const int32_t rate = GetParam();
    Card c(rate);
    HoldToSustain(c);
    c->AllSoundOff(0);
    const std::vector<float> cut = Render(*c.C, 5);
    for (size_t i = 1; i < cut.size(); ++i)
        ASSERT_EQ(cut[i], 0.0f) << "frame " << i;
    std::vector<float> next(size_t(20 * c->Frames()));
    {
        // The new note's blocks allocate nothing.
        tlv_test::RenderScope scope;
        Note(*c.C, true);
        for (int b = 0; b < 20; ++b) {
            ASSERT_TRUE(c->ProcessBlock());
            const float* p = c->OutputBlock(0);
            for (int i = 0; i < c->Frames(); ++i)
                next[size_t(b * c->Frames() + i)] = p[2 * i];
        }
    }
    ExpectRiseFromSilence(next, rate);
}

// A preset change mutes the design through its master; the note after it starts clean too.
TEST_P(MutedVoice, NextNoteAfterPresetChangeRisesFromSilence)
{
    const int32_t rate = GetParam();
    Card c(rate);
    HoldToSustain(c);
    c->Master().AllNotesOff(true);
    Render(*c.C, 5);
    Note(*c.C, true);
    ExpectRiseFromSilence(Render(*c.C, 20), rate);
}

// A note re-struck while its voice still sounds carries on from where it is: within its first
// millisecond it is louder than an attack from 0 could be.
TEST_P(MutedVoice, NoteRestruckWhileSoundingStartsFromItsLevel)
{
    const int32_t rate = GetParam();
    Card c(rate);
    HoldToSustain(c);
    Note(*c.C, false);
    Render(*c.C, 1);
    Note(*c.C, true);
    const std::vector<float> v = Render(*c.C, 1);
    float peak = 0.0f;
    for (const float x : v)
        peak = std::max(peak, std::fabs(x));
    EXPECT_GT(peak, 0.3f);
}

INSTANTIATE_TEST_SUITE_P(Rates, MutedVoice, ::testing::Values(44100, 48000, 96000));

} // namespace
