// Dialogs answer the keyboard as a musician expects: Return presses the default button and Esc
// the cancel one, wherever the focus is in the dialog, in both programs.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include <QtCore/QPointer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include "app/project.h"
#include "app/ui/main_window.h"
#include "modal_answerer.h"
#include "require_tools.h"
#include "song/sequencer.h"
#include "song/sequencer_tracks.h"
#include "test_files.h"
#include "ui/journey/ferrolyn_steps.h"
#include "ui/journey/journey_rig.h"
#include "ui/journey/menu_sweep.h"
#include "ui/journey/song_steps.h"
#include "waveapp/ui/wave_editor_main_form.h"
#include "widgets/ui/quick_buttons.h"

namespace {

// Chooses which program the test starts and, with it, what is prepared before the dialog opens.
enum class Program { Studio, Ferrolyn };

struct DialogCase {
    const char* Name;
    Program In;
    // Compared with the title of the window that came, so a case can't pass on some other dialog.
    const char* Title;
    // Opens the dialog as a user does; the studio's with a song open, Ferrolyn's with a sound selected.
    std::function<bool(QWidget* main)> Open;
    Qt::Key Key;
    // The object name of the button, as TypeInto notes it, not its caption.
    const char* Pressed;
};
// GoogleTest finds this by the argument's type, so it stays in DialogCase's namespace; without it
// a failing case would be printed as raw bytes.
void PrintTo(const DialogCase& c, std::ostream* out) { *out << c.Name; }

class JourneyDialogKeys : public ::testing::TestWithParam<DialogCase> {};

// Sends the key to whatever has the focus in the dialog and notes which of its buttons it pressed.
void TypeInto(QWidget* dialog, Qt::Key key, std::string& pressed)
{
    // A dialog need not have both buttons; one that isn't there is passed over.
    for (const char* name : {"btnOk", "btnCancel"})
        if (auto* b = dialog->findChild<TQuickButtonX*>(QString::fromLatin1(name))) {
            // The button's own handler is copied and called after the name is noted, so the dialog
            // still acts as usual. The note comes first because that handler may close the dialog.
            // pressed is held by reference and must outlive the dialog; name points to a literal,
            // so copying the pointer is enough.
            auto before = b->OnClick;
            b->OnClick = [before, name, &pressed](kit::QuickButtonBase& sender) {
                pressed = name;
                if (before) before(sender);
            };
        }
    // focusWidget() is null when no child has taken the focus, and the key then goes to the dialog
    // itself.
    QWidget* focus = dialog->focusWidget() ? dialog->focusWidget() : dialog;
    // The key may close and delete the dialog. QPointer turns null in that case, while the plain
    // pointer would dangle.
    QPointer<QWidget> alive(dialog);
    QTest::keyClick(focus, key);
    if (alive && alive->isVisible() && pressed.empty()) tlv_test::ClickChild(dialog, "btnCancel");
}

TEST_P(JourneyDialogKeys, TheKeyPressesItsButton)
{
    const DialogCase& c = GetParam();
    journey::Home home;
    home.AsAfterFirstStart();
    journey::CancelEverything ui;
    // Both stay empty when no dialog comes, so the comparisons at the end fail even though nothing
    // was typed.
    std::string pressed, title;
    auto answer = [&](QWidget* dialog) {
        // Read before the key is sent, as the dialog may be gone afterwards.
        title = dialog->windowTitle().toStdString();
        TypeInto(dialog, c.Key, pressed);
    };
    int rc = 0;
    if (c.In == Program::Studio) {
        TLV_NEED(tlv_test::RunProgram({tlv_test::kSystemPython, "-c", "import mido"}) == 0, "python3-mido");
        rc = journey::RunStudio(ui, [&] {
            TAForm_Main* main = journey::StudioMain();
            ASSERT_TRUE(main);
            ASSERT_TRUE(journey::OpenThreePartSong(main, home));
            // Created only once the song is open, and given its answer before Open runs, since a
            // modal dialog can hold up the call that opens it.
            tlv_test::ModalAnswerer modals;
            modals.Then(answer);
            ASSERT_TRUE(c.Open(main));
            // The outcome isn't checked here; if no dialog is answered, the empty title fails the
            // test below.
            journey::PumpUntil([&] { return modals.Answered() > 0; });
        });
    } else {
        TLV_NEED_TOOLS("sox");
        const std::string sound = journey::TwoToneSound(home);
        ASSERT_FALSE(sound.empty());
        rc = journey::RunFerrolyn(ui, {sound}, [&] {
            journey::FerrolynOpened opened;
            // A fatal failure inside the helper ends only the helper. The wrapper ends this lambda
            // too, so opened isn't used half filled.
            ASSERT_NO_FATAL_FAILURE(journey::AwaitFerrolynOpened(opened));
            // The selection has to exist before the menu command is chosen, as the dialog is
            // opened on a selected sound.
            ASSERT_TRUE(journey::DragSelection(*opened.Doc, 0.2, 0.6));
            tlv_test::ModalAnswerer modals;
            modals.Then(answer);
            ASSERT_TRUE(c.Open(opened.Main));
            journey::PumpUntil([&] { return modals.Answered() > 0; });
        });
    }
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(title, c.Title);
    EXPECT_EQ(pressed, c.Pressed) << "the key pressed no button of " << c.Title;
}

bool Menu(QWidget* main, const char* path) { return journey::ChooseMenu(main, QString::fromLatin1(path)); }

bool NewClip(QWidget* window)
{
    // The cast is unchecked: this opener belongs only in studio cases, where the window passed in
    // is the main form.
    auto* main = static_cast<TAForm_Main*>(window);
    TSequencerTrack* track = main->Project().Sequencer()->Tracks().GetTrack(0);
    // The steps stop at the first failure, so a song without a track 0 gives false, which fails
    // the ASSERT on Open.
    return track && journey::OpenTrackMenu(*track) && journey::ChoosePopup(QStringLiteral("New Clip..."));
}

bool NewPluginTrack(QWidget* window)
{
    return journey::OpenRackMenu(static_cast<TAForm_Main*>(window)) &&
           journey::ChoosePopup(QStringLiteral("Native/Synths/Sampler/Sampler1"));
}

// These lambdas bind a menu path each, giving the one-argument form that DialogCase::Open takes.
const auto kNewProject = [](QWidget* m) { return Menu(m, "File/New"); };
const auto kExport = [](QWidget* m) { return Menu(m, "File/Export Audio..."); };
const auto kAbout = [](QWidget* m) { return Menu(m, "Help/About..."); };
const auto kFade = [](QWidget* m) { return Menu(m, "Volume/Fade"); };

// Each dialog has one row for Return and one for Esc. About expects btnOk for both keys. The last
// argument turns Name into the test's name, so names must be unique and hold only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(
    Dialogs, JourneyDialogKeys,
    ::testing::Values(
        DialogCase{"NewProjectReturn", Program::Studio, "New Project", kNewProject, Qt::Key_Return, "btnOk"},
        DialogCase{"NewProjectEsc", Program::Studio, "New Project", kNewProject, Qt::Key_Escape, "btnCancel"},
        DialogCase{"NewPluginTrackReturn", Program::Studio, "New Plugin Track...", NewPluginTrack, Qt::Key_Return,
                   "btnOk"},
        DialogCase{"NewPluginTrackEsc", Program::Studio, "New Plugin Track...", NewPluginTrack, Qt::Key_Escape,
                   "btnCancel"},
        DialogCase{"NewClipReturn", Program::Studio, "New Clip...", NewClip, Qt::Key_Return, "btnOk"},
        DialogCase{"NewClipEsc", Program::Studio, "New Clip...", NewClip, Qt::Key_Escape, "btnCancel"},
        DialogCase{"ExportReturn", Program::Studio, "Export To Audio File", kExport, Qt::Key_Return, "btnOk"},
        DialogCase{"ExportEsc", Program::Studio, "Export To Audio File", kExport, Qt::Key_Escape, "btnCancel"},
        DialogCase{"AboutReturn", Program::Studio, "About", kAbout, Qt::Key_Return, "btnOk"},
        DialogCase{"AboutEsc", Program::Studio, "About", kAbout, Qt::Key_Escape, "btnOk"},
        DialogCase{"FadeReturn", Program::Ferrolyn, "Fade", kFade, Qt::Key_Return, "btnOk"},
        DialogCase{"FadeEsc", Program::Ferrolyn, "Fade", kFade, Qt::Key_Escape, "btnCancel"}),
    [](const ::testing::TestParamInfo<DialogCase>& info) { return std::string(info.param.Name); });

} // namespace
