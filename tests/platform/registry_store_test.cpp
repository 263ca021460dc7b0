#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/ini_file.h"
#include "platform/registry_store.h"
#include "test_files.h"

namespace {

using plat::RegistryStore;

TEST(RegistryStore, KeyPathsBecomePlainSectionNames)
{
    struct Case {
        const char* key;
        const char* section;
    };
    for (const Case& c : {Case{"\\Software\\Quillmark\\1", "Quillmark/1"}, Case{"\\SOFTWARE\\Quillmark\\1", "Quillmark/1"},
                          Case{"\\SOFTWARE\\Brenmoor\\Tolvane\\2.0", "Brenmoor/Tolvane/2.0"},
                          Case{"Quillmark\\1", "Quillmark/1"}, Case{"\\Softwarehouse\\x", "Softwarehouse/x"}})
        EXPECT_EQ(RegistryStore::Section(c.key), c.section) << c.key;
}

TEST(RegistryStore, WritesUnderThePlainNameAndReadsItInAnyCase)
{
    tlv_test::FakeHome home;
    ASSERT_TRUE(RegistryStore::WriteString("\\SOFTWARE\\Quillmark\\1", "Path", "/data/q/"));
    EXPECT_EQ(RegistryStore::ReadString(plat::kQuillmarkKey, "path"), "/data/q/");
    const std::string text = tlv_test::ReadFileText(RegistryStore::FileName());
    EXPECT_NE(text.find("[Quillmark/1]"), std::string::npos) << text;
    EXPECT_EQ(text.find('\\'), std::string::npos) << text;
}

// Settings an earlier build wrote under the whole key path are read, moved to the plain name
// once, and the old section goes; a value already under the plain name wins.
TEST(RegistryStore, OldSectionNamesAreTakenOverOnce)
{
    tlv_test::FakeHome home;
    std::filesystem::create_directories(std::filesystem::path(RegistryStore::FileName()).parent_path());
    tlv_test::WriteFileText(RegistryStore::FileName(), "[SOFTWARE\\Quillmark\\1]\nPath=/old/data/\nAudioPath=/old/audio/\n"
                                                       "[Quillmark/1]\nAudioPath=/new/audio/\n"
                                                       "[SOFTWARE\\Brenmoor\\Tolvane\\2.0]\nRootDir=/opt/t\n");
    EXPECT_EQ(RegistryStore::ReadString(plat::kQuillmarkKey, "Path"), "/old/data/");
    EXPECT_EQ(RegistryStore::ReadString(plat::kQuillmarkKey, "AudioPath"), "/new/audio/");
    const plat::IniFile ini(RegistryStore::FileName());
    EXPECT_FALSE(ini.SectionExists("SOFTWARE\\Quillmark\\1"));
    EXPECT_EQ(ini.ReadString("Quillmark/1", "Path", ""), "/old/data/");
    // Another key's old section waits until that key is used.
    EXPECT_TRUE(ini.SectionExists("SOFTWARE\\Brenmoor\\Tolvane\\2.0"));
    EXPECT_TRUE(RegistryStore::ValueExists("\\SOFTWARE\\Brenmoor\\Tolvane\\2.0", "RootDir"));
    EXPECT_FALSE(plat::IniFile(RegistryStore::FileName()).SectionExists("SOFTWARE\\Brenmoor\\Tolvane\\2.0"));
    // A later write of the plain value is not undone by anything old.
    ASSERT_TRUE(RegistryStore::WriteString(plat::kQuillmarkKey, "Path", "/moved/"));
    EXPECT_EQ(RegistryStore::ReadString(plat::kQuillmarkKey, "Path"), "/moved/");
}

} // namespace
