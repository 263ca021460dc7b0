#pragma once

// The "Insert Program Change" dialog's lists and numbers: the banks and patches a track
// names, and the bank and patch a typed or chosen text stands for.

#include <cstdint>
#include <string>
#include <vector>

#include "song/track_names.h"

class TSequencerTrack;

namespace tools {

inline constexpr int32_t kMaxBankNumber = 16383;
inline constexpr int32_t kMaxPatchNumber = 127;

// The number before "=" (or the leading digits), 0 for an empty text or "---", kept in range.
int32_t ProgramChangeBank(const std::string& text);
int32_t ProgramChangePatch(const std::string& text);

// "bank=name" of the banks the track's instrument definition names.
std::vector<std::string> TrackBankNames(const TSequencerTrack& track, const song::NameSources& from);
// "patch=name" of the programs the track's card names for the bank; only synth tracks have them.
std::vector<std::string> TrackPatchNames(const TSequencerTrack& track, int32_t bank, const song::NameSources& from);

} // namespace tools
