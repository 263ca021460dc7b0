#pragma once

// The Track Parameters dialog's text rules, without the widgets.

#include <cstdint>
#include <string>
#include <vector>

#include "song/track_names.h"

class TDSPPLuginX;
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

// A rack card's names, asked through its text queries; its program list is "number-name" lines.
class RackCardNames : public song::CardNames {
public:
    explicit RackCardNames(TDSPPLuginX& card) : card_(card) {}
    bool IsMultiChannel() const override { return false; }
    std::string CardName() const override;
    std::string PresetName(int32_t channel) const override;
    std::string BankText(int32_t bank) const override;
    std::string PatchText(int32_t channel, int32_t patch, int32_t bank) const override;
    void NameTable(int32_t kind, std::vector<std::string>& list) const override;
    void ProgramList(int32_t channel, int32_t bank, std::vector<std::string>& list) const override;

private:
    TDSPPLuginX& card_;
};

// The rack card a synth track plays; null when it plays none.
TDSPPLuginX* TrackRackCard(const TSequencerTrack& track);

// Where a track's names come from: the program's instrument definitions and the instrument its
// port and channel are mapped to, and for a synth track the card's names.
song::NameSources TrackNameSources(const TSequencerTrack& track, const song::CardNames* card = nullptr);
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
