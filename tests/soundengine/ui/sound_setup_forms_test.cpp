/*
 * Operates the sound and MIDI set-up windows on an engine that needs no sound hardware, and checks
 * what they ask, show and store. The fixture empties the driver registrations, a test registers
 * what it needs, and StartEngine then builds the engine from them. A window is made over the
 * engine or one of its drivers, its controls are set and its button is clicked; the test reads the
 * modal result and the fields behind it. A ScriptedUserInterface has to exist before the click
 * that raises a box, since it holds the expected question and its answer.
 */
#include <gtest/gtest.h>

#include <QtGui/QFontMetrics>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>

#include "jack_server.h"
#include "modal_answerer.h"
#include "platform/qt/qt_canvas.h"
#include "require_tools.h"
#include "soundengine/alsa_drivers.h"
#include "soundengine/jack_audio_driver.h"
#include "soundengine/midi_driver.h"
#include "soundengine/ui/driver_setup_forms.h"
#include "soundengine/ui/setup_form_parts.h"
#include "soundengine/ui/sound_setup_forms.h"
#include "support/engine_fixture.h"
#include "widgets/ui/audio_edit.h"
#include "widgets/ui/quick_buttons.h"
#include "widgets/ui/quick_controls.h"

namespace {

using tlv_test::ScriptedUserInterface;

// A driver that never has an output, for the checks run by OK.
std::unique_ptr<TSPAudioDriver> SilentDriver(TSPSoundEngine* e) { return engine::MakeInitialized<TSPAudioDriver>(e); }

// Globals because the engine creates the backend through a hook and the test never holds it. They
// outlast a test, so one that installs ListBackends sets both before StartEngine.
std::vector<std::string> gMidiIns, gMidiOuts;

// Lists the names above and accepts whatever it is asked to open, close or send, so the tests see
// just the lists and the selection.
class ListBackend final : public engine::MidiBackend {
public:
    std::vector<engine::MidiEndpoint> Endpoints(bool Input) override
    {
        std::vector<engine::MidiEndpoint> list;
        for (const auto& n : Input ? gMidiIns : gMidiOuts)
            list.push_back({n, n});
        return list;
    }
    // Handle 1 serves for all ports, as nothing here has to tell one from another.
    int32_t OpenInput(const engine::MidiEndpoint&, engine::MidiInputSink&, void*) override { return 1; }
    bool CloseInput(int32_t) override { return true; }
    int32_t OpenOutput(const engine::MidiEndpoint&) override { return 1; }
    bool CloseOutput(int32_t) override { return true; }
    bool Send(int32_t, const uint8_t*, uint32_t) override { return true; }
    void ReportError(const std::string&, int32_t) override {}
};

engine::MidiBackendList ListBackends()
{
    engine::MidiBackendList list;
    list.push_back(std::make_unique<ListBackend>());
    return list;
}

class SetupFormsTest : public tlv_test::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // An empty registration has neither a factory nor a presence check, so no driver
        // registered by other code in the process takes part.
        for (uint8_t kind = 0; kind <= kDriverJack; ++kind)
            engine::RegisterAudioDriver(kind, {});
    }
    void TearDown() override
    {
        for (uint8_t kind = 0; kind <= kDriverJack; ++kind)
            engine::RegisterAudioDriver(kind, {});
        engine::Hooks().MidiBackends = nullptr;
        EngineTest::TearDown();
    }
    // An engine started on the given settings; its client records the notices.
    void StartEngine()
    {
        // A second call would destroy the running engine before making the new one. Settings and
        // registrations have to be in place by now, and the client is added after Start, so it
        // does not hear the notices of the start.
        engine.emplace();
        engine->Start();
        engine->AddClient(&client, tlv_test::RecordNotice);
    }
    // The tests use this engine and not AttachSoundEngine, so the base's attached_ stays false and
    // its TearDown detaches nothing. The member shares its name with the namespace: before :: the
    // name means the namespace, before -> the member.
    std::optional<TSPSoundEngine> engine;
    TSoundEngineClient client{};
};

TEST_F(SetupFormsTest, JackWithoutAServerLeavesTheBoxOnTheKindTheEngineFellBackTo)
{
    // Names a server that does not exist, so the test holds even on a machine where JACK runs. It
    // comes before the registration and the start, which may look for the server.
    tlv_test::ScopedEnv server("JACK_DEFAULT_SERVER", "tlv-no-such-server");
    engine::RegisterJackAudioDriver();
    // Present but without a factory: enough for the engine to settle on this kind when JACK fails.
    engine::RegisterAudioDriver(kDriverDeviceList, {nullptr, [] { return engine::DriverPresence::Ready; }});
    StartEngine();
    TAForm_SoundSetup form(*engine);
    form.Prepare();
    EXPECT_EQ(form.cbxAudioDriver->currentIndex(), kDriverDefaultSound);
    EXPECT_EQ(form.cbxAudioDriver->itemText(2), "JACK");
    ScriptedUserInterface ui;
    ui.ExpectMessage("no JACK server is running", mrOk);
    form.cbxAudioDriver->setCurrentIndex(kDriverJack);
    // The handler is called directly, as if the user had picked the entry.
    form.rgAudioDriverClick();
    EXPECT_EQ(engine->FDriverIndex, kDriverDeviceList);
    // The box must follow the engine: it leaves JACK for the kind one below, not for the default
    // sound it showed before.
    EXPECT_EQ(form.cbxAudioDriver->currentIndex(), kDriverDeviceList);
}

TEST_F(SetupFormsTest, CheckDriverActiveAsksByKind)
{
    for (uint8_t kind = 0; kind <= kDriverJack; ++kind)
        engine::RegisterAudioDriver(kind, {SilentDriver, nullptr});
    StartEngine();
    // One window serves all cases, so the modal result is reset after each; otherwise an mrOk
    // would carry over into the next case.
    TAForm_SoundSetup form(*engine);
    struct Case {
        uint8_t kind;
        const char* question; // nullptr: nothing asked
        TModalResult answer;
        bool passes;
    };
    // Yes means opposite things in the two questions. For the ALSA kind it keeps the window open
    // and brings a second box that points to the driver set-up, while No lets OK pass. For the
    // default kind Yes passes and No stays. JACK passes with nothing asked.
    const Case cases[] = {
        {kDriverDeviceList, "ALSA audio driver does not seem to be active", mrYes, false},
        {kDriverDeviceList, "ALSA audio driver does not seem to be active", mrNo, true},
        {kDriverJack, nullptr, mrNone, true},
        {kDriverDefaultSound, "You probably do not have a soundcard", mrNo, false},
        {kDriverDefaultSound, "You probably do not have a soundcard", mrYes, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " answered " + std::to_string(c.answer));
        // Set directly, not through SetDriverIndex, so no driver change, fallback or box gets in
        // before the check.
        engine->FDriverIndex = c.kind;
        ScriptedUserInterface ui;
        if (c.question) ui.ExpectMessage(c.question, c.answer, mtConfirmation);
        if (c.kind == kDriverDeviceList && c.answer == mrYes) ui.ExpectMessage("Click the DRIVER setup button", mrOk);
        form.btnOkClick();
        EXPECT_EQ(form.ModalResult(), c.passes ? mrOk : mrNone);
        form.SetModalResult(mrNone);
    }
}

// Nowhere a device: the set-up says so in a line, and Ok (Return, where the focus starts)
// asks nothing more. With a device somewhere the line goes.
TEST_F(SetupFormsTest, WithNoDeviceAnywhereTheSetupSaysSoAndReturnTakesIt)
{
    for (uint8_t kind = 0; kind <= kDriverJack; ++kind)
        engine::RegisterAudioDriver(kind, {SilentDriver, [] { return engine::DriverPresence::NoDevices; }});
    StartEngine();
    TAForm_SoundSetup form(*engine);
    form.Prepare();
    form.show();
    form.activateWindow();
    // Focus depends on the window being active, and the window system activates it in its own
    // time.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    EXPECT_TRUE(form.lblNoDevice->isVisible());
    EXPECT_EQ(form.lblNoDevice->Caption(),
              "No sound device was found: the program runs on the null device and plays no sound. Connect a "
              "device or start a JACK server, then choose it here.");
    ASSERT_EQ(form.focusWidget(), form.Button4);
    {
        ScriptedUserInterface ui; // strict: nothing may be asked
        QTest::keyClick(form.focusWidget(), Qt::Key_Return);
        EXPECT_EQ(form.ModalResult(), mrOk);
    }
    engine::RegisterAudioDriver(kDriverDeviceList, {SilentDriver, [] { return engine::DriverPresence::Ready; }});
    // Prepare asks the presence checks again, so the new registration shows without a new window
    // or engine.
    form.Prepare();
    EXPECT_FALSE(form.lblNoDevice->isVisible());
}

TEST_F(SetupFormsTest, EngineOptionsCancelChangesNothingAndOkStoresEveryControl)
{
    StartEngine();
    {
        // Every value set here differs from the engine's own, so a control stored by Cancel would
        // show in the checks below.
        TAForm_EngineOptions options(*engine);
        options.tbDitherDepth->setValue(4000);
        options.cbxMidiEnabled->setChecked(true);
        options.aeTimerInterval->SetValue(20);
        options.Button2->Click();
        EXPECT_EQ(options.ModalResult(), mrCancel);
    }
    EXPECT_EQ(engine->FDitherDepth, 1000);
    EXPECT_TRUE(engine->FMidiEnabled);
    EXPECT_EQ(engine->FTimerPeriod, 3);

    TAForm_EngineOptions options(*engine);
    // The control counts in thousandths: 1000 shows as 1.00, and 2500 shows as 2.50 at once,
    // before OK.
    EXPECT_EQ(options.lblDitherDepth->Caption(), "1.00");
    options.tbDitherDepth->setValue(2500);
    EXPECT_EQ(options.lblDitherDepth->Caption(), "2.50");
    // The box works in reverse: ticking it turns MIDI off, as the check after OK shows.
    options.cbxMidiEnabled->setChecked(true);
    options.aeTimerInterval->SetValue(12.6);
    options.cbxShowSetupAfterCrash->setChecked(false);
    options.Button1->Click();
    EXPECT_EQ(options.ModalResult(), mrOk);
    EXPECT_EQ(engine->FDitherDepth, 2500);
    EXPECT_FALSE(engine->FMidiEnabled);
    // The interval is rounded, not cut: 12.6 becomes 13.
    EXPECT_EQ(engine->FTimerPeriod, 13);
    EXPECT_FALSE(engine->FShowSetupAfterCrash);
    EXPECT_TRUE(engine->FAudioEnabled); // its box is hidden and stays unticked
}

TEST_F(SetupFormsTest, MidiSetupWithoutDevicesClosesOnOkWithoutAQuestion)
{
    engine::Hooks().MidiBackends = ListBackends;
    engine::RegisterSystemMidiDriver();
    gMidiIns.clear();
    gMidiOuts.clear();
    {
        ScriptedUserInterface ui; // none was chosen: no box about the missing devices
        // Started inside the script's scope, so a box raised by the start fails the test.
        StartEngine();
    }
    auto* driver = dynamic_cast<TSPMidiDriver*>(engine->MidiDriver());
    ASSERT_NE(driver, nullptr);
    TAForm_MidiSetup form(*driver);
    // Drops earlier notices so that the comparison below holds those of OK alone.
    tlv_test::gNotices.clear();
    form.btnOk->Click();
    EXPECT_EQ(form.ModalResult(), mrOk);
    // OK applies the lists and announces the ports even though both are empty and nothing changed.
    EXPECT_EQ(tlv_test::gNotices, (std::vector<int32_t>{SE_STOPPED, SE_MIDIPORTSCHANGED, SE_RESTARTED}));
}

TEST_F(SetupFormsTest, MidiSetupAsksForUnselectedListsAndStoresTheSelection)
{
    engine::Hooks().MidiBackends = ListBackends;
    engine::RegisterSystemMidiDriver();
    gMidiIns = {"keys", "pads"};
    gMidiOuts = {"synth"};
    StartEngine();
    auto* driver = dynamic_cast<TSPMidiDriver*>(engine->MidiDriver());
    ASSERT_NE(driver, nullptr);
    TAForm_MidiSetup form(*driver);
    ASSERT_EQ(form.MidiInLB->count(), 2);
    {
        ScriptedUserInterface ui;
        // No keeps the window open and ends the check there: the output list has no selection
        // either, but its question does not come.
        ui.ExpectMessage("No midi input selected", mrNo);
        form.btnOk->Click();
        EXPECT_EQ(form.ModalResult(), mrNone);
    }
    // Picks "pads", so the next OK has no input question and goes straight to the outputs; Yes
    // then accepts having none.
    form.MidiInLB->item(1)->setSelected(true);
    ScriptedUserInterface ui;
    ui.ExpectMessage("No midi output selected", mrYes);
    form.btnOk->Click();
    EXPECT_EQ(form.ModalResult(), mrOk);
    // Row i of the list is device i of the driver: row 1 was selected, so device 1 is on and
    // device 0 stays off.
    EXPECT_FALSE(driver->InputDevices()->Device(0)->Selected());
    EXPECT_TRUE(driver->InputDevices()->Device(1)->Selected());
    EXPECT_FALSE(driver->OutputDevices()->Device(0)->Selected());
}

// The table fits one rule: at most count - 3, and at least 1. 9 of 10 becomes 7 and 6 of 10 stays
// 6. 2 of 3 would come to 0, and 500 of 0 to -3, so both become 1.
TEST(SetupFormParts, LatencyStaysBelowTheLockCount)
{
    struct Case {
        int32_t latency, count, expected;
    };
    for (const Case& c :
         {Case{9, 10, 7}, Case{7, 10, 7}, Case{6, 10, 6}, Case{2, 3, 1}, Case{5, 4, 1}, Case{500, 0, 1}})
        EXPECT_EQ(engine::LimitLatency(c.latency, c.count), c.expected) << c.latency << "/" << c.count;
}

class DriverFormsTest : public SetupFormsTest {
protected:
    // No sound hardware is needed: ALSA's default device is its null device.
    tlv_test::TempDir alsaDir;
    // Built from alsaDir, which must stay declared above it: members are initialised in order of
    // declaration.
    std::string alsaConf = alsaDir.Path() + "/alsa.conf";
    std::optional<tlv_test::ScopedEnv> alsa;
    void SetUp() override
    {
        SetupFormsTest::SetUp();
        tlv_test::WriteFileText(alsaConf, "pcm.!default { type null }\n");
        // Set before StartEngine, so that ALSA already finds this configuration when the engine
        // first calls it.
        alsa.emplace("ALSA_CONFIG_PATH", alsaConf);
        StartEngine();
    }
};

TEST_F(DriverFormsTest, DefaultDialogShowsAMissingBufferSizeAsSixAndStoresIt)
{
    // The engine already runs, but the driver made next reads the file for itself in LoadSettings.
    // The box does not offer 30, so it shows 6, and the driver keeps 30 until OK.
    WriteSetting("DEFAULTSOUND_OUTPUT", "BUFFERSIZE", 30);
    auto driver = engine::MakeInitialized<TSPDefaultSoundDriver>(&*engine);
    driver->LoadSettings();
    ASSERT_EQ(driver->OutputList()->BufferSize(), 30);
    TAForm_DefaultSoundSetup form(*driver);
    EXPECT_EQ(form.cmBufSize->currentText(), "6");
    // The count goes first because the latency is limited against it: with 10 buffers, 9 becomes
    // 10 - 3 = 7.
    form.tbBufCount->setValue(10);
    form.tbLatencyBuffers->setValue(9);
    EXPECT_EQ(form.tbLatencyBuffers->value(), 7); // the latency rule
    tlv_test::gNotices.clear();
    form.Button1->Click();
    EXPECT_EQ(form.ModalResult(), mrOk);
    EXPECT_EQ(driver->OutputList()->BufferSize(), 6);
    EXPECT_EQ(driver->OutputList()->LatencyBuffers(), 7);
    EXPECT_EQ(tlv_test::gNotices, (std::vector<int32_t>{SE_STOPPED, SE_AUDIOSETTINGSCHANGED, SE_RESTARTED}));
}

TEST_F(DriverFormsTest, AlsaDialogFiguresAndSixteenBitOutputWhateverTheBitsBoxSays)
{
    auto driver = engine::MakeInitialized<TSPAlsaDriver>(&*engine);
    driver->LoadSettings();
    TAForm_DirectSound form(*driver);
    form.cbxOutputRate->setCurrentText("44100");
    form.tbBufSize->setValue(6);
    form.tbBufCount->setValue(2000);
    form.tbLatencyBuffers->setValue(1500);
    // The length is 6 * 2000 = 12000 samples. The latency fits 6 * 1500 = 9000 samples at two to a
    // frame: 4500 frames at 44100 per second last 102 ms. 1500 is below 2000 - 3, so the limit
    // does not touch it.
    EXPECT_EQ(form.lblLatency->Caption(), "102 ms");
    EXPECT_EQ(form.lblBufferLength->Caption(), "Length(samples)-12000");
    // Lowering the count alone pulls the latency from 1500 down to 7.
    form.tbBufCount->setValue(10);
    EXPECT_EQ(form.tbLatencyBuffers->value(), 7);

    form.cbOutBits->setCurrentText("32");
    ScriptedUserInterface ui;
    // Whether a device is selected depends on what the machine lists, so a question is expected
    // just for a list without a selection, outputs before inputs.
    if (form.lbOutput->selectedItems().isEmpty()) ui.ExpectMessage("No output device selected !", mrYes);
    if (form.lbInput->selectedItems().isEmpty()) ui.ExpectMessage("No input device selected !", mrYes);
    form.Button3->Click();
    EXPECT_EQ(form.ModalResult(), mrOk);
    EXPECT_EQ(driver->OutputList()->GetFormat()->wBitsPerSample, 16);
    EXPECT_EQ(driver->OutputList()->GetFormat()->nSamplesPerSec, 44100u);
}

// Every caption of a shown window fits its label, wrapped as the label draws it, and its button.
void ExpectNoClippedLabels(QWidget& form)
{
    // The window is really shown and its events are run, so that the sizes measured below are
    // those of the finished layout.
    form.show();
    QApplication::processEvents();
    for (TQuickLabel* label : form.findChildren<TQuickLabel*>()) {
        // A hidden label, such as a notice that does not apply, is not measured.
        if (label->Caption().empty() || !label->isVisibleTo(&form)) continue;
        const QFontMetrics metrics(plat::qt::ToQFont(label->DrawnFont()));
        const QString text = QString::fromStdString(label->Caption());
        // Wrapped at the label's own width with practically no limit on height. The width check
        // then catches a single word too long to wrap, and the height check catches too many
        // lines.
        const QRect needed =
            metrics.boundingRect(QRect(0, 0, label->width(), 100000), Qt::TextWordWrap | Qt::TextExpandTabs, text);
        EXPECT_LE(needed.width(), label->width())
            << form.objectName().toStdString() << "/" << label->objectName().toStdString();
        EXPECT_LE(needed.height(), label->height())
            << form.objectName().toStdString() << "/" << label->objectName().toStdString();
    }
    for (kit::QuickButtonBase* button : form.findChildren<kit::QuickButtonBase*>()) {
        if (!button->isVisibleTo(&form)) continue;
        // The ampersand marks the shortcut letter and is not drawn, so it must not add to the
        // width.
        const QString text = QString::fromStdString(button->Caption()).remove('&');
        // The caption changes font under the mouse, so it has to fit in both.
        for (const FontSpec& font : {button->Font(), button->FontHover()})
            EXPECT_LE(QFontMetrics(plat::qt::ToQFont(font)).horizontalAdvance(text),
                      button->width() - 2 * button->BorderWidth())
                << form.objectName().toStdString() << "/" << button->objectName().toStdString();
    }
    form.hide();
}

TEST_F(DriverFormsTest, SetupWindowsShowEveryLabelWhole)
{
    // This local hides the fixture's alsa, which holds the environment setting. The drivers are
    // declared before the windows that refer to them and so are destroyed after them.
    auto alsa = engine::MakeInitialized<TSPAlsaDriver>(&*engine);
    alsa->LoadSettings();
    auto plain = engine::MakeInitialized<TSPDefaultSoundDriver>(&*engine);
    plain->LoadSettings();
    TAForm_SoundSetup setup(*engine);
    setup.Prepare();
    ExpectNoClippedLabels(setup);
    TAForm_EngineOptions options(*engine);
    ExpectNoClippedLabels(options);
    TAForm_DefaultSoundSetup defaults(*plain);
    ExpectNoClippedLabels(defaults);
    TAForm_DirectSound direct(*alsa);
    ExpectNoClippedLabels(direct);
}

TEST_F(SetupFormsTest, JackDialogPairsThePlaybackPortsAndOffersTheServersRate)
{
    TLV_NEED_TOOLS("jackd");
    // Three playback ports, an odd number, so that the last one is left without a partner: two
    // rows, the second half empty.
    tlv_test::JackServer server({"-P", "3"});
    ASSERT_TRUE(server.Ready());
    StartEngine();
    auto driver = engine::MakeInitialized<TSPASIODriver>(&*engine);
    TAForm_ASIOSetup form(*driver);
    form.Prepare();
    EXPECT_EQ(form.lblOutputChannels->Caption(), "output channels : 3");
    ASSERT_EQ(form.lbOut->count(), 2);
    EXPECT_EQ(form.lbOut->item(0)->text(), "playback_1 / playback_2");
    EXPECT_EQ(form.lbOut->item(1)->text(), "playback_3 / ");
    // A JACK server runs at one rate for all its clients, so there is one to offer.
    ASSERT_EQ(form.lbrates->count(), 1);
    EXPECT_EQ(form.lbrates->item(0)->text().toInt(), tlv_test::JackServer::kRate);
    EXPECT_EQ(form.lbIn->count(), 1); // the dummy's two capture ports as one pair
}

TEST_F(SetupFormsTest, InstalledWindowsAnswerTheEnginesShowSetup)
{
    engine::InstallSetupDialogs();
    StartEngine();
    tlv_test::ModalAnswerer answers;
    // Queued before ShowSetup, which does not return until the window is closed.
    answers.Then([](QWidget* modal) {
        EXPECT_EQ(modal->objectName(), "AForm_SoundSetup");
        EXPECT_EQ(modal->windowTitle(), "Media Server");
        tlv_test::ClickChild(modal, "Button4"); // "&Ok"
    });
    // The null driver plays, so OK asks nothing.
    EXPECT_TRUE(engine->ShowSetup());
    EXPECT_EQ(answers.Answered(), 1);
    engine::EngineHooks& hooks = engine::Hooks();
    // The installed windows would otherwise stay hooked for later tests in this process, and the
    // fixture's TearDown does not clear these four.
    hooks.ShowEngineSetup = nullptr;
    hooks.ShowAlsaSetup = nullptr;
    hooks.ShowJackSetup = nullptr;
    hooks.ShowMidiSetup = nullptr;
}

} // namespace
