// The multi-source oscillator's table readers at 44.1 kHz beside a plain table oscillator of
// the DSP layer (items are samples): the 256-entry plain reader, the N-entry phase-modulated
// reader, the sync reader on a 256-entry table, and one reader block followed by every stage
// of this unit (four filters, the FFT filter, the distortion with its soft clip).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "cards/pam/pam_kernels.h"
#include "cards/pam/pam_osc.h"
#include "cards/pam/pam_stages.h"
#include "dsp/dsp_oscillator_node.h"
#include "dsp/fft.h"
#include "dsp/multi_filter.h"
#include "dsp/rate_info.h"
#include "dsp/wavetable_oscillators.h"

namespace {

using namespace pam;

constexpr int32_t kBlock = 44;
TDSPRateInfo Rate44 = MakeRateInfo(44100, kBlock);

// k holds raw pointers into this object's own buffers and detune arrays, so a Reader has to stay
// where it was built: a copy's k would still point at the source's members.
struct Reader {
    std::vector<float> table, fm = std::vector<float>(kBlock + 48), sync = std::vector<float>(kBlock + 48);
    std::vector<float> out = std::vector<float>(kBlock + 48, 0.0f);
    float detunePhase[2] = {}, detuneInc[2] = {0.011f, 0.013f};
    TKernelState k;
    float phase = 0.0f;

    explicit Reader(int32_t N) : table(static_cast<size_t>(N))
    {
        // N entries span exactly one cycle and the closing point is not stored: at N = 256 entry
        // 64 is 1, and an entry 256 would equal entry 0 again.
        for (int32_t i = 0; i < N; ++i)
            table[size_t(i)] = float(std::sin(2.0 * std::numbers::pi * i / N));
        for (int32_t i = 0; i < kBlock; ++i) {
            fm[size_t(i)] = 20.0f * std::sin(0.3f * float(i));
            // Ones at samples 0, 20 and 40, on the far side of the 0.5 threshold from the zeros
            // between them. The same buffer serves each block, so the ones lie 20, 20 and then 4
            // samples apart.
            sync[size_t(i)] = i % 20 == 0 ? 1.0f : 0.0f;
        }
        k.Table = table.data();
        k.Length = N;
        k.Samples = kBlock;
        k.FMInput = fm.data();
        k.SyncInput = sync.data();
        k.SynchDCThreshhold = 0.5f;
        for (int v = 0; v < 2; ++v) {
            k.DetunePhase[v] = &detunePhase[v];
            k.DetuneIncrement[v] = &detuneInc[v];
        }
    }
};

void ReaderBlock(benchmark::State& state, PAMKernel Kind, int32_t N)
{
    Reader r(N);
    // Looked up once before the loop, so the timing holds the kernel's call and not its selection.
    const TKernel kernel = KernelFunction(Kind);
    // Cycles per sample, about 0.00998, so a 44-sample block advances about 0.44 of a cycle.
    const float inc = 440.0f / 44100.0f;
    for (auto _ : state) {
        kernel(r.k, r.out.data(), r.phase, inc);
        benchmark::DoNotOptimize(r.out[0]);
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}

void ReadTable256(benchmark::State& state) { ReaderBlock(state, PAMKernel::ReadTable256, 256); }
// 600 is not a power of two, so an index into this table cannot be wrapped with a bit mask as one
// into 256 entries can.
void ReadPMNEntries(benchmark::State& state) { ReaderBlock(state, PAMKernel::ReadPM, 600); }
void ReadSync256Entries(benchmark::State& state) { ReaderBlock(state, PAMKernel::ReadSync, 256); }

// The peer: a table oscillator of the DSP layer, one block per iteration.
void PlainOscillator(benchmark::State& state)
{
    TDSPOscillator osc;
    osc.FollowSharedInfo();
    osc.SetInfo(Rate44);
    // Steps through the waveforms until one is played by a table oscillator with a 256-entry
    // table, the length ReadTable256 reads. The cast gives null for the other oscillator kinds,
    // and the break leaves the matching waveform selected.
    for (int32_t w = 0; w < 120; ++w) {
        osc.SetWaveform(float(w));
        auto* t = dynamic_cast<TDSPTableOscillator*>(osc.Oscillator);
        if (t && t->Table && t->TableLength == 256) break;
    }
    osc.SetAmplitude(1.0f);
    osc.SetFrequency(440.0f);
    std::vector<float> out(kBlock + 48, 0.0f);
    for (auto _ : state) {
        osc.ProcessInPlace(out.data());
        benchmark::DoNotOptimize(out[0]);
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}

void ReaderWithStages(benchmark::State& state)
{
    Reader r(256);
    std::unique_ptr<TDSPMultiFilter> filters[4];
    for (int f = 0; f < 4; ++f) {
        filters[f] = std::make_unique<TDSPMultiFilter>();
        filters[f]->FollowSharedInfo();
        // Types 1 to 4, one for each filter, so the row does not time a single filter type four
        // times.
        filters[f]->SetFilterType(float(1 + f));
        filters[f]->SetInfo(Rate44);
    }
    TVORNFFTFilter fft;
    fft.Settings->Enabled = true;
    fft.Settings->Size = 512;
    fft.SetChanged(true);
    TPAMClipCurve curve;
    SetClipCurve(curve, 0.5f, 0.0f, 0.8f);
    TFilterStageInput fin;
    fin.Envelope = 0.5f;
    fin.BaseCutoff = 2000.0f;
    fin.Q = 0.3f;
    fin.Bandwidth = 0.5f;
    TFFTStageInput ffin;
    ffin.FFTFilterEnabled = 1;
    TDistInput din;
    din.DistGain = 0.3f;
    din.DistDryWet = 0.8f;
    const TKernel kernel = KernelFunction(PAMKernel::ReadTable256);
    const TDistRoutine dist = SelectDistRoutine(2);
    const TPostClip clip = SelectPostClip(1);
    // One buffer passes through the whole chain in place, each stage working on what the one
    // before left: reader, four filters in series, FFT filter, distortion. The soft clip has no
    // call of its own here because dist receives it as an argument.
    for (auto _ : state) {
        float* b = r.out.data();
        kernel(r.k, b, r.phase, 440.0f / 44100.0f);
        for (auto& f : filters)
            StageFilter(f.get(), fin, b);
        StageFFTFilter(&fft, ffin, b, kBlock);
        dist(din, curve, clip, b, kBlock);
        benchmark::DoNotOptimize(b[0]);
    }
    // Counted in samples like the reader rows, so the time per item less that of ReadTable256 is
    // roughly what the stages add.
    state.SetItemsProcessed(state.iterations() * kBlock);
}

} // namespace

BENCHMARK(PlainOscillator);
BENCHMARK(ReadTable256);
BENCHMARK(ReadPMNEntries);
BENCHMARK(ReadSync256Entries);
BENCHMARK(ReaderWithStages);
