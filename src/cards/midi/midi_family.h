#pragma once

// The built-in MIDI cards: they route, split and generate card MIDI events and render no audio.
// Cards are known by their factories and library names; their classes stay in their sources.

#include <array>
#include <string_view>

#include "plugins/card_row.h"

namespace mcard {

TDSPPLuginX** MIDIChanSplitRizudUdivMain();
TDSPPLuginX** MIDIKeySplitRizudUdivMain();
TDSPPLuginX** MIDIRouterRizudUdivMain();
TDSPPLuginX** MIDIInRizudUdivMain();
TDSPPLuginX** ArpeggiatorRizudUdivMain();
TDSPPLuginX** MIDIArpRizudUdivMain();
TDSPPLuginX** MIDIRiffRizudUdivMain();
TDSPPLuginX** MIDIModRizudUdivMain();

using MidiCardRow = cards::CardRow;

// MIDI cards report themselves as instruments: they take a track's notes.
inline constexpr auto kMidiCards = std::to_array<cards::CardRow>({
    {"MIDICHANSPLIT_VER1XYZ.DLL", MIDIChanSplitRizudUdivMain, "MIDI Channel Split", cards::kKindInstrument},
    {"MIDISPLIT_VER1XYZ.DLL", MIDIKeySplitRizudUdivMain, "MIDI Key Split", cards::kKindInstrument},
    {"SPMIDIROUTERLIBXVX.DLL", MIDIRouterRizudUdivMain, "MIDI Router", cards::kKindInstrument},
    {"SPMIDIINLIBXVX.DLL", MIDIInRizudUdivMain, "MIDI In", cards::kKindInstrument},
    {"SPARPEGGIATORLIBXVX.DLL", ArpeggiatorRizudUdivMain, "Arpeggiator", cards::kKindInstrument},
    {"MIDIARPGEN_VER1XYZ.DLL", MIDIArpRizudUdivMain, "MIDI Arp", cards::kKindInstrument},
    {"MIDIARPX_VER1XYZ.DLL", MIDIRiffRizudUdivMain, "MIDI Riff", cards::kKindInstrument},
    {"SPSTEPSEQUENCERCVV3LIB.DLL", MIDIModRizudUdivMain, "MIDI Mod", cards::kKindInstrument},
});

} // namespace mcard
