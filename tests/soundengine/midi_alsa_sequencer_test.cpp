/*
 * Drives the MIDI backend against an in-memory sequencer, so no system MIDI service is needed.
 * Incoming bytes are queued in the shared state, fetched by the backend through Read and handed to
 * the sink as packed messages. Outgoing bytes and port calls are recorded in the same shared state
 * for the test to inspect. Mutexes and condition variables tie the test to the backend's work, so
 * the tests wait for results with a time limit.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "soundengine/midi_alsa_sequencer.h"

namespace {

// A sequencer with two other clients' ports; records what the backend does with it.
class FakeSequencer final : public engine::SequencerApi {
public:
    // The backend takes ownership of the sequencer, so the test reaches it only through this
    // state. Declare it before the backend, so that it is destroyed after it.
    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<std::string> calls;
        std::vector<std::vector<uint8_t>> output;
        std::deque<std::pair<int32_t, std::vector<uint8_t>>> incoming;
        bool failConnect = false;
    };
    explicit FakeSequencer(Shared& s) : s_(s) {}

    std::vector<engine::SequencerPort> Ports() override
    {
        // The two flags say whether a port can serve as input and as output, so "Both" appears in
        // both endpoint lists.
        return {{20, 0, "Keys", true, false}, {24, 1, "Synth", false, true}, {28, 0, "Both", true, true}};
    }
    // The comma operator logs the call first and then returns the next port number, counting from
    // 0.
    int32_t CreatePort(const std::string&, bool Input) override { return Log("create", Input ? 1 : 0, 0), next_++; }
    void DeletePort(int32_t Own) override { Log("delete", Own, 0); }
    int32_t ConnectFrom(int32_t Own, int32_t Client, int32_t Port) override
    {
        Log("from", Client, Port);
        // The attempt is logged even when it fails, and a negative result is what marks failure.
        return s_.failConnect ? -16 : 0;
    }
    int32_t ConnectTo(int32_t Own, int32_t Client, int32_t Port) override
    {
        Log("to", Client, Port);
        return 0;
    }
    int32_t Output(int32_t, const uint8_t* Bytes, uint32_t Count) override
    {
        std::lock_guard lock(s_.mutex);
        s_.output.emplace_back(Bytes, Bytes + Count);
        s_.changed.notify_all();
        return 0;
    }
    // Returns the byte count, or 0 after a timeout or a wake with nothing queued; Own is set only
    // when there is a message.
    int32_t Read(int32_t& Own, uint8_t* Bytes, uint32_t Capacity, int32_t TimeoutMs) override
    {
        std::unique_lock lock(s_.mutex);
        // Waiting releases the mutex, so the test can queue messages meanwhile. The woken_ flag is
        // part of the condition, so a Wake that comes before the wait is not lost.
        s_.changed.wait_for(lock, std::chrono::milliseconds(TimeoutMs), [&] { return !s_.incoming.empty() || woken_; });
        woken_ = false;
        if (s_.incoming.empty()) return 0;
        auto [port, bytes] = s_.incoming.front();
        s_.incoming.pop_front();
        Own = port;
        std::copy(bytes.begin(), bytes.end(), Bytes);
        return int32_t(bytes.size());
    }
    void Wake() override
    {
        std::lock_guard lock(s_.mutex);
        woken_ = true;
        s_.changed.notify_all();
    }

private:
    void Log(const char* what, int32_t a, int32_t b)
    {
        // Takes the mutex itself, so it must not be called with the mutex held; std::mutex cannot
        // be locked twice by one thread. The tests compare whole entries such as "from 20:0".
        std::lock_guard lock(s_.mutex);
        s_.calls.push_back(std::string(what) + " " + std::to_string(a) + ":" + std::to_string(b));
    }
    Shared& s_;
    int32_t next_ = 0;
    bool woken_ = false;
};

class Sink final : public engine::MidiInputSink {
public:
    // Keeps the device pointer beside the message, so the test can check that the pointer given to
    // OpenInput comes back.
    void Receive(void* Device, uint32_t Message) override
    {
        std::lock_guard lock(mutex);
        got.emplace_back(Device, Message);
        changed.notify_all();
    }
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<void*, uint32_t>> got;
};

TEST(SequencerBackend, ListsConnectsSendsAndReceives)
{
    FakeSequencer::Shared shared;
    auto backend = engine::MakeSequencerBackend(std::make_unique<FakeSequencer>(shared));

    const auto ins = backend->Endpoints(true), outs = backend->Endpoints(false);
    ASSERT_EQ(ins.size(), 2u);
    EXPECT_EQ(ins[0].Name, "Keys");
    EXPECT_EQ(ins[1].Name, "Both");
    ASSERT_EQ(outs.size(), 2u);
    EXPECT_EQ(outs[0].Name, "Synth");

    Sink sink;
    int device = 0;
    const int32_t in = backend->OpenInput(ins[0], sink, &device);
    const int32_t out = backend->OpenOutput(outs[0]);
    ASSERT_GT(in, 0);
    ASSERT_GT(out, 0);

    // System exclusive input is dropped; the note after it arrives for the device.
    {
        std::lock_guard lock(shared.mutex);
        // Handles are positive while this sequencer's ports count from 0: the input is opened
        // first, so handle 1 stands for port 0.
        shared.incoming.push_back({in - 1, {0xF0, 1, 0xF7}});
        shared.incoming.push_back({in - 1, {0x90, 60, 100}});
        shared.changed.notify_all();
    }
    {
        std::unique_lock lock(sink.mutex);
        ASSERT_TRUE(sink.changed.wait_for(lock, std::chrono::seconds(3), [&] { return !sink.got.empty(); }));
        // The system exclusive message was queued first, so a single entry after the note's
        // arrival proves that it was dropped.
        ASSERT_EQ(sink.got.size(), 1u);
        EXPECT_EQ(sink.got[0].first, &device);
        // The status is in the lowest byte, then the note, then the velocity: 144 + 15360 +
        // 6553600 = 6569104.
        EXPECT_EQ(sink.got[0].second, 144u + 60 * 256 + 100 * 65536);
    }

    const std::vector<uint8_t> sysex = {0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7};
    ASSERT_TRUE(backend->Send(out, sysex.data(), uint32_t(sysex.size())));
    {
        std::unique_lock lock(shared.mutex);
        // A true result from Send is not taken as proof that the bytes have gone out; the test
        // waits for them to reach Output.
        ASSERT_TRUE(shared.changed.wait_for(lock, std::chrono::seconds(3), [&] { return !shared.output.empty(); }));
        EXPECT_EQ(shared.output[0], sysex);
        EXPECT_NE(std::find(shared.calls.begin(), shared.calls.end(), "from 20:0"), shared.calls.end());
        EXPECT_NE(std::find(shared.calls.begin(), shared.calls.end(), "to 24:1"), shared.calls.end());
    }
    EXPECT_TRUE(backend->CloseInput(in));
    // A handle is good for one close; the second attempt must be refused.
    EXPECT_FALSE(backend->CloseInput(in));
    EXPECT_TRUE(backend->CloseOutput(out));
}

TEST(SequencerBackend, FailedConnectionRemovesItsPort)
{
    FakeSequencer::Shared shared;
    shared.failConnect = true;
    auto backend = engine::MakeSequencerBackend(std::make_unique<FakeSequencer>(shared));
    Sink sink;
    EXPECT_LT(backend->OpenInput(backend->Endpoints(true)[0], sink, nullptr), 0);
    // Locked only after OpenInput has returned, since the calls it makes are logged under this
    // same mutex.
    std::lock_guard lock(shared.mutex);
    // The port was created before the connection failed, so deleting port 0 must be the last call.
    EXPECT_EQ(shared.calls.back(), "delete 0:0");
}

} // namespace
