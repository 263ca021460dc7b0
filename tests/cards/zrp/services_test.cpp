/*
 * Checks the lists, texts and small operations around a card's parameters: source names, display
 * texts, group resets, pad moves, the old-program upgrade and the NRPN role list. Tests address a
 * parameter by its role and ask the rig or the role map for its number, so the expectations hold
 * wherever a card places it. The pad test builds its own small card, because it needs a known
 * layout and a host that records calls. Every test makes its own objects, so their order does not
 * matter.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cards/zrp/zrp_services.h"
#include "foundation/conversions.h"
#include "support/zrp_sine_rig.h"

namespace {

using namespace zrp;

TEST(ZrpServices, SourceNamesInNumberOrder)
{
    const auto& n = SourceNames();
    struct Case {
        size_t At;
        const char* Name;
    };
    // The indexes sit at the ends of the numbered runs, so one name added or dropped shifts a
    // later check. The "+/-" names repeat the plain ones 18 places on: X1 at 110 returns at 128,
    // D3 at 127 returns at 145.
    for (Case k : {Case{0, "---"},
                   {5, "PortaKey"},
                   {23, "PitchBend"},
                   {57, "Phaser - (CC95)"},
                   {59, "Random+"},
                   {60, "MEnv1"},
                   {89, "MEnv30"},
                   {90, "Map1"},
                   {109, "Map20"},
                   {110, "X1"},
                   {115, "Y3"},
                   {116, "A1"},
                   {127, "D3"},
                   {128, "X1 +/-"},
                   {145, "D3 +/-"},
                   {146, "Seq64.1 Lvl"},
                   {161, "Seq64.4 Env"}})
        EXPECT_EQ(n[k.At], k.Name) << k.At;
    // The matrix 1 list has its own numbering: its entry 31 carries the name found at 161 in the
    // full list.
    EXPECT_EQ(Matrix1SourceNames()[15], "RND");
    EXPECT_EQ(Matrix1SourceNames()[31], "Seq64.4 Env");
}

TEST(ZrpServices, DisplayTexts)
{
    zrp_test::SineRig rig;
    auto& card = rig.Card;
    struct Case {
        int32_t Role;
        float Value;
        const char* Text;
    };
    // Roles from kRoleMatrix1Rows are one row's fields: the first shows a source name, the next a
    // destination. A value past the end of a list gives an empty text, not the nearest entry.
    const Case cases[] = {
        {kRoleMatrix1Rows + 1, 0, "---"},
        {kRoleMatrix1Rows + 1, 1, "Flt1 Cutoff"},
        {kRoleMatrix1Rows + 1, 4, "Shape Amt L"},
        {kRoleMatrix1Rows + 1, 5, ""}, // beyond the list
        {kRoleMatrix1Rows + 1, 256, ""},
        {kRoleMatrix1Rows, 14, "MIDI Pitch"},
        {kRoleMatrix1Rows, 31, "Seq64.4 Env"},
        {kRoleFilter1 + kFltChnMode, 0, "LR"},
        {kRoleFilter1 + kFltChnMode, 3, "Left+"},
        {kRoleFilter1 + kFltChnMode, 5, ""},
        {kRoleShaper + 7, 1, "Left"},
        {kRoleOscEnvGlobal + 1, 2, "Rst"},
    };
    for (const Case& k : cases) {
        // Starting from a non-empty text proves that the card really writes the empty ones.
        std::string text = "unset";
        ASSERT_TRUE(card.GetParameterDisplay(2, rig.P(k.Role), text, k.Value));
        EXPECT_EQ(text, k.Text) << k.Role << " " << k.Value;
    }
    std::string text;
    card.GetParameterDisplay(0, 119, text, 0.5f); // a controller nothing is mapped to
    EXPECT_EQ(text, "---");
    card.GetParameterDisplay(2, rig.P(kRoleEnv1 + kEnvSustain), text, 64);
    EXPECT_NE(text, ""); // the layer below shows the rest
}

TEST(ZrpServices, GroupResets)
{
    zrp_test::SineRig rig;
    const int32_t amp = rig.P(kRoleOscEnvs + kOEToAmp), attack = rig.P(kRoleEnv1 + kEnvAttack);
    rig.Card.SetParameter(amp, -300);
    rig.Card.SetParameter(attack, 500);
    rig.Card.ResetParameterGroup(4); // resets nothing
    EXPECT_FLOAT_EQ(rig.Card.GetParameter(amp), -300);
    // Group 3 restores the default, while group 6 sets the amount to full level, 1000. The attack
    // keeps its 500 through both, until group 1 resets envelope 1.
    rig.Card.ResetParameterGroup(3);
    EXPECT_FLOAT_EQ(rig.Card.GetParameter(amp), float(RoleSpecOf(kRoleOscEnvs + kOEToAmp).Default));
    rig.Card.ResetParameterGroup(6);
    EXPECT_EQ(rig.Card.GetParameterInt(amp), LinToLevel(1.0f));
    EXPECT_EQ(LinToLevel(1.0f), 1000);
    EXPECT_NEAR(rig.Card.GetParameter(attack), 500, 0.01f); // untouched by the oscillator-envelope groups
    rig.Card.ResetParameterGroup(1);
    EXPECT_FLOAT_EQ(rig.Card.GetParameter(attack), float(RoleSpecOf(kRoleEnv1 + kEnvAttack).Default));
}

class PadCard : public TRizudUdivZRPSynth<TDSPPLuginX> {
public:
    PadCard()
    {
        EffectName = "ZRP Pad Test";
        Kind = cards::kKindInstrument;
        SetUniqueId('z', 'P', 'd', '1');
        OldMaxVoices = 32;
        // Place runs twice: on a scratch map to learn the parameter count, which must be set
        // first, and then on the card's own map.
        RoleMap probe;
        SetParameterCount(Place(probe));
        Place(Roles);
        BuildZRPParamMap();
    }
    static int32_t Place(RoleMap& M)
    {
        // The first run starts at parameter 10 and the second where the first ended; that final
        // end is the parameter count.
        int32_t p = M.PlaceRun(kRoleXyPads, kPadCount * kXyPadRoles, 10);
        p = M.PlaceRun(kRoleAbcdPads, kPadCount * kAbcdPadRoles, p);
        M.SetGroup(Group::ExtendedMod, true);
        M.Build(p);
        return p;
    }
    std::unique_ptr<TVORNVoice> CreateVoice(int16_t) override { return std::make_unique<TZRPVoice<>>(); }
};

struct HostLog : cards::CardHost {
    std::vector<std::pair<int32_t, float>> Calls;
    void HostCallback(TDSPPLuginX*, int32_t Opcode, float V1, float, float, void*) override
    {
        // Keeps the opcode and the first value; the remaining arguments play no part in the
        // comparison.
        Calls.emplace_back(Opcode, V1);
    }
};

TEST(ZrpServices, MovingAPadSetsItsParametersAndTellsTheHost)
{
    PadCard card;
    card.Initialize();
    HostLog host;
    card.Host = &host;
    // Pads are numbered through both kinds, so 4 reaches AbcdPads[1]. Numbers outside the range,
    // such as 6 and -1 below, must not reach the host.
    card.PadMoved(4, 0.25f, 0.75f); // ABCD pad 2
    const int32_t x = card.Roles.ParamOf(222), y = card.Roles.ParamOf(225);
    EXPECT_FLOAT_EQ(card.GetParameterNormalized(x), 0.25f);
    EXPECT_FLOAT_EQ(card.GetParameterNormalized(y), 0.75f);
    EXPECT_FLOAT_EQ(card.State->AbcdPads[1].AcBd, card.GetParameter(x) * 0.001f);
    // The host hears of x before y, with the parameter's number as the value, not its new
    // position.
    const std::vector<std::pair<int32_t, float>> want = {{kPadMovedOpcode, float(x)}, {kPadMovedOpcode, float(y)}};
    EXPECT_EQ(host.Calls, want);
    host.Calls.clear();
    card.PadMoved(6, 0.5f, 0.5f);
    card.PadMoved(-1, 0.5f, 0.5f);
    EXPECT_TRUE(host.Calls.empty());
    EXPECT_EQ(PadRoles(card.Roles, 0), (std::pair<int32_t, int32_t>{182, 185}));
    // The host is declared after the card and so is destroyed first; clearing the pointer keeps
    // the card from holding a dead one.
    card.Host = nullptr;
}

TEST(ZrpServices, OldProgramUpgradeChecksTheListedPairs)
{
    zrp_test::SineRig rig;
    const int32_t bw = rig.P(kRoleFilter1 + kFltBwL);
    rig.Card.SetParameter(bw, 500);
    // The cutoffs never read 0 or 1 (they start at 10), so the pairs leave version-11 programs be.
    rig.Card.UpgradeProgram(rig.Card.CurrentProgram, 11);
    rig.Card.SetProgram(rig.Card.CurrentProgram);
    EXPECT_FLOAT_EQ(rig.Card.GetParameter(bw), 500);
    // This pair crosses the filters: its first role belongs to filter 1, its second to filter 2.
    EXPECT_EQ(OldFilterPairs()[1], (std::pair<int32_t, int32_t>{kRoleFilter1 + kFltCutoffR, kRoleFilter2 + kFltBwR}));
}

TEST(ZrpServices, DefaultNrpnRoles)
{
    zrp_test::SineRig rig;
    // Comparing whole vectors fixes the order as well as the gaps, such as 6 and 11 to 14.
    const std::vector<int32_t> want = {0,  1,  2,  3,  4,  5,  7,  8,  9,  10, 15, 16, 17,
                                       18, 23, 24, 26, 27, 28, 29, 30, 64, 66, 76, 77};
    EXPECT_EQ(NrpnRoles(rig.Card.Roles), want);
}

} // namespace
