/*
 * Tests how presets of seven kinds move between the older stores, one file for many presets, and
 * folders with one file per preset. A Python script writes sample stores and the preset files they
 * must become; the tests convert, load, save and delete presets and compare bytes and file names.
 * The data and configuration folders are globals that the fixture points into a temporary folder
 * and puts back. Later tests damage the stores or block the target folder to see what is kept.
 */
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/folders.h"
#include "fuzz_files.h"
#include "require_tools.h"
#include "scripted_user_interface.h"
#include "seqtools/tool_presets.h"
#include "test_files.h"

namespace fs = std::filesystem;
using tools::PresetKind;
using tools::PresetRecord;

namespace {

// The loops below run over this list, so a new kind is covered by them once it is added here.
constexpr PresetKind kAll[] = {PresetKind::Criteria,  PresetKind::Randomizer, PresetKind::RhythmQuantize,
                               PresetKind::NoteTable, PresetKind::Chords,     PresetKind::Quantize,
                               PresetKind::Harmony};

// Data and configuration folders in a temporary folder.
class ToolPresets : public ::testing::Test {
public:
    void SetUp() override
    {
        // The old values are kept first. ConfigFolder is then built from the new DataFolder, so
        // the order of these lines matters.
        savedData_ = DataFolder, savedConfig_ = ConfigFolder;
        DataFolder = dir_.Path() + "/data/";
        ConfigFolder = DataFolder + "system/";
        fs::create_directories(ConfigFolder);
    }
    void TearDown() override { DataFolder = savedData_, ConfigFolder = savedConfig_; }

    // The stores the script writes, and the preset files they must become.
    void WriteStores(const std::string& damage = {})
    {
        // A failed ASSERT or a skip leaves this function alone and not the test, so callers check
        // HasFatalFailure and IsSkipped before they use the stores.
        std::string out;
        TLV_NEED(tlv_test::HaveProgram(tlv_test::kSystemPython), "python3");
        std::vector<std::string> argv = {tlv_test::kSystemPython,
                                         tlv_test::SourcePath("tests/seqtools/legacy_presets.py"), ConfigFolder,
                                         Expected()};
        if (!damage.empty()) argv.push_back(damage);
        ASSERT_EQ(tlv_test::RunProgram(argv, &out), 0) << out;
    }
    std::string Expected() const { return dir_.Path() + "/expected/"; }
    std::string Store(PresetKind k) const { return ConfigFolder + tools::KindInfo(k).Store; }

    // Public and static, so that the helper templates outside the fixture can call it. A missing
    // folder gives an empty list.
    static std::vector<std::string> FilesIn(const std::string& folder)
    {
        std::vector<std::string> names;
        if (fs::exists(folder))
            for (const auto& e : fs::directory_iterator(folder))
                names.push_back(e.path().filename().string());
        // The order of a directory iterator is unspecified, so the names are sorted before tests
        // compare them.
        std::sort(names.begin(), names.end());
        return names;
    }

    tlv_test::TempDir dir_;
    std::string savedData_, savedConfig_;
};

// Builds a zero-filled record of the kind's size and sets its name and a few bytes. A criteria
// record starts with its tool number, which moves the name field from byte 0 to byte 1; for other
// kinds the tool argument is ignored.
PresetRecord Record(PresetKind kind, const std::string& name, uint8_t tool = 0)
{
    PresetRecord r;
    r.Bytes.assign(tools::KindInfo(kind).RecordSize, 0);
    const std::size_t at = kind == PresetKind::Criteria ? 1 : 0;
    if (kind == PresetKind::Criteria) r.Bytes[0] = tool, r.Bytes[316] = 4;
    if (kind == PresetKind::Chords) r.Bytes[68] = 4;
    tools::SetFieldName(&r.Bytes[at], name);
    return r;
}

} // namespace

TEST_F(ToolPresets, StoresConvertOnceIntoTheFilesTheLayoutGives)
{
    WriteStores();
    if (HasFatalFailure() || IsSkipped()) return;
    // The size is read first because the conversion removes the store.
    const auto randomStore = fs::file_size(Store(PresetKind::Randomizer));
    tools::ConvertLegacyStores();
    for (PresetKind k : kAll) {
        const auto& info = tools::KindInfo(k);
        SCOPED_TRACE(info.Folder);
        EXPECT_FALSE(fs::exists(Store(k)));
        const std::string ours = DataFolder + "SeqPresets/" + info.Folder + "/";
        const std::string theirs = Expected() + info.Folder + "/";
        // This must stop the test on a difference, since the loop below reads each name from both
        // folders.
        ASSERT_EQ(FilesIn(ours), FilesIn(theirs));
        for (const std::string& f : FilesIn(theirs))
            EXPECT_EQ(tlv_test::ReadFileBytes(ours + f), tlv_test::ReadFileBytes(theirs + f)) << f;
    }
    // Records of the older randomizer store carry 12 bytes more than its preset files.
    std::uintmax_t files = 0;
    for (const auto& f : FilesIn(DataFolder + "SeqPresets/Random/"))
        files += fs::file_size(DataFolder + "SeqPresets/Random/" + f) - 4; // without the tag
    // With two records of n bytes in the files, the store takes 16 + 2 * (n + 12) bytes, so both
    // sides come to 2 * n + 24.
    EXPECT_EQ(files + 2 * 12, randomStore - 16);                           // without magic, version, count

    // A preset deleted after the conversion stays deleted at the next start.
    TNoteTableFile notes;
    notes.Load();
    ASSERT_TRUE(notes.Delete("FIRST")); // note tables compare without case
    // The stores are gone by now, so a second run has nothing that could bring First back.
    tools::ConvertLegacyStores();
    notes.Clear();
    notes.Load();
    ASSERT_EQ(notes.Records.size(), 1u);
    EXPECT_EQ(notes.NameOf(0), "Se/c?o:nd");
}

// Loads a store and saves it through the list's own class under another path; the two files must
// match to the byte.
template <typename List> void ExpectStoreRoundTrip(const std::string& store, const std::string& again)
{
    List list;
    ASSERT_TRUE(list.Load(store));
    ASSERT_TRUE(list.Save(again));
    EXPECT_EQ(tlv_test::ReadFileBytes(again), tlv_test::ReadFileBytes(store));
}

TEST_F(ToolPresets, EveryKindWritesWhatItReadByteForByte)
{
    WriteStores();
    if (HasFatalFailure() || IsSkipped()) return;
    for (PresetKind k : kAll) {
        SCOPED_TRACE(tools::KindInfo(k).Folder);
        tools::PresetList list(k);
        ASSERT_TRUE(list.Load(Store(k)));
        ASSERT_EQ(list.Count, 2);
        EXPECT_EQ(list.NameOf(0), "First");
        // The name keeps characters that cannot stand in a file name, because it is read from the
        // record.
        EXPECT_EQ(list.NameOf(1), "Se/c?o:nd");

        // Written to files, read from the folder, written again: the same files.
        const std::string first = dir_.File("first/"), second = dir_.File("second/");
        fs::create_directories(first), fs::create_directories(second);
        ASSERT_TRUE(list.WriteFiles(first));
        fs::create_directories(list.Folder());
        for (const auto& f : FilesIn(first))
            fs::copy_file(first + f, list.Folder() + f);
        // The comparison further down goes by file name, so it does not matter in which order the
        // folder gives the records.
        tools::PresetList reread(k);
        ASSERT_TRUE(reread.Load());
        ASSERT_EQ(reread.Records.size(), 2u);
        // Count is a field apart from Records and is set by hand before the files are written.
        reread.Count = 2;
        ASSERT_TRUE(reread.WriteFiles(second));
        ASSERT_EQ(FilesIn(second), FilesIn(first));
        for (const auto& f : FilesIn(first))
            EXPECT_EQ(tlv_test::ReadFileBytes(second + f), tlv_test::ReadFileBytes(first + f)) << f;
        // Both folders are removed, or the file lists of the next kind would hold this kind's
        // files too.
        fs::remove_all(first), fs::remove_all(second);
    }
    // The older store's own writer, where a list has one.
    const std::string again = dir_.File("again");
    // The five saves share one path, so each must fully replace what the one before it wrote.
    ExpectStoreRoundTrip<TEventRangerFile>(Store(PresetKind::Criteria), again);
    ExpectStoreRoundTrip<TNoteTableFile>(Store(PresetKind::NoteTable), again);
    ExpectStoreRoundTrip<TChordFile>(Store(PresetKind::Chords), again);
    ExpectStoreRoundTrip<TQuantizeFile>(Store(PresetKind::Quantize), again);
    ExpectStoreRoundTrip<THarmonyFile>(Store(PresetKind::Harmony), again);
}

TEST_F(ToolPresets, CriteriaOfTwoToolsShareANameInTwoFiles)
{
    TEventRangerFile list;
    list.Records = {Record(PresetKind::Criteria, "Tight", 4), Record(PresetKind::Criteria, "Tight", 10),
                    Record(PresetKind::Criteria, "A/B", 4)};
    ASSERT_TRUE(list.Save());
    const std::string folder = list.Folder();
    // The tool number leads the file name, so the two presets called Tight do not overwrite each
    // other. The slash becomes an underscore, and 10 sorts before 4 because names compare as text.
    EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"10Tight.pst", "4A_B.pst", "4Tight.pst"}));

    EXPECT_FALSE(list.Delete(4, "Loose"));
    EXPECT_FALSE(list.Delete(4, "tight")); // criteria names compare with case
    EXPECT_EQ(FilesIn(folder).size(), 3u);
    EXPECT_TRUE(list.Delete(4, "Tight"));
    EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"10Tight.pst", "4A_B.pst"}));

    TEventRangerFile reread;
    reread.Load();
    ASSERT_EQ(reread.Records.size(), 2u);
    // Find ignores case, unlike Delete above, and works with or without a tool number.
    EXPECT_EQ(reread.Find("a/b", 4), reread.Find("A/B"));
    EXPECT_EQ(reread.NameOf(std::size_t(reread.Find("A/B", 4))), "A/B");
    EXPECT_EQ(reread.Records[std::size_t(reread.Find("Tight"))].Bytes[0], 10);
    // -1 means not found: the Tight of tool 4 was deleted, and the one of tool 10 does not count
    // for it.
    EXPECT_EQ(reread.Find("Tight", 4), -1);
}

// Saves two presets and deletes them by name. FAST removes Fast where case does not matter, so one
// file is left for a kind that compares with case and none for the others.
template <typename List> void ExpectDeleteByName(PresetKind kind, bool caseMatters)
{
    SCOPED_TRACE(tools::KindInfo(kind).Folder);
    List list;
    list.Records = {Record(kind, "Slow:1"), Record(kind, "Fast")};
    ASSERT_TRUE(list.Save());
    EXPECT_EQ(ToolPresets::FilesIn(list.Folder()), (std::vector<std::string>{"Fast.pst", "Slow_1.pst"}));
    EXPECT_FALSE(list.Delete("Medium"));
    EXPECT_EQ(list.Delete("FAST"), !caseMatters);
    // Delete takes the name in the record, not the Slow_1 of the file name.
    EXPECT_TRUE(list.Delete("Slow:1"));
    EXPECT_EQ(ToolPresets::FilesIn(list.Folder()).size(), caseMatters ? 1u : 0u);
}

TEST_F(ToolPresets, DeleteComparesNamesAsEachKindDoes)
{
    ExpectDeleteByName<TNoteTableFile>(PresetKind::NoteTable, false);
    ExpectDeleteByName<TChordFile>(PresetKind::Chords, true);
    ExpectDeleteByName<TQuantizeFile>(PresetKind::Quantize, false);
    ExpectDeleteByName<THarmonyFile>(PresetKind::Harmony, false);
}

TEST_F(ToolPresets, ShortAndForeignPresetFilesAreLeftOutAndKept)
{
    THarmonyFile list;
    list.Records = {Record(PresetKind::Harmony, "Good")};
    ASSERT_TRUE(list.Save());
    const std::string folder = list.Folder();
    // A tag, the name length 5 and the name, after which the record breaks off.
    tlv_test::WriteFileText(folder + "Short.pst", "HmYf\x05Short");
    // This file has a different tag, followed by filler.
    tlv_test::WriteFileText(folder + "Foreign.pst", std::string("NtBf") + std::string(217, 'x'));
    tlv_test::WriteFileText(folder + "Empty.pst", "");
    THarmonyFile reread;
    reread.Load();
    ASSERT_EQ(reread.Records.size(), 1u);
    EXPECT_EQ(reread.NameOf(0), "Good");
    // Load skips the bad files without removing them: one good and three bad make four.
    EXPECT_EQ(FilesIn(folder).size(), 4u);
}

TEST_F(ToolPresets, DamagedStoresGiveWhatIsWholeAndFailCleanly)
{
    for (const char* damage : {"cut", "huge"}) {
        SCOPED_TRACE(damage);
        fs::remove_all(Expected());
        WriteStores(damage);
        if (HasFatalFailure() || IsSkipped()) return;
        TEventRangerFile list;
        EXPECT_FALSE(list.Load(Store(PresetKind::Criteria)));
        // The cut store yields one whole record and the huge one still yields both. Load reports
        // failure either way, and Count must match what was kept.
        ASSERT_EQ(list.Records.size(), std::size_t(std::string(damage) == "cut" ? 1 : 2));
        EXPECT_EQ(list.Count, int32_t(list.Records.size()));
        EXPECT_EQ(list.NameOf(0), "First");
    }
    // Damaged copies of a good store of each kind.
    WriteStores();
    if (HasFatalFailure() || IsSkipped()) return;
    for (PresetKind k : kAll) {
        const std::string store = Store(k), copy = dir_.File("damaged");
        // A damaged copy may load or fail; what must hold afterwards is that Count equals the
        // number of records.
        tlv_test::FuzzInChild(tlv_test::ReadFileBytes(store), 5, tlv_test::FuzzRounds(60), [&](const auto& bytes) {
            tlv_test::WriteFileBytes(copy, bytes);
            tools::PresetList list(k);
            // A foreign rhythm store asks the user; that path has its own test.
            const bool foreign =
                !std::equal(bytes.begin(), bytes.begin() + std::min<std::ptrdiff_t>(8, std::ssize(bytes)),
                            tools::KindInfo(k).Magic);
            // The magic is compared over at most 8 bytes and over fewer for shorter input, so 3
            // bytes that match its start do not count as foreign and are loaded.
            if (k != PresetKind::RhythmQuantize || !foreign) list.Load(copy);
            return list.Count == int32_t(list.Records.size());
        });
    }
}

TEST_F(ToolPresets, ForeignStoresAreHandledPerKind)
{
    tlv_test::ScriptedUserInterface ui;
    // One message is scripted for seven kinds, so the rhythm kind alone may ask.
    ui.ExpectMessage("Invalid Rhythm Sequence File !", mrOk);
    for (PresetKind k : kAll) {
        SCOPED_TRACE(tools::KindInfo(k).Folder);
        fs::create_directories(fs::path(Store(k)).parent_path());
        tlv_test::WriteFileText(Store(k), "NOTMAGIC3.01\x01\0\0\0");
        tools::PresetList list(k);
        EXPECT_FALSE(list.Load(Store(k)));
        EXPECT_TRUE(list.Records.empty());
        // These two kinds leave a store they do not recognise in place; the other five delete it.
        const bool kept = k == PresetKind::RhythmQuantize || k == PresetKind::Quantize;
        EXPECT_EQ(fs::exists(Store(k)), kept);
    }
    EXPECT_TRUE(ui.AllAnswered());
}

TEST_F(ToolPresets, AFailedWriteKeepsTheStore)
{
    WriteStores();
    if (HasFatalFailure() || IsSkipped()) return;
    const std::string folder = DataFolder + "SeqPresets/Harmony";
    fs::create_directories(fs::path(folder).parent_path());
    // A plain file of this name keeps the folder from being created, so writing the presets must
    // fail.
    tlv_test::WriteFileText(folder, "a file where the folder belongs");
    EXPECT_FALSE(tools::ConvertLegacyStore(PresetKind::Harmony));
    // The store may go only after its presets are written, or a failed conversion would lose them.
    EXPECT_TRUE(fs::exists(Store(PresetKind::Harmony)));
}
