#pragma once

// The oscillator instrument cards by factory and library name; their classes stay in their own
// headers, so the rack's registry includes only this.

#include <array>
#include <string_view>

class TDSPPLuginX;

namespace inst {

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

struct InstrumentCardRow {
    std::string_view LibraryName;
    TDSPPLuginX** (*Factory)();
    // The card's name in the rack's menu.
    std::string_view MenuName;
};

inline constexpr auto kInstrumentCards = std::to_array<InstrumentCardRow>({
    {"SPSYNTH1LIB.DLL", SPSynth1RizudUdivMain, "SPSynth1"},
    {"SPSYNTH2LIB.DLL", SPSynth2RizudUdivMain, "SPSynth2"},
    {"SPSYNTH3LIB.DLL", SPSynth3RizudUdivMain, "SPSynth3"},
    {"SPSYNTH6LIB.DLL", SPSynth6RizudUdivMain, "TSPSynth6"},
    {"SPQVFMSYNTH2LIBXVX.DLL", QVFMSynth2RizudUdivMain, "QVFMSynth2"},
    {"ZRPSYNTH2LIB.DLL", ZRPSynth2RizudUdivMain, "ZRPSynth2"},
    {"ZRPSYNTH3LIB.DLL", ZRPSynth3RizudUdivMain, "ZRPSynth3"},
    {"ZRPSYNTH6LIB.DLL", ZRPSynth6RizudUdivMain, "ZRPSynth6"},
    {"SPFMSYNTH6LIB.DLL", SPFMSynth6RizudUdivMain, "SPFMSynth6"},
    {"SPQVFMSYNTH1LIBXVX.DLL", QVFMSynthRizudUdivMain, "QVFMSynth"},
    {"SPMULTISTRING1LIB.DLL", MultistringRizudUdivMain, "MultiString"},
    {"SPSOLANO1FXVXDAZW.DLL", Solano1RizudUdivMain, "Solano1"},
    {"ZRPSYNTH1LIB.DLL", Solano1RizudUdivMain, "Solano1"},
    {"SPSOLANO2FXVXDAZW.DLL", Solano2RizudUdivMain, "Solano2"},
    {"SPSOLANO3FXVXDAZW.DLL", Solano3RizudUdivMain, "Solano3"},
    {"SPSOLANO6FXVXDAZW.DLL", Solano6RizudUdivMain, "Solano6"},
    {"ZRPSYNTHDIST1LIB.DLL", VadeDadivRizudUdivMain, "VadeDadiv"},
    {"ZRPLITESYNTH1LIB.DLL", BSynthRizudUdivMain, "BSynth"},
    {"SPSTRING1LIB.DLL", VStringSynthRizudUdivMain, "VStringSynth"},
    {"SPHSYNTH2LIB.DLL", HSynth2RizudUdivMain, "HSynth2"},
});

} // namespace inst
