#pragma once

// The factories of the sampler cards for the rack's registry.

class TDSPPLuginX;

namespace smp {
// "ZRPSAMPLERCARDLIB.DLL": the one-channel sampler card, also the rack's audition card.
TDSPPLuginX** Sampler1RizudUdivMain();
// "ZRPSAMPLERCARD2LIB.DLL": a bank's instrument or preset as the oscillator of the subtractive engine.
TDSPPLuginX** Sampler2RizudUdivMain();
// "ZRPSAMPLERCARD3LIB.DLL": one sample of a bank as that oscillator.
TDSPPLuginX** WaveSynthRizudUdivMain();
// "VORNSPMELODRUM_X5002.DLL": the sixteen-channel sound-module card.
TDSPPLuginX** MelodrumRizudUdivMain();
// "SPMIRAGECVV1LIB.DLL": the one-channel sampler card playing a bank of its own.
TDSPPLuginX** MirageRizudUdivMain();
// "SPKESTREL2CVV1LIB.DLL": the two-player sampler card playing a bank of its own.
TDSPPLuginX** Kestrel2RizudUdivMain();
} // namespace smp
