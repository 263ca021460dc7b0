// A voice silenced by all-sound-off (or a preset change) starts its next note from silence:
// its envelopes must not resume from the level they had when the sound was cut.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "render_scope.h"
#include "structure/sp_list.h"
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

// A module put into BuildSynth's voice: between the note pitch and the sine, or between the
// sine and the envelope's multiplier.
struct VoiceModuleKind {
    const char* What;
    int32_t Type;
    bool BeforeSine;
};

void BuildSynthWith(TRizudUdivDesignHost& C, const VoiceModuleKind& Kind)
{
    BuildSynth(C);
    if (Kind.Type == 0) return;
    TSPMaster& m = C.Master();
    TSPList& root = m.Root();
    TSPBAse& osc = *OfType(root, 92);
    TSPBAse& mul = *OfType(root, kMultiplierType);
    m.BeginUpdate();
    TSPBAse& x = Add(root, Kind.Type);
    if (Kind.BeforeSine) {
        x.ConnectInput(0, 0, OfType(root, 58));
        osc.ConnectInput(0, 0, &x);
    } else {
        x.ConnectInput(0, 0, &osc);
        mul.ConnectInput(0, 0, &x);
    }
    m.EndUpdate();
    m.Recompile();
}

TCardMidiEvent NoteEvent(int16_t Key, bool On)
{
    TCardMidiEvent e;
    e.Kind = On ? 0x90 : 0x80;
    e.Number = Key;
    e.Value = On ? 100 : 0;
    return e;
}

// Every module kind a voice keeps a level, a phase, a glide or a memory in: after a mute the
// next note sounds as a fresh card's first note does.
const VoiceModuleKind kVoiceModuleKinds[] = {
    {"a sine oscillator's phase", 0, false},
    {"a smoother's glide", 77, true},
    {"a resonant low-pass filter's memory", 109, false},
    {"a Butterworth filter's memory", 144, false},
    {"a one-pole filter's memory", 151, false},
};

constexpr int kCardFadeMs = 4;

TEST_P(MutedVoice, EveryModuleOfTheVoiceStartsTheNoteAfterAMuteAsAFreshCard)
{
    const int32_t rate = GetParam();
    for (const VoiceModuleKind& kind : kVoiceModuleKinds) {
        SCOPED_TRACE(kind.What);
        Card fresh(rate);
        BuildSynthWith(*fresh.C, kind);
        // As long playing as the other card, but with no note yet.
        Render(*fresh.C, 40);
        fresh->NoteOn(NoteEvent(69, true));
        const std::vector<float> first = Render(*fresh.C, 20);

        Card c(rate);
        BuildSynthWith(*c.C, kind);
        // Another note held, so that what the voice keeps differs from a first note's.
        c->NoteOn(NoteEvent(57, true));
        Render(*c.C, 37);
        c->AllSoundOff(0);
        Render(*c.C, 3);
        std::vector<float> next(size_t(20 * c->Frames()));
        {
            tlv_test::RenderScope scope;
            c->NoteOn(NoteEvent(69, true));
            for (int b = 0; b < 20; ++b) {
                // A delayed voice is silent in its first blocks.
                const bool sounded = c->ProcessBlock();
                const float* p = c->OutputBlock(0);
                for (int i = 0; i < c->Frames(); ++i)
                    next[size_t(b * c->Frames() + i)] = sounded ? p[2 * i] : 0.0f;
            }
        }
        ASSERT_EQ(next.size(), first.size());
        // The card's own fade in after the cut shapes the first milliseconds: the voice's sound
        // from after it.
        float peak = 0.0f, apart = 0.0f;
        size_t at = 0;
        for (size_t i = size_t(kCardFadeMs * c->Frames()); i < first.size(); ++i) {
            if (std::fabs(next[i] - first[i]) > apart) {
                apart = std::fabs(next[i] - first[i]);
                at = i;
            }
            peak = std::max(peak, std::fabs(first[i]));
        }
        EXPECT_LT(apart, 1e-5f) << "apart most at frame " << at;
        EXPECT_GT(peak, 0.01f) << "the note does not sound";
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, MutedVoice, ::testing::Values(44100, 48000, 96000));

} // namespace
