/*
 * Checks where recorders take their blocks from, which of them they pass on, and that a player's
 * samples reach the output device. Starting a recorder either adds it to one of the engine's
 * destination lists or, for a provider source, calls the provider's start hook; blocks that pass
 * its source and filter go to the data callback. Most tests run those lists by hand, so no device
 * has to deliver anything. The list of sources and the hooks are global, so they are filled for a
 * test and cleared after it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "platform/dispatcher.h"
#include "soundengine/midi_devices.h"
#include "soundengine/null_output_device.h"
#include "soundengine/engine_hooks.h"
#include "soundengine/recorders.h"
#include "support/engine_fixture.h"
#include "support/wait_for.h"

namespace {

using tlv_test::EngineTest;

// Puts the length in byte 0 and the text behind it, without a terminator. The name must fit the
// rest of the field, and its length must fit in one byte.
void SetPortName(TSPPortInfo& port, const std::string& name)
{
    port.Name[0] = uint8_t(name.size());
    std::memcpy(port.Name + 1, name.data(), name.size());
}

TEST(RecordSources, EngineInputsGiveThreeSourcesEach)
{
    TSPPortInfo ports[3]{};
    SetPortName(ports[0], "Line In");
    SetPortName(ports[1], "  Mic ");
    SetPortName(ports[2], "   ");
    TSPPortTable in{3, ports, nullptr, 0, 0, 1};
    TSoundEnginePorts published{&in, nullptr, nullptr, nullptr};
    TSoundEngineClient client{1, nullptr, &published, nullptr, nullptr};

    // The mark makes the next update rebuild the list, and the update takes it off again.
    RecordSourcesOutOfDate = true;
    AddRecordSourceProvider(EngineAudioInputSources, &client);
    AddRecordSourceProvider([](TXRecordSources* list, void*) { list->push_back({7, "rack", 0, 2}); }, nullptr);
    UpdateRecordSources();
    EXPECT_FALSE(RecordSourcesOutOfDate);
    struct Expect {
        const char* name;
        int16_t index;
        uint8_t channel;
    };
    // Each port gives stereo, left and right as channels 0, 1 and 2, all under the port's own
    // index. Blanks around a name are trimmed, and a name of nothing but blanks is shown as
    // AudioIn?.
    const Expect expected[] = {
        {"AUDIO IN: Line In - Stereo", 0, 0},  {"AUDIO IN: Line In - Left", 0, 1},
        {"AUDIO IN: Line In - Right", 0, 2},   {"AUDIO IN: Mic - Stereo", 1, 0},
        {"AUDIO IN: Mic - Left", 1, 1},        {"AUDIO IN: Mic - Right", 1, 2},
        {"AUDIO IN: AudioIn? - Stereo", 2, 0}, {"AUDIO IN: AudioIn? - Left", 2, 1},
        {"AUDIO IN: AudioIn? - Right", 2, 2},
    };
    // Three ports with three sources each, and one from the second provider, make 10. The loop
    // below indexes the list, so a wrong size has to end the test here.
    ASSERT_EQ(RecordSources.size(), std::size(expected) + 1);
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(RecordSources[i].Name, expected[i].name);
        EXPECT_EQ(RecordSources[i].Index, expected[i].index);
        EXPECT_EQ(RecordSources[i].Channel, expected[i].channel);
        EXPECT_EQ(RecordSources[i].Kind, 1);
    }
    EXPECT_EQ(RecordSources.back().Index, 7) << "providers run in registration order";

    // The published table points at this array, so a rebuild would pick up the new name; the old
    // one shows that none took place.
    SetPortName(ports[0], "Changed");
    UpdateRecordSources();
    EXPECT_EQ(RecordSources[0].Name, "AUDIO IN: Line In - Stereo") << "not rebuilt without the mark";
    // The sources and their providers are global, and one provider was given the address of the
    // local client, so they are wound up before the test ends.
    FinalizeRecordSources();
}

// Recorders on an attached engine; blocks are handed to the engine's lists directly.
class RecorderTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        Attach();
        // SetSource takes a position in this list, not an index. The last entry is at position 2
        // but has index 5, and its final field, 2 instead of 1, marks it as a provider's source.
        RecordSources = {{0, "in 0", 0, 1}, {1, "in 1", 0, 1}, {5, "rack 5", 0, 2}};
    }
    void TearDown() override
    {
        FinalizeRecordSources();
        // A test's hooks may refer to its local variables, which are gone by now, so they must not
        // stay installed.
        engine::Hooks().ProviderStartHandler = nullptr;
        engine::Hooks().ProviderStopHandler = nullptr;
        EngineTest::TearDown();
    }
    // Ports of the blocks that reached the recorder.
    std::vector<int32_t> Feed(TKVERecorder& recorder, std::initializer_list<int32_t> ports)
    {
        std::vector<int32_t> got;
        recorder.SetDataProc(
            [](void* data, void* record) {
                static_cast<std::vector<int32_t>*>(data)->push_back(
                    static_cast<TSPAudioInputBlock*>(record)->PortIndex);
            },
            &got);
        for (int32_t p : ports) {
            // An empty block will do, since only its port number decides whether it is delivered.
            TSPAudioInputBlock block{nullptr, 0, 0, nullptr, p};
            // The destinations are called before Run returns, so got needs no lock and is complete
            // after the last block.
            SoundEngine->FAudioDestinations.Run(&block);
        }
        return got;
    }
};

TEST_F(RecorderTest, SourceAndFilterChooseTheBlocks)
{
    struct Case {
        const char* what;
        int32_t source;
        bool acceptAll;
        int32_t filter;
        std::vector<int32_t> delivered;
    };
    // The filter counts only when acceptAll is false, while the chosen source limits the ports in
    // either case: source 1 lets just port 1 through. Source 5 is a position past the three
    // entries, not the rack source with index 5, so it falls back to source 0.
    const Case cases[] = {
        {"all inputs", kRecordAllInputs, true, 0, {0, 1, 2}},
        {"all inputs, filtered", kRecordAllInputs, false, 1, {1}},
        {"engine input 1", 1, true, 0, {1}},
        {"a source beyond the list falls back to source 0", 5, true, 0, {0}},
        {"a provider source without a provider registers and passes nothing", 2, true, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TKVEAudioRecorder recorder(&client_);
        recorder.SetSource(c.source);
        recorder.FAcceptAll = c.acceptAll;
        recorder.FPortFilter = c.filter;
        recorder.SetActive(true);
        ASSERT_TRUE(recorder.Running());
        EXPECT_EQ(Feed(recorder, {0, 1, 2}), c.delivered);
    }
    EXPECT_EQ(SoundEngine->FAudioDestinations.Count(), 0) << "each recorder stopped when destroyed";
}

TEST_F(RecorderTest, ActivatingTwiceRegistersOnceAndStoppingTwiceAnswersFalse)
{
    TKVEAudioRecorder recorder(&client_);
    recorder.SetActive(true);
    // Must find the recorder running and add nothing; a second entry in the list would bring each
    // block twice.
    recorder.SetActive(true);
    EXPECT_EQ(SoundEngine->FAudioDestinations.Count(), 1);
    EXPECT_TRUE(recorder.Stop());
    EXPECT_FALSE(recorder.Stop());
    EXPECT_FALSE(recorder.Active());
    EXPECT_EQ(SoundEngine->FAudioDestinations.Count(), 0);
}

TEST_F(RecorderTest, ProviderSourcesGoThroughTheProvider)
{
    // The -1 values show that a hook has not been called. The answer is the id given back by the
    // start hook, where 0 means that it did not start.
    struct Provider {
        TRecordReceiver receiver;
        int32_t started = -1, stopped = -1;
        int32_t answer = 3;
    } provider;
    engine::Hooks().ProviderStartHandler = [&provider](int32_t source, const TRecordReceiver& r) {
        provider.started = source;
        provider.receiver = r;
        return provider.answer;
    };
    engine::Hooks().ProviderStopHandler = [&provider](int32_t source, const TRecordReceiver&) {
        provider.stopped = source;
    };
    TKVEAudioRecorder recorder(&client_);
    recorder.SetSource(2);
    ASSERT_TRUE(recorder.Start());
    EXPECT_TRUE(recorder.FromProvider());
    // The hook gets the index of the source, 5, and not its position 2 in the list.
    EXPECT_EQ(provider.started, 5);
    // The provider calls the receiver itself, so the recorder must not be in the engine's list as
    // well.
    EXPECT_EQ(SoundEngine->FAudioDestinations.Count(), 0);
    std::vector<int32_t> got;
    recorder.SetDataProc(
        [](void* d, void* r) {
            static_cast<std::vector<int32_t>*>(d)->push_back(static_cast<TSPAudioInputBlock*>(r)->PortIndex);
        },
        &got);
    // The recorder still checks what a provider sends: with source index 5, the block of port 4 is
    // dropped and that of port 5 passes.
    for (int32_t port : {4, 5}) {
        TSPAudioInputBlock block{nullptr, 0, 0, nullptr, port};
        provider.receiver.Proc(provider.receiver.Data, &block);
    }
    EXPECT_EQ(got, std::vector<int32_t>{5});
    EXPECT_TRUE(recorder.Stop());
    EXPECT_EQ(provider.stopped, 5);

    provider.answer = 0;
    EXPECT_FALSE(recorder.Start()) << "a provider that gives no id leaves the recorder inactive";
    EXPECT_FALSE(recorder.Active());
}

TEST_F(RecorderTest, MidiRecorderFilter)
{
    struct Case {
        bool acceptAll;
        int32_t filter;
        std::vector<int32_t> delivered;
    };
    // The filter -1 is ignored while all ports are accepted; otherwise it is compared like any
    // other and matches neither port 0 nor port 2.
    const Case cases[] = {{true, -1, {0, 2}}, {false, -1, {}}, {false, 2, {2}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        TKVEMidiRecorder recorder(&client_);
        recorder.FAcceptAll = c.acceptAll;
        recorder.FPortFilter = c.filter;
        std::vector<int32_t> got;
        recorder.SetDataProc(
            [](void* d, void* r) {
                static_cast<std::vector<int32_t>*>(d)->push_back(static_cast<TSPMidiInMessage*>(r)->PortIndex);
            },
            &got);
        ASSERT_TRUE(recorder.Start());
        for (int32_t port : {0, 2}) {
            TSPMidiInMessage m{0, port, 0x90, 0, 0};
            SoundEngine->FMidiDestinations.Run(&m);
        }
        EXPECT_EQ(got, c.delivered);
    }
    EXPECT_EQ(SoundEngine->FMidiDestinations.Count(), 0);
}

TEST_F(RecorderTest, MidiRecorderCanDeliverOnTheGuiThreadInOrder)
{
    struct Got {
        std::vector<uint32_t> messages;
        std::vector<std::thread::id> threads;
    } got;
    TKVEMidiRecorder recorder(&client_);
    // From here on the recorder has to keep its own copy of each message until the dispatcher is
    // pumped.
    recorder.SetDeliverOnGuiThread(true);
    recorder.SetDataProc(
        [](void* d, void* r) {
            auto* g = static_cast<Got*>(d);
            g->messages.push_back(static_cast<TSPMidiInMessage*>(r)->Message);
            g->threads.push_back(std::this_thread::get_id());
        },
        &got);
    ASSERT_TRUE(recorder.Start());
    std::thread midiThread([] {
        for (uint32_t note = 60; note < 63; ++note) {
            TSPMidiInMessage m{0, 0, 0x90 | note << 8 | 100u << 16, 0, 0};
            SoundEngine->FMidiDestinations.Run(&m); // the record is gone when Run returns
        }
    });
    // After the join all three messages have been handed over, so an empty list means that they
    // are waiting, not that the thread has yet to run.
    midiThread.join();
    EXPECT_TRUE(got.messages.empty()) << "nothing is delivered on the MIDI thread";
    // Pumping runs the queued deliveries on this thread, which stands as the GUI thread here.
    plat::Dispatcher::Instance().Pump();
    EXPECT_EQ(got.messages, (std::vector<uint32_t>{0x90 | 60 << 8 | 100 << 16, 0x90 | 61 << 8 | 100 << 16,
                                                   0x90 | 62 << 8 | 100 << 16}));
    for (auto id : got.threads)
        EXPECT_EQ(id, std::this_thread::get_id());

    // Messages still queued when the recorder stops never arrive.
    TSPMidiInMessage late{0, 0, 0x80 | 60 << 8, 0, 0};
    // Queued even though it comes from the pumping thread; delivered at once, it would bring the
    // count to 4. Stopping then drops it before the next pump.
    SoundEngine->FMidiDestinations.Run(&late);
    recorder.Stop();
    plat::Dispatcher::Instance().Pump();
    EXPECT_EQ(got.messages.size(), 3u);
}

TEST_F(RecorderTest, APlayerSoundsThroughTheEngine)
{
    // Atomic, because the device calls the sink from its own thread while the test polls the
    // count.
    struct Heard {
        std::atomic<int> quarter{0};
    } heard;
    engine::NullDeviceSink sink{[](void* d, const uint8_t* bytes, int32_t) {
                                    // Looks only at the first sample of a block, low byte first:
                                    // 0.25 of 32768 is 8192. Silent blocks from before the player
                                    // starts are not counted.
                                    if (int16_t(bytes[0] | bytes[1] << 8) == 8192) ++static_cast<Heard*>(d)->quarter;
                                },
                                &heard};
    engine::SetNullDeviceSink(&sink);
    TKVEAudioPlayer player(&client_);
    player.SetDataProc(
        [](void*, void* record) {
            auto* req = static_cast<TSPAudioBlockRequest*>(record);
            for (int32_t i = 0; i < req->SamplesPerBlock; ++i)
                req->Buffer[i] = 0.25f;
        },
        nullptr);
    player.SetActive(true);
    // The result is not looked at here; if the wait runs out, the count check below fails.
    tlv_test::WaitFor([&] { return heard.quarter >= 10; });
    player.SetActive(false);
    // Taken away before heard and sink go out of scope, since the device would otherwise keep
    // using their addresses.
    engine::SetNullDeviceSink(nullptr);
    EXPECT_GE(heard.quarter, 10);
    EXPECT_EQ(SoundEngine->FAudioSources.Count(), 0);
}

} // namespace
