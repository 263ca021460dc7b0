/*
 * Reads a DLS collection from a stream into a TDLSFile tree of instruments, regions, articulations
 * and waves. LoadFromStream checks the 12-byte head, then a short-lived Reader descends list by
 * list: one method per list type walks its chunks, copies fixed-size records through a zeroed
 * buffer and hands nested lists to the next method. Chunks may come in any order, and unknown ones
 * are passed over. Counts stored in the file are kept as read, while the vectors hold just the
 * records that were found. Sample data is not read, only its place in the stream, so a caller
 * needs the same stream to fetch it.
 */
#include "sampler/dls_file.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "foundation/riff_chunks.h"

// The position in this table is also the index into Text, so the order here and the length of Text
// (kCount) belong together. Each entry has exactly four characters, which Get compares without
// looking for a terminator.
const std::array<const char*, TDLSInfo::kCount> TDLSInfo::kIds = {"IARL", "IART", "ICMS", "ICMT", "ICOP", "ICRD",
                                                                  "IENG", "IGNR", "IKEY", "IMED", "INAM", "IPRD",
                                                                  "ISBJ", "ISFT", "ISRC", "ISRF", "ITCH"};

const std::string& TDLSInfo::Get(const char* id) const
{
    // Get returns a reference, so the answer for an unknown identifier needs an object that
    // outlives the call. A found text is a reference into this TDLSInfo and lasts only as long as
    // it does.
    static const std::string kNone;
    for (int k = 0; k < kCount; ++k)
        if (std::strncmp(kIds[size_t(k)], id, 4) == 0) return Text[size_t(k)];
    return kNone;
}

void TDLSInfo::Clear()
{
    for (std::string& t : Text)
        t.clear();
}

namespace {

// Sizes as stored in the file, not sizeof of the structs: the sample header is 4 + 2 + 2 + 4 + 4 +
// 4 = 20 bytes, a loop four 32-bit words, a connection four 16-bit words and one 32-bit word.
constexpr int64_t kSampleHeaderBytes = 20;
constexpr int64_t kLoopBytes = 16;
constexpr int64_t kArticulationBytes = 8;
constexpr int64_t kConnectionBytes = 12;

uint16_t Le16(const uint8_t* b) { return uint16_t(b[0] | b[1] << 8); }
uint32_t Le32(const uint8_t* b)
{
    // Each byte is widened to unsigned before its shift; a plain int would push a top byte of 0x80
    // or more into the sign bit. Building the value byte by byte also makes it independent of the
    // host's byte order and alignment.
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

using fnd::RiffPad;
using Chunk = fnd::TRiffChunk;

// Spaces and control characters, a terminating zero among them, cut from both ends.
std::string TrimText(const std::string& t)
{
    // The cast matters where char is signed: an accented letter such as 0xE9 would otherwise be
    // negative and be cut like a control character.
    const auto keep = [](char c) { return uint8_t(c) > 0x20; };
    const auto first = std::find_if(t.begin(), t.end(), keep);
    // base() turns the reverse hit into the position just past the last kept character. With
    // nothing to keep, first is the end and last the beginning, so the test below yields an empty
    // string. Zeros between kept characters stay in the text.
    const auto last = std::find_if(t.rbegin(), t.rend(), keep).base();
    return first < last ? std::string(first, last) : std::string();
}

class Reader {
public:
    Reader(TStream& s, TDLSFile& f) : s_(s), f_(f) {}

    void Top()
    {
        // The walk is bounded by the end of the stream, not by the size in the RIFF head, and
        // starts where LoadFromStream left the position, just past the form type.
        Level(fnd::TRiffWalker(s_, s_.Position(), s_.Size(), RiffPad::Zero), [&](const Chunk& c) {
            if (c.Is("colh")) {
                f_.InstrumentCount = Word32(c);
            } else if (c.Is("vers")) {
                uint8_t b[8] = {};
                Fill(c, b, 8);
                f_.VersionMS = Le32(b);
                f_.VersionLS = Le32(b + 4);
            } else if (c.Is("LIST")) {
                // The list type has to be read before Inside walks the children, so every caller
                // asks ListType first and only then hands the chunk on.
                const std::string type = ListType(c);
                if (type == "lins") Instruments(c);
                if (type == "wvpl") Waves(c);
                if (type == "INFO") Info(c, f_.Info);
            }
            // ptbl, dlid and everything else: skipped by the level.
            return true;
        });
    }

private:
    // Walks the chunks; fn answers false to finish the level. A pad byte after an odd size
    // belongs to the chunk.
    void Level(fnd::TRiffWalker walker, const std::function<bool(const Chunk&)>& fn)
    {
        Chunk c;
        while (walker.Next(c)) {
            // An oversized chunk is reported but still handed to fn, so whatever it does hold is
            // kept.
            if (!c.Fits())
                f_.Warnings.push_back("The chunk \"" + c.Name() + "\" at " + std::to_string(c.Header) +
                                      " claims more bytes than its list holds; it is cut short.");
            if (!fn(c)) break;
        }
    }

    // The children of a list chunk whose type has been read.
    fnd::TRiffWalker Inside(const Chunk& list, RiffPad pad = RiffPad::Zero)
    {
        return fnd::TRiffWalker::Inside(s_, list, pad);
    }

    // Up to n bytes of the chunk into out (zeroed first).
    void Fill(const Chunk& c, uint8_t* out, int64_t n)
    {
        // Zeroing first means a chunk shorter than its record leaves the missing fields at 0: a
        // "colh" of the two bytes 05 00 reads as 5. The smaller of n and the chunk's size keeps
        // the read from running into the next chunk.
        std::memset(out, 0, size_t(n));
        s_.ReadBuffer(out, std::min(n, c.Size));
    }

    uint32_t Word32(const Chunk& c)
    {
        uint8_t b[4];
        Fill(c, b, 4);
        return Le32(b);
    }

    std::string ListType(const Chunk& c) { return fnd::RiffListType(s_, c); }

    // How many records of size bytes fit between the position and end, at most claimed.
    uint32_t Fitting(uint32_t claimed, int64_t end, int64_t size)
    {
        // A false count must not drive a reserve or a read loop. With 1000 loops claimed and 40
        // bytes left, 40 / 16 gives 2. The lower bound of 0 covers a position already past end.
        return uint32_t(std::min<int64_t>(claimed, std::max<int64_t>(end - s_.Position(), 0) / size));
    }

    void SampleHeader(const Chunk& c, TDLSSampleHeader& h, std::vector<TDLSLoop>& loops)
    {
        uint8_t b[kSampleHeaderBytes];
        Fill(c, b, kSampleHeaderBytes);
        // The fields are unpacked by offset; FineTune and Gain are signed and go through their
        // unsigned bit patterns. LoopCount stays as the file claims it, so code that walks the
        // loops must use the size of the vector.
        h.Size = Le32(b);
        h.UnityNote = Le16(b + 4);
        h.FineTune = int16_t(Le16(b + 6));
        h.Gain = int32_t(Le32(b + 8));
        h.Options = Le32(b + 12);
        h.LoopCount = Le32(b + 16);
        const uint32_t n = Fitting(h.LoopCount, c.End(), kLoopBytes);
        loops.clear();
        loops.reserve(n);
        for (uint32_t k = 0; k < n; ++k) {
            uint8_t l[kLoopBytes];
            s_.ReadBuffer(l, kLoopBytes);
            loops.push_back({Le32(l), Le32(l + 4), Le32(l + 8), Le32(l + 12)});
        }
    }

    void Articulations(const Chunk& list, TDLSArticulation& a)
    {
        Level(Inside(list), [&](const Chunk& c) {
            // Other chunks in the list are skipped. A further "art1" in the same list replaces the
            // connections of the one before instead of adding to them.
            if (!c.Is("art1")) return true;
            uint8_t b[kArticulationBytes];
            Fill(c, b, kArticulationBytes);
            a.Size = Le32(b);
            a.ConnectionCount = Le32(b + 4);
            const uint32_t n = Fitting(a.ConnectionCount, c.End(), kConnectionBytes);
            a.Connections.clear();
            a.Connections.reserve(n);
            for (uint32_t k = 0; k < n; ++k) {
                uint8_t r[kConnectionBytes];
                s_.ReadBuffer(r, kConnectionBytes);
                a.Connections.push_back({Le16(r), Le16(r + 2), Le16(r + 4), Le16(r + 6), int32_t(Le32(r + 8))});
            }
            return true;
        });
    }

    void Info(const Chunk& list, TDLSInfo& info)
    {
        Level(Inside(list, RiffPad::Zeros), [&](const Chunk& c) {
            // The whole chunk is read before its identifier is looked up, so an unlisted text is
            // read and dropped. If an identifier comes twice, the later text wins.
            std::string text(size_t(c.Size), '\0');
            s_.ReadBuffer(text.data(), c.Size);
            for (int k = 0; k < TDLSInfo::kCount; ++k)
                if (c.Is(TDLSInfo::kIds[size_t(k)])) info.Text[size_t(k)] = TrimText(text);
            return true;
        });
    }

    void Regions(const Chunk& list, TDLSInstrument& instrument)
    {
        Level(Inside(list), [&](const Chunk& c) {
            if (!c.Is("LIST")) return false; // ends the region list
            if (ListType(c) != "rgn ") return true;
            // The reference stays valid through the inner walk because nothing appends to this
            // instrument's Regions until the walk is done. The region is added before its header
            // is read, so one without "rgnh" remains with zero ranges.
            TDLSRegion& r = instrument.Regions.emplace_back();
            Level(Inside(c), [&](const Chunk& d) {
                if (d.Is("rgnh")) {
                    uint8_t b[12];
                    Fill(d, b, 12);
                    r.KeyLow = Le16(b), r.KeyHigh = Le16(b + 2), r.VelLow = Le16(b + 4), r.VelHigh = Le16(b + 6);
                    r.Options = Le16(b + 8), r.KeyGroup = Le16(b + 10);
                } else if (d.Is("wsmp")) {
                    SampleHeader(d, r.SampleHeader, r.Loops);
                } else if (d.Is("wlnk")) {
                    uint8_t b[12];
                    Fill(d, b, 12);
                    r.LinkOptions = Le16(b), r.PhaseGroup = Le16(b + 2), r.Channel = Le32(b + 4);
                    // TableIndex is stored unchecked, since the wave pool may come later in the
                    // file; whoever uses it has to compare it with the number of waves.
                    r.TableIndex = Le32(b + 8);
                } else if (d.Is("LIST") && ListType(d) == "lart") {
                    Articulations(d, r.Articulation);
                }
                return true;
            });
            return true;
        });
    }

    void Instruments(const Chunk& list)
    {
        Level(Inside(list), [&](const Chunk& c) {
            if (!c.Is("LIST") || ListType(c) != "ins ") return true;
            // Added first and filled in place, so an instrument interrupted by the end of the file
            // keeps the regions read so far. RegionCount is the file's claim and may differ from
            // the size of Regions.
            TDLSInstrument& instrument = f_.Instruments.emplace_back();
            Level(Inside(c), [&](const Chunk& d) {
                if (d.Is("insh")) {
                    uint8_t b[12];
                    Fill(d, b, 12);
                    instrument.RegionCount = Le32(b), instrument.Bank = Le32(b + 4), instrument.Program = Le32(b + 8);
                } else if (d.Is("dlid")) {
                    Fill(d, instrument.Id.data(), 16);
                } else if (d.Is("LIST")) {
                    const std::string type = ListType(d);
                    if (type == "lrgn") Regions(d, instrument);
                    if (type == "lart") Articulations(d, instrument.Articulation);
                    if (type == "INFO") Info(d, instrument.Info);
                }
                return true;
            });
            return true;
        });
    }

    void Waves(const Chunk& list)
    {
        Level(Inside(list), [&](const Chunk& c) {
            if (!c.Is("LIST") || ListType(c) != "wave") return true;
            // Only "wave" lists add an entry, so an index into Waves is the wave's place among
            // those lists in the pool.
            TDLSWave& w = f_.Waves.emplace_back();
            Level(Inside(c), [&](const Chunk& d) {
                if (d.Is("fmt ")) {
                    // A longer format chunk is cut at kFormatBytes, a shorter one padded with
                    // zeros, so the accessors of TDLSWave can read their words without a length
                    // check.
                    Fill(d, w.Format.data(), TDLSWave::kFormatBytes);
                } else if (d.Is("dlid")) {
                    Fill(d, w.Id.data(), 16);
                } else if (d.Is("data")) {
                    // Both are positions in the stream, the end exclusive. A wave without a "data"
                    // chunk keeps 0 and 0, an empty range.
                    w.DataStart = uint32_t(d.Start);
                    w.DataEnd = uint32_t(d.End());
                } else if (d.Is("wsmp")) {
                    SampleHeader(d, w.SampleHeader, w.Loops);
                } else if (d.Is("LIST") && ListType(d) == "INFO") {
                    Info(d, w.Info);
                }
                return true;
            });
            return true;
        });
    }

    TStream& s_;
    TDLSFile& f_;
};

} // namespace

void TDLSFile::Clear()
{
    Waves.clear();
    Instruments.clear();
    InstrumentCount = VersionMS = VersionLS = 0;
    Info.Clear();
    Warnings.clear();
}

bool TDLSFile::LoadFromStream(TStream& s)
{
    Clear();
    uint8_t head[12] = {};
    // Read reports a short count where ReadBuffer would throw, so a stream under 12 bytes is
    // simply refused. Bytes 4 to 7, the RIFF size, are not looked at.
    if (s.Read(head, 12) != 12 || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "DLS ", 4) != 0)
        return false;
    // The RIFF size is not trusted: chunks after it are still read, up to the stream's end.
    try {
        // Reader only borrows the stream and this object and is gone after the call. Records are
        // appended before they are filled, which is why the handler below has something to keep
        // when a read runs out.
        Reader(s, *this).Top();
    } catch (const EReadError&) {
        Warnings.push_back("The file ends early; what came before is kept.");
    }
    return true;
}
