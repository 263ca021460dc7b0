// Main of the Qt-free test programs.
#include <gtest/gtest.h>

#include "platform/user_interface.h"
#include "scripted_user_interface.h"
#include "working_folder.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    plat::MarkGuiThread();
    tlv_test::StartEachTestInTheFirstWorkingFolder();
    // Any prompt a test did not script fails that test.
    tlv_test::ScriptedUserInterface strict;
    return RUN_ALL_TESTS();
}
