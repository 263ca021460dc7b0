// Plug-in file kinds, the scan cache with its child-process probe, and the built-in card names.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/ini_file.h"
#include "plugins/param_info.h"
#include "plugins/vst_files.h"
#include "plugins/vst_info_cache.h"
#include "plugins/vst_plugin.h"
#include "require_tools.h"
#include "support/vst_fixtures.h"
#include "test_files.h"

using cards_test::Fixture;

namespace {

class VstScan : public ::testing::Test {
protected:
    void SetUp() override
    {
#ifdef TLV_VST_PROBE
        cards::SetVstProbeProgram(TLV_VST_PROBE);
#endif
        cards::SetVstInfoFolder(cache.Path());
    }
    void TearDown() override
    {
        cards::SetVstInfoFolder("");
        cards::SetVstProbeProgram("");
    }
    tlv_test::TempDir cache, files;
};

TEST_F(VstScan, FileKinds)
{
    tlv_test::WriteFileText(files.File("Design.SCD"), "anything at all");
    tlv_test::WriteFileText(files.File("text.so"), "not a library");
    struct Row {
        std::string path;
        TPluginFileKind expected;
    };
    const Row rows[] = {
        {files.File("missing.so"), {0, 255, 0}},
        {files.File("Design.SCD"), {1, 5, 0}},
        {files.File("text.so"), {0, 255, 0}},
        {Fixture("effect"), {1, 1, 0}},
        {Fixture("synth"), {1, 1, 1}},
        {Fixture("mono"), {1, 1, 0}},
        {Fixture("card"), {1, 0, 0}},
        {Fixture("noentry"), {0, 255, 0}},
        {Fixture("badmagic"), {0, 255, 0}},
        {Fixture("crash"), {0, 255, 0}}, // faults in the probe child; this process lives on
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.path);
        const TPluginFileKind k = GetPluginFileKind(r.path);
        EXPECT_EQ(k.Found, r.expected.Found);
        EXPECT_EQ(k.Kind, r.expected.Kind);
        EXPECT_EQ(k.IsSynth, r.expected.IsSynth);
    }
    EXPECT_EQ(FourCC(char(255), 0, 0, 1), -16777215);
    EXPECT_EQ(FourCC('V', 's', 't', 'P'), kEffectMagic);
}

TEST_F(VstScan, ProbeReportsCrashAndHangAsNoPlugin)
{
    TVSTDllInfo info;
    EXPECT_FALSE(cards::ProbeVstLibrary(Fixture("crash"), info));
    EXPECT_FALSE(info.IsVST);
    EXPECT_TRUE(cards::ProbeVstLibrary(Fixture("synth"), info));
    EXPECT_TRUE(info.IsVST && info.IsSynth);
    EXPECT_EQ(info.Name, "Fixture Plug");
    // A probe that never answers is stopped at the time limit ("sleep" stands in for it).
    cards::SetVstProbeProgram(tlv_test::FindProgram("sleep"));
    ASSERT_FALSE(cards::VstProbeProgram().empty());
    cards::VstProbeTimeoutSeconds = 1;
    EXPECT_FALSE(cards::ProbeVstLibrary("5", info));
    cards::VstProbeTimeoutSeconds = 20;
}

TEST_F(VstScan, ProbeAnswersParseStrictly)
{
    TVSTDllInfo info;
    EXPECT_TRUE(cards::ParseProbeAnswer("1\t0\tName with spaces\n", info));
    EXPECT_EQ(info.Name, "Name with spaces");
    for (const char* bad : {"", "0\n", "1\t2\tx\n", "1\t1\tx", "1 1 x\n", "1\t1\tx\ny\n", "garbage"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(cards::ParseProbeAnswer(bad, info));
    }
    TVSTDllInfo named{true, false, "Two\nlines"};
    EXPECT_TRUE(cards::ParseProbeAnswer(cards::FormatProbeAnswer(named), info));
    EXPECT_EQ(info.Name, "Two lines");
}

TEST_F(VstScan, CacheIsReusedAndFollowsTheFile)
{
    std::filesystem::create_directories(files.File("a"));
    std::filesystem::create_directories(files.File("b"));
    const std::string a = files.File("a/plug.so"), b = files.File("b/plug.so");
    std::filesystem::copy_file(Fixture("synth"), a);
    std::filesystem::copy_file(Fixture("effect"), b);

    TVSTDllInfo info;
    const int32_t start = cards::VstProbeCount;
    cards::GetVSTInfo(a, info);
    EXPECT_TRUE(info.IsVST && info.IsSynth);
    EXPECT_EQ(cards::VstProbeCount, start + 1);
    ASSERT_TRUE(std::filesystem::exists(cards::VstInfoFile(a)));
    plat::IniFile ini(cards::VstInfoFile(a));
    EXPECT_EQ(ini.ReadString("PLUGINFO", "OLDSIZE", ""), std::to_string(std::filesystem::file_size(a)));
    EXPECT_EQ(ini.ReadString("PLUGINFO", "NAME", ""), "Fixture Plug");

    cards::GetVSTInfo(a, info); // from the cache
    EXPECT_TRUE(info.IsVST && info.IsSynth);
    EXPECT_EQ(cards::VstProbeCount, start + 1);

    // Same file name in another folder: its own entry.
    EXPECT_NE(cards::VstInfoFile(a), cards::VstInfoFile(b));
    cards::GetVSTInfo(b, info);
    EXPECT_TRUE(info.IsVST);
    EXPECT_FALSE(info.IsSynth);
    EXPECT_EQ(cards::VstProbeCount, start + 2);

    // One more byte: probed again and rewritten.
    std::ofstream(a, std::ios::app | std::ios::binary).put('\0');
    cards::GetVSTInfo(a, info);
    EXPECT_EQ(cards::VstProbeCount, start + 3);
    EXPECT_EQ(plat::IniFile(cards::VstInfoFile(a)).ReadString("PLUGINFO", "OLDSIZE", ""),
              std::to_string(std::filesystem::file_size(a)));

    // A damaged cache file is probed over, never trusted.
    tlv_test::WriteFileText(cards::VstInfoFile(b), "\x01\x02[PLUGINFO\nOLDSIZE=\xff\xff\nISVST=zz\n");
    cards::GetVSTInfo(b, info);
    EXPECT_TRUE(info.IsVST);
    EXPECT_EQ(cards::VstProbeCount, start + 4);
}

TEST(InternalPluginNames, Lookup)
{
    const std::pair<const char*, const char*> rows[] = {
        {"Reverb", "SPREVERB1LIB.DLL"},
        {"reverb", ""},
        {"Reverb ", ""},
        {"New Plugin", "SPSCDESIGN1LIB.DLL"},
        {"Designer", "SPSCDESIGN1LIB.DLL"},
        {"Clarinet", "SPWOODWIND1LIB.DLL"},
        {"Chorus", "SPCHORUS1LIB.DLL"},
        {"RX451", "SPRX451_VER1XYZ.DLL"},
        {"Arpeggiator", "SPARPEGGIATORLIBXVX.DLL"},
        {"Testing", "TestingLib.Dll"},
        {"", ""},
    };
    for (const auto& [display, library] : rows) {
        std::string out = "stale";
        GetInternalPluginLib(display, out);
        EXPECT_EQ(out, library) << display;
    }
}

} // namespace
