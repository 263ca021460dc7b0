#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "foundation/chunked_compression.h"
#include "foundation/stream_helpers.h"
#include "foundation/streams.h"
#include "foundation/system_utils.h"
#include "fuzz_files.h"
#include "platform/atomic_file.h"
#include "require_tools.h"
#include "spmodules/midi_sources.h"
#include "spmodules/voice_modules.h"
#include "structure/custom_processor.h"
#include "scripted_user_interface.h"
#include "structure/design_export.h"
#include "structure/structure_dialogs.h"
#include "structure/structure_files.h"
#include "support/test_host.h"
#include "test_files.h"
#include "themes/theme.h"

namespace {

using namespace sct_test;

// A stand-in core image: any bytes serve, the export copies them unchanged.
std::vector<uint8_t> FakeImage(size_t Size)
{
    std::mt19937 random(7);
    std::vector<uint8_t> b(Size);
    for (auto& x : b)
        x = uint8_t(random());
    return b;
}

struct ImageFixture {
    ImageFixture()
    {
        const std::vector<uint8_t> image = FakeImage(5000);
        Image = image;
        EXPECT_TRUE(
            plat::WriteFileAtomically(Dir.File(sct::kCoreImageFileName), std::string(image.begin(), image.end())));
        sct::SetCoreImageFile(Dir.File(sct::kCoreImageFileName));
    }
    ~ImageFixture() { sct::SetCoreImageFile({}); }
    tlv_test::TempDir Dir;
    std::vector<uint8_t> Image;
};

size_t Count(const std::string& Text, const std::string& What)
{
    size_t n = 0;
    for (size_t at = Text.find(What); at != std::string::npos; at = Text.find(What, at + 1))
        ++n;
    return n;
}

std::string Marker(const sct::PayloadMarker& M) { return std::string(M.begin(), M.end()); }

// The payload of an exported library as the python reader inflates it.
std::string PythonPayload(const std::string& Library, size_t ImageSize, const tlv_test::TempDir& Dir)
{
    const std::string out = Dir.File("payload.bin");
    std::vector<std::string> argv = {tlv_test::kSystemPython, tlv_test::SourcePath("tests/structure/export_payload.py"),
                                     Library, std::to_string(ImageSize)};
    for (uint8_t s : sct::kScrambleSteps)
        argv.push_back(std::to_string(s));
    argv.push_back(out);
    EXPECT_EQ(tlv_test::RunProgram(argv), 0);
    const std::vector<uint8_t> bytes = tlv_test::ReadFileBytes(out);
    return std::string(bytes.begin(), bytes.end());
}

TEST(DesignExport, LibraryIsImageThenScrambledDesignThenLength)
{
    TLV_NEED(tlv_test::HaveProgram(tlv_test::kSystemPython), tlv_test::kSystemPython);
    themes::InitializeThemes();
    {
        ImageFixture f;
        struct Case {
            const char* Name;
            bool Nested, SystemSkin;
            size_t Lists;
        } cases[] = {{"plain.so", false, false, 1}, {"Nested.SO", true, false, 3}, {"skin.so", false, true, 1}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.Name);
            Design d;
            TSPList& root = d.Master.Root();
            d.Add(kGateType);
            d.Add(kVoiceCombinerType);
            if (c.Nested) {
                auto& outer = static_cast<TCustomSignalProcessor&>(d.Add(sct::kCustomProcessorType));
                auto& inner =
                    static_cast<TCustomSignalProcessor&>(d.Add(sct::kCustomProcessorType, &outer.NestedLevel()));
                d.Add(kGateType, &inner.NestedLevel());
            }
            if (c.SystemSkin) root.SetThemeIndex(1);
            root.Presets().Add().Name = "First";
            const std::string library = f.Dir.File(c.Name);
            ASSERT_TRUE(sct::SaveStructureFile(root, library, 1)) << root.LastError;

            const std::vector<uint8_t> bytes = tlv_test::ReadFileBytes(library);
            ASSERT_GT(bytes.size(), f.Image.size() + 4);
            EXPECT_TRUE(std::equal(f.Image.begin(), f.Image.end(), bytes.begin()))
                << "the image comes first, unchanged";
            const std::string payload = PythonPayload(library, f.Image.size(), f.Dir);
            ASSERT_GT(payload.size(), 1012u + 20u);
            EXPECT_EQ(payload.substr(0, 12), "ZQRVSCDM3.01");
            EXPECT_EQ(payload.substr(1012, 10), Marker(sct::kPayloadMarkerA));
            EXPECT_EQ(payload.substr(1022, 10), Marker(sct::kPayloadMarkerB));
            EXPECT_EQ(payload.substr(payload.size() - 10), Marker(sct::kPayloadMarkerB));
            EXPECT_EQ(Count(payload, "SCDINFO"), c.Lists);
            EXPECT_EQ(Count(payload, Marker(sct::kPayloadMarkerB)), c.Lists + 1) << "one after every design list";
            EXPECT_EQ(Count(payload, "INLSPT"), 1u) << "a system skin travels with the design";
            // The ordinary design file of the same design carries no markers and no system skin.
            const std::string scd = f.Dir.File("same.scd");
            ASSERT_TRUE(sct::SaveStructureFile(root, scd, 1));
            const std::vector<uint8_t> plain = tlv_test::ReadFileBytes(scd);
            const std::string plainText(plain.begin(), plain.end());
            EXPECT_EQ(Count(plainText, Marker(sct::kPayloadMarkerB)), 0u);
            EXPECT_EQ(Count(plainText, "INLSPT"), 0u);

            // The core's way back: the tail of the file, into an empty design.
            TMemoryStream inflated;
            std::string error, version;
            ASSERT_TRUE(sct::ExtractDesignPayload(library, inflated, error)) << error;
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(inflated.Memory()), size_t(inflated.Size())), payload);
            inflated.SetPosition(0);
            Design e;
            ASSERT_TRUE(sct::ReadDesignPayload(inflated, e.Master, version, error)) << error;
            EXPECT_EQ(version, "3.01");
            EXPECT_EQ(e.Master.Root().ProcessorCount(), root.ProcessorCount());
            EXPECT_EQ(e.Master.Root().Presets().Count(), 1);
            EXPECT_EQ(inflated.Position(), inflated.Size());
        }
    }
    themes::FinalizeThemes();
}

TEST(DesignExport, MissingImageFailsAndASecondExportReplacesTheFirst)
{
    ImageFixture f;
    Design d;
    TSPList& root = d.Master.Root();
    const std::string library = f.Dir.File("twice.so");
    ASSERT_TRUE(sct::SaveStructureFile(root, library, 1)) << root.LastError;
    const auto first = tlv_test::ReadFileBytes(library);
    d.Add(kGateType);
    ASSERT_TRUE(sct::SaveStructureFile(root, library, 1)) << root.LastError;
    EXPECT_NE(tlv_test::ReadFileBytes(library), first);
    EXPECT_FALSE(d.Master.Locked) << "the master is unlocked after the export";

    tlv_test::WriteFileBytes(f.Dir.File("empty.so"), {});
    for (const std::string& image : {f.Dir.File("empty.so"), f.Dir.File("absent.so")}) {
        SCOPED_TRACE(image);
        sct::SetCoreImageFile(image);
        const std::string target = f.Dir.File("none.so");
        EXPECT_FALSE(sct::SaveStructureFile(root, target, 1));
        EXPECT_NE(root.LastError.find("not exported"), std::string::npos) << root.LastError;
        EXPECT_FALSE(std::filesystem::exists(target));
        EXPECT_FALSE(d.Master.Locked);
    }
}

TEST(DesignExport, DamagedTailsLeaveTheDesignEmpty)
{
    ImageFixture f;
    Design d;
    d.Add(kGateType);
    d.Add(kVoiceCombinerType);
    const std::string library = f.Dir.File("good.so");
    ASSERT_TRUE(sct::SaveStructureFile(d.Master.Root(), library, 1)) << d.Master.Root().LastError;
    const std::vector<uint8_t> good = tlv_test::ReadFileBytes(library);
    // Lengths that point outside the file, and the bare image.
    struct Case {
        const char* Name;
        int64_t Length;
    } cases[] = {{"zero", 0}, {"negative", -5}, {"beyond", int64_t(good.size())}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<uint8_t> bad = good;
        for (int i = 0; i < 4; ++i)
            bad[bad.size() - 4 + size_t(i)] = uint8_t(uint64_t(c.Length) >> (8 * i));
        const std::string path = f.Dir.File(std::string(c.Name) + ".so");
        ASSERT_TRUE(plat::WriteFileAtomically(path, std::string(bad.begin(), bad.end())));
        TMemoryStream out;
        std::string error;
        EXPECT_FALSE(sct::ExtractDesignPayload(path, out, error));
        EXPECT_FALSE(error.empty());
    }
    const std::string damaged = f.Dir.File("damaged.so");
    tlv_test::FuzzInChild(good, 61, tlv_test::FuzzRounds(150), [&](const std::vector<uint8_t>& bytes) {
        if (!plat::WriteFileAtomically(damaged, std::string(bytes.begin(), bytes.end()))) return false;
        TMemoryStream payload;
        std::string error, version;
        if (!sct::ExtractDesignPayload(damaged, payload, error)) return true;
        payload.SetPosition(0);
        Design e;
        sct::ReadDesignPayload(payload, e.Master, version, error);
        return true;
    });
}

// A core image followed by the given payload, packed and scrambled as the export does.
std::string LibraryWith(const tlv_test::TempDir& Dir, const std::string& Name, const std::vector<uint8_t>& Image,
                        TMemoryStream& Payload)
{
    TMemoryStream container;
    EXPECT_TRUE(CompressInChunks(&Payload, &container));
    std::vector<uint8_t> bytes = Image, tail = container.TakeBytes();
    sct::Scramble(tail.data(), tail.size());
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    for (int i = 0; i < 4; ++i)
        bytes.push_back(uint8_t(tail.size() >> (8 * i)));
    const std::string path = Dir.File(Name);
    EXPECT_TRUE(plat::WriteFileAtomically(path, std::string(bytes.begin(), bytes.end())));
    return path;
}

TEST(DesignExport, ACoreWithoutADesignOrWithABombIsRefusedSayingWhy)
{
    tlv_test::TempDir dir;
    const std::vector<uint8_t> image = FakeImage(300000);
    // The bare core: its last four bytes point somewhere inside the image.
    {
        std::vector<uint8_t> bare = image;
        StoreLE32(bare.data() + bare.size() - 4, 200000);
        const std::string path = dir.File("bare.so");
        ASSERT_TRUE(plat::WriteFileAtomically(path, std::string(bare.begin(), bare.end())));
        TMemoryStream out;
        std::string error;
        EXPECT_FALSE(sct::ExtractDesignPayload(path, out, error));
        EXPECT_EQ(error, "The plug-in file carries no design");
        EXPECT_EQ(out.Size(), 0);
    }
    // A design header and 64 MB of zeros: packs to under 100 KB, refused at what that can hold.
    {
        TMemoryStream payload;
        sct::WriteDesignFileHeader(payload);
        payload.SetSize(int64_t(64) << 20);
        const std::string path = LibraryWith(dir, "bomb.so", image, payload);
        TMemoryStream out;
        std::string error;
        EXPECT_FALSE(sct::ExtractDesignPayload(path, out, error));
        EXPECT_NE(error.find("more than its compressed size can honestly hold"), std::string::npos) << error;
        EXPECT_LT(out.Size(), int64_t(32) << 20);
    }
}

TEST(DesignExport, WithoutASettingTheImageBesideTheProgramIsTaken)
{
    ImageFixture f;
    const std::string saved = ProgramFolder;
    ProgramFolder = f.Dir.Path() + "/";
    sct::SetCoreImageFile({});
    EXPECT_EQ(sct::CoreImageFile(), f.Dir.File(sct::kCoreImageFileName));
    Design d;
    EXPECT_TRUE(sct::SaveStructureFile(d.Master.Root(), f.Dir.File("beside.so"), 1)) << d.Master.Root().LastError;
    ProgramFolder = saved;
}

TEST(DesignExport, TheSaveDialogOffersTheLibraryUnlessADesignCardSaves)
{
    ImageFixture f;
    std::string proposed;
    struct Case {
        bool SaveAs, NoExport;
        std::string Title, Filter;
    } cases[] = {
        {true, false, "Save Plugin As", "Modulith Designs(*.scd)|*.scd|VST Plugins (*.so)|*.so"},
        {false, false, "Save Plugin", "Modulith Designs(*.scd)|*.scd|VST Plugins (*.so)|*.so"},
        {false, true, "Save Plugin", "Modulith Designs(*.scd)|*.scd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Title);
        std::optional<sct::NoExportScope> scope;
        if (c.NoExport) scope.emplace();
        const plat::FileDialogOptions o = sct::StructureSaveOptions(1, c.SaveAs, f.Dir.File("Pad.scd"), proposed);
        EXPECT_EQ(o.title, c.Title);
        EXPECT_EQ(o.filter, c.Filter);
        EXPECT_EQ(o.initialDir, f.Dir.Path());
        EXPECT_EQ(proposed, "Pad");
        EXPECT_TRUE(o.overwritePrompt);
    }

    Design d;
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectSaveFile(false).ExpectSaveFile(true, f.Dir.File("Chosen.so"));
    std::string name = "Untitled.scd";
    EXPECT_FALSE(sct::SaveStructureFile(d.Master.Root(), name, true, true, 1)) << "cancelled";
    EXPECT_EQ(name, "Untitled.scd");
    ASSERT_TRUE(sct::SaveStructureFile(d.Master.Root(), name, true, true, 1)) << d.Master.Root().LastError;
    EXPECT_EQ(name, f.Dir.File("Chosen.so"));
    const std::vector<uint8_t> bytes = tlv_test::ReadFileBytes(name);
    EXPECT_TRUE(std::equal(f.Image.begin(), f.Image.end(), bytes.begin())) << "the choice of a library exports";
}

// Hosts tell plug-ins apart by id, name and version: blanks in the design get values in the
// library only, and an id made from the name stays the same from one export to the next.
TEST(DesignExport, BlankIdentityFieldsAreFilledInTheLibraryOnly)
{
    ImageFixture f;
    const auto exported = [&](Design& d, const std::string& File) {
        const std::string library = f.Dir.File(File);
        EXPECT_TRUE(sct::SaveStructureFile(d.Master.Root(), library, 1)) << d.Master.Root().LastError;
        TMemoryStream payload;
        std::string error, version;
        EXPECT_TRUE(sct::ExtractDesignPayload(library, payload, error)) << error;
        payload.SetPosition(0);
        auto back = std::make_unique<Design>();
        EXPECT_TRUE(sct::ReadDesignPayload(payload, back->Master, version, error)) << error;
        return back;
    };
    Design blank;
    blank.Master.Root().SetUniqueId("  ");
    blank.Master.Root().FileFields.Caption = " ";
    auto pad = exported(blank, "Warm Pad.so");
    EXPECT_EQ(pad->Master.Root().FileFields.Caption, "Warm Pad");
    EXPECT_EQ(pad->Master.Root().FileFields.PluginVersion, "1");
    EXPECT_EQ(pad->Master.Root().UniqueId(), sct::DerivedUniqueId("Warm Pad"));
    EXPECT_EQ(blank.Master.Root().UniqueId(), "  ") << "the design keeps its own fields";
    EXPECT_EQ(blank.Master.Root().FileFields.Caption, " ");
    EXPECT_TRUE(blank.Master.Root().FileFields.PluginVersion.empty());
    EXPECT_EQ(exported(blank, "Warm Pad.so")->Master.Root().UniqueId(), pad->Master.Root().UniqueId());
    EXPECT_NE(exported(blank, "Bass.so")->Master.Root().UniqueId(), pad->Master.Root().UniqueId());

    Design named;
    named.Master.Root().SetUniqueId("Qw7z");
    named.Master.Root().FileFields.Caption = "Lead";
    named.Master.Root().FileFields.PluginVersion = "12";
    auto lead = exported(named, "file.so");
    EXPECT_EQ(lead->Master.Root().UniqueId(), "Qw7z") << "the design's own id stays";
    EXPECT_EQ(lead->Master.Root().FileFields.Caption, "Lead");
    EXPECT_EQ(lead->Master.Root().FileFields.PluginVersion, "12");

    // Letters only, four of them, and spread: a few names give a few ids.
    std::set<std::string> ids;
    for (const char* name : {"A", "B", "Pad 1", "Pad 2", "Untitled", "untitled"}) {
        const std::string id = sct::DerivedUniqueId(name);
        ASSERT_EQ(id.size(), 4u);
        EXPECT_TRUE(std::all_of(id.begin(), id.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); }));
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 6u);
}

} // namespace

namespace {

TEST(DesignExport, TheCoreIsFoundBesideTheProgramElseWhereTheStudioIsInstalled)
{
    tlv_test::TempDir prefix;
    const std::string bin = prefix.File("bin/");
    const std::string installed = prefix.File("lib/tolvane/");
    std::filesystem::create_directories(bin);
    std::filesystem::create_directories(installed);
    const std::string savedFolder = ProgramFolder;
    ProgramFolder = bin;
    sct::SetCoreImageFile({});
    const std::string beside = bin + sct::kCoreImageFileName;
    EXPECT_EQ(sct::CoreImageFile(), beside) << "nothing installed: the build tree's place is named";
    ASSERT_TRUE(plat::WriteFileAtomically(installed + sct::kCoreImageFileName, "core"));
    EXPECT_EQ(std::filesystem::weakly_canonical(sct::CoreImageFile()),
              std::filesystem::weakly_canonical(installed + sct::kCoreImageFileName));
    TMemoryStream image;
    EXPECT_TRUE(sct::LoadResourceStream(sct::kCoreImageResource, image)) << "an installed studio can export";
    EXPECT_EQ(image.Size(), 4);
    ASSERT_TRUE(plat::WriteFileAtomically(beside, "build"));
    EXPECT_EQ(sct::CoreImageFile(), beside) << "a build tree's own core wins";
    ProgramFolder = savedFolder;
}

} // namespace
