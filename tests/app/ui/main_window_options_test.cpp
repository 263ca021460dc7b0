// The main window's settings menus driven offscreen on an attached engine without hardware: each
// item changes the song, the settings file or the engine, and the check marks follow.
#include <gtest/gtest.h>

#include <filesystem>

#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QSlider>

#include "app/option_menus.h"
#include "app/startup.h"
#include "main_window_fixture.h"
#include "modal_answerer.h"
#include "platform/ini_file.h"
#include "playback/transport.h"
#include "plugins/dsp_plugin_x.h"
#include "rack/synth.h"
#include "sampler/ui/sampler_form.h"
#include "soundengine/engine_client_calls.h"
#include "soundengine/null_output_device.h"
#include "soundengine/recorders.h"
#include "soundengine/sound_engine.h"
#include "structure/ui/designer_dialog_windows.h"

namespace {

using tlv_test::ModalAnswerer;

// The null output with a latency of its own, so that the quick settings can change one.
class LatencyDriver : public TSPNullSoundDriver {
public:
    using TSPNullSoundDriver::TSPNullSoundDriver;
    // The comma operator stores Ms before the function returns true, so a request is accepted
    // whatever its value and GetOutputLatency reports exactly what was asked for.
    bool SetOutputLatency(int32_t Ms) override { return latency_ = Ms, true; }
    int32_t GetOutputLatency() override { return latency_; }

private:
    // Differs from the 30 that the latency test picks, so a mark on OutputLatency1_30 and none on
    // OutputLatency1_200 shows that the value really changed.
    int32_t latency_ = 200;
};

engine::DriverPresence Ready() { return engine::DriverPresence::Ready; }

// The engine is attached before the project is made, as at start-up; the list and the jack kind
// are stand-ins on the null output.
struct EngineFirst {
    EngineFirst()
    {
        // Kept here because StudioHome, built later, saves and redirects the same global again.
        // The two restores nest: StudioHome puts this directory back first, then ~EngineFirst puts
        // back the folder from before the test.
        saved = ConfigFolder;
        ConfigFolder = dir.Path() + "/";
        AnotherInstanceRunning = false;
        auto make = [](TSPSoundEngine* e) -> std::unique_ptr<TSPAudioDriver> {
            return engine::MakeInitialized<LatencyDriver>(e);
        };
        engine::RegisterAudioDriver(kDriverDeviceList, {make, Ready});
        engine::RegisterAudioDriver(kDriverJack, {make, Ready});
        // An earlier start chose the system's default (a first one would take the ready JACK).
        std::filesystem::create_directories(dir.Path() + "/CONFIG");
        // Has to be on disk before AttachSoundEngine runs, since the choice is made while
        // attaching. The first driver test relies on it when it asserts kDriverDefaultSound before
        // touching an item.
        plat::IniFile(dir.Path() + "/CONFIG/SoundEngine.CFG").WriteInteger("AUDIO", "DRIVERINDEX", kDriverDefaultSound);
        EXPECT_EQ(AttachSoundEngine(&ApplicationEngineClient, ProjectsEngineCallback), 0);
    }
    // Runs after the window and its project are gone, because bases are destroyed in reverse
    // order. The engine therefore outlives the objects that play through it.
    ~EngineFirst()
    {
        DetachSoundEngine(&ApplicationEngineClient);
        // Detaching leaves the engine's pointers in the client; later windows must see none.
        ApplicationEngineClient = {};
        engine::RegisterAudioDriver(kDriverDeviceList, {});
        engine::RegisterAudioDriver(kDriverJack, {});
        ConfigFolder = saved;
    }
    tlv_test::TempDir dir;
    std::string saved;
    // As a member it is constructed before the constructor's body, so it already exists while the
    // engine attaches; the ui that the tests script belongs to StudioHome and comes later.
    tlv_test::ScriptedUserInterface prompts;
};

// The order of the bases matters: EngineFirst must stay first so that the engine is attached
// before MainWindow makes the project. Both bases have a member named saved, so a test that needs
// one has to qualify it.
struct SettingsMenus : EngineFirst, MainWindow {
    TSoundEngineClient* client() { return &ApplicationEngineClient; }
    // Emits the signal that precedes showing a menu, without showing it, so the menu can bring its
    // items up to date. Call it before Checked when a value has changed. The name must exist, as
    // the pointer is not tested.
    void Open(const char* menu) { emit main->findChild<QMenu*>(menu)->aboutToShow(); }
    bool Checked(const char* item) { return main->Action(item)->isChecked(); }
    // The rate the engine's output runs at. It is compared with RackRate below, which can differ
    // from it while the song has a rate of its own.
    int32_t EngineOutRate() { return int32_t(client()->Ports->AudioOut->Format->nSamplesPerSec); }
    int32_t RackRate() { return project().Synth()->Info->SampleRate; }
};

TEST_F(SettingsMenus, DriverItemsSwitchTheEngineAndJackHidesTheQualityMenus)
{
    ASSERT_EQ(SEGetDriverIndex(client()), kDriverDefaultSound);
    Open("AudioX1");
    EXPECT_TRUE(Checked("DefaultUseWaveMapper1"));
    struct Step {
        const char* Item;
        int32_t Driver;
        bool QualityShown;
    };
    // JACK sits between two drivers that show the quality menus, so the last step also proves that
    // the hidden menus come back.
    for (const Step s : {Step{"DirectXSequencing1", kDriverDeviceList, true},
                         {"ASIOLivePerformance1", kDriverJack, false},
                         {"DefaultUseWaveMapper1", kDriverDefaultSound, true}}) {
        main->Action(s.Item)->trigger();
        EXPECT_EQ(SEGetDriverIndex(client()), s.Driver) << s.Item;
        Open("AudioX1");
        EXPECT_TRUE(Checked(s.Item));
        for (const char* m : {"OutputQuality1", "OutputLatency1", "InputQuality1", "InputLatency1"})
            EXPECT_EQ(main->findChild<QMenu*>(m)->menuAction()->isVisible(), s.QualityShown) << s.Item << m;
    }
}

TEST_F(SettingsMenus, LatencyRateBlockVoicesAndTimerItemsChangeTheirValues)
{
    // QAction::trigger does nothing on a disabled action, so the item is enabled by hand to make
    // sure the refusal below is reached.
    main->Action("OutputLatency1_30")->setEnabled(true);
    ui.ExpectMessage("Did not set output latency. Use Directsound driver for this to work.", mrOk);
    main->Action("OutputLatency1_30")->trigger();

    // Moves from the default driver to the device list, which here is a LatencyDriver; the same
    // item that was refused above now takes effect.
    main->Action("DirectXSequencing1")->trigger();
    main->Action("OutputLatency1_30")->trigger();
    EXPECT_EQ(SEGetOutputLatency(client()), 30);
    Open("AudioX1");
    EXPECT_TRUE(Checked("OutputLatency1_30"));
    EXPECT_FALSE(Checked("OutputLatency1_200"));

    main->Action("OutputQuality1_48000")->trigger();
    EXPECT_EQ(EngineOutRate(), 48000);
    // The engine's rate has already changed at this point; the rack's is checked after the reset,
    // which is where it picks up the new one.
    main->Action("Reset1")->trigger();
    EXPECT_EQ(RackRate(), 48000) << "the rack follows the driver's rate when the song has none";
    Open("AudioX1");
    EXPECT_TRUE(Checked("OutputQuality1_48000"));

    // The item's number is not what ends up stored: Block_12 leaves 1 in the settings, and the
    // mark follows the stored value to Block_1.
    main->Action("Block_12")->trigger();
    EXPECT_EQ(TheApplication->Settings.AudioBlockSize, 1);
    Open("AudioX1");
    EXPECT_TRUE(Checked("Block_1"));
    EXPECT_FALSE(Checked("Block_12"));

    main->Action("Voices_8")->trigger();
    EXPECT_EQ(cards::VoiceOverride.load(), 8);
    main->Action("Timer_3")->trigger();
    EXPECT_EQ(project().Synth()->BlockPeriod, 3);
    // Closing and reopening the settings file makes the two reads below prove that the values were
    // saved, not just held in memory.
    CloseGlobalConfig();
    OpenGlobalConfig(DataFolder + "KVSCONFIG.INI");
    EXPECT_EQ(app::VoicesOverride(), 8);
    EXPECT_EQ(app::RackTimerLength(), 3);
    // VoiceOverride lives outside the fixture and would keep its 8 for later tests in the process,
    // so the test ends by setting -1.
    main->Action("Voices_-1")->trigger();
    EXPECT_EQ(cards::VoiceOverride.load(), -1);
}

TEST_F(SettingsMenus, ASongRateRunsTheRackAtItAndACancelledCustomRateKeepsItWithoutReset)
{
    Open("Project3");
    Open("CustomSamplerate1");
    EXPECT_TRUE(Checked("UseOutputDriverSamplerate1"));
    main->Action("SR_32000")->trigger();
    EXPECT_EQ(app::SongCustomRate(seq().ProjectSettings), 32000);
    EXPECT_EQ(RackRate(), 32000);
    EXPECT_TRUE(project().Synth()->Resampling);
    Open("CustomSamplerate1");
    EXPECT_TRUE(Checked("SR_32000"));
    EXPECT_FALSE(Checked("CustomSamplerateDialog1"));

    sct::InstallDesignerDialogs();
    main->Action("Put_RX451")->trigger();
    main->Action("Play1")->trigger();
    // An assertion and not an expectation: the later check that the song still plays means nothing
    // unless it was playing before the dialog.
    ASSERT_TRUE(seq().Playing);
    {
        // Must exist before the trigger, because a modal dialog holds up the triggering call until
        // something closes it. The count of 1 proves that the dialog opened; without it, an item
        // that did nothing would also leave the rate at 32000.
        ModalAnswerer answer;
        answer.Then([](QWidget* modal) { tlv_test::ClickChild(modal, "btnCancel"); });
        main->Action("CustomSamplerateDialog1")->trigger();
        EXPECT_EQ(answer.Answered(), 1);
    }
    EXPECT_EQ(app::SongCustomRate(seq().ProjectSettings), 32000);
    EXPECT_TRUE(seq().Playing) << "no reset, which would have stopped the song";
    main->Action("Stop1")->trigger();

    main->Action("UseOutputDriverSamplerate1")->trigger();
    // Zero means that the song has no rate of its own, so the rack returns to the engine's output
    // rate and needs no resampling.
    EXPECT_EQ(app::SongCustomRate(seq().ProjectSettings), 0);
    EXPECT_EQ(RackRate(), EngineOutRate());
    EXPECT_FALSE(project().Synth()->Resampling);
}

TEST_F(SettingsMenus, TheSongsRateAndBankSelectMethodComeBackWithTheSong)
{
    main->Action("SR_22050")->trigger();
    Open("CustomSamplerate1");
    main->Action("SaveSamplerateWithProject1")->trigger();
    main->Action("PBS_3")->trigger();
    EXPECT_EQ(seq().SongBankSelectMethod(), 3);
    const std::string file = home.File("rated.cmc");
    ui.ExpectSaveFile(true, file);
    main->Action("SaveAs1")->trigger();
    ASSERT_TRUE(std::filesystem::exists(file));
    {
        ModalAnswerer answer;
        answer.Then([](QWidget* modal) { tlv_test::ClickChild(modal, "btnOk"); });
        main->Action("New1")->trigger();
    }
    // The new song gets a different rate and method on purpose: 22050 and 3 can then come only
    // from the file, not from values left over. These changes also bring up the save question
    // answered below.
    main->Action("SR_8000")->trigger();
    main->Action("PBS_1")->trigger();
    ui.ExpectMessage("Save changes to project", mrNo);
    main->OpenFileByExt(file);
    EXPECT_EQ(app::SongCustomRate(seq().ProjectSettings), 22050);
    EXPECT_TRUE(app::SaveRateWithProject(seq().ProjectSettings));
    EXPECT_EQ(seq().SongBankSelectMethod(), 3);
    Open("Project3");
    EXPECT_TRUE(Checked("PBS_3"));
    Open("CustomSamplerate1");
    EXPECT_TRUE(Checked("SR_22050"));
    EXPECT_TRUE(Checked("SaveSamplerateWithProject1"));
}

TEST_F(SettingsMenus, OptionItemsWriteTheSettingsFileAndCheckWhatItHolds)
{
    // Item is triggered, Read fetches the stored setting, and Value is what it must then return;
    // Value need not equal the number in the item's name.
    struct Case {
        const char* Item;
        const char* Menu;
        std::function<int32_t()> Read;
        int32_t Value;
    };
    // The keyboard channel is stored counting from zero, so PCK_16 is expected to read back as 15,
    // while the other three items store the number they carry.
    const Case cases[] = {
        {"GBS_4", "Options1", app::GlobalBankSelectMethod, 4},
        {"ACI_2", "Options1", app::AudioClipInterpQuality, 2},
        {"SFI_5", "Options1", app::SoundFontInterpDefault, 5},
        {"PCK_16", "Options1", app::PcKeyboardChannel, 15},
    };
    for (const Case& c : cases) {
        main->Action(c.Item)->trigger();
        EXPECT_EQ(c.Read(), c.Value) << c.Item;
    }
    ui.ExpectMessage("Re-open the song for this change to take effect", mrOk);
    main->Action("ACB_4096")->trigger();
    // The open song's sequencer already sees the global method chosen in the loop, without being
    // reopened.
    EXPECT_EQ(seq().GlobalBankSelectMethod(), 4);
    CloseGlobalConfig();
    OpenGlobalConfig(DataFolder + "KVSCONFIG.INI");
    EXPECT_EQ(app::AudioClipBufferLength(), 4096);
    Open("Options1");
    for (const char* item : {"GBS_4", "ACI_2", "SFI_5", "PCK_16", "ACB_4096"})
        EXPECT_TRUE(Checked(item)) << item;
    EXPECT_FALSE(Checked("GBS_0"));

    // Starts from the current value, so the test does not depend on the default. The old value is
    // also the fallback of the read below: if hints were on and nothing was written, the read
    // would give true where false is expected, and the test would fail.
    const bool hints = TheApplication->Settings.ShowHints;
    main->Action("ShowHints1")->trigger();
    EXPECT_EQ(IniReadBool("APP", "SHOWHINTS", hints), !hints);
    EXPECT_FALSE(Checked("MetronomeOnWhenNotPlaying1"));
    main->Action("MetronomeOnWhenNotPlaying1")->trigger();
    EXPECT_EQ(seq().Metronome().OnWhenNotPlaying, 1);
    Open("Options1");
    EXPECT_TRUE(Checked("MetronomeOnWhenNotPlaying1"));
}

} // namespace

namespace {

TEST_F(MainWindow, ContactAndHomepageOpenTheirAddressesAndSayWhenTheyCannot)
{
    ui.ExpectOpenUrl("mailto:support@tolvane.org", true);
    main->Action("Contact1")->trigger();
    IniWriteStr("APP", "xHomePage", "https://example.org/studio");
    // The false makes the scripted desktop refuse the address, which is what leads to the message.
    // The address itself comes from the settings entry written just above.
    ui.ExpectOpenUrl("https://example.org/studio", false).ExpectMessage("Could not open", mrOk);
    main->Action("Homepage1")->trigger();
    // Only web and mail links go to the desktop.
    IniWriteStr("APP", "xHomePage", "file:///etc/passwd");
    // No opened address is scripted here, just the message: the link is turned down before it gets
    // as far as the desktop.
    ui.ExpectMessage("Could not open \"file:///etc/passwd\"", mrOk);
    main->Action("Homepage1")->trigger();
}

TEST_F(MainWindow, ActiveMeterKeyOpensTheMeterDialogAndLoadSoundFontTheSamplersOpenCommand)
{
    {
        ModalAnswerer answer;
        answer.Then([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
        Key(Qt::Key_K, Qt::ControlModifier);
        EXPECT_EQ(answer.Answered(), 1);
    }
    {
        ModalAnswerer answer;
        answer.Then([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
        QTest::mouseDClick(main->findChild<QLabel*>("lblMeterKey"), Qt::LeftButton);
        EXPECT_EQ(answer.Answered(), 1) << "a double-click on the meter label";
    }
    // Cleared so that the last check can credit the change to LoadSoundFont1. The file prompt is
    // answered with a cancel, yet the sampler's window is open and the song counts as changed.
    seq().Modified = false;
    ui.ExpectOpenFile(false);
    main->Action("LoadSoundFont1")->trigger();
    TAForm_Sampler* window = smpui::SamplerWindowOf(*project().Sampler());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(seq().Modified);
}

} // namespace

namespace {

TEST_F(SettingsMenus, TheMasterVolumeScalesTheEnginesOutputAndTheMeterShowsItsPeaks)
{
    TSPSoundEngine& engine = *client()->Engine;
    auto* volume = main->findChild<QSlider*>("tbMasterVolume");
    ASSERT_NE(volume, nullptr);
    volume->setValue(50);
    EXPECT_FLOAT_EQ(engine.MasterAmplitude(), 0.5f);
    CloseGlobalConfig();
    OpenGlobalConfig(DataFolder + "KVSCONFIG.INI");
    // The fallback of 0 differs from the expected 50, so a missing entry cannot pass.
    EXPECT_EQ(IniReadInt("GLOBAL", "MASTEROUTPUTAMP", 0), 50);

    std::vector<float> block;
    // Builds 64 stereo frames, interleaved left then right, which makes 128 samples. Frame 10
    // holds a negative left peak: at half volume its magnitude is 0.6, while the other left
    // samples reach 0.4, so a meter that ignored the sign would show too little.
    for (int i = 0; i < 64; ++i) {
        block.push_back(i == 10 ? -1.2f : 0.8f);
        block.push_back(0.2f);
    }
    // The length passed is in samples over both channels, not in frames. The block is scaled in
    // place: 0.8 becomes 0.4 and 0.2 becomes 0.1.
    engine.ApplyMaster(block.data(), int32_t(block.size()), 2);
    EXPECT_FLOAT_EQ(block[0], 0.4f);
    EXPECT_FLOAT_EQ(block[1], 0.1f);

    main->UpdateLevels();
    QWidget* meter = main->findChild<QWidget*>("pbLevels");
    const QImage image = meter->grab().toImage();
    // Counts the pixels in column x that are not black, as a measure of how high the bar stands
    // there. The columns used are at a quarter and three quarters of the width, the middles of the
    // left and right halves.
    auto lit = [&](int x) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            n += image.pixelColor(x, y) != Qt::black;
        return n;
    };
    const int left = lit(image.width() / 4), right = lit(3 * image.width() / 4);
    EXPECT_GT(left, right) << "the left channel peaked at 0.6, the right at 0.1";
    EXPECT_GT(right, 0);
    // Start at 1 so that the zeros below prove that TakeMasterPeaks wrote to both.
    float l = 1, r = 1;
    engine.TakeMasterPeaks(l, r);
    EXPECT_EQ(l, 0.0f) << "the meter took the peaks";
    EXPECT_EQ(r, 0.0f);
}

TEST_F(SettingsMenus, TheAudioInSwitchRunsTheRecorderOfTheRacksInput)
{
    // Replaces the window's check for an input, so the switch can be tried on a machine without
    // one.
    main->AudioInputAvailable = [] { return true; };
    ASSERT_NE(main->AudioRecorder(), nullptr);
    EXPECT_FALSE(main->AudioRecorder()->Running());
    main->Action("EnableAudioIn1")->trigger();
    EXPECT_TRUE(project().Synth()->AudioInputEnabled);
    EXPECT_TRUE(main->AudioRecorder()->Running());

    // The same item switches off again, and both the rack's flag and the recorder have to follow.
    main->Action("EnableAudioIn1")->trigger();
    EXPECT_FALSE(project().Synth()->AudioInputEnabled);
    EXPECT_FALSE(main->AudioRecorder()->Running());
}

// Every driver here plays on the null output: the status bar says so, as the editor's does.
TEST_F(SettingsMenus, TheStatusBarSaysWhenTheSongPlaysOnNoDevice)
{
    // A child widget is not visible until its window is shown, so the label could not pass the
    // check without this.
    main->show();
    auto* none = main->findChild<QLabel*>("lblNoOutput");
    ASSERT_TRUE(none);
    // Runs the event loop while it waits, for up to five seconds, since the label need not appear
    // at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return none->isVisible(); }, 5000)) << "the status bar kept quiet";
    EXPECT_EQ(none->text().toStdString(), "No sound output device: Tolvane runs without sound.");
}

} // namespace
