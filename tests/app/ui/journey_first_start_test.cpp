// A musician's first start on a fresh machine, through the real start-up and windows.
#include <gtest/gtest.h>

#include <filesystem>

#include <QtWidgets/QApplication>

#include "app/ui/main_window.h"
#include "ui/journey/journey_rig.h"
#include "modal_answerer.h"
#include "platform/xdg_folders.h"

namespace {

namespace fs = std::filesystem;

// A fresh home: the studio asks where its data goes and meets the sound devices once, then
// shows a main window with a song; the next start asks nothing.
TEST(JourneyFirstStart, AsksTheFewFirstQuestionsThenStartsStraightAway)
{
    journey::Home home;
    {
        journey::Answers ui;
        // The chooser starts on the proposal and the user takes it.
        const std::string proposal = plat::XdgDataHome() + "/Quillmark/";
        ui.ExpectMessage("Quillmark directory not found", mrOk, mtInformation)
            .ExpectFolder(true, proposal)
            .ExpectMessage("System sound devices have changed", mrOk);
        tlv_test::ModalAnswerer answerer;
        answerer.Then([](QWidget* modal) {
            EXPECT_EQ(modal->windowTitle().toStdString(), "Media Server");
            tlv_test::ClickChild(modal, "Button4"); // "Ok"
        });
        const int rc = journey::RunStudio(ui, [&] {
            JOURNEY_STEP("the main window after the first start");
            TAForm_Main* main = journey::StudioMain();
            ASSERT_TRUE(main);
            EXPECT_TRUE(main->windowTitle().startsWith("Untitled")) << main->windowTitle().toStdString();
            EXPECT_FALSE(main->isMinimized());
        });
        EXPECT_EQ(rc, 0);
        std::string asked;
        for (const auto& prompt : ui.Prompts())
            asked += "\n  " + prompt.text;
        EXPECT_EQ(ui.Prompts().size(), 3u) << "asked:" << asked;
        EXPECT_EQ(answerer.Answered(), 1);
        EXPECT_TRUE(ui.AllAnswered());
    }
    const std::string data = home.DataFolder();
    ASSERT_FALSE(data.empty()) << "the first start stored no data folder";
    for (const char* sub : {"Projects", "Waves", "system/Config"})
        EXPECT_TRUE(fs::is_directory(data + sub)) << sub;

    JOURNEY_STEP("the second start");
    journey::Answers again;
    EXPECT_EQ(journey::RunStudio(again, [] { EXPECT_TRUE(journey::StudioMain()); }), 0);
    EXPECT_TRUE(again.Prompts().empty()) << "the second start asked: " << again.Prompts().front().text;
}

} // namespace
