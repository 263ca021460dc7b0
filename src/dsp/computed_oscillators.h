#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "dsp/float4.h"
#include "dsp/oscillator_base.h"
#include "dsp/oscillator_steps.h"
#include "foundation/conversions.h"

// Oscillators that compute their waveform from the phase at every sample. Phase runs up to
// 32 and continues from 2.
class TDSPGenOsc : public TDSPBaseOscillator {
public:
    TDSPGenOsc();

    void EnableFMBuffers() { BlockSelection = TOscBlockSelection::All; }
    void EnablePulseBuffer() { BlockSelection = TOscBlockSelection::All; }
    void EnableAllBuffers() { BlockSelection = TOscBlockSelection::All; }
};

namespace dsp {

// sin(2 pi R) for R in -0.5..0.5, within about 1e-7: folded onto a quarter cycle either
// side of 0, where a Taylor polynomial up to x^11 suffices.
inline float SinOfReduced(float R)
{
    R = R > 0.25f ? 0.5f - R : R;
    R = R < -0.25f ? -0.5f - R : R;
    const float x = kTwoPiF * R;
    const float x2 = x * x;
    float p = -2.5052108385441720e-08f;
    p = p * x2 + 2.7557319223985888e-06f;
    p = p * x2 - 1.9841269841269841e-04f;
    p = p * x2 + 8.3333333333333333e-03f;
    p = p * x2 - 1.6666666666666667e-01f;
    return x + x * x2 * p;
}

// floor for phases well inside the 32-bit range, by a truncating conversion: the library
// floor is a call on processors without a rounding instruction.
inline float FloorPhase(float X)
{
    const float t = float(int32_t(X));
    return t > X ? t - 1.0f : t;
}

// The signed fraction of a cycle count, -0.5..0.5 (exact in float).
inline float ReduceCycles(float Cycles) { return Cycles - FloorPhase(Cycles + 0.5f); }

// sin and cos of 2 pi Cycles without a library call.
inline float SinCycles(float Cycles) { return SinOfReduced(ReduceCycles(Cycles)); }
inline float CosCycles(float Cycles)
{
    const float r = ReduceCycles(Cycles) + 0.25f; // shifted after reduction: no rounding of a large phase
    return SinOfReduced(r > 0.5f ? r - 1.0f : r);
}

// SinCycles and FoldCycle on a vector of phases (Float4, or eight lanes inside a function built
// for wider registers): the same steps in each lane, so the same samples (the truncating
// conversion gives the same out-of-range value as the scalar one). Always inlined, so that a
// wider caller gets them in its own instructions.
// Always inlined, so no call passes an eight-lane vector whatever its ABI.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
template <class V> [[gnu::always_inline]] inline V FloorPhaseV(V X)
{
    using Int = decltype(X < X);
    const V t = __builtin_convertvector(__builtin_convertvector(X, Int), V);
    return t > X ? t - 1.0f : t;
}

template <class V> [[gnu::always_inline]] inline V SinCyclesV(V Cycles)
{
    V r = Cycles - FloorPhaseV(Cycles + 0.5f);
    r = r > 0.25f ? 0.5f - r : r;
    r = r < -0.25f ? -0.5f - r : r;
    const V x = kTwoPiF * r;
    const V x2 = x * x;
    V p = V{} + -2.5052108385441720e-08f;
    p = p * x2 + 2.7557319223985888e-06f;
    p = p * x2 - 1.9841269841269841e-04f;
    p = p * x2 + 8.3333333333333333e-03f;
    p = p * x2 - 1.6666666666666667e-01f;
    return x + x * x2 * p;
}

template <class V> [[gnu::always_inline]] inline V FoldCycleV(V Cycles) { return Cycles - FloorPhaseV(Cycles); }

// |X| by clearing the sign bit, as std::fabs does (also for -0 and NaN).
template <class V> [[gnu::always_inline]] inline V AbsV(V X)
{
    using Int = decltype(X < X);
    return (V)((Int)X & 0x7fffffff);
}

template <class V> [[gnu::always_inline]] inline V LoadV(const float* P)
{
    V v;
    std::memcpy(&v, P, sizeof v);
    return v;
}
template <class V> [[gnu::always_inline]] inline void StoreV(float* P, V X) { std::memcpy(P, &X, sizeof X); }
#pragma GCC diagnostic pop

inline Float4 SinCycles4(Float4 Cycles) { return SinCyclesV(Cycles); }
inline Float4 FoldCycle4(Float4 Cycles) { return FoldCycleV(Cycles); }
inline Float4 Abs4(Float4 X) { return AbsV(X); }

// A computed oscillator whose sample is a function of the phase.
template <class Derived> using TComputedOsc = TOscillatorSteps<Derived, TDSPGenOsc>;

} // namespace dsp

class TSawOsc1 final : public dsp::TComputedOsc<TSawOsc1> {
public:
    float Value() const { return 2.0f * FracF(Phase + 0.5f) - 1.0f; }
    // Without the half-cycle shift: the block saw starts at -1.
    void ProcessBlock() override;
};

class TSquareOsc1 final : public dsp::TComputedOsc<TSquareOsc1> {
public:
    float Value() const { return Phase - dsp::FloorPhase(Phase) < PulseWidth ? 1.0f : -1.0f; }
};

class TTriangleOsc1 final : public dsp::TComputedOsc<TTriangleOsc1> {
public:
    float Value() const
    {
        const float q = FracF(Phase + 0.25f);
        return q >= PulseWidth ? 3.0f - 4.0f * q : 4.0f * q - 1.0f;
    }
};

class TSineOsc1 final : public dsp::TComputedOsc<TSineOsc1> {
public:
    float Value() const { return dsp::SinCycles(Phase); }
};

class TCosineOsc1 final : public dsp::TComputedOsc<TCosineOsc1> {
public:
    float Value() const { return dsp::CosCycles(Phase); }
};

// One period over four phase units (-2..2), so it sounds at the note two octaves up.
class TParabolaOsc1 final : public dsp::TComputedOsc<TParabolaOsc1> {
public:
    TParabolaOsc1();
    float Value() const { return Phase * (2.0f - std::fabs(Phase)); }
    // Its block routine wraps on a strict test.
    void ProcessBlock() override;
};

class TTriangleOsc2 final : public dsp::TComputedOsc<TTriangleOsc2> {
public:
    float Value() const { return (std::fabs(FracF(Phase) - 0.5f) - 0.25f) * 2.5f; }
};

// A sine/cosine pair turned by a two-multiply recursion; silent until ResetPhase seeds it.
class TSineCososc1 : public TDSPGenOsc {
public:
    void SetPitch(float Note) override;
    void ResetPhase() override;

    float Coefficient = 0.0f;
    float SineState = 0.0f;
    float CosineState = 0.0f;

protected:
    void Turn()
    {
        SineState -= Coefficient * CosineState;
        CosineState += Coefficient * SineState;
    }
};

namespace dsp {

// Its value includes the amplitude already.
template <class Derived> using TRecursionOsc = TOscillatorSteps<Derived, TSineCososc1, true>;

} // namespace dsp

class TSineOsc3 final : public dsp::TRecursionOsc<TSineOsc3> {
public:
    float Value()
    {
        Turn();
        return SineState * Amplitude;
    }
};

class TCosineOsc2 final : public dsp::TRecursionOsc<TCosineOsc2> {
public:
    float Value()
    {
        Turn();
        return CosineState * Amplitude;
    }
};

// A band-limited saw: a leaky integral of a band-limited impulse train. The train follows
// its own position, so the base phase (and with it sync and phase modulation) does not
// shape the output.
class TDSPBlitOscillator : public TDSPGenOsc {
public:
    TDSPBlitOscillator();

    void SetAmplitude(float Value) override { Amplitude = Value * kAmplitudeScale; }
    void SetLeak(float Value);
    void SetRollOff(float Value);
    void InitState(float Leak, float RollOff);
    void InitIntegrator(float Leak);
    float ImpulseSample(float X);
    float Integrate(float V);

    void Process() override { OutputValue = ImpulseSample(Increment); }
    void ProcessInputBuffer() override;
    void ProcessInputSample() override;

    static constexpr float kAmplitudeScale = 3.0f;
    static constexpr float kDefaultLeak = 0.0001f;
    static constexpr float kDefaultRollOff = 0.5f;

    float RollOff = 0.0f;
    float Leak = 0.0f;
    float Position = 0.0f;
    float RollOffInUse = 0.0f;
    float CycleIncrement = 0.0f;
    float Period = 0.0f;
    float InputMemory = 0.0f;
    float OutputMemory = 0.0f;
    float IntegratorCoefficient = 0.0f;
    float IntegratorGain = 0.5f;
    float HarmonicCount = 0.0f;
    float HarmonicRatio = 0.0f;
    float TopFactor = 0.0f;

private:
    void StartCycle(float X);
};

class TBlitSawOsc1 final : public TDSPBlitOscillator {
public:
    void ProcessInPlace(float* Buffer) override;
    void ProcessBlock() override;
};
