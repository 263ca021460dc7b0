/*
 * Passes MIDI between peer JACK clients and the engine over a server the fixture starts, and
 * checks bytes, ports and frame times. The engine is limited to its JACK backend; a test attaches,
 * selects devices by the peers' port names and waits for the connection before it sends. Input
 * reaches Collect on the delivering thread and is read by the test thread under the mutex of
 * Received; output is read back from the receiving peer.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <optional>

#include "soundengine/engine_client_calls.h"
#include "soundengine/jack_midi_backend.h"
#include "soundengine/live_midi_clock.h"
#include "soundengine/midi_driver.h"
#include "support/engine_fixture.h"
#include "support/wait_for.h"
#include "jack_midi_only.h"
#include "jack_server.h"
#include "require_tools.h"

namespace {

using tlv_test::JackPeer;
using tlv_test::JackServer;
using tlv_test::WaitFor;

// Both vectors grow together under the mutex, so entry i of frames belongs to message i. Size()
// takes the mutex itself and must not be called with it held: std::mutex is not recursive.
struct Received {
    std::mutex mutex;
    std::vector<TSPMidiInMessage> messages;
    std::vector<int64_t> frames; // the server frame each was sent at
    std::size_t Size()
    {
        std::lock_guard lock(mutex);
        return messages.size();
    }
};

void Collect(TSPCallbackArg* Arg)
{
    auto* r = static_cast<Received*>(Arg->UserData);
    std::lock_guard lock(r->mutex);
    r->messages.push_back(*static_cast<TSPMidiInMessage*>(Arg->Argument));
    // Asked for inside the callback because the frame belongs to the delivery in progress; the
    // test thread gets kNoFrame from the same call.
    r->frames.push_back(engine::DeliveringMidiFrame());
}

class JackMidiTest : public tlv_test::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        TLV_NEED_TOOLS("jackd");
        server_.emplace(std::vector<std::string>{}, JackServer::kSlowClientWaitMs);
        ASSERT_TRUE(server_->Ready());
        // The hook and the registration come before a test's Attach(), which creates the engine
        // and its MIDI driver.
        engine::Hooks().MidiBackends = tlv_test::JackMidiOnly;
        engine::RegisterSystemMidiDriver();
    }
    void TearDown() override
    {
        // The base detaches the engine first, while its server still runs.
        EngineTest::TearDown();
        engine::Hooks().MidiBackends = nullptr;
        server_.reset();
    }
    // Selects the device on the peer's port.
    static void Select(TSPDEvices* list, const std::string& name)
    {
        // A name that matches no device selects nothing and fails nothing here; it shows later as
        // a wrong port count or a connection that does not come.
        for (int32_t i = 0; i < list->Count(); ++i)
            if (list->Device(i)->GetName() == name) list->Device(i)->SetSelected(true);
    }

    std::optional<JackServer> server_;
};

TEST_F(JackMidiTest, MessagesBetweenPeerAndEngine)
{
    // Two peers: one peer both ways would be a loop in the graph, which costs a period.
    JackPeer sender("sender"), peer("peer");
    ASSERT_TRUE(sender.Ok() && peer.Ok());
    sender.AddMidiOut("out");
    peer.AddMidiIn("in");
    ASSERT_TRUE(sender.Activate() && peer.Activate());

    Attach();
    auto* driver = dynamic_cast<TSPMidiDriver*>(SoundEngine->MidiDriver());
    ASSERT_NE(driver, nullptr);
    Select(driver->InputDevices(), sender.PortName("out"));
    Select(driver->OutputDevices(), peer.PortName("in"));
    Received received;
    const int32_t id = SEAddMidiDestination(&client_, Collect, &received);
    ASSERT_EQ(client_.Ports->MidiIn->Count, 1);
    ASSERT_EQ(client_.Ports->MidiOut->Count, 1);

    // JACK makes the selected connections on its own time: a note sent before them is lost.
    jack_port_t* out = jack_port_by_name(sender.Client(), sender.PortName("out").c_str());
    ASSERT_TRUE(WaitFor([&] { return out && jack_port_connected(out) > 0; }));
    // System exclusive input is not delivered; the note after it is.
    sender.SendMidi({0xF0, 0x7D, 0x01, 0xF7});
    sender.SendMidi({0x90, 60, 100});
    ASSERT_TRUE(WaitFor([&] { return received.Size() >= 1; }));
    {
        std::lock_guard lock(received.mutex);
        // The system exclusive went out first, so had it been delivered it would be counted here.
        ASSERT_EQ(received.messages.size(), 1u);
        // Status in the low byte, then note, then velocity: 144 + 15360 + 6553600 = 6569104.
        EXPECT_EQ(received.messages[0].Message, 144u + 60 * 256 + 100 * 65536);
        EXPECT_EQ(received.messages[0].PortIndex, 0);
        EXPECT_NE(received.messages[0].Handle, 0u);
    }

    jack_port_t* in = jack_port_by_name(peer.Client(), peer.PortName("in").c_str());
    ASSERT_TRUE(WaitFor([&] { return in && jack_port_connected(in) > 0; }));
    const jack_nframes_t sentAt = peer.CycleStart();
    TSPMidiOutMessage note{0, 16, 0x80 | 60 << 8 | 0 << 16}; // port 16 of one goes to port 0
    client_.MidiOut(&note);
    ASSERT_TRUE(WaitFor([&] { return !peer.ReceivedMidi().empty(); }));
    auto got = peer.ReceivedMidi();
    EXPECT_EQ(got[0].Bytes, (std::vector<uint8_t>{0x80, 60, 0}));
    // Written by the next process cycle at the latest.
    EXPECT_LE(jack_nframes_t(got[0].CycleStart - sentAt), jack_nframes_t(JackServer::kPeriod));

    std::vector<uint8_t> sysex(1000);
    sysex.front() = 0xF0;
    // Data bytes keep the top bit clear, since a set one would mark a status byte: i = 130 is sent
    // as 2.
    for (std::size_t i = 1; i + 1 < sysex.size(); ++i)
        sysex[i] = uint8_t(i & 0x7F);
    sysex.back() = 0xF7;
    EngineMidiOutLongEntry(&client_, 0, sysex.data(), uint32_t(sysex.size()));
    ASSERT_TRUE(WaitFor([&] { return peer.ReceivedMidi().size() >= 2; }));
    got = peer.ReceivedMidi();
    // Exactly two events: the 1000 bytes arrive as one, not in pieces.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].Bytes, sysex);

    SERemoveMidiDestination(&client_, id);
}

TEST_F(JackMidiTest, EachInputEventKeepsTheFrameItWasSentAt)
{
    JackPeer sender("sender");
    ASSERT_TRUE(sender.Ok());
    sender.AddMidiOut("out");
    ASSERT_TRUE(sender.Activate());
    Attach();
    auto* driver = dynamic_cast<TSPMidiDriver*>(SoundEngine->MidiDriver());
    ASSERT_NE(driver, nullptr);
    Select(driver->InputDevices(), sender.PortName("out"));
    Received received;
    const int32_t id = SEAddMidiDestination(&client_, Collect, &received);
    jack_port_t* out = jack_port_by_name(sender.Client(), sender.PortName("out").c_str());
    ASSERT_TRUE(WaitFor([&] { return out && jack_port_connected(out) > 0; }));

    // Offsets in one cycle and the last frame of a period.
    const jack_nframes_t offsets[] = {0, 37, 200, JackServer::kPeriod - 1};
    for (const jack_nframes_t offset : offsets) {
        SCOPED_TRACE(offset);
        const std::size_t before = received.Size();
        sender.SendMidi({0x90, uint8_t(60 + offset % 12), 100}, offset);
        ASSERT_TRUE(WaitFor([&] { return received.Size() > before; }));
        std::lock_guard lock(received.mutex);
        // The sum is cut to JACK's 32-bit frame count before it is widened: cycle 4294967290 plus
        // offset 37 is frame 31, not a number beyond 32 bits.
        EXPECT_EQ(received.frames.back(), int64_t(uint32_t(sender.SentCycle() + offset)));
    }
    // What other threads deliver is untimed.
    EXPECT_EQ(engine::DeliveringMidiFrame(), engine::kNoFrame);
    SERemoveMidiDestination(&client_, id);
}

} // namespace
