#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "foundation/audio_folder.h"
#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/system_utils.h"
#include "platform/path_lookup.h"
#include "platform/registry_store.h"
#include "platform/xdg_folders.h"
#include "support/data_folder_fixture.h"
#include "test_files.h"

namespace {

struct AudioFolderTest : fnd_test::DataFolderTest {
    void TearDown() override
    {
        ReleaseAudioPathMutex();
        DataFolderTest::TearDown();
    }
    bool Exists(const std::string& p)
    {
        struct stat st {};
        return stat(p.c_str(), &st) == 0;
    }
};

// Takes and streamed files that songs use live in the data folder; only the temporary files go
// to the cache, which a clean-up may empty.
TEST_F(AudioFolderTest, DefaultsBelowTheDataFolderWithItsTempFilesInTheCacheAndIsStored)
{
    InitAudioPaths();
    const std::string audio = DataFolder + "Work/Wave/";
    const std::string temp = plat::XdgCacheHome() + "/tolvane/Wave/temp/";
    EXPECT_EQ(temp.rfind(home.File(""), 0), 0u);
    EXPECT_EQ(AudioFolder, audio);
    EXPECT_EQ(AudioTempFolder, temp);
    EXPECT_EQ(OfflineFolder, audio + "offline/");
    EXPECT_EQ(ClipboardAudioFile, audio + "clipbfile.wav");
    EXPECT_TRUE(plat::FolderExists(AudioTempFolder));
    EXPECT_TRUE(plat::FolderExists(OfflineFolder));
    EXPECT_EQ(plat::RegistryStore::ReadString(plat::kQuillmarkKey, "AudioPath"), audio);

    ASSERT_TRUE(fnd::ForceFolders(home.File("big")));
    SetAudioFolder(home.File("big"));
    EXPECT_EQ(AudioFolder, home.File("big/"));
    EXPECT_EQ(AudioTempFolder, home.File("big/temp/"));
    EXPECT_TRUE(plat::FolderExists(home.File("big/temp")));
}

// A folder stored by an earlier start that defaulted to the cache moves to the data folder; a
// folder the user chose, inside the cache or not, stays.
TEST_F(AudioFolderTest, TheOldCacheDefaultGivesWayToTheDataFolder)
{
    const std::string oldDefault = plat::XdgCacheHome() + "/tolvane/Wave/";
    const std::string chosen = plat::XdgCacheHome() + "/tolvane/Mine/";
    struct Case {
        std::string stored, expected;
    };
    const Case cases[] = {{oldDefault, DataFolder + "Work/Wave/"}, {chosen, chosen}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        ASSERT_TRUE(fnd::ForceFolders(c.stored));
        plat::RegistryStore::WriteString(plat::kQuillmarkKey, "AudioPath", c.stored);
        InitAudioPaths();
        EXPECT_EQ(AudioFolder, c.expected);
        EXPECT_EQ(plat::RegistryStore::ReadString(plat::kQuillmarkKey, "AudioPath"), c.expected);
    }
}

TEST_F(AudioFolderTest, TempFolderIsEmptiedOnlyByTheLastUser)
{
    InitAudioPaths();
    const std::string take = AudioTempFolder + "take1.wav";
    int toChild[2], toParent[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(toParent), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        // The other studio: starts first, ends when told.
        CleanAudioTempFolder(true);
        char c = 'r';
        (void)!write(toParent[1], &c, 1);
        (void)!read(toChild[0], &c, 1);
        CleanAudioTempFolder(false);
        _exit(0);
    }
    char c;
    ASSERT_EQ(read(toParent[0], &c, 1), 1);
    tlv_test::WriteFileText(take, "audio");
    ASSERT_TRUE(fnd::ForceFolders(AudioTempFolder + "keep"));

    EXPECT_TRUE(IsAudioPathInUse());
    ReleaseAudioPathMutex();
    CleanAudioTempFolder(true); // the folder is in use: nothing goes
    EXPECT_TRUE(Exists(take));
    CleanAudioTempFolder(false); // still in use by the other one
    EXPECT_TRUE(Exists(take));

    CleanAudioTempFolder(true); // joins again, as a second instance would
    (void)!write(toChild[1], &c, 1);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(Exists(take)); // the other one was not the last
    CleanAudioTempFolder(false);
    EXPECT_FALSE(Exists(take));
    EXPECT_TRUE(plat::FolderExists(AudioTempFolder + "keep"));
}

TEST_F(AudioFolderTest, AloneAtStartTheTempFolderIsEmptiedButForMarkedWork)
{
    InitAudioPaths();
    tlv_test::WriteFileText(AudioTempFolder + "old.tmp", "x");
    // Unsaved edits a killed editor left, with their mark, and a mark's look-alike.
    const std::string work = AudioTempFolder + "tmp_take1.wav";
    tlv_test::WriteFileText(work, "audio");
    tlv_test::WriteFileText(work + kEditedWorkMark, "mark");
    tlv_test::WriteFileText(AudioTempFolder + "tmp_take2.wav", "audio");
    tlv_test::WriteFileText(AudioTempFolder + "tmp_take2.wav.edited.old", "x");
    CleanAudioTempFolder(true);
    EXPECT_FALSE(Exists(AudioTempFolder + "old.tmp"));
    EXPECT_TRUE(Exists(work));
    EXPECT_TRUE(Exists(work + kEditedWorkMark));
    EXPECT_FALSE(Exists(AudioTempFolder + "tmp_take2.wav"));
    EXPECT_FALSE(Exists(AudioTempFolder + "tmp_take2.wav.edited.old"));
    EXPECT_TRUE(IsAudioPathInUse());
    CleanAudioTempFolder(false);
    EXPECT_TRUE(Exists(work)) << "the end of a run keeps the work too";
}

} // namespace
