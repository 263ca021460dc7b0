// A built-in card's editor window, opened as the user opens it: the card asks for its editor,
// the body takes the mouse, the toolbar steps programs and the tools menu reaches the rack.
#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

#include "cards/effects/effect_family.h"
#include "dsp/rate_info.h"
#include "hung_card.h"
#include "menu_items.h"
#include "modal_answerer.h"
#include "plugins/card_hooks.h"
#include "plugins/param_ctrl_map.h"
#include "plugins/ui/controller_map_window.h"
#include "plugins/ui/dsp_editor_window.h"
#include "rack/gui_rack_lock.h"
#include "rack/ui/card_editor_hooks.h"
#include "themes/button_controls.h"
#include "support/offline_song.h"
#include "support/rack_fixture.h"
#include "support/sounding_instrument.h"

using namespace rack_test;

namespace {

// The stored name that most tests create their card by. The two hang tests also pass it to
// HungCard and expect it in the refusal text, so the card, the hang and the message must all use
// this one name.
constexpr const char* kDelayLibrary = "SPDELAY2LIB.DLL";
// One index serves every view of the parameter: FindControl looks the knob up by it, the host
// callback reports it in V1, and a controller mapping stores it as its target. The render
// comparison also needs a parameter that changes the sound.
constexpr int32_t kWetParameter = 11;
// Floats in one rendered block, both channels together. 1000 blocks give 88,000 floats, or 44,000
// stereo frames, just under a second at 44,100 Hz.
constexpr int32_t kFloats44 = 88;

// Hears what the card tells its host and passes it on to the rack.
class ListeningHost : public cards::CardHost {
public:
    // Next is borrowed, not owned, and may be null; calls are then only recorded.
    explicit ListeningHost(cards::CardHost* Next) : next_(Next) {}
    void HostCallback(TDSPPLuginX* Sender, int32_t Opcode, float V1, float V2, float V3, void* Data) override
    {
        // Recorded before it is passed on, so the list keeps the order in which calls arrived even
        // if the rack answers one by causing another. Only the opcode and V1 are kept, while the
        // rack still gets all the arguments.
        Heard.push_back({Opcode, V1});
        if (next_) next_->HostCallback(Sender, Opcode, V1, V2, V3, Data);
    }
    struct Call {
        int32_t Opcode;
        float V1;
    };
    std::vector<Call> Heard;
    // The host to put back on the card. A listener that is a local of the test dies before the
    // rack declared above it, so the card must not point to it by then.
    cards::CardHost* Next() const { return next_; }

private:
    cards::CardHost* next_;
};

// SetUp writes into process-wide hook tables. The three restore members are built before SetUp and
// destroyed after TearDown, so they span the whole test: the windows are closed while the editor
// hooks are still installed, and only then do the earlier hooks return. A test that installs more
// hooks, such as the controller map window, relies on the same members.
class CardEditorWindow : public testing::Test {
protected:
    void SetUp() override
    {
        cards::InstallEditorWindows();
        rack::ui::InstallCardEditorCommands();
    }
    void TearDown() override { cards::CloseEditorWindows(); }

    // A card of the rack by its stored name, with its editor open.
    TDSPPLuginX* AddCard(RackFixture& Rig, const std::string& Name)
    {
        // An ASSERT cannot be used in a function that returns a value, so a failed creation is
        // reported here and the test goes on. Callers that need the card check the pointer
        // themselves.
        EXPECT_TRUE(Rig.Rack->CreateCard(Name, 0, true, Rig.Rack->NextFreeCardId(), 0));
        return Rig.Rack->LastAdded ? Rig.Rack->LastAdded->Card() : nullptr;
    }
    // Null when the card has no editor or when its editor is another kind of window, so tests
    // check the result before they use it.
    static TDSPEditorWindow* Editor(TDSPPLuginX& Card) { return dynamic_cast<TDSPEditorWindow*>(Card.Editor.get()); }
    // The window of Card, opened as its editor button opens it.
    static TDSPEditorWindow* ShowEditor(TDSPPLuginX& Card)
    {
        Card.ShowEditor();
        return Editor(Card);
    }
    static QAction* Tool(TDSPEditorWindow& Window, const QString& Text)
    {
        // Emitting the signal by hand runs what the menu does just before it opens, without
        // putting a popup on the screen. The search then compares the full text of top-level items
        // only, and a null result means that the menu does not offer the item.
        emit Window.Tools()->aboutToShow();
        for (QAction* a : Window.Tools()->actions())
            if (a->text() == Text) return a;
        return nullptr;
    }
    static void Drag(QWidget& Widget, QPoint From, QPoint To)
    {
        // Follows Qt's rules for mouse events: a move names no button but reports the left one as
        // held, and a release names the left button with none held any more. sendEvent delivers at
        // once, so the effect of each event is complete when the call returns.
        auto send = [&](QEvent::Type Type, QPoint At, Qt::MouseButton Button, Qt::MouseButtons Held) {
            QMouseEvent e(Type, QPointF(At), Widget.mapToGlobal(QPointF(At)), Button, Held, Qt::NoModifier);
            QApplication::sendEvent(&Widget, &e);
        };
        send(QEvent::MouseButtonPress, From, Qt::LeftButton, Qt::LeftButton);
        // Four even steps, the last exactly on To. A drag of 40 pixels upwards moves by -10, -20,
        // -30 and -40 from the start, so the control sees a movement and not a single jump.
        for (int step = 1; step <= 4; ++step)
            send(QEvent::MouseMove, From + (To - From) * step / 4, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, To, Qt::LeftButton, Qt::NoButton);
    }

    tlv_test::RestoreHooks<cards::CardHooks> restoreCards_{cards::Hooks()};
    tlv_test::RestoreHooks<cards::EditorWindowHooks> restoreEditors_{cards::EditorHooks()};
    tlv_test::RestoreHooks<rack::RackHooks> restoreRack_{rack::Hooks()};
};

// One second of a tone through the delay card into the master.
std::vector<float> RenderThroughDelay(float Wet)
{
    // A new rack for each call, so no delay tail or note from an earlier render leaks into the
    // next. The callers compare whole buffers for equality and depend on this.
    RackFixture rig;
    auto* synth = static_cast<cards_test::TestInstrument*>(rig.Add(MakeInstrument, false)->Card());
    EXPECT_TRUE(rig.Rack->CreateCard(kDelayLibrary, 0, true, rig.Rack->NextFreeCardId(), 0));
    TDSPPLuginX* delay = rig.Rack->LastAdded->Card();
    // The value is set before the wires and the note, so the whole buffer is rendered with one
    // setting.
    delay->SetParameterNormalized(kWetParameter, Wet);
    rig.Wire(*synth, *delay);
    rig.Wire(*delay, *rig.Rack->Master);
    // The note starts once the path to the master is complete and is never released, so it is held
    // through all the blocks.
    HoldNote(*synth);
    return rig.Render(1000, kFloats44);
}

} // namespace

TEST_F(CardEditorWindow, DragOnTheBodySetsTheParameterTellsTheHostAndChangesTheRender)
{
    RackFixture rig;
    TDSPPLuginX* card = AddCard(rig, kDelayLibrary);
    ASSERT_NE(card, nullptr);
    // Put between the card and the rack: the drag is heard here and still reaches the rack as
    // usual.
    ListeningHost host(card->Host);
    card->Host = &host;
    card->ShowEditor();
    TDSPEditorWindow* window = Editor(*card);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "Native : Delay");

    TSPThemeGUIControl* wet = card->Body->FindControl(kWetParameter);
    ASSERT_NE(wet, nullptr);
    const float before = card->GetParameterNormalized(kWetParameter);
    const QPoint centre(wet->AbsLeft + wet->Width / 2, wet->AbsTop + wet->Height / 2);
    // Screen coordinates grow downwards, so subtracting 40 drags up. Only a change of value is
    // required, not a direction or an amount, which leaves the knob's scaling free to change.
    Drag(*window->Panel(), centre, centre - QPoint(0, 40));
    const float after = card->GetParameterNormalized(kWetParameter);
    EXPECT_NE(after, before);
    EXPECT_TRUE(std::ranges::any_of(host.Heard, [](const ListeningHost::Call& c) {
        // The callback carries the parameter index as a float. Small whole numbers are exact in a
        // float, so comparing with == is sound.
        return c.Opcode == cards::kHostParameter && c.V1 == float(kWetParameter);
    }));
    // Put back before the listener goes out of scope at the end of the test.
    card->Host = host.Next();

    const std::vector<float> dragged = RenderThroughDelay(after);
    EXPECT_NE(dragged, RenderThroughDelay(before));
    // The control for the line above: two renders with the same value must match sample for
    // sample. Without it, a render that varied from run to run would also pass as a change made by
    // the knob.
    EXPECT_EQ(dragged, RenderThroughDelay(after));
}

TEST_F(CardEditorWindow, ProgramButtonsWrapAtBothEnds)
{
    RackFixture rig;
    TDSPPLuginX* card = AddCard(rig, kDelayLibrary);
    card->ShowEditor();
    TDSPEditorWindow* window = Editor(*card);
    ASSERT_NE(window, nullptr);
    const int last = window->Programs()->count() - 1;
    // With a single program, wrapping would look the same as standing still.
    ASSERT_GT(last, 0);
    struct Case {
        int From;
        const char* Button;
        int To;
    };
    // QuickButton2 steps back and QuickButton3 steps forward. The first two cases cross an end,
    // from 0 to the last and from the last to 0; the third, 3 to 4, shows a plain step and needs
    // at least five programs.
    for (const Case& c : {Case{0, "QuickButton2", last}, Case{last, "QuickButton3", 0}, Case{3, "QuickButton3", 4}}) {
        SCOPED_TRACE(c.Button);
        window->Programs()->setCurrentIndex(c.From);
        QTest::mouseClick(window->findChild<QPushButton*>(c.Button), Qt::LeftButton);
        EXPECT_EQ(window->Programs()->currentIndex(), c.To);
        // The list and the card hold the program separately, so both are checked.
        EXPECT_EQ(card->CurrentProgram, c.To);
    }
}

TEST_F(CardEditorWindow, WindowSizeFollowsTheBodyAndTheScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    RackFixture rig;
    TDSPPLuginX* card = AddCard(rig, kDelayLibrary);
    struct Case {
        int BodyWidth, BodyHeight, Width, Height;
    };
    // Bodies 300 and 377 wide both open at 378, while 400 opens at 412, 12 wider than the body.
    // The margin is therefore not added below the least width, or 377 would give 389. The height
    // is the toolbar, the body and 30 more. The last case is larger than the screen on both axes
    // and must stop 40 short of its width and 20 short of its height.
    const Case cases[] = {
        {300, 200, 378, TDSPEditorWindow::kToolbarHeight + 200 + 30},
        {377, 100, 378, TDSPEditorWindow::kToolbarHeight + 100 + 30},
        {400, 100, 412, TDSPEditorWindow::kToolbarHeight + 100 + 30},
        {screen.width() + 50, screen.height() + 10, screen.width() - 40, screen.height() - 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.BodyWidth);
        card->EditorWidth = int16_t(c.BodyWidth);
        card->EditorHeight = int16_t(c.BodyHeight);
        // Built directly and not through ShowEditor, so each round gets a new window that reads
        // the size just set and is gone before the next round.
        TDSPEditorWindow window(*card, "Plugin");
        EXPECT_EQ(window.width(), c.Width);
        EXPECT_EQ(window.height(), c.Height);
    }
}

TEST_F(CardEditorWindow, PositionOffTheDesktopReopensCentredOnThatAxis)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    RackFixture rig;
    TDSPPLuginX* card = AddCard(rig, kDelayLibrary);
    // Only the left edge lies outside the screen. The top of 30 is usable and must survive, which
    // shows that each axis is judged on its own.
    card->EditorLeft = screen.width() + 100;
    card->EditorTop = 30;
    card->ShowEditor();
    TDSPEditorWindow* window = Editor(*card);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->x(), (screen.width() - window->width()) / 2);
    EXPECT_EQ(window->y(), 30);
    // Moved by the user, the card keeps the place for the next time.
    window->move(50, 60);
    // Lets the pending window events arrive, since the card learns its new place from them.
    QCoreApplication::processEvents();
    EXPECT_EQ(card->EditorLeft, 50);
    EXPECT_EQ(card->EditorTop, 60);

    window->close();
    // Closing only schedules the deletion, and no event loop runs in the test to carry it out, so
    // the deferred deletes are delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(card->Editor, nullptr);
    EXPECT_EQ(cards::OpenEditorWindows(), 0);

    // The rack closes every editor before it lets cards go: they are gone when it returns.
    card->ShowEditor();
    ASSERT_EQ(cards::OpenEditorWindows(), 1);
    // Unlike the close above, no deferred deletes are delivered afterwards: the hook itself must
    // have destroyed the window by the time it returns.
    rack::Hooks().CloseCardEditors();
    EXPECT_EQ(card->Editor, nullptr);
    EXPECT_EQ(cards::OpenEditorWindows(), 0);
}

TEST_F(CardEditorWindow, ChangePluginPortRefusesTheSameAndATakenNumber)
{
    RackFixture rig;
    TDSPPLuginX* other = AddCard(rig, kDelayLibrary);
    TDSPPLuginX* card = AddCard(rig, kDelayLibrary);
    card->ShowEditor();
    TDSPEditorWindow* window = Editor(*card);
    ASSERT_NE(window, nullptr);
    const int32_t own = card->PortNumber;
    const std::string taken = std::to_string(other->PortNumber);
    tlv_test::ScriptedUserInterface ui;
    // The answers are used in order. The first three questions are each followed by a box that
    // refuses the number: the card's own, the other card's, and text that is no number. The
    // fourth, 77, is accepted without a box.
    ui.ExpectAskText("Enter new port number ...", true, std::to_string(own))
        .ExpectMessage("That is the same port number ...", mrOk)
        .ExpectAskText("Enter new port number ...", true, taken)
        .ExpectMessage("That port number is already being used by " + other->EffectName + " - " + other->ProductString,
                       mrOk)
        .ExpectAskText("Enter new port number ...", true, "x7")
        .ExpectMessage("\"x7\" is not a port number.", mrOk)
        .ExpectAskText("Enter new port number ...", true, "77");
    for (int i = 0; i < 4; ++i) {
        QAction* change = Tool(*window, "Change Plugin Port");
        ASSERT_NE(change, nullptr);
        change->trigger();
        // Rounds 0 to 2 are the refusals and must leave the number alone; round 3 sets 77.
        EXPECT_EQ(card->PortNumber, i < 3 ? own : 77);
    }
    // The rack must find the card under its new number too, not just the card report it.
    EXPECT_EQ(rig.Rack->GetCardById(77), card);
}

TEST_F(CardEditorWindow, ActivatingTheWindowMakesTheCardActive)
{
    RackFixture rig;
    TDSPPLuginX* card = AddCard(rig, kDelayLibrary);
    card->ShowEditor();
    TDSPEditorWindow* window = Editor(*card);
    ASSERT_NE(window, nullptr);
    QApplication::setActiveWindow(window);
    // Making the window active may not deliver an activation event on every platform the tests run
    // on, so one is sent by hand to reach the window's handler.
    QEvent activation(QEvent::ActivationChange);
    QApplication::sendEvent(window, &activation);
    EXPECT_EQ(rig.Rack->ActiveCard, card);
}

TEST_F(CardEditorWindow, AnOfflineEffectOpensTheSameWindowWithoutTheRackItems)
{
    // As the wave editor makes its effects: no rack, no sequencer.
    std::unique_ptr<TDSPPLuginX> card(*efx::DelayRizudUdivMain());
    TDSPRateInfo rate = MakeRateInfo(44100, 44);
    card->SetInfo(rate);
    card->FileProcessing = true;
    card->Initialize();
    // Set before the editor opens because the title includes it: here "Native : (Delay) - Echo",
    // against "Native : Delay" for the rack's card in the drag test.
    card->ProductString = "Echo";
    card->ShowEditor();
    TDSPEditorWindow* window = Editor(*card);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "Native : (Delay) - Echo");
    for (const char* item : {"Scale Parameter", "Write Controllers To Track", "Change Plugin Port",
                             "Show PC Keyboard Map", "Reset PC keyboard Transpose To C4"}) {
        SCOPED_TRACE(item);
        EXPECT_EQ(Tool(*window, item), nullptr);
    }
    // These two items must be found. They show that the menu was filled, so the nulls above mean
    // that the rack's items were left out and not that the menu was empty.
    EXPECT_NE(Tool(*window, "Load Preset"), nullptr);
    EXPECT_NE(Tool(*window, "Close"), nullptr);
}

TEST_F(CardEditorWindow, WriteControllersToTheOnlyTrackAsksTheTimeAndTheVolumeQuestion)
{
    tlv_test::FakeHome home;
    SongRig rig;
    rig.Rack->SetSequencer(&rig.Sequencer, &rig.Clock);
    TDSPPLuginX* card = AddCard(rig, kDelayLibrary);
    TSequencerTrack* track = rig.Track(*card);
    card->ShowEditor();
    TDSPEditorWindow* window = Editor(*card);
    ASSERT_NE(window, nullptr);
    tlv_test::ScriptedUserInterface ui;
    // With one track in the song, no question about which track is expected. The answer No leaves
    // out volume, pan, mute and solo.
    ui.ExpectAskText("Enter time ...", true, "2:1").ExpectMessage("Write Volume,Pan,Mute And Solo ?", mrNo);
    QAction* write = Tool(*window, "Write Controllers To Track");
    ASSERT_NE(write, nullptr);
    write->trigger();
    // One event for each of the card's own parameters; the count leaves out the framework's share
    // because the volume question was answered No.
    ASSERT_EQ(track->Events.Count(), card->ParameterCount - cards::kFrameworkParameterCount);
    // Bar 2 of the song's 4/4.
    EXPECT_EQ(track->Events.Event(0)->Time, 4 * rig.Sequencer.TicksPerQuarter());
}

// Pick MIDI > Pick Controller from the card's own menu, then a press on a knob: the map window
// offers a target for a free controller and OK lands the mapping in the card's map.
TEST_F(CardEditorWindow, PickingAControlMapsAFreeControllerToItsParameter)
{
    cards::InstallControllerMapWindow();
    RackFixture rig;
    TDSPPLuginX* card = AddCard(rig, kDelayLibrary);
    ASSERT_NE(card, nullptr);
    // Starts from an empty map, so the count at the end holds only what this pick added.
    card->CtrlMap->Clear();
    card->ShowEditor();
    TDSPEditorWindow* window = Editor(*card);
    ASSERT_NE(window, nullptr);
    QWidget& panel = *window->Panel();
    const auto click = [&](const TSPThemeGUIControl& C) {
        const QPoint at(C.AbsLeft + C.Width / 2, C.AbsTop + C.Height / 2);
        QTest::mousePress(&panel, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(&panel, Qt::LeftButton, Qt::NoModifier, at);
        QApplication::processEvents();
    };
    ASSERT_NE(card->MenuButton, nullptr);
    // The menu is opened by a click on the drawn body, as a user would, and the popup is then
    // found by its object name among the panel's children.
    click(*card->MenuButton);
    QMenu* popup = panel.findChild<QMenu*>("PopupMenu");
    ASSERT_NE(popup, nullptr);
    QAction* pick = tlv_test::MenuItem(popup, QStringLiteral("Pick MIDI/Pick Controller"));
    ASSERT_NE(pick, nullptr);
    pick->trigger();
    popup->close();

    TSPThemeGUIControl* wet = card->Body->FindControl(kWetParameter);
    ASSERT_NE(wet, nullptr);
    const float before = card->GetParameterNormalized(kWetParameter);
    tlv_test::ModalAnswerer answers;
    QString title;
    // Queued before the click, because the click opens a modal window and does not return until
    // that window is answered.
    answers.Then([&](QWidget* Modal) {
        title = Modal->windowTitle();
        tlv_test::ClickChild(Modal, "btnOk");
    });
    click(*wet);
    EXPECT_EQ(answers.Answered(), 1);
    EXPECT_EQ(title, "Map Controller Target...");
    // The pick chose the control; it did not move it.
    EXPECT_EQ(card->GetParameterNormalized(kWetParameter), before);
    int mapped = 0;
    // The test does not fix which controller is offered as free, so it searches all 128 and adds
    // up the targets that point to the parameter. The sum must be exactly 1: neither missing nor
    // mapped twice.
    for (int32_t cc = 0; cc < 128; ++cc)
        if (const TCCMapping* e = card->CtrlMap->GetController(cards::kKindCC, cc))
            for (const TParamCtrl& t : e->Targets)
                mapped += t.Target == kWetParameter && t.TargetKind == cards::kTargetParameter;
    EXPECT_EQ(mapped, 1);
    // The map window belongs to this card, so it is deleted while the card still exists.
    if (TParamMapInfoDlg* w = cards::ControllerMapWindowOf(*card)) delete w;
}

// A card that hangs in its render holds the cards' lock: the menus of an editor's body and
// toolbar, its program list and preset buttons, and a command reached just before the hang,
// are refused with a box that names the card, and the card keeps its settings; the window
// still closes. Answering again, the same menu item acts.
TEST_F(CardEditorWindow, ACardThatHangsInItsRenderRefusesTheEditorsCommandsNamingIt)
{
    RackFixture rig;
    TDSPPLuginX* card = AddCard(rig, kDelayLibrary);
    ASSERT_NE(card, nullptr);
    card->ShowEditor();
    TDSPEditorWindow* window = Editor(*card);
    ASSERT_NE(window, nullptr);
    ASSERT_NE(card->MenuButton, nullptr);
    const QString modRes3 = QStringLiteral("Mod Res/3");
    // Looks up the editor on each call because the test closes the window and opens another. The
    // popup is deleted so that the next search by name cannot find the old one. The result says
    // only that the item was there, not that its command was carried out.
    const auto bodyItem = [&](const QString& Path) {
        QWidget& panel = *Editor(*card)->Panel();
        const QPoint at(card->MenuButton->AbsLeft + 3, card->MenuButton->AbsTop + 3);
        QTest::mousePress(&panel, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(&panel, Qt::LeftButton, Qt::NoModifier, at);
        QMenu* popup = panel.findChild<QMenu*>("PopupMenu");
        QAction* item = popup ? tlv_test::MenuItem(popup, Path) : nullptr;
        if (item) item->trigger();
        if (popup) delete popup;
        return item != nullptr;
    };
    const int32_t resolution = card->ModResolution, program = card->CurrentProgram;
    // If the value were 3 already, a refused command and one that worked would look the same.
    ASSERT_NE(resolution, 3);
    const std::string named = "The plug-in card " + rig.Rack->LastAdded->Caption + " (" + kDelayLibrary + ")";
    const std::string refused = named + " is not responding. The command was not done; nothing was changed.";
    const int32_t savedWait = rack::GuiLockWaitMs;
    // Each refused command first waits this long for the cards' lock, so a short wait keeps the
    // test quick. The value is shared by the whole process and is put back at the end.
    rack::GuiLockWaitMs = 50;
    {
        tlv_test::ScriptedUserInterface ui;
        // One box for each refused command: the body's menu item, the preset copy, the program
        // list, QuickButton5 and the direct ChooseModResolution call.
        for (int i = 0; i < 5; ++i)
            ui.ExpectMessage(refused, mrOk);
        // Declared after the scripted answers, so it is destroyed before them, and the hang lasts
        // exactly until the end of this block.
        const tlv_test::HungCard hung(kDelayLibrary);
        EXPECT_TRUE(bodyItem(modRes3));
        QAction* copy = Tool(*window, "Copy Preset To Index");
        ASSERT_NE(copy, nullptr);
        copy->trigger(); // refused before it asks where to
        window->Programs()->setCurrentIndex(program + 1);
        // The list has already moved when the command is refused, so it must go back to show the
        // program the card still has.
        EXPECT_EQ(window->Programs()->currentIndex(), program);
        QTest::mouseClick(window->findChild<QPushButton*>("QuickButton5"), Qt::LeftButton);
        // As if the hang began between the menu's question and the command.
        card->ChooseModResolution(3, -1);
        EXPECT_TRUE(ui.AllAnswered());
        EXPECT_EQ(card->ModResolution, resolution);
        EXPECT_EQ(card->CurrentProgram, program);
        QAction* close = Tool(*window, "Close");
        ASSERT_NE(close, nullptr);
        // Closing has no box among the five, so it must work without the lock that the hung card
        // holds.
        close->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(card->Editor, nullptr);
    }
    card->ShowEditor();
    window = Editor(*card);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(bodyItem(modRes3));
    EXPECT_EQ(card->ModResolution, 3);
    rack::GuiLockWaitMs = savedWait;
}

// On a physical card's editor the user reaches each moved column and each LFO panel: a drag on
// a control's centre moves that control's parameter and no other shown one.
TEST_F(CardEditorWindow, APhysicalCardsColumnsAndLfoKnobsAnswerTheirDrags)
{
    RackFixture rig;
    TDSPPLuginX* card = AddCard(rig, "SPWOODWIND1LIB.DLL");
    ASSERT_NE(card, nullptr);
    card->ShowEditor();
    TDSPEditorWindow* window = Editor(*card);
    ASSERT_NE(window, nullptr);
    window->Panel()->grab(); // controls take their drawn size
    struct Case {
        int32_t Param;
        const char* Label;
    };
    // Reed (card column), Tune (tune column), LFO2 frequency and release, the master's KB-Vol.
    const Case cases[] = {{29, "Reed"}, {47, "Tune"}, {75, "FRQ"}, {131, "Rels"}, {694, "KB-Vol"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        TSPThemeGUIControl* control = card->Body->FindControl(c.Param);
        ASSERT_NE(control, nullptr);
        EXPECT_TRUE(control->IsShowing());
        // Ties each index to its knob: if the parameters were renumbered, this line would say so
        // before a drag on the wrong control could mislead.
        EXPECT_EQ(card->ParamInfo(c.Param).ControlLabel, c.Label);
        // Taken afresh for each case, since the earlier drags leave their values changed. All
        // parameters are kept, so that a drag that also reaches a neighbouring or overlapping
        // control is caught.
        std::vector<float> before(size_t(card->ParameterCount));
        for (int32_t i = 0; i < card->ParameterCount; ++i)
            before[size_t(i)] = card->GetParameterNormalized(i);
        const QPoint centre(control->AbsLeft + control->Width / 2, control->AbsTop + control->Height / 2);
        Drag(*window->Panel(), centre, centre - QPoint(0, 30));
        EXPECT_NE(card->GetParameterNormalized(c.Param), before[size_t(c.Param)]);
        for (int32_t i = 0; i < card->ParameterCount; ++i)
            if (i != c.Param) EXPECT_EQ(card->GetParameterNormalized(i), before[size_t(i)]) << i;
    }
}

// Turning a control of the body while a card hangs in its render: the first refused step says
// which card does not answer and ends the drag; later steps and presses are refused quietly;
// the card keeps its value, a refresh of the window returns, and once the card answers the
// same drag turns the control.
TEST_F(CardEditorWindow, TurningAControlWhileACardHangsIsRefusedOnceAndEndsTheDrag)
{
    RackFixture rig;
    TDSPPLuginX* card = AddCard(rig, kDelayLibrary);
    ASSERT_NE(card, nullptr);
    TDSPEditorWindow* window = ShowEditor(*card);
    ASSERT_NE(window, nullptr);
    QWidget& panel = *window->Panel();
    TSPThemeGUIControl* wet = card->Body->FindControl(kWetParameter);
    ASSERT_NE(wet, nullptr);
    const QPoint centre(wet->AbsLeft + wet->Width / 2, wet->AbsTop + wet->Height / 2);
    // Drag always runs through to the release. This test has to stop between a move and the
    // release to look at the state.
    const auto send = [&](QEvent::Type Type, QPoint At, Qt::MouseButton Button, Qt::MouseButtons Held) {
        QMouseEvent e(Type, QPointF(At), panel.mapToGlobal(QPointF(At)), Button, Held, Qt::NoModifier);
        QApplication::sendEvent(&panel, &e);
    };
    const float before = card->GetParameterNormalized(kWetParameter);
    const std::string refused = "The plug-in card " + rig.Rack->LastAdded->Caption + " (" + kDelayLibrary +
                                ") is not responding. The command was not done; nothing was changed.";
    ASSERT_TRUE(rack::RackAnswersCommand(*rig.Rack)); // no outage left over
    const int32_t savedWait = rack::GuiLockWaitMs;
    rack::GuiLockWaitMs = 50;
    {
        tlv_test::ScriptedUserInterface ui;
        // A single box is scripted although many steps below are refused; the count of prompts
        // further down checks that no second one came.
        ui.ExpectMessage(refused, mrOk);
        const tlv_test::HungCard hung(kDelayLibrary);
        send(QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, centre - QPoint(0, 10), Qt::NoButton, Qt::LeftButton);
        EXPECT_TRUE(ui.AllAnswered());
        EXPECT_FALSE(wet->Pressed);
        // The refused step must also let go of the mouse, or later moves would still go to the
        // knob.
        EXPECT_EQ(CapturedControl, nullptr);
        // The rest of the same gesture, as the hand finishes it after the box. It must neither
        // move the value nor bring up another box.
        send(QEvent::MouseMove, centre - QPoint(0, 30), Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, centre - QPoint(0, 30), Qt::LeftButton, Qt::NoButton);
        // A second drag, and a click that steps the value, while the card still hangs.
        Drag(panel, centre, centre - QPoint(0, 40));
        send(QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, centre, Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(ui.Prompts().size(), 1u);
        EXPECT_EQ(card->GetParameterNormalized(kWetParameter), before);
        // The control's own value is checked beside the card's, so that the knob cannot show a
        // setting the card never took.
        EXPECT_EQ(wet->GetValue(), before);
        // Called while the hang still lasts; the test gets past this line only if the refresh
        // returns without waiting for the card.
        card->RefreshHook();
    }
    // The hang ended with the block above. The same drag now works, which shows that the refusals
    // left neither the control nor the window stuck.
    Drag(panel, centre, centre - QPoint(0, 40));
    EXPECT_NE(card->GetParameterNormalized(kWetParameter), before);
    rack::GuiLockWaitMs = savedWait;
}
