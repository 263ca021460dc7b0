// Dragonfly Hall per 1 ms block through the host card against a bare processReplacing call
// (the host's overhead), and queueing and flushing 64 MIDI events.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <vector>

#include "plugins/vst_host_card.h"

namespace {

constexpr const char* kHall = "/usr/lib/lxvst/DragonflyHallReverb-vst.so";

// The whole path through the card, to be read against BareProcessReplacing, which runs the same
// plugin for one block without the card around it.
void CardBlock(benchmark::State& state)
{
    if (!std::filesystem::exists(kHall)) return state.SkipWithError("Dragonfly Hall is not installed");
    TVSTPluginMaster card;
    card.OpenFile(kHall);
    card.Initialize();
    // Loading can fail although the file exists, so this is tested before the loop.
    if (!card.Host->Loaded) return state.SkipWithError("Dragonfly Hall did not load");
    for (auto _ : state)
        benchmark::DoNotOptimize(card.ProcessBlock());
}
BENCHMARK(CardBlock);

void BareProcessReplacing(benchmark::State& state)
{
    if (!std::filesystem::exists(kHall)) return state.SkipWithError("Dragonfly Hall is not installed");
    TVSTPlugin host;
    host.LoadPlugin(kHall);
    if (!host.Loaded) return state.SkipWithError("Dragonfly Hall did not load");
    AEffect* e = host.Effect;
    const int32_t frames = DefaultRateInfo.SamplesPerMs;
    // VST 2 expects processing to be announced before the first processReplacing call and ended
    // after the last, so the pair encloses the loop.
    e->dispatcher(e, effStartProcess, 0, 0, nullptr, 0);
    // Calls the plugin's function pointer directly on the host's own buffers; the casts only fit
    // them to the VST signature. Nothing refills the inputs between calls.
    for (auto _ : state)
        e->processReplacing(e, const_cast<float**>(host.Inputs()), const_cast<float**>(host.Outputs()), frames);
    e->dispatcher(e, effStopProcess, 0, 0, nullptr, 0);
}
BENCHMARK(BareProcessReplacing);

void QueueAndFlush64(benchmark::State& state)
{
    constexpr const char* kKars = "/usr/lib/vst/Kars-vst.so";
    if (!std::filesystem::exists(kKars)) return state.SkipWithError("Kars is not installed");
    TVSTPlugin host;
    host.LoadPlugin(kKars);
    if (!host.Loaded) return state.SkipWithError("Kars did not load");
    for (auto _ : state) {
        // 32 note-ons, each queued after its note-off: 64 events.
        for (int i = 0; i < 32; ++i)
            host.QueueMidi(0x90, uint8_t(36 + i), 100);
        // Flushing in each iteration empties the queue, so that each pass starts afresh and
        // handles the same 64 events. No audio is processed here, so the figure is for MIDI
        // handling alone.
        host.FlushMidi();
    }
}
BENCHMARK(QueueAndFlush64);

} // namespace
