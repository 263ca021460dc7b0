#pragma once

// Downloadable Sounds (Level 1) collections into the sampler's bank model: each pool wave a
// sample, each instrument an instrument with a zone per region and a preset that plays it.

#include "foundation/streams.h"

class TSamplerBank;

// False when the stream holds no DLS collection; the bank is then untouched. Damage the
// reader or the sample data got past is reported as a warning and the rest is imported.
bool DLSImport(TSamplerBank& bank, TStream& s);
