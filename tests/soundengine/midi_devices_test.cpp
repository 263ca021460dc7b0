/*
 * Drives the MIDI driver against a fake backend, so no MIDI hardware is needed. The fixture
 * installs a factory hook; the factory hands each new backend over in a list and keeps a plain
 * pointer to it for the test. Endpoint names come from globals that a test may change before it
 * makes the next driver. Input is pushed by hand through the sink the driver passed when it opened
 * the device, and output is read back from the bytes the backend stored. One test goes through an
 * attached engine, the others use a driver on its own or just the packing function.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include "soundengine/engine_client_calls.h"
#include "soundengine/midi_driver.h"
#include "support/engine_fixture.h"

namespace {

using tlv_test::EngineTest;
using tlv_test::ScriptedUserInterface;

// What the next fake backend offers.
std::vector<std::string> gIns, gOuts;
// While set, OpenOutput answers -1 and uses up no handle.
bool gFailOutputs = false;

class FakeBackend final : public engine::MidiBackend {
public:
    // Reads the globals at each call, so a changed list shows at the next call. The one name fills
    // both fields of an endpoint, so a renamed device differs in both.
    std::vector<engine::MidiEndpoint> Endpoints(bool Input) override
    {
        std::vector<engine::MidiEndpoint> list;
        for (const auto& n : Input ? gIns : gOuts)
            list.push_back({n, n});
        return list;
    }
    // Logs the names in order of opening and keeps the sink and device pointer under the new
    // handle, so that Push can call back with the same pair. Neither is owned here.
    int32_t OpenInput(const engine::MidiEndpoint& Endpoint, engine::MidiInputSink& Sink, void* Device) override
    {
        openedIn.push_back(Endpoint.Name);
        inputs[next] = {&Sink, Device};
        return next++;
    }
    // False for a handle that is unknown or already closed, since erase then removes nothing.
    bool CloseInput(int32_t Handle) override { return inputs.erase(Handle) == 1; }
    int32_t OpenOutput(const engine::MidiEndpoint&) override { return gFailOutputs ? -1 : next++; }
    bool CloseOutput(int32_t) override { return true; }
    // Copies the bytes under the lock and keeps one entry per call, so a test can tell a whole
    // message from one sent in pieces.
    bool Send(int32_t, const uint8_t* Bytes, uint32_t Count) override
    {
        std::lock_guard lock(mutex);
        sent.emplace_back(Bytes, Bytes + Count);
        return true;
    }
    void ReportError(const std::string& Label, int32_t) override { ShowErrorMessage(Label); }

    // Delivers on the calling thread, as if the device had sent the message. A handle that is not
    // open makes at() throw.
    void Push(int32_t Handle, uint32_t Message) { inputs.at(Handle).first->Receive(inputs.at(Handle).second, Message); }

    std::vector<std::string> openedIn;
    std::map<int32_t, std::pair<engine::MidiInputSink*, void*>> inputs;
    std::mutex mutex;
    std::vector<std::vector<uint8_t>> sent;
    // Inputs and outputs draw on one counter that starts at 1, so 0 is not the handle of an open
    // device.
    int32_t next = 1;
};

// Not owning: good only while the holder of the backend lives, and replaced by the next factory
// call. Read it after making a driver and before that driver goes.
FakeBackend* gLast = nullptr;

engine::MidiBackendList FakeFactory()
{
    engine::MidiBackendList list;
    auto fake = std::make_unique<FakeBackend>();
    // Taken before the move below, which leaves fake null.
    gLast = fake.get();
    list.push_back(std::move(fake));
    return list;
}

class MidiDevicesTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        gIns = {"in A", "in B"};
        gOuts = {"out A", "out B"};
        gFailOutputs = false;
        // Set before the driver is registered, so that whatever asks for backends from then on
        // gets the fake.
        engine::Hooks().MidiBackends = FakeFactory;
        engine::RegisterSystemMidiDriver();
    }
    void TearDown() override
    {
        EngineTest::TearDown();
        // Cleared only once the engine is down, so that later tests in this process do not get the
        // fake.
        engine::Hooks().MidiBackends = nullptr;
    }
    // A driver on its own, without an engine.
    static std::unique_ptr<TSPMidiDriver> Driver() { return engine::MakeInitialized<TSPMidiDriver>(nullptr); }
};

struct Received {
    std::mutex mutex;
    std::vector<TSPMidiInMessage> messages;
};

void Collect(TSPCallbackArg* Arg)
{
    auto* r = static_cast<Received*>(Arg->UserData);
    std::lock_guard lock(r->mutex);
    // Stores a copy, because the message is only lent for the length of the call.
    r->messages.push_back(*static_cast<TSPMidiInMessage*>(Arg->Argument));
}

TEST(MidiMessages, PackShortMessage)
{
    struct Case {
        std::vector<uint8_t> bytes;
        uint32_t packed;
    };
    // The status is the low byte, the first data byte counts 256 and the second 65536: 0x90, 60,
    // 100 gives 0x643C90. The status decides how many bytes are needed: 0xC3 is complete with one
    // data byte and 0xF8 with none, while 0x90 with one gives 0.
    const Case cases[] = {
        {{0x90, 60, 100}, 144 + 60 * 256 + 100 * 65536},
        {{0xC3, 5}, 0xC3 + 5 * 256},
        {{0xF8}, 0xF8},
        {{0xF0, 1, 2, 0xF7}, 0}, // system exclusive is no short message
        {{60, 100}, 0},          // data without status
        {{0x90, 60}, 0},         // cut short
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.bytes[0]));
        EXPECT_EQ(engine::PackShortMessage(c.bytes.data(), uint32_t(c.bytes.size())), c.packed);
    }
}

// Ports are numbered over the selected devices only: device 0 is not selected and has port -1, so
// device 1 becomes port 0.
TEST_F(MidiDevicesTest, OnlySecondInputSelectedArrivesAsPortZero)
{
    Attach();
    auto* driver = dynamic_cast<TSPMidiDriver*>(SoundEngine->MidiDriver());
    ASSERT_NE(driver, nullptr);
    driver->InputDevices()->Device(1)->SetSelected(true);
    Received received;
    const int32_t id = SEAddMidiDestination(&client_, Collect, &received);

    EXPECT_EQ(gLast->openedIn, std::vector<std::string>{"in B"});
    EXPECT_EQ(driver->InputDevices()->Device(0)->PortIndex(), -1);
    ASSERT_EQ(client_.Ports->MidiIn->Count, 1);
    // Byte 0 of the name holds its length, so the four characters of the text start at byte 1.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(client_.Ports->MidiIn->Ports[0].Name) + 1, 4), "in B");

    const int32_t handle = gLast->inputs.begin()->first;
    gLast->Push(handle, 0x90 | 60 << 8 | 100 << 16);
    // Push only brings the message into the driver; the checks below rely on its delivery being
    // finished when Flush returns.
    driver->InputQueue().Flush();
    {
        // Let go before the destination is removed: the MIDI thread holds the engine's list
        // lock while it waits for this one.
        std::lock_guard lock(received.mutex);
        ASSERT_EQ(received.messages.size(), 1u);
        const TSPMidiInMessage& m = received.messages[0];
        EXPECT_EQ(m.Kind, 0);
        EXPECT_EQ(m.PortIndex, 0);
        EXPECT_EQ(m.Message, 144u + 60 * 256 + 100 * 65536);
        EXPECT_EQ(m.Reserved, 0);
        EXPECT_EQ(m.Handle, uint32_t(handle));
    }
    // Removed while received still exists, as the destination holds its address.
    SERemoveMidiDestination(&client_, id);
}

TEST_F(MidiDevicesTest, SettingsRoundTripAndDevicesUnchanged)
{
    {
        auto d = Driver();
        d->InputDevices()->Device(1)->SetSelected(true);
        d->OutputDevices()->Device(0)->SetSelected(true);
        d->SaveSettings();
    }
    plat::IniFile ini(SettingsFile());
    // The defaults given to these reads differ from the values expected, so a missing key fails
    // the check. Devices count from zero in three digits: in B, at index 1, is DEV001.
    EXPECT_EQ(ini.ReadInteger("MIDI_IN", "DEVICECOUNT", -1), 2);
    EXPECT_EQ(ini.ReadString("MIDI_IN", "DEV001_NAME", ""), "in B");
    EXPECT_TRUE(ini.ReadBool("MIDI_IN", "DEV001_ACTIVE", false));
    EXPECT_FALSE(ini.ReadBool("MIDI_IN", "DEV000_ACTIVE", true));
    EXPECT_EQ(ini.ReadInteger("MIDI_OUT", "DEV000_DRIVER_VER", -1), 1);
    EXPECT_EQ(ini.ReadInteger("MIDIVARS", "MIDIRESOLUTION", -1), 1);

    // A new driver, so its selection can come only from the file.
    auto loaded = Driver();
    loaded->LoadSettings();
    EXPECT_TRUE(loaded->InputDevices()->Device(1)->Selected());
    EXPECT_TRUE(loaded->OutputDevices()->Device(0)->Selected());
    EXPECT_FALSE(loaded->OutputDevices()->Device(1)->Selected());

    struct Case {
        const char* what;
        std::vector<std::string> ins, outs;
        int32_t storedVersion;
        bool unchanged;
    };
    // Compared with the saved file, a missing device is a change, and so is a name that differs
    // only in case: in a is not in A. A negative stored version counts as a change even when all
    // the names agree.
    const Case cases[] = {
        {"same devices", {"in A", "in B"}, {"out A", "out B"}, 1, true},
        {"output removed", {"in A", "in B"}, {"out A"}, 1, false},
        {"renamed in case only", {"in a", "in B"}, {"out A", "out B"}, 1, false},
        {"negative stored version", {"in A", "in B"}, {"out A", "out B"}, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gIns = c.ins;
        gOuts = c.outs;
        // The rest of the file stays as first saved. Each case writes this key, so none depends on
        // the case before it.
        plat::IniFile(SettingsFile()).WriteInteger("MIDI_OUT", "DEV001_DRIVER_VER", c.storedVersion);
        EXPECT_EQ(Driver()->DevicesUnchanged(), c.unchanged);
    }
}

TEST_F(MidiDevicesTest, MidiVarsPassFromTheFileToTheDriverAndBack)
{
    WriteSetting("MIDIVARS", "MIDIINTERVAL", 7);
    auto d = Driver();
    // A value that loading must overwrite: the file has no such key, so the default 1 has to
    // replace the 9.
    d->MidiResolution = 9;
    d->LoadSettings();
    EXPECT_EQ(d->MidiInterval, 7);
    EXPECT_EQ(d->MidiResolution, 1) << "a missing key gives its default";
    EXPECT_EQ(d->MidiSyncOutPort, 1);

    d->MidiSyncOutPort = 4;
    d->SaveSettings();
    const plat::IniFile ini(SettingsFile());
    for (auto [key, value] :
         {std::pair{"MIDIINTERVAL", 7}, std::pair{"MIDIRESOLUTION", 1}, std::pair{"MIDISYNCOUTPORT", 4}})
        EXPECT_EQ(ini.ReadInteger("MIDIVARS", key, -1), value) << key;
}

TEST_F(MidiDevicesTest, FailedOutputKeepsItsPortAndSendsNothing)
{
    gFailOutputs = true;
    auto d = Driver();
    d->OutputDevices()->Device(1)->SetSelected(true);
    d->SetOutputEnabled(true); // fails without a word: the strict interface sees no prompt
    // Built after the attempt to open, so the table shows its outcome: the selected device keeps
    // its place, with handle 0.
    d->BuildPortTables();
    ASSERT_EQ(d->OutputPorts()->Count, 1);
    EXPECT_EQ(d->OutputPorts()->Ports[0].Handle, 0u);
    EXPECT_FALSE(d->OutputDevices()->Device(1)->IsOpen());
    // Port 0 is within the table, so it is the unopened device, not a bad port number, that keeps
    // the bytes back.
    d->SendShortMessage(0, 0x90 | 60 << 8 | 100 << 16);
    EXPECT_TRUE(gLast->sent.empty());
}

TEST_F(MidiDevicesTest, ShortAndSystemExclusiveOutputGoWhole)
{
    auto d = Driver();
    d->OutputDevices()->Device(1)->SetSelected(true);
    d->SetOutputEnabled(true);
    d->BuildPortTables();
    d->SendShortMessage(0, 0xC3 | 5 << 8);
    const std::vector<uint8_t> sysex = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    EXPECT_TRUE(d->SendLongMessage(0, sysex.data(), uint32_t(sysex.size())));
    EXPECT_FALSE(d->SendLongMessage(1, sysex.data(), uint32_t(sysex.size()))); // no such port
    // The refused call left no entry. The short message went out as two bytes, since 0xC3 takes
    // one data byte; a third, zero byte would be wrong.
    ASSERT_EQ(gLast->sent.size(), 2u);
    EXPECT_EQ(gLast->sent[0], (std::vector<uint8_t>{0xC3, 5}));
    EXPECT_EQ(gLast->sent[1], sysex);
}

// A machine without MIDI where nobody chose a device starts quietly.
TEST_F(MidiDevicesTest, NoDevicesAndNoneChosenStartQuietly)
{
    gIns.clear();
    gOuts.clear();
    ScriptedUserInterface ui; // any box fails the test
    auto d = Driver();
    d->BuildPortTables();
    EXPECT_EQ(d->InputPorts()->Count, 0);
    EXPECT_EQ(d->OutputPorts()->Count, 0);
    d->SaveSettings();
    // This driver starts with the file the first one saved, so a start with stored settings is
    // quiet too.
    Driver()->SaveSettings();
}

// A chosen device that is gone is told once, for its direction only.
TEST_F(MidiDevicesTest, AChosenDeviceThatIsGoneIsToldOnce)
{
    struct Case {
        bool input;
        const char* box;
    };
    for (const Case c : {Case{false, "Cannot find any Midi Output Devices"}, Case{true, "No Midi Input Devices"}}) {
        SCOPED_TRACE(c.box);
        // Both directions are emptied and one gets a device, so the other has nothing chosen and
        // must raise no box.
        gIns.clear();
        gOuts.clear();
        (c.input ? gIns : gOuts) = {"device A"};
        {
            auto d = Driver();
            // The cast gives both branches the common base type, so the rest serves either
            // direction.
            TSPDEvices* list = c.input ? static_cast<TSPDEvices*>(d->InputDevices()) : d->OutputDevices();
            list->Device(0)->SetSelected(true);
            d->SaveSettings();
        }
        gIns.clear();
        gOuts.clear();
        {
            ScriptedUserInterface ui;
            ui.ExpectMessage(c.box, mrOk, mtError);
            // This start reports the loss and saves the new state, from which the next start must
            // be silent.
            Driver()->SaveSettings();
        }
        ScriptedUserInterface quiet; // the next start says nothing
        Driver()->SaveSettings();
    }
}

} // namespace
