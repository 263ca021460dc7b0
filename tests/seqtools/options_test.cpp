/*
 * Runs the options dialog model and the tool and picture editors against a real TMirelApplication
 * set up over folders of the test's own. The tests follow one path: open a model, change its
 * values, then close it with Ok, Cancel or Close. What was kept is then read from the
 * application's settings, from the configuration or from the files on disk. Folder names and
 * application hooks are global, so the fixture has to put them back after each test.
 */
#include "seqtools/global_options.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "foundation/application.h"
#include "foundation/file_associations.h"
#include "foundation/folders.h"
#include "restore_hooks.h"
#include "scripted_user_interface.h"
#include "seqtools/env_editors.h"
#include "test_files.h"

namespace fs = std::filesystem;
using tools::GlobalOptions;
using tools::kOptionFlags;
using tools::kOptionNumbers;

namespace {

const tools::OptionFlag& FlagNamed(const std::string& caption)
{
    for (const auto& f : kOptionFlags)
        if (caption == f.Caption) return f;
    throw std::runtime_error("no flag " + caption);
}

const tools::OptionNumber& NumberNamed(const std::string& caption)
{
    for (const auto& n : kOptionNumbers)
        if (caption == n.Caption) return n;
    throw std::runtime_error("no number " + caption);
}

// A home, data and configuration folder of the test's own, and the application object over them.
class Options : public ::testing::Test {
public:
    void SetUp() override
    {
        // The folder names must be in place before the application is constructed at the end.
        // DataFolder ends in a slash because ConfigFolder is made by plain concatenation.
        savedData_ = DataFolder, savedConfig_ = ConfigFolder;
        DataFolder = home_.Path() + "/data/";
        ConfigFolder = DataFolder + "system/";
        fs::create_directories(ConfigFolder + "Config");
        app_ = std::make_unique<TMirelApplication>();
    }
    void TearDown() override
    {
        // The application goes first, while the globals still name the folders it was built over.
        // The configuration is closed next, and only then do the old names return for the next
        // test.
        app_.reset();
        CloseGlobalConfig();
        DataFolder = savedData_, ConfigFolder = savedConfig_;
    }

    // Members are destroyed in reverse order, so the home folder outlives everything declared
    // below it.
    tlv_test::FakeHome home_;
    tlv_test::RestoreHooks<fnd::ApplicationHooks> hooks_{fnd::Hooks()};
    std::string savedData_, savedConfig_;
    std::unique_ptr<TMirelApplication> app_;
};

TEST(OptionsRatio, WordsFollowTheRatio)
{
    struct Case {
        int32_t position;
        const char* text;
    };
    // The position counts thousandths. The number is rounded to two places but the words follow
    // the unrounded position: 4999 prints as 5.00 and is still "pushing CPU", while 5000 prints
    // the same number and is "unsafe".
    const Case cases[] = {{1500, "Ratio = 1.50 : 1 ( safe )"},           {5000, "Ratio = 5.00 : 1 ( unsafe )"},
                          {8000, "Ratio = 8.00 : 1 ( total overload )"}, {499, "Ratio = 0.50 : 1 ( ultra safe )"},
                          {999, "Ratio = 1.00 : 1 ( very safe )"},       {4999, "Ratio = 5.00 : 1 ( pushing CPU )"}};
    for (const Case& c : cases)
        EXPECT_EQ(tools::RatioText(c.position), c.text) << c.position;
}

TEST_F(Options, NoTooltipsBoxTurnsTheHintsOff)
{
    std::vector<bool> shown;
    // The hook keeps a reference to the local vector, so it must not stay installed after this
    // test; hooks_ is there for that.
    fnd::Hooks().SetShowHints = [&](bool show) { shown.push_back(show); };
    GlobalOptions o(*app_);
    o.Open();
    // The box is the negative of the stored setting: ticking it stores ShowHints as false and
    // passes false to the hook.
    const auto& box = FlagNamed("No tooltips(hints)");
    EXPECT_FALSE(o.Flag(box));
    o.SetFlag(box, true);
    o.Ok();
    EXPECT_FALSE(app_->Settings.ShowHints);
    ASSERT_FALSE(shown.empty());
    EXPECT_FALSE(shown.back());
}

TEST_F(Options, DefaultsThenCancelKeepsTheOldValuesAndDefaultsThenOkStoresThem)
{
    // 120 and 7000 differ from the defaults 50 and 1500, so the checks can tell kept values from
    // replaced ones.
    app_->Settings.NumUndos = 120;
    app_->Settings.CPUOverloadRatio = 7000;
    app_->Settings.Autosave = true;
    {
        GlobalOptions o(*app_);
        o.Open();
        o.Defaults();
        EXPECT_EQ(o.Number(NumberNamed("Max Undo Operations")), 50);
        o.Cancel();
    }
    EXPECT_EQ(app_->Settings.NumUndos, 120);
    EXPECT_EQ(app_->Settings.CPUOverloadRatio, 7000);
    EXPECT_TRUE(app_->Settings.Autosave);
    GlobalOptions o(*app_);
    o.Open();
    o.Defaults();
    o.Ok();
    EXPECT_EQ(app_->Settings.NumUndos, 50);
    EXPECT_EQ(app_->Settings.CPUOverloadRatio, 1500);
    // Autosave is on by default.
    EXPECT_TRUE(app_->Settings.Autosave);
}

TEST_F(Options, MinLoopIsStoredOnOkAndNumbersStayInRange)
{
    GlobalOptions o(*app_);
    o.Open();
    EXPECT_EQ(o.MinLoopQuarters, 4);
    o.MinLoopQuarters = 9;
    // Both numbers lie outside their ranges on purpose: 500 ends up as 100 and -3 as 1.
    o.SetNumber(NumberNamed("Modulith Gridsize"), 500);
    o.SetNumber(NumberNamed("Percentage of CPU usage considered unsafe ."), -3);
    o.Ok();
    // The fallback 0 differs from the 9 expected, so a key that was not written fails here.
    EXPECT_EQ(IniReadInt("SEQX", "MINLOOPQN", 0), 9);
    EXPECT_EQ(app_->Settings.GridSize, 100);
    EXPECT_EQ(app_->Settings.CPUOverloadPercent, 1);
}

TEST_F(Options, AStoredPageBeyondTheLastOpensTheFirst)
{
    struct Case {
        int32_t stored, opened;
    };
    // A stored page in range opens as it is; 6 lies past the end and -1 before the start, and both
    // open page 0. Each round overwrites the same key.
    for (const Case c : {Case{3, 3}, Case{6, 0}, Case{-1, 0}}) {
        app_->WriteConfigInt("APPOPTIONS_PANEL", "PAGEINDEX", c.stored);
        GlobalOptions o(*app_);
        o.Open();
        EXPECT_EQ(o.Page, c.opened) << c.stored;
    }
    GlobalOptions o(*app_);
    o.Open();
    // The page is remembered by Close alone; no Ok is needed.
    o.Page = 5;
    o.Close();
    EXPECT_EQ(app_->ReadConfigInt("APPOPTIONS_PANEL", "PAGEINDEX", 0), 5);
}

TEST_F(Options, SearchFoldersAreAddedOnceAndOnlyOkSavesThem)
{
    const std::string folder = home_.Path() + "/waves";
    fs::create_directories(folder);
    {
        GlobalOptions o(*app_);
        o.Open();
        o.PathKind = 0;
        tlv_test::ScriptedUserInterface ui;
        // The same folder is picked twice but only one message is scripted, because the first pick
        // is accepted and the second is refused as a duplicate.
        ui.ExpectFolder(true, folder);
        ui.ExpectFolder(true, folder);
        ui.ExpectMessage("That directory is already being used as a file search path .", mrOk);
        o.AddFolder();
        o.AddFolder();
        EXPECT_EQ(std::count(o.Folders().begin(), o.Folders().end(), folder), 1);
        o.Cancel();
    }
    // A separate TPaths reads the stored lists, so the check sees what was saved and not what the
    // dialog held.
    TPaths saved;
    saved.LoadPaths();
    EXPECT_EQ(std::count(saved.GetList(0)->begin(), saved.GetList(0)->end(), folder), 0);
    GlobalOptions o(*app_);
    o.Open();
    tlv_test::ScriptedUserInterface ui;
    // No duplicate message is scripted this time: the cancelled dialog left nothing behind for
    // this folder to clash with.
    ui.ExpectFolder(true, folder);
    o.AddFolder();
    o.Ok();
    saved.LoadPaths();
    EXPECT_EQ(std::count(saved.GetList(0)->begin(), saved.GetList(0)->end(), folder), 1);
}

TEST_F(Options, UpdateNowWritesTheDesktopEntries)
{
    GlobalOptions o(*app_);
    o.Open();
    o.SetFlag(FlagNamed("*.mid - Midi Files"), true);
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("File association preferences have been updated to the registry.", mrOk);
    // The associations are updated without Ok, and the ticked flag still has to reach the
    // settings.
    o.UpdateAssociations();
    EXPECT_TRUE(app_->Settings.ATMID);
    const std::string entry = fnd::DesktopEntryFile("mirelcmcdoc");
    // rfind with position 0 matches only at the start, so this checks that the entry lies under
    // the test's home and not in the real user's.
    ASSERT_EQ(entry.rfind(home_.Path(), 0), 0u) << entry;
    EXPECT_TRUE(fs::exists(entry)) << entry;
    EXPECT_NE(tlv_test::ReadFileText(fnd::MimeAppsFile()).find("tolvane-"), std::string::npos);
}

// ---- external tools and the background picture ----

TEST_F(Options, ToolsAreExecutableFilesOfAnyName)
{
    const std::string upper = home_.File("CONVERT.EXE"), plain = home_.File("notes.txt");
    tlv_test::WriteFileText(upper, "#!/bin/sh\n");
    tlv_test::WriteFileText(plain, "text\n");
    // The execute permission is added to upper only. Browse goes by that and not by the extension,
    // and the offered name is the file name without its extension.
    fs::permissions(upper, fs::perms::owner_exec, fs::perm_options::add);
    tools::EnvToolsEditor e;
    e.Open();
    std::string name, path;
    EXPECT_TRUE(e.Browse(upper, true, name, path));
    EXPECT_EQ(name, "CONVERT");
    EXPECT_EQ(path, upper);
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("Thats not an executable file ...", mrOk);
    EXPECT_FALSE(e.Browse(plain, true, name, path));
    // A refused file leaves the name from the earlier, accepted call.
    EXPECT_EQ(name, "CONVERT");
}

TEST_F(Options, EmptyNamesSaveNothingAndCancelKeepsTheFile)
{
    tools::EnvToolsEditor e;
    e.Open();
    EXPECT_TRUE(e.SaveTool("Editor", "/usr/bin/true"));
    ASSERT_TRUE(e.Ok());
    // Taken after the first editor's Ok, so that the second editor's unsaved tool would show up as
    // a difference.
    const std::string before = tlv_test::ReadFileText(TEnvToolsFile::FileName());
    tools::EnvToolsEditor again;
    again.Open();
    EXPECT_FALSE(again.SaveTool("  ", "/bin/sh"));
    EXPECT_EQ(again.Names(), std::vector<std::string>{"Editor"});
    // Names are looked up without regard to case: "EDITOR" finds "Editor".
    EXPECT_EQ(again.PathOf("EDITOR"), "/usr/bin/true");
    EXPECT_TRUE(again.SaveTool("Other", "/bin/sh"));
    // closed with Cancel: nothing written
    EXPECT_EQ(tlv_test::ReadFileText(TEnvToolsFile::FileName()), before);
}

TEST_F(Options, ASavedToolRunsThroughTheProcessService)
{
    // The space in the script's name checks that the path reaches the process as one piece.
    const std::string script = home_.File("my tool.sh"), marker = home_.File("ran");
    tlv_test::WriteFileText(script, "#!/bin/sh\necho ok > \"" + marker + "\"\n");
    fs::permissions(script, fs::perms::owner_all);
    tools::EnvToolsEditor e;
    e.Open();
    ASSERT_TRUE(e.SaveTool("Mine", script));
    ASSERT_TRUE(e.Ok());
    // The editor wrote its list to the file; the application has to load it before tag 0 can pick
    // the first tool.
    app_->Tools.Load();
    app_->Sleep = [](std::chrono::milliseconds) {};
    TMenuItemModel item;
    item.Tag = 0;
    app_->RunExternalTool(item);
    // The shell makes the file before it writes the line: wait for the line, not the file.
    for (int i = 0; i < 500 && (!fs::exists(marker) || tlv_test::ReadFileText(marker).empty()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The wait above ends after 500 rounds of 10 ms, so a tool that never ran fails here after
    // about five seconds instead of hanging.
    EXPECT_EQ(tlv_test::ReadFileText(marker), "ok\n");
}

TEST_F(Options, PictureSettings)
{
    tools::ImagesEditor e;
    e.Open();
    EXPECT_EQ(e.Images.Path(), "");
    EXPECT_TRUE(e.Tile());
    EXPECT_FALSE(e.ShowsPreview());
    // Tile and stretch exclude each other: setting one clears the other, in both directions.
    e.SetStretch(true);
    EXPECT_FALSE(e.Tile());
    e.SetTile(true);
    EXPECT_FALSE(e.Stretch());
    EXPECT_TRUE(e.Tile());

    // A path is saved first, so the zero at the front of the record below must come from Clear and
    // the second Ok.
    e.Images.SetPath(home_.File("picture.bmp"));
    ASSERT_TRUE(e.Ok());
    e.Clear();
    ASSERT_TRUE(e.Ok());
    const auto bytes = tlv_test::ReadFileBytes(TAudioImages::FileName());
    ASSERT_EQ(bytes.size(), TAudioImages::kRecordSize);
    EXPECT_EQ(bytes[0], 0); // empty path
    EXPECT_EQ(bytes[256], 1);
}

} // namespace
