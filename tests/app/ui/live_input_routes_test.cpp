// Where live notes go, driven as a user plays: a new Sampler1 card made in the rack window
// plays the installed General MIDI piano at once; the on-screen keyboard and MIDI input play
// the sampler window's audition while it is active; MIDI input with the designer active
// reaches the design card; the MIDI-in lamp restyles once for a stream of messages.
#include <gtest/gtest.h>

#include <QtGui/QMouseEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenu>

#include <utility>
#include <vector>

#include "../../sampler/peak_frequency.h"
#include "app/midi_routing.h"
#include "app/ui/keyboard_window.h"
#include "app/ui/main_window.h"
#include "plugins/ui/dsp_editor_window.h"
#include "plugins/ui/vst_editor_window.h"
#include "main_window_fixture.h"
#include "rack/card_panel.h"
#include "rack/card_registry.h"
#include "rack/synth.h"
#include "rack/ui/synth_form.h"
#include "require_tools.h"
#include "sampler/sampler.h"
#include "sampler/ui/sampler_form.h"
#include "structure/design_card.h"
#include "structure/ui/design_card_windows.h"
#include "structure/ui/design_window.h"
#include "structure/ui/panel_window.h"
#include "song/sequencer_tracks.h"
#include "song/sequencer_track.h"
#include "song/track_clip.h"
#include "widgets/keyboard_destination.h"
#include "widgets/pc_key_map.h"

namespace {

// The pitch of MIDI note 69. The tests allow 3 percent either way, about 426.8 to 453.2 Hz.
constexpr double kA4 = 440.0;

// The rack's output, left channel, over Ms milliseconds.
std::vector<float> RenderLeft(TSynth& Rack, int Ms)
{
    // One block is a millisecond of interleaved stereo, and the integer division drops the
    // remainder: at 44100 Hz that is 44 frames or 88 floats, so 500 ms gives 22000 samples rather
    // than 22050.
    const int32_t floats = 2 * (Rack.Info->SampleRate / 1000);
    std::vector<float> block(static_cast<size_t>(floats));
    std::vector<float> left;
    for (int b = 0; b < Ms; ++b) {
        Rack.RenderBlock(block.data(), floats);
        for (int32_t i = 0; i < floats; i += 2)
            left.push_back(block[size_t(i)]);
    }
    return left;
}

// This is a sum of squares, not a mean, so it grows with the length of the signal. The thresholds
// in the tests belong to the render times they are used with.
double Energy(const std::vector<float>& Signal)
{
    double sum = 0;
    for (float v : Signal)
        sum += double(v) * v;
    return sum;
}

// The main window with the default PC-key map and MIDI input by the active window.
struct LiveInput : MainWindow {
    LiveInput()
    {
        // The base fixture has built the window and its project by now, so these settings must be
        // ones that are read when a key, a MIDI message or a new card arrives.
        SetDefaultKeyMap(PCKeyMap());
        seq().ProjectSettings.SetByte(kPsMidiInMode, app::kMidiByWindow);
        IniWriteBool("KEYBOARD", "OUTPUTAUTO", true);
        // New instrument cards come without the track dialog: "Show these options every time" off.
        IniWriteBool("NEWPLUGINTRACKSDLG", "SHOWEVERYTIME", false);
    }
    TSynth& rack() { return *project().Synth(); }
    // A new design card in the rack, with the windows of design cards installed.
    TRizudUdivDesignHost* AddDesignCard()
    {
        // The window hooks are installed before the card exists, so that its Perform calls for the
        // design and panel windows have something to open them.
        sct::InstallDesignCardWindows();
        Key(Qt::Key_3, Qt::ControlModifier);
        if (!rack().CreateCard(std::string(rack::kDesignLibraryName), 10, true, rack().NextFreeCardId(), 10))
            return nullptr;
        // CreateCard reports just success, so the card is fetched through LastAdded. The result is
        // null when creation failed or the card is of another type, and callers check it.
        return dynamic_cast<TRizudUdivDesignHost*>(rack().LastAdded->Card());
    }
    static void Activate(QWidget* Window)
    {
        // activateWindow() asks the window system, which may answer late or not at all offscreen;
        // setActiveWindow() makes Qt's own notion of the active window change at once.
        Window->activateWindow();
        QApplication::setActiveWindow(Window);
    }
    // Right-click in the rack window's area and the path of its add menu.
    bool AddFromRackMenu(const std::vector<QString>& Path)
    {
        // Ctrl+3 brings up the rack window, which may not exist yet when a test gets here.
        Key(Qt::Key_3, Qt::ControlModifier);
        TAForm_Synth* window = main->RackWindow();
        if (!window) return false;
        QWidget* view = window->Area().viewport();
        const QPointF at(60, 60);
        // Just the press is sent, because the area has its popup menu ready as soon as the press
        // has been handled.
        QMouseEvent press(QEvent::MouseButtonPress, at, view->mapToGlobal(at), Qt::RightButton, Qt::RightButton,
                          Qt::NoModifier);
        QApplication::sendEvent(view, &press);
        QMenu* menu = window->Area().PopupMenu();
        // Each name but the last leads into a submenu and the last is triggered: for Native,
        // Synths, Sampler, Sampler1 the loop descends three times and triggers at i = 3. A caption
        // that is not found, or an item without a submenu on the way, gives false.
        for (size_t i = 0; menu && i < Path.size(); ++i) {
            QAction* found = nullptr;
            for (QAction* a : menu->actions())
                if (a->text() == Path[i]) found = a;
            if (!found) return false;
            if (i + 1 == Path.size()) {
                found->trigger();
                // Triggering the action from code does not go through the popup, so the open menu
                // is closed by hand.
                if (QMenu* open = window->Area().PopupMenu()) open->close();
                return true;
            }
            menu = found->menu();
        }
        return false;
    }
};

} // namespace

TEST_F(LiveInput, ANewSampler1CardInTheRackWindowPlaysTheGeneralMidiPianoWithoutADialog)
{
    TLV_NEED(!FindGMSoundFont().empty(), "a General MIDI SoundFont (timgm6mb-soundfont)");
    // The sampler starts with no bank, so the one counted after the card is made was loaded by
    // making it.
    ASSERT_EQ(project().Sampler()->Banks.Count(), 0);
    ASSERT_TRUE(AddFromRackMenu({"Native", "Synths", "Sampler", "Sampler1"}));
    ASSERT_NE(rack().LastAdded, nullptr);
    EXPECT_EQ(rack().LastAdded->Card()->EffectName, "Sampler1");
    EXPECT_EQ(project().Sampler()->Banks.Count(), 1) << "the installed SoundFont, loaded without a question";
    RenderLeft(rack(), 50);

    // A click on the card's box selects it and gives the rack window the keys.
    rack::RackAreaWidget& area = main->RackWindow()->Area();
    QWidget* view = area.viewport();
    view->repaint(); // lays the boxes out
    const auto& box = *static_cast<const TRizudUdivPanel*>(rack().LastAdded->Panel);
    const TPoint scrolled = area.ScrollOffset();
    // The box's position is in coordinates of the whole rack area and the click is in those of the
    // viewport, so the scroll offset is subtracted. The target is the middle of the title bar.
    QTest::mouseClick(view, Qt::LeftButton, {},
                      QPoint(box.Left + box.Width / 2 - scrolled.X, box.Top + box.TitleHeight() / 2 + 1 - scrolled.Y));
    ASSERT_EQ(rack().ActiveCard, rack().LastAdded->Card());
    // Y is the PC keyboard's A4 in the default map.
    QWidget* keys = QApplication::focusWidget() ? QApplication::focusWidget() : view;
    QTest::keyPress(keys, Qt::Key_Y);
    // The key is held down while the sound is rendered, so the note has not been released in what
    // is measured.
    const std::vector<float> held = RenderLeft(rack(), 500);
    QTest::keyRelease(keys, Qt::Key_Y);
    // Checked before the pitch, because a peak frequency taken from silence would mean nothing.
    ASSERT_GT(Energy(held), 1e-3) << "the card sounds";
    // The first 2000 samples, some 45 ms at 44100 Hz, are left out so that the attack does not
    // disturb the measured pitch.
    EXPECT_NEAR(tlv_test::PeakFrequency({held.begin() + 2000, held.end()}, rack().Info->SampleRate), kA4, kA4 * 0.03);
    EXPECT_TRUE(ui.Prompts().empty());
}

TEST_F(LiveInput, TheOnScreenKeyboardAndMidiInputPlayTheSamplerWindowsAudition)
{
    const std::string font = FindGMSoundFont();
    TLV_NEED(!font.empty(), "a General MIDI SoundFont (timgm6mb-soundfont)");
    // A negative result means the bank was not loaded.
    ASSERT_GE(project().Sampler()->Banks.LoadBank(font, 0, false), 0);
    Key(Qt::Key_2, Qt::ControlModifier);
    TAForm_Sampler* sampler = smpui::SamplerWindowOf(*project().Sampler());
    ASSERT_NE(sampler, nullptr);
    ASSERT_EQ(main->MdiArea()->activeSubWindow()->widget(), sampler);
    EXPECT_GE(KeyboardDestination(), 2) << "the window points the keyboard at its audition";
    EXPECT_LE(KeyboardDestination(), 4);
    RenderLeft(rack(), 50);

    // MIDI input while the window is active.
    main->MidiReceived(0x90 | 69 << 8 | 100 << 16, 0);
    EXPECT_GT(Energy(RenderLeft(rack(), 200)), 1e-3);
    main->MidiReceived(0x80 | 69 << 8, 0);
    // Three seconds are rendered and thrown away so the release can fade before the silence is
    // measured.
    RenderLeft(rack(), 3000);
    EXPECT_LT(Energy(RenderLeft(rack(), 100)), 1e-4) << "the note off reached it too";

    // The on-screen keyboard, typed into.
    Key(Qt::Key_D, Qt::ControlModifier | Qt::AltModifier);
    auto* keyboard = main->findChild<TAForm_Keyboard*>();
    ASSERT_NE(keyboard, nullptr);
    QTest::keyPress(keyboard, Qt::Key_Y);
    const std::vector<float> held = RenderLeft(rack(), 500);
    QTest::keyRelease(keyboard, Qt::Key_Y);
    ASSERT_GT(Energy(held), 1e-3);
    EXPECT_NEAR(tlv_test::PeakFrequency({held.begin() + 2000, held.end()}, rack().Info->SampleRate), kA4, kA4 * 0.03);
    EXPECT_TRUE(ui.Prompts().empty());
}

TEST_F(LiveInput, MidiInputWithTheDesignerActiveReachesTheDesignCard)
{
    TRizudUdivDesignHost* design = AddDesignCard();
    ASSERT_NE(design, nullptr);
    // Another card is the one selected: MIDI must still reach the card whose design is shown.
    ASSERT_TRUE(AddFromRackMenu({"Native", "Synths", "Synth", "RX451"}));
    TDSPPLuginX* other = rack().LastAdded->Card();
    // With the other card selected, routing by the selected card and routing by the active window
    // give different results, and the zero counts for this card below tell them apart.
    rack().SelectActiveCard(other->PortNumber);
    ASSERT_EQ(design->Perform(sct::kShowDesignWindow, nullptr, 0, 0, 0), 1);
    auto* designer = sct::DesignWindowOf(*design);
    ASSERT_NE(designer, nullptr);
    Activate(designer);
    ASSERT_EQ(QApplication::activeWindow(), designer);

    // The counts are compared with this starting value, as the card may already hold messages.
    // Nothing is rendered between the counts, so they differ just by what was queued.
    const size_t before = design->QueuedMidiCount();
    main->MidiReceived(0x90 | 60 << 8 | 100 << 16, 0);
    EXPECT_EQ(design->QueuedMidiCount(), before + 1);
    EXPECT_EQ(other->QueuedMidiCount(), 0u);
    // The PC keyboard plays it too.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : designer, Qt::Key_Z);
    // One message came from MIDI, and the key click adds two, one for the press and one for the
    // release.
    EXPECT_EQ(design->QueuedMidiCount(), before + 3) << "note on and off";
    EXPECT_EQ(other->QueuedMidiCount(), 0u);
    // The windows are freed through the hooks while the card they show still exists.
    sct::DesignCardWindowHooks().FreeWindows(*design);
}

TEST_F(LiveInput, TheCardPanelDialogPlaysThePCKeyboardOnlyWhileItsOptionIsOn)
{
    TRizudUdivDesignHost* design = AddDesignCard();
    ASSERT_NE(design, nullptr);
    rack().SelectActiveCard(design->PortNumber);
    ASSERT_EQ(design->Perform(sct::kShowPanelWindow, nullptr, 0, 0, 0), 1);
    TAForm_SPPanelDlg* panel = sct::PanelWindowOf(*design);
    ASSERT_NE(panel, nullptr);
    Activate(panel);
    // Gives the number of messages one key click adds to the card: 2 when the key plays, for note
    // on and note off, and 0 when it does not.
    const auto typed = [&] {
        const size_t before = design->QueuedMidiCount();
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : panel, Qt::Key_Z);
        return design->QueuedMidiCount() - before;
    };
    EXPECT_EQ(typed(), 2u);
    QAction* option = nullptr;
    for (QAction* a : panel->Menu().actions())
        if (a->text() == "PC Keyboard Plays Notes") option = a;
    ASSERT_NE(option, nullptr);
    // Triggering flips the check mark, so the option starts out on and the second trigger turns it
    // on again.
    option->trigger();
    EXPECT_FALSE(option->isChecked());
    EXPECT_EQ(typed(), 0u);
    option->trigger();
    EXPECT_EQ(typed(), 2u);
    sct::DesignCardWindowHooks().FreeWindows(*design);
}

TEST_F(LiveInput, ACardEditorWindowTakesMidiAndThePCKeyboardWhileItsItemIsChecked)
{
    cards::VstPCKeyboard keyboard;
    // The global pointer is aimed at a keyboard local to this test, and the previous one is kept
    // to be put back at the end.
    cards::VstPCKeyboard* saved = std::exchange(cards::RackPCKeyboard, &keyboard);
    IniWriteBool("SYNTH", "PARAMSPCKEYBOARD", true);
    main->Action("Put_RX451")->trigger();
    TDSPPLuginX* card = rack().GetCardById(seq().Tracks().GetTrack(0)->Port);
    ASSERT_NE(card, nullptr);
    // The master is selected first, so that finding this card active later can be put down to its
    // editor window coming to the front.
    rack().SelectActiveCard(rack().Master->PortNumber);
    card->ShowEditor();
    auto* editor = dynamic_cast<TDSPEditorWindow*>(card->Editor.get());
    ASSERT_NE(editor, nullptr);
    Activate(editor);
    ASSERT_EQ(rack().ActiveCard, card) << "the editor's card takes live input once the window is in front";
    const size_t before = card->QueuedMidiCount();
    main->MidiReceived(0x90 | 60 << 8 | 100 << 16, 0);
    EXPECT_EQ(card->QueuedMidiCount(), before + 1);
    const auto typed = [&] {
        const size_t at = card->QueuedMidiCount();
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : editor, Qt::Key_Z);
        return card->QueuedMidiCount() - at;
    };
    EXPECT_EQ(typed(), 2u);
    // The menu's items are brought up to date on aboutToShow, so the signal is emitted for each
    // lookup and the action is fetched anew rather than kept across openings.
    const auto item = [&] {
        emit editor->Tools()->aboutToShow();
        for (QAction* a : editor->Tools()->actions())
            if (a->text() == "Play PC keyboard") return a;
        // The cast gives both returns the type QAction*, which the lambda needs to deduce its
        // result.
        return static_cast<QAction*>(nullptr);
    };
    ASSERT_NE(item(), nullptr);
    item()->trigger();
    EXPECT_EQ(typed(), 0u) << "unchecked: the keys stay with the window";
    item()->trigger();
    EXPECT_EQ(typed(), 2u);
    // The editors are closed before the pointer is restored, while the local keyboard they may use
    // is still alive.
    cards::CloseEditorWindows();
    cards::RackPCKeyboard = saved;
}

TEST_F(LiveInput, ADropDownInTheTrackEditorKeepsDigitsAndArrowsAndALetterLeavesItAndPlays)
{
    main->Action("Put_RX451")->trigger();
    main->Action("PutBlankMIDIClip1")->trigger();
    seq().Tracks().OpenClipEditor(seq().Tracks().GetTrack(0)->Clips.GetClip(0)->Id);
    QWidget* editor = main->MdiArea()->activeSubWindow()->widget();
    // The drop-down is a child of the track editor, so its keys are subject to that window's
    // handling, and the editor owns and deletes it.
    auto* list = new QComboBox(editor);
    list->addItems({"1", "2", "3"});
    // A child added to a parent that is already visible stays hidden until shown, and a hidden
    // widget cannot take the focus.
    list->show();
    list->setFocus();
    ASSERT_TRUE(list->hasFocus());
    TDSPPLuginX* card = seq().Tracks().GetTrack(0)->Plugin ? rack().GetCardById(seq().Tracks().GetTrack(0)->Port)
                                                            : nullptr;
    ASSERT_NE(card, nullptr);
    RenderLeft(rack(), 20);
    // A digit, an arrow and Backspace are all of use to a list, so after each one the list must
    // still have the focus.
    for (Qt::Key key : {Qt::Key_2, Qt::Key_Down, Qt::Key_Backspace}) {
        QTest::keyClick(list, key);
        EXPECT_TRUE(list->hasFocus()) << key;
    }
    EXPECT_LT(Energy(RenderLeft(rack(), 100)), 1e-6) << "no note from the drop-down's keys";
    QTest::keyPress(list, Qt::Key_Z);
    EXPECT_FALSE(list->hasFocus());
    EXPECT_GT(Energy(RenderLeft(rack(), 100)), 1e-4) << "the letter plays the track's card";
    // The list lost the focus on the press, so the release goes to whichever widget holds it now,
    // or the note would be left held.
    QTest::keyRelease(QApplication::focusWidget() ? QApplication::focusWidget() : editor, Qt::Key_Z);
}

TEST_F(LiveInput, AStreamOfMidiMessagesRestylesTheLampOnceUntilTheTick)
{
    auto* lamp = main->findChild<QLabel*>("imgMidiIn");
    // A tick first puts the lamp out, so the stream starts from the unlit state.
    main->StatusTick();
    struct StyleCount : QObject {
        int Count = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            // Adds 1 for a style change and 0 for other events; returning false lets the lamp
            // handle them as usual.
            Count += e->type() == QEvent::StyleChange;
            return false;
        }
    } count;
    lamp->installEventFilter(&count);
    for (int i = 0; i < 48; ++i)
        main->MidiReceived(0xF8, 0); // MIDI clock
    EXPECT_FALSE(lamp->styleSheet().isEmpty());
    // One style sheet may send more than one change event, so the number is not fixed in advance;
    // what matters is that a further message adds none to it.
    const int lit = count.Count;
    EXPECT_GE(lit, 1);
    main->MidiReceived(0xF8, 0);
    EXPECT_EQ(count.Count, lit) << "no restyle while it is lit";
    main->StatusTick();
    EXPECT_TRUE(lamp->styleSheet().isEmpty());
    // The counter is a local and goes before the lamp does, so it is taken off the lamp first.
    lamp->removeEventFilter(&count);
}
