/*
 * Pins the Grendel card from the outside: its parameter layout, role and destination lists, sound,
 * program handling, locking and seeded randomizing. A test builds a Rig, whose C is the card, sets
 * parameters, and then reads the card back or plays a key and compares the rendered samples.
 * HeldNote joins the card to a numerical model: it keeps one voice sounding, writes the voice's
 * state down as text, and the sub-block rendered next is checked against that text. Parameter
 * indexes mostly appear as bare numbers, so a shift in the layout shows up here as a failure.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "cards/zrp/grendel_card.h"
#include "dsp/param_name_tables.h"
#include "foundation/conversions.h"
#include "lock_scope.h"
#include "scripted_user_interface.h"
#include "support/fm_card_rig.h"

namespace {

using namespace zrp;
using Rig = zrp_test::FMCardRig<TGrendelCard>;
using zrp_test::Energy;
using zrp_test::Num;
using Row = zrp_test::OwnRow;

TEST(Grendel, ParametersRolesAndDestinationsSitAtTheirStoredIndexes)
{
    Rig r(GrendelRizudUdivMain);
    TGrendelCard& c = *r.C;
    EXPECT_EQ(kGrendelLibraryName, "SPGRENDELLIBXVXABC.DLL");
    EXPECT_EQ(c.EffectName, "Grendel");
    // The length is passed because four characters are compared; without it the string would run
    // on to the next zero byte.
    EXPECT_EQ(std::string(c.UniqueIDChars, 4), "GrDl");
    EXPECT_EQ(c.ParameterCount, 1692);
    EXPECT_EQ(c.RandomizeMenuFlags, 63u);
    EXPECT_EQ(c.ResetGroupFlags, 63u);
    EXPECT_EQ(c.HelpContext, 1322);

    // A row starts with the parameter's index. Its second to last number is 0 for the modulation
    // rows, 1 for the Osc1 rows and 2 for the Osc2 rows, in step with the three panels handed to
    // ExpectOwnRows below.
    const Row rows[] = {
        {104, "FM Route", 52, 0, 4, 0, 4, 0, 0, 25, 4, 186, 34, 1, "Route", 0, 1},
        {105, "Mod1 Depth", 75, -1502, 1502, -127, 127, 6, 1000, 1, 46, 8, 0, 2, "M1", 0, 1},
        {106, "Mod2 Depth", 75, -1502, 1502, -127, 127, 6, 1000, 1, 46, 70, 0, 2, "M2", 0, 1},
        {107, "Mod3 Depth", 75, -1502, 1502, -127, 127, 6, 1000, 1, 46, 132, 0, 2, "M3", 0, 1},
        {108, "Mod1->Env1", 75, -1502, 1502, -127, 127, 6, 1000, 1, 46, 216, 0, 2, "M1-E1", 0, 1},
        {109, "Mod2->Env1", 75, -1502, 1502, -127, 127, 6, 1000, 1, 46, 340, 0, 2, "M2-E1", 0, 1},
        {110, "Mod3->Env1", 75, -1502, 1502, -127, 127, 6, 1000, 1, 46, 464, 0, 2, "M3-E1", 0, 1},
        {111, "Mod1->Env2", 75, -1502, 1502, -127, 127, 6, 1000, 1, 46, 278, 0, 2, "M1-E2", 0, 1},
        {112, "Mod2->Env2", 75, -1502, 1502, -127, 127, 6, 1000, 1, 46, 402, 0, 2, "M2-E2", 0, 1},
        {113, "Mod3->Env2", 75, -1502, 1502, -127, 127, 6, 1000, 1, 46, 526, 0, 2, "M3-E2", 0, 1},
        {123, "Osc1ScaleTune", 8, -1200, 1200, -1200, 1200, 0, 100, 23, 42, 130, 34, 0, "Scale", 1, 0},
        {124, "Osc1RootKey", 8, 0, 127, 0, 127, 0, 60, 23, 56, 130, 34, 0, "RootKey", 1, 0},
        {125, "Osc2ScaleTune", 8, -1200, 1200, -1200, 1200, 0, 100, 23, 42, 130, 34, 0, "Scale", 2, 0},
        {126, "Osc2RootKey", 8, 0, 127, 0, 127, 0, 60, 23, 56, 130, 34, 0, "RootKey", 2, 0},
        {712, "Osc1WaveBank", 107, 0, 256, 0, 256, 0, 0, 25, 2, 218, 34, 0, "Bank", 1, 0},
        {713, "Osc2WaveBank", 107, 0, 256, 0, 256, 0, 0, 25, 2, 218, 34, 0, "Bank", 2, 0},
        {717, "KeyToFM", 83, -1000, 1000, -1000, 1000, 0, -250, 23, 2, 400, 34, 0, "Key->FM", 0, 0},
        {718, "FMAmt", 75, -1502, 1502, -1502, 1502, 0, 1000, 23, 2, 300, 34, 0, "FM-Amt", 0, 0},
        {726, "Osc1VModX", 46, -200, 200, -200, 200, 0, 100, 23, 2, 308, 34, 0, "VMod+", 1, 0},
        {727, "Osc2VModX", 46, -200, 200, -200, 200, 0, 100, 23, 2, 308, 34, 0, "VMod+", 2, 0},
    };
    // ModPanel is later cast to size_t to index Panels, where a negative value would turn into a
    // huge index, so the test stops here if the panel was not made.
    ASSERT_GE(c.ModPanel, 0);
    zrp_test::ExpectOwnRows(c, std::vector<Row>(std::begin(rows), std::end(rows)),
                            {c.ModPanel, c.OscUi[0].Osc, c.OscUi[1].Osc});
    EXPECT_EQ(c.ParamInfo(104).Hint, "States the order in which the modulators are applied");
    EXPECT_EQ(c.ParamInfo(106).Hint, "Modulator depth");
    EXPECT_EQ(c.ParamInfo(112).Hint, "Amount of envelope to apply to modulator");
    EXPECT_EQ(c.ParamInfo(713).Hint, "Osc wavebank select.");
    EXPECT_EQ(c.ParamInfo(126).Hint, "Osc2 Root Key");

    // "FM Route" texts by the framework's formatter.
    const char* routes[] = {"O(M(M(M)))", "O(M(M+M))", "O(M+M+M)", "O(M+M(M))", "None"};
    // The value goes in twice, as the card's parameter and as the argument to format, so the text
    // is asked for in a consistent state.
    for (int32_t v = 0; v <= 4; ++v) {
        c.SetParameter(kGrendelRoute, float(v));
        std::string text;
        c.GetParameterDisplay(2, kGrendelRoute, text, float(v));
        EXPECT_EQ(text, routes[v]);
    }

    // The comparison works in both directions: a name missing outside 728 to 758 fails, and so
    // does a name appearing inside that gap. For example, 727 must have a name and 728 must not.
    for (int32_t i = 10; i < c.ParameterCount; ++i)
        EXPECT_EQ(c.ParamInfo(i).Name.empty(), i >= 728 && i <= 758) << i;

    struct RoleAt {
        int32_t Role, Param;
    };
    // Several entries pin both ends of a run, which catches a role slipped in or dropped between
    // them. The LFO timing roles run from 127 to 141, the offset of 14 matching the distance in
    // parameters, and the oscillator envelope roles run from 761 to 835 with an offset of 74.
    for (RoleAt k : {RoleAt{kRoleGain, 10},
                     {kRoleEnv2 + kEnvRelease, 24},
                     {kRoleFilter1, 37},
                     {kRolePitchMethod, 73},
                     {kRoleEnv1 + kEnvAmp, 114},
                     {kRoleEnv2 + kEnvAmp, 115},
                     {kRoleEnv1 + kEnvCurve, 116},
                     {kRoleEnv2 + kEnvCurve, 117},
                     {kRoleEnv1 + kEnvScaleBy, 118},
                     {kRoleEnv2 + kEnvScaleBy, 119},
                     {kRoleEnv2Delay, 120},
                     {kRoleEnv1 + kEnvScaleTo, 121},
                     {kRoleEnv2 + kEnvScaleTo, 122},
                     {kRoleLfo1Timing, 127},
                     {kRoleLfo1Timing + 14, 141},
                     {kRoleFilter1 + 10, 142},
                     {kRoleFilter2 + 19, 161},
                     {kRoleShaper + 4, 162},
                     {kRoleMatrix1On, 166},
                     {kRoleMatrix1Rows + 65, 232},
                     {kRoleEnv2Speed, 664},
                     {kRoleKeyVol, 708},
                     {kRoleOscXFade, 711},
                     {kRoleXnnMode, 714},
                     {kRoleEnvContAmt, 719},
                     {kRoleLegatoMode, 725},
                     {kRoleOscEnvGlobal + 2, 759},
                     {kRoleOscEnvs, 761},
                     {kRoleOscEnvs + 74, 835}})
        EXPECT_EQ(c.Roles.ParamOf(k.Role), k.Param) << k.Role;
    EXPECT_EQ(c.Roles.OscEnvCount(), 5);
    // Index 233 follows directly on 232, the last matrix 1 row checked above. These role lists are
    // not one unbroken run of parameters: 233 + 157 would be 390, yet role 157 sits at 684, and
    // 371 + 314 would be 685, yet entry 314 sits at 707. Code that adds a role number to the first
    // index would therefore hit the wrong parameter.
    EXPECT_EQ(c.RoleIndex(0), 233);
    EXPECT_EQ(c.RoleIndex(157), 684);
    EXPECT_EQ(c.RoleParam[0], 371);
    EXPECT_EQ(c.RoleParam[314], 707);
    EXPECT_EQ(c.RoleParam[316], 716);
    EXPECT_EQ(c.Seq64RoleIndex(0), 836);
    EXPECT_EQ(c.Seq64RoleIndex(synth::Seq64Role(0, 0)), 1323);
    // Preparing the editor must leave the role map as it was, so the envelope count and the end of
    // that run are read a second time.
    c.PrepareEditor();
    EXPECT_EQ(c.Roles.OscEnvCount(), 5);
    EXPECT_EQ(c.Roles.ParamOf(kRoleOscEnvs + 74), 835);

    const std::vector<std::pair<int32_t, std::string>> dests = {
        {11, "Tune"},         {31, "Osc1Pitch"},      {27, "Osc1Pan"},        {25, "Osc1Amt"},
        {123, "Osc1Scale"},   {32, "Osc2Pitch"},      {28, "Osc2Pan"},        {26, "Osc2Amt"},
        {125, "Osc2Scale"},   {39, "Flt1-C"},         {40, "Flt1-Q"},         {41, "F1t1-B"},
        {42, "Flt1-Env1"},    {43, "Flt1-Env2"},      {44, "Flt1-LFO1"},      {45, "Flt1-LFO2"},
        {46, "Flt1-LFO3"},    {143, "RFlt1-C"},       {144, "RFlt1-Q"},       {145, "RF1t1-B"},
        {146, "RFlt1-Env1"},  {147, "RFlt1-Env2"},    {148, "RFlt1-LFO1"},    {149, "RFlt1-LFO2"},
        {150, "RFlt1-LFO3"},  {49, "Flt2-C"},         {50, "Flt2-Q"},         {51, "Flt2-B"},
        {52, "Flt2-Env1"},    {53, "Flt2-Env2"},      {54, "Flt2-LFO1"},      {55, "Flt2-LFO2"},
        {56, "Flt2-LFO3"},    {153, "RFlt2-C"},       {154, "RFlt2-Q"},       {155, "RFlt2-B"},
        {156, "RFlt2-Env1"},  {157, "RFlt2-Env2"},    {158, "RFlt2-LFO1"},    {159, "RFlt2-LFO2"},
        {160, "RFlt2-LFO3"},  {70, "ShapeA"},         {162, "RShapeA"},       {57, "LFO1-FRQ"},
        {59, "LFO1-Amp"},     {61, "LFO2-Frq"},       {63, "LFO2-Amp"},       {65, "LFO3-Frq"},
        {67, "LFO3-Amp"},     {238, "Seq1Gate"},      {239, "Seq1Lvl"},       {241, "Seq1Pitch"},
        {307, "Seq2Gate"},    {308, "Seq2Lvl"},       {310, "Seq2Pitch"},     {105, "M1D"},
        {106, "M2D"},         {107, "M3D"},           {108, "M1E1"},          {109, "M2E1"},
        {110, "M3E1"},        {111, "M1E2"},          {112, "M2E2"},          {113, "M3E2"},
        {235, "Seq1Len"},     {236, "Seq1LenF"},      {237, "Seq1Swing"},     {242, "Seq1Glide"},
        {255, "Seq1GateOn"},  {253, "Seq1GateOff"},   {252, "Seq1StepLevel"}, {304, "Seq2Len"},
        {305, "Seq2LenF"},    {306, "Seq2Swing"},     {311, "Seq2Glide"},     {324, "Seq2GateOn"},
        {322, "Seq2GateOff"}, {321, "Seq2StepLevel"}, {121, "Env1ScaleTo"},   {663, "Env1Speed"},
        {17, "Env1Attack"},   {18, "Env1Decay"},      {19, "Env1Sustain"},    {20, "Env1Release"},
        {122, "Env2ScaleTo"}, {664, "Env2Speed"},     {120, "Env2Delay"},     {21, "Env2Attack"},
        {22, "Env2Decay"},    {23, "Env2Sustain"},    {24, "Env2Release"},    {711, "XFade"},
        {718, "FM-Amt"},
    };
    // Entry 0 of the list stands in front of the real destinations, hence the size plus one and
    // the index i + 1: "Tune" is choice 1, "Osc1Pitch" choice 2. A matrix row stores this position
    // and not the parameter index, so inserting or reordering a name would send existing rows to
    // other parameters.
    const auto& list = c.Roles.Dests(1);
    ASSERT_EQ(list.size(), dests.size() + 1);
    for (size_t i = 0; i < dests.size(); ++i) {
        EXPECT_EQ(list[i + 1].Param, dests[i].first) << i;
        EXPECT_EQ(list[i + 1].Name, dests[i].second) << i;
    }
    EXPECT_EQ(c.Panels[size_t(c.ModPanel)]->PageIndex, 2);
    ASSERT_NE(c.ModButton, nullptr);
}

TEST(Grendel, PlaysANoteTheSameTwiceWithoutAllocating)
{
    zrp_test::ExpectPlaysTheSameTwice<TGrendelCard>(GrendelRizudUdivMain);
}

// A note held past its attack, the depths and gains settled at their targets.
struct HeldNote {
    // The settings reach the card before the key is played, so the note starts with them. R has
    // its own initializer and is built before this body runs.
    explicit HeldNote(std::initializer_list<std::pair<int32_t, float>> Settings)
    {
        for (auto [p, v] : Settings)
            R.C->SetParameter(p, v);
        R.Play(Key, 300);
        V = R.Sounding<TGrendelVoice>(Key);
        // ASSERT macros cannot be used in a constructor, so a key without a sounding voice shows
        // up as V staying null.
        if (V) R.Stage(*V);
    }
    // The model's settings of the next sub-block.
    std::string Config() const
    {
        // One key and its values per line, with the three depths sharing the "d" line. The values
        // come from the voice's current ramps, not from the parameters, because the ramps are what
        // the voice renders with. Ramp 0 to 2 are the depths and ramp 3 is the gain.
        std::string c = "card 1\nphase " + Num(V->Phase) + "\ninc " + Num(V->Inc) + "\nd";
        for (size_t k = 0; k < 3; ++k)
            c += " " + Num(V->Ramp[k].Stored);
        return c + "\nroute " + std::to_string(R.C->Route) + "\ngain " + Num(V->Ramp[3].Stored) + "\n";
    }
    static constexpr int16_t Key = 57;
    Rig R{GrendelRizudUdivMain};
    TGrendelVoice* V = nullptr;
};

TEST(Grendel, RoutesAgreeWithAModelOfTheirFormulas)
{
    TLV_NEED(zrp_test::HaveNumpy(), "python3 with numpy");
    struct Case {
        const char* Name;
        std::vector<std::pair<int32_t, float>> Settings;
    };
    // A sine carrier and a saw modulator (waveform 0); depths below full so pushes stay moderate.
    const std::vector<std::pair<int32_t, float>> saw{{30, 0}, {105, 900}, {106, 800}, {107, 950}};
    // The additions are appended to a copy of saw and applied in order, so a later pair overrides
    // an earlier one. In "no depth" parameter 105 is first set to 900 and then to 0, and the 0
    // stands.
    auto with = [&](std::initializer_list<std::pair<int32_t, float>> More) {
        std::vector<std::pair<int32_t, float>> s = saw;
        s.insert(s.end(), More.begin(), More.end());
        return s;
    };
    const Case cases[] = {
        {"route 0", with({{kGrendelRoute, 0}})},
        {"route 1", with({{kGrendelRoute, 1}})},
        {"route 2", with({{kGrendelRoute, 2}})},
        {"route 3", with({{kGrendelRoute, 3}})},
        {"route 4", with({{kGrendelRoute, 4}})},
        {"no depth", with({{105, 0}, {106, 0}, {107, 0}, {108, 0}, {109, 0}, {110, 0}, {111, 0}, {112, 0}, {113, 0}})},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        // HeldNote takes an initializer_list, which a vector chosen at run time cannot become. The
        // note therefore starts on the defaults and the case's settings arrive while it sounds,
        // which is why the ramps need time to travel afterwards.
        HeldNote h({});
        for (auto [p, v] : k.Settings)
            h.R.C->SetParameter(p, v);
        for (int32_t b = 0; b < 100; ++b) // the ramps settle at the new targets
            h.R.Stage(*h.V);
        ASSERT_NE(h.V, nullptr);
        // The state has to be written down before Stage renders, because rendering moves the phase
        // on and the model must start from the phase the sub-block started from.
        const std::string config = h.Config();
        zrp_test::ExpectModel(h.R.Stage(*h.V), config);
        // Name is a char pointer, so it is wrapped in a string to compare text and not addresses.
        // The ramps must land on exactly zero, not merely near it, once the depth and envelope
        // amounts are zero.
        if (std::string(k.Name) == "no depth") {
            for (size_t d = 0; d < 3; ++d)
                EXPECT_EQ(h.V->Ramp[d].Stored, 0.0f);
        }
    }
}

TEST(Grendel, InlineSinesReadAsTheOscillatorDoes)
{
    for (const zrp_test::SineTwinCase c : zrp_test::SineTwinCases()) {
        for (int32_t route = 0; route <= 4; ++route) {
            SCOPED_TRACE(testing::Message() << c.Rate << " Hz, wide " << c.Wide << ", route " << route);
            // Both variants get a fresh rig that differs in InlineSine alone, and the switches are
            // set before the note starts.
            auto play = [route, c](bool Inline) {
                Rig r(GrendelRizudUdivMain, 4, c.Rate);
                r.C->InlineSine = Inline;
                r.C->WideSines = c.Wide;
                r.C->SetParameter(kGrendelRoute, float(route));
                return r.Play(45, 100);
            };
            const std::vector<float> a = play(true);
            // Two silent buffers would compare equal, so the energy is checked before the
            // sample-exact comparison.
            EXPECT_GT(Energy(a), 1.0);
            EXPECT_EQ(a, play(false));
        }
    }
}

TEST(Grendel, OnlyOscillatorTwosPanAndWaveReachTheOutput)
{
    // A new rig for each call keeps one variant's voices and settings out of the next, which is
    // what allows whole buffers to be compared for exact equality.
    auto play = [](std::initializer_list<std::pair<int32_t, float>> Settings, int32_t Channel) {
        Rig r(GrendelRizudUdivMain);
        for (auto [p, v] : Settings)
            r.C->SetParameter(p, v);
        return r.Play(57, 200, Channel);
    };
    const std::vector<float> left = play({}, 0), right = play({}, 1);
    EXPECT_GT(Energy(left), 1.0);
    EXPECT_EQ(play({{32, 7}, {34, 40}}, 0), left);          // oscillator 2's tune and finetune
    EXPECT_EQ(play({{27, 0}}, 0), left);                    // oscillator 1's pan
    const std::vector<float> panned = play({{28, 127}}, 0); // oscillator 2 hard right
    // Panned hard right, the left channel may keep less than a hundredth of its energy, while the
    // right channel must gain over its default setting. Checking both sides tells a pan from a
    // mere drop in level.
    EXPECT_LT(Energy(panned), 0.01 * Energy(left));
    EXPECT_GT(Energy(play({{28, 127}}, 1)), Energy(right));
    EXPECT_NE(play({{30, 3}}, 0), left); // its wave shapes the modulators
}

TEST(Grendel, ALegatoNoteKeepsThePhaseAnyOtherStartsAtZero)
{
    for (bool legato : {true, false}) {
        SCOPED_TRACE(legato);
        Rig r(GrendelRizudUdivMain, 1);
        r.C->SetParameter(r.C->Roles.ParamOf(kRoleLegato), legato ? 1.0f : 0.0f);
        r.Play(57, 7);
        auto* v = r.Sounding<TGrendelVoice>(57);
        ASSERT_NE(v, nullptr);
        const float phase = v->Phase;
        // A phase that happened to be zero would make the legato and the restarted case look
        // alike, so the test needs a nonzero one to say anything.
        ASSERT_NE(phase, 0.0f);
        r.On(60);
        // Both keys must end up in the same voice object; otherwise the phase read next would
        // belong to a different voice. It is read straight after On, with no further Play, so an
        // exact comparison is possible.
        ASSERT_EQ(r.Sounding<TGrendelVoice>(60), v);
        EXPECT_EQ(v->Phase, legato ? phase : 0.0f);
    }
}

TEST(Grendel, OldProgramsAreUpgradedStepByStep)
{
    zrp_test::ExpectUpgrades<TGrendelCard>(GrendelRizudUdivMain, 126, kGrendelKeyToFM, kGrendelVModX, 723);
}

TEST(Grendel, ChunksRoundTripOldOnesMoveTheLateBlockAndDamageChangesNothing)
{
    // The first test finds 836 and 1323 as Seq64 role positions, and 1691 is the last index of
    // 1692 parameters. A change to that layout means changing these numbers too.
    zrp_test::ExpectProgramChunks<TGrendelCard>(GrendelRizudUdivMain, "Grendel", 719, {836, 900, 1323, 1691}, 72);
}

TEST(Grendel, WaveBanksTakeTheLockAndTheWaveformTextsFollow)
{
    Rig r(GrendelRizudUdivMain);
    TGrendelCard& c = *r.C;
    EXPECT_EQ(c.GetCustomParameterText(29, 6), std::string(WaveListItemName(0, 6)));
    {
        // The scope's braces give the two measurements separate counters. Depth and route changes
        // must take no counted lock, while a new wave bank must take at least one.
        tlv_test::LockScope locks;
        c.ParameterChanged(kGrendelDepth);
        c.ParameterChanged(kGrendelRoute);
        EXPECT_EQ(locks.Others(), 0u);
    }
    {
        tlv_test::LockScope locks;
        c.SetParameter(kGrendelWaveBank + 1, 2);
        EXPECT_GT(locks.Others(), 0u);
    }
    // The text follows the bank just chosen, 2, and is cut to 20 characters; substr leaves a
    // shorter name whole.
    EXPECT_EQ(c.GetCustomParameterText(30, 1), std::string(WaveListItemName(2, 1)).substr(0, 20));
    EXPECT_EQ(c.GetCustomParameterText(31, 1), "Undefined!");
    // The bank change merely marks the waveforms for refresh; the flag falls once blocks have been
    // played.
    EXPECT_TRUE(c.WaveformRefreshPending);
    r.Play(60, 5);
    EXPECT_FALSE(c.WaveformRefreshPending);
}

TEST(Grendel, RandomizeWithASeedIsPinnedAndResetsTakeTheirGroups)
{
    Rig r(GrendelRizudUdivMain);
    TGrendelCard& c = *r.C;
    TRandomizeSettings none;
    // An FMMode of -1 leaves the modulation parameters alone. The half-unit tolerance still tells
    // 300 from its neighbours 299 and 301.
    none.FMMode = -1;
    c.SetParameter(105, 300);
    c.Randomize(none);
    EXPECT_NEAR(c.GetParameter(105), 300, 0.5);
    auto values = [&] {
        std::vector<int32_t> v;
        // The range covers ten parameters, 104 to 113. The first value is the route and the other
        // nine are depths and envelope amounts.
        for (int32_t p = kGrendelRoute; p <= kGrendelEnv1Amount + 5; ++p)
            v.push_back(c.GetParameterInt(p));
        return v;
    };
    TRandomizeSettings s;
    s.FMMode = 0;
    c.SetSeed(7);
    c.Randomize(s);
    const std::vector<int32_t> first = values();
    // The first run has used up random numbers, so the seed is set again to repeat the same
    // sequence.
    c.SetSeed(7);
    c.Randomize(s);
    EXPECT_EQ(values(), first);
    // These values depend on the order in which random numbers are drawn. Adding, dropping or
    // moving a draw changes them even when the resulting range stays correct.
    EXPECT_EQ(first, (std::vector<int32_t>{0, -971, 975, -912, -756, 1052, 942, -708, 1052, -920}));
    // Index 0 is skipped because a route is not a level. A stored 1052 becomes 1.052 before
    // LevelToLin, and fabs lets negative values such as -971 share the same limit of 1.5.
    for (size_t i = 1; i < first.size(); ++i)
        EXPECT_LE(std::fabs(LevelToLin(float(first[i]) * 0.001f)), 1.5f + 1e-3f);

    // The list mixes parameters of two reset groups. Group 4 must bring back 104 and 110 and leave
    // 25 where it was put; group 0 then restores the remaining five.
    for (int32_t p : {25, 80, 124, 711, 712, 104, 110})
        c.SetParameterNormalized(p, 0.9f);
    c.ResetParameterGroup(4);
    EXPECT_EQ(c.GetParameterInt(104), 0);
    EXPECT_EQ(c.GetParameterInt(110), 1000);
    EXPECT_NE(c.GetParameterNormalized(25), c.ParamInfo(25).DefaultValue);
    c.ResetParameterGroup(0);
    for (int32_t p : {25, 80, 124, 711, 712})
        EXPECT_EQ(c.GetParameterNormalized(p), c.ParamInfo(p).DefaultValue) << p;
}

} // namespace

// This test stands outside the anonymous namespace, but the using-directive for zrp inside it
// still applies here, since such directives carry through. The u suffix is needed because several
// of the pinned numbers, such as 17572175525108590547, exceed the largest signed 64-bit value.
TEST(Grendel, EveryUpgradeStepMakesOfAProgramWhatItAlwaysHas)
{
    zrp_test::ExpectUpgradePins<TGrendelCard>(GrendelRizudUdivMain, {{4, 17572175525108590547u},
                                                                     {11, 12313096437751248107u},
                                                                     {18, 582197865350335383u},
                                                                     {20, 16410662308072865694u},
                                                                     {23, 16410662308072865694u},
                                                                     {25, 16410662308072865694u},
                                                                     {26, 6610637902078619324u}});
}
