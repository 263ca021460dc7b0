/*
 * Turns a sample bank into a SoundFont 2 file on a stream. The record arrays are built first in
 * memory, as bytes, from the bank's presets, instruments and samples; then the RIFF lists are
 * written in order: text information, sample points, records. Two tables say how zone fields
 * become generators, and a field is written only when it differs from what a reader would already
 * hold, so the reader's view of a global zone is rebuilt here. Sample positions in the records are
 * computed separately from the writing of the points, so both passes must lay the samples out
 * identically.
 */
#include "sampler/soundfont_export.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "dsp/wave_tables.h"
#include "foundation/conversions.h"
#include "foundation/file_utils.h"
#include "sampler/sampler_bank.h"
#include "sampler/soundfont_import.h"

namespace {

// Silent points put before the first sample and after each one. The sample headers and the sample
// data both count with this number, so it has to stay common to them.
constexpr int32_t kZeroPoints = 46;
// Address offsets are split into a coarse part counted in units of this many points and a fine
// remainder, because one 16-bit amount cannot reach far into a long sample.
constexpr int32_t kCoarse = 32768;
// The width of a name field in the record arrays. Shorter names are filled with zeros and longer
// ones cut, since readers find records by their fixed size.
constexpr size_t kNameBytes = 20;

// How a field becomes a generator amount.
enum class Amount : uint8_t {
    // Timecents are logarithmic: 0 is one second and each 1200 doubles the time, so 500 ms is
    // -1200 and 2000 ms is 1200.
    Time,          // int32 ms -> timecents
    TimeFloat,     // float ms -> timecents
    Times100,      // float x 100
    Times120,      // float x 120
    Times960,      // float x 960
    Times1000,     // float x 1000
    // The generator counts a drop from full level while the field holds the level: 0.75 becomes
    // 250.
    SustainInst,   // (1 - x) x 1000
    // Here the field is an offset to the level, so only the sign turns: 0.25 more level is 250
    // less drop, written as -250.
    SustainPreset, // -(x x 1000)
    // Attenuation in centibels: curve position 1 gives 0, 0.5 gives 720 and 0 gives 1440.
    VolumeInst,    // (1 - curve position) x 1440
    VolumePreset,  // -(x x 1440)
    // The field runs from 0 to 1 with 0.5 in the middle, the generator from -500 to 500. A
    // preset's pan is an offset without a centre to remove, so its table uses the plain x 1000
    // form.
    PanInst,       // x x 1000 - 500
    CutoffHz,      // absolute cents of Hz 20..20000
    CutoffCents,   // a cents offset, +-7973
    LfoFreq,       // absolute cents of a note-scale frequency
    SignedByte,
    Byte,
    Int16,
};

// Which switch of the zone must be on for an instrument generator.
enum class When : uint8_t { Always, Env2, LFO1, LFO2, Filter1 };

// One line of a conversion table: the SoundFont generator number, the byte offset of the field in
// the zone parameters, the conversion and the switch that gates it. The conversion also fixes the
// field's type and size, so it has to match the declared type of the field.
struct Row {
    uint16_t gen;
    size_t field;
    Amount amount;
    When when;
};

// Fields are addressed by byte offset so that one loop can compare, copy and convert them whatever
// their type.
#define F(name) offsetof(TSBZoneParams, name)
// Preset amounts are offsets added to the instrument's, hence the separate conversions for volume,
// sustain, pan and cutoff. No row depends on a switch. Key range, velocity range and the
// instrument link are left out because their places in the zone are fixed, and the zone writer
// puts them there.
constexpr Row kPresetRows[] = {
    {48, F(Volume), Amount::VolumePreset, When::Always},      {33, F(Env1Wait), Amount::Time, When::Always},
    {34, F(Env1Attack), Amount::Time, When::Always},          {35, F(Env1Hold0), Amount::Time, When::Always},
    {36, F(Env1Decay), Amount::Time, When::Always},           {37, F(Env1Sustain), Amount::SustainPreset, When::Always},
    {38, F(Env1Release), Amount::Time, When::Always},         {25, F(Env2Wait), Amount::Time, When::Always},
    {26, F(Env2Attack), Amount::Time, When::Always},          {27, F(Env2Hold0), Amount::Time, When::Always},
    {28, F(Env2Decay), Amount::Time, When::Always},           {29, F(Env2Sustain), Amount::SustainPreset, When::Always},
    {30, F(Env2Release), Amount::Time, When::Always},         {5, F(PitchToLFO1), Amount::Times100, When::Always},
    {6, F(PitchToLFO2), Amount::Times100, When::Always},      {7, F(Env2ToPitch), Amount::Times100, When::Always},
    {8, F(Filter1Cutoff), Amount::CutoffCents, When::Always}, {9, F(Filter1Q), Amount::Times960, When::Always},
    {10, F(Filter1CToLFO1), Amount::Times100, When::Always},  {11, F(Filter1CToEnv2), Amount::Times100, When::Always},
    {13, F(VolToLFO1), Amount::Times120, When::Always},       {15, F(ChorusSend), Amount::Times1000, When::Always},
    {16, F(ReverbSend), Amount::Times1000, When::Always},     {17, F(Pan), Amount::Times1000, When::Always},
    {21, F(LFO1Hold), Amount::TimeFloat, When::Always},       {22, F(LFO1Freq), Amount::LfoFreq, When::Always},
    {23, F(LFO2Hold), Amount::TimeFloat, When::Always},       {24, F(LFO2Freq), Amount::LfoFreq, When::Always},
    {39, F(KeyToEnv1Hold), Amount::Times100, When::Always},   {40, F(KeyToEnv1Decay), Amount::Times100, When::Always},
    {31, F(KeyToEnv2Hold), Amount::Times100, When::Always},   {32, F(KeyToEnv2Decay), Amount::Times100, When::Always},
    {51, F(Tune), Amount::SignedByte, When::Always},          {52, F(FineTune), Amount::Times100, When::Always},
};

// Instrument amounts are absolute values. Besides the generators of the preset table this one has
// forced key and velocity, scale tuning, exclusive class and root key. Rows of the second
// envelope, the LFOs and the filter are written only when that section is on.
constexpr Row kInstrumentRows[] = {
    {48, F(Volume), Amount::VolumeInst, When::Always},
    {33, F(Env1Wait), Amount::Time, When::Always},
    {34, F(Env1Attack), Amount::Time, When::Always},
    {35, F(Env1Hold0), Amount::Time, When::Always},
    {36, F(Env1Decay), Amount::Time, When::Always},
    {37, F(Env1Sustain), Amount::SustainInst, When::Always},
    {38, F(Env1Release), Amount::Time, When::Always},
    {25, F(Env2Wait), Amount::Time, When::Env2},
    {26, F(Env2Attack), Amount::Time, When::Env2},
    {27, F(Env2Hold0), Amount::Time, When::Env2},
    {28, F(Env2Decay), Amount::Time, When::Env2},
    {29, F(Env2Sustain), Amount::SustainInst, When::Env2},
    {30, F(Env2Release), Amount::Time, When::Env2},
    {5, F(PitchToLFO1), Amount::Times100, When::LFO1},
    {6, F(PitchToLFO2), Amount::Times100, When::LFO2},
    {7, F(Env2ToPitch), Amount::Times100, When::Env2},
    {8, F(Filter1Cutoff), Amount::CutoffHz, When::Filter1},
    {9, F(Filter1Q), Amount::Times960, When::Filter1},
    {10, F(Filter1CToLFO1), Amount::Times100, When::Filter1},
    {11, F(Filter1CToEnv2), Amount::Times100, When::Filter1},
    {13, F(VolToLFO1), Amount::Times120, When::LFO1},
    {15, F(ChorusSend), Amount::Times1000, When::Always},
    {16, F(ReverbSend), Amount::Times1000, When::Always},
    {17, F(Pan), Amount::PanInst, When::Always},
    {21, F(LFO1Hold), Amount::TimeFloat, When::LFO1},
    {22, F(LFO1Freq), Amount::LfoFreq, When::LFO1},
    {23, F(LFO2Hold), Amount::TimeFloat, When::LFO2},
    {24, F(LFO2Freq), Amount::LfoFreq, When::LFO2},
    {39, F(KeyToEnv1Hold), Amount::Times100, When::Always},
    {40, F(KeyToEnv1Decay), Amount::Times100, When::Always},
    {31, F(KeyToEnv2Hold), Amount::Times100, When::Env2},
    {32, F(KeyToEnv2Decay), Amount::Times100, When::Env2},
    {46, F(ForceMIDIKey), Amount::Byte, When::Always},
    {47, F(ForceMIDIVel), Amount::Byte, When::Always},
    {51, F(Tune), Amount::SignedByte, When::Always},
    {52, F(FineTune), Amount::Times100, When::Always},
    {56, F(ScaleTune), Amount::Int16, When::Always},
    {57, F(ExclusiveClass), Amount::Byte, When::Always},
    {58, F(RootKey), Amount::Byte, When::Always},
};
// The range ends have no rows, as two of them share one generator; these offsets let the zone
// writers compare them like other fields.
constexpr size_t kKeyLow = F(KeyLow), kKeyHigh = F(KeyHigh), kVelLow = F(VelLow), kVelHigh = F(VelHigh);
#undef F

// The number of bytes a conversion reads. The default covers int32 and float fields alike; a new
// conversion of another width needs its own case here, or comparisons and copies would touch
// neighbouring fields.
size_t FieldSize(Amount a)
{
    switch (a) {
    case Amount::SignedByte:
    case Amount::Byte:
        return 1;
    case Amount::Int16:
        return 2;
    default:
        return 4;
    }
}

// Copying the bytes avoids reading the structure through a pointer of another type. The caller's T
// must be the type stored at that offset.
template <class T> T Get(const TSBZoneParams& p, size_t at)
{
    T v;
    std::memcpy(&v, reinterpret_cast<const uint8_t*>(&p) + at, sizeof v);
    return v;
}

// A comparison of bytes, not of numbers: 0.0 and -0.0 count as different, and a NaN equals the
// same NaN.
bool Differs(const TSBZoneParams& p, const TSBZoneParams& t, size_t at, size_t size)
{
    return std::memcmp(reinterpret_cast<const uint8_t*>(&p) + at, reinterpret_cast<const uint8_t*>(&t) + at, size) != 0;
}

// A float rounded halves to even, held inside what an int32 can carry first.
int32_t Round(float v) { return std::isnan(v) ? 0 : RoundF(std::clamp(v, -1.0e9f, 1.0e9f)); }

// Gives the amount before it is held inside the generator's range; that happens when the record is
// added.
int32_t Convert(const TSBZoneParams& p, const Row& r)
{
    const auto f = [&] { return Get<float>(p, r.field); };
    switch (r.amount) {
    case Amount::Time:
        return MsToTimecentsInt(float(Get<int32_t>(p, r.field)));
    case Amount::TimeFloat:
        return Round(MsToTimecents(f()));
    case Amount::Times100:
        return Round(f() * 100.0f);
    case Amount::Times120:
        return Round(f() * 120.0f);
    case Amount::Times960:
        return Round(f() * 960.0f);
    case Amount::Times1000:
        return Round(f() * 1000.0f);
    case Amount::SustainInst:
        return Round((1.0f - f()) * 1000.0f);
    case Amount::SustainPreset:
        return -Round(f() * 1000.0f);
    case Amount::VolumeInst:
        // The position is clamped before scaling, so the attenuation stays within 0 to 1440 even
        // for a volume beyond the curve.
        return Round((1.0f - std::clamp(DbCurveInverse(f()), 0.0f, 1.0f)) * 1440.0f);
    case Amount::VolumePreset:
        return -Round(f() * 1440.0f);
    case Amount::PanInst:
        return Round(f() * 1000.0f - 500.0f);
    case Amount::CutoffHz:
        // Clamping comes before the logarithm, which has no finite value at 0 Hz.
        return Round(HzToAbsCents(std::clamp(f(), 20.0f, 20000.0f)));
    case Amount::CutoffCents:
        return Round(std::clamp(f(), -7973.0f, 7973.0f));
    case Amount::LfoFreq:
        return Round(HzToAbsCents(NoteToHz(f())));
    case Amount::SignedByte:
        return Get<int8_t>(p, r.field);
    case Amount::Byte:
        return Get<uint8_t>(p, r.field);
    case Amount::Int16:
        return Get<int16_t>(p, r.field);
    }
    return 0;
}

// Just the value 1 counts as on. Anything else leaves the section's generators out of the zone.
bool SwitchOn(const TSBZoneParams& p, When w)
{
    switch (w) {
    case When::Always:
        return true;
    case When::Env2:
        return p.Env2On == 1;
    case When::LFO1:
        return p.LFO1On == 1;
    case When::LFO2:
        return p.LFO2On == 1;
    case When::Filter1:
        return p.Filter1On == 1;
    }
    return false;
}

// An operator and its amount, two 16-bit words, as a generator record lies in the file.
struct Generator {
    uint16_t oper;
    uint16_t amount;
};

// Amounts are held inside the generator's legal range (preset amounts, being offsets, inside
// its span either way) and inside 16 bits: a wide value is clamped, never wrapped.
uint16_t Clamped(uint16_t gen, int32_t v, bool preset)
{
    // A generator without a known range gets the full signed 16 bits. With a range of -12000 to
    // 4500, an instrument amount is held to just that, a preset amount to -16500 to 16500.
    int32_t lo = INT16_MIN, hi = INT16_MAX;
    int32_t glo = 0, ghi = 0;
    if (smp::SoundFontGeneratorRange(gen, glo, ghi)) {
        lo = preset ? -(ghi - glo) : glo;
        hi = preset ? ghi - glo : ghi;
    }
    return uint16_t(int16_t(std::clamp(v, std::max(lo, int32_t(INT16_MIN)), std::min(hi, int32_t(INT16_MAX)))));
}

// Numbers go out in memory order, so the host must be little-endian like the file format.
void Put(std::vector<uint8_t>& out, const void* data, size_t n)
{
    const auto* b = static_cast<const uint8_t*>(data);
    out.insert(out.end(), b, b + n);
}
void Put16(std::vector<uint8_t>& out, uint16_t v) { Put(out, &v, 2); }
void Put32(std::vector<uint8_t>& out, uint32_t v) { Put(out, &v, 4); }
void PutName(std::vector<uint8_t>& out, const std::string& name)
{
    char b[kNameBytes] = {};
    std::memcpy(b, name.data(), std::min(name.size(), kNameBytes));
    Put(out, b, kNameBytes);
}

// The nine record arrays, kept as their bytes.
struct Records {
    // Each array is one chunk of the file: preset headers, zones, modulators and generators, the
    // same four for instruments, and the sample headers.
    std::vector<uint8_t> phdr, pbag, pmod, pgen, inst, ibag, imod, igen, shdr;
    // Running record counts. Headers and zones store them as the index where their own entries
    // begin, so they must be advanced with every record added.
    uint16_t pbags = 0, pgens = 0, ibags = 0, igens = 0;

    void AddGen(bool preset, uint16_t oper, int32_t v)
    {
        std::vector<uint8_t>& out = preset ? pgen : igen;
        Put16(out, oper);
        Put16(out, Clamped(oper, v, preset));
        ++(preset ? pgens : igens);
    }
    void AddRange(bool preset, uint16_t oper, uint8_t lo, uint8_t hi)
    {
        std::vector<uint8_t>& out = preset ? pgen : igen;
        Put16(out, oper);
        // Low end in the low byte, high end in the high byte: 36 to 60 is stored as 36 + 60 x 256
        // = 15396. It is a packed pair, so the numeric clamp must not touch it.
        Put16(out, uint16_t(lo | hi << 8));
        ++(preset ? pgens : igens);
    }
    // Opens a zone by storing the index of its first generator, so it must come before the zone's
    // generators. The end of a zone is the start index of the next. The modulator index stays 0,
    // as no modulators are written.
    void AddBag(bool preset)
    {
        std::vector<uint8_t>& out = preset ? pbag : ibag;
        Put16(out, preset ? pgens : igens);
        Put16(out, 0);
        ++(preset ? pbags : ibags);
    }
};

// Writes the rows of one zone that a reader could not know already. t must hold what the reader
// starts this zone from; a field equal to it is left out, as the reader takes it over.
void AddRows(Records& r, const TSBZoneParams& p, const TSBZoneParams& t, const Row* rows, size_t n, bool preset)
{
    for (size_t k = 0; k < n; ++k) {
        const Row& row = rows[k];
        if (!SwitchOn(p, row.when) || !Differs(p, t, row.field, FieldSize(row.amount))) continue;
        // A preset field left unset under a global zone that sets it: no offset, said as 0.
        const bool unset = preset && !Differs(p, PresetZoneDefaults, row.field, FieldSize(row.amount));
        // Without the explicit 0 the reader would keep the global zone's offset.
        r.AddGen(preset, row.gen, unset ? 0 : Convert(p, row));
    }
}

// What a reader rebuilds from a global zone written against the defaults: the template of
// every later zone of its instrument or preset, which a reader starts from.
TSBZoneParams ReadBackGlobal(const TSBZoneParams& global, const TSBZoneParams& defaults, const Row* rows, size_t n)
{
    // Only fields that pass the same two tests as in the writing of a global zone are copied. One
    // behind a switched-off section never reaches the file, so it stays at its default here and
    // later zones still write it.
    TSBZoneParams t = defaults;
    auto* to = reinterpret_cast<uint8_t*>(&t);
    const auto* from = reinterpret_cast<const uint8_t*>(&global);
    for (size_t k = 0; k < n; ++k)
        if (SwitchOn(global, rows[k].when) && Differs(global, defaults, rows[k].field, FieldSize(rows[k].amount)))
            std::memcpy(to + rows[k].field, from + rows[k].field, FieldSize(rows[k].amount));
    for (const auto& [lo, hi] : {std::pair{kKeyLow, kKeyHigh}, std::pair{kVelLow, kVelHigh}})
        if (Differs(global, defaults, lo, 1) || Differs(global, defaults, hi, 1)) {
            // Both ends travel in one generator, so a change to either gives the reader both.
            to[lo] = from[lo];
            to[hi] = from[hi];
        }
    return t;
}

// A first zone without a sample (or instrument) is global to a reader: the template of the
// zones behind it; otherwise the defaults are.
template <class Owner, class Zone>
TSBZoneParams ZoneTemplate(const Owner& owner, const TSBZoneParams& defaults, const Row* rows, size_t n,
                           bool (*isGlobal)(const Zone&))
{
    // The first zone that exists decides. A zone without a sample or instrument further down is no
    // template.
    for (int32_t z = 0; z < owner.Count(); ++z)
        if (const Zone* zone = owner.Get(z)) return isGlobal(*zone) ? ReadBackGlobal(zone->Params, defaults, rows, n) : defaults;
    return defaults;
}

bool InstrumentGlobal(const TSBInstrumentZone& z) { return !z.Sample(); }
bool PresetGlobal(const TSBPresetZone& z) { return !z.Instrument(); }

void AddPresetZone(Records& r, const TSBPresetZone& z, const TSamplerBank& bank, const TSBZoneParams& t)
{
    const TSBZoneParams& p = z.Params;
    r.AddBag(true);
    const auto range = [&](uint16_t gen, size_t lo, size_t hi) {
        // One generator carries both ends, so it is left out only when neither end differs from
        // the template.
        const bool loSet = Differs(p, t, lo, 1), hiSet = Differs(p, t, hi, 1);
        if (!loSet && !hiSet) return;
        r.AddRange(true, gen, loSet ? Get<uint8_t>(p, lo) : 0, hiSet ? Get<uint8_t>(p, hi) : 127);
    };
    // The format wants the key range first in a zone and the velocity range directly after it.
    range(43, kKeyLow, kKeyHigh);
    range(44, kVelLow, kVelHigh);
    // Generators 3 onwards of the preset table, in its order; the instrument last.
    AddRows(r, p, t, kPresetRows, std::size(kPresetRows), true);
    // Readers ignore generators behind this one, so nothing may be added after it. A global zone
    // has none, which is how a reader recognises it.
    if (z.Instrument()) r.AddGen(true, 41, bank.Instruments.IndexOf(z.Instrument()));
}

void AddInstrumentZone(Records& r, const TSBInstrumentZone& z, const TSamplerBank& bank, const TSBZoneParams& t)
{
    const TSBZoneParams& p = z.Params;
    r.AddBag(false);
    if (Differs(p, t, kKeyLow, 1) || Differs(p, t, kKeyHigh, 1)) r.AddRange(false, 43, p.KeyLow, p.KeyHigh);
    if (Differs(p, t, kVelLow, 1) || Differs(p, t, kVelHigh, 1)) r.AddRange(false, 44, p.VelLow, p.VelHigh);
    AddRows(r, p, t, kInstrumentRows, std::size(kInstrumentRows), false);
    const TSBSample* s = z.Sample();
    // A global zone ends here. The loop and address generators below therefore never reach the
    // template, and they are written without comparing against it.
    if (!s) return;
    // The zone's own loop type wins over the sample's when it has one. Types 1 to 3 all become
    // plain continuous looping, mode 1; otherwise the generator is omitted and the reader does not
    // loop.
    const bool loops =
        p.OwnLoopType == 1 ? p.LoopType >= 1 && p.LoopType <= 3 : s->Header.LoopMode >= 1 && s->Header.LoopMode <= 3;
    if (loops) r.AddGen(false, 54, 1);
    // The file holds a zone's loop points as distances from those in the sample header. The
    // subtraction is done in 64 bits so that it cannot overflow before it is narrowed.
    const int64_t a = p.OwnLoopPoints == 1 ? int64_t(p.LoopStart) - int64_t(s->Header.LoopStart) : 0;
    const int64_t b = p.OwnLoopPoints == 1 ? int64_t(p.LoopEnd) - int64_t(s->Header.LoopEnd) : 0;
    const auto narrow = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    const int32_t a32 = narrow(a), b32 = narrow(b);
    // A distance of 70000 gives coarse 2 and fine 4464; -40000 gives -1 and -7232. Division
    // truncates towards zero, so both parts share a sign and the fine part fits 16 bits. Zero
    // parts are left out, as 0 is the reader's default.
    if (a32 / kCoarse != 0) r.AddGen(false, 45, a32 / kCoarse);
    if (b32 / kCoarse != 0) r.AddGen(false, 50, b32 / kCoarse);
    if (a32 % kCoarse != 0) r.AddGen(false, 2, a32 % kCoarse);
    if (b32 % kCoarse != 0) r.AddGen(false, 3, b32 % kCoarse);
    if (p.OwnSampleRange == 1) {
        // The start and end offsets are distances already and are split the same way.
        const int32_t so = p.SampleStartOffset, eo = p.SampleEndOffset;
        if (so / kCoarse != 0) r.AddGen(false, 4, so / kCoarse);
        if (so % kCoarse != 0) r.AddGen(false, 0, so % kCoarse);
        if (eo / kCoarse != 0) r.AddGen(false, 12, eo / kCoarse);
        if (eo % kCoarse != 0) r.AddGen(false, 1, eo % kCoarse);
    }
    // The sample link closes the zone: readers ignore generators after it.
    r.AddGen(false, 53, bank.Samples.IndexOf(s));
}

// Keeps the types the format defines: mono 1, right 2, left 4, linked 8, and the same with the top
// bit set for samples in ROM. Anything else, such as 0 or 3, becomes mono.
uint16_t SampleType(uint16_t t)
{
    for (const uint16_t k : {1, 2, 4, 8, 32769, 32770, 32772, 32776})
        if (t == k) return t;
    return 1;
}

// Fills the arrays in the order of the bank's lists. Each header stores the current zone count
// before its zones are added, so the two steps cannot be swapped.
Records BuildRecords(const TSamplerBank& bank)
{
    Records r;
    for (int32_t i = 0; i < bank.Presets.Count(); ++i) {
        const TSBPreset* preset = bank.Presets.Get(i);
        if (!preset) continue;
        const std::string name = fnd::TrimBlanks(preset->Name);
        PutName(r.phdr, name.empty() ? "Untitled Preset" : name);
        Put16(r.phdr, uint16_t(preset->Program));
        Put16(r.phdr, uint16_t(preset->MidiBank));
        Put16(r.phdr, r.pbags);
        // Three fields the format reserves; they stay 0.
        Put32(r.phdr, 0), Put32(r.phdr, 0), Put32(r.phdr, 0);
        const TSBZoneParams later = ZoneTemplate(*preset, PresetZoneDefaults, kPresetRows, std::size(kPresetRows),
                                                 &PresetGlobal);
        bool first = true;
        for (int32_t z = 0; z < preset->Count(); ++z)
            if (const TSBPresetZone* zone = preset->Get(z)) {
                // The first zone is written against the defaults, because a reader has nothing
                // else yet. If it is global, the later ones are written against what the reader
                // made of it.
                AddPresetZone(r, *zone, bank, first ? PresetZoneDefaults : later);
                first = false;
            }
    }
    for (int32_t i = 0; i < bank.Instruments.Count(); ++i) {
        const TSBInstrument* instrument = bank.Instruments.Get(i);
        if (!instrument) continue;
        PutName(r.inst, instrument->Name);
        Put16(r.inst, r.ibags);
        const TSBZoneParams later = ZoneTemplate(*instrument, SoundFontZoneDefaults, kInstrumentRows,
                                                 std::size(kInstrumentRows), &InstrumentGlobal);
        bool first = true;
        for (int32_t z = 0; z < instrument->Count(); ++z)
            if (const TSBInstrumentZone* zone = instrument->Get(z)) {
                AddInstrumentZone(r, *zone, bank, first ? SoundFontZoneDefaults : later);
                first = false;
            }
    }
    // Counts in sample points from the start of the data. With a first sample of 1000 points, it
    // lies from 46 to 1046 and the next begins at 1092.
    uint32_t at = kZeroPoints;
    for (int32_t i = 0; i < bank.Samples.Count(); ++i) {
        const TSBSample* s = bank.Samples.Get(i);
        if (!s) continue;
        const auto& h = s->Header;
        PutName(r.shdr, fnd::TrimBlanks(CutAtNul(s->Name())));
        Put32(r.shdr, at), Put32(r.shdr, at + h.Length);
        // The bank keeps loop points relative to the sample, the file relative to the whole data.
        Put32(r.shdr, at + h.LoopStart), Put32(r.shdr, at + h.LoopEnd);
        Put32(r.shdr, s->Wave.Header.SampleRate);
        r.shdr.push_back(h.RootKey);
        r.shdr.push_back(uint8_t(h.FineTune));
        // A stereo half whose partner is gone is written as mono: a link to sample 0 would
        // give a reader another pair's partner.
        int32_t link = -1;
        for (int32_t j = 0; j < bank.Samples.Count() && h.LinkType != 1; ++j)
            if (const TSBSample* o = bank.Samples.Get(j); o && o != s && o->Header.Id == int32_t(h.LinkId)) {
                link = j;
                break;
            }
        const uint16_t type = SampleType(h.LinkType);
        // The two mono types need no partner; any other type is kept only if one was found.
        const bool paired = link >= 0 || type == 1 || type == 32769;
        Put16(r.shdr, uint16_t(std::max(link, 0)));
        Put16(r.shdr, paired ? type : uint16_t(1));
        at += h.Length + kZeroPoints;
    }
    // Terminal records.
    PutName(r.phdr, "EOP");
    // A reader ends the last preset's zones where the next header's begin, so the closing record
    // carries the final zone count. The closing instrument and zone records do the same for their
    // arrays.
    Put16(r.phdr, 0), Put16(r.phdr, 0), Put16(r.phdr, r.pbags);
    Put32(r.phdr, 0), Put32(r.phdr, 0), Put32(r.phdr, 0);
    Put16(r.pbag, r.pgens), Put16(r.pbag, 0);
    // One empty modulator record of 10 bytes: the array holds only its terminator.
    r.pmod.assign(10, 0);
    Put32(r.pgen, 0);
    PutName(r.inst, "EOI");
    Put16(r.inst, r.ibags);
    Put16(r.ibag, r.igens), Put16(r.ibag, 0);
    r.imod.assign(10, 0);
    Put32(r.igen, 0);
    PutName(r.shdr, "EOS");
    // Name and 26 zero bytes make up the 46 bytes of a sample header.
    r.shdr.resize(r.shdr.size() + 26, 0);
    return r;
}

// Writes RIFF chunks to a stream that must allow seeking, as the size of an open chunk is filled
// in afterwards. It keeps only a reference, so the stream must outlive it.
class Writer {
public:
    explicit Writer(TStream& s) : s_(s) {}
    // Writes a placeholder size and returns the chunk's position, which the caller hands back to
    // End once the content is written.
    int64_t Begin(const char* id)
    {
        const int64_t at = s_.Position();
        s_.WriteBuffer(id, 4);
        Put32(0);
        return at;
    }
    void End(int64_t at)
    {
        const int64_t end = s_.Position();
        s_.SetPosition(at + 4);
        // The size leaves out the 8 bytes of id and size: a chunk begun at 100 and ending at 208
        // has size 100. The position then returns to the end, so that an enclosing chunk closed
        // later measures everything inside it.
        Put32(uint32_t(end - at - 8));
        s_.SetPosition(end);
    }
    // No padding is added, though RIFF wants chunks at even positions. Callers pass data of even
    // length: the records have even sizes and Info evens out its text.
    void Chunk(const char* id, const std::vector<uint8_t>& data)
    {
        s_.WriteBuffer(id, 4);
        Put32(uint32_t(data.size()));
        s_.WriteBuffer(data.data(), int64_t(data.size()));
    }
    void Put32(uint32_t v) { s_.WriteBuffer(&v, 4); }
    void Info(const char* id, const std::string& text)
    {
        std::vector<uint8_t> data(text.begin(), text.end());
        // Ends the text with a zero and makes the length even: 3 characters take 4 bytes, 4 take
        // 6, and an empty text is 2 zero bytes.
        data.resize(data.size() + (text.size() % 2 ? 1 : 2), 0);
        Chunk(id, data);
    }
    TStream& s_;
};

// Repeats the layout of the sample headers: silence, then each existing sample followed by
// silence. Skipping a sample in only one of the two places would shift every later one.
void WriteSampleData(Writer& w, const TSamplerBank& bank)
{
    static const int16_t kZeros[kZeroPoints] = {};
    const int64_t smpl = w.Begin("smpl");
    w.s_.WriteBuffer(kZeros, sizeof kZeros);
    for (int32_t i = 0; i < bank.Samples.Count(); ++i) {
        const TSBSample* s = bank.Samples.Get(i);
        if (!s) continue;
        // The header's length rules, since the positions were computed from it. With a length of
        // 1000 and 900 points of data, 100 silent points follow; data beyond the length is cut.
        const int64_t n = std::min<int64_t>(s->Header.Length, int64_t(s->Wave.Data.size()));
        w.s_.WriteBuffer(s->Wave.Data.data(), n * 2);
        for (int64_t k = n; k < int64_t(s->Header.Length); ++k)
            w.s_.WriteBuffer(kZeros, 2); // a header longer than its data: silence
        w.s_.WriteBuffer(kZeros, sizeof kZeros);
    }
    w.End(smpl);
}

} // namespace

// Returns false when the stream fails, and leaves in it whatever was written by then. Other
// exceptions pass through to the caller.
bool SoundFontExport(TSamplerBank& bank, TStream& s, const std::string& fileName)
{
    // The defaults are stored in the bank itself, so they remain after the export, even a failed
    // one.
    if (fnd::TrimBlanks(bank.Engine).empty()) bank.Engine = "Brenmoor Tolvane";
    if (bank.BankName.empty()) bank.BankName = FileNameNoExt(fileName);
    // Built before the first byte is written, so an exception here leaves the stream untouched.
    const Records r = BuildRecords(bank);
    try {
        Writer w(s);
        const int64_t riff = w.Begin("RIFF");
        // The form type belongs to the chunk's content, so it follows Begin and counts in the
        // size. The list types below work alike.
        s.WriteBuffer("sfbk", 4);
        const int64_t info = w.Begin("LIST");
        s.WriteBuffer("INFO", 4);
        const uint16_t version[2] = {2, 11};
        s.WriteBuffer("ifil", 4);
        w.Put32(4);
        s.WriteBuffer(version, 4);
        w.Info("isng", fnd::TrimBlanks(bank.Engine));
        w.Info("INAM", fnd::TrimBlanks(bank.BankName));
        w.Info("ICRD", fnd::TrimBlanks(bank.CreationDate));
        w.Info("IENG", fnd::TrimBlanks(bank.Author));
        w.Info("IPRD", fnd::TrimBlanks(bank.Product));
        w.Info("ICOP", fnd::TrimBlanks(bank.Copyright));
        w.Info("ICMT", fnd::TrimBlanks(bank.Comment));
        w.Info("ISFT", fnd::TrimBlanks(bank.Software));
        w.End(info);
        const int64_t sdta = w.Begin("LIST");
        s.WriteBuffer("sdta", 4);
        WriteSampleData(w, bank);
        w.End(sdta);
        const int64_t pdta = w.Begin("LIST");
        s.WriteBuffer("pdta", 4);
        // The format fixes the order of these nine chunks and wants all of them present, even
        // those holding only a terminator.
        w.Chunk("phdr", r.phdr);
        w.Chunk("pbag", r.pbag);
        w.Chunk("pmod", r.pmod);
        w.Chunk("pgen", r.pgen);
        w.Chunk("inst", r.inst);
        w.Chunk("ibag", r.ibag);
        w.Chunk("imod", r.imod);
        w.Chunk("igen", r.igen);
        w.Chunk("shdr", r.shdr);
        w.End(pdta);
        w.End(riff);
    } catch (const EStreamError&) {
        return false;
    }
    return true;
}
