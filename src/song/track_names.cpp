/*
 * Turns the numbers stored in tracks and events into display text for banks, patches, keys,
 * controllers and event rows. MIDI tracks take their names from the instrument definitions and
 * synth tracks from the card; either source may be absent, and plain numbers or default names then
 * fill most gaps. RefreshNameLists gathers the lists for one track into a TrackInfoData, which
 * GetNoteName and DescribeEvent then read. That data must therefore be refreshed for the same
 * track before events are described.
 */
#include "song/track_names.h"

#include <string_view>

#include "foundation/event_record.h"
#include "foundation/file_utils.h"
#include "foundation/instrument_definitions.h"
#include "foundation/midi_utils.h"
#include "foundation/music_theory.h"
#include "song/sequencer_track.h"

namespace song {
namespace {

constexpr const char* kGeneralMidi = "General Midi";
// Note lists start at key -24, so a key's index is key + 24: key 60 sits at index 84. A filled
// list needs 152 entries to cover the range up to 127.
constexpr int32_t kLowestKey = -24;
constexpr int32_t kHighestKey = 127;

bool IsMidi(const TSequencerTrack& t) { return t.TrackType == ttMidi; }
bool IsSynth(const TSequencerTrack& t) { return t.TrackType == ttSynth; }

// The definitions read "ALL" as their wildcard bank.
std::string BankKey(int32_t bank) { return bank < 0 ? std::string("ALL") : std::to_string(bank); }

// The whole entry of the number ("number=name", or "number-name" in patch lists), or empty.
std::string EntryOf(const std::vector<std::string>& list, int32_t number, char separator = '=')
{
    // The separator belongs to the prefix, so that number 1 matches "1=" but not "10=".
    const std::string prefix = std::to_string(number) + separator;
    for (const std::string& e : list)
        if (e.compare(0, prefix.size(), prefix) == 0) return e;
    return {};
}

// Fills the list from the set that the instrument names under the key. With onlyWhenNamed the
// lookup is skipped when the instrument lacks the key. A set name that is still blank becomes
// General Midi, and without definitions the list ends up empty.
void ReadSet(const NameSources& from, const char* section, const char* key, bool onlyWhenNamed,
             std::vector<std::string>& list)
{
    list.clear();
    if (!from.Definitions) return;
    std::string set;
    if (key && (!onlyWhenNamed || from.Definitions->HasKey(from.Instrument, key)))
        from.Definitions->GetInstrumentKeyValue(from.Instrument, key, set);
    set = fnd::TrimBlanks(set);
    if (set.empty()) set = kGeneralMidi;
    from.Definitions->GetNoteNames(section, set, list);
}

std::string NoteText(int32_t key)
{
    std::string text;
    NoteName(key, text);
    return text;
}

} // namespace

std::string GetBankName(const TSequencerTrack& track, int32_t bank, const NameSources& from)
{
    if (IsMidi(track)) {
        std::string list;
        if (from.Definitions) {
            // The bank's own patch list goes first, then the wildcard entry. If both are empty,
            // the caller still gets the General Midi name, so the result can serve as a list name
            // in later lookups.
            from.Definitions->GetBankPatchList(from.Instrument, BankKey(bank), list);
            if (list.empty()) from.Definitions->GetBankPatchList(from.Instrument, "ALL", list);
        }
        return list.empty() ? kGeneralMidi : list;
    }
    if (IsSynth(track) && from.Card) return fnd::TrimBlanks(from.Card->BankText(bank));
    return {};
}

std::string GetCurrentBankName(const TSequencerTrack& track, const NameSources& from)
{
    return track.TrackType == ttMixer ? std::string() : GetBankName(track, track.Bank, from);
}

std::string GetPatchName(const TSequencerTrack& track, int32_t bank, int32_t patch, const NameSources& from)
{
    std::string text;
    if (IsMidi(track) && from.Definitions) {
        from.Definitions->PatchDisplayName(GetBankName(track, bank, from), patch, text);
    } else if (IsSynth(track) && from.Card) {
        // A negative patch on a synth track means none is chosen, so the card is not asked.
        // Elsewhere an empty name falls back to the number itself.
        if (patch < 0) return kNoPatch;
        text = fnd::TrimBlanks(from.Card->PatchText(track.MIDIChannel, patch, bank));
    }
    return text.empty() ? std::to_string(patch) : text;
}

// Returns the list's entry as stored, which for a MIDI track includes its number, as in "60=name".
// Keys outside the range, or an empty list, give the computed note name. The index is not checked
// against the list's size, so a list must be either empty or complete.
std::string GetNoteName(const TrackInfoData& info, int32_t key)
{
    if (!info.NoteNames.empty() && key >= kLowestKey && key <= kHighestKey)
        return info.NoteNames[size_t(key - kLowestKey)];
    return NoteText(key);
}

// Rebuilds every name list to name one key. For many keys, refresh the lists once and call
// GetNoteName on them.
std::string KeyName(const TSequencerTrack& track, int32_t key, const NameSources& from)
{
    TrackInfoData info;
    RefreshNameLists(info, track, from);
    return GetNoteName(info, key);
}

std::string GetDisplayName(const TSequencerTrack& track, const CardNames* card)
{
    std::string name = fnd::TrimBlanks(track.Name);
    // Channels are stored from 0 and shown from 1, so a stored 9 reads as 10.
    const std::string channel = "- " + std::to_string(track.MIDIChannel + 1);
    if (IsSynth(track) && card) {
        if (card->IsMultiChannel()) {
            if (name.empty()) {
                name = card->PresetName(track.MIDIChannel);
                if (name.empty()) name = card->CardName();
            }
            return name + channel;
        }
        return name.empty() ? card->CardName() : name;
    }
    if (IsMidi(track) && name.empty()) return "MIDI Chn " + std::to_string(track.MIDIChannel + 1);
    return name;
}

void RefreshNameLists(TrackInfoData& info, const TSequencerTrack& track, const NameSources& from)
{
    if (IsSynth(track)) {
        // Cleared before the card is checked, so a synth track without a card shows no names left
        // from an earlier refresh.
        info.NoteNames.clear();
        info.ControllerNames.clear();
        info.RpnNames.clear();
        info.NrpnNames.clear();
        info.BankText = std::to_string(track.Bank) + "-" + GetCurrentBankName(track, from);
        if (!from.Card) return;
        from.Card->NameTable(176, info.ControllerNames);
        from.Card->NameTable(20, info.RpnNames);
        from.Card->NameTable(21, info.NrpnNames);
        from.Card->NoteNames(info.NoteNames);
        return;
    }
    // Tracks that are neither synth nor MIDI leave the info as it was.
    if (!IsMidi(track)) return;
    info.InstrumentName = from.Instrument;
    info.BankText = std::to_string(track.Bank) + "-" + GetCurrentBankName(track, from);
    std::string set;
    if (from.Definitions)
        from.Definitions->GetNoteNameList(from.Instrument, BankKey(track.Bank), BankKey(track.Patch), set, true);
    set = fnd::TrimBlanks(set);
    // Both a missing set and the name "Diatonic" select the General Midi note names.
    info.NoteSetName = set.empty() || set == "Diatonic" ? std::string(kGeneralMidi) : set;

    info.NoteNames.clear();
    std::vector<std::string> named;
    if (from.Definitions) from.Definitions->GetNoteNames(".Note Names", info.NoteSetName, named);
    if (!named.empty()) {
        for (int32_t key = kLowestKey; key <= kHighestKey; ++key) {
            const std::string entry = EntryOf(named, key);
            // Unnamed keys get a placeholder such as "61=", because the list is indexed by
            // position and a skipped key would shift all later ones. When the set has no names at
            // all, the list stays empty and the computed note names are used.
            info.NoteNames.push_back(entry.empty() ? std::to_string(key) + "=" : entry);
        }
    }
    info.InstrumentList.clear();
    info.PatchNames.clear();
    if (from.Definitions) {
        from.Definitions->GetSectionEntries(".Instrument Definitions", info.InstrumentList);
        from.Definitions->GetValueList(GetCurrentBankName(track, from), info.PatchNames);
    }
    ReadSet(from, ".Controller Names", "Control", true, info.ControllerNames);
    ReadSet(from, ".RPN Names", "RPN", false, info.RpnNames);
    ReadSet(from, ".NRPN Names", "NRPN", false, info.NrpnNames);
}

// Builds the texts of one event row; what Data1 and Data2 mean depends on the kind. Fields that a
// kind does not set keep their default. Names come from the lists in info, with the raw number as
// fallback.
EventTexts DescribeEvent(const TSequencerTrack& track, const TrackInfoData& info, const TEventRecord& e,
                         const NameSources& from)
{
    EventTexts t;
    MidiEventKindName(0, e.Kind, t.Kind);
    const std::string d1 = std::to_string(e.Data1), d2 = std::to_string(e.Data2);
    // The card's wording for the value is used only on synth tracks; a blank or "---" answer gives
    // way to the number.
    auto cardValue = [&](int32_t kind) {
        std::string v =
            IsSynth(track) && from.Card ? fnd::TrimBlanks(from.Card->ValueText(kind, e.Data1, e.Data2)) : std::string();
        return v.empty() || v == "---" ? d2 : v;
    };
    auto noteText = [&] {
        const int32_t key = e.Data1;
        if (!info.NoteNames.empty() && key >= kLowestKey && key <= kHighestKey)
            return info.NoteNames[size_t(key - kLowestKey)] + " (" + NoteText(key) + ")";
        return NoteText(key);
    };
    switch (e.Kind) {
    case 20: {
        const std::string entry = EntryOf(info.RpnNames, e.Data1);
        t.Value1 = entry.empty() ? d1 : entry;
        t.Value2 = cardValue(20);
        // Splits the 14-bit value into its upper and lower seven bits: 300 shows as "2/44".
        t.Value3 = std::to_string(e.Data2 / 128) + "/" + std::to_string(e.Data2 % 128);
        break;
    }
    case 21: {
        const std::string entry = EntryOf(info.NrpnNames, e.Data1);
        t.Value1 = entry.empty() ? d1 : entry;
        t.Value2 = d2;
        break;
    }
    case 128:
    case 144:
        t.Value1 = noteText();
        t.Value2 = d2;
        t.Value3 = std::to_string(e.Duration);
        break;
    case 160:
        t.Value1 = noteText();
        t.Value2 = d2;
        t.Value3 = "0";
        break;
    case 176: {
        std::string entry = fnd::TrimBlanks(EntryOf(info.ControllerNames, e.Data1));
        t.Value1 = entry.empty() || entry == "---" ? d1 : entry;
        t.Value2 = cardValue(176);
        break;
    }
    case 192:
        // Here Data1 is the bank and Data2 the patch. The raw number follows in brackets, since
        // the name alone may be a default.
        t.Value1 = GetBankName(track, e.Data1, from) + "(" + d1 + ")";
        if (IsSynth(track))
            t.Value2 = GetPatchName(track, e.Data1, e.Data2, from) + "(" + d2 + ")";
        else {
            // A bank's patch list may skip numbers, so the entry is found by its number.
            const std::string entry = EntryOf(info.PatchNames, e.Data2, '-');
            t.Value2 = entry.empty() ? d2 : entry;
        }
        break;
    case 208:
    case 224:
        t.Value1 = d1;
        t.Value2 = d2;
        t.Value3 = "0";
        break;
    case 240:
    case 247:
        t.Value1 = "Bank " + d1;
        break;
    default:
        // Kinds up to 15 carry their text in the event's data bytes, which are copied unchanged.
        // Other unlisted kinds show only their kind name.
        if (e.Kind <= 15) t.Value1.assign(e.Data.begin(), e.Data.end());
        break;
    }
    return t;
}

} // namespace song
