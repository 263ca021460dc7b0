#pragma once

// Tiny modules for tests and benchmarks: a constant, a gain (multiplier), a sum, a sine
// oscillator that is always live, and a module that counts its engine's computations.

#include <cmath>
#include <memory>

#include "dsp/math_nodes.h"
#include "spmodules/signal_processor.h"

namespace spm_test {

class ConstEngine : public TDSPControl {
public:
    void Process() override
    {
        ++Computed;
        OutputValue = Value;
    }
    void ProcessInputBuffer() override
    {
        ++Computed;
        OutputValue = Value;
        FillBlock(OutputBlock, Value);
    }
    float Value = 0.0f;
    int Computed = 0;
};

class SineEngine : public TDSPControl {
public:
    void Process() override
    {
        // A polynomial sine keeps the source cheap beside what benchmarks measure.
        OutputValue = dsp::ParabolicSine(Phase - 0.5f);
        Phase += Increment;
        if (Phase >= 1.0f) Phase -= 1.0f;
    }
    void ProcessInputBuffer() override
    {
        const int32_t n = RenderBlockLength();
        for (int32_t i = 0; i < n; ++i) {
            Process();
            OutputBlock[i] = OutputValue;
        }
    }
    float Phase = 0.0f;
    float Increment = 0.01f;
};

class Constant : public TSignalProcessor {
public:
    explicit Constant(float V = 0.0f) : Value(V)
    {
        SetPortCounts(0, 1);
        Caption = "C";
    }
    void CreateEngine(int16_t Voice) override { Engines[size_t(Voice)] = std::make_unique<ConstEngine>(); }
    void ConfigureEngine(int16_t Voice) override { Engine(Voice)->Value = Value; }
    ConstEngine* Engine(int16_t Voice) const { return static_cast<ConstEngine*>(Engines[size_t(Voice)].get()); }
    float Value;
};

// Two inputs, like a filter with its signal and cutoff inputs; the engine multiplies them.
class Gain : public TSignalProcessor {
public:
    Gain()
    {
        SetPortCounts(2, 1);
        Caption = "G";
    }
    void CreateEngine(int16_t Voice) override { Engines[size_t(Voice)] = std::make_unique<TDSPMultiply2>(); }
};

class Sum : public TSignalProcessor {
public:
    Sum()
    {
        SetPortCounts(2, 1);
        Caption = "S";
    }
    void CreateEngine(int16_t Voice) override { Engines[size_t(Voice)] = std::make_unique<TDSPAdd2>(); }
};

// A source with no live inputs that is live whenever enabled.
class Sine : public TSignalProcessor {
public:
    explicit Sine(float Increment = 0.01f) : FIncrement(Increment)
    {
        SetPortCounts(1, 1);
        Caption = "Osc";
    }
    void CreateEngine(int16_t Voice) override
    {
        auto e = std::make_unique<SineEngine>();
        e->Increment = FIncrement;
        Engines[size_t(Voice)] = std::move(e);
    }
    bool MarkLive(int16_t Output, bool Region) override
    {
        const bool inherited = TSignalProcessor::MarkLive(Output, Region);
        if (Disabled) return inherited;
        Live = true;
        CachedResult = true;
        return true;
    }
    bool MarkCriticalInputs(int16_t Output) override
    {
        TSignalProcessor::MarkCriticalInputs(Output);
        return !Disabled;
    }

private:
    float FIncrement;
};

// A live source of one 1 at its first sample and 0 after.
class ImpulseEngine : public TDSPControl {
public:
    void ProcessInputBuffer() override
    {
        const int32_t n = RenderBlockLength();
        for (int32_t i = 0; i < n; ++i)
            OutputBlock[i] = Fired ? 0.0f : 1.0f, Fired = true;
    }
    bool Fired = false;
};

class Impulse : public Sine {
public:
    void CreateEngine(int16_t Voice) override { Engines[size_t(Voice)] = std::make_unique<ImpulseEngine>(); }
};

// A module without engines and with Outputs outputs.
class NoEngines : public TSignalProcessor {
public:
    explicit NoEngines(int16_t Outputs)
    {
        OwnsEngines = false;
        SetPortCounts(0, Outputs);
    }
};

} // namespace spm_test
