#pragma once

// The factories of the sampler cards for the rack's registry.

class TDSPPLuginX;

namespace smp {
// "ZRPSAMPLERCARDLIB.DLL": the one-channel sampler card, also the rack's audition card.
TDSPPLuginX** Sampler1RizudUdivMain();
} // namespace smp
