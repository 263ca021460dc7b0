// Ferrolyn as a musician uses it: a recording opened, a stretch faded out with the mouse and the
// toolbar, normalized, an effect tried and taken back, saved and opened again; the file then
// holds what sox computes for the same edits.
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolButton>

#include "audiofiles/ui/wave_display_panel.h"
#include "audiofiles/ui/wave_editor_container.h"
#include "audiofiles/ui/wave_editor_form.h"
#include "audiofiles/wave_document.h"
#include "modal_answerer.h"
#include "platform/dispatcher.h"
#include "plugins/ui/dsp_editor_window.h"
#include "require_tools.h"
#include "ui/journey/ferrolyn_steps.h"
#include "ui/journey/journey_rig.h"
#include "themes/gui_control.h"
#include "waveapp/editor_math.h"
#include "waveapp/ui/wave_editor_main_form.h"

namespace {

using tlv_test::RunProgram;

// What sox's "stat" says of the sound (it writes to its error stream).
std::string Stat(const std::string& input)
{
    std::string out;
    // The redirection is needed because RunProgram hands back standard output. The text goes
    // through a shell, so callers put each path in single quotes. A failed run gives an empty
    // string, in which the callers find no label.
    return RunProgram({"sh", "-c", "sox " + input + " -n stat 2>&1"}, &out) == 0 ? out : std::string();
}

// The largest difference between two sound files, as sox measures it; negative when sox failed.
double LargestDifference(const std::string& a, const std::string& b)
{
    // Mixing with volumes 1 and -1 subtracts b from a sample by sample: 0.50 against 0.49 leaves
    // 0.01, and equal sounds leave silence.
    const std::string out = Stat("-m -v 1 '" + a + "' -v -1 '" + b + "'");
    const size_t at = out.find("Maximum amplitude:");
    const size_t low = out.find("Minimum amplitude:");
    // A failed run must not look like a difference of zero, so a missing label gives -1, which a
    // real result can't be.
    if (at == std::string::npos || low == std::string::npos) return -1;
    // Each label is 18 characters long, and stod skips the blanks after it. Both extremes count: a
    // difference running from -0.2 to 0.1 gives 0.2.
    return std::max(std::abs(std::stod(out.substr(at + 18))), std::abs(std::stod(out.substr(low + 18))));
}

// Reads the highest positive sample, which is enough for a sine tone that swings alike to both
// sides. It is -1 when sox failed or printed no such label, so a comparison with full scale then
// fails.
double Peak(const std::string& file)
{
    const std::string out = Stat("'" + file + "'");
    const size_t at = out.find("Maximum amplitude:");
    return at == std::string::npos ? -1 : std::stod(out.substr(at + 18));
}

// The controls and panels that show now and have no theme entry.
void Unthemed(TSPThemeGUIPanel& Panel, std::vector<std::string>& Missing, int32_t& Shown)
{
    // Walks the tree of panels depth first. Missing and Shown are added to and not cleared, so the
    // outermost caller passes an empty list and a zero.
    for (int32_t i = 0; i < Panel.Children.Count(); ++i) {
        TSPThemeGUIControl* c = Panel.Children[i];
        // A hidden panel is left out with everything inside it, because the descent comes after
        // this test.
        if (!c->Visible || !c->IsShowing()) continue;
        ++Shown;
        if (!c->ThemeControl) Missing.push_back(c->Caption.empty() ? c->GetCaption() : c->Caption);
        // A panel has been counted and checked as a control itself before its children are.
        if (TSPThemeGUIPanel* p = c->AsPanel()) Unthemed(*p, Missing, Shown);
    }
}

// An effect card's editor draws with the studio's themes: no control is a blank placeholder.
void ExpectThemedEditor(const QString& Title)
{
    QWidget* window = journey::AwaitWindow(Title);
    ASSERT_TRUE(window);
    auto* panel = window->findChild<TDSPEditorPanel*>();
    ASSERT_TRUE(panel && panel->Card() && panel->Card()->Body);
    (void)panel->grab();
    std::vector<std::string> missing;
    int32_t shown = 0;
    Unthemed(*panel->Card()->Body, missing, shown);
    // Without this count an editor that shows nothing would pass the next check, as its list of
    // missing themes would be empty too.
    EXPECT_GT(shown, 10);
    EXPECT_TRUE(missing.empty()) << missing.size() << " controls without a theme, the first \""
                                 << (missing.empty() ? "" : missing.front()) << "\"";
}

// Makes the edits twice, once through the program's windows on tone.wav and once with sox on an
// untouched copy, then compares the two files. The selection the mouse really made is carried over
// to the sox commands, so both sides cut at the same frames.
TEST(JourneyFerrolyn, EditsASoundAsSoxComputesThemAndKeepsThemThroughASave)
{
    TLV_NEED_TOOLS("sox");
    journey::Home home;
    home.AsAfterFirstStart();
    const std::string tone = home.File("tone.wav"), original = home.File("original.wav"),
                      expected = home.File("expected.wav");
    // One second at 44100 Hz, so 44100 frames, with a peak of 0.5 that leaves Normalize something
    // to do. Floating-point samples matter for the final limit of 1e-5: a single 16-bit step is
    // already about 3e-5.
    ASSERT_EQ(RunProgram({"sox", "-n", "-r", "44100", "-c", "1", "-b", "32", "-e", "floating-point", tone, "synth", "1",
                          "sine", "440", "vol", "0.5"}),
              0);
    // Saving overwrites tone.wav, so sox needs its own copy of the unedited sound.
    ASSERT_EQ(RunProgram({"cp", tone, original}), 0);
    // Filled in while the program runs and needed after it has ended, so they live outside the
    // steps.
    int64_t start = 0, end = 0;

    journey::Answers ui;
    // A failed ASSERT inside the steps leaves the lambda and not the test; the code after this
    // call still runs.
    const int rc = journey::RunFerrolyn(ui, {tone}, [&] {
        journey::FerrolynOpened opened;
        // An ASSERT that fails within the helper returns from the helper alone. This wrapper ends
        // the steps as well, before the pointers in opened are used.
        ASSERT_NO_FATAL_FAILURE(journey::AwaitFerrolynOpened(opened));
        TAForm_WaveEditor* main = opened.Main;
        TWaveFile& doc = *opened.Doc;
        TfrmWaveEditor* editor = opened.Editor;
        QWidget* panel = editor->Container->Panel();
        {
            JOURNEY_STEP("select the second half with the mouse");
            // The drag ends 40 pixels beyond the right edge, so that the selection runs up to the
            // end of the sound: on a panel 800 wide it goes from 400 to 840.
            journey::Drag(panel, QPoint(panel->width() / 2, panel->height() / 2),
                          QPoint(panel->width() + 40, panel->height() / 2));
            // Read back from the document instead of worked out from the pixels, because sox must
            // cut at exactly these frames.
            start = doc.FSelStart.load();
            end = doc.FSelEnd.load();
            ASSERT_GT(end - start, 1000) << "the drag selected nothing";
        }
        {
            JOURNEY_STEP("fade out from the toolbar");
            QTest::mouseClick(editor->btnFadeOut, Qt::LeftButton);
            plat::Dispatcher::Instance().Pump();
            ASSERT_TRUE(doc.Modified()) << "the fade changed nothing";
        }
        {
            JOURNEY_STEP("select all and normalize from the menus");
            // The selection still covers just the faded part, while the sox side normalizes the
            // whole sound, so everything is selected first.
            ASSERT_TRUE(journey::ChooseMenu(main, "Edit/Select All"));
            ASSERT_TRUE(journey::ChooseMenu(main, "Volume/Normalize"));
            plat::Dispatcher::Instance().Pump();
        }
        std::vector<float> before(size_t(doc.FrameCount()));
        {
            JOURNEY_STEP("an effect from the Effects menu, applied, then undone and redone");
            ASSERT_TRUE(journey::ChooseMenu(main, "Effects/Delay/EchoDelay"));
            ExpectThemedEditor("Native : EchoDelay");
            tlv_test::ModalAnswerer modals;
            // The answer is queued before the menu command that brings up the dialog, so it is
            // there when the dialog waits for its button.
            modals.Then([](QWidget* modal) { tlv_test::ClickChild(modal, "btnOk"); });
            ASSERT_TRUE(journey::ChooseMenu(main, "Effects/Apply Effect..."));
            plat::Dispatcher::Instance().Pump();
            EXPECT_EQ(modals.Answered(), 1);
            // Undo, redo and undo again end with the effect taken back. The saved file must
            // therefore hold the fade and the normalizing alone, and any echo left over would show
            // in the comparison with sox.
            ASSERT_TRUE(journey::ChooseMenu(main, "Edit/Undo Effects"));
            journey::Pump();
            plat::Dispatcher::Instance().Pump();
            ASSERT_TRUE(journey::ChooseMenu(main, "Edit/Redo Effects"));
            journey::Pump();
            plat::Dispatcher::Instance().Pump();
            ASSERT_TRUE(journey::ChooseMenu(main, "Edit/Undo Effects"));
            journey::Pump();
            plat::Dispatcher::Instance().Pump();
        }
        {
            JOURNEY_STEP("save");
            ASSERT_TRUE(journey::ChooseMenu(main, "File/Save"));
            // The result of the wait is not used; a save that never finishes is reported by the
            // check that follows.
            journey::PumpUntil([&] { return !doc.Modified(); });
            EXPECT_FALSE(doc.Modified()) << "the save left the document modified";
        }
    });
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(ui.AllAnswered());

    // The same edits by sox: a linear fade to silence over the selection, then to full scale.
    const std::string a = home.File("a.wav"), b = home.File("b.wav"), c = home.File("c.wav"),
                      joined = home.File("j.wav");
    // The suffix makes sox count in samples: "22050s" is a position in frames, while a bare 22050
    // would mean seconds.
    const auto samples = [](int64_t n) { return std::to_string(n) + "s"; };
    ASSERT_EQ(RunProgram({"sox", original, a, "trim", "0", samples(start)}), 0);
    // The fade-in length is 0, and both the stop position and the fade-out length are the whole
    // selection, so the ramp spans all of it. With a selection from 22050 to 44100, sox cuts 22050
    // samples and fades over the same 22050.
    ASSERT_EQ(RunProgram({"sox", original, b, "trim", samples(start), samples(end - start), "fade", "t", "0",
                          samples(end - start), samples(end - start)}),
              0);
    std::vector<std::string> join = {"sox", a, b};
    // 44100 is the length of the tone in frames. A selection that reaches it leaves nothing
    // behind, and the third piece is then left out.
    if (end < 44100) {
        ASSERT_EQ(RunProgram({"sox", original, c, "trim", samples(end)}), 0);
        join.push_back(c);
    }
    join.push_back(joined);
    // Given several inputs, sox joins them end to end, so the order in the list is the order in
    // the sound.
    ASSERT_EQ(RunProgram(join), 0);
    // The part before the selection keeps its peak of 0.5, so normalizing to full scale about
    // doubles every sample.
    ASSERT_EQ(RunProgram({"sox", joined, expected, "gain", "-n"}), 0);

    JOURNEY_STEP("reopen the saved file");
    journey::Answers again;
    double difference = -1;
    EXPECT_EQ(journey::RunFerrolyn(
                  again, {tone},
                  [&] {
                      auto* main = qobject_cast<TAForm_WaveEditor*>(journey::AwaitWindow("AForm_WaveEditor"));
                      ASSERT_TRUE(main);
                      ASSERT_TRUE(journey::PumpUntil([&] { return main->ActiveDocument() != nullptr; }))
                          << "the file did not open";
                      // Opening a file must not count as an edit.
                      EXPECT_FALSE(main->ActiveDocument()->Modified());
                  }),
              0);
    difference = LargestDifference(tone, expected);
    EXPECT_NEAR(Peak(tone), 1.0, 1e-4) << "not normalized";
    // Catches a failed measurement, whose -1 would pass the upper limit below.
    EXPECT_GE(difference, 0);
    EXPECT_LT(difference, 1e-5) << "the saved sound is not what sox computes for the same edits";
}

// The main window follows its document as a musician works: a selection made with the mouse
// shows in the status line, an edit marks the title, Save As names the new file in the title
// and on File > Reopen, and a play-back that ends by itself gives Exit and Setup back.
TEST(JourneyFerrolyn, TheMainWindowFollowsTheSelectionTheEditsTheSaveAndThePlayBack)
{
    TLV_NEED_TOOLS("sox");
    journey::Home home;
    home.AsAfterFirstStart();
    const std::string tone = home.File("tone.wav"), saved = home.File("saved.wav");
    ASSERT_EQ(RunProgram({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", tone, "synth", "1", "sine", "440"}), 0);
    journey::Answers ui;
    // Registered before the program starts, so that the file dialog of Save As is accepted with
    // this path.
    ui.ExpectSaveFile(true, saved);
    const int rc = journey::RunFerrolyn(ui, {tone}, [&] {
        journey::FerrolynOpened opened;
        ASSERT_NO_FATAL_FAILURE(journey::AwaitFerrolynOpened(opened));
        TAForm_WaveEditor* main = opened.Main;
        TWaveFile& doc = *opened.Doc;
        TfrmWaveEditor* editor = opened.Editor;
        QWidget* panel = editor->Container->Panel();
        // Compares the label with the text for the document's selection at the time of the call,
        // so the same check serves after the drag and again after the delete.
        const auto selectionShown = [&] {
            return main->lblSelection->text().toStdString() ==
                   wave::SelectionText(doc.FSelStart.load(), doc.FSelEnd.load(), 44100);
        };
        {
            JOURNEY_STEP("a selection dragged with the mouse shows in the status line");
            EXPECT_TRUE(main->lblSelection->text().isEmpty());
            journey::Drag(panel, QPoint(panel->width() / 4, panel->height() / 2),
                          QPoint(panel->width() / 2, panel->height() / 2));
            ASSERT_GT(doc.FSelEnd.load(), doc.FSelStart.load()) << "the drag selected nothing";
            // Rules out that the comparison below holds merely because both texts are blank.
            EXPECT_FALSE(main->lblSelection->text().isEmpty());
            EXPECT_TRUE(selectionShown()) << main->lblSelection->text().toStdString();
        }
        {
            JOURNEY_STEP("Edit > Delete marks the title");
            // Shows that the mark found after the delete comes from the delete.
            EXPECT_FALSE(main->windowTitle().endsWith(" *"));
            ASSERT_TRUE(journey::ChooseMenu(main, "Edit/Delete"));
            ASSERT_TRUE(journey::PumpUntil([&] {
                plat::Dispatcher::Instance().Pump();
                return doc.Modified();
            }));
            EXPECT_TRUE(main->windowTitle().endsWith(" *")) << main->windowTitle().toStdString();
            EXPECT_TRUE(selectionShown()) << main->lblSelection->text().toStdString();
        }
        {
            JOURNEY_STEP("File > Save As names the new file in the title and on File > Reopen");
            ASSERT_TRUE(journey::ChooseMenu(main, "File/Save As..."));
            ASSERT_TRUE(journey::PumpUntil([&] { return !doc.Modified(); }));
            EXPECT_TRUE(main->windowTitle().startsWith(QString::fromStdString(saved)))
                << main->windowTitle().toStdString();
            EXPECT_FALSE(main->windowTitle().endsWith(" *"));
            const QList<QAction*> recent = main->mnuReopen->actions();
            EXPECT_TRUE(std::any_of(recent.begin(), recent.end(), [&](QAction* a) {
                return a->text().toStdString() == saved;
            })) << "the saved file is not on File > Reopen";
        }
        {
            JOURNEY_STEP("a play-back that ends by itself gives Exit and Setup back");
            QTest::mouseClick(editor->btnPlay, Qt::LeftButton);
            // The wait has to see the play-back while it runs, and the sound is less than a second
            // long after the delete.
            ASSERT_TRUE(journey::PumpUntil([&] { return doc.Playing(); }, 3000)) << "the play-back did not start";
            EXPECT_FALSE(main->actExit->isEnabled());
            ASSERT_TRUE(journey::PumpUntil(
                [&] {
                    plat::Dispatcher::Instance().Pump();
                    return !doc.Playing();
                },
                20000))
                << "the play-back did not end";
            // A wait of its own, because Exit may be enabled a little after the document stops
            // playing.
            EXPECT_TRUE(journey::PumpUntil([&] { return main->actExit->isEnabled(); }, 2000));
            EXPECT_TRUE(main->mnuSetup->menuAction()->isEnabled());
        }
    });
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(ui.AllAnswered());
}

} // namespace
