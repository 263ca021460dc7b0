// Plug-in file kinds, the scan cache with its child-process probe, and the built-in card names.
#include <elf.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/ini_file.h"
#include "plugins/param_info.h"
#include "plugins/vst_files.h"
#include "plugins/vst_info_cache.h"
#include "plugins/vst_plugin.h"
#include "fuzz_files.h"
#include "require_tools.h"
#include "scripted_user_interface.h"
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
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("crashed while loading", mrOk); // the crash, and nothing else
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
    std::string error;
    EXPECT_FALSE(cards::ProbeVstLibrary("5", info, &error));
    EXPECT_NE(error.find("did not finish loading within 1 seconds"), std::string::npos) << error;
    cards::VstProbeTimeoutSeconds = 20;
}

// A probe that could not give an answer says nothing about the plug-in: adding it tells the
// user why it failed, and nothing is cached, so it is probed again once the probe can run.
TEST_F(VstScan, AProbeThatGaveNoAnswerIsReportedAndNeverCached)
{
    struct Case {
        const char* what;
        std::string probe; // empty: the default, beside this program, where there is none
        const char* fixture;
        const char* message;
    };
    const Case cases[] = {
        {"no probe beside the program", "", "effect", "cannot be started"},
        {"probe ends without answering", tlv_test::FindProgram("false"), "effect", "ended without an answer"},
        {"plug-in crashes the probe", TLV_VST_PROBE, "crash", "crashed while loading"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cards::SetVstProbeProgram(c.probe);
        if (c.probe.empty()) {
            ASSERT_FALSE(std::filesystem::exists(cards::VstProbeProgram()));
        }
        const std::string path = Fixture(c.fixture);
        for (int attempt = 0; attempt < 2; ++attempt) {
            tlv_test::ScriptedUserInterface ui;
            ui.ExpectMessage(c.message, mrOk);
            const int32_t probes = cards::VstProbeCount;
            const TPluginFileKind kind = GetPluginFileKind(path);
            EXPECT_EQ(kind.Found, 0);
            EXPECT_EQ(kind.Kind, 255);
            EXPECT_EQ(cards::VstProbeCount, probes + 1); // never answered from a cache
            EXPECT_FALSE(std::filesystem::exists(cards::VstInfoFile(path)));
        }
    }
    // Found again, the probe gives the verdict.
    cards::SetVstProbeProgram(TLV_VST_PROBE);
    const TPluginFileKind kind = GetPluginFileKind(Fixture("effect"));
    EXPECT_EQ(kind.Found, 1);
    EXPECT_EQ(kind.Kind, 1);
}

// The probe finds the plug-ins that render right only in blocks of the size they were told;
// it answers whatever the plug-in leaves behind at exit (a leak checker's verdict included).
TEST_F(VstScan, ProbeFindsPluginsThatNeedFixedBlocks)
{
    struct Case {
        std::string path;
        bool real;
        bool fixed;
    };
    const Case cases[] = {
        {Fixture("effect"), false, false},    {Fixture("synth"), false, false},
        {cards_test::kZynEcho, true, true},   {cards_test::kDragonflyHall, true, false},
        {cards_test::kLspDelay, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        if (c.real) TLV_NEED(std::filesystem::exists(c.path), c.path);
        TVSTDllInfo info;
        std::string error;
        ASSERT_TRUE(cards::GetVSTInfo(c.path, info, &error)) << error;
        EXPECT_TRUE(info.IsVST);
        EXPECT_EQ(info.FixedBlocks, c.fixed);
        TVSTDllInfo cached;
        ASSERT_TRUE(cards::ReadVstInfoCache(c.path, cached));
        EXPECT_EQ(cached.FixedBlocks, c.fixed);
    }
}

// A plug-in that crashes or hangs on the probe's test signal is a plug-in with a verdict: the
// scan knows what it did, and the cache keeps it.
TEST_F(VstScan, AFaultOnTheTestSignalIsTheProbesVerdict)
{
    struct Case {
        const char* fixture;
        uint8_t fault;
        const char* says;
    } cases[] = {{"effect", kVstFaultNone, ""},
                 {"processcrash", kVstFaultCrashed, "crashed while processing a test signal"},
                 {"processhang", kVstFaultHung, "hung while processing a test signal"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        TVSTDllInfo info;
        std::string error;
        ASSERT_TRUE(cards::GetVSTInfo(Fixture(c.fixture), info, &error)) << error;
        EXPECT_TRUE(info.IsVST);
        EXPECT_EQ(info.Fault, c.fault);
        EXPECT_EQ(VstFaultText(info.Fault), c.says);
        const int32_t probes = cards::VstProbeCount;
        const TPluginFileKind kind = GetPluginFileKind(Fixture(c.fixture));
        EXPECT_EQ(kind.Found, 1);
        EXPECT_EQ(kind.Fault, c.fault);
        EXPECT_EQ(cards::VstProbeCount, probes); // the verdict came from the cache
    }
}

TEST_F(VstScan, ProbeAnswersParseStrictly)
{
    TVSTDllInfo info;
    EXPECT_TRUE(cards::ParseProbeAnswer("1\t0\t1\t0\tName with spaces\n", info));
    EXPECT_EQ(info.Name, "Name with spaces");
    EXPECT_TRUE(info.FixedBlocks && !info.IsSynth);
    EXPECT_EQ(info.Fault, kVstFaultNone);
    EXPECT_TRUE(cards::ParseProbeAnswer("1\t1\t0\t2\tx\n", info));
    EXPECT_EQ(info.Fault, kVstFaultHung);
    for (const char* bad : {"", "0\n", "1\t2\t0\t0\tx\n", "1\t1\t2\t0\tx\n", "1\t1\t0\t3\tx\n", "1\t1\t0\tx\n",
                            "1\t1\tx\n", "1\t1\t0\t0\tx", "1 1 0 0 x\n", "1\t1\t0\t0\tx\ny\n", "garbage"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(cards::ParseProbeAnswer(bad, info));
    }
    TVSTDllInfo named{true, false, "Two\nlines", false};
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

    // Reached through a link or by a path relative to the working folder: the same entry.
    std::filesystem::create_symlink(a, files.File("link.so"));
    EXPECT_EQ(cards::VstInfoFile(files.File("link.so")), cards::VstInfoFile(a));
    {
        const auto cwd = std::filesystem::current_path();
        std::filesystem::current_path(files.File("a"));
        EXPECT_EQ(cards::VstInfoFile("plug.so"), cards::VstInfoFile(a));
        std::filesystem::current_path(cwd);
    }

    // Same file name in another folder: its own entry.
    EXPECT_NE(cards::VstInfoFile(a), cards::VstInfoFile(b));
    cards::GetVSTInfo(b, info);
    EXPECT_TRUE(info.IsVST);
    EXPECT_FALSE(info.IsSynth);
    EXPECT_EQ(cards::VstProbeCount, start + 2);

    // One more byte: probed again, into an entry of its own.
    const std::string before = cards::VstInfoFile(a);
    std::ofstream(a, std::ios::app | std::ios::binary).put('\0');
    EXPECT_NE(cards::VstInfoFile(a), before);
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

// 256 bytes whose section headers claim a 64 MB symbol table and a 64 MB name table.
std::vector<uint8_t> ElfClaimingHugeTables()
{
    constexpr uint64_t kClaimed = 64u << 20;
    Elf64_Ehdr eh{};
    std::memcpy(eh.e_ident, ELFMAG, SELFMAG);
    eh.e_ident[EI_CLASS] = ELFCLASS64;
    eh.e_ident[EI_DATA] = ELFDATA2LSB;
    eh.e_ident[EI_VERSION] = EV_CURRENT;
    eh.e_type = ET_DYN;
#if defined(__x86_64__)
    eh.e_machine = EM_X86_64;
#else
    eh.e_machine = EM_AARCH64;
#endif
    eh.e_shoff = sizeof eh;
    eh.e_shentsize = sizeof(Elf64_Shdr);
    eh.e_shnum = 3;
    Elf64_Shdr sh[3]{};
    sh[1].sh_type = SHT_DYNSYM;
    sh[1].sh_entsize = sizeof(Elf64_Sym);
    sh[1].sh_link = 2;
    sh[1].sh_size = kClaimed;
    sh[2].sh_type = SHT_STRTAB;
    sh[2].sh_size = kClaimed;
    std::vector<uint8_t> bytes(sizeof eh + sizeof sh);
    std::memcpy(bytes.data(), &eh, sizeof eh);
    std::memcpy(bytes.data() + sizeof eh, sh, sizeof sh);
    return bytes;
}

TEST_F(VstScan, TablesLargerThanTheFileAreRefusedBeforeAnyAllocation)
{
    const std::vector<uint8_t> bytes = ElfClaimingHugeTables();
    ASSERT_EQ(bytes.size(), 256u);
    const std::string path = files.File("claims.so");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // In a child capped well below the claimed tables: believing them fails the allocation.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        tlv_test::CapAddressSpace(tlv_test::ReaderHeadroom());
        try {
            const cards::ElfScan scan = cards::ScanElf(path);
            _exit(!scan.Valid && scan.Error == "truncated symbol table" ? 0 : 3);
        } catch (const std::bad_alloc&) {
            _exit(2);
        } catch (...) {
            _exit(4);
        }
    }
    tlv_test::ExpectCleanExit(pid, [] { return std::string("256-byte ELF"); });
    EXPECT_EQ(GetPluginFileKind(path).Found, 0);
}

// Damaged copies of a real plug-in are scanned without a crash, a hang or an allocation of
// what the damaged headers claim.
TEST_F(VstScan, DamagedLibrariesAreScannedWithinTheirBounds)
{
    const std::vector<uint8_t> good = tlv_test::ReadFileBytes(Fixture("effect"));
    ASSERT_FALSE(good.empty());
    ASSERT_TRUE(cards::ScanElf(Fixture("effect")).HasVstEntry);
    const std::string path = files.File("damaged.so");
    tlv_test::FuzzInChild(good, 77, tlv_test::FuzzRounds(100), [&](const std::vector<uint8_t>& bytes) {
        tlv_test::WriteFileBytes(path, bytes);
        const cards::ElfScan scan = cards::ScanElf(path);
        return scan.Valid || !scan.Error.empty();
    });
}

} // namespace
