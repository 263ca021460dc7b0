/*
 * Packs wave structures to and from little-endian bytes and converts audio between bit depths,
 * channel counts and sample rates. ConvertWaveFile drives the file conversion through BitsPass,
 * ChannelsPass and RatePass, in that order, skipping those the formats don't call for. The passes
 * share a ConvertJob holding the open input and output, and hand their blocks to
 * ConvertSampleBits, MonoToStereo, DownmixToMono or ResampleBlock. After a pass its output becomes
 * the next pass's input under an intermediate name. ResampleBlock carries TResampleState from call
 * to call, so blocks of one stream must reach it in order.
 */
#include "foundation/wave_format.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>

#include "foundation/conversions.h"
#include "foundation/file_utils.h"
#include "foundation/stream_helpers.h"
#include "foundation/streams.h"
#include "foundation/unique_file.h"
#include "platform/user_interface.h"

namespace {

constexpr double kInv31 = 1.0 / 2147483648.0;

// Limits before rounding, so the rounded value fits int32_t as long as lo and hi do.
int32_t ClipRound(double x, double lo, double hi)
{
    if (!(x >= lo)) // NaN lands on the low end
        x = lo;
    if (x > hi) x = hi;
    return RoundD(x);
}
int32_t Clip(int32_t v, int32_t lo, int32_t hi) { return std::clamp(v, lo, hi); }

int16_t GetS16(const uint8_t* p) { return int16_t(LoadLE16(p)); }
int32_t GetS32(const uint8_t* p) { return int32_t(LoadLE32(p)); }
float GetF32(const uint8_t* p)
{
    // Copied with memcpy because p may sit at any byte offset, where reading through a float
    // pointer would break alignment and aliasing rules.
    float f;
    std::memcpy(&f, p, 4);
    return f;
}
void PutF32(uint8_t* p, float f) { std::memcpy(p, &f, 4); }

enum class Kind { U8, S16, S24, S32, F32, None };

// The tag matters at 32 bits alone. floatUnlessPcm settles tags that are neither PCM nor IEEE
// float: with true they count as F32, with false as S32. A depth outside the four cases, 64 bits
// included, gives None.
Kind KindOf(uint16_t bits, uint16_t tag, bool floatUnlessPcm)
{
    switch (bits) {
    case 8:
        return Kind::U8;
    case 16:
        return Kind::S16;
    case 24:
        return Kind::S24;
    case 32:
        if (floatUnlessPcm) return tag == WAVE_FORMAT_PCM ? Kind::S32 : Kind::F32;
        return tag == WAVE_FORMAT_IEEE_FLOAT ? Kind::F32 : Kind::S32;
    default:
        return Kind::None;
    }
}

// None has size 0, so callers must rule it out before dividing by the result.
int BytesOf(Kind k)
{
    switch (k) {
    case Kind::U8:
        return 1;
    case Kind::S16:
        return 2;
    case Kind::S24:
        return 3;
    case Kind::S32:
    case Kind::F32:
        return 4;
    default:
        return 0;
    }
}

// One sample from one depth to another; from != to (equal depths are copied by the caller).
void ConvertOne(const uint8_t* s, uint8_t* d, Kind from, Kind to)
{
    switch (from) {
    case Kind::U8: {
        // 8-bit samples are unsigned with silence at 128. Byte 192 gives b = 64, which becomes 64
        // * 256 = 16384 in 16 bits and 64 * 16777216 = 1073741824 in 32 bits. The float factor is
        // 1/127, so byte 255 becomes 1.0.
        const int32_t b = int32_t(s[0]) - 128;
        if (to == Kind::S16)
            StoreLE16(d, uint16_t(int16_t(b * 256)));
        else if (to == Kind::S24)
            Write24BitSample(d, FloatTo24Bit(float(b) / 128.0f));
        else if (to == Kind::S32)
            StoreLE32(d, uint32_t(b * 16777216));
        else if (to == Kind::F32)
            PutF32(d, float(b * 0.007874015718698502));
        break;
    }
    case Kind::S16: {
        const int32_t v = GetS16(s);
        // The division truncates toward zero, so -255 to 255 become the silence value 128, while
        // -32768 and 32767 land on 0 and 255 and need no clipping.
        if (to == Kind::U8)
            d[0] = uint8_t(v / 256 + 128);
        else if (to == Kind::S24)
            Write24BitSample(d, FloatTo24Bit(float(v) / 32768.0f));
        else if (to == Kind::S32)
            StoreLE32(d, uint32_t(FloatTo32Bit(float(v) / 32768.0f)));
        else if (to == Kind::F32)
            PutF32(d, float(v) * 3.0517578125e-05f);
        break;
    }
    case Kind::S24:
    case Kind::S32: {
        // Both go through a float in [-1, 1), which holds every 24-bit value exactly.
        const float v = from == Kind::S24 ? Read24BitSample(s) : float(GetS32(s) * kInv31);
        // The clip matters at the top: 24-bit 8388607 times 128 is about 127.99998, which rounds
        // to 128, and 128 + 128 would wrap to 0 in a byte. The 16-bit branch needs it for the same
        // reason.
        if (to == Kind::U8)
            d[0] = uint8_t(Clip(RoundF(v * 128.0f), -128, 127) + 128);
        else if (to == Kind::S16)
            StoreLE16(d, uint16_t(int16_t(Clip(RoundF(v * 32768.0f), -32768, 32767))));
        else if (to == Kind::S24)
            Write24BitSample(d, FloatTo24Bit(v));
        else if (to == Kind::S32)
            StoreLE32(d, uint32_t(FloatTo32Bit(v)));
        else if (to == Kind::F32)
            PutF32(d, v);
        break;
    }
    case Kind::F32: {
        // Clipped before rounding: float data may lie far outside [-1, 1] or be NaN.
        const float f = GetF32(s);
        if (to == Kind::U8)
            d[0] = uint8_t(ClipRound(f * 128.0f + 128.0f, 0, 255));
        else if (to == Kind::S16)
            StoreLE16(d, uint16_t(int16_t(ClipRound(f * 32768.0f, -32768, 32767))));
        else if (to == Kind::S24)
            Write24BitSample(d, FloatTo24Bit(f));
        else if (to == Kind::S32)
            StoreLE32(d, uint32_t(FloatTo32Bit(f)));
        break;
    }
    default:
        break;
    }
}

// Sample values as the resampler sees them.
double LoadSample(const uint8_t* p, Kind k)
{
    switch (k) {
    case Kind::U8:
        return double(p[0]) - 128.0;
    case Kind::S16:
        return GetS16(p);
    case Kind::S24:
        return Read24BitSample(p);
    case Kind::S32:
        return GetS32(p) * kInv31;
    case Kind::F32:
        return GetF32(p);
    default:
        return 0.0;
    }
}

// Takes values in the scale LoadSample uses for the same kind. Interpolation can overshoot its
// input, so the integer kinds are limited on the way out; F32 is stored unclipped.
void StoreSample(uint8_t* p, Kind k, double v)
{
    switch (k) {
    case Kind::U8:
        p[0] = uint8_t(ClipRound(v + 128.0, 0, 255));
        break;
    case Kind::S16:
        StoreLE16(p, uint16_t(int16_t(ClipRound(v, -32768, 32767))));
        break;
    case Kind::S24:
        Write24BitSample(p, FloatTo24Bit(float(v)));
        break;
    case Kind::S32:
        StoreLE32(p, uint32_t(DoubleTo32Bit(v)));
        break;
    case Kind::F32:
        PutF32(p, float(v));
        break;
    default:
        break;
    }
}

} // namespace

// Writes the fields at their packed offsets, so neither struct padding nor the host's byte order
// reaches the file.
void EncodeWaveFormat(const TWaveFormatEx& f, uint8_t out[kWaveFormatExBytes])
{
    StoreLE16(out, f.wFormatTag);
    StoreLE16(out + 2, f.nChannels);
    StoreLE32(out + 4, f.nSamplesPerSec);
    StoreLE32(out + 8, f.nAvgBytesPerSec);
    StoreLE16(out + 12, f.nBlockAlign);
    StoreLE16(out + 14, f.wBitsPerSample);
    StoreLE16(out + 16, f.cbSize);
}

TWaveFormatEx DecodeWaveFormat(const uint8_t* bytes, size_t n)
{
    // Zero-filled so that a short chunk still decodes: with n = 16 there are no bytes for cbSize
    // and it reads as 0. Bytes beyond kWaveFormatExBytes are ignored.
    uint8_t b[kWaveFormatExBytes] = {};
    std::memcpy(b, bytes, std::min(n, kWaveFormatExBytes));
    TWaveFormatEx f;
    f.wFormatTag = LoadLE16(b);
    f.nChannels = LoadLE16(b + 2);
    f.nSamplesPerSec = LoadLE32(b + 4);
    f.nAvgBytesPerSec = LoadLE32(b + 8);
    f.nBlockAlign = LoadLE16(b + 12);
    f.wBitsPerSample = LoadLE16(b + 14);
    f.cbSize = LoadLE16(b + 16);
    return f;
}

void EncodeSampleInfo(const TSampleInfo& i, uint8_t out[kSampleInfoBytes])
{
    // The order of this table is the byte layout, and DecodeSampleInfo lists the same order; the
    // two must change together.
    const int32_t v[9] = {i.Manufacturer, i.Product,     i.SamplePeriod, i.MIDIUnityNote, i.MIDIPitchFraction,
                          i.SMPTEFormat,  i.SMPTEOffset, i.SampleLoops,  i.SamplerData};
    for (int k = 0; k < 9; ++k)
        StoreLE32(out + 4 * k, uint32_t(v[k]));
}

TSampleInfo DecodeSampleInfo(const uint8_t in[kSampleInfoBytes])
{
    TSampleInfo i;
    int32_t* v[9] = {&i.Manufacturer, &i.Product,     &i.SamplePeriod, &i.MIDIUnityNote, &i.MIDIPitchFraction,
                     &i.SMPTEFormat,  &i.SMPTEOffset, &i.SampleLoops,  &i.SamplerData};
    for (int k = 0; k < 9; ++k)
        *v[k] = GetS32(in + 4 * k);
    return i;
}

void EncodeSampleLoop(const TSampleLoop& l, uint8_t out[kSampleLoopBytes])
{
    const uint32_t v[6] = {l.Identifier, l.Type, l.Start, l.End, l.Fraction, l.PlayCount};
    for (int k = 0; k < 6; ++k)
        StoreLE32(out + 4 * k, v[k]);
}

TSampleLoop DecodeSampleLoop(const uint8_t in[kSampleLoopBytes])
{
    TSampleLoop l;
    uint32_t* v[6] = {&l.Identifier, &l.Type, &l.Start, &l.End, &l.Fraction, &l.PlayCount};
    for (int k = 0; k < 6; ++k)
        *v[k] = LoadLE32(in + 4 * k);
    return l;
}

void ReadSampleLoops(TStream& s, int64_t roomBytes, TSampleInfo& info, std::vector<TSampleLoop>& loops)
{
    // The count comes from the file, so it is limited to the whole loops that fit in roomBytes,
    // and a negative count or room gives 0. At 24 bytes a loop, a count of 1000 with 50 bytes of
    // room becomes 2.
    const int64_t count =
        std::clamp<int64_t>(info.SampleLoops, 0, std::max<int64_t>(roomBytes, 0) / int64_t(kSampleLoopBytes));
    loops.clear();
    for (int64_t i = 0; i < count; ++i) {
        uint8_t l[kSampleLoopBytes];
        s.ReadBuffer(l, kSampleLoopBytes);
        loops.push_back(DecodeSampleLoop(l));
    }
    // Keeps the count equal to loops.size() when the stored one was cut.
    info.SampleLoops = int32_t(count);
}

int32_t MakeWaveFormatEx(uint16_t tag, uint16_t channels, uint32_t rate, TWaveFormatEx& fmt, uint16_t bits)
{
    // A float tag is kept for 32 and 64 bits alone, so a caller may pass a float destination's tag
    // together with 16 or 24 bits and get PCM.
    if (tag == WAVE_FORMAT_IEEE_FLOAT && bits != 32 && bits != 64) tag = WAVE_FORMAT_PCM;
    fmt.wFormatTag = tag;
    fmt.nChannels = channels;
    fmt.nSamplesPerSec = rate;
    // Bytes for one frame across the channels, also the return value: 2 channels at 24 bits give
    // 6, and at 44100 frames a second nAvgBytesPerSec is 264600.
    fmt.nBlockAlign = uint16_t(channels * bits / 8);
    fmt.nAvgBytesPerSec = rate * fmt.nBlockAlign;
    fmt.wBitsPerSample = bits;
    fmt.cbSize = 0;
    return fmt.nBlockAlign;
}

int32_t MakePCMWaveFormat(uint16_t channels, uint32_t rate, uint16_t bits, TWaveFormatEx& fmt)
{
    return MakeWaveFormatEx(WAVE_FORMAT_PCM, channels, rate, fmt, bits);
}

int32_t MakeFloatWaveFormat(uint16_t channels, uint32_t rate, TWaveFormatEx& fmt)
{
    return MakeWaveFormatEx(WAVE_FORMAT_IEEE_FLOAT, channels, rate, fmt, 32);
}

void CopyWaveFormat(const TWaveFormatEx& src, TWaveFormatEx& dst)
{
    dst = src;
    // The copy carries no extra format bytes after the structure, so it must not announce them.
    dst.cbSize = 0;
}

bool SameWaveFormat(const TWaveFormatEx& a, const TWaveFormatEx& b)
{
    // nBlockAlign and nAvgBytesPerSec follow from the compared fields, and cbSize does not affect
    // how samples are laid out, so they are left out.
    return a.wFormatTag == b.wFormatTag && a.nChannels == b.nChannels && a.nSamplesPerSec == b.nSamplesPerSec &&
           a.wBitsPerSample == b.wBitsPerSample;
}

TWaveHeader WaveHeaderFor(const TWaveFormatEx& fmt, uint32_t dataSize)
{
    TWaveHeader h{};
    std::memcpy(h.data(), "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 44 + dataSize - 8. A dataSize above
    // UINT32_MAX - 36 would wrap here, so callers have to cap it.
    StoreLE32(h.data() + 4, dataSize + 36);
    std::memcpy(h.data() + 8, "WAVEfmt ", 8);
    StoreLE32(h.data() + 16, 16);
    uint8_t f[kWaveFormatExBytes];
    EncodeWaveFormat(fmt, f);
    // The plain fmt chunk is 16 bytes long, so cbSize is left off.
    std::memcpy(h.data() + 20, f, 16);
    std::memcpy(h.data() + 36, "data", 4);
    StoreLE32(h.data() + 40, dataSize);
    return h;
}

void MakeWaveHeader(const TWaveFormatEx& fmt, TWaveHeader& header)
{
    header = WaveHeaderFor(fmt, 0);
    // WaveHeaderFor put 36 here for empty data; this header has zero in both size fields instead.
    StoreLE32(header.data() + 4, 0);
}

// Never returns 0, so callers can divide by it: depths not listed, 32 among them, count as 4
// bytes. BytesOf differs there, giving 0 for an unknown kind.
int32_t BytesPerSample(uint8_t bits)
{
    switch (bits) {
    case 8:
        return 1;
    case 16:
        return 2;
    case 24:
        return 3;
    case 64:
        return 8;
    default:
        return 4;
    }
}

void FormatWaveFormatText(const TWaveFormatEx& fmt, std::string& text)
{
    text = std::to_string(fmt.wBitsPerSample) + " bit " + (fmt.nChannels == 1 ? "mono" : "stereo") + " @ " +
           std::to_string(fmt.nSamplesPerSec) + " hz";
}

std::string WaveFormatText(const TWaveFormatEx& fmt)
{
    std::string text;
    FormatWaveFormatText(fmt, text);
    return text;
}

void FillSampleRateList(std::vector<std::string>& list)
{
    static constexpr const char* kRates[] = {"11025", "16000", "22050",  "32000",  "32075", "34000",
                                             "38000", "44000", "44100",  "48000",  "66150", "64000",
                                             "88200", "96000", "132300", "176400", "192000"};
    list.assign(std::begin(kRates), std::end(kRates));
}

void InitSampleInfoRecord(TSampleInfo& info)
{
    info = TSampleInfo{};
    // Note 60 is middle C in MIDI.
    info.MIDIUnityNote = 60;
    info.SamplerData = 36;
}

void FillInt32(int32_t* buffer, int32_t count, int32_t value)
{
    if (count > 0) std::fill_n(buffer, count, value);
}

// size counts the samples of the channels together. Four buffers of 4410 at 44100 Hz stereo: perMs
// is 88.2, one buffer lasts 50 ms, and the result is 200. rate must not be 0.
int32_t BuffersToMs(int32_t count, int32_t size, int32_t rate, int32_t channels)
{
    if (channels == 0) channels = 1;
    const float perMs = float(rate) / 1000.0f * float(channels);
    return RoundF(float(size) / perMs * float(count));
}

int32_t ScaledLength(int32_t min, float scale, float length)
{
    float e = scale * length;
    // Lengths under min are raised to min, but a scale below 0.01 fades the result toward 0
    // instead. With min = 3 and length = 100, scale 0.005 gives 0.5, which is too short, so it
    // becomes 0.5 * 4 = 2.
    if (e < float(min)) e = scale < 0.01f ? scale / 0.01f * float(min + 1) : float(min);
    return RoundF(e);
}

// 1.0 scales to 8388608, one more than 24 bits hold, and is limited to 8388607.
int32_t FloatTo24Bit(float x) { return ClipRound(double(x) * 8388608.0, -8388608.0, 8388607.0); }
int32_t FloatTo32Bit(float x) { return DoubleTo32Bit(double(x)); }
int32_t DoubleTo32Bit(double x)
{
    double v = x * 2147483648.0;
    // Written as a negated comparison so that NaN also takes this branch. The limits are doubles
    // because a float cannot represent 2147483647.
    if (!(v >= -2147483648.0)) return INT32_MIN;
    if (v > 2147483647.0) v = 2147483647.0;
    return RoundD(v);
}
int32_t FloatToAsio18(float x) { return ClipRound(double(x) * 262143.0, -262143.0, 262142.0); }
int32_t FloatToAsio20(float x) { return ClipRound(double(x) * 524287.0, -524287.0, 524286.0); }

float Read24BitSample(const uint8_t* b)
{
    // The three bytes go to the top of the word so that shifting back down extends the sign: FF FF
    // FF becomes 0xFFFFFF00 and then -1.
    const int32_t v = int32_t(uint32_t(b[0]) << 8 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 24) >> 8;
    return float(v) / 8388608.0f;
}

// Stores the low 24 bits, so v must already be in range: 8388608 would read back as -8388608.
void Write24BitSample(uint8_t* b, int32_t v)
{
    b[0] = uint8_t(v);
    b[1] = uint8_t(v >> 8);
    b[2] = uint8_t(v >> 16);
}

// Returns the number of bytes written to dst, or 0 for an unsupported depth or an empty source. A
// trailing partial sample is dropped. When samples grow, dst must not overlap src, since writing
// one sample would destroy others not yet read.
int32_t ConvertSampleBits(const void* src, void* dst, const TWaveFormatEx& srcFmt, int32_t srcBytes,
                          const TWaveFormatEx& dstFmt)
{
    const Kind from = KindOf(srcFmt.wBitsPerSample, srcFmt.wFormatTag, false);
    // A 32-bit destination counts as float unless tagged PCM, whereas a 32-bit source counts as
    // integer unless tagged float.
    const Kind to = KindOf(dstFmt.wBitsPerSample, dstFmt.wFormatTag, true);
    if (from == Kind::None || to == Kind::None || srcBytes <= 0) return 0;
    const int sb = BytesOf(from), db = BytesOf(to);
    const int32_t n = srcBytes / sb;
    const auto* s = static_cast<const uint8_t*>(src);
    auto* d = static_cast<uint8_t*>(dst);
    if (from == to) {
        // memmove, so equal kinds may be copied within one buffer.
        std::memmove(d, s, size_t(n) * sb);
        return n * db;
    }
    for (int32_t i = 0; i < n; ++i)
        ConvertOne(s + size_t(i) * sb, d + size_t(i) * db, from, to);
    return n * db;
}

// Doubles the samples in work first, because expanding forward inside buffer would overwrite
// samples still to be read: a b c becomes a a b b c c. Both buffers need room for twice the input.
bool MonoToStereo(uint8_t* buffer, uint8_t* work, uint16_t bits, int32_t bytes, uint16_t tag)
{
    const int sb = BytesPerSample(uint8_t(bits));
    const int32_t n = bytes / sb;
    for (int32_t i = 0; i < n; ++i) {
        std::memcpy(work + size_t(2 * i) * sb, buffer + size_t(i) * sb, sb);
        std::memcpy(work + size_t(2 * i + 1) * sb, buffer + size_t(i) * sb, sb);
    }
    std::memcpy(buffer, work, size_t(2 * n) * sb);
    return true;
}

int32_t DownmixToMono(uint8_t* buffer, uint16_t bits, uint16_t tag, int32_t stereoBytes)
{
    const Kind k = KindOf(bits, tag, false);
    const int sb = BytesOf(k);
    if (sb == 0) return 1;
    const int32_t pairs = stereoBytes / (2 * sb);
    // Works in place: output i never lies beyond its pair at 2i and 2i + 1, and both values are
    // read before the store, so no unread sample is lost.
    for (int32_t i = 0; i < pairs; ++i) {
        const uint8_t* l = buffer + size_t(2 * i) * sb;
        const uint8_t* r = l + sb;
        uint8_t* d = buffer + size_t(i) * sb;
        switch (k) {
        case Kind::U8:
            // Both bytes carry the same offset of 128, so their plain average keeps it: 128 and
            // 128 give 128.
            d[0] = uint8_t((int32_t(l[0]) + r[0]) / 2);
            break;
        case Kind::S16:
            StoreLE16(d, uint16_t(int16_t(RoundF(0.5f * float(GetS16(l) + GetS16(r))))));
            break;
        case Kind::S24:
            Write24BitSample(d, FloatTo24Bit((Read24BitSample(l) + Read24BitSample(r)) * 0.5f));
            break;
        case Kind::S32:
            StoreLE32(d, uint32_t(FloatTo32Bit(float(0.5 * (GetS32(l) * kInv31 + GetS32(r) * kInv31)))));
            break;
        case Kind::F32:
            PutF32(d, (GetF32(l) + GetF32(r)) * 0.5f);
            break;
        default:
            break;
        }
    }
    return 1;
}

// A fifth-degree curve between y0 at x = 0 and y1 at x = 1, with the other points shaping it. At x
// = 1 the weights in c1 to c5 add up to 24 for y1, -24 for y0 and 0 for the rest; the factor of
// about 1/24 then leaves y1, so neighbouring segments meet.
double Interpolate6Point(double x, double ym2, double ym1, double y0, double y1, double y2, double y3)
{
    const double c1 = 16.0 * (y1 - ym1) + 2.0 * (ym2 - y2);
    const double c2 = 16.0 * (y1 + ym1) - ym2 - 30.0 * y0 - y2;
    const double c3 = 66.0 * y1 - 70.0 * y0 - 33.0 * y2 + 39.0 * ym1 + 7.0 * y3 - 9.0 * ym2;
    const double c4 = 126.0 * y0 - 124.0 * y1 + 61.0 * y2 - 64.0 * ym1 - 12.0 * y3 + 13.0 * ym2;
    const double c5 = 50.0 * (y1 - y0) + 25.0 * (ym1 - y2) + 5.0 * (y3 - ym2);
    return y0 + x * 0.04166666666 * (c1 + x * (c2 + x * (c3 + x * (c4 + x * c5))));
}

// Replaces the first outBytes of buffer with resampled audio. dstFmt also gives the depth and
// channel count of the input, so those conversions must already be done. blockBytes is the part to
// consume; buffer should hold at least three more frames behind it, because interpolation looks
// that far ahead. A format it cannot handle leaves outBytes at 0.
void ResampleBlock(std::vector<uint8_t>& buffer, std::vector<uint8_t>& work, uint32_t srcRate, int32_t& outBytes,
                   TResampleState& state, int32_t blockBytes, const TWaveFormatEx& dstFmt)
{
    outBytes = 0;
    const Kind k = KindOf(dstFmt.wBitsPerSample, dstFmt.wFormatTag, true);
    const int channels = dstFmt.nChannels;
    const int sb = BytesOf(k);
    if (k == Kind::None || (channels != 1 && channels != 2) || srcRate == 0 || dstFmt.nSamplesPerSec == 0) return;
    const int frameBytes = sb * channels;
    const int64_t frames = blockBytes / frameBytes;
    const int64_t available = int64_t(buffer.size()) / frameBytes;
    const double step = double(srcRate) / double(dstFmt.nSamplesPerSec);
    // Room for rounding up plus one spare frame. From 44100 to 48000 Hz step is 0.91875, so 1000
    // frames give at most 1089 outputs and maxOut is 1090.
    const int64_t maxOut = int64_t(double(frames) / step) + 2;
    work.resize(size_t(maxOut) * frameBytes);

    auto sample = [&](int64_t g, int c) -> double {
        // Position is not negative, so g is at least -2 here: -2 reads Prev[c][0] and -1 reads
        // Prev[c][1], the frame just before the block.
        if (g < 0) return state.Prev[c][g + 2];
        // Beyond the buffered frames the signal counts as silence. The limit is available and not
        // frames, so look-ahead frames after the block are used.
        if (g >= available) return 0.0;
        return LoadSample(buffer.data() + size_t(g) * frameBytes + size_t(c) * sb, k);
    };

    int64_t written = 0;
    double p = state.Position;
    while (p < double(frames) && written < maxOut) {
        const int64_t g = int64_t(std::floor(p));
        const double x = p - double(g);
        for (int c = 0; c < channels; ++c) {
            const double v = Interpolate6Point(x, sample(g - 2, c), sample(g - 1, c), sample(g, c), sample(g + 1, c),
                                               sample(g + 2, c), sample(g + 3, c));
            StoreSample(work.data() + size_t(written) * frameBytes + size_t(c) * sb, k, v);
        }
        ++written;
        p += step;
    }
    // The two frames before the next block are this block's last two.
    double prev[2][2];
    // Must run before the output overwrites buffer below. For a one-frame block, sample(-1) passes
    // on the newer of the two old frames from state.Prev.
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < 2; ++i)
            prev[c][i] = sample(frames - 2 + i, c);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < 2; ++i)
            state.Prev[c][i] = prev[c][i];
    // Where the next output falls, counted from the start of the next block. With 1000 frames and
    // step 0.91875, starting at 0, p ends at 1000.51875 and leaves 0.51875. Dropping it would
    // cause a jump at each block boundary.
    state.Position = p - double(frames);
    outBytes = int32_t(written * frameBytes);
    // buffer grows but never shrinks, so outBytes and not size() tells how much of it is output.
    if (buffer.size() < size_t(outBytes)) buffer.resize(size_t(outBytes));
    std::memcpy(buffer.data(), work.data(), size_t(outBytes));
}

// Leaves the stream just behind the header. That serves both to reserve the space before data is
// written and to fill in the size afterwards.
bool WriteWaveHeader(TStream& stream, const TWaveFormatEx& fmt, uint32_t dataSize)
{
    const TWaveHeader h = WaveHeaderFor(fmt, dataSize);
    stream.Seek(0, soBeginning);
    return stream.Write(h.data(), int64_t(h.size())) == int64_t(h.size());
}

namespace {

enum class PassResult { Done, Stopped };

int32_t Percent(int64_t part, int64_t whole)
{
    // An empty source counts as finished, which also avoids dividing by zero.
    return whole > 0 ? RoundF(float(double(part) / double(whole) * 100.0)) : 100;
}

// One conversion pass reads the current source from its data start and writes the destination.
struct ConvertJob {
    std::unique_ptr<TFileStream> in;
    std::unique_ptr<TFileStream> out;
    // Bytes of audio in the current source; after a pass it becomes the number of bytes that pass
    // wrote.
    int64_t dataSize = 0;
    int64_t dataStart = 0; // of the current source

    void Progress(int64_t done) const
    {
        plat::CurrentUserInterface().Progress(Percent(done, dataSize), "Converting...");
    }
    // Reads up to n bytes of the remaining data.
    int64_t ReadData(uint8_t* buf, int64_t n, int64_t& done) const
    {
        // Stops at the end of the audio, so chunks behind it are not converted as samples.
        n = std::min(n, dataSize - done);
        if (n <= 0) return 0;
        return in->Read(buf, n);
    }
};

PassResult BitsPass(ConvertJob& job, const TWaveFormatEx& from, const TWaveFormatEx& to, int64_t& written)
{
    const int32_t sb = BytesPerSample(uint8_t(from.wBitsPerSample));
    const int32_t db = BytesPerSample(uint8_t(to.wBitsPerSample));
    constexpr int32_t kSamples = 2048;
    // src holds a whole number of samples, so a full read does not split one across two rounds.
    std::vector<uint8_t> src(size_t(kSamples) * sb), dst(size_t(kSamples) * std::max(db, 4));
    int64_t done = 0;
    written = 0;
    for (;;) {
        const int64_t got = job.ReadData(src.data(), int64_t(src.size()), done);
        if (got <= 0) break;
        done += got;
        const int32_t n = ConvertSampleBits(src.data(), dst.data(), from, int32_t(got), to);
        if (job.out->Write(dst.data(), n) != n) {
            ShowErrorMessage("Error converting bits . Disk full?");
            return PassResult::Stopped;
        }
        written += n;
        job.Progress(done);
    }
    return PassResult::Done;
}

PassResult ChannelsPass(ConvertJob& job, const TWaveFormatEx& fmt, uint16_t toChannels, int64_t& written)
{
    const int32_t sb = BytesPerSample(uint8_t(fmt.wBitsPerSample));
    constexpr int32_t kSamples = 3000;
    // Twice the samples read per round, since going to stereo doubles them inside buf.
    std::vector<uint8_t> buf(size_t(2 * kSamples) * sb), work(size_t(2 * kSamples) * sb);
    int64_t done = 0;
    written = 0;
    for (;;) {
        // 3000 is even, so a full read of stereo data ends on a whole pair.
        const int64_t got = job.ReadData(buf.data(), int64_t(kSamples) * sb, done);
        if (got <= 0) break;
        done += got;
        int64_t n;
        if (toChannels == 2) {
            MonoToStereo(buf.data(), work.data(), fmt.wBitsPerSample, int32_t(got), fmt.wFormatTag);
            n = (got / sb) * sb * 2;
        } else {
            DownmixToMono(buf.data(), fmt.wBitsPerSample, fmt.wFormatTag, int32_t(got));
            n = (got / (2 * sb)) * sb;
        }
        if (job.out->Write(buf.data(), n) != n) {
            ShowErrorMessage("Error converting channels . Disk full ?");
            return PassResult::Stopped;
        }
        written += n;
        job.Progress(done);
    }
    return PassResult::Done;
}

PassResult RatePass(ConvertJob& job, uint32_t fromRate, const TWaveFormatEx& to, int64_t& written)
{
    plat::CurrentUserInterface().Progress(0, "Resampling audio - pass 1");
    const int32_t frameBytes = to.nBlockAlign;
    if (frameBytes <= 0) return PassResult::Stopped;
    // Frames read beyond the consumed part, covering the three that interpolation needs ahead.
    constexpr int32_t kOverlap = 4;
    // Bytes per read, a whole number of mono or stereo frames: 12288 / 6 = 2048 for 24-bit stereo
    // and 6000 / 8 = 750 for 32-bit stereo.
    const int32_t block = to.wBitsPerSample == 24 ? 12288 : 6000;
    std::vector<uint8_t> buf, work;
    TResampleState state;
    int64_t pos = 0;
    written = 0;
    while (pos < job.dataSize) {
        const int64_t rest = job.dataSize - pos;
        const bool last = rest <= block;
        const int64_t want = last ? rest : block;
        // Clears the previous round's output, so that the last block, which has no following data,
        // interpolates into silence.
        buf.assign(std::max<size_t>(buf.size(), size_t(block + kOverlap * frameBytes)), 0);
        // Goes back over the overlap, which the previous round read as look-ahead but did not
        // consume.
        job.in->Seek(job.dataStart + pos, soBeginning);
        if (job.in->Read(buf.data(), want) != want) return PassResult::Stopped;
        // 16-bit stereo consumes 6000 - 4 * 4 = 5984 bytes, or 1496 frames, and the next round
        // starts there. The last block has nothing to hold back.
        const int64_t consumed = last ? want : want - int64_t(kOverlap) * frameBytes;
        int32_t outBytes = 0;
        ResampleBlock(buf, work, fromRate, outBytes, state, int32_t(consumed), to);
        if (outBytes > 0 && job.out->Write(buf.data(), outBytes) <= 0) return PassResult::Stopped;
        written += outBytes;
        pos += consumed;
        plat::CurrentUserInterface().Progress(Percent(pos, job.dataSize), "Resampling audio - pass 1");
    }
    return PassResult::Done;
}

// Copies a whole file; the source stays where it is.
bool CopyWholeFile(const std::string& from, const std::string& to)
{
    std::error_code ec;
    return std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec) && !ec;
}

} // namespace

// srcFile is opened for reading and kept; it must not be the same file as dstFile, which is
// created before any audio is read. The result is true when the needed passes finished and the
// last file was put in place. After a stop dstFile can still hold the source or the last finished
// stage, though the result is false.
bool ConvertWaveFile(const std::string& srcFile, const std::string& dstFile, int64_t dataStart, int64_t dataEnd,
                     const TWaveFormatEx& srcFmt, const TWaveFormatEx& dstFmt, bool keepHeader, bool noHeader)
{
    ConvertJob job;
    std::string current = srcFile;
    // Intermediate files go next to the destination.
    std::string folder = fnd::ExtractFilePath(dstFile);
    if (folder.empty()) folder = "./";
    // Start of the audio in the files written here; the source's own start comes from dataStart.
    const int64_t dataOffset = noHeader ? 0 : int64_t(kWaveHeaderBytes);
    try {
        job.in = std::make_unique<TFileStream>(srcFile, fmOpenRead);
        dataStart = std::clamp<int64_t>(dataStart, 0, job.in->Size());
        // dataEnd is exclusive and cut to the file: start 44 and end 5000 in a file of 4044 bytes
        // give 4000. An end before the start gives 0.
        job.dataSize = std::clamp<int64_t>(dataEnd - dataStart, 0, job.in->Size() - dataStart);
        job.in->Seek(dataStart, soBeginning);
        job.dataStart = dataStart;
        job.out = std::make_unique<TFileStream>(dstFile, fmCreate);
        // Reserves the header's space; the real size is filled in once the pass has finished.
        if (!noHeader) WriteWaveHeader(*job.out, dstFmt, 0);
    } catch (const EStreamError&) {
        return false;
    }

    TWaveFormatEx cur = srcFmt;
    bool stopped = false;
    struct Pass {
        const char* caption;
        const char* task;
        int kind;
    };
    static constexpr Pass kPasses[] = {
        {"Converting Bits", "Converting", 0}, {"", "Converting Channels", 1}, {"", "Converting Samplerate", 2}};
    for (const Pass& pass : kPasses) {
        plat::ProgressStep step(0, pass.caption, pass.task, "", 250);
        TWaveFormatEx next = cur;
        bool needed = false;
        if (pass.kind == 0) {
            // A 32-bit integer/float change is a conversion too, though the depth stays.
            needed = cur.wBitsPerSample != dstFmt.wBitsPerSample ||
                     (cur.wBitsPerSample == 32 &&
                      (cur.wFormatTag == WAVE_FORMAT_PCM) != (dstFmt.wFormatTag == WAVE_FORMAT_PCM));
            MakeWaveFormatEx(dstFmt.wFormatTag, cur.nChannels, cur.nSamplesPerSec, next, dstFmt.wBitsPerSample);
        } else if (pass.kind == 1) {
            needed = cur.nChannels != dstFmt.nChannels;
            MakeWaveFormatEx(cur.wFormatTag, dstFmt.nChannels, cur.nSamplesPerSec, next, cur.wBitsPerSample);
        } else {
            needed = cur.nSamplesPerSec != dstFmt.nSamplesPerSec;
            MakeWaveFormatEx(cur.wFormatTag, cur.nChannels, dstFmt.nSamplesPerSec, next, cur.wBitsPerSample);
        }
        // A skipped pass leaves cur alone, so the next one still starts from the format the data
        // really has. After a stop the remaining passes just go through their progress steps.
        if (stopped || !needed) continue;
        int64_t written = 0;
        PassResult r = PassResult::Stopped;
        try {
            if (pass.kind == 0)
                r = BitsPass(job, cur, next, written);
            else if (pass.kind == 1)
                r = (cur.nChannels == 1 || cur.nChannels == 2) && (next.nChannels == 1 || next.nChannels == 2)
                        ? ChannelsPass(job, cur, next.nChannels, written)
                        : PassResult::Stopped;
            else
                r = RatePass(job, cur.nSamplesPerSec, next, written);
        } catch (const EStreamError&) {
            r = PassResult::Stopped;
        }
        if (r == PassResult::Stopped) {
            stopped = true;
            continue;
        }
        cur = next;
        job.dataSize = written;
        try {
            // Capped so that adding 36 for the RIFF size cannot wrap around 32 bits.
            if (!noHeader) WriteWaveHeader(*job.out, cur, uint32_t(std::min<int64_t>(written, UINT32_MAX - 36)));
            // Both streams are closed before the files behind them are renamed or removed.
            job.out.reset();
            job.in.reset();
            // Reserved by creating it, so a conversion running beside this one never takes the name.
            const std::string inter = fnd::CreateUniqueFile(folder, "ConvUtil", ".wav", 1);
            // The rename replaces the empty file that reserved the name.
            std::filesystem::rename(dstFile, inter);
            // Removes the previous intermediate, but never the caller's source.
            if (current != srcFile) std::filesystem::remove(current);
            current = inter;
            job.in = std::make_unique<TFileStream>(current, fmOpenReadWrite);
            if (!keepHeader && !noHeader)
                WriteWaveHeader(*job.in, cur, uint32_t(std::min<int64_t>(written, UINT32_MAX - 36)));
            // BitsPass and ChannelsPass read on from the current position, so it has to be at the
            // audio and not at the header.
            job.in->Seek(dataOffset, soBeginning);
            job.dataStart = dataOffset;
            job.out = std::make_unique<TFileStream>(dstFile, fmCreate);
            if (!noHeader) WriteWaveHeader(*job.out, dstFmt, 0);
        } catch (const std::exception&) {
            stopped = true;
        }
    }
    job.out.reset();
    job.in.reset();
    std::error_code ec;
    // What dstFile holds now is an unfinished pass's output or a freshly started empty file; the
    // finished audio is in current.
    std::filesystem::remove(dstFile, ec);
    // With no completed pass the source is copied whole, its own header and other chunks included.
    if (current == srcFile) return CopyWholeFile(srcFile, dstFile) && !stopped;
    std::filesystem::rename(current, dstFile, ec);
    return !ec && !stopped;
}
