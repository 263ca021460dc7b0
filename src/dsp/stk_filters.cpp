#include "dsp/stk_filters.h"

#include <cmath>

namespace {
constexpr double kTwoPi = 6.283185307179586476925286766559;

// The arrays a constructor installs are never shorter than its formula reads.
void Install(TDSPSTK_Filter& F, std::initializer_list<float> B, std::initializer_list<float> A)
{
    F.SetCoefficients(int32_t(B.size()), B.begin(), int32_t(A.size()), A.begin());
}
} // namespace

TDSPSTK_BiQuad::TDSPSTK_BiQuad() { Install(*this, {1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}); }

void TDSPSTK_BiQuad::SetResonance(float Frequency, float Radius, bool Normalize)
{
    const double r = Radius;
    A[2] = float(r * r);
    A[1] = float(-2.0 * r * std::cos(kTwoPi * double(Frequency) * double(Info->InvSampleRate)));
    if (Normalize) {
        B[0] = float(0.5 - 0.5 * double(A[2]));
        B[1] = 0.0f;
        B[2] = -B[0];
    }
}

TDSPSTK_PoleZero::TDSPSTK_PoleZero() { Install(*this, {1.0f, 0.0f}, {1.0f, 0.0f}); }

void TDSPSTK_PoleZero::SetBlockZero(float Pole)
{
    B[0] = 1.0f;
    B[1] = -1.0f;
    A[0] = 1.0f;
    A[1] = -Pole;
}

TDSPSTK_OnePole::TDSPSTK_OnePole() { Install(*this, {0.1f}, {1.0f, -0.9f}); }

void TDSPSTK_OnePole::SetPole(float Pole)
{
    B[0] = Pole > 0.0f ? 1.0f - Pole : 1.0f + Pole;
    A[1] = -Pole;
}

void TDSPSTK_OnePole::ResetPole(float Pole)
{
    const float b[1] = {Pole > 0.0f ? 1.0f - Pole : 1.0f + Pole};
    const float a[2] = {1.0f, -Pole};
    SetCoefficients(1, b, 2, a);
}

TDSPSTK_OneZero::TDSPSTK_OneZero() { Install(*this, {0.5f, 0.5f}, {1.0f}); }

void TDSPSTK_OneZero::SetZero(float Zero)
{
    B[0] = Zero > 0.0f ? 1.0f / (1.0f + Zero) : 1.0f / (1.0f - Zero);
    B[1] = -Zero * B[0];
}

TDSPSTK_TwoZero::TDSPSTK_TwoZero() { Install(*this, {1.0f, 0.0f, 0.0f}, {1.0f}); }
