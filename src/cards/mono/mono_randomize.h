#pragma once

// The family's randomize helpers: an envelope's four times and its sustain, and one
// oscillator's level, tuning and wave, each drawn from the card's own generator and set
// through the parameter path.

#include <cstdint>

class TMonoSynthBase;
struct TRandomizeSettings;

namespace mono {

inline constexpr int32_t kNoParam = -1;

// Style -1 leaves the envelope alone; a higher style gives longer times.
void RandomizeEnvelope(TMonoSynthBase& Card, int32_t Style, int32_t Attack, int32_t Decay, int32_t Sustain,
                       int32_t Release);
// Each part changes with the record's chance; kNoParam skips a part.
void RandomizeOscillator(TMonoSynthBase& Card, const TRandomizeSettings& Settings, int32_t Amp, int32_t Fine,
                         int32_t Coarse, int32_t Bank, int32_t Wave);

} // namespace mono
