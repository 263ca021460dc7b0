#pragma once

// The sampler cards by factory and library name, for the rack's registry.

#include <array>
#include <string_view>

#include "plugins/card_row.h"

namespace smp {
// The one-channel sampler card, also the rack's audition card.
TDSPPLuginX** Sampler1RizudUdivMain();
// A bank's instrument or preset as the oscillator of the subtractive engine.
TDSPPLuginX** Sampler2RizudUdivMain();
// One sample of a bank as that oscillator.
TDSPPLuginX** WaveSynthRizudUdivMain();
// The sixteen-channel sound-module card.
TDSPPLuginX** MelodrumRizudUdivMain();
// The one-channel sampler card playing a bank of its own.
TDSPPLuginX** MirageRizudUdivMain();
// The two-player sampler card playing a bank of its own.
TDSPPLuginX** Kestrel2RizudUdivMain();

inline constexpr auto kSamplerCards = std::to_array<cards::CardRow>({
    {"ZRPSAMPLERCARDLIB.DLL", Sampler1RizudUdivMain, "Sampler1", cards::kKindInstrument},
    {"VORNSPMELODRUM_X5002.DLL", MelodrumRizudUdivMain, "Melodrum", cards::kKindInstrument},
    {"SPKESTREL2CVV1LIB.DLL", Kestrel2RizudUdivMain, "Kestrel2", cards::kKindInstrument},
    {"SPMIRAGECVV1LIB.DLL", MirageRizudUdivMain, "Mirage", cards::kKindInstrument},
    {"ZRPSAMPLERCARD2LIB.DLL", Sampler2RizudUdivMain, "Sampler2", cards::kKindInstrument},
    {"ZRPSAMPLERCARD3LIB.DLL", WaveSynthRizudUdivMain, "WaveSynth", cards::kKindInstrument},
});
} // namespace smp
