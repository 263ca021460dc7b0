#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <optional>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/dispatcher.h"
#include "platform/log.h"
#include "soundengine/engine_client_calls.h"
#include "soundengine/jack_audio_driver.h"
#include "soundengine/jack_midi_backend.h"
#include "soundengine/midi_driver.h"
#include "support/engine_fixture.h"
#include "support/wait_for.h"
#include "jack_midi_only.h"
#include "jack_server.h"
#include "render_scope.h"
#include "require_tools.h"

namespace {

using tlv_test::JackPeer;
using tlv_test::JackServer;
using tlv_test::ScriptedUserInterface;
using tlv_test::WaitFor;

TEST(QuantumRings, QuantaPerPeriodAndOrderOfFrames)
{
    struct Case {
        int32_t rate, period;
    };
    for (const Case& c : {Case{44100, 256}, Case{48000, 256}, Case{48000, 16}, Case{44100, 1024}}) {
        SCOPED_TRACE(std::to_string(c.rate) + "/" + std::to_string(c.period));
        const int32_t perMs = c.rate / 1000, quantum = 2 * perMs;
        engine::QuantumRings rings;
        rings.Alloc(c.period, perMs);
        float next = 0.0f, expect = 0.0f;
        int64_t rendered = 0, played = 0;
        std::vector<float> left(std::size_t(c.period)), right(std::size_t(c.period));
        for (int32_t switchNo = 0; switchNo < 200; ++switchNo) {
            const int32_t quanta = rings.Fill(c.period, perMs, [&](float* s) {
                for (int32_t i = 0; i < quantum; ++i) {
                    s[2 * i] = next;
                    s[2 * i + 1] = -next;
                    next += 1.0f;
                }
            });
            if (switchNo == 0) {
                EXPECT_EQ(quanta, (c.period + quantum - 1) / quantum);
            }
            rendered += int64_t(quanta) * quantum;
            played += c.period;
            // Less than one quantum stays in the rings between switches.
            ASSERT_GE(rendered - played, 0);
            ASSERT_LT(rendered - played, quantum);
            rings.CopyOut(c.period, left.data(), right.data());
            for (int32_t i = 0; i < c.period; ++i, expect += 1.0f) {
                ASSERT_EQ(left[std::size_t(i)], expect);
                ASSERT_EQ(right[std::size_t(i)], -expect);
            }
        }
    }
}

// Runs Body in a child process with an empty /dev/shm of its own. The child's exit code; -1 when
// it did not end within the limit, 77 when the system allows no private mount namespace.
int InPrivateShm(const std::function<int()>& Body, std::chrono::seconds Limit)
{
    const pid_t child = fork();
    if (child < 0) return -2;
    if (child == 0) {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", "/dev/shm", "tmpfs", 0, "mode=1777") != 0)
            _exit(77);
        _exit(Body());
    }
    int status = 0;
    if (!WaitFor([&] { return waitpid(child, &status, WNOHANG) == child; }, Limit)) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

// Runs Body in a child process with a /dev/shm of its own holding what a JACK server and a
// client killed with SIGKILL leave: the server's socket file with nobody listening and its
// semaphore, and libjack's metadata store half made (the client died creating it).
int InWhatKilledJackProgramsLeft(const std::function<int()>& Body, std::chrono::seconds Limit)
{
    return InPrivateShm([&] {
        const std::string uid = std::to_string(geteuid()), store = "/dev/shm/jack_db-" + uid;
        const std::string semaphore = "/dev/shm/jack_sem." + uid + "_" + std::getenv("JACK_DEFAULT_SERVER") + "_tolvane";
        if (mkdir(store.c_str(), 0750) != 0) _exit(2);
        for (const std::string& file : {store + "/__db.001", semaphore}) {
            const int fd = open(file.c_str(), O_CREAT | O_WRONLY, 0640);
            if (fd < 0) _exit(2);
            close(fd);
        }
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        engine::JackServerSocket(engine::JackDefaultServer()).copy(address.sun_path, sizeof address.sun_path - 1);
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) _exit(2);
        close(fd);
        return Body();
    }, Limit);
}

// libjack waits for good on a store left half made, in every later open and before it looks for a
// server: with no server running the probe and the MIDI side must answer without it.
TEST(JackProbe, AnswersAtOnceWithoutAServerWhateverKilledProgramsLeft)
{
    const tlv_test::ScopedEnv server{"JACK_DEFAULT_SERVER", "tlvtest_killed_" + std::to_string(getpid())};
    const int code = InWhatKilledJackProgramsLeft(
        [] {
            if (engine::JackPresence() != engine::DriverPresence::NoDevices) return 3;
            return engine::OpenJackMidiBackend() ? 4 : 0;
        },
        std::chrono::seconds(20));
    ASSERT_NE(code, -1) << "the probe waits on what the killed programs left";
    TLV_NEED(code != 77, "a private mount namespace (unshare)");
    EXPECT_EQ(code, 0);
}

// The socket tells only for JACK's own library; any other libjack (a sound server's stand-in has
// no such socket) is asked itself, or the studio would never find JACK there.
TEST(JackProbe, TheSocketIsLookedAtOnlyForJacksOwnLibrary)
{
    EXPECT_TRUE(engine::JackSocketTellsTheServer(jack_get_version_string())) << jack_get_version_string();
    for (const char* other : {"0.126.0", "3.0.0.0", "", static_cast<const char*>(nullptr)})
        EXPECT_FALSE(engine::JackSocketTellsTheServer(other)) << (other ? other : "null");
    EXPECT_TRUE(engine::JackSocketTellsTheServer("1.9.21"));
}

// A test killed with its server leaves them stuck for every later test on the machine; eight
// such servers take every place in libjack's registry of servers, and no server starts again.
TEST(JackServerFixture, MendsWhatKilledTestsLeft)
{
    TLV_NEED_TOOLS("jackd", "jack_lsp");
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    ASSERT_GT(gone, 0);
    waitpid(gone, nullptr, 0);
    const std::string prefix = "tlvtest_" + std::to_string(gone) + "_";
    const tlv_test::ScopedEnv server{"JACK_DEFAULT_SERVER", prefix + "0"};
    const int code = InWhatKilledJackProgramsLeft(
        [&] {
            // The store is mended first: a server waits on it too.
            tlv_test::ClearJackLeftoversOfKilledTests(std::chrono::seconds(1));
            for (int i = 1; i <= 8; ++i)
                if (!tlv_test::RunJackdUntilListening(prefix + std::to_string(i), SIGKILL)) return 5;
            if (tlv_test::RunJackdUntilListening(prefix + "9", SIGTERM)) return 6; // the registry was not full
            tlv_test::ClearJackLeftoversOfKilledTests(std::chrono::seconds(1));
            std::error_code e;
            for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", e))
                if (entry.path().filename().string().find(prefix) != std::string::npos) return 3;
            // In another program: this one's libjack state was copied from the test process.
            if (!tlv_test::JackStoreOpens()) return 4;
            return JackServer().Ready() ? 0 : 7;
        },
        std::chrono::seconds(120));
    TLV_NEED(code != 77, "a private mount namespace (unshare)");
    EXPECT_EQ(code, 0);
}

// The musician restarts a stopped server while the MIDI side still holds the engine's client of
// the old one: the studio finds the new server, and libjack's open does not delete the old
// client under the MIDI side (closing it afterwards crashed).
TEST(JackProbe, AClientOfAStoppedServerOutlivesTheNextOpen)
{
    TLV_NEED_TOOLS("jackd", "jack_lsp");
    std::optional<JackServer> stopping;
    stopping.emplace();
    ASSERT_TRUE(stopping->Ready());
    auto midi = engine::OpenJackMidiBackend();
    ASSERT_TRUE(midi);
    auto lost = engine::SharedJackClient::Acquire();
    ASSERT_TRUE(lost);
    stopping->Stop();
    ASSERT_TRUE(WaitFor([&] { return lost->Lost(); }));
    JackServer restarted; // its readiness is asked from another program
    ASSERT_TRUE(restarted.Ready());

    EXPECT_EQ(engine::JackPresence(), engine::DriverPresence::Ready);
    auto again = engine::SharedJackClient::Acquire();
    ASSERT_TRUE(again);
    EXPECT_NE(again, lost);
    EXPECT_FALSE(again->Lost());
    EXPECT_EQ(lost->Get(), nullptr);
    EXPECT_TRUE(midi->Endpoints(true).empty());
    midi.reset();
    lost.reset();
    auto fresh = engine::OpenJackMidiBackend(); // on the restarted server's client
    ASSERT_TRUE(fresh);
    EXPECT_EQ(engine::SharedJackClient::Acquire(), again);
}

std::atomic<int64_t> gSourceCalls{0};
void ConstantSource(TSPCallbackArg* Arg)
{
    auto* req = static_cast<TSPAudioBlockRequest*>(Arg->Argument);
    for (int32_t i = 0; i < req->SamplesPerBlock; i += 2) {
        req->Buffer[i] = 0.25f;
        req->Buffer[i + 1] = -0.5f;
    }
    gSourceCalls.fetch_add(1);
}

struct InputSeen {
    std::atomic<int32_t> port{-1}, bytes{0};
    std::atomic<float> left{0.0f}, right{0.0f};
};
void RecordInput(TSPCallbackArg* Arg)
{
    auto* seen = static_cast<InputSeen*>(Arg->UserData);
    auto* block = static_cast<TSPAudioInputBlock*>(Arg->Argument);
    const auto* s = static_cast<const float*>(block->Buffer);
    seen->left = s[block->SampleCount - 2];
    seen->right = s[block->SampleCount - 1];
    seen->bytes = block->ByteCount;
    seen->port = block->PortIndex;
}

std::string PortName(const TSPPortInfo& p) { return std::string(reinterpret_cast<const char*>(p.Name) + 1, p.Name[0]); }

class JackAudioTest : public tlv_test::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        TLV_NEED_TOOLS("jackd");
        server_.emplace(std::vector<std::string>{}, JackServer::kSlowClientWaitMs);
        ASSERT_TRUE(server_->Ready());
        engine::RegisterJackAudioDriver();
        WriteSetting("AUDIO", "DRIVERINDEX", kDriverJack);
        plat::IniFile ini(SettingsFile());
        ini.WriteInteger("ASIO", "DEVICECOUNT", 1);
        ini.WriteString("ASIO", "DEV000_NAME", server_->Name());
        gSourceCalls = 0;
    }
    void TearDown() override
    {
        EngineTest::TearDown();
        engine::RegisterAudioDriver(kDriverJack, {});
        server_.reset();
        plat::Dispatcher::Instance().Clear();
    }
    TSPASIODriver* Driver() { return dynamic_cast<TSPASIODriver*>(SoundEngine->AudioDriver()); }

    std::optional<JackServer> server_;
};

TEST_F(JackAudioTest, PeerHearsTheMixAndFeedsTheInputs)
{
    Attach();
    ASSERT_NE(Driver(), nullptr);
    const int32_t source = SEAddAudioSource(&client_, ConstantSource, nullptr);
    InputSeen seen;
    const int32_t destination = SEAddAudioDestination(&client_, RecordInput, &seen);
    const std::string engine = Driver()->ClientName();
    ASSERT_FALSE(engine.empty());

    // Peers on each side; one peer both ways would be a loop in the graph.
    JackPeer listener("listener"), player("player");
    listener.AddAudioIn("l");
    listener.AddAudioIn("r");
    player.AddAudioOut("l", 0.125f);
    player.AddAudioOut("r", 0.0625f);
    ASSERT_TRUE(listener.Activate() && player.Activate());
    ASSERT_TRUE(listener.Connect(engine + ":out_1", listener.PortName("l")));
    ASSERT_TRUE(listener.Connect(engine + ":out_2", listener.PortName("r")));
    ASSERT_TRUE(player.Connect(player.PortName("l"), engine + ":in_1"));
    ASSERT_TRUE(player.Connect(player.PortName("r"), engine + ":in_2"));

    EXPECT_TRUE(WaitFor([&] { return listener.LastAudio(0) == 0.25f && listener.LastAudio(1) == -0.5f; }))
        << listener.LastAudio(0) << " " << listener.LastAudio(1);
    EXPECT_TRUE(WaitFor([&] { return seen.left == 0.125f && seen.right == 0.0625f; }));
    EXPECT_EQ(seen.port, 0);
    EXPECT_EQ(seen.bytes, 8 * JackServer::kPeriod);

    const TSPPortTable& in = *client_.Ports->AudioIn;
    ASSERT_EQ(in.Count, 1); // the dummy server's two capture ports make one pair
    EXPECT_EQ(PortName(in.Ports[0]), "capture_1 / capture_2");
    EXPECT_EQ(in.BufferSize, JackServer::kPeriod);
    ASSERT_EQ(client_.Ports->AudioOut->Count, 1);
    EXPECT_EQ(PortName(client_.Ports->AudioOut->Ports[0]), "JACK DEVICE");
    const TWaveFormatEx& f = *Driver()->GetFormat();
    EXPECT_EQ(f.wFormatTag, 3);
    EXPECT_EQ(f.nSamplesPerSec, uint32_t(JackServer::kRate));
    EXPECT_EQ(f.nBlockAlign, 8);
    EXPECT_EQ(f.nAvgBytesPerSec, uint32_t(8 * JackServer::kRate));
    // Rate requests get the base answer: refused.
    EXPECT_FALSE(SESetOutputSampleRate(&client_, 44100));

    SERemoveAudioDestination(&client_, destination);
    SERemoveAudioSource(&client_, source);
}

TEST_F(JackAudioTest, ServerLossHandsOverToTheNullDeviceWithOneNotice)
{
    Attach();
    const int32_t source = SEAddAudioSource(&client_, ConstantSource, nullptr);
    ASSERT_TRUE(WaitFor([] { return gSourceCalls > 0; }));

    ScriptedUserInterface ui;
    ui.ExpectMessage("The JACK server stopped", mrOk);
    tlv_test::gNotices.clear();
    server_->Stop();
    ASSERT_TRUE(WaitFor([&] { return ui.AllAnswered(); }));
    EXPECT_TRUE(Driver()->ServerLost());

    // The song clock keeps running on the null device; nothing more is said.
    const int64_t before = gSourceCalls;
    EXPECT_TRUE(WaitFor([&] { return gSourceCalls > before + 20; }));
    EXPECT_EQ(std::count(tlv_test::gNotices.begin(), tlv_test::gNotices.end(), SE_AUDIOSETTINGSCHANGED), 1);
    SERemoveAudioSource(&client_, source);
}

// JACK may call its notifications on the process thread: they post what the GUI thread needs as
// plain values, allocating nothing, and the engine then learns of the change.
TEST_F(JackAudioTest, BufferSizeAndRateNoticesPostWithoutAllocating)
{
    Attach();
    TSPASIODriver* driver = Driver();
    ASSERT_NE(driver, nullptr);
    const int32_t source = SEAddAudioSource(&client_, ConstantSource, nullptr);
    ASSERT_TRUE(WaitFor([] { return gSourceCalls > 0; }));
    ASSERT_FALSE(driver->ClientName().empty());
    plat::Dispatcher::Instance().Pump();
    tlv_test::gNotices.clear();
    const int32_t half = JackServer::kPeriod / 2;
    {
        // A smaller period, so that the rings are rebuilt in the memory they already have.
        tlv_test::RenderScope scope;
        TSPASIODriver::BufferSizeChanged(jack_nframes_t(half), driver);
        TSPASIODriver::SampleRateChanged(44100, driver);
        EXPECT_EQ(scope.Allocations(), 0u);
    }
    EXPECT_TRUE(tlv_test::gNotices.empty()) << "nothing reaches the engine before the GUI thread runs it";
    plat::Dispatcher::Instance().Pump();
    EXPECT_EQ(client_.Ports->AudioIn->BufferSize, half);
    // One notice each; the server itself still runs at its rate, which the format keeps.
    EXPECT_EQ(std::count(tlv_test::gNotices.begin(), tlv_test::gNotices.end(), SE_AUDIOSETTINGSCHANGED), 2);
    EXPECT_EQ(driver->GetFormat()->nSamplesPerSec, uint32_t(JackServer::kRate));
    SERemoveAudioSource(&client_, source);
}

struct Notes {
    std::mutex mutex;
    std::vector<uint32_t> messages;
    std::size_t Count(uint32_t Message)
    {
        std::lock_guard lock(mutex);
        return std::size_t(std::count(messages.begin(), messages.end(), Message));
    }
};

void Collect(TSPCallbackArg* Arg)
{
    auto* notes = static_cast<Notes*>(Arg->UserData);
    std::lock_guard lock(notes->mutex);
    notes->messages.push_back(static_cast<TSPMidiInMessage*>(Arg->Argument)->Message);
}

uint32_t NoteOn(uint8_t Key) { return 0x90u | uint32_t(Key) << 8 | 100u << 16; }

// Every port of the server, by full name, with whether it carries MIDI.
std::map<std::string, bool> ServerPorts(jack_client_t* Client)
{
    std::map<std::string, bool> ports;
    const char** names = jack_get_ports(Client, nullptr, nullptr, 0);
    for (const char** n = names; n && *n; ++n) {
        jack_port_t* p = jack_port_by_name(Client, *n);
        ports[*n] = p && std::string(jack_port_type(p)) == JACK_DEFAULT_MIDI_TYPE;
    }
    jack_free(names);
    return ports;
}

// The audio driver and JACK MIDI together, as the studio runs them.
class JackOneClientTest : public JackAudioTest {
protected:
    void SetUp() override
    {
        JackAudioTest::SetUp();
        engine::Hooks().MidiBackends = tlv_test::JackMidiOnly;
        engine::RegisterSystemMidiDriver();
    }
    void TearDown() override
    {
        JackAudioTest::TearDown();
        engine::Hooks().MidiBackends = nullptr;
    }
    TSPMidiDriver* Midi() { return dynamic_cast<TSPMidiDriver*>(SoundEngine->MidiDriver()); }
    // Starts the engine with the MIDI devices on the sender's output and the listener's input,
    // a source playing and notes collected, and waits for JACK to make the connections.
    void Start(JackPeer& Sender, JackPeer& Listener)
    {
        // The peers' ports are MIDI devices the saved settings do not know.
        ScriptedUserInterface ui;
        ui.ExpectMessage("System sound devices have changed", mrOk);
        Attach(&ui);
        ASSERT_NE(Midi(), nullptr);
        Select(Midi()->InputDevices(), Sender.PortName("out"));
        Select(Midi()->OutputDevices(), Listener.PortName("in"));
        destination_ = SEAddMidiDestination(&client_, Collect, &notes_);
        source_ = SEAddAudioSource(&client_, ConstantSource, nullptr); // 0.25 on the left
        jack_port_t* out = jack_port_by_name(Sender.Client(), Sender.PortName("out").c_str());
        ASSERT_TRUE(WaitFor([&] { return jack_port_connected(out) > 0; }));
    }
    void Stop()
    {
        SERemoveAudioSource(&client_, source_);
        SERemoveMidiDestination(&client_, destination_);
    }
    static void Select(TSPDEvices* list, const std::string& name)
    {
        for (int32_t i = 0; i < list->Count(); ++i)
            if (list->Device(i)->GetName() == name) list->Device(i)->SetSelected(true);
    }
    static bool Connected(jack_client_t* Client, const std::string& A, const std::string& B)
    {
        jack_port_t* a = jack_port_by_name(Client, A.c_str());
        return a && jack_port_connected_to(a, B.c_str());
    }

    Notes notes_;
    int32_t destination_ = 0, source_ = 0;
};

TEST_F(JackOneClientTest, AudioAndMidiSitOnOneClientWhoseMidiPortsOutliveOutputRestarts)
{
    // Sender and keyboard play into the engine, the listener hears it: no loop in the graph.
    JackPeer sender("sender"), keyboard("keyboard"), listener("listener");
    sender.AddMidiOut("out");
    keyboard.AddMidiOut("out");
    listener.AddAudioIn("l");
    listener.AddMidiIn("in");
    ASSERT_TRUE(sender.Activate() && keyboard.Activate() && listener.Activate());

    ASSERT_NO_FATAL_FAILURE(Start(sender, listener));
    ASSERT_NE(Driver(), nullptr);
    const std::string name = Driver()->ClientName();
    EXPECT_EQ(name, engine::kJackClientName);
    jack_client_t* peer = sender.Client();
    // One client of ours on the server, with the audio ports and one MIDI port each way.
    std::vector<std::string> midiIn, midiOut;
    bool audioOut = false;
    for (const auto& [port, midi] : ServerPorts(peer)) {
        const std::string client = port.substr(0, port.find(':'));
        if (client.rfind("tolvane", 0) != 0) continue;
        EXPECT_EQ(client, name) << port;
        jack_port_t* p = jack_port_by_name(peer, port.c_str());
        const bool input = jack_port_flags(p) & JackPortIsInput;
        if (midi) (input ? midiIn : midiOut).push_back(port);
        audioOut |= !midi && port == name + ":out_1";
    }
    EXPECT_TRUE(audioOut);
    ASSERT_EQ(midiIn.size(), 1u);
    ASSERT_EQ(midiOut.size(), 1u);
    EXPECT_TRUE(Connected(peer, sender.PortName("out"), midiIn[0]));
    EXPECT_TRUE(Connected(peer, midiOut[0], listener.PortName("in")));
    // A connection the user made in a patchbay.
    ASSERT_TRUE(keyboard.Connect(keyboard.PortName("out"), midiIn[0]));
    ASSERT_TRUE(listener.Connect(name + ":out_1", listener.PortName("l")));

    for (int restart = 0; restart < 2; ++restart) {
        SCOPED_TRACE(restart);
        if (restart == 1) {
            // As at every change of the callback lists: the output restarts and reopens its audio ports.
            ASSERT_TRUE(SEBeginUpdate(&client_) && SEEndUpdate(&client_));
            ASSERT_TRUE(listener.Connect(name + ":out_1", listener.PortName("l")));
        }
        EXPECT_TRUE(Connected(peer, sender.PortName("out"), midiIn[0]));
        EXPECT_TRUE(Connected(peer, keyboard.PortName("out"), midiIn[0]));
        EXPECT_TRUE(Connected(peer, midiOut[0], listener.PortName("in")));
        const uint8_t key = uint8_t(60 + restart);
        sender.SendMidi({0x90, key, 100});
        keyboard.SendMidi({0x90, uint8_t(key + 12), 100});
        EXPECT_TRUE(WaitFor([&] { return notes_.Count(NoteOn(key)) == 1 && notes_.Count(NoteOn(key + 12)) == 1; }));
        const std::size_t heard = listener.ReceivedMidi().size();
        TSPMidiOutMessage off{0, 0, 0x80u | uint32_t(key) << 8};
        client_.MidiOut(&off);
        EXPECT_TRUE(WaitFor([&] { return listener.ReceivedMidi().size() == heard + 1; }));
        EXPECT_TRUE(WaitFor([&] { return listener.LastAudio(0) == 0.25f; }));
    }
    // Closed MIDI ports go quiet rather than away, and nothing repeats on them.
    EXPECT_EQ(listener.ReceivedMidi().size(), 2u);

    Stop();
}

std::atomic<int64_t> gCycles{0};
std::atomic<bool> gCounting{false};
thread_local bool tInScope = false;

// Opens a render scope around each process cycle while counting is on.
void CountCycle(bool Begin)
{
    if (Begin && gCounting.load()) {
        tlv_test::BeginRenderScope();
        tInScope = true;
        gCycles.fetch_add(1);
    } else if (!Begin && tInScope) {
        tlv_test::EndRenderScope();
        tInScope = false;
    }
}

TEST_F(JackOneClientTest, TheProcessCycleAllocatesNothing)
{
    JackPeer sender("sender"), listener("listener");
    sender.AddMidiOut("out");
    listener.AddMidiIn("in");
    ASSERT_TRUE(sender.Activate() && listener.Activate());
    ASSERT_NO_FATAL_FAILURE(Start(sender, listener));

    gCycles = 0;
    gCounting = true;
    engine::SharedJackClient::CycleProbe = CountCycle;
    struct ProbeOff {
        ~ProbeOff()
        {
            // The cycle under way (a period is about 5 ms) closes its scope before the probe goes.
            gCounting = false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            engine::SharedJackClient::CycleProbe = nullptr;
        }
    } off;
    const std::size_t before = tlv_test::AllocationsInRenderScopes();
    for (uint8_t key = 60; key < 64; ++key) {
        sender.SendMidi({0x90, key, 100});
        ASSERT_TRUE(WaitFor([&] { return notes_.Count(NoteOn(key)) == 1; }));
        TSPMidiOutMessage on{0, 0, NoteOn(key)};
        client_.MidiOut(&on);
    }
    ASSERT_TRUE(WaitFor([&] { return listener.ReceivedMidi().size() == 4; }));
    const int64_t cycles = gCycles;
    ASSERT_TRUE(WaitFor([&] { return gCycles > cycles + 2; }));
    EXPECT_EQ(tlv_test::AllocationsInRenderScopes(), before);

    Stop();
}

// A JACK program killed while libjack opened its metadata store leaves a lock in it that every
// later open waits on for good, while the server runs on. The studio gives up on JACK after one
// deadline, says why, and plays on.
class JackUnansweredTest : public tlv_test::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        TLV_NEED_TOOLS("jackd", "jack_lsp", "strace");
    }
    void TearDown() override
    {
        EngineTest::TearDown();
        engine::RegisterAudioDriver(kDriverJack, {});
    }
    // Body's code in a child with a private /dev/shm, a server running there and the store in
    // the state Spoil leaves; 10 and up: the set-up failed.
    int WithServerAndStore(const std::function<bool()>& Spoil, const std::function<int()>& Body)
    {
        const int code = InPrivateShm(
            [&] {
                JackServer server;
                if (!server.Ready()) return 10;
                if (!Spoil()) return 11;
                return Body();
            },
            std::chrono::seconds(90));
        if (code == 77) ADD_FAILURE() << "no private mount namespace (unshare)";
        return code;
    }
    static bool Took(std::chrono::steady_clock::time_point Since, std::chrono::milliseconds Least,
                     std::chrono::milliseconds Most)
    {
        const auto took = std::chrono::steady_clock::now() - Since;
        return took >= Least && took <= Most;
    }
};

TEST_F(JackUnansweredTest, AStuckStoreCostsOneDeadlineThenTheNullDevicePlaysAndTheMessageSaysWhy)
{
    using namespace std::chrono_literals;
    const int code = WithServerAndStore(tlv_test::JamJackStore, [&] {
        engine::RegisterJackAudioDriver();
        const auto first = std::chrono::steady_clock::now();
        if (engine::JackPresence() != engine::DriverPresence::NoDevices) return 1;
        if (!Took(first, engine::kJackOpenDeadline, engine::kJackOpenDeadline + 3s)) return 2;
        if (engine::JackUnanswered() != engine::kJackUnansweredText) return 3;
        // Nothing more waits on libjack in this run; a first start chooses ALSA.
        const auto again = std::chrono::steady_clock::now();
        if (engine::OpenJackMidiBackend() || engine::SharedJackClient::Acquire() || engine::OpenJackClient("x"))
            return 4;
        if (engine::JackPresence() == engine::DriverPresence::Ready) return 4;
        if (!Took(again, 0ms, 500ms)) return 5;
        if (engine::FirstDriverIndex() != kDriverDefaultSound) return 6;
        // JACK as the musician chose it earlier: the start says why it failed, the null device plays.
        WriteSetting("AUDIO", "DRIVERINDEX", kDriverJack);
        ScriptedUserInterface ui;
        ui.ExpectMessage(engine::kJackUnansweredText, mrOk);
        Attach(&ui);
        gSourceCalls = 0;
        const int32_t source = SEAddAudioSource(&client_, ConstantSource, nullptr);
        if (!WaitFor([] { return gSourceCalls > 20; })) return 7;
        if (!WaitFor([&] { return ui.AllAnswered(); })) return 8;
        SERemoveAudioSource(&client_, source);
        return 0;
    });
    EXPECT_EQ(code, 0);
}

// A store left half made holds libjack's open about 18 s, after which it opens: the client that
// comes back after the deadline belongs to nobody and is closed, and nothing tries JACK again.
TEST_F(JackUnansweredTest, AClientThatComesBackLateIsClosed)
{
    using namespace std::chrono_literals;
    const auto halfMade = [] {
        const std::string store = "/dev/shm/jack_db-" + std::to_string(geteuid());
        std::error_code e;
        for (const char* region : {"/__db.001", "/__db.002", "/__db.003"})
            std::filesystem::remove(store + region, e);
        tlv_test::WriteFileText(store + "/__db.001", "");
        return !tlv_test::JackStoreOpens(1s);
    };
    const int code = WithServerAndStore(halfMade, [&] {
        std::vector<std::string> log;
        plat::SetLogSink([&](const std::string& line) { log.push_back(line); });
        const auto seen = [&](const std::string& text) {
            plat::DrainLog();
            return std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.find(text) != l.npos; });
        };
        if (engine::OpenJackClient("late")) return 1;
        if (!seen(engine::kJackUnansweredText)) return 2;
        if (!WaitFor([&] { return seen("JACK answered an open given up on"); }, 60s)) return 3;
        // The open fails late instead in a process whose libjack served clients of other
        // servers before (the earlier tests' state is copied into this child).
        if (!seen("its client was closed") && !seen("it failed")) return 5;
        plat::SetLogSink({});
        return engine::OpenJackClient("after") ? 4 : 0;
    });
    EXPECT_EQ(code, 0);
}

} // namespace
