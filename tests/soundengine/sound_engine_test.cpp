/*
 * Drives the engine through a client and checks its start, settings file, request codes, notices,
 * driver fallback, crash mark and MIDI routing. Attach starts an engine on the settings in the
 * fixture's temporary folder, and Detach ends it, so a second Attach in one test reads the file
 * that the first run left. Notices collect in gNotices, which a test clears just before the step
 * it measures. Hooks and driver registrations are shared by the whole process: they are set before
 * the Attach they should affect and put back by the test or the fixture.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "save_watch.h"
#include "soundengine/engine_client_calls.h"
#include "soundengine/sound_engine.h"
#include "support/engine_fixture.h"

namespace {

using tlv_test::EngineTest;
using tlv_test::gNotices;
using tlv_test::ScriptedUserInterface;

void Noop(TSPCallbackArg*) {}

// Presence answers for registering a driver kind with no server or hardware behind it.
engine::DriverPresence Ready() { return engine::DriverPresence::Ready; }
engine::DriverPresence NoDevices() { return engine::DriverPresence::NoDevices; }

// A first start's one question is the set-up, opened on the best driver without a box before
// it: JACK while a server runs, else the system's default.
TEST_F(EngineTest, FirstStartOpensTheSetupOnTheBestDriverWithoutABox)
{
    struct Case {
        bool jackRuns;
        int32_t offered;
    };
    for (const Case c : {Case{false, kDriverDefaultSound}, Case{true, kDriverJack}}) {
        SCOPED_TRACE(c.jackRuns);
        // Without the file each case is a first start again, although the fixture's folder is the
        // same.
        std::filesystem::remove(SettingsFile());
        engine::RegisterAudioDriver(kDriverJack, {nullptr, c.jackRuns ? Ready : NoDevices});
        // -1 is no driver index, so a value still at -1 means the set-up was not opened.
        int32_t shownOn = -1;
        // The hook holds a reference to this round's shownOn; the next round replaces it before
        // its own Attach, and it is cleared after the loop.
        engine::Hooks().ShowEngineSetup = [&](TSPSoundEngine& e) {
            shownOn = e.FDriverIndex;
            return true;
        };
        Attach(); // the strict script fails any box
        Detach();
        EXPECT_EQ(shownOn, c.offered);
        EXPECT_EQ(plat::IniFile(SettingsFile()).ReadInteger("AUDIO", "DRIVERINDEX", -1), c.offered);
        // The next start has nothing to ask.
        shownOn = -1;
        // The hook is still installed here, so a set-up opened by this second start would
        // overwrite the -1.
        Attach();
        Detach();
        EXPECT_EQ(shownOn, -1);
    }
    engine::Hooks().ShowEngineSetup = nullptr;
    engine::RegisterAudioDriver(kDriverJack, {});
}

TEST_F(EngineTest, FirstStartWritesEveryKeyWithItsDefault)
{
    Attach();
    Detach();
    plat::IniFile ini(SettingsFile());
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {"VERSION", "VERSION", "3.01"},     {"AUDIO", "DRIVERINDEX", "0"},       {"TIMERS", "MIDI_INTERVAL", "3"},
        {"TIMERS", "MIDI_RESOLUTION", "3"}, {"DATA", "QUANTIZEDATA", "0"},       {"DATA", "DITHERDATA", "0"},
        {"DATA", "DITHERDEPTH", "1000"},    {"ENABLED", "AUDIO", "1"},           {"ENABLED", "MIDI", "1"},
        {"ENABLED", "OPENINPUTFIRST", "1"}, {"ENABLED", "STARTINPUTFIRST", "1"}, {"SETUP", "SHOWSETUPAFTERCRASH", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // The default "missing" equals none of the expected values, so a key that was not written
        // fails instead of passing on a default.
        EXPECT_EQ(ini.ReadString(c.section, c.key, "missing"), c.value);
    }
}

TEST_F(EngineTest, TheEngineAndMidiSettingsSaveTheFileOnceEach)
{
    Attach();
    ASSERT_NE(SoundEngine, nullptr);
    // Watching begins after Attach, so what the start itself saves is not counted.
    tlv_test::SaveWatch watch;
    SoundEngine->SaveSettings();
    EXPECT_EQ(watch.Saves(SettingsFile()), 1);
    EXPECT_EQ(plat::IniFile(SettingsFile()).ReadString("VERSION", "VERSION", "missing"), "3.01");
    Detach();
}

TEST(EngineMessage, MadeWithoutUserDataAndCleared)
{
    TSoundEngineMessage msg;
    // The call takes no user data, so it has to set that field to null itself.
    MakeEngineMessage(nullptr, 7, 1, 2, 3, msg);
    EXPECT_EQ(msg.Code, 7);
    EXPECT_EQ(msg.Value1, 1);
    EXPECT_EQ(msg.Value3, 3);
    EXPECT_EQ(msg.UserData, nullptr);
    ClearEngineMessage(msg);
    EXPECT_EQ(msg.Code, 0);
}

TEST_F(EngineTest, StoredDriverIndexAboveTwoReadsAsOne)
{
    // Both values must be in the file before Attach reads it. The stored 7 becomes 1, not the
    // nearest valid index 2, and a depth of 500 thousandths becomes the amplitude 0.5.
    WriteSetting("AUDIO", "DRIVERINDEX", 7);
    WriteSetting("DATA", "DITHERDEPTH", 500);
    Attach();
    EXPECT_EQ(SEGetDriverIndex(&client_), 1);
    EXPECT_FLOAT_EQ(SoundEngine->FDitherAmplitude.load(), 0.5f);
}

TEST_F(EngineTest, RequestTable)
{
    Attach();
    int u = 0;
    struct Add {
        int32_t add, remove;
    };
    // Each pair runs the same round: add, add again, remove, remove again.
    for (const Add& c : {Add{SE_ADDTIMERCALLBACK, SE_REMOVETIMERCALLBACK}, Add{SE_ADDAUDIOSOURCE, SE_REMOVEAUDIOSOURCE},
                         Add{SE_ADDAUDIODESTINATION, SE_REMOVEAUDIODESTINATION},
                         Add{SE_ADDMIDIDESTINATION, SE_REMOVEMIDIDESTINATION}}) {
        SCOPED_TRACE(c.add);
        TSoundEngineMessage m{&client_, c.add, reinterpret_cast<intptr_t>(&Noop), 0, 0, &u};
        const int32_t id = client_.Request(&m);
        EXPECT_GE(id, 10);
        // The same callback with the same user data is one registration: the second add answers
        // the first id, and a single remove then ends it.
        EXPECT_EQ(client_.Request(&m), id);
        TSoundEngineMessage r{&client_, c.remove, id, 0, 0, nullptr};
        EXPECT_EQ(client_.Request(&r), 0);
        // The id is already gone, which the engine answers with 1 instead of 0.
        EXPECT_EQ(client_.Request(&r), 1);
    }
    struct Plain {
        int32_t code;
        int32_t result;
    };
    // Each of these is sent with Value1 = 1, so the sample rate request asks for a rate of 1.
    for (const Plain& c : {Plain{1600, 0}, Plain{1539, 0}, Plain{SE_ISINPUTIDLE, 1}, Plain{SE_GETDRIVERINDEX, 0},
                           Plain{SE_SETOUTPUTSAMPLERATE, 1}}) {
        SCOPED_TRACE(c.code);
        TSoundEngineMessage m{&client_, c.code, 1, 0, 0, nullptr};
        EXPECT_EQ(client_.Request(&m), c.result);
    }
}

TEST_F(EngineTest, NotificationOrder)
{
    Attach();
    struct Case {
        const char* what;
        std::function<void()> request;
        std::vector<int32_t> notices;
    };
    // The cases share one engine and depend on their order. The first request also flushes what
    // creation left pending: compared with "accepted rate", the same call sends
    // SE_MIDIPORTSCHANGED and a second SE_DRIVERCHANGED. A refused rate still stops and restarts
    // the engine but announces no change.
    const Case cases[] = {
        {"first flush after creation",
         [&] { EXPECT_TRUE(SESetOutputSampleRate(&client_, 48000)); },
         {SE_STOPPED, SE_AUDIOSETTINGSCHANGED, SE_MIDIPORTSCHANGED, SE_DRIVERCHANGED, SE_DRIVERCHANGED, SE_RESTARTED}},
        {"same driver index", [&] { EXPECT_TRUE(SESetDriverIndex(&client_, 0)); }, {SE_DRIVERCHANGED}},
        {"accepted rate",
         [&] { EXPECT_TRUE(SESetOutputSampleRate(&client_, 48000)); },
         {SE_STOPPED, SE_AUDIOSETTINGSCHANGED, SE_DRIVERCHANGED, SE_RESTARTED}},
        {"refused rate", [&] { EXPECT_FALSE(SESetOutputSampleRate(&client_, 100000)); }, {SE_STOPPED, SE_RESTARTED}},
        {"nested brackets",
         [&] {
             // Four calls give one stop and one restart, because inner brackets are silent.
             SEBeginUpdate(&client_);
             SEBeginUpdate(&client_);
             SEEndUpdate(&client_);
             SEEndUpdate(&client_);
         },
         {SE_STOPPED, SE_RESTARTED}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gNotices.clear();
        c.request();
        EXPECT_EQ(gNotices, c.notices);
    }
}

TEST_F(EngineTest, UnavailableDriversFallBackWithTheirMessages)
{
    Attach();
    gNotices.clear();
    {
        ScriptedUserInterface ui;
        // The fallback goes down one index at a time, 2 to 1 to 0, with one box for each driver
        // that is missing.
        ui.ExpectMessage("JACK not found", mrOk).ExpectMessage("ALSA not present", mrOk);
        // True is answered even though the driver asked for was not obtained; the index read back
        // afterwards tells which one runs.
        EXPECT_TRUE(SESetDriverIndex(&client_, 2));
    }
    EXPECT_EQ(SEGetDriverIndex(&client_), 0);
    // The first flush after creation also sends the ports and driver notices.
    EXPECT_EQ(gNotices, (std::vector<int32_t>{SE_STOPPED, SE_AUDIOSETTINGSCHANGED, SE_MIDIPORTSCHANGED,
                                              SE_DRIVERCHANGED, SE_RESTARTED, SE_DRIVERCHANGED}));
}

TEST_F(EngineTest, BracketAcrossTwoClientsRestartsOnce)
{
    Attach();
    // The callback below captures nothing and reaches the list because it is static. Being static
    // it also outlives the test, hence the clear.
    static std::vector<int32_t> other;
    other.clear();
    TSoundEngineClient second{};
    AttachSoundEngine(&second, [](TSoundEngineMessage* m) {
        other.push_back(m->Code);
        return 1;
    });
    EXPECT_NE(second.Id, client_.Id);
    gNotices.clear();
    // The bracket is counted by the engine, not by client: one client opens it and another closes
    // it, and both hear of it.
    SEBeginUpdate(&client_);
    SEEndUpdate(&second);
    // Detached before the lists are compared, so they also show that a leaving client causes no
    // notice while another stays.
    DetachSoundEngine(&second);
    EXPECT_EQ(gNotices, (std::vector<int32_t>{SE_STOPPED, SE_RESTARTED}));
    EXPECT_EQ(other, (std::vector<int32_t>{SE_STOPPED, SE_RESTARTED}));
}

// The mark says the last run ended inside the engine's start: a run killed later leaves none,
// and the next start asks nothing.
TEST_F(EngineTest, CrashMarkCoversOnlyTheEnginesStart)
{
    Attach(); // the first start finds no settings
    Detach();
    const std::string own = engine::SoundEngineCrashSection();
    bool markedInStart = false;
    engine::Hooks().CreateMidiDriver = [&](TSPSoundEngine* e) -> std::unique_ptr<TSPSoundDriver> {
        // Read back from the file, not from the engine: the mark has to be on disk before the
        // driver is created, or a crash there would leave no trace.
        markedInStart = plat::IniFile(SettingsFile()).ReadBool(own, "DIDCRASH", false);
        return engine::MakeInitialized<TSPSoundDriver>(e);
    };
    Attach();
    // The hook refers to locals of this test, so it goes as soon as the start is over.
    engine::Hooks().CreateMidiDriver = nullptr;
    EXPECT_TRUE(markedInStart);
    // A section of another name stands for another program's mark; the last check shows that this
    // engine's run and its end leave it alone.
    plat::IniFile(SettingsFile()).WriteBool("LASTSESSIONCRASHEDother", "DIDCRASH", true);
    // The default is the opposite of what is expected, so a missing key fails the check; the reads
    // around it do the same.
    EXPECT_FALSE(plat::IniFile(SettingsFile()).ReadBool(own, "DIDCRASH", true));
    Detach();
    EXPECT_FALSE(plat::IniFile(SettingsFile()).ReadBool(own, "DIDCRASH", true));
    EXPECT_TRUE(plat::IniFile(SettingsFile()).ReadBool("LASTSESSIONCRASHEDother", "DIDCRASH", false));
}

// A kill keeps the sound settings: they are in the file as soon as they change.
TEST_F(EngineTest, ChangedSoundSettingsAreWrittenAtOnce)
{
    Attach();
    Detach();
    // Registered after the first run, so that run settles on another driver and the switch to JACK
    // below is a real change.
    engine::RegisterAudioDriver(kDriverJack, {nullptr, Ready});
    Attach();
    SoundEngine->SetDriverIndex(kDriverJack);
    // Read while the engine is still attached, so a save made by Detach cannot be what passes the
    // check.
    EXPECT_EQ(plat::IniFile(SettingsFile()).ReadInteger("AUDIO", "DRIVERINDEX", -1), kDriverJack);
    engine::Hooks().ShowEngineSetup = [](TSPSoundEngine& e) {
        // The hook changes the field and writes nothing; the 7 reaches the file through ShowSetup,
        // under the key MIDI_RESOLUTION.
        e.FTimerPeriod = 7;
        return true;
    };
    EXPECT_TRUE(SoundEngine->ShowSetup());
    engine::Hooks().ShowEngineSetup = nullptr;
    EXPECT_EQ(plat::IniFile(SettingsFile()).ReadInteger("TIMERS", "MIDI_RESOLUTION", -1), 7);
    Detach();
    engine::RegisterAudioDriver(kDriverJack, {});
}

TEST_F(EngineTest, CrashQuestionOnlyWhenAskedForAndAlone)
{
    Attach();
    Detach();
    struct Case {
        bool showSetup;
        bool another;
        bool asked;
    };
    for (const Case& c : {Case{true, false, true}, Case{false, false, false}, Case{true, true, false}}) {
        SCOPED_TRACE(testing::Message() << c.showSetup << c.another);
        WriteSetting("SETUP", "SHOWSETUPAFTERCRASH", c.showSetup);
        // The mark is set anew in each round because a start and its end clear it.
        WriteSetting(engine::SoundEngineCrashSection(), "DIDCRASH", 1);
        AnotherInstanceRunning = c.another;
        {
            ScriptedUserInterface ui;
            // In the two cases not asked, the script stays empty and any box fails the test.
            if (c.asked) ui.ExpectMessage("appears to have stalled or crashed", mrNo);
            Attach(&ui);
        }
        Detach();
    }
}

// A MIDI driver with three output ports that records what it sends.
class FakeMidiDriver : public TSPSoundDriver {
public:
    using TSPSoundDriver::TSPSoundDriver;
    void BuildPortTables() override
    {
        // The table struct points into FOutputPortArray, so old tables are released before the
        // array is replaced, and the array must live as long as the struct is in use.
        FreePortTables();
        FOutputPortArray = std::make_unique<TSPPortInfo[]>(3);
        FOutputPorts = {3, FOutputPortArray.get(), nullptr, 0, 0, 1};
        FPortTablesBuilt = true;
    }
    void SendShortMessage(uint32_t Port, uint32_t Message) override { sent.push_back(Port); }
    // Static because the engine creates and owns the driver. It keeps its content between tests,
    // so each one that reads it clears it before Attach.
    static inline std::vector<uint32_t> sent;
};

TEST_F(EngineTest, MidiOutGoesToPortModuloCount)
{
    engine::Hooks().CreateMidiDriver = [](TSPSoundEngine* e) -> std::unique_ptr<TSPSoundDriver> {
        return engine::MakeInitialized<FakeMidiDriver>(e);
    };
    FakeMidiDriver::sent.clear();
    Attach();
    // With three ports, 17 goes to 17 % 3 = 2 and 2 stays 2. -1 goes to 0, which is also what its
    // unsigned value 4294967295 leaves when divided by 3.
    for (int32_t port : {17, -1, 2}) {
        TSPMidiOutMessage m{0, port, 0x90};
        EXPECT_EQ(client_.MidiOut(&m), 0);
    }
    // This message has 1 in its first field and must not reach the driver: the list keeps three
    // entries.
    TSPMidiOutMessage other{1, 0, 0x90};
    client_.MidiOut(&other);
    EXPECT_EQ(FakeMidiDriver::sent, (std::vector<uint32_t>{2, 0, 2}));
}

TEST_F(EngineTest, WaveEditorEngineHasNoMidiAndNoTimer)
{
    engine::SetSoundEngineWithMidi(false);
    // The factory is installed all the same, so the null driver below comes from the switch and
    // not from a missing factory.
    engine::Hooks().CreateMidiDriver = [](TSPSoundEngine* e) -> std::unique_ptr<TSPSoundDriver> {
        return engine::MakeInitialized<FakeMidiDriver>(e);
    };
    FakeMidiDriver::sent.clear();
    Attach();
    // With MIDI on, a callback would need the timer; here adding one must leave it stopped.
    SEAddTimerCallback(&client_, Noop, nullptr);
    EXPECT_FALSE(SoundEngine->Timer()->Active());
    EXPECT_EQ(SoundEngine->MidiDriver(), nullptr);
    TSPMidiOutMessage m{0, 0, 0x90};
    client_.MidiOut(&m);
    EXPECT_TRUE(FakeMidiDriver::sent.empty());
}

TEST_F(EngineTest, PortNames)
{
    engine::Hooks().CreateMidiDriver = [](TSPSoundEngine* e) -> std::unique_ptr<TSPSoundDriver> {
        return engine::MakeInitialized<FakeMidiDriver>(e);
    };
    Attach();
    std::vector<std::string> outs;
    ListMidiOutPorts(&client_, outs);
    // The list has 16 entries although the driver has three ports.
    ASSERT_EQ(outs.size(), 16u);
    EXPECT_EQ(outs[0], "1: (MIDI) "); // the fake's ports have empty names
    std::vector<std::string> ins;
    ListMidiInPorts(&client_, ins);
    // Input names count from 0 and their list reaches entry 16, while the output list starts at 1.
    EXPECT_EQ(ins[0], "0: No Ports");
    EXPECT_EQ(ins[16], "16: No Ports");
    EXPECT_EQ(AudioInPortName(&client_, 0), "0:  No Audio Port");
    // This client was never attached, and asking for a name must still give a text.
    TSoundEngineClient none{};
    EXPECT_EQ(MidiOutPortName(&none, 1), "1: (MIDI)  No MIDI Port");
}

} // namespace
