/*
 * Writes designs, module files and property records, reads them back and compares the bytes.
 * SaveDesign and LoadDesign run the header and the list through memory streams, and most round
 * trips save the loaded design again, so a field lost on either side shows as a difference. Older
 * layouts come from hand-built bytes and from a script, which keeps them independent of the
 * writer. Further tests feed cut, inflated, damaged and too deeply nested input and expect a
 * refusal that leaves no modules in the level.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/stream_helpers.h"
#include "foundation/streams.h"
#include "spmodules/midi_sources.h"
#include "spmodules/voice_modules.h"
#include "fuzz_files.h"
#include "platform/atomic_file.h"
#include "structure/custom_processor.h"
#include "structure/design_lists.h"
#include "structure/structure_files.h"
#include "themes/theme.h"
#include "support/test_host.h"
#include "require_tools.h"
#include "test_files.h"
#include "spmodules/decoration_modules.h"

namespace {

using namespace sct_test;

std::vector<uint8_t> SaveDesign(TSPList& Level)
{
    TMemoryStream s;
    sct::WriteDesignFileHeader(s);
    sct::WriteDesignList(s, Level, false, false);
    return s.Bytes();
}

// Returns false for a foreign header, a header cut short and a list that cannot be read. Version
// is filled in by the header reader and then decides how the list is read.
bool LoadDesign(const std::vector<uint8_t>& Bytes, TSPList& Level, std::string& Version)
{
    TMemoryStream s;
    s.WriteBuffer(Bytes.data(), int64_t(Bytes.size()));
    s.SetPosition(0);
    // The try covers the header alone. ReadDesignList has to report trouble by its result and
    // LastError, and an exception out of it would fail the test.
    try {
        if (!sct::ReadDesignFileHeader(s, Version)) return false;
    } catch (const EStreamError&) {
        return false;
    }
    return sct::ReadDesignList(s, Level, Version);
}

// Little-endian bytes of a hand-made list, independent of the writer.
struct Bytes {
    std::vector<uint8_t> B;
    Bytes& I32(int32_t v)
    {
        // The cast to unsigned keeps the shifts well defined for negative values. 200 becomes c8
        // 00 00 00.
        for (int i = 0; i < 4; ++i)
            B.push_back(uint8_t(uint32_t(v) >> (8 * i)));
        return *this;
    }
    Bytes& U8(uint8_t v)
    {
        B.push_back(v);
        return *this;
    }
    Bytes& Raw(const std::string& t)
    {
        B.insert(B.end(), t.begin(), t.end());
        return *this;
    }
    Bytes& Str16(const std::string& t)
    {
        // A two-byte size that counts the length byte, then the length byte, then the characters:
        // Ann is 04 00 03 followed by its three letters. The high byte is fixed at 0, so a text
        // may have at most 254 characters.
        B.push_back(uint8_t(t.size() + 1));
        B.push_back(0);
        B.push_back(uint8_t(t.size()));
        return Raw(t);
    }
    Bytes& Zeros(size_t n)
    {
        B.insert(B.end(), n, 0);
        return *this;
    }
    Bytes& F32(float f)
    {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        return I32(int32_t(u));
    }
};

TEST(StructureFiles, EmptyDesignLayoutAndRoundTrip)
{
    Design d;
    TSPList& root = d.Master.Root();
    root.FileFields.DesignerName = "Mara";
    root.FileFields.InfoText = "line one\nline two";
    root.SetPanelSize(640, 320);
    const std::vector<uint8_t> a = SaveDesign(root);
    // Guards the ranges below: 8 bytes of magic, 4 of version and 1000 zeros make 1012.
    ASSERT_GT(a.size(), 1012u);
    EXPECT_EQ(std::string(a.begin(), a.begin() + 12), "ZQRVSCDM3.01");
    EXPECT_TRUE(std::all_of(a.begin() + 12, a.begin() + 1012, [](uint8_t b) { return b == 0; }));
    // 0 modules, 0 connections, then "SpPs", version 1, 0 presets close the file.
    const std::string tail(a.end() - 18, a.end());
    // The length 18 is passed because the text holds zero bytes and would otherwise end at the
    // first one. It is 4 + 4 for the two counts, 4 for the tag, 2 for the version and 4 for the
    // preset count.
    EXPECT_EQ(tail, std::string("\0\0\0\0\0\0\0\0SpPs\1\0\0\0\0\0", 18));
    const std::string all(a.begin(), a.end());
    EXPECT_NE(all.find("SCDINFO"), std::string::npos);
    EXPECT_NE(all.find("SPLISTX"), std::string::npos);

    Design e;
    std::string version;
    ASSERT_TRUE(LoadDesign(a, e.Master.Root(), version)) << e.Master.Root().LastError;
    EXPECT_EQ(version, "3.01");
    EXPECT_EQ(e.Master.Root().FileFields.DesignerName, "Mara");
    EXPECT_EQ(e.Master.Root().FileFields.InfoText, "line one\nline two");
    EXPECT_EQ(e.Master.Root().PanelWidth, 640);
    const std::vector<uint8_t> b = SaveDesign(e.Master.Root());
    // The comparison below walks both vectors by the length of the first, so the sizes must agree
    // before it runs.
    ASSERT_EQ(b.size(), a.size());
    // Comparing the position of the first difference makes a failure print the offset to look at.
    EXPECT_EQ(std::mismatch(a.begin(), a.end(), b.begin()).first - a.begin(), ptrdiff_t(a.size()));
}

TEST(StructureFiles, ModulesConnectionsAndPresetsReSaveByteExact)
{
    Design d;
    TSPBAse& c = d.Add(kGateType);
    TSPBAse& m = d.Add(kVoiceCombinerType);
    m.ConnectInput(0, 0, &c);
    d.Master.Root().Presets().Add().Name = "First";
    const std::vector<uint8_t> a = SaveDesign(d.Master.Root());
    Design e;
    std::string version;
    ASSERT_TRUE(LoadDesign(a, e.Master.Root(), version)) << e.Master.Root().LastError;
    ASSERT_EQ(e.Master.Root().ProcessorCount(), 2);
    EXPECT_EQ(e.Master.Root().Presets().Count(), 1);
    // Equal bytes also cover what is not checked one by one, such as the connection between the
    // two modules.
    EXPECT_EQ(SaveDesign(e.Master.Root()), a);
}

constexpr int32_t kPictureModuleType = 141;

// A picture module carries its picture as a block in front of its own data.
TEST(StructureFiles, PictureModulesKeepTheirPicture)
{
    Design d;
    auto& picture = static_cast<TSPPicture&>(d.Add(kPictureModuleType));
    // The zero in the middle shows that the picture is stored by its size and not as text that
    // ends at a zero.
    picture.Picture.Bytes = {'P', 'N', 'G', 0, 1, 2, 3};
    picture.PictureFileName = "logo.png";
    picture.DrawStyle = TSPPicture::kTile;
    const std::vector<uint8_t> a = SaveDesign(d.Master.Root());
    const std::string tag = "ZRPPICTX";
    EXPECT_NE(std::search(a.begin(), a.end(), tag.begin(), tag.end()), a.end());
    Design e;
    std::string version;
    ASSERT_TRUE(LoadDesign(a, e.Master.Root(), version)) << e.Master.Root().LastError;
    ASSERT_EQ(e.Master.Root().ProcessorCount(), 1);
    // The cast succeeds only if the reader made the right class from the stored module type.
    auto* back = dynamic_cast<TSPPicture*>(&e.Master.Root().Processor(0));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Picture.Bytes, picture.Picture.Bytes);
    EXPECT_EQ(back->PictureFileName, "logo.png");
    EXPECT_EQ(back->DrawStyle, TSPPicture::kTile);
    EXPECT_EQ(SaveDesign(e.Master.Root()), a);
}

TEST(StructureFiles, NestedProcessorsAndOwnSkinReSaveByteExact)
{
    themes::InitializeThemes();
    {
        // The designs live in this inner scope so that they are gone before FinalizeThemes.
        Design d;
        TSPList& root = d.Master.Root();
        auto& outer = static_cast<TCustomSignalProcessor&>(d.Add(sct::kCustomProcessorType));
        // The input module inside the nested level is what gives the outer processor its input, so
        // it has to be added before Input(0) is labelled.
        d.Add(sct::kCustomInputType, &outer.NestedLevel());
        d.Add(sct::kCustomOutputType, &outer.NestedLevel());
        auto& inner = static_cast<TCustomSignalProcessor&>(d.Add(sct::kCustomProcessorType, &outer.NestedLevel()));
        d.Add(kGateType, &inner.NestedLevel());
        outer.Input(0).Label = "Freq";
        outer.NestedLevel().FileFields.Caption = "Nested";
        root.Presets().Add().Name = "P";
        // An own skin, taken in the way a design file brings one.
        TMemoryStream skin;
        root.SetThemeIndex(1);
        root.WriteEmbeddedSkin(skin, true, false);
        skin.SetPosition(0);
        ASSERT_TRUE(root.ReadEmbeddedSkin(skin));

        const std::vector<uint8_t> a = SaveDesign(root);
        const std::string text(a.begin(), a.end());
        EXPECT_NE(text.find("INLSPT"), std::string::npos);
        // Three list headers: the root and two nested levels.
        size_t lists = 0;
        // Starting again one character after a hit finds the next header, until the search reports
        // none.
        for (size_t at = text.find("SCDINFO"); at != std::string::npos; at = text.find("SCDINFO", at + 1))
            ++lists;
        EXPECT_EQ(lists, 3u);

        Design e;
        std::string version;
        ASSERT_TRUE(LoadDesign(a, e.Master.Root(), version)) << e.Master.Root().LastError;
        // A cast to a reference throws on the wrong type, so a misread module ends the test here.
        auto& readOuter = dynamic_cast<TCustomSignalProcessor&>(e.Master.Root().Processor(0));
        ASSERT_EQ(readOuter.InputCount(), 1);
        EXPECT_EQ(readOuter.Input(0).Label, "Freq");
        EXPECT_EQ(readOuter.NestedLevel().FileFields.Caption, "Nested");
        EXPECT_TRUE(e.Master.Root().UsesOwnTheme());
        EXPECT_EQ(SaveDesign(e.Master.Root()), a);
    }
    themes::FinalizeThemes();
}

// A root list of the given version with no modules, built by hand.
std::vector<uint8_t> OldList(const std::string& Version, bool WithInfo, const Bytes& Presets)
{
    Bytes b;
    // Version must have four characters to fill the 12-byte header, which the 1000 zeros follow.
    b.Raw("ZQRVSCDM").Raw(Version).Zeros(1000);
    // The list starts with panel top 7 and left 9, and repeats the version after the bank name.
    b.I32(7).I32(9).I32(200).I32(400).I32(4).U8(0).Str16("Bank.pch").Raw(Version);
    // Eight different numbers, 100 to 107, show which slot a reader took: a window top of 104 is
    // the fifth. The 2 after them is the window state.
    for (int i = 0; i < 8; ++i)
        b.I32(100 + i);
    b.U8(2).U8(0).Zeros(26);
    if (WithInfo) {
        // Built apart because its size in bytes has to be written in front of it.
        Bytes info;
        info.Raw("SCDINFO").Str16("Ann").Str16("a@b").Str16("web").Str16("Cap");
        // The info text became a long string in 1.48.
        if (Version >= "1.48")
            info.I32(4).Raw("Info");
        else
            info.Str16("Info");
        info.Str16("1.5");
        if (Version >= "1.64") info.Str16("Abcd");
        b.I32(int32_t(info.B.size())).Raw(std::string(info.B.begin(), info.B.end()));
    } else {
        // A block of unknown content with a sound size: the reader has to skip five bytes and
        // leave the designer fields empty.
        b.I32(5).Raw("XXXXX");
    }
    b.I32(0).I32(0);
    b.B.insert(b.B.end(), Presets.B.begin(), Presets.B.end());
    // The trailer depends on the normalized version: abcd reads as 1.04 and gets it, whereas the
    // raw text would sort after 1.46 and miss it.
    if (sct::NormalizeListVersion(Version) < "1.46") b.Zeros(80).I32(3).Zeros(3);
    return b.B;
}

TEST(StructureFiles, OldVersionsReadAsTabled)
{
    Bytes noPresets;
    noPresets.I32(0);
    Bytes slot200;
    // Two presets, in slots 200 and 3. The first is dropped on reading, which leaves one preset
    // named Kept.
    slot200.I32(2).I32(200).Str16("Gone").I32(0).I32(3).Str16("Kept").I32(0);
    struct Case {
        std::string Stored, Read;
        bool Info;
        Bytes Presets;
        int32_t PanelTop, WindowTop;
        uint8_t State;
        int32_t PresetCount;
    } cases[] = {
        {"1.00", "1.00", true, noPresets, 0, 155, 0, 0},  {"abcd", "1.04", false, noPresets, 0, 155, 0, 0},
        {"1.47", "1.47", false, noPresets, 7, 104, 2, 0}, {"1.50", "1.50", true, noPresets, 7, 104, 2, 0},
        {"1.63", "1.63", true, slot200, 7, 104, 2, 1},
    };
    // Below 1.46 the stored panel top 7, window top 104 and state 2 must give way to 0, 155 and 0.
    // From 1.47 on they are taken as stored.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Stored);
        Design d;
        std::string version;
        ASSERT_TRUE(LoadDesign(OldList(c.Stored, c.Info, c.Presets), d.Master.Root(), version))
            << d.Master.Root().LastError;
        const TSPList& l = d.Master.Root();
        EXPECT_EQ(version, c.Read);
        EXPECT_EQ(l.GetPanelTop(), c.PanelTop);
        EXPECT_EQ(l.FileFields.DesignWindow[0], c.WindowTop);
        EXPECT_EQ(l.FileFields.DesignWindowState, c.State);
        EXPECT_EQ(l.FileFields.DesignerName, c.Info ? "Ann" : "");
        EXPECT_EQ(l.FileFields.InfoText, c.Info ? "Info" : "");
        EXPECT_EQ(d.Master.Root().Presets().Count(), c.PresetCount);
        if (c.PresetCount) {
            EXPECT_EQ(d.Master.Root().Presets().Get(0).Name, "Kept");
        }
    }
}

TEST(StructureFiles, TruncatedAndInflatedFilesFailCleanly)
{
    Design d;
    TSPBAse& c = d.Add(kGateType);
    d.Add(kVoiceCombinerType).ConnectInput(0, 0, &c);
    const std::vector<uint8_t> good = SaveDesign(d.Master.Root());
    // Tries every length short of the whole file, starting with no bytes at all.
    for (size_t n = 0; n < good.size(); ++n) {
        Design e;
        std::string version;
        const std::vector<uint8_t> cut(good.begin(), good.begin() + ptrdiff_t(n));
        // A refused cut must leave no modules. An accepted one can have lost at most the last 10
        // bytes: the preset tag (4), its version (2) and the count (4).
        const bool ok = LoadDesign(cut, e.Master.Root(), version);
        // A cut inside the preset tag reads as a list without presets, as the format allows.
        if (!ok)
            EXPECT_EQ(e.Master.Root().ProcessorCount(), 0) << n;
        else
            EXPECT_GE(n, good.size() - 10) << n;
    }
    // A huge module count after an otherwise sound header.
    Bytes none;
    none.I32(0);
    std::vector<uint8_t> huge = OldList("3.01", true, none);
    Design e;
    std::string version;
    // Version 3.01 has no trailer, so the file ends with the module, connection and preset counts
    // of 4 bytes each, and the first of them starts 12 bytes from the end.
    const size_t countAt = huge.size() - 4 - 4 - 4;
    // Sets the highest byte of the count: 0 becomes 0x7f000000, over two thousand million modules
    // and still positive as a signed number.
    huge[countAt + 3] = 0x7f;
    EXPECT_FALSE(LoadDesign(huge, e.Master.Root(), version));
}

TEST(StructureFiles, DamagedDesignFilesFailCleanly)
{
    Design d;
    auto& outer = static_cast<TCustomSignalProcessor&>(d.Add(sct::kCustomProcessorType));
    d.Add(sct::kCustomInputType, &outer.NestedLevel());
    TSPBAse& gate = d.Add(kGateType);
    d.Add(kVoiceCombinerType).ConnectInput(0, 0, &gate);
    // With this the bytes hold a nested level, a connection and a preset, so damage can fall on
    // any of these parts.
    d.Master.Root().Presets().Add().Name = "P";
    tlv_test::FuzzInChild(
        SaveDesign(d.Master.Root()), 61, tlv_test::FuzzRounds(300), [](const std::vector<uint8_t>& bytes) {
            Design e;
            std::string version;
            // A refused file leaves nothing behind in the level.
            return LoadDesign(bytes, e.Master.Root(), version) || e.Master.Root().ProcessorCount() == 0;
        });
}

TEST(StructureFiles, OpenedDesignFilesHandOldPresetsToTheHost)
{
    const std::string file = (std::filesystem::temp_directory_path() / "tlv_design_test.scd").string();
    Bytes none;
    none.I32(0);
    struct Case {
        std::string Name;
        std::vector<uint8_t> Content;
        bool Opens;
        int Fired;
    } cases[] = {
        {"old", OldList("2.02", true, none), true, 1},
        {"wrong magic", std::vector<uint8_t>(1100, 'x'), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(plat::WriteFileAtomically(file, std::string(c.Content.begin(), c.Content.end())));
        Design d;
        // Declared before the handler that captures it by reference, and new for each case, so
        // counts do not add up.
        int fired = 0;
        d.Master.OnPresetsToPrograms = [&] { ++fired; };
        // The tests here pass 1 for design files, with no module pointer, and 0 for module files,
        // with a pointer that receives the new module.
        EXPECT_EQ(sct::OpenStructureFile(d.Master.Root(), file, nullptr, 1), c.Opens);
        EXPECT_EQ(fired, c.Fired);
        // The host's lock must be released after a refused file just as after an opened one.
        EXPECT_EQ(d.Host.LockDepth, 0);
    }
    // A current file saved and opened again fires nothing.
    Design d;
    d.Master.Root().FileFields.Caption = "Saved";
    ASSERT_TRUE(sct::SaveStructureFile(d.Master.Root(), file, 1));
    EXPECT_EQ(d.Host.LockDepth, 0);
    Design e;
    int fired = 0;
    e.Master.OnPresetsToPrograms = [&] { ++fired; };
    ASSERT_TRUE(sct::OpenStructureFile(e.Master.Root(), file, nullptr, 1));
    EXPECT_EQ(e.Master.Root().FileFields.Caption, "Saved");
    // The 2.02 file above hands its presets over once; a file just saved has the current version
    // and must not.
    EXPECT_EQ(fired, 0);
    std::filesystem::remove(file);
}

TEST(StructureFiles, OldLayoutsFromPythonFixtures)
{
    TLV_NEED(tlv_test::HaveProgram(tlv_test::kSystemPython), tlv_test::kSystemPython);
    tlv_test::TempDir temp;
    const std::filesystem::path dir = temp.Path();
    // The script writes the files into the temporary folder, which is removed when temp goes out
    // of scope. It must succeed, or the cases would have nothing to read.
    ASSERT_EQ(tlv_test::RunProgram(
                  {tlv_test::kSystemPython, tlv_test::SourcePath("tests/structure/old_design_files.py"), dir.string()}),
              0);
    struct Case {
        std::string File, Version;
        int32_t PanelTop, WindowTop;
        uint8_t State, PlayMode;
        std::string Designer;
        std::vector<std::string> Presets;
    } cases[] = {
        {"v100.scd", "1.00", 0, 155, 0, 1, "Ann", {"First", "Second"}},
        {"letters.scd", "1.04", 0, 155, 0, 1, "Ann", {}},
        {"v147.scd", "1.47", 7, 104, 2, 0, "", {"Only"}},
        {"v150.scd", "1.50", 7, 104, 2, 0, "Ann", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        Design d;
        const std::vector<uint8_t> bytes = tlv_test::ReadFileBytes((dir / c.File).string());
        std::string version;
        ASSERT_TRUE(LoadDesign(bytes, d.Master.Root(), version)) << d.Master.Root().LastError;
        const TSPList& l = d.Master.Root();
        EXPECT_EQ(version, c.Version);
        EXPECT_EQ(l.GetPanelTop(), c.PanelTop);
        // Left follows top in these files: both are stored from 1.47 on (7 and 9) and both read as
        // 0 in the older ones, so the table needs a single column.
        EXPECT_EQ(l.GetPanelLeft(), c.PanelTop == 0 ? 0 : 9);
        EXPECT_EQ(l.FileFields.DesignWindow[0], c.WindowTop);
        EXPECT_EQ(l.FileFields.DesignWindowState, c.State);
        EXPECT_EQ(l.FileFields.PanelPlayMode, c.PlayMode);
        EXPECT_EQ(l.FileFields.DesignerName, c.Designer);
        EXPECT_EQ(l.FileFields.PresetBankName, "Bank.pch");
        std::vector<std::string> names;
        for (int32_t i = 0; i < d.Master.Root().Presets().Count(); ++i)
            names.push_back(d.Master.Root().Presets().Get(i).Name);
        EXPECT_EQ(names, c.Presets);
    }
}

TEST(StructureFiles, PropertyRecordsByKind)
{
    struct Case {
        int16_t Kind;
        double Value;
        std::string Text;
        int64_t ValueBytes;
    } cases[] = {{1, 1, "", 1}, {2, -7, "", 4}, {9, 300, "", 4}, {3, 0.125, "", 8}, {4, 0, "Saw", 6}, {99, 0, "", 0}};
    // The value's size depends on the kind: 1 byte for kind 1, 4 for kinds 2 and 9, 8 for kind 3
    // and a text for kind 4, where Saw takes 3 + 3. Kind 99 stores no value, so its case expects
    // the defaults back.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Kind);
        sct::TPropertyRecord p;
        p.Name = "Mode";
        p.Hint = "h";
        p.Kind = c.Kind;
        p.Value = c.Value;
        p.Text = c.Text;
        // The last of the twelve bytes is set, so a block written or read one byte short loses it.
        p.Stored[11] = 5;
        TMemoryStream s;
        sct::WritePropertyRecord(s, p);
        // Two Str16 texts, the kind, the value, 12 stored bytes and an empty extension.
        EXPECT_EQ(s.Size(), 7 + 4 + 2 + c.ValueBytes + 12 + 4);
        s.SetPosition(0);
        sct::TPropertyRecord q;
        sct::ReadPropertyRecord(s, q, "1.50");
        // The reader must stop exactly at the end, since a byte too many or too few would shift
        // whatever is read next.
        EXPECT_EQ(s.Position(), s.Size());
        EXPECT_EQ(q.Name, "Mode");
        EXPECT_EQ(q.Kind, c.Kind);
        EXPECT_EQ(q.Value, c.Value);
        EXPECT_EQ(q.Text, c.Text);
        EXPECT_EQ(q.Stored[11], 5);
    }
}

TEST(StructureFiles, ModuleFileOpenedTwiceGivesTwoIds)
{
    Design d;
    d.Add(kGateType);
    const std::string file = (std::filesystem::temp_directory_path() / "tlv_module_test.sci").string();
    ASSERT_TRUE(sct::SaveStructureFile(d.Master.Root(), file, 0)) << d.Master.Root().LastError;
    Design e;
    TSPBAse* first = nullptr;
    TSPBAse* second = nullptr;
    ASSERT_TRUE(sct::OpenStructureFile(e.Master.Root(), file, &first, 0)) << e.Master.Root().LastError;
    // Opened into the same level as the first, where two modules with the stored id would clash.
    ASSERT_TRUE(sct::OpenStructureFile(e.Master.Root(), file, &second, 0)) << e.Master.Root().LastError;
    EXPECT_NE(first->ProcessorID, second->ProcessorID);
    TSPBAse* none = nullptr;
    EXPECT_FALSE(sct::OpenStructureFile(e.Master.Root(), file + ".missing", &none, 0));
    std::filesystem::remove(file);
}

std::vector<uint8_t> ModuleRecord(TSPBAse& Module)
{
    TMemoryStream s;
    sct::WriteModuleRecord(s, Module);
    return s.Bytes();
}

TEST(StructureFiles, CustomProcessorsNestOnlyToTheFixedDepthWhenMadeAndWhenRead)
{
    // Made by the user: the level at the limit takes no further custom processor.
    Design d;
    TSPList* level = &d.Master.Root();
    // Each step adds a processor to the current level and goes down into it. The root has depth 0,
    // so after kMaxNestingDepth steps the level is at the limit.
    for (int32_t i = 0; i < kMaxNestingDepth; ++i)
        level = &static_cast<TCustomSignalProcessor&>(d.Add(sct::kCustomProcessorType, level)).NestedLevel();
    EXPECT_EQ(level->Depth(), kMaxNestingDepth);
    EXPECT_EQ(level->AddProcessor(sct::kCustomProcessorType, 10, 10, ""), nullptr);
    EXPECT_EQ(level->LastError, "Custom processors nest at most 32 levels deep");
    // The limit is on custom processors alone; other modules can still be added at the deepest
    // level.
    EXPECT_NE(level->AddProcessor(kGateType, 10, 10, ""), nullptr);

    // A chain of any depth made from one record: an outer processor and an inner one of
    // the same id differ only in the inner list's module count.
    Design e;
    auto& outer = static_cast<TCustomSignalProcessor&>(e.Add(sct::kCustomProcessorType));
    auto& inner = static_cast<TCustomSignalProcessor&>(e.Add(sct::kCustomProcessorType, &outer.NestedLevel()));
    // Id and name are made equal so that the records of inner and outer match up to the module
    // count.
    inner.SetProcessorID(outer.ProcessorID);
    inner.Name = outer.Name;
    const std::vector<uint8_t> one = ModuleRecord(inner), two = ModuleRecord(outer);
    // The first difference is the low byte of the count, 0 in the inner record and 1 in the outer.
    // What precedes it becomes the prefix, and the suffix starts after the count's four bytes.
    const size_t at = size_t(std::mismatch(one.begin(), one.end(), two.begin()).first - one.begin());
    const std::vector<uint8_t> prefix(one.begin(), one.begin() + int64_t(at)), suffix(one.begin() + int64_t(at) + 4, one.end());
    // Depth 3 gives prefix 1, prefix 1, prefix 0, then three suffixes. The depth must be at least
    // 1, since the innermost prefix is added in any case.
    auto chain = [&](int32_t depth) {
        Bytes b;
        for (int32_t i = 1; i < depth; ++i) {
            b.B.insert(b.B.end(), prefix.begin(), prefix.end());
            b.I32(1);
        }
        b.B.insert(b.B.end(), prefix.begin(), prefix.end());
        b.I32(0);
        for (int32_t i = 0; i < depth; ++i)
            b.B.insert(b.B.end(), suffix.begin(), suffix.end());
        return b.B;
    };
    // Proves the assembly against the writer's own bytes before deeper chains rely on it.
    ASSERT_EQ(chain(2), two);
    const std::vector<uint8_t> file = SaveDesign(e.Master.Root());
    const auto record = std::search(file.begin(), file.end(), two.begin(), two.end());
    ASSERT_NE(record, file.end());
    // Replaces the one module record in a real file and keeps the bytes around it. The root's
    // module count stays right, because a chain of any depth is still one module at the top.
    auto designOf = [&](int32_t depth) {
        std::vector<uint8_t> b(file.begin(), record);
        const std::vector<uint8_t> c = chain(depth);
        b.insert(b.end(), c.begin(), c.end());
        b.insert(b.end(), record + int64_t(two.size()), file.end());
        return b;
    };
    struct Case {
        int32_t Depth;
        bool Reads;
    } cases[] = {{kMaxNestingDepth, true}, {kMaxNestingDepth + 1, false}, {20000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Depth);
        Design f;
        std::string version;
        EXPECT_EQ(LoadDesign(designOf(c.Depth), f.Master.Root(), version), c.Reads) << f.Master.Root().LastError;
        if (!c.Reads) {
            EXPECT_EQ(f.Master.Root().LastError, "Custom processors nest at most 32 levels deep");
            EXPECT_EQ(f.Master.Root().ProcessorCount(), 0);
        }
    }
}

} // namespace
