#pragma once

// The Track Parameters dialog's text rules, without the widgets.

#include <cstdint>
#include <string>
#include <vector>

#include "song/track_names.h"

class TSequencerTrack;

namespace tools {

inline constexpr const char* kNoBankText = "  ---  ";
inline constexpr const char* kNoPatchText = "    ---    ";
inline constexpr int16_t kUnityTrackAmp = 1000;

// The channel item's text ("1".."16") as the stored 0-based channel.
int16_t ChannelFromItem(const std::string& item);
// "---" (blanks around it ignored) is no bank; otherwise the leading number before "-".
int16_t BankFromText(const std::string& text);
// As the bank; a 1-based patch set ("1..128") counts from 1.
int16_t PatchFromText(const std::string& text, bool oneBased);
// What the bank chooser shows for a stored bank.
std::string BankText(int16_t bank);
// "Time+": a number, 0 when the text is none.
int32_t TimeAddFromText(const std::string& text);
// Vel* as the track's gain factor, "0.000".
std::string GainText(float factor);

// Where a track's names come from: the program's instrument definitions and the instrument its
// port and channel are mapped to.
song::NameSources TrackNameSources(const TSequencerTrack& track);
// The "Bank" chooser's items: the instrument definition's banks for a MIDI track, the card's
// banks under "---" for a synth track.
std::vector<std::string> TrackBankChoices(const TSequencerTrack& track, const song::NameSources& from);
// The "Program/Patch" chooser's items, the one showing the track's patch (-1 for none) and
// whether the names count from 1.
struct PatchChoices {
    std::vector<std::string> Items;
    int32_t Selected = -1;
    bool OneBased = false;
};
PatchChoices TrackPatchChoices(const TSequencerTrack& track, const song::NameSources& from);

} // namespace tools
