#pragma once

#include <cstdint>
#include <limits>

// number * numerator / denominator through 64 bits, rounded half away from zero. A zero
// denominator or a result outside 32 bits gives -1, which callers check for.
inline constexpr int32_t MulDiv(int32_t number, int32_t numerator, int32_t denominator)
{
    if (denominator == 0) return -1;
    const int64_t product = int64_t(number) * int64_t(numerator);
    const bool negative = (product < 0) != (denominator < 0);
    const uint64_t p = product < 0 ? uint64_t(-product) : uint64_t(product);
    const uint64_t d = denominator < 0 ? uint64_t(-int64_t(denominator)) : uint64_t(denominator);
    const uint64_t q = (2 * p + d) / (2 * d);
    const int64_t result = negative ? -int64_t(q) : int64_t(q);
    if (result > std::numeric_limits<int32_t>::max() || result < std::numeric_limits<int32_t>::min()) return -1;
    return int32_t(result);
}
