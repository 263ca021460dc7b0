/*
 * Saves and reloads the port map, the audio image record and the tools file inside a temporary
 * data folder. Each test writes through one object and reads through a fresh one, so values come
 * from the file and not from memory. Stored bytes are also altered by hand to check missing keys,
 * truncated records and lengths beyond their field.
 */
#include <gtest/gtest.h>

#include "foundation/env_files.h"
#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/port_map.h"
#include "platform/ini_file.h"
#include "platform/registry_store.h"
#include "support/data_folder_fixture.h"
#include "test_files.h"

namespace {

using EnvFilesTest = fnd_test::DataFolderTest;

TEST_F(EnvFilesTest, PortMapIsCreatedWithGeneralMidiAndReadBack)
{
    TPortMapFile map;
    EXPECT_EQ(map.FileName(), ConfigFolder + "Config/envPortMap.env");
    map.Load();
    // Load on a missing file fills in this default name, and both indices run from 1.
    EXPECT_EQ(map.Map(1, 1).InstrumentName, "General Midi");
    EXPECT_EQ(map.Map(16, 16).InstrumentName, "General Midi");
    EXPECT_EQ(map.Map(3, 7).Port, 3);
    EXPECT_EQ(map.Map(3, 7).Channel, 7);

    map.Map(2, 10).InstrumentName = std::string(200, 'n');
    map.Map(5, 1).InstrumentName = "Drum Box";
    ASSERT_TRUE(map.Save());
    // The key is removed after saving, so the reload finds a file with one entry missing. That
    // entry comes back empty; the General Midi default belongs only to a newly created map.
    plat::IniFile(map.FileName()).DeleteKey("PORTMAP", "16/16");
    TPortMapFile again;
    again.Load();
    EXPECT_EQ(again.Map(2, 10).InstrumentName, std::string(128, 'n'));
    EXPECT_EQ(again.Map(5, 1).InstrumentName, "Drum Box");
    EXPECT_EQ(again.Map(16, 16).InstrumentName, "");
}

TEST_F(EnvFilesTest, ImageRecordRoundTripsAndAMissingPictureEmptiesThePath)
{
    TAudioImages images;
    images.Load(); // no file, no default picture
    EXPECT_EQ(images.Path(), "");
    EXPECT_TRUE(images.Tile());
    EXPECT_FALSE(images.Stretch());

    const std::string picture = home.File("back.bmp");
    tlv_test::WriteFileText(picture, "BMnot-really");
    images.SetPath(picture);
    images.SetFlags(false, true, 0);
    ASSERT_TRUE(images.Save());
    const auto bytes = tlv_test::ReadFileBytes(TAudioImages::FileName());
    // The record has a fixed size whatever the path length. Byte 0 holds the length and byte 257
    // the stretch flag.
    ASSERT_EQ(bytes.size(), 259u);
    EXPECT_EQ(bytes[0], picture.size());
    EXPECT_EQ(bytes[257], 1);

    TAudioImages again;
    again.Load();
    EXPECT_EQ(again.Path(), picture);
    EXPECT_TRUE(again.Stretch());

    // The saved record still names the picture, but loading checks that it exists. When it does
    // not, the flags return to their defaults too, so Tile is true although false was saved.
    std::remove(picture.c_str());
    again.Load();
    EXPECT_EQ(again.Path(), "");
    EXPECT_TRUE(again.Tile());

    // The length byte promises three characters and only two follow.
    tlv_test::WriteFileBytes(TAudioImages::FileName(), {3, 'a', 'b'}); // short: never read past its end
    again.Load();
    EXPECT_EQ(again.Path(), "");
}

TEST_F(EnvFilesTest, ToolsFileHoldsWholeRecordsAndDeletesByExactName)
{
    TEnvToolsFile tools;
    tools.ToolCount = 5;
    EXPECT_TRUE(tools.Load()); // no file: nothing changes
    EXPECT_EQ(tools.ToolCount, 5);

    for (const char* name : {"Editor", "Mixer"}) {
        auto t = std::make_unique<TToolRecord>();
        t->SetName(name);
        t->SetCommandLine(std::string("\"/opt/my tools/") + name + "\" --open file");
        tools.Tools.push_back(std::move(t));
    }
    ASSERT_TRUE(tools.Save());
    // Each record takes 321 bytes: a length byte and 64 for the name, then a length byte and 255
    // for the command line. Two make 642, so Save follows the Tools list and not ToolCount, which
    // is still 5.
    EXPECT_EQ(tlv_test::ReadFileBytes(TEnvToolsFile::FileName()).size(), 642u);

    auto bytes = tlv_test::ReadFileBytes(TEnvToolsFile::FileName());
    // 700 bytes hold two whole records and 58 spare bytes.
    bytes.resize(700, 0xEE); // a partial record at the end is ignored
    tlv_test::WriteFileBytes(TEnvToolsFile::FileName(), bytes);
    TEnvToolsFile again;
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(again.ToolCount, 2);
    ASSERT_EQ(again.Tools.size(), 2u);
    EXPECT_EQ(again.Tools[1]->Name(), "Mixer");
    EXPECT_EQ(fnd::SplitCommandLine(again.Tools[1]->CommandLine()),
              (std::vector<std::string>{"/opt/my tools/Mixer", "--open", "file"}));
    // Deletion is case-sensitive and reports whether a record was removed.
    EXPECT_FALSE(again.DeleteTool("editor"));
    EXPECT_TRUE(again.DeleteTool("Editor"));
    EXPECT_EQ(again.Tools.size(), 1u);
}

TEST(ToolRecordTest, OverlongTextsAreCutToTheirFields)
{
    TToolRecord t;
    t.SetName(std::string(100, 'n'));
    t.SetCommandLine(std::string(300, 'c'));
    EXPECT_EQ(t.Name(), std::string(64, 'n'));
    EXPECT_EQ(t.CommandLine(), std::string(255, 'c'));
    // The stored length is limited to the field when read, otherwise the name would run into the
    // command line.
    t.Bytes[0] = 250; // a stored length larger than the field
    EXPECT_EQ(t.Name().size(), 64u);
}

} // namespace
