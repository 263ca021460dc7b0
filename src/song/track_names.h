#pragma once

// What a track calls the things it plays: instrument, banks, patches, notes, controllers,
// RPNs and NRPNs, from the instrument definitions for MIDI tracks and from the card for synth
// tracks; the texts of one event for the event list; the track's display name.

#include <cstdint>
#include <string>
#include <vector>

class TInstrFile;
class TSequencerTrack;
struct TEventRecord;

namespace song {

// The names a synth track's card gives; the rack answers for its cards. Empty texts mean
// the card has none.
class CardNames {
public:
    virtual ~CardNames() = default;
    virtual bool IsMultiChannel() const = 0;
    virtual std::string CardName() const = 0;
    virtual std::string PresetName(int32_t channel) const = 0;
    virtual std::string BankText(int32_t bank) const = 0;
    virtual std::string PatchText(int32_t channel, int32_t patch, int32_t bank) const = 0;
    // "number=name" entries for kinds 176 (controllers), 20 (RPNs) and 21 (NRPNs).
    virtual void NameTable(int32_t kind, std::vector<std::string>& list) const = 0;
    // "key=name" entries, or nothing.
    virtual void NoteNames(std::vector<std::string>& list) const { list.clear(); }
    // The card's programs for a bank and channel, "number-name" lines; empty for a card that
    // names its programs one by one only.
    virtual void ProgramList(int32_t channel, int32_t bank, std::vector<std::string>& list) const
    {
        (void)channel, (void)bank;
        list.clear();
    }
    virtual std::string ValueText(int32_t kind, int32_t number, int32_t value) const
    {
        (void)kind, (void)number, (void)value;
        return {};
    }
};

// Where a track's names come from: the definitions and the instrument assigned to its port
// and channel (MIDI), or its card (synth).
struct NameSources {
    const TInstrFile* Definitions = nullptr;
    std::string Instrument;
    const CardNames* Card = nullptr;
};

struct TrackInfoData {
    std::vector<std::string> InstrumentList;
    // Entry key + 24 for keys -24..127; empty when the set names nothing.
    std::vector<std::string> NoteNames;
    std::vector<std::string> PatchNames;
    std::vector<std::string> ControllerNames;
    std::vector<std::string> RpnNames;
    std::vector<std::string> NrpnNames;
    std::string InstrumentName;
    std::string BankText;
    std::string Reserved;
    std::string NoteSetName;

    void ClearInfo() { *this = TrackInfoData{}; }
};

// The four columns of an event in the event list.
struct EventTexts {
    std::string Kind, Value1, Value2, Value3;
};

inline constexpr const char* kNoPatch = "    ---    ";

void RefreshNameLists(TrackInfoData& info, const TSequencerTrack& track, const NameSources& from);
std::string GetBankName(const TSequencerTrack& track, int32_t bank, const NameSources& from);
std::string GetCurrentBankName(const TSequencerTrack& track, const NameSources& from);
std::string GetPatchName(const TSequencerTrack& track, int32_t bank, int32_t patch, const NameSources& from);
std::string GetNoteName(const TrackInfoData& info, int32_t key);
// The track's name of a key: its instrument definition's note name, else the note's own name.
// Kept for its callers: a key's name on a track, for the note views.
std::string KeyName(const TSequencerTrack& track, int32_t key, const NameSources& from);
std::string GetDisplayName(const TSequencerTrack& track, const CardNames* card);
// The event's time moved by the offset; the offset itself does not change any text.
EventTexts DescribeEvent(const TSequencerTrack& track, const TrackInfoData& info, const TEventRecord& event,
                         const NameSources& from);

} // namespace song
