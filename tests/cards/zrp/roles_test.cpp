/*
 * Pins the role table and the role map, which tie numbered roles to the parameter indexes of a
 * card. The table is read through RoleSpecOf and checked by name, range, default and a hash over
 * the names. A map is filled with Place or PlaceRun, closed with Build, and then read both from
 * role to parameter and from parameter to role. Modulation destinations sit in two separate lists
 * inside the map, where a position and not a parameter index is what gets looked up.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cards/zrp/zrp_role_map.h"
#include "cards/zrp/zrp_roles.h"

namespace {

using namespace zrp;

// Role names are what presets and the host see; the numbering is a storage format.
TEST(ZrpRoles, NamesAtEveryGroupBoundary)
{
    // Groups repeat at fixed strides, which the rows check at their ends. Oscillator envelopes
    // take 15 roles each, so "OE6.Loop" is 1178 + 5 * 15 + 14 = 1267; matrix rows take 3, so "VMod
    // Amt22" is 110 + 21 * 3 + 2 = 175. Names may repeat, as "Cutoff->LFO3" does at 33 and 42, so
    // a name alone does not identify a role.
    const std::vector<std::pair<int32_t, const char*>> cases = {
        {0, "Gain"},
        {1, "Tune"},
        {2, "Fine"},
        {3, "Legato"},
        {4, "Voices"},
        {5, "Glide Time"},
        {6, "Pitchbend range"},
        {7, "ENV1 Attack"},
        {9, "ENV1 Sustain"},
        {11, "Amp->Env1"},
        {12, "Env1DB"},
        {14, "Env1ScaleTo"},
        {15, "ENV2 Attack"},
        {19, "Amp->Env2"},
        {22, "Env2ScaleTo"},
        {23, "Env2Delay"},
        {24, "Flt1On"},
        {25, "Flt1TypeL"},
        {26, "Flt1CutoffL"},
        {28, "Flt1QB"},
        {29, "Cutoff->Env1"},
        {33, "Cutoff->LFO3"},
        {34, "Flt1TypeR"},
        {37, "Flt1BR"},
        {42, "Cutoff->LFO3"},
        {43, "Flt1ChnMode"},
        {44, "Flt2On"},
        {48, "Flt2BL"},
        {51, "Cutoff->LFO1"},
        {63, "Flt2ChnMode"},
        {64, "LFO1 Frequency"},
        {65, "LFO1 Waveform"},
        {66, "LFO1 Amp"},
        {67, "LFO1 Reset"},
        {71, "LFO2 Reset"},
        {72, "LFO3 Frequency"},
        {76, "Shape On"},
        {79, "Shape Route"},
        {82, "Shape Route"},
        {83, "ShpChnMode"},
        {84, "PM METHOD"},
        {85, "LFO1 Dly"},
        {86, "LFO1 Atk"},
        {87, "LFO1 Atk"},
        {88, "LFO1 Rls"},
        {89, "LFO1 Cyc"},
        {94, "LFO2 Cyc"},
        {99, "LFO3 Cyc"},
        {100, "OscXFade"},
        {101, "XNNMode"},
        {106, "EnvContXFadeLen"},
        {107, "LegatoPattern"},
        {108, "LegatoMode"},
        {109, "MOn"},
        {110, "VMod Src1"},
        {111, "VMod Dst1"},
        {112, "VMod Amt1"},
        {175, "VMod Amt22"},
        {176, "Env1 Speed"},
        {177, "Env2 Speed"},
        {178, "Key-Vol"},
        {180, "Vel-Spd"},
        {181, "ModXY1 Enabled"},
        {182, "ModX1"},
        {187, "ModY1 Track Amount"},
        {201, "ModY3 Track Amount"},
        {202, ""},
        {211, ""},
        {212, "ModABCD1 Enabled"},
        {214, "ModADX1"},
        {235, "ModADY3 Track Amount"},
        {236, "VEnv 1 Power"},
        {239, "VEnv 1 Attack Speed"},
        {243, "VEnv 1 New Note Reset"},
        {244, "VoiceEnv 1 LFO Speed Adj"},
        {252, "VoiceEnv 1 Track Amp Amt"},
        {490, "VoiceEnv 15 Track Amp Amt"},
        {491, "MEnv 1 Power"},
        {494, "MEnv 1 Attack"},
        {528, "MEnv 3 Attack"},
        {1000, "MEnv 30 Track Amp Amt"},
        {1001, "ModMap 1 Source"},
        {1002, "ModMap 1 Amp"},
        {1040, "ModMap 20 Amp"},
        {1041, "VMod2 On/Off"},
        {1042, "VMod2 Src1"},
        {1173, "VMod2 Amt44"},
        {1174, ".DlyXOsc"},
        {1175, ".DlyXOscMode"},
        {1176, ".GSpd"},
        {1177, ".GRls"},
        {1178, "OE1.Dly"},
        {1192, "OE1.Loop"},
        {1193, "OE2.Dly"},
        {1267, "OE6.Loop"},
        {1268, ""},
    };
    for (auto [role, name] : cases)
        EXPECT_EQ(RoleSpecOf(role).Name, name) << "role " << role;
    // Numbers on either side of the table give an entry with an empty name, just as the free roles
    // inside it do.
    EXPECT_EQ(RoleSpecOf(-1).Name, "");
    EXPECT_EQ(RoleSpecOf(kRoleCount).Name, "");
}

// Every role name at once: a change to any of the 1269 entries breaks stored programs.
TEST(ZrpRoles, WholeTableIsPinned)
{
    // The hash takes in one byte at a time, xor first and then multiply, so the order of the names
    // counts as much as their text.
    uint64_t h = 1469598103934665603ull;
    int32_t named = 0;
    for (int32_t r = 0; r < kRoleCount; ++r) {
        const std::string& n = RoleSpecOf(r).Name;
        named += n.empty() ? 0 : 1;
        // The newline separates the names: without it, a letter moved from the end of one name to
        // the start of the next would leave the hash unchanged. It also makes a free role
        // contribute a byte.
        for (char c : n + "\n") {
            h ^= uint8_t(c);
            h *= 1099511628211ull;
        }
    }
    // The free roles are 10 in the run 202 to 211 plus role 1268, which makes 11.
    EXPECT_EQ(named, kRoleCount - 11); // 202..211 and 1268 are free
    EXPECT_EQ(h, 0x2b4e8b32a3472b7cull) << std::hex << h;
}

// Normalised is the default's place within the range, (Default - Min) / (Max - Min).
struct DeclCase {
    int32_t Role;
    const char* Name;
    int32_t Kind, Min, Max, Default;
    float Normalised;
};

TEST(ZrpRoles, DeclaredRangesAndNormalisedDefaults)
{
    // Ranges that reach below zero show the formula best: "LFO1 Frequency" gives (-6 + 128) / (60
    // + 128) = 122 / 188, about 0.649, and a default of 0 in a symmetric range gives 0.5.
    const DeclCase cases[] = {
        {0, "Gain", 75, 0, 1502, 1000, 0.666f},
        {66, "LFO1 Amp", 75, -1500, 1500, 1000, 0.833f},
        {31, "Cutoff->LFO1", 75, -1996, 1996, 0, 0.5f},
        {29, "Cutoff->Env1", 75, -1502, 1502, 0, 0.5f},
        {12, "Env1DB", 73, 0, 255, 1, 1.0f / 255.0f},
        {20, "Env2DB", 73, 0, 47, 0, 0.0f},
        {4, "Voices", 8, 1, 32, 3, 2.0f / 31.0f},
        {5, "Glide Time", 72, -13160, 12000, -13160, 0.0f},
        {64, "LFO1 Frequency", 28, -128, 60, -6, 122.0f / 188.0f},
        {72, "LFO3 Frequency", 28, -128, 60, -12, 116.0f / 188.0f},
        {43, "Flt1ChnMode", 8, 0, 5, 3, 0.6f},
        {83, "ShpChnMode", 8, 0, 5, 1, 0.2f},
        {110, "VMod Src1", 68, 0, 64, 0, 0.0f},
        {111, "VMod Dst1", 69, 0, 256, 0, 0.0f},
        {1043, "VMod2 Dst1", 85, 0, 12000, 0, 0.0f},
        {1044, "VMod2 Amt1", 75, -1502, 1502, 1000, 2502.0f / 3004.0f},
        {1192, "OE1.Loop", 112, 0, 256, 0, 0.0f},
        {1187, "OE1.ToPitch", 88, -240, 240, 0, 0.5f},
    };
    for (const DeclCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const RoleSpec& s = RoleSpecOf(c.Role);
        EXPECT_EQ(s.Name, c.Name);
        EXPECT_EQ(s.Kind, c.Kind);
        EXPECT_EQ(s.Min, c.Min);
        EXPECT_EQ(s.Max, c.Max);
        EXPECT_EQ(s.Default, c.Default);
        // The tolerance covers expected values written with three decimals, such as 0.666 for 1000
        // / 1502.
        EXPECT_NEAR(s.NormalisedDefault(), c.Normalised, 0.001f);
    }
    // Millisecond defaults are stored as timecents: 1000 * 2^(tc/1200) ms.
    for (auto [role, ms] : {std::pair{7, 1.0f}, {8, 256.0f}, {10, 512.0f}, {1183, 250.0f}, {1185, 128.0f}})
        EXPECT_NEAR(1000.0 * std::exp2(RoleSpecOf(role).Default / 1200.0), ms, ms * 0.001) << role;
    // The legacy code and maximum are separate from the range checked above: gain has a Max of
    // 1502 but a LegacyMax of 1000.
    EXPECT_EQ(RoleSpecOf(0).LegacyCode, 3);
    EXPECT_EQ(RoleSpecOf(0).LegacyMax, 1000);
    EXPECT_EQ(RoleSpecOf(7).LegacyMax, 8096);
    EXPECT_EQ(RoleSpecOf(31).LegacyCode, 7);
}

TEST(ZrpRoleMap, LookupBothWaysAndHigherRoleWins)
{
    RoleMap m;
    // Before anything is placed, a role reads as -1, the same answer an absent role gives after
    // Build.
    EXPECT_EQ(m.ParamOf(0), -1);
    m.Place(kRoleGain, 10);
    m.Place(kRoleTune, 11);
    m.Place(kRoleFine, 11);  // shares 11: the higher role carries it
    m.Place(kRoleLegato, 0); // the host's volume never carries a role
    // Roles outside the table are dropped and do not occupy parameter 12, which the filter cutoff
    // takes two lines on.
    m.Place(-5, 12);
    m.Place(kRoleCount, 12);
    m.Place(kRoleFilter1 + kFltCutoffL, 12);
    m.Place(kRoleFilter2 + kFltModR + 4, 13);
    // Build gets the parameter count, so indexes 0 to 13 can be looked up; 99 and -1 below read as
    // no role.
    m.Build(14);
    ASSERT_TRUE(m.Built());
    EXPECT_EQ(m.RoleOf(10), kRoleGain);
    EXPECT_EQ(m.RoleOf(11), kRoleFine);
    EXPECT_EQ(m.RoleOf(12), kRoleFilter1 + kFltCutoffL);
    EXPECT_EQ(m.RoleOf(0), -1);
    EXPECT_EQ(m.RoleOf(99), -1);
    EXPECT_EQ(m.RoleOf(-1), -1);
    EXPECT_FALSE(m.Has(kRoleLegato));
    EXPECT_EQ(m.ParamOf(kRoleCount), -1);
    // The cache gives a filter's parameters without going through the roles: entry 0 is the left
    // cutoff, entry 16 the modulation role kFltModR + 4. A role without a parameter reads -1 here
    // too.
    EXPECT_EQ(m.FilterCache(1)[0], 12);
    EXPECT_EQ(m.FilterCache(2)[16], 13);
    EXPECT_EQ(m.FilterCache(1)[1], -1);
}

TEST(ZrpRoleMap, ChangesOverRolesPassAbsentAsMinusOne)
{
    RoleMap m;
    // Four roles in a row take parameters 20 to 23, and the return value is the next free index,
    // ready for the following run.
    const int32_t next = m.PlaceRun(kRoleLfo1, 4, 20);
    EXPECT_EQ(next, 24);
    m.Build(30);
    std::vector<int32_t> seen;
    // Both ends of the range are included, which makes six calls. The two roles before the LFO
    // group have no parameter, yet they still produce a call, with -1.
    m.ForRoles(kRoleLfo1 - 2, kRoleLfo1 + 3, [&](int32_t p) { seen.push_back(p); });
    EXPECT_EQ(seen, (std::vector<int32_t>{-1, -1, 20, 21, 22, 23}));
    seen.clear();
    // The range is cut at the end of the table: of the eight roles asked for, two exist and two
    // calls arrive.
    m.ForRoles(kRoleCount - 2, kRoleCount + 5, [&](int32_t p) { seen.push_back(p); });
    EXPECT_EQ(seen, (std::vector<int32_t>{-1, -1}));
}

TEST(ZrpRoleMap, DestinationZeroAndOutsideNeverModulate)
{
    RoleMap m;
    m.AddDest(int16_t(12), "Cutoff L of the first filter in the chain");
    m.AddDest2(int16_t(40), "Gain");
    // One added destination makes two entries because position 0 is taken by "---". The
    // destination given to the second matrix does not lengthen this list.
    ASSERT_EQ(m.Dests(1).size(), 2u);
    EXPECT_EQ(m.Dests(1)[0].Name, "---");
    // Names are cut to 24 characters, which leaves "Cutoff L of the first fi".
    EXPECT_EQ(m.Dests(1)[1].Name.size(), 24u);
    EXPECT_EQ(m.Dests(2)[0].Param, -1);
    // Each row is the matrix, the stored position and the expected parameter. Position 0, negative
    // positions and those past the end give -1, so a stored value that fits no entry modulates
    // nothing.
    const std::vector<std::tuple<int32_t, int32_t, int32_t>> cases = {
        {1, 0, -1}, {1, 1, 12}, {1, 2, -1}, {1, 256, -1}, {1, -3, -1}, {2, 0, -1}, {2, 1, 40}, {2, 12000, -1},
    };
    for (auto [matrix, dest, param] : cases)
        EXPECT_EQ(m.DestParam(matrix, dest), param) << matrix << "/" << dest;
    // The tested edges put the engine sources at 1 to 161; 0 means no source, and 162 is already
    // outside.
    for (auto [src, engine] :
         {std::pair{0, false}, {1, true}, {161, true}, {162, false}, {2047, false}, {2048, false}, {-1, false}})
        EXPECT_EQ(RoleMap::IsEngineSource(src), engine) << src;
}

} // namespace
