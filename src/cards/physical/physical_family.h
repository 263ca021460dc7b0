/*
 * Ties each physical-model card's library file name to the function that creates that card, so a
 * registry can list and start the cards without seeing their classes or the model headers. The
 * factories share one signature, which lets a single table hold them as plain function pointers.
 * The table is built at compile time and creates no card by itself; a card comes into being only
 * when its row's factory is called. A new card needs both a declaration and a row.
 */
#pragma once

// The physical-model cards by factory and library name; their classes stay in their own
// sources, so the rack's registry includes only this.

#include <array>
#include <string_view>

#include "plugins/card_row.h"

namespace physical {

TDSPPLuginX** BrassRizudUdivMain();
TDSPPLuginX** FluteRizudUdivMain();
TDSPPLuginX** ShakersRizudUdivMain();
TDSPPLuginX** ClarinetRizudUdivMain();
TDSPPLuginX** StifKarpRizudUdivMain();
TDSPPLuginX** PluckedRizudUdivMain();
TDSPPLuginX** FMVoicesRizudUdivMain();
TDSPPLuginX** RhodesFMRizudUdivMain();
TDSPPLuginX** WurlitzerRizudUdivMain();
TDSPPLuginX** SitarRizudUdivMain();
TDSPPLuginX** FMFluteRizudUdivMain();
TDSPPLuginX** FeedbackFMRizudUdivMain();
TDSPPLuginX** SaxofonyRizudUdivMain();
TDSPPLuginX** BowedRizudUdivMain();
TDSPPLuginX** BlowHoleRizudUdivMain();
TDSPPLuginX** BottleRizudUdivMain();
TDSPPLuginX** Mesh2DRizudUdivMain();
TDSPPLuginX** HammondFMRizudUdivMain();
TDSPPLuginX** BandedWGRizudUdivMain();
TDSPPLuginX** FMBellsRizudUdivMain();
// Allocates a new card on every call and returns only its handle; the factory keeps no pointer to
// the object.
TDSPPLuginX** ModalBarRizudUdivMain();

// The array length follows from the rows, so adding one needs no count. Two library names may
// share a factory: SPWOODWIND1LIB.DLL and SPCLARINET1LIB.DLL both create the clarinet. File names
// do not always resemble the card, as with SPHEVYMETL1LIB.DLL for FeedbackFM, so look a card up by
// its row.
inline constexpr auto kPhysicalCards = std::to_array<cards::CardRow>({
    {"SPWOODWIND1LIB.DLL", ClarinetRizudUdivMain, "Clarinet", cards::kKindInstrument},
    {"SPCLARINET1LIB.DLL", ClarinetRizudUdivMain, "", cards::kKindInstrument},
    {"SPBRASS1LIB.DLL", BrassRizudUdivMain, "Brass", cards::kKindInstrument},
    {"SPWOODWIND2LIB.DLL", FluteRizudUdivMain, "Flute", cards::kKindInstrument},
    {"SPPLUCKEDSTRING2LIB.DLL", StifKarpRizudUdivMain, "StifKarp", cards::kKindInstrument},
    {"SPPLUCKEDSTRING1LIB.DLL", PluckedRizudUdivMain, "Plucked", cards::kKindInstrument},
    {"SPWURLITZER1LIB.DLL", WurlitzerRizudUdivMain, "Wurlitzer", cards::kKindInstrument},
    {"SPRHODES1LIB.DLL", RhodesFMRizudUdivMain, "RhodesFM", cards::kKindInstrument},
    {"SPFMVOICES1LIB.DLL", FMVoicesRizudUdivMain, "FMVoices", cards::kKindInstrument},
    {"SPSITAR1LIB.DLL", SitarRizudUdivMain, "Sitar", cards::kKindInstrument},
    {"SPSAXOFONY1LIB.DLL", SaxofonyRizudUdivMain, "Saxofony", cards::kKindInstrument},
    {"SPBOWED1LIB.DLL", BowedRizudUdivMain, "Bowed", cards::kKindInstrument},
    {"SPHEVYMETL1LIB.DLL", FeedbackFMRizudUdivMain, "FeedbackFM", cards::kKindInstrument},
    {"SPPERCFLUT1LIB.DLL", FMFluteRizudUdivMain, "FMFlute", cards::kKindInstrument},
    {"SPMODALBAR1LIB.DLL", ModalBarRizudUdivMain, "Modalbar", cards::kKindInstrument},
    {"SPTUBEBELL1LIB.DLL", FMBellsRizudUdivMain, "FMBells", cards::kKindInstrument},
    {"SPBLOWHOLE1LIB.DLL", BlowHoleRizudUdivMain, "BlowHole", cards::kKindInstrument},
    {"SPBLOWBOTL1LIB.DLL", BottleRizudUdivMain, "Bottle", cards::kKindInstrument},
    {"SPBEETHREE1LIB.DLL", HammondFMRizudUdivMain, "HammondFM", cards::kKindInstrument},
    {"SPBANDEDWG1LIB.DLL", BandedWGRizudUdivMain, "BandedWG", cards::kKindInstrument},
    {"SPMESH2D1LIB.DLL", Mesh2DRizudUdivMain, "Mesh2D", cards::kKindInstrument},
    {"SPSTKSHAKERS1LIB.DLL", ShakersRizudUdivMain, "Shakers", cards::kKindInstrument},
});

} // namespace physical
