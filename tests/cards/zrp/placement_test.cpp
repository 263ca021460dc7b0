/*
 * Checks where ControlPlacements puts the control of each role and what PlaceControls then writes
 * into the parameter infos. A test fills a RoleMap with roles, counts and groups, calls Build last
 * and compares the returned list with expected labels and coordinates. Being in the map is not
 * enough for a role that belongs to a group: the group must be on as well, and some tests leave it
 * off to show that no entry comes out. Card builds the smaller maps and ExpectAt searches the
 * lists, so the expectations can be written as tables.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "cards/zrp/zrp_placement.h"
#include "support/test_zrp_card.h"

namespace {

using namespace zrp;

// A card placing the given roles one after another, with the given groups.
RoleMap Card(std::initializer_list<int32_t> Roles, std::initializer_list<Group> Groups, int32_t OscEnvs = 0)
{
    RoleMap m;
    int32_t p = 1;
    for (int32_t r : Roles)
        m.Place(r, p++);
    m.SetOscEnvCount(OscEnvs);
    // The run takes the four global roles and the blocks of all envelopes in one go, so their role
    // numbers have to be contiguous.
    if (OscEnvs > 0) p = m.PlaceRun(kRoleOscEnvGlobal, 4 + kOscEnvRoles * OscEnvs, p);
    for (Group g : Groups)
        m.SetGroup(g, true);
    // Comes last, once roles, counts and groups are in, with p one past the highest parameter
    // used.
    m.Build(p);
    return m;
}

// One expected control. A negative Top means that the role must have no entry; Label then only
// names the trace and Left is ignored.
struct At {
    int32_t Role;
    const char* Label;
    int32_t Top, Left;
};

// Looks only at the roles asked for. Further entries in List pass unnoticed, which is why some
// tests also compare the size of the list.
void ExpectAt(const std::vector<Placement>& List, std::initializer_list<At> Want)
{
    for (const At& w : Want) {
        SCOPED_TRACE(w.Label);
        const Placement* found = nullptr;
        // Runs to the end, so of two entries with the same role the last one is compared. Entries
        // marked Fx are passed over, so that their role number is not taken for one of the
        // engine's.
        for (const Placement& p : List)
            if (!p.Fx && p.Role == w.Role) found = &p;
        if (w.Top < 0) {
            EXPECT_EQ(found, nullptr);
            continue;
        }
        // Leaves this function only, not the calling test: the remaining expectations of this call
        // are skipped and the test goes on.
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->Label, w.Label);
        EXPECT_EQ(found->Top, w.Top);
        EXPECT_EQ(found->Left, w.Left);
    }
}

const std::initializer_list<int32_t> kSingles = {kRoleOscXFade,        kRoleXnnMode,       kRoleEnvContAmt,
                                                 kRoleVelToEnvCont,    kRoleKeyToEnvCont,  kRoleMdwToEnvCont,
                                                 kRoleEnvContXFadeLen, kRoleLegatoPattern, kRoleLegatoMode};

// Positions depend on which other controls exist, so the cases differ in their roles and groups.
// The top of LGT* alone comes out as 41, 0, 28 or 2 in the cases below.
TEST(ZrpPlacement, MasterPanelCursors)
{
    {
        // The middle and right columns stand at 244 and 338, where their captions have room.
        SCOPED_TRACE("master group with legato, glide and the key amounts");
        RoleMap m = Card({0, 1, 2, 3, 4, 5, 6, kRoleKeyVol, kRoleKeySpd, kRoleVelSpd, kRoleOscXFade, kRoleXnnMode,
                          kRoleEnvContAmt, kRoleVelToEnvCont, kRoleKeyToEnvCont, kRoleMdwToEnvCont,
                          kRoleEnvContXFadeLen, kRoleLegatoPattern, kRoleLegatoMode},
                         {Group::Master});
        // LGTP stands one step of 13 below LGT*, while EC, VC, KC and MC share the row at 58. EXF
        // has the same column as KC, 156.
        ExpectAt(ControlPlacements(m, {}), {{kRoleLegatoMode, "LGT*", 41, 338},
                                            {kRoleLegatoPattern, "LGTP", 54, 338},
                                            {kRoleXnnMode, "NN?", 41, 244},
                                            {kRoleEnvContXFadeLen, "EXF", 41, 156},
                                            {kRoleEnvContAmt, "EC", 58, 18},
                                            {kRoleVelToEnvCont, "VC", 58, 83},
                                            {kRoleKeyToEnvCont, "KC", 58, 156},
                                            {kRoleMdwToEnvCont, "MC", 58, 244},
                                            {kRoleKeyVol, "KB-Vol", 2, 338},
                                            {kRoleOscXFade, "X-Fade", 36, 2}});
    }
    {
        SCOPED_TRACE("no master group: cursor A from the top left, wave reset mode on its next row");
        RoleMap m = Card(kSingles, {});
        ExpectAt(ControlPlacements(m, {}), {{kRoleGain, "Pre", -1, 0},
                                            {kRoleLegatoMode, "LGT*", 0, 80},
                                            {kRoleLegatoPattern, "LGTP", 13, 80},
                                            {kRoleXnnMode, "NN?", 26, 80},
                                            {kRoleEnvContXFadeLen, "EXF", 26, 80},
                                            {kRoleKeyToEnvCont, "KC", 58, 80},
                                            {kRoleMdwToEnvCont, "MC", 58, 80}});
    }
    {
        SCOPED_TRACE("master group with the key amounts but without legato");
        RoleMap m = Card({0, 1, 4, kRoleKeyVol, kRoleKeySpd, kRoleVelSpd, kRoleLegatoMode}, {Group::Master});
        ExpectAt(ControlPlacements(m, {}), {{kRoleLegatoMode, "LGT*", 28, 418}});
    }
    {
        SCOPED_TRACE("master group alone; fine leads EXF without glide");
        RoleMap m = Card({0, 2, kRoleLegatoMode, kRoleEnvContXFadeLen}, {Group::Master});
        // EXF stands at 28, one step of 13 higher than the 41 it has in the first case, and keeps
        // its column at 156.
        ExpectAt(ControlPlacements(m, {}), {{kRoleLegatoMode, "LGT*", 2, 402}, {kRoleEnvContXFadeLen, "EXF", 28, 156}});
    }
    {
        SCOPED_TRACE("a running row: absent controls leave the position");
        RoleMap m = Card({kRoleVelToEnvCont, kRoleKeyToEnvCont, kRoleMdwToEnvCont}, {});
        // EC is missing, so VC takes its place at 18 and does not stand at 83 as it does beside
        // EC; KC and MC follow at 92 and 160.
        ExpectAt(ControlPlacements(m, {}), {{kRoleEnvContXFadeLen, "EXF", -1, 0},
                                            {kRoleVelToEnvCont, "VC", 58, 18},
                                            {kRoleKeyToEnvCont, "KC", 58, 92},
                                            {kRoleMdwToEnvCont, "MC", 58, 160}});
    }
}

TEST(ZrpPlacement, EnvelopeAmountsOnTheFXOutputPanel)
{
    // Top and left of the control that the amounts are measured from. The first goes to 124 - 50 =
    // 74 and 196 + 230 = 426, and the next ones follow 15 lower each.
    const Anchor modCc{124, 196};
    RoleMap both =
        Card({kRoleEnv1 + kEnvAmp, kRoleEnv2 + kEnvAmp, kRolePitchMethod}, {Group::Master, Group::Env1, Group::Env2});
    ExpectAt(ControlPlacements(both, modCc), {{kRoleEnv1 + kEnvAmp, "Env1*", 74, 426},
                                              {kRoleEnv2 + kEnvAmp, "Env2*", 89, 426},
                                              {kRolePitchMethod, "PchM", 104, 426}});
    // Without Env1 the rows close up: Env2* moves from 89 to 74 and PchM from 104 to 89.
    RoleMap two = Card({kRoleEnv2 + kEnvAmp, kRolePitchMethod}, {Group::Master, Group::Env2});
    ExpectAt(ControlPlacements(two, modCc),
             {{kRoleEnv2 + kEnvAmp, "Env2*", 74, 426}, {kRolePitchMethod, "PchM", 89, 426}});
    // An empty anchor leaves nothing to measure from, so PchM gets no entry although its role is
    // in the map.
    ExpectAt(ControlPlacements(two, {}), {{kRolePitchMethod, "PchM", -1, 0}});
    RoleMap noSpeed = Card({kRoleEnv2Delay}, {Group::Env2});
    ExpectAt(ControlPlacements(noSpeed, {}), {{kRoleEnv2Delay, "Dly", 18, 126}});
}

// The number of envelopes changes the layout. With three of them the third one's columns lie 164
// right of the single one's: 52 becomes 216, 138 becomes 302 and 220 becomes 384. The rows change
// too, with the speed going from 2 to 28 and the type from 16 to 68.
TEST(ZrpPlacement, OneOrSeveralOscillatorEnvelopes)
{
    RoleMap one = Card({}, {}, 1);
    ExpectAt(ControlPlacements(one, {}), {{kRoleOscEnvs + kOEDelay, "Dly1", 2, 52},
                                          {kRoleOscEnvs + kOEAmp, "Amt", 145, 52},
                                          {kRoleOscEnvs + kOESpeed, "Spd1", 2, 138},
                                          {kRoleOscEnvs + kOEType, "Type1", 16, 138},
                                          {kRoleOscEnvs + kOELoop, "Loop1", 30, 220},
                                          {kRoleOscEnvGlobal + 1, "Dly2Osc+", 41, 320}});
    RoleMap three = Card({}, {}, 3);
    const int32_t oe3 = kRoleOscEnvs + 2 * kOscEnvRoles;
    ExpectAt(ControlPlacements(three, {}), {{oe3 + kOEDelay, "Dly3", 2, 216},
                                            {oe3 + kOEToPan, "2Pan", 132, 216},
                                            {oe3 + kOESpeed, "Spd3", 28, 302},
                                            {oe3 + kOEType, "Type3", 68, 302},
                                            {oe3 + kOELoop, "Loop3", 68, 384},
                                            {kRoleOscEnvGlobal + 2, "GSpd", 2, 384}});
}

// Each offered LFO's controls on its own panel, at the same places; an LFO without its group
// gets none.
TEST(ZrpPlacement, EachLfoOnItsPanel)
{
    // The LFO roles come in blocks of four and the timing roles in blocks of five, so + 4 to + 7
    // and + 5 to + 9 belong to LFO2. The first role of each LFO1 block is placed as well, but
    // without its group, to show that it gets no entry.
    std::initializer_list<int32_t> roles = {kRoleLfo1 + 4,       kRoleLfo1 + 5,       kRoleLfo1 + 6,
                                            kRoleLfo1 + 7,       kRoleLfo1Timing + 5, kRoleLfo1Timing + 6,
                                            kRoleLfo1Timing + 7, kRoleLfo1Timing + 8, kRoleLfo1Timing + 9,
                                            kRoleLfo1,           kRoleLfo1Timing};
    RoleMap m = Card(roles, {Group::Lfo2});
    const std::vector<Placement> list = ControlPlacements(m, {});
    ExpectAt(list, {{kRoleLfo1 + 5, "", 22, 4},
                    {kRoleLfo1 + 4, "FRQ", 18, 67},
                    {kRoleLfo1 + 6, "AMP", 18, 104},
                    {kRoleLfo1 + 7, "RST", 38, 4},
                    {kRoleLfo1Timing + 5, "Dly", 18, 138},
                    {kRoleLfo1Timing + 6, "Atck", 4, 202},
                    {kRoleLfo1Timing + 7, "Time", 18, 202},
                    {kRoleLfo1Timing + 8, "Rels", 32, 202},
                    {kRoleLfo1Timing + 9, "X", 46, 202},
                    {kRoleLfo1, "", -1, 0},
                    {kRoleLfo1Timing, "", -1, 0}});
    for (const Placement& p : list)
        EXPECT_EQ(p.On, Panel::Lfo2) << p.Label;
}

// The filter page: each offered filter's row, its left and right faders and the shaper column;
// a filter without its group gets none.
TEST(ZrpPlacement, FiltersAndShaperOnTheFilterPage)
{
    // Within a filter the right side lies nine roles behind the left: + 1 and + 10, + 2 and + 11,
    // + 9 and + 18. On the page the right faders keep the columns of the left ones and stand 62
    // lower, at 98 and not 36.
    std::initializer_list<int32_t> roles = {kRoleFilter1,      kRoleFilter1 + 1,  kRoleFilter1 + 2,  kRoleFilter1 + 9,
                                            kRoleFilter1 + 10, kRoleFilter1 + 11, kRoleFilter1 + 18, kRoleFilter1 + 19,
                                            kRoleFilter2,      kRoleFilter2 + 2,  kRoleShaper,       kRoleShaper + 1,
                                            kRoleShaper + 4,   kRoleShaper + 6,   kRoleShaper + 7};
    // Filter2's roles are in the map and only its group is left out, so its two rows with -1 test
    // the group and not a missing role.
    RoleMap m = Card(roles, {Group::Filter1, Group::Shaper});
    const std::vector<Placement> list = ControlPlacements(m, {});
    ExpectAt(list, {{kRoleFilter1, "FLT1", 2, 26},
                    {kRoleFilter1 + 1, "L", 2, 60},
                    {kRoleFilter1 + 2, "Cutoff", 36, 8},
                    {kRoleFilter1 + 9, "LFO3", 36, 301},
                    {kRoleFilter1 + 10, "R", 2, 140},
                    {kRoleFilter1 + 11, "C-R", 98, 8},
                    {kRoleFilter1 + 18, "LFO3-R", 98, 301},
                    {kRoleFilter1 + 19, "Chn", 2, 226},
                    {kRoleFilter2, "", -1, 0},
                    {kRoleFilter2 + 2, "", -1, 0},
                    {kRoleShaper, "Shape", 2, 682},
                    {kRoleShaper + 7, "", 22, 682},
                    {kRoleShaper + 1, "", 73, 682},
                    {kRoleShaper + 4, "", 124, 682},
                    {kRoleShaper + 6, "", 107, 682}});
    for (const Placement& p : list)
        EXPECT_EQ(p.On, Panel::Filters) << p.Label;
}

// The distance to the first filter is no single constant: FLT2 stands 338 further right, L 340,
// Cutoff 336 and Chn 340, so a shift of one filter cannot simply be copied to the other.
TEST(ZrpPlacement, SecondFilterStandsFurtherRight)
{
    RoleMap m = Card({kRoleFilter2, kRoleFilter2 + 1, kRoleFilter2 + 2, kRoleFilter2 + 19}, {Group::Filter2});
    ExpectAt(ControlPlacements(m, {}), {{kRoleFilter2, "FLT2", 2, 364},
                                        {kRoleFilter2 + 1, "L", 2, 400},
                                        {kRoleFilter2 + 2, "Cutoff", 36, 344},
                                        {kRoleFilter2 + 19, "Chn", 2, 566}});
}

TEST(ZrpPlacement, ControlsLandOnlyOnPanelsTheCardHas)
{
    RoleMap m;
    const int32_t n = zrp_test::PlaceTestCard(m);
    std::vector<TParamInfo> items(static_cast<size_t>(n));
    PanelIndexes panels;
    panels.fill(-1);
    // Env1 is the one panel this card has. The 4 is an arbitrary index that must arrive unchanged
    // in ControlPanel, while controls of panels left at -1 stay without one.
    panels[size_t(Panel::Env1)] = 4;
    PlaceControls(m, ControlPlacements(m, Anchor{124, 196}), panels, items);
    const TParamInfo& attack = items[size_t(m.ParamOf(kRoleEnv1 + kEnvAttack))];
    EXPECT_EQ(attack.ControlPanel, 4);
    EXPECT_EQ(attack.ControlLabel, "A");
    EXPECT_EQ(attack.ControlTop, 2);
    EXPECT_EQ(attack.ControlLeft, 86);
    EXPECT_EQ(items[size_t(m.ParamOf(kRoleEnv2 + kEnvAttack))].ControlPanel, -1);
    EXPECT_EQ(items[size_t(m.ParamOf(kRoleGain))].ControlPanel, -1);
}

// Both matrices on one grid of 11 rows by two blocks, the second matrix's rows 23-44 starting
// it again on "Voice Mod Matrix 2+"; the pads' controls on their own panels.
TEST(ZrpPlacement, MatricesAndPadsOnTheirPanels)
{
    RoleMap m;
    int32_t p = 1;
    p = m.PlaceRun(kRoleMatrix1On, 1 + 3 * kMatrix1RowCount, p);
    p = m.PlaceRun(kRoleMatrix2On, 1 + 3 * kMatrix2RowCount, p);
    p = m.PlaceRun(kRoleXyPads, kPadCount * kXyPadRoles, p);
    p = m.PlaceRun(kRoleAbcdPads, kPadCount * kAbcdPadRoles, p);
    for (Group g : {Group::Matrix1, Group::Matrix2, Group::ExtendedMod})
        m.SetGroup(g, true);
    m.Build(p);
    const std::vector<Placement> list = ControlPlacements(m, {});
    const int32_t row12 = kRoleMatrix1Rows + 3 * 11, row23 = kRoleMatrix2Rows + 3 * 22;
    // A matrix row is drawn as a stack of three controls 16 apart, and the rows go right in steps
    // of 63, so row 11 stands at 6 + 10 * 63 = 636. Row 12 opens the second block at 34 + 62 = 96.
    // The last row has index 43; less 22 for the panel and 11 for the block that is 10, so it is
    // at 636 again, with its third control at 96 + 32 = 128.
    ExpectAt(list, {{kRoleMatrix1On, "", 2, 156},
                    {kRoleMatrix1Rows, "M1", 34, 6},
                    {kRoleMatrix1Rows + 1, "", 50, 6},
                    {kRoleMatrix1Rows + 3 * 10 + 2, "", 66, 636},
                    {row12, "M12", 96, 6},
                    {row12 + 3 * 10 + 1, "", 112, 636},
                    {kRoleMatrix2On, "", 2, 156},
                    {kRoleMatrix2Rows + 3, "M2", 34, 69},
                    {row23, "M23", 34, 6},
                    {kRoleMatrix2Rows + 3 * 43 + 2, "", 128, 636},
                    {kRoleXyPads + kXyPadRoles + 4, "Y", 125, 230},
                    {kRoleAbcdPads + 2 * kAbcdPadRoles + 7, "AB/CD Track Amount", 144, 562}});
    // Panel::Count stands for no entry. None of the expectations below names it, so a missing role
    // fails its comparison.
    auto on = [&](int32_t Role) {
        for (const Placement& q : list)
            if (q.Role == Role) return q.On;
        return Panel::Count;
    };
    EXPECT_EQ(on(row12), Panel::Matrix1);
    EXPECT_EQ(on(kRoleMatrix2On), Panel::Matrix2);
    EXPECT_EQ(on(row23 - 1), Panel::Matrix2);
    EXPECT_EQ(on(row23), Panel::Matrix2Plus);
    EXPECT_EQ(on(kRoleXyPads + kXyPadRoles + 4), Panel(int32_t(Panel::Pad1) + 1));
    // The pad panels are numbered through with the XY pads first, so the third ABCD pad is 3 + 2 =
    // 5 behind Pad1.
    EXPECT_EQ(on(kRoleAbcdPads + 2 * kAbcdPadRoles + 7), Panel(int32_t(Panel::Pad1) + 5));
    // One entry for each placed role, the two switches included, so a control listed twice or one
    // too many is noticed here.
    EXPECT_EQ(list.size(), size_t(2 + 3 * (kMatrix1RowCount + kMatrix2RowCount) + kPadCount * (kXyPadRoles + kAbcdPadRoles)));
}

// Every modulation envelope, voice envelope and value map on its own panel, the voice
// envelopes' row a pixel right of the modulation ones' and their tracking column higher.
TEST(ZrpPlacement, EnvelopesAndMapsOnTheirPanels)
{
    RoleMap m;
    int32_t p = 1;
    p = m.PlaceRun(kRoleVoiceEnvs, kVoiceEnvCount * kEnvRoles, p);
    p = m.PlaceRun(kRoleModEnvs, kModEnvCount * kEnvRoles, p);
    p = m.PlaceRun(kRoleValueMaps, 2 * kValueMapCount, p);
    m.SetGroup(Group::ExtendedMod, true);
    m.SetGroup(Group::VoiceEnvs, true);
    m.SetVoiceEnvShown(kVoiceEnvCount);
    m.Build(p);
    const std::vector<Placement> list = ControlPlacements(m, {});
    const int32_t menv3 = kRoleModEnvs + 2 * kEnvRoles, venv15 = kRoleVoiceEnvs + 14 * kEnvRoles;
    // Each envelope repeats the same coordinates on its own panel, so these rows hold for
    // whichever block is picked; menv3 is two blocks in and venv15 fourteen.
    ExpectAt(list, {{menv3, "On", 2, 21},
                    {menv3 + 7, "Rst?", 2, 560},
                    {menv3 + 12, "SK+", 114, 630},
                    {menv3 + 16, "Amp Trk+", 195, 651},
                    {venv15, "On", 2, 22},
                    {venv15 + 6, "Rls*", 2, 484},
                    {venv15 + 9, "Phs+", 54, 630},
                    {venv15 + 13, "Spd Trk", 144, 640},
                    {kRoleValueMaps + 2 * 19, "Source", 3, 230},
                    {kRoleValueMaps + 2 * 19 + 1, "Amp", 3, 332}});
    auto on = [&](int32_t Role) {
        for (const Placement& q : list)
            if (q.Role == Role) return q.On;
        return Panel::Count;
    };
    // Panels of one kind are consecutive, so the first one's value plus the envelope's index gives
    // the panel. An entry put between them in the Panel enum would break this sum.
    EXPECT_EQ(on(menv3 + 16), Panel(int32_t(Panel::ModEnv1) + 2));
    EXPECT_EQ(on(kRoleModEnvs + 29 * kEnvRoles), Panel(int32_t(Panel::ModEnv1) + 29));
    EXPECT_EQ(on(venv15), Panel(int32_t(Panel::VoiceEnv1) + 14));
    EXPECT_EQ(on(kRoleValueMaps + 2 * 19 + 1), Panel(int32_t(Panel::Map1) + 19));
    EXPECT_EQ(list.size(), size_t((kVoiceEnvCount + kModEnvCount) * kEnvRoles + 2 * kValueMapCount));
}

} // namespace
