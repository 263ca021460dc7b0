/*
 * Checks the command menu of the oscillator envelopes, from its tags to the parameters they
 * change. Filling the menu gives its items a caption and a tag, and a click passes the tag on to
 * be carried out on the envelopes the card has. Some tests hand a tag straight to OEMenuClick, one
 * inspects the changes computed from a tag and a random source, and the last goes the whole way
 * from the button on a synth's panel to the parameters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "cards/zrp/cobalt_fm_card.h"
#include "cards/zrp/zrp_family.h"
#include "cards/zrp/zrp_oe_menu.h"
#include "foundation/application.h"
#include "foundation/conversions.h"
#include "support/zrp_test_card.h"

namespace {

using namespace zrp;
using zrp_test::ZrpTestCard;

// A card with three of the six possible oscillator envelopes, so tests can also see that absent
// ones are left out. N counts from 0 in Get and Set.
struct ThreeOE {
    ZrpTestCard C{3};
    ThreeOE() { C.Initialize(); }
    float Get(int32_t N, int32_t Offset)
    {
        // The envelopes' roles follow one another, kOscEnvRoles apart, so a stage is found at the
        // base plus N strides plus its offset.
        return C.GetParameter(C.Roles.ParamOf(kRoleOscEnvs + kOscEnvRoles * N + Offset));
    }
    void Set(int32_t N, int32_t Offset, float V)
    {
        C.SetParameter(C.Roles.ParamOf(kRoleOscEnvs + kOscEnvRoles * N + Offset), V);
    }
};

const TMenuItemModel* Find(const TMenuItemModel& M, const std::string& Caption)
{
    // Only direct children are searched. An item in a submenu needs a second Find on the submenu's
    // item.
    for (const auto& i : M.Items)
        if (i->Caption == Caption) return i.get();
    return nullptr;
}

TEST(ZrpOEMenu, ItemsAndTags)
{
    TMenuItemModel menu;
    std::vector<int32_t> clicked;
    FillOEMenu(menu, [&](int32_t Tag) { clicked.push_back(Tag); });
    ASSERT_NE(Find(menu, "Short E"), nullptr);
    EXPECT_EQ(Find(menu, "Short E")->Tag, 53);
    EXPECT_EQ(Find(menu, "Attack E Rnd")->Tag, 72);
    EXPECT_TRUE(Find(menu, "X Rnd")->Break);
    const TMenuItemModel* release = Find(menu, "Release");
    ASSERT_NE(release, nullptr);
    const TMenuItemModel* r4096 = Find(*release, "4096");
    ASSERT_NE(r4096, nullptr);
    EXPECT_EQ(r4096->Tag, 42);
    r4096->OnClick(*r4096);
    EXPECT_EQ(clicked, std::vector<int32_t>{42});
    EXPECT_EQ(Find(*Find(menu, "To Osc Pitch"), "24x0")->Tag, 4);
}

TEST(ZrpOEMenu, ShortEGivesEveryPresentEnvelopeTheSameStages)
{
    ThreeOE r;
    r.C.OEMenuClick(53);
    for (int32_t off : {kOEAttack, kOEHold, kOEDecay, kOERelease, kOESustain}) {
        EXPECT_EQ(r.Get(1, off), r.Get(0, off)) << off;
        EXPECT_EQ(r.Get(2, off), r.Get(0, off)) << off;
    }
    // The stages are drawn at random, so only their ranges can be checked, with a little room for
    // rounding at both ends.
    const float attackMs = TimecentsToMs(r.Get(0, kOEAttack));
    EXPECT_GE(attackMs, 0.99f);
    EXPECT_LE(attackMs, 17.01f);
    const float sustain = r.Get(0, kOESustain);
    EXPECT_GE(sustain, 59.5f);
    EXPECT_LE(sustain, 124.5f);
    EXPECT_FALSE(r.C.Roles.Has(kRoleOscEnvs + 3 * kOscEnvRoles)); // envelopes 4-6 are not there

    // Tag 53 makes one set of draws for all envelopes, while 67 draws anew for each.
    r.C.OEMenuClick(67); // each its own draws
    EXPECT_NE(r.Get(0, kOEDecay), r.Get(1, kOEDecay));
}

TEST(ZrpOEMenu, FixedItems)
{
    ThreeOE r;
    r.C.OEMenuClick(42); // Release 4096
    for (int32_t n = 0; n < 3; ++n)
        EXPECT_NEAR(r.Get(n, kOERelease), MsToTimecents(4096), 1e-3f);
    r.C.OEMenuClick(13); // To Osc Amp 2x0
    EXPECT_EQ(r.Get(2, kOEToAmp), float(LinToLevel(2.0f)));
    r.C.OEMenuClick(4); // To Osc Pitch 24x0
    // The parameter counts ten per unit of the caption's first number: 24 becomes 240.
    EXPECT_EQ(r.Get(1, kOEToPitch), 240.0f);
    r.C.OEMenuClick(76); // Loop 2
    EXPECT_EQ(r.Get(0, kOELoop), 27.0f);
}

TEST(ZrpOEMenu, ResetStagesKeepsTheRouting)
{
    ThreeOE r;
    // These seven offsets are the routing and character of an envelope, which tag 60 must leave
    // alone. Tag 59 resets them along with the stages.
    const int32_t kept[] = {kOEToAmp, kOEToPitch, kOEToPan, kOEType, kOESpeed, kOEAmp, kOELoop};
    const float keptValues[] = {500, 30, 40, 3, 800, 700, 2};
    for (int32_t n = 0; n < 3; ++n) {
        for (size_t i = 0; i < 7; ++i)
            r.Set(n, kept[i], keptValues[i]);
        r.Set(n, kOEAttack, 2000);
        r.Set(n, kOESustain, 7);
    }
    r.C.OEMenuClick(60);
    for (int32_t n = 0; n < 3; ++n) {
        for (size_t i = 0; i < 7; ++i)
            EXPECT_NEAR(r.Get(n, kept[i]), keptValues[i], 0.01f) << n << " " << kept[i];
        EXPECT_NEAR(r.Get(n, kOEAttack), float(RoleSpecOf(kRoleOscEnvs + kOEAttack).Default), 0.5f);
        EXPECT_NEAR(r.Get(n, kOESustain), float(RoleSpecOf(kRoleOscEnvs + kOESustain).Default), 0.01f);
    }
    r.C.OEMenuClick(59); // Reset OE: everything
    EXPECT_NEAR(r.Get(0, kOEToAmp), float(RoleSpecOf(kRoleOscEnvs + kOEToAmp).Default), 0.01f);
}

TEST(ZrpOEMenu, LoopRandomPlacesItsPlusOne)
{
    float next = 0.0f;
    auto zero = [&] { return next; };
    // With a random source stuck at 0 only the added one remains. Tag 77 yields one set of changes
    // for all envelopes, 78 one set for each of the six. For the second value, 78 adds the one
    // before conversion, giving 1 ms, whereas 77 adds it afterwards, giving one timecent more than
    // 0 ms.
    const OEAction all = OEMenuAction(77, 6, zero), each = OEMenuAction(78, 6, zero);
    ASSERT_EQ(all.Changes.size(), 1u);
    ASSERT_EQ(each.Changes.size(), 6u);
    EXPECT_FLOAT_EQ(all.Changes[0][0].Value, 1.0f);
    EXPECT_FLOAT_EQ(each.Changes[0][1].Value, MsToTimecents(1.0f));
    EXPECT_FLOAT_EQ(all.Changes[0][1].Value, MsToTimecents(0.0f) + 1);
    // An unknown tag gives no changes rather than an error.
    EXPECT_TRUE(OEMenuAction(99, 6, zero).Changes.empty());
}

} // namespace

namespace {

// A menu path's item; null when any caption is missing.
const TMenuItemModel* Path(const TMenuItemModel& Menu, std::initializer_list<const char*> Captions)
{
    // Each caption narrows the search to the children of the item found before it. An empty path
    // gives the menu itself.
    const TMenuItemModel* at = &Menu;
    for (const char* c : Captions)
        if (!(at = at ? Find(*at, c) : nullptr)) return nullptr;
    return at;
}

} // namespace

TEST(ZrpOEMenu, TheOscillatorEnvelopePanelsCmdButtonOffersTheMenu)
{
    // The factory's result is owned here and freed with the pointer. The cast is unchecked and
    // relies on this factory making a TSPFMSynth6.
    std::unique_ptr<TSPFMSynth6> card(static_cast<TSPFMSynth6*>(*CobaltFMRizudUdivMain()));
    card->Initialize();
    // Without an envelope the loop at the end would check nothing and pass.
    ASSERT_GT(card->Roles.OscEnvCount(), 0);
    TSPThemeGUIPopupButton* cmd = card->OEMenuButton;
    ASSERT_NE(cmd, nullptr);
    EXPECT_EQ(cmd->Caption, "Cmd");
    EXPECT_EQ(cmd->Parent, card->Panels[size_t(card->Ui.OE)]);
    EXPECT_EQ(cmd->Left, 722);
    EXPECT_EQ(cmd->Top, 2);
    TMenuItemModel menu;
    ASSERT_TRUE(cmd->OnFillMenu);
    // The menu is filled by the button's own handler, so the click below runs the callback that
    // the card installed.
    cmd->OnFillMenu(cmd, menu, true);
    const TMenuItemModel* release = Path(menu, {"Release", "4096"});
    ASSERT_NE(release, nullptr);
    release->OnClick(*release);
    for (int32_t n = 0; n < card->Roles.OscEnvCount(); ++n)
        EXPECT_NEAR(card->GetParameter(card->Roles.ParamOf(kRoleOscEnvs + kOscEnvRoles * n + kOERelease)),
                    MsToTimecents(4096), 1e-3f)
            << n;
}
