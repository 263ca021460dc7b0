#pragma once

// Sampler banks as SoundFont 2 files: the samples in one "smpl" chunk and every zone field
// SoundFont 2 can hold as a generator, written only where the zone differs from the template
// a reader assumes. Modulators and the fields beyond SoundFont 2 are not written.

#include <string>

#include "foundation/streams.h"

class TSamplerBank;

// Writes at the stream's position (the stream must seek back to patch sizes). An empty engine
// or bank name is filled in the bank first, the name from fileName. False when the stream
// fails.
bool SoundFontExport(TSamplerBank& bank, TStream& s, const std::string& fileName);
