// A voice silenced by all-sound-off (or a preset change) starts its next note from silence:
// its envelopes must not resume from the level they had when the sound was cut.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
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

void BuildSynthWith(TRizudUdivDesignHost& C, const VoiceModuleKind& Kind)
{
    BuildSynth(C);
    AddToVoice(C, Kind);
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
    {"a sine oscillator's phase", 0, Place::AfterSine},
    {"a smoother's glide", 77, Place::BeforeSine},
    {"a resonant low-pass filter's memory", 109, Place::AfterSine},
    {"a Butterworth filter's memory", 144, Place::AfterSine},
    {"a one-pole filter's memory", 151, Place::AfterSine},
    {"the switchable filter's memory", 13, Place::AfterSine},
    // Inner filters of three families (the second number is the cutoff); the resonant
    // band-pass's own clear zeroes its coefficients with its history.
    {"the switchable filter's memory as a resonator", 13, Place::AfterSine, nullptr, "440", "19"},
    {"the switchable filter's memory as a resonant band-pass", 13, Place::AfterSine, nullptr, nullptr, "29"},
    {"the switchable filter's memory as a ladder", 13, Place::AfterSine, nullptr, "3000", "44"},
    // The old note's echo must not sound in the next one.
    {"a delay line's echo", 95, Place::AfterEnvelope, "9"},
    {"a comb filter's ringing", 10, Place::AfterEnvelope, "5", "0.8"},
    {"an interpolated comb filter's ringing", 72, Place::AfterEnvelope, "4", "0.9"},
};

constexpr int kCardFadeMs = 4;
// Long enough for a delayed voice to sound a while.
constexpr int kNoteMs = 30;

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
        const std::vector<float> first = Render(*fresh.C, kNoteMs);

        Card c(rate);
        BuildSynthWith(*c.C, kind);
        // Another note held, so that what the voice keeps differs from a first note's.
        c->NoteOn(NoteEvent(57, true));
        Render(*c.C, 37);
        c->AllSoundOff(0);
        Render(*c.C, 3);
        std::vector<float> next(size_t(kNoteMs * c->Frames()));
        int firstSounded = -1;
        {
            tlv_test::RenderScope scope;
            c->NoteOn(NoteEvent(69, true));
            for (int b = 0; b < kNoteMs; ++b) {
                // A delayed voice is silent in its first blocks.
                const bool sounded = c->ProcessBlock();
                if (sounded && firstSounded < 0) firstSounded = b;
                const float* p = c->OutputBlock(0);
                for (int i = 0; i < c->Frames(); ++i)
                    next[size_t(b * c->Frames() + i)] = sounded ? p[2 * i] : 0.0f;
            }
        }
        ASSERT_EQ(next.size(), first.size());
        // The card's own fade in after the cut shapes the note's first milliseconds, heard again
        // a delay's time later, and the first block the card sounds in: the voice's sound
        // outside them. Before the delayed note, a fresh line is silent.
        const auto frames = size_t(c->Frames());
        const int delayMs = kind.DelayMs ? std::atoi(kind.DelayMs) : 0;
        const auto shaped = [&](size_t I) {
            const auto ms = int(I / frames);
            return ms < kCardFadeMs || ms == firstSounded ||
                   (delayMs > 0 && ms >= delayMs && ms <= delayMs + kCardFadeMs);
        };
        float peak = 0.0f, apart = 0.0f;
        size_t at = 0;
        for (size_t i = 0; i < first.size(); ++i) {
            if (shaped(i)) continue;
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
