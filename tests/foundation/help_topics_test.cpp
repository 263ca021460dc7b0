/*
 * Checks the way from a help request to a page: the topic table, the handler that turns a context
 * number into a target, the counted help component, and the opening of the page itself. The
 * fixture registers the table and replaces the viewer hook with one that records the target. The
 * HelpPage tests do without the fixture and work on real files, with a small script in place of
 * the desktop's opener.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "foundation/application_hooks.h"
#include "foundation/help_topics.h"
#include "restore_hooks.h"
#include "scripted_user_interface.h"
#include "test_files.h"

namespace {

struct HelpTest : testing::Test {
    std::string opened;
    // Built before SetUp changes the hooks, so it still sees the earlier ones. The viewer set
    // there captures this fixture and must not stay installed after it is gone.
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
        // A test may end with uses still open, so they are released until the component is gone,
        // and only then is the table freed.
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
    // A context without a topic, such as 1009 or 999, still counts as handled and opens the
    // contents. A contents command with data other than 0, or an unknown command such as 7, is
    // left alone even if its data is a valid context.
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
        // Cleared for each case; otherwise an unhandled one would still show the target of the
        // case before it.
        opened.clear();
        // Starts as true so that the handler has to clear it: it ends false exactly when the
        // request was handled.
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
    // Two uses and one release leave one, so the command below must still work; the second release
    // brings the count to zero and removes the component.
    AcquireHelpComponent();
    ReleaseHelpComponent();
    EXPECT_TRUE(ApplicationHelpCommand(kHelpCommandContext, 1041));
    EXPECT_EQ(opened, "/d/help/Tolvane.chm::/html/Metronome.htm");
    ReleaseHelpComponent();
    EXPECT_EQ(HelpComponent(), nullptr);
    EXPECT_FALSE(ApplicationHelpCommand(kHelpCommandContents, 0));
}

// The page part of a context's address names a page beside the help file; nothing leads out
// of the help folder.
TEST(HelpPage, TheTargetsPageLiesBesideTheHelpFile)
{
    struct Case {
        const char* target;
        const char* file;
    };
    // The part after "::" is put behind the folder of the help file: "/d/help" and
    // "/html/Metronome.htm". With no such part, an empty one or one that climbs with "..", the
    // help file itself is the answer.
    const Case cases[] = {
        {"/d/help/Tolvane.chm::/html/Metronome.htm", "/d/help/html/Metronome.htm"},
        {"/d/help/Tolvane.chm", "/d/help/Tolvane.chm"},
        {"/d/help/Tolvane.chm::", "/d/help/Tolvane.chm"},
        {"/d/help/Tolvane.chm::/../../etc/passwd", "/d/help/Tolvane.chm"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fnd::HelpPageFile(c.target), c.file) << c.target;
}

// With its page installed, a help request opens that page on the desktop; without it the user
// is told which page is missing.
TEST(HelpPage, TheProgramsViewerOpensThePageOrSaysItIsMissing)
{
    tlv_test::TempDir dir;
    const std::string opened = dir.File("opened.txt");
    std::filesystem::create_directories(dir.File("bin"));
    std::filesystem::create_directories(dir.File("help/html"));
    // Stands in for the desktop's opener and writes its first argument to a file. It must be
    // executable and come first in PATH, or another xdg-open would be run.
    tlv_test::WriteFileText(dir.File("bin/xdg-open"), "#!/bin/sh\nprintf '%s' \"$1\" > " + opened + "\n");
    ASSERT_EQ(chmod(dir.File("bin/xdg-open").c_str(), 0755), 0);
    tlv_test::ScopedEnv path("PATH", dir.File("bin") + ":" + std::getenv("PATH"));
    tlv_test::WriteFileText(dir.File("help/html/Metronome.htm"), "<html></html>");
    const std::string help = dir.File("help/Tolvane.chm");

    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("help/html/Mixer.htm was not found", mrOk);
    EXPECT_FALSE(fnd::OpenHelpPage(help + "::/html/Mixer.htm"));
    EXPECT_TRUE(ui.AllAnswered());

    ASSERT_TRUE(fnd::OpenHelpPage(help + "::/html/Metronome.htm"));
    std::string seen;
    // The opener is a separate process that may finish after OpenHelpPage returns, so the file is
    // polled for up to 200 times 10 ms, about two seconds.
    for (int i = 0; i < 200 && seen.empty(); ++i) {
        seen = tlv_test::ReadFileText(opened);
        if (seen.empty()) usleep(10000);
    }
    EXPECT_EQ(seen, dir.File("help/html/Metronome.htm"));
}

} // namespace
