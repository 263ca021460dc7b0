#pragma once

// Where the oscillator parameters of an instrument base with N oscillators sit. Two runs, one
// entry per oscillator in each: Amount .. Tune Diatonic from 25, then, after 37 indexes left to
// the card's roles, the modulation run from 62 + 6N. The pitch LFO depths are grouped by LFO,
// the amplitude LFO gains by oscillator. Programs store values by these indexes.

#include <array>
#include <cstdint>
#include <string>

#include "plugins/control_rows.h"
#include "plugins/param_kind.h"

namespace zrp {

enum class OscField : uint8_t {
    Amount,
    Pan,
    Waveform,
    Tune,
    Fine,
    Diatonic,
    PitchLfo, // per LFO
    PitchEnv1,
    PitchEnv2,
    PattStart,
    PattEnd,
    PattTime,
    PrelEnd,
    PrelTime,
    AmpLfo, // per LFO
    ToEnv1,
    ToEnv2,
    None,
};

inline constexpr int32_t kFirstOscParam = 25;
inline constexpr int32_t kOscModRunStart = 62; // plus 6N

constexpr int32_t OscParamCount(int32_t N) { return kOscModRunStart + 21 * N; }

// Index of a field of oscillator Osc (0-based); Lfo (0-based) for the per-LFO fields.
constexpr int32_t OscParamIndex(int32_t N, OscField F, int32_t Osc, int32_t Lfo = 0)
{
    const int32_t f = int32_t(F);
    if (F <= OscField::Diatonic) return kFirstOscParam + f * N + Osc;
    const int32_t m = kOscModRunStart + 6 * N;
    switch (F) {
    case OscField::PitchLfo:
        return m + Lfo * N + Osc;
    case OscField::AmpLfo:
        return m + 10 * N + 3 * Osc + Lfo;
    case OscField::ToEnv1:
    case OscField::ToEnv2:
        return m + (13 + f - int32_t(OscField::ToEnv1)) * N + Osc;
    default: // PitchEnv1 .. PrelTime follow the three pitch LFO runs
        return m + (3 + f - int32_t(OscField::PitchEnv1)) * N + Osc;
    }
}

// The ends of both runs for N oscillators: their own fields, then their modulation.
constexpr int32_t LastOscFieldParam(int32_t N) { return OscParamIndex(N, OscField::Diatonic, N - 1); }
constexpr int32_t FirstOscModParam(int32_t N) { return OscParamIndex(N, OscField::PitchLfo, 0); }
constexpr int32_t LastOscModParam(int32_t N) { return OscParamCount(N) - 1; }
static_assert(LastOscFieldParam(2) == 36 && FirstOscModParam(2) == 74 && LastOscModParam(2) == 103);
static_assert(LastOscFieldParam(3) == 42 && FirstOscModParam(3) == 80 && LastOscModParam(3) == 124);
static_assert(LastOscFieldParam(6) == 60 && FirstOscModParam(6) == 98 && LastOscModParam(6) == 187);

struct OscParam {
    OscField Field = OscField::None;
    int32_t Osc = 0;
    int32_t Lfo = 0;
};

// What an index holds in the layout for N oscillators; None outside the two runs.
constexpr OscParam DecodeOscParam(int32_t N, int32_t I)
{
    if (I >= kFirstOscParam && I < kFirstOscParam + 6 * N)
        return {OscField((I - kFirstOscParam) / N), (I - kFirstOscParam) % N, 0};
    const int32_t m = kOscModRunStart + 6 * N;
    if (I < m || I >= OscParamCount(N)) return {};
    const int32_t r = (I - m) / N, o = (I - m) % N;
    if (r < 3) return {OscField::PitchLfo, o, r};
    if (r < 10) return {OscField(int32_t(OscField::PitchEnv1) + r - 3), o, 0};
    if (r < 13) return {OscField::AmpLfo, (I - m - 10 * N) / 3, (I - m - 10 * N) % 3};
    return {OscField(int32_t(OscField::ToEnv1) + r - 13), o, 0};
}

// The descriptor of one field, the same for every oscillator but for the index and the name.
// Its index is the oscillator's (kEachOsc here), its name the part before the oscillator's
// digit; a default of kDefault100Ms is 100 ms in timecents.
struct OscColumns {
    OscField Field;
    const char* Suffix; // after the digit; the per-LFO fields add the LFO's digit
    float Step = 1;
    uint8_t LegacyCode = 0;
};
struct OscParamRow : cards::ParamRow, OscColumns {};

inline constexpr int32_t kDefault100Ms = INT32_MIN;
// The index OscParamIndex gives each oscillator.
inline constexpr int32_t kEachOsc = -1;

inline constexpr std::array<OscParamRow, 17> kOscParamRows{{
    {{.Index = kEachOsc,
      .Name = "OSC",
      .Kind = ParamKind::Level,
      .Min = -1502,
      .Max = 1502,
      .Default = 1000,
      .Randomizable = 1,
      .Hint = "Oscillator output amplitude"},
     {.Field = OscField::Amount, .Suffix = " Amount", .LegacyCode = 3}},
    {{.Index = kEachOsc,
      .Name = "OSC",
      .Kind = ParamKind::Pan7,
      .Min = 0,
      .Max = 127,
      .Default = 64,
      .Randomizable = 1,
      .Hint = "Oscillator Panning"},
     {.Field = OscField::Pan, .Suffix = " Pan"}},
    {{.Index = kEachOsc,
      .Name = "OSC",
      .Kind = ParamKind::WaveListEntry,
      .Min = 0,
      .Max = 127,
      .Default = 6,
      .Randomizable = 1,
      .Hint = "Selects which waveform to generate."},
     {.Field = OscField::Waveform, .Suffix = " Waveform"}},
    {{.Index = kEachOsc,
      .Name = "OSC",
      .Kind = ParamKind::Decimal,
      .Min = -36,
      .Max = 36,
      .Default = 0,
      .Hint = "Number of semi-tones by which to adjust the pitch ."},
     {.Field = OscField::Tune, .Suffix = " Tune"}},
    {{.Index = kEachOsc,
      .Name = "OSC",
      .Kind = ParamKind::Cents,
      .Min = -100,
      .Max = 100,
      .Default = 0,
      .Hint = "Finetune in cents . ( A cent is 1 hundredth of a semi-tone )"},
     {.Field = OscField::Fine, .Suffix = " Finetune"}},
    {{.Index = kEachOsc,
      .Name = "Osc",
      .Kind = ParamKind::OffOn,
      .Min = 0,
      .Max = 1,
      .Default = 0,
      .Hint = "To tune diatonically , the key signature you want must be active in the song . Use this for "
              "instruments that "
              "can stay in key ."},
     {.Field = OscField::Diatonic, .Suffix = " Tune Diatonic"}},
    {{.Index = kEachOsc,
      .Name = "OSC",
      .Kind = ParamKind::Level,
      .Min = -1502,
      .Max = 1502,
      .Default = 0,
      .Hint = "Modulate pitch with LFO"},
     {.Field = OscField::PitchLfo, .Suffix = " PITCH->LFO", .LegacyCode = 3}},
    {{.Index = kEachOsc,
      .Name = "OSC",
      .Kind = ParamKind::Ratio,
      .Min = 0,
      .Max = 200,
      .Default = 0,
      .Hint = "Pitch to Envelope - Midi note pitch will arrive at sustain"},
     {.Field = OscField::PitchEnv1, .Suffix = " PITCH->ENV1"}},
    {{.Index = kEachOsc,
      .Name = "OSC",
      .Kind = ParamKind::Ratio,
      .Min = 0,
      .Max = 200,
      .Default = 0,
      .Hint = "Pitch to Envelope - Midi note pitch will arrive at sustain"},
     {.Field = OscField::PitchEnv2, .Suffix = " PITCH->ENV2"}},
    {{.Index = kEachOsc,
      .Name = "OSC",
      .Kind = ParamKind::Decimal,
      .Min = -36,
      .Max = 36,
      .Default = 0,
      .Hint = "Pitch adjustment at start of note ."},
     {.Field = OscField::PattStart, .Suffix = ".PATT START", .Step = 0.1f}},
    {{.Index = kEachOsc,
      .Name = "OSC",
      .Kind = ParamKind::Decimal,
      .Min = -36,
      .Max = 36,
      .Default = 0,
      .Hint = "Pitch Adjustment at end of pitch attack"},
     {.Field = OscField::PattEnd, .Suffix = ".PATT END", .Step = 0.1f}},
    {{.Index = kEachOsc,
      .Name = "OSC",
      .Kind = ParamKind::Timecents,
      .Min = -13160,
      .Max = 12000,
      .Default = kDefault100Ms,
      .Hint = "Length of Pitch Attack in milliseconds"},
     {.Field = OscField::PattTime, .Suffix = ".PATT TIME", .LegacyCode = 1}},
    {{.Index = kEachOsc,
      .Name = "OSC",
      .Kind = ParamKind::Decimal,
      .Min = -36,
      .Max = 36,
      .Default = 0,
      .Hint = "Adjust pitch by this amount at note release."},
     {.Field = OscField::PrelEnd, .Suffix = ".PREL END", .Step = 0.1f}},
    {{.Index = kEachOsc,
      .Name = "OSC",
      .Kind = ParamKind::Timecents,
      .Min = -13160,
      .Max = 12000,
      .Default = kDefault100Ms,
      .Hint = "Length of Pitch Release in milliseconds"},
     {.Field = OscField::PrelTime, .Suffix = ".PREL TIME", .LegacyCode = 1}},
    {{.Index = kEachOsc,
      .Name = "OSC",
      .Kind = ParamKind::Level,
      .Min = -1502,
      .Max = 1502,
      .Default = 0,
      .Hint = "Amount of LFO to modulate amplitude with."},
     {.Field = OscField::AmpLfo, .Suffix = ".AMP->LFO", .LegacyCode = 3}},
    {{.Index = kEachOsc,
      .Name = "OSC",
      .Kind = ParamKind::Level,
      .Min = -1502,
      .Max = 1502,
      .Default = 1000,
      .Hint = "Oscillator amplitude to envelope level"},
     {.Field = OscField::ToEnv1, .Suffix = "->ENV1", .LegacyCode = 3}},
    {{.Index = kEachOsc,
      .Name = "OSC",
      .Kind = ParamKind::Level,
      .Min = -1502,
      .Max = 1502,
      .Default = 0,
      .Hint = "Oscillator amplitude to envelope level"},
     {.Field = OscField::ToEnv2, .Suffix = "->ENV2", .LegacyCode = 3}},
}};

// Where a field's control sits: in the oscillator's panel or one of its sub-panels.
enum class OscPanel : uint8_t { Osc, PMod, AMod, PitchAttack, PitchRelease };

struct OscControlRow {
    OscField Field;
    OscPanel Panel;
    cards::ControlKind Kind;
    const char* Label; // the per-LFO fields add the LFO's digit and sit 18 lower per LFO
    int16_t Top, Left;
    cards::CaptionLook Look;
    uint8_t Flag; // the control's style: 0 small value box or knob, 1 the wider one
};

inline constexpr std::array<OscControlRow, 17> kOscControlRows{{
    {OscField::Amount, OscPanel::Osc, cards::ControlKind::Knob, "AMT", 36, 8, cards::CaptionLook::Plain, 1},
    {OscField::Pan, OscPanel::Osc, cards::ControlKind::Knob, "PAN", 36, 47, cards::CaptionLook::Plain, 1},
    {OscField::Waveform, OscPanel::Osc, cards::ControlKind::ChoiceBox, "", 4, 36, cards::CaptionLook::Plain, 1},
    {OscField::Diatonic, OscPanel::Osc, cards::ControlKind::SwitchBox, "Diat", 2, 130, cards::CaptionLook::Left, 0},
    {OscField::Tune, OscPanel::Osc, cards::ControlKind::ValueBox, "Tune", 15, 130, cards::CaptionLook::Left, 0},
    {OscField::Fine, OscPanel::Osc, cards::ControlKind::ValueBox, "Fine", 28, 130, cards::CaptionLook::Left, 0},
    {OscField::PitchEnv1, OscPanel::PMod, cards::ControlKind::ValueBox, "Env1", 22, 30, cards::CaptionLook::Left, 0},
    {OscField::PitchEnv2, OscPanel::PMod, cards::ControlKind::ValueBox, "Env2", 40, 30, cards::CaptionLook::Left, 0},
    {OscField::PitchLfo, OscPanel::PMod, cards::ControlKind::ValueBox, "Lfo", 4, 104, cards::CaptionLook::Left, 0},
    {OscField::ToEnv1, OscPanel::AMod, cards::ControlKind::ValueBox, "Env1", 22, 30, cards::CaptionLook::Left, 0},
    {OscField::ToEnv2, OscPanel::AMod, cards::ControlKind::ValueBox, "Env2", 40, 30, cards::CaptionLook::Left, 0},
    {OscField::AmpLfo, OscPanel::AMod, cards::ControlKind::ValueBox, "Lfo", 4, 104, cards::CaptionLook::Left, 0},
    {OscField::PattStart, OscPanel::PitchAttack, cards::ControlKind::ValueBox, "From", 22, 30, cards::CaptionLook::Left,
     0},
    {OscField::PattEnd, OscPanel::PitchAttack, cards::ControlKind::ValueBox, "To", 40, 30, cards::CaptionLook::Left, 0},
    {OscField::PattTime, OscPanel::PitchAttack, cards::ControlKind::ValueBox, "Time", 58, 30, cards::CaptionLook::Left,
     0},
    {OscField::PrelTime, OscPanel::PitchRelease, cards::ControlKind::ValueBox, "Time", 22, 30, cards::CaptionLook::Left,
     0},
    {OscField::PrelEnd, OscPanel::PitchRelease, cards::ControlKind::ValueBox, "To", 40, 30, cards::CaptionLook::Left,
     0},
}};

constexpr const OscControlRow& OscControlOf(OscField F)
{
    for (const OscControlRow& r : kOscControlRows)
        if (r.Field == F) return r;
    return kOscControlRows[0];
}

inline std::string OscParamName(const OscParamRow& R, int32_t Osc, int32_t Lfo)
{
    std::string s = R.Name + std::to_string(Osc + 1) + R.Suffix;
    if (R.Field == OscField::PitchLfo || R.Field == OscField::AmpLfo) s += std::to_string(Lfo + 1);
    return s;
}

// The modulation-wheel depth (D0..D5, -1 none) added to the pitch LFO 1 and LFO 2 depths of
// each oscillator; LFO 3 never gets one.
using WheelDepths = std::array<std::array<int8_t, 2>, 6>;
constexpr WheelDepths WheelDepthsFor(int32_t N)
{
    if (N == 2) return {{{-1, 0}, {-1, 0}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}}};
    if (N == 3) return {{{1, 0}, {3, 0}, {5, 2}, {-1, -1}, {-1, -1}, {-1, -1}}};
    return {{{1, 0}, {3, 2}, {5, 4}, {-1, -1}, {-1, -1}, {-1, -1}}};
}

} // namespace zrp
