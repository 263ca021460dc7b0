#pragma once

// The controls of the sampler window's zone editor as data: each Tag names its zone field,
// the control that shows it, its range and the rule that converts between a control position
// and the stored value, for instrument zones (absolute values) and preset zones (relative
// values or the field's not-set marker). The window builds its pages from this table.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "sampler/zone_params.h"

namespace smp {

enum class ZonePage : uint8_t { Main, Env1, Env2, Flt1, Flt2, LFO1, LFO2, LFO3, Shape, Dist, Pitch };
inline constexpr int32_t kZonePageCount = 11;
// The caption and the component name of a page of the zone notebook.
const char* ZonePageCaption(ZonePage page);
const char* ZonePageName(ZonePage page);

enum class ZoneControlKind : uint8_t { TrackBar, NumberEdit, NoteEdit, CheckBox, Combo, NameEdit };

// Conversion rules between control position and stored value.
enum class ZoneRule : uint8_t {
    Level,     // 0..1
    Amount,    // x1000
    Semitones, // x100
    Centred,   // amount around the middle of the range
    Time,      // timecents on the control, milliseconds stored
    Cutoff,    // Hz, preset zones cents
    LFORate,   // squared rate, stored as a note
    Plain,     // pos / Scale, the same for preset zones
    Number,    // the value itself
    Text,      // the zone's name
};

enum class ZoneFieldType : uint8_t { None, Real, Int32, Int16, Byte, SignedByte };

// What a preset control shows while its field holds the not-set marker.
enum class ZoneNotSet : uint8_t { Fixed, Default, DefaultPreset, Never };

enum class ZoneLabelKind : uint8_t {
    None,
    Volume,          // level; preset: signed percentage
    Pan,             // p3 of v x 2 - 1; preset: p3 of v
    Percent,         // p2 of v x 100 " %"
    PercentTight,    // p2 of v x 100 "%"
    Hundredths,      // p2 of v x 100
    Thousandths,     // p2 of v x 1000
    Integer,         // the integer
    Time,            // sec; preset: factor
    Sustain,         // level; preset: p3 of v x 100 "%"
    Cents,           // round(v x 100) " cents"
    TimecentsPerKey, // round(v x 100) " timecents/key"
    Cutoff,          // p2 " hz"; preset: factor of 2^(v/1200)
    FilterType,      // the filter type's short caption
    CutoffDepth,     // by the filter's modulation mode
    LFOFreq3,        // p3 Hz; preset: p3 factor of 8.176 Hz
    LFOFreq2,        // p2 Hz; preset as LFOFreq3
    PitchDepth,      // by the LFO's pitch mode
    Plain2,          // p2 of v
    WholePercent,    // round(v x 100) "%"
    ShaperType,      // the shaper type's caption
    Wave,            // the waveform's name
};

// Control flags: disabled for SoundFont banks, in the group "Loop", only for preset zones.
inline constexpr uint8_t kZoneSf2Off = 1;
inline constexpr uint8_t kZoneLoopGroup = 2;
inline constexpr uint8_t kZonePresetOnly = 4;

struct ZoneBinding {
    int32_t Tag;
    const char* Control;
    const char* Caption;
    ZonePage Page;
    ZoneControlKind Kind;
    ZoneFieldType Type;
    uint16_t Offset; // of the field in TSBZoneParams
    int32_t Min, Max;
    ZoneRule Rule;
    float Scale; // rule Plain: pos / Scale is stored
    ZoneNotSet NotSet;
    int32_t NotSetPosition; // for ZoneNotSet::Fixed
    const char* Label;      // the value label; nullptr when the control has none
    ZoneLabelKind LabelKind;
    uint8_t Flags;
    uint16_t ModeOffset; // the field that chooses the label's mode (modulation depths), else 0
};

// The tags of the controls that are no zone field.
inline constexpr int32_t kTagZoneName = 163;
inline constexpr int32_t kTagPresetBank = 261;
inline constexpr int32_t kTagPresetProgram = 262;
// The value labels' tag on the form.
inline constexpr int32_t kTagValueLabel = 65;

std::span<const ZoneBinding> ZoneBindings();

// The stored value of the binding's field, as a double.
double ZoneFieldValue(const ZoneBinding& b, const TSBZoneParams& p);
// A preset field that holds its not-set marker.
bool ZoneFieldNotSet(const ZoneBinding& b, const TSBZoneParams& p);

// The value a control position stores (check boxes pass 1 or 0, combos their item index).
double ZoneStoredValue(const ZoneBinding& b, double position, bool preset);
// Stores a control position into the field. Integer fields take the rounded value clamped to
// the field's range, so a note edit's -24 stores 0 in a byte field rather than its low bits.
void StoreZoneControl(const ZoneBinding& b, TSBZoneParams& p, double position, bool preset);

struct ZoneShown {
    int32_t Position;
    bool Indeterminate;
};
// What the control shows of the field: the position by the rule, or the not-set position with
// the indeterminate look for a preset field that holds its marker.
ZoneShown ShowZoneControl(const ZoneBinding& b, const TSBZoneParams& p, bool preset);

// The value label's text; "..." for a preset field that is not set.
std::string ZoneLabelText(const ZoneBinding& b, const TSBZoneParams& p, bool preset);

} // namespace smp
