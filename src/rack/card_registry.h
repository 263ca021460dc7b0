#pragma once

// The built-in cards by library name: the name a rack file or menu stores selects a factory.
// Each card family lists its own cards; the registry is their rows joined, with the rack's own.
// A card family that is not built yet has no factory and is refused.

#include <array>
#include <string>
#include <string_view>

#include "cards/effects/effect_family.h"
#include "cards/instruments/instruments_family.h"
#include "cards/midi/midi_family.h"
#include "cards/mono/mono_family.h"
#include "cards/pam/pam_family.h"
#include "cards/physical/physical_family.h"
#include "cards/zrp/zrp_family.h"
#include "plugins/card_row.h"
#include "rack/audio_card_factory.h"
#include "sampler/sampler_family.h"
#include "structure/design_card_factory.h"

class TDSPPLuginX;

namespace rack {

using CardFactory = TDSPPLuginX** (*)();

using RegistryRow = cards::CardRow;

inline constexpr std::string_view kMasterLibraryName = "SPMASTERCARDLIB.DLL";
inline constexpr std::string_view kDesignLibraryName = "SPSCDESIGN1LIB.DLL";
inline constexpr std::string_view kSamplerLibraryName = "ZRPSAMPLERCARDLIB.DLL";
// The card that plays audio files and takes the input of armed audio tracks.
inline constexpr std::string_view kAudioCardLibraryName = "SPAUDIOCARD1LIB.DLL";
// Older racks name the master by this file name; a second master is refused.
inline constexpr std::string_view kOldMasterName = "master.dll";

// The cards the rack itself provides. The master card (kMasterLibraryName) is made after the
// table was searched, and a VST plug-in file gets the VST host card (VSTHostRizudUdivMain).
inline constexpr auto kRackCards = std::to_array<cards::CardRow>({
    // The kind of a new design, which has an input; a design without input modules is an instrument.
    {kDesignLibraryName, RizudUdivDesignMain, "Designer", cards::kKindEffect},
    {kAudioCardLibraryName, AudioCardRizudUdivMain, "Audiocard", cards::kKindInstrument},
});

inline constexpr auto kRegistry =
    cards::JoinCardRows(smp::kSamplerCards, mono::kMonoCards, efx::kCards, mcard::kMidiCards, inst::kInstrumentCards,
                        pam::kPamCards, zrp::kZrpCards, physical::kPhysicalCards, kRackCards);

// Display names of libraries without a row of their own: the design card's second name, and the
// filter designer, which is no card of this program (its name finds no factory).
struct DisplayNameRow {
    std::string_view DisplayName;
    std::string_view LibraryName;
};
inline constexpr auto kOtherDisplayNames = std::to_array<DisplayNameRow>({
    {"New Plugin", kDesignLibraryName},
    {"Filter Designer", "SPFILTERDESIGNER1LIB.DLL"},
});

// The file-name part of a name: after the last '/' (or '\' of names stored by older racks).
std::string_view FileNamePart(std::string_view Name);
bool SameNameIgnoringCase(std::string_view A, std::string_view B);
// The row whose name equals the file-name part of Name in any case; null when none.
const RegistryRow* FindRegistryRow(std::string_view Name);

} // namespace rack

// The library name of the built-in card offered under DisplayName (compared exactly); empty for
// other names. Callers remove the menu's "&" marks first.
void GetInternalPluginLib(const std::string& DisplayName, std::string& LibraryName);
