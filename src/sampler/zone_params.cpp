/*
 * Fills the default blocks for the kinds of zone and merges a preset zone's offsets into an
 * instrument zone's parameters. CombineZoneParams walks kRules for the numeric fields, narrows the
 * key and velocity ranges, adds the tuning and then lets SanitizeZoneParams hold the real fields
 * to kRealRanges. Both tables, and the loop in FillPresetZoneDefaults, address fields by byte
 * offset, so a changed layout of TSBZoneParams must be carried into all three. InitZoneDefaults
 * has to run before the first combine, because the not-set markers are read from
 * PresetZoneDefaults.
 */
#include "sampler/zone_params.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "dsp/wave_tables.h"
#include "foundation/conversions.h"

// SetDefaults in the zone commands copies one of these whole over a zone's Params, so a change
// here reaches later resets but not zones already filled.
TSBZoneParams InstrumentZoneDefaults;
TSBZoneParams SoundFontZoneDefaults;
TSBZoneParams PresetZoneDefaults;

namespace {

enum class Kind : uint8_t { Real, Int, Small, Byte };
// How a preset value acts on the instrument's value: Add sums and clamps, the time rules multiply
// by thousandths, Cutoff and Rate shift by a musical interval, and Curve moves along the volume
// curve.
enum class Rule : uint8_t { Add, Time, TimeRounded, RealTime, Cutoff, Rate, Curve };

// One row per run of equal fields that a preset zone modifies; every field not listed is kept.
struct FieldRule {
    // Bytes from the start of TSBZoneParams. The fields of a run lie 4 bytes apart, so offset 32
    // with count 3 covers 32, 36 and 40.
    int offset;
    int count;
    Kind kind;
    Rule rule;
    // Read only by Rule::Add; the other rules carry their own limits, hence the zeros in their
    // rows.
    float lo, hi;
};

// An offset must name a field of the row's kind: an integer read as a real would match neither the
// marker nor a sensible value. KeyToVol at 324 and SampleScale at 352 have no row, so a preset
// cannot change them.
constexpr FieldRule kRules[] = {
    {0, 1, Kind::Real, Rule::Curve, 0, 0},      // Volume
    {4, 3, Kind::Real, Rule::Add, -1, 1},       // VolToLFO1..3
    {16, 1, Kind::Real, Rule::Add, 0, 1},       // Pan
    {20, 3, Kind::Real, Rule::Add, -1, 1},      // PanToLFO1..3
    {32, 3, Kind::Real, Rule::Add, -120, 120},  // PitchToLFO1..3
    {44, 1, Kind::Real, Rule::Add, -1, 1},      // FineTune
    {48, 6, Kind::Int, Rule::Time, 0, 0},       // Env1 stages
    {72, 1, Kind::Real, Rule::Add, 0, 1},       // Env1Sustain
    {76, 7, Kind::Int, Rule::Time, 0, 0},       // Env1Release, Env2 stages
    {104, 1, Kind::Real, Rule::Add, 0, 1},      // Env2Sustain
    {108, 1, Kind::Int, Rule::Time, 0, 0},      // Env2Release
    {112, 1, Kind::Real, Rule::Cutoff, 0, 0},   // Filter1Cutoff
    {116, 1, Kind::Real, Rule::Add, 0, 0.999f}, // Filter1Q
    {120, 1, Kind::Real, Rule::Add, 0, 1},      // Filter1B
    {124, 5, Kind::Real, Rule::Add, -120, 120}, // Filter1 cutoff depths
    {144, 1, Kind::Real, Rule::Cutoff, 0, 0},   // Filter2Cutoff
    {148, 2, Kind::Real, Rule::Add, 0, 1},      // Filter2Q, Filter2B
    {156, 5, Kind::Real, Rule::Add, -120, 120}, // Filter2 cutoff depths
    {176, 1, Kind::Real, Rule::Rate, 0, 0},     // LFO1Freq
    {180, 1, Kind::Real, Rule::Add, -10, 10},   // LFO1Amp
    {184, 1, Kind::Real, Rule::RealTime, 0, 0}, // LFO1Hold
    {188, 2, Kind::Real, Rule::Add, -1, 1},     // Env1LFO1, Env2LFO1
    {196, 1, Kind::Real, Rule::Rate, 0, 0},     // LFO2
    {200, 1, Kind::Real, Rule::Add, -10, 10},      {204, 1, Kind::Real, Rule::RealTime, 0, 0},
    {208, 2, Kind::Real, Rule::Add, -1, 1},        {216, 1, Kind::Real, Rule::Rate, 0, 0}, // LFO3
    {220, 1, Kind::Real, Rule::Add, -10, 10},      {224, 1, Kind::Real, Rule::RealTime, 0, 0},
    {228, 2, Kind::Real, Rule::Add, -1, 1},        {236, 4, Kind::Real, Rule::Add, -3, 3}, // distortion levels
    {252, 3, Kind::Real, Rule::Add, 0, 1},                                                 // DistAmount, shaper amounts
    {264, 2, Kind::Real, Rule::Add, -120, 120},                                            // PitchAttackStart, End
    {272, 1, Kind::Real, Rule::TimeRounded, 0, 0},                                         // PitchAttackLength
    {276, 1, Kind::Real, Rule::Add, -120, 120},                                            // PitchReleaseEnd
    {280, 2, Kind::Real, Rule::TimeRounded, 0, 0}, // PitchReleaseLength, PitchGlideLength
    {288, 1, Kind::Real, Rule::Add, 0, 2},         // VolEnv2
    {292, 4, Kind::Int, Rule::Time, 0, 0},         // Env waits and Hold0
    {328, 6, Kind::Real, Rule::Add, -120, 120},    // key tracking
    {356, 2, Kind::Real, Rule::Add, -1, 1},        // sends
    {364, 2, Kind::Real, Rule::Add, -120, 120},    // envelope to pitch
};

// What a zone's real fields may hold where they play: a file's value outside it is taken to
// the nearer end, one that is not a number at all goes back to the default. The bounds are
// wide where imports reach past the editor's ranges (LFO depths of a SoundFont, key tracking
// in Hz of the scale mode); they keep every sum and power the player forms finite.
struct RealRange {
    // Same addressing as in FieldRule; the fields are all 4-byte reals, so integer fields stay out
    // of this table.
    int offset;
    int count;
    float lo, hi;
};

constexpr float kMaxMs = 1024000.0f;
constexpr float kMaxSemitones = 120.0f;
// Some bounds are wider than those of kRules. A VolToLFO1 of 5 passes here, but once a preset sets
// an offset for it, even 0, Rule::Add has already brought it to 1.
constexpr RealRange kRealRanges[] = {
    {0, 1, 0, 2},                                // Volume
    {4, 3, -10, 10},                             // VolToLFO1..3
    {16, 1, 0, 1},                               // Pan
    {20, 3, -10, 10},                            // PanToLFO1..3
    {32, 3, -kMaxSemitones, kMaxSemitones},      // PitchToLFO1..3
    {44, 1, -1, 1},                              // FineTune
    {72, 1, 0, 1},                               // Env1Sustain
    {104, 1, 0, 1},                              // Env2Sustain
    {112, 1, 1, 100000},                         // Filter1Cutoff, Hz
    {116, 1, 0, 0.999f},                         // Filter1Q
    {120, 1, 0, 1},                              // Filter1B
    {124, 5, -kMaxSemitones, kMaxSemitones},     // filter 1 cutoff depths
    {144, 1, 1, 100000},                         // Filter2Cutoff, Hz
    {148, 2, 0, 1},                              // Filter2Q, Filter2B
    {156, 5, -kMaxSemitones, kMaxSemitones},     // filter 2 cutoff depths
    {176, 1, -200, 200},                         // LFO1Freq on the note scale
    {180, 1, -10, 10},                           // LFO1Amp
    {184, 1, 0, kMaxMs},                         // LFO1Hold
    {188, 2, -1, 1},                             // Env1LFO1, Env2LFO1
    {196, 1, -200, 200},        {200, 1, -10, 10}, {204, 1, 0, kMaxMs}, {208, 2, -1, 1}, // LFO2
    {216, 1, -200, 200},        {220, 1, -10, 10}, {224, 1, 0, kMaxMs}, {228, 2, -1, 1}, // LFO3
    {236, 4, -3, 3},                             // distortion levels
    {252, 3, 0, 1},                              // DistAmount, shaper amounts
    {264, 2, -kMaxSemitones, kMaxSemitones},     // PitchAttackStart, End
    {272, 1, 0, kMaxMs},                         // PitchAttackLength
    {276, 1, -kMaxSemitones, kMaxSemitones},     // PitchReleaseEnd
    {280, 2, 0, kMaxMs},                         // PitchReleaseLength, PitchGlideLength
    {288, 1, 0, 2},                              // VolEnv2
    {324, 1, -1, 1},                             // KeyToVol
    {328, 2, -1200, 1200},                       // KeyToFlt1Cutoff, KeyToFlt2Cutoff
    {336, 4, -kMaxSemitones, kMaxSemitones},     // envelope key tracking
    {352, 1, 0, 1},                              // SampleScale
    {356, 2, 0, 1},                              // ChorusSend, ReverbSend
    {364, 2, -kMaxSemitones, kMaxSemitones},     // Env1ToPitch, Env2ToPitch
};

// Copying bytes avoids the alignment and aliasing rules that a cast pointer would break. T must be
// the field's real type, since nothing checks it.
template <class T> T Get(const TSBZoneParams& p, int offset)
{
    T v;
    std::memcpy(&v, reinterpret_cast<const uint8_t*>(&p) + offset, sizeof v);
    return v;
}
template <class T> void Put(TSBZoneParams& p, int offset, T v)
{
    std::memcpy(reinterpret_cast<uint8_t*>(&p) + offset, &v, sizeof v);
}

// 2^(x/12) through the note conversion, as the player computes it.
constexpr float kInvNoteZeroHz = 0.1223092f;

// P is the preset's value and B the instrument's. Integer rows do not come here, as
// CombineZoneParams scales them itself; Rule::Time would return B unchanged.
float ApplyReal(Rule rule, float lo, float hi, float P, float B)
{
    switch (rule) {
    case Rule::Add:
        return AddClamp(lo, hi, P, B);
    case Rule::TimeRounded:
        // The field is a real but is scaled as a whole number: both sides are rounded first, and
        // the result is a whole number of at least 1.
        return float(ScaleTime(int32_t(std::lround(P)), int32_t(std::lround(B))));
    case Rule::RealTime:
        return ScaleTimeF(P, B);
    case Rule::Cutoff:
        return ShiftCutoff(P, B);
    case Rule::Rate:
        return ShiftLFOFreq(P, B);
    // The preset's volume is an offset along the curve, not a gain. The instrument's level, taken
    // as at most 1, is turned into its position, moved by P, held to 0..1 and turned back, so a P
    // of 0 leaves a level within 0..1 about where it was.
    case Rule::Curve: {
        const float g = std::clamp(B, 0.0f, 1.0f);
        const float x = std::clamp(DbCurveInverse(g) + P, 0.0f, 1.0f);
        return DbCurveValue(x);
    }
    case Rule::Time:
        break;
    }
    return B;
}

// Reads the high end from the byte after the low end, so each pair must stay adjacent in the
// struct. A zone of 40..80 on an instrument range of 60..100 leaves 60..80.
void Intersect(const TSBZoneParams& Z, TSBZoneParams& B, int lowOffset)
{
    const uint8_t zl = Get<uint8_t>(Z, lowOffset), zh = Get<uint8_t>(Z, lowOffset + 1);
    if (zl == 255 && zh == 255) return;
    // A single unset end is open: low unset and high 60 means 0..60.
    const int lo = zl == 255 ? 0 : zl, hi = zh == 255 ? 127 : zh;
    const uint8_t bl = Get<uint8_t>(B, lowOffset), bh = Get<uint8_t>(B, lowOffset + 1);
    // Ranges that do not meet become 255..255, which no key or velocity of 0..127 can fall into. A
    // further combine keeps it so, since 127 is below 255.
    if (hi < bl || lo > bh) {
        Put<uint8_t>(B, lowOffset, 255);
        Put<uint8_t>(B, lowOffset + 1, 255);
        return;
    }
    Put<uint8_t>(B, lowOffset, uint8_t(std::max<int>(bl, lo)));
    Put<uint8_t>(B, lowOffset + 1, uint8_t(std::min<int>(bh, hi)));
}

} // namespace

void FillInstrumentZoneDefaults(TSBZoneParams& p)
{
    // Replaces the whole block, so nothing of p's former content survives in fields not named
    // below.
    p = {};
    p.Volume = 1.0f;
    p.Pan = 0.5f;
    p.Env1Attack = p.Env1Decay = 1;
    p.Env1Sustain = 1.0f;
    p.Env1Release = 1;
    p.Env2Attack = p.Env2Decay = 1;
    p.Env2Sustain = 1.0f;
    p.Env2Release = 1;
    p.Filter1Cutoff = p.Filter2Cutoff = 20000.0f;
    p.Filter1B = p.Filter2B = 0.5f;
    p.LFO1Amp = p.LFO2Amp = p.LFO3Amp = 1.0f;
    p.DistPosClamp = 0.6f;
    p.DistNegClamp = -0.2f;
    p.DistPosThresh = 1.2f;
    p.DistNegThresh = -0.4f;
    p.Shape1Amount = p.Shape2Amount = 0.5f;
    p.PitchAttackStart = -12.0f;
    p.PitchAttackLength = 100.0f;
    p.PitchReleaseEnd = -12.0f;
    p.PitchReleaseLength = p.PitchGlideLength = 100.0f;
    p.Env1Hold0 = p.Env2Hold0 = 1;
    // Brings a 16-bit sample value into the range from -1 to just under 1.
    p.SampleScale = 1.0f / 32768.0f;
    p.ScaleTune = 100;
    // 128 lies just past the MIDI range of 0..127, so it cannot be confused with a real key or
    // velocity.
    p.ForceMIDIVel = p.ForceMIDIKey = 128;
    p.Env1dBLog = 1;
    p.KeyHigh = p.VelHigh = 127;
    p.LegacyFlag = 1;
    p.SustainOn = 1;
    p.Env2SustainOn = 1;
    p.LFO1Wave = p.LFO2Wave = p.LFO3Wave = 6;
    p.LFO1Reset = p.LFO2Reset = p.LFO3Reset = 1;
    p.RootKey = 60;
}

void FillSoundFontZoneDefaults(TSBZoneParams& p)
{
    // Has to come first, because it overwrites the whole block; the lines after it hold just the
    // differences.
    FillInstrumentZoneDefaults(p);
    p.Env2On = p.Filter1On = p.LFO1On = p.LFO2On = 1;
    p.LFO1Wave = p.LFO2Wave = 3;
}

void FillDLSZoneDefaults(TSBZoneParams& p)
{
    FillInstrumentZoneDefaults(p);
    p.Env2On = p.LFO1On = 1;
    p.LFO1Wave = 3;
}

void FillPresetZoneDefaults(TSBZoneParams& p)
{
    auto* bytes = reinterpret_cast<uint8_t*>(&p);
    // Bytes and the 16-bit fields first; the typed fields below overwrite their ranges.
    std::memset(bytes, 255, sizeof p);
    for (int o = 0; o < 372; o += 4) {
        // Picks the real fields by offset: below 48, at 72 and 104, from 112 to 288 and from 324
        // on. The rest, such as the envelope stages at 48..68, are 32-bit integers and get the
        // largest integer as their marker.
        if (o < 48 || o == 72 || o == 104 || (o >= 112 && o < 292) || o >= 324)
            Put<float>(p, o, NotSetReal);
        else
            Put<int32_t>(p, o, 2147483647);
    }
    // These lines must follow the loop, which would overwrite fields lying in its range.
    p.LoopStart = p.LoopEnd = -1;
    p.SampleId = 0;
    p.Shape1Type = p.Shape2Type = 255;
    p.ScaleTune = -128;
    // Bytes of 255 read as -1 in a signed byte, which is a usable tuning. The marker is therefore
    // -128, the value CombineZoneParams tests for.
    p.Tune = -128;
    p.Flt1ModMode = p.Flt2ModMode = 0;
    p.LFO1PitchMode = p.LFO2PitchMode = p.LFO3PitchMode = 0;
}

// Safe to repeat only in the sense that it refills all three blocks; edits made to them in between
// are lost.
void InitZoneDefaults()
{
    FillInstrumentZoneDefaults(InstrumentZoneDefaults);
    FillSoundFontZoneDefaults(SoundFontZoneDefaults);
    FillPresetZoneDefaults(PresetZoneDefaults);
}

// Resets the listed switches, modes and depths to their SoundFont defaults and leaves the others,
// such as LFO1On and Filter2On, as they are. The defaults are built locally, so this does not
// depend on InitZoneDefaults.
void ApplySoundFontLimits(TSBZoneParams& p)
{
    TSBZoneParams sf;
    FillSoundFontZoneDefaults(sf);
    p.Env1Log = sf.Env1Log;
    p.Env2Log = sf.Env2Log;
    p.Env1dBLog = sf.Env1dBLog;
    p.Env2dBLog = sf.Env2dBLog;
    p.SustainOn = sf.SustainOn;
    p.Env2On = sf.Env2On;
    p.Env2SustainOn = sf.Env2SustainOn;
    p.Filter1On = sf.Filter1On;
    p.LFO3On = sf.LFO3On;
    p.DistOn = sf.DistOn;
    p.Shape1On = sf.Shape1On;
    p.Shape2On = sf.Shape2On;
    p.PitchAttackOn = sf.PitchAttackOn;
    p.PitchReleaseOn = sf.PitchReleaseOn;
    p.PitchGlideOn = sf.PitchGlideOn;
    p.Flt1ModMode = sf.Flt1ModMode;
    p.Flt2ModMode = sf.Flt2ModMode;
    p.LFO1PitchMode = sf.LFO1PitchMode;
    p.LFO2PitchMode = sf.LFO2PitchMode;
    p.LFO3PitchMode = sf.LFO3PitchMode;
    p.Env1LFO1 = sf.Env1LFO1;
    p.Env2LFO1 = sf.Env2LFO1;
    p.Env1LFO2 = sf.Env1LFO2;
    p.Env2LFO2 = sf.Env2LFO2;
    p.Env1LFO3 = sf.Env1LFO3;
    p.Env2LFO3 = sf.Env2LFO3;
    p.Filter1CToLFO2 = sf.Filter1CToLFO2;
    p.Filter1CToLFO3 = sf.Filter1CToLFO3;
    p.Filter1CToEnv1 = sf.Filter1CToEnv1;
    p.Filter2CToLFO2 = sf.Filter2CToLFO2;
    p.Filter2CToLFO3 = sf.Filter2CToLFO3;
    p.Filter2CToEnv1 = sf.Filter2CToEnv1;
}

// Clears switches only; the settings behind them keep their values.
void ApplyDLSLimits(TSBZoneParams& p)
{
    p.Filter1On = p.Filter2On = p.LFO3On = p.Shape1On = p.Shape2On = 0;
    p.PitchAttackOn = p.PitchReleaseOn = p.PitchGlideOn = p.DistOn = 0;
}

float AddClamp(float lo, float hi, float a, float b) { return std::clamp(a + b, lo, hi); }

int32_t AddClampInt(int32_t lo, int32_t hi, int32_t a, int32_t b)
{
    // The sum is formed in 64 bits, so it cannot overflow before it is clamped.
    return int32_t(std::clamp<int64_t>(int64_t(a) + b, lo, hi));
}

// Times are limited to about 17 minutes.
constexpr double kMaxTime = 1024000.0;

// a is a factor in thousandths and b the time: 500 on 200 gives 100. Results that round to zero or
// less become 1, so a stage never gets a length of zero; 500 on 5 is 2.5 and gives 2.
int32_t ScaleTime(int32_t a, int32_t b)
{
    const double r = std::nearbyint(double(a) * 0.001 * double(b)); // halves to even
    if (r <= 0) return 1;
    return int32_t(std::min(r, kMaxTime));
}

// The unrounded form of ScaleTime with the same limits: 1500 on 10.5 gives 15.75.
float ScaleTimeF(float a, float b)
{
    const double r = double(a) * 0.001 * double(b);
    return float(std::clamp(r, 1.0, kMaxTime));
}

// Scales the frequency by a ratio, so the same offset is the same interval at any cutoff: 1200
// cents on 1000 Hz gives 2000 Hz. The result is held to 20..20000 Hz.
float ShiftCutoff(float cents, float hz)
{
    return std::clamp(hz * AbsCentsToHz(cents) * kInvNoteZeroHz, 20.0f, 20000.0f);
}

// The rate is stored as a note number, so it is turned into Hz, scaled, limited to 0.001..100 Hz
// and turned back. An offset of 12 semitones doubles the rate.
float ShiftLFOFreq(float semitones, float note)
{
    const float f = NoteToHz(semitones) * kInvNoteZeroHz * NoteToHz(note);
    return HzToNote(std::clamp(f, 0.001f, 100.0f));
}

// B holds the instrument zone's values on entry and the combined ones on return; Z, the preset
// zone, is only read. Fields where Z holds the marker leave B's value to the final range check.
void CombineZoneParams(const TSBZoneParams& Z, TSBZoneParams& B, bool legacyLevel)
{
    const TSBZoneParams& unset = PresetZoneDefaults;
    for (const FieldRule& r : kRules) {
        for (int i = 0; i < r.count; ++i) {
            const int o = r.offset + 4 * i;
            if (r.kind == Kind::Int) {
                const int32_t P = Get<int32_t>(Z, o);
                if (P != Get<int32_t>(unset, o)) Put<int32_t>(B, o, ScaleTime(P, Get<int32_t>(B, o)));
                continue;
            }
            const float P = Get<float>(Z, o);
            // Compares the bits instead of using ==, so the test would hold even for a marker that
            // is not a number, which never equals itself.
            if (std::memcmp(&P, reinterpret_cast<const uint8_t*>(&unset) + o, 4) != 0)
                Put<float>(B, o, ApplyReal(r.rule, r.lo, r.hi, P, Get<float>(B, o)));
        }
    }
    Intersect(Z, B, offsetof(TSBZoneParams, KeyLow));
    Intersect(Z, B, offsetof(TSBZoneParams, VelLow));
    // Tuning is a signed byte outside the 4-byte tables, so it is added here: 100 plus 50 stores
    // 120, and the limits keep the cast from wrapping.
    if (Z.Tune != -128) B.Tune = int8_t(AddClampInt(-120, 120, B.Tune, Z.Tune));
    SanitizeZoneParams(B);
    // Must follow the range check: a doubled volume may reach 4, which the check would cut back to
    // 2.
    if (legacyLevel) B.Volume *= 2.0f;
}

void SanitizeZoneParams(TSBZoneParams& p)
{
    // Built once on first use and independent of InitZoneDefaults, so values can be checked before
    // the shared blocks are filled.
    static const TSBZoneParams defaults = [] {
        TSBZoneParams d;
        FillInstrumentZoneDefaults(d);
        return d;
    }();
    for (const RealRange& r : kRealRanges)
        for (int i = 0; i < r.count; ++i) {
            const int o = r.offset + 4 * i;
            const float v = Get<float>(p, o);
            // An infinity counts as no number here: an infinite volume becomes the default 1.0,
            // while a volume of 5 is clamped to 2.
            Put<float>(p, o, std::isfinite(v) ? std::clamp(v, r.lo, r.hi) : Get<float>(defaults, o));
        }
}

void SanitizePresetZoneParams(TSBZoneParams& p)
{
    // Offsets are applied and limited when the zone is combined; one that is no number is unset.
    for (const FieldRule& r : kRules) {
        // Integer offsets can hold no such value. The marker makes CombineZoneParams skip the
        // field, whereas a zero could still act: for the times it would mean a factor of zero.
        if (r.kind != Kind::Real) continue;
        for (int i = 0; i < r.count; ++i) {
            const int o = r.offset + 4 * i;
            if (!std::isfinite(Get<float>(p, o))) Put<float>(p, o, NotSetReal);
        }
    }
}
