/*
 * Answers questions about the engine's parameters from fixed tables and a card's RoleMap, without
 * changing any parameter itself. Display texts are found by rounding a value to a choice index and
 * looking it up, in the matrix lists by parameter kind or in short lists by role. The other
 * lookups turn a reset group, a pad number or the default controller order into role numbers, and
 * leave out roles the map lacks. Callers get roles, not parameter indexes, and convert them with
 * the map's ParamOf. The only state kept here is the source name table, built once on first use
 * and then shared.
 */
#include "cards/zrp/zrp_services.h"

#include <cmath>

#include "cards/zrp/zrp_declare.h"

namespace zrp {

namespace {

// The parameter groups a reset covers.
enum ResetGroup : int32_t {
    // These numbers are compared directly with the group number the caller passes in, so they
    // can't be renumbered. 4 has no entry: GroupResetRoles gives an empty list for it, as for any
    // unknown group.
    kResetEnvelopes = 1,
    kResetFilters = 2,
    kResetOscEnvs = 3,
    kResetLfos = 5,
    kResetOscEnvsFullAmp = 6,
};

// The position in this list is the source number: "---" is 0, "Key" is 1, "Random+" is 59.
// Inserting or removing a name would shift every later source, including those BuildSourceNames
// appends after these 60.
constexpr std::string_view kFixedSources[] = {"---",
                                              "Key",
                                              "KeyLinear",
                                              "Velocity",
                                              "Vel-Linear",
                                              "PortaKey",
                                              "PortaKey-Linr",
                                              "PortaVel",
                                              "PortaVel-Linr",
                                              "Note6",
                                              "Note12",
                                              "Note18",
                                              "Note24",
                                              "Note6X",
                                              "Note12X",
                                              "Note18X",
                                              "Note24X",
                                              "Note-Lin12",
                                              "Note-Lin24",
                                              "Octave",
                                              "Oct-Linear",
                                              "ChanAft",
                                              "Keyaft",
                                              "PitchBend",
                                              "ModWheel",
                                              "Breath",
                                              "FootPedal",
                                              "Portamento",
                                              "DataEntry",
                                              "Volume",
                                              "Balance",
                                              "Pan",
                                              "Expression",
                                              "Effect1 - (CC12)",
                                              "Effect2 - (CC13)",
                                              "Slider1 - (CC16)",
                                              "Slider2 - (CC17)",
                                              "Slider3 - (CC18)",
                                              "Slider4 - (CC19)",
                                              "Variation - (CC70)",
                                              "Timbre - (CC71)",
                                              "Release - (CC72)",
                                              "Attack - (CC73)",
                                              "Brightness - (CC74)",
                                              "Control6 - (CC75)",
                                              "Control7 - (CC76)",
                                              "Control8 - (CC77)",
                                              "Control9 - (CC78)",
                                              "Control10 - (CC79)",
                                              "Button1 - (CC80)",
                                              "Button2 - (CC81)",
                                              "Button3 - (CC82)",
                                              "Button4 - (CC83)",
                                              "Effects/Reverb - (CC91)",
                                              "Tremelo - (CC92)",
                                              "Chorus - (CC93)",
                                              "Celeste/Detune - (CC94)",
                                              "Phaser - (CC95)",
                                              "Random",
                                              "Random+"};

// Matrix 1 numbers its sources differently from SourceNames: "Env1" is 12 here, while 12 there is
// "Note24". The two tables must not be swapped for each other.
constexpr std::array<std::string_view, kMatrix1Sources> kMatrix1Names = {
    "---",          "LFO1",          "LFO2",          "LFO3",         "Seq1Lvl",       "Seq1Gate",      "Seq1Pitch",
    "Seq1Env",      "Seq2Lvl",       "Seq2Gate",      "Seq2Pitch",    "Seq2Env",       "Env1",          "Env2",
    "MIDI Pitch",   "RND",           "Seq64.1 Lvl",   "Seq64.1 Gate", "Seq64.1 Pitch", "Seq64.1 Env",   "Seq64.2 Lvl",
    "Seq64.2 Gate", "Seq64.2 Pitch", "Seq64.2 Env",   "Seq64.3 Lvl",  "Seq64.3 Gate",  "Seq64.3 Pitch", "Seq64.3 Env",
    "Seq64.4 Lvl",  "Seq64.4 Gate",  "Seq64.4 Pitch", "Seq64.4 Env"};

// Fills the table in source-number order with one running index: fixed names 0..59, MEnv1..30 at
// 60..89, Map1..20 at 90..109, pad axes at 110..145 and the Seq64 outputs at 146..161. That is
// exactly 162 entries. A change to any count moves everything behind it and must still match the
// array size, because i is not checked.
std::array<std::string, kEngineSourceCount + 1> BuildSourceNames()
{
    std::array<std::string, kEngineSourceCount + 1> n;
    size_t i = 0;
    for (std::string_view s : kFixedSources)
        n[i++] = s;
    for (int32_t k = 1; k <= kModEnvCount; ++k)
        n[i++] = "MEnv" + std::to_string(k);
    for (int32_t k = 1; k <= kValueMapCount; ++k)
        n[i++] = "Map" + std::to_string(k);
    // The suffix is the outer loop, so all 18 plain pad sources come before the 18 "+/-" ones:
    // "X1" is 110, "A1" is 116, and "X1 +/-" is 128, not 111.
    for (std::string_view suffix : {"", " +/-"}) {
        for (int32_t p = 1; p <= kPadCount; ++p)
            for (char c : {'X', 'Y'})
                n[i++] = std::string(1, c) + std::to_string(p) + std::string(suffix);
        for (int32_t p = 1; p <= kPadCount; ++p)
            for (char c : {'A', 'B', 'C', 'D'})
                n[i++] = std::string(1, c) + std::to_string(p) + std::string(suffix);
    }
    for (int32_t s = 1; s <= 4; ++s)
        for (const char* what : {" Lvl", " Gate", " Pitch", " Env"})
            n[i++] = "Seq64." + std::to_string(s) + what;
    return n;
}

// Returns true even when C is outside the list, with an empty text. EngineDisplay can therefore
// return the result directly: the parameter counts as handled and the layer below doesn't show it.
bool Pick(std::initializer_list<std::string_view> Names, int32_t C, std::string& Text)
{
    Text = C >= 0 && C < int32_t(Names.size()) ? std::string(Names.begin()[C]) : std::string();
    return true;
}

// First and Last are both included, and roles are appended in rising order. A role the card
// doesn't offer is skipped, so callers can pass whole blocks without testing each role.
void AddPresent(const RoleMap& Map, std::vector<int32_t>& Out, int32_t First, int32_t Last)
{
    for (int32_t r = First; r <= Last; ++r)
        if (RoleOffered(Map, r)) Out.push_back(r);
}

} // namespace

const std::array<std::string, kEngineSourceCount + 1>& SourceNames()
{
    // Initialising a local static is thread-safe in C++, and the array lives until the program
    // ends, so callers may keep the reference.
    static const auto names = BuildSourceNames();
    return names;
}

// Test seam: the source names the matrix rows show, for the name table tests.
const std::array<std::string_view, kMatrix1Sources>& Matrix1SourceNames() { return kMatrix1Names; }

// Tests the parameter's kind first and its role second. Each test also asks whether the card has
// the group, so a kind number such as 68 gets engine text only on a card with matrix 1.
bool EngineDisplay(const RoleMap& Map, int32_t Param, int32_t Kind, float Value, std::string& Text)
{
    // Choice values arrive as floats, so they are rounded to the nearest index: 1.9999 reads as 2,
    // where a plain cast would give 1.
    const int32_t c = int32_t(std::lround(Value));
    // Destination names come from the map, not from a fixed table, so the valid range is the size
    // of that matrix's own list.
    auto list = [&](int32_t Matrix) {
        const auto& d = Map.Dests(Matrix);
        Text = c >= 0 && c < int32_t(d.size()) ? d[size_t(c)].Name : std::string();
        return true;
    };
    if (Map.HasGroup(Group::Matrix1)) {
        if (Kind == kMatrix1DestKind) return list(1);
        if (Kind == kMatrix1SourceKind) {
            Text = c >= 0 && c < kMatrix1Sources ? std::string(kMatrix1Names[size_t(c)]) : std::string();
            return true;
        }
    }
    if (Map.HasGroup(Group::Matrix2)) {
        if (Kind == kMatrix2DestKind) return list(2);
        if (Kind == kMatrix2SourceKind) {
            Text = c >= 0 && c <= kEngineSourceCount ? SourceNames()[size_t(c)] : std::string();
            return true;
        }
    }
    const int32_t role = Map.RoleOf(Param);
    // The mode is the second role of each ABCD pad: 212 + 8 * p + 1 gives 213, 221 and 229.
    if (Map.HasGroup(Group::Matrix2))
        for (int32_t p = 0; p < kPadCount; ++p)
            if (role == kRoleAbcdPads + kAbcdPadRoles * p + 1) return Pick({"Linear", "Add"}, c, Text);
    if ((Map.HasGroup(Group::Filter1) && role == kRoleFilter1 + kFltChnMode) ||
        (Map.HasGroup(Group::Filter2) && role == kRoleFilter2 + kFltChnMode))
        return Pick({"LR", "Left", "LR+", "Left+"}, c, Text);
    if (Map.HasGroup(Group::Shaper) && role == kRoleShaper + 7) return Pick({"LR", "Left"}, c, Text);
    if (Map.OscEnvCount() > 0 && role == kRoleOscEnvGlobal + 1)
        return Pick({"None", "RstCnt", "Rst", "Always"}, c, Text);
    return false;
}

// The list order is the order in which ResetParameterGroup resets the parameters. An unknown group
// gives an empty list, which resets nothing here.
std::vector<int32_t> GroupResetRoles(const RoleMap& Map, int32_t G)
{
    std::vector<int32_t> out;
    switch (G) {
    case kResetEnvelopes:
        // The two speeds, roles 176 and 177, lie apart from the envelope blocks 7..14 and 15..23,
        // so they need a range of their own.
        AddPresent(Map, out, kRoleEnv1Speed, kRoleEnv2Speed);
        AddPresent(Map, out, kRoleEnv1, kRoleEnv2 - 1);
        AddPresent(Map, out, kRoleEnv2, kRoleEnv2Delay);
        break;
    case kResetFilters:
        AddPresent(Map, out, kRoleFilter1, kRoleFilter2 + kFilterRoles - 1);
        break;
    case kResetOscEnvs:
    // Group 6 resets the same roles as group 3. Its difference lies in FullAmpRoles, which the
    // caller applies afterwards.
    case kResetOscEnvsFullAmp:
        AddPresent(Map, out, kRoleOscEnvGlobal, kRoleOscEnvGlobal + 3);
        AddPresent(Map, out, kRoleOscEnvs, kRoleOscEnvs + kMaxOscEnvs * kOscEnvRoles - 1);
        break;
    case kResetLfos:
        AddPresent(Map, out, kRoleLfo1, kRoleShaper - 1);
        // LFO roles form two separate blocks, 64..75 and 85..99. The shaper and the pitch method
        // lie between them and must stay out of this reset.
        AddPresent(Map, out, kRoleLfo1Timing, kRoleOscXFade - 1);
        break;
    default:
        break;
    }
    return out;
}

// Empty for every group but 6, so the caller can loop over the result without testing the group.
// The amplitude routing is offset 8 of each 15-role envelope: 1186, 1201, and so on to 1261.
std::vector<int32_t> FullAmpRoles(const RoleMap& Map, int32_t G)
{
    std::vector<int32_t> out;
    if (G != kResetOscEnvsFullAmp) return out;
    for (int32_t n = 0; n < kMaxOscEnvs; ++n)
        AddPresent(Map, out, kRoleOscEnvs + kOscEnvRoles * n + kOEToAmp, kRoleOscEnvs + kOscEnvRoles * n + kOEToAmp);
    return out;
}

// Pads 0..2 index the XY blocks of 7 roles, and pads 3..5 the ABCD blocks of 8. Pad 1 gives 181 +
// 7 + 1 = 189 and 192; pad 4 gives 212 + 8 + 2 = 222 and 225.
std::pair<int32_t, int32_t> PadRoles(const RoleMap& Map, int32_t Pad)
{
    std::pair<int32_t, int32_t> r{-1, -1};
    if (Pad >= 0 && Pad < kPadCount)
        r = {kRoleXyPads + kXyPadRoles * Pad + 1, kRoleXyPads + kXyPadRoles * Pad + 4};
    else if (Pad >= kPadCount && Pad < 2 * kPadCount)
        r = {kRoleAbcdPads + kAbcdPadRoles * (Pad - kPadCount) + 2,
             kRoleAbcdPads + kAbcdPadRoles * (Pad - kPadCount) + 5};
    // A pad with only one of its roles present counts as absent, so callers need to test only the
    // first number.
    if (r.first < 0 || !Map.Has(r.first) || !Map.Has(r.second)) return {-1, -1};
    return r;
}

std::vector<int32_t> NrpnRoles(const RoleMap& Map)
{
    std::vector<int32_t> out;
    auto add = [&](std::initializer_list<int32_t> Roles) {
        for (int32_t r : Roles)
            if (RoleOffered(Map, r)) out.push_back(r);
    };
    // Literal role numbers, in the order the caller maps them. In the filter rows the type roles
    // 25 and 45 are left out; in the LFO row only frequency and amplitude are listed, for example
    // 64 and 66.
    add({0, 1, 2, 3, 4, 5});
    add({7, 8, 9, 10});
    add({15, 16, 17, 18, 23});
    add({24, 26, 27, 28, 29, 30});
    add({44, 46, 47, 48, 49, 50});
    add({64, 66, 68, 70, 72, 74});
    add({76, 77});
    return out;
}

// As role numbers the pairs are (26, 28), (35, 57), (46, 28) and (55, 57). The table is static, so
// the returned reference stays valid.
const std::array<std::pair<int32_t, int32_t>, 4>& OldFilterPairs()
{
    // ("Flt1CutoffL", "Flt1QB"), ("Flt1CutoffR", "Flt2BR"), ("Flt2CutoffL", "Flt1QB"), ("Flt2CutoffR", "Flt2BR").
    static constexpr std::array<std::pair<int32_t, int32_t>, 4> pairs = {
        std::pair{kRoleFilter1 + kFltCutoffL, kRoleFilter1 + kFltBwL},
        std::pair{kRoleFilter1 + kFltCutoffR, kRoleFilter2 + kFltBwR},
        std::pair{kRoleFilter2 + kFltCutoffL, kRoleFilter1 + kFltBwL},
        std::pair{kRoleFilter2 + kFltCutoffR, kRoleFilter2 + kFltBwR}};
    return pairs;
}

} // namespace zrp
