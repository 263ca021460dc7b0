#pragma once

// The random source of pattern and clip ids: seeded from the clock once, or fixed by tests.

#include <cstdint>

namespace song {

// 0 <= r < range.
int32_t RandomId(int32_t range);
// Test seam: fixes the ids drawn, for reproducible tests.
void SeedIds(uint64_t seed);

} // namespace song
