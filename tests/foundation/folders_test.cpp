/*
 * Exercises how the data folder is found, asked for, created and remembered, and what is built on
 * it: the folder tree, the search path lists and the lookup of shipped files. Tests that expect
 * prompts queue the replies on a scripted user interface before the call that shows them.
 * InitDataFolder fills the globals DataFolder and ConfigFolder, which the path functions,
 * CreateFolderTree and TPaths then read, so it has to run before them. FinalizeDataFolder empties
 * that state again, which keeps one test's folder out of the next.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/paths.h"
#include "foundation/system_utils.h"
#include "platform/path_lookup.h"
#include "platform/registry_store.h"
#include "scripted_user_interface.h"
#include "test_files.h"

namespace {

// A user whose home, XDG folders and registry store are all in a fresh folder.
struct FoldersTest : testing::Test {
    tlv_test::FakeHome home;
    tlv_test::ScriptedUserInterface ui;
    // Initialised from home, so it must stay declared after it. The final "/" is the form
    // DataFolder has once it is set.
    std::string data = home.File("studio") + "/";

    // A failed ASSERT leaves only this helper, not the test that called it; the test then goes on
    // without InitDataFolder having run.
    void UseDataFolder()
    {
        ASSERT_TRUE(fnd::ForceFolders(data));
        ASSERT_TRUE(plat::RegistryStore::WriteString(plat::kQuillmarkKey, "Path", home.File("studio")));
        InitDataFolder();
    }
    // A data folder stored by an earlier start that is not there any more.
    void StoreMovedFolder()
    {
        // The folder is named but never created. A stored value that names a missing folder leads
        // to a question, while no stored value at all counts as a first start and asks nothing.
        ASSERT_TRUE(plat::RegistryStore::WriteString(plat::kQuillmarkKey, "Path", home.File("moved") + "/"));
    }
    // Runs even when an ASSERT ended the test early, so the next test still starts with an empty
    // DataFolder.
    void TearDown() override { FinalizeDataFolder(); }
};

TEST_F(FoldersTest, StoredDataFolderGetsItsSlashAndTheStoreKeepsItsValue)
{
    UseDataFolder();
    EXPECT_EQ(DataFolder, data);
    EXPECT_EQ(ConfigFolder, data + "system/");
    EXPECT_TRUE(plat::FolderExists(data + "system/Config"));
    EXPECT_TRUE(plat::FolderExists(data + "SynthConfig"));
    EXPECT_EQ(VSTFXHistoryFile, data + "SynthConfig/vstFXHistory.txt");
    // The slash is added in memory only: the store still reads ".../studio" while DataFolder is
    // ".../studio/".
    EXPECT_EQ(plat::RegistryStore::ReadString(plat::kQuillmarkKey, "Path"), home.File("studio"));
}

TEST_F(FoldersTest, AMovedDataFolderIsAskedForAndKept)
{
    StoreMovedFolder();
    const std::string chosen = home.File("chosen");
    ui.ExpectMessage("Quillmark directory not found.", mrOk, mtInformation).ExpectFolder(true, chosen);
    InitDataFolder();
    EXPECT_EQ(DataFolder, chosen + "/");
    EXPECT_TRUE(plat::FolderExists(chosen + "/system/Config"));
    // Unlike a stored folder that is still there, a newly chosen one is written to the store, with
    // its final slash.
    EXPECT_EQ(plat::RegistryStore::ReadString(plat::kQuillmarkKey, "Path"), chosen + "/");
    InitDataFolder(); // only the first call does anything
}

// Cancel (the user's, or an end request closing the chooser) takes the proposal and says so
// in one line; the chooser is not shown again.
TEST_F(FoldersTest, ACancelledChooserTakesTheProposal)
{
    StoreMovedFolder();
    const std::string proposal = fnd::ProposedDataFolder();
    ui.ExpectMessage("Quillmark directory not found.", mrOk, mtInformation)
        .ExpectFolder(false)
        .ExpectMessage("No directory was chosen: the Quillmark directory is " + proposal + " .", mrOk, mtInformation);
    InitDataFolder();
    EXPECT_EQ(DataFolder, proposal);
    EXPECT_TRUE(plat::FolderExists(proposal + "system/Config"));
    EXPECT_EQ(plat::RegistryStore::ReadString(plat::kQuillmarkKey, "Path"), proposal);
}

// Before the data folder is known nothing below it has a path: never one under "/" or the
// working folder.
TEST_F(FoldersTest, AnUnsetDataFolderNamesNoPath)
{
    // Holds only if the test before it finalized its folder; state left over in the globals shows
    // up here first.
    ASSERT_TRUE(DataFolder.empty());
    // The empty relative path is the case that would name the data folder itself; it too must give
    // an empty string, not "/" or "system/".
    for (const char* relative : {"", "data/", "Work/Wave", "FXPlugFilesInfo"}) {
        SCOPED_TRACE(relative);
        EXPECT_EQ(fnd::DataPath(relative), "");
        EXPECT_EQ(fnd::ConfigPath(relative), "");
    }
    // The same two functions must answer once the folder is set, which shows that the empty
    // results came from the unset folder and not from the arguments.
    UseDataFolder();
    EXPECT_EQ(fnd::DataPath("Work"), data + "Work");
    EXPECT_EQ(fnd::ConfigPath("Config"), data + "system/Config");
}

TEST_F(FoldersTest, WithNobodyToAskTheFolderGoesUnderTheDataHome)
{
    StoreMovedFolder();
    plat::HeadlessUserInterface headless;
    // The headless interface stands in for the script during this one call. The earlier one is
    // kept and put back, because headless is a local that ends with the test.
    plat::UserInterface* old = plat::InstallUserInterface(&headless);
    InitDataFolder();
    plat::InstallUserInterface(old);
    // rfind with position 0 can match only at the very start, so this is a "starts with" check;
    // the exact folder name below the data home is left open.
    EXPECT_EQ(DataFolder.rfind(home.File("data") + "/", 0), 0u);
    EXPECT_TRUE(plat::FolderExists(DataFolder));
}

// Every path below Root.
std::vector<std::string> Tree(const std::string& Root)
{
    std::vector<std::string> all;
    for (const auto& e : std::filesystem::recursive_directory_iterator(Root))
        all.push_back(e.path().string());
    // Directory iteration has no defined order; without the sort, two snapshots of an unchanged
    // tree could compare as different.
    std::sort(all.begin(), all.end());
    return all;
}

// A plug-in in another program: the stored folder or the proposal, with nothing asked, stored
// or created.
TEST_F(FoldersTest, QuietlyTheFolderIsNamedAndNothingIsWritten)
{
    for (bool stored : {true, false}) {
        SCOPED_TRACE(stored);
        // Each round has a home of its own, so the folder stored in the first round is not seen in
        // the second, which must fall back to the proposal.
        tlv_test::FakeHome own;
        if (stored) {
            ASSERT_TRUE(fnd::ForceFolders(own.File("studio")));
            ASSERT_TRUE(plat::RegistryStore::WriteString(plat::kQuillmarkKey, "Path", own.File("studio")));
        }
        // Taken after the setup, so a difference can come only from InitDataFolderQuietly. It
        // compares paths, not file contents: a created file or folder shows, a rewritten file does
        // not.
        const auto before = Tree(own.Path());
        InitDataFolderQuietly();
        EXPECT_EQ(DataFolder, stored ? own.File("studio") + "/" : fnd::ProposedDataFolder());
        EXPECT_EQ(ConfigFolder, DataFolder + "system/");
        EXPECT_EQ(Tree(own.Path()), before);
        // TearDown runs once, after both rounds. The folder has to be dropped here or the second
        // round would start with the first one's DataFolder still set.
        FinalizeDataFolder();
    }
}

TEST_F(FoldersTest, FolderTreeIsCreatedAndExistingCaseIsReused)
{
    UseDataFolder();
    // Made before CreateFolderTree, so the tree finds "WAVES" where it would otherwise make
    // "Waves".
    ASSERT_TRUE(fnd::ForceFolders(data + "WAVES"));
    CreateFolderTree();
    for (const char* sub : {"Images/BackGround", "Synth/Designs/Instr/Physical Models", "SeqPresets/SeqTheme",
                            "SamplerBanks", "Work", "Templates"})
        EXPECT_TRUE(plat::FolderExists(data + sub)) << sub;
    EXPECT_TRUE(plat::FolderExists(data + "WAVES/Drums/Kick"));
    // On a case-sensitive file system "Waves" would be a second folder beside "WAVES", with the
    // user's files split between them.
    EXPECT_FALSE(plat::FolderExists(data + "Waves"));
    EXPECT_EQ(SamplerBanksFolder, data + "SamplerBanks");
    // The global carries the spelling found on disk; the usual spelling would name a folder that
    // does not exist.
    EXPECT_EQ(WavesFolder, data + "WAVES");
}

TEST_F(FoldersTest, SearchPathsLoadDropMissingFoldersAndSave)
{
    UseDataFolder();
    const std::string a = home.File("vstA"), b = home.File("vstB");
    fnd::ForceFolders(a);
    fnd::ForceFolders(b);
    // Stored files spell the folder in capitals.
    fnd::ForceFolders(ConfigFolder + "CONFIG");
    // InitDataFolder made an empty "Config". It has to go so that "CONFIG" is the only match left;
    // rmdir removes it only while it is empty.
    rmdir((ConfigFolder + "Config").c_str());
    // The middle entry was never created. Loading must drop it and keep the other two in file
    // order.
    tlv_test::WriteFileText(ConfigFolder + "CONFIG/envVstPath.pth",
                            a + "\r\n" + home.File("gone") + "\r\n" + b + "\r\n");
    EXPECT_EQ(TPaths::PathFileName(2), ConfigFolder + "CONFIG/envVstPath.pth");
    CreateGlobalPaths();
    TPaths& p = *GlobalPaths();
    EXPECT_EQ(*p.GetList(2), (std::vector<std::string>{a, b}));
    // This compares pointers: 130 and 2 share one list object, so a change through either is seen
    // through both. The name lookup does not treat them alike, as 130 is "Unknown" there.
    EXPECT_EQ(p.GetList(130), p.GetList(2));
    EXPECT_EQ(p.GetList(8), nullptr);
    EXPECT_EQ(TPaths::GetMask(130), "*.dll");
    EXPECT_EQ(TPaths::GetKindName(130), "Unknown");
    EXPECT_EQ(TPaths::GetKindName(7), "Soundfont");
    // With two entries the valid indexes are 0 and 1, so -1 and 2 lie just outside on either side.
    // Both are refused without a change, and deleting index 0 then leaves only b.
    EXPECT_FALSE(p.DeletePath(2, -1));
    EXPECT_FALSE(p.DeletePath(2, 2));
    EXPECT_TRUE(p.DeletePath(2, 0));
    ASSERT_TRUE(p.SavePaths());
    EXPECT_EQ(tlv_test::ReadFileText(ConfigFolder + "CONFIG/envVstPath.pth"), b + "\r\n");
    EXPECT_EQ(tlv_test::ReadFileText(TPaths::PathFileName(0)), "");

    TPaths copy;
    copy.Assign(p);
    // The old entry shows that CopyListTo replaces the target's contents; appending would leave
    // "junk" in front of b.
    std::vector<std::string> list{"junk"};
    copy.CopyListTo(2, list);
    EXPECT_EQ(list, std::vector<std::string>{b});
}

TEST_F(FoldersTest, FindInPathsAsksAboutEachHitInOrder)
{
    UseDataFolder();
    const std::string a = home.File("w1"), b = home.File("w2");
    fnd::ForceFolders(a);
    fnd::ForceFolders(b);
    tlv_test::WriteFileText(a + "/kick.wav", "1");
    tlv_test::WriteFileText(b + "/kick.wav", "2");
    TPaths p;
    // Fills the list directly, so no path file is involved and the search order is exactly a, then
    // b.
    p.GetList(0)->assign({a, b});
    // No to the hit in w1 moves the search on to w2, where Yes ends it. The result is therefore
    // w2's file although w1 comes first.
    ui.ExpectMessage("Found file \"" + a + "/kick.wav\" ,  would you like to use it ?", mrNo, mtConfirmation)
        .ExpectMessage(b + "/kick.wav", mrYes);
    std::string path = "/old/kick.wav";
    EXPECT_TRUE(p.FindInPaths(0, path));
    EXPECT_EQ(path, b + "/kick.wav");
    // Nothing is queued for this name, so a prompt would fail the test. A miss must also leave the
    // caller's path as it was.
    path = "/old/snare.wav";
    EXPECT_FALSE(p.FindInPaths(0, path));
    EXPECT_EQ(path, "/old/snare.wav");
}

TEST_F(FoldersTest, DesignFoldersAreAddedOnce)
{
    UseDataFolder();
    CreateFolderTree();
    TPaths p;
    fnd::AddDesignFolders(p);
    // A copy, not a reference: it has to keep the state after the first call for comparison with
    // the list after the second.
    const std::vector<std::string> instr = *p.GetList(3);
    EXPECT_EQ(instr.size(), 7u);
    EXPECT_EQ(instr.front(), data + "Synth/Designs/Instr");
    EXPECT_EQ(*p.GetList(1), std::vector<std::string>{data + "SamplerBanks"});
    fnd::AddDesignFolders(p);
    EXPECT_EQ(*p.GetList(3), instr);
    // SavePaths is not called here, yet a new object loads the same list, so AddDesignFolders
    // itself must have written the files.
    TPaths loaded;
    loaded.LoadPaths();
    EXPECT_EQ(*loaded.GetList(4), *p.GetList(4));
}

TEST_F(FoldersTest, AddingAPathTwiceIsRefused)
{
    UseDataFolder();
    TPaths p;
    const std::string f = home.File("sf");
    ui.ExpectFolder(true, f).ExpectFolder(true, f).ExpectMessage("That directory is already being used as a file "
                                                                 "search path .",
                                                                 mrOk, mtError);
    // The result is true for the refused duplicate as well, so it does not tell whether a path was
    // added; only the list does.
    EXPECT_TRUE(p.AddPathInteractive(7));
    EXPECT_TRUE(p.AddPathInteractive(7));
    EXPECT_EQ(*p.GetList(7), std::vector<std::string>{f});
}

// Identity is the real folder: another case is another folder, a link or a final "/" is not.
TEST_F(FoldersTest, SearchPathIdentityIsTheRealFolder)
{
    UseDataFolder();
    TPaths p;
    const std::string f = home.File("sf"), other = home.File("SF"), link = home.File("sflink");
    ASSERT_TRUE(fnd::ForceFolders(f));
    ASSERT_TRUE(fnd::ForceFolders(other));
    ASSERT_EQ(symlink(f.c_str(), link.c_str()), 0);
    // The first two picks are accepted. The two queued in the loop name the first folder again,
    // once with a final "/" and once through the link, and each is followed by the refusal.
    ui.ExpectFolder(true, f).ExpectFolder(true, other);
    for (const std::string& same : {f + "/", link})
        ui.ExpectFolder(true, same).ExpectMessage("That directory is already being used", mrOk, mtError);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(p.AddPathInteractive(7));
    // Accepted folders keep the order and the spelling in which they were chosen.
    EXPECT_EQ(*p.GetList(7), (std::vector<std::string>{f, other}));
}

TEST_F(FoldersTest, FindDataFileLooksInTheVstPathsAndAsksAtTheEnd)
{
    UseDataFolder();
    const std::string vst = home.File("vst");
    fnd::ForceFolders(vst + "/deep");
    tlv_test::WriteFileText(vst + "/deep/design.scd", "x");
    CreateGlobalPaths();
    GlobalPaths()->GetList(2)->push_back(vst);
    std::string path;
    // Only the file name of the old path counts: "/moved" does not exist, and the file is found
    // one level below the listed folder. No prompt is queued yet, so a hit must be silent.
    EXPECT_TRUE(FindDataFile("/moved/design.scd", path));
    EXPECT_EQ(path, vst + "/deep/design.scd");
    ui.ExpectMessage("The system needed file other.scd", mrNo);
    EXPECT_FALSE(FindDataFile("/moved/other.scd", path));
}

// Remembers the folder each chooser opened on and whether it existed then.
struct ChooserWatch : tlv_test::ScriptedUserInterface {
    std::vector<std::pair<std::string, bool>> opened;
    bool ChooseFolder(const std::string& caption, std::string& folder) override
    {
        // Recorded before the call is passed on, because folder is a reference through which the
        // scripted reply can replace the proposed folder.
        opened.emplace_back(folder, plat::FolderExists(folder));
        return ScriptedUserInterface::ChooseFolder(caption, folder);
    }
};

TEST_F(FoldersTest, AMovedFolderIsLookedForFromTheProposal)
{
    StoreMovedFolder();
    const std::string proposal = fnd::ProposedDataFolder();
    // Constructing it is enough to take the prompts over from the fixture's ui; nothing else
    // installs it, and the count of opened choosers depends on that.
    ChooserWatch watch;
    watch.ExpectMessage("Choose its new place, or take " + proposal + " to start a new one.", mrOk, mtInformation)
        .ExpectFolder(true, proposal);
    InitDataFolder();
    // Fatal on purpose: the next line reads opened[0], which does not exist if no chooser was
    // shown.
    ASSERT_EQ(watch.opened.size(), 1u);
    // True as the second value means the proposal had already been created when the chooser opened
    // on it.
    EXPECT_EQ(watch.opened[0], std::make_pair(proposal, true));
    EXPECT_EQ(DataFolder, proposal);
}

// A first start on Linux is a normal event: the folder is made in the XDG data home unasked
// (the strict script fails any prompt), and the second start finds it stored.
TEST_F(FoldersTest, FirstStartMakesQuillmarkInTheDataHomeUnaskedAndTheSecondFindsIt)
{
    // Spelled out by hand instead of taken from ProposedDataFolder, so a change of the default
    // place is noticed.
    const std::string proposal = home.File("data") + "/Quillmark/";
    EXPECT_EQ(fnd::ProposedDataFolder(), proposal);
    InitDataFolder();
    EXPECT_TRUE(plat::FolderExists(proposal + "system/Config"));
    EXPECT_EQ(DataFolder, proposal);
    EXPECT_EQ(plat::RegistryStore::ReadString(plat::kQuillmarkKey, "Path"), proposal);
    CreateFolderTree();
    EXPECT_TRUE(plat::FolderExists(proposal + "Synth/Designs/Gen/LFO"));

    // Forgets the folder in memory. Without this the next InitDataFolder would do nothing and the
    // stored value would not be read.
    FinalizeDataFolder();
    InitDataFolder(); // the strict script fails any prompt
    EXPECT_EQ(DataFolder, proposal);
}

TEST_F(FoldersTest, AFolderWithForeignEntriesIsConfirmedAndNoAsksAgain)
{
    const std::string proposal = fnd::ProposedDataFolder();
    const std::string music = home.File("music"), own = home.File("own");
    // One entry a data folder normally has and one foreign file: a familiar entry does not excuse
    // the other, so the question must come.
    ASSERT_TRUE(fnd::ForceFolders(music + "/Waves"));
    tlv_test::WriteFileText(music + "/notes.txt", "x");
    StoreMovedFolder();
    // A data folder's own entries, in any case, ask nothing.
    for (const char* sub : {"/WAVES", "/system/Config", "/SeqPresets/Chords"})
        ASSERT_TRUE(fnd::ForceFolders(own + sub));
    ui.ExpectMessage("Quillmark directory not found.", mrOk)
        .ExpectFolder(true, music)
        .ExpectMessage("\"" + music + "\" already holds other files.", mrNo, mtConfirmation)
        .ExpectFolder(true, own);
    InitDataFolder();
    EXPECT_EQ(DataFolder, own + "/");
    EXPECT_FALSE(plat::FolderExists(proposal)); // made for the chooser, left empty, gone again
    // The second chooser was queued last, so this proves that No led back to it.
    EXPECT_TRUE(ui.AllAnswered());
}

TEST_F(FoldersTest, YesTakesAFolderWithForeignEntries)
{
    const std::string music = home.File("music");
    ASSERT_TRUE(fnd::ForceFolders(music));
    tlv_test::WriteFileText(music + "/notes.txt", "x");
    StoreMovedFolder();
    ui.ExpectMessage("Quillmark directory not found.", mrOk)
        .ExpectFolder(true, music)
        .ExpectMessage("already holds other files", mrYes);
    InitDataFolder();
    EXPECT_EQ(DataFolder, music + "/");
    // Taking over a folder that is in use must not touch the files already in it.
    EXPECT_EQ(tlv_test::ReadFileText(music + "/notes.txt"), "x");
}

} // namespace

// Shipped data is looked for beside the program, in its install prefix and in the system's
// data folders; relative entries of the variable name nothing.
TEST(ShippedData, FoldersComeInSearchOrderAndTheFirstFileWins)
{
    tlv_test::TempDir first, second;
    // ProgramFolder is a global and decides the first two search folders, so it is set to a known
    // value here and put back at the end.
    const std::string savedProgram = ProgramFolder;
    ProgramFolder = "/opt/tolvane/bin/";
    struct Case {
        const char* Dirs;
        bool Unset;
        std::vector<std::string> Folders;
    } cases[] = {
        {"", true, {"/usr/local/share/tolvane/", "/usr/share/tolvane/"}},
        {"/a:rel/b::/c/", false, {"/a/tolvane/", "/c/tolvane/"}},
    };
    // Unset gives the two system defaults. "/a:rel/b::/c/" has four entries: "rel/b" is relative
    // and the third is empty, so both are skipped, and "/c/" gets no second slash, which leaves
    // "/a/tolvane/" and "/c/tolvane/".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Dirs);
        const tlv_test::ScopedEnv dirs("XDG_DATA_DIRS", c.Dirs, c.Unset);
        // The prefix folder keeps its ".." as text; the expected string would not match a resolved
        // path.
        std::vector<std::string> want{"/opt/tolvane/bin/", "/opt/tolvane/bin/../share/tolvane/"};
        want.insert(want.end(), c.Folders.begin(), c.Folders.end());
        EXPECT_EQ(fnd::ShippedDataFolders(), want);
    }
    const tlv_test::ScopedEnv dirs("XDG_DATA_DIRS", first.Path() + ":" + second.Path());
    // Only the second folder has the file at first, so the search must pass over the first without
    // stopping. Once the first has it too, the same call must change its answer, so results may
    // not be remembered between calls.
    ASSERT_TRUE(fnd::ForceFolders(second.Path() + "/tolvane/Templates"));
    tlv_test::WriteFileText(second.Path() + "/tolvane/Templates/Song.cmc", "second");
    EXPECT_EQ(fnd::ShippedDataPath("Templates/Song.cmc"), second.Path() + "/tolvane/Templates/Song.cmc");
    ASSERT_TRUE(fnd::ForceFolders(first.Path() + "/tolvane/Templates"));
    tlv_test::WriteFileText(first.Path() + "/tolvane/Templates/Song.cmc", "first");
    EXPECT_EQ(fnd::ShippedDataPath("Templates/Song.cmc"), first.Path() + "/tolvane/Templates/Song.cmc");
    EXPECT_EQ(fnd::ShippedDataPath("Templates/None.cmc"), "");
    ProgramFolder = savedProgram;
}
