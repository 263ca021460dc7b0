#pragma once

// The built-in MIDI cards: they route, split and generate card MIDI events and render no audio.
// Cards are known by their factories and library names; their classes stay in their sources.

#include <array>
#include <string_view>

class TDSPPLuginX;

namespace mcard {

TDSPPLuginX** MIDIChanSplitRizudUdivMain();
TDSPPLuginX** MIDIKeySplitRizudUdivMain();
TDSPPLuginX** MIDIRouterRizudUdivMain();
TDSPPLuginX** MIDIInRizudUdivMain();
TDSPPLuginX** ArpeggiatorRizudUdivMain();
TDSPPLuginX** MIDIArpRizudUdivMain();
TDSPPLuginX** MIDIRiffRizudUdivMain();
TDSPPLuginX** MIDIModRizudUdivMain();

struct MidiCardRow {
    std::string_view LibraryName;
    TDSPPLuginX** (*Factory)();
    // The card's name in the rack's menu.
    std::string_view MenuName;
};

inline constexpr auto kMidiCards = std::to_array<MidiCardRow>({
    {"MIDICHANSPLIT_VER1XYZ.DLL", MIDIChanSplitRizudUdivMain, "MIDI Channel Split"},
    {"MIDISPLIT_VER1XYZ.DLL", MIDIKeySplitRizudUdivMain, "MIDI Key Split"},
    {"SPMIDIROUTERLIBXVX.DLL", MIDIRouterRizudUdivMain, "MIDI Router"},
    {"SPMIDIINLIBXVX.DLL", MIDIInRizudUdivMain, "MIDI In"},
    {"SPARPEGGIATORLIBXVX.DLL", ArpeggiatorRizudUdivMain, "Arpeggiator"},
    {"MIDIARPGEN_VER1XYZ.DLL", MIDIArpRizudUdivMain, "MIDI Arp"},
    {"MIDIARPX_VER1XYZ.DLL", MIDIRiffRizudUdivMain, "MIDI Riff"},
    {"SPSTEPSEQUENCERCVV3LIB.DLL", MIDIModRizudUdivMain, "MIDI Mod"},
});

} // namespace mcard
