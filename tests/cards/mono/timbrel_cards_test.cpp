#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "cards/mono/timbrel_cards.h"
#include "foundation/conversions.h"
#include "platform/fpu_state.h"
#include "support/card_rig.h"
#include "support/mono_checks.h"

namespace {

using mono::TTimbrelBase;
using mono_test::CardRig;
using mono_test::Energy;

constexpr const char* kTimbrel = "SPTIMBREL_VER1XYZ.DLL";
constexpr const char* kTimbrel2 = "SPTIMBREL2_VER1XYZ.DLL";

TEST(Timbrel, LoopLengthFollowsTheEngineRate)
{
    const struct {
        int32_t Rate, Value, Requested, Loop;
    } cases[] = {{44100, 1500, 1500, 1500}, {192000, 1500, 6531, 6000}, {44100, 8, 8, 8}, {96000, 256, 557, 557}};
    for (const auto& c : cases) {
        CardRig<TTimbrelBase> rig(kTimbrel, 2, c.Rate);
        rig.Card->SetParameter(69, float(c.Value));
        rig.On(50);
        rig.Render(2);
        auto& s = rig.Sounding<TDSPMonoPluckVoice>().String1;
        EXPECT_EQ(s.RequestedLength, c.Requested) << c.Rate << " " << c.Value;
        EXPECT_EQ(s.LoopLength, c.Loop) << c.Rate << " " << c.Value;
    }
}

TEST(Timbrel, ExcitationFrequencyIsTenTimesTheNote)
{
    CardRig<TTimbrelBase> rig(kTimbrel);
    auto& s = static_cast<TDSPMonoPluckVoice&>(*rig.Card->Voices[0]).String1;
    for (int32_t v : {-330, 120, 1280}) {
        rig.Card->SetParameter(70, float(v));
        EXPECT_NEAR(s.Exciter.GetFrequency(), 10.0f * NoteToHz(float(v) * 0.1f), 0.01f) << v;
    }
}

TEST(Timbrel, NoChanceStillDampsTheLoop)
{
    CardRig<TTimbrelBase> rig(kTimbrel, 1);
    rig.Card->SetParameter(68, 0.0f);
    rig.On(45);
    rig.Render(1);
    auto& s = rig.Sounding<TDSPMonoPluckVoice>().String1;
    EXPECT_EQ(s.DampingChance, 0.0f);
    const std::vector<float> loop(s.Loop, s.Loop + s.LoopLength);
    rig.Render(3000);
    EXPECT_NE(std::vector<float>(s.Loop, s.Loop + s.LoopLength), loop);
}

TEST(Timbrel, EnvelopeDetunesTheBackwardHeadAnOctave)
{
    CardRig<TTimbrelBase> rig(kTimbrel, 1);
    rig.Card->SetParameter(24, 127.0f); // the modulation envelope holds at its peak
    rig.Card->SetParameter(61, 1000.0f);
    rig.On(45);
    rig.Render(200);
    auto& s = rig.Sounding<TDSPMonoPluckVoice>().String1;
    EXPECT_NEAR(s.Detune, 12.0f, 0.05f);
    // The backward head reads the loop twice as fast: twelve semitones above the forward one.
    EXPECT_NEAR(-s.BackwardIncrement / s.ForwardIncrement, 2.0, 0.01);
}

TEST(Timbrel, BackwardHeadSoundsTheDetunedTone)
{
    MONO_NEED_SCIPY();
    // A loop of one sine cycle (163.5 Hz excitation, 270 samples): the forward head sounds the
    // note, 220 Hz; the backward head the note plus the envelope's detune, an octave at its peak.
    CardRig<TTimbrelBase> rig(kTimbrel, 1);
    rig.Card->SetParameter(24, 127.0f);
    rig.Card->SetParameter(61, 1000.0f);
    rig.Card->SetParameter(65, 6.0f); // sine
    rig.Card->SetParameter(68, 0.0f);
    rig.Card->SetParameter(69, 270.0f);
    rig.On(57);
    const auto left = mono_test::Left(rig.Render(1200));
    const float detune = rig.Sounding<TDSPMonoPluckVoice>().String1.Detune;
    EXPECT_NEAR(detune, 12.0f, 0.05f);
    std::string report;
    EXPECT_TRUE(mono_test::SpectrumCheck(
        left, {"tones", "44100", "8820", "0.05", "220", std::to_string(220.0 * std::pow(2.0, detune / 12.0)), "!330"},
        report))
        << report;
}

TEST(Timbrel, MixEndsPlayOneString)
{
    const struct {
        float Mix;
        int32_t Silent; // the string whose level is 0
        bool Sound;
    } cases[] = {{0, 2, true}, {1000, 2, false}, {0, 1, false}, {1000, 1, true}};
    for (const auto& c : cases) {
        CardRig<TTimbrelBase> rig(kTimbrel2, 1);
        rig.Card->SetParameter(61, c.Mix);
        rig.Card->SetParameter(c.Silent == 1 ? 69 : 77, 0.0f);
        rig.On(50);
        const double e = Energy(rig.Render(50));
        EXPECT_EQ(e > 0.01, c.Sound) << c.Mix << " " << c.Silent << " " << e;
        if (!c.Sound) {
            EXPECT_EQ(e, 0.0);
        }
    }
}

TEST(Timbrel, ControllerSeventyWidensTheLFOOnTheMix)
{
    // String 2 silent, the mix in the middle and no LFO depth of its own: controller 70 alone
    // makes the LFO swing the mix between the strings, which holds at the ends; the output's
    // level then varies and its energy grows.
    double energy[2] = {};
    for (int c70 = 0; c70 < 2; ++c70) {
        CardRig<TTimbrelBase> rig(kTimbrel2, 1);
        rig.Card->SetParameter(77, 0.0f);
        rig.Card->ControllerState.Raw[70] = float(c70);
        rig.On(50);
        energy[c70] = Energy(rig.Render(400));
    }
    EXPECT_GT(energy[1], 1.2 * energy[0]);
}

using Patch = std::vector<std::pair<int32_t, float>>;

void Apply(CardRig<TTimbrelBase>& Rig, const Patch& Parameters)
{
    for (const auto& [index, value] : Parameters)
        Rig.Card->SetParameter(index, value);
}

// A and B set to Parameters and played alike by Play(rig, play) sound, and sound the same bit for bit.
template <class Script>
void ExpectSameOutput(CardRig<TTimbrelBase>& A, CardRig<TTimbrelBase>& B, const Patch& Parameters, const char* Name,
                      Script&& Play)
{
    std::vector<float> out[2];
    int32_t k = 0;
    for (auto* rig : {&A, &B}) {
        Apply(*rig, Parameters);
        Play(*rig, [&](int32_t Blocks) {
            const std::vector<float> b = rig->Render(Blocks);
            out[k].insert(out[k].end(), b.begin(), b.end());
        });
        ++k;
    }
    ASSERT_EQ(out[0].size(), out[1].size()) << Name;
    EXPECT_GT(Energy(out[0]), 0.01) << Name;
    size_t first = 0;
    while (first < out[0].size() && std::memcmp(&out[0][first], &out[1][first], sizeof(float)) == 0)
        ++first;
    EXPECT_EQ(first, out[0].size()) << Name << ": sample " << first;
}

// Timbrel2 renders a voice's two strings side by side with the mix; the card with its strings
// rendered one after the other and crossfaded after them gives the same output bit for bit,
// over patches whose envelopes, filter, LFO depths, legato and voice count differ.
TEST(Timbrel, StringsRenderedTogetherSoundAsOneAfterTheOther)
{
    const struct {
        const char* Name;
        int32_t Voices;
        Patch Parameters;
    } cases[] = {
        {"default", 1, {}},
        {"envelope stages", 3, {{21, 2000}, {23, 3000}, {24, 64}, {56, 200}, {57, 0}, {58, 50}, {62, 600}, {64, -700}}},
        {"filter on", 2, {{43, 1}, {44, 400}, {46, 500}, {48, 2}, {50, 5}}},
        {"no LFO depth", 2, {{63, 0}, {65, 0}, {38, 0}}},
        {"small LFO depth", 2, {{63, 5}, {65, 3}, {38, 2}, {40, 10}}},
        {"strings apart", 4, {{71, 0}, {79, 500}, {72, 1500}, {80, 8}, {70, 300}, {78, -200}, {61, 1000}}},
        {"legato glide", 2, {{13, 1}, {15, 2000}}},
    };
    for (const auto& c : cases) {
        CardRig<TTimbrelBase> together(kTimbrel2, c.Voices), apart(kTimbrel2, c.Voices);
        apart.Card->StringsTogether = false;
        ExpectSameOutput(together, apart, c.Parameters, c.Name, [](auto& Rig, auto&& Play) {
            Rig.On(57, 100);
            Play(120);
            Rig.On(64, 80);
            Play(60);
            Rig.Off(57);
            Play(40);
            Rig.Off(64);
            Play(600);
        });
    }
}

// A patch, changed in the middle of a note and again as a second note starts; the notes end
// one after the other, the voices die to silence and a third note plucks.
struct ChangeCase {
    const char* Name;
    const char* Library;
    int32_t Voices, Rate;
    Patch Parameters, MidNote, Later;
    float C70 = 0.0f; // controller 70 from the first change to the first note's end, when not 0
};

template <class Play> void PlayChanges(CardRig<TTimbrelBase>& Rig, Play&& Blocks, const ChangeCase& C)
{
    Rig.On(57, 100);
    Blocks(100);
    Apply(Rig, C.MidNote);
    if (C.C70 != 0.0f) Rig.Card->ControllerState.Raw[70] = C.C70;
    Blocks(50);
    Apply(Rig, C.Later);
    Rig.On(64, 80);
    Blocks(40);
    Rig.Off(57);
    if (C.C70 != 0.0f) Rig.Card->ControllerState.Raw[70] = 0.0f;
    Blocks(60);
    Rig.Off(64);
    Blocks(1500);
    Rig.On(60, 127);
    Blocks(80);
}

// A lone voice goes through its filter, its gain and the DC blocker in one loop; the card that
// runs them one after the other gives the same output bit for bit, over patches whose filter,
// distortion, envelopes, rate and voice count differ, with pitch and filter changes mid-note,
// a second voice coming and going and the voice dying to silence and plucked again.
TEST(Timbrel, LoneVoiceThroughDCBlockerSoundsAsSeparatePasses)
{
    const ChangeCase cases[] = {
        {"default", kTimbrel2, 1, 44100, {}, {{66, 7}}},
        {"one string", kTimbrel, 1, 44100, {}, {{63, -5}}},
        {"high-pass", kTimbrel2, 2, 44100, {{43, 1}, {44, 300}, {46, 700}}, {{74, 12}}},
        {"low-pass filter type change", kTimbrel2, 2, 44100, {{44, 350}, {46, 400}}, {{43, 7}}},
        {"resonant type", kTimbrel2, 1, 48000, {{43, 9}, {44, 450}, {46, 800}}, {{44, 700}}},
        {"distortion both sides", kTimbrel2, 2, 44100, {{48, 2}, {49, 1200}, {50, 5}, {51, 900}}, {{50, 0}}},
        {"envelope stages",
         kTimbrel2,
         3,
         96000,
         {{21, 2000}, {23, 3000}, {24, 64}, {54, -3000}, {56, 200}, {57, 0}, {58, -2000}, {62, 600}},
         {{66, -12}}},
        {"muted and back", kTimbrel2, 1, 44100, {{50, 5}}, {{51, 0}}, {{51, 1000}}},
        {"modulated volume and mix", kTimbrel2, 2, 44100, {{40, 800}, {38, 5}, {63, 900}, {61, 200}}, {{61, 900}}},
    };
    for (const auto& c : cases)
        for (const bool flush : {false, true}) {
            // The engine renders with denormals flushed: tails then reach exact zeros.
            std::optional<plat::DenormalsOffGuard> denormals;
            if (flush) denormals.emplace();
            CardRig<TTimbrelBase> fused(c.Library, c.Voices, c.Rate), apart(c.Library, c.Voices, c.Rate);
            apart.Card->VoiceThroughDCBlock = false;
            ExpectSameOutput(fused, apart, c.Parameters, c.Name,
                             [&](auto& Rig, auto&& Play) { PlayChanges(Rig, Play, c); });
        }
}

// The render keeps from block to block what did not change (a voice filter's kind, the cutoff's
// frequency) and only moves an LFO nothing hears; the card that works them out at every block
// gives the same output bit for bit, over filter kinds and their changes, a moving cutoff,
// envelope stages, distortion, LFO depths and controller 70 coming and going, pitch changes,
// notes ending while others sound and voices dying to silence and plucked again.
TEST(Timbrel, KeptBlockWorkSoundsAsWorkedOutEachBlock)
{
    const ChangeCase cases[] = {
        {"default", kTimbrel2, 1, 44100, {}, {{66, 7}}, {}},
        {"filter off and back", kTimbrel2, 1, 44100, {{43, 50}, {44, 600}}, {{43, 38}}, {{43, 50}}},
        {"low-pass to high-pass", kTimbrel2, 2, 44100, {{44, 350}, {46, 400}}, {{43, 1}}, {{43, 0}}},
        {"moving cutoff", kTimbrel2, 2, 48000, {{29, 700}, {23, 3000}, {44, 400}}, {{44, 800}}, {{29, 0}}},
        {"envelope stages",
         kTimbrel2,
         3,
         44100,
         {{21, 2000}, {23, 3000}, {24, 64}, {54, -3000}, {56, 200}, {57, 0}, {58, -2000}},
         {{74, -12}},
         {}},
        {"distortion", kTimbrel2, 2, 44100, {{48, 2}, {49, 1200}, {50, 5}}, {{50, 0}}, {{48, 0}}},
        {"LFO heard, unheard and heard again", kTimbrel2, 1, 44100, {{38, 8}}, {{38, 0}}, {{65, 500}}},
        {"LFO on volume and cutoff", kTimbrel2, 2, 44100, {{40, 600}, {39, 300}}, {{39, 0}}, {{40, 0}}},
        {"LFO on the mix, with controller 70", kTimbrel2, 2, 44100, {{61, 300}, {74, 12}}, {}, {{63, 400}}, 0.5f},
        {"one string detuned by the LFO", kTimbrel, 2, 44100, {{62, 400}}, {{62, 0}}, {{40, 300}}, 0.3f},
    };
    for (const auto& c : cases) {
        CardRig<TTimbrelBase> kept(c.Library, c.Voices, c.Rate), worked(c.Library, c.Voices, c.Rate);
        worked.Card->Render.KeepsBlockWork = false;
        ExpectSameOutput(kept, worked, c.Parameters, c.Name,
                         [&](auto& Rig, auto&& Play) { PlayChanges(Rig, Play, c); });
    }
}

TEST(Timbrel, RunningNoteKeepsItsExcitation)
{
    CardRig<TTimbrelBase> a(kTimbrel, 1), b(kTimbrel, 1);
    a.On(50);
    b.On(50);
    a.Render(10);
    b.Render(10);
    b.Card->SetParameter(65, 6.0f);   // sine instead of noise
    b.Card->SetParameter(70, 600.0f); // another frequency
    EXPECT_EQ(a.Render(50), b.Render(50));
    a.Off(50);
    b.Off(50);
    a.Render(2000);
    b.Render(2000);
    // The next pluck takes them.
    a.On(50);
    b.On(50);
    EXPECT_NE(a.Render(10), b.Render(10));
}

TEST(Timbrel, NoRandomizeEntries)
{
    for (const char* lib : {kTimbrel, kTimbrel2}) {
        CardRig<TTimbrelBase> rig(lib);
        EXPECT_EQ(rig.Card->RandomizeMenuFlags, 0u) << lib;
    }
}

TEST(Timbrel, OlderProgramsAndControllers)
{
    const struct {
        const char* Library;
        int32_t Version;
        std::vector<int32_t> Reset, Kept;
    } cases[] = {
        {kTimbrel, 11, {71, 72, 76, 79}, {70}},
        {kTimbrel, 26, {76}, {71, 72, 79}},
        {kTimbrel2, 18, {84, 88, 91}, {82, 83}},
        {kTimbrel2, 11, {82, 83, 84}, {81}},
    };
    for (const auto& c : cases)
        mono_test::ExpectUpgrade(c.Library, c.Version, c.Reset, c.Kept);
    CardRig<TTimbrelBase> rig(kTimbrel2);
    rig.Card->ResetControllerMapToDefaults();
    std::vector<int32_t> mapped;
    for (int32_t n = 0; n < 64; ++n)
        if (TParamCtrl* m = rig.Card->CtrlMap->GetMapping(cards::kKindNRPN, n, 0)) mapped.push_back(m->Target);
    const std::vector<int32_t> want = {15, 21, 23, 24, 25, 29, 35, 36, 38, 39, 40, 44, 45, 46,
                                       61, 62, 63, 64, 65, 70, 71, 72, 73, 78, 79, 80, 81};
    EXPECT_EQ(mapped, want);
}

} // namespace
