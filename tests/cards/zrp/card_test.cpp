/*
 * Exercises a whole test card, not just its engine state: after Initialize the offered roles have
 * named parameters, and SetParameter carries values through to State. Parameters are found through
 * the card's role map, so no index is fixed here. The last test also scripts the message box
 * expected for an unset maximum.
 */
#include <gtest/gtest.h>

#include "scripted_user_interface.h"
#include "support/zrp_test_card.h"

namespace {

using namespace zrp;
using zrp_test::ZrpTestCard;

TEST(ZrpCard, DeclaresOfferedRolesAndAppliesChanges)
{
    ZrpTestCard card;
    card.Initialize();
    ASSERT_TRUE(card.ParamInfos);
    const auto& items = card.ParamInfos->Items;
    EXPECT_EQ(items[size_t(card.Roles.ParamOf(kRoleGain))].Name, "Gain");
    EXPECT_EQ(items[size_t(card.Roles.ParamOf(kRoleFilter1 + kFltChnMode))].Name, "Flt1ChnMode");
    EXPECT_EQ(card.VoicesParameter, card.Roles.ParamOf(kRoleVoices));

    const int32_t tune = card.Roles.ParamOf(kRoleTune), fine = card.Roles.ParamOf(kRoleFine);
    card.SetParameter(tune, 2.0f);
    card.SetParameter(fine, -50.0f);
    // 2 semitones - 50 hundredths = 1.5.
    EXPECT_FLOAT_EQ(card.State->TuneOffset, 1.5f);

    const int32_t mode = card.Roles.ParamOf(kRoleFilter1 + kFltChnMode);
    // The right side's own type is 5. Mode 1 covers it with the left's 2, and mode 0 has to bring
    // the 5 back from the parameter, so a mode change must apply the types again.
    card.SetParameter(card.Roles.ParamOf(kRoleFilter1 + kFltTypeR), 5.0f);
    card.SetParameter(card.Roles.ParamOf(kRoleFilter1 + kFltTypeL), 2.0f);
    card.SetParameter(mode, 1.0f);
    EXPECT_EQ(card.State->Filters[0].Right.Type, 2);
    card.SetParameter(mode, 0.0f);
    EXPECT_EQ(card.State->Filters[0].Right.Type, 5);
}

TEST(ZrpCard, ChangesForRolesSkipAbsentRoles)
{
    ZrpTestCard card;
    card.Initialize();
    card.SetParameter(card.Roles.ParamOf(kRoleLfo1 + 1), 3.0f);
    // Overwrites the state without touching the parameter, so only applying the parameter's 3
    // again can restore it.
    card.State->LfoWave[0] = 0;
    card.ParameterChangedForRoles(kRoleFilter2, kRoleLfo1 + 3); // filter 2 is absent
    EXPECT_EQ(card.State->LfoWave[0], 3);
    EXPECT_FALSE(card.State->Filters[1].On);
}

TEST(ZrpCard, UnsetOldMaximumVoicesIsReportedAndDeclarationGoesOn)
{
    tlv_test::ScriptedUserInterface ui;
    // The script is filled before the card exists, so the answer is ready whenever the message
    // comes.
    ui.ExpectMessage("Bad old max voices in ZRP Test Card 1 Unset", mrOk);
    ZrpTestCard card(1, -1);
    card.Initialize();
    EXPECT_TRUE(ui.AllAnswered());
    EXPECT_EQ(card.ParamInfos->Items[size_t(card.Roles.ParamOf(kRoleVoices))].Name, "Voices");
    EXPECT_EQ(card.ParamInfos->Items[size_t(card.Roles.ParamOf(kRoleEnv1))].Name, "ENV1 Attack");

    ZrpTestCard set; // a set maximum says nothing (the script would fail on any message)
    set.Initialize();
}

} // namespace
