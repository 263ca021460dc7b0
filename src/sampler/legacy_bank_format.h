#pragma once

// The sampler-bank format of earlier versions: read only. A damaged file is refused with a
// message and leaves the bank empty.

#include <cstdint>

#include "foundation/streams.h"

class TSamplerBank;

bool ReadLegacyBank(TSamplerBank& bank, TStream& s);

// A compressed body may inflate to at most this; beyond it the file is refused. The old writer
// kept the body in a memory stream of signed 32-bit positions: no real body passes 2 GiB.
inline constexpr int64_t kMaxLegacyBody = (int64_t(1) << 31) - 1;
// Test seam: lowers the cap so that a test feeds a bomb without inflating gigabytes.
void SetLegacyBankBodyCap(int64_t cap);
