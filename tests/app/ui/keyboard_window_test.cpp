// The on-screen keyboard window and its settings dialog driven offscreen as a user does: keys
// play the current track at the strip's velocity, the strips and the pad send what the
// settings choose, and other windows switch the destination while "Auto" is on.
#include "app/ui/keyboard_window.h"

#include <gtest/gtest.h>
#include <QtGui/QKeyEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtCore/QPointer>

#include <memory>
#include <vector>

#include "app/ui/keyboard_settings_dialog.h"
#include "foundation/midi_utils.h"
#include "foundation/settings.h"
#include "plugins/dsp_plugin_x.h"
#include "playback/midi_output.h"
#include "playback/play_clock.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/track_master.h"
#include "widgets/keyboard_destination.h"
#include "widgets/pc_key_map.h"
#include "widgets/ui/quick_buttons.h"
#include "widgets/ui/quick_controls.h"
#include "test_files.h"

namespace {

// Keeps the messages in the order they were sent and drops the first argument, so the tests
// compare order and bytes alone.
struct Sink : song::MidiOutput {
    void SendShort(int32_t, uint32_t message) override { Sent.push_back(message); }
    std::vector<uint32_t> Sent;
};

// Packs a short message with the status in the lowest byte: Msg(0x93, 48, 90) is 0x5A3093. Nothing
// is masked, so each part must fit its byte.
uint32_t Msg(uint32_t status, uint32_t d1, uint32_t d2) { return status | d1 << 8 | d2 << 16; }

// A song with one MIDI track on channel 3, whose messages a sink takes.
struct KeyboardWindowTest : testing::Test {
    // The config is opened and the sink installed before the window is built, so whatever the
    // window reads or sends while it starts stays inside the test.
    KeyboardWindowTest()
    {
        OpenGlobalConfig(dir.File("KVSCONFIG.INI"));
        fnd::InitMidiUtils();
        SetDefaultKeyMap(PCKeyMap());
        // The destination is not a member of the fixture, so a value left by an earlier test has
        // to be overwritten here.
        KeyboardDestination() = 1;
        song::SetMidiOutput(&sink);
        track = new TSequencerTrack(&seq.Tracks(), &seq);
        track->SetParent(&seq.Root());
        track->TrackType = ttMidi;
        // Channels count from 0, so 3 is the low digit of the statuses expected below: 0x93, 0x83,
        // 0xB3 and 0xE3.
        track->MIDIChannel = 3;
        window = std::make_unique<TAForm_Keyboard>(app::KeyboardTarget{&seq, &master, nullptr, nullptr, nullptr});
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // Drops anything sent while the window was built and shown, so each test starts from an
        // empty list.
        sink.Sent.clear();
    }
    ~KeyboardWindowTest() override
    {
        // Members are destroyed only after this body has run. Without the explicit reset the
        // window would outlive the sink's registration and the open config.
        window.reset();
        song::SetMidiOutput(nullptr);
        CloseGlobalConfig();
    }
    // Delivers one key event straight to the window, without needing focus, and returns whether it
    // was accepted.
    bool Key(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers = {}, const QString& text = {})
    {
        QKeyEvent event(type, key, modifiers, text);
        // A new key event counts as accepted, so it is ignored first; true then means that a
        // handler took it.
        event.ignore();
        QApplication::sendEvent(window.get(), &event);
        return event.isAccepted();
    }
    template <class T> T* Find(const char* name) { return window->findChild<T*>(QString::fromLatin1(name)); }

    tlv_test::TempDir dir;
    Sink sink;
    // The master and the clock below are built from the sequencer, so it must be declared before
    // them; it is then also destroyed after them.
    TSequencer seq;
    TTrackMaster master{seq};
    // The project's clock, which lends the song its output.
    song::PlayClock clock{seq};
    TSequencerTrack* track = nullptr;
    std::unique_ptr<TAForm_Keyboard> window;
};

TEST_F(KeyboardWindowTest, ZPlaysTheCurrentTrackAtTheStripsVelocityAlsoWithShift)
{
    window->tbVel->setValue(90);
    Key(QEvent::KeyPress, Qt::Key_Z, {}, "z");
    Key(QEvent::KeyPress, Qt::Key_Z, {}, "z"); // held: once
    Key(QEvent::KeyRelease, Qt::Key_Z, {}, "z");
    Key(QEvent::KeyPress, Qt::Key_Z, Qt::ShiftModifier, "Z");
    Key(QEvent::KeyRelease, Qt::Key_Z, Qt::ShiftModifier, "Z");
    // Five key events give four messages, as the repeated press adds none. Shift changes the
    // event's text to "Z" but not the note, 48.
    EXPECT_EQ(sink.Sent,
              (std::vector<uint32_t>{Msg(0x93, 48, 90), Msg(0x83, 48, 0), Msg(0x93, 48, 90), Msg(0x83, 48, 0)}));
}

TEST_F(KeyboardWindowTest, TransposeShowsInTheLabelsAndOtherKeysAreSwallowed)
{
    EXPECT_EQ(window->Controller().CLabel(0), "C4");
    EXPECT_TRUE(Key(QEvent::KeyPress, Qt::Key_Left));
    // One step left lowers the label by a semitone, C4 to B3, while the base octave stays at 4.
    EXPECT_EQ(window->Controller().CLabel(0), "B3");
    EXPECT_EQ(window->lblT->Caption(), "Transpose -1");
    EXPECT_EQ(window->lblB->Caption(), "Base Octave 4");
    EXPECT_TRUE(Key(QEvent::KeyPress, Qt::Key_F1)) << "swallowed";
    EXPECT_TRUE(sink.Sent.empty());
    // Notes the keyboard can reach beyond MIDI's range are not sent.
    window->Controller().Pitch = {10, 12};
    Key(QEvent::KeyPress, Qt::Key_Q, {}, "q");
    EXPECT_TRUE(sink.Sent.empty());
}

TEST_F(KeyboardWindowTest, AnRpnStripSendsTheWholeRangeInStepsOfAbout129)
{
    IniWriteInt("KBDX", "UTILCCTYPE", 1);
    IniWriteInt("KBDX", "UTILCCNUMB", 5);
    // The window was built before these two keys were written, so it has to load its strips again.
    window->LoadStripSettings();
    EXPECT_EQ(window->lblUTilCC->Caption(), "RPN - 5");
    std::vector<int32_t> values;
    for (int position : {0, 1, 2, 64, 127}) {
        sink.Sent.clear();
        window->tbModCC->setValue(position);
        // The standard's sequence: number 101/100, then data entry 6/38.
        ASSERT_EQ(sink.Sent.size(), 4u) << position;
        EXPECT_EQ(sink.Sent[0], Msg(0xB3, 101, 0));
        EXPECT_EQ(sink.Sent[1], Msg(0xB3, 100, 5));
        // The mask leaves out the value byte, which is checked below as part of the joined number.
        EXPECT_EQ(sink.Sent[2] & 0xFFFF, Msg(0xB3, 6, 0));
        EXPECT_EQ(sink.Sent[3] & 0xFFFF, Msg(0xB3, 38, 0));
        // Joins the two 7-bit halves, coarse first. Both halves equal the strip's position, which
        // makes the step 129: position 64 gives 64 * 128 + 64 = 8256, and 127 gives 16383, the
        // full range.
        values.push_back(int32_t((sink.Sent[2] >> 16) << 7 | (sink.Sent[3] >> 16)));
    }
    EXPECT_EQ(values, (std::vector<int32_t>{0, 129, 258, 8256, 16383}));
}

TEST_F(KeyboardWindowTest, PitchBendGoesOutAsTheFourteenBitMessageAndSpringsBack)
{
    auto* bend = window->tbPitchBend;
    QTest::mousePress(bend, Qt::LeftButton, {}, QPoint(bend->width() - 1, bend->height() / 2));
    ASSERT_FALSE(sink.Sent.empty());
    const uint32_t last = sink.Sent.back();
    EXPECT_EQ(last & 0xFF, 0xE3u);
    // A bend carries its low seven bits in the first data byte and its high seven in the second,
    // the reverse of the order in which the RPN test collects its halves.
    EXPECT_GT(int32_t((last >> 16 & 0x7F) << 7 | (last >> 8 & 0x7F)), 16000);
    sink.Sent.clear();
    QTest::mouseRelease(bend, Qt::LeftButton, {}, QPoint(bend->width() - 1, bend->height() / 2));
    EXPECT_EQ(bend->value(), 0);
    // The strip's 0 is the middle of the bend range: 64 * 128 + 0 = 8192. The release sends
    // exactly this one message.
    EXPECT_EQ(sink.Sent, (std::vector<uint32_t>{Msg(0xE3, 0, 64)}));
}

TEST_F(KeyboardWindowTest, ThePadSends127AtTheRightAndTopEdges)
{
    auto* pad = Find<QWidget>("pbXY");
    ASSERT_NE(pad, nullptr);
    QTest::mousePress(pad, Qt::LeftButton, {}, QPoint(10, 90));
    // Built by hand to place the pointer beyond the right and top edges with the left button held.
    // Both axes must stop at 127, and Y grows upwards.
    QMouseEvent move(QEvent::MouseMove, QPointF(pad->width() + 20, -5), pad->mapToGlobal(QPointF(0, 0)), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(pad, &move);
    QTest::mouseRelease(pad, Qt::LeftButton, {}, QPoint(10, 10));
    // X sends controller 10, Y controller 7 by default.
    EXPECT_EQ(sink.Sent, (std::vector<uint32_t>{Msg(0xB3, 10, 127), Msg(0xB3, 7, 127)}));
    sink.Sent.clear();
    // The same event still reports the left button as held, so the pad has to go by its own press
    // and release to stay silent.
    QApplication::sendEvent(pad, &move);
    EXPECT_TRUE(sink.Sent.empty()) << "released: moves send nothing";
}

TEST_F(KeyboardWindowTest, OtherWindowsSwitchTheDestinationOnlyWhileAutoIsOn)
{
    EXPECT_EQ(window->lblDest->Caption(), "Dest: Sequencer Track");
    SetAutoKeyboardDest(5);
    EXPECT_EQ(window->lblDest->Caption(), "Dest: Active Plugin");
    SetAutoKeyboardDest(1);
    EXPECT_EQ(window->lblDest->Caption(), "Dest: Sequencer Track");
    ASSERT_TRUE(window->AutoItem->isChecked());
    // Triggering the checked item unchecks it, and the choice is stored at once. The destination
    // requested next is then ignored and stays 1.
    window->AutoItem->trigger();
    EXPECT_FALSE(IniReadBool("KEYBOARD", "OUTPUTAUTO", true));
    SetAutoKeyboardDest(4);
    EXPECT_EQ(KeyboardDestination(), 1);
    EXPECT_EQ(window->lblDest->Caption(), "Dest: Sequencer Track");
}

TEST_F(KeyboardWindowTest, TheControllerMenuChoosesWhatAButtonsStripSends)
{
    EXPECT_EQ(window->pmCC->actions().size(), 120);
    window->findChild<TQuickButton*>(QStringLiteral("QuickButton3"))->Click();
    // The entry's index is the controller number, so entry 74 chooses controller 74. The button
    // clicked before decides that the choice goes to the X strip.
    window->pmCC->actions()[74]->trigger();
    window->pmCC->hide();
    // The fallbacks 10 and -1 differ from the expected values, so a key that was never written
    // fails the test.
    EXPECT_EQ(IniReadInt("KBDX", "XCCNUMB", 10), 74);
    EXPECT_EQ(IniReadInt("KBDX", "XCCTYPE", -1), 0);
    EXPECT_EQ(window->Controller().X.Number, 74);
}

// Texts are compared whole, including ampersands and padding spaces, so a caller must spell them
// exactly as the menu does.
QAction* MenuItem(QMenuBar* bar, const QString& menu, const QString& item)
{
    for (QAction* m : bar->actions())
        if (m->text() == menu)
            for (QAction* a : m->menu()->actions())
                if (a->text() == item) return a;
    ADD_FAILURE() << menu.toStdString() << " / " << item.toStdString();
    return nullptr;
}

TEST_F(KeyboardWindowTest, TheMenusSetChannelAndOutputAndSendAllOff)
{
    MenuItem(window->MainMenu, "&Channel", "10")->trigger();
    // The menu shows channels from 1, while the stored and the shared value count from 0: "10"
    // becomes 9.
    EXPECT_EQ(IniReadInt("KEYBOARD", "CHANNEL", 0), 9);
    EXPECT_EQ(cards::PCKeyboardChannel.load(), 9);
    EXPECT_TRUE(MenuItem(window->MainMenu, "&Channel", "10")->isChecked());
    EXPECT_FALSE(MenuItem(window->MainMenu, "&Channel", "1")->isChecked());
    MenuItem(window->MainMenu, "&Channel", "1")->trigger();

    MenuItem(window->MainMenu, "Controllers", "All Off")->trigger();
    // The keyboard's own channel is back at the first one, yet the messages carry 0xB3: for a
    // track destination the track's channel counts.
    EXPECT_EQ(sink.Sent, (std::vector<uint32_t>{Msg(0xB3, 120, 0), Msg(0xB3, 121, 0)}));
    sink.Sent.clear();

    MenuItem(window->MainMenu, "Output", "Synth")->trigger();
    EXPECT_EQ(IniReadInt("KEYBOARD", "OUTPUT", 0), 5);
    EXPECT_EQ(window->lblDest->Caption(), "Dest: Active Plugin");
    Key(QEvent::KeyPress, Qt::Key_Z, {}, "z"); // no rack here: nothing reaches the track
    EXPECT_TRUE(sink.Sent.empty());
    MenuItem(window->MainMenu, "Output", "Sampler")->trigger();
    EXPECT_EQ(window->lblDest->Caption(), "Dest: Sampler Section");
    MenuItem(window->MainMenu, "Output", "Active track")->trigger();
    MenuItem(window->MainMenu, "&Edit", "Octave &Up                Up Arrow Key")->trigger();
    EXPECT_EQ(window->lblB->Caption(), "Base Octave 5");
}

TEST_F(KeyboardWindowTest, TheOpenWindowStoresItsStripsAndTellsTheMainWindowWhenItCloses)
{
    // The fixture's window goes first, so that the one opened through ShowKeyboardWindow is the
    // only one.
    window.reset();
    TAForm_Keyboard* open = ShowKeyboardWindow({&seq, &master, nullptr, nullptr, nullptr});
    ASSERT_EQ(KeyboardWindow(), open);
    EXPECT_EQ(ShowKeyboardWindow({}), open) << "one window";
    bool told = false;
    open->OnKeyboardClosed = [&] { told = true; };
    open->tbVel->setValue(77);
    open->tbChanAft->setValue(12);
    QPointer<TAForm_Keyboard> alive(open);
    open->close();
    // Closing only schedules the deletion, and no event loop runs here to carry it out, so the
    // pending deletes are delivered by hand. The guarded pointer then turns null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(told);
    EXPECT_EQ(KeyboardWindow(), nullptr);
    EXPECT_TRUE(alive.isNull());
    EXPECT_EQ(IniReadInt("KEYBOARD", "VELOCITY", 0), 77);
    EXPECT_EQ(IniReadInt("KEYBOARD", "CHANAFT", 0), 12);
    SetAutoKeyboardDest(5); // no window listens any more
    // Puts the shared destination back to 1 before the next window is built, whatever the call
    // above left in it.
    KeyboardDestination() = 1;

    // A new window starts from what was stored.
    window = std::make_unique<TAForm_Keyboard>(app::KeyboardTarget{&seq, &master, nullptr, nullptr, nullptr});
    EXPECT_EQ(window->tbVel->value(), 77);
    EXPECT_EQ(window->Controller().Velocity, 77);
}

// Needs only an open config, which is closed before the temporary folder goes, as members are
// destroyed after the destructor's body.
struct SettingsDialogTest : testing::Test {
    SettingsDialogTest() { OpenGlobalConfig(dir.File("KVSCONFIG.INI")); }
    ~SettingsDialogTest() override { CloseGlobalConfig(); }
    tlv_test::TempDir dir;
};

TEST_F(SettingsDialogTest, NumbersOutOfTheListAreStoredAs0AndTypeChangesAreWrittenAtOnce)
{
    // Written before the dialog is built, because the dialog reads and corrects it while starting:
    // 300 is not in the list of 128 numbers and becomes 0.
    IniWriteInt("KBDX", "XCCNUMB", 300);
    TfrmKeyboardSettings dialog;
    EXPECT_EQ(dialog.cbXCCnumb->currentIndex(), 0);
    EXPECT_EQ(IniReadInt("KBDX", "XCCNUMB", -1), 0);
    EXPECT_EQ(dialog.cbYCCNumb->currentIndex(), 7);

    dialog.cbYCCType->setCurrentIndex(1);
    EXPECT_EQ(IniReadInt("KBDX", "YCCTYPE", -1), 1);
    // Type 1 offers every 14-bit number, 128 * 128 = 16384. Refilling the list must keep the
    // chosen entry, 7.
    EXPECT_EQ(dialog.cbYCCNumb->count(), 16384);
    EXPECT_EQ(dialog.cbYCCNumb->currentIndex(), 7);

    dialog.cbUtilCCType->setCurrentIndex(3);
    ASSERT_EQ(dialog.cbUtilCCNumb->count(), 1);
    EXPECT_EQ(dialog.cbUtilCCNumb->itemText(0), QStringLiteral("0 - N/A"));
    // A type without numbers leaves a single entry, and the stored number falls to 0 with it.
    EXPECT_EQ(IniReadInt("KBDX", "UTILCCNUMB", -1), 0);

    dialog.Defaults();
    EXPECT_EQ(IniReadInt("KBDX", "YCCTYPE", -1), 0);
    // The defaults bring back type 0, and the list shrinks to its 128 controllers again, so index
    // 20 below is a controller number.
    EXPECT_EQ(dialog.cbYCCNumb->count(), 128);
    dialog.cbXCCnumb->setCurrentIndex(20);
    dialog.Ok();
    EXPECT_EQ(dialog.ModalResult(), mrOk);
    EXPECT_EQ(IniReadInt("KBDX", "XCCNUMB", -1), 20);
}

} // namespace
