/*
 * Reads a SoundFont 2 bank from a stream into flat record arrays and derives waves and instrument
 * zones from them. Loading walks the RIFF lists, decodes each known chunk into its array and keeps
 * sample points both as 16-bit data and as a byte range in the stream. Structural damage below the
 * RIFF header throws internally and becomes a warning, so a load can succeed with partial data.
 * Load first: the wave, zone and sample functions use only the loaded arrays, except the one that
 * reads samples again from a stream. Records refer to each other by index, so those functions
 * check or cap indices before use.
 */
#include "sampler/soundfont_file.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "foundation/conversions.h"
#include "foundation/file_utils.h"
#include "foundation/riff_chunks.h"
#include "foundation/stream_helpers.h"
#include "foundation/wave_format.h"

namespace {

using fnd::RiffPad;

constexpr int64_t kChunkHeader = 8;
constexpr int32_t kWaveTailPoints = 200;

// A chunk that cannot be read whole ends the walk; what was read stays.
struct StopWalk {
    std::string why;
};

// The chunk's bytes; the caller has checked that they lie inside their container.
std::vector<uint8_t> ReadBytes(TStream& s, int64_t n)
{
    // The buffer is allocated before the read, so an unchecked size from a damaged file would
    // become the allocation size.
    std::vector<uint8_t> bytes(static_cast<size_t>(n));
    if (s.Read(bytes.data(), n) != n) throw StopWalk{"a chunk is cut short"};
    return bytes;
}

// Copies all 20 bytes, because a name that fills the field has no terminating zero; SoundFontName
// does the trimming.
void ReadName(const uint8_t* p, std::array<char, 20>& name) { std::memcpy(name.data(), p, name.size()); }

// The Decode overloads pick fields by byte offset instead of copying a struct: 32-bit values sit
// at unaligned offsets such as 26, where a compiler would normally insert padding.
void Decode(const uint8_t* p, TsfPresetHeader& r)
{
    ReadName(p, r.Name);
    r.Preset = LoadLE16(p + 20);
    r.Bank = LoadLE16(p + 22);
    r.BagIndex = LoadLE16(p + 24);
    r.Library = LoadLE32(p + 26);
    r.Genre = LoadLE32(p + 30);
    r.Morphology = LoadLE32(p + 34);
}
void Decode(const uint8_t* p, TsfBag& r)
{
    r.GenIndex = LoadLE16(p);
    r.ModIndex = LoadLE16(p + 2);
}
void Decode(const uint8_t* p, TsfModulator& r)
{
    r.Source = LoadLE16(p);
    r.Destination = LoadLE16(p + 2);
    r.Amount = int16_t(LoadLE16(p + 4));
    r.AmountSource = LoadLE16(p + 6);
    r.Transform = LoadLE16(p + 8);
}
void Decode(const uint8_t* p, TsfGenerator& r)
{
    r.Oper = LoadLE16(p);
    r.Amount = LoadLE16(p + 2);
}
void Decode(const uint8_t* p, TsfInstrument& r)
{
    ReadName(p, r.Name);
    r.BagIndex = LoadLE16(p + 20);
}
void Decode(const uint8_t* p, TsfSampleHeader& r)
{
    ReadName(p, r.Name);
    r.Start = LoadLE32(p + 20);
    r.End = LoadLE32(p + 24);
    r.StartLoop = LoadLE32(p + 28);
    r.EndLoop = LoadLE32(p + 32);
    r.SampleRate = LoadLE32(p + 36);
    r.OriginalPitch = p[40];
    // The byte is signed, so 0xFE means -2.
    r.PitchCorrection = int8_t(p[41]);
    r.SampleLink = LoadLE16(p + 42);
    r.SampleType = LoadLE16(p + 44);
}

// The type of the output vector selects the Decode overload, and recordSize must cover every
// offset that overload reads. Bytes after the last whole record are ignored: 100 bytes of 38-byte
// records give 2 records and drop 24 bytes. A repeated chunk replaces the earlier contents.
template <class T> void ReadRecords(TStream& s, int64_t size, int64_t recordSize, std::vector<T>& out)
{
    const std::vector<uint8_t> bytes = ReadBytes(s, size);
    const size_t n = size_t(size / recordSize);
    out.assign(n, T{});
    for (size_t i = 0; i < n; ++i)
        Decode(bytes.data() + i * size_t(recordSize), out[i]);
}

void ReadVersion(const std::vector<uint8_t>& b, TsfVersion& v)
{
    // A chunk too short for both numbers leaves the version as it was.
    if (b.size() < 4) return;
    v.Major = LoadLE16(b.data());
    v.Minor = LoadLE16(b.data() + 2);
}

std::string ReadListType(TStream& s, const fnd::TRiffChunk& list)
{
    // The four type bytes open the list's contents, so they must lie inside the stream before they
    // are read.
    if (list.Start + 4 > s.Size()) throw StopWalk{"a list type is cut short"};
    return fnd::RiffListType(s, list);
}

// The next child of a list; one that reaches beyond the list ends the walk.
bool NextInside(fnd::TRiffWalker& list, fnd::TRiffChunk& c)
{
    // Running out of children is the normal end and returns false; only a child that does not fit
    // throws.
    if (!list.Next(c)) return false;
    if (!c.Fits()) throw StopWalk{"chunk \"" + c.Name() + "\" reaches beyond its list"};
    return true;
}

void ReadInfoList(TStream& s, fnd::TRiffWalker list, TsfInfoList& info)
{
    // Maps each text chunk id to the member that receives it, so a new text needs just one more
    // entry. Ids not found here are passed over.
    static const std::pair<const char*, std::string TsfInfoList::*> kTexts[] = {
        {"isng", &TsfInfoList::isng}, {"INAM", &TsfInfoList::INAM}, {"irom", &TsfInfoList::irom},
        {"ICRD", &TsfInfoList::ICRD}, {"IENG", &TsfInfoList::IENG}, {"IPRD", &TsfInfoList::IPRD},
        {"ICOP", &TsfInfoList::ICOP}, {"ICMT", &TsfInfoList::ICMT}, {"ISFT", &TsfInfoList::ISFT}};
    fnd::TRiffChunk sub;
    while (NextInside(list, sub)) {
        if (sub.Is("ifil") || sub.Is("iver")) {
            ReadVersion(ReadBytes(s, sub.Size), sub.Is("ifil") ? info.ifil : info.iver);
            continue;
        }
        for (const auto& [id, field] : kTexts)
            if (sub.Is(id)) {
                // The bytes are stored as they are, including any zero terminators or padding in
                // the chunk.
                const std::vector<uint8_t> b = ReadBytes(s, sub.Size);
                (info.*field).assign(b.begin(), b.end());
            }
    }
}

// Only the first child, when it is the 16-bit sample data; a following sm24 is skipped.
void ReadSampleList(TStream& s, fnd::TRiffWalker list, TSoundFontFile& f)
{
    fnd::TRiffChunk sub;
    // Calls Next directly instead of NextInside, so the id is tested before the size: a first
    // child of another kind is ignored even when it does not fit.
    if (!list.Next(sub) || !sub.Is("smpl")) return;
    if (!sub.Fits()) throw StopWalk{"chunk \"" + sub.Name() + "\" reaches beyond its list"};
    // These are byte positions in the stream, not point indices. ReadSampleData later uses them to
    // find samples without the loaded array.
    f.SampleDataStart = sub.Start;
    f.SampleDataEnd = sub.End();
    const std::vector<uint8_t> b = ReadBytes(s, sub.Size);
    // An odd last byte is dropped: 7 bytes give 3 points.
    f.SampleData.resize(size_t(sub.Size / 2));
    for (size_t i = 0; i < f.SampleData.size(); ++i)
        f.SampleData[i] = int16_t(LoadLE16(b.data() + 2 * i));
}

void ReadPresetList(TStream& s, fnd::TRiffWalker list, TSoundFontFile& f)
{
    fnd::TRiffChunk sub;
    while (NextInside(list, sub)) {
        if (sub.Is("phdr"))
            ReadRecords(s, sub.Size, 38, f.PresetHeaders);
        else if (sub.Is("pbag"))
            ReadRecords(s, sub.Size, 4, f.PresetBags);
        else if (sub.Is("pmod"))
            ReadRecords(s, sub.Size, 10, f.PresetMods);
        else if (sub.Is("pgen"))
            ReadRecords(s, sub.Size, 4, f.PresetGens);
        else if (sub.Is("inst"))
            ReadRecords(s, sub.Size, 22, f.Instruments);
        else if (sub.Is("ibag"))
            ReadRecords(s, sub.Size, 4, f.InstrumentBags);
        else if (sub.Is("imod"))
            ReadRecords(s, sub.Size, 10, f.InstrumentMods);
        else if (sub.Is("igen"))
            ReadRecords(s, sub.Size, 4, f.InstrumentGens);
        else if (sub.Is("shdr"))
            ReadRecords(s, sub.Size, 46, f.Samples);
    }
}

// A zone generator stores 32 raw bits that hold either a float or an integer, depending on its
// operator. These helpers convert without changing the bits, so the reader must use the same kind
// as BuildInstrumentZones wrote.
float ToFloat(uint32_t raw) { return std::bit_cast<float>(raw); }
uint32_t FromFloat(float v) { return std::bit_cast<uint32_t>(v); }
uint32_t FromInt(int32_t v) { return uint32_t(v); }

// Timecents are logarithmic with 0 at one second: 0 gives 1000 ms, 1200 gives 2000 and -1200 gives
// 500. The caller caps the input so that the result fits 32 bits.
int32_t TimeMs(int16_t timecents) { return RoundF(TimecentsToMs(float(timecents))); }

} // namespace

std::string SoundFontName(const std::array<char, 20>& name)
{
    // The explicit length keeps a full 20-character name from being read past its end. With no
    // zero in it, find returns npos and substr keeps the whole name.
    const std::string raw(name.data(), name.size());
    return fnd::TrimBlanks(raw.substr(0, raw.find('\0')));
}

void TSfWave::SetData(const int16_t* points, int32_t count)
{
    // 200 zero points follow the data, so code that reads a little past the end meets silence:
    // 1000 points are stored as 1200. A zero or negative count leaves only that tail.
    data_.assign(size_t(std::max(count, 0)) + kWaveTailPoints, 0);
    if (count > 0) std::copy_n(points, count, data_.begin());
}

// Meaningful only for generators stored with FromFloat; an integer one would give an unrelated
// number.
float TsfZoneGenerator::AsFloat() const { return ToFloat(Raw); }

// Warnings and Error are not touched here. LoadFromStream resets them itself, and can therefore
// clear the data and still report why.
void TSoundFontFile::Clear()
{
    SampleData.clear();
    PresetHeaders.clear();
    PresetBags.clear();
    PresetMods.clear();
    PresetGens.clear();
    Instruments.clear();
    InstrumentBags.clear();
    InstrumentMods.clear();
    InstrumentGens.clear();
    Samples.clear();
    RiffSize = 0;
    SampleDataStart = SampleDataEnd = 0;
}

// False means no RIFF header, another form type or compressed samples, with the reason in Error.
// Damage further in still returns true and is listed in Warnings, so callers should look at both.
bool TSoundFontFile::LoadFromStream(TStream& s)
{
    Clear();
    Warnings.clear();
    Error.clear();
    const int64_t streamEnd = s.Size();
    uint8_t riff[kChunkHeader];
    if (s.Read(riff, kChunkHeader) != kChunkHeader || std::memcmp(riff, "RIFF", 4) != 0) {
        Error = "Invalid file . No RIFF chunk";
        return false;
    }
    RiffSize = LoadLE32(riff + 4);
    // The RIFF size counts from just after the 8-byte header: with the header at 0 and a size of
    // 1000, the data ends at 1008.
    int64_t riffEnd = s.Position() + int64_t(RiffSize);
    if (riffEnd > streamEnd) {
        Warnings.push_back("The file is shorter than its RIFF header says.");
        riffEnd = streamEnd;
    }
    char form[4] = {};
    const bool haveForm = s.Read(form, 4) == 4;
    if (!haveForm || std::memcmp(form, "sfbk", 4) != 0) {
        Error = "Not a SoundFont 2 bank: RIFF form \"" + std::string(form, haveForm ? 4 : 0) + "\".";
        return false;
    }
    try {
        fnd::TRiffWalker top(s, s.Position(), riffEnd, RiffPad::None);
        fnd::TRiffChunk list;
        while (top.Next(list)) {
            if (!list.Is("LIST")) continue;
            // An oversized list is only a warning, so children that fit are still read from a
            // truncated file; the first one that does not fit stops the walk.
            if (!list.Fits()) Warnings.push_back("List chunk reaches beyond the end of the file.");
            const std::string type = ReadListType(s, list);
            fnd::TRiffWalker inside = fnd::TRiffWalker::Inside(s, list, RiffPad::None);
            if (type == "INFO")
                ReadInfoList(s, inside, Info);
            else if (type == "sdta")
                ReadSampleList(s, inside, *this);
            else if (type == "pdta")
                ReadPresetList(s, inside, *this);
        }
    } catch (const StopWalk& stop) {
        Warnings.push_back("The SoundFont file is damaged (" + stop.why + "); the rest of it was not read.");
    }
    // Compressed sample data (a version 3 file) would play as noise.
    const bool compressed = Info.ifil.Major >= 3 || std::any_of(Samples.begin(), Samples.end(), [](auto& h) {
                                // Bit 0x10 marks compression, but samples flagged 0x8000 live in
                                // ROM and are exempt: 0x0011 is refused, 0x8011 is not.
                                return (h.SampleType & 0x10) != 0 && (h.SampleType & 0x8000) == 0;
                            });
    if (compressed) {
        Clear();
        Error = "Compressed SoundFont files (sf3) cannot be loaded.";
        return false;
    }
    return true;
}

bool TSoundFontFile::LoadFromFile(const std::string& fileName)
{
    // The stream closes on return, so a later ReadSampleData call needs a stream opened again on
    // the same data.
    TFileStream f(fileName, fmOpenRead);
    return LoadFromStream(f);
}

// Gives a sample's first point and length within SampleData. False means a bad index or a start
// beyond the data, with both outputs 0. An end before the start gives true with count 0, and an
// end past the data is cut: start 900, end 1200 and 1000 points give count 100.
bool TSoundFontFile::SampleRange(int32_t index, int64_t& first, int64_t& count) const
{
    first = count = 0;
    if (index < 0 || index >= SampleCount()) return false;
    const TsfSampleHeader& h = Samples[size_t(index)];
    const int64_t points = int64_t(SampleData.size());
    if (int64_t(h.Start) >= points) return false;
    first = h.Start;
    count = std::max<int64_t>(0, std::min<int64_t>(h.End, points) - first);
    return true;
}

// Reads one sample's bytes from a stream laid out like the loaded one and restores the stream
// position. It returns true even when nothing was read, so the result does not show whether the
// buffer was filled.
bool TSoundFontFile::ReadSampleData(int32_t index, int16_t* buffer, int64_t byteCount, TStream& s)
{
    if (index < 0 || index >= SampleCount()) return true;
    // Widened to 64 bits before doubling, since a 32-bit start times two could overflow.
    const int64_t offset = SampleDataStart + int64_t(Samples[size_t(index)].Start) * 2;
    if (offset >= SampleDataEnd) {
        Warnings.push_back("Sample \"" + SoundFontName(Samples[size_t(index)].Name) +
                           "\" starts beyond the sample data and is left empty.");
        return true;
    }
    // Limited by the end of the whole sample chunk, not by the sample's own end, and rounded down
    // to whole points: 101 bytes become 100.
    const int64_t n = std::min(byteCount, SampleDataEnd - offset) & ~int64_t(1);
    if (n < 2) return true;
    const int64_t p = s.Position();
    s.SetPosition(offset);
    const int64_t got = std::max<int64_t>(0, s.Read(buffer, n));
    // After a short read the rest of the n bytes is zeroed; buffer bytes beyond n are not written.
    std::memset(reinterpret_cast<uint8_t*>(buffer) + got, 0, size_t(n - got));
    s.SetPosition(p);
    return true;
}

std::string TSoundFontFile::SafeWaveFileName(const std::string& text)
{
    return fnd::TrimBlanks(SafeFileName(text)) + ".wav";
}

std::string TSoundFontFile::SampleWaveFileName(int32_t index) const
{
    // The last header is the terminating record, not a sample, so it gets an empty name.
    if (index < 0 || index >= SampleCount() - 1) return {};
    std::string name = SoundFontName(Samples[size_t(index)].Name);
    for (char& c : name)
        if (c == '#' || c == '/' || c == '\\' || c == '"') c = '_';
    return name + ".wav";
}

std::unique_ptr<TSfWave> TSoundFontFile::MakeWave(int32_t index, const std::string& fileName) const
{
    auto wave = std::make_unique<TSfWave>();
    // Unlike the other index functions, at() throws on a bad index.
    const TsfSampleHeader& h = Samples.at(size_t(index));
    int64_t first = 0, count = 0;
    // The result can be ignored because failure leaves first and count at 0, which makes an empty
    // wave.
    SampleRange(index, first, count);
    TWaveFormatEx fmt;
    MakePCMWaveFormat(1, h.SampleRate, 16, fmt);
    TWaveHeader header;
    MakeWaveHeader(fmt, header);
    // Offset 40 of a standard 44-byte WAV header holds the data size in bytes: 1000 points give
    // 2000.
    StoreLE32(header.data() + 40, uint32_t(count * 2));
    std::copy(header.begin(), header.end(), wave->Header.begin());
    const uint16_t type = h.SampleType;
    // Only plain mono (1), right (2) and left (4) samples get data. The test is for equality, so a
    // ROM type such as 0x8001 gets none.
    wave->HasData = type == 1 || type == 2 || type == 4 ? 1 : 0;
    if (wave->HasData) wave->SetData(SampleData.data() + first, int32_t(count));
    // Loop points in the file count from the start of the sample chunk, those in the wave from its
    // own first point: start 5000 and loop start 5100 give 100.
    wave->LoopStart = h.StartLoop - h.Start;
    wave->LoopEnd = h.EndLoop - h.Start;
    wave->RootKey = h.OriginalPitch;
    wave->PitchCorrection = h.PitchCorrection;
    wave->Name = FileNameNoExt(fileName);
    wave->FileName = fileName;
    return wave;
}

bool TSoundFontFile::FillWaveList(TSFWaveList& list) const
{
    list.Clear();
    // Every header gets an entry, including the terminating one, so list positions stay equal to
    // sample header indices.
    for (int32_t i = 0; i < SampleCount(); ++i)
        list.Add(MakeWave(i, SampleWaveFileName(i)));
    return true;
}

// Turns every instrument bag into one zone, appended in file order to whatever the list already
// holds. Amounts are converted to the units the zone stores; operators without a case are dropped.
// A bag without generators still adds a zone.
bool TSoundFontFile::BuildInstrumentZones(TSfInstrumentList& list) const
{
    const auto bags = int64_t(InstrumentBags.size());
    const auto gens = int64_t(InstrumentGens.size());
    // An instrument's bags end where the next one's begin, so the last record serves only as an
    // end mark.
    for (int32_t i = 0; i + 1 < InstrumentCount(); ++i) {
        // An index past its array ends that walk.
        const int64_t bagEnd = std::min<int64_t>(Instruments[size_t(i) + 1].BagIndex, bags - 1);
        for (int64_t b = Instruments[size_t(i)].BagIndex; b < bagEnd; ++b) {
            auto zone = std::make_unique<TsfInstrZone>();
            const int64_t genEnd = std::min<int64_t>(InstrumentBags[size_t(b) + 1].GenIndex, gens);
            for (int64_t g = InstrumentBags[size_t(b)].GenIndex; g < genEnd; ++g) {
                const TsfGenerator& gen = InstrumentGens[size_t(g)];
                const int16_t v = gen.Signed();
                switch (gen.Oper) {
                case 5:
                case 6:
                    zone->AddGenerator(gen.Oper, FromFloat(float(v) / 1000.0f));
                    break;
                case 7:
                case 51:
                case 52:
                case 56:
                case 58:
                    // Sign extension keeps negative amounts intact in the raw bits: -12 is stored
                    // as 0xFFFFFFF4.
                    zone->AddGenerator(gen.Oper, FromInt(v));
                    break;
                case 8:
                    zone->AddGenerator(gen.Oper, FromInt(RoundF(AbsCentsToHz(float(gen.Amount)))));
                    break;
                case 9:
                    // An amount of 0 converts to 1, which the clamp lowers to 0.999, so the stored
                    // value stays below 1.
                    zone->AddGenerator(gen.Oper, FromFloat(std::clamp(1.0f / CentibelToLin(float(v)), 0.0f, 0.999f)));
                    break;
                case 10:
                case 11:
                    zone->AddGenerator(gen.Oper, FromFloat(float(v) / 10000.0f));
                    break;
                case 13:
                    zone->AddGenerator(gen.Oper, FromFloat(CentibelToLin(float(v)) - 1.0f));
                    break;
                case 17:
                    // Moves -500..500 to 0..1, with 0 landing at 0.5.
                    zone->AddGenerator(gen.Oper, FromFloat(float(v + 500) / 1000.0f));
                    break;
                case 21:
                case 23:
                case 25:
                case 26:
                case 27:
                case 28:
                case 30:
                case 33:
                case 34:
                case 35:
                case 36:
                case 38:
                    // Timecents beyond 32 bits of milliseconds are no real time.
                    zone->AddGenerator(gen.Oper, FromInt(TimeMs(std::min<int16_t>(v, 20000))));
                    break;
                case 22:
                case 24:
                    zone->AddGenerator(gen.Oper, FromFloat(HzToNote(AbsCentsToHz(float(v)))));
                    break;
                case 29:
                case 37:
                case 48:
                    zone->AddGenerator(gen.Oper, FromFloat(1.0f / CentibelToLin(float(v))));
                    break;
                case 43:
                    // The amount is two packed bytes, not a number, so it is passed unsigned; sign
                    // extension would fill the upper half when the top bit is set.
                    zone->AddGenerator(gen.Oper, gen.Amount);
                    break;
                case 53:
                    // Kept as a zone field, not a generator. A zone without this operator keeps
                    // its default SampleIndex.
                    zone->SampleIndex = gen.Amount;
                    break;
                default:
                    break;
                }
            }
            list.Zones.push_back(std::move(zone));
        }
    }
    return true;
}
