// The external tools listed with "Environment Tools" start from the studio's Tools menu, as
// programs with their own arguments: a tool's command line never passes through a shell.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/ui/main_window.h"
#include "foundation/env_files.h"
#include "test_files.h"
#include "ui/journey/journey_rig.h"

namespace {

// A small shell script serves as the tool and writes each argument it receives, followed by a bar,
// to a marker file. The test lists it with quotes and a semicolon in its command line, chooses it
// from the menu, and reads the marker to see how the line was split.
TEST(JourneyExternalTools, AToolStartsFromTheToolsMenuWithItsWordsAsArguments)
{
    journey::Home home;
    home.AsAfterFirstStart();
    // The space in the name makes the quotes around the path necessary when the command line is
    // split.
    const std::string tool = home.File("bin/marker tool");
    const std::string marker = home.File("marker.txt"), injected = home.File("injected");
    std::filesystem::create_directories(home.File("bin"));
    tlv_test::WriteFileText(tool, "#!/bin/sh\nfor a in \"$@\"; do printf '%s|' \"$a\"; done > " + marker + "\n");
    ASSERT_EQ(chmod(tool.c_str(), 0755), 0);
    journey::Answers ui;
    EXPECT_EQ(journey::RunStudio(ui,
                                 [&] {
                                     JOURNEY_STEP("list the tool");
                                     TEnvToolsFile file;
                                     auto record = std::make_unique<TToolRecord>();
                                     record->SetName("Marker");
                                     // A shell would end the command at the semicolon and run
                                     // touch, which creates the injected file.
                                     record->SetCommandLine("\"" + tool + "\" \"two words\" ; touch " + injected);
                                     file.Tools.push_back(std::move(record));
                                     ASSERT_TRUE(file.Save());

                                     JOURNEY_STEP("Tools > Marker");
                                     ASSERT_TRUE(journey::ChooseMenu(journey::StudioMain(), "Tools/Marker"));
                                     EXPECT_TRUE(journey::PumpUntil([&] { return std::filesystem::exists(marker); }));
                                     // The redirection creates the marker before the loop writes
                                     // to it, so its existence alone doesn't mean the output is
                                     // complete.
                                     journey::Pump(100);
                                     EXPECT_EQ(tlv_test::ReadFileText(marker), "two words|;|touch|" + injected + "|");
                                     EXPECT_FALSE(std::filesystem::exists(injected));
                                 }),
              0);
}

} // namespace
