// Live MIDI from a JACK MIDI input to the first output frame, on a JACK dummy server at 48 kHz:
// a probe client writes each note-on at its own frame offset and records the engine's output;
// the live route takes the note in the audio's own cycle and the rack plays it at its frame on an
// RX451 card (the cases without a suffix), a ZRP synth ("zrp") or a card that moves its whole
// output to the note's frame ("whole"), as in the studio. The window thread's recorder is there too, and the window
// thread never pumps while the notes play, as under a modal dialog's blocked caller or a long
// repaint.
// Counters: the median, the spread (latest less earliest) and the maximum from the sent frame to
// the note's start (its first sounding frame less the card's own onset), in ms, the onset in
// frames, and the notes that never sounded. "idle": nothing else plays;
// "busy": a dense General MIDI song plays on a sampler card beside the RX451 (its output
// connection turned down, so that only the live note is heard) and four threads keep the cores
// they get busy; "dialog": a modal dialog became the active window after the rack, so the route
// keeps the rack's card. Aim: every note at most one period after the frame it was sent at,
// under 0.1 ms spread, none dropped.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>
#include <vector>

#include <jack/midiport.h>

#include "jack_server.h"
#include "test_files.h"
#include "../sampler/fluidsynth_timing.h"
#include "app/midi_routing.h"
#include "app/project.h"
#include "app/startup.h"
#include "foundation/folders.h"
#include "platform/ini_file.h"
#include "rack/synth.h"
#include "playback/transport.h"
#include "rack/midi_conversion.h"
#include "song/midi_song_file.h"
#include "song/sequencer.h"
#include "soundengine/callback_lists.h"
#include "soundengine/engine_client_calls.h"
#include "soundengine/engine_settings.h"
#include "soundengine/jack_audio_driver.h"
#include "soundengine/jack_midi_backend.h"
#include "soundengine/live_midi_clock.h"
#include "soundengine/midi_driver.h"
#include "soundengine/recorders.h"
#include "synthengine/fx_rack.h"
#include "synthengine/master_card.h"

namespace {

using namespace std::chrono_literals;

constexpr int kNotes = 60;
// Heard: above the level under which a card counts its block as silent.
constexpr float kHeard = synth::kSoundLevel;
constexpr char kCard[] = "SPRX451_VER1XYZ.DLL";
constexpr char kZrpCard[] = "ZRPSYNTH1LIB.DLL";
constexpr char kWholeOutputCard[] = "ZRPMONOSYNTH1LIB.DLL";

enum class Mode { Idle, Busy, Dialog };

void WireToMaster(TSynth& Rack, TDSPPLuginX& Card)
{
    if (!Card.HasOutputConnectionTo(Rack.Master, 0, 0, false)) {
        Card.AddOutputConnection(0, 0, Rack.Master->GetHandle(), 1.0f, false);
        Rack.Master->AddInputConnection(0, 0, Card.GetHandle(), 1.0f, false);
    }
    Rack.MarkRoutingChanged();
}

// Sends one note-on at a chosen offset of its next cycle and finds its first sounding frame. The
// keys and the ears are two clients, as a keyboard and speakers are: one client both ways would
// be a loop in the graph, which costs a period.
struct Probe {
    engine::JackClient client, ears;
    jack_port_t* out = nullptr;
    jack_port_t* in = nullptr;
    std::atomic<int32_t> sendOn{-1}; // offset of the note-on to send, or -1
    std::atomic<bool> sendOff{false};
    std::atomic<int64_t> sent{-1};
    std::atomic<int64_t> first{-1};
    std::atomic<int64_t> lastLoud{0};
    std::atomic<int64_t> now{0};

    static int Process(jack_nframes_t Frames, void* Arg)
    {
        auto* p = static_cast<Probe*>(Arg);
        const jack_nframes_t cycle = jack_last_frame_time(p->client.get());
        void* midi = jack_port_get_buffer(p->out, Frames);
        jack_midi_clear_buffer(midi);
        if (const int32_t offset = p->sendOn.exchange(-1); offset >= 0) {
            const jack_midi_data_t note[] = {0x90, 60, 100};
            jack_midi_event_write(midi, jack_nframes_t(offset), note, 3);
            p->first = -1;
            p->sent = int64_t(cycle) + offset;
        }
        if (p->sendOff.exchange(false)) {
            const jack_midi_data_t note[] = {0x80, 60, 0};
            jack_midi_event_write(midi, 0, note, 3);
        }
        return 0;
    }

    static int Listen(jack_nframes_t Frames, void* Arg)
    {
        auto* p = static_cast<Probe*>(Arg);
        const jack_nframes_t cycle = jack_last_frame_time(p->ears.get());
        const auto* s = static_cast<const float*>(jack_port_get_buffer(p->in, Frames));
        for (jack_nframes_t i = 0; i < Frames; ++i)
            if (std::fabs(s[i]) > kHeard) {
                p->lastLoud = int64_t(cycle) + i;
                if (p->sent >= 0 && p->first < 0 && int64_t(cycle) + i >= p->sent) p->first = int64_t(cycle) + i;
            }
        p->now = int64_t(cycle) + Frames;
        return 0;
    }
};

// The engine on the server, a project whose rack holds the card wired to the master and
// selected, and the live route as the main window installs it.
struct Rig {
    tlv_test::JackServer server;
    std::string folder = std::filesystem::temp_directory_path() / ("tlv_live_midi_bench_" + server.Name());
    Probe probe;
    std::unique_ptr<TCustomMirelProject> project;
    std::unique_ptr<app::MidiRouter> router;
    std::unique_ptr<TKVEMidiRecorder> recorder, windowRecorder;
    bool ok = false;

    tlv_test::TempDir dir;

    Rig(int Period, Mode Kind, const char* Card) : server({"-p", std::to_string(Period)})
    {
        if (!server.Ready()) return;
        ConfigFolder = folder + "/";
        std::filesystem::create_directories(folder + "/CONFIG");
        plat::IniFile(engine::SoundEngineSettingsFile()).WriteInteger("AUDIO", "DRIVERINDEX", kDriverJack);
        engine::RegisterJackAudioDriver();
        engine::Hooks().MidiBackends = [] {
            engine::MidiBackendList list;
            if (auto jack = engine::OpenJackMidiBackend()) list.push_back(std::move(jack));
            return list;
        };
        engine::RegisterSystemMidiDriver();
        probe.client = engine::OpenJackClient("keys");
        if (!probe.client) return;
        probe.out = jack_port_register(probe.client.get(), "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        probe.ears = engine::OpenJackClient("ears");
        if (!probe.ears) return;
        probe.in = jack_port_register(probe.ears.get(), "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        jack_set_process_callback(probe.client.get(), Probe::Process, &probe);
        jack_set_process_callback(probe.ears.get(), Probe::Listen, &probe);
        if (jack_activate(probe.client.get()) != 0 || jack_activate(probe.ears.get()) != 0) return;
        if (AttachSoundEngine(&ApplicationEngineClient, [](TSoundEngineMessage*) { return 1; }) != 0) return;
        auto* midi = dynamic_cast<TSPMidiDriver*>(SoundEngine->MidiDriver());
        if (!midi) return;
        const std::string keys = std::string(jack_get_client_name(probe.client.get())) + ":out";
        for (int32_t i = 0; i < midi->InputDevices()->Count(); ++i)
            midi->InputDevices()->Device(i)->SetSelected(midi->InputDevices()->Device(i)->GetName() == keys);

        project = std::make_unique<TCustomMirelProject>(nullptr);
        TSynth& rack = *project->Synth();
        rack.NewRack();
        if (!rack.CreateCard(Card, 0, true, rack.NextFreeCardId(), 0)) return;
        TDSPPLuginX* card = rack.LastAdded->Card();
        WireToMaster(rack, *card);
        rack.SelectActiveCard(card->PortNumber);
        rack.RegisterAudioCallback();
        TSequencer& seq = *project->Sequencer();
        seq.ProjectSettings.SetByte(kPsMidiInMode, app::kMidiByWindow);
        router = std::make_unique<app::MidiRouter>(seq, *project->TrackMaster(), *project->Transport(),
                                                   *project->Clock(), &rack);
        router->ActiveWindow = [] { return app::ActiveWindowKind::Rack; };
        if (Kind == Mode::Busy && !PlayDenseSong(*project, card)) return;
        router->EnableLive();
        if (Kind == Mode::Dialog) {
            // As the main window publishes when a dialog comes to the front.
            router->ActiveWindow = [] { return app::ActiveWindowKind::Other; };
            router->PublishLive();
            if (router->Live()->Current().Targets.empty()) return;
        }
        recorder = std::make_unique<TKVEMidiRecorder>(&ApplicationEngineClient);
        recorder->SetDataProc(&app::LiveMidiRoute::RecorderEntry, router->Live());
        ok = recorder->Start();
        router->Live()->ListenInCycle(true);
        windowRecorder = std::make_unique<TKVEMidiRecorder>(&ApplicationEngineClient);
        windowRecorder->SetDeliverOnGuiThread(true);
        windowRecorder->SetDataProc(
            [](void* Data, void* Record) {
                const auto* m = static_cast<const TSPMidiInMessage*>(Record);
                static_cast<app::MidiRouter*>(Data)->Receive(m->Message, m->PortIndex);
            },
            router.get());
        router->Started = true;
        ok = ok && windowRecorder->Start();
        jack_port_t* port = jack_port_by_name(probe.client.get(), jack_port_name(probe.out));
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (ok && jack_port_connected(port) == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(10ms);
        ok = ok && jack_port_connected(port) > 0;
        // Output restarts with each change of the engine's lists, and its audio ports with it: the
        // probe listens once the set-up is done.
        auto* audio = dynamic_cast<TSPASIODriver*>(SoundEngine->AudioDriver());
        ok = ok && audio &&
             jack_connect(probe.ears.get(), (audio->ClientName() + ":out_1").c_str(), jack_port_name(probe.in)) == 0;
        // The output came up at the server's rate after the rack was made: the rack takes it as
        // the project does on the engine's audio-settings message, which no window pumps here.
        ok = ok && rack.UpdateSampleRate(0) && rack.Info->SampleRate == tlv_test::JackServer::kRate;
        // That update held the rack off, and the engine fades it back in: a note inside the fade
        // sounds quieter and crosses the threshold late on a card whose attack starts from
        // silence. The notes start once the output has played past it.
        ok = ok && PlayedPastFadeIn(Period);
    }
    ~Rig()
    {
        windowRecorder.reset();
        recorder.reset();
        router.reset();
        if (project) project->Synth()->UnregisterAudioCallback();
        project.reset();
        if (ApplicationEngineClient.Engine) DetachSoundEngine(&ApplicationEngineClient);
        probe.client.reset();
        probe.ears.reset();
        engine::Hooks().CreateMidiDriver = nullptr;
        engine::Hooks().MidiBackends = nullptr;
        engine::RegisterAudioDriver(kDriverJack, {});
        std::filesystem::remove_all(folder);
    }

    // The song imported and converted to a card as "Import MIDI..." leaves it, playing, its card's
    // sound kept out of the mix.
    bool PlayDenseSong(TCustomMirelProject& Project, TDSPPLuginX* Live)
    {
        if (!std::filesystem::exists(bench_sampler::kTimGM6mb)) return false;
        const std::string midi = dir.File("dense.mid");
        if (tlv_test::RunProgram({tlv_test::kSystemPython, tlv_test::SourcePath("tests/sampler/gm_phrase.py"), "dense",
                                  midi, "600"}) != 0)
            return false;
        TSequencer& seq = *Project.Sequencer();
        std::string error;
        if (!song::ImportMidiFile(seq, midi, error)) return false;
        song::MidiConvertOptions options;
        options.BankFile = bench_sampler::kTimGM6mb;
        rack::ConvertMidiTracks(seq, options);
        TSynth& rack = *Project.Synth();
        for (int32_t i = 0; i < rack.Cards.Count(); ++i) {
            TDSPPLuginX* c = rack.Cards.CardAt(i);
            if (!c || c == Live || c == rack.Master) continue;
            if (TConnectionRecord* r = c->FindOutputConnection(0, 0, false, 0)) r->Gain = 0;
            if (TConnectionRecord* r = rack.Master->FindInputConnection(0, 0, false, c->PortNumber)) r->Gain = 0;
        }
        rack.MarkRoutingChanged();
        rack.SelectActiveCard(Live->PortNumber);
        return Project.Transport()->Play() && seq.Playing;
    }

    bool PlayedPastFadeIn(int Period)
    {
        const int64_t from = probe.now;
        const auto deadline = std::chrono::steady_clock::now() + 2s;
        while (probe.now - from <= TSPAudioSources::kFadeFrames + 2 * Period) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    // Waits for the output to have been silent for a while.
    bool Quiet()
    {
        const auto deadline = std::chrono::steady_clock::now() + 3s;
        while (std::chrono::steady_clock::now() < deadline) {
            if (probe.now - probe.lastLoud > 2400) return true;
            std::this_thread::sleep_for(2ms);
        }
        return false;
    }
};

// The card's own onset: frames from a note's frame to its first frame over the threshold, of the
// note handed to a fresh card at a block's start, offline at the server's rate. The attacks of
// some cards start from silence and take frames to be heard; the counters take it off each note,
// so that they tell where the note starts, the same way for every card. -1: it never sounds.
int32_t OwnOnset(const char* Card)
{
    TSynth rack;
    rack.ApplySampleRate(tlv_test::JackServer::kRate, tlv_test::JackServer::kRate);
    rack.NewRack();
    if (!rack.CreateCard(Card, 0, true, rack.NextFreeCardId(), 0)) return -1;
    TDSPPLuginX* card = rack.LastAdded->Card();
    WireToMaster(rack, *card);
    const int32_t block = tlv_test::JackServer::kRate / 1000;
    engine::BeginRenderRequest(engine::kNoFrame);
    engine::BeginRenderBlock(0, block);
    std::vector<float> out(std::size_t(2 * block));
    rack.RenderBlock(out.data(), 2 * block); // the first block may set up
    card->ReceiveConnectedMidiAt({144, 60, 100, 0}, 0);
    for (int32_t b = 0; b < 100; ++b) {
        rack.RenderBlock(out.data(), 2 * block);
        for (int32_t i = 0; i < block; ++i)
            if (std::fabs(out[std::size_t(2 * i)]) > kHeard) return b * block + i;
    }
    return -1;
}

void LiveMidiLatency(benchmark::State& State, int Period, Mode Kind, const char* Card = kCard)
{
    const bool Busy = Kind == Mode::Busy;
    const int32_t onset = OwnOnset(Card);
    if (onset < 0) return State.SkipWithError("the card does not sound a bare note");
    Rig rig(Period, Kind, Card);
    if (!rig.ok) return State.SkipWithError("no JACK server, or the engine did not come up on it");
    std::atomic<bool> stop{false};
    std::vector<std::thread> load;
    if (Busy)
        for (int i = 0; i < 4; ++i)
            load.emplace_back([&] {
                volatile double x = 1;
                while (!stop.load(std::memory_order_relaxed))
                    x = x * 1.0000001 + 1e-9;
            });
    std::vector<double> ms;
    int dropped = 0;
    for (auto _ : State) {
        ms.clear();
        dropped = 0;
        if (!rig.Quiet()) return State.SkipWithError("the card does not go quiet");
        for (int n = 0; n < kNotes; ++n) {
            rig.probe.sent = -1;
            rig.probe.first = -1;
            rig.probe.sendOn = (n * 37) % Period;
            const auto deadline = std::chrono::steady_clock::now() + 500ms;
            while (rig.probe.first < 0 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(200us);
            if (rig.probe.first < 0)
                ++dropped;
            else
                ms.push_back(double(rig.probe.first - onset - rig.probe.sent) * 1000.0 / tlv_test::JackServer::kRate);
            rig.probe.sendOff = true;
            rig.Quiet();
        }
    }
    stop = true;
    for (std::thread& t : load)
        t.join();
    if (ms.empty()) return State.SkipWithError("no note sounded");
    std::sort(ms.begin(), ms.end());
    State.counters["period_ms"] = Period * 1000.0 / tlv_test::JackServer::kRate;
    State.counters["median_ms"] = ms[ms.size() / 2];
    State.counters["spread_ms"] = ms.back() - ms.front();
    State.counters["max_ms"] = ms.back();
    State.counters["dropped"] = dropped;
    State.counters["onset_frames"] = onset;
    if (Busy) State.counters["song_playing"] = rig.project->Sequencer()->Playing ? 1 : 0;
}

BENCHMARK_CAPTURE(LiveMidiLatency, p128_idle, 128, Mode::Idle)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LiveMidiLatency, p128_busy, 128, Mode::Busy)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LiveMidiLatency, p128_dialog, 128, Mode::Dialog)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LiveMidiLatency, p64_idle, 64, Mode::Idle)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LiveMidiLatency, p64_busy, 64, Mode::Busy)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LiveMidiLatency, p64_dialog, 64, Mode::Dialog)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LiveMidiLatency, p128_idle_zrp, 128, Mode::Idle, kZrpCard)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LiveMidiLatency, p64_idle_zrp, 64, Mode::Idle, kZrpCard)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LiveMidiLatency, p128_idle_whole, 128, Mode::Idle, kWholeOutputCard)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LiveMidiLatency, p64_idle_whole, 64, Mode::Idle, kWholeOutputCard)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
