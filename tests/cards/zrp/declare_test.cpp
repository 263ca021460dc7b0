/*
 * Checks how roles of the card turn into parameter descriptors. A role map is first filled with
 * placements and built, then the declaring call writes a descriptor into a list already sized to
 * the parameter count, and tests read results back by role. Two gates are covered: a role needs a
 * parameter index, and its group has to be offered.
 */
#include <gtest/gtest.h>

#include <vector>

#include "cards/zrp/zrp_declare.h"
#include "support/test_zrp_card.h"

namespace {

using namespace zrp;

struct Declared {
    zrp::RoleMap Map;
    std::vector<TParamInfo> Items;
    // The order matters: placing the card fills Map and returns the parameter count, which sizes
    // Items before DeclareRoles writes into it by index.
    explicit Declared(int32_t OscEnvs = 1)
    {
        Items.resize(size_t(zrp_test::PlaceTestCard(Map, OscEnvs)));
        DeclareRoles(Map, Items);
    }
    // Role must be placed. An unplaced one maps to -1, which the cast turns into a huge index past
    // the end of Items.
    const TParamInfo& Of(int32_t Role) const { return Items[size_t(Map.ParamOf(Role))]; }
};

// The test card's placement is what its programs store: pin it.
TEST(ZrpDeclare, TestCardPlacementIsPinned)
{
    zrp::RoleMap m;
    EXPECT_EQ(zrp_test::PlaceTestCard(m), 166);
    // Indices run from 0 to 165 for the 166 parameters, so the last oscillator envelope role sits
    // at 165. The -1 entries pin roles that have no parameter on this card.
    const std::vector<std::pair<int32_t, int32_t>> cases = {
        {kRoleGain, 10},          {kRoleBendRange, 16},     {kRolePitchMethod, 17},
        {kRoleVelSpd, 20},        {kRoleOscXFade, 21},      {kRoleEnvContAmt, 23},
        {kRoleEnv1, 24},          {kRoleEnv1Speed, 32},     {kRoleEnv2Delay, 41},
        {kRoleEnv2Speed, 42},     {kRoleFilter1, 43},       {63 - 20, 62},
        {kRoleLfo1, 63},          {kRoleLfo1Timing, 67},    {kRoleShaper, 72},
        {kRoleMatrix1On, 80},     {kRoleMatrix1Rows, 81},   {175, 146},
        {kRoleOscEnvGlobal, 147}, {kRoleOscEnvs + 14, 165}, {kRoleFilter2, -1},
        {kRoleLfo1 + 4, -1},      {kRoleMatrix2On, -1},     {kRoleOscEnvs + 15, -1},
    };
    for (auto [role, param] : cases)
        EXPECT_EQ(m.ParamOf(role), param) << "role " << role;
}

struct DeclCase {
    int32_t Role;
    const char* Name;
    // Null skips the hint comparison, while "" demands an empty hint.
    const char* Hint;
    int16_t Kind;
    // Normalised is the default's position in the range, (default - Min) / (Max - Min). A default
    // of 1000 in -1502 to 1502 gives 2502 / 3004, about 0.833.
    float Min, Max, Normalised;
};

TEST(ZrpDeclare, DescriptorsOfTheOfferedRoles)
{
    const Declared d;
    const DeclCase cases[] = {
        {kRoleGain, "Gain", "Gain of each voice", 75, 0, 1502, 0.666f},
        {kRoleVoices, "Voices", "Number of voices", 8, 1, 32, 2.0f / 31.0f},
        {kRoleLegato, "Legato", "", 11, 0, 1, 0.0f},
        {kRoleLfo1 + 2, "LFO1 Amp", "Amplitude applied to LFO output", 75, -1500, 1500, 0.833f},
        {kRoleFilter1 + kFltModL + 2, "Cutoff->LFO1", "Amount of LFO level to add to cutoff", 75, -1996, 1996, 0.5f},
        {kRoleEnv1 + kEnvCurve, "Env1DB", nullptr, 73, 0, 255, 1.0f / 255.0f},
        {kRoleEnv2 + kEnvCurve, "Env2DB", nullptr, 73, 0, 47, 0.0f},
        {kRoleEnv2 + kEnvAmp, "Amp->Env2", "Amplitude to Envelope", 46, -100, 100, 0.5f},
        {kRoleFilter1 + kFltChnMode, "Flt1ChnMode", "", 8, 0, 5, 0.6f},
        {kRoleShaper + 7, "ShpChnMode", "Channel Mode", 8, 0, 5, 0.2f},
        {kRoleMatrix1Rows + 2, "VMod Amt1", "Amount of modulation signal.", 75, -1502, 1502, 2502.0f / 3004.0f},
        {kRoleOscEnvs + kOEToPitch, "OE1.ToPitch", "", 88, -240, 240, 0.5f},
        {kRoleOscEnvGlobal + 2, ".GSpd", "Global speed of OE", 75, 0, 1502, 1000.0f / 1502.0f},
    };
    for (const DeclCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TParamInfo& p = d.Of(c.Role);
        EXPECT_EQ(p.Name, c.Name);
        if (c.Hint) {
            EXPECT_EQ(p.Hint, c.Hint);
        }
        EXPECT_EQ(p.Kind, c.Kind);
        EXPECT_EQ(p.Min, c.Min);
        EXPECT_EQ(p.Max, c.Max);
        // The tolerance admits the rounded table values, such as 0.666 for 1000 / 1502.
        EXPECT_NEAR(p.DefaultValue, c.Normalised, 0.001f);
    }
    EXPECT_EQ(d.Of(kRoleGain).LegacyConversion, 3);
    EXPECT_EQ(d.Of(kRoleGlide).LegacyConversion, 1);
}

TEST(ZrpDeclare, GroupsNotOfferedGetNoParameter)
{
    zrp::RoleMap m;
    const int32_t n = zrp_test::PlaceTestCard(m);
    // Placed, but the card does not offer these groups.
    m.Place(kRoleFilter2, 3);
    m.Place(kRoleModEnvs, 4);
    m.Place(kRoleVoiceEnvs, 5);
    m.Place(kRoleOscEnvs + kOscEnvRoles, 6); // envelope 2 beyond the count of one
    // The count stays n because the added roles take indices below it.
    m.Build(n);
    std::vector<TParamInfo> items(static_cast<size_t>(n));
    DeclareRoles(m, items);
    for (int32_t p : {3, 4, 5, 6})
        EXPECT_EQ(items[size_t(p)].Name, "") << p;
    // Filter 2 now has a parameter index, so this refusal comes from its group; filter 1 shows
    // that the check still accepts an offered one.
    EXPECT_FALSE(RoleOffered(m, kRoleFilter2));
    EXPECT_TRUE(RoleOffered(m, kRoleFilter1));
}

TEST(ZrpDeclare, KeyRolesNeedKeyVolume)
{
    zrp::RoleMap m;
    m.SetGroup(Group::Master, true);
    m.Place(kRoleKeySpd, 5);
    m.Place(kRoleGain, 6);
    m.Build(8);
    // Both roles are placed, so a missing index can't explain the refusal.
    EXPECT_FALSE(RoleOffered(m, kRoleKeySpd));
    EXPECT_TRUE(RoleOffered(m, kRoleGain));
}

TEST(ZrpDeclare, OscillatorEnvelopeCountLimitsTheDeclaredEnvelopes)
{
    for (int32_t count : {1, 3, 6}) {
        SCOPED_TRACE(count);
        const Declared d(count);
        // Envelope n starts kOscEnvRoles * (n - 1) roles in, so n = 3 skips two envelopes and
        // expects "OE3.Loop".
        for (int32_t n = 1; n <= count; ++n)
            EXPECT_EQ(d.Of(kRoleOscEnvs + kOscEnvRoles * (n - 1) + kOELoop).Name, "OE" + std::to_string(n) + ".Loop");
        // The first role past the last envelope is looked up in the map directly, since Of can't
        // take an unplaced role.
        EXPECT_EQ(d.Map.ParamOf(kRoleOscEnvs + kOscEnvRoles * count), -1);
    }
}

} // namespace
