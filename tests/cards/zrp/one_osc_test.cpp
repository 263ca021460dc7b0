/*
 * Checks the card with a single oscillator: its parameter defaults, pitch movement, tuning,
 * panning, editor controls and the two ways of computing its sine. OneOscRig prepares a card with
 * four voices and an envelope that opens at once; tests then set parameters, press a key and run
 * blocks, reading the voice's frequency after each. That frequency is set by control ticks during
 * a block, so a change shows only after the next ProcessBlock. PlaySines uses a card of its own,
 * since it needs other sample rates and a switch set before the first block.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <typeinfo>
#include <vector>

#include "cards/zrp/zrp_test_card.h"
#include "dsp/computed_oscillators.h"
#include "foundation/conversions.h"
#include "support/control_places.h"
#include "support/key_song.h"

namespace {

using namespace zrp;
using Card = TZRPOneOscTestCard;

// The constructor's order matters: the card is initialised before its voices are requested, and
// one block runs before any key so that the settings are in place.
struct OneOscRig {
    Card C;
    OneOscRig()
    {
        C.Initialize();
        C.RequestPolyphony(4, false);
        C.SetParameter(C.Roles.ParamOf(kRoleVoices), 4);
        C.SetParameter(C.Roles.ParamOf(kRoleEnv1 + kEnvAttack), -13160);
        C.ProcessBlock();
    }
    void On(int16_t Key)
    {
        TCardMidiEvent e;
        e.Kind = 144;
        e.Number = Key;
        e.Value = 127;
        C.NoteOn(e);
    }
    void Off(int16_t Key)
    {
        TCardMidiEvent e;
        e.Kind = 128;
        e.Number = Key;
        C.NoteOff(e);
    }
    Card::Voice1* Sounding()
    {
        // Returns the first voice in use, or null when all are free. Tests that read one pitch
        // therefore play one key at a time.
        for (int32_t i = 0; i < C.HighestUsedVoice; ++i)
            if (auto* v = dynamic_cast<Card::Voice1*>(C.Voice(i)); v && v->State != ::kVoiceFree) return v;
        return nullptr;
    }
    // Needs a sounding voice, because the result of Sounding() is used without a check.
    float Frequency() { return Sounding()->Level1.Oscs[0].Osc.GetFrequency(); }
};

// Takes fractions of a key, so modulated pitches can be written as key plus semitones: 57 gives
// 220 Hz and 69 gives 440 Hz.
double Hz(double Key) { return 440.0 * std::exp2((Key - 69.0) / 12.0); }

TEST(ZrpOneOsc, DeclaresItsOwnParameters)
{
    OneOscRig r;
    const auto& items = r.C.ParamInfos->Items;
    struct Case {
        int32_t At;
        const char* Name;
        float Default; // normalised
    };
    // The range runs from -1502 to 1502, so an amount of 1000 is stored as 2502 / 3004, about
    // 0.833, and an amount of 0 as 0.5. A default of -1 skips the comparison; the attack time is
    // checked at the end in its own unit instead.
    for (Case k : {Case{kOsc1Amount, "OSC1 Amount", (1000.0f + 1502) / 3004},
                   {kOsc1Pan, "OSC1 Pan", 64.0f / 127},
                   {kOsc1Diatonic, "Osc1 Tune Diatonic", 0},
                   {70, "OSC1 PITCH->LFO3", 0.5f},
                   {72, "OSC1 PITCH->ENV2", 0},
                   {kOsc1PattTime, "OSC1.PATT TIME", -1},
                   {kOsc1ToEnv1, "OSC1->ENV1", (1000.0f + 1502) / 3004},
                   {82, "OSC1->ENV2", 0.5f}}) {
        EXPECT_EQ(items[size_t(k.At)].Name, k.Name);
        if (k.Default >= 0) {
            EXPECT_NEAR(items[size_t(k.At)].DefaultValue, k.Default, 1e-6f) << k.Name;
        }
    }
    EXPECT_EQ(items[kOsc1PattStart].Step, 0.1f);
    EXPECT_EQ(r.C.OldMaxVoices, 12);
    EXPECT_NEAR(r.C.GetParameter(kOsc1PattTime), float(MsToTimecentsInt(100)), 0.5f);
}

TEST(ZrpOneOsc, PitchAttackRisesAnOctaveOverItsTime)
{
    OneOscRig r;
    r.C.SetParameter(kOsc1PattStart, -12);
    r.C.SetParameter(kOsc1PattEnd, 0);
    r.C.SetParameter(kOsc1PattTime, float(MsToTimecents(100)));
    r.On(69);
    // One reading per block, about a millisecond apart, so the index counts milliseconds into the
    // attack. At 50 the ramp is half done: 69 - 6 = 63, about 311 Hz.
    std::vector<float> f;
    for (int32_t b = 0; b < 130; ++b) {
        r.C.ProcessBlock();
        f.push_back(r.Frequency());
    }
    EXPECT_NEAR(f[0], Hz(57), 0.5); // the first tick: an octave low
    EXPECT_NEAR(f[50], Hz(69 - 12.0 * 0.5), 1.0);
    EXPECT_NEAR(f[100], Hz(69), 0.01);
    EXPECT_NEAR(f[129], Hz(69), 0.01);
    for (size_t i = 1; i < 100; ++i)
        ASSERT_GT(f[i], f[i - 1]) << i;
}

TEST(ZrpOneOsc, PitchReleaseWithoutTimeJumpsAtOnce)
{
    OneOscRig r;
    r.C.SetParameter(kOsc1PrelEnd, 12);
    // At this setting the ramp takes no time, so the first tick after the key is released must
    // already be at the end value, an octave up.
    r.C.SetParameter(kOsc1PrelTime, -13160);
    r.On(60);
    for (int32_t b = 0; b < 5; ++b)
        r.C.ProcessBlock();
    EXPECT_NEAR(r.Frequency(), Hz(60), 0.01);
    r.Off(60);
    r.C.ProcessBlock();
    EXPECT_NEAR(r.Frequency(), Hz(72), 0.01);
}

TEST(ZrpOneOsc, PitchFollowsEnvelopeOneAboveItsSustain)
{
    OneOscRig r;
    r.C.SetParameter(kOsc1PitchEnv1, 100);
    // A setting of 100 reaches the voice as 30 semitones.
    EXPECT_FLOAT_EQ(r.C.PitchEnv[0], 30.0f);
    r.C.SetParameter(r.C.Roles.ParamOf(kRoleEnv1 + kEnvSustain), 64);
    r.C.SetParameter(r.C.Roles.ParamOf(kRoleEnv1 + kEnvDecay), float(MsToTimecents(20)));
    r.On(60);
    r.C.ProcessBlock();
    r.C.ProcessBlock();
    auto* v = r.Sounding();
    const float s = 64.0f / 127;
    const float l = v->Envelope1.Level;
    // At the tick the envelope was still near its peak: raised by 30 (level - sustain x level).
    EXPECT_GT(r.Frequency(), Hz(60 + 30 * (l - s * l) * 0.5));
    // Sixty blocks are about three times the 20 ms decay, long enough to settle at the sustain.
    for (int32_t b = 0; b < 60; ++b)
        r.C.ProcessBlock();
    EXPECT_NEAR(r.Frequency(), Hz(60), 0.05); // at the sustain: the note itself
}

TEST(ZrpOneOsc, FrequencyModulationIsHzPerUnit)
{
    OneOscRig r;
    r.C.SetParameter(r.C.Roles.ParamOf(kRolePitchMethod), 0);
    r.C.SetParameter(kOsc1PitchLfo1, 1000);             // amount 1
    r.C.SetParameter(r.C.Roles.ParamOf(kRoleLfo1), 20); // fast enough to move between ticks
    r.On(81);
    int32_t moved = 0;
    for (int32_t b = 0; b < 40; ++b) {
        r.C.ProcessBlock();
        auto* v = r.Sounding();
        const float m = v->LFO[0].OutputValue;
        if (std::fabs(m) > 0.05f) ++moved;
        ASSERT_NEAR(r.Frequency(), Hz(81) + m * kPmHzPerUnit, 0.05) << b; // Hz, whatever the note
    }
    // An LFO that stayed near zero would satisfy the comparison above without any modulation, so a
    // minimum of movement is required.
    EXPECT_GT(moved, 10);
}

TEST(ZrpOneOsc, WheelDepthsOneAndZeroReachLfoOneAndTwo)
{
    OneOscRig r;
    r.C.SetParameter(r.C.Roles.ParamOf(kRolePitchMethod), 1);
    r.C.SetParameter(r.C.Roles.ParamOf(kRoleLfo1), 20);
    r.C.SetParameter(r.C.Roles.ParamOf(kRoleLfo1 + 4), 13);
    r.C.ModulationDepthsEnabled = false; // the test sets the depths itself
    float* d = r.C.ChannelValues + cards::kFirstModDepth;
    // Unequal depths and unequal LFO settings make a swapped route show up as a wrong pitch.
    d[0] = 0.3f; // D0, vibrato depth 2
    d[1] = 0.7f; // D1, vibrato depth 1
    r.On(60);
    for (int32_t b = 0; b < 20; ++b) {
        r.C.ProcessBlock();
        const float l1 = r.Sounding()->LFO[0].OutputValue, l2 = r.Sounding()->LFO[1].OutputValue;
        ASSERT_NEAR(r.Frequency(), Hz(60 + l1 * 0.7 + l2 * 0.3), 0.01) << b;
    }
}

TEST(ZrpOneOsc, DiatonicTuningTakesANewKeyAtOnce)
{
    OneOscRig r;
    zrp_test::KeySong song;
    r.C.Sequencer = &song;
    r.C.SetParameter(kOsc1Tune, 2);
    r.C.SetParameter(kOsc1Diatonic, 1);
    r.On(64); // E
    r.C.ProcessBlock();
    // Taking two semitones instead of two scale steps would give 66 here.
    EXPECT_NEAR(r.Frequency(), Hz(67), 0.01); // two steps of C major: G
    song.SongKey = 4;                         // E major, taken at the next block's time sync
    r.C.ProcessBlock();
    EXPECT_NEAR(r.Frequency(), Hz(68), 0.01); // G sharp
    // The song goes out of scope before the rig does, so the card's pointer to it is cleared
    // first.
    r.C.Sequencer = nullptr;
}

TEST(ZrpOneOsc, PanGains)
{
    // The setting 64 counts as the exact centre although 0 to 127 has its middle at 63.5. The
    // squares of the gains add up to 1, so each is about 0.707 there, and at either end one gain
    // falls to zero.
    const auto c = PanGains(64);
    EXPECT_FLOAT_EQ(c[0], c[1]);
    EXPECT_NEAR(c[0] * c[0] + c[1] * c[1], 1.0f, 1e-6f);
    EXPECT_NEAR(PanGains(0)[1], 0.0f, 1e-6f);
    EXPECT_NEAR(PanGains(127)[0], 0.0f, 1e-6f);
}

// Every oscillator parameter has its control on the Osc page, in the panel of its kind.
TEST(ZrpOneOsc, OscillatorParametersHaveTheirControls)
{
    OneOscRig r;
    const auto& u = r.C.Ui;
    ASSERT_GE(u.Osc1, 0);
    std::vector<int32_t> own;
    // The oscillator's parameters lie in two runs, 6 up to and including kOsc1Diatonic and 15 from
    // kOsc1PitchLfo1 on. What lies between them belongs to the rest of the card and is not
    // expected in these panels.
    for (int32_t i = kOsc1Amount; i <= kOsc1Diatonic; ++i)
        own.push_back(i);
    for (int32_t i = kOsc1PitchLfo1; i < kOneOscParamCount; ++i)
        own.push_back(i);
    ASSERT_EQ(own.size(), 21u);
    for (int32_t i : own) {
        const int32_t panel = r.C.ParamInfo(i).ControlPanel;
        EXPECT_TRUE(panel == u.Osc1 || panel == u.PMod || panel == u.AMod || panel == u.PitchAttack ||
                    panel == u.PitchRelease)
            << r.C.ParamInfo(i).Name << " sits in panel " << panel;
    }
    zrp_test::ExpectControls(r.C, {
                                      {kOsc1Amount, u.Osc1, 36, 8, "AMT"},
                                      {kOsc1Diatonic, u.Osc1, 2, 130, "Diat"},
                                      {kOsc1PitchLfo1 + 2, u.PMod, 40, 104, "Lfo3"},
                                      {kOsc1AmpLfo1 + 1, u.AMod, 22, 104, "Lfo2"},
                                      {kOsc1ToEnv1 + 1, u.AMod, 40, 30, "Env2"},
                                      {kOsc1PattTime, u.PitchAttack, 58, 30, "Time"},
                                      {kOsc1PrelEnd, u.PitchRelease, 40, 30, "To"},
                                  });
}

// A play through the sine stepped inline or through its node's call: three notes under both
// LFOs, a switch to another wave and back while they sound, and their release.
std::vector<float> PlaySines(int32_t Rate, bool Inline)
{
    Card c;
    c.Initialize();
    c.SetSampleRate(Rate, -1);
    c.RequestPolyphony(4, false);
    c.SetParameter(c.Roles.ParamOf(kRoleVoices), 4);
    c.SetParameter(kOsc1PitchLfo1, 900);
    c.SetParameter(kOsc1AmpLfo1, 700);
    // Chosen before the first block, so the whole play uses one way of stepping the sine.
    c.InlineSine = Inline;
    c.ProcessBlock();
    std::vector<float> out;
    auto render = [&](int32_t Blocks) {
        for (int32_t b = 0; b < Blocks; ++b) {
            c.ProcessBlock();
            // The block holds left and right samples in turn, so it is twice as long as its number
            // of frames.
            out.insert(out.end(), c.OutputBlock(0), c.OutputBlock(0) + 2 * c.Frames());
        }
    };
    for (int16_t k = 0; k < 3; ++k) {
        TCardMidiEvent e;
        e.Kind = 144;
        e.Number = int16_t(48 + 7 * k);
        e.Value = 100;
        c.NoteOn(e);
    }
    render(12);
    // Both plays must really be using the sine node, or comparing them would say nothing about it.
    // EXPECT is used because ASSERT cannot return from a function with a result.
    for (int32_t i = 0; i < c.HighestUsedVoice; ++i)
        if (auto* v = dynamic_cast<Card::Voice1*>(c.Voice(i)); v && v->State != ::kVoiceFree) {
            EXPECT_EQ(typeid(*v->Level1.Oscs[0].Osc.Oscillator), typeid(TSineOsc1));
        }
    // Changing the wave under held notes tests the handover: the phase and level left by one path
    // must suit the other when the sine comes back.
    c.SetParameter(kOsc1Waveform, 0);
    render(4);
    c.SetParameter(kOsc1Waveform, 6);
    render(4);
    for (int16_t k = 0; k < 3; ++k) {
        TCardMidiEvent e;
        e.Kind = 128;
        e.Number = int16_t(48 + 7 * k);
        c.NoteOff(e);
    }
    render(8);
    return out;
}

class ZrpOneOscRates : public ::testing::TestWithParam<int32_t> {};

// The sine stepped inline plays what its node's own call plays, sample for sample.
TEST_P(ZrpOneOscRates, InlineSinePlaysAsTheOscillatorNodeDoes)
{
    const std::vector<float> inlined = PlaySines(GetParam(), true);
    double energy = 0;
    for (float x : inlined)
        energy += double(x) * x;
    // Two silent plays would also be equal, so the sound must have some energy first.
    EXPECT_GT(energy, 1.0);
    // The comparison is exact, with no tolerance: the inline code has to do the same arithmetic as
    // the node.
    EXPECT_EQ(inlined, PlaySines(GetParam(), false));
}
INSTANTIATE_TEST_SUITE_P(Rates, ZrpOneOscRates, ::testing::Values(44100, 48000, 96000));

} // namespace
