// The studio's small services as a user meets them: the hints switch of the Options menu, the
// Help button of a message box when no help is installed, the About box, the keyboard window
// handing the keys back, and the steps that tidy up at exit.
#include <filesystem>

#include <QtGui/QHelpEvent>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolTip>

#include "app/ui/keyboard_window.h"
#include "app/ui/studio_steps.h"
#include "audiofiles/wave_options.h"
#include "foundation/help_topics.h"
#include "main_window_fixture.h"
#include "modal_answerer.h"
#include "widgets/ui/message_dialog.h"
#include "widgets/ui/progress_dialog.h"

namespace {

// Counts the tooltip requests that reach the widget it watches.
class TipWatch : public QObject {
public:
    int Seen = 0;

protected:
    bool eventFilter(QObject*, QEvent* Event) override
    {
        if (Event->type() == QEvent::ToolTip) ++Seen;
        return false;
    }
};

// A tooltip request on a widget that has a tip, as the pointer resting on it makes one:
// whether it reaches the widget.
bool TipShows(QWidget* Widget)
{
    TipWatch watch;
    Widget->installEventFilter(&watch);
    QHelpEvent e(QEvent::ToolTip, Widget->rect().center(), Widget->mapToGlobal(Widget->rect().center()));
    QApplication::sendEvent(Widget, &e);
    Widget->removeEventFilter(&watch);
    return watch.Seen > 0;
}

TEST_F(MainWindow, ShowHintsInTheOptionsMenuTurnsEveryTooltipOffAndOn)
{
    auto* tipped = new QLabel("tipped", main);
    tipped->setToolTip("A hint");
    tipped->show();
    ASSERT_TRUE(TheApplication->Settings.ShowHints);
    EXPECT_TRUE(TipShows(tipped));
    main->Action("ShowHints1")->trigger();
    EXPECT_FALSE(TheApplication->Settings.ShowHints);
    EXPECT_FALSE(TipShows(tipped)) << "hints off";
    EXPECT_FALSE(cards::ShowHints.load()) << "the card editors' hints follow";
    main->Action("ShowHints1")->trigger();
    EXPECT_TRUE(TipShows(tipped));
    EXPECT_TRUE(cards::ShowHints.load());
    QToolTip::hideText();
}

TEST_F(MainWindow, AMessageBoxsHelpSaysWhenNoHelpIsInstalled)
{
    const std::string saved = HelpFile;
    HelpFile = home.Path() + "/help/Tolvane.chm";
    AcquireHelpComponent();
    RegisterHelpTopics();
    std::unique_ptr<TMessageForm> box = BuildMessageDialog("Something failed", mtError, mbOK | mbHelp);
    box->HelpContext = HelpTopics.front().Context;
    box->show();
    auto* help = box->findChild<QWidget*>("Help");
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isEnabled());
    // The notice names the topic's own page, which lies beside the help file.
    ui.ExpectMessage(NoHelpText(home.Path() + "/help/html/" + HelpTopics.front().Name + ".htm"), mrOk);
    QTest::mouseClick(help, Qt::LeftButton, {}, help->rect().center());
    EXPECT_TRUE(ui.AllAnswered());
    EXPECT_TRUE(box->isVisible()) << "the box stays open";
    FreeHelpTopics();
    ReleaseHelpComponent();
    HelpFile = saved;
}

TEST_F(MainWindow, TheApplicationsAboutBoxIsTheAboutWindow)
{
    QString title;
    tlv_test::ModalAnswerer answers;
    answers.Then([&](QWidget* Modal) {
        title = Modal->windowTitle();
        tlv_test::ClickChild(Modal, "btnOk");
    });
    TheApplication->ShowAboutBox();
    EXPECT_EQ(answers.Answered(), 1);
    EXPECT_EQ(title, "About");
}

// Help > About... is the application's About box, which the studio's start-up fills.
TEST_F(MainWindow, HelpAboutGoesThroughTheApplicationsAboutBox)
{
    EXPECT_EQ(AboutBoxesShownBy(main->Action("About1")), 1);
}

TEST_F(MainWindow, ClosingTheKeyboardHandsTheKeysBackToTheSong)
{
    main->Action("VirtualMIDIKeyboard1")->trigger();
    TAForm_Keyboard* keyboard = main->findChild<TAForm_Keyboard*>();
    ASSERT_NE(keyboard, nullptr);
    keyboard->activateWindow();
    QApplication::processEvents();
    keyboard->close();
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), main);
}

TEST_F(MainWindow, TheExitStepsSaveTheWaveOptionsAndHideTheProgress)
{
    app::StudioSteps steps;
    app::AddWindowSteps(steps);
    ASSERT_TRUE(steps.PrepareWorkFolder && steps.SaveWaveOptions && steps.HideProgress);
    std::filesystem::remove(files::WaveOptionsFile());
    files::WaveOptions().RecordMode = 1;
    steps.SaveWaveOptions();
    ASSERT_TRUE(std::filesystem::exists(files::WaveOptionsFile()));
    files::WaveOptions().RecordMode = 0;
    files::WaveOptions().LoadSettings();
    EXPECT_EQ(files::WaveOptions().RecordMode, 1) << "read back as saved";
    files::WaveOptions().RecordMode = 0;
    steps.SaveWaveOptions();

    kvProg().BeginStep(0, "Loading", "Loading", "", 0);
    kvProg().BeginStep(0, "Inner", "Inner", "", 0);
    steps.HideProgress();
    EXPECT_TRUE(kvProg().Steps().empty());
    EXPECT_FALSE(kvProg().isVisible());
    // Made here: in the program the widget kit's end frees it, before the application goes.
    kit::FreeProgressDialog();
}

} // namespace
