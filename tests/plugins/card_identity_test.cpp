#include <gtest/gtest.h>

#include <string>

#include "plugins/card_identity.h"
#include "plugins/control_rows.h"
#include "plugins/dsp_plugin_x.h"
#include "plugins/param_info.h"

namespace {

class NamedCard : public TDSPPLuginX {};

TEST(CardIdentity, SetsEveryFieldAndKeepsWhatItIsNotGiven)
{
    struct Case {
        const char* what;
        cards::CardIdentity who;
        const char* product;
        const char* vendor;
        int32_t version, count;
        bool id;
    };
    const Case cases[] = {
        {"defaults", {"Echo", "An echo", "eCho", 1200, 14}, "Echo", "Brenmoor", 1, 14, true},
        {"stored version, own vendor and product",
         {.Name = "Wide",
          .Description = "Wide",
          .Id = "wIde",
          .Help = 7,
          .ParameterCount = 20,
          .Version = 1100,
          .Vendor = "Elsewhere",
          .Product = "Wide FX"},
         "Wide FX",
         "Elsewhere",
         1100,
         20,
         true},
        {"no id, framework count kept",
         {"Plain", "Plain", nullptr, 3, 0},
         "Plain",
         "Brenmoor",
         1,
         cards::kFrameworkParameterCount,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NamedCard card;
        cards::SetIdentity(card, c.who);
        EXPECT_EQ(card.EffectName, c.who.Name);
        EXPECT_EQ(card.ProductString, c.product);
        EXPECT_EQ(card.Description, c.who.Description);
        EXPECT_EQ(card.VendorString, c.vendor);
        EXPECT_EQ(card.Version, c.version);
        EXPECT_EQ(card.HelpContext, c.who.Help);
        EXPECT_EQ(card.ParameterCount, c.count);
        EXPECT_EQ(card.LegacyParameterCount, c.count);
        if (c.id) {
            EXPECT_EQ(card.UniqueID, FourCC(c.who.Id[0], c.who.Id[1], c.who.Id[2], c.who.Id[3]));
            // The key is fixed from the name given with the id.
            EXPECT_EQ(card.GetDescriptorKey().rfind("abcde" + std::string(c.who.Name), 0), 0u);
        } else {
            EXPECT_EQ(card.UniqueID, 0);
        }
    }
}

TEST(CardRows, OneRowDeclaresWhatItsColumnsSayAndNothingElse)
{
    const cards::ParamRow row{12, "Depth", ParamKind::Level, -1502, 1502, 1000, 1, "How deep"};
    TParamInfo d;
    d.ControlKind = 23; // a family's own columns stay as they were set
    d.Step = 0.1f;
    cards::DeclareRow(d, row);
    EXPECT_EQ(d.Kind, int16_t(ParamKind::Level));
    EXPECT_EQ(d.IntMin, -1502);
    EXPECT_EQ(d.IntMax, 1502);
    EXPECT_FLOAT_EQ(d.DefaultValue, 2502.0f / 3004.0f);
    EXPECT_FLOAT_EQ(d.Step, 1.0f);
    EXPECT_EQ(d.Randomizable, 1);
    EXPECT_EQ(d.Name, "Depth");
    EXPECT_EQ(d.Hint, "How deep");
    EXPECT_EQ(d.ControlKind, 23);
}

} // namespace
