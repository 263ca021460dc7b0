// Every command of Ferrolyn's menus chosen as a user chooses it, on a short stereo sound with a
// stretch of it selected: the main window's menu bar, the sound window's command menu, the zoom
// menu of its wave panel and its tool buttons, with every window a command opens closed on its
// cancel side. The menus are swept in groups, each on a sound opened afresh, so the groups run
// side by side and none works on what another left of the sound; the file commands are a group
// of their own, so a closed sound leaves no other command nothing to work on, and the editing
// commands are swept once more on a sound edited in its own file. No command may crash, hang,
// fail the checkers or leave the selection outside the sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>

#include "audiofiles/ui/wave_editor_container.h"
#include "audiofiles/ui/wave_editor_form.h"
#include "audiofiles/wave_document.h"
#include "plugins/ui/dsp_editor_window.h"
#include "require_tools.h"
#include "ui/journey/ferrolyn_steps.h"
#include "ui/journey/journey_rig.h"
#include "ui/journey/menu_sweep.h"
#include "waveapp/ui/wave_editor_main_form.h"
#include "widgets/ui/speed_button.h"
#include "widgets/ui/speed_button_x.h"

namespace {

using journey::PlainCaption;

// How long the program runs after each command before what it opened is closed.
constexpr int kSettleMs = 100;

TfrmWaveEditor* ActiveEditor(TAForm_WaveEditor& main)
{
    TWaveFile* document = main.ActiveDocument();
    return document ? journey::EditorOf(*document) : nullptr;
}

// The enabled items of one menu of the menu bar.
std::vector<QStringList> BarItems(TAForm_WaveEditor& main, const QString& top)
{
    std::vector<QStringList> items;
    for (QAction* a : main.menuBar()->actions())
        if (a->menu() && a->isVisible() && a->isEnabled() && PlainCaption(a->text()).trimmed() == top)
            journey::LeafItems(a->menu(), {top}, items);
    return items;
}

// The tool buttons of the active sound's window, by their hints; the command menu's button is
// swept with that menu.
std::vector<QStringList> ToolItems(TAForm_WaveEditor& main)
{
    std::vector<QStringList> items;
    TfrmWaveEditor* editor = ActiveEditor(main);
    if (!editor) return items;
    for (QAction* a : editor->ToolBar1->actions()) {
        QWidget* button = editor->ToolBar1->widgetForAction(a);
        const bool isButton = qobject_cast<QToolButton*>(button) || qobject_cast<TSpeedButtonX*>(button);
        if (isButton && a->isVisible() && button->isEnabled() && button != editor->btnMenu)
            items.push_back({button->toolTip()});
    }
    return items;
}

// A tool button or a picture button of the tool bar.
QWidget* ToolButton(TfrmWaveEditor& editor, const QString& hint)
{
    for (QWidget* button : editor.ToolBar1->findChildren<QWidget*>())
        if ((qobject_cast<QToolButton*>(button) || qobject_cast<TSpeedButtonX*>(button)) && button->toolTip() == hint)
            return button;
    return nullptr;
}

TWaveHorzZoom* ZoomBar(TfrmWaveEditor& editor)
{
    return editor.Container && editor.Container->ViewPort()
               ? dynamic_cast<TWaveHorzZoom*>(&editor.Container->ViewPort()->HorzBar())
               : nullptr;
}

// The zoom menu of the wave panel's bar, opened with its button.
QMenu* OpenZoomMenu(TAForm_WaveEditor& main)
{
    TfrmWaveEditor* editor = ActiveEditor(main);
    TWaveHorzZoom* bar = editor ? ZoomBar(*editor) : nullptr;
    if (!bar) return nullptr;
    TSpeedButton& button = bar->MenuButton();
    journey::Click(&button, button.rect().center());
    return journey::OpenPopup();
}

// Items that change what the others work on come after them: the edit mode's switches to an
// offline copy (the commands before them edit the sound as it was opened), and the Setup
// menu's drivers (with JACK chosen, which has no server here, the items after it would have no
// output to set).
std::vector<QStringList> SwitchesLast(std::vector<QStringList> items)
{
    std::stable_partition(items.begin(), items.end(), [](const QStringList& steps) {
        if (steps.back().startsWith(QStringLiteral("Force Offline"))) return false;
        const qsizetype setup = steps.indexOf(QStringLiteral("Setup"));
        return setup < 0 || setup + 1 >= steps.size() || steps[setup + 1] != QStringLiteral("Driver");
    });
    return items;
}

// An effect's editor window: the effect goes with it, so it stays up for the commands after it.
bool EffectWindow(QWidget* window) { return qobject_cast<TDSPEditorWindow*>(window) != nullptr; }

void CloseEffectWindows()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (EffectWindow(w) && w->isVisible()) w->close();
    journey::Pump(20);
}

// The sweeps of one run of Ferrolyn; what ran is noted as "Edit/Cut", "Menu button/Reverse",
// "Zoom/Zoom Out Full" or "Tool button/Play".
class Sweeper {
public:
    explicit Sweeper(TAForm_WaveEditor& main) : main_(main), own_(main.ActiveDocument()) {}

    // One menu of the menu bar. The last effect's window, which Apply Effect... worked with, is
    // then closed with its close box, and after the Setup menu the sound comes back from the
    // default driver.
    void MenuBar(const QString& top)
    {
        journey::Sweep sweep = Readied();
        sweep.List = [this, top] { return SwitchesLast(BarItems(main_, top)); };
        sweep.Choose = [this](const QStringList& steps) {
            return journey::ChooseAndClose([&] { return journey::ChooseMenu(&main_, steps); }, Nothing, kSettleMs,
                                           EffectWindow);
        };
        // Exit quits the program.
        sweep.LeaveOut = [](const QStringList& steps) { return steps.join(QLatin1Char('/')) == "File/Exit"; };
        Note({}, journey::SweepItems(sweep));
        if (top == QStringLiteral("Effects")) CloseEffectWindows();
        if (top == QStringLiteral("Setup") && main_.IsActiveDocumentIdle()) {
            EXPECT_TRUE(journey::ChooseMenu(&main_, "Setup/Driver/Default"));
        }
    }

    // The sound window's command menu, from its Menu button.
    void MenuButton()
    {
        journey::Sweep sweep = Readied();
        sweep.List = [this] {
            std::vector<QStringList> items;
            if (TfrmWaveEditor* editor = ActiveEditor(main_)) journey::LeafItems(editor->PopupMenu1, {}, items);
            return SwitchesLast(items);
        };
        sweep.Choose = [this](const QStringList& steps) {
            return journey::ChooseAndClose([&] { return OpenCommandMenu() && journey::ChoosePopup(steps); }, Nothing,
                                           kSettleMs, EffectWindow);
        };
        Note(QStringLiteral("Menu button/"), journey::SweepItems(sweep));
        if (main_.IsActiveDocumentIdle() && OpenCommandMenu()) {
            EXPECT_TRUE(journey::ChoosePopup("Setup/Driver/Default"));
        }
    }

    // The zoom menu of the wave panel's bar.
    void ZoomMenu()
    {
        journey::Sweep sweep = Readied();
        sweep.List = [this] {
            std::vector<QStringList> items;
            if (QMenu* menu = OpenZoomMenu(main_)) journey::LeafItems(menu, {}, items);
            return items;
        };
        sweep.Choose = [this](const QStringList& steps) {
            return journey::ChooseAndClose([&] { return OpenZoomMenu(main_) && journey::ChoosePopup(steps); }, Nothing,
                                           kSettleMs);
        };
        Note(QStringLiteral("Zoom/"), journey::SweepItems(sweep));
    }

    // The sound window's tool buttons. What plays or records is heard for a moment and stopped,
    // as a user stops it.
    void ToolButtons()
    {
        journey::Sweep sweep = Readied();
        sweep.List = [this] { return ToolItems(main_); };
        sweep.Choose = [this](const QStringList& steps) {
            const bool clicked = Click(steps.front());
            TWaveFile* document = main_.ActiveDocument();
            if (document && !document->IsIdle()) {
                Played.push_back(steps.front());
                journey::Pump(300);
                Click(QStringLiteral("Stop"));
                EXPECT_TRUE(journey::PumpUntil([&] {
                    TWaveFile* now = main_.ActiveDocument();
                    return !now || now->IsIdle();
                })) << "Stop did not stop";
            }
            return clicked;
        };
        Note(QStringLiteral("Tool button/"), journey::SweepItems(sweep));
    }

    std::vector<QString> Ran, Played;

private:
    static void Nothing(QWidget*) {}

    journey::Sweep Readied()
    {
        journey::Sweep sweep;
        sweep.Before = [this] { journey::ReadyToEdit(main_, own_); };
        // Whatever a command did, the selection lies within the sound.
        sweep.After = [this](const QStringList&) {
            const TWaveFile* document = main_.ActiveDocument();
            if (!document) return;
            EXPECT_LE(document->FSelStart.load(), document->FSelEnd.load());
            EXPECT_LE(int64_t(document->FSelEnd.load()), document->FrameCount())
                << "the selection ends past the sound's end";
        };
        return sweep;
    }

    void Note(const QString& where, const std::vector<QStringList>& chosen)
    {
        for (const QStringList& steps : chosen)
            Ran.push_back(where + steps.join(QLatin1Char('/')));
    }

    bool OpenCommandMenu()
    {
        TfrmWaveEditor* editor = ActiveEditor(main_);
        if (!editor) return false;
        QTest::mouseClick(editor->btnMenu, Qt::LeftButton);
        return journey::OpenPopup() != nullptr;
    }

    // The active sound window's tool button with that hint, clicked; what it opens is closed.
    bool Click(const QString& hint)
    {
        return journey::ChooseAndClose(
            [&] {
                TfrmWaveEditor* editor = ActiveEditor(main_);
                QWidget* button = editor ? ToolButton(*editor, hint) : nullptr;
                if (!button) return false;
                QTest::mouseClick(button, Qt::LeftButton);
                return true;
            },
            Nothing, kSettleMs);
    }

    TAForm_WaveEditor& main_;
    // The sound the sweep opened; it is not read once it is closed.
    const TWaveFile* own_;
};

// What a group sweeps, in order: menus of the menu bar by their captions, and "Menu button",
// "Zoom menu" and "Tool buttons" of the sound window; and the commands that must be among those
// that ran, so that a sweep that silently chose nothing fails.
struct Group {
    const char* Name;
    std::vector<const char*> Sweeps;
    std::vector<const char*> Central;
    // Tool buttons that must have started a play-back or a recording.
    std::vector<const char*> Playing = {};
    // The sound is edited in its own file: Options > Edit PCM Directly, then closed and opened
    // again from File > Reopen.
    bool Direct = false;
};

void PrintTo(const Group& group, std::ostream* out) { *out << group.Name; }

class JourneyFerrolynMenus : public ::testing::TestWithParam<Group> {};

bool Ran(const std::vector<QString>& ran, const QString& command)
{
    return std::find(ran.begin(), ran.end(), command) != ran.end();
}

TEST_P(JourneyFerrolynMenus, EveryCommandRunsOnASoundWithASelection)
{
    const Group& group = GetParam();
    TLV_NEED_TOOLS("sox");
    journey::Home home;
    home.AsAfterFirstStart();
    const std::string tone = journey::TwoToneSound(home);
    ASSERT_FALSE(tone.empty());
    journey::CancelEverything ui;
    std::vector<QString> ran, played;
    const int rc = journey::RunFerrolyn(ui, {tone}, [&] {
        journey::FerrolynOpened opened;
        ASSERT_NO_FATAL_FAILURE(journey::AwaitFerrolynOpened(opened));
        TAForm_WaveEditor& main = *opened.Main;
        if (group.Direct) {
            JOURNEY_STEP("edit the sound in its own file");
            ASSERT_TRUE(journey::ChooseMenu(&main, "Options/Edit PCM Directly"));
            ASSERT_TRUE(journey::ChooseMenu(&main, "File/Close"));
            ASSERT_TRUE(journey::ChooseMenu(&main, QStringList{"File", "Reopen", QString::fromStdString(tone)}));
            ASSERT_TRUE(journey::PumpUntil([&] { return main.ActiveDocument() != nullptr; }))
                << "the sound did not open";
            opened.Doc = main.ActiveDocument();
            ASSERT_TRUE(opened.Doc->Info().DirectEdit) << "the sound is not edited in its own file";
        }
        ASSERT_TRUE(journey::DragSelection(*opened.Doc, 0.25, 0.75));
        ASSERT_GT(opened.Doc->FSelEnd.load(), opened.Doc->FSelStart.load() + 1000) << "the drag selected nothing";
        Sweeper sweeper(main);
        for (const char* name : group.Sweeps) {
            const QString what = QString::fromLatin1(name);
            JOURNEY_STEP(name);
            if (what == QStringLiteral("Menu button"))
                sweeper.MenuButton();
            else if (what == QStringLiteral("Zoom menu"))
                sweeper.ZoomMenu();
            else if (what == QStringLiteral("Tool buttons"))
                sweeper.ToolButtons();
            else
                sweeper.MenuBar(what);
        }
        ran = sweeper.Ran;
        played = sweeper.Played;
    });
    EXPECT_EQ(rc, 0);
    for (const char* command : group.Central)
        EXPECT_TRUE(Ran(ran, QString::fromLatin1(command))) << command << " was not among the commands that ran";
    for (const char* button : group.Playing)
        EXPECT_TRUE(Ran(played, QString::fromLatin1(button))) << "the tool button " << button << " played nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Groups, JourneyFerrolynMenus,
    ::testing::Values(
        Group{"Edit",
              {"Edit"},
              {"Edit/Cut", "Edit/Undo Cut", "Edit/Redo Cut", "Edit/Paste", "Edit/Delete", "Edit/Crop To Selection",
               "Edit/Insert Silence/After", "Edit/Speed"}},
        Group{"VolumeLoop",
              {"Volume", "Loop"},
              {"Volume/Fade", "Volume/Normalize", "Volume/Silence", "Loop/Save sample loop", "Loop/X-Fade Loop"}},
        Group{"Effects",
              {"Effects"},
              {"Effects/Delay/EchoDelay", "Effects/Reverb/Reverb", "Effects/Reload Last Effect",
               "Effects/Apply Effect..."}},
        Group{"Settings",
              {"Options", "Setup", "View", "Wave", "Window", "Help"},
              {"Options/Audio Undo Enabled", "Options/Other Options", "Setup/Setup...", "Setup/Driver/ALSA",
               "View/Master Toolbar", "Window/Tile"}},
        Group{"MenuButton",
              {"Menu button"},
              {"Menu button/Volume/Invert", "Menu button/Reverse", "Menu button/Setup/Setup"}},
        Group{"ZoomAndToolButtons",
              {"Zoom menu", "Tool buttons"},
              {"Zoom/Zoom Out Full", "Tool button/Play", "Tool button/Stop", "Tool button/Fade in"},
              {"Play", "Play loop forward", "Play loop backwards"}},
        Group{"File", {"File"}, {"File/New", "File/Save As...", "File/Close", "File/Close All"}},
        Group{"EditDirect",
              {"Edit"},
              {"Edit/Force Offline Edit Mode", "Edit/Cut", "Edit/Paste", "Edit/Delete", "Edit/Insert Silence/Before"},
              {},
              true},
        Group{"VolumeLoopDirect",
              {"Volume", "Loop", "Tool buttons"},
              {"Volume/Fade", "Volume/Normalize", "Loop/Save sample loop", "Loop/Clear sample loop",
               "Tool button/Crop to selection"},
              {"Play"},
              true}),
    [](const ::testing::TestParamInfo<Group>& info) { return std::string(info.param.Name); });

} // namespace
