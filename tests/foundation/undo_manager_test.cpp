/*
 * Checks the undo history: steps made by the manager, filled by the caller and then added, with
 * data in memory or temporary files. Undo and Redo move Current through the list and call the
 * step's procedure with a direction flag. The tests compare the folder's contents with the steps
 * still held, since a step's files must go when it is trimmed, discarded or cleared.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "foundation/undo_manager.h"
#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "scripted_user_interface.h"
#include "file_size_limit.h"
#include "test_files.h"

using namespace tlv_test;

namespace {

// Lists bare names in this folder alone, without descending. A set makes the comparison
// independent of directory order.
std::set<std::string> FilesIn(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

// A step can name six files, three per direction. Empty names are skipped, so a step without files
// gives an empty set.
std::set<std::string> StepFiles(const TundoRedo& s)
{
    std::set<std::string> names;
    for (const std::string& n : {s.UndoFileName, s.RedoFileName, s.UndoFileNames[0], s.UndoFileNames[1],
                                 s.RedoFileNames[0], s.RedoFileNames[1]})
        if (!n.empty()) names.insert(std::filesystem::path(n).filename().string());
    return names;
}

// The folder is declared before the manager, so it is destroyed after it and still exists while
// the manager removes its files.
struct UndoFixture : ::testing::Test {
    TempDir dir;
    TUndoManager undo;
    std::vector<std::pair<int32_t, bool>> calls; // step value, direction

    UndoFixture() { undo.SetFolder(dir.Path()); }

    // A file step whose streams hold its number; the procedure records what it read.
    void Add(int32_t value, bool memory = false)
    {
        // Captures the fixture to log into calls, so the manager must not run the procedure after
        // the fixture is gone. ReadBuffer needs the stream back at position 0, or it would throw
        // or read a wrong number.
        auto proc = [this](TundoRedo& step, bool isUndo) {
            int32_t v = 0;
            (isUndo ? step.UndoStream : step.RedoStream)->ReadBuffer(&v, 4);
            calls.push_back({v, isUndo});
        };
        auto step = memory ? undo.BeginMemStep("step " + std::to_string(value), 1, proc, nullptr)
                           : undo.BeginStep("step " + std::to_string(value), 1, proc, nullptr);
        step->UndoStream->WriteBuffer(&value, 4);
        step->RedoStream->WriteBuffer(&value, 4);
        // The step is moved into the manager, so the local pointer must not be used afterwards.
        undo.AddStep(std::move(step));
    }
};

TEST_F(UndoFixture, EmptyHistoryAndLastStepRefuse)
{
    EXPECT_FALSE(undo.Undo());
    EXPECT_FALSE(undo.Redo());
    Add(1);
    EXPECT_FALSE(undo.Redo());
    EXPECT_TRUE(undo.Undo());
    EXPECT_FALSE(undo.Undo());
    EXPECT_TRUE(undo.Redo());
    EXPECT_EQ(calls, (std::vector<std::pair<int32_t, bool>>{{1, true}, {1, false}}));
}

TEST_F(UndoFixture, FileAndMemoryStepsGiveTheirDataBackAtPositionZeroEachTime)
{
    for (bool memory : {false, true}) {
        SCOPED_TRACE(memory ? "memory" : "file");
        undo.Clear();
        calls.clear();
        Add(7, memory);
        Add(8, memory);
        // The second round fails if a stream is not rewound after its first use.
        for (int round = 0; round < 2; ++round) {
            ASSERT_TRUE(undo.Undo());
            ASSERT_TRUE(undo.Undo());
            ASSERT_TRUE(undo.Redo());
            ASSERT_TRUE(undo.Redo());
        }
        EXPECT_EQ(calls,
                  (std::vector<std::pair<int32_t, bool>>{
                      {8, true}, {7, true}, {7, false}, {8, false}, {8, true}, {7, true}, {7, false}, {8, false}}));
        if (memory) {
            EXPECT_TRUE(FilesIn(dir.Path()).empty());
        }
    }
}

// The default limit is 64, so adding a 65th step removes the oldest. The remaining steps shift
// down by one, so Current stays at 63 and still points at the newest.
TEST_F(UndoFixture, TrimmingToTheLimitDropsTheOldestStepAndItsFiles)
{
    for (int32_t i = 1; i <= 64; ++i)
        Add(i);
    const std::set<std::string> oldest = StepFiles(*undo.Items(0));
    ASSERT_EQ(oldest.size(), 6u);
    Add(65);
    EXPECT_EQ(undo.Count(), 64);
    EXPECT_EQ(undo.Current, 63);
    EXPECT_EQ(undo.Items(0)->Caption, "step 2");
    EXPECT_EQ(undo.Items(undo.Current)->Caption, "step 65");
    const std::set<std::string> left = FilesIn(dir.Path());
    // Each file step keeps six files, so a single file left behind by the trimmed step would
    // change this total.
    EXPECT_EQ(left.size(), 64u * 6u);
    for (const std::string& f : oldest)
        EXPECT_FALSE(left.count(f)) << f;
    // Undo still takes back the newest step.
    ASSERT_TRUE(undo.Undo());
    EXPECT_EQ(calls.back().first, 65);
}

TEST_F(UndoFixture, ALowerLimitTrimsAtOnce)
{
    for (int32_t i = 1; i <= 5; ++i)
        Add(i);
    undo.SetLimit(2);
    EXPECT_EQ(undo.Count(), 2);
    EXPECT_EQ(undo.Current, 1);
    EXPECT_EQ(undo.Items(0)->Caption, "step 4");
    EXPECT_EQ(FilesIn(dir.Path()).size(), 2u * 6u);
}

// Discarding happens in BeginStep, before the edit is known to succeed: after two undos the count
// falls from 3 to 1 at once. The new step is destroyed without being added, and its files go with
// it.
TEST_F(UndoFixture, BeginningAStepDiscardsRedoStepsEvenWhenTheStepIsDropped)
{
    Add(1);
    Add(2);
    Add(3);
    ASSERT_TRUE(undo.Undo());
    ASSERT_TRUE(undo.Undo());
    const std::set<std::string> kept = StepFiles(*undo.Items(0));
    {
        auto dropped = undo.BeginStep(
            "failed edit", 1, [](TundoRedo&, bool) {}, nullptr);
        EXPECT_EQ(undo.Count(), 1);
        EXPECT_FALSE(undo.CanRedo());
    }
    EXPECT_EQ(undo.Current, 0);
    EXPECT_EQ(FilesIn(dir.Path()), kept);
}

TEST_F(UndoFixture, CaptionsAreTrimmedAndBlankOnesUntitled)
{
    struct Case {
        const char* given;
        const char* shown;
    };
    const Case cases[] = {{"  Cut  ", "Cut"}, {"   ", "Untitled"}, {"", "Untitled"}, {"Paste", "Paste"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        // No step is added here, so the caption is already settled when the step is created.
        EXPECT_EQ(undo.BeginMemStep(c.given, 0, nullptr, nullptr)->Caption, c.shown);
    }
}

TEST_F(UndoFixture, ClearLeavesNoFile)
{
    Add(1);
    Add(2, true);
    Add(3);
    ASSERT_TRUE(undo.Undo());
    undo.Clear();
    EXPECT_EQ(undo.Count(), 0);
    EXPECT_EQ(undo.Current, -1);
    EXPECT_TRUE(FilesIn(dir.Path()).empty());
}

// Undo refuses and leaves Current at 0, so a step without a procedure also blocks the way to any
// step before it.
TEST_F(UndoFixture, AStepWithoutProcedureIsNeverApplied)
{
    undo.AddStep(undo.BeginMemStep("x", 0, nullptr, nullptr));
    EXPECT_FALSE(undo.Undo());
    EXPECT_EQ(undo.Current, 0);
}

TEST(UndoManager, WithoutAFolderAFileStepUsesTheDataFoldersUndoFolder)
{
    TempDir data;
    // DataFolder is a global, so it is saved and put back for later tests. The folder path needs
    // its trailing slash.
    const std::string saved = DataFolder;
    DataFolder = data.Path() + "/";
    {
        TUndoManager undo;
        auto step = undo.BeginStep("s", 0, nullptr, nullptr);
        // All six files exist as soon as the step begins, before anything is written.
        EXPECT_EQ(FilesIn(data.Path() + "/Work/UndoRedo"),
                  (std::set<std::string>{"tempUndo1.tmp", "tempUndo2.tmp", "tempUndo3.tmp", "tempRedo1.tmp",
                                         "tempRedo2.tmp", "tempRedo3.tmp"}));
        undo.AddStep(std::move(step));
    }
    // The manager's scope has ended, so its destructor must have removed the files.
    EXPECT_TRUE(FilesIn(data.Path() + "/Work/UndoRedo").empty());
    DataFolder = saved;
}

} // namespace

// A folder that takes no more (a full disk, a file-size limit) keeps the edit: only its way
// back goes, with the history that cannot be replayed across it, and the user is told.
TEST_F(UndoFixture, AStepThatCannotBeWrittenTurnsUndoOffAndLeavesNoFile)
{
    Add(1);
    ScriptedUserInterface ui;
    // The expected message is scripted before the failing step, and AllAnswered later confirms
    // that it was shown.
    ui.ExpectMessage("Undo is off: " + fnd::IncludeSlash(dir.Path()) + " is full (", mrOk, mtError);
    {
        // The limit is confined to this block so that the later step can write again. A 64 KiB
        // snapshot against 1024 bytes makes the write fail.
        const FileSizeLimit limit(1024);
        auto step = undo.BeginStep("big", 1, [](TundoRedo&, bool) {}, nullptr);
        const std::vector<uint8_t> snapshot(64 * 1024, 7);
        step->UndoStream->WriteBuffer(snapshot.data(), int64_t(snapshot.size()));
        undo.AddStep(std::move(step));
    }
    EXPECT_TRUE(ui.AllAnswered());
    // Step 1 goes too: its data predates an edit that cannot be undone, so replaying it would act
    // on the wrong state.
    EXPECT_FALSE(undo.CanUndo());
    EXPECT_TRUE(FilesIn(dir.Path()).empty());
    // With room again, undo works as before.
    Add(2);
    ASSERT_TRUE(undo.Undo());
    EXPECT_EQ(calls.back().first, 2);
}
