#pragma once

// One project in its main window, in a temporary data folder, for the tests that drive the window.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include "app/project_list.h"
#include "app/ui/main_window.h"
#include "app/ui/studio_wiring.h"
#include "foundation/application.h"
#include "foundation/application_hooks.h"
#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/settings.h"
#include "platform/dispatcher.h"
#include "song/sequencer.h"
#include "views/ui/sequencer_window.h"
#include "modal_answerer.h"
#include "restore_hooks.h"
#include "scripted_user_interface.h"
#include "test_files.h"

// The studio's folders, settings file and application object in a temporary home, with the
// project windows' hooks; everything is put back afterwards.
struct StudioHome {
    StudioHome()
    {
        saved = TheApplication;
        TheApplication = &application;
        DataFolder = home.Path() + "/data/";
        ConfigFolder = DataFolder;
        WavesFolder = DataFolder + "Waves/";
        fnd::ForceFolders(DataFolder + "Config/");
        OpenGlobalConfig(DataFolder + "KVSCONFIG.INI");
        app::InstallProjectWindowHooks();
    }
    ~StudioHome()
    {
        plat::Dispatcher::Instance().Pump();
        app::Hooks() = {};
        TheApplication = saved;
        DataFolder = savedData;
        ConfigFolder = savedConfig;
        WavesFolder = savedWaves;
    }

    tlv_test::FakeHome home;
    std::string savedData = DataFolder, savedConfig = ConfigFolder, savedWaves = WavesFolder;
    TCustomMirelApplication application;
    TCustomMirelApplication* saved = nullptr;
    tlv_test::ScriptedUserInterface ui;
};

// One project in its main window, in a temporary data folder.
struct MainWindow : testing::Test, StudioHome {
    MainWindow()
    {
        list = std::make_unique<TMirelProjects>();
        EXPECT_TRUE(list->NewProject());
        main = static_cast<TAForm_Main*>(project().MainForm());
        main->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(main));
    }
    ~MainWindow() override
    {
        list.reset();
        plat::Dispatcher::Instance().Pump();
    }
    TMirelProject& project() { return *static_cast<TMirelProject*>(list->Items(0)); }
    TSequencer& seq() { return *project().Sequencer(); }
    TAForm_Sequencer* arrangement()
    {
        return dynamic_cast<TAForm_Sequencer*>(seq().Window(song::SongWindowKind::Sequencer));
    }
    void Key(int key, Qt::KeyboardModifiers mods)
    {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : main, Qt::Key(key), mods);
    }

    std::unique_ptr<TMirelProjects> list;
    TAForm_Main* main = nullptr;
};

// How often the item, triggered, reached the application's About box; the studio's start-up
// must have filled it. A window the item shows past the box fails the test.
inline int AboutBoxesShownBy(QAction* item)
{
    EXPECT_TRUE(fnd::Hooks().ShowAboutWindow) << "the studio's start-up installs the About window";
    const tlv_test::RestoreHooks restore(fnd::Hooks());
    int shown = 0;
    fnd::Hooks().ShowAboutWindow = [&] { ++shown; };
    const tlv_test::ModalAnswerer none;
    if (item) item->trigger();
    return shown;
}
