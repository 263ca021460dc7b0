/*
 * Measures how long a signal takes through a JACK server and the sound engine: an audio impulse
 * sent out and fed back in, and a MIDI note from a second client. In both, Measure notes the time,
 * sets a flag that a sending callback consumes, and waits until the receiving callback stores its
 * arrival time. Flags and times are atomic because threads share them. Rig supplies the server and
 * the attached engine, and resets the process-wide hooks afterwards.
 */
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include <jack/midiport.h>

#include "jack_server.h"
#include "foundation/folders.h"
#include "platform/ini_file.h"
#include "soundengine/engine_client_calls.h"
#include "soundengine/engine_settings.h"
#include "soundengine/jack_audio_driver.h"
#include "soundengine/jack_midi_backend.h"
#include "soundengine/midi_driver.h"

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<bool> gImpulse{false};
// Steady-clock time of the latest arrival; 0 means nothing has come since Measure cleared it.
std::atomic<int64_t> gArrivedNs{0};

int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

void ImpulseSource(TSPCallbackArg* Arg)
{
    auto* req = static_cast<TSPAudioBlockRequest*>(Arg->Argument);
    // exchange clears the request as it reads it, so one trigger gives one impulse.
    if (gImpulse.exchange(false)) req->Buffer[0] = 1.0f;
}

void DetectInput(TSPCallbackArg* Arg)
{
    auto* block = static_cast<TSPAudioInputBlock*>(Arg->Argument);
    const auto* s = static_cast<const float*>(block->Buffer);
    // Looks at the first channel alone, the one the round trip connects. The time is that of
    // handling the block, not of the sample's place in it.
    for (int32_t i = 0; i < block->SampleCount; i += 2)
        if (s[i] > 0.5f) gArrivedNs = NowNs();
}

void DetectMidi(TSPCallbackArg*) { gArrivedNs = NowNs(); }

// A JACK server and an engine on it, with settings in a scratch folder.
struct Rig {
    // Declared first because folder uses the server's name. Members are destroyed after the
    // destructor's body, so the engine detaches while the server object still exists.
    tlv_test::JackServer server;
    std::string folder = std::filesystem::temp_directory_path() / ("tlv_jack_bench_" + server.Name());
    TSoundEngineClient client{};
    bool ok = false;

    explicit Rig(bool Audio)
    {
        if (!server.Ready()) return;
        ConfigFolder = folder + "/";
        std::filesystem::create_directories(folder + "/CONFIG");
        plat::IniFile ini(engine::SoundEngineSettingsFile());
        ini.WriteInteger("AUDIO", "DRIVERINDEX", Audio ? kDriverJack : kDriverDefaultSound);
        if (Audio) engine::RegisterJackAudioDriver();
        // The engine is offered the JACK backend or, if that does not open, an empty list.
        engine::Hooks().MidiBackends = [] {
            engine::MidiBackendList list;
            if (auto jack = engine::OpenJackMidiBackend()) list.push_back(std::move(jack));
            return list;
        };
        engine::RegisterSystemMidiDriver();
        ok = AttachSoundEngine(&client, [](TSoundEngineMessage*) { return 1; }) == 0;
    }
    ~Rig()
    {
        if (ok) DetachSoundEngine(&client);
        engine::Hooks().CreateMidiDriver = nullptr;
        engine::Hooks().MidiBackends = nullptr;
        engine::RegisterAudioDriver(kDriverJack, {});
        std::filesystem::remove_all(folder);
    }
};

template <class Trigger> void Measure(benchmark::State& state, Trigger&& trigger)
{
    for (auto _ : state) {
        gArrivedNs = 0;
        const int64_t start = NowNs();
        trigger();
        while (gArrivedNs == 0 && NowNs() - start < 1000000000)
            std::this_thread::yield();
        // SetIterationTime takes seconds: a start at 5000000 ns and an arrival at 9000000 ns give
        // 0.004, shown as 4 ms. The pause below is not part of it.
        state.SetIterationTime(double(gArrivedNs - start) * 1e-9);
        std::this_thread::sleep_for(std::chrono::milliseconds(12)); // let the impulse leave the rings
    }
}

// Engine output back into engine input through the server: rings plus the server's periods.
void BM_JackRoundTrip(benchmark::State& state)
{
    Rig rig(true);
    if (!rig.ok) return state.SkipWithError("no JACK server");
    const int32_t src = SEAddAudioSource(&rig.client, ImpulseSource, nullptr);
    const int32_t dst = SEAddAudioDestination(&rig.client, DetectInput, nullptr);
    auto* driver = dynamic_cast<TSPASIODriver*>(SoundEngine->AudioDriver());
    engine::JackClient patch = engine::OpenJackClient("patch");
    if (!driver || !patch) return state.SkipWithError("engine not on JACK");
    // JACK may change a requested client name to keep it unique, so the driver is asked for the
    // name before the ports are addressed.
    const std::string name = driver->ClientName();
    jack_connect(patch.get(), (name + ":out_1").c_str(), (name + ":in_1").c_str());
    Measure(state, [] { gImpulse = true; });
    SERemoveAudioDestination(&rig.client, dst);
    SERemoveAudioSource(&rig.client, src);
}
BENCHMARK(BM_JackRoundTrip)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

// A note from another JACK client to the engine's MIDI destination.
void BM_JackMidiInLatency(benchmark::State& state)
{
    struct Peer {
        engine::JackClient client;
        jack_port_t* port = nullptr;
        std::atomic<bool> send{false};
    } peer;
    Rig rig(false);
    peer.client = engine::OpenJackClient("keys");
    if (!rig.ok || !peer.client) return state.SkipWithError("no JACK server");
    peer.port = jack_port_register(peer.client.get(), "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    jack_set_process_callback(
        peer.client.get(),
        [](jack_nframes_t n, void* arg) {
            auto* p = static_cast<Peer*>(arg);
            void* buffer = jack_port_get_buffer(p->port, n);
            // JACK wants the buffer cleared in each cycle before events are written, so this runs
            // whether or not a note is due.
            jack_midi_clear_buffer(buffer);
            const jack_midi_data_t note[] = {0x90, 60, 100};
            if (p->send.exchange(false)) jack_midi_event_write(buffer, 0, note, 3);
            return 0;
        },
        &peer);
    // The port and the callback are set up first, since the callback may run as soon as the client
    // is active.
    jack_activate(peer.client.get());
    // The engine listed its devices before the peer came: restart to list the peer's port.
    SoundEngine->Restart();
    auto* driver = dynamic_cast<TSPMidiDriver*>(SoundEngine->MidiDriver());
    const std::string port = std::string(jack_get_client_name(peer.client.get())) + ":out";
    for (int32_t i = 0; driver && i < driver->InputDevices()->Count(); ++i)
        driver->InputDevices()->Device(i)->SetSelected(driver->InputDevices()->Device(i)->GetName() == port);
    const int32_t id = SEAddMidiDestination(&rig.client, DetectMidi, nullptr);
    Measure(state, [&] { peer.send = true; });
    SERemoveMidiDestination(&rig.client, id);
    // peer was declared before rig and would outlive its server, so the client is closed here,
    // while the server is up and the callback's data exists.
    peer.client.reset();
}
BENCHMARK(BM_JackMidiInLatency)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace
