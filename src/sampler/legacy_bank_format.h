#pragma once

// The sampler-bank format of earlier versions: read only. A damaged file is refused with a
// message and leaves the bank empty.

#include "foundation/streams.h"

class TSamplerBank;

bool ReadLegacyBank(TSamplerBank& bank, TStream& s);
