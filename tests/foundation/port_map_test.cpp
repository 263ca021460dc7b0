/*
 * Exercises the port and channel to instrument map through a file in a temporary folder. Each test
 * starts by loading from a path that does not exist yet, which fills the map with its default
 * name; the tests then edit entries, save, and compare the file or the map with what they expect.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/port_map.h"
#include "platform/ini_file.h"
#include "save_watch.h"
#include "test_files.h"

namespace {

struct PortMapTest : testing::Test {
    tlv_test::TempDir dir;
    std::string path = dir.File("envPortMap.env");
    TPortMapFile map;
    void SetUp() override { map.LoadFrom(path); }
};

TEST_F(PortMapTest, SaveWritesTheFileOnceWithEveryKey)
{
    map.Map(4, 9).InstrumentName = "Drum Box";
    // Watching starts after SetUp, so the count covers this Save alone.
    tlv_test::SaveWatch watch;
    ASSERT_TRUE(map.Save());
    EXPECT_EQ(watch.Saves(path), 1);
    const plat::IniFile ini(path);
    // 16 ports times 16 channels, one "port/channel" key for each, including entries still at
    // their default.
    EXPECT_EQ(ini.ReadSection("PORTMAP").size(), 256u);
    EXPECT_EQ(ini.ReadString("PORTMAP", "4/9", ""), "Drum Box");
    EXPECT_EQ(ini.ReadString("PORTMAP", "16/16", ""), "General Midi");
}

TEST_F(PortMapTest, AnInterruptedSaveKeepsThePreviousFileAndReportsFailure)
{
    const std::string before = tlv_test::ReadFileText(path);
    map.Map(1, 1).InstrumentName = "Lost";
    tlv_test::SaveWatch watch;
    watch.BreakAfterTemporary(path);
    EXPECT_FALSE(map.Save());
    EXPECT_EQ(tlv_test::ReadFileText(path), before);
    // The one entry is the map file itself; a leftover temporary would make it two.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1) << "no temporary file left";
}

TEST_F(PortMapTest, PortsAndChannelsOutsideOneToSixteenHaveNoMapping)
{
    struct Case {
        int port, channel;
        const char* name;
    };
    // The extreme values would overflow int if an index were computed before the range check, as
    // in (1 << 30) * 16.
    const Case cases[] = {
        {1, 1, "General Midi"},
        {16, 16, "General Midi"},
        {0, 1, ""},
        {1, 0, ""},
        {17, 1, ""},
        {1, 17, ""},
        {-1, -1, ""},
        {0, 0, ""},
        {1 << 30, 3, ""},
        {3, INT32_MIN, ""},
    };
    const TPortMapFile& constMap = map;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.port) + "/" + std::to_string(c.channel));
        EXPECT_EQ(constMap.Map(c.port, c.channel).InstrumentName, c.name);
        map.Map(c.port, c.channel).InstrumentName = "Written";
        EXPECT_EQ(map.Map(c.port, c.channel).InstrumentName, *c.name ? "Written" : "") << "writes outside are dropped";
    }
    // In a flat table a stray write to 1/17 would land on 2/1, so every entry not written above is
    // checked for its default.
    for (int p = 1; p <= TPortMapFile::kPorts; ++p)
        for (int ch = 1; ch <= TPortMapFile::kChannels; ++ch)
            if (!((p == 1 && ch == 1) || (p == 16 && ch == 16)))
                ASSERT_EQ(map.Map(p, ch).InstrumentName, "General Midi") << p << "/" << ch;
}

} // namespace
