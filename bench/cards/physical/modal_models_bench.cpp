// Per-sample cost of the modal bar, the banded waveguide (17-mode preset, bowed), the 12 x 12
// mesh and the shakers, each beside Debian's libstk class of the same job. Items are samples;
// both sides render with denormals off, as the audio callback does, and are struck again every
// few thousand samples so they keep sounding.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "cards/physical/banded_wg.h"
#include "cards/physical/mesh2d.h"
#include "cards/physical/modal_models.h"
#include "cards/physical/shakers.h"
#include "platform/fpu_state.h"
#include "test_files.h"

#ifdef TLV_HAVE_STK
#include <stk/BandedWG.h>
#include <stk/Mesh2D.h>
#include <stk/ModalBar.h>
#include <stk/Shakers.h>
#endif

namespace {

constexpr int32_t kRate = 44100;
constexpr int32_t kBlock = 64;
constexpr int32_t kRestrike = 4096;
// Kind 0 (note 32) of the shakers; the library takes its kind from the note the same way.
constexpr float kShakerHz = 51.91f;

template <class Model> struct Ours {
    Ours() : Record(MakeRateInfo(kRate, kBlock))
    {
        M.SetBuffered(true);
        M.FollowSharedInfo();
        M.SetInfo(Record);
    }
    TDSPRateInfo Record;
    Model M;
};

template <class Model> void RunOurs(benchmark::State& State, Model& M, float Hz)
{
    plat::DenormalsOffGuard denormals;
    int32_t sinceStrike = 0;
    M.NoteOn(Hz, 0.9f);
    for (auto _ : State) {
        M.ProcessBlock();
        benchmark::DoNotOptimize(M.OutputBlock[kBlock - 1]);
        if ((sinceStrike += kBlock) >= kRestrike) {
            M.NoteOn(Hz, 0.9f);
            sinceStrike = 0;
        }
    }
    State.SetItemsProcessed(int64_t(State.iterations()) * kBlock);
}

void BM_ModalBar(benchmark::State& State)
{
    Ours<TDSPSTK_ModalBar> o;
    RunOurs(State, o.M, 440.0f);
}

void BM_BandedWGBowed(benchmark::State& State)
{
    Ours<TDSPSTK_BandedWG> o;
    o.M.ControlChange(16, 3.0f);
    o.M.ControlChange(1, 100.0f);
    o.M.ControlChange(64, 127.0f);
    RunOurs(State, o.M, 220.0f);
}

void BM_Mesh2D12x12(benchmark::State& State)
{
    Ours<TDSPSTK_Mesh2D> o;
    o.M.SetNX(12);
    o.M.SetNY(12);
    RunOurs(State, o.M, 0.0f);
}

void BM_Shakers(benchmark::State& State)
{
    Ours<TDSPSTK_Shakers> o;
    for (auto [control, value] : {std::pair{1, 64.0f}, {2, 100.0f}, {4, 64.0f}, {11, 64.0f}})
        o.M.ControlChange(control, value);
    RunOurs(State, o.M, kShakerHz);
}

BENCHMARK(BM_ModalBar);
BENCHMARK(BM_BandedWGBowed);
BENCHMARK(BM_Mesh2D12x12);
BENCHMARK(BM_Shakers);

#ifdef TLV_HAVE_STK
template <class Instrument> void RunTheirs(benchmark::State& State, Instrument& I, double Hz)
{
    plat::DenormalsOffGuard denormals;
    int32_t sinceStrike = 0;
    I.noteOn(Hz, 0.9);
    for (auto _ : State) {
        double last = 0.0;
        for (int32_t i = 0; i < kBlock; ++i)
            last = I.tick();
        benchmark::DoNotOptimize(last);
        if ((sinceStrike += kBlock) >= kRestrike) {
            I.noteOn(Hz, 0.9);
            sinceStrike = 0;
        }
    }
    State.SetItemsProcessed(int64_t(State.iterations()) * kBlock);
}

void BM_StkModalBar(benchmark::State& State)
{
    // The library's bar plays a recorded mallet; a short click of our own stands in for it.
    tlv_test::TempDir dir;
    std::vector<uint8_t> click;
    for (int i = 0; i < 256; ++i) {
        const int16_t v = int16_t(i < 8 ? 20000 - 2500 * i : 0);
        click.push_back(uint8_t(uint16_t(v) >> 8));
        click.push_back(uint8_t(uint16_t(v) & 0xff));
    }
    tlv_test::WriteFileBytes(dir.File("marmstk1.raw"), click);
    stk::Stk::setSampleRate(kRate);
    stk::Stk::setRawwavePath(dir.Path() + "/");
    try {
        stk::ModalBar bar;
        RunTheirs(State, bar, 440.0);
    } catch (stk::StkError& e) {
        State.SkipWithError(e.getMessage().c_str());
    }
}

void BM_StkBandedWGBowed(benchmark::State& State)
{
    stk::Stk::setSampleRate(kRate);
    stk::BandedWG banded;
    banded.setPreset(3);
    banded.controlChange(64, 127.0);
    RunTheirs(State, banded, 220.0);
}

void BM_StkMesh2D12x12(benchmark::State& State)
{
    stk::Stk::setSampleRate(kRate);
    stk::Mesh2D mesh(12, 12);
    RunTheirs(State, mesh, 0.0);
}

void BM_StkShakers(benchmark::State& State)
{
    stk::Stk::setSampleRate(kRate);
    stk::Shakers shakers;
    RunTheirs(State, shakers, kShakerHz);
}

BENCHMARK(BM_StkModalBar);
BENCHMARK(BM_StkBandedWGBowed);
BENCHMARK(BM_StkMesh2D12x12);
BENCHMARK(BM_StkShakers);
#endif

} // namespace
