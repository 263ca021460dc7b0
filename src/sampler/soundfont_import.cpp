/*
 * Turns a SoundFont 2 stream into the sampler's bank. SoundFontImport loads the records, copies
 * the INFO texts and then brings in samples, instruments and presets in that order, because
 * instrument zones look up samples and preset zones look up instruments. A zone starts from
 * defaults or from its owner's global zone; its generators then go either to special handling in
 * the import loops or through kGenerators, whose rows give field, legal range and conversion per
 * level. Address offsets are summed per instrument zone and settled once its sample is known.
 * Problems gather in the file's Warnings and are shown together at the end.
 */
#include "sampler/soundfont_import.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

#include "dsp/wave_tables.h"
#include "foundation/conversions.h"
#include "foundation/file_utils.h"
#include "foundation/wave_format.h"
#include "platform/user_interface.h"
#include "sampler/sampler_bank.h"
#include "sampler/soundfont_file.h"

namespace {

// How a generator's amount v becomes its field, per level.
enum class Conv : uint8_t {
    // The generator is ignored at the level whose column says this, as 46, 47, 56 and 57 are for
    // presets.
    None,
    Div100,
    Div120,
    Div1000,
    Cents,       // v x 0.01, a float
    CutoffHz,    // Hz of absolute cents, 20..20000
    CutoffCents, // a cents offset, +-7973
    Q,           // v / 960, 0..0.999
    PanAbs,      // (v + 500) / 1000
    TimeInt,     // ms in an integer field
    TimeFloat,   // ms in a float field
    LfoNote,     // note-scale frequency
    SustainMod,  // 1 - v / 1000, not limited
    SustainVol,  // 1 - v / 1000, 0..1
    SustainRel,  // -(v / 1000), -1..1
    Attenuation, // the volume curve at 1 - v / 1440
    AttenRel,    // -(v / 1440), -1..1
    RangeBytes,  // low byte, high byte into two adjacent fields
    LowByte,
    Int16,
};

// A row ties a generator number to the byte offset of its target in TSBZoneParams. The conversion
// fixes how many bytes get written, so a new row must pair its field with a Conv that writes
// exactly that field's type; nothing checks this. Equal lo and hi mark a generator without a
// numeric range.
struct GenRow {
    uint16_t gen;
    int16_t lo, hi; // the generator's legal range
    size_t field;
    Conv inst, preset;
};

#define F(name) offsetof(TSBZoneParams, name)
// The legal ranges are those of the SoundFont 2.01 generator list; sustainModEnv and the
// filter cutoff limits therefore bind before the table's own output limits.
constexpr GenRow kGenerators[] = {
    {5, -12000, 12000, F(PitchToLFO1), Conv::Div100, Conv::Div100},
    {6, -12000, 12000, F(PitchToLFO2), Conv::Div100, Conv::Div100},
    {7, -12000, 12000, F(Env2ToPitch), Conv::Div100, Conv::Div100},
    {8, 1500, 13500, F(Filter1Cutoff), Conv::CutoffHz, Conv::CutoffCents},
    {9, 0, 960, F(Filter1Q), Conv::Q, Conv::Q},
    {10, -12000, 12000, F(Filter1CToLFO1), Conv::Div100, Conv::Div100},
    {11, -12000, 12000, F(Filter1CToEnv2), Conv::Div100, Conv::Div100},
    {13, -960, 960, F(VolToLFO1), Conv::Div120, Conv::Div120},
    {15, 0, 1000, F(ChorusSend), Conv::Div1000, Conv::Div1000},
    {16, 0, 1000, F(ReverbSend), Conv::Div1000, Conv::Div1000},
    {17, -500, 500, F(Pan), Conv::PanAbs, Conv::Div1000},
    {21, -12000, 5000, F(LFO1Hold), Conv::TimeFloat, Conv::TimeFloat},
    {22, -16000, 4500, F(LFO1Freq), Conv::LfoNote, Conv::LfoNote},
    {23, -12000, 5000, F(LFO2Hold), Conv::TimeFloat, Conv::TimeFloat},
    {24, -16000, 4500, F(LFO2Freq), Conv::LfoNote, Conv::LfoNote},
    {25, -12000, 5000, F(Env2Wait), Conv::TimeInt, Conv::TimeInt},
    {26, -12000, 8000, F(Env2Attack), Conv::TimeInt, Conv::TimeInt},
    {27, -12000, 5000, F(Env2Hold0), Conv::TimeInt, Conv::TimeInt},
    {28, -12000, 8000, F(Env2Decay), Conv::TimeInt, Conv::TimeInt},
    {29, 0, 1000, F(Env2Sustain), Conv::SustainMod, Conv::SustainRel},
    {30, -12000, 8000, F(Env2Release), Conv::TimeInt, Conv::TimeInt},
    {31, -1200, 1200, F(KeyToEnv2Hold), Conv::Div100, Conv::Div100},
    {32, -1200, 1200, F(KeyToEnv2Decay), Conv::Div100, Conv::Div100},
    {33, -12000, 5000, F(Env1Wait), Conv::TimeInt, Conv::TimeInt},
    {34, -12000, 8000, F(Env1Attack), Conv::TimeInt, Conv::TimeInt},
    {35, -12000, 5000, F(Env1Hold0), Conv::TimeInt, Conv::TimeInt},
    {36, -12000, 8000, F(Env1Decay), Conv::TimeInt, Conv::TimeInt},
    {37, 0, 1440, F(Env1Sustain), Conv::SustainVol, Conv::SustainRel},
    {38, -12000, 8000, F(Env1Release), Conv::TimeInt, Conv::TimeInt},
    {39, -1200, 1200, F(KeyToEnv1Hold), Conv::Div100, Conv::Div100},
    {40, -1200, 1200, F(KeyToEnv1Decay), Conv::Div100, Conv::Div100},
    {43, 0, 0, F(KeyLow), Conv::RangeBytes, Conv::RangeBytes},
    {44, 0, 0, F(VelLow), Conv::RangeBytes, Conv::RangeBytes},
    {46, 0, 127, F(ForceMIDIKey), Conv::LowByte, Conv::None},
    {47, 0, 127, F(ForceMIDIVel), Conv::LowByte, Conv::None},
    {48, 0, 1440, F(Volume), Conv::Attenuation, Conv::AttenRel},
    {51, -120, 120, F(Tune), Conv::LowByte, Conv::LowByte},
    {52, -99, 99, F(FineTune), Conv::Cents, Conv::Cents},
    {56, 0, 1200, F(ScaleTune), Conv::Int16, Conv::None},
    {57, 0, 127, F(ExclusiveClass), Conv::LowByte, Conv::None},
};
#undef F

// These four name another record or switch zone settings that need more than one field, so the
// import loops handle them and kGenerators has no rows for them.
constexpr uint16_t kGenInstrument = 41;
constexpr uint16_t kGenSampleId = 53;
constexpr uint16_t kGenSampleModes = 54;
constexpr uint16_t kGenRootKey = 58;
// Points moved by one unit of a coarse address offset.
constexpr int32_t kCoarse = 32768;
// Points after a sample's end that the tail fade and smoothing fill for the interpolator.
constexpr uint32_t kFadePoints = 8;
constexpr uint32_t kSmoothPoints = 15;

// T comes from the argument, so the cast at the call decides the width: uint8_t(iv) writes one
// byte, a float four. A wrong type would spill into the neighbouring field.
template <class T> void Put(TSBZoneParams& p, size_t at, T v)
{
    std::memcpy(reinterpret_cast<uint8_t*>(&p) + at, &v, sizeof v);
}

float Limit(float v, float lo, float hi) { return std::clamp(v, lo, hi); }

// The four address-offset sums of an instrument zone and which of them occurred; summed in
// 64 bits, as repeated coarse offsets pass 32.
struct Offsets {
    int64_t sum[4] = {};
    bool seen[4] = {};
    // Fine and coarse generators share a slot: 0 sample start, 1 sample end, 2 loop start, 3 loop
    // end. Amounts add up: generator 0 with 100 and generator 4 with 2 give sum[0] = 100 + 2 x
    // 32768 = 65636. An amount of zero still sets seen.
    void Add(uint16_t gen, int16_t v)
    {
        static constexpr struct {
            uint16_t fine, coarse;
        } kPairs[4] = {{0, 4}, {1, 12}, {2, 45}, {3, 50}};
        for (int k = 0; k < 4; ++k) {
            if (gen == kPairs[k].fine) sum[k] += v;
            if (gen == kPairs[k].coarse) sum[k] += int64_t(v) * kCoarse;
            if (gen == kPairs[k].fine || gen == kPairs[k].coarse) seen[k] = true;
        }
    }
};

// An offset point beyond 32 bits lies outside any sample, as the saturated value does.
int32_t Saturated(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Call it after the last generator of a zone: the sums must be complete, and they only mean
// something relative to the header of the sample the zone ended up with.
void FinishInstrumentZone(TSBZoneParams& p, const Offsets& o, bool hadSampleModes, TSBSample& sample)
{
    if (hadSampleModes) {
        // This is set on the shared sample, not on the zone, so one zone carrying the generator
        // marks the sample for the other zones that play it too.
        sample.Header.LoopMode = 1;
    } else {
        p.OwnLoopType = 1;
        p.LoopType = 0;
    }
    const auto& h = sample.Header;
    if (o.seen[2] || o.seen[3]) {
        p.OwnLoopPoints = 1;
        // The header's loop points already count from the sample's first point, so the sum is
        // added directly: LoopStart 200 with an offset of -50 gives 150. A point without an offset
        // takes the header's value.
        p.LoopStart = Saturated(int64_t(h.LoopStart) + (o.seen[2] ? o.sum[2] : 0));
        p.LoopEnd = Saturated(int64_t(h.LoopEnd) + (o.seen[3] ? o.sum[3] : 0));
    }
    // An empty or reversed loop falls back to the sample's own points. The unsigned comparison
    // catches a negative start too: -5 reads as 4294967291, above a normal end. A negative end
    // passes here as a huge number and is caught by the length test below.
    if (p.LoopEnd == 0 || uint32_t(p.LoopEnd) <= uint32_t(p.LoopStart)) {
        p.LoopStart = int32_t(h.LoopStart);
        p.LoopEnd = int32_t(h.LoopEnd);
    }
    // Loop points outside the sample would read beyond its data.
    if (uint32_t(p.LoopStart) > h.Length || uint32_t(p.LoopEnd) > h.Length) {
        p.LoopStart = int32_t(std::min(h.LoopStart, h.Length));
        p.LoopEnd = int32_t(std::min(h.LoopEnd, h.Length));
    }
    if (o.seen[0] || o.seen[1]) {
        p.OwnSampleRange = 1;
        // Beyond the sample's length an offset means no more than the length does.
        const int64_t most = h.Length;
        p.SampleStartOffset = o.seen[0] ? Saturated(std::clamp(o.sum[0], -most, most)) : 0;
        p.SampleEndOffset = o.seen[1] ? Saturated(std::clamp(o.sum[1], -most, most)) : 0;
    }
}

// Eight points fading from the last value to 0, then fifteen smoothed by the six-point
// interpolator, so a player reading past the end hears no step.
void MakeTail(TSBSample& sample)
{
    const uint32_t length = sample.Header.Length;
    // The smoothing is seeded with the last two points, so a sample of one point or none gets no
    // tail.
    if (length <= 1) return;
    int16_t* v = sample.Values();
    const float last = float(v[length - 1]);
    // With a last value of 800 this writes 700, 600 and so on, reaching 0 at the eighth point.
    for (uint32_t k = 1; k <= kFadePoints; ++k)
        v[length + k - 1] = int16_t(RoundF((1.0f - float(k) / float(kFadePoints)) * last));
    // The two points before i, kept as unrounded results once the loop has moved on. Each step
    // therefore builds on smoothed points behind it and unsmoothed ones ahead.
    double p2 = v[length - 2], p1 = v[length - 1];
    // The last step reads v[length + 17], so AllocData has to provide at least 18 points beyond
    // Length. Those after the fade are used as they stand.
    for (uint32_t i = length; i < length + kSmoothPoints; ++i) {
        double r = Interpolate6Point(0.5, p2, p1, v[i], v[i + 1], v[i + 2], v[i + 3]);
        r = std::clamp(r, -32768.0, 32767.0);
        p2 = p1;
        p1 = r;
        v[i] = int16_t(RoundF(float(r)));
    }
}

std::string Trimmed(const std::string& text) { return CutAtNul(text); }

// Adds one bank sample per record, even an empty one, so that a record's index, its Id and the
// numbers used by links and zones agree. The stream must be the one the file was loaded from,
// since the points are read from it here.
void ImportSamples(TSamplerBank& bank, TSoundFontFile& file, TStream& s)
{
    // The last record is the terminal one. An empty array gives -1 and the loop does not run.
    const int32_t n = file.SampleCount() - 1;
    for (int32_t j = 0; j < n; ++j) {
        TsfSampleHeader h;
        file.GetSampleHeader(j, h);
        const std::string fileName = fnd::TrimBlanks(TSoundFontFile::SafeWaveFileName(SoundFontName(h.Name)));
        TSBSample* sample = bank.Samples.AddSample();
        sample->SetName(FileNameNoExt(fileName).substr(0, 32));
        const uint16_t t = h.SampleType;
        // The value with 32768 added is the same channel kept in ROM, so it maps to the same side:
        // 32770 becomes 2. Types other than these four become 1, mono.
        sample->Header.LinkType = t == 2 || t == 32770 ? 2 : t == 4 || t == 32772 ? 4 : 1;
        sample->Header.LinkId = h.SampleLink;
        TWaveFormatEx fmt;
        // The record's sample rate enters the bank through this wave header; the fields set
        // further down do not carry it.
        MakePCMWaveFormat(1, h.SampleRate, 16, fmt);
        TWaveHeader wave;
        MakeWaveHeader(fmt, wave);
        std::memcpy(&sample->Wave.Header, wave.data(), sizeof sample->Wave.Header);
        // Only the points the sample data holds: a header cannot make us allocate more.
        int64_t first = 0, count = 0;
        if (!file.SampleRange(j, first, count) || int64_t(h.End) > first + count)
            file.Warnings.push_back("Sample \"" + SoundFontName(h.Name) + "\" reaches beyond the sample data.");
        auto& sh = sample->Header;
        sh.Id = j;
        sh.LoopMode = 0;
        // The file counts from the start of all sample data, the bank from the sample's first
        // point: Start 1000 and StartLoop 1200 give 200. A loop point before Start wraps to a huge
        // number, which FinishInstrumentZone keeps out of the zones.
        sh.LoopStart = h.StartLoop - h.Start;
        sh.LoopEnd = h.EndLoop - h.Start;
        sh.Length = uint32_t(count);
        sh.RootKey = h.OriginalPitch;
        sh.FineTune = h.PitchCorrection;
        sh.Scale = 1.0f / 32768.0f;
        sample->AllocData(sh.Length);
        // Two bytes per point. Length was set from the same count, so the buffer just allocated
        // matches what is read.
        if (count > 0) file.ReadSampleData(j, sample->Values(), count * 2, s);
        MakeTail(*sample);
    }
    // Two stereo halves pair only when each names the other; a half whose partner does not
    // answer plays as a mono sample rather than take another pair's partner.
    const int32_t total = bank.Samples.Count();
    // The links are copied first because the loop overwrites LinkId, while the test needs the
    // partner's number as the file gave it.
    std::vector<uint16_t> links(static_cast<size_t>(total));
    for (int32_t i = 0; i < total; ++i)
        links[size_t(i)] = bank.Samples.Get(i)->Header.LinkId;
    const auto stereo = [&](int32_t i) {
        const uint32_t t = bank.Samples.Get(i)->Header.LinkType;
        return t == 2 || t == 4;
    };
    for (int32_t i = 0; i < total; ++i) {
        TSBSample* sample = bank.Samples.Get(i);
        if (!stereo(i)) continue;
        const int32_t link = links[size_t(i)];
        // If 4 names 5 and 5 names 4, both stay stereo. If 6 also names 4, links[4] is 5 and not
        // 6, so 6 turns mono. The range test comes first, as link is used as an index.
        if (link < total && link != i && stereo(link) && links[size_t(link)] == i) {
            sample->Header.LinkId = uint16_t(bank.Samples.Get(link)->Header.Id);
        } else {
            sample->Header.LinkType = 1;
            sample->Header.LinkId = 0;
        }
    }
    // Sorting comes last because the pairing above uses positions as record numbers. Afterwards a
    // sample can only be found by its Id.
    bank.Samples.SortByName();
}

// The generator records of one bag: from its index up to the next bag's, inside the array.
template <class Fn>
void ForEachGenerator(const std::vector<TsfBag>& bags, const std::vector<TsfGenerator>& gens, size_t b, Fn fn)
{
    // Reads bags[b + 1], so b must lie below the closing record; BagEnd sees to that for both
    // callers. A bag whose start is at or past its end yields nothing.
    const size_t end = std::min<size_t>(bags[b + 1].GenIndex, gens.size());
    for (size_t g = bags[b].GenIndex; g < end; ++g)
        fn(gens[g]);
}

// Bags from first up to next, ending where the bag array does (it keeps a closing record).
size_t BagEnd(size_t next, size_t bagCount) { return std::min(next, bagCount == 0 ? 0 : bagCount - 1); }

void ImportInstruments(TSamplerBank& bank, const TSoundFontFile& file)
{
    const auto& records = file.Instruments;
    // Comparing i + 1 leaves out the terminal record and, unlike size() - 1, does not wrap round
    // when the array is empty.
    for (size_t i = 0; i + 1 < records.size(); ++i) {
        TSBInstrument* instrument = bank.Instruments.AddInstrument();
        instrument->SetName(SoundFontName(records[i].Name));
        const size_t first = records[i].BagIndex;
        const size_t end = BagEnd(records[i + 1].BagIndex, file.InstrumentBags.size());
        bool sampled = false;
        const TSBZoneParams* global = nullptr;
        for (size_t b = first; b < end; ++b) {
            // The zone is added before its generators are read, as only they tell whether it is
            // kept, dropped or made global.
            TSBInstrumentZone* zone = instrument->AddZone();
            if (global) {
                // Starting from a copy makes the zone's own generators replace global values
                // rather than add to them: a global Tune of 10 and a zone Tune of 5 end as 5.
                zone->Params = *global;
            } else {
                zone->Params = SoundFontZoneDefaults;
                zone->Params.OwnLoopType = 0;
            }
            Offsets offsets;
            bool sampleModes = false;
            TSBSample* sample = nullptr;
            ForEachGenerator(file.InstrumentBags, file.InstrumentGens, b, [&](const TsfGenerator& g) {
                if (g.Oper <= 3 || g.Oper == 4 || g.Oper == 12 || g.Oper == 45 || g.Oper == 50) {
                    offsets.Add(g.Oper, g.Signed());
                } else if (g.Oper == kGenSampleId) {
                    // Looks up by Id, which still equals the record index after the samples were
                    // sorted by name.
                    sample = bank.Samples.FindById(g.Signed());
                    zone->SetSample(sample);
                    zone->Params.SampleId = g.Signed();
                    zone->SetName(sample ? CutAtNul(sample->Name()) : "GlobalZone");
                } else if (g.Oper == kGenSampleModes) {
                    sampleModes = true;
                    zone->Params.OwnLoopType = 1;
                    // Modes 1 and 3 both loop and are not told apart here; other values give no
                    // loop.
                    zone->Params.LoopType = g.Low() == 1 || g.Low() == 3 ? 1 : 0;
                } else if (g.Oper == kGenRootKey) {
                    zone->Params.OwnRootKey = 1;
                    zone->Params.RootKey = uint8_t(std::clamp<int>(g.Signed(), 0, 127));
                } else {
                    smp::ApplySoundFontGenerator(zone->Params, g.Oper, g.Amount, false);
                }
            });
            // Decides the zone's fate. With a sample it is finished; without one it is dropped
            // once a sampled zone has come before, and becomes the global zone if it is the first.
            if (sample) {
                sampled = true;
                FinishInstrumentZone(zone->Params, offsets, sampleModes, *sample);
            } else if (sampled) {
                zone->SetSample(nullptr);
                instrument->RemoveZone(zone);
            } else if (b == first && !global) {
                zone->SetGlobal(true);
                zone->SetName("Global");
                // Points into the zone itself, not at a copy, so this zone has to stay alive and
                // in place while the later ones are added.
                global = &zone->Params;
            }
        }
    }
}

void ImportPresets(TSamplerBank& bank, const TSoundFontFile& file)
{
    const auto& records = file.PresetHeaders;
    // Leaves out the terminal instrument, so a zone cannot refer to it.
    const int32_t instruments = int32_t(file.Instruments.size()) - 1;
    for (size_t j = 0; j + 1 < records.size(); ++j) {
        TSBPreset* preset = bank.Presets.AddPreset();
        preset->SetBank(int16_t(records[j].Bank));
        preset->SetProgram(int16_t(records[j].Preset));
        preset->SetName(SoundFontName(records[j].Name));
        const size_t first = records[j].BagIndex;
        const size_t end = BagEnd(records[j + 1].BagIndex, file.PresetBags.size());
        bool withInstrument = false;
        const TSBZoneParams* global = nullptr;
        for (size_t b = first; b < end; ++b) {
            TSBPresetZone* zone = preset->AddZone();
            zone->Params = global ? *global : PresetZoneDefaults;
            TSBInstrument* target = nullptr;
            ForEachGenerator(file.PresetBags, file.PresetGens, b, [&](const TsfGenerator& g) {
                if (g.Oper == kGenInstrument) {
                    const int32_t v = g.Signed();
                    // The number is used as a position, so the instruments must still be in file
                    // order here. A number out of range leaves the zone without a target.
                    target = v >= 0 && v < instruments ? bank.Instruments.Get(v) : nullptr;
                    zone->SetInstrument(target);
                    zone->SetName(target ? target->Name : "Global");
                } else {
                    smp::ApplySoundFontGenerator(zone->Params, g.Oper, g.Amount, true);
                }
            });
            // The same rule as for instrument zones, with the instrument in place of the sample.
            if (target) {
                withInstrument = true;
            } else if (withInstrument) {
                preset->DeleteZone(zone);
            } else if (b == first && !global) {
                zone->SetGlobal(true);
                zone->SetName("Global");
                global = &zone->Params;
            }
        }
    }
}

// Shows one dialog however many problems there were: three warnings appear as the first followed
// by "(2 more problems)".
void Report(const TSoundFontFile& file)
{
    if (file.Warnings.empty()) return;
    std::string text = file.Warnings.front();
    if (file.Warnings.size() > 1) text += " (" + std::to_string(file.Warnings.size() - 1) + " more problems)";
    ShowMessageDialog(text, mtWarning, mbOK);
}

} // namespace

namespace smp {

bool SoundFontGeneratorRange(uint16_t generator, int32_t& lo, int32_t& hi)
{
    const auto row = std::find_if(std::begin(kGenerators), std::end(kGenerators),
                                  [&](const GenRow& r) { return r.gen == generator; });
    // Key and velocity ranges have rows with lo equal to hi and report false like unknown
    // generators; lo and hi are then left untouched.
    if (row == std::end(kGenerators) || row->lo == row->hi) return false;
    lo = row->lo;
    hi = row->hi;
    return true;
}

void ApplySoundFontGenerator(TSBZoneParams& p, uint16_t generator, uint16_t amount, bool preset)
{
    const auto row = std::find_if(std::begin(kGenerators), std::end(kGenerators),
                                  [&](const GenRow& r) { return r.gen == generator; });
    if (row == std::end(kGenerators)) return;
    const Conv conv = preset ? row->preset : row->inst;
    // Preset amounts are offsets: they may move a legal value across the whole range.
    const int32_t span = int32_t(row->hi) - row->lo;
    // The 16 stored bits are read as signed: 0xFFF6 is -10.
    const int32_t raw = int16_t(amount);
    // Pan runs from -500 to 500, a span of 1000. An amount of -700 is cut to -500 for an
    // instrument but stays -700 for a preset.
    const int32_t iv = preset ? std::clamp(raw, -span, span) : std::clamp<int32_t>(raw, row->lo, row->hi);
    const float v = float(iv);
    const size_t at = row->field;
    switch (conv) {
    case Conv::None:
        break;
    case Conv::Div100:
        Put(p, at, v / 100.0f);
        break;
    case Conv::Div120:
        Put(p, at, v / 120.0f);
        break;
    case Conv::Div1000:
        Put(p, at, v / 1000.0f);
        break;
    case Conv::Cents:
        Put(p, at, v * 0.01f);
        break;
    case Conv::CutoffHz:
        Put(p, at, Limit(AbsCentsToHz(v), 20.0f, 20000.0f));
        break;
    case Conv::CutoffCents:
        Put(p, at, Limit(v, -7973.0f, 7973.0f));
        break;
    case Conv::Q:
        // The top amount of 960 would give 1.0 and is held at 0.999.
        Put(p, at, Limit(v / 960.0f, 0.0f, 0.999f));
        break;
    case Conv::PanAbs:
        // Moves -500, 0 and 500 to 0, 0.5 and 1. The preset column uses Div1000 instead, as an
        // offset has no centre to shift: 250 gives 0.25.
        Put(p, at, (v + 500.0f) / 1000.0f);
        break;
    case Conv::TimeInt:
        Put(p, at, RoundF(TimecentsToMs(v)));
        break;
    case Conv::TimeFloat:
        Put(p, at, float(RoundF(TimecentsToMs(v))));
        break;
    case Conv::LfoNote:
        Put(p, at, HzToNote(AbsCentsToHz(v)));
        break;
    case Conv::SustainMod:
        Put(p, at, 1.0f - v / 1000.0f);
        break;
    case Conv::SustainVol:
        Put(p, at, Limit(1.0f - v / 1000.0f, 0.0f, 1.0f));
        break;
    case Conv::SustainRel:
        // The amount is a drop while the field is a level, hence the minus sign: a preset amount
        // of 250 lowers the sustain by 0.25.
        Put(p, at, Limit(-(v / 1000.0f), -1.0f, 1.0f));
        break;
    case Conv::Attenuation:
        Put(p, at, Limit(DbCurveValue(1.0f - v / 1440.0f), 0.0f, 1.0f));
        break;
    case Conv::AttenRel:
        // Negated for the same reason: a preset attenuation of 144 becomes -0.1.
        Put(p, at, Limit(-(v / 1440.0f), -1.0f, 1.0f));
        break;
    case Conv::RangeBytes:
        // Takes the bytes from amount, because the row's 0..0 range has forced iv to 0. 0x7F3C
        // writes 60 to the low field and 127 to the byte after it, so the high field must directly
        // follow the low one.
        Put(p, at, uint8_t(amount));
        Put(p, at + 1, uint8_t(amount >> 8));
        break;
    case Conv::LowByte:
        // A negative value keeps its bit pattern: a Tune of -12 is stored as 244, which is -12
        // again when read as a signed byte.
        Put(p, at, uint8_t(iv));
        break;
    case Conv::Int16:
        Put(p, at, int16_t(iv));
        break;
    }
}

} // namespace smp

bool SoundFontImport(TSamplerBank& bank, TStream& s)
{
    TSoundFontFile file;
    // A failed load returns before the bank is touched.
    if (!file.LoadFromStream(s)) {
        ShowErrorMessage(file.Error);
        return false;
    }
    const TsfInfoList& info = file.Info;
    // The INFO texts still carry their terminating zero and pad, which must not end up in the
    // bank's strings.
    bank.Engine = Trimmed(info.isng);
    bank.CreationDate = Trimmed(info.ICRD);
    bank.Comment = Trimmed(info.ICMT);
    bank.Author = Trimmed(info.IENG);
    bank.Copyright = Trimmed(info.ICOP);
    bank.BankName = Trimmed(info.INAM);
    bank.Product = Trimmed(info.IPRD);
    ImportSamples(bank, file, s);
    ImportInstruments(bank, file);
    ImportPresets(bank, file);
    // Sorting the presets is harmless to the links between parts, as no later step refers to a
    // preset by position.
    bank.Presets.SortByBankAndProgram();
    // Comes after all import steps, so that warnings from loading and from reading the samples are
    // both included.
    Report(file);
    return true;
}
