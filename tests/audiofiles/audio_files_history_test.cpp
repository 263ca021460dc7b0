/*
 * Exercises the list of recently used files and folders, both in memory and through the text file
 * that holds one path per line. Newest entries come first, and the list is cut at 23. Menus are
 * built from the list but leave out paths that no longer exist, without removing them from the
 * list or its file.
 */
#include "audiofiles/audio_files_history.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "test_files.h"

using namespace tlv_test;

namespace {

struct History : ::testing::Test {
    TempDir dir;
    // Declared after the folder because its path is made from it; members are initialised in order
    // of declaration.
    std::string list = dir.File("history.txt");
    // A file that exists, named n.wav.
    std::string Existing(int n)
    {
        const std::string path = dir.File(std::to_string(n) + ".wav");
        WriteFileText(path, "x");
        return path;
    }
};

TEST_F(History, TheTwentyFourthEntryDropsTheOldest)
{
    // Each call goes through the list file, so the limit is tested across 24 separate updates.
    // 0.wav is the one that falls out.
    for (int i = 0; i < 24; ++i)
        AddFileToHistory(Existing(i), list);
    TAudioFilesHistory h;
    h.LoadFromFile(list);
    ASSERT_EQ(h.xFiles.size(), 23u);
    EXPECT_EQ(h.xFiles.front(), dir.File("23.wav"));
    EXPECT_EQ(h.xFiles.back(), dir.File("1.wav"));
}

TEST_F(History, ReAddingMovesToTheTopAndCaseCounts)
{
    TAudioFilesHistory h;
    for (int i = 0; i < 4; ++i)
        h.AddItem(Existing(i));
    // The order 3, 2, 1, 0 becomes 1, 3, 2, 0.
    h.AddItem(dir.File("1.wav"));
    EXPECT_EQ(h.xFiles,
              (std::vector<std::string>{dir.File("1.wav"), dir.File("3.wav"), dir.File("2.wav"), dir.File("0.wav")}));
    h.AddItem(dir.File("2.WAV"));
    EXPECT_EQ(h.xFiles.size(), 5u) << "another letter case is another file here";
    EXPECT_EQ(h.xFiles.front(), dir.File("2.WAV"));
}

TEST_F(History, MissingFilesAreHiddenNotForgotten)
{
    TAudioFilesHistory h;
    for (int i = 0; i < 3; ++i)
        h.AddItem(Existing(i));
    ASSERT_TRUE(h.SaveToFile(list));
    std::filesystem::remove(dir.File("2.wav"));
    h.LoadFromFile(list);
    const auto menu = h.BuildMenu();
    ASSERT_EQ(menu.size(), 2u);
    EXPECT_EQ(menu[0].Caption, dir.File("1.wav"));
    // The tag is the entry's place in the full list, not in the menu: the hidden 2.wav still holds
    // place 0.
    EXPECT_EQ(menu[0].Tag, 1);
    EXPECT_EQ(menu[0].Hint, "Re-open 1.wav");
    EXPECT_EQ(h.xFiles.size(), 3u);

    for (int i = 0; i < 2; ++i)
        std::filesystem::remove(dir.File(std::to_string(i) + ".wav"));
    EXPECT_TRUE(h.BuildMenu().empty());
    // The three paths are equally long and each ends in a newline, so this size means that
    // building a menu did not rewrite the file.
    EXPECT_EQ(ReadFileText(list).size(), 3 * (dir.File("0.wav").size() + 1));
}

TEST_F(History, FolderModeCaptionsAreWholePaths)
{
    const std::string folder = dir.File("takes/");
    std::filesystem::create_directories(folder);
    AddFolderToHistory(folder, list);
    AddFolderToHistory(dir.File("gone/"), list);
    const auto folders = FillFolderHistoryMenu(list);
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(folders[0].Caption, folder);
    EXPECT_EQ(folders[0].Hint, folder);

    const std::string files = dir.File("files.txt");
    AddFileToHistory(Existing(5), files);
    const auto items = FillFileHistoryMenu(files);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].Caption, "5.wav");
    EXPECT_EQ(items[0].Hint, dir.File("5.wav"));
}

TEST_F(History, DamagedOrUnwritableFilesLoseNothing)
{
    // An overlong line, blank lines and a carriage return surround one good path, which must come
    // out first and trimmed. The next 22 lines fill the list up to its limit.
    std::string junk(100000, 'a');
    junk += "\n\n" + dir.File("1.wav") + "\r\n";
    for (int i = 0; i < 100; ++i)
        junk += "line" + std::to_string(i) + "\n";
    WriteFileText(list, junk);
    TAudioFilesHistory h;
    h.LoadFromFile(list);
    ASSERT_EQ(h.xFiles.size(), 23u);
    EXPECT_EQ(h.xFiles[0], dir.File("1.wav"));

    h.LoadFromFile(dir.File("none.txt"));
    // Loading from a missing file empties the list instead of keeping the old entries.
    EXPECT_TRUE(h.xFiles.empty());
    EXPECT_FALSE(h.SaveToFile(dir.File("no/folder/h.txt")));

    int changes = 0;
    h.SetOnChange([&] { ++changes; });
    h.Changed();
    EXPECT_EQ(changes, 1);
}

} // namespace
