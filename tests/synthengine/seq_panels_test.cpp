// The step pages as data and as the headless editor builds them: where the controls sit,
// which pages the notebook buttons show, the sub-preset groups and the "Compose" popup.
#include "synthengine/seq_panels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "plugins/param_info.h"
#include "support/fx_test_instrument.h"
#include "support/layer_test_card.h"
#include "themes/button_controls.h"

namespace {
using namespace synth;
using synth_test::LayerTestCard;

struct Pin {
    int32_t Role, Top, Left, Kind, Style;
    const char* Label;
};

// Checks the listed controls only and finds them by role, so their order on the page doesn't
// matter. Roles missing from the list are not reported.
void ExpectPins(const std::vector<StepControl>& Page, std::initializer_list<Pin> Pins)
{
    // The map points into Page, which outlives it and isn't changed here. If a role came twice,
    // the later control would replace the earlier one, which is why the callers run ExpectDistinct
    // first.
    std::map<int32_t, const StepControl*> byRole;
    for (const StepControl& c : Page)
        byRole[c.Role] = &c;
    for (const Pin& p : Pins) {
        SCOPED_TRACE(p.Role);
        // Must come before the lookup below: operator[] would add a null pointer for an unknown
        // role, and that would then be dereferenced.
        ASSERT_TRUE(byRole.count(p.Role));
        const StepControl& c = *byRole[p.Role];
        EXPECT_EQ(c.Top, p.Top);
        EXPECT_EQ(c.Left, p.Left);
        EXPECT_EQ(c.Kind, p.Kind);
        EXPECT_EQ(c.Style, p.Style);
        EXPECT_EQ(c.Label, p.Label);
    }
}

// Every role at most once, and no two controls of one panel on one spot.
void ExpectDistinct(const std::vector<StepControl>& Page)
{
    std::set<int32_t> roles;
    // The panel is part of the key, because positions are relative to a panel: the same Top and
    // Left on two panels is no clash.
    std::set<std::tuple<int32_t, int32_t, int32_t>> spots;
    for (const StepControl& c : Page) {
        // insert reports false when the value is already in the set, so each repeat is named by
        // its role.
        EXPECT_TRUE(roles.insert(c.Role).second) << "role " << c.Role;
        EXPECT_TRUE(spots.insert({int32_t(c.Panel), c.Top, c.Left}).second) << "role " << c.Role;
    }
}

constexpr int32_t K = kStepKnobControl, C = kStepChoiceControl;

// The size equals the number of roles of one sequencer and no role comes twice, so together the
// two checks leave no room for a role without a control unless a foreign one took its place.
TEST(StepPages, Seq64PageIsPinned)
{
    const std::vector<StepControl> page = Seq64Controls();
    EXPECT_EQ(page.size(), size_t(kSeq64RolesPerSeq));
    ExpectDistinct(page);
    // Role of value v of step k, counted from the sequencer's first role and not from the start of
    // the layer. The page data is the same for all sequencers, so it carries no sequencer number.
    auto step = [](int32_t k, int32_t v) { return kSeq64SettingRoles + kSeq64StepValues * k + v; };
    // Steps lie in four rows of 16, 47 apart across and 66 down, with a step's five values 13
    // apart. Step 63 is in row 3, column 15, so its last value is at Top 102 + 3 * 66 + 4 * 13 =
    // 352 and Left 26 + 15 * 47 = 731. Step numbers label the first row and value names the first
    // column.
    ExpectPins(page, {
                         {kS64Power, 2, 36, C, 34, ""},
                         {kS64Mode, 2, 118, C, 34, "Mode"},
                         {kS64Unit, 2, 290, C, 34, "TUnit"},
                         {kS64ToPitch, 2, 592, K, 34, "2P"},
                         {kS64ArpChord, 4, 702, C, 36, "Arp"},
                         {kS64ArpChance, 30, 702, K, 36, "Arp%"},
                         {kS64KeySig, 69, 702, C, 36, "Key"},
                         {kS64Len, 20, 36, K, 34, "Len"},
                         {kS64XMode, 72, 36, C, 34, "XMode"},
                         {kS64SeToGate, 72, 120, K, 34, "SE-G"},
                         {kS64SeToLenMode, 59, 204, C, 34, "SELen"},
                         {kS64RstNew, 20, 288, C, 34, "Rst"},
                         {kS64Dly, 72, 368, K, 34, "Dly"},
                         {kS64SpaceRandom, 72, 448, C, 34, "Srnd"},
                         {kS64Cycles, 20, 528, K, 34, "Loop"},
                         {kS64SeAmpMul, 72, 528, K, 34, "Amp*"},
                         {step(0, kS64StepLevel), 102, 26, K, 0, "1"},
                         {step(0, kS64StepLen), 115, 26, K, 34, "LenX"},
                         {step(15, kS64StepLevel), 102, 731, K, 0, "16"},
                         {step(16, kS64StepLevel), 168, 26, K, 0, ""},
                         {step(16, kS64StepAmp), 220, 26, K, 34, "Amp"},
                         {step(17, kS64StepCurve), 194, 73, K, 34, ""},
                         {step(63, kS64StepAmp), 352, 731, K, 34, ""},
                     });
    // The lowest step value pinned above has Top 352, which ends at 365 and leaves room to spare.
    for (const StepControl& c : page)
        EXPECT_LE(c.Top + 13, 400) << c.Role; // inside the 400 high page
}

// Unlike the sequencer page, this one spreads its controls over several panels and leaves one role
// out, so the roles are compared one by one instead of by the size of the list.
TEST(StepPages, RozuPageIsPinned)
{
    const std::vector<StepControl> page = RozuControls();
    ExpectDistinct(page);
    // Every role has a control but the controller period, which no label names.
    std::set<int32_t> roles;
    for (const StepControl& c : page)
        roles.insert(c.Role);
    for (int32_t r = 0; r < kPlayerRoleCount; ++r)
        EXPECT_EQ(roles.count(r), r == kRozuCtrlPrec ? 0u : 1u) << r;
    // The step rows are 92 apart and start at 92, so step 16 begins at 184 and step 63 at 368. The
    // values of a step are 13 apart, which puts the offset of 78 in the seventh place and 52 in
    // the fifth.
    ExpectPins(page, {
                         {kRozuOn, 2, 37, C, 34, ""},
                         {kRozuKeySig, 2, 733, C, 34, "Key"},
                         {kRozuLen, 20, 38, K, 34, "Len"},
                         {kRozuFirstEnv, 59, 114, C, 34, "Leg."},
                         {kRozuEnvMix, 59, 276, K, 34, "Mix"},
                         {kRozuEnvRelease, 59, 348, K, 34, "Rel"},
                         {RozuStepRole(0, kRozuLvl), 92, 28, K, 0, "1"},
                         {RozuStepRole(16, kRozuSM2), 184 + 78, 28, K, 34, "SM2"},
                         {RozuStepRole(63, kRozuBend), 368 + 52, 733, K, 34, ""},
                     });
    // These controls belong to the arp and strum panels inside the page. Top and Left count from
    // that panel's own corner, so all four have a Top of 4.
    const struct {
        int32_t Role;
        StepPanel Panel;
        int32_t Left;
    } sub[] = {{kRozuArp, StepPanel::RozuArp, 60},
               {kRozuArpOffset, StepPanel::RozuArp, 293},
               {kRozuStrumChord, StepPanel::RozuStrum, 66},
               {kRozuStrumDiatonic, StepPanel::RozuStrum, 303}};
    for (const auto& s : sub) {
        auto it = std::ranges::find(page, s.Role, &StepControl::Role);
        // Ends the test if the role is missing, since the iterator is dereferenced below.
        ASSERT_NE(it, page.end());
        EXPECT_EQ(it->Panel, s.Panel) << s.Role;
        EXPECT_EQ(it->Top, 4);
        EXPECT_EQ(it->Left, s.Left);
    }
}

// The page is derived from the role table: a role gets a control exactly when the table gives it a
// label. Adding a label to a role therefore means that its page must have a place for it.
TEST(StepPages, GateSequencerPagesCarryEveryLabelledRole)
{
    const auto& roles = ArpRoles();
    for (int32_t seq = 0; seq < 2; ++seq) {
        SCOPED_TRACE(seq);
        const std::vector<StepControl> page = GateSeqControls(seq);
        ExpectDistinct(page);
        std::set<int32_t> placed;
        for (const StepControl& c : page) {
            placed.insert(c.Role);
            EXPECT_EQ(ArpRoleSequencer(c.Role), seq) << c.Role;
            EXPECT_EQ(c.Label, roles[size_t(c.Role)].Label) << c.Role;
            // Each control must fit into the page, taking 13 for its height and 40 for its width.
            EXPECT_LE(c.Top + 13, kGateSeqPanelHeight) << c.Role;
            EXPECT_LE(c.Left + 40, 784) << c.Role;
        }
        // The reverse of the loop above, going from the roles to the page. It finds labelled roles
        // that were forgotten, and roles without a label that got a control anyway.
        for (int32_t r = 0; r < kArpRoleCount; ++r)
            if (ArpRoleSequencer(r) == seq) {
                EXPECT_EQ(placed.count(r), roles[size_t(r)].Label.empty() ? 0u : 1u) << r;
            }
    }
    // There are two gate sequencers, so index 2 gives an empty page and not a failure.
    EXPECT_TRUE(GateSeqControls(2).empty());
}

// Enabled switches the gate sequencers' layer, Sequencers sets the number of 64-step ones and
// Players adds the Rozu page. The editor settings come before Initialize, as the pages are looked
// up directly after construction.
struct EditorCard : LayerTestCard {
    EditorCard(bool Enabled, int32_t Sequencers, bool Players) : LayerTestCard(Enabled, Sequencers, Players)
    {
        HasEditorFlag = true;
        EditorWidth = 800;
        EditorHeight = 500;
        Initialize();
    }
    // A page that wasn't built has index -1, which as a size_t lies far outside Panels, so tests
    // check the index before they call this.
    const TSPThemeGUIPanel* Panel(int32_t Index) const { return Panels[size_t(Index)]; }
    // Gives null for a parameter without a control, which the tests use to show that a role has
    // none.
    TSPThemeGUIControl* ControlOf(int32_t Parameter) const { return Body->FindControl(Parameter); }
};

// A missing group comes back as an empty set. The set sorts its members, so the first and last are
// the lowest and highest parameter, and a parameter listed twice counts once.
std::set<int16_t> GroupMembers(TDSPPLuginX& Card, int32_t Key)
{
    const cards::TSubPresetGroup* g = Card.FindSubPresetGroup(Key);
    if (!g) return {};
    return {g->ParameterIndexes.begin(), g->ParameterIndexes.end()};
}

// Follows each gate sequencer from its panel to its notebook button, its sub-preset group and its
// controls, and checks that all of them refer to the same sequencer.
TEST(GateSeqPages, PanelsButtonsAndSubPresetGroups)
{
    EditorCard card(true, 0, false);
    // Both indexes are checked before they are used to reach into the panel list below.
    ASSERT_GE(card.Seq1Panel, 0);
    ASSERT_GE(card.Seq2Panel, 0);
    const TSPThemeGUIPanel* title = card.Panel(card.TitlePanelIndex);
    for (int32_t seq = 0; seq < 2; ++seq) {
        SCOPED_TRACE(seq);
        const int32_t panel = seq == 0 ? card.Seq1Panel : card.Seq2Panel;
        const TSPThemeGUIPanel* p = card.Panel(panel);
        EXPECT_EQ(p->Caption, seq == 0 ? "Seq1" : "Seq2");
        EXPECT_EQ(p->Width, title->Width);
        EXPECT_EQ(p->Height, kGateSeqPanelHeight);
        EXPECT_EQ(p->GroupKey, kGateSeqPageGroup);
        const auto* button = card.GateSeqNoteBookButtons[size_t(seq)];
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->Caption, p->Caption);
        EXPECT_EQ(button->PageIndex, p->PageIndex); // each button shows its own panel
        // The group holds the sequencer's 69 roles and its six arp and key roles.
        const int32_t base = seq * kSeqRoleCount, shared = kArpSharedFirstRole + kArpSharedPerSeq * seq;
        std::set<int16_t> expected;
        for (int32_t r = 0; r < kSeqRoleCount; ++r)
            expected.insert(int16_t(LayerTestCard::P(base + r)));
        for (int32_t r = 0; r < kArpSharedPerSeq; ++r)
            expected.insert(int16_t(LayerTestCard::P(shared + r)));
        // Compared as whole sets, so a role missing from the group fails just as one belonging to
        // the other sequencer does.
        EXPECT_EQ(GroupMembers(card, kGateSeqSubPresetGroup + seq), expected);
        EXPECT_EQ(card.FindSubPresetGroup(kGateSeqSubPresetGroup + seq)->Name, seq == 0 ? "Sequencer1" : "Sequencer2");
        ASSERT_NE(card.GateSeqPresetButtons[size_t(seq)], nullptr);
        // The button's tag is the key of its group, so the two preset buttons differ only by the
        // sequencer number added to the key.
        EXPECT_EQ(card.GateSeqPresetButtons[size_t(seq)]->Tag, kGateSeqSubPresetGroup + seq);
        ASSERT_NE(card.GateSeqComposeButtons[size_t(seq)], nullptr);
        EXPECT_EQ(card.GateSeqComposeButtons[size_t(seq)]->Caption, "Compose");
        // A labelled role's control sits on its page with its label; the compose roles have none.
        const TSPThemeGUIControl* len = card.ControlOf(LayerTestCard::P(base + kSeqLen));
        ASSERT_NE(len, nullptr);
        EXPECT_EQ(len->Parent, p);
        EXPECT_EQ(card.ParamInfo(LayerTestCard::P(base + kSeqLen)).ControlLabel, "Len");
        const TSPThemeGUIControl* key = card.ControlOf(LayerTestCard::P(shared + kSeqKeySig));
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(key->Parent, p);
    }
    // Roles without a label have no control, so looking them up gives null even though their
    // parameters exist.
    EXPECT_EQ(card.ControlOf(LayerTestCard::P(kRoleComposeMin)), nullptr);
    EXPECT_EQ(card.ControlOf(LayerTestCard::P(kSeqStepAtk)), nullptr);
}

// With the layer switched off, nothing of it may be left in the editor: the panel indexes stay at
// -1, the button is null and the sub-preset group isn't registered.
TEST(GateSeqPages, CardWithoutTheLayerGetsNoPages)
{
    EditorCard card(false, 0, false);
    EXPECT_EQ(card.Seq1Panel, -1);
    EXPECT_EQ(card.Seq2Panel, -1);
    EXPECT_EQ(card.GateSeqNoteBookButtons[0], nullptr);
    EXPECT_EQ(card.FindSubPresetGroup(kGateSeqSubPresetGroup), nullptr);
}

// Clicking each notebook button shows its page and hides the others of the group (headless:
// the page each panel of the group is told to show).
void ExpectButtonsSwitchPages(const std::vector<std::pair<TSPThemeGUINoteBookButton*, const TSPThemeGUIPanel*>>& Pages)
{
    // Clicks every button in turn, so each page is shown at least once and is also left again,
    // except for the last.
    for (const auto& [button, shown] : Pages) {
        ASSERT_NE(button, nullptr);
        SCOPED_TRACE(button->Caption);
        button->Click(1, 0);
        // After each click all panels are looked at, not only the one that was asked for. A panel
        // shows when its PageIndex equals its ActivePage, so one that wasn't told of the change
        // would fail here.
        for (const auto& [other, panel] : Pages)
            EXPECT_EQ(panel->PageIndex == panel->ActivePage, panel == shown) << panel->Caption;
    }
}

// The card has two independent rows of pages, the gate sequencers' and the Rozu and 64-step ones.
// Each row is handed over on its own, because exactly one page must show in each and not one in
// both together.
TEST(GateSeqPages, PageButtonsSwitchPages)
{
    EditorCard card(true, 2, true);
    ExpectButtonsSwitchPages({{card.GateSeqNoteBookButtons[0], card.Panel(card.Seq1Panel)},
                              {card.GateSeqNoteBookButtons[1], card.Panel(card.Seq2Panel)}});
    ExpectButtonsSwitchPages({{card.RozuPageButton, card.Panel(card.RozuPanel)},
                              {card.SeqPageButtons[0], card.Panel(card.SeqPanels[0])},
                              {card.SeqPageButtons[1], card.Panel(card.SeqPanels[1])}});
}

// A gate-sequencer card on the FX layer: "Seq1" and "Seq2" lead the FX pages' row and share
// their place.
struct FXGateSeqCard : TRizudUdivArpSynth<synth_test::FXTestInstrument> {
    // The gate sequencer roles follow directly after the FX layer's placed roles, so the two
    // ranges don't overlap and the parameter count below ends with the last gate role.
    static constexpr int32_t kFirstArp = synth_test::kFirstRoleParameter + synth_test::kPlacedRoles;
    FXGateSeqCard()
    {
        EffectName = "FX Gate Sequencer Test";
        SetUniqueId('t', 'F', 'G', 's');
        SetParameterCount(kFirstArp + kArpRoleCount);
        ArpLayerEnabled = true;
        // Gives each role its parameter in plain order, role r at kFirstArp + r. BuildArpParamMap
        // comes after the loop, once every role has its place.
        for (int32_t r = 0; r < kArpRoleCount; ++r)
            ArpRoleIndex[size_t(r)] = int16_t(kFirstArp + r);
        BuildArpParamMap();
        HasEditorFlag = true;
        EditorWidth = 800;
        EditorHeight = 500;
        Initialize();
    }
    std::unique_ptr<TVORNVoice> CreateVoice(int16_t) override { return std::make_unique<TDSPSynthVoice>(); }
};

// Ten buttons share one row: the gate sequencers at 5 and 65, then the eight FX pages from 125 up
// to 545. The panels lie on top of each other, so position, parent and active page must all agree.
TEST(GateSeqPages, LeadTheFXPagesRow)
{
    FXGateSeqCard card;
    ASSERT_GE(card.Seq1Panel, 0);
    ASSERT_GE(card.ReverbPanel, 0);
    const TSPThemeGUIPanel* reverb = card.Panels[size_t(card.ReverbPanel)];
    std::vector<std::pair<TSPThemeGUINoteBookButton*, const TSPThemeGUIPanel*>> pages;
    for (int32_t seq = 0; seq < 2; ++seq) {
        const TSPThemeGUIPanel* p = card.Panels[size_t(seq == 0 ? card.Seq1Panel : card.Seq2Panel)];
        EXPECT_EQ(p->AbsLeft, reverb->AbsLeft);
        EXPECT_EQ(p->AbsTop, reverb->AbsTop);
        EXPECT_EQ(p->Parent, reverb->Parent);
        EXPECT_EQ(p->ActivePage, reverb->ActivePage); // the FX layer's first page shows first
        const auto* b = card.GateSeqNoteBookButtons[size_t(seq)];
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->Left, 5 + 60 * seq);
        pages.push_back({card.GateSeqNoteBookButtons[size_t(seq)], p});
    }
    // Listed in the order of FXNoteBookButtons, since button k is paired with entry k. A different
    // order here would make the click test below expect the wrong panel.
    const int32_t fxPages[] = {card.ReverbPanel, card.ChorusPanel, card.DistPanel, card.XFilterPanel,
                               card.DelayPanel,  card.PhaserPanel, card.EQPanel,   card.FXPagePanel};
    for (int32_t k = 0; k < 8; ++k) {
        TSPThemeGUINoteBookButton* b = card.FXNoteBookButtons[size_t(k)];
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->Left, 5 + 60 * (k + 2)) << b->Caption;
        EXPECT_EQ(b->Top, card.GateSeqNoteBookButtons[0]->Top);
        // The FX pages are numbered from 5 and keep their numbers although the gate pages stand
        // before them in the row, so a button's place can't be taken for its page index.
        EXPECT_EQ(b->PageIndex, 5 + k);
        pages.push_back({b, card.Panels[size_t(fxPages[k])]});
    }
    // Clicks through all ten together, which shows that the gate and FX pages act as one group and
    // hide each other.
    ExpectButtonsSwitchPages(pages);
}

// Checks that the built editor matches the page data, for one control on a sequencer page and one
// on a sub-panel of the Rozu page, and then the preset buttons and their groups.
TEST(Seq64Pages, ControlsPresetButtonsAndGroups)
{
    EditorCard card(true, 2, true);
    // The second sequencer's controls are on its own page, where the page data puts them.
    const TSPThemeGUIControl* len = card.ControlOf(LayerTestCard::P64(Seq64Role(1, kS64Len)));
    ASSERT_NE(len, nullptr);
    EXPECT_EQ(len->Parent, card.Panel(card.SeqPanels[1]));
    EXPECT_EQ(len->Top, 20);
    EXPECT_EQ(len->Left, 36);
    const TSPThemeGUIControl* strum = card.ControlOf(LayerTestCard::P64(kRozuStrumMode));
    ASSERT_NE(strum, nullptr);
    EXPECT_EQ(strum->Parent, card.Panel(card.StrumPanel));
    // Labels count steps from 1, so step index 3 is labelled "4".
    EXPECT_EQ(card.ParamInfo(LayerTestCard::P64(Seq64StepRole(0, 3, kS64StepLevel))).ControlLabel, "4");

    EXPECT_EQ(card.FirstRelatedKey, kSeq64SubPresetGroup);
    // The player roles start at 0 and each sequencer's roles follow in one run, so a group is
    // described well enough by its first role and its size.
    const struct {
        int32_t Key;
        const char* Name;
        int32_t FirstRole, Count;
    } groups[] = {{kRozuSubPresetGroup, "Rozu", 0, kPlayerRoleCount},
                  {kSeq64SubPresetGroup, "Seq64_1", Seq64Role(0, 0), kSeq64RolesPerSeq},
                  {kSeq64SubPresetGroup + 1, "Seq64_2", Seq64Role(1, 0), kSeq64RolesPerSeq}};
    for (const auto& g : groups) {
        SCOPED_TRACE(g.Name);
        ASSERT_NE(card.FindSubPresetGroup(g.Key), nullptr);
        EXPECT_EQ(card.FindSubPresetGroup(g.Key)->Name, g.Name);
        const std::set<int16_t> members = GroupMembers(card, g.Key);
        // Size, lowest and highest member together prove that the group has no gap: that many
        // different numbers between those two ends must fill the whole range.
        EXPECT_EQ(members.size(), size_t(g.Count));
        EXPECT_EQ(*members.begin(), LayerTestCard::P64(g.FirstRole));
        EXPECT_EQ(*members.rbegin(), LayerTestCard::P64(g.FirstRole + g.Count - 1));
    }
    // The card has two sequencers, so there is neither a third group here nor a third preset
    // button below.
    EXPECT_EQ(card.FindSubPresetGroup(kSeq64SubPresetGroup + 2), nullptr);
    ASSERT_NE(card.RozuPresetButton, nullptr);
    EXPECT_EQ(card.RozuPresetButton->Left, 598);
    EXPECT_EQ(card.RozuPresetButton->Top, 59);
    ASSERT_NE(card.SeqPresetButtons[1], nullptr);
    EXPECT_EQ(card.SeqPresetButtons[1]->Tag, kSeq64SubPresetGroup + 1);
    EXPECT_EQ(card.SeqPresetButtons[1]->Top, 53);
    EXPECT_EQ(card.SeqPresetButtons[2], nullptr);
}

// ---- the gate sequencers' "Compose" popup ----

TMenuItemModel* Find(TMenuItemModel& Menu, const std::vector<std::string>& Path)
{
    // Goes down one level per caption and takes the first entry that matches. A caption that isn't
    // found gives null at once, and an empty path gives the menu itself.
    TMenuItemModel* at = &Menu;
    for (const std::string& caption : Path) {
        auto it = std::ranges::find_if(at->Items, [&](const auto& i) { return i->Caption == caption; });
        if (it == at->Items.end()) return nullptr;
        at = it->get();
    }
    return at;
}

// Pins the number behind each entry, found by its captions, so moving an entry within the menu is
// fine but giving it another command is not.
TEST(GateSeqCompose, EntriesCarryTheirCodes)
{
    EditorCard card(true, 0, false);
    TMenuItemModel menu;
    card.GateSeqComposeButtons[0]->OnFillMenu(nullptr, menu, true);
    const std::pair<std::vector<std::string>, int32_t> codes[] = {
        {{"Beat", "Whole"}, 20},
        {{"Beat", "Thirty Second Triplet"}, 28},
        {{"Predef", "Constant beat fine"}, 14},
        {{"Predef", "Expression Coarse"}, 19},
        {{"Predef", "Whats this?"}, 29},
        {{"Settings"}, 2},
        {{"Transpose Up"}, 7},
        {{"Transpose Down 12"}, 10},
        {{"Shift left"}, 3},
        {{"Shift right"}, 5},
        {{"Shift left 4"}, 4},
        {{"Shift right 4"}, 6},
        {{"All Zero"}, 12},
        {{"All Off"}, 13},
        {{"Alter"}, 11},
        {{"Compose"}, 1},
        {{"Route", "Pitch and gate"}, 30},
        {{"Route", "Pitch"}, 32},
        {{"Route", "Level"}, 64},
        {{"Route", "None(See VMod)"}, 66},
    };
    for (const auto& [path, code] : codes) {
        const TMenuItemModel* item = Find(menu, path);
        ASSERT_NE(item, nullptr) << path.front();
        EXPECT_EQ(item->Tag, code) << item->Caption;
    }
    const TMenuItemModel* chords = Find(menu, {"Chord"});
    ASSERT_NE(chords, nullptr);
    EXPECT_EQ(chords->Items.size(), ChordTable().size());
    // The chord parameter is at its default of 0, so the first chord carries the check mark.
    EXPECT_TRUE(chords->Items[0]->Checked); // "SeqComposeChord" 0
    // Asked only when the chord table is long enough to have a seventeenth entry, so a shorter
    // table doesn't read past the end of the list.
    if (chords->Items.size() > 16) {
        EXPECT_TRUE(chords->Items[16]->Break);
    }
}

// Each command runs on the sequencer whose popup was opened, and only there.
TEST(GateSeqCompose, CommandsActOnTheirSequencer)
{
    // All cases start from 8 steps with 60 and 3 in the first two. Transposing by 12 gives 72,
    // held at the limit of 64, and 15. Shifting left brings the 3 to step 1 and wraps the 60 round
    // to step 8, not further, so step 9 stays 0. "All Off" does go past the 8 steps and reaches
    // step 32.
    const struct {
        std::vector<std::string> Path;
        int32_t Seq;
        std::vector<std::pair<int32_t, float>> Expected; // role of the sequencer, value
    } cases[] = {
        {{"All Off"}, 1, {{kSeqFirstStep, -64.0f}, {kSeqFirstStep + 31, -64.0f}}},
        {{"Transpose Up 12"}, 0, {{kSeqFirstStep, 64.0f}, {kSeqFirstStep + 1, 15.0f}}},
        {{"Shift left"}, 1, {{kSeqFirstStep, 3.0f}, {kSeqFirstStep + 7, 60.0f}, {kSeqFirstStep + 8, 0.0f}}},
        {{"Beat", "Eighth"}, 0, {{kSeqLen, 60.0f}, {kSeqUnit, 1.0f}}},
        {{"Route", "Level and gate"}, 1, {{kSeqToPitch, 0.0f}, {kSeqGateAmt, 100.0f}, {kSeqLvlAmt, 100.0f}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path.front());
        // A new card for each case, so no command sees the values that an earlier one left behind.
        EditorCard card(true, 0, false);
        // Both sequencers get the same values, so a command that went to the wrong one would
        // change something there too. Unit and pitch amount start at values that the "Beat" and
        // "Route" cases must replace.
        for (int32_t seq = 0; seq < 2; ++seq) {
            const int32_t b = seq * kSeqRoleCount;
            card.SetParameter(LayerTestCard::P(b + kSeqSteps), 8);
            card.SetParameter(LayerTestCard::P(b + kSeqUnit), 0);
            card.SetParameter(LayerTestCard::P(b + kSeqToPitch), 50);
            card.SetParameter(LayerTestCard::P(b + kSeqFirstStep), 60);
            card.SetParameter(LayerTestCard::P(b + kSeqFirstStep + 1), 3);
        }
        // A copy of the whole program, taken after the setup and before the click, so that later
        // differences come from the command alone.
        const std::vector<float> before(card.Programs[0].Values.begin(), card.Programs[0].Values.end());
        TMenuItemModel menu;
        card.GateSeqComposeButtons[size_t(c.Seq)]->OnFillMenu(nullptr, menu, true);
        TMenuItemModel* item = Find(menu, c.Path);
        ASSERT_NE(item, nullptr);
        item->OnClick(*item);
        const int32_t b = c.Seq * kSeqRoleCount;
        for (const auto& [role, value] : c.Expected)
            EXPECT_EQ(card.GetParameter(LayerTestCard::P(b + role)), value) << role;
        // The other sequencer is untouched.
        const int32_t o = (1 - c.Seq) * kSeqRoleCount;
        for (int32_t r = 0; r < kSeqRoleCount; ++r) {
            const int32_t p = LayerTestCard::P(o + r);
            EXPECT_EQ(card.Programs[0].Values[size_t(p)], before[size_t(p)]) << r;
        }
    }
}

// Picking a chord does three things: it stores the chord, sets the chord chance to 100 and
// composes at once into the sequencer whose popup was opened.
TEST(GateSeqCompose, ChordEntryComposesWithThatChord)
{
    EditorCard card(true, 0, false);
    // A fixed number in place of random draws makes the composing give the same result on every
    // run.
    card.RandomSource = [] { return 0.3f; };
    TMenuItemModel menu;
    card.GateSeqComposeButtons[1]->OnFillMenu(nullptr, menu, true);
    // The menu has one entry per chord in the table, so this makes the third entry below certain
    // to exist.
    ASSERT_GT(ChordTable().size(), 2u);
    TMenuItemModel& chord = *Find(menu, {"Chord"})->Items[2];
    chord.OnClick(chord);
    EXPECT_EQ(card.GetParameterInt(LayerTestCard::P(kRoleComposeChord)), 2);
    EXPECT_EQ(card.GetParameterInt(LayerTestCard::P(kRoleComposeChordChance)), 100);
    // The target is the parameter of the second sequencer's first step, since its popup was the
    // one opened.
    EXPECT_EQ(card.ComposeTarget, LayerTestCard::P(kSeq2FirstRole + kSeqFirstStep));
    // The check mark is worked out while a menu is filled, so a fresh menu is needed to see it on
    // the new chord.
    TMenuItemModel again;
    card.GateSeqComposeButtons[1]->OnFillMenu(nullptr, again, true);
    EXPECT_TRUE(Find(again, {"Chord"})->Items[2]->Checked);
}

} // namespace
