/*
 * Turns a document or a stream of rendered blocks into an audio file. ExportDocument settles rate
 * and channels with PickOutput, gets an Encoder from MakeEncoder, renders stereo float blocks
 * through it, and makes an extra pass for the peak first when normalizing. PcmStreamWriter drives
 * the PCM encoder alone, with blocks that its caller supplies. Both write to a temporary file, and
 * the closing order is fixed: Finish completes the encoded data, closing the file empties its
 * buffer, and only then does Commit replace the target. An encoder that has set Error is not to be
 * written to again.
 */
#include "audiofiles/document_export.h"
#include "audiofiles/disk_streamer.h"

#include <fcntl.h>
#include <unistd.h>
#include <lame/lame.h>
#include <sndfile.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "audiofiles/audio_format.h"
#include "audiofiles/play_buffer.h"
#include "audiofiles/riff_text.h"
#include "audiofiles/wave_document.h"
#include "foundation/audio_folder.h"
#include "foundation/conversions.h"
#include "foundation/file_utils.h"
#include "foundation/wave_format.h"
#include "foundation/unique_file.h"
#include "platform/atomic_file.h"
#include "platform/user_interface.h"

namespace {

// The result of fclose is dropped here, which suits the error paths. Where success matters, the
// callers release the pointer and check fclose themselves, since buffered bytes may fail only
// then.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// x scaled by full (a power of two, so exactly) and rounded half away from zero into
// [-full, full - 1], NaN to -full: as lround and a clamp would, without the library call. Below
// 2^23 adding the half is exact, so truncation gives the rounded value.
template <int32_t full> inline int32_t ScaleRound(float x)
{
    // With full = 128, x = 1.0 gives 128, is held to 127, becomes 127.5 and truncates to 127; x =
    // -1.0 gives -128, then -128.5, and truncates to -128. Clamping has to come before the cast,
    // as converting an out-of-range float to an integer is undefined.
    float t = x * float(full);
    t = t >= -float(full) ? t : -float(full);
    t = t <= float(full - 1) ? t : float(full - 1);
    return int32_t(t + std::copysign(0.5f, t));
}

int16_t To16(float x) { return int16_t(ScaleRound<32768>(x)); }

// To16 over n samples, four at a time where the machine has SSE2 (maxps keeps the bound for NaN).
void ConvertTo16(const float* x, int16_t* out, int32_t n)
{
    // Shared by both loops: of 19 samples the vector loop takes 16 in two rounds and leaves i at
    // 16, so that To16 converts the last three. Without SSE2 the second loop takes all of them.
    int32_t i = 0;
#ifdef TLV_HAVE_SSE2
    const __m128 full = _mm_set1_ps(32768.0f), lo = _mm_set1_ps(-32768.0f), hi = _mm_set1_ps(32767.0f);
    const __m128 half = _mm_set1_ps(0.5f), sign = _mm_set1_ps(-0.0f);
    const auto round = [&](__m128 v) {
        __m128 t = _mm_min_ps(_mm_max_ps(_mm_mul_ps(v, full), lo), hi);
        // Joining the sign bit of t to 0.5 is copysign without a branch, so that truncation rounds
        // halves away from zero exactly as ScaleRound does and both loops agree.
        return _mm_cvttps_epi32(_mm_add_ps(t, _mm_or_ps(_mm_and_ps(t, sign), half)));
    };
    for (; i + 8 <= n; i += 8) {
        const __m128i a = round(_mm_loadu_ps(x + i)), b = round(_mm_loadu_ps(x + i + 4));
        // The values are already within 16 bits, so the saturating pack only narrows them; a fills
        // the lower four places and b the upper four, which keeps the sample order.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(a, b));
    }
#endif
    for (; i < n; ++i)
        out[i] = To16(x[i]);
}

// Takes interleaved frames of the output's channel count; Finish completes the file.
class Encoder {
public:
    virtual ~Encoder() = default;
    // count is in frames, not samples. False means that Error holds the reason, and the callers
    // then give up the whole file.
    virtual bool Write(const float* frames, int32_t count) = 0;
    // Called once, after the last Write. It may seek back to the start of the file, so nothing can
    // be appended afterwards.
    virtual bool Finish() = 0;
    // Also set by constructors, which have no other way to report failure: whoever makes an
    // encoder must look here before the first Write.
    std::string Error;
};

// Zero bytes count as success without touching data, which may then be null, as with an empty
// vector. True means only that the stream took the bytes; they may still be in its buffer.
bool PutAll(std::FILE* f, const void* data, size_t bytes)
{
    return bytes == 0 || std::fwrite(data, 1, bytes, f) == bytes;
}

// RIFF/WAVE with PCM or float samples, converted as the format asks.
// A stereo block as one channel: the mean of its two.
void FoldToMono(const float* Stereo, int32_t Frames, float* Mono)
{
    for (int32_t i = 0; i < Frames; ++i)
        Mono[i] = (Stereo[2 * i] + Stereo[2 * i + 1]) * 0.5f;
}

// The header goes out first with both sizes zero and is kept in FHeader, so that Finish can fill
// in the sizes and write it over the same bytes. The FILE is borrowed and has to outlive the
// encoder.
class PcmEncoder final : public Encoder {
public:
    PcmEncoder(std::FILE* f, const TWaveFormatEx& format) : FFile(f), FFormat(format)
    {
        // Without extra bytes the format chunk has the plain 16-byte form, which makes the header
        // 12 + 8 + 16 + 8 = 44 bytes. Otherwise the chunk also holds the two-byte cbSize field and
        // the cbSize bytes it announces.
        const uint32_t fmtBytes = format.cbSize ? uint32_t(format.cbSize) + 18 : 16;
        uint8_t fmt[kWaveFormatExBytes];
        EncodeWaveFormat(format, fmt);
        FHeader.clear();
        const auto tag = [&](const char* t) {
            for (int k = 0; k < 4; ++k)
                FHeader.push_back(uint8_t(t[k]));
        };
        const auto u32 = [&](uint32_t v) {
            uint8_t b[4];
            riff::Put32(b, v);
            FHeader.insert(FHeader.end(), b, b + 4);
        };
        tag("RIFF");
        u32(0);
        tag("WAVE");
        tag("fmt ");
        u32(fmtBytes);
        FHeader.insert(FHeader.end(), fmt, fmt + (fmtBytes == 16 ? 16 : 18));
        FHeader.resize(FHeader.size() + (fmtBytes > kWaveFormatExBytes ? fmtBytes - kWaveFormatExBytes : 0), 0);
        tag("data");
        u32(0);
        if (!PutAll(FFile, FHeader.data(), FHeader.size())) Error = "Could not write the file.";
    }
    bool Write(const float* x, int32_t count) override
    {
        const int32_t samples = count * FFormat.nChannels;
        const int32_t bits = FFormat.wBitsPerSample;
        const void* bytes = nullptr; // FBytes unless a branch says otherwise
        size_t size = size_t(samples) * size_t(bits / 8);
        // One loop per width, so that none tests the width per sample.
        if (bits == 8) {
            // Eight-bit wave samples are unsigned, so the signed result is moved up by 128:
            // silence becomes 128, and the range -128 to 127 becomes 0 to 255.
            FBytes.resize(size);
            for (int32_t i = 0; i < samples; ++i)
                FBytes[size_t(i)] = uint8_t(ScaleRound<128>(x[i]) + 128);
        } else if (bits == 16) {
            FShorts.resize(size_t(samples));
            ConvertTo16(x, FShorts.data(), samples);
            bytes = FShorts.data();
            // Wave data is little-endian. On such a machine the shorts go out as they lie in
            // memory; elsewhere they are split into bytes, low one first, and bytes returns to
            // null to select FBytes.
            if constexpr (std::endian::native != std::endian::little) {
                FBytes.resize(size);
                for (int32_t i = 0; i < samples; ++i) {
                    FBytes[2 * size_t(i)] = uint8_t(FShorts[size_t(i)]);
                    FBytes[2 * size_t(i) + 1] = uint8_t(uint16_t(FShorts[size_t(i)]) >> 8);
                }
                bytes = nullptr;
            }
        } else if (bits == 24) {
            FBytes.resize(size);
            uint8_t* p = FBytes.data();
            for (int32_t i = 0; i < samples; ++i) {
                // The cast to unsigned keeps the two's complement pattern, so shifting out the low
                // three bytes is right for negative samples too.
                const uint32_t s = uint32_t(FloatTo24Bit(x[i]));
                for (int k = 0; k < 3; ++k)
                    p[3 * i + k] = uint8_t(s >> (8 * k));
            }
        } else if (FFormat.wFormatTag == WAVE_FORMAT_IEEE_FLOAT && std::endian::native == std::endian::little) {
            // Float samples already have the file's layout here, so the caller's block is written
            // directly, without a copy.
            bytes = x;
        } else {
            // For an ExportDocument export this is 32 bits, since PickOutput admits only 8, 16, 24
            // and 32. The float's bit pattern or the converted integer is stored low byte first.
            FBytes.resize(size);
            uint8_t* p = FBytes.data();
            for (int32_t i = 0; i < samples; ++i) {
                uint32_t s;
                if (FFormat.wFormatTag == WAVE_FORMAT_IEEE_FLOAT)
                    std::memcpy(&s, &x[i], 4);
                else
                    s = uint32_t(FloatTo32Bit(x[i]));
                riff::Put32(p + 4 * i, s);
            }
        }
        if (!bytes) bytes = FBytes.data();
        // Counted in 64 bits and tested before writing, because the header has only 32-bit size
        // fields. Including the header in the sum keeps the RIFF size in Finish within range as
        // well.
        FData += int64_t(size);
        if (FData + int64_t(FHeader.size()) > int64_t(UINT32_MAX)) {
            Error = "A wave file cannot hold more than 4 GB of data.";
            return false;
        }
        if (PutAll(FFile, bytes, size)) return true;
        Error = "Could not write the file.";
        return false;
    }
    // Drops what was written after the first Frames frames.
    bool Keep(int64_t Frames)
    {
        // For 16-bit stereo, 1000 frames are 4000 bytes, so with a 44-byte header the file is cut
        // to 4044 bytes. Asking for more than was written changes nothing, and a negative count
        // keeps no data.
        const int64_t bytes = Frames * FFormat.nChannels * (FFormat.wBitsPerSample / 8);
        if (bytes >= FData) return true;
        FData = std::max<int64_t>(bytes, 0);
        // The flush must come first, or bytes still buffered would land in the file after the cut.
        // The stream position stays where it was, beyond the new end, so only Finish, which seeks
        // to the start, may follow.
        if (std::fflush(FFile) == 0 && ftruncate(fileno(FFile), off_t(int64_t(FHeader.size()) + FData)) == 0)
            return true;
        Error = "Could not write the file.";
        return false;
    }
    bool Finish() override
    {
        // The RIFF size leaves out its own eight leading bytes: 4000 data bytes behind a 44-byte
        // header give 4036. The data size is the header's last field, hence the offset counted
        // from its end.
        riff::Put32(FHeader.data() + 4, uint32_t(FData + int64_t(FHeader.size()) - 8));
        riff::Put32(FHeader.data() + FHeader.size() - 4, uint32_t(FData));
        if (std::fseek(FFile, 0, SEEK_SET) == 0 && PutAll(FFile, FHeader.data(), FHeader.size())) return true;
        Error = "Could not write the file.";
        return false;
    }

private:
    std::FILE* FFile;
    TWaveFormatEx FFormat;
    std::vector<uint8_t> FHeader, FBytes;
    std::vector<int16_t> FShorts;
    int64_t FData = 0;
};

// Everything libsndfile writes, also the compressed wave subtypes.
class SndEncoder final : public Encoder {
public:
    // libsndfile opens the path itself, so this encoder takes a name instead of a FILE. On failure
    // FFile stays null, and the destructor then has nothing to close.
    SndEncoder(const std::string& name, int32_t format, int32_t rate, int32_t channels)
    {
        SF_INFO info{};
        info.samplerate = rate;
        info.channels = channels;
        info.format = format;
        FFile = sf_open(name.c_str(), SFM_WRITE, &info);
        if (!FFile) {
            Error = "Error opening stream for writing with that format";
            return;
        }
        sf_count_t zero = 0;
        sf_command(FFile, SFC_FILE_TRUNCATE, &zero, sizeof zero);
        // The library brings the header up to date after each write, not only at the close.
        sf_command(FFile, SFC_SET_UPDATE_HEADER_AUTO, nullptr, SF_TRUE);
        // Values beyond full scale would wrap around in integer formats.
        sf_command(FFile, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    }
    ~SndEncoder() override
    {
        if (FFile) sf_close(FFile);
    }
    bool Write(const float* x, int32_t count) override
    {
        if (sf_writef_float(FFile, x, count) == count) return true;
        Error = std::string("Could not write the file: ") + sf_strerror(FFile);
        return false;
    }
    bool Finish() override
    {
        // Closing here rather than in the destructor lets a failure be reported. FFile is cleared
        // whatever the result, so that the destructor does not close it a second time.
        const int r = sf_close(FFile);
        FFile = nullptr;
        if (r == 0) return true;
        Error = "Could not write the file.";
        return false;
    }

private:
    SNDFILE* FFile = nullptr;
};

// Samples are reduced to 16 bits before LAME sees them. The output stream has to be seekable, as
// Finish returns to the start of the file to fill in the info frame.
class LameEncoder final : public Encoder {
public:
    LameEncoder(std::FILE* f, const TLameConfig& config, int32_t rate, int32_t channels) : FFile(f), FChannels(channels)
    {
        FLame = lame_init();
        if (!FLame) {
            Error = "Error opening encoding stream -1";
            return;
        }
        lame_set_in_samplerate(FLame, rate);
        lame_set_num_channels(FLame, channels);
        if (config.ResampleRate > 0) lame_set_out_samplerate(FLame, config.ResampleRate);
        static const MPEG_mode kModes[] = {STEREO, JOINT_STEREO, DUAL_CHANNEL, MONO};
        // One channel always means MONO, which PickOutput derives from Mode 3. The clamp therefore
        // reaches only the three stereo entries, and a stray value falls on the nearest of them.
        lame_set_mode(FLame, channels == 1 ? MONO : kModes[std::clamp(config.Mode, 0, 2)]);
        if (config.EnableVbr) {
            lame_set_VBR(FLame, vbr_default);
            lame_set_VBR_q(FLame, std::clamp(config.VbrQuality, 0, 9));
            lame_set_VBR_min_bitrate_kbps(FLame, config.BitRate);
            lame_set_VBR_max_bitrate_kbps(FLame, config.MaxBitRate);
        } else {
            lame_set_brate(FLame, config.BitRate);
        }
        lame_set_copyright(FLame, config.Copyright != 0);
        lame_set_original(FLame, config.Original != 0);
        lame_set_error_protection(FLame, config.Crc != 0);
        lame_set_extension(FLame, config.Private != 0);
        // The info frame is written back over the file's first frame, so no tag may come first.
        lame_set_write_id3tag_automatic(FLame, 0);
        lame_set_bWriteVbrTag(FLame, 1);
        // The settings above take effect only with this call, so all of them must be made before
        // it.
        const int r = lame_init_params(FLame);
        if (r != 0) Error = "Error opening encoding stream " + std::to_string(r);
    }
    ~LameEncoder() override
    {
        if (FLame) lame_close(FLame);
    }
    bool Write(const float* x, int32_t count) override
    {
        FLeft.resize(size_t(count));
        FRight.resize(size_t(count));
        for (int32_t i = 0; i < count; ++i) {
            FLeft[size_t(i)] = To16(x[i * FChannels]);
            // With one channel the index is the same as for the left side, so both buffers get the
            // one sample; with two it is the right sample of frame i.
            FRight[size_t(i)] = To16(x[i * FChannels + FChannels - 1]);
        }
        // LAME's worst case is 1.25 bytes per sample plus 7200: a block of 4096 frames gets 5120 +
        // 7200 = 12320 bytes.
        FOut.resize(size_t(count) * 5 / 4 + 7200);
        const int n = lame_encode_buffer(FLame, FLeft.data(), FRight.data(), count, FOut.data(), int(FOut.size()));
        return Put(n);
    }
    bool Finish() override
    {
        // The flush brings out the frames LAME still holds back, and 7200 bytes are enough for
        // them. It must precede the info frame, which describes the whole stream.
        FOut.resize(7200);
        if (!Put(lame_encode_flush(FLame, FOut.data(), int(FOut.size())))) return false;
        std::vector<uint8_t> tag(2880);
        const size_t bytes = lame_get_lametag_frame(FLame, tag.data(), tag.size());
        // Zero means there is no info frame to write. A result above the buffer's size is the size
        // needed, with nothing copied, so the file's start is then left alone.
        if (bytes > 0 && bytes <= tag.size()) {
            if (std::fseek(FFile, 0, SEEK_SET) != 0 || !PutAll(FFile, tag.data(), bytes)) {
                Error = "Could not write the file.";
                return false;
            }
        }
        return true;
    }

private:
    // Takes the result of a LAME call: negative is an error code, otherwise it is the number of
    // bytes in FOut. Zero is normal, as LAME gathers input until a frame is full.
    bool Put(int n)
    {
        if (n < 0) {
            Error = "Error encoding " + std::to_string(n);
            return false;
        }
        if (PutAll(FFile, FOut.data(), size_t(n))) return true;
        Error = "Could not write the file.";
        return false;
    }
    std::FILE* FFile;
    int32_t FChannels;
    lame_global_flags* FLame = nullptr;
    std::vector<int16_t> FLeft, FRight;
    std::vector<uint8_t> FOut;
};

// Data passes through four stages: samples into the analysis state, blocks out of it, packets from
// the blocks, and pages from the packets. Only pages reach the file.
class OggEncoder final : public Encoder {
public:
    OggEncoder(std::FILE* f, const TVorbisOptions& options, const files::ExportTags& tags, int32_t rate,
               int32_t channels)
        : FFile(f), FChannels(channels)
    {
        vorbis_info_init(&FInfo);
        const int r = vorbis_encode_init_vbr(&FInfo, channels, rate, std::clamp(options.Quality, -0.1f, 1.0f));
        if (r != 0) {
            Error = "Error opening encoding stream " + std::to_string(r);
            // FOpen is still false, so the destructor will skip its cleanup; the one structure set
            // up so far has to be cleared here.
            vorbis_info_clear(&FInfo);
            return;
        }
        // From here on the destructor clears everything, also when a header page below cannot be
        // written and the constructor returns early.
        FOpen = true;
        vorbis_comment_init(&FComment);
        const std::pair<const char*, const std::string*> fields[] = {
            {"TITLE", &tags.Title}, {"ARTIST", &tags.Artist},        {"ALBUM", &tags.Album}, {"COMMENT", &tags.Comment},
            {"GENRE", &tags.Genre}, {"ENCODED-BY", &tags.EncodedBy}, {"DATE", &tags.Date},
        };
        // Empty texts are left out, so the file carries no blank comments.
        for (const auto& [key, text] : fields)
            if (!text->empty()) vorbis_comment_add_tag(&FComment, key, text->c_str());
        vorbis_analysis_init(&FState, &FInfo);
        vorbis_block_init(&FState, &FBlock);
        ogg_stream_init(&FStream, 0x746c7601);
        ogg_packet header, comments, codebooks;
        vorbis_analysis_headerout(&FState, &FComment, &header, &comments, &codebooks);
        ogg_stream_packetin(&FStream, &header);
        ogg_stream_packetin(&FStream, &comments);
        ogg_stream_packetin(&FStream, &codebooks);
        ogg_page page;
        // Flushing, unlike pageout, also emits a partly filled page. This ends the three header
        // packets on a page of their own, so that audio starts on a fresh one as Ogg Vorbis
        // requires.
        while (ogg_stream_flush(&FStream, &page) != 0)
            if (!PutPage(page)) return;
    }
    ~OggEncoder() override
    {
        if (!FOpen) return;
        // Cleared in the reverse order of setup: the block and the analysis state refer to FInfo,
        // which therefore goes last.
        ogg_stream_clear(&FStream);
        vorbis_block_clear(&FBlock);
        vorbis_dsp_clear(&FState);
        vorbis_comment_clear(&FComment);
        vorbis_info_clear(&FInfo);
    }
    bool Write(const float* x, int32_t count) override
    {
        // The library lends one buffer per channel, so the interleaved frames are split up here.
        // count must be above zero, because reporting zero frames written marks the end of the
        // stream.
        float** in = vorbis_analysis_buffer(&FState, count);
        for (int32_t i = 0; i < count; ++i)
            for (int32_t c = 0; c < FChannels; ++c)
                in[c][i] = x[i * FChannels + c];
        vorbis_analysis_wrote(&FState, count);
        return Drain();
    }
    bool Finish() override
    {
        // Zero frames tell the encoder that the input is over; the drain then brings out the
        // remaining blocks and the last page, even if it is not full.
        vorbis_analysis_wrote(&FState, 0);
        return Drain();
    }

private:
    bool PutPage(const ogg_page& page)
    {
        if (PutAll(FFile, page.header, size_t(page.header_len)) && PutAll(FFile, page.body, size_t(page.body_len)))
            return true;
        Error = "Could not write the file.";
        return false;
    }
    // Takes out whatever is ready and may well write nothing: blocks wait for enough samples, and
    // pages for enough packets. What stays behind comes out in a later Write or in Finish.
    bool Drain()
    {
        while (vorbis_analysis_blockout(&FState, &FBlock) == 1) {
            vorbis_analysis(&FBlock, nullptr);
            vorbis_bitrate_addblock(&FBlock);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&FState, &packet) == 1) {
                ogg_stream_packetin(&FStream, &packet);
                ogg_page page;
                while (ogg_stream_pageout(&FStream, &page) != 0)
                    if (!PutPage(page)) return false;
            }
        }
        // Error may already stem from a header page in the constructor, so success is judged by it
        // and not by this round alone.
        return Error.empty();
    }
    std::FILE* FFile;
    int32_t FChannels;
    bool FOpen = false;
    vorbis_info FInfo{};
    vorbis_comment FComment{};
    vorbis_dsp_state FState{};
    vorbis_block FBlock{};
    ogg_stream_state FStream{};
};

struct OutputFormat {
    int32_t Rate = 44100, Channels = 2;
};

// Rate and channels the style writes; false with a message when the style cannot write.
bool PickOutput(const TAudioFormat& f, OutputFormat& out, std::string& error)
{
    if (!files::StyleAvailable(f.Style)) {
        error = "Error opening encoding stream -1";
        return false;
    }
    switch (f.Style) {
    case STYLE_PCM:
        out = {int32_t(f.PCMFormat.nSamplesPerSec), f.PCMFormat.nChannels};
        if (!(f.PCMFormat.wBitsPerSample == 8 || f.PCMFormat.wBitsPerSample == 16 || f.PCMFormat.wBitsPerSample == 24 ||
              f.PCMFormat.wBitsPerSample == 32)) {
            error = "The chosen wave format cannot be written.";
            return false;
        }
        break;
    case STYLE_ACM: {
        const TWaveFormatEx w = files::AcmWaveFormat(f.ACMFormat);
        if (!files::FindAcmCodec(w.wFormatTag)) {
            error = "The ACM codec format you chose will not work, try another format or a different codec "
                    "alltogether...";
            return false;
        }
        out = {int32_t(w.nSamplesPerSec), w.nChannels};
        break;
    }
    case STYLE_LAME:
        // Mode 3 is the mono setting; the other values write two channels.
        out = {f.LameConfig.InputRate, f.LameConfig.Mode == 3 ? 1 : 2};
        break;
    case STYLE_OGG:
        out = {f.VorbisOptions.SampleRate, f.VorbisOptions.Channels};
        break;
    default:
        out = {f.SndFileInfo.SampleRate, f.SndFileInfo.Channels};
        break;
    }
    // Checked for all styles at once, after the switch. One or two channels is what the code
    // behind can deliver: the render is stereo, and FoldToMono makes one of it.
    if (out.Rate < 1000 || out.Rate > 768000 || out.Channels < 1 || out.Channels > 2) {
        error = "The chosen format's rate or channels cannot be written.";
        return false;
    }
    return true;
}

// Expects a format that PickOutput has accepted. file may be null for the styles that UsesOwnFile
// names, which go by name alone.
std::unique_ptr<Encoder> MakeEncoder(const files::ExportRequest& r, const files::ExportTags& tags,
                                     const OutputFormat& out, const std::string& name, std::FILE* file)
{
    const TAudioFormat& f = r.Format;
    switch (f.Style) {
    case STYLE_PCM:
        return std::make_unique<PcmEncoder>(file, f.PCMFormat);
    case STYLE_ACM: {
        // Used without a null test, because PickOutput has already turned down tags that have no
        // codec.
        const files::AcmCodec* codec = files::FindAcmCodec(files::AcmWaveFormat(f.ACMFormat).wFormatTag);
        return std::make_unique<SndEncoder>(name, SF_FORMAT_WAV | codec->sndSubtype, out.Rate, out.Channels);
    }
    case STYLE_LAME:
        return std::make_unique<LameEncoder>(file, f.LameConfig, out.Rate, out.Channels);
    case STYLE_OGG:
        return std::make_unique<OggEncoder>(file, f.VorbisOptions, tags, out.Rate, out.Channels);
    default:
        return std::make_unique<SndEncoder>(name, f.SndFileInfo.Format, out.Rate, out.Channels);
    }
}

// Has to agree with MakeEncoder: these are the styles that get an SndEncoder, which opens the
// temporary file by name. A second stream on the same file would get in its way.
bool UsesOwnFile(uint8_t style) { return style == STYLE_ACM || style == STYLE_OTHER; }

// Frames rendered and encoded at a time: large enough that the per-block work vanishes.
constexpr int32_t kExportBlockFrames = 4096;
// Frames one read of the document brings in, and the bytes the output gathers per write: an
// export streams the whole file, so each system call should move a good part of it.
constexpr int32_t kExportWindowFrames = 16384;
constexpr size_t kExportWriteBuffer = size_t(1) << 18;

// The output file writing through Buffer, kExportWriteBuffer bytes that must outlive it; null
// when it cannot be opened.
FilePtr OpenExportFile(const std::string& Name, std::unique_ptr<char[]>& Buffer)
{
    FilePtr file(std::fopen(Name.c_str(), "wb"));
    Buffer = fnd::GiveStreamBuffer(file.get(), kExportWriteBuffer);
    return file;
}

// Hands what the encoder wrote to the disk while the export goes on, so that the flush before the
// file replaces its target waits only for the last part.
class EarlyWriteback {
public:
    explicit EarlyWriteback(std::FILE* file) : file_(file) {}
    // False when the file could not take what was written.
    bool Step()
    {
        // Without a FILE there is nothing to push, so libsndfile exports pass straight through.
        // Otherwise every 64th call does the work: with 4096-frame blocks of 16-bit stereo, that
        // is once per 1 MiB.
        if (!file_ || ++blocks_ % kBlocksPerStep != 0) return true;
        // The stream's buffer has to reach the system first, since sync_file_range can start
        // writing only what is already there.
        if (std::fflush(file_) != 0) return false;
        const off_t end = ftello(file_);
        if (end > start_) {
            // Only a hint: the flush at the end stays what makes the file durable.
            sync_file_range(fileno(file_), start_, end - start_, SYNC_FILE_RANGE_WRITE);
            // The next step begins where this one ended, so each range is handed over once.
            start_ = end;
        }
        return true;
    }

private:
    static constexpr int32_t kBlocksPerStep = 64;
    std::FILE* file_;
    int64_t blocks_ = 0;
    off_t start_ = 0;
};

} // namespace

namespace files {

bool ExportDocument(TWaveFile& document, const ExportRequest& request, const ExportTags& tags)
{
    OutputFormat out;
    std::string error;
    if (!PickOutput(request.Format, out, error)) {
        ShowErrorMessage(error);
        return false;
    }
    const std::string target = request.FileName;
    // Written beside the target and renamed over it: a failed or cancelled export leaves an
    // existing file as it was.
    plat::AtomicFileWriter output(target);
    std::unique_ptr<char[]> outBuffer; // before the file, which is closed first
    FilePtr outFile = UsesOwnFile(request.Format.Style) || output.Failed()
                          ? nullptr
                          : OpenExportFile(output.TemporaryName(), outBuffer);
    if (output.Failed() || (!UsesOwnFile(request.Format.Style) && !outFile)) {
        ShowErrorMessage("Cannot create " + target + ".");
        return false;
    }
    std::unique_ptr<Encoder> encoder = MakeEncoder(request, tags, out, output.TemporaryName(), outFile.get());
    if (!encoder->Error.empty()) {
        ShowErrorMessage(encoder->Error);
        return false;
    }
    plat::UserInterface& ui = plat::CurrentUserInterface();
    std::vector<float> block(static_cast<size_t>(kExportBlockFrames) * 2);

    // Rendering: exactly the document's length at the output rate, offline. The document is
    // read once more for the peak when normalizing rather than kept in a work file: at equal
    // rates a read is a copy.
    files::OfflineRenderScope offline;
    TWaveFilePlayBuf player(document, kExportWindowFrames);
    player.SetTargetRate(out.Rate);
    // Step depends on the target rate, which must be set before this. A partial last frame counts
    // as a whole one: 1001 frames at a step of 2 give 500.5, so 501. The small subtraction keeps a
    // rounding error just above a whole number from adding a frame.
    const int64_t total = int64_t(std::ceil(double(document.FrameCount()) / player.Step() - 1e-9));
    int32_t shown = -1;
    const auto report = [&](int64_t done) {
        const int32_t percent = riff::Percent(done, total);
        // Told only when the whole percentage changes, so that the display is not redrawn for each
        // block.
        if (percent != shown) ui.Progress(shown = percent, "Working...");
    };
    // Every block of the render in turn; false when the user cancels or take fails.
    const auto renderAll = [&](auto&& take) {
        // Each pass starts again at the first frame, which lets the peak search and the export see
        // the same audio.
        player.SetPosition(0);
        for (int64_t done = 0; done < total;) {
            const int32_t frames = int32_t(std::min<int64_t>(kExportBlockFrames, total - done));
            // Counted in samples: the render has two channels whatever the output has.
            player.RenderInterleaved(block.data(), frames * 2);
            if (!take(frames)) return false;
            done += frames;
            report(done);
            // Asked after each block, the last one included, so a cancel at that point still drops
            // the export.
            if (ui.CancelRequested()) return false;
        }
        return true;
    };
    float gain = 1.0f;
    if (request.Normalize) {
        plat::ProgressStep step(0, "", "Reading Audio", "Working...");
        float peak = 0.0f;
        if (!renderAll([&](int32_t frames) {
                // Both channels count, before any fold to mono; the mean of two values cannot
                // exceed the larger, so mono stays within full scale too. A NaN never compares
                // greater, so it does not become the peak.
                for (int32_t i = 0; i < frames * 2; ++i)
                    peak = std::max(peak, std::fabs(block[size_t(i)]));
                return true;
            }))
            return false;
        // A peak of 0.25 gives a gain of 4, and one above 1.0 lowers the level. Silence keeps a
        // gain of 1, which avoids dividing by zero.
        if (peak > 0.0f) gain = 1.0f / peak;
    }

    plat::ProgressStep step(0, "", "Saving to specified format", "Working...");
    // Reset so that the second pass reports from its first percentage on, even if it equals the
    // last one shown.
    shown = -1;
    std::vector<float> folded(static_cast<size_t>(kExportBlockFrames));
    EarlyWriteback writeback(outFile.get());
    const bool written = renderAll([&](int32_t frames) {
        if (gain != 1.0f)
            for (int32_t i = 0; i < frames * 2; ++i)
                block[size_t(i)] *= gain;
        const float* values = block.data();
        if (out.Channels != 2) {
            FoldToMono(block.data(), frames, folded.data());
            values = folded.data();
        }
        if (!encoder->Write(values, frames)) {
            ShowErrorMessage(encoder->Error + " (" + target + (errno ? std::string(": ") + std::strerror(errno) : "") +
                             ")");
            return false;
        }
        if (writeback.Step()) return true;
        ShowErrorMessage("Could not write " + target + (errno ? std::string(": ") + std::strerror(errno) : "") + ".");
        return false;
    });
    if (!written) return false;
    if (!encoder->Finish()) {
        ShowErrorMessage(request.Format.Style == STYLE_OGG ? "vbEncClose failed " + encoder->Error : encoder->Error);
        return false;
    }
    // The encoder borrows the FILE, so it goes before the file is closed.
    encoder.reset();
    // Released first, so that FilePtr does not close it again. The last buffered bytes are written
    // here, and a full disk may show only now.
    if (outFile && std::fclose(outFile.release()) != 0) {
        ShowErrorMessage("Could not write " + target + ".");
        return false;
    }
    if (!output.Commit()) {
        ShowErrorMessage("Could not write " + target + ".");
        return false;
    }
    return true;
}

// Members are destroyed from the last to the first: the encoder and the write-back go before the
// file they borrow, and the file is closed before Output goes.
struct PcmStreamWriter::Parts {
    explicit Parts(const std::string& Target) : Output(Target) {}
    plat::AtomicFileWriter Output;
    std::unique_ptr<char[]> FileBuffer; // before the file, which is closed first
    FilePtr File;
    std::unique_ptr<PcmEncoder> Encoder;
    std::unique_ptr<EarlyWriteback> Writeback;
    int32_t Channels = 2;
    std::vector<float> Folded;
};

PcmStreamWriter::PcmStreamWriter(const std::string& Target, const TWaveFormatEx& Format)
    : FParts(std::make_unique<Parts>(Target))
{
    Parts& p = *FParts;
    if (!p.Output.Failed()) p.File = OpenExportFile(p.Output.TemporaryName(), p.FileBuffer);
    if (p.Output.Failed() || !p.File) {
        // The constructor does not throw. On this path Encoder and Writeback stay null, which is
        // why Write and Commit test FError before they touch either.
        FError = "Cannot create " + Target + ".";
        return;
    }
    p.Channels = Format.nChannels;
    p.Encoder = std::make_unique<PcmEncoder>(p.File.get(), Format);
    p.Writeback = std::make_unique<EarlyWriteback>(p.File.get());
    if (!p.Encoder->Error.empty()) FError = "Could not write " + Target + ".";
}

// Defined here because deleting Parts needs its complete type, which the header only declares.
PcmStreamWriter::~PcmStreamWriter() = default;

bool PcmStreamWriter::Write(const float* Stereo, int32_t Frames)
{
    // Errors stick: after the first failure later calls do nothing, and the first message stays.
    // After a successful Commit there is no encoder left, so Write must not be called again.
    if (!FError.empty()) return false;
    Parts& p = *FParts;
    const float* values = Stereo;
    if (p.Channels != 2) {
        p.Folded.resize(size_t(std::max(Frames, 0)));
        FoldToMono(Stereo, Frames, p.Folded.data());
        values = p.Folded.data();
    }
    if (p.Encoder->Write(values, Frames) && p.Writeback->Step()) return true;
    const std::string why = errno ? std::string(": ") + std::strerror(errno) : "";
    // An encoder without a message means that it took the block and the write-back step failed.
    if (p.Encoder->Error.empty())
        FError = "Could not write " + p.Output.Target() + why + ".";
    else
        FError = p.Encoder->Error + " (" + p.Output.Target() + why + ")";
    return false;
}

bool PcmStreamWriter::Commit(int64_t Frames)
{
    if (!FError.empty()) return false;
    Parts& p = *FParts;
    // Cutting comes before Finish, so that the sizes in the header count only the frames kept.
    const bool done = p.Encoder->Keep(Frames) && p.Encoder->Finish();
    p.Encoder.reset();
    // The tests run left to right and stop at the first failure, so the target is replaced only
    // after the header is complete and the file has closed without error. If an earlier step
    // failed, the destructor closes the file.
    if (!done || std::fclose(p.File.release()) != 0 || !p.Output.Commit()) {
        FError = "Could not write " + p.Output.Target() + ".";
        return false;
    }
    return true;
}

} // namespace files
