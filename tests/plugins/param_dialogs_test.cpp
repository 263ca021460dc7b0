// What the card's small dialogs compute: scale factors, the coarse/fine calculator and a
// parameter's details.
#include <gtest/gtest.h>

#include "plugins/param_dialogs.h"
#include "support/test_card.h"

using namespace cards_test;

TEST(ParamDialogs, ScaleFactorFromPercentText)
{
    // The factor is the percentage divided by 100, so 150 gives 1.5. Text that is no usable number
    // gives -1. Computing and accepting are separate: 1000 yields a proper 10.0 and is refused
    // afterwards, while 999 still passes. Zero is accepted and negative percentages are not.
    struct Case {
        const char* text;
        float factor;
        bool accepted;
    };
    for (const Case c :
         {Case{"150", 1.5f, true}, Case{"0", 0.0f, true}, Case{"999", 9.99f, true}, Case{"1000", 10.0f, false},
          Case{"abc", -1.0f, false}, Case{"", -1.0f, false}, Case{"-5", -0.05f, false}, Case{"12x", -1.0f, false},
          Case{" 50 ", 0.5f, true}, Case{"99999999999", -1.0f, false}}) {
        SCOPED_TRACE(c.text);
        EXPECT_FLOAT_EQ(cards::ScaleFactorOf(c.text), c.factor);
        EXPECT_EQ(cards::ScaleFactorAccepted(cards::ScaleFactorOf(c.text)), c.accepted);
    }
}

TEST(ParamDialogs, CalculatorLimitsAndWritesBack)
{
    struct Case {
        const char *coarse, *fine, *encoded;
        const char *coarseOut, *fineOut, *encodedOut;
    };
    // Encode
    for (const Case c : {Case{"1", "1", "", "1", "1", "129"}, Case{"200", "0", "", "127", "0", "16256"},
                         Case{"x", "-3", "", "0", "0", "0"}, Case{"127", "127", "", "127", "127", "16383"}}) {
        std::string co = c.coarse, fi = c.fine, en = c.encoded;
        // All three texts are passed by reference and rewritten with the limited values. The code
        // is coarse * 128 + fine, so 1 and 1 give 129, and a coarse 200 is first cut to 127 and
        // gives 127 * 128 = 16256. Unreadable or negative parts count as 0.
        cards::EncodeCoarseFine(co, fi, en);
        EXPECT_EQ(co + " " + fi + " " + en, std::string(c.coarseOut) + " " + c.fineOut + " " + c.encodedOut);
    }
    // De-Encode
    for (const Case c : {Case{"", "", "-5", "0", "0", "0"}, Case{"", "", "129", "1", "1", "129"},
                         Case{"", "", "20000", "127", "127", "16383"}, Case{"", "", "abc", "0", "0", "0"}}) {
        std::string co, fi, en = c.encoded;
        // The reverse split: 129 is 1 * 128 + 1. The encoded text is corrected too, so 20000 comes
        // back as 16383, the largest code, with both parts at 127.
        cards::DecodeCoarseFine(en, co, fi);
        EXPECT_EQ(co + " " + fi + " " + en, std::string(c.coarseOut) + " " + c.fineOut + " " + c.encodedOut);
    }
}

TEST(ParamDialogs, DetailsListTheControllersInKindOrder)
{
    TestCard card;
    card.Initialize();
    cards::ParameterDetails d;
    ASSERT_TRUE(cards::DescribeParameter(card, kCutoff, d));
    EXPECT_EQ(d.Name, "Parameter Name: " + card.ParamInfo(kCutoff).Name);
    EXPECT_EQ(d.Index, "Parameter Index: " + std::to_string(kCutoff));
    EXPECT_EQ(d.Mapped, std::vector<std::string>{"No controllers currently mapped for parameter"});

    TParamCtrlMap& map = *card.CtrlMap;
    map.AddMapping(cards::kKindNRPN, cards::kTargetParameter, 3, kCutoff);
    map.AddMapping(cards::kKindCC, cards::kTargetParameter, 7, kCutoff)->MapAsInteger = 1;
    map.AddMapping(cards::kKindCC, cards::kTargetParameter, 8, kDepth); // another parameter
    map.Changed();
    ASSERT_TRUE(cards::DescribeParameter(card, kCutoff, d));
    // The NRPN was mapped first but is listed second, so the order comes from the kind and not
    // from the order of adding. "(Int)" marks the mapping with MapAsInteger.
    EXPECT_EQ(d.Mapped, (std::vector<std::string>{"Controller - 7 (Int)", "NRPN - 3"}));

    map.AddMapping(cards::kKindChannelPressure, cards::kTargetParameter, 0, kCutoff);
    map.AddMapping(cards::kKindPitchBend, cards::kTargetParameter, 0, kCutoff);
    map.Changed();
    ASSERT_TRUE(cards::DescribeParameter(card, kCutoff, d));
    // These two kinds are shown without a number, and again not in the order they were added.
    EXPECT_EQ(d.Mapped, (std::vector<std::string>{"Controller - 7 (Int)", "NRPN - 3", "Pitchbend", "ChanAft"}));

    EXPECT_FALSE(cards::DescribeParameter(card, -1, d));
    // Valid indexes run from 0 to kTestParamCount - 1, so the count itself is already refused.
    EXPECT_FALSE(cards::DescribeParameter(card, kTestParamCount, d));
}
