// Sampler2 and WaveSynth holding 16 notes of a looped sine bank, one 1 ms block per iteration
// through the whole subtractive engine (envelopes, filters, FX rack). The counter "block share"
// is the part of the block's real time the render takes (the aim is below 5 %).

#include <benchmark/benchmark.h>

#include <memory>

#include "sampler/sampler.h"
#include "sampler/sampler_family.h"
#include "sampler/sampler_osc_cards.h"
#include "../sampler/sine_bank.h"

namespace {

void OscCardVoices(benchmark::State& state)
{
    const int voices = 16;
    TSampler sampler;
    tlv_test::AddSineBank(sampler);
    std::unique_ptr<TSCSamplerCard2Base> card(dynamic_cast<TSCSamplerCard2Base*>(
        *(state.range(0) == 0 ? smp::Sampler2RizudUdivMain() : smp::WaveSynthRizudUdivMain())));
    card->Sampler = &sampler;
    card->Initialize();
    card->SetParameter(14, float(voices)); // "Voices"
    card->SetParameter(smp::kOcBank, 3);
    card->ProcessBlock();
    for (int k = 0; k < voices; ++k)
        card->ReceiveMidi({144, int16_t(48 + k), 100, 0});
    for (auto _ : state)
        card->ProcessBlock();
    const double blockSeconds = double(card->Frames()) / double(card->Info->SampleRate);
    state.SetItemsProcessed(int64_t(state.iterations()) * voices);
    state.counters["sounding"] = double(card->SoundingCount);
    state.counters["block share"] =
        benchmark::Counter(blockSeconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
// 0 Sampler2, 1 WaveSynth.
BENCHMARK(OscCardVoices)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
