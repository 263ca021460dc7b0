/*
 * Ties the names under which mono-synth cards are known to the functions that build them. The
 * table pairs a library name with a factory, a display name and a kind, so code that includes this
 * header can go from a name to a card without seeing its class. The factories are plain
 * declarations here, each needing a definition with external linkage in namespace mono.
 */
#pragma once

// The built-in mono-synth cards. Cards are known by their factories and library names; their
// classes stay inside their own sources.

#include <array>
#include <string_view>

#include "plugins/card_row.h"

namespace mono {

// Definitions belong outside a source's unnamed namespace, or the address taken in the table finds
// nothing to link to. MonoFMRizudUdivMain, for one, builds a new card on each call.
TDSPPLuginX** RX451RizudUdivMain();
TDSPPLuginX** EFM3RizudUdivMain();
TDSPPLuginX** EFM2RizudUdivMain();
TDSPPLuginX** EFM1RizudUdivMain();
TDSPPLuginX** VelmoraRizudUdivMain();
TDSPPLuginX** Velmora20RizudUdivMain();
TDSPPLuginX** TimbrelRizudUdivMain();
TDSPPLuginX** Timbrel2RizudUdivMain();
TDSPPLuginX** RX862RizudUdivMain();
TDSPPLuginX** MonoSynthRizudUdivMain();
TDSPPLuginX** MonoKickRizudUdivMain();
TDSPPLuginX** MonoNoiseRizudUdivMain();
TDSPPLuginX** MonoNoise2RizudUdivMain();
TDSPPLuginX** MonoFMRizudUdivMain();
TDSPPLuginX** HiHatRizudUdivMain();
TDSPPLuginX** FMSynthRizudUdivMain();
TDSPPLuginX** DUrezAvidaRizudUdivMain();
TDSPPLuginX** TubeRizudUdivMain();

using MonoCardRow = cards::CardRow;

// The array takes its size from the rows, so a new card needs a declaration above and a row here,
// with no count to update. A factory may stand in more than one row: EFM3RizudUdivMain serves both
// "SPEFM3_VER1XYZ.DLL" and "TestingLib.Dll", so a factory alone does not identify a row.
inline constexpr auto kMonoCards = std::to_array<cards::CardRow>({
    {"SPRX451_VER1XYZ.DLL", RX451RizudUdivMain, "RX451", cards::kKindInstrument},
    {"SPEFM3_VER1XYZ.DLL", EFM3RizudUdivMain, "EFM3", cards::kKindInstrument},
    {"TestingLib.Dll", EFM3RizudUdivMain, "Testing", cards::kKindInstrument},
    {"SPEFM2_VER1XYZ.DLL", EFM2RizudUdivMain, "EFM2", cards::kKindInstrument},
    {"SPEFM1_VER1XYZ.DLL", EFM1RizudUdivMain, "EFM1", cards::kKindInstrument},
    {"SPVELMORA_VER1XYZ.DLL", VelmoraRizudUdivMain, "Velmora", cards::kKindInstrument},
    {"SPVELMORA20_VER1XYZ.DLL", Velmora20RizudUdivMain, "Velmora20", cards::kKindInstrument},
    {"SPTIMBREL_VER1XYZ.DLL", TimbrelRizudUdivMain, "Timbrel", cards::kKindInstrument},
    {"SPTIMBREL2_VER1XYZ.DLL", Timbrel2RizudUdivMain, "Timbrel2", cards::kKindInstrument},
    {"SPLAUREL1LIB_XVXCC.DLL", RX862RizudUdivMain, "RX862", cards::kKindInstrument},
    {"ZRPMONOSYNTH1LIB.DLL", MonoSynthRizudUdivMain, "MonoSynth", cards::kKindInstrument},
    {"ZRPMONOKICK1LIB.DLL", MonoKickRizudUdivMain, "MonoKick", cards::kKindInstrument},
    {"ZRPMONONOISE1LIB.DLL", MonoNoiseRizudUdivMain, "MonoNoise", cards::kKindInstrument},
    {"ZRPMONONOISE2LIB.DLL", MonoNoise2RizudUdivMain, "MonoNoise2", cards::kKindInstrument},
    {"ZRPMONOFMSYNTH1LIB.DLL", MonoFMRizudUdivMain, "MonoFM", cards::kKindInstrument},
    {"SPHIHAT1LIB.DLL", HiHatRizudUdivMain, "Hi-Hat", cards::kKindInstrument},
    {"SPSUPERFM1LIB.DLL", FMSynthRizudUdivMain, "FMSynth", cards::kKindInstrument},
    {"SPPULSEDRUMSYNTH1LIB.DLL", DUrezAvidaRizudUdivMain, "DUrezAvida", cards::kKindInstrument},
    {"SPTUBE1LIB.DLL", TubeRizudUdivMain, "Tube", cards::kKindInstrument},
});

} // namespace mono
