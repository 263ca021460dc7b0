/*
 * Runs seeded randomization on four synth cards and compares their normalized parameter values
 * before and after. Cases() pairs a card's factory with parameter indexes written out by hand,
 * Make() builds and initializes a fresh card, and Randomized() builds, seeds, draws and reads in
 * that order, so two runs compare as plain vectors. Seeding has to come before Randomize, because
 * the draw starts from the state the seed sets. The last test checks the card descriptions instead
 * and draws nothing.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "cards/zrp/cobalt_fm_card.h"
#include "cards/zrp/grendel_card.h"
#include "cards/zrp/sablet_card.h"
#include "cards/zrp/vurorar_card.h"
#include "cards/zrp/zrp_family.h"

namespace {

using namespace zrp;

// An index of -1 in Oscs marks a parameter the card lacks, as with Sablet's fourth entry.
// FirstOscEnv is the first parameter of the first oscillator envelope, and OscEnvs tells how many
// such envelopes follow.
struct CardCase {
    const char* Name;
    TDSPPLuginX** (*Factory)();
    std::function<void(TDSPPLuginX&, uint32_t)> Seed;
    std::vector<OscRandomIndexes> Oscs;
    int32_t FirstOscEnv, OscEnvs;
};

// The cast is unchecked, so C has to be the class that the factory in the same row creates.
template <class C> std::function<void(TDSPPLuginX&, uint32_t)> Seeder()
{
    return [](TDSPPLuginX& Card, uint32_t Seed) { static_cast<C&>(Card).SetSeed(Seed); };
}

// The indexes as the cards' layouts document them, written out rather than computed.
const std::vector<CardCase>& Cases()
{
    static const std::vector<CardCase> cases{
        {"Sablet", SabletRizudUdivMain, Seeder<TSabletCard>(), {{25, 27, 29, -1, 31, 33}, {26, 28, 30, -1, 32, 34}}, 779,
         2},
        {"Grendel",
         GrendelRizudUdivMain,
         Seeder<TGrendelCard>(),
         {{25, 27, 29, 712, 31, 33}, {26, 28, 30, 713, 32, 34}},
         761,
         5},
        {"VURorar",
         VURorarRizudUdivMain,
         Seeder<TVURorarCard>(),
         {{25, 28, 31, 730, 34, 37}, {26, 29, 32, 731, 35, 38}, {27, 30, 33, 732, 36, 39}},
         778,
         3},
        {"CobaltFM",
         CobaltFMRizudUdivMain,
         Seeder<TSPFMSynth6>(),
         {{25, 31, 37, 830, 43, 49},
          {26, 32, 38, 831, 44, 50},
          {27, 33, 39, 832, 45, 51},
          {28, 34, 40, 833, 46, 52},
          {29, 35, 41, 834, 47, 53},
          {30, 36, 42, 835, 48, 54}},
         885,
         6},
    };
    return cases;
}

std::unique_ptr<TDSPPLuginX> Make(const CardCase& Case)
{
    // The factory returns a pointer to the card pointer; the unique_ptr takes over the card behind
    // it.
    std::unique_ptr<TDSPPLuginX> c(*Case.Factory());
    c->Initialize();
    return c;
}

std::vector<float> Values(const TDSPPLuginX& C)
{
    std::vector<float> v;
    // Position i holds parameter i, which lets the tests index the result by parameter number.
    for (int32_t i = 0; i < C.ParameterCount; ++i)
        v.push_back(C.GetParameterNormalized(i));
    return v;
}

// Everything but the routing: both envelopes, every oscillator, every oscillator envelope.
TRandomizeSettings SoundOnly()
{
    TRandomizeSettings s;
    s.Envelope1Kind = 0;
    s.Envelope2Kind = 3;
    s.OscCategory = 0;
    s.ModulatorMode = 1;
    s.ModulatorDelayChance = 1;
    s.SecondDecayChance = 1;
    s.SecondAttackChance = 1;
    // With -1 the modulator parameters stay out of the draw. The first test depends on that, since
    // it lets nothing outside its listed parts move.
    s.FMMode = -1;
    return s;
}

std::vector<float> Randomized(const CardCase& Case, const TRandomizeSettings& S, uint32_t Seed)
{
    auto c = Make(Case);
    Case.Seed(*c, Seed);
    c->Randomize(S);
    return Values(*c);
}

TEST(ZrpRandomize, EnvelopesOscillatorsAndOscillatorEnvelopesTakeTheirOwnIndexes)
{
    for (const CardCase& k : Cases()) {
        SCOPED_TRACE(k.Name);
        auto card = Make(k);
        const std::vector<float> before = Values(*card);
        // Parameter -> the part it belongs to; every part must move and nothing else may.
        std::vector<int32_t> part(before.size(), -1);
        auto own = [&](int32_t P, int32_t Part) {
            // Without the check an absent parameter, -1, would turn into a huge size_t and write
            // outside the vector.
            if (P >= 0) part[size_t(P)] = Part;
        };
        // Parameters 17 to 20 form part 0, the first envelope, and 21 to 24 form part 1, the
        // second.
        for (int32_t p = 17; p <= 24; ++p)
            own(p, p < 21 ? 0 : 1);
        for (size_t n = 0; n < k.Oscs.size(); ++n) {
            const OscRandomIndexes& o = k.Oscs[n];
            for (int32_t p : {o.Amount, o.Pan, o.Waveform, o.WaveBank, o.Tune, o.Finetune})
                own(p, 2 + int32_t(n));
        }
        const int32_t firstOE = 2 + int32_t(k.Oscs.size());
        // Envelopes lie 15 parameters apart, but just the first 8 of each may move. For Sablet
        // that is 779 to 786 and 794 to 801; the 7 after each run must stay.
        for (int32_t n = 0; n < k.OscEnvs; ++n)
            for (int32_t i = 0; i < 8; ++i)
                own(k.FirstOscEnv + 15 * n + i, firstOE + n);
        k.Seed(*card, 3);
        card->Randomize(SoundOnly());
        const std::vector<float> after = Values(*card);
        std::set<int32_t> moved;
        for (size_t i = 0; i < after.size(); ++i) {
            if (after[i] == before[i]) continue;
            EXPECT_NE(part[i], -1) << "parameter " << i << " is no part of the sound";
            moved.insert(part[i]);
        }
        // One moved parameter is enough for a part, because a discrete draw such as a waveform can
        // land on the value already there.
        for (int32_t p = 0; p < firstOE + k.OscEnvs; ++p)
            EXPECT_TRUE(moved.count(p)) << "part " << p << " stayed";
        // Drawn from continuous ranges, so each of these moves.
        for (const OscRandomIndexes& o : k.Oscs)
            for (int32_t p : {o.Amount, o.Pan, o.Finetune})
                EXPECT_NE(after[size_t(p)], before[size_t(p)]) << p;
        // Envelope 1 by its kind (sustain 0.8..1), envelope 2 by its own (0.1..0.3).
        EXPECT_GE(after[19], 0.8f);
        EXPECT_LE(after[23], 0.3f);

        // Both calls use a new card, so equality shows that the result follows from the settings
        // and the seed, not from earlier draws.
        EXPECT_EQ(Randomized(k, SoundOnly(), 3), after);
        EXPECT_NE(Randomized(k, SoundOnly(), 4), after);
        // Nothing asked for, nothing drawn.
        EXPECT_EQ(Randomized(k, TRandomizeSettings{}, 3), before);
    }
}

TEST(ZrpRandomize, SabletAlwaysDrawsItsOwnWavesWhileGrendelTakesTheGivenOnes)
{
    const CardCase& sablet = Cases()[0];
    TRandomizeSettings plain = SoundOnly();
    plain.OscCategory = 14;
    TRandomizeSettings given = SoundOnly();
    given.OscCategory = 5;
    given.GivenWaveBank = 2;
    given.GivenWave = 7;
    // Equal results mean that Sablet ignores the given bank and wave, and that categories 5 and 14
    // lead it to the same draw.
    EXPECT_EQ(Randomized(sablet, given, 9), Randomized(sablet, plain, 9));
    TRandomizeSettings none = given;
    // A category of -1 does switch the oscillators off, even with a bank and wave given:
    // parameters 25 to 34 stay as on a fresh card.
    none.OscCategory = -1;
    const std::vector<float> still = Randomized(sablet, none, 9);
    auto fresh = Make(sablet);
    for (int32_t p = 25; p <= 34; ++p)
        EXPECT_EQ(still[size_t(p)], fresh->GetParameterNormalized(p)) << p;

    const CardCase& grendel = Cases()[1];
    auto g = Make(grendel);
    grendel.Seed(*g, 9);
    g->Randomize(given);
    for (int32_t n = 0; n < 2; ++n) {
        // On Grendel 712 and 713 hold the wave banks and 29 and 30 the waves of oscillators 1 and
        // 2.
        EXPECT_EQ(g->GetParameterInt(712 + n), 2);
        EXPECT_EQ(g->GetParameterInt(29 + n), 7);
    }
}

TEST(ZrpRandomize, DescriptionsEndWithTheStudioCredits)
{
    const std::string credits = cards::SharedCreditsText();
    ASSERT_FALSE(credits.empty());
    EXPECT_EQ(credits.front(), ' ');
    for (const CardCase& k : Cases()) {
        auto c = Make(k);
        // The description has to be strictly longer, or the subtractions below would wrap around.
        ASSERT_GT(c->Description.size(), credits.size()) << k.Name;
        EXPECT_EQ(c->Description.substr(c->Description.size() - credits.size()), credits) << k.Name;
        // The credits begin with a space, so a second one before them would show as a double gap.
        EXPECT_NE(c->Description[c->Description.size() - credits.size() - 1], ' ') << k.Name;
    }
}

} // namespace
