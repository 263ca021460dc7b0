// Per-sample cost (items/s) of one voice of each FM instrument at 44.1 kHz, rendered by blocks
// as the card layer does, beside Debian's libstk class of the same name in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "cards/physical/fm_models.h"
#include "dsp/rate_info.h"
#include "dsp/wave_tables.h"
#include "test_files.h"

#ifdef TLV_HAVE_STK
#include <stk/BeeThree.h>
#include <stk/FMVoices.h>
#include <stk/HevyMetl.h>
#include <stk/PercFlut.h>
#include <stk/Rhodey.h>
#include <stk/TubeBell.h>
#include <stk/Wurley.h>
#endif

namespace {

constexpr int32_t kRate = 44100;
constexpr int32_t kBlock = 44;
// A second of sound per iteration, the note restarted each time so the envelopes keep moving.
constexpr int32_t kBlocks = kRate / kBlock;

template <class Model> void BM_Ours(benchmark::State& State)
{
    TDSPRateInfo record = MakeRateInfo(kRate, kBlock);
    Model m;
    m.SetBuffered(true);
    m.FollowSharedInfo();
    m.SetInfo(record);
    m.ControlChange(1, 20.0f); // a little vibrato, so BeeThree retunes too
    for (auto _ : State) {
        m.NoteOn(220.0f, 0.8f);
        float y = 0.0f;
        for (int32_t b = 0; b < kBlocks; ++b) {
            m.ProcessBlock();
            y += m.OutputBlock[0];
        }
        benchmark::DoNotOptimize(y);
    }
    State.SetItemsProcessed(int64_t(State.iterations()) * kBlocks * kBlock);
}

BENCHMARK(BM_Ours<TDSPSTK_Rhodey>);
BENCHMARK(BM_Ours<TDSPSTK_Wurley>);
BENCHMARK(BM_Ours<TDSPSTK_TubeBell>);
BENCHMARK(BM_Ours<TDSPSTK_HevyMetl>);
BENCHMARK(BM_Ours<TDSPSTK_PercFlut>);
BENCHMARK(BM_Ours<TDSPSTK_BeeThree>);
BENCHMARK(BM_Ours<TDSPSTK_FMVoices>);

#ifdef TLV_HAVE_STK

// The library's operators read wave files; any waves serve for timing.
const std::string& RawWaves()
{
    static tlv_test::TempDir dir;
    static const bool written = [] {
        for (auto [name, type] : {std::pair{"sinewave.raw", 36}, std::pair{"fwavblnk.raw", 37}}) {
            int32_t n = 0;
            const float* t = GetWaveTable(type, n);
            std::vector<uint8_t> bytes;
            for (int32_t i = 0; i < n; ++i) {
                const auto v = uint16_t(int16_t(std::lround(std::clamp(t[i], -1.0f, 1.0f) * 32767.0f)));
                bytes.push_back(uint8_t(v >> 8));
                bytes.push_back(uint8_t(v & 0xff));
            }
            tlv_test::WriteFileBytes(dir.File(name), bytes);
        }
        return true;
    }();
    (void)written;
    return dir.Path();
}

template <class Instrument> void BM_Library(benchmark::State& State)
{
    stk::Stk::setSampleRate(kRate);
    stk::Stk::setRawwavePath(RawWaves());
    Instrument m;
    m.controlChange(1, 20.0);
    std::vector<float> block(kBlock);
    for (auto _ : State) {
        m.noteOn(220.0, 0.8);
        float y = 0.0f;
        for (int32_t b = 0; b < kBlocks; ++b) {
            for (float& v : block)
                v = float(m.tick());
            y += block[0];
        }
        benchmark::DoNotOptimize(y);
    }
    State.SetItemsProcessed(int64_t(State.iterations()) * kBlocks * kBlock);
}

BENCHMARK(BM_Library<stk::Rhodey>);
BENCHMARK(BM_Library<stk::Wurley>);
BENCHMARK(BM_Library<stk::TubeBell>);
BENCHMARK(BM_Library<stk::HevyMetl>);
BENCHMARK(BM_Library<stk::PercFlut>);
BENCHMARK(BM_Library<stk::BeeThree>);
BENCHMARK(BM_Library<stk::FMVoices>);

#endif

} // namespace
