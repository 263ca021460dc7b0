#include "audiofiles/codec_libraries.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <mpg123.h>
#include <ogg/ogg.h>
#include <vorbis/vorbisfile.h>

#include "foundation/conversions.h"

TCodecLibraries& CodecLibraries()
{
    static TCodecLibraries table;
    return table;
}

namespace {

struct Mpg123Init {
    Mpg123Init() { mpg123_init(); }
};

mpg123_handle* Mpg(void* h) { return static_cast<mpg123_handle*>(h); }

} // namespace

int32_t MpgLib_OpenStream(void*& handle)
{
    static Mpg123Init once; // the library's own set-up, required before any handle in old versions
    (void)once;
    handle = nullptr;
    int err = MPG123_OK;
    mpg123_handle* mh = mpg123_new(nullptr, &err);
    if (!mh) return -1;
    // Gapless: the encoder's delay and padding, which the LAME tag states, are cut, so a file
    // opens as long as its source. Set here, not left to the build's default.
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0);
    // Native rate and channels, always 16-bit signed.
    mpg123_format_none(mh);
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i)
        mpg123_format(mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    if (mpg123_open_feed(mh) != MPG123_OK) {
        mpg123_delete(mh);
        return -1;
    }
    handle = mh;
    return 0;
}

int32_t MpgLib_DecodeChunk(void* handle, const uint8_t* input, int32_t inputBytes, uint8_t* output,
                           int32_t outputCapacity, int32_t& outputBytes)
{
    outputBytes = 0;
    if (!handle) return MPGLIB_ERROR;
    size_t done = 0;
    const int r = mpg123_decode(Mpg(handle), input, size_t(inputBytes > 0 ? inputBytes : 0), output,
                                size_t(outputCapacity), &done);
    outputBytes = int32_t(done);
    if (r == MPG123_OK || r == MPG123_NEW_FORMAT || r == MPG123_DONE)
        return done > 0 || r == MPG123_NEW_FORMAT ? MPGLIB_OK : MPGLIB_NEED_MORE;
    if (r == MPG123_NEED_MORE) return done > 0 ? MPGLIB_OK : MPGLIB_NEED_MORE;
    return MPGLIB_ERROR;
}

void MpgLib_CloseStream(void* handle)
{
    if (handle) mpg123_delete(Mpg(handle));
}

namespace {

OggVorbis_File* Ov(TVorbisDecoder& d) { return d.File.get(); }

void UpdatePosition(TVorbisDecoder& d)
{
    const double t = ov_time_tell(Ov(d));
    d.PositionMs = t > 0 ? uint32_t(RoundD(t * 1000.0)) : 0;
}

} // namespace

int32_t vbDecOpen(TVorbisDecoder& d, TVorbisComments& comments, const std::string& path)
{
    comments = TVorbisComments{};
    // A failed open leaves nothing for ov_clear to end, so the state is only handed to the
    // closing owner once the open succeeded.
    auto opening = std::make_unique<OggVorbis_File>();
    if (ov_fopen(path.c_str(), opening.get()) != 0) return -1;
    d.File.reset(opening.release());
    OggVorbis_File* vf = d.File.get();
    const vorbis_info* vi = ov_info(vf, -1);
    if (!vi || vi->channels <= 0 || vi->rate <= 0) {
        vbDecClose(d);
        return -1;
    }
    d.Channels = int16_t(vi->channels);
    d.SampleRate = uint32_t(vi->rate);
    const long br = ov_bitrate(vf, -1);
    d.BitRate = int32_t(br > 0 ? br : vi->bitrate_nominal);
    const double total = ov_time_total(vf, -1);
    d.LengthMs = total > 0 ? uint32_t(RoundD(total * 1000.0)) : 0;
    d.PositionMs = 0;
    d.RingUnits = 1024; // 10240 bytes: more than one read of 4096 plus what a caller waits for
    if (vorbis_comment* vc = ov_comment(vf, -1)) {
        auto get = [vc](const char* tag) {
            const char* v = vorbis_comment_query(vc, tag, 0);
            return std::string(v ? v : "");
        };
        comments.Artist = get("ARTIST");
        comments.Album = get("ALBUM");
        comments.Title = get("TITLE");
        comments.Genre = get("GENRE");
    }
    return 0;
}

int32_t vbDecRead(TVorbisDecoder& d, uint8_t* buffer, int32_t bufferBytes, int32_t& bytes)
{
    bytes = 0;
    if (!d.File) return VB_END_OF_STREAM;
    int section = 0;
    const long n = ov_read(Ov(d), reinterpret_cast<char*>(buffer), bufferBytes, 0, 2, 1, &section);
    if (n == 0) return VB_END_OF_STREAM;
    if (n < 0) return int32_t(n == OV_HOLE ? 1 : 2); // a block to skip; reading goes on
    bytes = int32_t(n);
    UpdatePosition(d);
    return 0;
}

void vbDecSeek(TVorbisDecoder& d, uint32_t ms)
{
    if (!d.File) return;
    ov_time_seek(Ov(d), double(ms) / 1000.0);
    UpdatePosition(d);
}

int64_t vbDecFrames(TVorbisDecoder& d)
{
    if (!d.File || !ov_seekable(Ov(d)) || ov_streams(Ov(d)) != 1) return -1;
    const ogg_int64_t frames = ov_pcm_total(Ov(d), -1);
    return frames >= 0 ? int64_t(frames) : -1;
}

bool vbDecSeekFrame(TVorbisDecoder& d, int64_t frame)
{
    if (!d.File || ov_pcm_seek(Ov(d), frame) != 0 || ov_pcm_tell(Ov(d)) != frame) return false;
    UpdatePosition(d);
    return true;
}

bool OggPagesIntact(const std::string& path)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) return false;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    std::unique_ptr<ogg_sync_state, int (*)(ogg_sync_state*)> ending(&sync, ogg_sync_clear);
    constexpr long kRead = 65536;
    long expected = 0, serial = 0;
    bool ended = false;
    for (;;) {
        char* buffer = ogg_sync_buffer(&sync, kRead);
        if (!buffer) return false;
        const size_t n = std::fread(buffer, 1, size_t(kRead), file.get());
        ogg_sync_wrote(&sync, long(n));
        ogg_page page;
        long r;
        // The sync skips whatever fails its checksum: a negative answer is damage or junk.
        while ((r = ogg_sync_pageseek(&sync, &page)) != 0) {
            if (r < 0 || ended) return false;
            if (expected == 0) serial = ogg_page_serialno(&page);
            if (ogg_page_serialno(&page) != serial || ogg_page_pageno(&page) != expected) return false;
            ++expected;
            ended = ogg_page_eos(&page) != 0;
        }
        if (n < size_t(kRead)) break;
    }
    // Nothing may follow the last page, not even part of one.
    return ended && sync.fill == sync.returned && !std::ferror(file.get());
}

void vbDecClose(TVorbisDecoder& d) { d.File.reset(); }

void files::VorbisFileCloser::operator()(OggVorbis_File* vf) const
{
    ov_clear(vf);
    delete vf;
}
