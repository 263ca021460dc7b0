/*
 * Holds the output settings of several encoder styles side by side and turns them into presets,
 * descriptions, file extensions and one binary record. Style selects which settings count;
 * switching it leaves the others as they are. The descriptions go through EffectiveFormat, which
 * squeezes the current settings into a TWaveFormatEx whose fields mean different things by style.
 * Saving and loading run the same field templates, with ByteWriter or ByteReader, so ToBytes and
 * FromBytes must name the records in the same order. CodecLibraries tells which encoders are
 * present, and SetStyle and FromBytes fall back to PCM when one is not.
 */
#include "audiofiles/audio_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <lame/lame.h>
#include <sndfile.h>
#include <vorbis/codec.h>

#include "audiofiles/audio_file_info.h"
#include "audiofiles/codec_libraries.h"
#include "audiofiles/compressed_readers.h"
#include "audiofiles/file_hooks.h"
#include "foundation/file_utils.h"
#include "platform/atomic_file.h"
#include "platform/user_interface.h"

namespace {

// Little-endian writer and a reader that stops at the end of its bytes. Both offer the
// same calls, so one list of fields per record serves saving and loading.
class ByteWriter {
public:
    // Appends to the caller's vector, which must outlive the writer.
    explicit ByteWriter(std::vector<uint8_t>& out) : out_(out) {}
    // The calls take references because ByteReader's versions write through theirs; the field
    // templates can then pass the same members to either class.
    void U8(const uint8_t& v) { out_.push_back(v); }
    void U16(const uint16_t& v) { Put(v, 2); }
    void U32(const uint32_t& v) { Put(v, 4); }
    void I32(const int32_t& v) { Put(uint32_t(v), 4); }
    void I64(const int64_t& v) { Put(uint64_t(v), 8); }
    void F32(const float& v)
    {
        // Copies the bit pattern of the float, since a numeric cast would store 0 for a quality of
        // 0.9.
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        Put(bits, 4);
    }
    void Bytes(const uint8_t* p, std::size_t n) { out_.insert(out_.end(), p, p + n); }
    // Writes zeros, so the unused parts of a record have the same content in every saved file.
    void Gap(std::size_t n) { out_.insert(out_.end(), n, 0); }

private:
    void Put(uint64_t v, int n)
    {
        // Lowest byte first, whatever the machine's own order: 44100, which is 0xAC44, becomes 44
        // AC 00 00 in four bytes.
        for (int i = 0; i < n; ++i)
            out_.push_back(uint8_t(v >> (8 * i)));
    }
    std::vector<uint8_t>& out_;
};

// Borrows the bytes, so they must outlive the reader. The position never passes the end: a read or
// skip that reaches too far parks it there, and numbers read after that keep their old values.
class ByteReader {
public:
    ByteReader(const uint8_t* p, std::size_t n) : p_(p), n_(n) {}
    bool Has(std::size_t n) const { return pos_ + n <= n_; }
    void U8(uint8_t& v) { v = uint8_t(Get(1, v)); }
    void U16(uint16_t& v) { v = uint16_t(Get(2, v)); }
    void U32(uint32_t& v) { v = uint32_t(Get(4, v)); }
    void I32(int32_t& v) { v = int32_t(uint32_t(Get(4, uint32_t(v)))); }
    void I64(int64_t& v) { v = int64_t(Get(8, uint64_t(v))); }
    void F32(float& v)
    {
        // Starts from the present bits, so a read past the end gives the same float back.
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        bits = uint32_t(Get(4, bits));
        std::memcpy(&v, &bits, 4);
    }
    void Bytes(uint8_t* out, std::size_t n)
    {
        // Copies the whole block or nothing; the position moves on either way.
        if (Has(n)) std::memcpy(out, p_ + pos_, n);
        Gap(n);
    }
    void Gap(std::size_t n) { pos_ = std::min(n_, pos_ + n); }

private:
    // The next n bytes as a number, or old when they are not all there.
    uint64_t Get(int n, uint64_t old)
    {
        if (!Has(std::size_t(n))) {
            // Uses up the rest as well: with 2 bytes left, a 4-byte field keeps its old value, and
            // a 2-byte field after it cannot be filled from bytes that belong to the first.
            Gap(std::size_t(n));
            return old;
        }
        uint64_t v = 0;
        for (int i = 0; i < n; ++i)
            v |= uint64_t(p_[pos_ + std::size_t(i)]) << (8 * i);
        pos_ += std::size_t(n);
        return v;
    }
    const uint8_t* p_;
    std::size_t n_;
    std::size_t pos_ = 0;
};

// The records' fields in file order; Rec is const for saving.
template <class IO, class Rec> void PcmFields(IO& io, Rec& f)
{
    // These seven fields take 18 bytes. Their order and widths are the file layout, so a change
    // here misreads files saved before it.
    io.U16(f.wFormatTag);
    io.U16(f.nChannels);
    io.U32(f.nSamplesPerSec);
    io.U32(f.nAvgBytesPerSec);
    io.U16(f.nBlockAlign);
    io.U16(f.wBitsPerSample);
    io.U16(f.cbSize);
}

template <class IO, class Rec> void AcmFields(IO& io, Rec& buffer) { io.Bytes(buffer.data(), buffer.size()); }

template <class IO, class Rec> void BladeFields(IO& io, Rec& c)
{
    // Packed into 15 bytes: BitRate follows the one-byte Mode without padding, so the record is
    // not a memory image of the struct.
    io.I32(c.Kind);
    io.I32(c.SampleRate);
    io.U8(c.Mode);
    io.U16(c.BitRate);
    io.U8(c.Private);
    io.U8(c.Crc);
    io.U8(c.Copyright);
    io.U8(c.Original);
}

template <class IO, class Rec> void LameFields(IO& io, Rec& c)
{
    // The order of this list is the file order: 19 numbers of 4 bytes, 76 in all, followed by the
    // reserved block, which is carried through unchanged.
    for (auto* field : {&c.Kind, &c.Version, &c.StructSize, &c.InputRate, &c.ResampleRate, &c.Mode, &c.BitRate,
                        &c.MaxBitRate, &c.Preset, &c.MpegVersion, &c.PsyModel, &c.Emphasis, &c.Private, &c.Crc,
                        &c.Copyright, &c.Original, &c.WriteVbrHeader, &c.EnableVbr, &c.VbrQuality})
        io.I32(*field);
    io.Bytes(c.Reserved.data(), c.Reserved.size());
}

constexpr std::size_t kVorbisQualityOffset = 36;

template <class IO, class Rec> void VorbisFields(IO& io, Rec& o)
{
    io.I32(o.Header0);
    io.I32(o.Header4);
    io.I32(o.Size);
    io.I32(o.Channels);
    io.I32(o.SampleRate);
    // The five numbers end at byte 20, so 16 bytes are skipped to reach the quality at 36. Skipped
    // bytes are written as zeros and dropped on loading.
    io.Gap(kVorbisQualityOffset - 20);
    io.F32(o.Quality);
    io.Gap(kVorbisOptionsBytes - kVorbisQualityOffset - 4);
}

template <class IO, class Rec> void SndInfoFields(IO& io, Rec& s)
{
    io.I64(s.Frames);
    io.I32(s.SampleRate);
    io.I32(s.Channels);
    io.I32(s.Format);
    io.I32(s.Sections);
    io.I32(s.Seekable);
    // The fields take 8 + 5 * 4 = 28 bytes, and the gap fills the record up to 32.
    io.Gap(4);
}

// Reads one record into a copy and keeps it only when it makes sense; a record the bytes
// do not reach whole stays as it was.
template <class Rec, class Fields, class Valid>
void LoadRecord(ByteReader& r, std::size_t size, Rec& record, Fields fields, Valid valid, const Rec& fallback)
{
    // The given size must equal what the field list consumes, or the records behind would be read
    // from shifted positions. Skipping a cut-off record moves to the end of the data, so the
    // records after it keep their values too.
    if (!r.Has(size)) {
        r.Gap(size);
        return;
    }
    Rec copy = record;
    fields(r, copy);
    // A record that is complete but invalid is replaced by the fallback, not by the value held
    // before the load.
    record = valid(copy) ? copy : fallback;
}

void StoreAcm(std::array<uint8_t, kAcmFormatBytes>& buffer, const TWaveFormatEx& format)
{
    // Clearing first keeps bytes of the former format from lingering behind a shorter new one.
    buffer.fill(0);
    EncodeWaveFormat(format, buffer.data());
}

// Checks of records read from an untrusted file.
bool PcmFormatValid(const TWaveFormatEx& f)
{
    if (f.wFormatTag != WAVE_FORMAT_PCM && f.wFormatTag != WAVE_FORMAT_IEEE_FLOAT) return false;
    if (f.nChannels < 1 || f.nChannels > 2 || f.nSamplesPerSec == 0) return false;
    const bool bitsOk = f.wFormatTag == WAVE_FORMAT_IEEE_FLOAT ? f.wBitsPerSample == 32
                                                               : (f.wBitsPerSample == 8 || f.wBitsPerSample == 16 ||
                                                                  f.wBitsPerSample == 24 || f.wBitsPerSample == 32);
    if (!bitsOk) return false;
    // The derived fields must agree with the others: 44100 Hz, stereo, 16 bit needs a block of 4
    // bytes and 176400 bytes a second. A record with other numbers is refused rather than
    // corrected.
    TWaveFormatEx recomputed = f;
    files::RecomputeBlockAlign(recomputed);
    return recomputed.nBlockAlign == f.nBlockAlign && recomputed.nAvgBytesPerSec == f.nAvgBytesPerSec;
}

bool AcmFormatValid(const TWaveFormatEx& f)
{
    // The channel check has to come before AcmSuggestFormat, which divides by the channel count
    // for the ADPCM tags.
    if (!files::FindAcmCodec(f.wFormatTag) || f.nChannels < 1 || f.nChannels > 2 || f.nSamplesPerSec == 0) return false;
    // Compares with the layout this program would choose itself, so a different block size is
    // refused even if the codec could handle it. Bits and cbSize are not compared.
    const TWaveFormatEx s = files::AcmSuggestFormat(f.wFormatTag, f.nChannels, f.nSamplesPerSec);
    return s.nBlockAlign == f.nBlockAlign && s.nAvgBytesPerSec == f.nAvgBytesPerSec;
}

bool BladeValid(const TBladeConfig& c)
{
    // Mode 1 is refused here, in step with BladeModeText, which reports it as bad.
    return c.Kind == 0 && c.SampleRate > 0 && (c.Mode == 0 || c.Mode == 2 || c.Mode == 3) && c.BitRate > 0;
}

bool LameValid(const TLameConfig& c)
{
    // ResampleRate may be 0, which stands for no resampling; the input rate and both bit rates may
    // not.
    return c.Kind == 256 && c.InputRate > 0 && c.ResampleRate >= 0 && c.Mode >= 0 && c.Mode <= 3 && c.BitRate > 0 &&
           c.MaxBitRate > 0 && c.VbrQuality >= 0 && c.VbrQuality <= 9 && c.Preset >= 0 && c.Preset <= 3;
}

bool VorbisValid(const TVorbisOptions& o)
{
    // The stored Size doubles as a layout check: a record that does not carry the expected byte
    // count is refused before its other values matter.
    return o.Size == int32_t(kVorbisOptionsBytes) && (o.Channels == 1 || o.Channels == 2) && o.SampleRate > 0 &&
           std::isfinite(o.Quality) && o.Quality >= 0.0f && o.Quality <= 1.0f;
}

bool SndInfoValid(const TSndFileInfo& s)
{
    // Asks for a major format and leaves the subtype unchecked; whether the library accepts the
    // combination is a question for SndFormatAccepted.
    return s.Channels >= 1 && s.Channels <= 2 && s.SampleRate > 0 && (s.Format & SF_FORMAT_TYPEMASK) != 0;
}

TLameConfig LamePreset(int32_t rate, int32_t mode, int32_t bitRate, int32_t maxBitRate, int32_t preset)
{
    // Starts from a default configuration, so fields that a preset does not name return to their
    // defaults instead of keeping the user's earlier choices.
    TLameConfig c;
    c.InputRate = rate;
    c.ResampleRate = 0;
    c.Mode = mode;
    c.BitRate = bitRate;
    c.MaxBitRate = maxBitRate;
    c.Preset = preset;
    return c;
}

// One row of the preset table. Fields are reused between styles: channels is a channel count,
// except in LAME rows, where it holds the LAME mode and mono is 3 instead of 1.
struct Preset {
    const char* name;
    uint8_t style;
    int32_t channels;
    int32_t rate;
    int32_t bits;   // PCM bits; LAME bit rate
    int32_t extra;  // PCM: float tag; LAME: highest bit rate; libsndfile: format
    int32_t preset; // LAME quality preset
    float quality;  // Vorbis
};

constexpr int32_t kMono = 1, kStereo = 2, kLameStereo = 0, kLameMono = 3;

// A row's position is its index to callers: FillPresetList shows the names in this order and
// ApplyPreset takes the same number. Inserting a row therefore shifts the presets behind it. The
// last row has a name but no settings.
constexpr Preset kPresets[] = {
    {"Wav 16 Bit 44100hz ( Compact Disc Format )", STYLE_PCM, kStereo, 44100, 16, 0, 0, 0},
    {"Wav 16 Bit 44100hz Mono", STYLE_PCM, kMono, 44100, 16, 0, 0, 0},
    {"Wav 16 Bit 22050hz ( FM Radio Quality )", STYLE_PCM, kStereo, 22050, 16, 0, 0, 0},
    {"Wav 16 Bit 22050hz Mono", STYLE_PCM, kMono, 22050, 16, 0, 0, 0},
    {"Wav 16 Bit 11025hz ( Cassette Tape Quality )", STYLE_PCM, kStereo, 11025, 16, 0, 0, 0},
    {"Wav 16 Bit 11025hz Mono", STYLE_PCM, kMono, 11025, 16, 0, 0, 0},
    {"Wav 24 Bit 44100hz", STYLE_PCM, kStereo, 44100, 24, 0, 0, 0},
    {"Wav 24 Bit 192000hz", STYLE_PCM, kStereo, 192000, 24, 0, 0, 0},
    {"Wav 32 Bit 44100hz", STYLE_PCM, kStereo, 44100, 32, 0, 0, 0},
    {"Wav 32 Bit 44100hz float", STYLE_PCM, kStereo, 44100, 32, 1, 0, 0},
    {"Wav 32 Bit 44100hz Mono float", STYLE_PCM, kMono, 44100, 32, 1, 0, 0},
    {"Wav 32 Bit 192000hz float", STYLE_PCM, kStereo, 192000, 32, 1, 0, 0},
    {"Wav 32 Bit 192000hz Mono float", STYLE_PCM, kMono, 192000, 32, 1, 0, 0},
    {"MP3 High Quality", STYLE_LAME, kLameStereo, 44100, 192, 320, 2, 0},
    {"MP3 High Quality Mono", STYLE_LAME, kLameMono, 44100, 192, 320, 2, 0},
    {"MP3 Normal Quality", STYLE_LAME, kLameStereo, 44100, 128, 192, 0, 0},
    {"MP3 Normal Quality Mono", STYLE_LAME, kLameMono, 44100, 128, 192, 0, 0},
    {"MP3 Low Quality", STYLE_LAME, kLameStereo, 22050, 64, 128, 1, 0},
    {"MP3 Low Quality Mono", STYLE_LAME, kLameMono, 22050, 64, 128, 1, 0},
    {"Ogg Vorbis High Quality", STYLE_OGG, kStereo, 44100, 0, 0, 0, 0.9f},
    {"Ogg Vorbis High Quality Mono", STYLE_OGG, kMono, 44100, 0, 0, 0, 0.9f},
    {"Ogg Vorbis Normal Quality", STYLE_OGG, kStereo, 44100, 0, 0, 0, 0.4f},
    {"Ogg Vorbis Normal Quality Mono", STYLE_OGG, kMono, 44100, 0, 0, 0, 0.4f},
    {"Ogg Vorbis Low Quality", STYLE_OGG, kStereo, 22050, 0, 0, 0, 0.2f},
    {"Ogg Vorbis Low Quality Mono", STYLE_OGG, kMono, 22050, 0, 0, 0, 0.2f},
    {"AIFF 16 Bit Stereo 44100Hz", STYLE_OTHER, kStereo, 44100, 0, 0x20002, 0, 0},
    {"AIFF 32 Bit Float Stereo 44100Hz", STYLE_OTHER, kStereo, 44100, 0, 0x20006, 0, 0},
    {"AU 16 Bit Stereo 44100Hz", STYLE_OTHER, kStereo, 44100, 0, 0x30002, 0, 0},
    {"AU 32 Bit Float Stereo 44100Hz", STYLE_OTHER, kStereo, 44100, 0, 0x30006, 0, 0},
    {"Voc 16 Bit Stereo 44100Hz", STYLE_OTHER, kStereo, 44100, 0, 0x80002, 0, 0},
    {"Other...", 0, 0, 0, 0, 0, 0, 0},
};
// Fails the build when a row is added or removed without adjusting the count that is known
// outside.
static_assert(std::size(kPresets) == files::kPresetCount);

// The text in bad is returned for a mode outside 0 to 3, so a caller can pick its own wording or
// pass an empty string and test for it.
std::string LameModeText(int32_t mode, const char* bad)
{
    switch (mode) {
    case 0:
        return "Stereo";
    case 1:
        return "Joint Stereo";
    case 2:
        return "Dual Channel";
    case 3:
        return "Mono";
    default:
        return bad;
    }
}

std::string BladeModeText(int32_t mode, const char* bad)
{
    return mode == 1 ? std::string(bad) : LameModeText(mode, bad);
}

std::string MonoStereo(int32_t channels, const char* bad)
{
    return channels == 1 ? "Mono" : channels == 2 ? "Stereo" : bad;
}

// Asks the library for one entry of a format list.
bool SndFormatInfo(int command, int index, SF_FORMAT_INFO& info)
{
    // The index travels in through info.format, and the library replaces it with the code of that
    // entry. Clearing the struct leaves null pointers where no name or extension is filled in.
    info = {};
    info.format = index;
    return sf_command(nullptr, command, &info, sizeof info) == 0;
}

std::vector<files::SndFormat> SndList(int countCommand, int infoCommand)
{
    std::vector<files::SndFormat> list;
    // Returns before the first library call, so a missing library gives an empty list, which
    // SndFormatName and SndFileExtension then report as Unknown.
    if (!CodecLibraries().SndFile) return list;
    int count = 0;
    sf_command(nullptr, countCommand, &count, sizeof count);
    for (int i = 0; i < count; ++i) {
        SF_FORMAT_INFO info;
        if (SndFormatInfo(infoCommand, i, info))
            list.push_back({info.format, info.name ? info.name : "", info.extension ? info.extension : ""});
    }
    return list;
}

// Compares the major part alone, so 0x20002 and 0x20006 find the same entry. The result points
// into majors, so the caller must keep that vector alive while using it; a temporary would leave
// it dangling.
const files::SndFormat* FindMajor(const std::vector<files::SndFormat>& majors, int32_t format)
{
    for (const auto& m : majors)
        if ((m.code & SF_FORMAT_TYPEMASK) == (format & SF_FORMAT_TYPEMASK)) return &m;
    return nullptr;
}

} // namespace

namespace files {

const std::vector<int32_t> kMp3BitRates = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
const std::vector<int32_t> kBladeRates = {32000, 44100, 48000};
// The leading 0 stands for no resampling.
const std::vector<int32_t> kLameResampleRates = {0, 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};

std::string FormatFixed(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

int32_t SnapMpegRate(int32_t rate)
{
    static constexpr int32_t kRates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
    if (rate < 8000) return 8000;
    if (rate > 47999) return 48000;
    for (std::size_t i = 0; i + 1 < std::size(kRates); ++i) {
        const int32_t lower = kRates[i], upper = kRates[i + 1];
        // The nearer neighbour wins and a tie goes up. Doubling the rate instead of halving the
        // sum keeps odd sums exact. 23025 doubled is 46050, equal to 22050 + 24000, so it becomes
        // 24000, while 23024 becomes 22050.
        if (rate >= lower && rate < upper) return int64_t(rate) * 2 >= int64_t(lower) + upper ? upper : lower;
    }
    return 48000;
}

TWaveFormatEx DefaultPcmFormat()
{
    TWaveFormatEx f;
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = 2;
    f.nSamplesPerSec = 44100;
    f.wBitsPerSample = 16;
    RecomputeBlockAlign(f);
    return f;
}

void RecomputeBlockAlign(TWaveFormatEx& format)
{
    // Multiplies before dividing, and the byte rate uses the block size just set: stereo at 24 bit
    // gives 2 * 24 / 8 = 6 bytes a frame and, at 44100 Hz, 264600 bytes a second. Needed after a
    // change of channels, bits or rate.
    format.nBlockAlign = uint16_t(format.nChannels * format.wBitsPerSample / 8);
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
}

bool StyleAvailable(uint8_t style)
{
    const TCodecLibraries& libs = CodecLibraries();
    switch (style) {
    case STYLE_ACM:
        // This style encodes through libsndfile's WAV codecs, so its own flag is not enough.
        return libs.Acm && libs.SndFile;
    case STYLE_BLADE:
        return false; // no BladeEnc on this platform
    case STYLE_LAME:
        return libs.Lame;
    case STYLE_OGG:
        return libs.Vorbis;
    case STYLE_OTHER:
        return libs.SndFile;
    default:
        // PCM needs no library and ends up here, but so does an unknown number; FromBytes
        // therefore limits the range of the style before asking.
        return true;
    }
}

const std::vector<AcmCodec>& AcmCodecs()
{
    // Pairs WAVE format tags with libsndfile subtypes, to which EditOptions adds SF_FORMAT_WAV for
    // its check. A tag added here also needs a case in AcmSuggestFormat, or its block size and
    // byte rate are not filled in.
    static const std::vector<AcmCodec> codecs = {
        {0x0002, "MS ADPCM", SF_FORMAT_MS_ADPCM}, {0x0006, "CCITT A-Law", SF_FORMAT_ALAW},
        {0x0007, "CCITT u-Law", SF_FORMAT_ULAW},  {0x0011, "IMA ADPCM", SF_FORMAT_IMA_ADPCM},
        {0x0031, "GSM 6.10", SF_FORMAT_GSM610},
    };
    return codecs;
}

// The result points into a static list that is never changed, so it stays valid without a copy.
// Null means the tag is not in the table.
const AcmCodec* FindAcmCodec(uint16_t tag)
{
    for (const AcmCodec& c : AcmCodecs())
        if (c.tag == tag) return &c;
    return nullptr;
}

// Channels must be at least 1, because the ADPCM cases divide by it; AcmFormatValid and
// EditOptions both reject 0 before calling. The result can differ from the request, and an unknown
// tag gets no block size or byte rate.
TWaveFormatEx AcmSuggestFormat(uint16_t tag, uint16_t channels, uint32_t rate)
{
    TWaveFormatEx f;
    f.wFormatTag = tag;
    f.nChannels = channels;
    f.nSamplesPerSec = rate;
    // Block sizes as the WAV writer lays out its ADPCM blocks.
    const uint32_t adpcmBlock = (rate <= 11025 ? 256u : rate <= 22050 ? 512u : 1024u) * channels;
    switch (tag) {
    case 0x0006:
    case 0x0007:
        f.wBitsPerSample = 8;
        f.nBlockAlign = channels;
        f.nAvgBytesPerSec = rate * channels;
        break;
    case 0x0031: // 320 samples in 65 bytes
        // Mono whatever was asked for, so callers must go on with the returned count. At 8000 Hz
        // the byte rate is 8000 * 65 / 320 = 1625.
        f.nChannels = 1;
        f.wBitsPerSample = 0;
        f.nBlockAlign = 65;
        f.nAvgBytesPerSec = uint32_t(uint64_t(rate) * 65 / 320);
        f.cbSize = 2;
        break;
    case 0x0011: {
        f.wBitsPerSample = 4;
        f.nBlockAlign = uint16_t(adpcmBlock);
        // The 4-byte block header of each channel carries one sample itself, hence the + 1. Stereo
        // at 44100 Hz has a block of 2048 bytes, (2048 - 8) * 8 / 8 + 1 = 2041 samples and 44251
        // bytes a second, rounded down.
        const uint32_t samples = (adpcmBlock - 4 * channels) * 8 / (4 * channels) + 1;
        f.nAvgBytesPerSec = uint32_t(uint64_t(rate) * adpcmBlock / samples);
        f.cbSize = 2;
        break;
    }
    case 0x0002: {
        f.wBitsPerSample = 4;
        f.nBlockAlign = uint16_t(adpcmBlock);
        // Here the header takes 7 bytes a channel and carries two samples. The same stereo format
        // gives (2048 - 14) * 8 / 8 + 2 = 2036 samples and 44359 bytes a second. The 64-bit
        // product below keeps very high rates from wrapping.
        const uint32_t samples = (adpcmBlock - 7 * channels) * 8 / (4 * channels) + 2;
        f.nAvgBytesPerSec = uint32_t(uint64_t(rate) * adpcmBlock / samples);
        f.cbSize = 32;
        break;
    }
    default:
        break;
    }
    return f;
}

std::string AcmFormatDetails(const TWaveFormatEx& f)
{
    std::string text = std::to_string(f.nSamplesPerSec) + " Hz, ";
    // GSM 6.10 is described with 0 bits a sample, so its text leaves them out and reads like "8000
    // Hz, Mono".
    if (f.wBitsPerSample) text += std::to_string(f.wBitsPerSample) + " Bit, ";
    return text + MonoStereo(f.nChannels, "Bad Channels");
}

TWaveFormatEx AcmWaveFormat(const std::array<uint8_t, kAcmFormatBytes>& buffer)
{
    // Decodes with the length of the fixed header, so codec data stored behind it in the buffer is
    // left out.
    return DecodeWaveFormat(buffer.data(), kWaveFormatExBytes);
}

std::vector<SndFormat> SndMajorFormats() { return SndList(SFC_GET_FORMAT_MAJOR_COUNT, SFC_GET_FORMAT_MAJOR); }

std::vector<SndFormat> SndSubtypes() { return SndList(SFC_GET_FORMAT_SUBTYPE_COUNT, SFC_GET_FORMAT_SUBTYPE); }

bool SndFormatAccepted(int32_t format, int32_t rate, int32_t channels)
{
    if (!CodecLibraries().SndFile) return false;
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    return sf_format_check(&info) != 0;
}

std::vector<SndFormat> SndAcceptedSubtypes(int32_t major, int32_t rate, int32_t channels)
{
    std::vector<SndFormat> list;
    // The mask removes a subtype already present in major, since OR would blend the two: 0x20002
    // combined with subtype 4 would ask about 0x20006.
    for (const SndFormat& s : SndSubtypes())
        if (SndFormatAccepted((major & SF_FORMAT_TYPEMASK) | s.code, rate, channels)) list.push_back(s);
    return list;
}

std::string SndFormatName(int32_t format)
{
    const auto majors = SndMajorFormats();
    const SndFormat* m = FindMajor(majors, format);
    return m ? m->name + " (" + m->extension + ")" : "Unknown";
}

std::string SndFileExtension(int32_t format)
{
    const auto majors = SndMajorFormats();
    const SndFormat* m = FindMajor(majors, format);
    if (!m) return "Unknown";
    std::string ext = fnd::TrimBlanks(m->extension);
    // An extension listed as "aiff" becomes ".aiff"; one that already starts with a dot is left
    // alone.
    if (ext.empty() || ext[0] != '.') ext.insert(0, ".");
    return ext;
}

std::string SndVersionText() { return CodecLibraries().SndFile ? sf_version_string() : ""; }

EncoderVersion LameVersion()
{
    EncoderVersion v;
    if (!CodecLibraries().Lame) return v;
    lame_version_t numbers{};
    get_lame_version_numerical(&numbers);
    // One library does the work, so the encoder and the DLL fields get the same numbers.
    v.DllMajor = v.Major = numbers.major;
    v.DllMinor = v.Minor = numbers.minor;
    v.HomePage = get_lame_url();
    return v;
}

std::string VorbisVersionText() { return CodecLibraries().Vorbis ? vorbis_version_string() : ""; }

EncoderVersion VorbisVersion()
{
    EncoderVersion v;
    const std::string text = VorbisVersionText();
    // The text ends in "major.minor.patch".
    const auto space = text.find_last_of(' ');
    // Without the library the text is empty, no space is found, and the version keeps its
    // defaults. Both numbers must parse before the DLL fields are set.
    if (space != std::string::npos && std::sscanf(text.c_str() + space + 1, "%d.%d", &v.Major, &v.Minor) == 2) {
        v.DllMajor = v.Major;
        v.DllMinor = v.Minor;
    }
    return v;
}

} // namespace files

TAudioFormat::TAudioFormat()
{
    PCMFormat = files::DefaultPcmFormat();
    // The ACM record starts out as a plain PCM header, which is no codec of the ACM table.
    // FromBytes accepts PCM headers in that record for this reason, or a saved default would be
    // refused.
    StoreAcm(ACMFormat, PCMFormat);
}

void TAudioFormat::SetStyle(uint8_t style)
{
    // Leaves before the availability test, so setting the current style again shows no message.
    if (style == Style) return;
    if (!files::StyleAvailable(style)) {
        switch (style) {
        case STYLE_ACM:
            ShowInfoMessage("The WAV codecs of libsndfile are not functional.");
            break;
        case STYLE_BLADE:
            ShowInfoMessage("The BladeEnc MP3 encoder is not available on this system.");
            break;
        case STYLE_LAME:
            ShowInfoMessage("The LAME MP3 encoder library (libmp3lame) is not installed.");
            break;
        case STYLE_OGG:
            ShowInfoMessage("The Ogg Vorbis encoder library (libvorbisenc) is not installed.");
            break;
        case STYLE_OTHER:
            ShowInfoMessage("The libsndfile library is not installed.");
            break;
        default:
            break;
        }
        // An unavailable style ends in PCM, not in the style held before: asking for Ogg Vorbis
        // without its library while LAME is set leaves PCM.
        style = STYLE_PCM;
    }
    Style = style;
}

void TAudioFormat::FillPresetList(std::vector<std::string>& list) const
{
    // Appends without clearing, so the list must come in empty if its rows are to match the
    // indexes ApplyPreset takes.
    for (const Preset& p : kPresets)
        list.emplace_back(p.name);
}

void TAudioFormat::ApplyPreset(int32_t index)
{
    // The bounds are checked before the table is touched; an index outside them leaves the
    // settings and the style alone.
    if (index < 0 || index >= files::kOtherPreset) return;
    const Preset& p = kPresets[index];
    switch (p.style) {
    case STYLE_PCM:
        // For PCM rows extra is just a flag: 0 gives integer samples, anything else float.
        PCMFormat.wFormatTag = p.extra ? WAVE_FORMAT_IEEE_FLOAT : WAVE_FORMAT_PCM;
        PCMFormat.nChannels = uint16_t(p.channels);
        PCMFormat.nSamplesPerSec = uint32_t(p.rate);
        PCMFormat.wBitsPerSample = uint16_t(p.bits);
        PCMFormat.cbSize = 0;
        files::RecomputeBlockAlign(PCMFormat);
        break;
    case STYLE_LAME:
        LameConfig = LamePreset(p.rate, p.channels, p.bits, p.extra, p.preset);
        break;
    case STYLE_OGG:
        VorbisOptions = {};
        VorbisOptions.Channels = p.channels;
        VorbisOptions.SampleRate = p.rate;
        VorbisOptions.Quality = p.quality;
        break;
    default:
        SndFileInfo = {};
        SndFileInfo.Format = p.extra;
        break;
    }
    // Comes after the settings are filled in. If the encoder is missing, the style becomes PCM,
    // yet the preset's values stay in their record.
    SetStyle(p.style);
}

void TAudioFormat::EffectiveFormat(TWaveFormatEx& format) const
{
    // Reset first, because the MP3, Ogg Vorbis and libsndfile cases fill just three fields; tag,
    // block size and byte rate then hold their defaults and must not be used for size
    // calculations.
    format = {};
    switch (Style) {
    case STYLE_PCM:
        format = PCMFormat;
        break;
    case STYLE_ACM:
        format = files::AcmWaveFormat(ACMFormat);
        break;
    case STYLE_BLADE:
        format.nSamplesPerSec = uint32_t(BladeConfig.SampleRate);
        // For both MP3 styles the fields are borrowed: nChannels holds the mode and wBitsPerSample
        // the bit rate. A mono LAME setup at 128 kb/s thus yields 3 and 128, which Describe and
        // ShortDescription read back as mode and bit rate.
        format.nChannels = BladeConfig.Mode;
        format.wBitsPerSample = BladeConfig.BitRate;
        break;
    case STYLE_LAME:
        format.nSamplesPerSec = uint32_t(LameConfig.InputRate);
        format.nChannels = uint16_t(LameConfig.Mode);
        format.wBitsPerSample = uint16_t(LameConfig.BitRate);
        break;
    case STYLE_OGG:
        format.nSamplesPerSec = uint32_t(VorbisOptions.SampleRate);
        format.nChannels = uint16_t(VorbisOptions.Channels);
        format.wBitsPerSample = 16;
        break;
    case STYLE_OTHER:
        format.nSamplesPerSec = uint32_t(SndFileInfo.SampleRate);
        format.nChannels = uint16_t(SndFileInfo.Channels);
        format.wBitsPerSample = 16;
        break;
    default:
        break;
    }
}

void TAudioFormat::Describe(std::vector<std::string>& list) const
{
    TWaveFormatEx f;
    EffectiveFormat(f);
    const std::string rate = "Samplerate :- " + std::to_string(f.nSamplesPerSec);
    switch (Style) {
    case STYLE_PCM:
        list.emplace_back("Format :- PCM Audio");
        list.push_back(rate);
        list.emplace_back(f.nChannels == 1   ? "Channels :- Mono = 1"
                          : f.nChannels == 2 ? "Channels :- Stereo = 2"
                                             : "Bad Channel Count In Format");
        list.push_back("Bits :- " + std::to_string(f.wBitsPerSample));
        list.push_back("Format Size :- " + std::to_string(f.cbSize));
        break;
    case STYLE_ACM: {
        // A new object holds a PCM header here, whose tag is not in the codec table, so both texts
        // below have to cope with a null codec.
        const files::AcmCodec* codec = files::FindAcmCodec(f.wFormatTag);
        list.push_back(codec ? std::string("Format :- ") + codec->name : "ACM Format Tag not recognized");
        list.push_back(codec ? "Format Details :- " + files::AcmFormatDetails(f) : "ACM Format Details not known");
        list.push_back("Format Extra :- " + std::to_string(f.cbSize));
        break;
    }
    case STYLE_BLADE:
    case STYLE_LAME:
        list.emplace_back("Format :- MP3");
        list.push_back(rate);
        // The input rate is already listed, so a second rate appears just when LAME is to convert
        // it.
        if (Style == STYLE_LAME && LameConfig.ResampleRate != 0)
            list.push_back("ReSampled To :- " + std::to_string(LameConfig.ResampleRate));
        {
            // An empty string as the text for bad modes lets the next line tell an unknown mode
            // from a name and drop the prefix.
            const std::string mode =
                Style == STYLE_LAME ? LameModeText(f.nChannels, "") : BladeModeText(f.nChannels, "");
            list.push_back(mode.empty() ? "Bad Channel Count In Format" : "Channels :- " + mode);
        }
        list.push_back("KBPS :- " + std::to_string(f.wBitsPerSample));
        break;
    case STYLE_OGG:
        list.emplace_back("Format :- Ogg Vorbis");
        list.push_back(rate);
        list.emplace_back(f.nChannels == 1   ? "Channels :- Mono"
                          : f.nChannels == 2 ? "Channels :- Stereo"
                                             : "Possible Bad Channel Count In Format");
        list.push_back("Quality :- " + files::FormatFixed(VorbisOptions.Quality, 2));
        break;
    case STYLE_OTHER:
        list.push_back("Format:- " + files::SndFormatName(SndFileInfo.Format));
        list.push_back(rate);
        if (f.nChannels == 1 || f.nChannels == 2) list.push_back("Channels :- " + MonoStereo(f.nChannels, ""));
        break;
    default:
        break;
    }
}

void TAudioFormat::ShortDescription(std::string& text) const
{
    TWaveFormatEx f;
    EffectiveFormat(f);
    const std::string rate = std::to_string(f.nSamplesPerSec);
    switch (Style) {
    case STYLE_PCM:
        text = "PCM Audio " + rate + " hz , " + std::to_string(f.wBitsPerSample) + " bit , " +
               MonoStereo(f.nChannels, "Bad Channels") + " .";
        break;
    case STYLE_ACM: {
        const files::AcmCodec* codec = files::FindAcmCodec(f.wFormatTag);
        text = std::string(codec ? codec->name : "ACM Format Tag not recognized") + " : " +
               (codec ? files::AcmFormatDetails(f) : "ACM Format Details not known");
        break;
    }
    case STYLE_BLADE:
    case STYLE_LAME:
        text = "MP3 " + std::to_string(f.wBitsPerSample) + " kb/s , " + rate + " hz , " +
               (Style == STYLE_LAME ? LameModeText(f.nChannels, "Bad Channels")
                                    : BladeModeText(f.nChannels, "Bad Channels"));
        break;
    case STYLE_OGG:
        text = "Ogg Vorbis " + files::FormatFixed(VorbisOptions.Quality, 2) + " quality " + rate + " hz , " +
               MonoStereo(f.nChannels, "Bad Channels");
        break;
    case STYLE_OTHER:
        text =
            files::SndFormatName(SndFileInfo.Format) + ", " + rate + "hz, " + MonoStereo(f.nChannels, " Bad Channels");
        break;
    default:
        text.clear();
        break;
    }
}

void TAudioFormat::StyleInfoText(std::string& text) const
{
    // Indexed by the style number, so the order of the texts has to follow the STYLE constants, as
    // it does in StyleName.
    static constexpr const char* kTexts[] = {
        "Internal PCM Algorithm :- native format is 32 Bit Stereo PCM, so all that happens is that data will be "
        "converted to proper bitsize and then written to stream. Best choice for integer PCM formats. Also see PCM "
        "format codecs among libsndfile's WAV codecs.",
        "libsndfile WAV Codecs :- native format 32 Bit Stereo PCM data is converted to whatever formats "
        "the WAV codecs have to offer , whether it be GSM 6.10 or u-Law . Data has to be sized properly before "
        "sending to the codec, but this won't make a difference for most codecs.",
        "BladeEnc MP3 Encoder :- encodes MP3. Good choice for MP3 files.",
        "L.A.M.E. MP3 Encoder :- encodes MP3. Best choice for MP3 files with most options for MP3 encoding. Can "
        "create variable bitrate and Joint Stereo files.",
        "Ogg Vorbis Encoder :- converts PCM data to Ogg Vorbis Format.",
        "libSndFile - for all other audio file formats.",
    };
    text = Style < std::size(kTexts) ? kTexts[Style] : "Style unknown";
}

std::string TAudioFormat::StyleName(uint8_t style)
{
    static constexpr const char* kNames[] = {
        "PCM", "ACM", "MP3 using BladeEnc", "MP3 using L.A.M.E.", "Ogg Vorbis", "Other ( libSndFile )"};
    // Drops the top bit before the lookup, so 0x83 gets the same name as 3.
    const uint8_t s = style & 0x7F;
    return s < std::size(kNames) ? kNames[s] : "Unknown";
}

void TAudioFormat::FileExtension(std::string& text) const
{
    switch (Style) {
    case STYLE_BLADE:
    case STYLE_LAME:
        text = ".mp3";
        break;
    case STYLE_OGG:
        text = ".ogg";
        break;
    case STYLE_OTHER:
        text = files::SndFileExtension(SndFileInfo.Format);
        break;
    default:
        // PCM and ACM both end up in WAV files, so they share the default.
        text = ".wav";
        break;
    }
}

// Hands the settings of the current style to the matching dialog hook, which edits them in place.
// A hook that is not installed gives false, just as a dialog that reports no change does.
bool TAudioFormat::EditOptions()
{
    const files::FileHooks& d = files::Hooks();
    switch (Style) {
    case STYLE_PCM: {
        if (!d.AudioFileFormat || !d.AudioFileFormat(PCMFormat)) return false;
        // The dialog may have changed channels, bits or rate, so the derived fields are brought
        // back in step.
        files::RecomputeBlockAlign(PCMFormat);
        return true;
    }
    case STYLE_BLADE:
        return d.BladeOptions && d.BladeOptions(BladeConfig);
    case STYLE_LAME:
        return d.LameOptions && d.LameOptions(LameConfig);
    case STYLE_OGG:
        return d.OggOptions && d.OggOptions(VorbisOptions);
    case STYLE_OTHER:
        return d.SndFileFormat && d.SndFileFormat(SndFileInfo);
    case STYLE_ACM: {
        // The dialog works on a decoded copy, so a cancelled or refused choice leaves ACMFormat
        // untouched.
        TWaveFormatEx chosen = files::AcmWaveFormat(ACMFormat);
        if (!d.AcmChooser || !d.AcmChooser(chosen)) return false;
        const files::AcmCodec* codec = files::FindAcmCodec(chosen.wFormatTag);
        // Zero channels must stop here, since AcmSuggestFormat would divide by them.
        if (!codec || chosen.nChannels < 1 || chosen.nSamplesPerSec == 0) {
            ShowMessageDialog("Could not match format", mtError, mbOK);
            return false;
        }
        const TWaveFormatEx refined =
            files::AcmSuggestFormat(chosen.wFormatTag, chosen.nChannels, chosen.nSamplesPerSec);
        // Tests the refined format and not the chosen one, because the refined one is what gets
        // stored.
        if (!files::SndFormatAccepted(SF_FORMAT_WAV | codec->sndSubtype, int32_t(refined.nSamplesPerSec),
                                      refined.nChannels)) {
            ShowMessageDialog("The format you chose cannot be handled , try a different setting for the format "
                              "type , or another format .",
                              mtError, mbOK);
            return false;
        }
        // Tells the user when the stored format will differ from the choice: stereo GSM 6.10
        // becomes mono, for example. A difference in cbSize alone is passed over in silence.
        if (refined.wFormatTag != chosen.wFormatTag || refined.nChannels != chosen.nChannels ||
            refined.nSamplesPerSec != chosen.nSamplesPerSec || refined.nAvgBytesPerSec != chosen.nAvgBytesPerSec ||
            refined.nBlockAlign != chosen.nBlockAlign || refined.wBitsPerSample != chosen.wBitsPerSample)
            ShowMessageDialog("The format you chose was adjusted slightly for compatibilty , because the format you "
                              "chose was not able to handle PCM input at desired settings . The difference should "
                              "be minimal .",
                              mtInformation, mbOK);
        StoreAcm(ACMFormat, refined);
        return true;
    }
    default:
        return false;
    }
}

bool TAudioFormat::ChooseFormat()
{
    const files::FileHooks& d = files::Hooks();
    return d.ExportFormat && d.ExportFormat(*this);
}

// Takes over the format of an opened file, judged by the class of its reader. It returns false
// before changing a field when there is no reader, the class is not handled or the encoder checked
// for is missing. Style is set directly, so SetStyle's messages do not appear.
bool TAudioFormat::AssignFromFileInfo(const TAudioFileInfo& info)
{
    const audiostream::TAudioStream* reader = info.Reader.get();
    if (!reader) return false;
    const TCodecLibraries& libs = CodecLibraries();
    if (const auto* mp3 = dynamic_cast<const audiostream::TMP3File*>(reader)) {
        if (!libs.Lame) return false;
        Style = STYLE_LAME;
        LameConfig = {};
        LameConfig.StructSize = int32_t(kLameConfigBytes);
        // Brings the rate to one from SnapMpegRate's list. Below, one channel becomes LAME mode 3,
        // mono, and other counts mode 0, stereo.
        LameConfig.InputRate = files::SnapMpegRate(int32_t(mp3->SampleRate));
        LameConfig.Mode = mp3->Channels == 1 ? 3 : 0;
        LameConfig.BitRate = mp3->Mp3Info.Header.BitRate;
        return true;
    }
    if (const auto* ogg = dynamic_cast<const audiostream::TOGGFile*>(reader)) {
        if (!libs.Vorbis) return false;
        Style = STYLE_OGG;
        // Only channels and rate come from the file; the quality returns to its default.
        VorbisOptions = {};
        VorbisOptions.Channels = int32_t(ogg->Channels);
        VorbisOptions.SampleRate = int32_t(ogg->SampleRate);
        return true;
    }
    if (const auto* snd = dynamic_cast<const audiostream::TLibSndFile*>(reader)) {
        Style = STYLE_OTHER;
        SndFileInfo.Frames = snd->SndInfo.frames;
        SndFileInfo.SampleRate = snd->SndInfo.samplerate;
        SndFileInfo.Channels = snd->SndInfo.channels;
        SndFileInfo.Format = snd->SndInfo.format;
        SndFileInfo.Sections = snd->SndInfo.sections;
        SndFileInfo.Seekable = snd->SndInfo.seekable;
        return true;
    }
    if (dynamic_cast<const audiostream::TACMWaveFile*>(reader)) {
        if (!libs.Acm) return false;
        Style = STYLE_ACM;
        // Copies the raw buffer rather than the decoded fields, so codec data behind the fixed
        // header comes along.
        ACMFormat = reader->FormatBuffer;
        return true;
    }
    if (dynamic_cast<const audiostream::TPCMWaveFile*>(reader)) {
        Style = STYLE_PCM;
        PCMFormat = info.FileFormat;
        PCMFormat.cbSize = 0;
        return true;
    }
    return false;
}

std::vector<uint8_t> TAudioFormat::ToBytes() const
{
    std::vector<uint8_t> out;
    out.reserve(kFormatsFileBytes);
    ByteWriter w(out);
    // The style and the six records have no names or lengths in the file, so their place is all
    // that identifies them; FromBytes reads them in this order.
    w.U8(Style);
    PcmFields(w, PCMFormat);
    AcmFields(w, ACMFormat);
    BladeFields(w, BladeConfig);
    LameFields(w, LameConfig);
    VorbisFields(w, VorbisOptions);
    SndInfoFields(w, SndFileInfo);
    return out;
}

void TAudioFormat::FromBytes(const uint8_t* bytes, std::size_t n)
{
    ByteReader r(bytes, n);
    // Starts from the present style, so empty input does not reset it to PCM.
    uint8_t style = Style;
    r.U8(style);
    // A number above the last known style becomes PCM, which also keeps it within what the
    // switches on Style handle.
    Style = style <= STYLE_OTHER ? style : uint8_t(STYLE_PCM);
    LoadRecord(r, kWaveFormatExBytes, PCMFormat, PcmFields<ByteReader, TWaveFormatEx>, PcmFormatValid,
               files::DefaultPcmFormat());
    std::array<uint8_t, kAcmFormatBytes> defaultAcm{};
    StoreAcm(defaultAcm, files::DefaultPcmFormat());
    LoadRecord(
        r, kAcmFormatBytes, ACMFormat, AcmFields<ByteReader, std::array<uint8_t, kAcmFormatBytes>>,
        [](const auto& acm) {
            // Decoded once and tried both ways: as a codec of the ACM table, then as the PCM
            // header that a new object stores here.
            const TWaveFormatEx f = files::AcmWaveFormat(acm);
            return AcmFormatValid(f) || PcmFormatValid(f);
        },
        defaultAcm);
    LoadRecord(r, kBladeConfigBytes, BladeConfig, BladeFields<ByteReader, TBladeConfig>, BladeValid, TBladeConfig{});
    LoadRecord(r, kLameConfigBytes, LameConfig, LameFields<ByteReader, TLameConfig>, LameValid, TLameConfig{});
    LoadRecord(r, kVorbisOptionsBytes, VorbisOptions, VorbisFields<ByteReader, TVorbisOptions>, VorbisValid,
               TVorbisOptions{});
    LoadRecord(r, kSndFileInfoBytes, SndFileInfo, SndInfoFields<ByteReader, TSndFileInfo>, SndInfoValid,
               TSndFileInfo{});
    // Falls back without a message, unlike SetStyle, and after the records are loaded, so the
    // settings of a missing encoder are still kept and saved again.
    if (!files::StyleAvailable(Style)) Style = STYLE_PCM;
}

bool TAudioFormat::LoadFromFile(const std::string& path)
{
    std::error_code ec;
    // With an error code instead of an exception, a path that cannot be examined counts as no file
    // as well.
    if (!std::filesystem::exists(path, ec)) return true; // no file: nothing to load
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ShowMessageDialog("Error reading Formats", mtError, mbOK);
        return false;
    }
    // Never more than the record's size, whatever the file holds.
    std::vector<uint8_t> bytes(kFormatsFileBytes);
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    // A file shorter than the record sets the eof and fail bits but not bad, so it is no error:
    // gcount tells how many bytes arrived, and FromBytes loads the records they cover.
    if (in.bad()) {
        ShowMessageDialog("Error reading Formats", mtError, mbOK);
        return false;
    }
    FromBytes(bytes.data(), std::size_t(in.gcount()));
    return true;
}

bool TAudioFormat::SaveToFile(const std::string& path) const
{
    const std::vector<uint8_t> bytes = ToBytes();
    // The view carries an explicit length because the record contains zero bytes, at which a C
    // string would end early.
    if (plat::WriteFileAtomically(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())))
        return true;
    ShowMessageDialog("Error saving formats", mtError, mbOK);
    return false;
}
