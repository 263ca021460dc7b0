/*
 * Checks the EFM1, EFM2 and EFM3 cards from the outside through their parameters and from the
 * inside through the engine in their voices. Most tests build a CardRig for a library name, set
 * parameters, and then read the engine's fields, the rendered sound or the display texts. EngineOf
 * is the link between a voice and its engine, and it picks the voice type from the card's layout.
 * Sound is judged by helpers that compare it with expected tones or with a separate model, and
 * those tests are guarded by MONO_NEED_SCIPY.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <vector>

#include "cards/mono/efm_cards.h"
#include "dsp/param_name_tables.h"
#include "foundation/conversions.h"
#include "support/card_rig.h"
#include "support/mono_checks.h"

namespace {

using mono::TEFMCard;
using mono_test::CardRig;

constexpr const char* kEFM3 = "SPEFM3_VER1XYZ.DLL";
constexpr const char* kEFM2 = "SPEFM2_VER1XYZ.DLL";
constexpr const char* kEFM1 = "SPEFM1_VER1XYZ.DLL";

// The casts are unchecked, so V has to be a voice of this very Card. Routing is tested before the
// modulator count: a card with routing is taken as FM3 whatever its count, and what is neither
// that nor a two-modulator card is taken as FM1. The reference lives only as long as the voice.
TDSPFMXBAse& EngineOf(TVORNVoice& V, const TEFMCard& Card)
{
    if (Card.Layout.Routing) return static_cast<TDSPMonoVoiceFM3&>(V).FMX;
    if (Card.Layout.Modulators == 2) return static_cast<TDSPMonoVoiceFM2&>(V).FMX;
    return static_cast<TDSPMonoVoiceFM1&>(V).FMX;
}

// Reads the engine straight after SetParameter, with no note and no block between, so the card has
// to hand a new level to its voices at once. The matrix cases also pin which parameter feeds which
// entry: 70 goes to entry 4 and 76 to entry 1.
TEST(EFMCards, LevelsBecomeSignedGains)
{
    using Field = float (*)(TDSPFMXBAse&);
    const struct {
        const char* Library;
        int32_t Index;
        Field Get;
        float Scale; // the gain's factor in the engine
    } cases[] = {
        {kEFM3, 68, [](TDSPFMXBAse& e) { return e.OutputLevel; }, 1},
        {kEFM3, 75, [](TDSPFMXBAse& e) { return e.OpLevel[0]; }, 1},
        {kEFM3, 89, [](TDSPFMXBAse& e) { return e.OpLevel[2]; }, 1},
        {kEFM3, 69, [](TDSPFMXBAse& e) { return static_cast<TDSPFMX&>(e).Matrix[0]; }, 1},
        {kEFM3, 70, [](TDSPFMXBAse& e) { return static_cast<TDSPFMX&>(e).Matrix[4]; }, 1},
        {kEFM3, 76, [](TDSPFMXBAse& e) { return static_cast<TDSPFMX&>(e).Matrix[1]; }, 1},
        {kEFM3, 86, [](TDSPFMXBAse& e) { return static_cast<TDSPFMX&>(e).Matrix[14]; }, 1},
        {kEFM3, 93, [](TDSPFMXBAse& e) { return static_cast<TDSPFMX&>(e).Matrix[15]; }, 1},
        {kEFM3, 113, [](TDSPFMXBAse& e) { return e.OpEnvToLevel[1]; }, 1},
        {kEFM3, 124, [](TDSPFMXBAse& e) { return e.OpEnvToPitch[2]; }, 24},
        {kEFM2, 76, [](TDSPFMXBAse& e) { return e.OpLevel[1]; }, 1},
        {kEFM2, 95, [](TDSPFMXBAse& e) { return e.OpEnvToLevel[1]; }, 1},
        {kEFM1, 72, [](TDSPFMXBAse& e) { return e.OpLevel[0]; }, 1},
        {kEFM1, 82, [](TDSPFMXBAse& e) { return e.OpEnvToPitch[0]; }, 24},
    };
    for (const auto& c : cases) {
        CardRig<TEFMCard> rig(c.Library);
        TDSPFMXBAse& e = EngineOf(*rig.Card->Voices[0], *rig.Card);
        for (float v : {0.0f, 1000.0f, -1000.0f, 500.0f, -500.0f}) {
            rig.Card->SetParameter(c.Index, v);
            // The sign is taken off before the level curve and put back afterwards, so 500 and
            // -500 give gains of equal size. For index 124 at -500 the result is -24 *
            // LevelToLin(0.5). Zero is a case of its own and must give no gain.
            const float want = v == 0 ? 0.0f : std::copysign(LevelToLin(std::fabs(v) / 1000.0f), v) * c.Scale;
            EXPECT_NEAR(c.Get(e), want, 1e-5f) << c.Library << " " << c.Index << " " << v;
        }
    }
}

// With a strong envelope and a fast LFO running, the offset must still be exactly 0 while no depth
// lets them through. A tiny leak would fail, since the comparison has no tolerance.
TEST(EFMCards, ZeroModFMDepthsKeepModOffsetZero)
{
    for (const char* lib : {kEFM3, kEFM2, kEFM1}) {
        CardRig<TEFMCard> rig(lib);
        rig.Card->SetParameter(24, 127.0f);  // the modulation envelope holds at its peak
        rig.Card->SetParameter(35, 1400.0f); // a fast LFO
        rig.On(60);
        auto& v = rig.Card->Voices;
        for (int b = 0; b < 100; ++b) {
            rig.Render(1);
            for (auto& x : v) {
                // Voice slots may be null, and a free voice is not being updated for a note, so
                // both are passed over.
                if (x && x->State != kVoiceFree) {
                    ASSERT_EQ(EngineOf(*x, *rig.Card).ModOffset, 0.0f) << lib << " " << b;
                }
            }
        }
        // Any one depth moves it.
        rig.Card->SetParameter(mono::kEFMVolEnvToModFM, 1000.0f);
        // The new depth is looked for in the engine after one more block.
        rig.Render(1);
        EXPECT_GT(EngineOf(rig.Sounding<TVORNVoice>(), *rig.Card).ModOffset, 0.5f) << lib;
    }
}

// In the first case 880 Hz gives 220 + 880 = 1100 and 880 - 220 = 660; in the second 55 Hz gives
// 275 and 165. The entries with "!" are tones of the opposite case, plus 440, which is 220 + 220
// and would show a modulator that had not moved.
TEST(EFMCards, EnvelopeToPitchMovesTheModulatorTwoOctaves)
{
    MONO_NEED_SCIPY();
    // Carrier 220 Hz; modulator 1 alone, held at its envelope's peak: the sidebands sit at
    // 220 +- its frequency, 880 Hz two octaves up, 55 Hz two octaves down.
    const struct {
        float ToPitch;
        std::vector<std::string> Tones;
    } cases[] = {{1000, {"1100", "660", "!275", "!440"}}, {-1000, {"275", "165", "!1100", "!440"}}};
    for (const auto& c : cases) {
        CardRig<TEFMCard> rig(kEFM3, 1);
        TEFMCard& card = *rig.Card;
        card.SetParameter(100, 127.0f); // Mod1EnvSustain
        card.SetParameter(113, 0.0f);   // Mod2EnvToModFM
        card.SetParameter(123, 0.0f);   // Mod3EnvToModFM
        card.SetParameter(104, c.ToPitch);
        rig.On(57);
        const auto left = mono_test::Left(rig.Render(1000));
        std::vector<std::string> args = {"tones", "44100", "8820", "0.02"};
        args.insert(args.end(), c.Tones.begin(), c.Tones.end());
        std::string report;
        EXPECT_TRUE(mono_test::SpectrumCheck(left, args, report)) << c.ToPitch << "\n" << report;
    }
}

// The carrier's parameters 66 to 68 are compared with their first values after each of five seeds.
// One difference is enough, so a draw that happens to repeat a value does not matter.
TEST(EFMCards, EFM2RandomizeKeepsTheCarrier)
{
    for (const char* lib : {kEFM3, kEFM2, kEFM1}) {
        CardRig<TEFMCard> rig(lib);
        TEFMCard& card = *rig.Card;
        const float before[] = {card.GetParameter(66), card.GetParameter(67), card.GetParameter(68)};
        bool changed = false;
        for (uint64_t seed = 1; seed <= 5; ++seed) {
            card.SetRandomSeed(seed);
            TRandomizeSettings s;
            s.Command = 0; // "Instr1"
            card.Randomize(s);
            for (int i = 0; i < 3; ++i)
                changed |= card.GetParameter(66 + i) != before[i];
        }
        // False is expected only for the card with two modulators and no routing; on the other two
        // cards the carrier has to move.
        EXPECT_EQ(changed, !card.Layout.Routing && card.Layout.Modulators == 2 ? false : true) << lib;
    }
}

// One seed drives both commands, the second going on from where the first left the generator. Over
// 60 seeds the depth has to show both signs.
TEST(EFMCards, FMMRandomizeRanges)
{
    for (const char* lib : {kEFM3, kEFM2}) {
        CardRig<TEFMCard> rig(lib);
        TEFMCard& card = *rig.Card;
        std::set<int32_t> modes;
        bool negative = false, positive = false;
        for (uint64_t seed = 1; seed <= 60; ++seed) {
            // Mode 9 is put back for every seed. The first command must leave it alone, and since
            // 9 lies outside 0 to 5, the mode set at the end shows that the second command has
            // drawn a new one each time.
            card.SetParameter(mono::kEFMMode, 9.0f);
            card.SetRandomSeed(seed);
            TRandomizeSettings s;
            s.Command = 38; // "FM-M"
            card.Randomize(s);
            const int32_t m = card.GetParameterInt(mono::kEFMMasterModFM);
            EXPECT_GE(std::abs(m), 958) << lib;
            EXPECT_LE(std::abs(m), 1100) << lib;
            negative |= m < 0;
            positive |= m > 0;
            EXPECT_EQ(card.GetParameterInt(mono::kEFMMode), 9) << lib;

            s.Command = 39; // "FM-M2"
            card.Randomize(s);
            EXPECT_LE(std::abs(card.GetParameterInt(mono::kEFMMasterModFM)), 1159) << lib;
            modes.insert(card.GetParameterInt(mono::kEFMMode));
        }
        EXPECT_TRUE(negative && positive) << lib;
        EXPECT_EQ(modes, (std::set<int32_t>{0, 1, 2, 3, 4, 5})) << lib;
    }
}

// One block of an Algo mode against an independent model of the routing matrix.
TEST(EFMCards, AlgoModeFollowsTheMatrixModel)
{
    MONO_NEED_SCIPY();
    CardRig<mono::TEFM3> rig(kEFM3, 1);
    mono::TEFM3& card = *rig.Card;
    card.SetParameter(mono::kEFMMode, 6.0f); // "Algo1+"
    card.SetParameter(mono::kEFMMasterModFM, 700.0f);
    // Row s is the source and column d the destination. Entry 4 * 1 + 0 is 1000 and goes to
    // parameter 70; entry 4 * 2 + 3 is 900 and goes to 76 + 14 + 2 = 92. Signs, sizes and zeros
    // are mixed so that swapped rows and columns would give a different sound.
    const int32_t routes[16] = {-300, 900, 0, 400, 1000, 200, 800, 0, 700, 0, -600, 900, 500, 300, 0, 650};
    // Parameter of entry 4 s + d: carrier sources 69..72 (d = 0), then 76 + 7 (d - 1) + s.
    for (int32_t s = 0; s < 4; ++s)
        for (int32_t d = 0; d < 4; ++d)
            card.SetParameter(d == 0 ? 69 + s : 76 + 7 * (d - 1) + s, float(routes[4 * s + d]));
    for (int32_t k : {75, 82, 89})
        card.SetParameter(k, 800.0f);
    card.SetParameter(80, 7.0f);
    card.SetParameter(87, -12.0f);
    rig.On(57);
    rig.Render(30);
    auto& e = rig.Sounding<TDSPMonoVoiceFM3>().FMX;
    // The model reads this list by position, so the order of the pushes below must not change.
    std::vector<double> state = {double(e.Info->BlockLength), e.OutputLevel, e.Depth};
    for (int32_t r : routes)
        state.push_back(r);
    state.push_back(e.CarrierPhase);
    state.push_back(e.CarrierIncrement);
    // Copied before the next block, because rendering moves the phases, depths, outputs and
    // feedback on, and the model needs them as they were at its start.
    const auto phases = std::vector<float>(e.OpPhase, e.OpPhase + 3);
    const auto depths = std::vector<float>(e.OpDepth, e.OpDepth + 3);
    const auto outputs = std::vector<float>(e.OpOutput, e.OpOutput + 3);
    const float feedback = e.Feedback;
    // The render of the next block; the card gives the same pitches and depth again.
    card.Process();
    const std::vector<float> block(e.OutputBlock, e.OutputBlock + e.Info->BlockLength);
    for (int k = 0; k < 3; ++k) {
        // Each operator gives four numbers: its phase at the start, its increment, and its depth
        // before and after the block. The two depths are the ends of the ramp that the engine runs
        // across the block.
        state.push_back(phases[size_t(k)]);
        state.push_back(e.OpIncrement[k]);
        state.push_back(depths[size_t(k)]);
        state.push_back(e.OpDepth[k]);
    }
    for (float o : outputs)
        state.push_back(o);
    state.push_back(feedback);

    std::string report;
    EXPECT_TRUE(mono_test::ModelCheck("fm_matrix_model.py", state, block, report)) << report;
}

// A value beyond the last mode must give an empty text: 12 on EFM3, 6 on EFM1. The call still
// returns true then.
TEST(EFMCards, DisplayTexts)
{
    const struct {
        const char* Library;
        int32_t Index;
        float Value;
        const char* Text;
    } cases[] = {
        {kEFM3, 65, 0, "Fixed1+"}, {kEFM3, 65, 6, "Algo1+"}, {kEFM3, 65, 11, "Algo3*"}, {kEFM3, 65, 12, ""},
        {kEFM3, 65, 48, ""},       {kEFM2, 65, 0, "Mode1+"}, {kEFM2, 65, 5, "Mode3*"},  {kEFM1, 65, 6, ""},
        {kEFM3, 95, 1, "DBScale"}, {kEFM2, 87, 4, "x4"},     {kEFM1, 73, 0, "Linear"},  {kEFM2, 69, 6, "Sine"},
        {kEFM1, 69, 28, "Noise"},
    };
    for (const auto& c : cases) {
        CardRig<TEFMCard> rig(c.Library);
        // Starts as "?" so that an expected empty text shows the call has written it.
        std::string text = "?";
        EXPECT_TRUE(rig.Card->GetParameterDisplay(2, c.Index, text, c.Value));
        EXPECT_EQ(text, c.Text) << c.Library << " " << c.Index << " " << c.Value;
    }
    // A request that names no parameter.
    for (auto [lib, text] : {std::pair{kEFM3, "Unknown"}, std::pair{kEFM2, "0.25"}, std::pair{kEFM1, "0.25"}}) {
        CardRig<TEFMCard> rig(lib);
        std::string got;
        // EFM3 answers such an index with a fixed word, the other two with the value itself as
        // text.
        rig.Card->GetParameterDisplay(2, 5000, got, 0.25f);
        EXPECT_EQ(got, text) << lib;
    }
}

// Parameter 97 chooses the bank for the wave of parameter 69 but not for 73. An index that is no
// wave parameter, such as 70, gets a fixed text.
TEST(EFMCards, WaveNamesFollowTheBank)
{
    CardRig<TEFMCard> rig(kEFM2);
    TEFMCard& card = *rig.Card;
    EXPECT_EQ(card.GetWaveParameterDisplay(69, 6), "Sine");
    EXPECT_EQ(card.GetWaveParameterDisplay(70, 6), "Undefined!");
    card.SetParameter(97, 2.0f);
    // The display text is cut to 20 characters, so the bank's name is cut the same way before
    // comparing.
    EXPECT_EQ(card.GetWaveParameterDisplay(69, 3), std::string(WaveListItemName(2, 3)).substr(0, 20));
    EXPECT_EQ(card.GetWaveParameterDisplay(73, 6), "Sine"); // Osc3Bank stays 0
    // The bank change raises this flag, and the next block takes it down again.
    EXPECT_TRUE(card.WaveControlsPending.load());
    rig.Render(1);
    EXPECT_FALSE(card.WaveControlsPending.load());
}

// A program of an older version must get the listed Reset parameters at their defaults and keep
// the rest it brought. The pairs mark the borders: on EFM3 a version 18 program loses 125 to 132
// but keeps 124, version 26 loses only 129, and version 27 loses nothing.
TEST(EFMCards, OlderProgramsGetLaterSettingsAtTheirDefaults)
{
    const struct {
        const char* Library;
        int32_t Version;
        std::vector<int32_t> Reset;
        std::vector<int32_t> Kept;
    } cases[] = {
        {kEFM3, 18, {125, 126, 127, 128, 129, 130, 131, 132}, {124, 65}},
        {kEFM3, 26, {129}, {125, 132}},
        {kEFM3, 27, {}, {129}},
        {kEFM2, 11, {97, 98, 99, 103, 106}, {96}},
        {kEFM2, 18, {99, 106}, {97, 98}},
        {kEFM1, 11, {83, 84, 91}, {82}},
        {kEFM1, 26, {88}, {83, 84}},
    };
    for (const auto& c : cases)
        mono_test::ExpectUpgrade(c.Library, c.Version, c.Reset, c.Kept);
}

// The targets are collected by rising NRPN number, so their order counts: first the 14 shared
// ones, then the card's own. That makes 31 for EFM1 and 51 for EFM3, both within the 64 numbers
// scanned.
TEST(EFMCards, ControllersMapInOrder)
{
    const struct {
        const char* Library;
        std::vector<int32_t> Own;
    } cases[] = {
        {kEFM1, {61, 62, 63, 64, 66, 67, 68, 70, 71, 72, 75, 77, 78, 79, 80, 81, 82}},
        {kEFM3, {61,  62,  64,  69,  70,  71,  72,  73,  74,  75,  80,  81,  82,  87,  88,  89,  97,  99, 100,
                 101, 102, 103, 104, 107, 109, 110, 111, 112, 113, 114, 117, 119, 120, 121, 122, 123, 124}},
    };
    const std::vector<int32_t> base = {15, 21, 23, 24, 25, 29, 35, 36, 38, 39, 40, 44, 45, 46};
    for (const auto& c : cases) {
        CardRig<TEFMCard> rig(c.Library);
        rig.Card->ResetControllerMapToDefaults();
        std::vector<int32_t> mapped;
        // Numbers without a mapping are skipped, so the comparison is about the order of the
        // targets and not about the exact number each one has.
        for (int32_t n = 0; n < 64; ++n)
            if (TParamCtrl* m = rig.Card->CtrlMap->GetMapping(cards::kKindNRPN, n, 0)) mapped.push_back(m->Target);
        std::vector<int32_t> want = base;
        want.insert(want.end(), c.Own.begin(), c.Own.end());
        EXPECT_EQ(mapped, want) << c.Library;
    }
}

} // namespace
