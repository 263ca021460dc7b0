/*
 * Computes LFO wave shapes and a tick-driven envelope. Both WaveShapeValue overloads run the same
 * ShapeValue template and differ only in the random source they hand it, so each shape has a
 * single formula. TEnvelope is a state machine: Trigger and Release choose a state and a per-tick
 * Step, and Next applies that Step, clamps Level at the stage's limit and moves to the following
 * state.
 */
#include "dsp/lfo_shapes.h"

#include <algorithm>
#include <cmath>

#include "foundation/system_utils.h"

namespace {

constexpr float kPi = 3.1415927f;

// Truncation is towards zero, so the result keeps the sign of X: 2.25 gives 0.25, -2.25 gives
// -0.25.
float FracPart(float X) { return X - std::trunc(X); }
// Negative phases would take the root of a negative number; they read 0 instead of NaN.
float RootOf(float X) { return X > 0.0f ? std::sqrt(X) : 0.0f; }
// A cotangent at an exact zero of the tangent stays finite.
float CotOf(float X)
{
    const float t = std::tan(X);
    return t != 0.0f ? 1.0f / t : 0.0f;
}

// C is cos(pi * R6), so each unit of R6 is one smooth half-swing and the pieces meet at whole
// numbers. The plain form passes 0, 0.5, 1, 0, -0.5, -1, 0: up in two steps, down in one.
// Variant11 mirrors the second half, passing 0, -1, -0.5, 0.
float SteppedCos(float R6, float C, bool Variant11)
{
    if (R6 < 1.0f) return (1.0f - C) * 0.25f;
    if (R6 < 2.0f) return (C + 3.0f) * 0.25f;
    if (R6 < 3.0f) return (C + 1.0f) * 0.5f;
    if (!Variant11) {
        if (R6 < 4.0f) return (-C - 1.0f) * 0.25f;
        if (R6 < 5.0f) return (C - 3.0f) * 0.25f;
        return (C - 1.0f) * 0.5f;
    }
    if (R6 < 4.0f) return (-C - 1.0f) * 0.5f;
    if (R6 < 5.0f) return (-C - 3.0f) * 0.25f;
    return (C - 1.0f) * 0.25f;
}

// Straight lines through 0, 1, 0, Slope, 0, -Slope, 0, -1, 0 at R8 = 0 to 8. Slope scales only the
// middle pair of peaks; at 1 all four have the same height.
float Zigzag(float R8, float Slope)
{
    if (R8 < 1.0f) return R8;
    if (R8 < 2.0f) return 2.0f - R8;
    if (R8 < 3.0f) return (R8 - 2.0f) * Slope;
    if (R8 < 5.0f) return (4.0f - R8) * Slope;
    if (R8 < 6.0f) return (R8 - 6.0f) * Slope;
    if (R8 < 7.0f) return 6.0f - R8;
    return R8 - 8.0f;
}

// Either random source: the card's own or the process-wide one.
template <class Source> float ShapeValue(int8_t Shape, float X, Source& Random)
{
    const float f = FracPart(X);
    const float r6 = 6.0f * f;
    const float r8 = 8.0f * f;
    switch (Shape) {
    case 0:
        return 2.0f * f - 1.0f;
    case 1:
        return f < 0.1f || f > 0.9f ? 1.0f - 2.0f * f : std::cos(2.0f * kPi * f);
    case 2:
        return f < 0.5f ? 2.0f * f : 1.0f - 2.0f * f;
    case 3:
        return f < 0.5f ? 4.0f * f - 1.0f : 3.0f - 4.0f * f;
    case 4:
        return (f - 0.5f) * 2.0f;
    case 5:
        return f < 0.5f ? 1.0f : -1.0f;
    case 7:
        // A trapezoid: up over an eighth of the cycle, flat for a quarter, down through 0 over a
        // quarter, flat at -1, then back up.
        if (f < 0.125f) return 8.0f * f;
        if (f < 0.375f) return 1.0f;
        if (f < 0.625f) return 4.0f - 8.0f * f;
        if (f < 0.875f) return -1.0f;
        return 8.0f * f - 8.0f;
    case 8:
    case 9: {
        // The first half cycle holds raised-cosine humps above 0 and the second the same humps
        // below: one each for shape 8, two each for shape 9.
        const float c = std::cos((Shape == 8 ? 4.0f : 8.0f) * kPi * f);
        return f < 0.5f ? (1.0f - c) * 0.5f : (c - 1.0f) * 0.5f;
    }
    case 10:
    case 11:
        return SteppedCos(r6, std::cos(kPi * r6), Shape == 11);
    case 12: {
        const float c = std::cos(kPi * r6);
        if (r6 < 1.0f) return (1.0f - c) * 0.5f;
        if (r6 < 2.0f) return 1.0f;
        if (r6 < 3.0f) return (c + 1.0f) * 0.5f;
        if (r6 < 4.0f) return (-c - 1.0f) * 0.5f;
        if (r6 < 5.0f) return -1.0f;
        return (c - 1.0f) * 0.5f;
    }
    case 13:
        return 0.1f * Zigzag(r8, 0.5f);
    case 14:
        return Zigzag(r8, 1.0f);
    // The fraction only selects the function; its argument is the whole X, so the values differ
    // from one cycle to the next.
    case 15: {
        float g;
        if (f > 0.9f)
            g = std::cos(X);
        else if (f > 0.8f)
            g = std::sin(X);
        else if (f > 0.7f)
            g = std::cos(X);
        else if (f > 0.5f)
            g = std::sin(X);
        else if (f > 0.4f)
            g = std::cos(X);
        else if (f > 0.3f)
            g = std::sin(X);
        else if (f > 0.2f)
            g = std::tan(X);
        else if (f > 0.1f)
            g = std::sin(X);
        else
            g = std::tan(X);
        return 0.25f * g;
    }
    case 16:
        return 1.2f * std::sin(std::exp(X) + 0.1f);
    case 17:
        return f > 0.5f ? std::sin(kPi * X) - std::cos(kPi * X) : std::sin(kPi * X);
    case 18:
    case 19:
        return 0.5f * (FracPart(std::tan(std::sin(X))) > 0.5f ? std::sin(std::tan(kPi) * X) : std::cos(kPi * X));
    case 20:
        return 0.25f * (f > 0.75f ? std::sin(X) : f > 0.25f ? std::cos(X) : RootOf(X));
    case 21:
        return std::cos(std::exp(X) - 9.0f);
    case 22:
        return 0.25f * (f > 0.75f ? std::cos(X) : f > 0.25f ? RootOf(X) : std::tan(X));
    case 23:
        return 0.2f * (std::sqrt(std::exp(X)) - 4.0f);
    case 24:
        return 0.25f * (FracPart(std::tan(X)) > 0.5f ? RootOf(kPi * X) : std::tan(kPi * X));
    case 25:
        return 0.004f * (std::exp(X) - 9.0f);
    case 26:
        // The clamp cuts off the tangent's poles, which keeps this shape within -0.5 to 0.5.
        return 0.25f * std::clamp(0.5f * std::tan(std::exp(X) - 0.26f), -2.0f, 2.0f);
    case 27:
        return 1.2f * CotOf(std::exp(X) - 0.26f);
    case 28:
    case 31:
        return 2.0f * Random.NextFloat() - 1.0f;
    case 29: {
        // Averaging eight draws pulls the noise towards 0. It also advances the source by eight
        // values per call, where shapes 28 and 31 take one.
        float sum = 0.0f;
        for (int i = 0; i < 8; ++i)
            sum += Random.NextFloat();
        return 2.0f * (sum / 8.0f) - 1.0f;
    }
    default: // 6 and 30 are the sine too
        return std::sin(2.0f * kPi * X);
    }
}

// Gives fnd::Random the NextFloat interface that ShapeValue expects from its source.
struct ProcessWideSource {
    float NextFloat() { return static_cast<float>(fnd::Random()); }
};

} // namespace

float WaveShapeValue(int8_t Shape, float X, dsp::CardRandom& Random) { return ShapeValue(Shape, X, Random); }

float WaveShapeValue(int8_t Shape, float X)
{
    ProcessWideSource random;
    return ShapeValue(Shape, X, random);
}

void TEnvelope::Trigger()
{
    // From silence the attack starts at once; a fade of a zero level would never end.
    if (State == kIdle || Level <= 0.0f) {
        Level = std::max(Level, 0.0f);
        State = kAttack;
        Step = 1.0f / float(AttackTicks);
        return;
    }
    State = kFade;
    // Dividing the current level makes the fade last about 32 ticks from any height. Next leaves
    // the fade only below 0, so a level of 1 reaches exactly 0 on tick 32 and starts the attack
    // state on tick 33.
    Step = Level / 32.0f;
}

void TEnvelope::Release()
{
    if (State == kIdle) return;
    State = kRelease;
    // Scaled to the current level, so a release takes the same time from any height. Calling
    // Release again while releasing computes a smaller step and starts the full length over.
    Step = Level / float(ReleaseTicks);
}

float TEnvelope::Next()
{
    // The tests below are separate ifs in stage order, so a stage that ends hands over within the
    // same tick: the tick that overshoots 1 also takes the first decay step. The fade comes last,
    // so the attack it leads to begins on the next call.
    if (State == kIdle) return 0.0f;
    if (State == kAttack) {
        Level += Step;
        if (Level > 1.0f) {
            Level = 1.0f;
            State = kDecay;
            Step = (1.0f - SustainLevel) / float(DecayTicks);
        }
    }
    if (State == kDecay) {
        Level -= Step;
        // Only below the level ends the decay: a sustain of 1 holds until the release.
        if (Level < SustainLevel) {
            Level = SustainLevel;
            State = kSustain;
            SustainCounter = 0;
        }
    }
    if (State == kSustain) {
        // Sustain is timed and ends without a Release call. The tick that enters it counts as the
        // first: with SustainTicks 4, four calls return the sustain level and the fifth starts the
        // release.
        ++SustainCounter;
        if (SustainCounter > SustainTicks) {
            State = kRelease;
            Step = Level / float(ReleaseTicks);
        }
    }
    if (State == kRelease) {
        Level -= Step;
        if (Level <= 0.0f) {
            Level = 0.0f;
            State = kIdle;
        }
    }
    if (State == kFade) {
        Level -= Step;
        if (Level < 0.0f) {
            Level = 0.0f;
            State = kAttack;
            Step = 1.0f / float(AttackTicks);
        }
    }
    return Level;
}
