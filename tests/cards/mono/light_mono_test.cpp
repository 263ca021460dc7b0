// The light mono cards: one voice, a control tick per millisecond, the cutoff LFO and filter.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "cards/mono/light_mono.h"
#include "foundation/conversions.h"
#include "foundation/streams.h"
#include "fuzz_files.h"
#include "plugins/param_ctrl_map.h"
#include "render_scope.h"
#include "scripted_user_interface.h"
#include "themes/gui_control.h"
#include "themes/value_controls.h"
#include "support/card_rig.h"
#include "support/mono_checks.h"

namespace {

using mono::light::LightFrame;
using mono::light::LightFrameHolder;
using mono::light::TLightVoice;
using mono_test::Crossings;
using mono_test::Energy;
using mono_test::Left;

constexpr const char* kMonoSynth = "ZRPMONOSYNTH1LIB.DLL";
constexpr const char* kMonoKick = "ZRPMONOKICK1LIB.DLL";
constexpr const char* kMonoFM = "ZRPMONOFMSYNTH1LIB.DLL";
constexpr const char* kMonoNoise = "ZRPMONONOISE1LIB.DLL";
constexpr const char* kMonoNoise2 = "ZRPMONONOISE2LIB.DLL";
constexpr const char* kLightCards[] = {kMonoSynth, kMonoKick, kMonoFM, kMonoNoise, kMonoNoise2};

// A rig for one light card that gives the tests its inner state. The accessors use references into
// the card, so what they return changes with every block and with some parameter settings; a test
// that needs an earlier value has to copy it.
struct LightRig : mono_test::PlayRig<TDSPPLuginX> {
    explicit LightRig(std::string_view Library, int32_t SampleRate = 44100) : PlayRig(Library, SampleRate)
    {
        // If the library gave no card there is nothing to set up, and the accessors below must not
        // be used.
        if (!Card) return;
        Card->SetParameter(0, 127.0f);
        Render(2);
    }
    // A card without a LightFrame makes this cast throw std::bad_cast, so a wrong library ends the
    // test and does not read foreign memory.
    LightFrame& Frame() { return dynamic_cast<LightFrameHolder&>(*Card).Frame; }
    mono::light::Card& Synth() { return dynamic_cast<mono::light::Card&>(*Card); }
    // Index 0 is the only voice of these cards, as the PoolSize check below confirms.
    TLightVoice& Voice() { return static_cast<TLightVoice&>(*Synth().Voice(0)); }
};

// Both notes share one voice, so the count of sounding voices stays 1 and the voice answers only
// to the key it plays now. A release is matched by key: 60 no longer fits after 67 has taken over.
TEST(LightMono, OneVoiceTakesOverEveryNote)
{
    for (const char* lib : {kMonoSynth, kMonoKick}) {
        LightRig rig(lib);
        rig.On(60);
        rig.Render(30);
        rig.On(67);
        rig.Render(2);
        EXPECT_EQ(rig.Synth().PoolSize, 1) << lib;
        EXPECT_EQ(rig.Voice().Key, 67) << lib;
        EXPECT_EQ(rig.Synth().SoundingCount, 1) << lib;
        // The held note's release does nothing to the voice that now plays 67.
        rig.Off(60);
        EXPECT_EQ(rig.Voice().State, kVoiceHeld) << lib;
        rig.Off(67);
        EXPECT_EQ(rig.Voice().State, kVoiceReleased) << lib;
    }
}

// A note played while another is held must go on from the present level and pitch. The glide runs
// evenly in semitones, one step per block: from 60 to 72 over 100 blocks it stands at 66 after 50.
TEST(LightMono, MonoSynthLegatoKeepsTheEnvelopeAndGlides)
{
    LightRig rig(kMonoSynth);
    rig.On(60);
    rig.Render(50);
    const float level = rig.Voice().Envelope1.OutputValue;
    rig.On(72);
    rig.Render(1);
    // No restart from 0; the pitch starts its 100 ms glide at 60 and is halfway after 50 ms.
    EXPECT_GT(rig.Voice().Envelope1.OutputValue, 0.5f * level);
    const float rate = 44100.0f;
    // In the first block of the new note the glide has not moved yet, so the old pitch is still
    // expected.
    EXPECT_NEAR(rig.Frame().OscStep, mono::light::PitchStep(60.0f, rate), 1e-7f);
    rig.Render(50);
    EXPECT_NEAR(rig.Frame().OscStep, mono::light::PitchStep(66.0f, rate), 2e-5f);
    rig.Render(70);
    EXPECT_NEAR(rig.Frame().OscStep, mono::light::PitchStep(72.0f, rate), 1e-7f);
    // Glide 0 jumps at once.
    rig.Card->SetParameter(13, 0.0f);
    // This note also arrives while the others are held, so without a glide time it has to reach 48
    // in its very first block.
    rig.On(48);
    rig.Render(1);
    EXPECT_NEAR(rig.Frame().OscStep, mono::light::PitchStep(48.0f, rate), 1e-7f);
}

// The phase moves by one step per block, and its range ends at 100 and not at 1. The wrap must
// subtract 100 and keep the rest: setting the phase to 0 there would lose half a step in this
// test.
TEST(LightMono, LFOStepWrapAndReset)
{
    LightRig rig(kMonoSynth);
    rig.Card->SetParameter(25, 125.0f);
    EXPECT_NEAR(rig.Frame().LFO.Step, 0.0006875f, 1e-9f);
    rig.Card->SetParameter(25, 212.0f);
    const float step = rig.Frame().LFO.Step;
    rig.On(60);
    rig.Render(1);
    // Just below 100 the next tick passes 100 and the phase comes back by 100.
    rig.Frame().LFO.Phase = 100.0f - 0.5f * step;
    rig.Render(1);
    EXPECT_NEAR(rig.Frame().LFO.Phase, 0.5f * step, 1e-4f);
    // Without ModRst a new note keeps the phase; with it the phase restarts at 0.001.
    const struct {
        float Reset;
        bool Restarts;
    } cases[] = {{0, false}, {1, true}};
    for (const auto& c : cases) {
        rig.Card->SetParameter(26, c.Reset);
        rig.Frame().LFO.Phase = 5.0f;
        rig.On(62);
        // Read before any block is rendered, so the restart has to happen in the note-on itself.
        // The block after it then adds one step.
        EXPECT_EQ(rig.Frame().LFO.Phase == 0.001f, c.Restarts) << c.Reset;
        rig.Render(1);
        EXPECT_NEAR(rig.Frame().LFO.Phase, c.Restarts ? 0.001f + step : 5.0f + step, 1e-5f) << c.Reset;
    }
}

// At t = 1 the table holds the plain waves: the saw at 0.75 is 2 * 0.75 - 1 = 0.5, the sine at
// 0.125 is the sine of 45 degrees, and the triangle at 0.125 is 4 * 0.125 - 1 = -0.5.
TEST(LightMono, WavesThroughTheThreshold)
{
    // t = 1 leaves every wave in -1..1 and the square plain; t = 0 pushes every non-zero
    // sample to the wave's extremes.
    dsp::CardRandom random;
    const struct {
        uint8_t Type;
        float T;
        float Ph;
        float Want;
    } cases[] = {
        {0, 1, 0.75f, 0.5f},         {0, 0, 0.75f, 2.0f},    {0, 0, 0.25f, -2.0f},
        {1, 1, 0.125f, 0.70710677f}, {1, 0, 0.125f, 1.0f},   {1, 0, 0.625f, -1.0f},
        {2, 1, 0.75f, 1.0f},         {2, 1, 0.25f, -1.0f},   {2, 0, 0.75f, 1.0f + std::tan(0.76f)},
        {3, 1, 0.125f, -0.5f},       {3, 0, 0.125f, -1.0f},  {3, 0.25f, 0.375f, 0.75f},
        {3, 0, 0.375f, 1.0f},        {3, 0.5f, 0.0f, -1.5f},
    };
    for (const auto& c : cases) {
        mono::light::SampleHold noise;
        // Three whole cycles are added to the phase, which must change nothing: only the part
        // after the point may count.
        EXPECT_NEAR(mono::light::SynthWave(c.Type, c.Ph + 3.0f, c.T, noise, random), c.Want, 1e-5f)
            << int(c.Type) << " t " << c.T << " ph " << c.Ph;
    }
    // Noise within -1..1 at t = 1, and at t = 0 its sign times a fresh draw.
    for (uint8_t type = 4; type <= 32; ++type) {
        mono::light::SampleHold noise;
        for (int i = 0; i < 200; ++i) {
            // A step of 0.26 enters a new half cycle about every second time, so both held and
            // newly drawn values are tested.
            const float ph = float(i) * 0.26f;
            const float x = mono::light::SynthWave(type, ph, 1.0f, noise, random);
            ASSERT_LE(std::fabs(x), 1.0f);
            ASSERT_EQ(x, noise.Value);
            const float y = mono::light::SynthWave(type, ph, 0.0f, noise, random);
            ASSERT_LE(std::fabs(y), 1.0f);
            ASSERT_EQ(y > 0, noise.Value > 0);
        }
    }
}

// Key 0 gives 8.18 cycles a second and 1000 blocks of 44 samples last just under a second, so
// about 16 new values are due, two per cycle. The first and last types of the noise range are
// among those tried.
TEST(LightMono, NoiseWavesDrawAtEachHalfCycle)
{
    for (int wave : {4, 5, 17, 32}) {
        LightRig rig(kMonoSynth);
        rig.Card->SetParameter(19, float(wave));
        rig.Card->SetParameter(13, 0.0f);
        // Played after the glide is switched off, so the very low pitch holds from the start.
        rig.On(0); // 8.18 Hz: a half cycle lasts about 61 blocks
        int changes = 0;
        float last = rig.Frame().Noise[0].Value;
        for (int b = 0; b < 1000; ++b) {
            rig.Render(1);
            const float now = rig.Frame().Noise[0].Value;
            changes += now != last;
            last = now;
        }
        EXPECT_NEAR(changes, 2 * 8.18, 1.5) << wave;
    }
}

// The filter runs at 22050 minus the cutoff value, not at the cutoff itself. With the default of
// 2048 it stands at 20002 Hz, and a higher setting closes it further.
TEST(LightMono, CutoffFollowsEnvelopeAndClamps)
{
    // The filter's coefficients against the formula at the expected frequency.
    auto expectLowPass = [](const LightFrame& F, float X, const char* Case) {
        // The tangent is the usual correction for a filter made by the bilinear transform; X is
        // the corner frequency in Hz. FilterDamping comes from the frame, so this checks the
        // frequency and not how Q becomes damping.
        const double w = std::tan(3.14159265358979 * X / 44100.0);
        const double r = F.FilterDamping;
        const double b0 = 1.0 / (1.0 + r * w + w * w);
        EXPECT_NEAR(F.Filter.b0, b0, 1e-5 * b0) << Case;
        EXPECT_NEAR(F.Filter.a1, 2.0 * (1.0 - w * w) * b0, 1e-4) << Case;
    };
    {
        LightRig rig(kMonoSynth);
        rig.On(60);
        for (int b = 0; b < 40; ++b) {
            rig.Render(1);
            expectLowPass(rig.Frame(), 22050.0f - 2048.0f, "EnvAmt 0 keeps the cutoff");
        }
    }
    {
        LightRig rig(kMonoSynth);
        // 22050 - 22050 would put the corner at 0 Hz. The lower limit of 50 has to step in.
        rig.Card->SetParameter(20, 22050.0f);
        rig.On(60);
        rig.Render(3);
        expectLowPass(rig.Frame(), 50.0f, "clamped at 50 Hz");
    }
    {
        // EnvAmt 100 closes the filter by the cutoff while the envelope is still low.
        LightRig rig(kMonoSynth);
        rig.Card->SetParameter(22, 100.0f);
        rig.Card->SetParameter(15, 200.0f);
        rig.On(60, 127);
        rig.Render(1);
        const TDSPADSR& e = rig.Voice().Envelope1;
        // The cutoff value shrinks by the distance between the envelope and its gate level. It is
        // below 1000 as soon as that distance is more than about 0.51, which a slow attack
        // guarantees in the first block.
        const float c = 2048.0f - 2048.0f * (e.Gate - e.OutputValue);
        EXPECT_LT(c, 1000.0f);
    }
}

// The pitch starts an octave above the key and falls 24 semitones in 80 ticks, 0.3 per tick. For
// key 100 that is 112 at the start, 100 at tick 40, and 88 from tick 80 on.
TEST(LightMono, KickSweepsLinearlyInSemitonesThenHolds)
{
    LightRig rig(kMonoKick);
    rig.Card->SetParameter(21, 0.0f); // plain sine
    rig.Card->SetParameter(22, 0.0f);
    rig.Card->SetParameter(20, 0.0f); // no threshold
    rig.Card->SetParameter(15, 127.0f);
    const int key = 100;
    rig.On(int16_t(key));
    const auto x = Left(rig.Render(200));
    // The distance between neighbouring crossings is taken as one period, from which the pitch of
    // that moment is worked out. The high key is needed to get at least one whole period inside
    // every tick.
    const auto at = Crossings(x);
    ASSERT_GT(at.size(), 100u);
    int checked = 0;
    for (size_t k = 1; k < at.size(); ++k) {
        const double mid = 0.5 * (at[k] + at[k - 1]);
        // Milliseconds use 44.1 samples, but ticks below use 44, because a control tick is one
        // block of 44 samples at this rate.
        const double ms = mid / 44.1;
        const double pitch = 69.0 + 12.0 * std::log2(44100.0 / (at[k] - at[k - 1]) / 440.0);
        // The pitch is held for each millisecond; skip the periods that straddle a step.
        if (ms < 1.0 || std::floor(at[k] / 44.0) != std::floor(at[k - 1] / 44.0)) continue;
        const double tick = std::floor(mid / 44.0);
        const double want = tick < 80 ? key + 12.0 - 24.0 * tick / 80.0 : key - 12.0;
        EXPECT_NEAR(pitch, want, 0.15) << "at " << ms << " ms";
        ++checked;
    }
    // Keeps the test from passing just because the loop skipped nearly every period.
    EXPECT_GT(checked, 150);
}

// An unclipped wave spans twice its amplitude A, so span / A - 1 gives 1. With the positive side
// cut to half, the span is 1.5 A and the result 0.5; the DC blocker shifts the wave but does not
// change its span.
TEST(LightMono, KickThresholdFlattensOnlyThePositiveSide)
{
    // The card blocks the DC the one-sided clip makes, which moves the wave as a whole: the
    // clipped height shows in the peak-to-peak span against the unclipped wave's amplitude.
    const struct {
        float Distortion;
        float Ratio; // highest over lowest magnitude before the DC goes
    } cases[] = {{0, 1.0f}, {500, 0.5f}, {800, 0.2f}};
    float amplitude = 0;
    for (const auto& c : cases) {
        LightRig rig(kMonoKick);
        rig.Card->SetParameter(21, 0.0f);
        rig.Card->SetParameter(22, 0.0f);
        rig.Card->SetParameter(20, c.Distortion);
        rig.Card->SetParameter(13, -13160.0f); // the shortest attack
        rig.Card->SetParameter(15, 127.0f);
        rig.On(69);
        rig.Render(200); // the DC blocker has settled
        const auto x = Left(rig.Render(5));
        const float hi = *std::max_element(x.begin(), x.end());
        const float lo = *std::min_element(x.begin(), x.end());
        // Taken in the first case and used by the later ones, so the case without distortion has
        // to stay first.
        if (c.Distortion == 0) amplitude = (hi - lo) / 2;
        ASSERT_GT(amplitude, 0.0f);
        EXPECT_NEAR((hi - lo) / amplitude - 1.0f, c.Ratio, 0.02f) << c.Distortion;
        if (c.Ratio < 1.0f) EXPECT_LT(hi, -lo) << c.Distortion; // the positive side is the one cut
    }
}

// Two cards built the same way must give equal output to the last bit, noise included: the random
// draws have to start from the same state in a new card. Left and right lie next to each other,
// hence the step of 2.
TEST(LightMono, EachPlaysOnBothChannelsRepeatably)
{
    for (const char* lib : kLightCards) {
        auto play = [&] {
            LightRig rig(lib);
            if (std::string(lib) == kMonoSynth) rig.Card->SetParameter(19, 9.0f); // noise
            rig.On(57);
            auto out = rig.Render(300);
            rig.Off(57);
            auto tail = rig.Render(300);
            out.insert(out.end(), tail.begin(), tail.end());
            return out;
        };
        const auto a = play();
        EXPECT_GT(Energy(a), 0.1) << lib;
        for (size_t i = 0; i < a.size(); i += 2) {
            ASSERT_TRUE(std::isfinite(a[i])) << lib;
            ASSERT_EQ(a[i], a[i + 1]) << lib;
        }
        EXPECT_EQ(a, play()) << lib;
    }
}

} // namespace

namespace {

// Follows one voice through takeover, release and a forced stop. After the release has run out the
// output must be exactly 0, not just quiet, and the card must report that nothing sounds.
TEST(MonoFM, LegatoKeepsTheEnvelopeAndIgnoresTheOldKeysRelease)
{
    LightRig rig(kMonoFM);
    rig.Card->SetParameter(13, -13160.0f); // almost no glide
    rig.On(60);
    rig.Render(30);
    const float phaseStep = rig.Frame().OscStep;
    rig.On(64);
    rig.Render(3);
    EXPECT_GT(rig.Frame().OscStep, phaseStep);
    EXPECT_GT(Energy(rig.Render(1)), 0.0);
    rig.Off(60); // the slot plays 64 now
    const auto held = rig.Render(20);
    // The last 88 values are the final block, 44 samples for two channels. Looking only there
    // shows that the note still sounds 20 blocks after the old key went up.
    EXPECT_GT(Energy(std::vector<float>(held.end() - 88, held.end())), 1e-3);
    rig.Off(64);
    rig.Render(2000);
    EXPECT_EQ(Energy(rig.Render(5)), 0.0);
    EXPECT_FALSE(rig.Card->OutputSounding);
    // The two notes were one sounding voice, and it has ended.
    EXPECT_EQ(rig.Synth().SoundingCount, 0);
    // All notes off while one is held: nothing counts as sounding any more.
    rig.On(60);
    rig.Render(3);
    EXPECT_EQ(rig.Synth().SoundingCount, 1);
    // Ends the note without its key going up. The count has to fall at once, before a block is
    // rendered.
    rig.Card->AllNotesOff(0);
    EXPECT_EQ(rig.Synth().SoundingCount, 0);
    EXPECT_EQ(Energy(rig.Render(3)), 0.0);
}

TEST(MonoFM, NoteAfterReleaseStartsAgain)
{
    // The same note, fresh and after a release began, sounds the same from its start: the
    // envelope restarts and the phase goes back to 0.001. The filter keeps its state, so
    // compare with a card whose filter saw the same history.
    LightRig a(kMonoFM), b(kMonoFM);
    for (auto* r : {&a, &b}) {
        r->Card->SetParameter(22, 0.0f); // no threshold
        r->Card->SetParameter(15, float(MsToTimecentsInt(20)));
        r->On(60);
        r->Render(30);
    }
    // Only a gets a release, and this alone decides between a restart and a legato on the next
    // note.
    a.Off(60);
    a.Render(5);
    a.On(60);
    const auto restarted = a.Render(1);
    // Close to 0 for two reasons: the envelope begins again and the phase is at the start of the
    // sine.
    EXPECT_LT(std::fabs(restarted[0]), 0.05f);
    EXPECT_NEAR(a.Frame().OscStep, mono::light::PitchStep(60.0f, 44100.0f), 1e-7f);
    // Legato on b: no restart, the level goes on.
    b.On(60);
    const auto legato = b.Render(1);
    // b goes on at the level reached during 30 blocks, while a is still in its 20 ms attack, so
    // one block is enough to tell them apart.
    EXPECT_GT(Energy(legato), 10.0 * Energy(restarted));
}

// The sound comes from the last operator alone, and it is reached only through the third amount.
// With that at 0 the other amounts may be large and still must not be heard.
TEST(MonoFM, ZeroDepthsPlayAPlainSine)
{
    // The output operator alone: a sine at the key, whatever reaches operators 1 and 2.
    const struct {
        const char* Case;
        std::vector<std::pair<int32_t, float>> Set;
    } cases[] = {
        {"all amounts 0", {}},
        {"Mod3Amt and Mod3ModAmt 0", {{26, 1000.0f}, {27, 1000.0f}, {29, 800.0f}, {30, 700.0f}, {32, 900.0f}}},
    };
    for (const auto& c : cases) {
        LightRig rig(kMonoFM), plain(kMonoFM);
        for (const auto& [i, v] : c.Set)
            rig.Card->SetParameter(i, v);
        rig.On(69);
        plain.On(69);
        const auto x = rig.Render(50), y = plain.Render(50);
        // Makes sure that the case really leaves the last depth at 0 before the outputs are
        // compared.
        EXPECT_EQ(rig.Frame().ModDepth[2], 0.0f) << c.Case;
        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_NEAR(x[i], y[i], 1e-6f) << c.Case << " " << i;
        // And at 440 Hz.
        const auto at = Crossings(Left(x));
        ASSERT_GT(at.size(), 10u);
        // From the first crossing to the last but one there are size - 2 periods, hence the same
        // number above and below.
        EXPECT_NEAR(44100.0 * double(at.size() - 2) / (at[at.size() - 2] - at[0]), 440.0, 1.0) << c.Case;
    }
}

TEST(MonoFM, ChainAgainstAnIndependentModel)
{
    MONO_NEED_SCIPY();
    LightRig rig(kMonoFM);
    const std::pair<int32_t, float> set[] = {
        {26, 700.0f}, {27, -850.0f}, {28, 1000.0f}, {22, 300.0f}, {15, -13160.0f}, {17, 127.0f}, {35, 0.0f},
    };
    for (const auto& [i, v] : set)
        rig.Card->SetParameter(i, v);
    rig.On(57);
    const int blocks = 6;
    std::vector<float> out;
    // The list has seven fixed places, then eight numbers for every block: three depths and five
    // filter coefficients. The three zeros are filled in below, and 0.001 is the phase a new note
    // starts with.
    std::vector<double> state = {44, blocks, 2, 0.001, 0, 0, 0};
    for (int b = 0; b < blocks; ++b) {
        const auto x = Left(rig.Render(1));
        out.insert(out.end(), x.begin(), x.end());
        const LightFrame& f = rig.Frame();
        for (float d : f.ModDepth)
            state.push_back(d);
        for (float k : {f.Filter.b0, f.Filter.b1, f.Filter.b2, f.Filter.a1, f.Filter.a2})
            state.push_back(k);
        // These three are overwritten in every round, so the model gets the values of the last
        // block for the whole run. The depths and coefficients above are added block by block,
        // since they may change.
        state[4] = f.OscStep;
        state[5] = f.ClipThreshold;
        state[6] = f.VoiceAmplitude;
    }
    // Without a strong last depth the output would be close to a plain sine, and the comparison
    // would say little about the chain.
    EXPECT_GT(rig.Frame().ModDepth[2], 0.9f);
    std::string report;
    EXPECT_TRUE(mono_test::ModelCheck("chain_pm_model.py", state, out, report)) << report;
}

} // namespace

namespace {

// Key 60 is 261.63 Hz, and five octaves up is 32 times that, 8372 Hz. With a new value in both
// halves of the cycle, one second of 44100 samples should give 2 * 8372 = 16744 draws.
TEST(MonoNoise, ClocksFiveOctavesUpAndDrawsTwicePerCycle)
{
    LightRig rig(kMonoNoise);
    rig.Card->SetParameter(13, -13160.0f); // no glide
    rig.On(60);
    rig.Render(3);
    const float step = rig.Frame().OscStep;
    EXPECT_NEAR(step * 44100.0f, 8372.0f, 1.0f);
    mono::light::SampleHold s;
    s.Half = 1;
    dsp::CardRandom random;
    int draws = 0;
    float ph = 0.0f, last = s.Value;
    for (int i = 0; i < 44100; ++i) {
        const float v = s.Next(ph, 0, random);
        // A draw is noticed only by a change of value. The tolerance of 20 covers the odd repeated
        // value and the rounding of the phase.
        draws += v != last;
        last = v;
        ph = mono::light::WrapPhase(ph + step);
    }
    EXPECT_NEAR(draws, 16744, 20);
}

TEST(MonoNoise, FilterTypeSwitchKeepsStateAndClamps)
{
    LightRig rig(kMonoNoise);
    rig.On(60);
    rig.Render(10);
    // A copy, while the variable after the switch is a reference. The reference keeps following
    // the frame, so the later checks see its present state.
    const mono::light::TwoPole before = rig.Frame().Filter;
    rig.Card->SetParameter(19, 1.0f);
    const mono::light::TwoPole& now = rig.Frame().Filter;
    EXPECT_EQ(std::vector<float>({now.x1, now.x2, now.y1, now.y2}),
              std::vector<float>({before.x1, before.x2, before.y1, before.y2}));
    // The switch takes effect only with the next block: until then b1 keeps the positive sign of a
    // low-pass, and after it b1 has the negative sign of a high-pass. The four stored samples
    // stay, so the sound goes on without a break.
    EXPECT_GT(now.b1, 0.0f);
    rig.Render(1);
    EXPECT_LT(rig.Frame().Filter.b1, 0.0f);
    // Low-pass with the cutoff at its lowest: Nyquist - c passes the upper clamp.
    for (const char* lib : {kMonoNoise, kMonoNoise2}) {
        LightRig low(lib);
        low.Card->SetParameter(19, 0.0f);
        low.Card->SetParameter(20, 10.0f);
        low.Card->SetParameter(22, 0.0f);
        low.Card->SetParameter(24, 0.0f);
        low.On(60);
        low.Render(2);
        const LightFrame& f = low.Frame();
        // A cutoff of 10 asks for 22050 - 10 = 22040 Hz. The expected corner is 22050 - 352 =
        // 21698 Hz, so the upper limit is what the coefficients have to show.
        const double w = std::tan(3.14159265358979 * (22050.0 - 8 * 44) / 44100.0);
        const double b0 = 1.0 / (1.0 + f.FilterDamping * w + w * w);
        EXPECT_NEAR(f.Filter.b0, b0, 1e-4 * b0) << lib;
    }
}

// MonoNoise2 with the given settings, one note held: its output.
std::vector<float> Noise2(const std::vector<std::pair<int32_t, float>>& Set, int32_t Blocks = 60)
{
    LightRig rig(kMonoNoise2);
    // Set before the caller's list, so that a case may replace it.
    rig.Card->SetParameter(17, 127.0f); // hold the level
    for (const auto& [i, v] : Set)
        rig.Card->SetParameter(i, v);
    rig.On(60);
    return Left(rig.Render(Blocks));
}

TEST(MonoNoise2, WhiteNoiseIgnoresDetune)
{
    {
        // The four clocks stand still while white noise plays.
        LightRig rig(kMonoNoise2);
        rig.Card->SetParameter(34, 1.0f);
        rig.On(60);
        rig.Render(1);
        const TLightVoice& v = rig.Voice();
        // Copied before further blocks are rendered, because v refers to the live voice.
        const std::array<float, 4> before = {v.OscPhase, v.MorePhases[0], v.MorePhases[1], v.MorePhases[2]};
        EXPECT_GT(Energy(rig.Render(10)), 0.0);
        EXPECT_EQ((std::array<float, 4>{v.OscPhase, v.MorePhases[0], v.MorePhases[1], v.MorePhases[2]}), before);
    }
    // The two cards draw the same random values, so the outputs can be compared directly. The next
    // line repeats this with pitched noise, to show that the detunings do matter there.
    EXPECT_EQ(Noise2({{34, 1}}), Noise2({{34, 1}, {27, -30}, {28, 3}, {29, 36}}));
    EXPECT_NE(Noise2({{34, 0}}), Noise2({{34, 0}, {27, -30}, {28, 3}, {29, 36}}));
}

// Checks the line against plain arithmetic on the dry voice. This works because a new card plays
// the same noise every time, so the dry run and the delayed runs start from identical samples.
TEST(MonoNoise2, DelayLineLengthRefeedAndFeedback)
{
    // Refeed 0 writes nothing: without the dry signal the card is silent.
    EXPECT_EQ(Energy(Noise2({{30, 0}, {33, 0}})), 0.0);
    const auto dry = Noise2({{30, 0}, {33, 1000}});
    EXPECT_GT(Energy(dry), 0.01);
    // Refeed over the whole run and feedback 1: the line holds d[i] = v[i] + d[i - L] and the
    // card plays d[i + 1 - L], so o[i] - o[i - L] is the dry voice L - 1 samples earlier.
    const struct {
        float Delay;
        size_t Length;
    } lengths[] = {{1, 4}, {10, 44}, {90, 396}};
    // At 44 samples per millisecond a Delay of 10 is 44 samples and 90 is 396, so the value counts
    // tenths of a millisecond. A Delay of 1 is 4.4 samples and is cut to 4.
    for (const auto& c : lengths) {
        const auto o = Noise2({{30, 2500}, {31, c.Delay}, {32, 127}, {33, 0}});
        const size_t L = c.Length;
        // Begins at 2 L, when the line has been filled once and both samples of the difference
        // carry signal.
        for (size_t i = 2 * L; i < o.size(); ++i)
            ASSERT_NEAR(o[i] - o[i - L], dry[i + 1 - L], 1e-5f) << "Delay " << c.Delay << " at " << i;
    }
    // After the refeed time the line only recirculates, each pass scaled by Fbk / 127.
    const struct {
        float Fbk;
        float Factor;
    } passes[] = {{127, 1.0f}, {-127, -1.0f}, {64, 64.0f / 127.0f}};
    for (const auto& c : passes) {
        const auto o = Noise2({{30, 40}, {31, 10}, {32, c.Fbk}, {33, 0}}, 100);
        double e = 0;
        // By sample 1000 the refeed is over, so nothing new enters and each sample depends only on
        // the one 44 earlier.
        for (size_t i = 1000; i < o.size(); ++i) {
            ASSERT_NEAR(o[i], c.Factor * o[i - 44], 1e-6f) << c.Fbk << " at " << i;
            e += double(o[i]) * o[i];
        }
        // At full feedback of either sign the sound must live on. With 64 / 127 each pass about
        // halves it, so after some 20 passes too little is left to ask for.
        if (c.Factor * c.Factor == 1.0f) {
            EXPECT_GT(e, 1e-3) << c.Fbk;
        }
    }
}

// The length is set outside the measured part, and the blocks that then use it are inside. The
// longest delay comes first and a middle one last, so both shrinking and growing are covered.
TEST(MonoNoise2, DelayChangeAllocatesNothingInTheBlock)
{
    LightRig rig(kMonoNoise2);
    rig.On(60);
    rig.Render(5);
    for (float delay : {2500.0f, 1.0f, 700.0f}) {
        rig.Card->SetParameter(31, delay);
        tlv_test::RenderScope scope;
        for (int b = 0; b < 5; ++b)
            rig.Card->ProcessBlock();
        EXPECT_EQ(scope.Allocations(), 0u) << delay;
    }
}

} // namespace

namespace {

// One card as its users see it. The names have to stand in parameter order, because entry n is
// compared with parameter 10 + n.
struct LightLayout {
    const char* Library;
    const char* Name;
    const char* Description;
    const char* Id;
    int32_t Help, Count;
    bool Nrpns;                     // own parameters on the default NRPNs
    std::vector<std::string> Names; // from index 10 on
};

// One parameter's row. The whole-number range is what a control counts in and may be quite unlike
// the real range: an attack can run from 0 to 8096 there and from -13160 to 12000 in timecents. A
// -1 for the control and its place means that the row has none.
struct LightRowCheck {
    const char* Library;
    int32_t Index;
    int16_t Kind;
    int32_t IntMin, IntMax;
    float Min, Max, Default; // the real range and the default's real value
    int32_t Control, Top, Left;
    const char* Label;
};

const std::vector<std::string> kNoiseNames = {"Gain",   "Tune",       "Fine",    "Glide",  "Pitchbend range", "Attack",
                                              "Decay",  "Sustain",    "Release", "Flt",    "Cutoff",          "Q",
                                              "EnvAmt", "Distortion", "ModAmt",  "ModSpd", "ModRst"};

// A is taken by value, so the shared list of names is not changed by adding to it.
std::vector<std::string> Plus(std::vector<std::string> A, const std::vector<std::string>& B)
{
    A.insert(A.end(), B.begin(), B.end());
    return A;
}

// Saved programs and controller settings refer to parameters by number, so moving, renaming or
// inserting one has to fail here.
TEST(LightMono, LayoutsArePinned)
{
    const LightLayout layouts[] = {
        {kMonoSynth,
         "MonoSynth",
         "Monophonic synthesizer",
         "mNoS",
         1211,
         28,
         false,
         {"Gain", "Tune", "Fine", "Glide", "Pitchbend range", "Attack", "Decay", "Sustain", "Release", "Wave", "Cutoff",
          "Q", "EnvAmt", "Distortion", "ModAmt", "ModSpd", "ModRst", "Env1DB"}},
        {kMonoKick,
         "MonoKick",
         "Kick Drum",
         "mnoK",
         1210,
         23,
         true,
         {"Gain", "Tune", "Fine", "Attack", "Decay", "Sustain", "Release", "FrqStart", "FrqEnd", "FrqDecay",
          "Distortion", "Mod1Amt", "Mod2Amt"}},
        {kMonoFM,
         "MonoFM",
         "Monophonic FM synthesizer",
         "mnFM",
         1324,
         36,
         true,
         {"Gain",       "Tune",      "Fine",      "Glide",     "Pitchbend range", "Attack",     "Decay",
          "Sustain",    "Release",   "Cutoff",    "Q",         "EnvAmt",          "Distortion", "ModAmt",
          "ModSpd",     "ModRst",    "Mod1Amt",   "Mod2Amt",   "Mod3Amt",         "Mod1ModAmt", "Mod2ModAmt",
          "Mod3ModAmt", "ModModAmt", "ModModSpd", "ModModRst", "Env1DB"}},
        {kMonoNoise, "MonoNoise", "Monophonic noise synthesizer", "MnoP", 1326, 27, true, kNoiseNames},
        {kMonoNoise2, "MonoNoise2", "Monophonic noise synthesizer using either white or pitched noise . ", "mnoN", 1327,
         35, true, Plus(kNoiseNames, {"DeTune2", "DeTune3", "DeTune4", "Refeed", "Delay", "Fbk", "NoiseOut", "White"})},
    };
    for (const LightLayout& l : layouts) {
        LightRig rig(l.Library);
        TDSPPLuginX& c = *rig.Card;
        EXPECT_EQ(c.EffectName, l.Name);
        EXPECT_EQ(c.Description, l.Description);
        EXPECT_EQ(c.VendorString, "Brenmoor");
        EXPECT_EQ(std::string(c.UniqueIDChars, 4), l.Id);
        EXPECT_EQ(c.HelpContext, l.Help) << l.Name;
        EXPECT_EQ(c.ParameterCount, l.Count) << l.Name;
        EXPECT_EQ(c.Kind, cards::kKindInstrument) << l.Name;
        // Has to stop the test, since the loop below reads the names by position and would run
        // past the end of a shorter list.
        ASSERT_EQ(l.Names.size(), size_t(l.Count - 10)) << l.Name;
        for (int32_t i = 10; i < l.Count; ++i) {
            EXPECT_EQ(c.ParamInfo(i).Name, l.Names[size_t(i - 10)]) << l.Name << " " << i;
            EXPECT_EQ(c.ParamInfo(i).Randomizable, 0) << l.Name << " " << i;
            EXPECT_EQ(c.ParamInfo(i).ControlKind, std::string(l.Library) == kMonoSynth ? -1 : 1) << l.Name << " " << i;
        }
        c.ResetControllerMapToDefaults();
        const TParamCtrl* first = c.CtrlMap->GetMapping(cards::kKindNRPN, 0, 0);
        // Where the card maps its own parameters, the first two numbers must lead to 10 and 11.
        // Where it does not, number 0 may be free or lead elsewhere, but not to 10.
        EXPECT_EQ(first != nullptr && first->Target == 10, l.Nrpns) << l.Name;
        if (l.Nrpns) {
            const TParamCtrl* second = c.CtrlMap->GetMapping(cards::kKindNRPN, 1, 0);
            ASSERT_TRUE(second) << l.Name;
            EXPECT_EQ(second->Target, 11) << l.Name;
        }
    }
    // The real limits of the time parameters, in timecents: 1200 * log2(seconds). The kick's
    // default of -4373 is 80 ms, which is the length of the sweep measured above, and -11959 is 1
    // ms.
    const float tcMin = -13160, tcMax = 12000;
    const LightRowCheck rows[] = {
        {kMonoSynth, 10, 75, 0, 1000, 0, 1502, 1000, -1, -1, -1, ""},
        {kMonoSynth, 13, 40, 0, 5024, 0, 5024, 100, -1, -1, -1, ""},
        {kMonoSynth, 20, 49, 50, 22050, 50, 22050, 2048, -1, -1, -1, ""},
        {kMonoSynth, 25, 34, 0, 212, 0, 212, 123, -1, -1, -1, ""},
        {kMonoSynth, 27, 11, 0, 1, 0, 1, 1, -1, -1, -1, ""},
        {kMonoKick, 13, 72, 0, 8096, tcMin, tcMax, -11959, 1, 36, 138, "A"},
        {kMonoKick, 19, 72, 1, 4096, tcMin, tcMax, -4373, 1, 36, 306, "FrqDcy"},
        {kMonoKick, 18, 25, -36, 36, -36, 36, -12, 1, 36, 394, "Frq2"},
        {kMonoKick, 21, 75, -1024, 1024, 0, 1502, 1000, 1, 36, 492, "M1Amt"},
        {kMonoFM, 16, 72, 0, 10144, tcMin, tcMax, -2359, 1, 36, 252, "D"},
        {kMonoFM, 21, 83, 0, 200, 0, 200, 0, 1, 102, 84, "FltEnv"},
        {kMonoFM, 28, 75, -1000, 1000, -1502, 1502, 0, 1, 168, 96, "Mod3+"},
        {kMonoFM, 35, 11, 0, 1, 0, 1, 1, 1, 36, 366, "DB"},
        {kMonoNoise, 15, 72, 0, 9120, tcMin, tcMax, -11959, 1, 36, 214, "A"},
        {kMonoNoise, 20, 59, 10, 16384, 10, 16384, 500, 1, 102, 46, "FltC"},
        {kMonoNoise, 22, 46, 0, 200, 0, 200, 0, 1, 102, 122, "FltEnv"},
        {kMonoNoise2, 13, 72, 0, 5024, tcMin, tcMax, -7657, 1, 36, 122, "Glide"},
        {kMonoNoise2, 19, 39, 0, 1, 0, 1, 1, 1, 102, 8, "Flt"},
        {kMonoNoise2, 21, 34, 1, 1300, 1, 1300, 25, 1, 102, 84, "FltQ"},
        {kMonoNoise2, 31, 21, 1, 2500, 1, 2500, 90, 1, 168, 214, "Dly"},
        {kMonoNoise2, 32, 53, -127, 127, -127, 127, 64, 1, 168, 122, "Fbk"},
        {kMonoNoise2, 34, 11, 0, 1, 0, 1, 0, 1, 168, 290, "White"},
    };
    for (const auto& r : rows) {
        LightRig rig(r.Library);
        const TParamInfo& info = rig.Card->ParamInfo(r.Index);
        const std::string at = std::string(r.Library) + " " + std::to_string(r.Index);
        EXPECT_EQ(info.Kind, r.Kind) << at;
        EXPECT_EQ(info.IntMin, r.IntMin) << at;
        EXPECT_EQ(info.IntMax, r.IntMax) << at;
        EXPECT_EQ(info.Min, r.Min) << at;
        EXPECT_EQ(info.Max, r.Max) << at;
        // Half a unit of tolerance, because the table gives the timecent defaults as rounded whole
        // numbers.
        EXPECT_NEAR(rig.Card->GetParameter(r.Index), r.Default, 0.5f) << at;
        EXPECT_EQ(info.ControlKind, r.Control) << at;
        EXPECT_EQ(info.ControlTop, r.Top) << at;
        EXPECT_EQ(info.ControlLeft, r.Left) << at;
        EXPECT_EQ(info.ControlLabel, r.Label) << at;
    }
}

// Three cards of one kind are needed: one to write, and others to read into without touching the
// first.
TEST(LightMono, ProgramChunksRoundTripAndDamageChangesNothing)
{
    for (const char* lib : kLightCards) {
        LightRig a(lib), b(lib), c(lib);
        mono_test::ExpectChunksRoundTrip(*a.Card, *b.Card, *c.Card, 10, lib);
    }
}

// Note-on and note-off fall inside the measured part on purpose, so taking over a voice and
// releasing it must not allocate either. The blocks before it let the first note settle.
TEST(LightMono, RenderAllocatesNothing)
{
    for (const char* lib : kLightCards) {
        LightRig rig(lib);
        rig.On(48);
        rig.Render(3);
        tlv_test::RenderScope scope;
        for (int b = 0; b < 50; ++b) {
            if (b == 20) rig.On(55);
            if (b == 40) rig.Off(55);
            rig.Card->ProcessBlock();
        }
        EXPECT_EQ(scope.Allocations(), 0u) << lib;
    }
}

TEST(MonoNoise2, ShortestDelayKeepsOneSampleAtLowRates)
{
    // At 4 kHz a millisecond has 4 samples: Delay 1 rounds to none and plays one sample late.
    LightRig rig(kMonoNoise2, 4000);
    rig.Card->SetParameter(17, 127.0f);
    rig.Card->SetParameter(30, 2500.0f);
    rig.Card->SetParameter(31, 1.0f);
    rig.Card->SetParameter(32, 0.0f);
    rig.Card->SetParameter(33, 0.0f);
    rig.On(60);
    const auto o = Left(rig.Render(100));
    // Gathered over the whole output, so a bad value gives one message and not one per sample.
    bool finite = true;
    for (float x : o)
        finite &= std::isfinite(x);
    EXPECT_TRUE(finite);
    // Feedback 0 empties each element after it is read: a length of one plays nothing.
    EXPECT_EQ(Energy(o), 0.0);
}

} // namespace

namespace {

// Every value from 4 up to 32 reads the same, though each is a wave type of its own. A value
// between two steps still gets a name: 2.4 gives that of 2.
TEST(LightMono, MonoSynthNamesItsWaves)
{
    LightRig rig(kMonoSynth);
    const struct {
        float Value;
        const char* Text;
    } cases[] = {{0, "Saw"}, {1, "Sine"}, {2.4f, "Square"}, {3, "Triangle"}, {4, "Noise"}, {32, "Noise"}};
    for (const auto& c : cases) {
        std::string text;
        EXPECT_TRUE(rig.Card->GetParameterDisplay(2, 19, text, c.Value));
        EXPECT_EQ(text, c.Text) << c.Value;
    }
    // Other parameters keep the framework's texts.
    std::string gain, fallback;
    rig.Card->GetParameterDisplay(2, 20, gain, 2048.0f);
    EXPECT_NE(gain, "Noise");
    rig.Card->GetParameterDisplay(0, 3, fallback, 0.25f);
    EXPECT_EQ(fallback, "0.25");
}

} // namespace

namespace {

// The panel's place follows from the title panel, so it is compared with that and not with fixed
// numbers. Only the sizes are fixed per card.
TEST(LightMono, CardPanelStandsBelowTheTitleWithItsControls)
{
    const struct {
        const char* Library;
        const char* Caption;
        int32_t Width, Height, PanelHeight;
        int32_t Last; // the last parameter
    } cases[] = {{kMonoKick, "MonoKick", 587, 116, 80, 22},
                 {kMonoFM, "MonoFM", 467, 286, 260, 35},
                 {kMonoNoise, "MonoNoise", 467, 186, 182, 26},
                 {kMonoNoise2, "MonoNoise2", 467, 286, 260, 34}};
    for (const auto& c : cases) {
        LightRig rig(c.Library);
        TDSPPLuginX& card = *rig.Card;
        EXPECT_TRUE(card.HasEditor()) << c.Caption;
        EXPECT_EQ(card.EditorWidth, c.Width) << c.Caption;
        EXPECT_EQ(card.EditorHeight, c.Height) << c.Caption;
        // Has to stop the test, because the third panel is read by position right after it.
        ASSERT_EQ(card.Panels.size(), 3u) << c.Caption;
        const TSPThemeGUIPanel* title = card.Panels[size_t(card.TitlePanelIndex)];
        const TSPThemeGUIPanel* panel = card.Panels[2];
        EXPECT_EQ(panel->Caption, c.Caption);
        EXPECT_EQ(panel->AbsLeft, title->AbsLeft) << c.Caption;
        EXPECT_EQ(panel->Width, title->Width) << c.Caption;
        EXPECT_EQ(panel->AbsTop, title->AbsTop + title->Height + 1) << c.Caption;
        // The given height, cut at the editor's edge where title and panel are taller than it.
        EXPECT_EQ(panel->Height, std::min(c.PanelHeight, c.Height - panel->AbsTop)) << c.Caption;
        EXPECT_LE(panel->GetBottom(), c.Height) << c.Caption;
        // The first and the last parameter stand for the rest: both must sit on the card's own
        // panel at the place their row gives.
        for (int32_t i : {10, c.Last}) {
            const auto* control = static_cast<const TSPThemeGUIControl*>(card.ParamStates[size_t(i)].Control);
            ASSERT_TRUE(control) << c.Caption << " " << i;
            EXPECT_EQ(control->Parent, panel) << c.Caption << " " << i;
            EXPECT_EQ(control->Left, card.ParamInfo(i).ControlLeft) << c.Caption << " " << i;
        }
        ASSERT_TRUE(card.NameLabel) << c.Caption;
        EXPECT_EQ(card.NameLabel->Width, 120) << c.Caption;
        // At a width of 120 the label ends 2 short of the title's right edge, whatever the width
        // of the title.
        EXPECT_EQ(card.NameLabel->Left, title->Width - 122) << c.Caption;
    }
    // MonoSynth keeps the framework's default editor.
    LightRig synth(kMonoSynth);
    EXPECT_FALSE(synth.Card->HasEditor());
}

} // namespace

namespace {

// Feeds altered copies of a good program to a card that is playing. The work runs in a child
// process, so a crash or an endless loop there becomes a failed test and does not take the whole
// run down.
TEST(LightMono, DamagedProgramChunksNeitherCrashNorHang)
{
    const char* libs[] = {kMonoSynth, kMonoKick, kMonoFM, kMonoNoise, kMonoNoise2, "SPLAUREL1LIB_XVXCC.DLL"};
    // A fixed start, raised by one per library, gives every card its own damage and still lets a
    // failure be repeated.
    uint32_t seed = 8620;
    for (const char* lib : libs) {
        LightRig maker(lib);
        // Moves every second parameter, so that the program has a mix of set values and defaults.
        for (int32_t i = 10; i < maker.Card->ParameterCount; i += 2)
            maker.Card->SetParameterNormalized(i, 0.7f);
        TMemoryStream s;
        maker.Card->WriteProgramChunk(0, s);
        const std::vector<uint8_t> good = s.Bytes();
        LightRig rig(lib);
        rig.On(60);
        tlv_test::FuzzInChild(good, seed++, tlv_test::FuzzRounds(60), [&](const std::vector<uint8_t>& bytes) {
            // A chunk without its tag at the start, or after a skipped size, is refused with a
            // message.
            tlv_test::ScriptedUserInterface ui;
            const auto tagAt = [&](size_t At) {
                // The length is tested first, so that a chunk cut shorter than the tag is not read
                // past its end.
                return bytes.size() >= At + 4 && std::memcmp(bytes.data() + At, "PgCn", 4) == 0;
            };
            // The message is announced only where the tag is missing from both places. Damage
            // further in has to be taken without one.
            if (!tagAt(0) && !tagAt(4)) ui.ExpectMessage("Invalid program for", mrOk);
            TMemoryStream in(bytes);
            rig.Card->ReadProgramChunk(0, in);
            // Values taken from a damaged chunk may do their harm only when they are played, so
            // some blocks follow the read.
            rig.Render(3);
            // Reports failed expectations back from the child through the result.
            return !::testing::Test::HasFailure();
        });
    }
}

} // namespace
