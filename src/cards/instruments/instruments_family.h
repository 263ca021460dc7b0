/*
 * Names each instrument card's factory and binds it to a library name in one compile-time table. A
 * row carries the library name, the address of the factory, a text that is empty in three rows,
 * and the instrument kind. Including the header builds no card: a card comes into being when a
 * factory is called.
 */
#pragma once

// The oscillator instrument cards by factory and library name; their classes stay in their own
// headers, so the rack's registry includes only this.

#include <array>
#include <string_view>

#include "plugins/card_row.h"

namespace inst {

// A factory hands back a handle of type TDSPPLuginX** rather than a card class, which is why no
// card header is needed to call one or to store its address in the table.
TDSPPLuginX** SPSynth1RizudUdivMain();
TDSPPLuginX** SPSynth2RizudUdivMain();
TDSPPLuginX** SPSynth3RizudUdivMain();
TDSPPLuginX** SPSynth6RizudUdivMain();
TDSPPLuginX** QVFMSynth2RizudUdivMain();
TDSPPLuginX** ZRPSynth2RizudUdivMain();
TDSPPLuginX** ZRPSynth3RizudUdivMain();
TDSPPLuginX** ZRPSynth6RizudUdivMain();
TDSPPLuginX** SPFMSynth6RizudUdivMain();
TDSPPLuginX** QVFMSynthRizudUdivMain();
TDSPPLuginX** MultistringRizudUdivMain();
TDSPPLuginX** Solano1RizudUdivMain();
TDSPPLuginX** Solano2RizudUdivMain();
TDSPPLuginX** Solano3RizudUdivMain();
TDSPPLuginX** Solano6RizudUdivMain();
TDSPPLuginX** VadeDadivRizudUdivMain();
TDSPPLuginX** BSynthRizudUdivMain();
TDSPPLuginX** VStringSynthRizudUdivMain();
TDSPPLuginX** HSynth2RizudUdivMain();

// The library name is the key that tells rows apart: Solano1RizudUdivMain stands in two of them,
// under SPSOLANO1FXVXDAZW.DLL and ZRPSYNTH1LIB.DLL, so 19 factories fill 20 rows and a factory
// address does not identify one. std::to_array takes the length from the rows, so a new row needs
// no count changed.
inline constexpr auto kInstrumentCards = std::to_array<cards::CardRow>({
    {"SPSYNTH1LIB.DLL", SPSynth1RizudUdivMain, "", cards::kKindInstrument},
    {"SPSYNTH2LIB.DLL", SPSynth2RizudUdivMain, "", cards::kKindInstrument},
    {"SPSYNTH3LIB.DLL", SPSynth3RizudUdivMain, "SPSynth3", cards::kKindInstrument},
    {"SPSYNTH6LIB.DLL", SPSynth6RizudUdivMain, "", cards::kKindInstrument},
    {"SPQVFMSYNTH2LIBXVX.DLL", QVFMSynth2RizudUdivMain, "QVFMSynth2", cards::kKindInstrument},
    {"ZRPSYNTH2LIB.DLL", ZRPSynth2RizudUdivMain, "ZRPSynth2", cards::kKindInstrument},
    {"ZRPSYNTH3LIB.DLL", ZRPSynth3RizudUdivMain, "ZRPSynth3", cards::kKindInstrument},
    {"ZRPSYNTH6LIB.DLL", ZRPSynth6RizudUdivMain, "ZRPSynth6", cards::kKindInstrument},
    {"SPFMSYNTH6LIB.DLL", SPFMSynth6RizudUdivMain, "SPFMSynth6", cards::kKindInstrument},
    {"SPQVFMSYNTH1LIBXVX.DLL", QVFMSynthRizudUdivMain, "QVFMSynth", cards::kKindInstrument},
    {"SPMULTISTRING1LIB.DLL", MultistringRizudUdivMain, "MultiString", cards::kKindInstrument},
    {"SPSOLANO1FXVXDAZW.DLL", Solano1RizudUdivMain, "Solano1", cards::kKindInstrument},
    {"ZRPSYNTH1LIB.DLL", Solano1RizudUdivMain, "ZRPSynth1", cards::kKindInstrument},
    {"SPSOLANO2FXVXDAZW.DLL", Solano2RizudUdivMain, "Solano2", cards::kKindInstrument},
    {"SPSOLANO3FXVXDAZW.DLL", Solano3RizudUdivMain, "Solano3", cards::kKindInstrument},
    {"SPSOLANO6FXVXDAZW.DLL", Solano6RizudUdivMain, "Solano6", cards::kKindInstrument},
    {"ZRPSYNTHDIST1LIB.DLL", VadeDadivRizudUdivMain, "VadeDadiv", cards::kKindInstrument},
    {"ZRPLITESYNTH1LIB.DLL", BSynthRizudUdivMain, "BSynth", cards::kKindInstrument},
    {"SPSTRING1LIB.DLL", VStringSynthRizudUdivMain, "VStringSynth", cards::kKindInstrument},
    {"SPHSYNTH2LIB.DLL", HSynth2RizudUdivMain, "HSynth2", cards::kKindInstrument},
});

} // namespace inst
