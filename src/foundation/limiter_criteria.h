#pragma once

// The event limiter of the sequencer's editing tools: which events a tool may touch. One
// fixed 2916-byte record per tool, stored whole in the tool presets; and the main window's
// 2-byte layout file "Config/envLayout.env".

#include <array>
#include <cstdint>
#include <vector>
#include <span>
#include <string>

// Name (length byte and up to 65 characters), a value and the twelve pitch classes C..B.
struct TLimiterChord {
    static constexpr std::size_t kNameField = 66;
    std::array<uint8_t, kNameField> NameField{};
    uint16_t Value = 0;
    std::array<uint8_t, 12> PitchClasses{};

    std::string Name() const;
    void SetName(const std::string& name); // cut to 65 characters
};

// Flags are kept as the bytes the file holds (0 or 1 when written by the program).
struct LimiterCriteria {
    static constexpr std::size_t kSize = 2916;
    static constexpr std::size_t kPresetNameField = 65;
    static constexpr std::size_t kNoteTableSize = 152;
    static constexpr std::size_t kMaxChords = 32;

    uint8_t Tool = 0;
    std::array<uint8_t, kPresetNameField> PresetNameField{};

    uint8_t IncludeNotes = 0;
    uint8_t NoteKeyFilter = 0;
    int8_t NoteKeyLow = 0, NoteKeyHigh = 0;
    uint8_t VelocityFilter = 0;
    uint8_t VelocityLow = 0, VelocityHigh = 0;
    uint8_t DurationFilter = 0;
    std::array<uint8_t, 2> Spare74{};
    int32_t DurationLow = 0, DurationHigh = 0;

    uint8_t IncludeKeyAftertouch = 0;
    uint8_t AftertouchKeyFilter = 0;
    int8_t AftertouchKeyLow = 0, AftertouchKeyHigh = 0;
    uint8_t PressureFilter = 0;
    uint8_t PressureLow = 0, PressureHigh = 0;

    uint8_t IncludeControllers = 0;
    uint8_t ControllerNumberFilter = 0;
    uint8_t ControllerNumberLow = 0, ControllerNumberHigh = 0;
    uint8_t ControllerValueFilter = 0;
    uint8_t ControllerValueLow = 0, ControllerValueHigh = 0;

    uint8_t IncludePrograms = 0;
    uint8_t BankFilter = 0;
    uint16_t BankLow = 0, BankHigh = 0;
    uint8_t PatchFilter = 0;
    uint8_t PatchLow = 0, PatchHigh = 0;

    uint8_t IncludeChannelAftertouch = 0;
    uint8_t ChannelAmountFilter = 0;
    uint8_t ChannelAmountLow = 0, ChannelAmountHigh = 0;

    uint8_t IncludeRPN = 0;
    uint8_t RPNNumberFilter = 0;
    uint8_t Spare113 = 0;
    uint16_t RPNNumberLow = 0, RPNNumberHigh = 0;
    uint8_t RPNValueFilter = 0;
    uint8_t Spare119 = 0;
    uint16_t RPNValueLow = 0, RPNValueHigh = 0;

    uint8_t IncludeNRPN = 0;
    uint8_t NRPNNumberFilter = 0;
    uint16_t NRPNNumberLow = 0, NRPNNumberHigh = 0;
    uint8_t NRPNValueFilter = 0;
    uint8_t Spare131 = 0;
    uint16_t NRPNValueLow = 0, NRPNValueHigh = 0;

    uint8_t IncludePitchBend = 0;
    uint8_t BendFilter = 0;
    int16_t BendLow = 0, BendHigh = 0;

    uint8_t IncludeText = 0, IncludeLyrics = 0, IncludeSysEx = 0, IncludeMCI = 0;
    uint8_t IncludeTempo = 0, IncludeMeterKey = 0, IncludeMarkers = 0;
    uint8_t Spare149 = 0;
    // Two more ranges of the limiter dialog.
    uint8_t RangeALow = 0, RangeAHigh = 0, RangeBLow = 0, RangeBHigh = 0;
    uint16_t TickLow = 0, TickHigh = 0; // within the bar

    uint8_t RandomizeToKey = 0;
    uint8_t UseNoteTable = 0;
    std::array<uint8_t, kNoteTableSize> NoteTable{};
    uint8_t UseChords = 0;
    std::array<uint8_t, 3> Spare313{};
    int32_t ChordCount = 0;
    std::array<TLimiterChord, kMaxChords> Chords{};
    std::array<uint8_t, 36> Spare2880{};

    std::string PresetName() const;
    void SetPresetName(const std::string& name); // cut to 64 characters
};

using TLimiterNoteTable = std::array<uint8_t, LimiterCriteria::kNoteTableSize>;
using TLimiterChords = std::array<TLimiterChord, LimiterCriteria::kMaxChords>;

// The defaults of the table, then the tool's own choices; the tool number, preset name,
// key-signature flag and unlisted bytes are kept.
void InitLimiterCriteria(int32_t tool, LimiterCriteria& criteria);
// The include and range flags of every event group but notes and the song-wide kinds
// (tempo, meter/key, markers).
std::vector<uint8_t*> NonNoteEventFlags(LimiterCriteria& criteria);
void ExcludeAllButNotes(LimiterCriteria& criteria);
bool AnyEventKindIncluded(const LimiterCriteria& criteria);
void InitDefaultChords(int32_t& count, TLimiterChords& chords);
void FillNoteTable(uint8_t value, TLimiterNoteTable& table);

// False when the layout file does not exist or is too short; value is then left alone.
// Kept for its callers: the stored layout value's load, save and default.
bool LoadLayoutValue(uint16_t& value);
// False when the file could not be written.
// Kept for its callers: the stored layout value's load, save and default.
bool SaveLayoutValue(uint16_t value);
// Kept for its callers: the stored layout value's load, save and default.
void DefaultLayoutValue(uint16_t& value);

namespace fnd {

using LimiterImage = std::array<uint8_t, LimiterCriteria::kSize>;

// The record's stored form, field by field, little-endian.
LimiterImage WriteLimiterCriteria(const LimiterCriteria& criteria);
// False, with the record unchanged, when the image is shorter than the record.
bool ReadLimiterCriteria(std::span<const uint8_t> image, LimiterCriteria& criteria);

std::string LayoutFileName();

} // namespace fnd
