/*
 * Defines wave shapers that each map a sample through a function of Amount, and an owner that runs
 * one of them chosen by number. SetAmount derives the common values and calls Recalculate for a
 * class's own coefficients; Process and ProcessInPlace then apply the curve to one sample or a
 * buffer. TShaperSteps generates both from a single Shape function. Some shapers keep a phase, a
 * previous output or a random source between samples, so their result depends on the calls before.
 */
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "dsp/card_random.h"
#include "dsp/dsp_control.h"
#include "foundation/conversions.h"

// Per-sample wave shaper driven by one amount in 0..1; the drive d is near 1 at both ends of
// the amount range and near 0 in the middle.
class TDSPShaper : public TDSPControl {
public:
    void SetInfo(TDSPRateInfo& Record) override;
    void SetAmount(float Value);
    virtual void SetType(float Value);
    // Goes through the virtual SetType, so an override of that one is enough.
    virtual void SetTypeFrom(const float* Value) { SetType(*Value); }

    float TypeValue = 0.0f;
    int16_t Type = 0;
    // The defaults below are what SetAmount derives from 0.001: Drive = 1 - 0.002 = 0.998.
    // Coefficients added by subclasses are not covered and need a Recalculate before use.
    float Amount = 0.001f;
    float K = 100.0f / 0.998f;
    float Drive = 0.998f;
    float G = 0.998f * 0.0025f;
    int8_t LastSign = 1;
    float LastMagnitude = 0.0f;
};

namespace dsp {

// Zero counts as negative. Shapers that output a sign times a constant therefore turn a zero input
// into a negative level unless they test for it first.
inline float SignOf(float X) { return X > 0.0f ? 1.0f : -1.0f; }

// Gives a shaper class Process and ProcessInPlace from one inline Shape(x), so the block
// loop makes no virtual call per sample.
template <class Derived, class Base = TDSPShaper> class TShaperSteps : public Base {
public:
    void Process() override { this->OutputValue = Self().Shape(this->InputValue); }
    void ProcessInPlace(float* Buffer) override
    {
        // The length is fetched once per buffer, and the loop then works on the samples where they
        // lie.
        const int32_t n = this->MsLengthFor(Buffer);
        for (int32_t i = 0; i < n; ++i)
            Buffer[i] = Self().Shape(Buffer[i]);
    }

private:
    // Valid only because each shaper passes itself as Derived; naming another class would make the
    // cast wrong.
    Derived& Self() { return static_cast<Derived&>(*this); }
};

} // namespace dsp

// Stands for type 0 and for numbers without a class. In place, passing the signal through means
// leaving the buffer as it is.
class TDSPNullShaper : public TDSPShaper {
public:
    void Process() override { OutputValue = InputValue; }
    void ProcessInPlace(float*) override {}
};

class TDSPEdgeCrushShaper : public TDSPShaper {
public:
    // The constant part of the low-amount curves, which lifts even tiny samples to near three
    // quarters of Drive in the pulse width shaper.
    void Recalculate() override { C = 0.75f * Drive; }
    float C = 0.0f;
};

class TDSPSquareShaper : public TDSPShaper {
public:
    // Follows Amount rather than Drive: the two square shapers built on it use C as their output
    // level and Amount as their threshold.
    void Recalculate() override { C = 0.75f * Amount; }
    float C = 0.0f;
};

// The edge shapers below keep silence silent: the knee formulas would otherwise turn a
// zero input into a constant offset.
class TDSPPulseWidthShaper1 : public dsp::TShaperSteps<TDSPPulseWidthShaper1, TDSPEdgeCrushShaper> {
public:
    float Shape(float x) const
    {
        const float m = std::fabs(x);
        if (x == 0.0f || m >= Drive) return x;
        const float s = dsp::SignOf(x);
        // K * G is always 0.25, so the low-amount curve is m / 4 + 0.75 * Drive and meets the
        // untouched signal at m = Drive. With Amount 0.25, Drive is 0.5 and 0.2 becomes 0.425. The
        // high-amount curve reaches only a tenth of Drive there, so the output jumps.
        return Amount >= 0.5f ? s * m * std::sqrt(m * K) * 0.01f : s * (m * K * G + C);
    }
};

class TDSPEdgeCrushShaper1 : public dsp::TShaperSteps<TDSPEdgeCrushShaper1, TDSPEdgeCrushShaper> {
public:
    float Shape(float x) const
    {
        const float m = std::fabs(x);
        if (x == 0.0f || m >= Drive) return x;
        const float s = dsp::SignOf(x);
        // Just below Drive the high-amount curve reaches 2 * Drive and the other 1.25 * Drive, so
        // both step down to the plain signal at the threshold.
        return Amount >= 0.5f ? s * m * (2.0f * m * K) * 0.01f : s * (2.0f * m * K * G + C);
    }
};

class TDSPEdgeCrushShaper2 : public dsp::TShaperSteps<TDSPEdgeCrushShaper2, TDSPEdgeCrushShaper> {
public:
    float Shape(float x) const
    {
        const float m = std::fabs(x);
        if (x == 0.0f || m >= Drive) return x;
        const float s = dsp::SignOf(x);
        const float d = Drive;
        // Since m * K is m as a percentage of Drive, the first curve runs from 0.75 to 1.5 times
        // Drive and the second from 0.08 to about 0.76 times Drive.
        return Amount >= 0.5f ? s * (m * K * 0.0075f * d + 0.75f * d)
                              : s * 0.2f * (m * K * 4.3f * (0.6f * d / 76.0f) + 0.4f * d);
    }
};

// High while the input is at least the amount, low otherwise, with a wobble that speeds up
// with the time since the last switch.
class TDSPSquareShaper1 : public dsp::TShaperSteps<TDSPSquareShaper1> {
public:
    float Shape(float x)
    {
        // Counter grows by one per sample, so the phase step grows by 0.01 radian each time until
        // a switch restarts it. Phase itself is kept, so the wobble does not jump.
        Phase += float(Counter) * 0.01f;
        const float wobble = std::fabs(0.3f * std::sin(Phase));
        float y;
        if (std::fabs(x) >= Amount) {
            y = 1.0f - wobble;
            // The flag is true while the input is below the amount, the reverse of the output
            // level; it serves to notice the first sample after a crossing.
            if (High) {
                Counter = 0;
                High = false;
            }
        } else {
            y = wobble - 1.0f;
            if (!High) {
                Counter = 0;
                High = true;
            }
        }
        ++Counter;
        return y;
    }
    int32_t Counter = 0;
    float Phase = 0.0f;
    bool High = false;
};

class TDSPSquareShaper2 : public dsp::TShaperSteps<TDSPSquareShaper2> {
public:
    float Shape(float x)
    {
        Phase += float(Counter) * 0.03f;
        const float wobble = std::fabs(0.3f * std::sin(Phase));
        // Counter is 0 only for the first sample, so from then on the phase advances by a steady
        // 0.03 radian, with no speeding up.
        Counter = 1;
        return std::fabs(x) > Amount ? 1.0f - wobble : wobble - 1.0f;
    }
    int32_t Counter = 0;
    float Phase = 0.0f;
};

class TDSPSquareShaper3 : public dsp::TShaperSteps<TDSPSquareShaper3, TDSPSquareShaper> {
public:
    // Loud samples drop to three quarters of the threshold: with Amount 0.4, 0.9 becomes 0.3 while
    // 0.35 passes unchanged.
    float Shape(float x) const { return std::fabs(x) > Amount ? dsp::SignOf(x) * C : x; }
};

class TDSPSquareShaper4 : public dsp::TShaperSteps<TDSPSquareShaper4, TDSPSquareShaper> {
public:
    float Shape(float x) const { return std::fabs(x) < Amount ? dsp::SignOf(x) * C : x; }
};

class TDSPQuantizeShaper1 : public dsp::TShaperSteps<TDSPQuantizeShaper1> {
public:
    // Rounds to multiples of Amount: with 0.25, an input of 0.3 gives 0.25 and 0.4 gives 0.5. The
    // lower bound of 0.001 on Amount keeps the division finite.
    float Shape(float x) const { return float(RoundF(x / Amount)) * Amount; }
};

class TDSPMinimumShaper1 : public dsp::TShaperSteps<TDSPMinimumShaper1> {
public:
    float Shape(float x) const { return std::fabs(x) > Amount ? dsp::SignOf(x) * Amount : x; }
};

class TDSPMaximumShaper1 : public dsp::TShaperSteps<TDSPMaximumShaper1> {
public:
    // The reverse of the clip above: quiet samples are raised to the amount and louder ones pass.
    float Shape(float x) const { return std::fabs(x) < Amount ? dsp::SignOf(x) * Amount : x; }
};

// The random shapers draw from their own seeded source, so renders repeat.
class TDSPRandomShaper1 : public dsp::TShaperSteps<TDSPRandomShaper1> {
public:
    float Shape(float x);
    void SetSeed(uint64_t Seed) { Random.SetSeed(Seed); }
    dsp::CardRandom Random;
};

class TDSPRandomShaper2 : public dsp::TShaperSteps<TDSPRandomShaper2> {
public:
    float Shape(float x);
    void SetSeed(uint64_t Seed) { Random.SetSeed(Seed); }
    dsp::CardRandom Random;
};

class TDSPPeakInvertShaper1 : public dsp::TShaperSteps<TDSPPeakInvertShaper1> {
public:
    float Shape(float x) const
    {
        const float m = std::fabs(x);
        const float s = dsp::SignOf(x);
        const float d = Drive;
        if (x == 0.0f) return x;
        // K * Drive is 100, so both formulas come to about -1.2 times the input plus a small
        // offset. High amounts invert what lies below Drive, low amounts what lies above it. With
        // Amount 0.75 an input of 0.25 gives -0.31.
        if (Amount >= 0.5f) return m < d ? s * 0.1f * (-0.2f * d + m * K * -30.0f * 0.004f * d) : x;
        return m > d ? s * 0.001f * (m * K * -30.0f * 0.4f * d - 0.2f * d) : x;
    }
};

class TDSPSqrtShaper1 : public dsp::TShaperSteps<TDSPSqrtShaper1> {
public:
    float Shape(float x) const { return std::fabs(x) > Amount ? 0.5f * x + dsp::SignOf(x) * std::sqrt(Amount) : x; }
};

class TDSPSquareShaper5 : public dsp::TShaperSteps<TDSPSquareShaper5> {
public:
    void Recalculate() override;
    float Shape(float x)
    {
        // Returns before the update, so silence leaves Previous as it was and the averaging
        // resumes from there. For a constant input the output settles at x * C1 * C3 minus the
        // signed C2.
        if (x == 0.0f) return x;
        Previous = 0.5f * (x * C1 * C3 - dsp::SignOf(x) * C2 + Previous);
        return Previous;
    }
    float C1 = 0.0f, C2 = 0.0f, C3 = 0.0f;
    float Previous = 0.0f;
};

class TDSPExpShaper1 : public dsp::TShaperSteps<TDSPExpShaper1> {
public:
    float Shape(float x) const { return std::exp(x) * Amount + 0.4f * x; }
};

class TDSPLnShaper1 : public dsp::TShaperSteps<TDSPLnShaper1> {
public:
    // The zero test avoids log(0), which is minus infinity. Below 1 the logarithm is negative, so
    // the sign flips: with Amount 0.5, 0.1 becomes about -1.15.
    float Shape(float x) const { return x != 0.0f ? std::log(std::fabs(x)) * Amount * dsp::SignOf(x) : x; }
};

class TDSPLnShaper2 : public dsp::TShaperSteps<TDSPLnShaper2> {
public:
    float Shape(float x) const { return x != 0.0f ? std::log(std::fabs(x)) * Amount * dsp::SignOf(x) * 0.3f + x : x; }
};

class TDSPLnShaper3 : public dsp::TShaperSteps<TDSPLnShaper3> {
public:
    // Subtracting the negative logarithm pushes quiet samples away from zero: with Amount 0.5, 0.1
    // becomes about 0.68.
    float Shape(float x) const { return x != 0.0f ? x - std::log(std::fabs(x)) * 0.5f * dsp::SignOf(x) * Amount : x; }
};

class TDSPLnShaper4 : public dsp::TShaperSteps<TDSPLnShaper4> {
public:
    float Shape(float x) const
    {
        if (x == 0.0f) return x;
        const float s = dsp::SignOf(x);
        // The last term is |x| / 44, positive for both signs, so the curve is slightly asymmetric.
        return std::log(std::fabs(x)) * 0.5f * s * Amount + x + x * s * 0.022727273f;
    }
};

class TDSPTanShaper1 : public dsp::TShaperSteps<TDSPTanShaper1> {
public:
    float Shape(float x) const { return x != 0.0f ? x - std::tan(x) * Amount : x; }
};

class TDSPCoTanShaper1 : public dsp::TShaperSteps<TDSPCoTanShaper1> {
public:
    float Shape(float x) const
    {
        if (x == 0.0f) return x;
        const float y = x - std::cos(x) / std::sin(x) * Amount * 0.1f;
        // The cotangent grows without bound near zero, hence the limit of 3: with Amount 0.5, 0.01
        // would give about -5 and comes out as -3.
        return y < -3.0f ? -3.0f : y > 3.0f ? 3.0f : y;
    }
};

class TDSPPowerShaper1 : public dsp::TShaperSteps<TDSPPowerShaper1> {
public:
    // Amount is always positive, so the power is defined for negative x too. It tends to 1 near
    // zero, where the output approaches -0.15 * Amount.
    float Shape(float x) const { return x != 0.0f ? (std::pow(Amount, x) - 1.05f) * 3.0f * Amount : x; }
};

class TDSPSinShaper1 : public dsp::TShaperSteps<TDSPSinShaper1> {
public:
    float Shape(float x) const { return x != 0.0f ? (x - std::sin(x) * Amount) * (Amount + 1.0f) : x; }
};

class TDSPPeakInvertShaper2 : public dsp::TShaperSteps<TDSPPeakInvertShaper2> {
public:
    float Shape(float x) const
    {
        // Peaks change sign only for amounts above 0.5: at 0.75 they are scaled by -0.5 and
        // quieter samples by 2.5.
        return std::fabs(x) >= Amount ? x * (1.0f - 2.0f * Amount) : x * (1.0f + 2.0f * Amount);
    }
};

class TDSPExpShaper2 : public dsp::TShaperSteps<TDSPExpShaper2> {
public:
    float Shape(float x) const
    {
        const float t = x < 0.0f ? 1.0f : -1.0f;
        // The exponent is never positive, so the result stays within -1..1, with its sign opposite
        // to the input's. With Amount 0.8, an input of 1 gives about -0.63.
        return t * (1.0f - std::exp(t * (0.2f + Amount) * x));
    }
};

class TDSPSqrtShaper2 : public dsp::TShaperSteps<TDSPSqrtShaper2> {
public:
    float Shape(float x) const { return dsp::SignOf(x) * std::sqrt(std::fabs(x)) * Amount; }
};

class TDSPFuzzShaper1 : public dsp::TShaperSteps<TDSPFuzzShaper1> {
public:
    // The shaped part is positive for small inputs of either sign, then mixed with the plain
    // signal: at Amount 0.5, 0.5 gives 0.625 and -0.5 gives 0.375.
    float Shape(float x) const { return dsp::SignOf(x) * (2.0f * x - x * x) * Amount + x * (1.0f - Amount); }
};

class TDSPFuzzShaper2 : public dsp::TShaperSteps<TDSPFuzzShaper2> {
public:
    void Recalculate() override;
    float Shape(float x) const { return (Q + 1.0f) * x / (std::fabs(x) * Q + 1.0f) * Scale + x * (1.0f - Amount); }
    float Q = 0.0f, Scale = 0.0f;
};

class TDSPFuzzShaper3 : public dsp::TShaperSteps<TDSPFuzzShaper3> {
public:
    void Recalculate() override;
    // Inputs of 1 and -1 map to themselves for any Q, while smaller ones are raised: with Q = 2,
    // 0.2 becomes about 0.43.
    float Shape(float x) const { return (1.0f + Q) * x / (std::fabs(x) * Q + 1.0f); }
    float Q = 0.0f;
};

class TDSPFuzzShaper4 : public dsp::TShaperSteps<TDSPFuzzShaper4> {
public:
    void Recalculate() override;
    float Shape(float x) const { return x > Limit ? 1.0f : std::sin(x * W) * InvSinW; }
    float W = 0.0f, InvSinW = 0.0f, Limit = 0.0f;
};

class TDSPFuzzShaper5 : public dsp::TShaperSteps<TDSPFuzzShaper5> {
public:
    void Recalculate() override { Q = 10.0f * Amount; }
    float Shape(float x) const
    {
        const float m = std::fabs(x);
        // The divisor stays positive because Q is at least 0.01. Full scale maps to itself, and
        // with Amount 0.5 (Q = 5) 0.2 becomes about 0.57.
        return x != 0.0f ? x * (m + Q) / (x * x + (Q - 1.0f) * m + 1.0f) : x;
    }
    float Q = 0.0f;
};

// Records the sign and size of what it is fed and never writes an output.
class TDSPTestShaper1 : public TDSPShaper {
public:
    void Process() override
    {
        // A zero leaves the record of the last nonzero sample in place.
        if (InputValue == 0.0f) return;
        LastSign = InputValue > 0.0f ? 1 : -1;
        LastMagnitude = std::fabs(InputValue);
    }
};

// The shaper every user creates: owns one inner shaper of the selected type.
namespace dsp {
inline constexpr int32_t kMaxShaperType = 50;
// Room for any shaper class, so that an owner can build one in place.
inline constexpr std::size_t kShaperRoom = 1024;

// Frees a shaper from the heap, or only ends one that lives in its owner's room.
struct ShaperDelete {
    bool InPlace = false;
    ShaperDelete() = default;
    explicit ShaperDelete(bool Placed) : InPlace(Placed) {}
    // Implicit on purpose of conversion: a pointer from MakeShaper can be assigned to a ShaperPtr
    // and is marked as living on the heap.
    ShaperDelete(std::default_delete<TDSPShaper>) {}
    void operator()(TDSPShaper* S) const
    {
        // The room's bytes belong to the owner and were never allocated on their own, so only the
        // destructor may run.
        if (InPlace)
            S->~TDSPShaper();
        else
            delete S;
    }
};
using ShaperPtr = std::unique_ptr<TDSPShaper, ShaperDelete>;

// A new shaper of the type number (0..50); numbers without a class give the null shaper.
std::unique_ptr<TDSPShaper> MakeShaper(int32_t Type);
// The same built in Room, which must be free.
ShaperPtr PlaceShaper(int32_t Type, std::span<std::byte, kShaperRoom> Room);
} // namespace dsp

class TDSPMultiShaper1 : public TDSPShaper {
public:
    TDSPMultiShaper1();
    ~TDSPMultiShaper1() override;
    // Inner may live in Room: never copied or moved.
    TDSPMultiShaper1(const TDSPMultiShaper1&) = delete;
    TDSPMultiShaper1& operator=(const TDSPMultiShaper1&) = delete;

    void SetInfo(TDSPRateInfo& Record) override;
    void SetType(float Value) override;
    virtual void CreateShaper();
    void Recalculate() override;
    void Process() override
    {
        // Passes the sample through the inner shaper's own fields, so Inner must not be null here.
        Inner->InputValue = InputValue;
        Inner->Process();
        OutputValue = Inner->OutputValue;
    }
    void ProcessInPlace(float* Buffer) override { Inner->ProcessInPlace(Buffer); }

private:
    // Before Inner: the shaper built in it ends before the room does.
    alignas(std::max_align_t) std::byte Room[dsp::kShaperRoom];

public:
    // Its deleter records where the shaper lives, and CreateShaper reads that to choose between
    // the room and the heap.
    dsp::ShaperPtr Inner;
};
