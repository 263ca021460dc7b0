#pragma once

// The built-in mono-synth cards. Cards are known by their factories and library names; their
// classes stay inside their own sources.

#include <array>
#include <string_view>

class TDSPPLuginX;

namespace mono {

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

struct MonoCardRow {
    std::string_view LibraryName;
    TDSPPLuginX** (*Factory)();
    // The card's name in the rack's menu.
    std::string_view MenuName;
};

inline constexpr auto kMonoCards = std::to_array<MonoCardRow>({
    {"SPRX451_VER1XYZ.DLL", RX451RizudUdivMain, "RX451"},
    {"SPEFM3_VER1XYZ.DLL", EFM3RizudUdivMain, "EFM3"},
    {"TestingLib.Dll", EFM3RizudUdivMain, "EFM3"},
    {"SPEFM2_VER1XYZ.DLL", EFM2RizudUdivMain, "EFM2"},
    {"SPEFM1_VER1XYZ.DLL", EFM1RizudUdivMain, "EFM1"},
    {"SPVELMORA_VER1XYZ.DLL", VelmoraRizudUdivMain, "Velmora"},
    {"SPVELMORA20_VER1XYZ.DLL", Velmora20RizudUdivMain, "Velmora20"},
    {"SPTIMBREL_VER1XYZ.DLL", TimbrelRizudUdivMain, "Timbrel"},
    {"SPTIMBREL2_VER1XYZ.DLL", Timbrel2RizudUdivMain, "Timbrel2"},
    {"SPLAUREL1LIB_XVXCC.DLL", RX862RizudUdivMain, "RX862"},
    {"ZRPMONOSYNTH1LIB.DLL", MonoSynthRizudUdivMain, "MonoSynth"},
    {"ZRPMONOKICK1LIB.DLL", MonoKickRizudUdivMain, "MonoKick"},
    {"ZRPMONONOISE1LIB.DLL", MonoNoiseRizudUdivMain, "MonoNoise"},
    {"ZRPMONONOISE2LIB.DLL", MonoNoise2RizudUdivMain, "MonoNoise2"},
    {"ZRPMONOFMSYNTH1LIB.DLL", MonoFMRizudUdivMain, "MonoFM"},
    {"SPHIHAT1LIB.DLL", HiHatRizudUdivMain, "Hi-Hat"},
    {"SPSUPERFM1LIB.DLL", FMSynthRizudUdivMain, "FMSynth"},
    {"SPPULSEDRUMSYNTH1LIB.DLL", DUrezAvidaRizudUdivMain, "DUrezAvida"},
    {"SPTUBE1LIB.DLL", TubeRizudUdivMain, "Tube"},
});

} // namespace mono
