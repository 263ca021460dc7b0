/*
 * Turns bank and patch texts into numbers and builds the lists to choose them from. The list
 * entries have the form "number=name", which the two parsing functions accept again. Banks are
 * listed for MIDI tracks from the instrument definitions, patches for synth tracks from the card.
 */
#include "seqtools/program_change.h"

#include <algorithm>

#include "foundation/file_utils.h"
#include "foundation/instrument_definitions.h"
#include "foundation/text_conversions.h"
#include "song/sequencer_track.h"

namespace tools {
namespace {

int32_t NumberFromText(const std::string& text, int32_t max)
{
    const std::string t = fnd::TrimBlanks(text);
    if (t.empty() || t == "---") return 0;
    // Out-of-range numbers go to the nearest limit, so patch "130" becomes 127 and "-1" becomes 0.
    return std::clamp(LeadingInt(t, "="), 0, max);
}

} // namespace

int32_t ProgramChangeBank(const std::string& text) { return NumberFromText(text, kMaxBankNumber); }
int32_t ProgramChangePatch(const std::string& text) { return NumberFromText(text, kMaxPatchNumber); }

std::vector<std::string> TrackBankNames(const TSequencerTrack& track, const song::NameSources& from)
{
    std::vector<std::string> names;
    if (track.TrackType != ttMidi || !from.Definitions || from.Instrument.empty()) return names;
    std::vector<std::string> rows;
    from.Definitions->GetBankList(from.Instrument, rows);
    // The first row of the bank list is left out.
    for (size_t i = 1; i < rows.size(); ++i) {
        const size_t dash = rows[i].find(" - ");
        // Only the first separator splits the row: "5 - Warm - Soft" becomes "5=Warm - Soft". Rows
        // without one are skipped.
        if (dash != std::string::npos) names.push_back(rows[i].substr(0, dash) + "=" + rows[i].substr(dash + 3));
    }
    return names;
}

std::vector<std::string> TrackPatchNames(const TSequencerTrack& track, int32_t bank, const song::NameSources& from)
{
    std::vector<std::string> names;
    if (track.TrackType != ttSynth || !from.Card) return names;
    for (int32_t p = 0; p <= kMaxPatchNumber; ++p) {
        const std::string name = from.Card->PatchText(track.MIDIChannel, p, bank);
        // Unnamed patches are skipped, so a position in the list is not the patch number; the
        // number must be read from the text.
        if (!name.empty()) names.push_back(std::to_string(p) + "=" + name);
    }
    return names;
}

} // namespace tools
