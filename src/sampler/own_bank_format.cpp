/*
 * Saves a sampler bank to a stream as tagged, versioned sections and loads it back. After the
 * header texts come samples, instruments and presets, in that order, because zones refer to
 * samples and instruments by list index and the reader resolves each link at once. The writer
 * fills in each count after its records, so the stream must be able to seek back. While loading, a
 * stream error at any depth ends in one handler that empties the bank and rewinds the stream.
 */
#include <cstring>

#include "foundation/stream_helpers.h"
#include "platform/user_interface.h"
#include "foundation/file_utils.h"
#include "sampler/sampler_bank.h"

namespace {
// One number serves the header, every section and every record, so raising it makes the reader
// refuse all files written before.
constexpr uint16_t kVersion = 1;

// Only the first version of the format and its records is known.
void RequireVersion(TStream& s)
{
    if (ReadUInt16(s) != kVersion) throw EReadError("unknown version");
}

// A missing tag is an empty section or record, unless the stream simply ended.
bool ReadTagOrEnd(TStream& s, const char* tag)
{
    if (ReadTagIf(s, tag)) return true;
    // A tag takes four bytes, so fewer left means a cut-off file rather than an omitted section.
    if (s.Remaining() < 4) throw EReadError("the file ends early");
    return false;
}
// Values go out in pieces of at most this many.
constexpr uint32_t kPieceValues = 32768;
// Smallest records, for bounding counts before anything is made.
constexpr int64_t kMinSampleRecord = 4 + 2 + 60 + 44;
// Flag byte, name length, link and block size, then the block: the fields of WriteZone with an
// empty name.
constexpr int64_t kMinZoneRecord = 1 + 4 + 4 + 4 + kZoneParamsSize;
constexpr int64_t kMinInstrumentRecord = 4 + 2 + 4 + 4;
// Tag, version, bank, program, name length and zone count: 22 bytes for a nameless preset without
// zones.
constexpr int64_t kMinPresetRecord = 4 + 2 + 4 + 4 + 4 + 4;

// Patches a count written as a placeholder once the records are out.
class CountPatch {
public:
    explicit CountPatch(TStream& s) : s_(s), at_(s.Position()) { WriteInt32(s, 0); }
    void Set(int32_t n)
    {
        // Going back to the end lets the next record follow on, and lets zone counts be patched
        // while the count of the enclosing section is still open.
        const int64_t end = s_.Position();
        s_.SetPosition(at_);
        WriteInt32(s_, n);
        s_.SetPosition(end);
    }

private:
    TStream& s_;
    int64_t at_;
};

// The link is the list index of the zone's sample or instrument; a preset zone without an
// instrument gets -1.
void WriteZone(TStream& s, const TSBZone& z, int32_t link)
{
    WriteByte(s, z.Global);
    WriteLongStr(s, fnd::TrimBlanks(z.Name));
    WriteInt32(s, link);
    WriteInt32(s, kZoneParamsSize);
    s.WriteBuffer(&z.Params, kZoneParamsSize);
}

// Returns the link; the block is read whatever size the record claims, and a larger block's
// remainder skipped so the records after it stay aligned.
int32_t ReadZone(TStream& s, TSBZone& z)
{
    z.Global = ReadByte(s);
    z.Name = fnd::TrimBlanks(ReadLongStr(s));
    const int32_t link = ReadInt32(s);
    const int32_t size = ReadInt32(s);
    s.RequireRemaining(kZoneParamsSize);
    s.ReadBuffer(&z.Params, kZoneParamsSize);
    if (size > kZoneParamsSize) {
        s.RequireRemaining(int64_t(size) - kZoneParamsSize);
        s.Seek(int64_t(size) - kZoneParamsSize, soCurrent);
    }
    return link;
}

void WriteSample(TStream& s, const TSBSample& sample)
{
    WriteTag(s, "smPl");
    WriteUInt16(s, kVersion);
    s.WriteBuffer(&sample.Header, sizeof sample.Header);
    // The chunk names and sizes are set in a copy, so saving leaves the bank's own header as it
    // was.
    TSBWaveHeader wave = sample.Wave.Header;
    std::memcpy(wave.Riff, "RIFF", 4);
    std::memcpy(wave.Wave, "WAVE", 4);
    std::memcpy(wave.Fmt, "fmt ", 4);
    std::memcpy(wave.Data, "data", 4);
    // Length counts 16-bit values. The RIFF size leaves out its own first 8 bytes of the 44-byte
    // header, hence 36: 1000 values give 2000 data bytes and a RIFF size of 2036.
    wave.DataSize = sample.Header.Length * 2;
    wave.RiffSize = wave.DataSize + 36;
    s.WriteBuffer(&wave, sizeof wave);
    // 70000 values go out as 32768, 32768 and 4464; an empty sample writes no data.
    for (uint32_t done = 0; done < sample.Header.Length;) {
        const uint32_t n = std::min(kPieceValues, sample.Header.Length - done);
        s.WriteBuffer(sample.Values() + done, int64_t(n) * 2);
        done += n;
    }
}

void ReadSample(TStream& s, TSBSample& sample)
{
    if (!ReadTagOrEnd(s, "smPl")) return;
    RequireVersion(s);
    s.RequireRemaining(sizeof sample.Header + sizeof sample.Wave.Header);
    s.ReadBuffer(&sample.Header, sizeof sample.Header);
    s.ReadBuffer(&sample.Wave.Header, sizeof sample.Wave.Header);
    // Checked before AllocData, so a false length throws instead of reserving memory for it. The
    // product is taken in 64 bits because doubling a large 32-bit length would wrap. The sizes in
    // the wave header play no part here.
    s.RequireRemaining(int64_t(sample.Header.Length) * 2);
    sample.AllocData(sample.Header.Length);
    s.ReadBuffer(sample.Values(), int64_t(sample.Header.Length) * 2);
}

// The bank's samples must already be loaded, since links are looked up here; a link that finds
// none leaves the zone without a sample.
void ReadInstrument(TStream& s, TSamplerBank& bank, TSBInstrument& instrument)
{
    if (!ReadTagOrEnd(s, "BiNS")) return;
    RequireVersion(s);
    instrument.Name = fnd::TrimBlanks(ReadLongStr(s));
    const int32_t n = ReadCount(s, kMinZoneRecord, "zones");
    for (int32_t i = 0; i < n; ++i) {
        TSBInstrumentZone* z = instrument.AddZone();
        const int32_t link = ReadZone(s, *z);
        if (TSBSample* sample = bank.Samples.Get(link)) {
            // The file's SampleId is put back after SetSample, so the zone keeps the stored value
            // whatever that call does to it.
            const int32_t stored = z->Params.SampleId;
            z->SetSample(sample);
            z->Params.SampleId = stored;
        }
    }
}

void ReadPreset(TStream& s, TSamplerBank& bank, TSBPreset& preset)
{
    if (!ReadTagOrEnd(s, "BPsT")) return;
    RequireVersion(s);
    preset.MidiBank = int16_t(ReadInt32(s));
    preset.Program = int16_t(ReadInt32(s));
    preset.Name = fnd::TrimBlanks(ReadLongStr(s));
    const int32_t n = ReadCount(s, kMinZoneRecord, "zones");
    for (int32_t i = 0; i < n; ++i) {
        TSBPresetZone* z = preset.AddZone();
        // ReadZone runs first and fills the zone's parameters; only then is the instrument
        // attached, from the list loaded before the presets.
        z->SetInstrument(bank.Instruments.Get(ReadZone(s, *z)));
    }
}

// Each entry is added before its record is read, so a record without its tag still takes up a list
// place and later links keep their index. A missing section adds nothing.
template <class Add, class Read> void ReadSection(TStream& s, const char* tag, int64_t minRecord, Add add, Read read)
{
    if (!ReadTagOrEnd(s, tag)) return;
    RequireVersion(s);
    const int32_t n = ReadCount(s, minRecord, tag);
    for (int32_t i = 0; i < n; ++i)
        read(add());
}
} // namespace

int64_t WriteOwnBank(TSamplerBank& bank, TStream& s)
{
    const int64_t start = s.Position();
    WriteTag(s, "LB2X");
    WriteUInt16(s, kVersion);
    for (uint16_t v : bank.Version)
        WriteUInt16(s, v);
    WriteByte(s, bank.LegacyLevel);
    // The texts carry no labels, so ReadOwnBank must list them in this same order.
    for (const std::string* t : {&bank.BankName, &bank.Engine, &bank.Copyright, &bank.CreationDate, &bank.Comment,
                                 &bank.Author, &bank.Software, &bank.Product})
        WriteLongStr(s, fnd::TrimBlanks(*t));

    WriteTag(s, "SmpS");
    WriteUInt16(s, kVersion);
    // The count is patched in later because empty list places are skipped, so Count() can exceed
    // the number of records written.
    CountPatch samples(s);
    int32_t written = 0;
    for (int32_t i = 0; i < bank.Samples.Count(); ++i)
        if (const TSBSample* sample = bank.Samples.Get(i)) WriteSample(s, *sample), ++written;
    samples.Set(written);

    WriteTag(s, "IntS");
    WriteUInt16(s, kVersion);
    CountPatch instruments(s);
    written = 0;
    for (int32_t i = 0; i < bank.Instruments.Count(); ++i) {
        const TSBInstrument* instrument = bank.Instruments.Get(i);
        if (!instrument) continue;
        WriteTag(s, "BiNS");
        WriteUInt16(s, kVersion);
        WriteLongStr(s, fnd::TrimBlanks(instrument->Name));
        CountPatch zones(s);
        int32_t z = 0;
        for (int32_t k = 0; k < instrument->Count(); ++k)
            if (const TSBInstrumentZone* zone = instrument->Get(k))
                WriteZone(s, *zone, bank.Samples.IndexOf(zone->Sample())), ++z;
        zones.Set(z);
        ++written;
    }
    instruments.Set(written);

    WriteTag(s, "PstS");
    WriteUInt16(s, kVersion);
    CountPatch presets(s);
    written = 0;
    for (int32_t i = 0; i < bank.Presets.Count(); ++i) {
        const TSBPreset* preset = bank.Presets.Get(i);
        if (!preset) continue;
        WriteTag(s, "BPsT");
        WriteUInt16(s, kVersion);
        WriteInt32(s, preset->MidiBank);
        WriteInt32(s, preset->Program);
        WriteLongStr(s, fnd::TrimBlanks(preset->Name));
        CountPatch zones(s);
        int32_t z = 0;
        for (int32_t k = 0; k < preset->Count(); ++k)
            if (const TSBPresetZone* zone = preset->Get(k))
                WriteZone(s, *zone, zone->Instrument() ? bank.Instruments.IndexOf(zone->Instrument()) : -1), ++z;
        zones.Set(z);
        ++written;
    }
    presets.Set(written);
    return s.Position() - start;
}

// Returns the bytes consumed, or 0 when the tag is absent or loading failed. Without the tag the
// bank stays untouched and no message appears, unlike with a damaged file.
int64_t ReadOwnBank(TSamplerBank& bank, TStream& s)
{
    const int64_t start = s.Position();
    if (!ReadTagIf(s, "LB2X")) return 0;
    try {
        RequireVersion(s);
        for (uint16_t& v : bank.Version)
            v = ReadUInt16(s);
        bank.LegacyLevel = ReadByte(s);
        for (std::string* t : {&bank.BankName, &bank.Engine, &bank.Copyright, &bank.CreationDate, &bank.Comment,
                               &bank.Author, &bank.Software, &bank.Product})
            *t = fnd::TrimBlanks(ReadLongStr(s));
        ReadSection(
            s, "SmpS", kMinSampleRecord, [&] { return bank.Samples.AddSample(); },
            [&](TSBSample* x) { ReadSample(s, *x); });
        ReadSection(
            s, "IntS", kMinInstrumentRecord, [&] { return bank.Instruments.AddInstrument(); },
            [&](TSBInstrument* x) { ReadInstrument(s, bank, *x); });
        ReadSection(
            s, "PstS", kMinPresetRecord, [&] { return bank.Presets.AddPreset(); },
            [&](TSBPreset* x) { ReadPreset(s, bank, *x); });
    } catch (const EStreamError& e) {
        // A damaged bank is not shown half loaded.
        bank.Reset();
        // The caller finds the stream where it was before the call, even if the error came deep
        // inside a zone.
        s.SetPosition(start);
        ShowErrorMessage(std::string("The sound bank is damaged and was not loaded (") + e.what() + ").");
        return 0;
    }
    return s.Position() - start;
}
