#pragma once

// Designs that tests and benchmarks share: a chain of gains and sums, and a ring of them
// closed through a one-sample delay.

#include <type_traits>

#include "test_design.h"
#include "test_modules.h"

namespace spm_test {

// Gains and sums that fusion cannot see: the same chain runs member by member.
template <class Base> class Unfusable : public Base {
public:
    TDSPControl* EngineOf(int16_t Voice) override { return nullptr; }
};

enum class ChainKind {
    Mixed,    // gains and sums; every other member takes a constant, the others the oscillator
    Controls, // gains and offsets, each with a constant operand
};

// osc -> Length members -> out; ends the design with its output channel and compiles it.
template <bool Fusable> TOutPutChannelSum& BuildChain(TestDesign& D, int Length, ChainKind Kind = ChainKind::Mixed)
{
    using G = std::conditional_t<Fusable, Gain, Unfusable<Gain>>;
    using S = std::conditional_t<Fusable, Sum, Unfusable<Sum>>;
    const bool controls = Kind == ChainKind::Controls;
    auto& osc = D.Add<Sine>(0.013f);
    TSPBAse* last = &osc;
    for (int k = 0; k < Length; ++k) {
        const bool sum = controls ? k % 2 == 1 : k % 3 == 2;
        TSignalProcessor* m =
            sum ? static_cast<TSignalProcessor*>(&D.Add<S>()) : static_cast<TSignalProcessor*>(&D.Add<G>());
        m->ConnectInput(0, 0, last);
        if (controls || k % 2 == 0)
            m->ConnectInput(1, 0, &D.Add<Constant>(sum ? 0.01f * float(k) : 0.99f - 0.001f * float(k)));
        else
            m->ConnectInput(1, 0, &osc);
        last = m;
    }
    auto& out = D.Add<TOutPutChannelSum>();
    out.ConnectInput(0, 0, last);
    out.ConnectInput(1, 0, &osc);
    D.Compile();
    return out;
}

struct Ring {
    TSPOneSampleDelay* Delay = nullptr;
    TOutPutChannelSum* Out = nullptr;
};

// A loop of Members modules: the delay, Members - 2 gains and sums, and a final sum that
// also takes the oscillator. With Closed false the delay is left out and the same modules
// run per block.
inline Ring BuildRing(TestDesign& D, int Members, bool Closed = true)
{
    Ring r;
    auto& osc = D.Add<Sine>(0.031f);
    TSPBAse* last = &osc;
    if (Closed) {
        r.Delay = &D.Add<TSPOneSampleDelay>();
        r.Delay->SetUndenormalizeMode(0);
        last = r.Delay;
    }
    for (int k = 1; k < Members - 1; ++k) {
        TSignalProcessor* m =
            k % 2 ? static_cast<TSignalProcessor*>(&D.Add<Gain>()) : static_cast<TSignalProcessor*>(&D.Add<Sum>());
        m->ConnectInput(0, 0, last);
        m->ConnectInput(1, 0, k % 2 ? static_cast<TSPBAse*>(&D.Add<Constant>(0.45f)) : &osc);
        last = m;
    }
    auto& mix = D.Add<Sum>();
    mix.ConnectInput(0, 0, last);
    mix.ConnectInput(1, 0, &osc);
    if (Closed) r.Delay->ConnectInput(0, 0, &mix);
    r.Out = &D.Add<TOutPutChannelSum>();
    r.Out->ConnectInput(0, 0, &mix);
    D.Compile();
    return r;
}

// Makes the delay run its loop through the plain list-walking runner.
inline void UsePlainRunner(Ring& R)
{
    TDSPOneSampleDelay& e = *R.Delay->DelayEngine(0);
    e.UsePlainLoopRunner();
    for (auto& entry : R.Out->ProcessList())
        if (entry.Module == R.Delay) entry.Routine = e.BlockRoutine;
}

} // namespace spm_test
