// Main of the GUI test programs: an offscreen QApplication with a private runtime folder and a
// fixed font set.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include "platform/qt/qt_application.h"

#include "platform/dispatcher.h"
#include "platform/qt/qt_services.h"
#include "scripted_user_interface.h"
#include "working_folder.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    tlv_test::StartEachTestInTheFirstWorkingFolder();
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Text is measured: the same fonts on every machine, whatever else is installed.
    setenv("FONTCONFIG_FILE", TLV_SOURCE_DIR "/tests/support/fonts.conf", 1);
    std::string runtime = (std::filesystem::temp_directory_path() / "tlv-xdg-XXXXXX").string();
    if (mkdtemp(runtime.data())) setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);

    int rc;
    {
        // The programs' own application, so that events are dispatched as in the studio.
        plat::qt::Application app(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Tolvane"));
        plat::qt::InstallServices();
        {
            tlv_test::ScriptedUserInterface strict; // unscripted prompts fail the test
            rc = RUN_ALL_TESTS();
        }
        plat::Dispatcher::Instance().Clear();
        plat::qt::RemoveServices();
    }
    std::error_code ec;
    std::filesystem::remove_all(runtime, ec);
    return rc;
}
