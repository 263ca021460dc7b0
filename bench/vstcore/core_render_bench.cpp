#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "platform/fpu_state.h"
#include "plugins/vst_abi.h"
#include "vstcore/dsp_vst_base.h"
#include "vstcore/modulith_vst_core.h"
#include "test_files.h"
#include "vstcore/support/core_design.h"

// The exported design's processReplacing against the same design run by its master: the
// difference is the glue (rings, gate, MIDI and time handling).

namespace {

constexpr int32_t kRate = 44100;
constexpr int32_t kMs = kRate / 1000;

// The host's side kept to what a host does on its audio thread: the time record it keeps for
// the block, handed over as it is. The studio's own host answers that way only while it renders
// the block itself, so a call straight into the effect would time its answer to other threads.
VstTimeInfo gTime = [] {
    VstTimeInfo t{};
    t.sampleRate = kRate;
    t.tempo = 120.0;
    t.timeSigNumerator = t.timeSigDenominator = 4;
    t.flags = kVstTempoValid | kVstTimeSigValid;
    return t;
}();

intptr_t AudioThreadHost(AEffect*, int32_t Opcode, int32_t, intptr_t, void*, float)
{
    if (Opcode == audioMasterGetTime) return reinterpret_cast<intptr_t>(&gTime);
    return Opcode == audioMasterVersion ? vst::kVstVersion : 0;
}

template <class Design> struct Exported {
    explicit Exported(const char* Name = "bench.so")
    {
        path = dir.File(Name);
        design.Export(path);
        library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        auto make = library ? reinterpret_cast<VstEntryProc>(dlsym(library, "VSTPluginMain")) : nullptr;
        e = make ? make(&AudioThreadHost) : nullptr;
        if (!e) return;
        e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, float(kRate));
        e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.0f);
        vst_test::SendMidi(e, 0x90, 69, 127);
    }
    ~Exported()
    {
        if (e) e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
        if (library) dlclose(library);
    }
    tlv_test::TempDir dir;
    std::string path;
    Design design;
    void* library = nullptr;
    AEffect* e = nullptr;
};
using ExportedSine = Exported<vst_test::SineDesign>;
using ExportedTremolo = Exported<vst_test::NoteTremoloDesign>;

void BM_ExportedPlugin(benchmark::State& State)
{
    ExportedSine x;
    if (!x.e) {
        State.SkipWithError("the exported plug-in did not load");
        return;
    }
    const int32_t frames = int32_t(State.range(0));
    std::vector<float> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
    float* outs[2] = {left.data(), right.data()};
    for (auto _ : State) {
        x.e->processReplacing(x.e, nullptr, outs, frames);
        benchmark::DoNotOptimize(left.data());
    }
    State.SetItemsProcessed(State.iterations() * frames);
}
BENCHMARK(BM_ExportedPlugin)->Arg(kMs)->Arg(512);

// The same design, its output module and voice ages driven block by block.
void BM_DesignByItsMaster(benchmark::State& State)
{
    vst_test::SineDesign d;
    d.Master.Compile();
    d.Master.NoteOn({0x90, 69, 127, 0});
    const int32_t frames = int32_t(State.range(0));
    int64_t pending = 0;
    for (auto _ : State) {
        for (pending += frames; pending > 0; pending -= kMs) {
            d.Out->RunProcessList();
            d.Master.Tick(kMs);
            d.Master.RunBlockCallbacks();
        }
        benchmark::DoNotOptimize(d.Out->StereoBlock());
    }
    State.SetItemsProcessed(State.iterations() * frames);
}
BENCHMARK(BM_DesignByItsMaster)->Arg(kMs)->Arg(512);

// The master's block as the studio runs it: the output module interleaves the design's output.
void MasterBlockOf(TOutPutChannelSum& Out, TSPMaster& Master)
{
    Out.RunProcessList();
    Master.Tick(kMs);
    Master.RunBlockCallbacks();
    benchmark::DoNotOptimize(Out.StereoBlock());
}

// What a host plays into an effect: two sides of different pitch, long enough for any block
// the check and the timing take from it.
struct HostInput {
    static constexpr int32_t kFrames = 8192 + 2 * kMs;
    HostInput() : Left(size_t(kFrames)), Right(size_t(kFrames))
    {
        for (int32_t i = 0; i < kFrames; ++i) {
            Left[size_t(i)] = 0.5f * std::sin(0.031f * float(i));
            Right[size_t(i)] = 0.5f * std::sin(0.017f * float(i));
        }
    }
    // The design block from frame At into an input module's interleaved block, as the studio's
    // card hands its input to the design.
    void Feed(TInputChannelSum& In, int32_t At) const
    {
        float* to = In.InputBlock();
        for (int32_t i = 0; i < kMs; ++i) {
            to[2 * i] = Left[size_t(At + i)];
            to[2 * i + 1] = Right[size_t(At + i)];
        }
    }
    std::vector<float> Left, Right;
};

// The design's input module when it has one.
template <class Design> TInputChannelSum* InputOf(Design& D)
{
    if constexpr (requires { D.In; })
        return D.In;
    else
        return nullptr;
}

// Whether the exported plug-in, called in host blocks of Frames, gives the samples of the same
// design played by its own master, within the tolerance of two builds of the same code; the
// figures below time the two sides only once they were seen doing the same work. An effect's
// output trails its input by a design block.
template <class Design> bool SameSoundAsTheMaster(int32_t Frames)
{
    constexpr int32_t kFrames = 8192;
    constexpr float kTolerance = 1e-6f;
    Exported<Design> x("check.so");
    if (!x.e) return false;
    Design d;
    d.Master.Compile();
    d.Master.NoteOn({0x90, 69, 127, 0});
    const HostInput input;
    TInputChannelSum* in = InputOf(d);
    const int32_t lag = in ? kMs : 0;
    std::vector<float> master(size_t(2 * lag), 0.0f);
    for (int32_t at = 0; int32_t(master.size()) < 2 * kFrames; at += kMs) {
        if (in) input.Feed(*in, at);
        MasterBlockOf(*d.Out, d.Master);
        master.insert(master.end(), d.Out->StereoBlock(), d.Out->StereoBlock() + 2 * kMs);
    }
    std::vector<float> left(static_cast<size_t>(Frames)), right(static_cast<size_t>(Frames));
    float* outs[2] = {left.data(), right.data()};
    bool heard = false;
    for (int32_t at = 0; at + Frames <= kFrames; at += Frames) {
        const float* from[2] = {input.Left.data() + at, input.Right.data() + at};
        x.e->processReplacing(x.e, const_cast<float**>(from), outs, Frames);
        for (int32_t i = 0; i < Frames; ++i) {
            const size_t k = 2 * size_t(at + i);
            if (std::fabs(left[size_t(i)] - master[k]) > kTolerance ||
                std::fabs(right[size_t(i)] - master[k + 1]) > kTolerance)
                return false;
            heard = heard || std::fabs(left[size_t(i)]) > 0.1f;
        }
    }
    return heard;
}

// The exported call and the master's blocks in one run, alternating in short bursts so that
// the machine's load falls on each alike: the glue's share is the exported call's time over the
// master's, in percent, the median pair (a burst another process slowed says nothing of the glue).
// MasterBlock runs the master's side for one engine block; an effect's two sides play the same
// host input.
template <class Design, class MasterBlock>
void GlueOverMasterPercent(benchmark::State& State, AEffect* Exported, MasterBlock&& Block)
{
    // Both sides on an audio thread as the studio's engine runs it, denormals off: the core then
    // keeps the host's control word instead of switching it for the call and back.
    plat::DenormalsOffGuard audioThread;
    const int32_t frames = int32_t(State.range(0));
    if (!SameSoundAsTheMaster<Design>(frames)) {
        State.SkipWithError("the exported plug-in does not play what its master plays");
        return;
    }
    std::vector<float> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
    float* outs[2] = {left.data(), right.data()};
    const HostInput input;
    float* ins[2] = {const_cast<float*>(input.Left.data()), const_cast<float*>(input.Right.data())};
    // A burst is whole design blocks long, so that both sides render the same blocks in it: host
    // blocks that divide no design block render one on some calls and none on others.
    const int32_t callsPerWhole = kMs / std::gcd(frames, kMs);
    const int kBurst = int((64 + callsPerWhole - 1) / callsPerWhole * callsPerWhole);
    using Clock = std::chrono::steady_clock;
    std::vector<double> ratios;
    int64_t pending = 0;
    // Each side's burst a call of its own: a call-graph profile counts each side's instructions.
    const auto exported = [&]() __attribute__((noinline)) {
        const auto t0 = Clock::now();
        for (int k = 0; k < kBurst; ++k)
            Exported->processReplacing(Exported, ins, outs, frames);
        benchmark::DoNotOptimize(left.data());
        return std::chrono::duration<double>(Clock::now() - t0).count();
    };
    const auto master = [&]() __attribute__((noinline)) {
        const auto t0 = Clock::now();
        for (int k = 0; k < kBurst; ++k)
            for (pending += frames; pending > 0; pending -= kMs)
                Block(input);
        return std::chrono::duration<double>(Clock::now() - t0).count();
    };
    // The master's side is timed twice a round, and its second time over its first is the figure
    // this machine gives for no difference at all: beside the glue's figure it is the noise floor
    // (a glue figure within it says nothing). The three bursts take turns at each place in the
    // round, so that none always finds the caches as one of the others left them.
    int place = 0;
    // Each side's own times too: a round whose figure is high shows whether the exported call
    // alone slowed down or both sides did, as when the machine is busy.
    std::vector<double> oursTimes, theirsTimes, selfRatios;
    for (auto _ : State) {
        double ours = 0.0, theirs = 0.0, again = 0.0;
        for (int k = 0; k < 3; ++k) {
            switch ((place + k) % 3) {
            case 0: ours = exported(); break;
            case 1: theirs = master(); break;
            default: again = master(); break;
            }
        }
        place = (place + 1) % 3;
        ratios.push_back(ours / theirs);
        selfRatios.push_back(again / theirs);
        oursTimes.push_back(ours);
        theirsTimes.push_back(theirs);
    }
    const auto medianNsPerCall = [&](std::vector<double>& Times) {
        if (Times.empty()) return 0.0;
        std::nth_element(Times.begin(), Times.begin() + std::ptrdiff_t(Times.size() / 2), Times.end());
        return 1e9 * Times[Times.size() / 2] / kBurst;
    };
    const auto medianPercent = [](std::vector<double>& Ratios) {
        if (Ratios.empty()) return 0.0;
        std::nth_element(Ratios.begin(), Ratios.begin() + std::ptrdiff_t(Ratios.size() / 2), Ratios.end());
        return 100.0 * (Ratios[Ratios.size() / 2] - 1.0);
    };
    State.counters["over_master_percent"] = medianPercent(ratios);
    State.counters["self_over_self_percent"] = medianPercent(selfRatios);
    State.counters["exported_ns_per_call"] = medianNsPerCall(oursTimes);
    State.counters["master_ns_per_call"] = medianNsPerCall(theirsTimes);
    State.SetItemsProcessed(State.iterations() * kBurst * frames * 2);
}


// Many short runs, each its median pair, summed up as their least, median and greatest figure:
// one run on a loaded machine says little, and the median run is what the glue costs. The same
// three of self_over_self_percent are how far the machine alone moves a run's figure.
void Rounds(benchmark::internal::Benchmark* B)
{
    B->Repetitions(15)->MinTime(0.1)->ReportAggregatesOnly(true);
    B->ComputeStatistics("min", [](const std::vector<double>& V) { return *std::min_element(V.begin(), V.end()); });
    B->ComputeStatistics("max", [](const std::vector<double>& V) { return *std::max_element(V.begin(), V.end()); });
}
void SeveralRuns(benchmark::internal::Benchmark* B) { Rounds(B->Arg(32)->Arg(kMs)->Arg(64)->Arg(128)->Arg(256)->Arg(512)); }

void BM_GlueOverMaster(benchmark::State& State)
{
    ExportedSine x;
    if (!x.e) {
        State.SkipWithError("the exported plug-in did not load");
        return;
    }
    vst_test::SineDesign d;
    d.Master.Compile();
    d.Master.NoteOn({0x90, 69, 127, 0});
    GlueOverMasterPercent<vst_test::SineDesign>(State, x.e, [&](const HostInput&) { MasterBlockOf(*d.Out, d.Master); });
}
BENCHMARK(BM_GlueOverMaster)->Apply(SeveralRuns);

// As above, with the master's side run on the very design the exported call runs, in the loaded
// library: the same objects on both sides, and the same machine code but for the master's short
// tick (this program's copy). Above, the design runs from two differently laid out binaries,
// and where its loops fall moves the figure by several percent from one build to the next, in
// either direction.
// The glue over the master on the very design the exported call runs, MasterBlock's input fed
// from the host's (an effect's) as its card feeds it.
template <class Design> void GlueOverOwnMaster(benchmark::State& State)
{
    Exported<Design> x;
    if (!x.e) {
        State.SkipWithError("the exported plug-in did not load");
        return;
    }
    // One call compiles the design; from then on the exported call and the master take turns
    // on it, the master's side interleaving its output as the studio's master does.
    const HostInput input;
    float* ins[2] = {const_cast<float*>(input.Left.data()), const_cast<float*>(input.Right.data())};
    std::vector<float> left(size_t(State.range(0))), right(size_t(State.range(0)));
    float* outs[2] = {left.data(), right.data()};
    x.e->processReplacing(x.e, ins, outs, int32_t(State.range(0)));
    auto* core = static_cast<TModulithVSTCore*>(TDSPVSTBase::Of(x.e));
    TOutPutChannelSum* out = core->OutputModules.at(0);
    TInputChannelSum* in = core->InputModules.empty() ? nullptr : core->InputModules[0];
    TSPMaster& master = core->Master();
    // Each call of the exported side takes the host's first frames, each block of the master's
    // side the first design block of them.
    GlueOverMasterPercent<Design>(State, x.e, [&](const HostInput& Input) {
        if (in) Input.Feed(*in, 0);
        out->Planar = false;
        MasterBlockOf(*out, master);
        out->Planar = true;
    });
}

void BM_GlueOverItsOwnMaster(benchmark::State& State) { GlueOverOwnMaster<vst_test::SineDesign>(State); }
BENCHMARK(BM_GlueOverItsOwnMaster)->Apply(SeveralRuns);

// An effect design at the host blocks where the glue weighs most.
void BM_EffectGlueOverItsOwnMaster(benchmark::State& State) { GlueOverOwnMaster<vst_test::NoteTremoloDesign>(State); }
BENCHMARK(BM_EffectGlueOverItsOwnMaster)
    ->Arg(32)
    ->Arg(kMs)
    ->Arg(64)
    ->Arg(128)
    ->Arg(512)
    ->Apply(Rounds);

} // namespace
