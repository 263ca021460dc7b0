/*
 * Drives the engine state directly, with no card object around it. The Card struct holds a role
 * map and a plain value array; Set writes a value at the role's index and calls ParameterChanged,
 * and the state reads the value back through the function it was given. The tests then look at
 * what was derived, such as linked channels or pad weights. A matrix change only marks the matrix,
 * so those tests call BuildMatrixRows before they read the active rows.
 */
#include <gtest/gtest.h>

#include <vector>

#include "cards/zrp/zrp_changes.h"
#include "foundation/conversions.h"
#include "support/test_zrp_card.h"

namespace {

using namespace zrp;

// The test card with its values held in a plain array, changed the way the host changes them.
struct Card {
    // The order of these members matters: State's initializer calls Placed, which fills Map and
    // Values, so both must already be constructed.
    RoleMap Map;
    std::vector<float> Values;
    EngineState State;
    // The reader captures this, so a Card has to stay where it was made; a copied reader would
    // still read the first one's values.
    explicit Card(bool ExtendedMod = false)
        : Values(), State(Placed(Map, Values, ExtendedMod), [this](int32_t p) { return Values[size_t(p)]; })
    {
        // Sends each placed role's default through Set, so a test starts from applied defaults and
        // not from the zeros of the array. Absent roles are passed over because Set fails on them.
        for (int32_t r = 0; r < kRoleCount; ++r)
            if (Map.Has(r)) Set(r, float(RoleSpecOf(r).Default));
    }
    // Returns the map so that the whole placement can run inside State's initializer, before the
    // state sees the map.
    static const RoleMap& Placed(RoleMap& M, std::vector<float>& V, bool ExtendedMod)
    {
        // n is the next free index. Each run is placed at n and returns the index behind it, so
        // the last n is the parameter count that Build and the value array need.
        int32_t n = zrp_test::PlaceTestCard(M);
        if (ExtendedMod) {
            n = M.PlaceRun(kRoleModEnvs, kModEnvCount * kEnvRoles + 2 * kValueMapCount, n);
            // Placing roles does not switch their group on; with the group off, pad changes have
            // no effect, as the last test shows.
            M.SetGroup(Group::ExtendedMod, true);
            n = M.PlaceRun(kRoleMatrix2On, 1 + 3 * kMatrix2RowCount, n);
            M.SetGroup(Group::Matrix2, true);
            n = M.PlaceRun(kRoleXyPads, kPadCount * kXyPadRoles, n);
            n = M.PlaceRun(kRoleAbcdPads, kPadCount * kAbcdPadRoles, n);
            M.Build(n);
        }
        V.assign(size_t(n), 0.0f);
        return M;
    }
    void Set(int32_t Role, float V)
    {
        const int32_t p = Map.ParamOf(Role);
        // A failure leaves Set at once, so an absent role's -1 never indexes Values. It does not
        // end the calling test.
        ASSERT_GE(p, 1) << Role;
        // The value must be stored first, because ParameterChanged reads it back from this array.
        Values[size_t(p)] = V;
        State.ParameterChanged(p);
    }
};

TEST(ZrpChanges, FilterChannelModeReappliesTheGroup)
{
    Card c;
    const int32_t f = kRoleFilter1;
    c.Set(f + kFltChnMode, 1); // linked
    c.Set(f + kFltTypeL, 7);
    // While linked, this only rests in the parameter: the right side keeps the left's 7, and the 3
    // appears once the mode is 2.
    c.Set(f + kFltTypeR, 3);
    c.Set(f + kFltCutoffR, 900);
    EXPECT_EQ(c.State.Filters[0].Right.Type, 7);
    c.Set(f + kFltChnMode, 2); // separate: the right side takes its own values at once
    EXPECT_EQ(c.State.Filters[0].Right.Type, 3);
    EXPECT_FLOAT_EQ(c.State.Filters[0].Right.Cutoff, 900.0f);
    EXPECT_TRUE(c.State.Filters[0].Separate);
    EXPECT_FALSE(c.State.Filters[0].ModeBelow2);
    // Mode 3 follows the left type again, so a higher mode number does not by itself mean separate
    // sides.
    c.Set(f + kFltChnMode, 3);
    EXPECT_EQ(c.State.Filters[0].Right.Type, 7);
}

TEST(ZrpChanges, ShaperChannelModeOneCopiesTheLeft)
{
    Card c;
    // Offsets in the shaper's block: 7 is the channel mode, 2 the left type, 5 the right type.
    c.Set(kRoleShaper + 7, 1);
    c.Set(kRoleShaper + 2, 4);
    c.Set(kRoleShaper + 5, 9);
    EXPECT_EQ(c.State.Shaper.TypeR, 4);
    c.Set(kRoleShaper + 7, 0);
    EXPECT_EQ(c.State.Shaper.TypeR, 9);
}

TEST(ZrpChanges, MatrixRowsNeedSourceDestinationAndAmount)
{
    Card c;
    // Rows name destinations by their place in this list, counted from 1, with 0 for none: gain is
    // 1 and tune is 2.
    c.Map.AddDest(int16_t(c.Map.ParamOf(kRoleGain)), "Gain");
    c.Map.AddDest(int16_t(c.Map.ParamOf(kRoleTune)), "Tune");
    struct Row {
        float Src, Dst, Amt;
        bool Active;
    };
    // A row needs a valid source, a listed destination and an amount other than zero. Only the
    // first and the last qualify: 162 is refused as a source, 3 is past the two destinations, and
    // a negative amount such as -500 counts.
    const Row rows[] = {
        {1, 1, 1000, true},    {0, 1, 1000, false}, {2, 0, 1000, false}, {3, 2, 0, false},
        {162, 1, 1000, false}, {5, 3, 1000, false}, {4, 2, -500, true},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        // Three roles per row, in the order source, destination, amount, so the row with index 2
        // starts at offset 6.
        const int32_t b = kRoleMatrix1Rows + 3 * int32_t(i);
        c.Set(b, rows[i].Src);
        c.Set(b + 1, rows[i].Dst);
        c.Set(b + 2, rows[i].Amt);
    }
    EXPECT_TRUE(c.State.Matrices[0].Rebuild);
    // The argument counts matrices from 1 while the Matrices array counts from 0. Building is what
    // clears Rebuild.
    c.State.BuildMatrixRows(1);
    ASSERT_EQ(c.State.Matrices[0].Active.size(), 2u);
    EXPECT_EQ(c.State.Matrices[0].Active[0].Source, 1);
    EXPECT_EQ(c.State.Matrices[0].Active[1].Source, 4);
    // -500 is divided by 1000 and then put through the level curve.
    EXPECT_FLOAT_EQ(c.State.Matrices[0].Active[1].Amount, LevelToLin(-0.5f));
    EXPECT_FALSE(c.State.Matrices[0].Rebuild);
    // Switching the matrix off empties the list at the next build, although the rows keep their
    // parameters.
    c.Set(kRoleMatrix1On, 0);
    c.State.BuildMatrixRows(1);
    EXPECT_TRUE(c.State.Matrices[0].Active.empty());
    EXPECT_FALSE(c.State.Matrices[0].IsActive);
}

TEST(ZrpChanges, Matrix2RebuildsFromTheCurrentRows)
{
    Card c(true);
    // Matrix 2 has a destination list of its own, so gain is number 1 here as well.
    c.Map.AddDest2(int16_t(c.Map.ParamOf(kRoleGain)), "Gain");
    for (int32_t row : {0, 5}) {
        const int32_t b = kRoleMatrix2Rows + 3 * row;
        // The amount is not set: the default applied by the constructor is enough for the row to
        // become active.
        c.Set(b, 7);
        c.Set(b + 1, 1);
    }
    c.State.BuildMatrixRows(2);
    EXPECT_EQ(c.State.Matrices[1].Active.size(), 2u);
    c.Set(kRoleMatrix2Rows, 0); // row 1 off
    EXPECT_TRUE(c.State.Matrices[1].Rebuild);
    c.State.BuildMatrixRows(2);
    ASSERT_EQ(c.State.Matrices[1].Active.size(), 1u);
    EXPECT_EQ(c.State.Matrices[1].Active[0].Dest, 1);
}

TEST(ZrpChanges, HighestModulationEnvelopeSetsTheRunLength)
{
    Card c(true);
    // n counts from 1, so envelope 7 starts at 6 * kEnvRoles.
    auto power = [&](int32_t n, float on) { c.Set(kRoleModEnvs + kEnvRoles * (n - 1) + kMEnvPower, on); };
    power(3, 1);
    power(7, 1);
    // The number is that of the highest envelope switched on, not how many are on. Switching 7 off
    // must therefore find 3 again, not count down to 6.
    EXPECT_EQ(c.State.ModEnvsToRun, 7);
    power(7, 0);
    EXPECT_EQ(c.State.ModEnvsToRun, 3);
    power(3, 0);
    EXPECT_EQ(c.State.ModEnvsToRun, 0);
}

TEST(ZrpChanges, ValueMapOctaveGridForSourcesOneAndTwo)
{
    Card c(true);
    for (auto [src, grid] : {std::pair{1, true}, {2, true}, {0, false}, {3, false}, {2048, false}}) {
        // Each map has two roles with the source first, so 2 * 4 is the source of the map at index
        // 4.
        c.Set(kRoleValueMaps + 2 * 4, float(src));
        EXPECT_EQ(c.State.MapOctaveGrid[4], grid) << src;
        // The source is kept whether or not it brings the octave grid; 2048 would not survive in a
        // byte.
        EXPECT_EQ(c.State.MapSource[4], src);
    }
}

TEST(ZrpChanges, OscillatorEnvelopesBeyondTheCountChangeNothing)
{
    Card c;
    c.Set(kRoleOscEnvs + kOEToPitch, 120);
    // The parameter counts tenths: 120 gives 12.
    EXPECT_FLOAT_EQ(c.State.OscEnvs[0].Pitch, 12.0f);
    // Placed by hand beyond the count of one: still ignored.
    c.Map.Place(kRoleOscEnvs + kOscEnvRoles + kOEToPitch, c.Map.ParamOf(kRoleOscEnvs + kOEToPitch));
    // The second envelope's role shares the first one's index, so the value array needs no new
    // slot and the count stays the same.
    c.Map.Build(int32_t(c.Values.size()));
    c.Set(kRoleOscEnvs + kOscEnvRoles + kOEToPitch, 60);
    EXPECT_FLOAT_EQ(c.State.OscEnvs[1].Pitch, 0.0f);
}

TEST(ZrpChanges, CardLevelValues)
{
    Card c;
    c.Set(kRoleTune, -3);
    c.Set(kRoleFine, 25);
    // -3 + 25 / 100 = -2.75.
    EXPECT_FLOAT_EQ(c.State.TuneOffset, -2.75f);
    c.Set(kRoleGain, 1000);
    EXPECT_NEAR(c.State.Gain, 1.0f, 1e-4f);
    c.Set(kRoleEnv2 + kEnvAmp, 0);
    EXPECT_TRUE(c.State.Envs[1].AmountOff);
    c.Set(kRoleEnv2 + kEnvAmp, 50);
    EXPECT_FALSE(c.State.Envs[1].AmountOff);
    c.Set(kRoleEnv1 + kEnvSustain, 127);
    // 127 gives exactly 1, so the divisor is 127 and not 128.
    EXPECT_FLOAT_EQ(c.State.Envs[0].Sustain, 1.0f);
}

TEST(ZrpChanges, PadsSetTheirValuesAndCornerWeights)
{
    Card c(true);
    // The second pad's block, which is index 1 in AbcdPads.
    const int32_t abcd2 = kRoleAbcdPads + kAbcdPadRoles;
    c.Set(abcd2 + 2, 250); // AC/BD
    c.Set(abcd2 + 5, 800); // AB/CD
    // Both values are divided by 1000, so x = 0.25 and y = 0.8. The weights come to 0.6, 0.2, 0.15
    // and 0.05, which add up to 1.
    const auto& w = c.State.AbcdPads[1].Weights;
    EXPECT_FLOAT_EQ(w[0], 0.75f * 0.8f); // A = (1 - x) y
    EXPECT_FLOAT_EQ(w[1], 0.25f * 0.8f); // B = x y
    EXPECT_FLOAT_EQ(w[2], 0.75f * 0.2f); // C = (1 - x)(1 - y)
    EXPECT_FLOAT_EQ(w[3], 0.25f * 0.2f); // D = x (1 - y)
    EXPECT_FLOAT_EQ(w[0] + w[1] + w[2] + w[3], 1.0f);

    const int32_t xy3 = kRoleXyPads + 2 * kXyPadRoles;
    // The repaint counters hold the XY pads first, so 2 is the third one; the ABCD pads follow
    // from kPadCount.
    const uint32_t before = c.State.PadRepaints[2];
    c.Set(xy3 + 1, 400);
    c.Set(xy3 + 3, 1000); // track amount: no repaint
    EXPECT_FLOAT_EQ(c.State.XyPads[2].X, 0.4f);
    EXPECT_FLOAT_EQ(c.State.XyPads[2].XAmount, 1.0f);
    EXPECT_EQ(c.State.PadRepaints[2], before + 1);
}

TEST(ZrpChanges, PadsWithoutTheExtendedModulationGroupChangeNothing)
{
    RoleMap m;
    const int32_t n = m.PlaceRun(kRoleAbcdPads, kAbcdPadRoles, 1);
    m.Build(n);
    // With 500 everywhere, a pad that did take the change would show 0.5 instead of 0.
    std::vector<float> v(size_t(n), 500.0f);
    EngineState s(m, [&](int32_t p) { return v[size_t(p)]; });
    // The range includes its last role, hence the - 1.
    s.ChangedForRoles(kRoleAbcdPads, kRoleAbcdPads + kAbcdPadRoles - 1);
    EXPECT_FLOAT_EQ(s.AbcdPads[0].AcBd, 0.0f);
    EXPECT_EQ(s.PadRepaints[kPadCount], 0u);
}

} // namespace
