// One voice of the instrument player rendering 1 ms blocks of one looped zone: mono at
// linear and cubic quality, and stereo (always linear).

#include <benchmark/benchmark.h>

#include <cmath>

#include "sampler/instrument_player.h"
#include "sampler/sampler.h"

namespace {

// The arguments are the read quality and the channel count. Bank, zone and voice are set up before
// the loop, so their cost stays out of the timing.
void InstrumentPlayerBlock(benchmark::State& state)
{
    constexpr int kFrames = 44100;
    const int channels = int(state.range(1));
    TSampler sampler;
    TSamplerBank* bank = sampler.Banks.NewBank(0, 0);
    TSBSample* s = bank->Samples.AddSample();
    s->AllocData(uint32_t(kFrames * channels));
    // k / channels is the frame, so both channels of a stereo frame get the same value: with two
    // channels, k = 6 and k = 7 both give frame 3.
    for (int k = 0; k < kFrames * channels; ++k)
        s->Values()[k] = int16_t(std::lround(12000.0 * std::sin(0.0628 * (k / channels))));
    // Counts values over all channels, 88200 for stereo; the loop points below are the same for
    // one channel and two.
    s->Header.Length = uint32_t(kFrames * channels);
    s->Header.Scale = 1.0f;
    s->Header.RootKey = 60;
    s->Header.LoopMode = 1;
    s->Header.LoopStart = 1000;
    s->Header.LoopEnd = kFrames - 100;
    s->Wave.Header.Channels = uint16_t(channels);
    s->Wave.Header.SampleRate = 44100;
    TSBInstrument* instrument = bank->Instruments.AddInstrument();
    TSBInstrumentZone* zone = instrument->AddZoneForSample(s);
    FillInstrumentZoneDefaults(zone->Params);
    zone->Params.Env2On = 0;
    TDSPSamplerInstr player;
    player.Sampler = &sampler;
    player.SetSampleRate(44100, -1);
    player.SetInterpolation(uint8_t(state.range(0)));
    player.PresetMode = 0;
    player.SetSource(0, 0, 0, -1);
    player.SetKey(64);
    player.SetVelocity(100);
    player.SetPitch(64.3f);
    player.StartNote();
    for (auto _ : state) {
        player.RenderBlock();
        benchmark::DoNotOptimize(player.WorkBuffer.data());
    }
    // Items are frames, so items per second divided by 44100 is how many such voices one core
    // renders in real time.
    state.SetItemsProcessed(state.iterations() * player.WorkFrames());
}
// (quality, channels): 2 linear, 3 cubic.
BENCHMARK(InstrumentPlayerBlock)->Args({2, 1})->Args({3, 1})->Args({2, 2});

} // namespace
