/*
 * Checks an eight-byte magic and a four-character version, then fills a bank from a body that is
 * plain from version 1.51 on and zlib-compressed before that. A compressed body is wrapped in a
 * stream that inflates as it is read, so one parser serves both forms; its size is measured
 * against a cap before parsing starts. The parser goes through header, samples and instruments in
 * file order, and samples must come first because zones look theirs up by id. Zone records are
 * decoded through a table of offsets and conversions and then corrected by version. Stream errors
 * and a bad header end at the entry point, which empties the bank and shows a message.
 */
#include "sampler/legacy_bank_format.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>
#include <zlib.h>

#include "foundation/chunked_compression.h"
#include "foundation/file_utils.h"
#include "foundation/stream_helpers.h"
#include "platform/user_interface.h"
#include "sampler/sampler_bank.h"

namespace {

// Kept apart from the stream errors so that ReadLegacyBank can show this text alone, without the
// wording for a damaged bank around it.
struct BadHeader : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Sizes of the records as stored. Records are read whole and decoded by offset, so bytes that no
// offset names are passed over.
constexpr int64_t kHeaderSize = 352;
constexpr int64_t kSampleRecordSize = 116;
constexpr int64_t kZoneRecordSize = 804;
// Larger compressed blocks of the chunked form are refused.
constexpr uint32_t kMaxBlock = 110000;
int64_t gBodyCap = kMaxLegacyBody;

// How stored bytes become a parameter. The Copy kinds move them unchanged, Half and the Times
// kinds rescale a 32-bit float, and the rest normalise small integers. The kind also fixes how
// many bytes are written.
enum class Take : uint8_t {
    Copy32,
    Copy16,
    Copy8,
    Half,
    Times10,
    Times100,
    Times100Limited,
    Flag,
    NonNegative,
    PitchPair,
    ScaleTune,
    Widen16
};

// from is a byte offset in the stored zone record, to a byte offset in TSBZoneParams. The member
// at to must have the width that take writes: four bytes for Copy32, Widen16 and the scaled
// floats, two for Copy16 and ScaleTune, one for Copy8, Flag and NonNegative.
struct ZoneField {
    int from;
    size_t to;
    Take take;
};

#define F(name) offsetof(TSBZoneParams, name)
// A member without a row keeps the value it had before FillZone. Rows do not depend on each other,
// so their order is free. A PitchPair takes two bytes: the one at 595 also uses 596, and the next
// row starts at 597.
constexpr ZoneField kZoneFields[] = {
    {0, F(Volume), Take::Half},
    {4, F(VolToLFO1), Take::Copy32},
    {8, F(VolToLFO2), Take::Copy32},
    {12, F(VolToLFO3), Take::Copy32},
    {16, F(Pan), Take::Copy32},
    {20, F(PanToLFO1), Take::Copy32},
    {24, F(PanToLFO2), Take::Copy32},
    {28, F(PanToLFO3), Take::Copy32},
    {32, F(PitchToLFO1), Take::Times10},
    {36, F(PitchToLFO2), Take::Times10},
    {40, F(PitchToLFO3), Take::Times10},
    {44, F(KeyLow), Take::NonNegative},
    {45, F(KeyHigh), Take::NonNegative},
    {46, F(Tune), Take::Copy8},
    {48, F(FineTune), Take::Copy32},
    {52, F(LegacyFlag), Take::Flag},
    {56, F(Env1Attack), Take::Copy32},
    {60, F(Env1Decay), Take::Copy32},
    {64, F(Env1Hold), Take::Copy32},
    {68, F(Env1Attack2), Take::Copy32},
    {72, F(Env1Decay2), Take::Copy32},
    {76, F(Env1Hold2), Take::Copy32},
    {80, F(Env1Sustain), Take::Copy32},
    {84, F(Env1Release), Take::Copy32},
    {88, F(SustainOn), Take::Flag},
    {89, F(Env2On), Take::Flag},
    {92, F(Env2Attack), Take::Copy32},
    {96, F(Env2Decay), Take::Copy32},
    {100, F(Env2Hold), Take::Copy32},
    {104, F(Env2Attack2), Take::Copy32},
    {108, F(Env2Decay2), Take::Copy32},
    {112, F(Env2Hold2), Take::Copy32},
    {116, F(Env2Sustain), Take::Copy32},
    {120, F(Env2Release), Take::Copy32},
    {124, F(Env2SustainOn), Take::Flag},
    {125, F(Filter1On), Take::Flag},
    {126, F(Filter1Type), Take::Copy8},
    {128, F(Filter1Cutoff), Take::Copy32},
    {132, F(Filter1Q), Take::Copy32},
    {136, F(Filter1B), Take::Copy32},
    {140, F(Filter1CToLFO1), Take::Times100},
    {144, F(Filter1CToLFO2), Take::Times100},
    {148, F(Filter1CToLFO3), Take::Times100},
    {152, F(Filter1CToEnv1), Take::Times100Limited},
    {156, F(Filter1CToEnv2), Take::Times100Limited},
    {160, F(Filter2On), Take::Flag},
    {161, F(Filter2Type), Take::Copy8},
    {164, F(Filter2Cutoff), Take::Copy32},
    {168, F(Filter2Q), Take::Copy32},
    {172, F(Filter2B), Take::Copy32},
    {176, F(Filter2CToLFO1), Take::Times100},
    {180, F(Filter2CToLFO2), Take::Times100},
    {184, F(Filter2CToLFO3), Take::Times100},
    {188, F(Filter2CToEnv1), Take::Times100Limited},
    {192, F(Filter2CToEnv2), Take::Times100Limited},
    {196, F(LFO1On), Take::Flag},
    {197, F(LFO1Wave), Take::Copy8},
    {200, F(LFO1Freq), Take::Copy32},
    {204, F(LFO1Amp), Take::Copy32},
    {208, F(LFO1Hold), Take::Copy32},
    {212, F(LFO1Reset), Take::Flag},
    {216, F(Env1LFO1), Take::Copy32},
    {220, F(Env2LFO1), Take::Copy32},
    {224, F(LFO2On), Take::Flag},
    {225, F(LFO2Wave), Take::Copy8},
    {228, F(LFO2Freq), Take::Copy32},
    {232, F(LFO2Amp), Take::Copy32},
    {236, F(LFO2Hold), Take::Copy32},
    {240, F(LFO2Reset), Take::Flag},
    {244, F(Env1LFO2), Take::Copy32},
    {248, F(Env2LFO2), Take::Copy32},
    {252, F(LFO3On), Take::Flag},
    {253, F(LFO3Wave), Take::Copy8},
    {256, F(LFO3Freq), Take::Copy32},
    {260, F(LFO3Amp), Take::Copy32},
    {264, F(LFO3Hold), Take::Copy32},
    {268, F(LFO3Reset), Take::Flag},
    {272, F(Env1LFO3), Take::Copy32},
    {276, F(Env2LFO3), Take::Copy32},
    {280, F(DistOn), Take::Flag},
    {284, F(DistPosClamp), Take::Copy32},
    {288, F(DistNegClamp), Take::Copy32},
    {292, F(DistPosThresh), Take::Copy32},
    {296, F(DistNegThresh), Take::Copy32},
    {300, F(DistAmount), Take::Copy32},
    {324, F(Shape1On), Take::Flag},
    {328, F(Shape1Amount), Take::Copy32},
    {332, F(Shape1Type), Take::Copy16},
    {356, F(Shape2On), Take::Flag},
    {360, F(Shape2Amount), Take::Copy32},
    {364, F(Shape2Type), Take::Copy16},
    {388, F(PitchAttackOn), Take::Flag},
    {392, F(PitchAttackStart), Take::Copy32},
    {396, F(PitchAttackEnd), Take::Copy32},
    {400, F(PitchAttackLength), Take::Copy32},
    {404, F(PitchReleaseOn), Take::Flag},
    {408, F(PitchReleaseEnd), Take::Copy32},
    {412, F(PitchReleaseLength), Take::Copy32},
    {416, F(PitchGlideOn), Take::Flag},
    {420, F(PitchGlideLength), Take::Copy32},
    {542, F(SampleId), Take::Widen16},
    {552, F(VolEnv2), Take::Copy32},
    {556, F(Env1Log), Take::Copy8},
    {557, F(Env2Log), Take::Copy8},
    {560, F(Env1Wait), Take::Copy32},
    {564, F(Env2Wait), Take::Copy32},
    {568, F(Env1Hold0), Take::Copy32},
    {572, F(Env2Hold0), Take::Copy32},
    {576, F(OwnLoopType), Take::Flag},
    {577, F(LoopType), Take::Copy8},
    {578, F(OwnLoopPoints), Take::Flag},
    {580, F(LoopStart), Take::Copy32},
    {584, F(LoopEnd), Take::Copy32},
    {588, F(OwnRootKey), Take::Flag},
    {589, F(RootKey), Take::NonNegative},
    {590, F(Flt1ModMode), Take::Copy8},
    {591, F(Flt2ModMode), Take::Copy8},
    {592, F(LFO1PitchMode), Take::Copy8},
    {593, F(LFO2PitchMode), Take::Copy8},
    {594, F(LFO3PitchMode), Take::Copy8},
    {595, F(Env1ToPitch), Take::PitchPair},
    {597, F(Env2ToPitch), Take::PitchPair},
    {600, F(ScaleTune), Take::ScaleTune},
    {604, F(KeyToVol), Take::Copy32},
    {608, F(KeyToFlt1Cutoff), Take::Copy32},
    {612, F(KeyToFlt2Cutoff), Take::Copy32},
    {616, F(KeyToEnv1Hold), Take::Copy32},
    {620, F(KeyToEnv1Decay), Take::Copy32},
    {624, F(KeyToEnv2Hold), Take::Copy32},
    {628, F(KeyToEnv2Decay), Take::Copy32},
    {632, F(Env1dBLog), Take::Flag},
    {633, F(Env2dBLog), Take::Flag},
    {634, F(OwnSampleScale), Take::Flag},
    {636, F(SampleScale), Take::Copy32},
};
#undef F
// The name field counts its length byte, so it spans 476 to 541 and ends right where the sample id
// begins at 542.
constexpr int kZoneNameAt = 476;
constexpr int kZoneNameField = 66;

// Copied rather than cast, because a record is a plain byte array with no promise of float
// alignment.
float RealAt(const uint8_t* p)
{
    float v;
    std::memcpy(&v, p, 4);
    return v;
}

void PutReal(uint8_t* block, size_t to, float v) { std::memcpy(block + to, &v, 4); }

// r must hold a whole zone record; the last row reads up to byte 640. Members are reached through
// a byte pointer, which may legally alias any object.
void FillZone(const uint8_t* r, TSBZoneParams& params)
{
    auto* block = reinterpret_cast<uint8_t*>(&params);
    for (const ZoneField& f : kZoneFields) {
        const uint8_t* p = r + f.from;
        switch (f.take) {
        case Take::Copy32:
            std::memcpy(block + f.to, p, 4);
            break;
        case Take::Copy16:
            std::memcpy(block + f.to, p, 2);
            break;
        case Take::Copy8:
            block[f.to] = *p;
            break;
        case Take::Half:
            PutReal(block, f.to, RealAt(p) * 0.5f);
            break;
        case Take::Times10:
            PutReal(block, f.to, RealAt(p) * 10.0f);
            break;
        case Take::Times100:
            PutReal(block, f.to, RealAt(p) * 100.0f);
            break;
        // A stored 0.8 becomes 80, while 1.5 would give 150 and is held at 120.
        case Take::Times100Limited:
            PutReal(block, f.to, std::clamp(RealAt(p) * 100.0f, -120.0f, 120.0f));
            break;
        case Take::Flag:
            block[f.to] = *p != 0;
            break;
        // The byte is taken as signed: 0 to 127 pass unchanged, and 200, which is -56, becomes 0.
        case Take::NonNegative:
            block[f.to] = int8_t(*p) < 0 ? 0 : *p;
            break;
        // Two signed bytes, whole part and hundredths: 7 and -50 give 6.5.
        case Take::PitchPair:
            PutReal(block, f.to, float(int8_t(p[0])) + float(int8_t(p[1])) * 0.01f);
            break;
        case Take::ScaleTune: {
            const int16_t v = std::clamp<int16_t>(int16_t(LoadLE16(p)), 0, 1200);
            std::memcpy(block + f.to, &v, 2);
            break;
        }
        // Sign-extended, so 0xFFFF becomes -1 and not 65535. ReadSamples reads sample ids as
        // signed 16-bit too, which lets the two match.
        case Take::Widen16: {
            const int32_t v = int16_t(LoadLE16(p));
            std::memcpy(block + f.to, &v, 4);
            break;
        }
        }
    }
}

// Runs after FillZone and overwrites what it took from an older record. The steps add up: "1.00"
// goes through all four, "1.49" through the last two. Comparing text works as a version order
// because the versions have four characters in the same digit-dot-digits layout.
void ApplyVersionFixes(const std::string& v, TSBZoneParams& p)
{
    if (v == "1.00") {
        p.VolEnv2 = 0;
        p.Env1Hold = p.Env1Attack2 = p.Env1Decay2 = p.Env1Hold2 = 0;
        p.Env2Attack = p.Env2Decay = p.Env2Hold = p.Env2Attack2 = p.Env2Decay2 = p.Env2Hold2 = p.Env2Release = 0;
        p.Filter1CToEnv1 = p.Filter1CToEnv2 = p.Filter2CToEnv1 = p.Filter2CToEnv2 = 0;
        p.Env2On = 0;
        p.Env2Sustain = 1.0f;
    }
    if (v < "1.49") {
        p.Env1Log = p.Env2Log = 0;
        p.Env1Wait = p.Env2Wait = p.Env1Hold0 = p.Env2Hold0 = 0;
        p.LFO1Hold = p.LFO2Hold = p.LFO3Hold = 0;
        p.Env1LFO1 = p.Env2LFO1 = p.Env1LFO2 = p.Env2LFO2 = p.Env1LFO3 = p.Env2LFO3 = 0;
    }
    // Not everything is cleared: ScaleTune, RootKey, LegacyFlag and the mode members get non-zero
    // values, so they cannot be folded into the zero assignments above.
    if (v < "1.50") {
        p.OwnLoopType = p.LoopType = p.OwnLoopPoints = 0;
        p.LoopStart = p.LoopEnd = 0;
        p.Env1ToPitch = p.Env2ToPitch = 0;
        p.KeyToVol = p.KeyToFlt1Cutoff = p.KeyToFlt2Cutoff = 0;
        p.KeyToEnv1Hold = p.KeyToEnv1Decay = p.KeyToEnv2Hold = p.KeyToEnv2Decay = 0;
        p.OwnRootKey = p.Env1dBLog = p.Env2dBLog = 0;
        p.ScaleTune = 100;
        p.RootKey = 60;
        p.LegacyFlag = p.Flt1ModMode = p.Flt2ModMode = 1;
        p.LFO1PitchMode = p.LFO2PitchMode = p.LFO3PitchMode = 1;
    }
    // Pairs with the sample reader, which stores the float samples of these versions multiplied by
    // 10000: 0.5 is kept as 5000, and 5000 times 0.0001 is 0.5 again.
    if (v < "1.51") {
        p.SampleScale = 0.0001f;
        p.OwnSampleScale = 0;
    }
}

// A 32-bit length followed by that many bytes. The length is checked against the stream before the
// seek, so a damaged one is refused here.
void SkipBlock(TStream& s)
{
    const uint32_t n = ReadUInt32(s);
    s.RequireRemaining(n);
    s.Seek(n, soCurrent);
}

// The compressed body, inflated as it is read: only the bank's own objects take memory,
// never a copy of the body. Reading backwards starts the inflation over.
class TInflatedBody : public TStream {
public:
    // start_ is where the compressed length stands, and each restart returns to it. The source
    // must outlive this reader and must not be moved by others meanwhile.
    TInflatedBody(TStream& source, bool chunked) : source_(source), chunked_(chunked), start_(source.Position())
    {
        Restart();
    }
    TInflatedBody(const TInflatedBody&) = delete;
    TInflatedBody& operator=(const TInflatedBody&) = delete;

    // Inflates the whole body once to learn its size; refuses a body beyond the cap, which
    // follows the compressed size so that a small damaged file is refused quickly.
    void Measure(int64_t absoluteCap)
    {
        // size_ is still -1 here, so the loop runs until the inflater reports the end. The cap is
        // checked after each piece, so at most one 64 KiB piece is inflated beyond it.
        const int64_t cap = InflationCap(int64_t(total_), absoluteCap);
        std::vector<uint8_t> scratch(kPiece);
        int64_t n;
        while ((n = Read(scratch.data(), kPiece)) > 0)
            if (pos_ > cap)
                throw EReadError(cap < absoluteCap ? "the compressed bank unpacks to far more than its size can hold"
                                                   : "the compressed bank unpacks to more than a bank of this format can hold");
        // Restart leaves size_ alone. From here on Size is the real length, which the parser's
        // checks of remaining bytes depend on, so Measure must come before ReadBody.
        size_ = pos_;
        Restart();
    }

    // A null buffer inflates and drops the bytes, which is how Seek moves forward. A return below
    // count means the body has ended.
    int64_t Read(void* buffer, int64_t count) override
    {
        auto* out = static_cast<uint8_t*>(buffer);
        int64_t done = 0;
        while (done < count && (size_ < 0 || pos_ < size_)) {
            if (have_ == used_ && !Refill()) break;
            const int64_t n = std::min<int64_t>(count - done, int64_t(have_ - used_));
            if (out) std::memcpy(out + done, piece_.data() + used_, size_t(n));
            used_ += size_t(n);
            done += n;
            pos_ += n;
        }
        return done;
    }
    int64_t Write(const void*, int64_t) override { throw EWriteError("the bank body is read only"); }
    // Forward moves inflate up to the target; backward moves start again from the first byte. When
    // ReadBody returns from 8 to 0 after its tag check, that costs one restart and no skipping. A
    // target past the end leaves the skip short and throws.
    int64_t Seek(int64_t offset, TSeekOrigin origin) override
    {
        const int64_t target = origin == soBeginning ? offset : origin == soCurrent ? pos_ + offset : Size() + offset;
        if (target < 0) throw EStreamError("Seek before the start");
        if (target < pos_) Restart();
        const int64_t skip = target - pos_;
        if (Read(nullptr, skip) != skip) throw EReadError("Stream read error");
        return pos_;
    }
    int64_t Size() override { return size_ < 0 ? pos_ : size_; }

private:
    static constexpr size_t kPiece = 65536;

    // Also serves as the first start. inflateReset keeps zlib's memory for the next pass. A
    // chunked body begins as if a stream had just ended, so the first Refill reads a block length;
    // otherwise the whole body counts as one block.
    void Restart()
    {
        source_.SetPosition(start_);
        total_ = ReadUInt32(source_);
        source_.RequireRemaining(total_);
        consumed_ = 0;
        blockLeft_ = chunked_ ? 0 : total_;
        streamEnded_ = chunked_;
        inflateReset(&z_.z);
        z_.z.avail_in = 0;
        have_ = used_ = 0;
        pos_ = 0;
        input_.resize(kPiece);
        piece_.resize(kPiece);
    }

    // Makes the next inflated bytes ready; false at the body's end.
    bool Refill()
    {
        have_ = used_ = 0;
        // One call to inflate may take input and give no output, as with a stream header or an
        // empty block, so the loop goes on until there are bytes or the body ends.
        while (have_ == 0) {
            if (streamEnded_) {
                if (!chunked_ || consumed_ >= total_) return false;
                const uint32_t n = ReadUInt32(source_);
                if (n > kMaxBlock) throw EReadError("a compressed block is too large");
                // consumed_ is 64-bit, so the sum cannot wrap. It counts the length field too: a
                // block of 1000 bytes adds 1004.
                if (consumed_ + 4 + n > total_) throw EReadError("a compressed block runs past the body");
                consumed_ += 4 + uint64_t(n);
                blockLeft_ = n;
                streamEnded_ = false;
                inflateReset(&z_.z);
            }
            // Input is fetched in pieces of at most 64 KiB: a block of 100000 bytes comes as 65536
            // and then 34464.
            if (z_.z.avail_in == 0 && blockLeft_ > 0) {
                const uint32_t n = uint32_t(std::min<uint64_t>(blockLeft_, kPiece));
                source_.ReadBuffer(input_.data(), n);
                blockLeft_ -= n;
                z_.z.next_in = input_.data();
                z_.z.avail_in = n;
            }
            z_.z.next_out = piece_.data();
            z_.z.avail_out = uInt(kPiece);
            const int rc = inflate(&z_.z, Z_NO_FLUSH);
            have_ = kPiece - z_.z.avail_out;
            // What avail_in still counts has already left the source, so blockLeft_ alone is the
            // distance to the next block's length.
            if (rc == Z_STREAM_END) {
                // One stream per block; bytes behind it in the block are passed over.
                source_.Seek(int64_t(blockLeft_), soCurrent);
                blockLeft_ = 0;
                z_.z.avail_in = 0;
                streamEnded_ = true;
            } else if (rc != Z_OK && !(rc == Z_BUF_ERROR && have_ > 0)) {
                throw EReadError("the compressed bank is damaged");
            } else if (have_ == 0 && z_.z.avail_in == 0 && blockLeft_ == 0) {
                // The block is used up, yet its stream neither ended nor gave a byte: it was cut
                // short.
                throw EReadError("the compressed bank is damaged");
            }
        }
        return true;
    }

    TStream& source_;
    const bool chunked_;
    const int64_t start_;
    // Ended by its own destructor, so that a body refused while the reader is made frees it too.
    struct Inflater {
        Inflater()
        {
            if (inflateInit(&z) != Z_OK) throw EReadError("zlib");
        }
        ~Inflater() { inflateEnd(&z); }
        Inflater(const Inflater&) = delete;
        Inflater& operator=(const Inflater&) = delete;
        z_stream z{};
    } z_;
    uint32_t total_ = 0;
    uint64_t consumed_ = 0;
    // Bytes of the current block not yet fetched from the source; those waiting in input_ are no
    // longer counted.
    uint64_t blockLeft_ = 0;
    bool streamEnded_ = false;
    std::vector<uint8_t> input_, piece_;
    // have_ bytes of piece_ are valid and used_ of them are handed out; when the two are equal,
    // Read asks for a refill.
    size_t have_ = 0, used_ = 0;
    int64_t pos_ = 0;
    // -1 until Measure has run; Size then falls back to the current position.
    int64_t size_ = -1;
};

// field includes the length byte, so a damaged length is cut to the field: 200 in a field of 33
// gives 32 characters.
std::string ShortStrAt(const uint8_t* p, size_t field)
{
    const size_t n = std::min<size_t>(p[0], field - 1);
    return std::string(reinterpret_cast<const char*>(p + 1), n);
}

// Each sample is a fixed record, a 44-byte wave header and its data, which is float before version
// 1.51 and 16-bit from then on.
void ReadSamples(TStream& s, TSamplerBank& bank, int32_t count, const std::string& v)
{
    const bool old = std::atof(v.c_str()) <= 1.03;
    const bool reals = v < "1.51";
    for (int32_t i = 0; i < count; ++i) {
        uint8_t r[kSampleRecordSize];
        s.RequireRemaining(kSampleRecordSize + 44);
        s.ReadBuffer(r, kSampleRecordSize);
        TSBSample* sample = bank.Samples.AddSample();
        TSBSampleHeader& h = sample->Header;
        h = {};
        h.LoopMode = r[0];
        h.LoopStart = LoadLE32(r + 4);
        h.LoopEnd = LoadLE32(r + 8);
        h.Length = LoadLE32(r + 12);
        h.RootKey = r[16];
        sample->SetName(ShortStrAt(r + 17, 33));
        h.Id = int16_t(LoadLE16(r + 82));
        h.Scale = RealAt(r + 88);
        h.LinkType = 1;
        if (reals) h.Scale = 0.0001f;
        // Versions up to 1.03 get the root key raised by 12, so 48 becomes 60, and the loop end
        // moved by one but kept inside the data: with Length 1000, a loop end of 999 becomes 1000
        // and then 999 again. An empty sample gets 0.
        if (old) {
            h.RootKey = uint8_t(h.RootKey + 12);
            h.LoopEnd += 1;
            if (h.LoopEnd >= h.Length) h.LoopEnd = h.Length == 0 ? 0 : h.Length - 1;
        }
        s.ReadBuffer(&sample->Wave.Header, sizeof sample->Wave.Header);
        // Checked before the allocation, so a damaged length cannot claim more memory than the
        // stream could fill.
        s.RequireRemaining(int64_t(h.Length) * (reals ? 4 : 2));
        sample->AllocData(h.Length);
        if (!reals) {
            s.ReadBuffer(sample->Values(), int64_t(h.Length) * 2);
            continue;
        }
        for (uint32_t k = 0; k < h.Length; ++k) {
            // 0.5 becomes 5000; 4.0 would be 40000 and is held at 32767.
            const double x = std::nearbyint(double(ReadFloat(s)) * 10000.0);
            sample->Values()[k] = int16_t(std::clamp(x, -32768.0, 32767.0));
        }
    }
    bank.Samples.SortByName();
}

void ReadInstruments(TStream& s, TSamplerBank& bank, int32_t count, const std::string& v)
{
    // The least an instrument can take is 56 bytes: a byte, the name, a flag, an empty block's
    // length and the zone count. A count the stream cannot hold is refused before any instrument
    // is made.
    constexpr int64_t kMinInstrument = 1 + 48 + 1 + 4 + 2;
    if (int64_t(count) * kMinInstrument > s.Remaining()) throw EReadError("instruments");
    for (int32_t i = 0; i < count; ++i) {
        ReadByte(s);
        uint8_t name[48];
        s.RequireRemaining(sizeof name);
        s.ReadBuffer(name, sizeof name);
        TSBInstrument* instrument = bank.Instruments.AddInstrument();
        instrument->Name = fnd::TrimBlanks(ShortStrAt(name, sizeof name));
        // A non-zero flag announces one more zone record, which is passed over.
        if (ReadByte(s) != 0) {
            s.RequireRemaining(kZoneRecordSize);
            s.Seek(kZoneRecordSize, soCurrent);
        }
        SkipBlock(s);
        const int16_t zones = ReadInt16(s);
        if (zones < 0 || int64_t(zones) * (kZoneRecordSize + 4) > s.Remaining()) throw EReadError("zones");
        for (int16_t k = 0; k < zones; ++k) {
            TSBInstrumentZone* z = instrument->AddZone();
            uint8_t r[kZoneRecordSize];
            s.ReadBuffer(r, kZoneRecordSize);
            z->Name = fnd::TrimBlanks(ShortStrAt(r + kZoneNameAt, kZoneNameField));
            FillZone(r, z->Params);
            ApplyVersionFixes(v, z->Params);
            SkipBlock(s);
            // The id is kept and written back, so the zone holds the stored id whatever SetSample
            // does to it.
            const int32_t id = z->Params.SampleId;
            z->SetSample(bank.Samples.FindById(id));
            z->Params.SampleId = id;
        }
    }
}

void ReadBody(TStream& s, TSamplerBank& bank, const std::string& v)
{
    const int64_t start = s.Position();
    char tags[8] = {};
    s.RequireRemaining(8);
    s.ReadBuffer(tags, 8);
    if (std::memcmp(tags, "BANK", 4) != 0 && std::memcmp(tags + 4, "KNAB", 4) != 0)
        throw BadHeader("Invalid header chunk in bank file");
    bank.SetModified(v < "1.51");
    bank.SetUntitled(false);
    // The tags are the first bytes of the header, which is now read again as a whole.
    s.SetPosition(start);
    uint8_t h[kHeaderSize];
    s.RequireRemaining(kHeaderSize);
    s.ReadBuffer(h, kHeaderSize);
    SkipBlock(s);
    bank.BankName = ShortStrAt(h + 12, 65);
    bank.Comment = ShortStrAt(h + 77, 65);
    bank.Author = ShortStrAt(h + 142, 65);
    // Fixed values, not the version read from the file.
    bank.Version[0] = 11;
    bank.Version[1] = 2;
    bank.LegacyLevel = 1;
    const int16_t samples = int16_t(LoadLE16(h + 208)), instruments = int16_t(LoadLE16(h + 216));
    if (samples < 0 || int64_t(samples) * (kSampleRecordSize + 44) > s.Remaining()) throw EReadError("samples");
    if (instruments < 0) throw EReadError("instruments");
    ReadSamples(s, bank, samples, v);
    ReadInstruments(s, bank, instruments, v);
    // Both closing steps work on what the two readers above have added, so they cannot move up.
    bank.Samples.ApplySampleLoopModes();
    bank.BuildPresetsFromInstruments();
    SkipBlock(s);
}

} // namespace

void SetLegacyBankBodyCap(int64_t cap) { gBodyCap = cap; }

bool ReadLegacyBank(TSamplerBank& bank, TStream& s)
{
    char magic[8] = {};
    // Nothing has been put in the bank yet, so this refusal does not reset it, unlike the handlers
    // below.
    if (s.Read(magic, 8) != 8 || std::memcmp(magic, "ZQRVSBNK", 8) != 0) {
        ShowInfoMessage("Invalid sampler bank found. Corrupt file.");
        return false;
    }
    try {
        char version[4] = {};
        s.RequireRemaining(4);
        s.ReadBuffer(version, 4);
        // The four characters have no terminator, so the length is passed.
        const std::string v(version, 4);
        if (v >= "1.51") {
            ReadBody(s, bank, v);
        } else {
            // Version 1.50 holds a chain of compressed blocks, earlier ones a single zlib stream.
            TInflatedBody body(s, v >= "1.50");
            body.Measure(gBodyCap);
            ReadBody(body, bank, v);
        }
    } catch (const EStreamError& e) {
        bank.Reset();
        ShowErrorMessage(std::string("The sound bank is damaged and was not loaded (") + e.what() + ").");
        return false;
    } catch (const BadHeader& e) {
        bank.Reset();
        ShowInfoMessage(e.what());
        return false;
    }
    return true;
}
