#pragma once

// What the note-table and chord-sequence dialogs do, without their windows: the working
// data, the buttons, the validation of Ok and the named presets.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/limiter_criteria.h"
#include "seqtools/tool_presets.h"

namespace tools {

inline constexpr int32_t kLowestNote = -24;

// The chord count and the 32 entries, as the criteria record holds them.
struct ChordBlock {
    int32_t Count = 1;
    TLimiterChords Chords{};
};
ChordBlock DefaultChordBlock();

// A chord preset record (2632 bytes) to and from the block and its name.
std::vector<uint8_t> ChordRecordBytes(const std::string& name, const ChordBlock& block);
ChordBlock ChordBlockOf(const std::vector<uint8_t>& record);

// Brings the shares of the first count chords to a total of 100, walking the chords round
// and round. A step that would change nothing grows the share by one, so that shares such
// as 25, 25, 25 cannot hold the walk forever; a bound stops what no walk could settle.
void EqualizeShares(ChordBlock& block);

// Names of a list's records, sorted as the dialogs' combo boxes show them.
std::vector<std::string> SortedNames(const PresetList& list, int32_t tool = -1);

class ChordSequenceModel {
public:
    explicit ChordSequenceModel(const ChordBlock& block);

    ChordBlock Working;
    std::string PresetText;
    TChordFile Presets;

    void LoadPresets();
    // "Chord Changes": clamped to 1..32.
    void SetChordChanges(int32_t value);
    void SetChordName(int32_t chord, const std::string& name);
    // Ignored unless the text, trimmed, is an integer.
    void SetShareText(int32_t chord, const std::string& text);
    void TogglePitchClass(int32_t chord, int32_t pitchClass);
    void SetDefaultSequence() { Working = DefaultChordBlock(); }
    void Equalize() { EqualizeShares(Working); }

    // Empty when Ok may close the dialog, else the error box's text.
    std::string OkError() const;
    // Ok: checks, writes every preset file and keeps the name; false (with the box shown)
    // when the dialog stays open.
    bool Ok();

    bool SavePreset();
    bool DeletePreset();
    bool SelectPreset(const std::string& name);
};

class NoteTableModel {
public:
    explicit NoteTableModel(const TLimiterNoteTable& table) : Table(table) {}

    TLimiterNoteTable Table;
    std::string PresetText;
    TNoteTableFile Presets;

    void LoadPresets();
    bool Checked(int32_t note) const;
    void SetChecked(int32_t note, bool on);
    void AllNotes();
    void NoNotes() { Table.fill(0); }
    bool SavePreset();
    // Asks "Delete preset?" first.
    bool DeletePreset();
    bool SelectPreset(const std::string& name);
    void Ok();
};

} // namespace tools
