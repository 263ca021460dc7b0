#pragma once

#include <cmath>
#include <cstdint>

#include "dsp/float4.h"

namespace dsp {

// Arc tangent within 2e-7 of the exact value (a unit or two in the last place), without a
// library call, on one float or four: |x| above 1 is folded by atan(x) = pi/2 - atan(1/x),
// then an odd polynomial of degree 17, fitted for relative error on [0, 1], so tiny arguments
// keep their precision. Both widths do the same operations in the same order, so a sample
// comes out alike whichever width ran it.
template <class T> inline T AtanUnit(T Z)
{
    const T s = Z * Z;
    T p = s * 0.0028512151911854744f + -0.01607368513941765f;
    p = p * s + 0.04269932582974434f;
    p = p * s + -0.07504919171333313f;
    p = p * s + 0.10641209781169891f;
    p = p * s + -0.14203710854053497f;
    p = p * s + 0.19992627203464508f;
    p = p * s + -0.33333075046539307f;
    p = p * s + 1.0f;
    return p * Z;
}

inline constexpr float kAtanHalfPi = 1.57079632679489662f;

inline float FastAtan(float X)
{
    const float a = std::fabs(X);
    const bool folded = a > 1.0f;
    const float z = folded ? 1.0f / a : a;
    const float r = AtanUnit(z);
    // NaN compares false and passes through the polynomial as NaN.
    return std::copysign(folded ? kAtanHalfPi - r : r, X);
}

inline Float4 FastAtan(Float4 X)
{
    const Int4 bits = reinterpret_cast<Int4>(X);
    const Int4 sign = bits & int32_t(0x80000000u);
    const Float4 a = reinterpret_cast<Float4>(bits & 0x7fffffff);
    const Int4 folded = a > 1.0f;
    // The unused lanes' quotient (1/0 among them) is thrown away.
    const Float4 z = folded ? 1.0f / a : a;
    const Float4 r = AtanUnit(z);
    const Float4 y = folded ? kAtanHalfPi - r : r;
    return reinterpret_cast<Float4>(reinterpret_cast<Int4>(y) | sign);
}

} // namespace dsp
