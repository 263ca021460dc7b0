// One millisecond block over a chain of wired cards (silent and sounding), the output gain
// with and without its ramp, and the input pull of a card with eight sources.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "plugins/dsp_plugin_x.h"

namespace {

// A source that writes a constant level while Level is non-zero.
class BenchSource : public TDSPPLuginX {
public:
    BenchSource() { SetUniqueId('b', 's', 'r', 'c'); }
    float Level = 0;
    bool ProcessBlock() override
    {
        Resume();
        float* out = OutputBlock(0);
        // Blocks are interleaved stereo, two floats a frame, hence twice Frames().
        for (int32_t i = 0; i < 2 * Frames(); ++i)
            out[i] = Level;
        DetectSignal(out);
        // Read after DetectSignal() has looked at the block and kept in a local, so the gain,
        // ProducedSignal and the return value all follow the same answer. A silent block skips the
        // gain.
        const bool r = OutputSounding;
        if (r) ApplyOutputGain();
        ProducedSignal = r;
        Suspend();
        return r;
    }
};

// Passes its input on, scaled.
class BenchEffect : public TDSPPLuginX {
public:
    BenchEffect()
    {
        Kind = cards::kKindEffect;
        SetUniqueId('b', 'e', 'f', 'x');
    }
    void Process() override
    {
        const float* in = InputBlock(0);
        float* out = OutputBlock(0);
        for (int32_t i = 0; i < 2 * Frames(); ++i)
            out[i] = 0.5f * in[i];
    }
    // Leaves it to the base class to decide when the effect may rest, so a silent chain can be
    // measured as idle; BenchSource runs its whole block each time instead.
    bool ProcessBlock() override { return ProcessBlockUntilIdle(); }
};

// A wire is recorded at both ends, output 0 of the source and input 0 of the destination, at a
// level of 1. Both calls are needed, since each card keeps its own side of the connection.
void Wire(TDSPPLuginX& source, TDSPPLuginX& dest)
{
    source.AddOutputConnection(0, 0, dest.GetHandle(), 1.0f, false);
    dest.AddInputConnection(0, 0, source.GetHandle(), 1.0f, false);
}

// 64 cards: 16 sources, each feeding a chain of three effects.
struct Rack {
    std::vector<std::unique_ptr<BenchSource>> Sources;
    std::vector<std::unique_ptr<BenchEffect>> Effects;
    TDSPProcessList Order;
    explicit Rack(float level)
    {
        int32_t number = 0;
        for (int s = 0; s < 16; ++s) {
            auto src = std::make_unique<BenchSource>();
            src->Initialize();
            // Numbers run on through the chains: source 0 has effects 1 to 3, the next source is
            // 4, and the last effect is 63.
            src->PortNumber = number++;
            src->Level = level;
            // The raw pointer stays good after the move below, since moving a unique_ptr doesn't
            // move the card.
            TDSPPLuginX* previous = src.get();
            Sources.push_back(std::move(src));
            for (int e = 0; e < 3; ++e) {
                auto fx = std::make_unique<BenchEffect>();
                fx->Initialize();
                fx->PortNumber = number++;
                fx->Timeout = 0; // silent chains stop at once
                Wire(*previous, *fx);
                previous = fx.get();
                Effects.push_back(std::move(fx));
            }
            // Here previous is the chain's last effect, so collecting starts at the consuming end.
            // Block() goes through the list from back to front to run a source before the effects
            // it feeds.
            previous->CollectProcessOrder(Order);
        }
        // Sounding racks get the default timeout back once everything is wired; the zero set above
        // is kept for silent racks alone.
        if (level != 0)
            for (auto& fx : Effects)
                fx->Timeout = cards::kDefaultTimeout;
    }
    ~Rack()
    {
        // Consumers first: each takes its wires along.
        for (auto it = Effects.rbegin(); it != Effects.rend(); ++it)
            it->reset();
    }
    void Block()
    {
        for (auto it = Order.rbegin(); it != Order.rend(); ++it)
            benchmark::DoNotOptimize((*it)->ProcessBlock());
    }
};

// Arg 0: every source silent (meters off); 1: every chain sounding (meters on).
void BM_RackBlock(benchmark::State& state)
{
    const bool sounding = state.range(0) != 0;
    // A global switch that stays as set after the benchmark, so it is written for both arguments
    // and before the cards are made.
    cards::MetersEnabled = sounding;
    Rack rack(sounding ? 0.25f : 0.0f);
    // One block ahead of the timing, so that first-block work, such as silent effects coming to
    // rest, stays out of the figure.
    rack.Block();
    for (auto _ : state)
        rack.Block();
    state.SetLabel(sounding ? "sounding" : "silent");
    // Multiplied by the iterations, divided into the time and inverted, this is seconds per card:
    // a block of 6.4 microseconds over 64 cards shows as 100n.
    state.counters["per_card_ns"] =
        benchmark::Counter(64, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RackBlock)->Arg(0)->Arg(1);

void BM_ApplyOutputGain(benchmark::State& state)
{
    const bool ramped = state.range(0) != 0;
    BenchEffect card;
    card.Initialize();
    std::fill_n(card.OutputBlock(0), 2 * card.Frames(), 0.5f);
    for (auto _ : state) {
        // Set again before each call, so the ramped case doesn't depend on what the previous call
        // left in RampBlocks.
        if (ramped) card.RampBlocks = 3;
        card.ApplyOutputGain();
        benchmark::DoNotOptimize(card.OutputBlock(0));
    }
    state.SetLabel(ramped ? "ramped" : "plain");
}
BENCHMARK(BM_ApplyOutputGain)->Arg(0)->Arg(1);

void BM_PullInputs8(benchmark::State& state)
{
    std::vector<std::unique_ptr<BenchSource>> sources;
    // Declared after the sources and so destroyed before them.
    BenchEffect card;
    card.Initialize();
    card.PortNumber = 100;
    for (int i = 0; i < 8; ++i) {
        sources.push_back(std::make_unique<BenchSource>());
        sources.back()->Initialize();
        sources.back()->PortNumber = i;
        sources.back()->Level = 0.1f;
        // Each source runs once so that its block holds 0.1 and its signal state is set. The timed
        // loop runs no source again and measures the pull alone.
        sources.back()->ProcessBlock();
        Wire(*sources.back(), card);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(card.PullInputs());
    // Drops the eight wires while both ends still exist.
    card.DisconnectAll();
}
BENCHMARK(BM_PullInputs8);

} // namespace
