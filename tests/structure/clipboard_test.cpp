/*
 * Checks copy and paste of modules within a design tree, and the list reader that takes modules
 * and connections from a stream. A paste needs an earlier CopySelection in the same run, which is
 * remembered in a global flag; the data folder is global too, so the paste tests start with a
 * DataFolderHere that restores both. Assigning Ids scripts the numbers given to new modules, which
 * makes the renumbering predictable. The read tests build their streams by hand and expect a
 * failed read to leave the level as it was.
 */
#include <gtest/gtest.h>

#include "foundation/folders.h"
#include "foundation/stream_helpers.h"
#include "foundation/streams.h"
#include "fuzz_files.h"
#include "spmodules/voice_modules.h"
#include "structure/design_lists.h"
#include "support/test_host.h"
#include "test_files.h"

namespace {

using namespace sct_test;

// The data folder moved into a temporary one for the test's life.
struct DataFolderHere {
    // The old value is saved before the body overwrites it. The trailing slash is needed where
    // file names are simply appended to the folder.
    DataFolderHere() : Saved(DataFolder) { DataFolder = Dir.Path() + "/"; }
    ~DataFolderHere()
    {
        DataFolder = Saved;
        // Clearing the flag makes the next test start like a run in which nothing was copied.
        sct::SetClipboardWritten(false);
    }
    tlv_test::TempDir Dir;
    std::string Saved;
};

// Looks at the first connection of the input, and gives null when there is none.
TSPBAse* SourceOf(TSPBAse& Module, int16_t Input)
{
    const auto& c = Module.Input(Input).Connections;
    return c.empty() ? nullptr : c.front().Module;
}

TEST(Clipboard, PasteWithoutACopyOfThisRunDoesNothing)
{
    DataFolderHere here;
    Design d;
    d.Add(kGateType).Selected = true;
    const int32_t compiles = d.Master.CompileCounter;
    d.Master.Root().Paste();
    EXPECT_EQ(d.Master.Root().ProcessorCount(), 1);
    EXPECT_EQ(d.Master.CompileCounter, compiles);
}

TEST(Clipboard, PasteIntoTheSameLevelJoinsTheCopiesAsTheOriginals)
{
    DataFolderHere here;
    Design d;
    // The first four ids go to the modules added below, and 11 and 12 are left for the two copies.
    d.Ids = {1, 2, 3, 4, 11, 12};
    TSPList& root = d.Master.Root();
    TSPBAse& a = d.Add(kGateType);
    TSPBAse& b = d.Add(kVoiceCombinerType);
    TSPBAse& c = d.Add(kVoiceReductionType);
    TSPBAse& outside = d.Add(kVoiceCombinerType);
    b.ConnectInput(0, 0, &a);
    c.ConnectInput(0, 0, &b);
    outside.ConnectInput(0, 0, &b);
    b.BoxLeft = 100;
    b.BoxTop = 50;
    // The wiring is a to b, b to c and b to outside. Selecting b and c gives one wire within the
    // selection, one entering it and one leaving it, and paste treats each kind differently.
    b.Selected = c.Selected = true;
    root.CopySelection();
    ASSERT_TRUE(sct::ClipboardWritten());
    root.Paste();

    ASSERT_EQ(root.ProcessorCount(), 6);
    TSPBAse& b2 = root.Processor(4);
    TSPBAse& c2 = root.Processor(5);
    EXPECT_EQ(b2.ProcessorID, 11);
    EXPECT_EQ(c2.ProcessorID, 12);
    EXPECT_EQ(b2.ModuleType, kVoiceCombinerType);
    EXPECT_EQ(SourceOf(c2, 0), &b2) << "the copies are joined as the originals";
    EXPECT_EQ(SourceOf(b2, 0), &a) << "fed from the original's outside source";
    EXPECT_EQ(SourceOf(outside, 0), &b2) << "the outside input moved onto the copy";
    EXPECT_EQ(SourceOf(c, 0), &b) << "the originals keep their joins";
    // The copy is shifted by 6 each way, from (100, 50) to (106, 56), so it does not hide the
    // original.
    EXPECT_EQ(b2.BoxLeft, 106);
    EXPECT_EQ(b2.BoxTop, 56);
    EXPECT_TRUE(b2.Selected && c2.Selected);
    EXPECT_FALSE(b.Selected || c.Selected);
    // The id map and paste mode are working state of a single paste; left behind, they would
    // affect the next read.
    EXPECT_TRUE(root.IDMap.empty());
    EXPECT_FALSE(root.PasteMode);
    EXPECT_TRUE(d.Master.Modified);
}

TEST(Clipboard, PasteIntoANestedLevelRenumbersIdsUsedElsewhereInTheTree)
{
    DataFolderHere here;
    Design d;
    d.Ids = {5, 6, 7};
    TSPList& root = d.Master.Root();
    TSPBAse& a = d.Add(kGateType);
    Nest& n = d.AddNest();
    a.Selected = true;
    root.CopySelection();
    a.Selected = false;
    // The id 5 is offered again although the root's gate holds it. Ending with 9 shows that
    // uniqueness is judged over the whole tree and not within the nested level.
    d.Ids = {5, 9};
    n.NestedLevel().Paste();
    ASSERT_EQ(n.NestedLevel().ProcessorCount(), 1);
    EXPECT_EQ(n.NestedLevel().Processor(0).ProcessorID, 9) << "the nested level had no 5; the repair renumbered it";
    EXPECT_EQ(a.ProcessorID, 5);
}

TEST(Clipboard, AnUnbuiltModuleTypeFailsTheReadNamingItAndLeavesTheLevel)
{
    DataFolderHere here;
    TMemoryStream s;
    s.WriteBuffer(sct::kDesignListVersion, 4);
    // The stream is a version mark, the module count, the records and then the connection count.
    // The first record is good and the second is not, so a reader that attached modules as it went
    // would leave one behind.
    WriteInt32(s, 2);
    Design src;
    TSPBAse& gate = src.Add(kGateType);
    sct::WriteModuleRecord(s, gate);
    gate.ModuleType = 83; // a type no class has
    sct::WriteModuleRecord(s, gate);
    WriteInt32(s, 0);
    const std::string file = here.Dir.File("bad.tmp");
    s.SaveToFile(file);

    Design d;
    d.Add(kTempoType);
    EXPECT_FALSE(d.Master.Root().ReadFromFile(file));
    EXPECT_NE(d.Master.Root().LastError.find("83"), std::string::npos) << d.Master.Root().LastError;
    EXPECT_EQ(d.Master.Root().ProcessorCount(), 1);
}

TEST(Clipboard, DamagedListsFailCleanlyAndLeaveTheLevel)
{
    Design src;
    TSPBAse& a = src.Add(kGateType);
    TSPBAse& b = src.Add(kVoiceCombinerType);
    src.Add(kMidiControllerType);
    b.ConnectInput(0, 0, &a);
    TMemoryStream s;
    s.WriteBuffer(sct::kDesignListVersion, 4);
    sct::WriteModules(s, src.Master.Root(), false);
    sct::WriteConnections(s, src.Master.Root());
    tlv_test::FuzzInChild(s.Bytes(), 58, tlv_test::FuzzRounds(300), [](const std::vector<uint8_t>& bytes) {
        Design d;
        d.Add(kTempoType);
        TMemoryStream in(bytes);
        // A failed read must leave just the tempo module. A read that still succeeds on altered
        // bytes may add at most the three modules that were written, hence the limit of 4.
        if (!d.Master.Root().ReadSelection(in)) return d.Master.Root().ProcessorCount() == 1;
        return d.Master.Root().ProcessorCount() <= 4;
    });
}

} // namespace
