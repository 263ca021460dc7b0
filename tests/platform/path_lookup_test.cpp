/*
 * Checks path lookup without regard to case, the XDG base folders and the registry store that
 * keeps its file in the config folder. Temporary folders and scoped environment variables keep the
 * user's own settings out of it.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/path_lookup.h"
#include "platform/registry_store.h"
#include "platform/xdg_folders.h"
#include "test_files.h"

namespace {

TEST(PathLookupTest, FindsExistingComponentsInAnyCaseAndKeepsTheRest)
{
    tlv_test::TempDir dir;
    const std::string root = dir.Path();
    mkdir((root + "/system").c_str(), 0700);
    mkdir((root + "/system/CONFIG").c_str(), 0700);
    tlv_test::WriteFileText(root + "/system/CONFIG/envTools.env", "x");
    struct Case {
        std::string in, expected;
    };
    // Each component that exists takes its spelling from the disk. From the first missing one on,
    // the rest stays as given: /System/Missing/Deeper/file becomes /system/Missing/Deeper/file. A
    // trailing slash survives.
    const Case cases[] = {
        {root + "/System/Config/ENVTOOLS.ENV", root + "/system/CONFIG/envTools.env"},
        {root + "/system/config/new.pth", root + "/system/CONFIG/new.pth"},
        {root + "/System/Missing/Deeper/file", root + "/system/Missing/Deeper/file"},
        {root + "/SYSTEM/config/", root + "/system/CONFIG/"},
        {root + "/system/CONFIG/envTools.env", root + "/system/CONFIG/envTools.env"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(plat::FindPathNoCase(c.in), c.expected);
    }
}

TEST(PathLookupTest, ExactSpellingWinsOverAnotherCase)
{
    tlv_test::TempDir dir;
    mkdir(dir.File("Waves").c_str(), 0700);
    mkdir(dir.File("WAVES").c_str(), 0700);
    EXPECT_EQ(plat::FindPathNoCase(dir.File("WAVES/x")), dir.File("WAVES/x"));
    // Neither folder matches "waves" exactly, and capital A sorts before small a, so WAVES comes
    // ahead of Waves.
    EXPECT_EQ(plat::FindPathNoCase(dir.File("waves/x")), dir.File("WAVES/x")); // first by name order
}

TEST(XdgFoldersTest, RelativeValuesAreIgnored)
{
    tlv_test::ScopedEnv home("HOME", "/home/someone");
    tlv_test::ScopedEnv data("XDG_DATA_HOME", "relative/data");
    tlv_test::ScopedEnv config("XDG_CONFIG_HOME", "/abs/config/");
    // The relative XDG_DATA_HOME is passed over in favour of the default below HOME, while the
    // absolute config path is used and only loses its trailing slash.
    EXPECT_EQ(plat::XdgDataHome(), "/home/someone/.local/share");
    EXPECT_EQ(plat::XdgConfigHome(), "/abs/config");
}

TEST(RegistryStoreTest, KeysAndNamesMatchInAnyCaseAndLiveInTheConfigFolder)
{
    tlv_test::TempDir dir;
    tlv_test::ScopedEnv config("XDG_CONFIG_HOME", dir.Path());
    EXPECT_EQ(plat::RegistryStore::ReadString(plat::kQuillmarkKey, "Path", "none"), "none");
    // Written under a spelled-out key path and read back through kQuillmarkKey with the name in
    // capitals, so both key and name have to match across spellings.
    ASSERT_TRUE(plat::RegistryStore::WriteString("\\SOFTWARE\\Quillmark\\1", "Path", "/data/x/"));
    EXPECT_EQ(plat::RegistryStore::ReadString(plat::kQuillmarkKey, "PATH"), "/data/x/");
    EXPECT_EQ(plat::RegistryStore::FileName().rfind(dir.Path() + "/", 0), 0u);
}

} // namespace
