/*
 * Turns a parsed DLS collection into the sampler's own bank: each wave becomes a 16-bit sample,
 * and each instrument becomes a bank instrument plus a one-zone preset that plays it. DLSImport
 * parses the stream with TDLSFile, copies the INFO texts, then runs ImportSamples and
 * ImportInstruments in that order, because regions find their sample by the wave's index. Sorting
 * waits until those links are made. Problems on the way are gathered in one warning list and shown
 * together at the end; only a stream that is no DLS form makes the import fail.
 */
#include "sampler/dls_import.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/conversions.h"
#include "foundation/file_utils.h"
#include "foundation/wave_format.h"
#include "platform/user_interface.h"
#include "sampler/dls_file.h"
#include "sampler/sampler_bank.h"

namespace {

// DLS pitch and time units: 65536 per cent or timecent.
constexpr double kUnit = 65536.0;
// 1200 timecents make a factor of two, so a scale of this size, 78,643,200, doubles a time.
constexpr double kTimecentUnit = 1200.0 * kUnit;
// Values are read in pieces of this many bytes, so no wave needs a buffer of its own size.
constexpr int64_t kReadPiece = 1 << 20;

// The connection codes this import understands, 16 bits wide like the fields they are compared
// with. A connection with any other source or destination changes nothing in the zone.
enum : uint16_t {
    kSrcNone = 0,
    kSrcLfo = 1,
    kSrcEg2 = 5,
    kDstAttenuation = 1,
    kDstPitch = 3,
    kDstPan = 4,
    kDstLfoFrequency = 260,
    kDstLfoDelay = 261,
    kDstEg1Attack = 518,
    kDstEg1Decay = 519,
    kDstEg1Release = 521,
    kDstEg1Sustain = 522,
    kDstEg2Attack = 778,
    kDstEg2Decay = 779,
    kDstEg2Release = 781,
    kDstEg2Sustain = 782,
};

// Zero is one second: s = 0 gives 1000 ms, s = -78,643,200 gives 500 ms. The lowest 32-bit value
// gives 2 to the power of about -27.3, a tiny fraction of a millisecond, which WholeMs rounds to
// 0.
double Ms(int32_t s) { return 1000.0 * std::exp2(double(s) / kTimecentUnit); }
int32_t WholeMs(int32_t s) { return RoundF(float(Ms(s))); }
// An absolute pitch or a depth in cents as a note number: 6900 cents is note 69.
float Semitones(int32_t s) { return float(double(s) / kUnit / 100.0); }
// Tenths of a percent to a fraction: 1000 x 65536 = 65,536,000 becomes 1.0.
float Permille(int32_t s) { return float(double(s) / (kUnit * 1000.0)); }

// Overwrites single fields of p, which must already hold the defaults, as a parameter without a
// connection keeps its value. When two connections set the same field, the later one stays.
void ApplyConnection(TSBZoneParams& p, const TDLSConnection& c)
{
    const int32_t s = c.Scale;
    if (c.Source == kSrcNone) {
        switch (c.Destination) {
        case kDstPan:
            // Pan is stored with 0.5 as the centre, so -500 permille gives 0.0 and +500 gives 1.0.
            p.Pan = 0.5f + Permille(s);
            break;
        case kDstLfoFrequency:
            p.LFO1Freq = Semitones(s);
            break;
        case kDstLfoDelay:
            // Unlike the envelope times, which are whole milliseconds, the delay keeps its
            // fraction.
            p.LFO1Hold = float(Ms(s));
            break;
        case kDstEg1Attack:
            p.Env1Attack = WholeMs(s);
            break;
        case kDstEg1Decay:
            p.Env1Decay = WholeMs(s);
            break;
        case kDstEg1Release:
            p.Env1Release = WholeMs(s);
            break;
        case kDstEg1Sustain:
            p.Env1Sustain = Permille(s);
            break;
        case kDstEg2Attack:
            p.Env2Attack = WholeMs(s);
            break;
        case kDstEg2Decay:
            p.Env2Decay = WholeMs(s);
            break;
        case kDstEg2Release:
            p.Env2Release = WholeMs(s);
            break;
        case kDstEg2Sustain:
            p.Env2Sustain = Permille(s);
            break;
        default:
            break;
        }
    } else if (c.Source == kSrcLfo && c.Destination == kDstAttenuation) {
        // Centibels, stored as the SoundFont import stores modLfoToVolume.
        p.VolToLFO1 = float(double(s) / kUnit / 120.0);
    } else if (c.Source == kSrcLfo && c.Destination == kDstPitch) {
        // A depth, not an absolute pitch, in the same unit: 100 cents become 1.0 semitone.
        p.PitchToLFO1 = Semitones(s);
    } else if (c.Source == kSrcEg2 && c.Destination == kDstPitch) {
        p.Env2ToPitch = Semitones(s);
    }
}

// The wave's bytes into the sample as 16-bit values; problems become warnings.
void ReadWave(TSBSample& sample, const TDLSWave& w, TStream& s, std::vector<std::string>& warnings)
{
    const std::string name = "\"" + CutAtNul(sample.Name()) + "\"";
    const uint16_t bits = w.BitsPerSample();
    // This check comes first because the code below relies on it: bits / 8 can then only be 1 or
    // 2. The sample stays in the bank even when its data is refused, so the indices of later waves
    // do not shift.
    if (w.FormatTag() != WAVE_FORMAT_PCM || (bits != 8 && bits != 16) || w.Channels() == 0) {
        warnings.push_back("The wave " + name + " is not 8- or 16-bit PCM; its sample is left empty.");
        return;
    }
    const int64_t size = s.Size();
    const int64_t start = std::min<int64_t>(w.DataStart, size);
    // start is limited to the stream's size first, so clamp gets a lower bound no higher than its
    // upper one. In a stream of 1000 bytes, data from 900 to 1100 becomes 900 to 1000, and an end
    // before its start becomes an empty range.
    const int64_t end = std::clamp<int64_t>(w.DataEnd, start, size);
    if (start != w.DataStart || end != w.DataEnd)
        warnings.push_back("The data of wave " + name + " reaches beyond the file; the sample is shorter.");
    const int64_t bytesPerValue = bits / 8;
    // Counts single values over all channels, not frames; an odd last byte of 16-bit data is
    // dropped by the division. The upper bound keeps the count within the 32-bit Length.
    const int64_t values = std::min<int64_t>((end - start) / bytesPerValue, UINT32_MAX - 1024);
    sample.Header.Length = uint32_t(values);
    sample.AllocData(sample.Header.Length);
    // The caller's position is put back after the read, as the wave data lies anywhere in the
    // stream.
    const int64_t keep = s.Position();
    s.SetPosition(start);
    int16_t* out = sample.Values();
    int64_t done = 0;
    if (bits == 16) {
        // The bytes go straight into the sample's memory, which takes stored little-endian values
        // to be the host's own. Read counts bytes, hence the halving.
        done = s.Read(out, values * 2) / 2;
    } else {
        TWaveFormatEx from, to;
        // One channel whatever the wave has: the conversion goes value by value, so interleaved
        // channels come out in the same order.
        MakePCMWaveFormat(1, w.SampleRate(), 8, from);
        MakePCMWaveFormat(1, w.SampleRate(), 16, to);
        std::vector<uint8_t> piece(size_t(std::min(values, kReadPiece)));
        while (done < values) {
            const int64_t got = s.Read(piece.data(), std::min<int64_t>(values - done, kReadPiece));
            // Without this stop a stream that delivers no more bytes would keep the loop going
            // forever; the shortfall is reported below.
            if (got <= 0) break;
            ConvertSampleBits(piece.data(), out + done, from, int32_t(got), to);
            done += got;
        }
    }
    s.SetPosition(keep);
    if (done < values) warnings.push_back("The data of wave " + name + " could not be read whole.");
}

void ImportSamples(TSamplerBank& bank, const TDLSFile& file, TStream& s, std::vector<std::string>& warnings)
{
    for (size_t i = 0; i < file.Waves.size(); ++i) {
        const TDLSWave& w = file.Waves[i];
        // Every wave adds a sample, even one whose data cannot be used, so that sample i is wave i
        // when ImportInstruments looks it up.
        TSBSample* sample = bank.Samples.AddSample();
        TWaveFormatEx fmt;
        // 16 bits whatever the wave's own width, because ReadWave widens 8-bit data. A wave that
        // claims no channels is described as mono.
        MakePCMWaveFormat(std::max<uint16_t>(w.Channels(), 1), w.SampleRate(), 16, fmt);
        TWaveHeader header;
        MakeWaveHeader(fmt, header);
        std::memcpy(&sample->Wave.Header, header.data(), sizeof sample->Wave.Header);
        auto& h = sample->Header;
        h.Id = int32_t(i);
        h.RootKey = uint8_t(w.SampleHeader.UnityNote);
        // Keeps the low byte and reads it as signed: -50 is stored as 0xFFCE, its low byte 0xCE is
        // -50 again. Values from -128 to 127 pass unchanged.
        h.FineTune = int8_t(uint8_t(w.SampleHeader.FineTune));
        // Brings 16-bit values to the range from -1.0 to just under 1.0.
        h.Scale = 1.0f / 32768.0f;
        sample->SetName(FileNameNoExt(fnd::TrimBlanks(w.Info.Get("INAM"))).substr(0, 32));
        // Has to run before the loop is set, since it fills in h.Length, from which the frame
        // count below is worked out.
        ReadWave(*sample, w, s, warnings);
        h.LoopMode = 0;
        h.LoopStart = h.LoopEnd = 0;
        if (!w.Loops.empty()) {
            const TDLSLoop& loop = w.Loops.front();
            // Only the wave's first loop is taken, and only type 0 switches looping on.
            h.LoopMode = loop.Type == 0 ? 1 : 0;
            // Loop points past the sample would read beyond its data.
            const uint32_t frames = h.Length / uint32_t(sample->Channels());
            h.LoopStart = std::min(loop.Start, frames);
            // The sum is made in 64 bits, as 4,000,000,000 + 1,000,000,000 would wrap to
            // 705,032,704 in 32 and look like a valid end. With 1000 frames, start 900 and length
            // 200 give the loop 900 to 1000.
            h.LoopEnd = uint32_t(std::min<uint64_t>(uint64_t(loop.Start) + loop.Length, frames));
            if (h.LoopStart != loop.Start || h.LoopEnd != uint64_t(loop.Start) + loop.Length)
                warnings.push_back("The loop of wave \"" + CutAtNul(sample->Name()) +
                                   "\" reaches beyond its sample; it is cut to fit.");
        }
    }
}

int16_t MidiBank(uint32_t word)
{
    // The top bit marks a drum instrument, which goes to bank 128 whatever the other bits say.
    if (word & 0x80000000u) return 128;
    // Bits 8 to 14 count single banks and bits 0 to 6 count steps of 128: 0x0800 gives bank 8. The
    // largest result, 127 x 128 + 127 = 16383, fits in 16 bits.
    return int16_t((word & 0x7f) * 128 + ((word >> 8) & 0x7f));
}

void ImportInstruments(TSamplerBank& bank, const TDLSFile& file)
{
    TSBZoneParams defaults;
    FillDLSZoneDefaults(defaults);
    const int32_t samples = bank.Samples.Count();
    for (const TDLSInstrument& d : file.Instruments) {
        TSBInstrument* instrument = bank.Instruments.AddInstrument();
        const std::string name = CutAtNul(d.Info.Get("INAM"));
        instrument->SetName(name);
        for (const TDLSRegion& r : d.Regions) {
            TSBInstrumentZone* zone = instrument->AddZone();
            // Comes before the ranges and connections below, which it would otherwise wipe out.
            zone->Params = defaults;
            // A region whose index lies outside the samples keeps its zone, with ranges and
            // articulation but no sample. The comparison is unsigned, so a huge index cannot pass
            // as a negative one.
            if (r.TableIndex < uint32_t(samples)) {
                TSBSample* sample = bank.Samples.Get(int32_t(r.TableIndex));
                zone->SetSample(sample);
                zone->SetName(CutAtNul(sample->Name()));
            }
            TSBZoneParams& p = zone->Params;
            p.KeyLow = uint8_t(r.KeyLow);
            p.KeyHigh = uint8_t(r.KeyHigh);
            p.VelLow = uint8_t(r.VelLow);
            p.VelHigh = uint8_t(r.VelHigh);
            p.ExclusiveClass = uint8_t(r.KeyGroup);
            for (const TDLSConnection& c : r.Articulation.Connections)
                ApplyConnection(p, c);
        }
        // A preset is what carries bank and program number, so each instrument gets its own, with
        // a single zone and the same name.
        TSBPreset* preset = bank.Presets.AddPreset();
        preset->SetBank(MidiBank(d.Bank));
        preset->SetProgram(int16_t(d.Program));
        preset->SetName(name);
        TSBPresetZone* zone = preset->AddZone();
        zone->SetInstrument(instrument);
        zone->SetName(name);
    }
}

} // namespace

bool DLSImport(TSamplerBank& bank, TStream& s)
{
    TDLSFile file;
    if (!file.LoadFromStream(s)) {
        // The bank has not been touched at this point, and the user has been told before the
        // caller sees false.
        ShowErrorMessage("Invalid DLS file. Cannot open.");
        return false;
    }
    std::vector<std::string> warnings = file.Warnings;
    bank.BankName = fnd::TrimBlanks(file.Info.Get("INAM"));
    // Low word before high word in each pair: a VersionMS of 0x00010002 is stored as 2, 1.
    bank.Version = {uint16_t(file.VersionMS), uint16_t(file.VersionMS >> 16), uint16_t(file.VersionLS),
                    uint16_t(file.VersionLS >> 16)};
    bank.Product = fnd::TrimBlanks(file.Info.Get("IPRD"));
    bank.Software = fnd::TrimBlanks(file.Info.Get("ISFT"));
    bank.Copyright = fnd::TrimBlanks(file.Info.Get("ICOP"));
    bank.Author = fnd::TrimBlanks(file.Info.Get("IENG"));
    bank.Comment = fnd::TrimBlanks(file.Info.Get("ICMT"));
    bank.CreationDate = fnd::TrimBlanks(file.Info.Get("ICRD"));
    ImportSamples(bank, file, s, warnings);
    ImportInstruments(bank, file);
    // Must stay after ImportInstruments: TableIndex means the order of the wave pool, which this
    // sort destroys. The zones were given the samples themselves, not their indices.
    bank.Samples.SortByName();
    bank.Presets.SortByBankAndProgram();
    if (!warnings.empty()) {
        std::string text = warnings.front();
        // One dialog for the whole import: with three warnings the text is the first one followed
        // by "(2 more problems)". The import still counts as done.
        if (warnings.size() > 1) text += " (" + std::to_string(warnings.size() - 1) + " more problems)";
        ShowMessageDialog(text, mtWarning, mbOK);
    }
    return true;
}
