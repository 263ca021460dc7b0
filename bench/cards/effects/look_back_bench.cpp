// The look-back and multi-line delay cards over 10 s of stereo noise at 44.1 kHz beside their
// sox peers on the same buffer (items are frames): flanger, phaser, echos with three and four
// taps, a six-voice chorus and a three-tap one; EchoDelay also beside Debian's libstk Echo.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "cards/effects/effect_family.h"
#include "dsp/rate_info.h"
#include "noise.h"
#include "plugins/dsp_plugin_x.h"
#include "sox_bench.h"
#include "../../dsp/alternating_ratio.h"

#ifdef TLV_HAVE_STK
#include <stk/Echo.h>
#endif

namespace {

constexpr size_t kFrames = 44 * 10000;
TDSPRateInfo Rate44 = MakeRateInfo(44100, 44);

const std::vector<float>& Noise()
{
    static const std::vector<float> v = tlv_test::UniformNoise(2 * kFrames, 0.5f, 3);
    return v;
}

void CardBuffer(benchmark::State& state, TDSPPLuginX** (*Make)())
{
    TDSPPLuginX* card = *Make();
    card->SetInfo(Rate44);
    card->Initialize();
    card->ApplyAllParameters(false);
    const std::vector<float>& in = Noise();
    for (auto _ : state)
        for (size_t b = 0; b < in.size(); b += 88) {
            std::copy_n(in.data() + b, 88, card->InputBlock(0));
            card->ProducedSignal = true;
            card->Process();
            benchmark::DoNotOptimize(card->OutputBlock(0)[0]);
        }
    state.SetItemsProcessed(state.iterations() * int64_t(kFrames));
    delete card;
}

void Sox(benchmark::State& state, std::vector<std::string> Effect)
{
    tlv_test::SoxBenchmark(state, Noise(), 2, Effect);
}

#define CARD(Name, Make) BENCHMARK_CAPTURE(CardBuffer, Name, Make)->Iterations(1)->Unit(benchmark::kMillisecond)
#define SOX(Name, ...)                                                                                                 \
    BENCHMARK_CAPTURE(Sox, Name, std::vector<std::string>{__VA_ARGS__})                                                \
        ->UseManualTime()                                                                                              \
        ->Iterations(1)                                                                                                \
        ->Unit(benchmark::kMillisecond)

CARD(Flanger, efx::FlangerRizudUdivMain);
CARD(Flanger3, efx::Flanger3RizudUdivMain);
SOX(SoxFlanger, "flanger");
CARD(Phaser, efx::PhaserRizudUdivMain);
SOX(SoxPhaser, "phaser");
CARD(EchoDelay, efx::EchoDelayRizudUdivMain);
#ifdef TLV_HAVE_STK
// The card at 90 ms (its other defaults, filter off) and one library echo per channel at the same
// length and wet share, over the same hundred blocks in turns. The card's three lines per
// channel are its echo; the library's has one.
void BM_EchoDelayVsLibraryEcho(benchmark::State& State)
{
    TDSPPLuginX* card = *efx::EchoDelayRizudUdivMain();
    card->SetInfo(Rate44);
    card->Initialize();
    card->ApplyAllParameters(false);
    card->SetParameter(12, 0); // the length in milliseconds, not in ticks of a song's tempo
    card->SetParameter(13, 90);
    stk::Stk::setSampleRate(44100.0);
    stk::Echo left(44100), right(44100);
    for (stk::Echo* e : {&left, &right}) {
        e->setDelay(90 * 44100 / 1000);
        e->setEffectMix(0.65);
    }
    constexpr size_t kBlocks = 100;
    const std::vector<float>& in = Noise();
    const int32_t frames = card->Frames();
    tlv_bench::AlternatingRatio(
        State, int64_t(kBlocks) * frames,
        [&] {
            for (size_t b = 0; b < kBlocks; ++b) {
                std::copy_n(in.data() + b * 2 * size_t(frames), 2 * frames, card->InputBlock(0));
                card->Process();
            }
            benchmark::DoNotOptimize(card->OutputBlock(0)[0]);
        },
        [&] {
            float sum = 0.0f;
            for (size_t i = 0; i < kBlocks * size_t(frames); ++i)
                sum += float(left.tick(in[2 * i])) + float(right.tick(in[2 * i + 1]));
            benchmark::DoNotOptimize(sum);
        });
    delete card;
}
BENCHMARK(BM_EchoDelayVsLibraryEcho);
#endif
SOX(SoxEchos3, "echos", "0.8", "0.7", "100", "0.25", "200", "0.25", "400", "0.25");
CARD(MultiDelay, efx::MultiDelayRizudUdivMain);
SOX(SoxEchos4, "echos", "0.8", "0.7", "100", "0.25", "200", "0.25", "300", "0.25", "400", "0.25");
CARD(Chorus, efx::ChorusRizudUdivMain);
SOX(SoxChorus6, "chorus", "0.7", "0.9", "55", "0.4", "0.25", "2", "-t", "60", "0.3", "0.3", "1", "-s", "45", "0.3",
    "0.2", "1.5", "-t", "50", "0.3", "0.35", "2.5", "-s", "40", "0.3", "0.3", "1.2", "-t", "65", "0.3", "0.25", "1.8",
    "-s");
CARD(Chorus3, efx::Chorus3RizudUdivMain);
SOX(SoxChorus3, "chorus", "0.7", "0.9", "25", "0.4", "2.08", "0.5", "-s", "25", "0.4", "2.08", "0.5", "-s", "25", "0.4",
    "2.08", "0.5", "-s");

} // namespace
