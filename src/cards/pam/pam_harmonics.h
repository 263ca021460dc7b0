#pragma once

// The additive step of the table build: a table of partials, each one the built table read a
// whole (or a set fraction more) number of times across the new table, weighted by the
// program's drawn maps and the sixteen modulator rows. Runs inside the audio block over
// buffers that exist beforehand.

#include <array>
#include <cstdint>

class TValueMap;

namespace pam {

struct TPAMOscSettings;

// The four maps: amplitude (required), offset, spread and phase (each may be null).
using THarmonicsMaps = std::array<const TValueMap*, 4>;

// Builds H from the built table B of L entries; Lh receives the harmonics length (at most
// Capacity). Work holds 2 x (L + 1) floats. False, leaving H alone, when the amplitude map is
// missing or empty.
bool BuildHarmonics(const TPAMOscSettings& S, const THarmonicsMaps& Maps, const float* B, int32_t L, float* H,
                    int32_t Capacity, int32_t& Lh, float* Work);

// The harmonic number of partial K for a series type.
float HarmonicNumber(int32_t Series, int32_t K);

} // namespace pam
