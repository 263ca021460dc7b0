/*
 * Runs the design and panel windows of a card through real Qt events and checks what the user
 * would see and hear. The fixture builds a small synth on a test card, installs the window hooks
 * and takes both down again, so each test starts from the same design. Tests open windows through
 * the card's Perform calls, module commands or the windows' own buttons, then find them by
 * searching Qt's top-level widgets or asking the hooks. Messages and modal dialogs are answered by
 * scripts that must be queued before the action that raises them. Window deletion is often
 * deferred, so tests flush it before checking that a window is gone.
 */
#include <filesystem>

#include <QtGui/QMouseEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

#include "foundation/application.h"
#include "foundation/application_hooks.h"
#include "foundation/folders.h"
#include "foundation/help_topics.h"
#include "foundation/post_back.h"
#include "platform/dispatcher.h"
#include "plugins/ui/dsp_editor_window.h"
#include "plugins/ui/vst_editor_window.h"
#include "modal_answerer.h"
#include "scripted_user_interface.h"
#include "structure/custom_processor.h"
#include "structure/designer_dialogs.h"
#include "structure/structure_files.h"
#include "structure/ui/designer_dialog_windows.h"
#include "structure/ui/design_card_windows.h"
#include "structure/ui/design_canvas_widget.h"
#include "structure/ui/design_window.h"
#include "structure/ui/panel_window.h"
#include "support/design_card_fixture.h"
#include "support/test_host.h"
#include "test_files.h"
#include "themes/theme.h"

namespace {

using sct_test::Card;

// GoogleTest makes a new fixture object for each test, so the card and its design are never shared
// between tests. The hooks, themes and application pointers are global, though, and whatever a
// test changes there has to be put back.
class DesignCardWindows : public ::testing::Test {
protected:
    // Leaves parameter 10 at 0.5, the value the drag test later compares with. The themes and
    // window hooks are in place before any test can open a window.
    void SetUp() override
    {
        themes::InitializeThemes();
        sct::InstallDesignCardWindows();
        // Fader points into the card's design and does not own the processor. It must not be used
        // once a test deletes the fader or replaces the design.
        Fader = &sct_test::BuildSynth(*C.C);
        // A fader the user can drag: a step, a place on the panel in front.
        Fader->Step = 0.01f;
        // With the fader's corner at (10, 10), the tests' presses at (20, 20) and (15, 15) land 10
        // and 5 pixels inside it.
        Fader->PanelLeft = 10;
        Fader->PanelTop = 10;
        Fader->Layer = 2;
        C->SetParameterValue(10, 0.5f);
        C->ParameterChanged(10);
    }
    // Order matters: FreeWindows is itself one of the hooks, so it has to run before the hooks are
    // reset to empty. The windows are also gone before the themes are finalized, and the card
    // still exists because members are destroyed after TearDown.
    void TearDown() override
    {
        sct::DesignCardWindowHooks().FreeWindows(*C.C);
        sct::DesignCardWindowHooks() = {};
        themes::FinalizeThemes();
    }
    // Button is the one that changed and Held the set still down after the event. A press passes
    // the left button in both, a move passes NoButton with left held, and a release passes left
    // with nothing held. sendEvent delivers before it returns, so the event can live on the stack.
    void Send(QWidget* W, QEvent::Type Type, QPoint At, Qt::MouseButton Button, Qt::MouseButtons Held)
    {
        QMouseEvent e(Type, QPointF(At), W->mapToGlobal(QPointF(At)), Button, Held, Qt::NoModifier);
        QApplication::sendEvent(W, &e);
    }
    // Plays a note and returns the RMS taken from the rendered sound. The note is then released
    // and more sound rendered and dropped, so the next call does not begin with this note still
    // held.
    double Level()
    {
        sct_test::Note(*C.C, true);
        const std::vector<float> v = sct_test::Render(*C.C, 120);
        sct_test::Note(*C.C, false);
        sct_test::Render(*C.C, 300);
        return sct_test::Rms(v, v.size() / 2);
    }
    // The card's design window as the user sees it: sized, its boxes laid out by a paint.
    TSPStructureDlgBase* OpenDesign()
    {
        // EXPECT rather than ASSERT, because ASSERT returns without a value and does not compile
        // in a function that returns a pointer.
        EXPECT_EQ(C->Perform(sct::kShowDesignWindow, nullptr, 0, 0, 0), 1);
        TSPStructureDlgBase* d = sct::DesignWindowOf(*C.C);
        d->resize(900, 600);
        // grab() renders at once, without waiting for the event loop, so box positions can be used
        // for mouse clicks as soon as this function returns.
        d->Canvas().viewport()->grab();
        return d;
    }
    // The design window's Panel button, as the user clicks it: the panel window it shows.
    static TAForm_SPPanelDlg* OpenPanel(TSPStructureDlgBase* Design)
    {
        tlv_test::ClickChild(Design, "btnPanel");
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<TAForm_SPPanelDlg*>(w); p && p->isVisible()) return p;
        return nullptr;
    }
    // A point in the box's top strip, centred across it and 5 pixels down. A box with Left 300,
    // Top 200 and Width 80 gives (340, 205).
    static QPoint Header(TSignalProcessorControl& Box) { return {Box.Left() + Box.Width / 2, Box.Top() + 5}; }
    // Depth-first search for the first action with exactly this text, submenus included. An action
    // is compared before its own submenu is entered. A null menu or no match gives null, so
    // callers check the result and not the menu.
    static QAction* Action(QMenu* Menu, const QString& Text)
    {
        if (Menu)
            for (QAction* a : Menu->actions()) {
                if (a->text() == Text) return a;
                if (QAction* inner = a->menu() ? Action(a->menu(), Text) : nullptr) return inner;
            }
        return nullptr;
    }
    Card C;
    TSPFader* Fader = nullptr;
};

// The dialog windows installed for one test.
struct DialogsInstalled {
    // Saved is initialised before this body runs, although it is declared last, so it holds the
    // table as it was before the install. The destructor puts that table back, also when an ASSERT
    // leaves the test early.
    DialogsInstalled() { sct::InstallDesignerDialogs(); }
    ~DialogsInstalled() { sct::DialogWindows() = Saved; }
    sct::DesignerDialogWindows Saved = sct::DialogWindows();
};

// Follows one drag all the way from mouse events to the card's parameter and on to the rendered
// sound, then checks that closing the window clears the card's open flag.
TEST_F(DesignCardWindows, DraggingTheFaderOnThePanelChangesTheParameterAndTheSound)
{
    // Measured before the window opens, with the parameter at 0.5, as the reference for the level
    // after the drag.
    const double before = Level();
    ASSERT_EQ(C->Perform(sct::kShowPanelWindow, nullptr, 0, 0, 0), 1);
    TAForm_SPPanelDlg* w = sct::PanelWindowOf(*C.C);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(C->PanelWindowOpen);
    QWidget* panel = &w->PanelView();
    // Down drags lower the value, as on a real fader.
    Send(panel, QEvent::MouseButtonPress, {20, 20}, Qt::LeftButton, Qt::LeftButton);
    // Twenty moves of 2 pixels, from y 22 to 60, so the mouse ends 40 pixels below the press.
    for (int y = 22; y <= 60; y += 2)
        Send(panel, QEvent::MouseMove, {20, y}, Qt::NoButton, Qt::LeftButton);
    Send(panel, QEvent::MouseButtonRelease, {20, 60}, Qt::LeftButton, Qt::NoButton);
    const float moved = C->GetParameter(10);
    EXPECT_LT(moved, 0.5f);
    // The level has to drop by more than 5 percent, so a tiny difference between two renders does
    // not pass for an effect of the fader.
    EXPECT_LT(Level(), before * 0.95);

    w->close();
    QApplication::processEvents();
    EXPECT_FALSE(C->PanelWindowOpen);
}

// The fader follows the mouse on the screen while the button is still down, and a value the
// card sets (automation, MIDI, a preset) shows on the open panel too.
TEST_F(DesignCardWindows, TheFaderMovesOnThePanelWhileItIsDraggedAndWhenTheCardSetsIt)
{
    // Repaints travel as posted requests, which the program's start-up enables.
    struct PostBacks {
        // Held in a local object so that FinalizePostBack also runs when an ASSERT returns early,
        // and still before TearDown frees the windows.
        PostBacks() { InitPostBack(); }
        ~PostBacks() { FinalizePostBack(); }
    } postBacks;
    ASSERT_EQ(C->Perform(sct::kShowPanelWindow, nullptr, 0, 0, 0), 1);
    TAForm_SPPanelDlg* w = sct::PanelWindowOf(*C.C);
    ASSERT_NE(w, nullptr);
    QWidget* panel = &w->PanelView();
    QApplication::processEvents();
    // The program's event loop runs posted requests as they come; here they run at each look.
    const auto knob = [&] {
        // Posted requests run first, because they may ask for repaints that Qt then handles in
        // processEvents.
        plat::Dispatcher::Instance().Pump();
        QApplication::processEvents();
        // The rectangle is read from the fader on each call. QRect takes a width and height, not a
        // right and bottom edge: Left 10 and Right 40 give a width of 30.
        const QRect r(Fader->PaintRect.Left, Fader->PaintRect.Top, Fader->PaintRect.Right - Fader->PaintRect.Left,
                      Fader->PaintRect.Bottom - Fader->PaintRect.Top);
        return panel->grab().toImage().copy(r);
    };
    const QImage start = knob();
    ASSERT_FALSE(start.isNull());
    Send(panel, QEvent::MouseButtonPress, {20, 20}, Qt::LeftButton, Qt::LeftButton);
    for (int y = 22; y <= 60; y += 2)
        Send(panel, QEvent::MouseMove, {20, y}, Qt::NoButton, Qt::LeftButton);
    const QImage dragged = knob();
    EXPECT_NE(dragged, start) << "the fader did not move on the screen during the drag";
    Send(panel, QEvent::MouseButtonRelease, {20, 60}, Qt::LeftButton, Qt::NoButton);
    // A fresh reference taken after the release, so the last comparison sees just the change the
    // card makes and nothing left over from the drag.
    const QImage released = knob();
    // The drag went towards the low end, so 1.0 is far from where the fader stands and the picture
    // must differ.
    C->SetParameterValue(10, 1.0f);
    C->ParameterChanged(10);
    EXPECT_NE(knob(), released) << "a value set by the card did not show";
    w->close();
    QApplication::processEvents();
}

// The card refuses to open its panel while the design window is open, and the other way round. A
// refusal shows a message and makes Perform return 0.
TEST_F(DesignCardWindows, DesignWindowExcludesThePanelAndClosesItWithItself)
{
    tlv_test::ScriptedUserInterface ui;
    ASSERT_EQ(C->Perform(sct::kShowDesignWindow, nullptr, 0, 0, 0), 1);
    TSPStructureDlgBase* d = sct::DesignWindowOf(*C.C);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle().toStdString(), "Modulith :- Untitled.scd");
    EXPECT_TRUE(d->IsRoot());
    // The expected message and its answer are queued before the call, since Perform asks the user
    // interface while it runs.
    ui.ExpectMessage("Not while modulith is open!", mrOk);
    EXPECT_EQ(C->Perform(sct::kShowPanelWindow, nullptr, 0, 0, 0), 0);

    // The window's own Panel button opens the panel of the design it shows, after the
    // exclusion is lifted by closing: here the panel opens first and the root closes it.
    d->close();
    QApplication::processEvents();
    EXPECT_FALSE(C->DesignWindowOpen);
    ASSERT_EQ(C->Perform(sct::kShowPanelWindow, nullptr, 0, 0, 0), 1);
    ui.ExpectMessage("Not while panel is open", mrOk);
    EXPECT_EQ(C->Perform(sct::kShowDesignWindow, nullptr, 0, 0, 0), 0);
    // A QPointer turns null when its widget is deleted, which is how the end of the test sees the
    // deletion without touching freed memory.
    QPointer<TAForm_SPPanelDlg> panel = sct::PanelWindowOf(*C.C);
    // Clearing the flag by hand lifts the exclusion while the panel window still exists. That lets
    // the design window open beside it and take it over through PanelWindow.
    C->PanelWindowOpen = false;
    ASSERT_EQ(C->Perform(sct::kShowDesignWindow, nullptr, 0, 0, 0), 1);
    d = sct::DesignWindowOf(*C.C);
    d->PanelWindow = panel;
    d->close();
    // Without a running event loop, processEvents does not carry out deferred deletions, so they
    // are sent explicitly.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(panel.isNull()) << "closing the root closes the panel window";
}

TEST_F(DesignCardWindows, NestedWindowsAndStoredBoundsThatSurviveMinimiseAndMaximise)
{
    TSPList& root = C->Master().Root();
    // The stored order is top, height, left, width. These values therefore come back below as the
    // geometry QRect(40, 60, 900, 300), whose order is left, top, width, height.
    root.FileFields.DesignWindow = {60, 300, 40, 900};
    // A dynamic_cast to a reference throws when the added processor is of another type, so the
    // test fails here instead of going on with a wrong object.
    auto& owner = dynamic_cast<sct::NestedOwner&>(sct_test::Add(root, sct::kCustomProcessorType));
    // Created without a parent widget. AddNested further down ties it to the root window, whose
    // closing then deletes it.
    QPointer<TSPStructureDlgBase> nested = new TSPStructureDlgBase(C->Master(), owner.NestedLevel(), nullptr, "Inner");
    EXPECT_EQ(nested->windowTitle().toStdString(), "Design structure : Inner");
    EXPECT_FALSE(nested->IsRoot());
    auto* voices = nested->findChild<QComboBox*>("cmbxVoices");
    ASSERT_NE(voices, nullptr);
    EXPECT_TRUE(voices->itemText(0).startsWith("Parent=")) << voices->itemText(0).toStdString();
    // QAction::isVisible reports the action's own setting, so it can be checked although the
    // nested window has not been shown. Commands that concern the whole plugin are hidden in a
    // nested window, while saving stays.
    for (const char* hidden : {"miNewPlugin", "miOpenPlugin", "miEditPluginInfo"})
        EXPECT_FALSE(nested->findChild<QAction*>(hidden)->isVisible()) << hidden;
    EXPECT_TRUE(nested->findChild<QAction*>("miSavePlugin")->isVisible());

    ASSERT_EQ(C->Perform(sct::kShowDesignWindow, nullptr, 0, 0, 0), 1);
    TSPStructureDlgBase* d = sct::DesignWindowOf(*C.C);
    EXPECT_EQ(d->geometry(), QRect(40, 60, 900, 300));
    d->setGeometry(50, 70, 920, 310);
    QApplication::processEvents();
    // Moving the window writes its bounds into the file fields: setGeometry(50, 70, 920, 310) is
    // stored as {70, 310, 50, 920}.
    const sct::TStoredBounds normal = root.FileFields.DesignWindow;
    EXPECT_EQ(normal, (sct::TStoredBounds{70, 310, 50, 920}));
    // Maximising records the state as 2 but must leave the stored bounds alone. Otherwise the
    // window would have no normal size to return to.
    d->showMaximized();
    QApplication::processEvents();
    EXPECT_EQ(root.FileFields.DesignWindow, normal);
    EXPECT_EQ(root.FileFields.DesignWindowState, 2);
    d->showMinimized();
    QApplication::processEvents();
    EXPECT_EQ(root.FileFields.DesignWindow, normal);
    // Closing the root closes the nested windows of its design.
    d->AddNested(nested);
    nested->show();
    d->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(nested.isNull());
}

// A custom processor's Structure and Panel commands open its level's windows once each; the
// design's own window closes them with itself, and the processor takes them when it goes.
TEST_F(DesignCardWindows, CustomProcessorCommandsOpenItsLevelsWindows)
{
    TSPList& root = C->Master().Root();
    auto& custom = dynamic_cast<TCustomSignalProcessor&>(sct_test::Add(root, sct::kCustomProcessorType));
    custom.Caption = "Inner";
    std::vector<std::string> captions;
    for (const spm::ModuleCommand& c : custom.ModuleCommands())
        captions.push_back(c.Caption);
    EXPECT_EQ(captions,
              (std::vector<std::string>{"Structure", "Panel", "Load Picture", "Save Picture", "Clear Picture"}));
    custom.PictureFileName = "/pictures/box.png";
    // Module commands reach the processor as a Notify call with the command's number as the next
    // argument, the same route that opens the windows below.
    custom.Notify(&root, spm::kNotifyModuleCommand, TCustomSignalProcessor::kClearPicture, 0, 0);
    EXPECT_TRUE(custom.PictureFileName.empty());
    ASSERT_EQ(C->Perform(sct::kShowDesignWindow, nullptr, 0, 0, 0), 1);
    custom.Notify(&root, spm::kNotifyModuleCommand, TCustomSignalProcessor::kShowStructure, 0, 0);
    custom.Notify(&root, spm::kNotifyModuleCommand, TCustomSignalProcessor::kShowPanel, 0, 0);
    QPointer<TSPStructureDlgBase> nested;
    QPointer<TAForm_SPPanelDlg> panel;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // IsRoot tells the card's own design window from a nested one; both are of the same class.
        if (auto* d = qobject_cast<TSPStructureDlgBase*>(w); d && !d->IsRoot()) nested = d;
        if (auto* p = qobject_cast<TAForm_SPPanelDlg*>(w)) panel = p;
    }
    ASSERT_FALSE(nested.isNull());
    ASSERT_FALSE(panel.isNull());
    EXPECT_EQ(nested->windowTitle().toStdString(), "Design structure : Inner");
    EXPECT_TRUE(nested->isVisible());
    custom.Notify(&root, spm::kNotifyModuleCommand, TCustomSignalProcessor::kShowStructure, 0, 0);
    int designs = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<TSPStructureDlgBase*>(w); d && !d->IsRoot()) ++designs;
    EXPECT_EQ(designs, 1) << "the second command shows the same window";

    sct::DesignWindowOf(*C.C)->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(nested.isNull());
    // The nested window is gone, so the command has to make a new one, this time with no root
    // design window open.
    custom.Notify(&root, spm::kNotifyModuleCommand, TCustomSignalProcessor::kShowStructure, 0, 0);
    // The level's panel window is still there after the design window closed. It goes when its
    // processor is deleted, together with the nested window just opened.
    ASSERT_FALSE(panel.isNull());
    TProcessorInfo info;
    // DeleteProcessor finds its target by ID. The reference custom is not used after the call.
    info.ID = custom.ProcessorID;
    ASSERT_TRUE(root.DeleteProcessor(info, true));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(panel.isNull());
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* d = qobject_cast<TSPStructureDlgBase*>(w)) {
            EXPECT_TRUE(d->IsRoot());
        }
    }
}

TEST_F(DesignCardWindows, EditCommandsActOnTheShownLevel)
{
    ASSERT_EQ(C->Perform(sct::kShowDesignWindow, nullptr, 0, 0, 0), 1);
    TSPStructureDlgBase* d = sct::DesignWindowOf(*C.C);
    TSPList& root = C->Master().Root();
    // The reference for both deletes: the first must leave the count as it is, the second lowers
    // it by one.
    const int32_t count = root.ProcessorCount();
    // Edit > Delete without a chosen wire leaves the design alone.
    d->findChild<QAction*>("miDelete")->trigger();
    EXPECT_EQ(root.ProcessorCount(), count);
    // The main window's Delete removes the selection and is handled here.
    Fader->SetSelected(true);
    EXPECT_TRUE(d->EditDelete());
    EXPECT_EQ(root.ProcessorCount(), count - 1);
    d->close();
}

// New Plugin and Open Plugin on an edited design: the window shows the design the master has
// afterwards, and the panel window of a replaced design is gone with it.
TEST_F(DesignCardWindows, NewAndOpenPluginLeaveTheWindowOnTheDesignTheMasterHas)
{
    // One menu item, the answer to the save question, and whether the design is replaced. Cancel
    // keeps the design, while No drops the changes and goes on.
    struct Case {
        const char* Item;
        TModalResult SaveAnswer;
        bool Replaced;
    };
    for (const Case& k : {Case{"miNewPlugin", mrCancel, false}, Case{"miNewPlugin", mrNo, true},
                          Case{"miOpenPlugin", mrCancel, false}, Case{"miOpenPlugin", mrNo, true}}) {
        SCOPED_TRACE(std::string(k.Item) + (k.Replaced ? " replaced" : " kept"));
        // A round that replaced the design leaves the root empty, so a synth is built again. An
        // empty design would make the kept and replaced counts both 0.
        if (C->Master().Root().ProcessorCount() == 0) sct_test::BuildSynth(*C.C);
        TSPStructureDlgBase* d = OpenDesign();
        QPointer<TAForm_SPPanelDlg> panel = OpenPanel(d);
        ASSERT_TRUE(panel);
        const int32_t count = C->Master().Root().ProcessorCount();
        // The save question depends on this flag. If it were not asked, AllAnswered would fail.
        C->Master().Modified = true;
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectMessage("Save changes to Plugin", k.SaveAnswer);
        // Cancelled, the open leaves a new design.
        if (k.Replaced && std::string(k.Item) == "miOpenPlugin") ui.ExpectOpenFile(false);
        d->findChild<QAction*>(k.Item)->trigger();
        EXPECT_TRUE(ui.AllAnswered());
        // Fetched again after the command, because the master may now hold another root. The
        // window's current level must be that very object, not one with equal contents.
        TSPList& root = C->Master().Root();
        EXPECT_EQ(&d->CurrentLevel(), &root);
        EXPECT_EQ(root.ProcessorCount(), k.Replaced ? 0 : count);
        EXPECT_EQ(d->Canvas().Editor().Boxes().size(), size_t(root.ProcessorCount()));
        // The test flushes no deferred deletions before this check, so the panel has to be gone by
        // the time the menu action returns.
        if (k.Replaced) EXPECT_TRUE(panel.isNull()) << "the panel of the replaced design stayed";
        // Paints once more after the command, so drawing also runs over the boxes the canvas now
        // has.
        d->Canvas().viewport()->grab();
        d->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(DesignCardWindows, DoubleClickOnABoxEditsItsModuleAndThePortMenuItsPort)
{
    DialogsInstalled dialogs;
    // Placed before the window opens, so the box is built at this position.
    Fader->BoxLeft = 300;
    Fader->BoxTop = 200;
    TSPStructureDlgBase* d = OpenDesign();
    QWidget* view = d->Canvas().viewport();
    TSignalProcessorControl* box = d->Canvas().Editor().BoxOf(*Fader);
    ASSERT_NE(box, nullptr);
    {
        tlv_test::ModalAnswerer answers;
        // Queued before the double click, because a modal dialog keeps mouseDClick from returning
        // until it has been answered.
        answers.Then([](QWidget* m) {
            m->findChild<QLineEdit*>("edtCaption")->setText("Level");
            m->findChild<QPlainTextEdit*>("moDescription")->setPlainText("Sustain level");
            tlv_test::ClickChild(m, "btnOk");
        });
        QTest::mouseDClick(view, Qt::LeftButton, {}, Header(*box));
        EXPECT_EQ(answers.Answered(), 1);
    }
    EXPECT_EQ(Fader->Caption, "Level");
    EXPECT_EQ(box->Hint, "Sustain level");

    // Painted again after the dialog, so the port squares match the box as it now is.
    view->grab();
    ASSERT_FALSE(box->PortSquares().empty());
    // A copy, so the port's index and side stay valid for the checks below even if the box
    // rebuilds its list during the edit.
    const sct::TPortSquare port = box->PortSquares().front();
    // Port rectangles are relative to their box. For a box at (300, 200) and a port from 0 to 8
    // both ways, the click goes to (304, 204).
    const QPoint at(box->Left() + (port.Rect.Left + port.Rect.Right) / 2,
                    box->Top() + (port.Rect.Top + port.Rect.Bottom) / 2);
    QTest::mousePress(view, Qt::RightButton, {}, at);
    QAction* properties = Action(d->Canvas().PopupMenu(), "Properties");
    ASSERT_NE(properties, nullptr);
    {
        tlv_test::ModalAnswerer answers;
        answers.Then([](QWidget* m) {
            m->findChild<QLineEdit*>("edtLabel")->setText("lvl");
            tlv_test::ClickChild(m, "btnOk");
        });
        properties->trigger();
        EXPECT_EQ(answers.Answered(), 1);
    }
    d->Canvas().PopupMenu()->close();
    // Inputs and outputs are numbered separately, so the index means nothing without IsInput.
    TSPIOPort& edited = port.IsInput ? Fader->Input(port.Index) : Fader->Output(port.Index);
    EXPECT_EQ(edited.Label, "lvl");
    d->close();
}

TEST_F(DesignCardWindows, ACustomProcessorShownOnAnOpenPanelKeepsItsProperties)
{
    DialogsInstalled dialogs;
    auto& custom = dynamic_cast<TCustomSignalProcessor&>(sct_test::Add(C->Master().Root(), sct::kCustomProcessorType));
    custom.BoxLeft = 300;
    custom.BoxTop = 200;
    sct_test::Add(custom.NestedLevel(), kFaderType);
    TSPStructureDlgBase* d = OpenDesign();
    TSignalProcessorControl* box = d->Canvas().Editor().BoxOf(custom);
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(custom.NestedLevel().ShowPanelDialog());
    ASSERT_FALSE(custom.NestedLevel().Panels().empty());
    {
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectMessage("Cannot edit this processor's properties while the panels showing it are open", mrOk);
        // No step is queued here: the refusal is a message, and a count of 0 shows that no dialog
        // was answered. The block ends both helpers before the second attempt.
        tlv_test::ModalAnswerer answers;
        QTest::mouseDClick(d->Canvas().viewport(), Qt::LeftButton, {}, Header(*box));
        EXPECT_EQ(answers.Answered(), 0);
    }
    // topLevelWidgets returns a list of its own, so closing windows inside the loop does not
    // disturb the iteration.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<TAForm_SPPanelDlg*>(w)) w->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(custom.NestedLevel().Panels().empty());
    tlv_test::ModalAnswerer answers;
    // With the panels gone the same double click brings up the dialog. Cancel is enough, since the
    // test just counts that it appeared.
    answers.Then([](QWidget* m) { tlv_test::ClickChild(m, "btnCancel"); });
    QTest::mouseDClick(d->Canvas().viewport(), Qt::LeftButton, {}, Header(*box));
    EXPECT_EQ(answers.Answered(), 1);
    d->close();
}

TEST_F(DesignCardWindows, TheCanvasOffersTheModulesOfTheProgramsLibrary)
{
    tlv_test::TempDir data;
    const std::string saved = DataFolder;
    // The code that reads DataFolder is given a path ending in a slash. The old value is put back
    // at the end because the folder is global and the temporary one goes away.
    DataFolder = data.Path() + "/";
    std::filesystem::create_directories(data.Path() + "/Synth/Designs");
    sct_test::Design source;
    source.Add(92).Name = "LeadSine";
    // The file is in place before the design window opens, so the menu finds it whenever the
    // library is read. Its entry is named after the file without the extension, Lead, and not
    // after the module inside, LeadSine.
    ASSERT_TRUE(sct::SaveStructureFile(source.Master.Root(), data.Path() + "/Synth/Designs/Lead.sci", 0));
    TSPStructureDlgBase* d = OpenDesign();
    TSPList& root = C->Master().Root();
    const int32_t count = root.ProcessorCount();
    QTest::mousePress(d->Canvas().viewport(), Qt::RightButton, {}, QPoint(600, 400));
    QAction* lead = Action(d->Canvas().PopupMenu(), "Lead");
    ASSERT_NE(lead, nullptr);
    lead->trigger();
    d->Canvas().PopupMenu()->close();
    ASSERT_EQ(root.ProcessorCount(), count + 1);
    // The new module is appended, so its index equals the old count: with 4 processors before, it
    // is number 4 counted from 0.
    EXPECT_EQ(root.Processor(count).Name, "LeadSine");
    EXPECT_NE(d->Canvas().Editor().BoxOf(root.Processor(count)), nullptr);
    d->close();
    DataFolder = saved;
}

// The designer's Panel button opens the level's own panel in design mode, not the card's
// (that one is refused while the design is open); a control deleted there leaves the canvas.
TEST_F(DesignCardWindows, AControlDeletedOnTheDesignersPanelLeavesTheCanvas)
{
    TSPList& root = C->Master().Root();
    root.FileFields.PanelPlayMode = 0;
    TSPStructureDlgBase* d = OpenDesign();
    ASSERT_NE(d->Canvas().Editor().BoxOf(*Fader), nullptr);
    tlv_test::ScriptedUserInterface ui;
    TAForm_SPPanelDlg* panel = OpenPanel(d);
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->CardMode());
    // Read before the delete, because Fader must not be followed afterwards. The ID alone is
    // enough to ask the root whether the processor is still there.
    const int32_t id = Fader->ProcessorID;
    QTest::mousePress(&panel->PanelView(), Qt::RightButton, {}, QPoint(15, 15));
    QAction* remove = Action(panel->PanelView().PopupMenu(), "Delete");
    ASSERT_NE(remove, nullptr);
    remove->trigger();
    EXPECT_EQ(root.FindProcessor(id), nullptr);
    EXPECT_EQ(d->Canvas().Editor().Boxes().size(), size_t(root.ProcessorCount()));
    d->Canvas().viewport()->grab();
    d->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(DesignCardWindows, TheKeyboardAndHelpItemsReachTheRacksKeyboardAndTheDesignersHelpPage)
{
    int maps = 0, resets = 0;
    cards::VstPCKeyboard keyboard{[&] { ++resets; }, [&] { ++maps; }};
    // std::exchange installs the test's keyboard and returns the previous one in a single step.
    // The keyboard and the viewer refer to locals of this test, so both globals are restored at
    // its end.
    cards::VstPCKeyboard* savedKeyboard = std::exchange(cards::RackPCKeyboard, &keyboard);
    std::vector<std::string> shown;
    auto savedViewer = std::exchange(fnd::Hooks().HelpViewer, [&](const std::string& Target) {
        shown.push_back(Target);
        return true;
    });
    RegisterHelpTopics();
    AcquireHelpComponent();
    C->Master().Root().FileFields.PanelPlayMode = 0;
    TSPStructureDlgBase* d = OpenDesign();
    tlv_test::ScriptedUserInterface ui;
    TAForm_SPPanelDlg* panel = OpenPanel(d);
    ASSERT_NE(panel, nullptr);
    // Two menus with three items each: every item is triggered twice, which gives the counts of 2
    // checked below.
    for (QMenu* menu : {&d->Menu(), &panel->Menu()})
        for (const char* caption : {"PC Keyboard Map", "Reset PC Keyboard", "Help"}) {
            SCOPED_TRACE(caption);
            QAction* item = Action(menu, caption);
            ASSERT_NE(item, nullptr);
            EXPECT_TRUE(item->isVisible());
            item->trigger();
        }
    EXPECT_EQ(maps, 2);
    EXPECT_EQ(resets, 2);
    ASSERT_EQ(shown.size(), 2u);
    for (const std::string& target : shown)
        EXPECT_NE(target.find("ModulithContents"), std::string::npos) << target;
    d->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ReleaseHelpComponent();
    FreeHelpTopics();
    fnd::Hooks().HelpViewer = savedViewer;
    cards::RackPCKeyboard = savedKeyboard;
}

// The designer's panel of a nested level: Structure shows that level's structure window,
// Navigate lists the design's windows, and each window coming to the front selects the card.
TEST_F(DesignCardWindows, ThePanelsStructureAndNavigateReachTheDesignsWindows)
{
    TSPList& root = C->Master().Root();
    auto& custom = dynamic_cast<TCustomSignalProcessor&>(sct_test::Add(root, sct::kCustomProcessorType));
    custom.Caption = "Inner";
    std::vector<TDSPPLuginX*> selected;
    // The studio's rack fills this hook at start-up (the start-up journey reads it).
    cards::EditorHooks().Activated = [&](TDSPPLuginX& Card) { selected.push_back(&Card); };
    TSPStructureDlgBase* design = OpenDesign();
    custom.Notify(&root, spm::kNotifyModuleCommand, TCustomSignalProcessor::kShowPanel, 0, 0);
    TAForm_SPPanelDlg* panel = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<TAForm_SPPanelDlg*>(w)) panel = p;
    ASSERT_NE(panel, nullptr);
    tlv_test::ClickChild(panel, "btnStructure");
    TSPStructureDlgBase* nested = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<TSPStructureDlgBase*>(w); d && !d->IsRoot()) nested = d;
    ASSERT_NE(nested, nullptr) << "Structure opened the nested level's window";
    EXPECT_TRUE(nested->isVisible());

    tlv_test::ClickChild(panel, "btnNavigate");
    auto* menu = panel->findChild<QMenu*>("pmNavigate");
    ASSERT_NE(menu, nullptr);
    QStringList titles;
    for (QAction* a : menu->actions())
        titles << a->text();
    // An open popup grabs mouse and keyboard input, so it is closed before the windows are
    // activated below.
    menu->close();
    EXPECT_TRUE(titles.contains(design->windowTitle())) << titles.join("|").toStdString();
    EXPECT_TRUE(titles.contains("Design structure : Inner")) << titles.join("|").toStdString();

    for (QWidget* w : {static_cast<QWidget*>(panel), static_cast<QWidget*>(nested)}) {
        selected.clear();
        w->show();
        w->activateWindow();
        // Activation is granted by the window system and arrives later, so the test waits for it
        // before looking at what the hook recorded.
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        EXPECT_FALSE(selected.empty()) << w->objectName().toStdString();
        if (!selected.empty()) EXPECT_EQ(selected.back(), C.C);
    }
    cards::EditorHooks().Activated = nullptr;
}

TEST_F(DesignCardWindows, ANestedWindowsVoiceListFollowsItsParentsVoiceCount)
{
    TSPList& root = C->Master().Root();
    auto& custom = dynamic_cast<TCustomSignalProcessor&>(sct_test::Add(root, sct::kCustomProcessorType));
    OpenDesign();
    custom.Notify(&root, spm::kNotifyModuleCommand, TCustomSignalProcessor::kShowStructure, 0, 0);
    TSPStructureDlgBase* nested = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<TSPStructureDlgBase*>(w); d && !d->IsRoot()) nested = d;
    ASSERT_NE(nested, nullptr);
    auto* voices = nested->findChild<QComboBox*>("cmbxVoices");
    ASSERT_NE(voices, nullptr);
    // Entry 0 makes the nested level follow its parent. Entry 3 on the root means 4 voices, so the
    // nested list must then read "Parent=4 Voices" and stay on entry 0.
    nested->CurrentLevel().VoicesComboChange(0);
    root.VoicesComboChange(3);
    EXPECT_EQ(voices->itemText(0).toStdString(), "Parent=4 Voices");
    EXPECT_EQ(voices->currentIndex(), 0);
}

// The setting is about the design windows; a panel window is always on top.
TEST_F(DesignCardWindows, DesignWindowsStayOnTopOnlyWhileTheSettingSaysSoPanelWindowsAlways)
{
    TCustomMirelApplication app;
    TCustomMirelApplication* saved = TheApplication;
    TheApplication = &app;
    for (const bool onTop : {false, true}) {
        SCOPED_TRACE(onTop);
        // Set before the window opens, and each round ends with the window deleted, so the next
        // round gets a new window with the other setting.
        app.Settings.KeepSCDOnTop = onTop;
        TSPStructureDlgBase* design = OpenDesign();
        EXPECT_EQ(design->windowFlags().testFlag(Qt::WindowStaysOnTopHint), onTop);
        TAForm_SPPanelDlg* panel = OpenPanel(design);
        ASSERT_NE(panel, nullptr);
        EXPECT_TRUE(panel->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_TRUE(panel->isVisible());
        design->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Restored before app goes out of scope, since the global would otherwise point at a destroyed
    // object.
    TheApplication = saved;
}

// Both windows follow the level's presets; a panel window that closed leaves the design
// window following them still.
TEST_F(DesignCardWindows, TheDesignWindowsPresetListFollowsAfterAPanelWindowClosed)
{
    TSPStructureDlgBase* design = OpenDesign();
    auto* designPresets = design->findChild<QComboBox*>("cmbxPresets");
    ASSERT_NE(designPresets, nullptr);
    TSPList& root = C->Master().Root();
    QPointer<TAForm_SPPanelDlg> panel = OpenPanel(design);
    ASSERT_FALSE(panel.isNull());
    auto* panelPresets = panel->findChild<QComboBox*>("cmbxPresets");
    ASSERT_NE(panelPresets, nullptr);
    // A preset stored as the preset store does: added, then its change told.
    root.Presets().Add().Name = "Bright";
    // Adding a preset and announcing it are separate steps. The lists are checked after Changed,
    // which has to reach both windows.
    root.Presets().Changed();
    EXPECT_EQ(designPresets->count(), 1);
    EXPECT_EQ(panelPresets->count(), 1);
    panel->close();
    // The panel window must really be destroyed, not just hidden, so that the second change tests
    // whether its going took the design window's notification with it.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(panel.isNull());
    root.Presets().Add().Name = "Dark";
    root.Presets().Changed();
    EXPECT_EQ(designPresets->count(), 2) << "the design window no longer heard of preset changes";
    design->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

