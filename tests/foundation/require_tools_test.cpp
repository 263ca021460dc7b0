#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "test_files.h"

namespace {

// This very program runs one of its sox checks with PATH emptied: normally the check is
// skipped, but when tools are required it fails and names the missing program.
TEST(RequireTools, AMissingToolFailsTheTestWhenToolsAreRequired)
{
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    struct Case {
        const char* required;
        bool fails;
        const char* says;
    } cases[] = {
        {"1", true, "missing tool: sox"},
        {"0", false, "[  SKIPPED ]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("TLV_REQUIRE_TOOLS=") + c.required);
        std::string output;
        int rc;
        {
            tlv_test::ScopedEnv required("TLV_REQUIRE_TOOLS", c.required);
            tlv_test::ScopedEnv path("PATH", "");
            rc = tlv_test::RunProgram({self, "--gtest_filter=WaveFormat.ConvertWaveFileAgreesWithSox"}, &output);
        }
        EXPECT_EQ(rc != 0, c.fails) << output;
        EXPECT_NE(output.find(c.says), std::string::npos) << output;
        EXPECT_NE(output.find("WaveFormat.ConvertWaveFileAgreesWithSox"), std::string::npos) << output;
    }
}

} // namespace
