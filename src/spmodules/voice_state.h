#pragma once

// What a design's voices carry from one sample to the next, module by module: the kinds whose
// engines keep a level, a phase, a glide or a memory that a new voice starts without.

#include <cstdint>
#include <span>

class TSPBAse;

namespace spm {

// Envelopes, the envelope generator, glides, oscillators, filters (the switchable one among
// them), the delay lines (delays, combs, all-passes, waveguides) and the Schroeder reverb.
inline constexpr int32_t kVoiceStateTypes[] = {62,  63,  64,  65,  74,  75,  76,  166, 173, 77,  78,  53,  92,  98,
                                               106, 107, 122, 123, 124, 125, 126, 163, 164, 165, 13,  109, 110, 111,
                                               142, 143, 144, 145, 146, 147, 151, 152, 153, 154, 155, 95,  171, 96,
                                               172, 10,  72,  159, 161, 11,  73,  158, 160, 101, 103, 102, 104, 12};

// Render thread, for voices cut silent: every engine of Modules that stands on the voices' side
// (an envelope wherever it stands) back to what a new voice starts from; no allocation.
void ResetVoiceStates(std::span<TSPBAse* const> Modules);

// Window thread, for a copy of the design that takes over its voices: each module of To takes
// the running state of the module of From with its id and kind; one without starts again.
void CarryVoiceStates(std::span<TSPBAse* const> From, std::span<TSPBAse* const> To);

} // namespace spm
