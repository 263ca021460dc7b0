/*
 * Sets parameters by index on synth cards built from a library name and checks where each value
 * ends up: on the card, in its voices' objects, or both. Indexes mostly come from the card's
 * Layout, which knows the positions for that synth's oscillator count. One test walks a table of
 * cases over a single rig; the others follow values through a sample rate change, a voice pool
 * rebuild and a song key change. Pool and tuning changes are checked after a rendered block, while
 * the table and sample rate checks read the result straight after the call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "../../cards/zrp/support/key_song.h"
#include "support/light_rig.h"

namespace {

using inst::light::TLightVoice3;
using inst::light::TLightVoice6;
using inst::light::TLightInstr1Osc;
using inst_test::Rig;

// One parameter of SPSynth3 (N = 3, B = 10) and what it sets: a card setting, or the state of
// a voice object in every voice of the pool.
struct RoutingCase {
    const char* What;
    // A function rather than a number, because the index can only be worked out from the layout of
    // a card that already exists.
    std::function<int32_t(const inst::light::LightLayout&)> Index;
    float Value;
    // Runs once per voice, so checks on the card itself repeat harmlessly; it must therefore only
    // read, not change, what it is given.
    std::function<void(TLightInstr1Osc&, TLightVoice3&)> Check;
};

const RoutingCase kRouting[] = {
    {"gain", [](auto& L) { return L.Gain(); }, 50,
     [](auto& c, auto& v) {
         EXPECT_FLOAT_EQ(c.OutputGain, 0.5f);
         EXPECT_FLOAT_EQ(c.VoiceSettings.LevelFactor, 0.5f);
     }},
    {"tune and fine", [](auto& L) { return L.B + 2; }, 50,
     [](auto& c, auto&) {
         EXPECT_FLOAT_EQ(c.BaseTune, 2.5f); // Tune 2 set before
         EXPECT_FLOAT_EQ(c.TotalTune, 2.5f);
     }},
    {"first-note envelope", [](auto& L) { return L.B + 3; }, 1,
     [](auto& c, auto&) { EXPECT_EQ(c.FirstNoteEnvelope, 1); }},
    {"glide", [](auto& L) { return L.B + 5; }, 10,
     [](auto& c, auto&) {
         // Milliseconds become samples at 44 per millisecond: 10 * 44 = 440. GlideTime is a
         // separate field and still reads 0 after the setting.
         EXPECT_FLOAT_EQ(c.EffectiveGlideTime, 440.0f);
         EXPECT_FLOAT_EQ(c.GlideRate, 1.0f / 440.0f);
         EXPECT_FLOAT_EQ(c.GlideTime, 0.0f);
     }},
    {"sustain", [](auto& L) { return L.Env(1, 2); }, 127,
     [](auto&, auto& v) { EXPECT_FLOAT_EQ(v.Envelope2.SustainLevel, 1.0f); }},
    {"attack", [](auto& L) { return L.Env(0, 0); }, 300,
     [](auto&, auto& v) { EXPECT_FLOAT_EQ(v.Envelope1.AttackTime, 300); }},
    {"amount", [](auto& L) { return L.Amount(2); }, 150,
     [](auto& c, auto& v) {
         // Layout arguments count from 0 while the voice's members count from 1, so oscillator 2
         // here is Level3 in the voice. The percentage 150 becomes 1.5 in both places.
         EXPECT_FLOAT_EQ(c.Osc[2].Amount, 1.5f);
         EXPECT_FLOAT_EQ(v.Level3.Oscs[0].Osc.GetAmplitude(), 1.5f);
     }},
    {"pan", [](auto& L) { return L.Pan(1); }, 127,
     [](auto& c, auto&) {
         EXPECT_FLOAT_EQ(c.Osc[1].RightGain, 1.0f);
         EXPECT_FLOAT_EQ(c.Osc[1].LeftGain, 0.0f);
     }},
    {"waveform", [](auto& L) { return L.Waveform(1); }, 3,
     [](auto&, auto& v) { EXPECT_EQ(v.Level2.Oscs[0].Osc.WaveformIndex, 3); }},
    {"oscillator fine", [](auto& L) { return L.OscFine(0); }, 30,
     [](auto&, auto& v) {
         EXPECT_FLOAT_EQ(v.Level1.Oscs[0].Tune.Fine, 0.3f);
         EXPECT_FLOAT_EQ(v.Level1.Oscs[0].Tune.Transpose, -5.0f); // its Tune, set before
     }},
    {"Q", [](auto& L) { return L.Filter(1, 3); }, 500,
     [](auto&, auto& v) {
         // One filter setting drives a pair of voice filters: filter 1 of the layout is Filter3
         // and Filter4, at 500 / 1000 = 0.5. Filter1 belongs to the other setting and must not
         // follow.
         EXPECT_FLOAT_EQ(v.Filter3.Filter().Resonance(), 0.5f);
         EXPECT_FLOAT_EQ(v.Filter4.Filter().Resonance(), 0.5f);
         EXPECT_NE(v.Filter1.Filter().Resonance(), 0.5f);
     }},
    {"cutoff LFO", [](auto& L) { return L.Filter(0, 8); }, 50,
     [](auto& c, auto&) { EXPECT_FLOAT_EQ(c.Filters[0].Lfo[1], 100.0f); }},
    {"cutoff envelope", [](auto& L) { return L.Filter(1, 6); }, 50,
     [](auto& c, auto&) { EXPECT_FLOAT_EQ(c.Filters[1].Env[1], 0.5f); }},
    {"LFO rate", [](auto& L) { return L.Lfo(2, 0); }, 57,
     [](auto&, auto& v) { EXPECT_NEAR(v.LFO[2].GetFrequency(), 2200.0f, 0.05f); }}, // ten times A3
    {"LFO reset", [](auto& L) { return L.Lfo(1, 3); }, 1, [](auto&, auto& v) { EXPECT_EQ(v.LFOKeySync[1], 1); }},
    {"shaper amount", [](auto& L) { return L.Shape() + 1; }, 250,
     [](auto&, auto& v) { EXPECT_FLOAT_EQ(v.Shaper2.Amount, 0.25f); }},
    {"pitch LFO", [](auto& L) { return L.PitchLfo(2, 1); }, 40,
     [](auto& c, auto&) { EXPECT_FLOAT_EQ(c.Osc[2].PitchLfo[1], 0.4f); }},
    {"pitch envelope", [](auto& L) { return L.PitchEnv(1, 0); }, 10,
     [](auto& c, auto&) { EXPECT_FLOAT_EQ(c.Osc[1].PitchEnv[0], 3.0f); }},
    {"attack time", [](auto& L) { return L.AttackTime(0); }, 10,
     [](auto& c, auto&) {
         EXPECT_FLOAT_EQ(c.Osc[0].AttackTime, 440.0f);
         EXPECT_FLOAT_EQ(c.Osc[0].AttackRecip, 1.0f / 440.0f);
     }},
    {"release time", [](auto& L) { return L.ReleaseTime(2); }, 5,
     [](auto& c, auto&) { EXPECT_FLOAT_EQ(c.Osc[2].ReleaseTime, 220.0f); }},
    {"amplitude LFO", [](auto& L) { return L.AmpLfo(1, 2); }, 30,
     [](auto& c, auto&) { EXPECT_FLOAT_EQ(c.Osc[1].AmpLfo[2], 0.3f); }},
    {"oscillator envelope", [](auto& L) { return L.OscEnv(2, 1); }, 70,
     [](auto& c, auto&) { EXPECT_FLOAT_EQ(c.Osc[2].OscEnv[1], 0.7f); }},
};

TEST(LightRouting, ParametersReachTheCardAndEveryVoice)
{
    Rig<> r("SPSYNTH3LIB.DLL", 3);
    auto& c = *r.C;
    // The two coarse tunings have to be in place before the table runs: the fine tune case expects
    // 2 + 50 / 100 = 2.5, and the oscillator fine case expects -5 to survive its own change.
    c.SetParameter(c.Layout.B + 1, 2);
    c.SetParameter(c.Layout.OscTune(0), -5);
    for (const RoutingCase& k : kRouting) {
        SCOPED_TRACE(k.What);
        c.SetParameter(k.Index(c.Layout), k.Value);
        // Without this an empty pool would skip the loop below and let the case pass unchecked.
        ASSERT_EQ(c.Voices.size(), 3u);
        for (auto& v : c.Voices)
            k.Check(c, static_cast<TLightVoice3&>(*v));
    }
    // An index of the framework or past the table changes no setting.
    const float gain = c.OutputGain;
    c.SetParameter(4, 1);
    EXPECT_EQ(c.OutputGain, gain);
}

TEST(LightRouting, TimesInSamplesFollowANewSampleRate)
{
    Rig<> r("SPSYNTH2LIB.DLL", 2);
    auto& c = *r.C;
    c.SetParameter(c.Layout.B + 5, 10);
    c.SetParameter(c.Layout.AttackTime(1), 20);
    c.SetParameter(c.Layout.ReleaseTime(0), 5);
    // No parameter is set again after this call, so the new sample counts have to come from the
    // times already stored: 10 * 48 = 480, 20 * 48 = 960, and 1 / (5 * 48) for the reciprocal.
    c.SetSampleRate(48000, -1);
    ASSERT_EQ(c.Info->SamplesPerMs, 48);
    EXPECT_FLOAT_EQ(c.EffectiveGlideTime, 480.0f);
    EXPECT_FLOAT_EQ(c.Osc[1].AttackTime, 960.0f);
    EXPECT_FLOAT_EQ(c.Osc[0].ReleaseRecip, 1.0f / 240.0f);
    c.SetSampleRate(44100, -1);
    // The factor is the whole number 44, not 44.1, which would give 441.
    EXPECT_FLOAT_EQ(c.EffectiveGlideTime, 440.0f);
}

TEST(LightRouting, VoicesRebuildThePoolAtTheNextBlock)
{
    Rig<> three("SPSYNTH3LIB.DLL", 3);
    three.C->SetParameter(14, 7);
    three.Blocks(1);
    EXPECT_EQ(three.C->Polyphony, 7);
    // The rebuilt voices carry the current settings.
    three.C->SetParameter(three.C->Layout.Waveform(2), 5);
    // The waveform is set while seven voices exist and the pool shrinks afterwards, so the check
    // on the last remaining voice also covers the rebuild.
    three.C->SetParameter(14, 2);
    three.Blocks(1);
    ASSERT_EQ(three.C->Voices.size(), 2u);
    EXPECT_EQ(static_cast<TLightVoice3&>(*three.C->Voices[1]).Level3.Oscs[0].Osc.WaveformIndex, 5);

    Rig<> second("SPSYNTH3LIB.DLL", 5); // a card that finds its type's table declared
    EXPECT_EQ(second.C->Polyphony, 5);

    Rig<> one("SPSYNTH1LIB.DLL", 5); // its "Voices" is index 8
    EXPECT_EQ(one.C->Polyphony, 5);
    // A new pool takes the declared waveforms: sines for oscillators and LFOs.
    for (auto& v : one.C->Voices) {
        auto& x = static_cast<inst::light::TLightVoice1&>(*v);
        EXPECT_EQ(x.Oscs[0]->Osc.WaveformIndex, 6);
        for (auto& l : x.LFO)
            EXPECT_EQ(l.WaveformIndex, 6);
    }
}

TEST(LightRouting, AKeyChangeRetunesOnlyDiatonicOscillators)
{
    Rig<> r("SPSYNTH6LIB.DLL", 2);
    auto& c = *r.C;
    zrp_test::KeySong song;
    c.Sequencer = &song;
    for (int32_t k = 0; k < 6; ++k)
        c.SetParameter(c.Layout.OscTune(k), 2);
    for (int32_t k : {1, 4})
        c.SetParameter(c.Layout.Diatonic(k), 1);
    EXPECT_EQ(c.Layout.Diatonic(0), 55);
    r.On(64); // E
    r.Blocks(1);
    auto* v = r.Sounding<TLightVoice6>();
    ASSERT_NE(v, nullptr);
    // Plain oscillators add two semitones, 64 + 2 = 66. Diatonic ones climb two scale steps, E to
    // F to G in C major, which is 67.
    for (int32_t k = 0; k < 6; ++k)
        EXPECT_FLOAT_EQ(v->Oscs[size_t(k)]->Tune.OutputValue, k == 1 || k == 4 ? 67.0f : 66.0f) << k;
    // The note is still held and no new one is played, so the change has to reach a voice that is
    // already sounding.
    song.SongKey = 4; // E major: two scale steps up from E is G#
    r.Blocks(1);
    for (int32_t k = 0; k < 6; ++k)
        EXPECT_FLOAT_EQ(v->Oscs[size_t(k)]->Tune.OutputValue, k == 1 || k == 4 ? 68.0f : 66.0f) << k;
    // The song is declared after the rig and so is destroyed first; clearing the pointer keeps the
    // card from holding a dead object during its own teardown.
    c.Sequencer = nullptr;
}

} // namespace
