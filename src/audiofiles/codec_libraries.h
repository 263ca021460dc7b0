#pragma once

#include <cstdint>
#include <memory>
#include <string>

// Which codec libraries count as present. All are linked at build time; tests switch
// entries off to run the paths taken when a library is missing.
struct TCodecLibraries {
    bool MpgLib = true;  // MP3 decoding
    bool Vorbis = true;  // Ogg Vorbis
    bool SndFile = true; // libsndfile formats
    bool Acm = true;     // compressed RIFF/WAVE (served by libsndfile here)
    bool Lame = true;    // MP3 encoding
};
TCodecLibraries& CodecLibraries();

// MP3 decoder calls: a feed-driven decoder giving 16-bit interleaved output.
inline constexpr int32_t MPGLIB_OK = 0;
inline constexpr int32_t MPGLIB_NEED_MORE = 1;
inline constexpr int32_t MPGLIB_ERROR = 2;
int32_t MpgLib_OpenStream(void*& handle);
// input may be null with 0 bytes to take out what the decoder still holds.
int32_t MpgLib_DecodeChunk(void* handle, const uint8_t* input, int32_t inputBytes, uint8_t* output,
                           int32_t outputCapacity, int32_t& outputBytes);
void MpgLib_CloseStream(void* handle);

// Ogg Vorbis decoder calls.
inline constexpr int32_t VB_END_OF_STREAM = 8195;
struct OggVorbis_File;
namespace files {
// Ends an opened decoder state with ov_clear, then frees it.
struct VorbisFileCloser {
    void operator()(OggVorbis_File* vf) const;
};
using VorbisFilePtr = std::unique_ptr<OggVorbis_File, VorbisFileCloser>;
} // namespace files
struct TVorbisComments {
    std::string Artist, Album, Title, Genre;
};
struct TVorbisDecoder {
    int32_t Size = 256;
    int32_t Reserved = 0;
    uint32_t LengthMs = 0;
    uint32_t PositionMs = 0;
    uint32_t RingUnits = 0; // smallest ring, in 10-byte units
    int32_t BitRate = 0;
    uint32_t SampleRate = 0;
    int16_t Channels = 0;
    files::VorbisFilePtr File; // library state, set only once opened
};
int32_t vbDecOpen(TVorbisDecoder& decoder, TVorbisComments& comments, const std::string& path);
// Up to bufferBytes of interleaved little-endian 16-bit samples.
int32_t vbDecRead(TVorbisDecoder& decoder, uint8_t* buffer, int32_t bufferBytes, int32_t& bytes);
void vbDecSeek(TVorbisDecoder& decoder, uint32_t ms);
// Frames of a seekable stream of one logical stream; -1 for anything else.
int64_t vbDecFrames(TVorbisDecoder& decoder);
// Exact to the frame: what is read after it is what a read from the start gives there.
bool vbDecSeekFrame(TVorbisDecoder& decoder, int64_t frame);
// Every page of the file checks out and follows the last: one logical stream, no bytes
// between pages, no gap in the page numbers, ending with its last page.
bool OggPagesIntact(const std::string& path);
void vbDecClose(TVorbisDecoder& decoder);
