#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "foundation/application.h"
#include "foundation/env_files.h"
#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/global_section.h"
#include "foundation/paths.h"
#include "foundation/post_back.h"
#include "foundation/settings.h"
#include "foundation/system_utils.h"
#include "platform/lock_file.h"
#include "platform/path_lookup.h"
#include "platform/registry_store.h"
#include "scripted_user_interface.h"
#include "test_files.h"

namespace {

using tlv_test::ReadFileText;
using tlv_test::WriteFileText;

// The foundation's units the application object stands on, started as the studio starts them.
void StartApplication()
{
    InitSystemGlobals();
    InitGlobalSections();
    InitDataFolder();
    InitPostBack();
    CreateApplicationObject();
}

void EndApplication()
{
    FreeApplicationObject();
    FinalizePostBack();
    CloseGlobalConfig();
    FinalizeDataFolder();
    FinalizeGlobalSections();
    FinalizeSystemGlobals();
}

// A user with a fresh home and data folder, and the application object made.
struct AppTest : testing::Test {
    tlv_test::FakeHome home;
    tlv_test::ScriptedUserInterface ui;
    std::string data = home.File("studio") + "/";

    void SetUp() override
    {
        ASSERT_TRUE(fnd::ForceFolders(data));
        ASSERT_TRUE(plat::RegistryStore::WriteString(plat::kQuillmarkKey, "Path", data));
        StartApplication();
        ASSERT_NE(TheApplication, nullptr);
    }
    void TearDown() override { EndApplication(); }
    std::string Config(const std::string& name) { return data + "system/" + name; }
};

std::string Lines(int from, int to)
{
    std::string s;
    for (int i = from; i <= to; ++i)
        s += "entry " + std::to_string(i) + "\r\n";
    return s;
}

TEST_F(AppTest, DebugLogKeepsTheLastThousandLines)
{
    TheApplication->Log("off");
    EXPECT_TRUE(TheApplication->LogLines.empty());
    EXPECT_FALSE(plat::FileExists(TCustomMirelApplication::LogFileName()));
    TheApplication->Settings.DebugLog = true;
    for (int i = 1; i <= 1001; ++i)
        TheApplication->Log("entry " + std::to_string(i));
    EXPECT_EQ(ReadFileText(Config("Tolvane Log.txt")), Lines(1, 1001));
    ASSERT_EQ(TheApplication->LogLines.size(), 1000u);
    EXPECT_EQ(TheApplication->LogLines.front(), "entry 2");
    TheApplication->Log("entry 1002");
    EXPECT_EQ(ReadFileText(Config("Tolvane Log.txt")), Lines(2, 1002));
}

TEST_F(AppTest, SessionMarkerTellsWhetherTheLastSessionEndedCleanly)
{
    struct Case {
        const char* before; // nullptr: no file
        bool clean;
    };
    for (const Case& c : {Case{nullptr, true}, Case{"SESSION0", false}, Case{"SESSION1", true}, Case{"SESSION", true},
                          Case{"SESSION0 and more", false}, Case{"garbage!", true}}) {
        SCOPED_TRACE(c.before ? c.before : "(none)");
        std::remove(Config("session.prev").c_str());
        if (c.before) WriteFileText(Config("session.prev"), c.before);
        EXPECT_EQ(TheApplication->CheckLastSession(), c.clean);
        EXPECT_EQ(ReadFileText(Config("session.prev")), "SESSION0");
    }
}

TEST_F(AppTest, FirstStartWritesTheMarkerAndDefaultsAndACrashIsNoticedNextTime)
{
    TheApplication->Initialize();
    EXPECT_TRUE(TheApplication->LastSessionClean);
    EXPECT_EQ(ReadFileText(Config("3.01")), "5610720381640917-zmqpvbna-pin861");
    plat::IniFile ini(Config("KVSCONFIG.INI"));
    EXPECT_EQ(ini.ReadString("PATHS", "MIDIPATH", ""), data + "Midi");
    EXPECT_EQ(ini.ReadString("PLEASE NOTE", "AND RESTART", ""),
              "the application . This will reset everything to default state .");
    EXPECT_TRUE(plat::FolderExists(data + "SynthConfig"));
    EXPECT_EQ(ReadFileText(Config("session.prev")), "SESSION0");
    // The process "dies" here: the next application object finds the running marker.
    EndApplication();
    WriteFileText(Config("session.prev"), "SESSION0");
    StartApplication();
    TheApplication->Initialize();
    EXPECT_FALSE(TheApplication->LastSessionClean);
}

TEST_F(AppTest, SettersClampAndTheGridSizeQueryIgnoresNonNumbers)
{
    TCustomMirelApplication& app = *TheApplication;
    app.SetGridSize(0);
    EXPECT_EQ(app.Settings.GridSize, 1);
    app.SetGridSize(101);
    EXPECT_EQ(app.Settings.GridSize, 100);
    app.SetCPUOverloadPercent(-5);
    EXPECT_EQ(app.Settings.CPUOverloadPercent, 0);
    app.SetCPUOverloadRatio(0);
    EXPECT_EQ(app.Settings.CPUOverloadRatio, 1);
    ui.ExpectAskText("Enter new gridsize...", true, "abc").ExpectAskText("Enter new gridsize...", true, " 12 ");
    app.AskGridSize();
    EXPECT_EQ(app.Settings.GridSize, 100);
    app.AskGridSize();
    EXPECT_EQ(app.Settings.GridSize, 12);
}

TEST_F(AppTest, DesignerColoursFromPresetsOrTheSystem)
{
    TSCDColors colors{};
    TheApplication->SetSCDColorPreset1();
    TheApplication->GetSCDColors(colors);
    EXPECT_EQ(colors[0], 9739873u);
    EXPECT_EQ(colors[9], 13434347u);
    TheApplication->SetSCDUseWindowsColors(true);
    TheApplication->GetSCDColors(colors);
    EXPECT_EQ(colors[0], clBtnFace);
    EXPECT_EQ(colors[3], 255u);
    EXPECT_EQ(colors[4], 16711680u);
    EXPECT_EQ(colors[6], clInactiveCaption);
}

TEST_F(AppTest, PluginMenusListLibrariesInColumnsOncePerFolder)
{
    const std::string vst = home.File("Vst");
    ASSERT_TRUE(fnd::ForceFolders(vst + "/Empty/Deeper"));
    ASSERT_TRUE(fnd::ForceFolders(vst + "/Synths"));
    WriteFileText(vst + "/Synths/pad.so", "");
    WriteFileText(vst + "/readme.txt", "");
    for (int i = 0; i < 50; ++i)
        WriteFileText(vst + "/fx" + (i < 10 ? "0" : "") + std::to_string(i) + ".so", "");
    auto* list = TheApplication->GetPaths()->GetList(TPaths::kVstKind);
    *list = {vst, home.File("VST") + "/", home.File("missing")};
    TMenuItemModel menu;
    menu.Add(std::make_unique<TMenuItemModel>()); // stale entries go
    int clicked = 0;
    TheApplication->BuildPluginMenus(menu, [&](const TMenuItemModel&) { ++clicked; });
    ASSERT_EQ(menu.Items.size(), 51u);
    EXPECT_EQ(menu.Items[0]->Caption, "Synths");
    ASSERT_EQ(menu.Items[0]->Items.size(), 1u);
    EXPECT_EQ(menu.Items[0]->Items[0]->Hint, vst + "/Synths/pad.so");
    EXPECT_EQ(menu.Items[1]->Caption, "fx00");
    EXPECT_EQ(menu.Items[1]->Tag, 3);
    for (size_t i = 1; i < menu.Items.size(); ++i)
        EXPECT_EQ(menu.Items[i]->Break, i == 25 || i == 49) << i;
    menu.Items[3]->OnClick(*menu.Items[3]);
    EXPECT_EQ(clicked, 1);
}

TEST_F(AppTest, ToolsRunFromTheirArgumentVectorWithoutAShell)
{
    TEnvToolsFile tools;
    for (const std::string& cmd : {std::string("touch \"") + home.File("a;b c") + "\"", std::string("")}) {
        auto t = std::make_unique<TToolRecord>();
        t->SetName(cmd.empty() ? "Nothing" : "Touch");
        t->SetCommandLine(cmd);
        tools.Tools.push_back(std::move(t));
    }
    ASSERT_TRUE(tools.Save());
    TMenuItemModel menu;
    TheApplication->BuildToolsMenu(menu);
    ASSERT_EQ(menu.Items.size(), 2u);
    EXPECT_EQ(menu.Items[1]->Caption, "Nothing");
    EXPECT_EQ(menu.Items[1]->Tag, 1);
    // The audio is held off until the tool had its time to start.
    std::vector<std::string> steps;
    const fnd::ApplicationHooks saved = fnd::Hooks();
    fnd::Hooks().SuspendAudio = [&] { steps.push_back("suspend"); };
    fnd::Hooks().ResumeAudio = [&] { steps.push_back("resume"); };
    TheApplication->Sleep = [&](std::chrono::milliseconds ms) {
        EXPECT_EQ(ms.count(), 2000);
        steps.push_back("wait");
    };
    menu.Items[0]->OnClick(*menu.Items[0]);
    menu.Items[1]->OnClick(*menu.Items[1]);
    fnd::Hooks() = saved;
    EXPECT_EQ(steps, (std::vector<std::string>{"suspend", "wait", "resume", "suspend", "wait", "resume"}));
    for (int i = 0; i < 200 && !plat::FileExists(home.File("a;b c")); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(plat::FileExists(home.File("a;b c")));
}

TEST_F(AppTest, UndoFolderIsEmptiedOnlyWithoutAnotherInstance)
{
    ASSERT_TRUE(fnd::ForceFolders(data + "Work/UndoRedo"));
    for (bool another : {true, false}) {
        SCOPED_TRACE(another);
        WriteFileText(data + "Work/UndoRedo/u1.tmp", "x");
        WriteFileText(data + "Work/UndoRedo/keep.txt", "x");
        EndApplication();
        plat::NamedMutex instance(InstanceMutexName);
        if (another) {
            ASSERT_TRUE(instance.Create());
        }
        StartApplication();
        instance.Close();
        EXPECT_EQ(plat::FileExists(data + "Work/UndoRedo/u1.tmp"), another);
        EXPECT_TRUE(plat::FileExists(data + "Work/UndoRedo/keep.txt"));
    }
}

} // namespace
