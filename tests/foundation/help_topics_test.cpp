#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "foundation/application_hooks.h"
#include "foundation/help_topics.h"
#include "restore_hooks.h"

namespace {

struct HelpTest : testing::Test {
    std::string opened;
    tlv_test::RestoreHooks<fnd::ApplicationHooks> restore{fnd::Hooks()};
    void SetUp() override
    {
        RegisterHelpTopics();
        HelpFile = "/d/help/Tolvane.chm";
        fnd::Hooks().HelpViewer = [this](const std::string& target) {
            opened = target;
            return true;
        };
    }
    void TearDown() override
    {
        while (HelpComponent())
            ReleaseHelpComponent();
        FreeHelpTopics();
    }
};

TEST_F(HelpTest, TableKeepsItsOrder)
{
    ASSERT_EQ(HelpTopics.size(), 448u);
    EXPECT_EQ(HelpTopics.front().Name, "Contents");
    EXPECT_EQ(HelpTopics.back().Context, 4137);
    // 1326 was added late and stands after 1354.
    EXPECT_EQ(HelpTopics[size_t(std::find_if(HelpTopics.begin(), HelpTopics.end(),
                                             [](const THelpXTopic& t) { return t.Context == 1354; }) -
                                HelpTopics.begin()) +
                         1]
                  .Context,
              1326);
}

TEST_F(HelpTest, ContextOpensItsPageOrTheContents)
{
    AcquireHelpComponent();
    struct Case {
        uint16_t command;
        intptr_t data;
        bool handled;
        const char* target;
    };
    const Case cases[] = {
        {kHelpCommandContext, 1041, true, "/d/help/Tolvane.chm::/html/Metronome.htm"},
        {kHelpCommandContext, 4137, true, "/d/help/Tolvane.chm::/html/EditArranging.htm"},
        {kHelpCommandContext, 1009, true, "/d/help/Tolvane.chm"}, // a gap
        {kHelpCommandContext, 999, true, "/d/help/Tolvane.chm"},
        {kHelpCommandContents, 0, true, "/d/help/Tolvane.chm"},
        {kHelpCommandContents, 5, false, ""},
        {7, 1041, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.command << "/" << c.data);
        opened.clear();
        bool callHelp = true;
        EXPECT_EQ(HelpComponent()->HelpHandler(c.command, c.data, callHelp), c.handled);
        EXPECT_EQ(callHelp, !c.handled);
        EXPECT_EQ(opened, c.target);
    }
}

TEST_F(HelpTest, ComponentStaysWhileAnyUseRemains)
{
    EXPECT_FALSE(ApplicationHelpCommand(kHelpCommandContents, 0));
    AcquireHelpComponent();
    AcquireHelpComponent();
    ReleaseHelpComponent();
    EXPECT_TRUE(ApplicationHelpCommand(kHelpCommandContext, 1041));
    EXPECT_EQ(opened, "/d/help/Tolvane.chm::/html/Metronome.htm");
    ReleaseHelpComponent();
    EXPECT_EQ(HelpComponent(), nullptr);
    EXPECT_FALSE(ApplicationHelpCommand(kHelpCommandContents, 0));
}

} // namespace
