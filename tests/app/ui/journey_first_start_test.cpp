// A musician's first start on a fresh machine, through the real start-up and windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QLineEdit>

#include "app/ui/main_window.h"
#include "ui/journey/journey_rig.h"
#include "modal_answerer.h"
#include "platform/xdg_folders.h"
#include "widgets/ui/quick_controls.h"

namespace {

namespace fs = std::filesystem;

// Collects the full paths of everything below root that is not a directory. Errors go to the error
// code instead of being thrown: a root that can't be opened gives an empty set, and an error on
// the way ends the walk with what was found so far.
std::set<std::string> FilesBelow(const std::string& root)
{
    std::set<std::string> files;
    std::error_code e;
    for (fs::recursive_directory_iterator it(root, fs::directory_options::none, e), end; !e && it != end;
         it.increment(e))
        if (!it->is_directory(e)) files.insert(it->path().string());
    return files;
}

// The added slash keeps a neighbour with a longer name out: "/h/data-old/x" is not below
// "/h/data". The folder itself doesn't count as below itself either.
bool Below(const std::string& path, const std::string& folder) { return path.rfind(folder + "/", 0) == 0; }

// The one question of a first start: the sound set-up on what this machine has (ALSA's
// default here, the null device behind it), taken with Return as a user does.
tlv_test::ModalAnswerer::Answer TakeTheSoundSetupWithReturn(std::string& title)
{
    // The answer keeps a reference to title and writes to it when the dialog appears, so the
    // caller's string has to live as long as the answerer.
    return [&title](QWidget* modal) {
        title = modal->windowTitle().toStdString();
        auto* driver = modal->findChild<QComboBox*>(QStringLiteral("cbxAudioDriver"));
        ASSERT_TRUE(driver);
        EXPECT_EQ(driver->currentText(), "Default");
        // ALSA's default plays (on nothing): no line about a missing device.
        if (auto* none = modal->findChild<QWidget*>(QStringLiteral("lblNoDevice"))) EXPECT_FALSE(none->isVisible());
        // The focus is read once the window is active, and Return goes to whatever widget has it.
        // The test thus relies on the dialog's own starting focus and doesn't set one.
        EXPECT_TRUE(QTest::qWaitForWindowActive(modal));
        QWidget* focus = modal->focusWidget();
        ASSERT_TRUE(focus) << "nothing in the set-up has the focus";
        EXPECT_EQ(focus->objectName(), "Button4") << "Return would not press Ok";
        QTest::keyClick(focus, Qt::Key_Return);
    };
}

// A fresh home: the studio makes its data folder where the desktop keeps program data and asks
// one question, the sound set-up; every file it leaves is in the XDG folders; the next start
// asks nothing.
TEST(JourneyFirstStart, AsksOnlyTheSoundSetUpThenStartsStraightAway)
{
    journey::Home home;
    // Files already in the home before the start are noted, so that they are not blamed on the
    // studio.
    const std::set<std::string> before = FilesBelow(home.Path());
    {
        journey::Answers ui;
        std::string title;
        tlv_test::ModalAnswerer answerer;
        answerer.Then(TakeTheSoundSetupWithReturn(title));
        // The steps run once the studio is up, after the set-up was answered; its title is
        // compared when the run has ended.
        const int rc = journey::RunStudio(ui, [&] {
            JOURNEY_STEP("the main window after the first start");
            TAForm_Main* main = journey::StudioMain();
            ASSERT_TRUE(main);
            EXPECT_TRUE(main->windowTitle().startsWith("Untitled")) << main->windowTitle().toStdString();
            EXPECT_FALSE(main->isMinimized());
        });
        EXPECT_EQ(rc, 0);
        std::string asked;
        // Gathers the text of every prompt, so that a failure names what was asked.
        for (const auto& prompt : ui.Prompts())
            asked += "\n  " + prompt.text;
        EXPECT_TRUE(ui.Prompts().empty()) << "asked besides the sound set-up:" << asked;
        // Exactly one dialog: zero would mean that the set-up never came.
        EXPECT_EQ(answerer.Answered(), 1);
        EXPECT_EQ(title, "Media Server");
    }
    const std::string data = home.DataFolder();
    EXPECT_EQ(data, plat::XdgDataHome() + "/Quillmark/");
    for (const char* sub : {"Projects", "Waves", "system/Config"})
        EXPECT_TRUE(fs::is_directory(data + sub)) << sub;

    JOURNEY_STEP("every file the first start left");
    // The runtime folder holds the instance locks; it is the home itself in this rig.
    const std::string places[] = {plat::XdgConfigHome(), plat::XdgDataHome(), plat::XdgCacheHome()};
    const std::string runtime = plat::XdgRuntimeDir();
    for (const std::string& file : FilesBelow(home.Path())) {
        if (before.count(file)) continue;
        // Just lock files lying directly in the runtime folder are excused; one in a folder below
        // it, or another kind of file beside it, must still pass the check on the places.
        if (fs::path(file).parent_path() == fs::path(runtime) && fs::path(file).extension() == ".lock") continue;
        const bool placed = std::any_of(std::begin(places), std::end(places),
                                        [&](const std::string& place) { return Below(file, place); });
        EXPECT_TRUE(placed) << file << " is outside the XDG config, data and cache folders";
    }
    EXPECT_TRUE(fs::exists(plat::XdgConfigHome() + "/tolvane/registry.ini"));
    // A path whose separators got lost would end up as one long file name in the data folder
    // itself. The check on the places lets that pass, as the file is still below the XDG data
    // folder.
    EXPECT_FALSE(fs::exists(data + "WavesSystemMetronomeClick.wav"));

    JOURNEY_STEP("the second start");
    journey::Answers again;
    tlv_test::ModalAnswerer modals;
    std::string optionsTitle, shellItem;
    // Meant for the options dialog further down. If a window came up during the start, it would
    // use up this answer, and the count of 0 checked in the steps would fail.
    modals.Then([&](QWidget* modal) {
        optionsTitle = modal->windowTitle().toStdString();
        if (auto* box = modal->findChild<QCheckBox*>(QStringLiteral("*.cmc - Tolvane Projects")))
            shellItem = box->text().toStdString();
        // The texts are copied out first because the dialog is gone by the time they are compared.
        // Cancel closes it without taking over any option.
        tlv_test::ClickChild(modal, "btnCancel");
    });
    EXPECT_EQ(journey::RunStudio(
                  again,
                  [&] {
                      TAForm_Main* main = journey::StudioMain();
                      ASSERT_TRUE(main);
                      EXPECT_EQ(modals.Answered(), 0) << "the second start showed a window to answer";
                      EXPECT_TRUE(again.Prompts().empty())
                          << "the second start asked: " << again.Prompts().front().text;
                      {
                          JOURNEY_STEP("Options > Application Options names this program");
                          ASSERT_TRUE(journey::ChooseMenu(main, "Options/Application Options"));
                          ASSERT_TRUE(journey::PumpUntil([&] { return modals.Answered() == 1; }));
                          EXPECT_EQ(optionsTitle, "Tolvane Global Options");
                          EXPECT_EQ(shellItem, "*.cmc - Tolvane Projects");
                      }
                      {
                          JOURNEY_STEP("Ctrl+A in the tempo box selects its text, with a step to redo");
                          again.ExpectMessage("Save changes to project", mrNo); // at the end: the song changed
                          ASSERT_TRUE(journey::ChooseMenu(main, "Track/RX451"));
                          // Adding a track and undoing it leaves a step to redo. Without one Redo
                          // would be disabled, and a stray shortcut could not trigger it, so the
                          // test would prove nothing.
                          ASSERT_TRUE(journey::ChooseMenu(main, QStringList{"Edit", "Undo Put Plugins/Tracks"}));
                          ASSERT_TRUE(main->Action("Redo1")->isEnabled());
                          int redone = 0;
                          // The connection is kept so that it can be cut after the key press: the
                          // lambda refers to a local counter, while the main window outlives this
                          // block.
                          const QMetaObject::Connection counting =
                              QObject::connect(main->Action("Redo1"), &QAction::triggered, main, [&] { ++redone; });
                          auto* tempo = journey::Child<QDoubleSpinBox>(main, "aeTempo");
                          ASSERT_TRUE(tempo);
                          auto* edit = tempo->findChild<QLineEdit*>();
                          ASSERT_TRUE(edit);
                          main->activateWindow();
                          EXPECT_TRUE(QTest::qWaitForWindowActive(main));
                          journey::Click(edit, edit->rect().center());
                          // The spin box is asked and not its line edit, because Qt makes the spin
                          // box the focus proxy of the edit inside it.
                          ASSERT_TRUE(journey::PumpUntil([&] { return tempo->hasFocus(); }));
                          // Any selection left by focusing or clicking is dropped, so that the one
                          // checked below comes from Ctrl+A.
                          edit->deselect();
                          // As the keyboard sends it: Ctrl+A carries the control character.
                          QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_A, QString(QChar(1)),
                                              Qt::ControlModifier);
                          journey::Pump();
                          QObject::disconnect(counting);
                          EXPECT_EQ(redone, 0) << "Ctrl+A ran Redo";
                          // With an empty box the comparison below would hold without anything
                          // being selected.
                          EXPECT_FALSE(edit->text().isEmpty());
                          EXPECT_EQ(edit->selectedText(), edit->text());
                      }
                  }),
              0);
    EXPECT_TRUE(again.AllAnswered());
}

// Ferrolyn shares the start-up of the data folder and the sound engine: one question too.
TEST(JourneyFirstStart, FerrolynAsksOnlyTheSoundSetUp)
{
    journey::Home home;
    journey::Answers ui;
    std::string title;
    tlv_test::ModalAnswerer answerer;
    answerer.Then(TakeTheSoundSetupWithReturn(title));
    // Started without a file; waiting for the main window shows that the start-up got past the
    // set-up.
    EXPECT_EQ(journey::RunFerrolyn(ui, {}, [] { EXPECT_TRUE(journey::AwaitWindow("AForm_WaveEditor")); }), 0);
    EXPECT_TRUE(ui.Prompts().empty()) << "asked: " << (ui.Prompts().empty() ? "" : ui.Prompts().front().text);
    EXPECT_EQ(answerer.Answered(), 1);
    EXPECT_EQ(title, "Media Server");
    // The same folder that the studio uses, so both programs share one set of data.
    EXPECT_EQ(home.DataFolder(), plat::XdgDataHome() + "/Quillmark/");
}

} // namespace
