/*
 * Checks how the ALSA drivers load, repair and store their settings, with no engine running. The
 * fixture defines three null PCMs and makes a device-list driver over them; tests write raw keys
 * to the settings file, call LoadSettings, and then look at the lists or at what SaveSettings
 * wrote back. Output and input lists keep separate sections, and so does the default-device
 * driver, which stores fewer keys. The rest covers the latency arithmetic, port tables, accepted
 * sample rates and the message for a capture device that fails to open.
 */
#include <gtest/gtest.h>

#include "foundation/wave_format.h"

#include <string>

#include "save_watch.h"
#include "soundengine/alsa_drivers.h"
#include "support/engine_fixture.h"

namespace {

using tlv_test::EngineTest;

TEST(LatencyBufferCounts, LargestEvenCountBelowTheWantedLatency)
{
    struct Case {
        int32_t ms, rate, count, latency;
    };
    // A buffer of 6 samples is 3 stereo frames, so 400 ms at 44.1 kHz is 17640 frames or exactly
    // 5880 buffers. The expected 5872 lies 8 buffers under that, at 399.46 ms. The total count
    // stays above the latency in every row, which is why it grows to 62000 in the one row with
    // 60000.
    const Case cases[] = {
        {400, 44100, 52000, 5872},                                // 399 ms
        {80, 44100, 52000, 1168},                                 // 79 ms
        {3000, 44100, 52000, 44092}, {5000, 44100, 62000, 60000}, // the longest it offers: 4082 ms
        {0, 44100, 52000, 2},                                     // never below two buffers
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms);
        const TLatencyBufferCounts r = LatencyBufferCounts(c.ms, c.rate);
        EXPECT_EQ(r.Count, c.count);
        EXPECT_EQ(r.Latency, c.latency);
    }
}

// The device-list driver over three PCMs of a test configuration, without an engine.
class AlsaListTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Set before the driver is made, so the driver finds the three PCMs from the start.
        ASSERT_TRUE(engine::SetAlsaConfiguration("pcm.first { type null }\npcm.second { type null }\n"
                                                 "pcm.third { type null }\n"));
        driver_ = engine::MakeInitialized<TSPAlsaDriver>(nullptr);
    }
    void TearDown() override
    {
        // The driver goes first, while the configuration and the settings folder it was made with
        // still exist.
        driver_.reset();
        engine::SetAlsaConfiguration("");
        EngineTest::TearDown();
    }
    TAlsaOutDevices& Out() { return *driver_->OutputList(); }
    std::unique_ptr<TSPAlsaDriver> driver_;
};

TEST_F(AlsaListTest, SettingsRoundTripAndRecogniseTheDevices)
{
    driver_->LoadSettings();
    ASSERT_EQ(Out().Count(), 3);
    EXPECT_EQ(Out().Device(0)->GetName(), "first");
    EXPECT_EQ(Out().ActiveCount(), 1) << "only the first device is selected by default";
    EXPECT_EQ(Out().GetLatencyMs(), 39);
    EXPECT_FALSE(driver_->DevicesUnchanged()) << "nothing stored yet";

    // One buffer is too few to play with, so the value is raised to 4, and that is what the file
    // must hold.
    Out().SetBufferCount(1);
    driver_->SaveSettings();
    EXPECT_TRUE(driver_->DevicesUnchanged());
    EXPECT_EQ(plat::IniFile(SettingsFile()).ReadInteger("DIRECTSOUND_OUTPUT", "BUFFERCOUNT", 0), 4);

    // The file now claims two devices where there are three, which counts as a changed set of
    // devices.
    WriteSetting("DIRECTSOUND_OUTPUT", "DEVICECOUNT", 2);
    EXPECT_FALSE(driver_->DevicesUnchanged());
    // Saving puts the device count right again, so the next check can fail only because of the
    // version written after it. That version belongs to the input list, which shows that both
    // lists are compared.
    driver_->SaveSettings();
    WriteSetting("DIRECTSOUND_INPUT", "DEV001_DRIVER_VER", 7);
    EXPECT_FALSE(driver_->DevicesUnchanged());
}

TEST_F(AlsaListTest, EachListSavesTheSettingsFileOnce)
{
    driver_->LoadSettings();
    // Starts watching after the load, so only the saves made by SaveSettings count. Writing the
    // file once per key would show up as many saves.
    tlv_test::SaveWatch watch;
    Out().SaveSettings();
    EXPECT_EQ(watch.Saves(SettingsFile()), 1);
    const plat::IniFile ini(SettingsFile());
    EXPECT_EQ(ini.ReadInteger("DIRECTSOUND_OUTPUT", "DEVICECOUNT", 0), 3);
    // Device keys count from zero with three digits, so DEV002 is the third PCM.
    EXPECT_EQ(ini.ReadString("DIRECTSOUND_OUTPUT", "DEV002_NAME", ""), "third");
    EXPECT_EQ(ini.ReadInteger("DIRECTSOUND_OUTPUT", "TIMER_RESOLUTION", 0), 3);
}

TEST_F(AlsaListTest, SectionsHoldTheirKeysAndDefaults)
{
    // The timer keys are named the other way round from what they hold.
    WriteSetting("DIRECTSOUND_INPUT", "TIMER_INTERVAL", 2);
    WriteSetting("DIRECTSOUND_INPUT", "TIMER_RESOLUTION", 5);
    // Tries to deselect the only default input. The load must ignore it, or the default driver
    // would have no device left.
    WriteSetting("DEFAULTSOUND_INPUT", "DEV000_ACTIVE", 0);
    auto system = engine::MakeInitialized<TSPDefaultSoundDriver>(nullptr);
    driver_->LoadSettings();
    system->LoadSettings();
    EXPECT_EQ(driver_->InputList()->TimerResolution(), 2);
    EXPECT_EQ(driver_->InputList()->TimerPeriod(), 5);
    EXPECT_EQ(system->InputList()->ActiveCount(), 1) << "the one default device is always selected";
    // A first start plays with the latency a musician expects: tens of ms, the whole ring too.
    for (TAlsaOutDevices* out : {driver_->OutputList(), system->OutputList()}) {
        EXPECT_LT(BuffersToMs(out->LatencyBuffers(), out->BufferSize(), 44100, 2), 100);
        // The whole ring is 1160 buffers of 3 frames: 3480 frames, or 78.9 ms at 44.1 kHz. The
        // latency of 580 buffers is half of that.
        EXPECT_LT(BuffersToMs(out->BufferCount(), out->BufferSize(), 44100, 2), 100);
    }
    driver_->SaveSettings();
    system->SaveSettings();

    struct Case {
        const char* section;
        const char* key;
        const char* value; // nullptr: not written
    };
    // Outputs keep their buffer length under BUFFERSIZE and inputs under BUFFERLENGTH, and one key
    // really has a space in it, "_FORMAT TAG". Without other settings the ring is twice the
    // latency, as in 1160 and 580 or 2336 and 1168. The default driver writes no device or
    // EXCLUSIVE keys; DEV000_ACTIVE is checked only for its output, since the test itself wrote
    // the input's.
    const Case cases[] = {
        {"DIRECTSOUND_OUTPUT", "DEVICECOUNT", "3"},        {"DIRECTSOUND_OUTPUT", "DEV002_NAME", "third"},
        {"DIRECTSOUND_OUTPUT", "DEV000_ACTIVE", "1"},      {"DIRECTSOUND_OUTPUT", "DEV001_ACTIVE", "0"},
        {"DIRECTSOUND_OUTPUT", "DEV002_DRIVER_VER", "2"},  {"DIRECTSOUND_OUTPUT", "_FORMAT TAG", "1"},
        {"DIRECTSOUND_OUTPUT", "_CHANNELS", "2"},          {"DIRECTSOUND_OUTPUT", "_SAMPLESPERSEC", "44100"},
        {"DIRECTSOUND_OUTPUT", "_BITSPERSAMPLE", "16"},    {"DIRECTSOUND_OUTPUT", "BUFFERSIZE", "6"},
        {"DIRECTSOUND_OUTPUT", "BUFFERCOUNT", "1160"},     {"DIRECTSOUND_OUTPUT", "LATENCYBUFFERS", "580"},
        {"DIRECTSOUND_OUTPUT", "EXCLUSIVE", "0"},          {"DIRECTSOUND_OUTPUT", "TIMER_INTERVAL", "3"},
        {"DIRECTSOUND_OUTPUT", "TIMER_RESOLUTION", "3"},   {"DIRECTSOUND_INPUT", "DEVICECOUNT", "3"},
        {"DIRECTSOUND_INPUT", "BUFFERLENGTH", "6"},        {"DIRECTSOUND_INPUT", "BUFFERSIZE", nullptr},
        {"DIRECTSOUND_INPUT", "BUFFERCOUNT", "2336"},      {"DIRECTSOUND_INPUT", "LATENCYBUFFERS", "1168"},
        {"DIRECTSOUND_INPUT", "EXCLUSIVE", "0"},           {"DIRECTSOUND_INPUT", "TIMER_INTERVAL", "2"},
        {"DIRECTSOUND_INPUT", "TIMER_RESOLUTION", "5"},    {"DEFAULTSOUND_OUTPUT", "DEVICECOUNT", nullptr},
        {"DEFAULTSOUND_OUTPUT", "DEV000_NAME", nullptr},   {"DEFAULTSOUND_OUTPUT", "DEV000_ACTIVE", nullptr},
        {"DEFAULTSOUND_OUTPUT", "EXCLUSIVE", nullptr},     {"DEFAULTSOUND_OUTPUT", "_SAMPLESPERSEC", "44100"},
        {"DEFAULTSOUND_OUTPUT", "BUFFERSIZE", "6"},        {"DEFAULTSOUND_OUTPUT", "BUFFERCOUNT", "1160"},
        {"DEFAULTSOUND_OUTPUT", "LATENCYBUFFERS", "580"},  {"DEFAULTSOUND_OUTPUT", "TIMER_RESOLUTION", "3"},
        {"DEFAULTSOUND_INPUT", "_SAMPLESPERSEC", "22050"}, {"DEFAULTSOUND_INPUT", "BUFFERLENGTH", "6"},
        {"DEFAULTSOUND_INPUT", "BUFFERCOUNT", "2000"},     {"DEFAULTSOUND_INPUT", "LATENCYBUFFERS", "1000"},
        {"DEFAULTSOUND_INPUT", "EXCLUSIVE", nullptr},
    };
    const plat::IniFile ini(SettingsFile());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + " " + c.key);
        // The default text "(none)" tells an absent key from one that is stored, so a row with
        // nullptr fails as soon as the key is written at all.
        EXPECT_EQ(ini.ReadString(c.section, c.key, "(none)"), c.value ? c.value : "(none)");
    }
}

TEST_F(AlsaListTest, DamagedValuesLoadAsPlayableOnes)
{
    WriteSetting("DIRECTSOUND_OUTPUT", "_SAMPLESPERSEC", 0);
    WriteSetting("DIRECTSOUND_OUTPUT", "_BITSPERSAMPLE", 24);
    WriteSetting("DIRECTSOUND_OUTPUT", "_CHANNELS", 9);
    WriteSetting("DIRECTSOUND_OUTPUT", "BUFFERSIZE", 0);
    WriteSetting("DIRECTSOUND_OUTPUT", "BUFFERCOUNT", -5);
    WriteSetting("DIRECTSOUND_OUTPUT", "LATENCYBUFFERS", 1000000);
    driver_->LoadSettings();
    // All three damaged fields fall back to 44.1 kHz, 16 bits and stereo. The block align must be
    // worked out from the repaired values: 2 channels of 2 bytes make 4.
    const TWaveFormatEx& f = *Out().GetFormat();
    EXPECT_EQ(f.nSamplesPerSec, 44100u);
    EXPECT_EQ(f.wBitsPerSample, 16);
    EXPECT_EQ(f.nChannels, 2);
    EXPECT_EQ(f.nBlockAlign, 4);
    EXPECT_EQ(Out().BufferSize(), 4); // 3, made even
    EXPECT_EQ(Out().BufferCount(), 4);
    // The latency can't be longer than the ring, so 1000000 comes down to the repaired buffer
    // count of 4.
    EXPECT_EQ(Out().LatencyBuffers(), 4);
}

TEST_F(AlsaListTest, PortTablesHoldTheSelectedDevices)
{
    WriteSetting("DIRECTSOUND_OUTPUT", "DEV000_ACTIVE", 1);
    WriteSetting("DIRECTSOUND_OUTPUT", "DEV001_ACTIVE", 0);
    WriteSetting("DIRECTSOUND_OUTPUT", "DEV002_ACTIVE", 1);
    driver_->LoadSettings();
    // Needs the loaded selection, since only selected devices get a port.
    driver_->BuildPortTables();
    const TSPPortTable& t = *driver_->OutputPorts();
    ASSERT_EQ(t.Count, 2);
    // The name is stored with its length in the first byte and the characters after it, so "third"
    // is a 5 followed by five letters.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(t.Ports[1].Name + 1), t.Ports[1].Name[0]), "third");
    EXPECT_EQ(t.Ports[1].DriverVersion, 2u);
    // Ports are numbered without gaps: devices 0 and 2 are selected and become ports 0 and 1,
    // while the deselected device 1 has -1.
    EXPECT_EQ(Out().Device(2)->PortIndex(), 1);
    EXPECT_EQ(Out().Device(1)->PortIndex(), -1);
    EXPECT_TRUE(driver_->OutputAvailable());
    EXPECT_TRUE(driver_->InputAvailable());
}

TEST_F(AlsaListTest, CaptureThatDoesNotOpenSaysSo)
{
    // The text is valid, so the configuration is accepted and the PCM is listed. The failure comes
    // only when the card is opened.
    ASSERT_TRUE(engine::SetAlsaConfiguration("pcm.broken { type hw card 99 }\n"));
    // A driver of its own, made after the configuration changed; the fixture's was made for the
    // three null PCMs.
    auto d = engine::MakeInitialized<TSPAlsaDriver>(nullptr);
    d->LoadSettings();
    tlv_test::ScriptedUserInterface ui;
    // One box that says what it means for recording and which call refused.
    ui.ExpectMessage("nothing can be recorded. Choose an input device in the audio settings.\n\nsnd_pcm_open failed "
                     "during initialization of broken",
                     mrOk, mtError);
    // Enabling the input is what opens the PCM, so the box has to be announced before this call.
    d->SetInputEnabled(true);
    EXPECT_FALSE(d->InputList()->Device(0)->IsOpen());
}

TEST_F(AlsaListTest, RatesAreThoseThePcmAccepts)
{
    driver_->LoadSettings();
    // A null PCM takes any rate a sound card offers; none gives a block of less than a sample.
    EXPECT_TRUE(driver_->SetOutputSampleRate(96000));
    EXPECT_EQ(Out().GetFormat()->nSamplesPerSec, 96000u);
    // A block lasts a millisecond, so 999 Hz would give 0.999 frames, which is no whole frame.
    // 1000 Hz would be the first rate with one.
    EXPECT_FALSE(driver_->SetOutputSampleRate(999));
    // Input keeps the base range.
    EXPECT_FALSE(driver_->SetInputSampleRate(96000));
    EXPECT_TRUE(driver_->SetInputSampleRate(48000));
}

} // namespace
