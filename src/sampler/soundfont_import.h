#pragma once

// SoundFont 2 banks into the sampler's bank model: samples, instruments and presets with every
// generator converted into the zone block. Modulators are not imported.

#include <cstdint>

#include "foundation/streams.h"

class TSamplerBank;
struct TSBZoneParams;

// False, with a message, when the stream holds no SoundFont 2 bank; what was imported until a
// damaged part stays in the bank.
bool SoundFontImport(TSamplerBank& bank, TStream& s);

namespace smp {
// One generator applied to a zone block (instrument or preset level); amounts beyond the
// generator's legal range are first brought inside it. Address offsets, sampleID and
// instrument are handled by the import itself and ignored here.
void ApplySoundFontGenerator(TSBZoneParams& p, uint16_t generator, uint16_t amount, bool preset);
// The legal range of a generator's amount; false for one the import has no range for.
bool SoundFontGeneratorRange(uint16_t generator, int32_t& lo, int32_t& hi);
} // namespace smp
