// The instrument cards' randomize operations on a card with one oscillator, one envelope and
// one eight-stage envelope block.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <functional>
#include <set>

#include "foundation/conversions.h"
#include "plugins/dsp_plugin_x.h"
#include "plugins/param_info.h"

namespace {

// The indices start after the parameters of the base class. Their order matters: the loops below
// run from kAmp to kFine and from kAttack to kRelease, and kAfterBlock doubles as the parameter
// count.
enum : int32_t {
    kAmp = cards::kFirstOwnParameter,
    kPan,
    kWave,
    kBank,
    kCoarse,
    kFine,
    kAttack,
    kDecay,
    kSustain,
    kRelease,
    kBlock, // 15 parameters
    kAfterBlock = kBlock + 15,
};

// An instrument that holds parameters for the randomize calls to write. The constructor sets the
// count, and DeclareParameters then fills the descriptors from kAmp on, after the base class has
// declared its own.
class RandomCard : public TDSPPLuginX {
public:
    RandomCard()
    {
        EffectName = "Random Test";
        Kind = cards::kKindInstrument;
        SetUniqueId('t', 'R', 'n', 'd');
        SetParameterCount(kAfterBlock);
    }
    void DeclareParameters() override
    {
        TDSPPLuginX::DeclareParameters();
        // Descriptors that are already declared are left as they are.
        if (ParamInfos->Declared) return;
        auto real = [&](int32_t i, const char* name, float lo, float hi, int32_t def) {
            InitParamInfoReal(0, ParamInfos->Items[size_t(i)], name, 1, def, int32_t(lo), int32_t(hi), lo, hi, 0, 0,
                              name);
        };
        // The defaults of these parameters lie outside what the checks accept, so an untouched one
        // shows up: wave 127 is above 119, bank 9 matches none of the expected banks, and coarse
        // 40 is beyond 24.
        real(kAmp, "Amp", 0, 1020, 500);
        real(kPan, "Pan", 0, 1, 0);
        real(kWave, "Wave", 0, 127, 127);
        real(kBank, "Bank", 0, 9, 9);
        real(kCoarse, "Coarse", -48, 48, 40);
        real(kFine, "Fine", 0, 1, 0);
        for (int32_t i = kAttack; i <= kRelease; ++i)
            real(i, "Env", 0, 1, 0);
        for (int32_t i = kBlock; i < kAfterBlock; ++i)
            real(i, "Stage", -13160, 8000, 5000);
        // Entry 6 of the block is a level in 0..1, not a time. This has to follow the loop, which
        // would otherwise overwrite it with the stage range.
        real(kBlock + 6, "Sustain", 0, 1, 0);
    }
};

// Draws handed out in order; a test fails when the code asks for more or fewer.
class ScriptedSource : public TRandomSource {
public:
    explicit ScriptedSource(std::deque<float> Draws) : draws(std::move(Draws)) {}
    float Real() override
    {
        // Running out is recorded as a failure and answered with 0, since front() on an empty
        // deque is undefined. The test then carries on to its other checks.
        if (draws.empty()) {
            ADD_FAILURE() << "more draws than scripted";
            return 0;
        }
        const float r = draws.front();
        draws.pop_front();
        return r;
    }
    // Public so that a test can check it is empty afterwards, which catches code that draws too
    // few.
    std::deque<float> draws;
};

// With a chance of 1 these steps go ahead on ordinary draws, so a case sees their results on each
// seed. Its Setup can lower them again.
TRandomizeSettings AllChances()
{
    TRandomizeSettings s;
    s.AmpChance = s.PanChance = s.CoarseChance = s.FineChance = s.WaveChance = 1;
    s.ModulatorDelayChance = s.SecondDecayChance = s.SecondAttackChance = 1;
    return s;
}

float Timecents(float Ms) { return MsToTimecents(Ms); }

// One row of the table. Setup edits the settings, Call runs the operation on a fresh card, and
// Landed names the range the result fell in. The labels seen must equal MustSee exactly, so an
// unreached range fails as much as an unexpected one.
struct Case {
    const char* Name;
    std::function<void(TRandomizeSettings&)> Setup;
    std::function<void(RandomCard&, const TRandomizeSettings&)> Call;
    // Checks one run; returns a label of the range it landed in ("" when none fits).
    std::function<std::string(RandomCard&)> Landed;
    std::set<std::string> MustSee; // every label seeded runs must reach
};

// Passes no source, so the draws come from the process-wide generator that the test seeds.
void Oscillator(RandomCard& c, const TRandomizeSettings& s)
{
    c.RandomizeOscillator(kAmp, kPan, kWave, kBank, kCoarse, kFine, s);
}

bool Whole(float v) { return std::fabs(v - std::round(v)) < 1e-3f; }

// Bank b with a whole wave in lo..hi.
std::string BankWave(RandomCard& c, int b, int lo, int hi)
{
    const float w = c.GetParameter(kWave);
    const float bank = c.GetParameter(kBank);
    // The label repeats the range asked for, such as "1:0..9", and a miss gives an empty string.
    // Cases can therefore join several calls with +: their ranges do not overlap, so at most one
    // part is filled.
    if (std::fabs(bank - float(b)) < 1e-3f && Whole(w) && w > float(lo) - 0.01f && w < float(hi) + 0.01f)
        return std::to_string(b) + ":" + std::to_string(lo) + ".." + std::to_string(hi);
    return "";
}

TEST(CardRandomize, EdgeCasesOverSeededDraws)
{
    const std::vector<Case> cases{
        {"category -1 touches nothing",
         [](TRandomizeSettings& s) { s.OscCategory = -1; },
         Oscillator,
         [](RandomCard& c) {
             // Compares the normalized values exactly: category -1 must write nothing even though
             // the chances are at 1.
             for (int32_t i = kAmp; i <= kFine; ++i)
                 if (c.GetParameterNormalized(i) != c.ParamInfo(i).DefaultValue) return std::string();
             return std::string("same");
         },
         {"same"}},
        {"bass base column",
         [](TRandomizeSettings& s) {
             s.OscCategory = 1;
             // Variety 0 keeps the draw in the category's base column, here bank 1, waves 0..9.
             s.Variety = 0;
         },
         Oscillator,
         [](RandomCard& c) { return BankWave(c, 1, 0, 9); },
         {"1:0..9"}},
        {"string base column",
         [](TRandomizeSettings& s) {
             s.OscCategory = 3;
             s.Variety = 0;
         },
         Oscillator,
         [](RandomCard& c) { return BankWave(c, 2, 11, 17); },
         {"2:11..17"}},
        {"bass variety column",
         [](TRandomizeSettings& s) {
             s.OscCategory = 1;
             // Variety 1 opens the second column, which for this category holds the base range
             // again as well as waves 81..90.
             s.Variety = 1;
         },
         Oscillator,
         [](RandomCard& c) { return BankWave(c, 1, 0, 9) + BankWave(c, 1, 81, 90); },
         {"1:0..9", "1:81..90"}},
        {"synth variety column",
         [](TRandomizeSettings& s) {
             s.OscCategory = 2;
             s.Variety = 1;
         },
         Oscillator,
         [](RandomCard& c) {
             // Five separate ranges of bank 1; the seeds together must reach each of them.
             return BankWave(c, 1, 41, 60) + BankWave(c, 1, 81, 90) + BankWave(c, 1, 10, 18) + BankWave(c, 1, 0, 9) +
                    BankWave(c, 1, 19, 38);
         },
         {"1:41..60", "1:81..90", "1:10..18", "1:0..9", "1:19..38"}},
        {"string variety column",
         [](TRandomizeSettings& s) {
             s.OscCategory = 3;
             s.Variety = 1;
         },
         Oscillator,
         [](RandomCard& c) { return BankWave(c, 2, 11, 17) + BankWave(c, 1, 19, 30); },
         {"2:11..17", "1:19..30"}},
        {"no bank parameter, no given wave",
         [](TRandomizeSettings& s) { s.OscCategory = 6; },
         [](RandomCard& c, const TRandomizeSettings& s) {
             // An index of -1 stands for a parameter the card does not have. The wave is still
             // drawn, and the bank must keep its default of 9.
             c.RandomizeOscillator(kAmp, kPan, kWave, -1, kCoarse, kFine, s);
         },
         [](RandomCard& c) {
             const float w = c.GetParameter(kWave);
             if (c.GetParameter(kBank) != 9 || w < 0 || w >= 120) return std::string();
             // Waves 0..119 are split at 60, and both halves must turn up. This shows the draw
             // covers the range and does not stick to one end.
             return std::string(w < 60 ? "low" : "high");
         },
         {"low", "high"}},
        {"given bank, no given wave",
         [](TRandomizeSettings& s) {
             s.OscCategory = 1;
             // A given bank replaces the category's columns, so the wave may be any of 0..119 in
             // bank 2.
             s.GivenWaveBank = 2;
         },
         Oscillator,
         [](RandomCard& c) { return BankWave(c, 2, 0, 119); },
         {"2:0..119"}},
        {"given wave, no given bank",
         [](TRandomizeSettings& s) {
             s.OscCategory = 1;
             // A given wave is taken as it is, and without a given bank it goes to bank 0.
             s.GivenWave = 33;
         },
         Oscillator,
         [](RandomCard& c) { return BankWave(c, 0, 33, 33); },
         {"0:33..33"}},
        {"command 30 coarse",
         [](TRandomizeSettings& s) {
             s.OscCategory = 1;
             s.Command = 30;
         },
         Oscillator,
         [](RandomCard& c) {
             const float v = c.GetParameter(kCoarse);
             if (!Whole(v) || v < -24.01f || v > 24.01f) return std::string();
             // Whole semitones from -24 to 24. Requiring a hit within four semitones of either end
             // shows that the full span is in use.
             return std::string(v <= -20 ? "bottom" : v >= 20 ? "top" : "middle");
         },
         {"bottom", "middle", "top"}},
        {"medium block without chances",
         [](TRandomizeSettings& s) {
             s.ModulatorMode = 1;
             s.ModulatorDelayChance = s.SecondDecayChance = s.SecondAttackChance = 0;
         },
         [](RandomCard& c, const TRandomizeSettings& s) { c.RandomizeModulator(kBlock, s); },
         [](RandomCard& c) {
             // With the chances at 0 these entries are not left at their default of 5000 but set
             // to the bottom of their range, -13160.
             for (int32_t i : {0, 3, 4})
                 if (std::fabs(c.GetParameter(kBlock + i) + 13160) > 0.5f) return std::string();
             const float a = c.GetParameter(kBlock + 1);
             for (int32_t i = kBlock + 8; i < kAfterBlock; ++i)
                 if (std::fabs(c.GetParameter(i) - 5000) > 0.5f) return std::string();
             // Entry 1 must lie between 128 and 512 ms, compared in timecents. Entries from 8 on
             // must still hold 5000, so the operation leaves the end of the block alone.
             return std::string(a >= Timecents(128) - 0.5f && a <= Timecents(512) + 0.5f ? "attack" : "");
         },
         {"attack"}},
        {"envelope kind 3 sustain",
         [](TRandomizeSettings& s) { s.EnvelopeKind = 3; },
         [](RandomCard& c, const TRandomizeSettings& s) {
             c.RandomizeEnvelope(kAttack, kDecay, kSustain, kRelease, s);
         },
         [](RandomCard& c) {
             const float v = c.GetParameterNormalized(kSustain);
             // Read as a normalized value, which must lie in 0.1..0.3; the default of 0 would
             // fail.
             return std::string(v >= 0.1f && v <= 0.3f ? "sustain" : "");
         },
         {"sustain"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        std::set<std::string> seen;
        for (uint32_t seed = 1; seed <= 400; ++seed) {
            RandomCard card;
            card.Initialize();
            TRandomizeSettings s = AllChances();
            // Setup runs after AllChances so that a case's own chances win. The seed is set right
            // before the call, which makes a failing run repeatable from the seed in its message.
            k.Setup(s);
            cards::SeedProcessRandom(seed);
            k.Call(card, s);
            const std::string label = k.Landed(card);
            ASSERT_FALSE(label.empty()) << "seed " << seed;
            seen.insert(label);
        }
        // Compares the sets both ways, over 400 seeds.
        EXPECT_EQ(seen, k.MustSee);
    }
}

TEST(CardRandomize, CoarseOfAnOrdinaryCommandIsZeroFiveTimesInSix)
{
    int zero = 0;
    const int runs = 3000;
    for (int i = 0; i < runs; ++i) {
        RandomCard card;
        card.Initialize();
        TRandomizeSettings s = AllChances();
        s.OscCategory = 1;
        s.Command = 28;
        cards::SeedProcessRandom(uint32_t(1000 + i));
        // The other parameters are passed as -1, so coarse is the one parameter to be written.
        card.RandomizeOscillator(-1, -1, -1, -1, kCoarse, -1, s);
        const float v = card.GetParameter(kCoarse);
        ASSERT_TRUE(v == 0 || v == 12 || v == -12) << v;
        zero += v == 0;
    }
    // About 2500 of the 3000 runs should give 0. The standard deviation of the share is near
    // 0.007, so 0.03 leaves room for more than four of them, and the fixed seeds give the same
    // count on each run.
    EXPECT_NEAR(double(zero) / runs, 5.0 / 6.0, 0.03);
}

TEST(CardRandomize, ScriptedDrawsPinTheOrderAndLandInTheCurrentProgramOnly)
{
    RandomCard card;
    card.Initialize();
    // Moves off program 0 so that the writes land in program 3, and program 0 can be checked for
    // untouched defaults at the end.
    card.SetProgram(3);
    TRandomizeSettings s = AllChances();
    s.OscCategory = 2;
    s.Variety = 0.5f;
    s.Command = 29;
    // A chance passes when its draw is below it, so 0.99 passes a chance of 1. A pick scales the
    // draw and cuts it to a whole number: 2.5 / 6 times 6 gives 2. Draws in the middle of a step
    // keep rounding from tipping a pick to its neighbour.
    ScriptedSource source({
        0.99f, 0.5f,          // amp chance, amp 750 + 0.5 * 270
        0.0f, 0.25f,          // pan chance, pan 0.4 + 0.25 * 0.2
        0.0f,                 // wave chance
        0.4f, 2.5f / 6, 0.5f, // variety passes, pick(6) = 2: waves 81..90, the sixth of ten
        0.0f, 5.5f / 12,      // coarse chance, pick(12) = 5: +19
        0.0f, 0.7f, 0.5f,     // fine chance, the wide range, its middle
    });
    card.RandomizeOscillator(kAmp, kPan, kWave, kBank, kCoarse, kFine, s, source);
    EXPECT_TRUE(source.draws.empty());
    EXPECT_NEAR(card.GetParameter(kAmp), 885, 0.01);
    EXPECT_NEAR(card.GetParameterNormalized(kPan), 0.45, 1e-5);
    // The sixth wave of 81..90: 81 + 0.5 * 10 = 86.
    EXPECT_NEAR(card.GetParameter(kWave), 86, 1e-3);
    EXPECT_NEAR(card.GetParameter(kBank), 1, 1e-4);
    EXPECT_NEAR(card.GetParameter(kCoarse), 19, 1e-3);
    EXPECT_NEAR(card.GetParameterNormalized(kFine), 0.5, 1e-5);
    for (int32_t i = kAmp; i <= kFine; ++i)
        EXPECT_EQ(card.GetProgramParameterNormalized(0, i), card.ParamInfo(i).DefaultValue) << i;

    // A failed chance draws no value and writes nothing.
    ScriptedSource none({0.99f, 0.99f, 0.99f, 0.99f, 0.99f});
    // Each draw of 0.99 now fails its chance of 0.5. Five draws for five chances means that a
    // value drawn after a failed chance would run the script dry.
    s.AmpChance = s.PanChance = s.WaveChance = s.CoarseChance = s.FineChance = 0.5f;
    card.RandomizeOscillator(kAmp, kPan, kWave, kBank, kCoarse, kFine, s, none);
    EXPECT_TRUE(none.draws.empty());
    // Still the 885 of the first call, so the failed chance left the parameter alone.
    EXPECT_NEAR(card.GetParameter(kAmp), 885, 0.01);
}

} // namespace
