/*
 * Opens the designer's modal dialogs and checks what they show, what OK stores and what Cancel
 * leaves alone. A test queues a lambda on a ModalAnswerer before making the blocking call; the
 * lambda then receives the open window, reads or edits its child widgets by object name and clicks
 * whatever ends the call. The fixture's Properties helper wraps this sequence for modules, while
 * the port, design, sample rate and about windows are answered directly. Messages a click will
 * raise are scripted beforehand on a ScriptedUserInterface.
 */
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QRadioButton>
#include <gtest/gtest.h>

#include "modal_answerer.h"
#include "scripted_user_interface.h"
#include "foundation/streams.h"
#include "spmodules/delay_modules.h"
#include "spmodules/gui_control.h"
#include "spmodules/midi_sources.h"
#include "spmodules/multi_relay_module.h"
#include "structure/structure_files.h"
#include "structure/ui/designer_dialog_windows.h"
#include "support/panel_controllers.h"
#include "support/test_host.h"

using tlv_test::ClickChild;
using tlv_test::ModalAnswerer;

namespace {

// Looks up a descendant by object name and type. A miss is recorded as a test failure naming the
// widget, but null is still returned, so callers that chain on the result rely on both name and
// type matching.
template <typename T> T* Child(QWidget* W, const char* Name)
{
    T* c = W->findChild<T*>(Name);
    EXPECT_NE(c, nullptr) << Name;
    return c;
}

// Qt reports a widget as visible only when its ancestors are shown too, so a field inside a hidden
// group counts as hidden and the answer has meaning only while the window is open. A misspelled
// name fails in Child, so EXPECT_FALSE(Shown(...)) cannot pass by accident.
bool Shown(QWidget* W, const char* Name)
{
    QWidget* c = Child<QWidget>(W, Name);
    return c && c->isVisible();
}

class DialogWindows : public ::testing::Test {
protected:
    void SetUp() override { sct::InstallDesignerDialogs(); }
    // The sct:: qualifier matters: inside this fixture the plain name DialogWindows means the
    // class itself.
    void TearDown() override { sct::DialogWindows() = Saved; }

    TSPGuiControl& AddController(int32_t Type, int32_t Order) { return sct_test::AddController(D, Type, Order); }
    // Opens the module's properties, lets Check look at the window and closes it with Button.
    bool Properties(TSPBAse& Module, const std::function<void(QWidget*)>& Check, const char* Button)
    {
        // The answer has to be queued before ShowProcessorProperties, which does not return until
        // the window is closed.
        ModalAnswerer answers;
        answers.Then([&](QWidget* modal) {
            // Check runs first and may click OK itself when it expects a refusal; Button then ends
            // the window.
            Check(modal);
            ClickChild(modal, Button);
        });
        const bool ok = ShowProcessorProperties(Module);
        // The expectations inside Check run only if the window really opened, so the count guards
        // against a test that passes without having looked at anything.
        EXPECT_EQ(answers.Answered(), 1);
        return ok;
    }

    // Initialised while the fixture is constructed, which is before SetUp runs, so it holds the
    // state from before InstallDesignerDialogs.
    sct::DesignerDialogWindows Saved = sct::DialogWindows();
    sct_test::Design D;
};

// Opens a meter, a fader, a multi control and the fader again. Each kind hides fields or renames
// labels, and the last opening shows that nothing set for the multi control is left over.
TEST_F(DialogWindows, ControllerFieldsFollowTheKindOpenedNotTheOneBefore)
{
    // The three orders differ, so closing a window finds no clash to resolve.
    TSPGuiControl& meter = AddController(149, 0);
    TSPGuiControl& fader = AddController(26, 1);
    TSPGuiControl& multi = AddController(89, 2);
    Properties(
        meter,
        [](QWidget* m) {
            EXPECT_FALSE(Shown(m, "eGValue"));
            EXPECT_TRUE(Shown(m, "cmbxVUMethod"));
            EXPECT_EQ(Child<QCheckBox>(m, "cbSlider")->text(), "VU meter");
            EXPECT_FALSE(Shown(m, "gbMidiAndPresets"));
        },
        "btnCancel");
    Properties(
        fader,
        [](QWidget* m) {
            EXPECT_TRUE(Shown(m, "eGValue"));
            EXPECT_TRUE(Shown(m, "eGMin"));
            EXPECT_TRUE(Shown(m, "eGIncrement"));
            EXPECT_EQ(Child<QCheckBox>(m, "cbSlider")->text(), "Slider");
            EXPECT_TRUE(Shown(m, "gbMidiAndPresets"));
            EXPECT_FALSE(Shown(m, "cmbxVUMethod"));
            EXPECT_FALSE(Shown(m, "cbFastUpdate"));
        },
        "btnCancel");
    Properties(
        multi,
        [](QWidget* m) {
            // The increment and maximum fields are reused here under other captions, which is why
            // the fader opened next must get its own captions back.
            EXPECT_EQ(Child<QLabel>(m, "lblIncrement")->text(), "Sections");
            EXPECT_EQ(Child<QLabel>(m, "lblMax")->text(), "Inputs");
            EXPECT_TRUE(Shown(m, "cbFastUpdate"));
            EXPECT_FALSE(Shown(m, "eGMin"));
        },
        "btnCancel");
    Properties(
        fader,
        [](QWidget* m) {
            EXPECT_EQ(Child<QLabel>(m, "lblIncrement")->text(), "Increment");
            EXPECT_EQ(Child<QLabel>(m, "lblMax")->text(), "Max");
            EXPECT_FALSE(Shown(m, "cbFastUpdate"));
            EXPECT_FALSE(Shown(m, "pnlSPoneNumber"));
        },
        "btnCancel");
}

TEST_F(DialogWindows, PitchBendShowsADisabledNotApplicableNumberAndOkKeepsIt)
{
    auto& bend = static_cast<TSPMidiControllerBase&>(D.Add(56));
    // A recognisable number that the window never displays; finding it again after OK shows that
    // the text "N/A" was not converted and stored in its place.
    bend.ControllerNumber = 9;
    EXPECT_TRUE(Properties(
        bend,
        [](QWidget* m) {
            QLineEdit* number = Child<QLineEdit>(m, "edtControllerNumber");
            EXPECT_EQ(number->text(), "N/A");
            EXPECT_FALSE(number->isEnabled());
            // This edit proves that OK did write to the module, so the unchanged number is not
            // merely the result of a window that stored nothing.
            Child<QLineEdit>(m, "edtControllerMax")->setText("2");
        },
        "btnOk"));
    EXPECT_EQ(bend.ControllerNumber, 9);
    EXPECT_EQ(bend.MaximumText, "2");
}

TEST_F(DialogWindows, AnEmptyCaptionKeepsThePropertiesOpen)
{
    TSPBAse& pitch = D.Add(58);
    const std::string caption = pitch.Caption;
    tlv_test::ScriptedUserInterface ui;
    // Scripted before the window opens, because the message is raised inside the OK click made by
    // the lambda.
    ui.ExpectMessage("Must have a caption", mrOk, mtInformation, mbOK);
    EXPECT_FALSE(Properties(
        pitch,
        [](QWidget* m) {
            Child<QLineEdit>(m, "edtCaption")->clear();
            // A valid edit next to the invalid one: the name must not be stored either when the
            // caption is refused.
            Child<QLineEdit>(m, "edtName")->setText("renamed");
            // OK is refused here, so the window is still there for Properties to close with
            // Cancel, and the result is false.
            ClickChild(m, "btnOk");
            EXPECT_TRUE(m->isVisible()) << "still open after the message";
        },
        "btnCancel"));
    EXPECT_EQ(pitch.Caption, caption);
    EXPECT_NE(pitch.Name, "renamed");
}

TEST_F(DialogWindows, ControlOrderClashesShiftTheOthersAfterOkAndAfterCancel)
{
    TSPGuiControl& a = AddController(26, 0);
    TSPGuiControl& b = AddController(26, 1);
    TSPGuiControl& c = AddController(29, 2);
    Properties(
        c, [](QWidget* m) { Child<QLineEdit>(m, "eControlOrder")->setText("0"); }, "btnOk");
    // The edited control gets the order asked for and the others make room: c takes 0, a moves
    // from 0 to 1, and b, which held 1, moves to 2.
    EXPECT_EQ(c.ControlOrder, 0);
    EXPECT_EQ(a.ControlOrder, 1);
    EXPECT_EQ(b.ControlOrder, 2);

    // A clash left from elsewhere is resolved when the window closes, even with Cancel.
    b.SetControlIndex(0);
    Properties(
        b, [](QWidget*) {}, "btnCancel");
    // Before the window opened both b and c held 0. The control whose window was opened keeps its
    // place, so c moves from 0 to 1 and a from 1 to 2.
    EXPECT_EQ(b.ControlOrder, 0);
    EXPECT_EQ(c.ControlOrder, 1);
    EXPECT_EQ(a.ControlOrder, 2);
}

TEST_F(DialogWindows, PortWithoutLabelAndNameShowsBothMessagesAndStaysOpen)
{
    TSPBAse& sine = D.Add(92);
    TSPIOPort& port = sine.Input(0);
    port.Name = "Frequency";
    const std::string name = port.Name;
    tlv_test::ScriptedUserInterface ui;
    // Both messages come from a single OK click: the check of the name still runs after the label
    // has failed.
    ui.ExpectMessage("Must have a label", mrOk);
    ui.ExpectMessage("Must have a name", mrOk);
    ModalAnswerer answers;
    answers.Then([](QWidget* m) {
        EXPECT_EQ(Child<QLineEdit>(m, "edtType")->text(), "Audio Processor Input");
        Child<QLineEdit>(m, "edtName")->clear();
        // A lone blank counts as no label, just like an empty field.
        Child<QLineEdit>(m, "edtLabel")->setText(" ");
        ClickChild(m, "btnOk");
        EXPECT_TRUE(m->isVisible());
        ClickChild(m, "btnCancel");
    });
    EXPECT_FALSE(ShowPortProperties(port));
    EXPECT_EQ(port.Name, name);

    // The same answerer serves a second opening; the name field is left alone this time, so only
    // the label changes.
    answers.Then([](QWidget* m) {
        Child<QLineEdit>(m, "edtLabel")->setText("Fq");
        ClickChild(m, "btnOk");
    });
    EXPECT_TRUE(ShowPortProperties(port));
    EXPECT_EQ(port.Label, "Fq");
}

TEST_F(DialogWindows, DesignInfoShowsTheIdOnlyForTheRootAndCutsItToFourLetters)
{
    TSPList& root = D.Master.Root();
    root.SetRoot(true);
    ModalAnswerer answers;
    answers.Then([](QWidget* m) {
        EXPECT_TRUE(Shown(m, "edtVSTid"));
        // Six letters are typed and the first four are kept: "ABCDEF" is stored as "ABCD".
        Child<QLineEdit>(m, "edtVSTid")->setText("ABCDEF");
        Child<QLineEdit>(m, "edtDesigner")->setText("Me");
        ClickChild(m, "btnOk");
    });
    EXPECT_TRUE(ShowDesignInfo(root));
    EXPECT_EQ(root.UniqueId(), "ABCD");
    EXPECT_EQ(root.FileFields.DesignerName, "Me");

    // A list with a parent, which has not been made a root, so its window has no id to show.
    TSPList inner(&D.Master, &root);
    answers.Then([](QWidget* m) {
        EXPECT_FALSE(Shown(m, "edtVSTid"));
        EXPECT_FALSE(Shown(m, "lblVSTidNote"));
        ClickChild(m, "btnCancel");
    });
    EXPECT_FALSE(ShowDesignInfo(inner));
}

TEST_F(DialogWindows, SettingsDefaultsThenCancelLeaveTheDesignAsItWas)
{
    // Both values are the opposite of the defaults, 1 and 0, so the Defaults button has to move
    // both groups.
    D.Master.FeedbackMethod = 0;
    D.Master.UndenormalizationMethod = 1;
    ModalAnswerer answers;
    answers.Then([](QWidget* m) {
        // The digit ending the object name is the value that button stands for.
        EXPECT_TRUE(Child<QRadioButton>(m, "rgFeedbackMethod0")->isChecked());
        EXPECT_TRUE(Child<QRadioButton>(m, "rgUndenormalizationMethod1")->isChecked());
        // Defaults changes only the buttons in the window; the design takes the values on OK, as
        // the second opening shows.
        ClickChild(m, "btnDefaults");
        EXPECT_TRUE(Child<QRadioButton>(m, "rgFeedbackMethod1")->isChecked());
        EXPECT_TRUE(Child<QRadioButton>(m, "rgUndenormalizationMethod0")->isChecked());
        ClickChild(m, "btnCancel");
    });
    EXPECT_FALSE(ShowDesignSettings(D.Master));
    EXPECT_EQ(D.Master.FeedbackMethod, 0);
    EXPECT_EQ(D.Master.UndenormalizationMethod, 1);

    answers.Then([](QWidget* m) {
        ClickChild(m, "btnDefaults");
        ClickChild(m, "btnOk");
    });
    EXPECT_TRUE(ShowDesignSettings(D.Master));
    EXPECT_EQ(D.Master.FeedbackMethod, 1);
    EXPECT_EQ(D.Master.UndenormalizationMethod, 0);
}

// An odd rate is raised by one before the limits are checked. So 3999 becomes 4000 and is
// accepted, while 3998 is already even and stays below the minimum. At the top, 9999999 becomes
// exactly 10000000, which is still allowed.
TEST_F(DialogWindows, CustomRateIsRaisedToEvenAndHeldWithinItsLimits)
{
    struct Case {
        const char* Typed;
        // A cancelled dialog returns -1, which is how the refused cases end.
        int32_t Result;
        const char* Message;
    };
    const Case cases[] = {
        {"44101", 44102, nullptr},
        {"9999999", 10000000, nullptr},
        {"10000001", -1, "The maximum rate is 10000000 (10 MGhz)."},
        {"3999", 4000, nullptr},
        {"3998", -1, "The minimum rate is 4000 Hz"},
        {"fast", -1, "The minimum rate is 4000 Hz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Typed);
        tlv_test::ScriptedUserInterface ui;
        // A null Message marks an accepted rate, for which no message is scripted.
        if (c.Message) ui.ExpectMessage(c.Message, mrOk, mtInformation, mbOK);
        ModalAnswerer answers;
        answers.Then([&](QWidget* m) {
            EXPECT_EQ(Child<QLineEdit>(m, "edtSamplerate")->text(), "48000");
            Child<QLineEdit>(m, "edtSamplerate")->setText(c.Typed);
            ClickChild(m, "btnOk");
            if (c.Message) {
                EXPECT_TRUE(m->isVisible());
                // A refused rate leaves the window open, so the lambda has to cancel it or the
                // call would not return.
                ClickChild(m, "btnCancel");
            }
        });
        EXPECT_EQ(ShowCustomSampleRateDialog(48000), c.Result);
    }

    ModalAnswerer answers;
    answers.Then([](QWidget* m) {
        QLineEdit* edit = Child<QLineEdit>(m, "edtSamplerate");
        edit->setText("44101");
        ClickChild(m, "btnX05");
        // Half of 44101 is 22050.5, shown as 22051. The odd result stays in the field, since
        // raising to even belongs to OK.
        EXPECT_EQ(edit->text(), "22051");
        Child<QListWidget>(m, "lbRate")->setCurrentRow(16);
        EXPECT_EQ(edit->text(), "52000");
        // The factor applies to the rate picked from the list, not to the one typed earlier: 52000
        // * 1.5 = 78000.
        ClickChild(m, "btnX15");
        EXPECT_EQ(edit->text(), "78000");
        ClickChild(m, "btnOk");
    });
    EXPECT_EQ(ShowCustomSampleRateDialog(44100), 78000);
}

TEST_F(DialogWindows, AboutBoxClosesOnAClickOnALabel)
{
    ModalAnswerer answers;
    answers.Then([](QWidget* m) {
        EXPECT_EQ(Child<QLabel>(m, "lblAuthor")->text(), "Author : Someone");
        EXPECT_EQ(Child<QLabel>(m, "lblVersion")->text(), "Version : 2");
        EXPECT_EQ(Child<QPlainTextEdit>(m, "moAbout")->toPlainText(), "Does things");
        // No button is involved: the click on the label alone must end the modal call.
        ClickChild(m, "lblName");
    });
    sct::ShowCardAbout("Card", "Someone", "2", "Does things");
    EXPECT_EQ(answers.Answered(), 1);
}

// The sections added for delays, the reverb and the multi relay show what the module holds and
// store what was typed into the window; a second module of another kind finds its own section.
TEST_F(DialogWindows, DelayReverbAndRelaySectionsShowAndStoreTheirFields)
{
    // These casts are unchecked, so each type code must create exactly the class named beside it.
    auto& delay = static_cast<TSPDelay&>(D.Add(95));
    auto& reverb = static_cast<TSPSchroederReverb&>(D.Add(12));
    auto& relay = static_cast<TSPMultiRelay&>(D.Add(90));
    EXPECT_TRUE(Properties(
        delay,
        [](QWidget* m) {
            EXPECT_TRUE(Shown(m, "pnlSPDelay"));
            EXPECT_TRUE(Shown(m, "cbLoop"));
            EXPECT_TRUE(Shown(m, "cbInterpolate"));
            Child<QLineEdit>(m, "edtMaxDelay")->setText("1500");
            auto* unit = Child<QComboBox>(m, "cmbxTimeUnit");
            unit->setCurrentIndex(unit->findText("Seconds"));
            Child<QCheckBox>(m, "cbLoop")->setChecked(true);
        },
        "btnOk"));
    EXPECT_EQ(delay.MaxDelay, 1500);
    // The stored code is not the row in the list: "Seconds" is the first entry but is stored as 1.
    // Choosing by text keeps the test independent of the order.
    EXPECT_EQ(delay.TimeUnit, 1);
    EXPECT_EQ(delay.Loop, 1);
    EXPECT_TRUE(Properties(
        reverb,
        [](QWidget* m) {
            // Delay and reverb share this panel; only the two check boxes tell them apart.
            EXPECT_TRUE(Shown(m, "pnlSPDelay"));
            EXPECT_FALSE(Shown(m, "cbLoop")) << "the reverb has no loop";
            EXPECT_FALSE(Shown(m, "cbInterpolate"));
            Child<QLineEdit>(m, "edtMaxDelay")->setText("700");
        },
        "btnOk"));
    EXPECT_EQ(reverb.MaxDelay, 700);
    EXPECT_TRUE(Properties(
        relay,
        [](QWidget* m) {
            EXPECT_FALSE(Shown(m, "pnlSPDelay"));
            EXPECT_TRUE(Shown(m, "pnlSPmultiRelay"));
            Child<QLineEdit>(m, "edtSectionCount")->setText("3");
            Child<QCheckBox>(m, "cbSync")->setChecked(true);
        },
        "btnOk"));
    EXPECT_EQ(relay.SectionCount, 3);
    EXPECT_EQ(relay.Sync, 1);
    // Cancel stores nothing.
    EXPECT_FALSE(Properties(
        delay, [](QWidget* m) { Child<QLineEdit>(m, "edtMaxDelay")->setText("9"); }, "btnCancel"));
    EXPECT_EQ(delay.MaxDelay, 1500);
}

// The MIDI and data type lists show the names of the stored codes, a choice stores its code in
// the fader and in the design file, and the window opened again shows the new names.
TEST_F(DialogWindows, MidiAndDataTypesShowTheStoredNamesAndAChoiceStoresItsCode)
{
    auto& fader = static_cast<TSPGuiControl&>(D.Add(26));
    fader.SetMidiType(160);
    fader.SetDataType(36);
    // Picks both entries by text and closes with OK. The counts are checked on every opening, so
    // entries added twice to a list would be noticed.
    const auto Choose = [&](const char* Midi, const char* Data) {
        return Properties(
            fader,
            [&](QWidget* m) {
                auto* midi = Child<QComboBox>(m, "cmbxMidiType");
                auto* data = Child<QComboBox>(m, "cmbxGControllerType");
                EXPECT_EQ(midi->count(), 6);
                EXPECT_EQ(data->count(), 29);
                midi->setCurrentIndex(midi->findText(Midi));
                data->setCurrentIndex(data->findText(Data));
            },
            "btnOk");
    };
    // Opens the window again and compares the selected texts; Cancel keeps the check itself from
    // storing anything.
    const auto Shows = [&](const char* Midi, const char* Data) {
        Properties(
            fader,
            [&](QWidget* m) {
                EXPECT_EQ(Child<QComboBox>(m, "cmbxMidiType")->currentText(), Midi);
                EXPECT_EQ(Child<QComboBox>(m, "cmbxGControllerType")->currentText(), Data);
            },
            "btnCancel");
    };
    Shows("Key Aftertouch", "Length Unit");
    ASSERT_TRUE(Choose("Channel Aftertouch", "Filter Type"));
    EXPECT_EQ(fader.MidiType, 208);
    EXPECT_EQ(fader.DataType, 39);
    Shows("Channel Aftertouch", "Filter Type");
    // "Diatonic" shares the code of "Range" and reads back as "Range".
    ASSERT_TRUE(Choose("Controller", "Diatonic"));
    EXPECT_EQ(fader.DataType, 8);
    Shows("Controller", "Range");

    ASSERT_TRUE(Choose("Pitchbend Wheel", "Kilohertz"));
    TMemoryStream s;
    sct::WriteDesignFileHeader(s);
    sct::WriteDesignList(s, D.Master.Root(), false, false);
    // Writing left the position at the end of the stream, so reading has to start over from the
    // beginning.
    s.SetPosition(0);
    sct_test::Design back;
    std::string version;
    // The header comes first in the stream and yields the version that ReadDesignList needs.
    ASSERT_TRUE(sct::ReadDesignFileHeader(s, version));
    ASSERT_TRUE(sct::ReadDesignList(s, back.Master.Root(), version));
    ASSERT_EQ(back.Master.Root().ProcessorCount(), 1);
    auto* loaded = dynamic_cast<TSPGuiControl*>(&back.Master.Root().Processor(0));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->MidiType, 224);
    EXPECT_EQ(loaded->DataType, 49);
    // This looks at the original fader again, not at the loaded one.
    Shows("Pitchbend Wheel", "Kilohertz");

    // A code without a name shows the first line.
    fader.SetMidiType(7);
    fader.SetDataType(1234);
    Shows("Controller", "Range");
}

// A delay opened twice lists its two time units once, on the stored one.
TEST_F(DialogWindows, TimeUnitListIsFilledOnceOnEveryOpening)
{
    auto& delay = static_cast<TSPDelay&>(D.Add(95));
    delay.TimeUnit = 1;
    sct::ProcessorProperties model;
    // Loading the same model twice must replace the list; appending would give four names instead
    // of two.
    model.LoadFromProcessor(delay);
    model.LoadFromProcessor(delay);
    EXPECT_EQ(model.TimeUnits, (TNameList{"Seconds", "Milliseconds"}));
    for (int i = 0; i < 2; ++i)
        Properties(
            delay,
            [](QWidget* m) {
                auto* unit = Child<QComboBox>(m, "cmbxTimeUnit");
                EXPECT_EQ(unit->count(), 2);
                EXPECT_EQ(unit->currentText(), "Seconds");
            },
            "btnCancel");
}

} // namespace
