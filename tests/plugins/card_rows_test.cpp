// The identity and parameter-row helpers every card family declares through.
#include <gtest/gtest.h>

#include <string>

#include "plugins/card_identity.h"
#include "plugins/control_rows.h"
#include "plugins/dsp_plugin_x.h"
#include "plugins/param_info.h"

namespace {

TEST(CardIdentity, NameIdVersionAndCountAsGiven)
{
    TDSPPLuginX card;
    // Read before the call because the fifth identity value, a count of zero, must leave the
    // card's own parameter count alone.
    const int32_t count = card.ParameterCount;
    cards::SetIdentity(card, {"Probe", "A probe card.", "PrBe", 4321, 0, 7});
    EXPECT_EQ(card.EffectName, "Probe");
    EXPECT_EQ(card.ProductString, "Probe");
    EXPECT_EQ(card.VendorString, "Brenmoor");
    EXPECT_EQ(card.Description, "A probe card.");
    EXPECT_EQ(card.Version, 7);
    EXPECT_EQ(card.HelpContext, 4321);
    EXPECT_EQ(card.UniqueID, FourCC('P', 'r', 'B', 'e'));
    // The descriptor key is made from the name, which is set first.
    EXPECT_NE(card.DescriptorKey.find("Probe"), std::string::npos) << card.DescriptorKey;
    EXPECT_EQ(card.ParameterCount, count);
}

TEST(CardIdentity, NoIdKeepsZeroAndVersionOneByDefault)
{
    TDSPPLuginX card;
    // The version is left out and falls back to 1. A null id leaves UniqueID and its four
    // characters zero and the descriptor key empty. A nonzero count goes to both ParameterCount
    // and LegacyParameterCount.
    cards::SetIdentity(card, {"NoId", "", nullptr, 1046, 20});
    EXPECT_EQ(card.UniqueID, 0);
    EXPECT_EQ(std::string(card.UniqueIDChars, 4), std::string(4, '\0'));
    EXPECT_TRUE(card.DescriptorKey.empty());
    EXPECT_EQ(card.Version, 1);
    EXPECT_EQ(card.ParameterCount, 20);
    EXPECT_EQ(card.LegacyParameterCount, 20);
}

// A row with a control range of its own writes what a real-range declaration writes; equal
// whole bounds leave the value range as the control's.
TEST(ParamRows, RangedRowMatchesTheRealRangeDeclaration)
{
    const cards::ParamRow row{10, "Row", ParamKind::Level, -200, 200, 100, 1, "The hint"};
    // The first two cases give whole bounds that differ and expect them as IntMin and IntMax. The
    // last gives 0 and 0, so the control's -200 and 200 are expected instead.
    struct Case {
        float Step;
        int32_t WholeMin, WholeMax;
        int32_t IntMin, IntMax;
    } cases[] = {{0.1f, -1502, 1502, -1502, 1502}, {1.0f, 0, 200, 0, 200}, {1.0f, 0, 0, -200, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.WholeMax);
        TParamInfo got, want;
        // Starts nonzero so that the zero expected below can only come from the declaration
        // resetting the field.
        got.LegacyConversion = 9;
        cards::DeclareRangedRow(got, row, "Osc2 Row", c.Step, c.WholeMin, c.WholeMax);
        InitParamInfoReal(int16_t(ParamKind::Level), want, "Osc2 Row", 1, 100, c.IntMin, c.IntMax, -200.0f, 200.0f,
                          c.Step, 0, "The hint");
        EXPECT_EQ(got.Kind, want.Kind);
        EXPECT_EQ(got.IntMin, want.IntMin);
        EXPECT_EQ(got.IntMax, want.IntMax);
        EXPECT_EQ(got.Min, want.Min);
        EXPECT_EQ(got.Max, want.Max);
        EXPECT_EQ(got.Step, want.Step);
        EXPECT_EQ(got.DefaultValue, want.DefaultValue);
        // The default 100 is stored as its place in the control range, (100 + 200) / 400 = 0.75.
        // Over the second case's 0 to 200 it would be 0.5, so the whole bounds must not enter into
        // it.
        EXPECT_FLOAT_EQ(got.DefaultValue, 0.75f);
        EXPECT_EQ(got.Randomizable, 1);
        EXPECT_EQ(got.Name, "Osc2 Row");
        EXPECT_EQ(got.Hint, "The hint");
        EXPECT_EQ(got.LegacyConversion, 0);
    }
}

} // namespace
