/*
 * Registers file types in a fake home folder and reads the resulting desktop entries and
 * default-application list back as ini files. Calling RegisterFileTypes again with changed
 * settings must also remove what has been switched off, so most checks come in pairs around two
 * calls. Another program's default must survive, and the last test covers the start stamp written
 * by WriteInstallInfo.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "foundation/file_associations.h"
#include "foundation/file_utils.h"
#include "platform/ini_file.h"
#include "platform/path_lookup.h"
#include "platform/registry_store.h"
#include "test_files.h"
#include "require_tools.h"

namespace {

struct AssociationsTest : testing::Test {
    tlv_test::FakeHome home;
    // The space in the folder name is deliberate test data: it makes the quoting in the Exec line
    // necessary. The member follows home because it is built from it.
    const std::string program = home.File("my bin/tolvane");

    std::string Default(const std::string& mime)
    {
        // A missing key reads as an empty string, which is how the tests recognise a removed
        // default.
        return plat::IniFile(fnd::MimeAppsFile()).ReadString("Default Applications", mime, "");
    }
    std::string Entry(const std::string& typeId, const std::string& key)
    {
        return plat::IniFile(fnd::DesktopEntryFile(typeId)).ReadString("Desktop Entry", key, "");
    }
};

TEST_F(AssociationsTest, EnabledTypesAppearAndDisappearWithTheSettings)
{
    fnd::MirelSettings s; // project, bundle, bank and design types on
    s.ATWAV = true;
    RegisterFileTypes(s, program);
    struct Case {
        const char* typeId;
        const char* extension;
        bool dde;
    };
    // The last field tells whether the Exec line hands the file to a running instance by command.
    // Project files do not; they start the program directly with the file list.
    for (const Case& k :
         {Case{"mirelcmcdoc", ".cmc", false}, Case{"mirellb2doc", ".lb2", true}, Case{"VORNWAV", ".wav", true}}) {
        SCOPED_TRACE(k.typeId);
        const std::string mime = fnd::MimeTypeOfExtension(k.extension);
        ASSERT_TRUE(plat::FileExists(fnd::DesktopEntryFile(k.typeId)));
        EXPECT_EQ(Default(mime), fnd::ExtractFileName(fnd::DesktopEntryFile(k.typeId)));
        EXPECT_EQ(Entry(k.typeId, "MimeType"), mime + ";");
        const std::string exec = Entry(k.typeId, "Exec");
        EXPECT_EQ(exec.find("--dde-open KVP_DDE_SERVICE") != std::string::npos, k.dde) << exec;
    }
    EXPECT_EQ(Entry("mirelcmcdoc", "Name"), "Tolvane Project");
    EXPECT_EQ(Entry("mirelcmcdoc", "Exec"), "\"" + program + "\" %F");
    EXPECT_EQ(fnd::MimeTypeOfExtension(".wav"), "audio/x-wav");
    EXPECT_FALSE(plat::FileExists(fnd::DesktopEntryFile("mirelmiddoc")));

    // The system's own type database sees our types.
    if (tlv_test::CanCheckWith({"update-mime-database"})) {
        EXPECT_NE(tlv_test::ReadFileText(home.File("data/mime/globs2")).find("application/x-tolvane-cmc:*.cmc"),
                  std::string::npos);
    }

    // The second call works as a difference against what is registered: entry, default and MIME
    // package go for disabled types, while the untouched bank type stays.
    s.ATCMC = false;
    s.ATWAV = false;
    RegisterFileTypes(s, program);
    EXPECT_FALSE(plat::FileExists(fnd::DesktopEntryFile("mirelcmcdoc")));
    EXPECT_FALSE(plat::FileExists(fnd::DesktopEntryFile("VORNWAV")));
    EXPECT_EQ(Default("audio/x-wav"), "");
    EXPECT_EQ(Default("application/x-tolvane-cmc"), "");
    EXPECT_FALSE(plat::FileExists(home.File("data/mime/packages/tolvane-cmc.xml")));
    EXPECT_TRUE(plat::FileExists(fnd::DesktopEntryFile("mirelscddoc")));
}

TEST_F(AssociationsTest, AnotherProgramsDefaultIsLeftAlone)
{
    RegisterFileType(".mid", "mirelmiddoc", "Midi File", "", program, program);
    // The default is taken over by another program after registration. Unregistering may clear the
    // default only while it still names our entry, but our own desktop file goes in either case.
    plat::IniFile(fnd::MimeAppsFile()).WriteString("Default Applications", "audio/midi", "other.desktop");
    UnregisterFileType(".mid", "mirelmiddoc");
    EXPECT_EQ(Default("audio/midi"), "other.desktop");
    EXPECT_FALSE(plat::FileExists(fnd::DesktopEntryFile("mirelmiddoc")));
}

TEST_F(AssociationsTest, OtherAudioFilesShareOneType)
{
    fnd::MirelSettings s;
    s.ATOTHER = true;
    RegisterFileTypes(s, program);
    // Several MIME types point to one desktop file, whose name is the type id in lower case with a
    // prefix.
    EXPECT_EQ(Default("audio/x-voc"), "tolvane-vornaudiofile.desktop");
    EXPECT_EQ(Default(fnd::MimeTypeOfExtension(".pvf")), "tolvane-vornaudiofile.desktop");
    // The trailing semicolon is part of the search, so a longer type name starting the same way
    // does not match.
    EXPECT_NE(Entry("VORNAUDIOFILE", "MimeType").find("audio/x-voc;"), std::string::npos);
    s.ATOTHER = false;
    RegisterFileTypes(s, program);
    EXPECT_EQ(Default("audio/x-voc"), "");
    EXPECT_FALSE(plat::FileExists(fnd::DesktopEntryFile("VORNAUDIOFILE")));
}

} // namespace

namespace {

// The start stamp is ISO 8601 (UTC), the same in every locale, under a plain section name.
TEST(InstallInfo, TheLastStartIsAnIsoDate)
{
    tlv_test::FakeHome home;
    WriteInstallInfo();
    const std::string stamp = plat::RegistryStore::ReadString(fnd::kInstallKey, "LastStart");
    // Ten characters for the date, T, eight for the time and Z make 20.
    ASSERT_EQ(stamp.size(), 20u) << stamp;
    std::tm parsed{};
    const char* end = strptime(stamp.c_str(), "%Y-%m-%dT%H:%M:%SZ", &parsed);
    // strptime returns null on a mismatch and otherwise the place where it stopped, so this also
    // rejects trailing text.
    ASSERT_TRUE(end && *end == '\0') << stamp;
    const std::time_t now = std::time(nullptr);
    // timegm reads the fields as UTC; mktime would shift them by the local zone. Five seconds
    // allow for a slow run.
    EXPECT_LE(std::llabs(int64_t(timegm(&parsed)) - int64_t(now)), 5) << stamp;
    EXPECT_EQ(tlv_test::ReadFileText(plat::RegistryStore::FileName()).find('\\'), std::string::npos);
}

} // namespace
