#include <gtest/gtest.h>

#include <filesystem>

#include <sys/wait.h>
#include <unistd.h>

#include "foundation/file_utils.h"
#include "platform/path_lookup.h"
#include "scripted_user_interface.h"
#include "song/song_autosave.h"
#include "support/project_song.h"
#include "test_files.h"

using namespace song_test;

namespace {

struct SongAutosave : ::testing::Test {
    DataFolderScope folders;
    std::string File(const std::string& name) { return folders.home.File(name); }

    // A studio process that autosaves its changed song (titled when songFile is given) the
    // given number of times and dies without its ending, as a kill leaves it.
    void CrashAfterAutosaves(const std::string& songFile, const std::vector<std::string>& titles)
    {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ProjectSong song;
            song.Fill();
            if (!songFile.empty() && !song.seq.WriteProjectFile(songFile, true)) _exit(2);
            song.seq.Untitled = songFile.empty();
            for (const std::string& title : titles) {
                song.seq.SongInfo.Strings[0] = title;
                song.seq.Modified = true;
                if (!song.seq.Autosave(false)) _exit(3);
            }
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 0);
    }
    static size_t FilesIn(const std::string& folder)
    {
        std::error_code e;
        size_t n = 0;
        for (auto it = std::filesystem::directory_iterator(folder, e);
             !e && it != std::filesystem::directory_iterator(); ++it)
            ++n;
        return n;
    }
};

} // namespace

TEST_F(SongAutosave, EachSongWritesItsOwnSlotAndAClosedSongLeavesNothing)
{
    {
        ProjectSong a, b;
        a.seq.Modified = b.seq.Modified = true;
        ASSERT_TRUE(a.seq.Autosave(false));
        ASSERT_TRUE(b.seq.Autosave(false));
        ASSERT_TRUE(a.seq.Autosave(false));
        // Two copies and a note each, the first song's earlier copy kept as its previous one.
        EXPECT_EQ(FilesIn(song::AutosaveFolder()), 5u);
        // Songs that are still open are nobody's left work.
        EXPECT_TRUE(song::FindLeftAutosaves().empty());
        // Saved, a song's work is in its file: the slot goes.
        ASSERT_TRUE(a.seq.WriteProjectFile(File("a.cmc"), true));
        a.seq.Modified = false;
        EXPECT_EQ(FilesIn(song::AutosaveFolder()), 2u);
        // Unchanged, there is nothing to autosave.
        EXPECT_TRUE(a.seq.Autosave(false));
        EXPECT_EQ(FilesIn(song::AutosaveFolder()), 2u);
    }
    EXPECT_EQ(FilesIn(song::AutosaveFolder()), 0u);
}

TEST_F(SongAutosave, WorkLeftByAKilledStudioIsOfferedAndRestoredIntoTheSongsOwnFile)
{
    const std::string tune = File("Tune.cmc");
    CrashAfterAutosaves(tune, {"First take", "Second take"});
    CrashAfterAutosaves("", {"Sketch"});
    const std::vector<song::LeftAutosave> left = song::FindLeftAutosaves();
    ASSERT_EQ(left.size(), 2u);
    EXPECT_GE(left[0].Time, left[1].Time);
    const song::LeftAutosave& titled = left[0].SongFile == tune ? left[0] : left[1];
    EXPECT_FALSE(titled.Previous.empty());

    // The newest first; a declined one goes, the restored one stops the offer.
    ProjectSong song;
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("Restore unsaved work from ", mrNo, mtConfirmation)
        .ExpectMessage("Restore unsaved work from ", mrYes, mtConfirmation);
    EXPECT_TRUE(song::OfferLeftAutosaves(song.seq));
    EXPECT_TRUE(ui.AllAnswered());
    // The restored work is the open song's slot now: nobody's left work, yet still on disk.
    EXPECT_TRUE(song::FindLeftAutosaves().empty());
    EXPECT_GE(FilesIn(song::AutosaveFolder()), 2u);
    EXPECT_TRUE(song.seq.Modified);
    // Whichever came second was restored, as it was at the kill, under its own name.
    if (song.seq.Untitled) {
        EXPECT_EQ(song.seq.SongInfo.Strings[0], "Sketch");
        // The name the untitled song had, still without a file of its own.
        EXPECT_EQ(song.seq.FileName.rfind("Untitled", 0), 0u) << song.seq.FileName;
    } else {
        EXPECT_EQ(song.seq.SongInfo.Strings[0], "Second take");
        EXPECT_EQ(song.seq.FileName, tune);
    }
    EXPECT_EQ(song.seq.Tracks().Count(), 2);
}

// A session that ends while the question is open closes it with its cancel answer, No: that is
// no answer, so the work stays for the next start; a No the user gives lets it go.
TEST_F(SongAutosave, AQuestionClosedByTheSessionsEndKeepsTheWork)
{
    CrashAfterAutosaves("", {"Late take"});
    for (const bool end : {true, false}) {
        SCOPED_TRACE(end ? "the session ends" : "the user says No");
        const auto sessionEnding = [end] { return end; };
        ProjectSong song;
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectMessage("Restore unsaved work from ", mrNo, mtConfirmation);
        EXPECT_FALSE(song::OfferLeftAutosaves(song.seq, sessionEnding));
        EXPECT_TRUE(ui.AllAnswered());
        EXPECT_EQ(song::FindLeftAutosaves().size(), end ? 1u : 0u);
    }
}

TEST_F(SongAutosave, ADamagedNewestCopyFallsBackToThePreviousAndAGoneSongStartsClean)
{
    CrashAfterAutosaves("", {"Older", "Newer"});
    std::vector<song::LeftAutosave> left = song::FindLeftAutosaves();
    ASSERT_EQ(left.size(), 1u);
    tlv_test::WriteFileText(left[0].Copy, "torn");
    ProjectSong song;
    {
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectMessage("invalid", mrOk);
        ASSERT_TRUE(song::RestoreAutosave(song.seq, left[0]));
    }
    EXPECT_EQ(song.seq.SongInfo.Strings[0], "Older");
    EXPECT_TRUE(song.seq.Untitled);
    // Nothing left: no question at all.
    tlv_test::ScriptedUserInterface ui;
    EXPECT_FALSE(song::OfferLeftAutosaves(song.seq));
    EXPECT_TRUE(ui.Prompts().empty());
}

// A kill between the copy and its note leaves a copy without a note: still the work, offered
// as an untitled song.
TEST_F(SongAutosave, ACopyWhoseNoteWasNeverWrittenIsStillOffered)
{
    CrashAfterAutosaves("", {"Only take"});
    for (const auto& entry : std::filesystem::directory_iterator(song::AutosaveFolder()))
        if (entry.path().extension() == ".txt") std::filesystem::remove(entry.path());
    const std::vector<song::LeftAutosave> left = song::FindLeftAutosaves();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(left[0].Untitled);
    ProjectSong song;
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("Restore unsaved work from ", mrYes, mtConfirmation);
    EXPECT_TRUE(song::OfferLeftAutosaves(song.seq));
    EXPECT_TRUE(ui.AllAnswered());
    EXPECT_EQ(song.seq.SongInfo.Strings[0], "Only take");
    // Saved, the work is in its file and the slot goes.
    ASSERT_TRUE(song.seq.WriteProjectFile(File("only.cmc"), true));
    EXPECT_EQ(FilesIn(song::AutosaveFolder()), 0u);
}

// Restored, then killed again before the first autosave of the new session: the work is still
// offered, and once more after that.
TEST_F(SongAutosave, AKillAfterTheRestoreAndBeforeTheFirstAutosaveKeepsTheWork)
{
    CrashAfterAutosaves(File("Tune.cmc"), {"Kept take"});
    for (int crash = 0; crash < 2; ++crash) {
        SCOPED_TRACE(crash);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ProjectSong song;
            tlv_test::ScriptedUserInterface ui;
            ui.ExpectMessage("Restore unsaved work from ", mrYes, mtConfirmation);
            _exit(song::OfferLeftAutosaves(song.seq) && song.seq.SongInfo.Strings[0] == "Kept take" ? 0 : 4);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 0);
        const std::vector<song::LeftAutosave> left = song::FindLeftAutosaves();
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(left[0].SongFile, File("Tune.cmc"));
    }
    // A No lets it go.
    ProjectSong song;
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("Restore unsaved work from ", mrNo, mtConfirmation);
    EXPECT_FALSE(song::OfferLeftAutosaves(song.seq));
    EXPECT_EQ(FilesIn(song::AutosaveFolder()), 0u);
}

// A slot whose studio still runs is never offered, even where no lock could tell (its process
// id does); one of a process that is gone is.
TEST_F(SongAutosave, ASlotOfAStudioThatStillRunsIsNotLeftWork)
{
    ASSERT_TRUE(fnd::ForceFolders(song::AutosaveFolder()));
    const auto slot = [](const std::string& tag) {
        tlv_test::WriteFileText(song::AutosaveFolder() + "Song " + tag + ".cmc", "copy");
        tlv_test::WriteFileText(song::AutosaveFolder() + "Song " + tag + ".txt", "Tolvane autosave\n\n");
    };
    slot(std::to_string(getppid()) + "-1-1");
    EXPECT_TRUE(song::FindLeftAutosaves().empty());
    const pid_t gone = fork();
    ASSERT_GE(gone, 0);
    if (gone == 0) _exit(0);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    slot(std::to_string(gone) + "-1-1");
    const std::vector<song::LeftAutosave> left = song::FindLeftAutosaves();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].Tag, std::to_string(gone) + "-1-1");
    EXPECT_TRUE(left[0].SongFile.empty());
    song::DiscardAutosave(left[0]);

    // Killed but not reaped yet: it still answers kill(), yet it is gone.
    const pid_t killed = fork();
    ASSERT_GE(killed, 0);
    if (killed == 0) _exit(0);
    siginfo_t info{};
    ASSERT_EQ(waitid(P_PID, id_t(killed), &info, WEXITED | WNOWAIT), 0);
    slot(std::to_string(killed) + "-1-1");
    EXPECT_EQ(song::FindLeftAutosaves().size(), 1u);
    ASSERT_EQ(waitpid(killed, nullptr, 0), killed);
}
