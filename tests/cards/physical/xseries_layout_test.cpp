/*
 * Checks the parameter layout of both card variants against itself and against pinned numbers. The
 * first test counts an owner for each index that the engine, effect, arpeggiator and model tables
 * hand out, so a gap or an overlap shows as a wrong count. The next ones pin chosen roles and runs
 * per variant, using a role map built from the engine runs. The last two look up destinations and
 * model rows by name and compare their indexes with the record that Params returns, so that the
 * tables and the record agree for the names tested.
 */
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cards/physical/xseries_layout.h"
#include "cards/zrp/zrp_roles.h"

using physical::Variant;

namespace {

constexpr Variant kVariants[] = {Variant::Static, Variant::Dynamic};

// Places the engine's groups and nothing else, so effect, arpeggiator and model parameters have no
// role in this map. Build comes last, with the variant's whole parameter count, before either
// lookup is used.
zrp::RoleMap EngineMap(Variant V)
{
    zrp::RoleMap m;
    m.PlaceGroups(physical::EngineRuns(V));
    m.Build(physical::Params(V).ParamCount);
    return m;
}

// Every parameter index the layout gives out, with how many owners it has.
std::map<int32_t, int32_t> Owners(Variant V)
{
    std::map<int32_t, int32_t> owners;
    // A new index starts at zero in the map, so runs may come in any order and a second owner
    // raises the count to 2 instead of being lost.
    auto own = [&](int32_t First, int32_t Count) {
        for (int32_t i = 0; i < Count; ++i)
            ++owners[First + i];
    };
    // Indexes 0 to 9 come from none of the tables, so they are claimed by hand; without them the
    // size check would be ten short.
    own(0, 10); // framework
    for (const zrp::GroupRuns& g : physical::EngineRuns(V))
        for (const zrp::RoleRun& r : g.Runs)
            own(r.Param, r.Count);
    for (const zrp::RoleRun& r : physical::FXRuns(V))
        own(r.Param, r.Count);
    for (const zrp::RoleRun& r : physical::ArpRuns(V))
        own(r.Param, r.Count);
    const physical::XSeriesParams& p = physical::Params(V);
    // These indexes are taken from the record. The row table below must not list them as well, or
    // they would count twice.
    for (int32_t m = 0; m < 2; ++m) {
        own(p.CardBlock[m], physical::kCardSlots);
        own(p.VibFrq[m], 1);
        own(p.VibGain[m], 1);
    }
    for (const physical::ModelParamRow& row : physical::ModelParamRows())
        for (int32_t m = 0; m < 2; ++m) {
            // A negative index marks a row that has no parameter for this model in this variant,
            // so it claims nothing.
            const int32_t i = V == Variant::Static ? row.StaticIndex[m] : row.DynamicIndex[m];
            if (i >= 0) own(i, 1);
        }
    return owners;
}

} // namespace

// Each index of both cards has exactly one owner, apart from the two shared static indexes.
TEST(XSeriesLayout, EveryIndexIsOwnedOnce)
{
    for (Variant v : kVariants) {
        SCOPED_TRACE(int(v));
        const std::map<int32_t, int32_t> owners = Owners(v);
        const int32_t n = physical::Params(v).ParamCount;
        // The size alone would let a hole pass if some other index lay out of range. With n
        // distinct indexes, the first 0 and the last n - 1, there is no room for a hole.
        ASSERT_EQ(int32_t(owners.size()), n);
        EXPECT_EQ(owners.begin()->first, 0);
        EXPECT_EQ(owners.rbegin()->first, n - 1);
        std::set<int32_t> shared;
        for (const auto& [index, count] : owners)
            if (count != 1) shared.insert(index);
        // In the static variant 15 serves both glide and bend range, and 73 both role 67 and the
        // pitch method. The dynamic variant has separate indexes for them: 15 and 16, 74 and 89.
        const std::set<int32_t> expected = v == Variant::Static ? std::set<int32_t>{15, 73} : std::set<int32_t>{};
        EXPECT_EQ(shared, expected);
    }
}

TEST(XSeriesLayout, EngineRolesSitWhereProgramsStoreThem)
{
    struct Row {
        int32_t role, staticParam, dynamicParam;
    };
    // The distance between the variants is not constant, so both columns are written out: gain is
    // 10 in both, role 7 is 20 and 21, role 11 is 88 and 110.
    const Row rows[] = {
        {zrp::kRoleGain, 10, 10},
        {zrp::kRoleGlide, 15, 15},
        {zrp::kRoleBendRange, 15, 16},
        {7, 20, 21},
        {10, 23, 24},
        {11, 88, 110},
        {12, 90, 112},
        {13, 92, 114},
        {14, 95, 117},
        {15, 24, 25},
        {18, 27, 28},
        {19, 89, 111},
        {20, 91, 113},
        {21, 93, 115},
        {22, 96, 118},
        {23, 94, 116},
        {24, 56, 57},
        {28, 60, 61},
        {29, 64, 65},
        {30, 65, 66},
        {31, 61, 62},
        {33, 63, 64},
        {34, 116, 138},
        {43, 125, 147},
        {64, 70, 71},
        {67, 73, 74},
        {75, 81, 82},
        {76, 52, 53},
        {79, 55, 56},
        {80, 126, 148},
        {83, 129, 151},
        {zrp::kRolePitchMethod, 73, 89},
        {85, 101, 123},
        {99, 115, 137},
        {109, 130, 152},
        {175, 196, 218},
        {176, 627, 649},
        {177, 628, 650},
        {178, 672, 694},
        {180, 674, 696},
    };
    const zrp::RoleMap s = EngineMap(Variant::Static), d = EngineMap(Variant::Dynamic);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.role);
        EXPECT_EQ(s.ParamOf(r.role), r.staticParam);
        EXPECT_EQ(d.ParamOf(r.role), r.dynamicParam);
    }
    // Filter 2, the envelope-continue and legato-pattern roles and everything past 180 have no parameter.
    for (int32_t role : {44, 50, 63, 100, 104, 108, 181, 300})
        for (const zrp::RoleMap* m : {&s, &d}) {
            SCOPED_TRACE(role);
            EXPECT_EQ(m->ParamOf(role), -1);
        }
    // A shared static index resolves to the higher role.
    EXPECT_EQ(s.RoleOf(15), zrp::kRoleBendRange);
    EXPECT_EQ(s.RoleOf(73), zrp::kRolePitchMethod);
    // Index 74 has a single owner in the dynamic variant, so the reverse lookup gives back role 67
    // itself.
    EXPECT_EQ(d.RoleOf(74), 67);
}

TEST(XSeriesLayout, FxAndArpeggiatorRuns)
{
    struct Row {
        Variant v;
        int32_t fxRole, fxParam;
    };
    for (const Row& r :
         {Row{Variant::Static, 0, 335}, Row{Variant::Static, 291, 626}, Row{Variant::Static, 292, 649},
          Row{Variant::Static, 314, 671}, Row{Variant::Static, 315, 675}, Row{Variant::Static, 316, 676},
          Row{Variant::Dynamic, 0, 357}, Row{Variant::Dynamic, 292, 671}, Row{Variant::Dynamic, 316, 698}}) {
        SCOPED_TRACE(r.fxRole);
        // EngineMap does not place the effect runs, so they are searched here; -1 stays if no run
        // holds the role. The index is the run's start plus the role's distance from the run's
        // first role. Static role 291 is at 626, and 292 would be at 627 in the same run, but it
        // is at 649 and so must lie in another.
        int32_t found = -1;
        for (const zrp::RoleRun& run : physical::FXRuns(r.v))
            if (r.fxRole >= run.Role && r.fxRole < run.Role + run.Count) found = run.Param + r.fxRole - run.Role;
        EXPECT_EQ(found, r.fxParam);
    }
    // The record has to name the same places as the runs: 675 is effect role 315 in the static
    // variant, 698 is effect role 316 in the dynamic one.
    EXPECT_EQ(physical::Params(Variant::Static).DistVolTrackAmt, 675);
    EXPECT_EQ(physical::Params(Variant::Dynamic).DistVolTrackType, 698);
    const auto sa = physical::ArpRuns(Variant::Static), da = physical::ArpRuns(Variant::Dynamic);
    // Both arpeggiator runs start right behind an engine role pinned above: role 175 is at 196 and
    // role 177 at 628, in the dynamic variant at 218 and 650.
    EXPECT_EQ(sa[0].Param, 197);
    EXPECT_EQ(sa[1].Param, 629);
    EXPECT_EQ(da[0].Param, 219);
    EXPECT_EQ(da[1].Param, 651);
}

TEST(XSeriesLayout, DestinationLists)
{
    // Keeps the table's order, because the comparisons below are about position as well as
    // membership.
    auto names = [](Variant V) {
        std::vector<std::string> n;
        for (const physical::Destination& d : physical::Destinations(V))
            n.push_back(d.Name);
        return n;
    };
    const std::vector<std::string> s = names(Variant::Static), d = names(Variant::Dynamic);
    ASSERT_EQ(s.size(), 63u);
    ASSERT_EQ(d.size(), 66u);
    // The dynamic list is the static one with the three pitch destinations.
    std::vector<std::string> withoutPitch;
    for (const std::string& n : d)
        if (n != "Tune" && n != "Osc1Pitch" && n != "Osc2Pitch") withoutPitch.push_back(n);
    EXPECT_EQ(withoutPitch, s);
    // The pitch destinations are mixed in at positions 1, 2 and 6, not appended, so the same
    // position names different destinations in the two lists.
    EXPECT_EQ((std::vector<std::string>(d.begin(), d.begin() + 6)),
              (std::vector<std::string>{"Tune", "Osc1Pitch", "Osc1Pan", "Osc1Amt", "Osc1Scale", "Osc2Pitch"}));
    EXPECT_EQ(s.back(), "Env2Release");

    // The destinations the layer reads itself point at its own parameters.
    for (Variant v : kVariants) {
        SCOPED_TRACE(int(v));
        const physical::XSeriesParams& p = physical::Params(v);
        std::map<std::string, int32_t> at;
        for (const physical::Destination& dst : physical::Destinations(v)) {
            // emplace reports false for a name it already holds, so a repeated name fails here
            // instead of hiding behind the first one.
            EXPECT_TRUE(at.emplace(dst.Name, dst.Param).second) << dst.Name;
            // Indexes below 10 belong to the framework, so no destination may point there.
            EXPECT_GE(dst.Param, 10);
            EXPECT_LT(dst.Param, p.ParamCount);
        }
        // A name missing from the list reads as 0, a framework index, and so differs from the
        // model index expected here.
        EXPECT_EQ(at["Osc1Amt"], p.Amount[0]);
        EXPECT_EQ(at["Osc2Amt"], p.Amount[1]);
        EXPECT_EQ(at["Osc1Pan"], p.Pan[0]);
        EXPECT_EQ(at["Osc2Pan"], p.Pan[1]);
        EXPECT_EQ(at["Osc1Scale"], p.ScaleTune[0]);
        EXPECT_EQ(at["Osc2Scale"], p.ScaleTune[1]);
        if (v == Variant::Dynamic) {
            EXPECT_EQ(at["Osc1Pitch"], p.Tune[0]);
            EXPECT_EQ(at["Osc2Pitch"], p.Tune[1]);
        }
        // Engine destinations sit on their roles.
        const zrp::RoleMap m = EngineMap(v);
        EXPECT_EQ(at["Flt1-C"], m.ParamOf(zrp::kRoleFilter1 + zrp::kFltCutoffL));
        EXPECT_EQ(at["RFlt1-C"], m.ParamOf(zrp::kRoleFilter1 + zrp::kFltCutoffR));
        EXPECT_EQ(at["Env2Delay"], m.ParamOf(zrp::kRoleEnv2Delay));
        EXPECT_EQ(at["Env1Speed"], m.ParamOf(zrp::kRoleEnv1Speed));
        EXPECT_EQ(at["LFO3-Amp"], m.ParamOf(zrp::kRoleLfo1 + 10));
    }
}

// The declared rows agree with the index record the layer's code reads.
TEST(XSeriesLayout, ModelRowsAgreeWithTheIndexRecord)
{
    for (Variant v : kVariants) {
        SCOPED_TRACE(int(v));
        const physical::XSeriesParams& p = physical::Params(v);
        std::map<std::string, int32_t> at;
        for (const physical::ModelParamRow& row : physical::ModelParamRows())
            for (int32_t m = 0; m < 2; ++m) {
                const int32_t i = v == Variant::Static ? row.StaticIndex[m] : row.DynamicIndex[m];
                // NameOf makes the key from the row and the model number, so a row with both
                // indexes set fills two entries.
                if (i >= 0) at[physical::NameOf(row, m)] = i;
            }
        // The two-level arrays differ in order. EnvGain takes the envelope first, so OSC2->ENV1 is
        // [0][1]; AmpLfo takes the model first, so OSC2.AMP->LFO3 is [1][2]. Names must match
        // exactly, including the uneven case of "Osc1 Tune Diatonic" and "OSC2 Tune Diatonic".
        const std::pair<const char*, int32_t> expected[] = {
            {"OSC1 Amount", p.Amount[0]},
            {"OSC2 Amount", p.Amount[1]},
            {"OSC1 Pan", p.Pan[0]},
            {"OSC2 Pan", p.Pan[1]},
            {"OSC1 Tune", p.Tune[0]},
            {"OSC2 Tune", p.Tune[1]},
            {"OSC1 Finetune", p.Fine[0]},
            {"OSC2 Finetune", p.Fine[1]},
            {"Osc1 Tune Diatonic", p.Diatonic[0]},
            {"OSC2 Tune Diatonic", p.Diatonic[1]},
            {"OSC1->ENV1", p.EnvGain[0][0]},
            {"OSC2->ENV1", p.EnvGain[0][1]},
            {"OSC1->ENV2", p.EnvGain[1][0]},
            {"OSC2->ENV2", p.EnvGain[1][1]},
            {"OSC1.AMP->LFO1", p.AmpLfo[0][0]},
            {"OSC2.AMP->LFO3", p.AmpLfo[1][2]},
            {"Osc1ScaleTune", p.ScaleTune[0]},
            {"OSC2RootKey", p.RootKey[1]},
        };
        for (const auto& [name, index] : expected)
            EXPECT_EQ(at[name], index) << name;
        if (v == Variant::Dynamic) {
            EXPECT_EQ(at["OSC2 PITCH->LFO2"], p.PitchLfo[1][1]);
            // PitchEnv is ordered like EnvGain: the envelope first, then the model.
            EXPECT_EQ(at["OSC1 PITCH->ENV2"], p.PitchEnv[1][0]);
            EXPECT_EQ(at["OSC2.PATT TIME"], p.AttackTime[1]);
            EXPECT_EQ(at["OSC1.PREL END"], p.ReleaseEnd[0]);
        } else {
            // count does not insert the name it looks for, unlike the lookups above, so 0 here
            // means that no row gave a static index.
            EXPECT_EQ(at.count("OSC1 PITCH->LFO1"), 0u);
        }
    }
    const auto rows = physical::ModelParamRows();
    const auto root = std::find_if(rows.begin(), rows.end(), [](const physical::ModelParamRow& r) {
        return std::string(r.Name) == "Osc1RootKey";
    });
    // Stops the test before the end iterator would be dereferenced below.
    ASSERT_NE(root, rows.end());
    EXPECT_STREQ(physical::HintOf(*root, 0, Variant::Static), "Osc1 Root Key");
    // For model 2 the spelling of the hint depends on the variant: "OSC2" in the static one,
    // "Osc2" in the dynamic one.
    EXPECT_STREQ(physical::HintOf(*root, 1, Variant::Static), "OSC2 Root Key");
    EXPECT_STREQ(physical::HintOf(*root, 1, Variant::Dynamic), "Osc2 Root Key");
}
