// More effect cards over the same 10 s of stereo noise (items are frames), each beside its sox
// peer where sox has one: the reverbs beside "reverb" (in the other file), AmpMod beside
// "tremolo", Distortion beside "overdrive"; PRCRev beside Debian's libstk PRCRev (two, one per
// channel, as the card runs).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "cards/effects/effect_family.h"
#include "dsp/rate_info.h"
#include "noise.h"
#include "plugins/dsp_plugin_x.h"
#include "sox_bench.h"

#ifdef TLV_HAVE_STK
#include <stk/PRCRev.h>
#endif

namespace {

// Times reverb, modulation and distortion cards at their default parameters, with library and sox
// peers fed from the same noise. TenSeconds supplies the interleaved samples, CardOverBuffer
// pushes them through a card in blocks, and the peers read the same buffer. The constant counts
// frames, not seconds or floats: 440000 frames are 880000 floats, or 10000 whole blocks.
constexpr size_t kSeconds10 = 44 * 10000;

const std::vector<float>& TenSeconds()
{
    static const std::vector<float> v = tlv_test::UniformNoise(2 * kSeconds10, 0.5f, 2);
    return v;
}

void CardOverBuffer(benchmark::State& state, TDSPPLuginX** (*Make)())
{
    // Static, so it outlives every card that is given it through SetInfo.
    static TDSPRateInfo rate = MakeRateInfo(44100, 44);
    // Make returns a pointer to the card pointer; the card itself is owned here and freed on
    // return.
    std::unique_ptr<TDSPPLuginX> card(*Make());
    card->SetInfo(rate);
    card->Initialize();
    card->ApplyAllParameters(false);
    const std::vector<float>& in = TenSeconds();
    for (auto _ : state)
        for (size_t b = 0; b < in.size(); b += 88) {
            std::copy_n(in.data() + b, 88, card->InputBlock(0));
            card->Process();
            benchmark::DoNotOptimize(card->OutputBlock(0)[0]);
        }
    state.SetItemsProcessed(state.iterations() * int64_t(kSeconds10));
}

void SoxPeer(benchmark::State& state, std::vector<std::string> Effect)
{
    tlv_test::SoxBenchmark(state, TenSeconds(), 2, Effect);
}

// One iteration is one pass over the whole buffer, so each card's time covers 10000 blocks.
#define TLV_CARD_BENCH(Name, Make)                                                                                     \
    BENCHMARK_CAPTURE(CardOverBuffer, Name, Make)->Iterations(1)->Unit(benchmark::kMillisecond)
TLV_CARD_BENCH(Reverb, efx::ReverbRizudUdivMain);
TLV_CARD_BENCH(Reverb2, efx::Reverb2RizudUdivMain);
TLV_CARD_BENCH(QVReverb, efx::QVReverbRizudUdivMain);
TLV_CARD_BENCH(XVerb, efx::XVerbRizudUdivMain);
TLV_CARD_BENCH(PRCRev, efx::PRCRevRizudUdivMain);
TLV_CARD_BENCH(AmpMod, efx::AmpModRizudUdivMain);
TLV_CARD_BENCH(Distortion, efx::DistortionRizudUdivMain);
#ifdef TLV_HAVE_STK
void LibraryPRCRev(benchmark::State& state)
{
    // The sample rate must be set before the reverbs are constructed, because their delay lengths
    // are worked out from it in the constructor.
    stk::Stk::setSampleRate(44100.0);
    stk::PRCRev left(2.0), right(2.0);
    const std::vector<float>& in = TenSeconds();
    for (auto _ : state) {
        float sum = 0;
        // Steps by one frame: even indices feed the left reverb, odd ones the right. Summing both
        // outputs keeps every tick's result in use.
        for (size_t i = 0; i < in.size(); i += 2)
            sum += float(left.tick(in[i])) + float(right.tick(in[i + 1]));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kSeconds10));
}
BENCHMARK(LibraryPRCRev)->Iterations(1)->Unit(benchmark::kMillisecond);
#endif
// Tremolo at 3.64 Hz and 100 percent depth.
BENCHMARK_CAPTURE(SoxPeer, tremolo, std::vector<std::string>{"tremolo", "3.64", "100"})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SoxPeer, overdrive, std::vector<std::string>{"overdrive"})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
