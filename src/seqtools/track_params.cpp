/*
 * Translates between a track's stored numbers and the texts the Track Parameters dialog shows. The
 * small functions convert single fields, with -1 standing for no bank or patch. For the choosers,
 * TrackNameSources first collects where names can come from, and TrackBankChoices and
 * TrackPatchChoices then build lists from the instrument definitions for MIDI tracks or from the
 * rack card for synth tracks. RackCardNames supplies the card's side by passing queries to the
 * plugin.
 */
#include "seqtools/track_params.h"

#include <cstdio>
#include <mutex>

#include "foundation/application.h"
#include "foundation/file_utils.h"
#include "foundation/global_section.h"
#include "foundation/instrument_definitions.h"
#include "foundation/text_conversions.h"
#include "plugins/dsp_plugin_x.h"
#include "rack/synth.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"

namespace tools {
namespace {

bool IsNone(const std::string& text) { return fnd::TrimBlanks(text) == "---"; }

} // namespace

int16_t ChannelFromItem(const std::string& item) { return int16_t(SafeStrToInt(fnd::TrimBlanks(item)) - 1); }

int16_t BankFromText(const std::string& text) { return IsNone(text) ? -1 : int16_t(LeadingInt(text, "-")); }

int16_t PatchFromText(const std::string& text, bool oneBased)
{
    // Handled before the one-based shift, so "---" stays -1 in both numberings. Otherwise "1"
    // gives 0 in a one-based set and 1 in the other.
    if (IsNone(text)) return -1;
    const int32_t number = LeadingInt(text, "-");
    return int16_t(oneBased ? number - 1 : number);
}

std::string BankText(int16_t bank) { return bank < 0 ? std::string(kNoBankText) : std::to_string(bank); }

int32_t TimeAddFromText(const std::string& text) { return SafeStrToInt(fnd::TrimBlanks(text)); }

std::string GainText(float factor)
{
    char text[32];
    // snprintf cuts the text to fit the buffer, so an extreme factor gives a shortened text
    // instead of an overrun.
    std::snprintf(text, sizeof text, "%.3f", double(factor));
    return text;
}

// The card's text queries: 8042 bank name, 8043 program name, 8045 program list.
std::string RackCardNames::CardName() const { return card_.EffectName; }

// The program the card plays now: one program for all channels.
std::string RackCardNames::PresetName(int32_t) const
{
    // Held across both the read of CurrentProgram and the name lookup, so code that takes the same
    // lock cannot change the program between them.
    std::lock_guard lock(GlobalSection);
    return card_.GetProgramName(card_.CurrentProgram);
}

std::string RackCardNames::BankText(int32_t bank) const
{
    std::string text;
    // The answer comes back through the pointer, whose type must suit the query: a string for 8042
    // and 8043, a list of strings for 8045. An unanswered query leaves the text empty.
    card_.Perform(8042, &text, float(bank), 0, float(bank));
    return text;
}

std::string RackCardNames::PatchText(int32_t channel, int32_t patch, int32_t bank) const
{
    std::string text;
    card_.Perform(8043, &text, float(channel), float(patch), float(bank));
    return text;
}

void RackCardNames::NameTable(int32_t, std::vector<std::string>& list) const { list.clear(); }

void RackCardNames::ProgramList(int32_t channel, int32_t bank, std::vector<std::string>& list) const
{
    list.clear();
    card_.Perform(8045, &list, float(bank), float(channel), float(bank));
}

TDSPPLuginX* TrackRackCard(const TSequencerTrack& track)
{
    if (track.TrackType != ttSynth || !track.Plugin) return nullptr;
    const TSequencer* seq = track.Owner();
    // A rack that is not a TSynth turns into null here and the track counts as having no card.
    auto* rack = seq ? dynamic_cast<TSynth*>(seq->Rack()) : nullptr;
    return rack ? rack->GetCardById(track.Plugin->RackNumber()) : nullptr;
}

song::NameSources TrackNameSources(const TSequencerTrack& track, const song::CardNames* card)
{
    song::NameSources names;
    names.Card = card;
    // Without the application object there are no definitions or port map, and the result carries
    // just the card.
    if (!TheApplication) return names;
    names.Definitions = &TheApplication->Instruments;
    // The track stores its channel from 0 while the port map is asked from 1, hence the + 1.
    names.Instrument = TheApplication->PortMap.Map(track.Port, track.MIDIChannel + 1).InstrumentName;
    return names;
}

std::vector<std::string> TrackBankChoices(const TSequencerTrack& track, const song::NameSources& from)
{
    std::vector<std::string> items;
    if (track.TrackType == ttMidi && from.Definitions && !from.Instrument.empty()) {
        from.Definitions->GetBankList(from.Instrument, items);
    } else if (track.TrackType == ttSynth && from.Card) {
        // A synth list starts with the "no bank" row, then has the banks whose name is not blank.
        // Rows therefore do not equal bank numbers; the number has to be read from the item's
        // text.
        items.push_back(kNoPatchText);
        for (int32_t bank = 0; bank < 128; ++bank) {
            const std::string name = fnd::TrimBlanks(from.Card->BankText(bank));
            if (!name.empty()) items.push_back(std::to_string(bank) + " - " + name);
        }
    }
    return items;
}

PatchChoices TrackPatchChoices(const TSequencerTrack& track, const song::NameSources& from)
{
    PatchChoices c;
    if (track.TrackType == ttSynth) {
        c.Items.push_back(kNoPatchText);
        std::vector<std::string> programs;
        if (from.Card) from.Card->ProgramList(track.MIDIChannel, track.Bank, programs);
        c.Items.insert(c.Items.end(), programs.begin(), programs.end());
        // A card that returns no program list is asked for 128 names one by one. A program 5
        // without a name appears as "5 - 5".
        if (from.Card && programs.empty())
            for (int32_t p = 0; p < 128; ++p) {
                std::string name = fnd::TrimBlanks(from.Card->PatchText(track.MIDIChannel, p, track.Bank));
                c.Items.push_back(std::to_string(p) + " - " + (name.empty() ? std::to_string(p) : name));
            }
        // Row 0 is the "---" item, so patch p sits in row p + 1: patch -1 selects row 0 and patch
        // 5 row 6. A patch beyond the list leaves Selected at -1.
        if (track.Patch >= -1 && track.Patch + 1 < int32_t(c.Items.size())) c.Selected = track.Patch + 1;
        return c;
    }
    if (track.TrackType != ttMidi || !from.Definitions) return c;
    const std::string set = song::GetBankName(track, track.Bank, from);
    from.Definitions->GetValueList(set, c.Items);
    c.OneBased = set == "1..128";
    // Brings the stored patch to the numbering of the names: patch 0 looks for "1" in a "1..128"
    // set.
    const int32_t wanted = c.OneBased ? track.Patch + 1 : track.Patch;
    // Searches by the number in front of each name, not by row, so a list with gaps still finds
    // its patch. The first match wins; without one Selected stays -1.
    for (size_t i = 0; i < c.Items.size(); ++i)
        if (LeadingInt(c.Items[i], "-") == wanted) {
            c.Selected = int32_t(i);
            break;
        }
    return c;
}

} // namespace tools
