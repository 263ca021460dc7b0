// What loading the plug-in does to the host's process and the user's files: nothing to the
// number format, nothing written.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "plugins/vst_plugin.h"
#include "require_tools.h"
#include "spmodules/fader_module.h"
#include "support/core_design.h"
#include "test_files.h"

namespace {

// Compiles a German locale into a temporary directory, so the test doesn't depend on which locales
// the machine has installed.
TEST(CoreSetUp, TheHostsCommaLocaleStaysAndValuesKeepTheirPoint)
{
    tlv_test::TempDir locales;
    TLV_NEED_TOOLS("localedef");
    tlv_test::RunProgram({"localedef", "-i", "de_DE", "-f", "UTF-8", locales.File("de_DE.UTF-8")});
    // LOCPATH must be set before setlocale, because the C library looks there for the compiled
    // files.
    tlv_test::ScopedEnv path("LOCPATH", locales.Path());
    TLV_NEED(std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr, "the de_DE locale sources (locales)");
    // Restores the C locale even when an ASSERT returns early. Being declared after path and
    // locales, it is destroyed before them, while the compiled locale still exists.
    struct Back {
        ~Back() { std::setlocale(LC_NUMERIC, "C"); }
    } back;

    tlv_test::TempDir dir;
    vst_test::SineDesign d;
    auto& fader = static_cast<TSPFader&>(d.Add(kFaderType));
    fader.SetMaxText("10");
    fader.SetStepText("0.5");
    fader.SetControlIndex(0);
    const std::string library = dir.File("Design.so");
    d.Export(library);

    TVSTPlugin host;
    host.LoadPlugin(library);
    ASSERT_TRUE(host.Loaded);
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "de_DE.UTF-8");
    // Shows that the comma is really in force and not merely the locale's name.
    char text[16];
    std::snprintf(text, sizeof text, "%g", 1.5);
    EXPECT_STREQ(text, "1,5");
    // A quarter of the maximum 10 is 2.5, which lies on the 0.5 step grid, so a comma could come
    // only from the formatting.
    ASSERT_TRUE(host.SetParameter(0, 0.25f));
    std::string shown;
    ASSERT_TRUE(host.GetParamDisplay(0, shown));
    EXPECT_EQ(shown.find(','), std::string::npos) << shown;
    EXPECT_NE(shown.find("2.5"), std::string::npos) << shown;
}

TEST(CoreSetUp, LoadingAndUsingThePluginWritesNothingForTheUser)
{
    tlv_test::TempDir dir;
    const std::string library = dir.File("Design.so");
    vst_test::SineDesign().Export(library);
    // Set up after the export, so the comparison covers only loading, use and unloading.
    tlv_test::FakeHome home;
    // The user's files and settings; work copies in the cache may come and go.
    const auto tree = [&] {
        std::vector<std::string> all;
        for (const auto& e : std::filesystem::recursive_directory_iterator(home.Path()))
            if (!e.path().string().starts_with(home.File("cache"))) all.push_back(e.path().string());
        // Directory iteration has no fixed order, so equal trees compare equal only once sorted.
        std::sort(all.begin(), all.end());
        return all;
    };
    const auto before = tree();
    {
        // The inner scope destroys the host before the second listing, so whatever closing writes
        // would show too.
        TVSTPlugin host;
        host.LoadPlugin(library);
        ASSERT_TRUE(host.Loaded);
        std::string name;
        host.GetProgramNameIndexed(0, name);
        host.Dispatcher(effEditGetRect, 0, 0, nullptr, 0);
    }
    EXPECT_EQ(tree(), before);
}

} // namespace
