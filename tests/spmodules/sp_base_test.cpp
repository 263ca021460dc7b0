#include <gtest/gtest.h>

#include "foundation/streams.h"
#include "scripted_user_interface.h"
#include "spmodules/sp_base.h"
#include "support/test_design.h"
#include "support/test_modules.h"

namespace {

using spm_test::Gain;
using spm_test::Sum;
using spm_test::TestDesign;

struct Plain : TSPBAse {
    explicit Plain(int16_t In, int16_t Out) { SetPortCounts(In, Out); }
};

TEST(ModulePorts, NewPortsTakeTheDefaults)
{
    Plain m(2, 1);
    ASSERT_EQ(m.InputCount(), 2);
    ASSERT_EQ(m.OutputCount(), 1);
    for (int16_t i = 0; i < 2; ++i) {
        const TSPIOPort& p = m.Input(i);
        EXPECT_EQ(p.Label, "I");
        EXPECT_EQ(p.Kind, kPortKindInput);
        EXPECT_EQ(p.Minimum, -32.0f);
        EXPECT_EQ(p.Maximum, 32.0f);
        EXPECT_EQ(p.Default, 0.0f);
        EXPECT_EQ(p.Step, 0.1f);
        EXPECT_EQ(p.ValueKind, 8);
        EXPECT_TRUE(p.Visible);
        EXPECT_TRUE(p.Connections.empty());
        TSPSampleRequest r{0, 5.0f, 0};
        p.SampleGetter(r);
        EXPECT_EQ(r.Value, 0.0f) << "an unconnected input reads zero";
    }
    EXPECT_EQ(m.Output(0).Label, "O");
    EXPECT_EQ(m.Output(0).Kind, kPortKindOutput);
    EXPECT_EQ(m.HelpContext, 1090);
    EXPECT_EQ(m.VisitOrder, -1);
    EXPECT_TRUE(m.Active);
    EXPECT_TRUE(m.AllBlockGetters);
}

TEST(ModulePorts, ReconnectingReplacesTheWireAtBothEnds)
{
    Plain a(0, 1), b(0, 1), c(2, 0);
    ASSERT_TRUE(c.ConnectInput(0, 0, &a));
    ASSERT_TRUE(c.ConnectInput(0, 0, &b));
    EXPECT_TRUE(a.Output(0).Connections.empty()) << "the old source lost its destination";
    ASSERT_EQ(b.Output(0).Connections.size(), 1u);
    EXPECT_EQ(b.Output(0).Connections[0].Module, &c);
    ASSERT_EQ(c.Input(0).Connections.size(), 1u);
    EXPECT_EQ(c.Input(0).Connections[0].Module, &b);
}

TEST(ModulePorts, BadIndexesChangeNothing)
{
    Plain a(0, 1), c(1, 0);
    ASSERT_TRUE(c.ConnectInput(0, 0, &a));
    EXPECT_FALSE(c.ConnectInput(1, 0, &a));
    EXPECT_FALSE(c.ConnectInput(-1, 0, &a));
    EXPECT_FALSE(c.ConnectInput(0, 3, &a)) << "a missing source output keeps the old wire";
    EXPECT_EQ(c.Input(0).Connections.size(), 1u);
    EXPECT_FALSE(c.RemoveInputConnection(0, 0, &c));
    EXPECT_FALSE(a.AddOutputConnection(0, 2, &c));
    EXPECT_EQ(a.Output(0).Connections.size(), 1u);
}

TEST(ModulePorts, RemovingAnInputRenumbersTheFarSide)
{
    Plain s1(0, 1), s2(0, 2), m(3, 0);
    ASSERT_TRUE(m.ConnectInput(1, 0, &s1));
    ASSERT_TRUE(m.ConnectInput(2, 1, &s2));
    m.RemoveInputPort(1);
    EXPECT_EQ(m.InputCount(), 2);
    EXPECT_TRUE(s1.Output(0).Connections.empty());
    ASSERT_EQ(s2.Output(1).Connections.size(), 1u);
    EXPECT_EQ(s2.Output(1).Connections[0].Port, 1);
    ASSERT_EQ(m.Input(1).Connections.size(), 1u);
    EXPECT_EQ(m.Input(1).Connections[0].Module, &s2);
}

TEST(ModulePorts, ASourceWiredTwiceIsRenumberedOnce)
{
    Plain s(0, 1), m(3, 0);
    ASSERT_TRUE(m.ConnectInput(1, 0, &s));
    ASSERT_TRUE(m.ConnectInput(2, 0, &s));
    m.RemoveInputPort(0);
    ASSERT_EQ(s.Output(0).Connections.size(), 2u);
    EXPECT_EQ(s.Output(0).Connections[0].Port, 0);
    EXPECT_EQ(s.Output(0).Connections[1].Port, 1);
}

TEST(ModulePorts, RemovingAnOutputRenumbersTheFarSide)
{
    Plain s(0, 3), d(1, 0);
    ASSERT_TRUE(d.ConnectInput(0, 2, &s));
    s.RemoveOutputPort(0);
    ASSERT_EQ(d.Input(0).Connections.size(), 1u);
    EXPECT_EQ(d.Input(0).Connections[0].Port, 1);
}

TEST(ModulePorts, RemovingAMissingOutputSaysBad)
{
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("bad", mrOk, mtError);
    Plain s(0, 1);
    s.RemoveOutputPort(4);
    EXPECT_EQ(s.OutputCount(), 1);
}

TEST(ModulePorts, VisibleInputCountSkipsHiddenPorts)
{
    Plain m(3, 2);
    m.Input(1).Visible = false;
    EXPECT_EQ(m.VisibleInputCount(), 2);
    EXPECT_EQ(m.VisibleOutputCount(), 2);
    EXPECT_TRUE(m.HasVisibleInput());
}

TEST(ModulePorts, ADestroyedModuleLeavesNoFarEnds)
{
    Plain a(0, 1), c(1, 0);
    {
        Plain b(1, 1);
        ASSERT_TRUE(b.ConnectInput(0, 0, &a));
        ASSERT_TRUE(c.ConnectInput(0, 0, &b));
    }
    EXPECT_TRUE(a.Output(0).Connections.empty());
    EXPECT_TRUE(c.Input(0).Connections.empty());
}

TEST(ModulePorts, AFeedbackMarkOutOfRangeShowsTheModuleAndChangesNothing)
{
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("Error marking feedback connection \r\nCaption : G\r\nDescription : gain stage", mrOk, mtError,
                     TMsgDlgButtons(mbOK));
    Gain g;
    g.Description = "gain stage";
    g.MarkFeedbackConnection(2);
    EXPECT_FALSE(g.Input(0).Feedback);
    EXPECT_FALSE(g.Input(1).Feedback);
    g.MarkFeedbackConnection(1);
    EXPECT_TRUE(g.Input(1).Feedback);
}

TEST(ModulePorts, ABaseModuleKeepsNoData)
{
    Plain m(1, 1);
    TMemoryStream s;
    m.WriteDataToStream(s);
    EXPECT_EQ(s.Size(), 0);
    m.ReadDataFromStream(s, "3.01");
    EXPECT_EQ(s.Position(), 0);
}

TEST(ModulePorts, VersionTextsCompareAsText)
{
    struct Case {
        const char* Version;
        bool AtLeast163;
    };
    const Case cases[] = {{"1.00", false}, {"1.56", false}, {"1.63", true}, {"1.72", true}, {"2.00", true}};
    for (const auto& c : cases)
        EXPECT_EQ(spm::VersionAtLeast(c.Version, "1.63"), c.AtLeast163) << c.Version;
}

} // namespace

namespace {
// A module that keeps a second getter, as the channel modules keep their first.
struct KeepsTwo : TSPBAse {
    KeepsTwo()
    {
        FStoredMethod2 = {+[](TSPBAse&, TSPSampleRequest&) -> int32_t { return 42; }, this};
    }
};
} // namespace

TEST(ModulePorts, TheStoredMethodsAreWhatTheModuleKept)
{
    Plain plain(0, 1);
    TSPSampleGetter first, second;
    plain.GetStoredMethod1(first);
    plain.GetStoredMethod2(second);
    EXPECT_FALSE(first);
    EXPECT_FALSE(second) << "none kept";
    KeepsTwo two;
    two.GetStoredMethod2(second);
    ASSERT_TRUE(second);
    EXPECT_EQ(second.Self, &two);
    TSPSampleRequest request{};
    EXPECT_EQ(second(request), 42);
    two.GetStoredMethod1(first);
    EXPECT_FALSE(first) << "the two are apart";
}
